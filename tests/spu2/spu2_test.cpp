// spu2_test.cpp -- the sound processor driven through the I/O processor's sound library:
// pitch and length of a tone, loops, end flags, envelopes, key timing, the IRQ address, block
// transfers into the sound-data input, the mixer clock and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <numeric>
#include <vector>

#include "console/base/scheduler.h"
#include "console/hw/spu2.h"
#include "console/iop/intrman.h"
#include "console/iop/libsd.h"
#include "console/iop/ram.h"
#include "tools/spu2adpcm/adpcm_encode.h"

namespace
{
namespace sd = console::iop::sd;
namespace spu2 = console::hw::spu2;

constexpr double PI = 3.14159265358979323846;

std::vector<int16_t> Sine(double hz, size_t count, double amplitude = 16000.0)
{
  std::vector<int16_t> pcm(count);
  for (size_t i = 0; i < count; ++i)
    pcm[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * PI * hz * i / 48000.0)));
  return pcm;
}

// Rising zero crossings of the left channel, as frame indices.
std::vector<size_t> Crossings(const std::vector<int16_t>& stereo)
{
  std::vector<size_t> at;
  for (size_t i = 1; i < stereo.size() / 2; ++i)
    if (stereo[2 * (i - 1)] < 0 && stereo[2 * i] >= 0)
      at.push_back(i);
  return at;
}

// Index one past the last frame with any sound; 0 for silence.
size_t SoundEnd(const std::vector<int16_t>& stereo)
{
  for (size_t i = stereo.size() / 2; i > 0; --i)
    if (stereo[2 * (i - 1)] != 0 || stereo[2 * (i - 1) + 1] != 0)
      return i;
  return 0;
}

// Interrupt handlers run on the interrupt thread: waits until every event raised so far (all
// due now) has been delivered.
void Settle()
{
  std::promise<void> done;
  auto& clock = console::sched::Clock::Get();
  clock.Schedule(clock.NowNanos(), [&done] { done.set_value(); });
  done.get_future().wait();
}

int MaxStep(const std::vector<int16_t>& stereo, size_t from, size_t to)
{
  int step = 0;
  for (size_t i = from + 1; i < to; ++i)
    step = std::max(step, std::abs(stereo[2 * i] - stereo[2 * (i - 1)]));
  return step;
}

class Spu2Test : public ::testing::Test
{
protected:
  void SetUp() override
  {
    sd::Attach(&m_dev);
    ASSERT_EQ(sd::Init(0), sd::OK);
  }
  void TearDown() override { sd::Attach(nullptr); }

  // Uploads ADPCM data and sets a voice up to play it: full volume, instant attack, sustain at
  // the top, release rate `adsr2`.
  void Prepare(int core, int voice, uint32_t addr, const std::vector<uint8_t>& adpcm,
               uint16_t pitch, uint16_t adsr2 = 0)
  {
    ASSERT_EQ(
        sd::VoiceTrans(1, sd::TRANS_WRITE, adpcm.data(), addr, static_cast<uint32_t>(adpcm.size())),
        static_cast<int>(adpcm.size()));
    ASSERT_EQ(sd::SetParam(sd::VoiceEntry(core, voice, sd::PITCH), pitch), sd::OK);
    ASSERT_EQ(sd::SetParam(sd::VoiceEntry(core, voice, sd::VOLL), 0x3FFF), sd::OK);
    ASSERT_EQ(sd::SetParam(sd::VoiceEntry(core, voice, sd::VOLR), 0x3FFF), sd::OK);
    ASSERT_EQ(sd::SetParam(sd::VoiceEntry(core, voice, sd::ADSR1), 0x000F), sd::OK);
    ASSERT_EQ(sd::SetParam(sd::VoiceEntry(core, voice, sd::ADSR2), adsr2), sd::OK);
    ASSERT_EQ(sd::SetAddr(sd::VoiceEntry(core, voice, sd::SSA), addr), sd::OK);
  }

  std::vector<int16_t> Run(size_t frames)
  {
    std::vector<int16_t> out(frames * 2);
    m_dev.Mix(out.data(), frames);
    return out;
  }

  spu2::Spu2 m_dev;
};

