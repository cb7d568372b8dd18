// audiodrv_test.cpp -- the sound driver's voices against the stand-in port server: key-on
// pitch and volumes, smoothing of a volume jump, the end of a sound's length, the pause bank's
// dropped starts and the driver's own voice numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "boat/game/audiodrv.h"
#include "boat/game/gameloop.h"
#include "boat/game/llstream.h"
#include "boat/sim/game.h"
#include "console/ee/kernel.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "port/audio_music.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"
#include "tests/iop/iop_fixture.h"
#include "tests/port/rpc/fake_server.h"
#include "tools/mksndbank/sndbank_builder.h"

// The port layer's argument parser is linked with the client; its linear-load calls are not
// taken here.
void llSetMode(int) {}
void llEndShortReplay(int32_t, int32_t) {}
// The race flow's state, read for the two-player rule.
RaceState race_State{};

namespace
{
namespace sd = console::iop::sd;
constexpr int BANK = 20;

mksndbank::Pcm Tone(uint32_t rate, double seconds)
{
  mksndbank::Pcm p;
  p.rate = rate;
  p.channels = 1;
  const auto frames = static_cast<size_t>(rate * seconds);
  for (size_t i = 0; i < frames; ++i)
    p.samples.push_back(static_cast<int16_t>(std::lround(8000 * std::sin(0.05 * double(i)))));
  return p;
}

uint32_t Word(const fake_server::Bytes& b, size_t i)
{
  uint32_t v;
  std::memcpy(&v, b.data() + 4 * i, 4);
  return v;
}

int s_callbacks = 0;
void Bookkeeping(float)
{
  ++s_callbacks;
}

class SoundDriver : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    fake_server::Start();
    static auto* spu = new console::hw::spu2::Spu2;
    sd::Attach(spu);
    iop_test::RunOnIop([] { sd::Init(0); });
    fake_server::Get().spu = spu;
    eeRpcInit(0);
    diInit();
    ASSERT_GE(diOpenImage("host0:ZELVO.IMG"), 0);
    ps2FileInit();
    sndInit();
    console::ee::AddIntcHandler(console::ee::INTC_VBLANK_START, ps2VBlankHandler, -1);
    console::ee::EnableIntc(console::ee::INTC_VBLANK_START);
    // Sound 0: 22,050 Hz for 0.2 s; 1: 44,100 Hz for 0.1 s; 2 the parts {0, -1, 1}; 3 an alias
    // of 1.
    const uint32_t b = BANK << 16, none = mksndbank::kNoPart;
    const mksndbank::Bank bank =
        mksndbank::BuildBank(BANK,
                             {{Tone(22050, 0.2), 0},
                              {Tone(44100, 0.1), 0},
                              mksndbank::MultiPart({b | 0, none, b | 1, none, none}),
                              mksndbank::Alias(b | 1)},
                             Tone(48000, 0.05));
    fake_server::AddFile("ps2data\\sound\\bnk_20.sh", bank.sh, true);
    fake_server::AddFile("ps2data\\sound\\bnk_20.sb", bank.sb, false);
    fake_server::AddFile("ps2data\\sound\\bnk_20.ss", bank.ss, false);
    ASSERT_EQ(sndLoadBank(BANK, -1, 0), 1);
  }
  void SetUp() override
  {
    audio_driver_Init(Bookkeeping);
    gameloop_PauseFlags[GAMELOOP_PAUSED] = 0;
    sndFrame();
    fake_server::ClearLog();
  }
  void TearDown() override { audio_driver_StopAll(); }
  // One field of time, then an update cycle.
  static void Field()
  {
    console::ee::WaitVBlankStart();
    audio_driver_Update();
  }
};

