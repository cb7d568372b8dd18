// menu_test.cpp -- the front-end menus' navigation: wrap and locks on the track and boat
// screens, the main menu's two-player item with one pad, stick auto-repeat against the D-pad,
// the name call after a confirmation, the two-player flag, the volume screen's sliders and its
// back-out, the paused front end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/padio.h"
#include "boat/engine/track.h"
#include "boat/game/audiodrv.h"
#include "boat/game/controls.h"
#include "boat/game/gameloop.h"
#include "boat/game/menu.h"
#include "boat/game/settings.h"
#include "tests/support/boat/standins_audio.h"
#include "boat/game/statemgr.h"
#include "tests/boat/game/menu_driver_fake.h"

namespace
{
bool Has(const std::vector<std::string>& log, const std::string& line)
{
  return std::find(log.begin(), log.end(), line) != log.end();
}

int Count(const std::vector<std::string>& log, const std::string& line)
{
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

const std::string MOVE = "audio_Call 359 150 200 15 103";

class Menu : public testing::Test
{
protected:
  void SetUp() override
  {
    standin_audio::Reset();
    menu_driver_fake::Reset();
    padio_Reset();
    gameloop_PauseFlags[0] = gameloop_PauseFlags[1] = 0;
    menu_TwoPlayer = 0;
    statemgr_Vars.choosingPlayer = 0;
    for (TrackProgress& p : track_Progress)
      p = TrackProgress{};
    Pads(1);
    Stick(0, 0.5f);
    Stick(1, 0.5f);
    menu_Init();
  }

  static void Pads(int n)
  {
    padio_Pads[0].connected = n >= 1;
    padio_Pads[1].connected = n >= 2;
  }
  static void Stick(int player, float x) { padio_Pads[player].steering = x; }
  static void AllFlags(int set)
  {
    for (uint32_t& g : track_Progress[set].groups)
      g = 1;
  }

  // One update with these game buttons newly pressed by the player.
  static void Update(uint32_t pressed = 0, int player = 0)
  {
    controls_Latched[player].pressed = pressed;
    menu_Update(0.5f);
    controls_Latched[player].pressed = 0;
  }

  // The selection screens' tables without their scenes (entering them is menu_select_test's).
  static void Tracks()
  {
    menu_InitTrackEntries();
    menu_State.active = 1;
    menu_State.context = 7;
    menu_ResetScreenState();
    menu_SelectDefault(0);
    menu_SetScreen(MENU_SCREEN_TRACKS);
  }
  static void Boats()
  {
    statemgr_Vars.choosingPlayer = 0;
    menu_InitBoatEntries();
    menu_State.active = 1;
    menu_State.context = 7;
    menu_ResetScreenState();
    menu_SelectDefault(2);
    menu_SetScreen(MENU_SCREEN_BOATS);
  }
  static void MainMenu()
  {
    menu_InitMainItems();
    menu_State.active = 1;
    menu_State.inputEnabled = 1;
    menu_State.mainGroup = 1;
    menu_SetScreen(MENU_SCREEN_MAIN);
  }
  static void Volume(int music, int effects)
  {
    audio_driver_SetMusicVolume(music);
    audio_driver_SetEffectsVolume(effects);
    menu_InitVolumeItems();
    menu_State.active = 1;
    menu_State.inputEnabled = 1;
    menu_State.volumeAtEntry[0] = menu_Sliders[0].value;
    menu_State.volumeAtEntry[1] = menu_Sliders[1].value;
    menu_SetScreen(MENU_SCREEN_VOLUME);
  }
  static int SelectedTrackEntries()
  {
    int n = 0;
    for (const TrackSelectEntry& e : menu_TrackEntries)
      n += e.selected;
    return n;
  }
};

// From an entry, one press: the entry highlighted after it and whether the move sound played.
TEST_F(Menu, TrackAndBoatNavigationWrapsAndStopsAtLocks)
{
  struct Case
  {
    bool boats;
    bool flags;
    int from;
    uint32_t press;
    int to;
  };
  const Case cases[] = {
      {false, false, 4, CONTROLS_LEFT, 4},  // entry 3 locked: no move, no sound
      {false, false, 4, CONTROLS_RIGHT, 5}, //
      {false, false, 6, CONTROLS_RIGHT, 6}, // entry 7 locked
      {false, true, 0, CONTROLS_LEFT, 11},  // wraps 0 -> 11
      {false, true, 11, CONTROLS_RIGHT, 0}, // and 11 -> 0
      {false, true, 5, CONTROLS_UP, 5},     // up and down do not move the track highlight
      {true, false, 3, CONTROLS_LEFT, 3},   // boat entry 2 locked
      {true, false, 5, CONTROLS_RIGHT, 5},  // boat entry 6 locked
      {true, true, 0, CONTROLS_LEFT, 12},   // wraps 0 -> 12
      {true, true, 12, CONTROLS_RIGHT, 0},  // and 12 -> 0
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << (c.boats ? "boat" : "track") << " from " << c.from
                                    << (c.flags ? " all flags" : " no flags"));
    for (TrackProgress& p : track_Progress)
      p = TrackProgress{};
    if (c.flags)
      AllFlags(0);
    c.boats ? Boats() : Tracks();
    if (c.boats)
    {
      menu_State.currentBoat->selected = 0;
      menu_State.currentBoat = &menu_BoatEntries[c.from];
      menu_State.currentBoat->selected = 1;
    }
    else
    {
      menu_State.currentTrack->selected = 0;
      menu_State.currentTrack = &menu_TrackEntries[c.from];
      menu_State.currentTrack->selected = 1;
    }
    standin_audio::Log().clear();
    Update(c.press);
    const int at = c.boats ? menu_State.currentBoat->index : menu_State.currentTrack->index;
    EXPECT_EQ(at, c.to);
    EXPECT_EQ(Has(standin_audio::Log(), MOVE), c.to != c.from);
    if (!c.boats)
    {
      EXPECT_EQ(SelectedTrackEntries(), 1);
    }
  }
}

TEST_F(Menu, WithNoGroupFlagsOnlyTheMiddleTracksAreVisited)
{
  Tracks();
  std::vector<int> seen;
  for (int i = 0; i < 30; ++i)
  {
    Update(i % 3 == 0 ? CONTROLS_LEFT : CONTROLS_RIGHT);
    seen.push_back(menu_State.currentTrack->index);
  }
  for (int index : seen)
    EXPECT_TRUE(index >= 4 && index <= 6) << index;
  EXPECT_NE(std::find(seen.begin(), seen.end(), 6), seen.end());
}

TEST_F(Menu, TheTwoPlayerProgressSetUnlocksInATwoPlayerGame)
{
  AllFlags(1);
  Tracks();
  menu_State.currentTrack = &menu_TrackEntries[4];
  Update(CONTROLS_LEFT);
  EXPECT_EQ(menu_State.currentTrack->index, 4) << "one player: the one-player set's flags";
  menu_TwoPlayer = 1;
  Tracks();
  Update(CONTROLS_LEFT);
  EXPECT_EQ(menu_State.currentTrack->index, 3);
  // In a two-player game the second pad moves the track highlight too.
  Update(CONTROLS_LEFT, 1);
  EXPECT_EQ(menu_State.currentTrack->index, 2);
}

// The main menu: with one pad the two-player item is disabled and skipped; no wrap.
TEST_F(Menu, MainMenuSkipsTheTwoPlayerItemWithOnePad)
{
  struct Case
  {
    int pads;
    uint32_t from;
    uint32_t press;
    uint32_t to;
    int group;
  };
  const Case cases[] = {
      {1, 1, CONTROLS_RIGHT, 3, 2}, // over the disabled item
      {1, 3, CONTROLS_LEFT, 1, 1},  // and back
      {1, 1, CONTROLS_LEFT, 0, 0},  //
      {1, 0, CONTROLS_LEFT, 0, 0},  // no wrap
      {1, 3, CONTROLS_RIGHT, 3, 2}, // no wrap
      {2, 1, CONTROLS_RIGHT, 2, 1}, // two pads: the item can be highlighted
      {2, 3, CONTROLS_LEFT, 2, 1},  //
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.pads << " pads, from " << c.from);
    Pads(c.pads);
    MainMenu();
    menu_State.currentMainItem->selected = 0;
    menu_State.currentMainItem = &menu_MainItems[c.from];
    menu_State.currentMainItem->selected = 1;
    menu_State.mainGroup = c.from == 0 ? 0 : (c.from == 3 ? 2 : 1);
    standin_audio::Log().clear();
    Update(c.press);
    EXPECT_EQ(menu_State.currentMainItem->value, c.to);
    EXPECT_EQ(menu_State.mainGroup, c.group);
    EXPECT_EQ(Has(standin_audio::Log(), MOVE), c.to != c.from);
    EXPECT_EQ(menu_MainItems[MENU_ITEM_TWO_PLAYERS].enabled, c.pads >= 2 ? 1u : 0u);
  }
}

