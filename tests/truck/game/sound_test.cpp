// sound_test.cpp -- the sound-buffer layer and the sample banks over klvrn in process: sample
// files of a world served from its archive, their banks loaded by the driver, voices heard on the
// sound processor's registers, and the tables' edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/ee/kernel.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "port/bgm_rpc_ee.h"
#include "tests/truck/engine/world_fixture.h"
#include "tools/mkbgs/bgs_builder.h"
#include "tools/mkrecord/record_text.h"
#include "truck/game/dsound.h"
#include "truck/game/sample.h"

namespace
{
namespace sd = console::iop::sd;
using truckworld::Entry;

constexpr uint32_t MONO_ID = 0x1000A001, STEREO_ID = 0x1000A002, SHORT_ID = 0x1000B001;

struct Tone
{
  uint32_t id;
  // Frames count per channel, so the stereo tone of 12000 frames holds 24000 samples. Frames
  // divided by rate give its duration at normal pitch.
  int frames, channels, rate;
};

// A sine of the tone's length and its record text, the bytes the bank holds.
mkbgs::Bytes Encode(const Tone& t)
{
  std::vector<int16_t> pcm(static_cast<size_t>(t.frames * t.channels));
  // Samples are interleaved. The integer division by channels gives both samples of a stereo frame
  // the same phase, so left and right are identical.
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(9000 * std::sin(static_cast<double>(i / t.channels) * 0.2));
  return mkbgs::EncodeSample(pcm.data(), static_cast<size_t>(t.frames), t.channels);
}

// SAMPLE_SIZE is the size as 16-bit PCM, not the size of the encoded data: 24000 mono frames and
// 12000 stereo frames both give 48000 bytes. The loop point is the length of the encoded data, so
// the tone must be encoded before its record is written.
std::string RecordText(const Tone& t, const mkbgs::Bytes& adpcm, const std::string& name)
{
  char text[512];
  std::snprintf(text, sizeof(text),
                "BEGIN_RECORD NO_KEY\nSAMPLE_FULL_PATH str d:\\snd\\%s.wav\n"
                "SAMPLE_DESCRIPTION str %s\nSAMPLE_ID one 0x%08X\nSAMPLE_SIZE one %d\n"
                "SAMPLE_RATE one %d\nSAMPLE_FLAGS one %d\nSAMPLE_LOOP_POINT one %zu\n",
                name.c_str(), name.c_str(), t.id, t.frames * 2 * t.channels, t.rate,
                t.channels == 2 ? 1 : 0, adpcm.size());
  return text;
}

// A parse failure is recorded as a test failure but does not stop the setup; the entry is then
// returned with empty data.
Entry Object(const std::string& name, const std::string& text)
{
  std::string error;
  Entry e;
  e.name = name;
  e.data = mkrecord::Parse(text, &error);
  EXPECT_FALSE(e.data.empty()) << error;
  return e;
}

// A sample file with its bank: the records in bank order, text appended after them.
void AddFile(std::vector<Entry>* world, std::vector<mkgdf::Input>* files, const std::string& name,
             const std::vector<Tone>& tones, const std::string& after = "")
{
  std::string text;
  std::vector<mkbgs::Bytes> data;
  for (size_t i = 0; i < tones.size(); ++i)
  {
    data.push_back(Encode(tones[i]));
    // The name is the first eight characters of the file name plus the index, so the first record
    // of each file here is named DG_SOUND0. The tests tell samples apart by id.
    text += RecordText(tones[i], data.back(), name.substr(0, 8) + std::to_string(i));
  }
  world->push_back(Object(name, text + after));
  files->push_back({"ps2aud\\" + name + ".bgs", mkbgs::BuildSampleBank(data)});
}

// Created once in the suite setup and handed to the sound library, which the register reads go
// through, so it has to outlive the tests.
console::hw::spu2::Spu2* g_spu = nullptr;

// DelayThread counts microseconds, so a wait of 30 ms is passed as 30000.
void WaitMs(uint32_t ms)
{
  console::ee::DelayThread(ms * 1000);
}

// Reads a voice of core 1. The tests pass the number of the cookie they bound, because cookie 7 is
// heard on voice 7.
uint32_t Register(int voice, uint32_t which)
{
  return sd::GetParam(sd::VoiceEntry(1, static_cast<uint32_t>(voice), which));
}

// The tests share one process-wide state and depend on their order of declaration. The first
// starts the layer, the second loads the files, the next ones look those samples up and bind
// voices, and the last removes the mono sample. A test moved or run alone stops at its ASSERT
// lines.
class TruckSound : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    g_spu = new console::hw::spu2::Spu2;
    sd::Attach(g_spu);
    std::vector<Entry> world = truck_test::Demo();
    std::vector<mkgdf::Input> files;
    // 48,000 bytes mono at 24 kHz: 1 s; the same bytes in stereo: 0.5 s.
    AddFile(&world, &files, "DG_SOUNDT01",
            {{MONO_ID, 24000, 1, 24000}, {STEREO_ID, 12000, 2, 24000}});
    // A last record with id 0 (one field, the others the record's before) is not added.
    AddFile(&world, &files, "DG_SOUNDT02", {{SHORT_ID, 2400, 1, 24000}},
            "BEGIN_RECORD NO_KEY\nSAMPLE_ID one 0\n");
    // The id and file name are used by the load-once checks alone, which unload the file again, so
    // later tests do not see this sample.
    AddFile(&world, &files, "DG_SOUND802", {{0x2000C001, 1600, 1, 16000}});
    truck_test::OpenWorld("trucksound", world, files);
  }
};