// A 1 kHz one-shot tone of 0.5 s: pitch 0x1000 plays it as recorded, 0x0800 an octave down and
// twice as long, on either core; it ends by itself and sets the voice's end flag.
TEST_F(Spu2Test, TonePitchAndLength)
{
  const auto pcm = Sine(1000.0, 24000);
  const auto adpcm = tools::adpcm::Encode(pcm.data(), pcm.size(), false);
  struct Case
  {
    int core, voice;
    uint16_t pitch;
    double hz;
    size_t frames;
  } cases[] = {{1, 0, 0x1000, 1000.0, 24000},
               {1, 23, 0x0800, 500.0, 48000},
               {0, 5, 0x1000, 1000.0, 24000},
               {0, 12, 0x0800, 500.0, 48000}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "core " << c.core << " voice " << c.voice << " pitch 0x"
                                    << std::hex << c.pitch);
    ASSERT_EQ(sd::Init(0), sd::OK);
    Prepare(c.core, c.voice, 0x10000, adpcm, c.pitch);
    ASSERT_EQ(sd::SetSwitch(sd::CoreEntry(c.core, sd::KON), 1u << c.voice), sd::OK);
    const auto out = Run(c.frames + 4800);

    const auto at = Crossings(out);
    ASSERT_GT(at.size(), 100u);
    const double hz = (at.size() - 1) * 48000.0 / (at.back() - at.front());
    EXPECT_NEAR(hz, c.hz, c.hz * 0.002);

    const size_t end = SoundEnd(out);
    const size_t slack = 2 * 28 * 0x1000 / c.pitch;
    EXPECT_NEAR(static_cast<double>(end), static_cast<double>(c.frames), slack);
    EXPECT_EQ(sd::GetSwitch(sd::CoreEntry(c.core, sd::ENDX)), 1u << c.voice);
    EXPECT_EQ(sd::GetParam(sd::VoiceEntry(c.core, c.voice, sd::ENVX)), 0);
    // Both channels carry it.
    for (size_t i = 1000; i < 1100; ++i)
      ASSERT_EQ(out[2 * i], out[2 * i + 1]) << "frame " << i;
  }
}

// The end flag: set at the end block, cleared again by the next key-on, untouched by a repeat.
TEST_F(Spu2Test, EndFlagSetAtEndClearedAtKeyOn)
{
  const auto pcm = Sine(440.0, 28 * 20);
  const auto one_shot = tools::adpcm::Encode(pcm.data(), pcm.size(), false);
  const auto looped = tools::adpcm::Encode(pcm.data(), pcm.size(), true);
  Prepare(1, 3, 0x20000, one_shot, 0x1000);
  Prepare(1, 4, 0x30000, looped, 0x1000);
  sd::SetSwitch(sd::CoreEntry(1, sd::KON), (1u << 3) | (1u << 4));
  Run(28 * 10);
  EXPECT_EQ(sd::GetSwitch(sd::CoreEntry(1, sd::ENDX)), 0u);
  Run(28 * 12);
  EXPECT_EQ(sd::GetSwitch(sd::CoreEntry(1, sd::ENDX)), 1u << 3);
  // NAX went back to the loop start, so the one-shot's voice is parked on its first block.
  EXPECT_EQ(sd::GetAddr(sd::VoiceEntry(1, 3, sd::NAX)), 0x20000u);
  sd::SetSwitch(sd::CoreEntry(1, sd::KON), 1u << 3);
  Run(1);
  EXPECT_EQ(sd::GetSwitch(sd::CoreEntry(1, sd::ENDX)), 0u);
  EXPECT_GT(sd::GetParam(sd::VoiceEntry(1, 3, sd::ENVX)), 0);
}

// A loop of exactly seven periods plays for a second without a click at the loop point, and
// NAX stays inside the sample.
TEST_F(Spu2Test, LoopPlaysWithoutClicks)
{
  const auto pcm = Sine(1000.0, 28 * 12); // 336 samples = 7 periods of 48
  const auto adpcm = tools::adpcm::Encode(pcm.data(), pcm.size(), true);
  Prepare(1, 0, 0x40000, adpcm, 0x1000);
  sd::SetSwitch(sd::CoreEntry(1, sd::KON), 1);
  // A pure sine of this amplitude moves at most 2 pi f A / fs per frame (about 2,090).
  const int sine_step = static_cast<int>(2 * PI * 1000.0 * 16000.0 / 48000.0);
  for (int field = 0; field < 60; ++field)
  {
    const auto out = Run(800);
    EXPECT_LT(MaxStep(out, field == 0 ? 8 : 0, out.size() / 2), sine_step * 11 / 10)
        << "field " << field;
    const uint32_t nax = sd::GetAddr(sd::VoiceEntry(1, 0, sd::NAX));
    EXPECT_GE(nax, 0x40000u);
    EXPECT_LT(nax, 0x40000u + adpcm.size());
    EXPECT_EQ(sd::GetSwitch(sd::CoreEntry(1, sd::ENDX)), 0u);
  }
  const auto tail = Run(4800);
  const auto at = Crossings(tail);
  const double hz = (at.size() - 1) * 48000.0 / (at.back() - at.front());
  EXPECT_NEAR(hz, 1000.0, 2.0);
}