TEST_F(Menu, UnpluggingTheSecondPadMovesTheHighlightToOnePlayer)
{
  Pads(2);
  MainMenu();
  Update(CONTROLS_RIGHT);
  ASSERT_EQ(menu_GetSelection(), 2);
  Pads(1);
  menu_SetInputEnabled(0); // also while input is off
  Update();
  EXPECT_EQ(menu_GetSelection(), 1);
  EXPECT_EQ(menu_MainItems[MENU_ITEM_TWO_PLAYERS].selected, 0u);
  EXPECT_EQ(menu_MainItems[MENU_ITEM_ONE_PLAYER].selected, 1u);
}

TEST_F(Menu, OnlyTheMainMenuConfirmationWritesTheTwoPlayerFlag)
{
  Pads(2);
  MainMenu();
  Update(CONTROLS_RIGHT);
  controls_Latched[0].pressed = 0x2;
  const int chosen = menu_CheckConfirm(0);
  controls_Latched[0].pressed = 0;
  ASSERT_EQ(chosen, 2);
  menu_Confirm(chosen);
  EXPECT_EQ(menu_TwoPlayer, 1);
  EXPECT_EQ(game_TwoPlayer, 1) << "one word under both names";
  // Confirming a track or the high scores leaves it alone; one player after two clears it.
  Tracks();
  menu_Confirm(10);
  EXPECT_EQ(menu_TwoPlayer, 1);
  MainMenu();
  menu_Confirm(1);
  EXPECT_EQ(menu_TwoPlayer, 0);
  menu_State.currentMainItem = &menu_MainItems[MENU_ITEM_HISCORES];
  menu_Confirm(0);
  EXPECT_EQ(menu_TwoPlayer, 0);
}