// Has to run first: it checks what the layer answers before it is started, and the later tests
// need the sample_Init done here.
TEST_F(TruckSound, TheLayerStartsOnceWithItsTablesAndTheBankRequestPrecedesTheCheck)
{
  // One more than the 128 buffers is refused with -2 and leaves the layer unstarted. The valid
  // count further down gets -1 instead, because by then the layer is running.
  EXPECT_EQ(dsound_InitDS(129, 48000), -2);
  EXPECT_EQ(dsound_IsInitialised(), 0);
  EXPECT_EQ(dsound_GetCookie(0, 0), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(sample_LoadFile("DG_SOUNDT01"), -1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Attempt to load sample file without"),
            std::string::npos);
  // The bank sent before the check is unloaded again so the driver's slots stay free.
  eeBgmUnloadBank(1000, "DG_SOUNDT01");
  ASSERT_EQ(sample_Init(), 1);
  EXPECT_EQ(dsound_IsInitialised(), 1);
  EXPECT_EQ(dsound_InitDS(128, 48000), -1);
  EXPECT_EQ(sample_FreeBuffers(), 128);
  const int32_t* v = dsound_VolumeTable();
  // Both entries checked fit 64 per volume step: 255 * 64 = 16320.
  EXPECT_EQ(v[255], 16320);
  EXPECT_EQ(v[1], 64);
  // Table 0 spans half an octave each way and table 1 a full octave, with entry 127 as the
  // unchanged rate. Entry 254 is the highest usable ratio; entry 255 holds 0, so a pitch of 255
  // must never index the table directly.
  const float* a = dsound_PitchTable(0);
  const float* b = dsound_PitchTable(1);
  EXPECT_FLOAT_EQ(a[127], 1.0f);
  EXPECT_NEAR(a[0], 0.70710678f, 1e-5);
  EXPECT_NEAR(a[254], 1.41421356f, 1e-5);
  EXPECT_NEAR(b[0], 0.5f, 1e-6);
  EXPECT_NEAR(b[254], 2.0f, 1e-5);
  EXPECT_FLOAT_EQ(a[126] * a[128], 1.0f);
  EXPECT_EQ(a[255], 0.0f);
  EXPECT_EQ(b[255], 0.0f);
}

TEST_F(TruckSound, FilesLoadWithReferencesAndTheFrontEndFileOnce)
{
  ASSERT_EQ(dsound_IsInitialised(), 1);
  EXPECT_EQ(sample_LoadFile("DG_SOUNDT01"), 2);
  const int afterFirst = sample_FreeBuffers();
  EXPECT_EQ(afterFirst, 126);
  Sample_t* mono = sample_Find(MONO_ID);
  Sample_t* stereo = sample_Find(STEREO_ID);
  ASSERT_TRUE(mono && stereo);
  EXPECT_EQ(mono->length, 24000);
  EXPECT_EQ(stereo->length, 12000);
  // The shift turns bytes into frames: 48000 >> 1 = 24000 for mono and 48000 >> 2 = 12000 for
  // stereo.
  EXPECT_EQ(dsound_Buffer(mono->buffer)->shift, 1);
  EXPECT_EQ(dsound_Buffer(stereo->buffer)->shift, 2);
  EXPECT_EQ(mono->state & SAMPLE_POOLED, SAMPLE_POOLED);
  // The same file again: one more reference each, no second buffer.
  EXPECT_EQ(sample_LoadFile("DG_SOUNDT01"), 2);
  EXPECT_EQ(sample_FreeBuffers(), afterFirst);
  // The last test relies on this count of two: its first removal answers 1 and its second 0.
  // Another load or unload of this file in between would break it.
  EXPECT_EQ(mono->references, 2);
  // Two records seen; the one with id 0 is not added.
  EXPECT_EQ(sample_LoadFile("DG_SOUNDT02"), 2);
  EXPECT_NE(sample_Find(SHORT_ID), nullptr);
  EXPECT_EQ(sample_Find(0), nullptr);
  EXPECT_EQ(sample_FreeBuffers(), afterFirst - 1);
  // "DG_SOUND802" once; unloading it twice answers 0 the second time.
  EXPECT_EQ(sample_LoadFile("DG_SOUND802"), 1);
  EXPECT_EQ(sample_LoadFile("DG_SOUND802"), 0);
  EXPECT_EQ(sample_UnloadFile("DG_SOUND802"), 1);
  EXPECT_EQ(sample_Find(0x2000C001), nullptr);
  EXPECT_EQ(sample_UnloadFile("DG_SOUND802"), 0);
  EXPECT_EQ(sample_FreeBuffers(), afterFirst - 1);
}

// The voice's rate and volume as the driver sets them on the sound processor.
TEST_F(TruckSound, ParametersReachTheVoiceInTheDriversUnits)
{
  Sample_t* mono = sample_Find(MONO_ID);
  ASSERT_NE(mono, nullptr);
  DsoundCookie* c = dsound_GetCookie(mono->buffer, 7);
  ASSERT_NE(c, nullptr);
  // The large play count keeps the voice sounding through all the cases, which together wait 210
  // ms.
  ASSERT_EQ(dsound_Play(c, 0x7FFE), 0);
  const float* a = dsound_PitchTable(0);
  // A pitch of 0 to 255 is scaled by 254/255 onto entries 0 to 254 and interpolated. Pitch 127
  // lands at about 126.5, between two entries, so the rate comes out slightly under 24000. Pitch
  // 255 lands exactly on entry 254.
  const int below =
      static_cast<int>((a[126] + (a[127] - a[126]) * (127 * 254.0f / 255 - 126)) * 24000.0f);
  ASSERT_LT(below, 24000);
  struct Case
  {
    const char* what;
    bool octave;
    float volume, pitch;
    int rate;
    // Without a volume the level is 0x3FFF, or 16383, which is above the 16320 that the table
    // gives for volume 255.
    uint32_t level;
  } cases[] = {
      {"volume 255, pitch 127", false, 255, 127, below, 16320},
      {"volume 1", false, 1, 127, below, 64},
      {"no volume given", false, -1, 127, below, 0x3FFF},
      {"octave pitch 0", true, 255, 0, 12000, 16320},
      {"octave pitch 255", true, 255, 255, 48000, 16320},
      {"octave pitch 300 plays at the top", true, 255, 300, 48000, 16320},
      {"half-octave pitch 255", false, 255, 255, static_cast<int>(a[254] * 24000), 16320},
  };
  for (const Case& k : cases)
  {
    const int r = k.octave ? dsound_SetParamsOctave(c, k.volume, 64, k.pitch)
                           : dsound_SetParams(c, k.volume, 64, k.pitch);
    EXPECT_EQ(r, 0) << k.what;
    // The driver needs time to pass the parameters on; read at once, the registers could still
    // show the case before.
    WaitMs(30);
    // The register holds rate * 4096 / 50000, rounded down: 12000 gives 983 and 48000 gives 3932.
    EXPECT_EQ(Register(7, sd::PITCH), static_cast<uint32_t>(k.rate) * 4096 / 50000) << k.what;
    // Left and right are equal although the pan passed is 64: the pan is kept in the cookie but
    // does not shift the levels.
    EXPECT_EQ(Register(7, sd::VOLL), k.level) << k.what;
    EXPECT_EQ(Register(7, sd::VOLR), k.level) << k.what;
  }
  EXPECT_EQ(c->lastPan, 64);
  EXPECT_EQ(c->lastPitch, 255) << "the top pitch is kept, not the one asked for";
  EXPECT_EQ(dsound_Stop(c), 1);
}

TEST_F(TruckSound, DurationsFollowTheBufferAndBuffer42PlaysOnce)
{
  Sample_t* mono = sample_Find(MONO_ID);
  Sample_t* stereo = sample_Find(STEREO_ID);
  Sample_t* shortOne = sample_Find(SHORT_ID);
  ASSERT_TRUE(mono && stereo && shortOne);
  DsoundCookie* m = dsound_GetCookie(mono->buffer, 3);
  DsoundCookie* s = dsound_GetCookie(stereo->buffer, 4);
  ASSERT_TRUE(m && s);
  dsound_SetParamsOctave(m, 255, 128, 127);
  dsound_SetParamsOctave(s, 255, 128, 127);
  dsound_Play(m, 1);
  dsound_Play(s, 1);
  // The checks fall at about 250, 750 and 1250 ms, well away from the ends at 500 and 1000 ms, so
  // small timing differences do not matter.
  WaitMs(250);
  EXPECT_NE(dsound_IsPlaying(m), 0);
  EXPECT_NE(dsound_IsPlaying(s), 0);
  WaitMs(500);
  EXPECT_NE(dsound_IsPlaying(m), 0) << "1,000,000 us";
  EXPECT_EQ(dsound_IsPlaying(s), 0) << "500,000 us";
  WaitMs(500);
  EXPECT_EQ(dsound_IsPlaying(m), 0);
  // A 0.1 s sample as buffer 42 plays once whatever the count; the same sample under its own
  // number plays all three.
  eeBgmLoadBank(1000, 0, "DG_SOUNDT02");
  // Allocates a second buffer over the same sample data under the fixed number, so the two voices
  // below differ in buffer number and not in sound.
  ASSERT_EQ(dsound_AllocateSoundBuffer("shortone", shortOne->size, shortOne->rate, 0, 0,
                                       shortOne->loopPoint, DSOUND_ONCE_BUFFER, 0),
            1);
  DsoundCookie* once = dsound_GetCookie(DSOUND_ONCE_BUFFER, 5);
  DsoundCookie* thrice = dsound_GetCookie(shortOne->buffer, 6);
  ASSERT_TRUE(once && thrice);
  dsound_Play(once, 3);
  dsound_Play(thrice, 3);
  // One play ends after 100 ms and three after 300 ms, so at 200 ms just the second voice is still
  // sounding, and by 450 ms both are silent.
  WaitMs(200);
  EXPECT_EQ(dsound_IsPlaying(once), 0) << "buffer 42 played more than once";
  EXPECT_NE(dsound_IsPlaying(thrice), 0);
  WaitMs(250);
  EXPECT_EQ(dsound_IsPlaying(thrice), 0);
}

TEST_F(TruckSound, CookiesLoopPointsAndValidation)
{
  Sample_t* mono = sample_Find(MONO_ID);
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(dsound_GetCookie(mono->buffer, 21), nullptr) << "no cookie above 20";
  DsoundCookie* reserved = dsound_GetCookie(mono->buffer, DSOUND_RESERVED_VOICE);
  ASSERT_NE(reserved, nullptr);
  EXPECT_EQ(reserved->number, 20);
  DsoundCookie* any = dsound_GetCookie(mono->buffer, DSOUND_ANY_VOICE);
  ASSERT_NE(any, nullptr);
  // Earlier tests bound cookies 3 to 7 and this one has bound 20, so 0 is the first one free.
  // Binding cookie 0 in an earlier test would change this result.
  EXPECT_EQ(any->number, 0) << "the first never bound";
  EXPECT_EQ(any->lastVolume, 255);
  EXPECT_EQ(any->lastPitch, 127);
  // A loop point of 255 is too near the start. Near the end, 23745 leaves 255 frames and is
  // refused, while 23744 leaves 256 and is accepted.
  EXPECT_EQ(dsound_SetLoopPoint(any, 255), -2);
  EXPECT_EQ(dsound_SetLoopPoint(any, 24000 - 255), -3);
  EXPECT_EQ(dsound_SetLoopPoint(any, 24000 - 256), 0);
  EXPECT_EQ(any->loopPoint, 24000 - 256);
  // An unbound cookie stops the operation: nothing reaches its voice.
  DsoundCookie* unbound = reserved - 1;
  ASSERT_EQ(unbound->buffer, -1);
  // Cookie 19 sits just before the reserved one in the table. Its voice's pitch is read before and
  // after, to show that the refused calls changed nothing.
  const uint32_t before = Register(19, sd::PITCH);
  testing::internal::CaptureStdout();
  EXPECT_EQ(dsound_SetParamsOctave(unbound, 255, 128, 255), -1);
  EXPECT_EQ(dsound_Play(unbound, 1), -1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("dsound_t: mapIndex is bad!"), std::string::npos) << out;
  WaitMs(30);
  EXPECT_EQ(Register(19, sd::PITCH), before);
  EXPECT_EQ(dsound_ValidateCookie(reserved + 1), -1) << "past the table";
  // The layer goes on after the refusals.
  EXPECT_EQ(dsound_Play(any, 1), 0);
  WaitMs(60);
  EXPECT_NE(dsound_IsPlaying(any), 0);
  dsound_Stop(any);
  // The no-effect operations' results.
  EXPECT_EQ(dsound_GetCurrentPosition(any), 0);
  EXPECT_EQ(dsound_GetStatus(any), 0);
  EXPECT_EQ(dsound_SetCurrentPosition(any, 5), 0);
  EXPECT_EQ(dsound_ReleaseCookie(any), 0);
  EXPECT_EQ(dsound_DeallocateSoundBuffer(3), 0);
  EXPECT_GT(dsound_CreateSemaphore(), 0);
}

TEST_F(TruckSound, SamplesTableCases)
{
  Sample_t s{};
  s.length = 48000;
  s.rate = 48000;
  // Here the pitch is not scaled by 254/255 as it is for a voice, so 127 gives exactly 48000 /
  // 48000 = 1 s. The range is the full octave: pitch 0 halves the rate and doubles the time.
  EXPECT_FLOAT_EQ(sample_GetDuration(&s, 127), 1.0f);
  EXPECT_FLOAT_EQ(sample_GetDuration(&s, 0), 2.0f);
  EXPECT_FLOAT_EQ(sample_GetDuration(&s, 254), 0.5f);
  s.rate = 0;
  EXPECT_EQ(sample_GetDuration(&s, 127), 0.0f) << "no rate: no division";
  s.rate = 48000;
  s.length = 0;
  EXPECT_EQ(sample_GetDuration(&s, 127), 0.0f);
  EXPECT_EQ(sample_GetDuration(nullptr, 127), 0.0f);
  Sample_t* mono = sample_Find(MONO_ID);
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(sample_EndPlay(mono), 0);
  EXPECT_EQ(mono->plays, 0) << "not below 0";
  EXPECT_EQ(sample_BeginPlay(nullptr), -1);
  // Removing drops a reference; the last one with a play running says so and removes it.
  EXPECT_EQ(sample_Remove(mono), 1);
  // Leaves a play running, so that the removal of the last reference has something to report.
  sample_BeginPlay(mono);
  testing::internal::CaptureStdout();
  EXPECT_EQ(sample_Remove(mono), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("while still playing"), std::string::npos);
  EXPECT_EQ(sample_Find(MONO_ID), nullptr);
  // Samples past the 128 buffer numbers are refused.
  const int free = sample_FreeBuffers();
  // One more than the free buffers, so that the final add is the one refused; last keeps just that
  // result.
  std::vector<Sample_t> many(static_cast<size_t>(free) + 1);
  int last = 0;
  testing::internal::CaptureStdout();
  for (size_t i = 0; i < many.size(); ++i)
  {
    many[i].id = 0x30000000u + static_cast<uint32_t>(i);
    std::snprintf(many[i].path, sizeof(many[i].path), "x\\averyveryverylongname%zu.wav", i);
    many[i].rate = 22050;
    many[i].size = 64;
    last = sample_Add(&many[i], 1, nullptr);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(last, -1);
  EXPECT_NE(out.find("No sound buffer left"), std::string::npos);
  EXPECT_EQ(sample_FreeBuffers(), 0);
  EXPECT_EQ(sample_Find(many.back().id), nullptr);
  // Skips the final element, which was never added. Removing the others gives their buffers back
  // and restores the count.
  for (size_t i = 0; i + 1 < many.size(); ++i)
    sample_Remove(sample_Find(many[i].id));
  EXPECT_EQ(sample_FreeBuffers(), free);
}
} // namespace