TEST_F(SoundDriver, KeyOnAtTheRatePitchAndCentredVolumes)
{
  audio_driver_PlayVoice(3, BANK, 0, 255, 0); // pan 0: still mixed centred
  audio_driver_PlayVoice(4, BANK, 1, 255, 255);
  audio_driver_Update();
  const auto plays = fake_server::Commands(SND_CMD_PLAY);
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_TRUE(plays[0].batched);
  EXPECT_EQ(Word(plays[0].args, 3), 1881u);
  EXPECT_EQ(Word(plays[1].args, 3), 3763u);
  for (const auto& p : plays)
  {
    EXPECT_EQ(Word(p.args, 4), 8159u);
    EXPECT_EQ(Word(p.args, 5), 8159u);
  }
  EXPECT_GE(audio_driver_GetPortVoice(3), 0);
  EXPECT_NE(audio_driver_GetPortVoice(3), audio_driver_GetPortVoice(4));
  EXPECT_EQ(s_callbacks > 0, true);
}

TEST_F(SoundDriver, VolumeJumpTakesFourUpdates)
{
  audio_driver_PlayVoice(0, BANK, 0, 0, 128);
  audio_driver_Update();
  fake_server::ClearLog();
  audio_driver_SetVoiceVolume(0, 255);
  for (int i = 0; i < 6; ++i)
    audio_driver_Update(); // no time passes: the sound stays within its length
  const auto changes = fake_server::Commands(SND_CMD_CHANGE);
  ASSERT_EQ(changes.size(), 4u);
  const uint32_t expect[] = {static_cast<uint32_t>(16383.0f * (0.3f * 254 / 255) * 0.5f),
                             static_cast<uint32_t>(16383.0f * (0.6f * 254 / 255) * 0.5f),
                             static_cast<uint32_t>(16383.0f * (0.90000004f * 254 / 255) * 0.5f),
                             8159u};
  EXPECT_EQ(Word(changes[3].args, 3), expect[3]);
  EXPECT_LT(Word(changes[0].args, 3), Word(changes[1].args, 3));
  EXPECT_LT(Word(changes[1].args, 3), Word(changes[2].args, 3));
  EXPECT_LT(Word(changes[2].args, 3), Word(changes[3].args, 3));
  EXPECT_NEAR(Word(changes[0].args, 3), expect[0], 2u);
}

TEST_F(SoundDriver, LengthRunsOutThenKeyOff)
{
  audio_driver_PlayVoice(5, BANK, 0, 255, 128); // 0.2 s
  audio_driver_Update();
  int fields = 0;
  while (audio_driver_IsVoiceActive(5) && fields < 60)
  {
    Field();
    ++fields;
  }
  EXPECT_FALSE(audio_driver_IsVoiceActive(5));
  EXPECT_GE(fields, 12); // 0.2 s + 0.01 of 1/60 s fields
  EXPECT_LE(fields, 14);
  EXPECT_EQ(fake_server::Commands(SND_CMD_KEY_OFF).size(), 1u);
}

