// voices_test.cpp -- the sound engine over klvrn in process: every general sound of the
// generated content heard at its own pitch, the live list's places and the 20 voices (the
// default mask's 13, waiting, the time-out), place and direction attenuation, voice masks, the
// block mask, and the game loop's pause of kind 5 silencing what plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "console/base/scheduler.h"
#include "console/ee/kernel.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "port/bgm_rpc_ee.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "tests/musicdrv/musicdrv_support.h"
#include "tools/mkbgs/bgs_builder.h"
#include "tools/mktruckdata/truck_sound.h"
#include "truck/engine/flow.h"
#include "truck/game/announce.h"
#include "truck/game/dsound.h"
#include "truck/game/later.h"
#include "truck/game/sample.h"
#include "truck/game/sound.h"
#include "truck/game/soundemit.h"
#include "truck/game/stream.h"
#include "truck/engine/file.h"
#include "truck/engine/gfx.h"

namespace
{
namespace sd = console::iop::sd;
namespace sched = console::sched;

// The id SetUpTestSuite registers for the steady tone. Its 48000 frames at 24 kHz last 2 s, longer
// than the waits inside each test that plays it.
constexpr uint32_t LONG_ID = 0x7E570001;
constexpr int LONG_FRAMES = 48000; // 2 s at 24 kHz
constexpr double LONG_HZ = 600.0;

// The sound processor mixed every 10 ms of console time into a capture.
struct Mixer
{
  // Attached to libsd before the driver boots, so what the driver plays reaches this device's mix.
  console::hw::spu2::Spu2 device;
  std::mutex lock;
  // The left channel only, one entry per 48 kHz frame since mixing began. It only grows, so an
  // index from Frames() stays valid as a start for Since().
  std::vector<int16_t> left;

