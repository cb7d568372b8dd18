// emitter_fuzz.cpp -- emitter arrays of any content (the world data's 212-byte records) through
// sound_UpdateEmitters and sound_StopEmitters, with the sound engine over klvrn in process and
// a listener that moves from frame to frame. Whatever the records say, every sound they start
// keeps off the reserved voices with a pitch of the table and at least one loop, the remembered
// sound words never reach a record that is not the emitter's, and once silenced and stopped
// every sound record and modifier is back in its pool.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/ee/kernel.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "port/bgm_rpc_ee.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "tests/musicdrv/musicdrv_support.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkbgs/bgs_builder.h"
#include "truck/engine/file.h"
#include "truck/engine/flow.h"
#include "truck/game/dsound.h"
#include "truck/game/later.h"
#include "truck/game/sample.h"
#include "truck/game/sound.h"
#include "truck/game/soundemit.h"

namespace
{
// Seed gives this id to each entry and Boot registers its one sample under it, so an entry played
// from a seed finds a sample.
constexpr uint32_t TONE_ID = 0x7E570002;
constexpr int TONE_FRAMES = 2400;
// The array stops at 48 records, 48 x 212 = 10176 bytes; input past that goes to the tail that
// moves the listener.
constexpr size_t MOST = 48;
constexpr int FRAMES = 6;

SoundEmitter Seed(uint32_t flags, uint16_t entries, int16_t interval, float x, float radius)
{
  SoundEmitter e{};
  e.flags = EMIT_ACTIVE | flags;
  e.voiceMask = 0xFFFFFFFF;
  e.entries = entries;
  e.interval = interval;
  e.priority = 100;
  e.volumeGroup = 1;
  e.playLimit = 2;
  e.radius = radius;
  // The entry slots are filled alike whatever the count says, so a seed with a count of 400 still
  // has the tone in each real slot.
  for (SoundEmitterEntry& in : e.entry)
    in = {TONE_ID, SOUND_POSITIONED, 250, 250, 250, 8};
  e.position[0] = x;
  return e;
}

void WriteSeeds()
{
  const std::vector<SoundEmitter> seeds[] = {
      {Seed(0x800, 1, 0, 100, 50), Seed(0x1000, 3, 0, 9000, 10)},
      {Seed(0x80 | 0x40 | 0x20 | 0x8 | 0x10, 400, 40, 0, 50), Seed(0, 2, -5, 0, 50)},
      {Seed(0x400, 11, 0, 0, 50), Seed(0x400 | 0x800, 0, 0, 0, 50)},
  };
  const char* names[] = {"area", "periodic_random", "limited"};
  for (size_t i = 0; i < 3; ++i)
  {
    std::vector<SoundEmitter> v = seeds[i];
    v[0].sound = 9; // a word the world data left: never this emitter's sound
    fuzz_seeds::Write(names[i], v.data(), v.size() * sizeof(SoundEmitter));
  }
}

// Order matters here: the device is attached and the disc made before the driver boots, and the
// archive is open before the banks and the sample are set up. Any failed step aborts, since a run
// without sound would check nothing.
void Boot()
{
  // Static because the attached device must outlive this call.
  static console::hw::spu2::Spu2 device;
  musicdrv_test::InitEe();
  console::iop::sd::Attach(&device);
  std::vector<int16_t> pcm(TONE_FRAMES);
  for (int i = 0; i < TONE_FRAMES; ++i)
    pcm[static_cast<size_t>(i)] = static_cast<int16_t>(8000 * std::sin(i * 0.2));
  const std::vector<uint8_t> encoded = mkbgs::EncodeSample(pcm.data(), pcm.size(), 1);
  musicdrv_test::MakeDriverDisc(
      "emitter_fuzz", KLVRN_IRX, "KLVRN", "VXGDF/KELVRIN.GDF",
      mkgdf::Build({{"ps2aud\\TONE.bgs", mkbgs::BuildSampleBank({encoded})}}));
  if (!musicdrv_test::BootDriver("KLVRN") || eeGdfInit(64, 64) != 1)
    std::abort();
  GSettings.bCd = 1;
  GSettings.bLinearLoad = 0;
  ps2FileInit();
  file_Init();
  if (sound_InitBanks() != 1 || sound_Init() != 1)
    std::abort();
  sound_SetEnabled(1);
  eeBgmLoadBank(1000, 0, "TONE");
  Sample_t s{};
  std::strcpy(s.path, "d:\\sound\\TONE.wav");
  s.id = TONE_ID;
  // The size is that of the 16-bit samples, 2400 x 2 = 4800 bytes, while the loop point takes the
  // length of the encoded data.
  s.size = TONE_FRAMES * 2;
  s.rate = 24000;
  s.loopPoint = static_cast<int32_t>(encoded.size());
  if (sample_Add(&s, 1, nullptr) < 0)
    std::abort();
}

void Fail(const char* what, uint32_t value)
{
  std::fprintf(stderr, "emitter fuzz: %s (0x%x)\n", what, value);
  std::abort();
}

// Run after both sound_UpdateEmitters and sound_Update, so a broken rule is caught at the step
// that broke it.
void CheckLive(const std::vector<SoundEmitter>& emitters)
{
  for (Sound* s = sound_First(); s; s = s->live)
  {
    if (s->voiceMask & EMIT_RESERVED_VOICES)
      Fail("a sound on a reserved voice", s->voiceMask);
    if (s->pitch < 0 || s->pitch > 255)
      Fail("a pitch off the table", static_cast<uint32_t>(s->pitch));
    if (s->loops < 1)
      Fail("no loop", s->loops);
  }
  // A remembered word that leads to no record is fine. One that leads to a record must find this
  // emitter's own address in callbackValue, so the array must not move while its sounds live.
  for (const SoundEmitter& e : emitters)
    if (Sound* s = sound_EmitterSound(&e); s && s->callbackValue != &e)
      Fail("an emitter remembers another's sound", e.sound);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // The engine boots once per process and is kept between inputs, which is why each input must
  // hand back what it took.
  static const bool booted = (Boot(), true);
  (void)booted;
  // A partial last record is not read as one: 500 bytes give 2 records (424 bytes) and a tail of
  // 76.
  const size_t n = std::min(MOST, size / sizeof(SoundEmitter));
  std::vector<SoundEmitter> emitters(n);
  if (n)
    std::memcpy(emitters.data(), data, n * sizeof(SoundEmitter));
  const uint8_t* tail = data + n * sizeof(SoundEmitter);
  const size_t tailSize = size - n * sizeof(SoundEmitter);
  for (int frame = 0; frame < FRAMES; ++frame)
  {
    SoundEar* ear = sound_GetEar();
    // A tail byte of 0 to 255 puts the listener between -5000 and 5200 in steps of 40. The test
    // for an empty tail also keeps the modulo from dividing by zero.
    const float x = tailSize ? static_cast<float>(tail[frame % tailSize]) * 40.0f - 5000.0f
                             : static_cast<float>(frame) * 200.0f;
    if (ear)
      ear->view.position[0] = x;
    sound_UpdateEmitters(emitters.data(), static_cast<uint32_t>(n));
    CheckLive(emitters);
    sound_Update();
    CheckLive(emitters);
  }
  sound_StopEmitters(emitters.data(), static_cast<uint32_t>(n));
  for (const SoundEmitter& e : emitters)
    if (sound_EmitterSound(&e))
      Fail("a silenced emitter keeps its sound", e.sound);
  sound_Update();
  // Ends only because sound_Stop takes the record off the live list; the head is fetched anew each
  // time since the stopped record's link can't be relied on.
  while (Sound* s = sound_First())
    sound_Stop(s);
  // Checked last, when nothing is live: a record or modifier lost here would be missing for the
  // inputs after it.
  if (sound_FreeRecords() != SOUND_RECORDS || sound_FreeModifiers() != SOUND_MODIFIERS)
    Fail("records or modifiers not back", static_cast<uint32_t>(sound_FreeRecords()));
  return 0;
}