// Envelopes: linear attack and release take (0x7FFF / step) * cycles frames, where the rate r
// gives step (7 - r % 4) << (11 - r / 4) up, -8 << (11 - r / 4) down, below r / 4 = 11, and a
// step of 7 - r % 4 (or -8) every 1 << (r / 4 - 11) frames above; decay stops at the sustain
// level; exponential release falls fast first and still reaches zero.
TEST_F(Spu2Test, EnvelopeTiming)
{
  const auto pcm = Sine(200.0, 28 * 40);
  const auto adpcm = tools::adpcm::Encode(pcm.data(), pcm.size(), true);
  auto frames_until = [&](int voice, auto done)
  {
    for (int n = 1; n < 200000; ++n)
    {
      Run(1);
      if (done(sd::GetParam(sd::VoiceEntry(1, voice, sd::ENVX))))
        return n;
    }
    return -1;
  };

  struct Release
  {
    uint16_t rate; // ADSR2 release rate (5 bits), linear
    int frames;    // from 0x7FFF to 0
  } releases[] = {
      {8, 512},    // -64 a frame
      {11, 4096},  // -8 a frame
      {12, 8192},  // -8 every 2 frames
      {14, 32768}, // -8 every 8 frames
  };
  for (const Release& r : releases)
  {
    Prepare(1, 2, 0x50000, adpcm, 0x1000, r.rate);
    SCOPED_TRACE(spu2::DescribeAdsr({sd::GetParam(sd::VoiceEntry(1, 2, sd::ADSR1))},
                                    {sd::GetParam(sd::VoiceEntry(1, 2, sd::ADSR2))}));
    sd::SetSwitch(sd::CoreEntry(1, sd::KON), 1u << 2);
    Run(16);
    ASSERT_EQ(sd::GetParam(sd::VoiceEntry(1, 2, sd::ENVX)), 0x7FFF);
    sd::SetSwitch(sd::CoreEntry(1, sd::KOFF), 1u << 2);
    const int n = frames_until(2, [](uint16_t level) { return level == 0; });
    EXPECT_NEAR(n, r.frames, 2 + r.frames / 1000);
  }

  // Attack rate 40, linear: +14 a frame; decay then settles at sustain level 7 (0x4000).
  Prepare(1, 6, 0x50000, adpcm, 0x1000);
  sd::SetParam(sd::VoiceEntry(1, 6, sd::ADSR1), (40 << 8) | 0x07);
  sd::SetParam(sd::VoiceEntry(1, 6, sd::ADSR2), (0x7F << 6)); // sustain holds
  sd::SetSwitch(sd::CoreEntry(1, sd::KON), 1u << 6);
  const int attack = frames_until(6, [](uint16_t level) { return level == 0x7FFF; });
  EXPECT_NEAR(attack, 0x7FFF / 14, 3);
  frames_until(6, [](uint16_t level) { return level <= 0x4000; });
  Run(4800);
  EXPECT_NEAR(sd::GetParam(sd::VoiceEntry(1, 6, sd::ENVX)), 0x4000, 0x400);

  // Exponential release, rate 11: the step is -8 * level / 0x8000 rounded down, so the level
  // follows e^(-n / 4096) and falls by k a frame through the k-th band of 0x1000 from the
  // bottom: silent after 4096 * (1 + 1/2 + ... + 1/8) frames.
  Prepare(1, 7, 0x50000, adpcm, 0x1000, 0x20 | 11);
  sd::SetSwitch(sd::CoreEntry(1, sd::KON), 1u << 7);
  Run(16);
  sd::SetSwitch(sd::CoreEntry(1, sd::KOFF), 1u << 7);
  Run(2048);
  EXPECT_NEAR(sd::GetParam(sd::VoiceEntry(1, 7, sd::ENVX)), 0x7FFF * std::exp(-0.5), 0x400);
  EXPECT_NEAR(2048 + frames_until(7, [](uint16_t level) { return level == 0; }),
              4096 * (1 + 1 / 2.0 + 1 / 3.0 + 1 / 4.0 + 1 / 5.0 + 1 / 6.0 + 1 / 7.0 + 1 / 8.0), 16);
}