  // Mixes 480 frames, which is 10 ms at 48 kHz, then books the next call 10,000,000 ns after its
  // own due time rather than after the current time, so lateness does not add up. The chain never
  // ends, so the Mixer has to outlive every later clock event.
  void Tick(uint64_t at)
  {
    int16_t buf[480 * 2];
    device.Mix(buf, 480);
    {
      // The lock covers just the append. It is released before the next tick is scheduled, so no
      // clock call is made while holding it.
      std::lock_guard g(lock);
      for (int i = 0; i < 480; ++i)
        left.push_back(buf[2 * i]);
    }
    sched::Clock::Get().Schedule(at + 10000000, [this, at] { Tick(at + 10000000); });
  }
  size_t Frames()
  {
    std::lock_guard g(lock);
    return left.size();
  }
  // RMS and the rising-crossing frequency of [from, now).
  std::pair<double, double> Since(size_t from)
  {
    // Held for the whole scan, because a tick appending meanwhile could reallocate the vector.
    std::lock_guard g(lock);
    double sum = 0;
    size_t first = 0, last = 0, n = 0;
    for (size_t i = from; i < left.size(); ++i)
    {
      sum += static_cast<double>(left[i]) * left[i];
      // The test on i > from keeps the look-back sample inside the range and stops index -1 when
      // from is 0. A run of zeros never counts as a crossing, so digital silence yields 0 Hz.
      if (i > from && left[i - 1] < 0 && left[i] >= 0)
      {
        if (n++ == 0)
          first = i;
        last = i;
      }
    }
    // An empty range divides by 1 instead of 0 and gives an RMS of 0. For the frequency, n
    // crossings enclose n - 1 periods: 13 crossings with 1000 frames from first to last give 48000
    // * 12 / 1000 = 576 Hz.
    const size_t count = left.size() > from ? left.size() - from : 1;
    return {std::sqrt(sum / static_cast<double>(count)),
            n > 1 ? 48000.0 * static_cast<double>(n - 1) / static_cast<double>(last - first) : 0};
  }
};
// Created once by the suite's set-up and not deleted, since the self-renewing tick keeps calling
// into it.
Mixer* g_mixer = nullptr;

void WaitMs(uint32_t ms)
{
  // DelayThread counts microseconds. Console time passes during the delay, so the mixer's ticks
  // fall due and the capture grows by about 480 frames per 10 ms.
  console::ee::DelayThread(ms * 1000);
}

// The banks whose samples the pitch test plays one by one. Set-up loads them all, and DG_SOUND801
// besides, which that test skips.
const char* const GENERAL[] = {"DG_SOUND100", "DG_SOUND200", "DG_SOUND300", "DG_SOUND400",
                               "DG_SOUND600"};

// A file's records as the generator writes them, added in bank order after the bank.
void LoadGenerated(const char* file)
{
  eeBgmLoadBank(1000, 0, file);
  for (const trucksound::SampleTone& t : trucksound::Samples())
  {
    if (std::strcmp(t.file, file) != 0)
      continue;
    // The samples stay zero: this buffer is encoded below only to learn how many bytes a tone of
    // this length takes, while the audible data comes from the bank on the disc.
    std::vector<int16_t> pcm(static_cast<size_t>(t.frames));
    Sample_t s{};
    std::snprintf(s.path, sizeof(s.path), "d:\\sound\\SND%08X.wav", t.id);
    s.id = t.id;
    // Bytes of 16-bit mono, hence two per frame.
    s.size = t.frames * 2;
    s.rate = t.rate;
    s.loopPoint = static_cast<int32_t>(mkbgs::EncodeSample(pcm.data(), pcm.size(), 1).size());
    // A fatal assertion leaves only this function. The caller carries on with the next bank,
    // though the failure is still recorded.
    ASSERT_GE(sample_Add(&s, 1, nullptr), 0) << std::hex << t.id;
  }
}

// Counts the voices that have an owner, whatever the state of the owning sound.
int VoicesHeld()
{
  int n = 0;
  for (int v = 0; v < SOUND_VOICES; ++v)
    n += sound_VoiceOwner(v) != nullptr;
  return n;
}

void StopAll()
{
  // Always takes the current head instead of following links, because stopping a sound unlinks it
  // from the live list. The loop ends only because each stop removes the head.
  while (Sound* s = sound_First())
    sound_Stop(s);
  sound_Update();
  // Two mixer ticks of console time, so the key-offs can reach the device before the next sound is
  // measured.
  WaitMs(20);
}

// Every test shares one booted driver, one sound engine and one capture. Whatever a test changes
// globally, such as the spawn defaults, the block mask, the time-out switch or the listener, it
// must put back, and it must end with no live sounds, since later tests count records and voices.
class TruckVoices : public ::testing::Test
{
protected:
  // The order matters: the device is attached and the disc built before the driver boots from it,
  // the file layer comes up before the banks are read, and the mixer is ticking before the first
  // sound can play.
  static void SetUpTestSuite()
  {
    musicdrv_test::InitEe();
    g_mixer = new Mixer;
    sd::Attach(&g_mixer->device);
    std::vector<r2build::Entry> world;
    std::vector<mkgdf::Input> files;
    trucksound::Add(&world, &files);
    std::vector<int16_t> pcm(LONG_FRAMES);
    // 600 Hz at 24 kHz is 40 samples a period, so 48000 samples hold exactly 1200 periods and a
    // repeat joins on without a jump in the wave.
    for (int i = 0; i < LONG_FRAMES; ++i)
      pcm[static_cast<size_t>(i)] =
          static_cast<int16_t>(9000 * std::sin(2 * M_PI * LONG_HZ * i / 24000.0));
    files.push_back({"ps2aud\\LONGTONE.bgs",
                     mkbgs::BuildSampleBank({mkbgs::EncodeSample(pcm.data(), pcm.size(), 1)})});
    // Byte i holds i modulo 256, so a swapped, lost or repeated block shows up when the stream
    // test compares values.
    std::vector<uint8_t> streamed(300);
    for (size_t i = 0; i < streamed.size(); ++i)
      streamed[i] = static_cast<uint8_t>(i);
    files.push_back({"stream.bin", streamed});
    musicdrv_test::MakeDriverDisc("voices", KLVRN_IRX, "KLVRN", "VXGDF/KELVRIN.GDF",
                                  mkgdf::Build(files));
    ASSERT_TRUE(musicdrv_test::BootDriver("KLVRN"));
    ASSERT_EQ(eeGdfInit(64, 64), 1);
    GSettings.bCd = 1;
    GSettings.bLinearLoad = 0;
    ps2FileInit();
    file_Init();
    const uint64_t now = sched::Clock::Get().NowNanos();
    // Starts the tick chain 10 ms from now; from then on Tick books itself.
    sched::Clock::Get().Schedule(now + 10000000, [now] { g_mixer->Tick(now + 10000000); });
    ASSERT_EQ(sound_InitBanks(), 1);
    ASSERT_EQ(sound_Init(), 1);
    sound_SetEnabled(1);
    for (const char* file : GENERAL)
      LoadGenerated(file);
    LoadGenerated("DG_SOUND801");
    // The same order as LoadGenerated: the bank first, then the record that goes with its sample.
    eeBgmLoadBank(1000, 0, "LONGTONE");
    Sample_t s{};
    std::strcpy(s.path, "d:\\sound\\LONGTONE.wav");
    s.id = LONG_ID;
    s.size = LONG_FRAMES * 2;
    s.rate = 24000;
    // Encoding the tone again with the same arguments gives the length it has in the bank on the
    // disc.
    s.loopPoint = static_cast<int32_t>(mkbgs::EncodeSample(pcm.data(), pcm.size(), 1).size());
    ASSERT_GE(sample_Add(&s, 1, nullptr), 0);
    WaitMs(20);
  }
};

TEST_F(TruckVoices, EveryGeneralSoundIsHeardAtItsOwnPitch)
{
  const float* b = dsound_PitchTable(1);
  // The playback step expected for pitch 127, interpolated between two table entries. 127 * 254 /
  // 255 is about 126.502, so the step lies just past halfway from b[126] to b[127].
  const double step = b[126] + (b[127] - b[126]) * (127.0 * 254 / 255 - 126);
  for (const trucksound::SampleTone& t : trucksound::Samples())
  {
    bool general = false;
    for (const char* f : GENERAL)
      general = general || std::strcmp(f, t.file) == 0;
    if (!general)
      continue;
    Sound* s = static_cast<Sound*>(sound_Spawn(t.id, 255, 127, 200, 1, nullptr));
    ASSERT_NE(s, nullptr) << std::hex << t.id;
    sound_Update();
    EXPECT_NE(s->state & SOUND_HAS_VOICE, 0u) << std::hex << t.id;
    // Lets the note get going, so the 120 ms measured afterwards hold the steady tone and not its
    // onset.
    WaitMs(30);
    const size_t from = g_mixer->Frames();
    WaitMs(120);
    const auto [rms, hertz] = g_mixer->Since(from);
    EXPECT_GT(rms, 1000.0) << std::hex << t.id << " " << t.file;
    // The factor 48000 / 50000 scales the heard pitch by 0.96: with a step of 1, a 600 Hz tone
    // would read 576 Hz. The tolerance is 1 % of the tone's nominal frequency.
    EXPECT_NEAR(hertz, t.hertz * step * 48000.0 / 50000.0, t.hertz * 0.01)
        << std::hex << t.id << " " << t.file;
    StopAll();
  }
}

TEST_F(TruckVoices, TwentyOneEqualSoundsTakeThirteenVoicesAndTheTwentiethPlaceTimesOut)
{
  std::vector<Sound*> spawned;
  // All have equal priority, so nothing but the 13 voices of the default mask, 6 to 18, limits how
  // many play. The other 8 of the 21 must wait.
  for (int i = 0; i < 21; ++i)
    spawned.push_back(static_cast<Sound*>(sound_Spawn(LONG_ID, 255, 127, 100, 1, nullptr)));
  sound_Update();
  int waiting = 0, place = 0;
  Sound* last = nullptr;
  for (Sound* s = sound_First(); s; s = s->live, ++place)
  {
    // The place stored in each sound must equal its zero-based position in the list, so place 20
    // is the 21st sound.
    EXPECT_EQ(s->place, place);
    if (place < 13)
    {
      EXPECT_NE(s->state & SOUND_HAS_VOICE, 0u) << "place " << place;
      EXPECT_GE(s->voice, 6);
      EXPECT_LE(s->voice, 18);
    }
    else
    {
      EXPECT_NE(s->state & SOUND_WAITING, 0u) << "place " << place;
      ++waiting;
    }
    last = s;
  }
  EXPECT_EQ(place, 21);
  EXPECT_EQ(waiting, 8);
  EXPECT_EQ(VoicesHeld(), 13);
  // The seven voices outside the default mask stay free even though eight sounds are waiting.
  for (int v : {0, 1, 2, 3, 4, 5, 19})
    EXPECT_EQ(sound_VoiceOwner(v), nullptr) << "voice " << v;
  // Without the time-out they all wait; with it, the one at place 20 goes after 0.5 s.
  WaitMs(700);
  // With the time-out off, 0.7 s of waiting drops nothing. The waits in this test add up to 1.3 s,
  // short of the 2 s tone, so no playing sound ends by itself and upsets the record counts.
  sound_Update();
  EXPECT_EQ(sound_FreeRecords(), SOUND_RECORDS - 21);
  sound_EnableWaitTimeout(1);
  WaitMs(300);
  sound_Update();
  // The sounds had already waited 0.7 s when the switch went on, yet 0.3 s later all are still
  // there: earlier waiting does not count. At 0.6 s after the switch one record comes back.
  EXPECT_EQ(sound_FreeRecords(), SOUND_RECORDS - 21) << "not yet 0.5 s since the switch";
  WaitMs(300);
  sound_Update();
  EXPECT_EQ(sound_FreeRecords(), SOUND_RECORDS - 20);
  int left = 0;
  for (Sound* s = sound_First(); s; s = s->live)
  {
    // By now last points to a released record, so it is only compared and never read through.
    EXPECT_NE(s, last) << "the twentieth place was dropped";
    ++left;
  }
  EXPECT_EQ(left, 20);
  sound_EnableWaitTimeout(0);
  StopAll();
}

TEST_F(TruckVoices, PlaceDirectionAndTheListenerSetTheVolume)
{
  // Fifteen louder sounds ahead on any of the 20 voices, then one 80 units ahead.
  sound_GetSpawnDefaults()->voiceMask = 0xFFFFF;
  for (int i = 0; i < 15; ++i)
    sound_Spawn(LONG_ID, 255, 127, 250, 1, nullptr);
  const float ahead[3] = {0, 0, 80};
  Sound* at15 = static_cast<Sound*>(sound_Spawn(LONG_ID, 255, 127, 200, 1, ahead));
  sound_Update();
  ASSERT_NE(at15, nullptr);
  EXPECT_EQ(at15->place, 15);
  // Fifteen sounds of priority 250 fill places 0 to 14 and push this one to 15. Distance 80 of 800
  // leaves 255 * 0.9 = 229.5, and the place factor brings that to about 172.1.
  EXPECT_NEAR(at15->currentVolume, 255 * (1 - 80.0 / 800) * 0.75, 0.5) << "place 15: 75 %";
  StopAll();
  for (int i = 0; i < 10; ++i)
    sound_Spawn(LONG_ID, 255, 127, 250, 1, nullptr);
  Sound* at10 = static_cast<Sound*>(sound_Spawn(LONG_ID, 255, 127, 200, 1, ahead));
  sound_Update();
  EXPECT_EQ(at10->place, 10);
  // The same sound behind only ten others keeps the full 229.5, so the place reduction has to
  // begin somewhere after place 10.
  EXPECT_NEAR(at10->currentVolume, 255 * (1 - 80.0 / 800), 0.5) << "place 10: whole";
  StopAll();
  // Puts the default voice mask back before the direction checks, and for the tests that follow.
  sound_ResetSpawnDefaults();
  const float here[3] = {0, 0, 0};
  const float behind[3] = {0, 0, -8};
  Sound* still = static_cast<Sound*>(sound_Spawn(LONG_ID, 200, 127, 200, 1, here));
  Sound* back = static_cast<Sound*>(sound_Spawn(LONG_ID, 200, 127, 200, 1, behind));
  Sound* plain = static_cast<Sound*>(sound_Spawn(LONG_ID, 200, 127, 10, 1, nullptr));
  sound_Update();
  EXPECT_FLOAT_EQ(still->currentVolume, 200.0f) << "at the listener: no bias, no fall-off";
  EXPECT_EQ(still->pan, 128);
  // Directly behind costs 40 % and 8 units of distance cost 1 %: 200 * 0.6 * 0.99 = 118.8.
  EXPECT_NEAR(back->currentVolume, 200 * (1 - 0.4) * (1 - 8.0 / 800), 0.5) << "rear bias";
  EXPECT_FLOAT_EQ(plain->currentVolume, 200.0f);
  StopAll();
}

TEST_F(TruckVoices, AMaskOfVoiceTwoWaitsForItAndABlockedCategorySpawnsNothing)
{
  SoundSpawnDefaults* d = sound_GetSpawnDefaults();
  d->voiceMask = 1u << 2;
  Sound* first = static_cast<Sound*>(sound_Spawn(LONG_ID, 255, 127, 200, 1, nullptr));
  Sound* second = static_cast<Sound*>(sound_Spawn(LONG_ID, 255, 127, 100, 1, nullptr));
  // Resetting before the first update shows that a sound takes its voice mask when it is spawned:
  // both still insist on voice 2 afterwards.
  sound_ResetSpawnDefaults();
  sound_Update();
  EXPECT_EQ(first->voice, 2);
  EXPECT_EQ(sound_VoiceOwner(2), first);
  EXPECT_NE(second->state & SOUND_WAITING, 0u) << "voice 2 busy, others free";
  EXPECT_EQ(VoicesHeld(), 1);
  sound_Stop(first);
  // The freed voice is handed to the waiting sound during the update.
  sound_Update();
  EXPECT_EQ(sound_VoiceOwner(2), second);
  StopAll();
  const int free = sound_FreeRecords();
  testing::internal::CaptureStdout();
  // An empty mask matches no category. The call returns the former mask, which has to be restored
  // below or every later spawn would fail.
  const uint32_t before = sound_SetBlockMask(0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("No sounds will be spawned"),
            std::string::npos);
  EXPECT_EQ(sound_Spawn(LONG_ID, 255, 127, 200, 1, nullptr), nullptr);
  EXPECT_EQ(sound_FreeRecords(), free);
  sound_SetBlockMask(before);
  testing::internal::CaptureStdout();
  EXPECT_EQ(sound_Spawn(0x0BADBADB, 255, 127, 200, 1, nullptr), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("nonexistant sound: 0x0badbadb"),
            std::string::npos);
  // Neither refusal may use up a record, so the free count is the same as before both attempts.
  EXPECT_EQ(sound_FreeRecords(), free);
}

TEST_F(TruckVoices, PauseOfKindFiveSilencesWhatPlaysAndResumeBringsItBack)
{
  sound_Spawn(LONG_ID, 255, 127, 200, 0, nullptr);
  sound_Update();
  WaitMs(60);
  size_t from = g_mixer->Frames();
  WaitMs(100);
  EXPECT_GT(g_mixer->Since(from).first, 1000.0);
  sounddrv_PauseType(5);
  // Time for the pause to reach the driver and for the remaining sound to run out before the quiet
  // stretch is measured.
  WaitMs(40);
  from = g_mixer->Frames();
  WaitMs(200);
  EXPECT_LT(g_mixer->Since(from).first, 10.0) << "heard while paused";
  sounddrv_ResumeType(5);
  WaitMs(40);
  from = g_mixer->Frames();
  WaitMs(100);
  const auto [rms, hertz] = g_mixer->Since(from);
  EXPECT_GT(rms, 1000.0);
  // The tone must come back at its old pitch: 600 * 0.96 = 576 Hz, give or take 12.
  EXPECT_NEAR(hertz, LONG_HZ * 48000 / 50000, 12.0);
  StopAll();
}
TEST_F(TruckVoices, FadesRampTheVolumeAndACategoryFadeStopsItsSounds)
{
  Sound* s = static_cast<Sound*>(sound_Spawn(LONG_ID, 200, 127, 200, 0, nullptr));
  sound_Update();
  ASSERT_NE(s->state & SOUND_HAS_VOICE, 0u);
  // Frames 0 takes one frame; the sound keeps the final volume and the ramp leaves it.
  const int modifiers = sound_FreeModifiers();
  ASSERT_NE(sound_StartFade(s, 50, 0), nullptr);
  // A fade borrows one modifier from a shared pool. The later checks see it returned once the ramp
  // is over, also when the fade ends by stopping its sound.
  EXPECT_EQ(sound_FreeModifiers(), modifiers - 1);
  sound_Update();
  EXPECT_EQ(s->volume, 50);
  EXPECT_FLOAT_EQ(s->currentVolume, 50.0f);
  EXPECT_EQ(sound_FindModifier(s, 0), nullptr);
  EXPECT_EQ(sound_FreeModifiers(), modifiers);
  // The finished fade left the sound at 50, so it is raised again to give the category fade a
  // start of 200.
  sound_SetVolume(s, 200);
  const uint32_t category = sound_GetSpawnDefaults()->categoryMask;
  EXPECT_EQ(sound_FadeOutCategories(category, 30), 0);
  ASSERT_NE(sound_FindModifier(s, 0), nullptr);
  for (int frame = 1; frame <= 15; ++frame)
    sound_Update();
  // After 15 of 30 frames a straight ramp from 200 to 0 stands at 100.
  EXPECT_NEAR(s->currentVolume, 100.0f, 1.0f) << "half way";
  for (int frame = 16; frame < 30; ++frame)
    sound_Update();
  EXPECT_EQ(s->state & SOUND_STOPPED, 0u) << "still on at frame 29";
  const int records = sound_FreeRecords();
  // The 30th update stops the sound and frees its record, so s must not be read from here on.
  sound_Update();
  EXPECT_EQ(sound_FreeRecords(), records + 1) << "stopped at the 30th";
  EXPECT_EQ(sound_First(), nullptr);
  EXPECT_EQ(sound_FreeModifiers(), modifiers);
  // Frames 0: the category stops at once.
  sound_Spawn(LONG_ID, 200, 127, 200, 0, nullptr);
  sound_FadeOutCategories(category, 0);
  EXPECT_EQ(sound_First(), nullptr);
  StopAll();
}
// The stream service with a file attached through its seam (nothing in the program attaches
// one): reads in fours, the last bytes once the file is in, a read across the ring's end in file
// order, and the start-up check refusing to start while a file is attached.
TEST_F(TruckVoices, TheStreamRingDeliversTheFileInOrder)
{
  // These codes appear only before the first stream_Init in the process, so nothing may start the
  // service ahead of this test.
  EXPECT_EQ(stream_Available(), STREAM_NOT_STARTED);
  EXPECT_EQ(stream_Read(nullptr, 4), STREAM_NOT_STARTED);
  ASSERT_EQ(stream_Init(), 1);
  EXPECT_EQ(stream_CheckIdle(), 1);
  EXPECT_EQ(stream_Available(), 0);
  EXPECT_EQ(stream_Read(nullptr, 8), 0) << "no file: nothing to read";
  FileSlot* file = file_Open("stream.bin", "rb");
  ASSERT_NE(file, nullptr);
  // The ring is smaller than half of the 300-byte file, so delivering it all takes more than two
  // rounds.
  static uint8_t ring[128];
  stream_Attach(file, ring, sizeof(ring), 300);
  // 100 bytes in: a read of 10 gives 8, of 3 nothing while the file has more.
  ASSERT_EQ(stream_Service(), 0);
  EXPECT_EQ(stream_Available(), 128);
  uint8_t got[300] = {};
  size_t at = 0;
  // While the file has more to give, reads are rounded down to a multiple of four: 10 becomes 8
  // and 3 becomes 0.
  EXPECT_EQ(stream_Read(got, 10), 8);
  at += 8;
  EXPECT_EQ(stream_Read(got + at, 3), 0);
  // The reader has freed 8 bytes but only 4 are filled, so the writer stops short of the read
  // position. That leaves 300 - 128 - 4 = 168 bytes still in the file.
  EXPECT_EQ(stream_Service(), 0) << "the ring's end: the room before the reader";
  EXPECT_EQ(stream_BytesLeft(), 300 - 128 - 4);
  // Round the ring until the file is in, then the odd bytes.
  for (int round = 0; round < 40 && at < 300; ++round)
  {
    if (stream_BytesLeft() > 0)
      stream_Service();
    const int32_t n = stream_Read(got + at, 60);
    ASSERT_GE(n, 0);
    at += static_cast<size_t>(n);
  }
  EXPECT_EQ(stream_BytesLeft(), 0);
  EXPECT_EQ(at, 300u);
  EXPECT_EQ(stream_BytesRead(), 300);
  for (size_t i = 0; i < 300; ++i)
    ASSERT_EQ(got[i], static_cast<uint8_t>(i)) << "byte " << i;
  EXPECT_EQ(stream_Close(), 0);
  EXPECT_EQ(stream_CheckIdle(), 1);
}
// A callback that spawns and stops sounds during the frame update takes the engine's lock again
// on the same thread: the update goes on instead of waiting for itself.
TEST_F(TruckVoices, CallbacksSpawnAndStopInsideTheUpdate)
{
  // A lambda passed as a plain function pointer cannot capture, so its state lives in statics.
  // They are cleared here so that a repeated run starts afresh.
  static Sound* s_echo = nullptr;
  static int s_calls = 0;
  s_echo = nullptr;
  s_calls = 0;
  SoundSpawnDefaults* d = sound_GetSpawnDefaults();
  d->callback = [](void* sound) -> int
  {
    ++s_calls;
    // Only the first start callback spawns. The defaults have been reset by then, so the new sound
    // does not carry this callback itself.
    if (!s_echo && (sound_GetState(sound) & SOUND_STARTING))
      s_echo = static_cast<Sound*>(sound_Spawn(LONG_ID, 100, 127, 50, 1, nullptr));
    return 0;
  };
  Sound* first = static_cast<Sound*>(sound_Spawn(LONG_ID, 255, 127, 200, 1, nullptr));
  sound_ResetSpawnDefaults();
  sound_Update();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->state & SOUND_HAS_VOICE, 0u);
  ASSERT_NE(s_echo, nullptr) << "spawned from the start callback";
  // The sound added in the middle of the first update is only required to have its voice after the
  // second.
  sound_Update();
  EXPECT_NE(s_echo->state & SOUND_HAS_VOICE, 0u);
  sound_Stop(first);
  EXPECT_GE(s_calls, 2) << "start and stop";
  StopAll();
}
TEST_F(TruckVoices, TheAnnouncerQueuesFourLinesByPriorityAndSpeaksTheHead)
{
  announce_ModuleInit();
  const uint32_t line = 0x472FAF4E; // the first place's call
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(announce_Announce(50, 0, 0, 30, line), 0) << i;
  // -2 means that no channel is free for the line; the unknown sample below gives -1 instead.
  EXPECT_EQ(announce_Announce(50, 0, 0, 30, line), -2) << "four channels";
  EXPECT_EQ(announce_IsBusy(), 4);
  testing::internal::CaptureStdout();
  EXPECT_EQ(announce_Announce(90, 0, 0, 30, 0x0BADBADB), -1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("sampleID doesn't exist"),
            std::string::npos);
  announce_Stop(1);
  EXPECT_EQ(announce_IsBusy(), 0);
  // Delay 40 and timeout 30: the timeout becomes 41.
  ASSERT_EQ(announce_Announce(50, 0, 40, 30, line), 0);
  // A line must outlast its own delay, so a timeout that is too short is raised to the delay plus
  // one: 40 + 1 = 41.
  EXPECT_EQ(announce_Queue()->timeout, 41);
  announce_Stop(1);
  // The simulation's line (the arena's): at its priority, at once, waiting up to 30 frames.
  announce_Play(line, 70);
  ASSERT_EQ(announce_IsBusy(), 1);
  EXPECT_EQ(announce_Queue()->priority, 70);
  EXPECT_EQ(announce_Queue()->delay, 0);
  EXPECT_EQ(announce_Queue()->timeout, 30);
  announce_Stop(1);
  // The head speaks in the voice group; a higher line without interrupt speaks next, with
  // interrupt it cuts the speaking one off at once.
  ASSERT_EQ(announce_Announce(50, 0, 0, 60, LONG_ID), 0);
  // The announcer's update spawns the head's sound, and the sound engine's update then gives it a
  // voice; both are needed, in this order.
  announce_Update();
  sound_Update();
  const AnnounceChannel* head = announce_Queue();
  ASSERT_NE(head->sound, nullptr);
  auto* speaking = static_cast<Sound*>(head->sound);
  EXPECT_EQ(speaking->volumeGroup, 5);
  EXPECT_NE(speaking->state & SOUND_HAS_VOICE, 0u);
  ASSERT_EQ(announce_Announce(80, 0, 0, 60, line), 0);
  EXPECT_EQ(announce_Queue(), head) << "the speaking line stays the head";
  EXPECT_EQ(announce_Queue()->next->sampleId, line);
  ASSERT_EQ(announce_Announce(90, 1, 0, 60, line), 0);
  EXPECT_EQ(announce_Queue(), head) << "the head channel reused in place";
  EXPECT_EQ(head->sampleId, line);
  // The interruption swaps the line in the channel at once, but its sound appears only with the
  // next announce_Update.
  EXPECT_EQ(head->sound, nullptr);
  announce_Update();
  EXPECT_NE(head->sound, nullptr) << "the interrupting line speaks at once";
  // A finished line leaves the queue.
  auto* second = static_cast<Sound*>(head->sound);
  sound_Update();
  sound_Stop(second);
  // Stopping the sound is enough to take its line out of the queue, with no announcer update in
  // between. The one left is the line of priority 80.
  EXPECT_EQ(announce_IsBusy(), 1);
  announce_Stop(1);
  StopAll();
}

