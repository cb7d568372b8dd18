// audiomgr_test.cpp -- the audio manager over a recording sound driver: the sound index's
// checks, channel limits and stealing, fades and lengths, invalid and absent ids.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/game/audiodrv.h"
#include "boat/game/audiomgr.h"
#include "boat/sim/game.h"
#include "console/ee/heap.h"

namespace
{
std::vector<std::string> s_log;
std::map<int, int> s_voiceBusy; // driver voices reporting that they still play
std::vector<char> s_names;
bool s_haveNames = false;
int s_driverInitResult = 1;
AudioUpdateCallback s_callback = nullptr;
// Port sound id -> {seconds, loops}.
std::map<uint32_t, std::pair<float, int>> s_sounds;

// The level heap the index entries are copied into, made anew for every test.
void FreshLevelHeap()
{
  static void* block = nullptr;
  if (!block)
  {
    console::ee::InitHeap();
    block = console::ee::HeapAllocAligned(64, 256 * 1024);
  }
  levelheap_Init(block, 256 * 1024);
}

void Log(const std::string& line)
{
  s_log.push_back(line);
}
} // namespace

int audio_driver_Init(AudioUpdateCallback callback)
{
  s_callback = callback;
  return s_driverInitResult;
}
void audio_driver_PlayVoice(int index, int bank, int sound, int volume, int pan)
{
  Log("play " + std::to_string(index) + " " + std::to_string(bank) + ":" + std::to_string(sound) +
      " v" + std::to_string(volume) + " p" + std::to_string(pan));
}
void audio_driver_StopVoice(int index)
{
  Log("stop " + std::to_string(index));
}
int audio_driver_IsVoiceActive(int index)
{
  return s_voiceBusy[index];
}
void audio_driver_SetVoiceVolume(int index, int volume)
{
  Log("vol " + std::to_string(index) + " " + std::to_string(volume));
}
void audio_driver_PlaceVoice(int, float) {}
void audio_driver_SetVoicePan(int index, int pan)
{
  Log("pan " + std::to_string(index) + " " + std::to_string(pan));
}
int audio_driver_SetMasterVolume(int volume)
{
  return volume;
}
void audio_driver_LoadNames(const void* names, uint32_t count)
{
  s_names.assign(static_cast<const char*>(names),
                 static_cast<const char*>(names) + count * AUDIO_NAME_BYTES);
  s_haveNames = true;
}
const char* audio_driver_GetName(uint32_t id)
{
  if (!s_haveNames || (id + 1) * AUDIO_NAME_BYTES > s_names.size())
    return nullptr;
  return s_names.data() + id * AUDIO_NAME_BYTES;
}
void audio_driver_FreeNames()
{
  s_haveNames = false;
}
void audio_driver_ResetBanks()
{
  Log("reset banks");
}
void audio_driver_StopMainEngines() {}
void audio_driver_StopDroneEngines() {}
int sndLookupSound(uint32_t soundId, int* bank, int* sound, float* seconds, int* loops)
{
  auto it = s_sounds.find(soundId);
  if (it == s_sounds.end())
    return 0;
  *bank = static_cast<int>(soundId >> 16);
  *sound = static_cast<int>(soundId & 0xFFFF);
  *seconds = it->second.first;
  *loops = it->second.second;
  return 1;
}