// Key-on and key-off of one voice in the same batch: the key-on happens (end flag cleared,
// NAX at the start) and the key-off follows at once, so nothing is heard; two key-ons in one
// batch start in the same frame.
TEST_F(Spu2Test, KeyOnAndOffInOneBatch)
{
  const auto pcm = Sine(1000.0, 28 * 100);
  const auto adpcm = tools::adpcm::Encode(pcm.data(), pcm.size(), false);
  Prepare(1, 9, 0x60000, adpcm, 0x1000, 0x1F); // slowest release: only the key order silences
  sd::SetSwitch(sd::CoreEntry(1, sd::KON), 1u << 9);
  Run(28 * 110); // plays to the end: end flag set
  ASSERT_EQ(sd::GetSwitch(sd::CoreEntry(1, sd::ENDX)), 1u << 9);

  sd::SetSwitch(sd::CoreEntry(1, sd::KON), 1u << 9);
  sd::SetSwitch(sd::CoreEntry(1, sd::KOFF), 1u << 9);
  const auto out = Run(800);
  EXPECT_EQ(sd::GetSwitch(sd::CoreEntry(1, sd::ENDX)), 0u);
  EXPECT_EQ(sd::GetAddr(sd::VoiceEntry(1, 9, sd::NAX)), 0x60000u);
  EXPECT_EQ(sd::GetParam(sd::VoiceEntry(1, 9, sd::ENVX)), 0);
  EXPECT_EQ(SoundEnd(out), 0u);

  // Left-only and right-only voices keyed in one write begin on the same frame.
  Prepare(1, 10, 0x60000, adpcm, 0x1000);
  Prepare(1, 11, 0x60000, adpcm, 0x1000);
  sd::SetParam(sd::VoiceEntry(1, 10, sd::VOLR), 0);
  sd::SetParam(sd::VoiceEntry(1, 11, sd::VOLL), 0);
  sd::SetSwitch(sd::CoreEntry(1, sd::KON), (1u << 10) | (1u << 11));
  const auto both = Run(64);
  size_t first_l = 0, first_r = 0;
  while (first_l < 64 && both[2 * first_l] == 0)
    ++first_l;
  while (first_r < 64 && both[2 * first_r + 1] == 0)
    ++first_r;
  EXPECT_LT(first_l, 64u);
  EXPECT_EQ(first_l, first_r);
}

// The effect send: a voice switched to the effect but not to the dry output is heard only
// while the core's effect is enabled with a mode, at the effect's return volume (the unit
// passes its input through).
TEST_F(Spu2Test, EffectSendPassesThrough)
{
  const auto pcm = Sine(1000.0, 28 * 100);
  const auto adpcm = tools::adpcm::Encode(pcm.data(), pcm.size(), true);
  Prepare(1, 8, 0x80000, adpcm, 0x1000);
  sd::SetSwitch(sd::CoreEntry(1, sd::VMIXL), 0);
  sd::SetSwitch(sd::CoreEntry(1, sd::VMIXR), 0);
  sd::SetSwitch(sd::CoreEntry(1, sd::VMIXEL), 1u << 8);
  sd::SetSwitch(sd::CoreEntry(1, sd::VMIXER), 1u << 8);
  sd::SetSwitch(sd::CoreEntry(1, sd::KON), 1u << 8);
  auto peak = [&]
  {
    const auto out = Run(960);
    int most = 0;
    for (int16_t v : out)
      most = std::max(most, std::abs(static_cast<int>(v)));
    return most;
  };
  EXPECT_EQ(peak(), 0); // effect disabled
  ASSERT_EQ(sd::SetCoreAttr(sd::CORE_EFFECT_ENABLE | 1, 1), sd::OK);
  EXPECT_EQ(peak(), 0); // mode off
  ASSERT_EQ(sd::SetEffectAttr(1, {sd::EFFECT_HALL, 0x7FFF, 0x7FFF, 30, 200}), sd::OK);
  EXPECT_EQ(sd::GetParam(sd::CoreEntry(1, sd::EVOLL)), 0x7FFF);
  EXPECT_NEAR(peak(), 16000, 400);
  sd::SetParam(sd::CoreEntry(1, sd::EVOLL), 0x4000);
  sd::SetParam(sd::CoreEntry(1, sd::EVOLR), 0x4000);
  EXPECT_NEAR(peak(), 8000, 200);
  sd::EffectAttr attr;
  ASSERT_EQ(sd::GetEffectAttr(1, &attr), sd::OK);
  EXPECT_EQ(attr.mode, sd::EFFECT_HALL);
  EXPECT_EQ(attr.delay, 30);
}