TEST_F(TruckVoices, WeightedPicksFavourLinesSaidLeastAndAStrictGapCanSayNothing)
{
  announce_ModuleInit();
  // Picks are dated with this frame counter, so the test sets it by hand to decide how long ago
  // each line was said.
  gameloop_Clock.frameCounter = 1000;
  // Nothing said yet: the highest weight of the overtake list wins (entry 4).
  ASSERT_EQ(announce_PickSample(100, 0, 8, 30, -500, 3, ANNOUNCE_OVERTAKE), 0);
  EXPECT_EQ(announce_Queue()->sampleId, announce_Entries()[4].sampleId);
  EXPECT_EQ(announce_Entries()[4].picks, 1);
  EXPECT_FLOAT_EQ(announce_Entries()[4].factor, 0.5f);
  announce_Stop(1);
  // Every entry picked within the reach: strict says nothing, a gap of 0 or more still picks.
  for (int e : {1, 3, 4})
    announce_Entries()[e].lastPick = 990;
  // The entries were last said 10 frames ago, well within 500. The negative gap makes the limit
  // strict, so nothing is queued; the same gap with a positive sign still picks one.
  EXPECT_EQ(announce_PickSample(100, 0, 8, 30, -500, 3, ANNOUNCE_OVERTAKE), -1);
  EXPECT_EQ(announce_IsBusy(), 0);
  EXPECT_EQ(announce_PickSample(100, 0, 8, 30, 500, 3, ANNOUNCE_OVERTAKE), 0);
  EXPECT_EQ(announce_IsBusy(), 1);
  announce_Stop(1);
  // Out of reach again, the entry said longest ago wins over a heavier recent one.
  gameloop_Clock.frameCounter = 5000;
  announce_Entries()[1].lastPick = 100;
  announce_Entries()[4].lastPick = 4900;
  announce_Entries()[3].lastPick = 4900;
  // All are now beyond the 30-frame reach: entry 1 was said 4900 frames ago, the others 100.
  ASSERT_EQ(announce_PickSample(100, 0, 8, 30, -30, 3, ANNOUNCE_OVERTAKE), 0);
  EXPECT_EQ(announce_Queue()->sampleId, announce_Entries()[1].sampleId);
  announce_Stop(1);
}
// An emitter with one entry playing the long tone, allowed on any of the 20 voices. Only x is set
// and the interval stays zero, so it sits on the x axis and may start a sound at each update.
SoundEmitter MakeEmitter(uint32_t flags, float x, float radius)
{
  SoundEmitter e{};
  e.flags = EMIT_ACTIVE | flags;
  e.voiceMask = 0xFFFFF;
  e.entries = 1;
  e.priority = 90;
  e.volumeGroup = 1;
  e.radius = radius;
  e.entry[0] = {LONG_ID, SOUND_POSITIONED, 200, 127, 1, 8};
  e.position[0] = x;
  e.values[0] = 0.25f;
  e.values[1] = 0.5f;
  return e;
}