namespace
{
constexpr uint32_t kIds = 460;

// An index of kIds ids: id i in bank 20 as sound i + 1 lasting 2 s, except id 3 (in no bank)
// and the looping pair; every id named "SND_<i>", id 7's name filling all 32 bytes.
std::vector<uint8_t> MakeIndex(uint32_t version = AUDIO_INDEX_VERSION, uint32_t count = kIds,
                               uint32_t stored = kIds)
{
  std::vector<uint8_t> b(12 + 40 * stored, 0);
  const uint32_t head[3] = {0, version, count};
  std::memcpy(b.data(), head, 12);
  for (uint32_t i = 0; i < stored; ++i)
  {
    SoundIndexEntry e{20, static_cast<uint16_t>(i == 3 ? 0 : i + 1), 2.0f};
    std::memcpy(b.data() + 12 + 8 * i, &e, 8);
    char* name = reinterpret_cast<char*>(b.data() + 12 + 8 * stored + 32 * i);
    if (i == 7)
      std::memset(name, 'X', 32);
    else
      std::snprintf(name, 32, "SND_%u", i);
  }
  return b;
}

class AudioManager : public ::testing::Test
{
protected:
  void SetUp() override
  {
    audio_Shutdown();
    audio_ModuleInit();
    FreshLevelHeap();
    s_log.clear();
    s_voiceBusy.clear();
    s_sounds.clear();
    s_driverInitResult = 1;
    index_ = MakeIndex();
    ASSERT_EQ(audio_InitFromIndex(index_.data(), static_cast<uint32_t>(index_.size())), 1);
    // The call table: game id i plays port sound 20:i+1, lasting 2 s (id 9 loops).
    int32_t calls[AUDIO_CALL_WORDS];
    for (int i = 0; i < AUDIO_CALL_WORDS; ++i)
    {
      calls[i] = i == 5 ? -1 : (20 << 16) | (i + 1);
      s_sounds[static_cast<uint32_t>(calls[i])] = {2.0f, i == 9};
    }
    audio_SetTrackCalls(calls, sizeof(calls));
    s_log.clear();
  }
  void TearDown() override { audio_Shutdown(); }
  std::vector<uint8_t> index_;
};

TEST(AudioIndex, VersionCountAndSizeChecks)
{
  struct Case
  {
    uint32_t version, count, stored;
    int expect;
  };
  const Case cases[] = {
      {264, 10, 10, 1},  // exact fit
      {263, 10, 10, 0},  // wrong version
      {264, 11, 10, -1}, // N one past the object
      {264, 0xFFFFFFFFu, 10, -1},
      {264, 0x06666667u, 10, -1}, // 40 x N wraps 32 bits
      {264, 0, 0, 1},
  };
  for (const Case& c : cases)
  {
    const auto b = MakeIndex(c.version, c.count, c.stored);
    uint32_t n = 99;
    EXPECT_EQ(audio_CheckSoundIndex(b.data(), static_cast<uint32_t>(b.size()), &n), c.expect)
        << c.version << " " << c.count;
    if (c.expect == 1)
    {
      EXPECT_EQ(n, c.count);
    }
  }
  uint32_t n = 0;
  EXPECT_EQ(audio_CheckSoundIndex(MakeIndex().data(), 11, &n), -1);
}

TEST(AudioIndex, RefusedIndexOrDriverLeavesAudioOff)
{
  audio_Shutdown();
  audio_ModuleInit();
  FreshLevelHeap();
  auto wrong = MakeIndex(263);
  testing::internal::CaptureStdout();
  EXPECT_EQ(audio_InitFromIndex(wrong.data(), static_cast<uint32_t>(wrong.size())), 0);
  auto shortIndex = MakeIndex(264, kIds + 1);
  EXPECT_EQ(audio_InitFromIndex(shortIndex.data(), static_cast<uint32_t>(shortIndex.size())), 0);
  s_driverInitResult = 0;
  auto good = MakeIndex();
  EXPECT_EQ(audio_InitFromIndex(good.data(), static_cast<uint32_t>(good.size())), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(">>>Error: sound index file not the correct version, audio system not "
                     "enabled.\n"),
            std::string::npos);
  EXPECT_NE(out.find(">>>Error: audio_driver_Init failed, audio system not enabled.\n"),
            std::string::npos);
  s_log.clear();
  EXPECT_EQ(audio_Call(1, 200, 128, 2, 10), 0);
  EXPECT_EQ(audio_GetIdCount(), 0u);
  EXPECT_TRUE(s_log.empty());
  s_driverInitResult = 1;
}

TEST_F(AudioManager, LoopingPairAndLengths)
{
  float s = 0;
  ASSERT_EQ(audio_GetLength(451, &s), 1);
  EXPECT_EQ(s, -1.0f);
  ASSERT_EQ(audio_GetLength(452, &s), 1);
  EXPECT_EQ(s, -1.0f);
  ASSERT_EQ(audio_GetLength(450, &s), 1);
  EXPECT_EQ(s, 2.0f);
  EXPECT_EQ(audio_GetLength(static_cast<int>(kIds), &s), 0);
}

TEST_F(AudioManager, InvalidAbsentAndSilentIds)
{
  testing::internal::CaptureStdout();
  EXPECT_EQ(audio_Call(static_cast<int>(kIds), 200, 128, 2, 10), 0);
  EXPECT_EQ(audio_Call(-1, 200, 128, 2, 10), 0);
  EXPECT_EQ(audio_Call(3, 200, 128, 2, 10), 0);
  EXPECT_EQ(audio_Call(5, 200, 128, 2, 10), 0); // negative call word: no message
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, ">>>audio_Call made with invalid nGameID: 460\n"
                 ">>>audio_Call made with invalid nGameID: -1\n"
                 ">>>audio_Call 3 (SND_3) not present in any bank\n");
  // A name filling its 32 bytes prints bounded; without a name table, no name.
  auto b = index_;
  SoundIndexEntry none{20, 0, 1.0f};
  std::memcpy(b.data() + 12 + 8 * 7, &none, 8);
  audio_Shutdown();
  ASSERT_EQ(audio_InitFromIndex(b.data(), static_cast<uint32_t>(b.size())), 1);
  s_log.clear();
  testing::internal::CaptureStdout();
  EXPECT_EQ(audio_Call(7, 200, 128, 2, 10), 0);
  audio_driver_FreeNames();
  EXPECT_EQ(audio_Call(3, 200, 128, 2, 10), 0);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, ">>>audio_Call 7 (" + std::string(32, 'X') +
                     ") not present in any bank\n>>>audio_Call 3 not present in any bank\n");
  EXPECT_TRUE(s_log.empty());
}