int s_irq_count = 0;
int s_irq_cores = 0;
int CountIrq(int cores, void*)
{
  ++s_irq_count;
  s_irq_cores |= cores;
  return 0;
}

// The IRQ fires once when a voice reads the block holding IRQA, with that core's bit; not
// while the IRQ is disabled, and not for an address the voice never reads.
TEST_F(Spu2Test, IrqAddressFiresOnce)
{
  const auto pcm = Sine(1000.0, 28 * 50);
  const auto adpcm = tools::adpcm::Encode(pcm.data(), pcm.size(), false);
  struct Case
  {
    uint32_t irqa;
    bool enabled;
    int count;
  } cases[] = {
      {0x70000 + 16 * 20 + 7, true, 1}, // inside block 20
      {0x70000 + 16 * 20, false, 0},
      {0x70000 + 16 * 60, true, 0}, // past the sample
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "IRQA 0x" << std::hex << c.irqa);
    ASSERT_EQ(sd::Init(0), sd::OK);
    s_irq_count = 0;
    s_irq_cores = 0;
    sd::SetSpu2IntrHandler(CountIrq, nullptr);
    Prepare(0, 1, 0x70000, adpcm, 0x1000);
    ASSERT_EQ(sd::SetAddr(sd::CoreEntry(1, sd::IRQA), c.irqa), sd::OK);
    ASSERT_EQ(sd::SetCoreAttr(sd::CORE_IRQ_ENABLE | 1, c.enabled), sd::OK);
    sd::SetSwitch(sd::CoreEntry(0, sd::KON), 1u << 1);
    Run(28 * 19); // not there yet
    Settle();
    EXPECT_EQ(s_irq_count, 0);
    Run(28 * 40);
    Settle();
    EXPECT_EQ(s_irq_count, c.count);
    EXPECT_EQ(s_irq_cores, c.count ? 2 : 0);
  }
}

// Interrupts reach the handlers through intrman: while the I/O processor holds them
// (CpuSuspendIntr) nothing is delivered; at CpuResumeIntr each raised line is delivered once,
// the SPU2 line with every core whose IRQ address was read. A voice transfer from I/O-processor
// RAM lands in sound memory and raises its channel's end.
TEST_F(Spu2Test, InterruptsWaitWhileSuspended)
{
  const auto pcm = Sine(1000.0, 28 * 50);
  const auto adpcm = tools::adpcm::Encode(pcm.data(), pcm.size(), false);
  constexpr uint32_t SRC = 0x30000;
  std::memcpy(console::iop::RamBase() + SRC, adpcm.data(), adpcm.size());
  s_irq_count = 0;
  s_irq_cores = 0;
  int ends = 0;
  sd::SetSpu2IntrHandler(CountIrq, nullptr);
  sd::SetTransIntrHandler(
      1,
      [](int channel, void* arg)
      {
        *static_cast<int*>(arg) += channel;
        return 0;
      },
      &ends);

  int state = 0;
  ASSERT_EQ(console::iop::CpuSuspendIntr(&state), 0);
  ASSERT_EQ(
      sd::VoiceTransIop(1, sd::TRANS_WRITE, SRC, 0x70000, static_cast<uint32_t>(adpcm.size())),
      static_cast<int>(adpcm.size()));
  EXPECT_EQ(std::memcmp(m_dev.memory() + 0x70000, adpcm.data(), adpcm.size()), 0);
  for (int core = 0; core < 2; ++core)
  {
    Prepare(core, 4, 0x70000, adpcm, 0x1000);
    sd::SetAddr(sd::CoreEntry(core, sd::IRQA), 0x70000 + 16 * 3);
    sd::SetCoreAttr(sd::CORE_IRQ_ENABLE | core, 1);
    sd::SetSwitch(sd::CoreEntry(core, sd::KON), 1u << 4);
  }
  Run(28 * 10);
  Settle();
  EXPECT_EQ(s_irq_count, 0);
  EXPECT_EQ(ends, 0);
  console::iop::CpuResumeIntr(state);
  Settle();
  EXPECT_EQ(s_irq_count, 1);
  EXPECT_EQ(s_irq_cores, 3);
  EXPECT_EQ(ends, 1); // both uploads ended on channel 1 while held: one delivery
}