// Writes straight into the engine's listener, which is global, so a test that moves it must bring
// it back to 0.
void PutListener(float x)
{
  SoundEar* ear = sound_GetEar();
  ear->view.position[0] = x;
  ear->view.position[1] = 0;
  ear->view.position[2] = 0;
}

// Stops what the emitter plays, as its end would; the emitter forgets it through the callback.
void EndItsSound(SoundEmitter* e)
{
  if (Sound* s = sound_EmitterSound(e))
    sound_Stop(s);
}

TEST_F(TruckVoices, AnAreaEmitterStartsASoundEachTimeTheListenerEntersItsReach)
{
  sound_Update();
  // The two radii combine as the root of the sum of their squares, not as a plain sum. The
  // listener is then placed 10 units to either side of that distance.
  const float reach = std::sqrt(sound_GetEar()->radiusSquared + 100.0f * 100.0f);
  SoundEmitter e = MakeEmitter(0x800, 5000, 100);
  e.sound = 77; // the world data's word: no sound of this emitter
  PutListener(5000 - reach - 10);
  sound_UpdateEmitters(&e, 1);
  EXPECT_EQ(sound_EmitterSound(&e), nullptr) << "out of reach";
  EXPECT_EQ(sound_First(), nullptr);
  Sound* previous = nullptr;
  for (int entry = 0; entry < 3; ++entry)
  {
    PutListener(5000 - reach + 10);
    sound_UpdateEmitters(&e, 1);
    Sound* s = sound_EmitterSound(&e);
    ASSERT_NE(s, nullptr) << "entry " << entry;
    EXPECT_NE(e.state & EMIT_IN_REACH, 0u);
    EXPECT_EQ(s->flags, SOUND_POSITIONED | 0x4810u);
    // The emitter allows all 20 voices, but the reserved ones are taken out of the mask its sound
    // receives.
    EXPECT_EQ(s->voiceMask, 0xFFFFFu & ~EMIT_RESERVED_VOICES);
    EXPECT_EQ(s->categoryMask, sound_GetCategory() | 0x8000u);
    EXPECT_FLOAT_EQ(s->range, 100.0f);
    EXPECT_FLOAT_EQ(s->waitFactor, 0.5f);
    EXPECT_FLOAT_EQ(s->constants[1], 0.5f);
    EXPECT_EQ(s->volume, 200);
    // Staying in reach starts nothing more, even once its sound has ended.
    EndItsSound(&e);
    sound_UpdateEmitters(&e, 1);
    EXPECT_EQ(sound_EmitterSound(&e), nullptr) << "no second sound while in reach";
    if (entry == 0)
      previous = s;
    PutListener(5000 - reach - 10);
    sound_UpdateEmitters(&e, 1);
    EXPECT_EQ(e.state & EMIT_IN_REACH, 0u);
  }
  EXPECT_EQ(e.playCount, 3);
  EXPECT_NE(previous, nullptr);
  // Leaving reach with the sound on stops it.
  PutListener(5000);
  sound_UpdateEmitters(&e, 1);
  ASSERT_NE(sound_EmitterSound(&e), nullptr);
  // Now 10000 units away: the emitter's update alone must stop the sound, without a sound_Update.
  PutListener(-5000);
  sound_UpdateEmitters(&e, 1);
  EXPECT_EQ(sound_EmitterSound(&e), nullptr);
  EXPECT_EQ(sound_First(), nullptr);
  PutListener(0);
  StopAll();
}

