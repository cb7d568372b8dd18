// Pause hooks: by mode, what pausing, resuming and the exit question do to the streams, the
// sound, the pads' configurations and the game clock; the pause-allowed flag and its memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "boat/engine/padio.h"
#include "boat/game/audiodrv.h"
#include "boat/game/gameloop.h"
#include "boat/game/pausehooks.h"
#include "tests/support/boat/standins_audio.h"
#include "boat/game/statemgr.h"
#include "car/frontend/pause.h"
#include "port/rpc_ee.h"
#include "tests/port/rpc/fake_server.h"
#include "tools/mkzelvodata/soundcontent.h"

namespace
{
constexpr uint32_t VOICE_PAUSE = 0x80030024, VOICE_RESUME = 0x80030025;
constexpr uint32_t MUSIC_PAUSE = 0x8003000f, MUSIC_RESUME = 0x80030010;
constexpr uint32_t MUTE = 0x80030009, UNMUTE = 0x8003000a;
constexpr int RACE_CONFIG = 3, MENU_CONFIG = 10;

size_t Sent(uint32_t word)
{
  return fake_server::Commands(word).size();
}

class PauseHooks : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fake_server::Start();
    eeRpcInit(0);
    fake_server::ClearLog();
    gameloop_PauseFlags[GAMELOOP_PAUSED] = gameloop_PauseFlags[GAMELOOP_FROZEN] = 0;
    padio_Reset();
    padio_SetPadConfig(0, RACE_CONFIG);
    padio_SetPadConfig(1, RACE_CONFIG);
    padio_UseRaceConfig();
  }
};

TEST_F(PauseHooks, PausingActsOnlyInAttractRaceAndHighScores)
{
  struct Case
  {
    int32_t mode;
    bool acts;
  };
  const Case cases[] = {{STATEMGR_FRONTEND, false}, {LINK_BOOTUP, false},
                        {STATEMGR_GAMESEED, false}, {STATEMGR_ATTRACT, true},
                        {STATEMGR_RACE, true},      {STATEMGR_HISCORE, true}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.mode);
    SetUp();
    statemgr_GameState = c.mode;
    pause_OnPause(1);
    EXPECT_EQ(Sent(VOICE_PAUSE), c.acts ? 1u : 0u);
    EXPECT_EQ(Sent(MUSIC_PAUSE), c.acts ? 1u : 0u);
    EXPECT_EQ(padio_GetActiveConfig(0), c.acts ? MENU_CONFIG : RACE_CONFIG);
    EXPECT_EQ(padio_GetActiveConfig(1), c.acts ? MENU_CONFIG : RACE_CONFIG);
  }
}

TEST_F(PauseHooks, ResumingGivesTheRaceItsPadsBackAndLeavesMenusAlone)
{
  struct Case
  {
    int32_t mode;
    int config;
  };
  for (const Case& c : {Case{STATEMGR_RACE, RACE_CONFIG}, Case{STATEMGR_ATTRACT, MENU_CONFIG},
                        Case{STATEMGR_HISCORE, MENU_CONFIG}})
  {
    SCOPED_TRACE(c.mode);
    SetUp();
    statemgr_GameState = c.mode;
    pause_OnPause(1);
    pause_OnPause(0);
    EXPECT_EQ(Sent(MUSIC_RESUME), 1u);
    EXPECT_EQ(Sent(VOICE_RESUME), 1u);
    EXPECT_EQ(padio_GetActiveConfig(0), c.config);
  }
}

TEST_F(PauseHooks, ExitQuestionFreezesTheClockAndKeepMutedLeavesTheSoundOff)
{
  statemgr_GameState = STATEMGR_RACE;
  gameloop_ResetFrameCounter();
  pause_OnExitConfirm(1, 0);
  EXPECT_EQ(Sent(MUTE), 1u);
  EXPECT_EQ(Sent(MUSIC_PAUSE), 1u);
  EXPECT_TRUE(pause_IsFrozen());
  EXPECT_EQ(padio_GetActiveConfig(0), MENU_CONFIG);
  gameloop_AdvanceFrame(1);
  EXPECT_EQ(gameloop_FrameCounter, 1u); // frozen: the clock stands

  pause_OnPause(0); // a resume while frozen does nothing
  EXPECT_EQ(Sent(MUSIC_RESUME), 0u);
  EXPECT_EQ(Sent(VOICE_RESUME), 0u);

  pause_OnExitConfirm(0, 1); // the race is being left: the sound stays off
  EXPECT_EQ(Sent(UNMUTE), 0u);
  EXPECT_EQ(Sent(MUSIC_RESUME), 1u);
  EXPECT_FALSE(pause_IsFrozen());
  EXPECT_EQ(padio_GetActiveConfig(0), RACE_CONFIG);
  gameloop_AdvanceFrame(1);
  EXPECT_EQ(gameloop_FrameCounter, 2u);

  pause_OnExitConfirm(1, 0);
  pause_OnExitConfirm(0, 0);
  EXPECT_EQ(Sent(UNMUTE), 1u);
}

TEST_F(PauseHooks, AllowRemembersTheValueBeforeIt)
{
  pause_Allow(1);
  pause_Allow(0); // a selection screen waits for a choice
  EXPECT_EQ(pause_IsAllowed(), 0);
  pause_RestoreAllow();
  EXPECT_EQ(pause_IsAllowed(), 1);
  pause_SetPaused(1);
  EXPECT_TRUE(pause_IsPaused());
  EXPECT_EQ(gameloop_PauseFlags[GAMELOOP_PAUSED], 1u);
  pause_SetPaused(0);
}
} // namespace

// Only the pause bank's four sounds with pause versions play while the game is paused: each of
// the overlay's sounds, through every generated call table, is one of them, and the overlay
// plays it at the title's options-sound level.
TEST(PauseHooksSounds, TheOverlaysSoundsAreThePauseBanksAndSoundWhilePaused)
{
  const int sounds[] = {PAUSE_SOUND_OPEN, PAUSE_SOUND_SELECT, PAUSE_SOUND_BACK, PAUSE_SOUND_CURSOR};
  std::vector<uint32_t> heard;
  for (int sound : sounds)
  {
    const int id = pause_SoundGameId(sound);
    ASSERT_GE(id, 0) << sound;
    for (int bank : zelvosound::Banks())
    {
      const uint32_t word = zelvosound::CallWord(bank, static_cast<uint32_t>(id));
      uint32_t played = 0;
      EXPECT_EQ(word >> 16, AUDIO_PAUSE_BANK) << sound << " in bank " << bank << "'s table";
      EXPECT_TRUE(audio_driver_PauseSubstitute(word, true, &played))
          << sound << " in bank " << bank << "'s table is dropped while paused";
      if (bank == zelvosound::Banks().front())
        heard.push_back(played);
    }
  }
  // Four different sounds, the opening one the title's options sound (bank 41's 16, heard as 25).
  EXPECT_EQ(heard.front(), AUDIO_PAUSE_BANK << 16 | 25u);
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(std::unique(heard.begin(), heard.end()), heard.end());
  EXPECT_EQ(pause_SoundGameId(-1), -1);
  EXPECT_EQ(pause_SoundGameId(4), -1);

  standin_audio::Reset();
  pause_PlaySound(PAUSE_SOUND_OPEN);
  pause_PlaySound(4);
  EXPECT_EQ(standin_audio::Log(), std::vector<std::string>{"audio_Call 72 255 155 5 110"});
}