// A held stick moves once, then every 7 updates; the D-pad moves once per press.
TEST_F(Menu, HeldStickRepeatsEverySevenUpdatesTheDpadOncePerPress)
{
  AllFlags(0);
  Tracks();
  std::vector<int> movedAt;
  Stick(0, 1.0f);
  for (int i = 0; i < 22; ++i)
  {
    const int before = menu_State.currentTrack->index;
    Update();
    if (menu_State.currentTrack->index != before)
      movedAt.push_back(i);
  }
  EXPECT_EQ(movedAt, (std::vector<int>{0, 7, 14, 21}));
  // Released: the counter keeps its remainder, so a new push waits for it.
  Stick(0, 0.5f);
  Update();
  Stick(0, 0.0f);
  const int before = menu_State.currentTrack->index;
  int waited = 0;
  while (menu_State.currentTrack->index == before && waited < 10)
  {
    Update();
    ++waited;
  }
  EXPECT_EQ(waited, 7);
  // The D-pad: a press is one move, holding it (no new press) is none.
  Stick(0, 0.5f);
  const int at = menu_State.currentTrack->index;
  Update(CONTROLS_RIGHT);
  for (int i = 0; i < 10; ++i)
    Update();
  EXPECT_EQ(menu_State.currentTrack->index, (at + 1) % MENU_TRACK_ENTRIES);
}