// A looping block transfer over a 24 KiB buffer, refilled behind the reported position the way
// a per-field writer does (kept 1 KiB behind it): the input plays the written ramp without a
// gap, in order, for many turns of the buffer, and the position moves through the buffer.
TEST_F(Spu2Test, BlockTransferRingPlaysGapFree)
{
  constexpr uint32_t SIZE = 24576, IOP = 0x1A000;
  uint8_t* const ring = console::iop::RamBase() + IOP;
  uint32_t write = 0;
  int64_t next = 0; // index of the next sample written
  auto value = [](int64_t n) { return static_cast<int16_t>((n * 37) % 20000 - 10000); };
  auto put = [&](uint32_t bytes)
  {
    for (uint32_t chunk = 0; chunk < bytes; chunk += 1024, next += 256)
    {
      uint8_t* at = ring + (write + chunk) % SIZE;
      for (int i = 0; i < 256; ++i)
      {
        const int16_t l = value(next + i), r = static_cast<int16_t>(-value(next + i));
        std::memcpy(at + 2 * i, &l, 2);
        std::memcpy(at + 512 + 2 * i, &r, 2);
      }
    }
    write = (write + bytes) % SIZE;
  };
  put(SIZE); // primed full
  write = 0;
  sd::SetParam(sd::CoreEntry(0, sd::BVOLL), 0x7FFF);
  sd::SetParam(sd::CoreEntry(0, sd::BVOLR), 0x7FFF);
  int halves = 0;
  sd::SetTransIntrHandler(
      0,
      [](int, void* arg)
      {
        ++*static_cast<int*>(arg);
        return 0;
      },
      &halves);
  ASSERT_EQ(sd::BlockTrans(0, sd::TRANS_WRITE | sd::BLOCK_LOOP, IOP, SIZE), 0);

  std::vector<int16_t> played;
  std::vector<uint32_t> positions;
  for (int field = 0; field < 120; ++field)
  {
    const auto out = Run(800);
    played.insert(played.end(), out.begin(), out.end());
    const uint32_t status = sd::BlockTransStatus(0, 0);
    const uint32_t pos = (status & 0xFFFFFF) - IOP;
    ASSERT_LT(pos, SIZE);
    positions.push_back(pos);
    const uint32_t free_bytes = ((pos + SIZE - write - 1024) % SIZE) / 1024 * 1024;
    put(free_bytes);
  }
  // Position moved, and every offset of the buffer was reported at some point.
  std::vector<bool> seen(SIZE / 1024);
  for (uint32_t p : positions)
    seen[p / 1024] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 24);
  // A half every 12 chunks of 256 frames, one chunk taken at the start.
  Settle();
  EXPECT_NEAR(halves, (120 * 800 / 256 + 1) / 12, 1);

  // The first sound is sample 0 (value -10000), then every frame is the next sample.
  size_t start = 0;
  while (start < played.size() / 2 && played[2 * start] == 0)
    ++start;
  ASSERT_LT(start, 1024u);
  const size_t frames = played.size() / 2 - start;
  ASSERT_GT(frames, 90000u);
  for (size_t i = 0; i < frames; ++i)
  {
    const int l = played[2 * (start + i)], r = played[2 * (start + i) + 1];
    ASSERT_NEAR(l, value(static_cast<int64_t>(i)), 4) << "frame " << i;
    ASSERT_NEAR(r, -value(static_cast<int64_t>(i)), 4) << "frame " << i;
  }

  // Stopping reports the position; the input keeps playing its area (silenced by zeroing it).
  const int stopped = sd::BlockTrans(0, sd::TRANS_STOP, 0, 0);
  EXPECT_EQ(static_cast<uint32_t>(stopped) & 0xFFFFFF, sd::BlockTransStatus(0, 0) & 0xFFFFFF);
  const std::vector<uint8_t> zero(2048);
  ASSERT_EQ(sd::VoiceTrans(0, sd::TRANS_WRITE, zero.data(), 0x4000, 2048), 2048);
  EXPECT_EQ(SoundEnd(Run(1024)), 0u);
  // Resuming from the paused position plays on from there.
  ASSERT_EQ(sd::BlockTrans(0, sd::TRANS_WRITE_FROM | sd::BLOCK_LOOP, IOP, SIZE,
                           static_cast<uint32_t>(stopped) & 0xFFFFFF),
            0);
  EXPECT_NE(SoundEnd(Run(1024)), 0u);
}