TEST_F(AudioManager, IdsPastTheCallTablePlayNothing)
{
  // An index longer than the 512-word call table.
  audio_Shutdown();
  auto big = MakeIndex(264, 600, 600);
  ASSERT_EQ(audio_InitFromIndex(big.data(), static_cast<uint32_t>(big.size())), 1);
  for (int i = 0; i < AUDIO_CALL_WORDS; ++i)
    s_sounds[static_cast<uint32_t>((20 << 16) | (i + 1))] = {2.0f, 0};
  int32_t calls[AUDIO_CALL_WORDS];
  for (int i = 0; i < AUDIO_CALL_WORDS; ++i)
    calls[i] = (20 << 16) | (i + 1);
  audio_SetTrackCalls(calls, sizeof(calls));
  s_log.clear();
  EXPECT_EQ(audio_Call(511, 200, 128, 20, 10), 1);
  EXPECT_EQ(audio_Call(512, 200, 128, 20, 10), 0);
  EXPECT_EQ(audio_Call(599, 200, 128, 20, 10), 0);
  EXPECT_EQ(s_log, (std::vector<std::string>{"play 0 20:512 v200 p128"}));
  // A short call file leaves the words it did not hold without sound.
  audio_SetTrackCalls(calls, 40);
  EXPECT_EQ(audio_GetCallWord(9), calls[9]);
  EXPECT_EQ(audio_GetCallWord(10), -1);
}

TEST_F(AudioManager, MusicChannelStreamsTheGameIdAsATrack)
{
  // Whatever the call table holds, channel 0 plays bank 66 with the game id as track.
  EXPECT_EQ(audio_Call(12, 255, 128, 0, 10), 1);
  EXPECT_EQ(audio_Call(451, 255, 128, 0, 10), 1);
  EXPECT_EQ(s_log, (std::vector<std::string>{"play 0 66:12 v255 p128", "stop 0",
                                             "play 0 66:451 v255 p128"}));
  EXPECT_EQ(audio_GetMusicLength(), -1.0f);
  EXPECT_EQ(audio_GetMusicLoop(), 1);
  EXPECT_EQ(audio_GetVoices()[0].flags, VOICE_ACTIVE | VOICE_ENDLESS);
}