TEST_F(TruckVoices, APeriodicEmitterWaitsItsIntervalAfterEachPlay)
{
  struct Case
  {
    uint32_t flags;
    int16_t interval;
    int low, high; // updates from a sound's end to the next start, that one included
  };
  // The plain interval of 40 must give exactly 40 updates, flag 0x80 something from 10 to 39, and
  // a negative interval a start at the very next update.
  for (const Case c : {Case{0x80, 40, 10, 39}, Case{0, 40, 40, 40}, Case{0, -7, 1, 1}})
  {
    SoundEmitter e = MakeEmitter(c.flags, 0, 50);
    e.interval = c.interval;
    int seenLow = 1000, seenHigh = -1;
    for (int play = 0; play < 40; ++play)
    {
      int waited = 0;
      // Counts the update that starts the sound as well, so an immediate start reads 1. The limit
      // of 100 turns an emitter that never plays into a failure, not a hang.
      do
      {
        ++waited;
        sound_UpdateEmitters(&e, 1);
      } while (!sound_EmitterSound(&e) && waited < 100);
      ASSERT_NE(sound_EmitterSound(&e), nullptr) << "interval " << c.interval;
      // Playing, it waits whatever its countdown says.
      for (int i = 0; i < 50; ++i)
        sound_UpdateEmitters(&e, 1);
      EXPECT_EQ(e.playCount, play + 1);
      EndItsSound(&e);
      // The first start follows no earlier play, so its wait is left out of the range.
      if (play > 0)
      {
        seenLow = std::min(seenLow, waited);
        seenHigh = std::max(seenHigh, waited);
      }
    }
    EXPECT_GE(seenLow, c.low) << "flags " << c.flags << " interval " << c.interval;
    EXPECT_LE(seenHigh, c.high) << "flags " << c.flags << " interval " << c.interval;
  }
  StopAll();
}