// The mixer clock: 800.8 frames per NTSC field on average (whole frames, so 4,004 in five
// fields), 960 per PAL field, all handed to the output.
TEST_F(Spu2Test, FieldClock)
{
  size_t sent = 0;
  m_dev.SetOutput([&](const int16_t*, size_t frames) { sent += frames; });
  size_t made = 0;
  for (int i = 0; i < 5; ++i)
  {
    const size_t n = m_dev.RunField(false);
    EXPECT_TRUE(n == 800 || n == 801);
    made += n;
  }
  EXPECT_EQ(made, 4004u);
  size_t ntsc = 0;
  for (int i = 0; i < 600; ++i)
    ntsc += m_dev.RunField(false);
  EXPECT_EQ(ntsc, 480480u); // 600 fields of 1,001 / 60 ms
  EXPECT_EQ(m_dev.RunField(true), 960u);
  EXPECT_EQ(sent, made + ntsc + 960);
}

// Bad input: a clear error, no change to sound memory, and the device keeps working.
TEST_F(Spu2Test, BadInputIsRefused)
{
  std::vector<uint8_t> data(64, 0xAB);
  std::vector<uint8_t> before(m_dev.memory(), m_dev.memory() + spu2::MEMORY_SIZE);
  struct Trans
  {
    int channel;
    uint16_t mode;
    uint32_t addr, size;
    int error;
  } transfers[] = {
      {1, sd::TRANS_WRITE, 0x200000, 16, sd::ERR_BAD_ADDRESS},
      {1, sd::TRANS_WRITE, 0xFFFFFFF0, 32, sd::ERR_BAD_ADDRESS},
      {1, sd::TRANS_WRITE, 0x1FFFF0, 32, sd::ERR_BAD_SIZE},
      {1, sd::TRANS_WRITE, 0x1000, 0, sd::ERR_BAD_SIZE},
      {1, sd::TRANS_WRITE, 0x1001, 16, sd::ERR_UNALIGNED},
      {0, sd::TRANS_WRITE, 0x1000, 15, sd::ERR_UNALIGNED},
      {2, sd::TRANS_WRITE, 0x1000, 16, sd::ERR_BAD_CHANNEL},
      {-1, sd::TRANS_WRITE, 0x1000, 16, sd::ERR_BAD_CHANNEL},
      {1, sd::TRANS_READ, 0x1000, 16, sd::ERR_BAD_MODE},
  };
  for (const Trans& t : transfers)
    EXPECT_EQ(sd::VoiceTrans(t.channel, t.mode, data.data(), t.addr, t.size), t.error)
        << "transfer to 0x" << std::hex << t.addr << " size " << std::dec << t.size;
  EXPECT_EQ(sd::VoiceTrans(1, sd::TRANS_WRITE, nullptr, 0x1000, 16), sd::ERR_BAD_ADDRESS);

  struct Param
  {
    uint16_t entry;
    int error;
  } params[] = {
      {sd::VoiceEntry(0, 24, sd::PITCH), sd::ERR_BAD_VOICE},
      {sd::VoiceEntry(1, 31, sd::VOLL), sd::ERR_BAD_VOICE},
      {0x0800, sd::ERR_BAD_ENTRY},           // no voice register 8
      {sd::MVOLL | 0x02, sd::ERR_BAD_ENTRY}, // core parameter with voice bits
      {0x1380, sd::ERR_BAD_ENTRY},           // beyond the core parameters
      {sd::ENVX, sd::ERR_BAD_ENTRY},         // read only
  };
  for (const Param& p : params)
    EXPECT_EQ(sd::SetParam(p.entry, 0x1234), p.error) << "entry 0x" << std::hex << p.entry;
  EXPECT_EQ(sd::SetAddr(sd::VoiceEntry(0, 0, sd::SSA), 0x200000), sd::ERR_BAD_ADDRESS);
  EXPECT_EQ(sd::SetAddr(sd::VoiceEntry(0, 24, sd::SSA), 0x1000), sd::ERR_BAD_VOICE);
  EXPECT_EQ(sd::SetAddr(sd::CoreEntry(1, sd::IRQA), 0x200000), sd::ERR_BAD_ADDRESS);
  EXPECT_EQ(sd::SetAddr(0x2340, 0), sd::ERR_BAD_ENTRY);
  EXPECT_EQ(sd::SetSwitch(0x1C00, 1), sd::ERR_BAD_ENTRY);
  EXPECT_EQ(sd::SetSwitch(sd::KON | 0x10, 1), sd::ERR_BAD_ENTRY);
  EXPECT_EQ(sd::SetCoreAttr(0x10, 1), sd::ERR_BAD_ENTRY);
  EXPECT_EQ(sd::GetParam(sd::VoiceEntry(0, 24, sd::PITCH)), 0);

  struct Block
  {
    int channel;
    uint16_t mode;
    uint32_t iop, size, start;
    int error;
  } blocks[] = {
      {0, sd::TRANS_WRITE | sd::BLOCK_LOOP, 0x1000, 1000, 0, sd::ERR_BAD_SIZE},
      {0, sd::TRANS_WRITE, 0x1000, 0, 0, sd::ERR_BAD_SIZE},
      {0, sd::TRANS_WRITE_FROM, 0x1000, 4096, 0x2000, sd::ERR_BAD_ADDRESS}, // start past the end
      {0, sd::TRANS_WRITE_FROM, 0x1000, 4096, 0x0C00, sd::ERR_BAD_ADDRESS}, // before the start
      {0, sd::TRANS_WRITE_FROM, 0x1000, 4096, 0x1200, sd::ERR_UNALIGNED},
      {2, sd::TRANS_WRITE, 0x1000, 4096, 0, sd::ERR_BAD_CHANNEL},
      {0, sd::TRANS_WRITE, 0x1FF000, 8192, 0, sd::ERR_BAD_ADDRESS}, // runs past I/O RAM
      {1, sd::TRANS_WRITE, 0xFFFFFC00, 2048, 0, sd::ERR_BAD_ADDRESS},
      {0, sd::TRANS_READ, 0x1000, 4096, 0, sd::ERR_BAD_MODE},
  };
  for (const Block& b : blocks)
    EXPECT_EQ(sd::BlockTrans(b.channel, b.mode, b.iop, b.size, b.start), b.error)
        << "block transfer of 0x" << std::hex << b.iop << " size 0x" << b.size;
  EXPECT_FALSE(m_dev.BlockRunning(0) || m_dev.BlockRunning(1));
  EXPECT_EQ(sd::VoiceTransIop(0, sd::TRANS_WRITE, 0x1FFFF0, 0x1000, 32), sd::ERR_BAD_ADDRESS);
  EXPECT_EQ(sd::VoiceTransIop(0, sd::TRANS_WRITE, 0xFFFFFFF0, 0x1000, 32), sd::ERR_BAD_ADDRESS);

  // A voice that runs off the end of sound memory wraps to its start rather than reading on.
  sd::SetAddr(sd::VoiceEntry(1, 0, sd::SSA), 0x1FFFF0);
  sd::SetParam(sd::VoiceEntry(1, 0, sd::PITCH), 0x3FFF);
  sd::SetParam(sd::VoiceEntry(1, 0, sd::ADSR1), 0x000F);
  sd::SetSwitch(sd::CoreEntry(1, sd::KON), 1);
  Run(28); // about four blocks at the highest pitch
  EXPECT_LT(sd::GetAddr(sd::VoiceEntry(1, 0, sd::NAX)), 0x100u);

  EXPECT_EQ(std::memcmp(before.data(), m_dev.memory(), spu2::MEMORY_SIZE), 0);
  EXPECT_EQ(sd::VoiceTrans(1, sd::TRANS_WRITE, data.data(), 0x1FFFC0, 64), 64);
  EXPECT_EQ(m_dev.memory()[spu2::MEMORY_SIZE - 1], 0xAB);
}

// Without a device the library answers with an error instead of crashing.
TEST(LibsdDetached, CallsFailCleanly)
{
  sd::Attach(nullptr);
  EXPECT_EQ(sd::Init(0), sd::ERR_NOT_READY);
  EXPECT_EQ(sd::SetParam(sd::PITCH, 0x1000), sd::ERR_NOT_READY);
  EXPECT_EQ(sd::GetSwitch(sd::ENDX), 0u);
  uint8_t byte[2] = {};
  EXPECT_EQ(sd::VoiceTrans(0, sd::TRANS_WRITE, byte, 0, 2), sd::ERR_NOT_READY);
}
} // namespace