TEST_F(Menu, ConfirmedTrackIsNamedEightUpdatesAfterTheConfirmSound)
{
  Tracks();
  standin_audio::Log().clear();
  menu_Confirm(1); // track 1 is entry 5
  EXPECT_EQ(menu_State.currentTrack, &menu_TrackEntries[5]);
  EXPECT_EQ(standin_audio::Log().front(), "audio_Call 360 255 127 14 104");
  EXPECT_TRUE(Has(standin_audio::Log(), "audio_FadeOutId 370 0.55"));
  const std::string name = "audio_Call 361 185 0 14 104";
  for (int i = 1; i <= 8; ++i)
  {
    EXPECT_FALSE(Has(standin_audio::Log(), name)) << "update " << i;
    Update();
  }
  EXPECT_EQ(Count(standin_audio::Log(), name), 1);
  for (int i = 0; i < 10; ++i)
    Update();
  EXPECT_EQ(Count(standin_audio::Log(), name), 1);
  // An id no entry holds clears the highlight's flag and changes nothing else.
  menu_Confirm(9);
  EXPECT_EQ(menu_State.currentTrack, &menu_TrackEntries[5]);
  EXPECT_EQ(SelectedTrackEntries(), 0);
  menu_Confirm(-1);
  EXPECT_EQ(menu_State.currentTrack, &menu_TrackEntries[5]) << "-1 marks an empty slot, no track";
}

TEST_F(Menu, GroupThreeStartsItsLoopOnceAndFadesItOnLeaving)
{
  AllFlags(0);
  Tracks();
  menu_State.currentTrack = &menu_TrackEntries[6];
  standin_audio::Log().clear();
  Update(CONTROLS_RIGHT); // group 2 -> 3
  EXPECT_TRUE(Has(standin_audio::Log(), "audio_Call 452 200 50 14 104"));
  EXPECT_TRUE(Has(standin_audio::Log(), "audio_Call 450 150 0 14 104"));
  standin_audio::Log().clear();
  Update(CONTROLS_RIGHT); // 3 -> 3
  EXPECT_FALSE(Has(standin_audio::Log(), "audio_Call 452 200 50 14 104"));
  Update(CONTROLS_LEFT);
  Update(CONTROLS_LEFT); // back to group 2
  EXPECT_TRUE(Has(standin_audio::Log(), "audio_FadeOutId 452 0.40"));
}

TEST_F(Menu, PausedFrontEndNeitherMovesNorConfirms)
{
  AllFlags(0);
  Tracks();
  gameloop_PauseFlags[GAMELOOP_PAUSED] = 1;
  Stick(0, 1.0f);
  Update(CONTROLS_RIGHT | 0x2);
  EXPECT_EQ(menu_State.currentTrack->index, 4);
  controls_Latched[0].pressed = 0x12;
  EXPECT_EQ(menu_CheckConfirm(0), -1);
  controls_Latched[0].pressed = 0;
  gameloop_PauseFlags[GAMELOOP_PAUSED] = 0;
  Update();
  EXPECT_EQ(menu_State.currentTrack->index, 5) << "the stick counts once the pause ends";
}