TEST_F(AudioManager, ChannelLimits)
{
  struct Case
  {
    int channel;
    int first, second; // priorities
    int expect;        // the second play's answer
    int voices;        // active voices after both
  };
  const Case cases[] = {
      {2, 100, 100, 1, 1}, // equal priority replaces
      {2, 100, 99, 0, 1},  // lower refused
      {6, 10, 200, 0, 1},  // refusing channels whatever the priority
      {7, 10, 200, 0, 1},  {9, 10, 200, 0, 1}, {4, 100, 1, 1, 2}, // two voices allowed
      {5, 100, 1, 1, 2},   {20, 100, 1, 1, 2},                    // unlimited
  };
  for (const Case& c : cases)
  {
    audio_StopAllVoices();
    EXPECT_EQ(audio_Call(1, 200, 128, c.channel, c.first), 1);
    EXPECT_EQ(audio_Call(2, 200, 128, c.channel, c.second), c.expect) << c.channel;
    EXPECT_EQ(audio_GetActiveVoices(), c.voices) << c.channel;
  }
  // Channel 4 full at two: the third replaces the lowest, first in table order among equals.
  audio_StopAllVoices();
  s_log.clear();
  audio_Call(1, 200, 128, 4, 50);
  audio_Call(2, 200, 128, 4, 50);
  EXPECT_EQ(audio_Call(4, 200, 128, 4, 49), 0);
  EXPECT_EQ(audio_Call(4, 200, 128, 4, 50), 1);
  EXPECT_EQ(s_log.back(), "play 0 20:5 v200 p128");
  EXPECT_EQ(s_log[s_log.size() - 2], "stop 0");
}

TEST_F(AudioManager, StealingWhenAllVoicesBusy)
{
  // 30 voices on unlimited channels, priorities 100 except voices 12 and 20 at 40.
  for (int i = 0; i < AUDIO_VOICES; ++i)
    ASSERT_EQ(audio_Call(10 + i, 200, 128, 20 + i, (i == 12 || i == 20) ? 40 : 100), 1);
  EXPECT_EQ(audio_Call(100, 200, 128, 2, 39), 0);
  s_log.clear();
  EXPECT_EQ(audio_Call(100, 200, 128, 2, 40), 1);
  EXPECT_EQ(s_log, (std::vector<std::string>{"stop 12", "play 12 20:101 v200 p128"}));
  EXPECT_EQ(audio_GetActiveVoices(), AUDIO_VOICES);
  // Priorities are unsigned: a "negative" priority is the highest of all, and takes the first
  // of the lowest again.
  s_log.clear();
  EXPECT_EQ(audio_Call(101, 200, 128, 3, -1), 1);
  EXPECT_EQ(s_log.front(), "stop 12");
  // Only the same channel left below the request: that voice goes.
  audio_StopAllVoices();
  for (int i = 0; i < AUDIO_VOICES; ++i)
    audio_Call(10 + i, 200, 128, i == 29 ? 25 : 30, i == 29 ? 5 : 200);
  s_log.clear();
  EXPECT_EQ(audio_Call(100, 200, 128, 25, 5), 1);
  EXPECT_EQ(s_log.front(), "stop 29");
}

TEST_F(AudioManager, FadeOutStopsAtTheCallItsTimeRunsOut)
{
  ASSERT_EQ(audio_Call(9, 200, 128, 2, 10), 1); // loops: no length
  ASSERT_EQ(audio_FadeOutId(9, 1.0f), 1);
  s_log.clear();
  // The fixed step: 0.00768 x -200 / 1 per call, whatever the elapsed time.
  audio_UpdateVoices(0.25f);
  audio_UpdateVoices(0.25f);
  audio_UpdateVoices(0.25f);
  EXPECT_EQ(s_log, (std::vector<std::string>{"vol 0 198", "vol 0 196", "vol 0 195"}));
  EXPECT_TRUE(audio_IsIdPlaying(9));
  audio_UpdateVoices(0.25f); // time left 0.25 <= 0.25
  EXPECT_FALSE(audio_IsIdPlaying(9));
  EXPECT_EQ(s_log.back(), "stop 0");
  EXPECT_EQ(audio_GetActiveVoices(), 0);
}