TEST_F(SoundDriver, ABuiltMultiPartSoundPlaysItsPartsInTurnOnOneVoiceAndAnAliasItsTarget)
{
  // The lookups: the parts' lengths summed, never looping; the alias its target's.
  int bank = 0, sound = 0, loops = 1;
  float seconds = 0;
  ASSERT_EQ(sndLookupSound(BANK << 16 | 2, &bank, &sound, &seconds, &loops), 1);
  EXPECT_EQ(bank, BANK);
  EXPECT_EQ(sound, 2);
  EXPECT_NEAR(seconds, 0.3f, 0.002f);
  EXPECT_EQ(loops, 0);
  ASSERT_EQ(sndLookupSound(BANK << 16 | 3, &bank, &sound, &seconds, &loops), 1);
  EXPECT_NEAR(seconds, 0.1f, 0.002f);

  // Part 0 (22,050 Hz), after its 0.2 s part 2 (44,100 Hz) on the same port voice, after its
  // 0.1 s the key off.
  audio_driver_PlayVoice(5, BANK, 2, 255, 128);
  audio_driver_Update();
  auto plays = fake_server::Commands(SND_CMD_PLAY);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(Word(plays[0].args, 3), 1881u);
  int fields = 0;
  while (fake_server::Commands(SND_CMD_PLAY).size() < 2 && fields < 60)
  {
    Field();
    ++fields;
  }
  EXPECT_GE(fields, 12);
  EXPECT_LE(fields, 14);
  plays = fake_server::Commands(SND_CMD_PLAY);
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(Word(plays[1].args, 0), Word(plays[0].args, 0));
  EXPECT_EQ(Word(plays[1].args, 1), Word(plays[0].args, 1));
  EXPECT_NE(Word(plays[1].args, 2), Word(plays[0].args, 2)) << "the second part's sample";
  EXPECT_EQ(Word(plays[1].args, 3), 3763u);
  EXPECT_TRUE(fake_server::Commands(SND_CMD_KEY_OFF).empty());
  fields = 0;
  while (audio_driver_IsVoiceActive(5) && fields < 60)
  {
    Field();
    ++fields;
  }
  EXPECT_GE(fields, 6);
  EXPECT_LE(fields, 8);
  EXPECT_EQ(fake_server::Commands(SND_CMD_KEY_OFF).size(), 1u);
  const uint32_t secondSample = Word(plays[1].args, 2);

  // The alias plays sound 1's sample at its rate.
  fake_server::ClearLog();
  audio_driver_PlayVoice(6, BANK, 3, 255, 128);
  audio_driver_Update();
  plays = fake_server::Commands(SND_CMD_PLAY);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(Word(plays[0].args, 2), secondSample);
  EXPECT_EQ(Word(plays[0].args, 3), 3763u);
}