TEST_F(Menu, VolumeSlidersSetTheDriverAndBackRestoresTheEntryVolumes)
{
  Volume(128, 200);
  EXPECT_FLOAT_EQ(menu_Sliders[0].value, 128.0f / 255.0f);
  // Music: one step a press.
  for (int i = 0; i < 5; ++i)
    Update(CONTROLS_RIGHT);
  EXPECT_NEAR(menu_Sliders[0].value, 128.0f / 255.0f + 0.1f, 1e-5f);
  EXPECT_EQ(audio_driver_GetMusicVolume(), static_cast<int>(1.0f + 254.0f * menu_Sliders[0].value));
  // Down to effects: the stream stops, the slider moves with the move sound.
  standin_audio::Log().clear();
  Update(CONTROLS_DOWN);
  EXPECT_EQ(menu_State.currentVolumeItem->index, 1u);
  EXPECT_TRUE(Has(standin_audio::Log(), "audio_driver_StopStreamVoice"));
  standin_audio::Log().clear();
  for (int i = 0; i < 60; ++i)
    Update(CONTROLS_LEFT);
  EXPECT_EQ(menu_Sliders[1].value, 0.0f);
  EXPECT_EQ(audio_driver_GetEffectsVolume(), 1) << "the screen never sets 0";
  EXPECT_LT(Count(standin_audio::Log(), MOVE), 60) << "no sound for a step against the end";
  // Back: both volumes as at entry, the test stream stopped.
  standin_audio::Log().clear();
  menu_RestoreVolumes();
  EXPECT_FLOAT_EQ(menu_Sliders[0].value, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(menu_Sliders[1].value, 200.0f / 255.0f);
  EXPECT_EQ(audio_driver_GetMusicVolume(), 128);
  EXPECT_EQ(audio_driver_GetEffectsVolume(), 200);
  EXPECT_TRUE(Has(standin_audio::Log(), "audio_driver_StopStreamVoice"));
}

TEST_F(Menu, RestoringTheLowestVolumesNeverGivesZero)
{
  for (int v : {1, 2, 3, 127, 254, 255})
  {
    Volume(v, v);
    Update(CONTROLS_RIGHT);
    menu_RestoreVolumes();
    EXPECT_EQ(audio_driver_GetMusicVolume(), v);
    EXPECT_EQ(audio_driver_GetEffectsVolume(), v);
  }
}

TEST_F(Menu, VolumeScreenMovesWithoutWrapAndDoneConfirms)
{
  Volume(255, 255);
  controls_Latched[0].pressed = 0x2;
  EXPECT_EQ(menu_CheckConfirm(0), -1) << "music highlighted";
  controls_Latched[0].pressed = 0;
  Update(CONTROLS_UP);
  EXPECT_EQ(menu_State.currentVolumeItem->index, 0u);
  Update(CONTROLS_DOWN);
  standin_audio::Log().clear();
  Update(CONTROLS_DOWN);
  EXPECT_TRUE(Has(standin_audio::Log(), "audio_driver_StopAll"));
  Update(CONTROLS_DOWN);
  EXPECT_EQ(menu_State.currentVolumeItem->index, 2u);
  controls_Latched[0].pressed = 0x10;
  EXPECT_EQ(menu_CheckConfirm(0), 2);
  controls_Latched[0].pressed = 0;
  standin_audio::Log().clear();
  Update(CONTROLS_UP);
  Update(CONTROLS_UP);
  EXPECT_TRUE(Has(standin_audio::Log(), "audio_Call 350 255 255 0 127")) << "back on music";
}

TEST_F(Menu, InactiveMenusAnswerAsNotActive)
{
  EXPECT_EQ(menu_GetScreen(), 0);
  EXPECT_EQ(menu_GetSelection(), -1);
  EXPECT_EQ(menu_SelectDefault(0), 0);
  controls_Latched[0].pressed = 0x2;
  EXPECT_EQ(menu_CheckConfirm(0), -1);
  controls_Latched[0].pressed = 0;
  const uint32_t frames = menu_State.frameCount;
  Update();
  EXPECT_EQ(menu_State.frameCount, frames + 1) << "the tail still runs";
}

TEST_F(Menu, ExitSceneStopsTheFrontEndSounds)
{
  Boats();
  standin_audio::Log().clear();
  menu_ExitScene();
  EXPECT_EQ(menu_GetScreen(), 0);
  for (int id : {359, 379, 350, 18, 452, 450, 451, 449, 360, 370})
    EXPECT_TRUE(Has(standin_audio::Log(), "audio_StopId " + std::to_string(id))) << id;
}

TEST_F(Menu, TimeTextHoldsDidNotFinish)
{
  struct Case
  {
    float seconds;
    const char* text;
  };
  const Case cases[] = {{0.0f, "DID NOT FINISH"},
                        {-1.0f, "DID NOT FINISH"},
                        {61.25f, "01:01.25"},
                        {5999.99f, "99:59.99"},
                        {6000.0f, "99:00.00"},
                        {59.999f, "00:59.99"},
                        // Huge: its minutes' product rounds 2^32 past it; the seconds are exact.
                        {3.78352037e25f, "99:48.00"}};
  for (const Case& c : cases)
  {
    char text[MENU_TIME_TEXT_BYTES];
    menu_FormatTime(c.seconds, text);
    EXPECT_STREQ(text, c.text) << c.seconds;
  }
}
} // namespace