TEST_F(TruckVoices, EmitterEntriesComeInTurnOrAtRandomAndTheWorldDataIsKeptInBounds)
{
  struct Case
  {
    uint32_t flags;
    uint16_t entries;
    int plays;     // of 24 chances
    bool sequence; // entries in turn from the second
  };
  for (const Case c : {Case{0, 0, 0, false}, Case{0, 3, 24, true}, Case{0, 400, 24, true},
                       Case{EMIT_RANDOM_ENTRY, 400, 24, false}, Case{EMIT_LIMITED, 3, 5, true}})
  {
    SoundEmitter e = MakeEmitter(c.flags, 0, 50);
    e.entries = c.entries;
    e.playLimit = 5;
    // A start index far beyond the table, as world data might hold. The in-turn cases still expect
    // to begin at entry 0.
    e.nextEntry = 9000;
    // Each entry's volume is 10 plus its index, so the volume of the sound that plays tells which
    // entry was picked.
    for (int k = 0; k < SOUND_EMITTER_ENTRIES; ++k)
      e.entry[k] = {LONG_ID, 0, static_cast<uint8_t>(10 + k), 127, 1, 8};
    std::vector<int> picked;
    for (int i = 0; i < 24; ++i)
    {
      sound_UpdateEmitters(&e, 1);
      if (Sound* s = sound_EmitterSound(&e))
      {
        picked.push_back(s->volume - 10);
        EndItsSound(&e);
      }
    }
    EXPECT_EQ(static_cast<int>(picked.size()), c.plays) << "entries " << c.entries;
    // The count is cut to the table's size, so 400 entries behave like a full table. With 0
    // entries nothing is picked, and the remainder below is never taken with 0.
    const int entries = std::min<int>(c.entries, SOUND_EMITTER_ENTRIES);
    for (size_t i = 0; i < picked.size(); ++i)
    {
      EXPECT_GE(picked[i], 0);
      EXPECT_LT(picked[i], entries);
      if (c.sequence)
      {
        // With three entries and a limit of five plays the order is 0, 1, 2, 0, 1, and the other
        // 19 updates start nothing.
        EXPECT_EQ(picked[i], static_cast<int>(i % static_cast<size_t>(entries)))
            << "entries " << c.entries << " play " << i;
      }
    }
  }
  // Random volume, pitch and loops stay within their spreads.
  SoundEmitter e = MakeEmitter(EMIT_RANDOM_VOLUME | EMIT_RANDOM_PITCH | EMIT_RANDOM_LOOPS, 0, 50);
  e.entry[0] = {LONG_ID, 0, 200, 200, 4, 8};
  for (int i = 0; i < 30; ++i)
  {
    sound_UpdateEmitters(&e, 1);
    Sound* s = sound_EmitterSound(&e);
    ASSERT_NE(s, nullptr);
    EXPECT_GE(s->volume, 50);
    EXPECT_LE(s->volume, 50 + 150);
    EXPECT_GE(s->pitch, 28);
    EXPECT_LE(s->pitch, 255) << "128 - 100 + up to 199, kept to the table";
    EXPECT_GE(s->loops, 1);
    EXPECT_LE(s->loops, 3);
    EndItsSound(&e);
  }
  StopAll();
}