TEST_F(AudioManager, FadeToATargetKeepsPlayingAndSettersCancelFades)
{
  ASSERT_EQ(audio_CallEx(9, 100, 128, 2, 10, 0.5f), 1);
  EXPECT_EQ(s_log.front(), "play 0 20:10 v0 p128");
  audio_UpdateVoices(0.5f);
  EXPECT_EQ(s_log.back(), "vol 0 100");
  EXPECT_EQ(audio_GetVoices()[0].flags & VOICE_VOLUME_FADE, 0u);
  ASSERT_EQ(audio_FadeOutHandle(2, 2.0f), 1);
  ASSERT_EQ(audio_SetHandleParamB(2, 77), 1); // cancels the fade and its stop
  audio_UpdateVoices(5.0f);
  EXPECT_TRUE(audio_IsHandlePlaying(2));
  EXPECT_EQ(audio_GetVoices()[0].volume, 77u);
  ASSERT_EQ(audio_FadeId(9, 0, 1.0f), 1);
  audio_UpdateVoices(1.0f);
  EXPECT_TRUE(audio_IsIdPlaying(9));
  EXPECT_EQ(audio_GetVoices()[0].volume, 0u);
  EXPECT_EQ(audio_SetIdParamA(9, 3), 1);
  EXPECT_EQ(s_log.back(), "pan 0 3");
  EXPECT_EQ(audio_SetIdParamA(8, 3), 0);
}

TEST_F(AudioManager, LengthEndsOnceTheDriverVoiceIsDone)
{
  ASSERT_EQ(audio_Call(1, 200, 128, 2, 10), 1); // 2 s
  audio_UpdateVoices(1.5f);
  EXPECT_TRUE(audio_IsIdPlaying(1));
  s_voiceBusy[0] = 1;
  audio_UpdateVoices(0.5f); // length out, driver still playing: 0.01 more
  EXPECT_TRUE(audio_IsIdPlaying(1));
  EXPECT_FLOAT_EQ(audio_GetVoices()[0].remaining, 0.01f);
  audio_UpdateVoices(0.005f);
  EXPECT_FLOAT_EQ(audio_GetVoices()[0].remaining, 0.005f);
  s_voiceBusy[0] = 0;
  s_log.clear();
  audio_UpdateVoices(0.005f);
  EXPECT_FALSE(audio_IsIdPlaying(1));
  EXPECT_TRUE(s_log.empty()); // freed without a stop: the driver voice had ended
  EXPECT_EQ(audio_GetActiveVoices(), 0);
}

TEST_F(AudioManager, StopsAndShutdown)
{
  audio_Call(1, 200, 128, 20, 10);
  audio_Call(2, 200, 128, 21, 10);
  audio_Call(1, 200, 128, 22, 10);
  EXPECT_EQ(audio_StopId(1), 1);
  EXPECT_EQ(audio_GetActiveVoices(), 1);
  EXPECT_EQ(audio_StopId(1), 0);
  EXPECT_EQ(audio_StopHandle(21), 1);
  audio_Call(1, 200, 128, 20, 10);
  s_log.clear();
  EXPECT_EQ(audio_StopAll(), 1);
  EXPECT_EQ(s_log, (std::vector<std::string>{"stop 0", "reset banks"}));
  audio_Call(1, 200, 128, 20, 10);
  s_log.clear();
  EXPECT_EQ(audio_Shutdown(), 1);
  EXPECT_EQ(s_log, (std::vector<std::string>{"stop 0", "reset banks"}));
  EXPECT_EQ(audio_Call(1, 200, 128, 20, 10), 0);
}
} // namespace