TEST_F(SoundDriver, PausedStartsOutsideThePauseBankAreDropped)
{
  gameloop_PauseFlags[GAMELOOP_PAUSED] = 1;
  audio_driver_PlayVoice(0, BANK, 0, 255, 128);
  audio_driver_Update();
  EXPECT_FALSE(audio_driver_IsVoiceActive(0));
  EXPECT_TRUE(fake_server::Commands(SND_CMD_PLAY).empty());
  // A sound of a bank not loaded, and a driver voice out of range, play nothing.
  gameloop_PauseFlags[GAMELOOP_PAUSED] = 0;
  audio_driver_PlayVoice(1, 21, 0, 255, 128);
  audio_driver_PlayVoice(48, BANK, 0, 255, 128);
  audio_driver_PlayVoice(2, BANK, 7, 255, 128);
  audio_driver_Update();
  EXPECT_TRUE(fake_server::Commands(SND_CMD_PLAY).empty());
}
TEST_F(SoundDriver, StopAllWaitsForTheMusicButNotForEver)
{
  // A track that opens and plays: the stop fades it out and the wait ends once idle.
  fake_server::Server& server = fake_server::Get();
  server.statusPollsUntilReady = 3;
  server.atEnd = 0;
  musicPlay(22, 1);
  for (int i = 0; i < 20; ++i)
    Field();
  ASSERT_FALSE(musicIsIdle());
  testing::internal::CaptureStdout();
  audio_driver_StopAll();
  EXPECT_TRUE(musicIsIdle());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // A stream that never becomes ready: the wait gives up after 240 fields, with a message.
  server.statusPollsUntilReady = -1;
  musicPlay(23, 1);
  Field();
  testing::internal::CaptureStdout();
  audio_driver_StopAll();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(musicIsIdle());
  EXPECT_EQ(out, ">>>audio_driver_StopAll: music not idle after 240 fields, going on\n");
  server.statusPollsUntilReady = 3;
  musicStopAndWait();
}
TEST_F(SoundDriver, EnginesStartSilentAndFollowTheCrossfade)
{
  const uint32_t low = BANK << 16 | 0, high = BANK << 16 | 1;
  race_State.twoPlayer = 1;
  audio_driver_StartMainEngines(low, high, low); // not in a two-player race
  audio_driver_Update();
  EXPECT_TRUE(fake_server::Commands(SND_CMD_PLAY).empty());
  race_State.twoPlayer = 0;
  audio_driver_StartMainEngines(low, high, BANK << 16 | 9); // the third does not exist
  audio_driver_StartMainEngines(low, low, low);             // once until stopped
  audio_driver_Update();
  auto plays = fake_server::Commands(SND_CMD_PLAY);
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(Word(plays[0].args, 4), 0u); // volume 0
  EXPECT_EQ(Word(plays[1].args, 3), 3763u);
  fake_server::ClearLog();
  // Full rpm: voice 0 alone at the full volume, pitch factor (128 + 127)/128 on 1881. The
  // engine voices move when set (once a frame), by the smoothing steps: the first set moves
  // the volume by 0.3 and the pitch by 0.1, ten reach the target.
  audio_driver_SetEngine(0, 255, 255, 128);
  audio_driver_Update(); // the batch goes out
  auto changes = fake_server::Commands(SND_CMD_CHANGE);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(Word(changes[0].args, 3), static_cast<uint32_t>(16383.0f * 0.3f * 254 / 255 * 0.5f));
  EXPECT_EQ(Word(changes[0].args, 2), static_cast<uint32_t>(1881 * 1.1f));
  for (int i = 0; i < 9; ++i)
    audio_driver_SetEngine(0, 255, 255, 128);
  audio_driver_Update();
  changes = fake_server::Commands(SND_CMD_CHANGE);
  EXPECT_EQ(Word(changes.back().args, 3), 8159u);
  EXPECT_EQ(Word(changes.back().args, 2), static_cast<uint32_t>(1881 * (255 / 128.0f)));
  audio_driver_StopMainEngines();
  audio_driver_Update();
  EXPECT_EQ(fake_server::Commands(SND_CMD_KEY_OFF).size(), 2u);
  // Drones: one id on both voices; engine 2 is the second.
  fake_server::ClearLog();
  audio_driver_StartDroneEngines(high);
  audio_driver_SetEngine(2, 255, 64, 0);
  audio_driver_Update();
  EXPECT_EQ(fake_server::Commands(SND_CMD_PLAY).size(), 2u);
  audio_driver_StopDroneEngines();
  audio_driver_Update();
  // Two players on this machine: each player's engine is a drone voice of its own, each at its
  // own level; only engine 0 is a player's.
  fake_server::ClearLog();
  audio_driver_StartDroneEngines(high);
  audio_driver_Update();
  const auto drones = fake_server::Commands(SND_CMD_PLAY);
  ASSERT_EQ(drones.size(), 2u);
  fake_server::ClearLog();
  race_State.twoPlayer = 1;
  for (int i = 0; i < 5; ++i)
  {
    audio_driver_SetEngineTwoPlayer(0, 255, 128, 0, 0);
    audio_driver_SetEngineTwoPlayer(0, 85, 128, 0, 1);
    audio_driver_SetEngineTwoPlayer(1, 255, 255, 0, 1);
  }
  audio_driver_SetEngineTwoPlayer(0, 255, 255, 0, 2); // no third player
  audio_driver_Update();
  race_State.twoPlayer = 0;
  uint32_t level[2] = {0, 0};
  for (const auto& c : fake_server::Commands(SND_CMD_CHANGE))
    for (size_t d = 0; d < 2; ++d)
      if (Word(c.args, 0) == Word(drones[d].args, 0) && Word(c.args, 1) == Word(drones[d].args, 1))
        level[d] = Word(c.args, 3);
  EXPECT_EQ(level[0], 8159u);
  EXPECT_NEAR(static_cast<double>(level[1]), 16383.0 * (85.0 / 255) * (254.0 / 255) * 0.5, 1.0);
  audio_driver_StopDroneEngines();
}
} // namespace