TEST_F(TruckVoices, SilencedEmittersFadeLoudSoundsOutAndStopQuietOnes)
{
  SoundEmitter e[2] = {MakeEmitter(0, 0, 50), MakeEmitter(0, 0, 50)};
  // One sound at 200 and one at 30, to be silenced in the same call, so that both outcomes show
  // side by side.
  e[1].entry[0].volume = 30;
  sound_UpdateEmitters(e, 2);
  Sound* loud = sound_EmitterSound(&e[0]);
  ASSERT_NE(loud, nullptr);
  ASSERT_NE(sound_EmitterSound(&e[1]), nullptr);
  sound_Update();
  ASSERT_FLOAT_EQ(loud->currentVolume, 200.0f);
  e[0].state |= EMIT_IN_REACH;
  sound_StopEmitters(e, 2);
  EXPECT_EQ(e[0].state & EMIT_IN_REACH, 0u);
  EXPECT_EQ(sound_EmitterSound(&e[1]), nullptr);
  EXPECT_EQ(sound_First(), loud) << "the quiet one stopped at once";
  // The length of the fade depends on the volume it starts from: 168 * 0.40358746 is about 67.8,
  // cut to 67, plus 10 makes 77.
  const int frames = static_cast<int>((200.0f - 32.0f) * 0.40358746f) + 10; // 77
  for (int f = 1; f < frames; ++f)
    sound_Update();
  EXPECT_EQ(loud->state & SOUND_STOPPED, 0u);
  // After 76 of 77 frames a straight ramp from 200 has about 2.6 left, and the next update ends
  // the sound.
  EXPECT_LT(loud->currentVolume, 10.0f);
  sound_Update();
  EXPECT_EQ(sound_First(), nullptr) << "faded out and stopped at frame " << frames;
  StopAll();
}
} // namespace
