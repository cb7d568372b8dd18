// menu.cpp -- the front end's menus: state, navigation with its sounds and locks, confirmations,
// the two-player flag, the update and draw dispatch, leaving the boat scene.
#include "boat/game/menu.h"

#include <cmath>
#include <cstdio>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/padio.h"
#include "boat/engine/sim.h"
#include "boat/engine/text.h"
#include "boat/game/audiodrv.h"
#include "boat/game/controls.h"
#include "boat/game/gameloop.h"
#include "boat/game/llstream.h"
#include "boat/game/audio.h"
#include "boat/game/statemgr.h"
#include "car/portglue/loadscr.h"
#include "car/portglue/screensize.h"
#include "port/ps2LoadEffect.h"

// Runs the front end's menu screens: it reads the pads, moves the highlight, plays the sounds and
// picks the drawing routine for the current screen. menu_Update sends the frame to the updater of
// the current screen and then advances the shared blink and the delayed name call, while menu_Draw
// makes the same choice for drawing. A caller polls menu_CheckConfirm for a chosen value and hands
// it to menu_Confirm, which marks the entry and queues its sound. Everything hangs on menu_State,
// whose active flag makes most entry points do nothing or return a neutral value while it is 0.
MenuState menu_State;
// UpdateTracks uses an entry's index field as its subscript here, so the two must agree; the same
// holds for the boats below.
TrackSelectEntry menu_TrackEntries[MENU_TRACK_ENTRIES];
BoatSelectEntry menu_BoatEntries[MENU_BOAT_ENTRIES];
MainMenuItem menu_MainItems[MENU_MAIN_ITEMS];
VolumeItem menu_VolumeItems[MENU_VOLUME_ITEMS];
MenuSlider menu_Sliders[MENU_SLIDERS];

// The alias attribute below needs its target defined in this same translation unit.
int32_t menu_TwoPlayer;
// The engine and the simulation read the same word by this name.
extern int32_t game_TwoPlayer __attribute__((alias("menu_TwoPlayer")));

namespace
{
MenuState& S = menu_State;

// Two button bits; a press of either one confirms.
constexpr uint32_t CONFIRM_BUTTONS = 0x12;
constexpr uint32_t DIRECTION_BUTTONS[4] = {CONTROLS_LEFT, CONTROLS_RIGHT, CONTROLS_UP,
                                           CONTROLS_DOWN};
constexpr int STICK_REPEAT = 6;
constexpr uint32_t NAME_CALL_AT = 9;

// Game sound ids.
constexpr int SOUND_TRACK_PROMPT = 370;
constexpr int SOUND_BOAT_PROMPT = 357;
constexpr int SOUND_MOVE = 359;
constexpr int SOUND_CONFIRM = 360;
constexpr int SOUND_TEST_STREAM = 350;
constexpr int SOUND_TRACK_LOOP = 452; // hardest track group's loop and its call
constexpr int SOUND_TRACK_CALL = 450;
constexpr int SOUND_BOAT_LOOP = 451; // class-2 boats' loop and call
constexpr int SOUND_BOAT_CALL = 449;
constexpr int EXIT_SOUNDS[] = {359, 379, 350, 18, 359, 452, 450, 451, 449, 360, 370};

constexpr int TRACK_LOOP_GROUP = 3;
constexpr int BOAT_LOOP_CLASS = 2;
constexpr float SLIDER_STEP = 0.02f;

// The loading screen of the current enter operation.
struct Loading
{
  bool up;
  // Tells whether level holds a saved value, since 0 is itself a valid fade level.
  bool levelSaved;
  int level;
};
Loading s_loading;

int LocalPlayers()
{
  return menu_TwoPlayer ? 2 : 1;
}

uint32_t Pressed(int player)
{
  return controls_GetPressed(0xffffffffu, player);
}

// previous / next on one player's pad: -1, +1 or 0.
int Step(int player, int previous, int next)
{
  // The previous direction is asked first and wins when both are pressed.
  if (menu_DirectionPressed(player, previous))
    return -1;
  if (menu_DirectionPressed(player, next))
    return 1;
  return 0;
}

// Entering the loop group starts (or brings back) its loop and, unless it or the prompt is
// already playing, its call; leaving it fades the loop out.
void GroupSounds(bool wasIn, bool isIn, int loop, int call)
{
  if (isIn && !wasIn)
  {
    if (audio_IsIdPlaying(loop))
      audio_FadeId(loop, 200, 0.15f);
    else
      audio_Call(loop, 200, 50, 14, 104);
    if (!audio_IsIdPlaying(call) && !audio_IsIdPlaying(SOUND_TRACK_PROMPT))
      audio_Call(call, 150, 0, 14, 104);
  }
  else if (wasIn && !isIn)
    audio_FadeOutId(loop, 0.4f);
}

void UpdateTracks()
{
  TrackSelectEntry* old = S.currentTrack;
  if (!old)
    return;
  int index = old->index;
  bool moved = false;
  for (int p = 0; p < LocalPlayers(); ++p)
    if (const int step = Step(p, MENU_LEFT, MENU_RIGHT))
    {
      // Adding the entry count keeps the left side from going negative, so a step left from entry
      // 0 lands on the last one. Both players step from old->index, so two presses in one update
      // do not add up: the later player's step counts.
      index = (old->index + step + MENU_TRACK_ENTRIES) % MENU_TRACK_ENTRIES;
      moved = true;
    }
  TrackSelectEntry* next = &menu_TrackEntries[index];
  // A locked neighbour blocks the move; it is not skipped.
  if (!moved || !next->unlocked)
    return;
  old->selected = 0;
  next->selected = 1;
  S.currentTrack = next;
  menu_MoveFeedback();
  // Together with the blink set by menu_MoveFeedback, this holds the highlight on until the count
  // next reaches 3.
  S.frameCount = 0;
  GroupSounds(old->group == TRACK_LOOP_GROUP, next->group == TRACK_LOOP_GROUP, SOUND_TRACK_LOOP,
              SOUND_TRACK_CALL);
}

void UpdateBoats()
{
  BoatSelectEntry* old = S.currentBoat;
  if (!old)
    return;
  // The boat that was current gets 1 here and the one current at the end gets 0. After a move the
  // old boat is therefore left at 1, and without a move the same boat goes back to 0.
  menu_FreezeBoat(old, 1);
  const int step = Step(statemgr_Vars.choosingPlayer, MENU_LEFT, MENU_RIGHT);
  BoatSelectEntry* next =
      &menu_BoatEntries[(old->index + step + MENU_BOAT_ENTRIES) % MENU_BOAT_ENTRIES];
  // With no step, next is the old entry itself, so the step has to be tested as well as the lock.
  if (step && next->unlocked)
  {
    old->selected = 0;
    next->selected = 1;
    S.currentBoat = next;
    menu_MoveFeedback();
    S.frameCount = 0;
    GroupSounds(old->group == BOAT_LOOP_CLASS, next->group == BOAT_LOOP_CLASS, SOUND_BOAT_LOOP,
                SOUND_BOAT_CALL);
  }
  menu_FreezeBoat(S.currentBoat, 0);
}

int MainGroupOf(uint32_t value)
{
  return value == MENU_ITEM_HISCORES ? 0 : (value == MENU_ITEM_OPTIONS ? 2 : 1);
}

void HighlightMain(MainMenuItem* item)
{
  // The old mark is cleared before the new one is set, so passing the item that is already current
  // leaves it selected.
  if (S.currentMainItem)
    S.currentMainItem->selected = 0;
  item->selected = 1;
  S.currentMainItem = item;
}

void UpdateMainMenu()
{
  // This comes before the input check, so losing the second pad moves the highlight off the
  // two-player item even while input is disabled. mainGroup needs no change, as both player items
  // belong to group 1.
  MainMenuItem& two = menu_MainItems[MENU_ITEM_TWO_PLAYERS];
  two.enabled = padio_CountPads() >= 2 ? 1 : 0;
  if (!two.enabled && S.currentMainItem == &two)
    HighlightMain(&menu_MainItems[MENU_ITEM_ONE_PLAYER]);
  if (!S.inputEnabled || !S.currentMainItem)
    return;
  const uint32_t value = S.currentMainItem->value;
  const int step = Step(0, MENU_LEFT, MENU_RIGHT);
  // This menu stops at its ends, where the track and boat lists wrap around.
  if ((step < 0 && value == 0) || (step > 0 && value == MENU_MAIN_ITEMS - 1) || step == 0)
    return;
  uint32_t target = value + static_cast<uint32_t>(step);
  // A disabled item is jumped over: a step right goes on to the options, a step left to one
  // player.
  if (!menu_MainItems[target].enabled)
    target = step > 0 ? MENU_ITEM_OPTIONS : MENU_ITEM_ONE_PLAYER;
  HighlightMain(&menu_MainItems[target]);
  S.mainGroup = MainGroupOf(target);
  menu_MoveFeedback();
}

// One press of LEFT or RIGHT on pad 0 steps a slider; true when it moved by a whole step.
bool SliderStep(MenuSlider& slider, float step)
{
  if (menu_InputLocked())
    return false;
  const uint32_t pressed = Pressed(0);
  if (pressed & CONTROLS_LEFT)
  {
    // A step that would cross the end snaps to it and returns false. From 0.01 with a step of 0.02
    // the value becomes 0, and the effects slider plays no sound.
    if (slider.value - step < 0.0f)
    {
      slider.value = 0.0f;
      return false;
    }
    slider.value -= step;
    return true;
  }
  if (pressed & CONTROLS_RIGHT)
  {
    if (slider.value + step > 1.0f)
    {
      slider.value = 1.0f;
      return false;
    }
    slider.value += step;
    return true;
  }
  return false;
}

int VolumeOf(float value)
{
  // Maps 0.0 to 1, 0.5 to 128 and 1.0 to 255, so a slider at its lowest still gives 1.
  return static_cast<int>(1.0f + 254.0f * value);
}

void UpdateVolume()
{
  if (!S.inputEnabled || !S.currentVolumeItem)
    return;
  const uint32_t index = S.currentVolumeItem->index;
  const int step = Step(0, MENU_UP, MENU_DOWN);
  const bool moved = (step < 0 && index > 0) || (step > 0 && index < MENU_VOLUME_ITEMS - 1);
  if (moved)
  {
    S.currentVolumeItem->selected = 0;
    S.currentVolumeItem = &menu_VolumeItems[index + static_cast<uint32_t>(step)];
    S.currentVolumeItem->selected = 1;
  }
  // This switch runs on each update with input enabled, for the item that is current after a
  // possible move. The slider's volume is thus sent again even when it has not changed.
  switch (S.currentVolumeItem->index)
  {
  case MENU_VOLUME_MUSIC:
    SliderStep(menu_Sliders[0], SLIDER_STEP);
    audio_driver_SetMusicVolume(VolumeOf(menu_Sliders[0].value));
    break;
  case MENU_VOLUME_EFFECTS:
    if (SliderStep(menu_Sliders[1], SLIDER_STEP))
      audio_Call(SOUND_MOVE, 150, 200, 15, 103);
    audio_driver_StopStreamVoice();
    audio_driver_SetEffectsVolume(VolumeOf(menu_Sliders[1].value));
    break;
  default:
    break;
  }
  // From here on the code handles the arrival on a new item, not the slider.
  if (!moved)
    return;
  switch (S.currentVolumeItem->index)
  {
  case MENU_VOLUME_MUSIC:
    audio_Call(SOUND_TEST_STREAM, 255, 255, 0, 127);
    break;
  case MENU_VOLUME_EFFECTS:
    audio_driver_StopStreamVoice();
    break;
  default:
    audio_driver_StopAll();
    break;
  }
  menu_MoveFeedback();
  audio_driver_Update();
}

void UpdateTail()
{
  ++S.frameCount;
  // Flips at counts 3, 7, 11 and so on, once in four updates.
  if (S.frameCount % 4 == 3)
    S.blink = !S.blink;
  // 0 means no call is waiting. ConfirmEntry sets 1, and the eighth update after that reaches 9
  // and plays the name.
  if (S.pendingNameDelay && ++S.pendingNameDelay >= NAME_CALL_AT)
  {
    audio_Call(static_cast<int>(S.pendingNameSound), 185, 0, 14, 104);
    S.pendingNameDelay = 0;
    S.pendingNameSound = 0;
  }
}

template <typename Entry> Entry* FindById(Entry* entries, int count, int value)
{
  if (value < 0) // an empty slot holds -1
    return nullptr;
  // The first id slot of all entries is searched before the second, so a value present in both
  // slots resolves to slot 0. The slot found is kept in variant, which later picks the matching id
  // and name sound.
  for (int slot = 0; slot < 2; ++slot)
    for (int i = 0; i < count; ++i)
      if (entries[i].id[slot] == value)
      {
        entries[i].variant = static_cast<uint8_t>(slot);
        return &entries[i];
      }
  return nullptr;
}

// Makes the found entry current and queues its name call after the confirm sound.
template <typename Entry> void ConfirmEntry(Entry*& current, Entry* entries, int count, int value)
{
  if (current)
    current->selected = 0;
  Entry* found = FindById(entries, count, value);
  if (!found)
    return;
  current = found;
  // Confirming an entry also unlocks it, whatever its state was.
  found->unlocked = 1;
  found->selected = 1;
  audio_Call(SOUND_CONFIRM, 255, 127, 14, 104);
  audio_FadeOutId(SOUND_TRACK_PROMPT, 0.55f);
  S.pendingNameSound = found->nameSound[found->variant];
  S.pendingNameDelay = 1;
}
} // namespace

int menu_InputLocked()
{
  return gameloop_PauseFlags[GAMELOOP_PAUSED] != 0 || gameloop_PauseFlags[GAMELOOP_FROZEN] != 0;
}

int menu_StickPressed(int player, int dir)
{
  if (menu_InputLocked())
    return 0;
  // The analog reads below take only an axis, so the player is set beforehand. The value stays set
  // after the return.
  controls_CurrentPlayer = player;
  // Moves the 0 to 1 reading to -1 to 1. A reading of 0.25 gives -0.5 and counts as left, while
  // 0.75 gives 0.5 and does not yet count as right.
  const float x = 2.0f * (padio_GetAnalog(0) - 0.5f);
  const float y = 2.0f * (padio_GetAnalog(1) - 0.5f);
  bool pushed = false;
  switch (dir)
  {
  case MENU_LEFT:
    pushed = x <= -0.5f;
    break;
  case MENU_RIGHT:
    pushed = x > 0.5f;
    break;
  case MENU_UP:
    pushed = y <= -0.5f;
    break;
  case MENU_DOWN:
    pushed = y > 0.5f;
    break;
  default:
    break;
  }
  if (!pushed)
    return 0;
  // One counter serves all players and directions, and it runs down only on calls that find the
  // stick pushed. After a counted push the next six such calls return 0 and the seventh counts
  // again.
  if (S.stickRepeat > 0)
  {
    --S.stickRepeat;
    return 0;
  }
  S.stickRepeat = STICK_REPEAT;
  return 1;
}

int menu_ButtonPressed(int player, int dir)
{
  // The range check protects the table lookup below.
  if (menu_InputLocked() || dir < 0 || dir > 3)
    return 0;
  return (Pressed(player) & DIRECTION_BUTTONS[dir]) != 0;
}

int menu_DirectionPressed(int player, int dir)
{
  // Asking has a side effect, because the stick test may use up or restart the repeat count. A
  // second call for the same push can therefore give another answer. The buttons are read only
  // when the stick does not count.
  return menu_StickPressed(player, dir) || menu_ButtonPressed(player, dir);
}

void menu_MoveFeedback()
{
  S.blink = 1;
  audio_Call(SOUND_MOVE, 150, 200, 15, 103);
}

int menu_Init()
{
  S = MenuState{};
  s_loading = Loading{};
  menu_ResetScene();
  return 1;
}

void menu_ResetScreenState()
{
  S.screen = MENU_SCREEN_TRACKS;
  S.progress = 0.0f;
  S.inputEnabled = 1;
  S.blink = 1;
  S.frameCount = 0;
  S.pendingNameDelay = 0;
  S.pendingNameSound = 0;
  S.fireLevel = 0.0f;
}

void menu_BeginLoading()
{
  // The level is read before it is set to 0, so menu_EndLoading can put it back. Calling this
  // twice without menu_EndLoading between would lose the first saved level.
  s_loading.level = fade_GetLevel();
  s_loading.levelSaved = true;
  fade_SetLevel(0);
  loadEffectStart();
  loadscr_BeginGame();
  s_loading.up = true;
}

void menu_EndLoading()
{
  // Each part is undone only if it was begun, and the record is then cleared, so a call without a
  // matching menu_BeginLoading changes nothing on screen.
  if (s_loading.up)
    loadEffectStop();
  if (s_loading.levelSaved)
    fade_SetLevel(s_loading.level);
  s_loading = Loading{};
}

void menu_EnterFailed()
{
  // With active at 0, menu_Draw shows its error text. The stream is closed next, which resolves
  // textures still pending while the loading screen is up.
  S.active = 0;
  llClose();
  menu_EndLoading();
}

void menu_LeaveVolumeSelect() {}

void menu_SetScreen(int screen)
{
  if (!S.active)
    return;
  S.screen = screen;
  controls_SetVibration(0.0f);
  switch (screen)
  {
  case MENU_SCREEN_TRACKS:
    audio_Call(SOUND_TRACK_PROMPT, 185, 0, 7, 105);
    S.fireLevel = 0.0f;
    break;
  case MENU_SCREEN_BOATS:
    audio_Call(SOUND_BOAT_PROMPT, 185, 0, 7, 105);
    S.fireLevel = 0.0f;
    break;
  case MENU_SCREEN_TRACK_CHOSEN:
    // Once a choice is made the group's loop and call fade out; the boat case below does the same
    // with its own pair.
    audio_FadeOutId(SOUND_TRACK_LOOP, 0.6f);
    audio_FadeOutId(SOUND_TRACK_CALL, 0.6f);
    break;
  case MENU_SCREEN_BOAT_CHOSEN:
    audio_FadeOutId(SOUND_BOAT_LOOP, 0.6f);
    audio_FadeOutId(SOUND_BOAT_CALL, 0.6f);
    break;
  default:
    break;
  }
}

int menu_GetScreen()
{
  return S.active ? S.screen : 0;
}

void menu_SetInputEnabled(int on)
{
  S.inputEnabled = on;
}

int menu_SelectDefault(int which)
{
  if (!S.active)
    return 0;
  // Value 0 picks the track at position 4, 2 the boat at position 4, and 1 just clears the
  // progress. Other values change nothing and still return 1, as 0 is kept for an inactive menu.
  switch (which)
  {
  case 0:
    if (S.currentTrack)
      S.currentTrack->selected = 0;
    S.currentTrack = &menu_TrackEntries[4];
    S.currentTrack->selected = 1;
    break;
  case 1:
    S.progress = 0.0f;
    break;
  case 2:
    if (S.currentBoat)
      S.currentBoat->selected = 0;
    S.currentBoat = &menu_BoatEntries[4];
    S.currentBoat->selected = 1;
    menu_FreezeBoat(S.currentBoat, 0);
    break;
  default:
    break;
  }
  return 1;
}

int menu_GetSelection()
{
  if (!S.active)
    return -1;
  switch (S.screen)
  {
  case MENU_SCREEN_TRACKS:
  case MENU_SCREEN_TRACK_CHOSEN:
    // The mask keeps the subscript inside the two id slots.
    return S.currentTrack ? S.currentTrack->id[S.currentTrack->variant & 1] : -1;
  case MENU_SCREEN_BOATS:
  case MENU_SCREEN_BOAT_CHOSEN:
    return S.currentBoat ? S.currentBoat->id[S.currentBoat->variant & 1] : -1;
  case MENU_SCREEN_MAIN:
  case MENU_SCREEN_MAIN_CHOSEN:
    return S.currentMainItem ? static_cast<int>(S.currentMainItem->value) : -1;
  default:
    return -1;
  }
}

int menu_CheckConfirm(int player)
{
  if (menu_InputLocked() || !S.active || !(Pressed(player) & CONFIRM_BUTTONS))
    return -1;
  // Recorded before the screen is looked at, so it changes even when the press ends up returning
  // -1.
  S.confirmingPlayer = player;
  switch (S.screen)
  {
  case MENU_SCREEN_TRACKS:
  case MENU_SCREEN_BOATS:
  case MENU_SCREEN_MAIN:
    return menu_GetSelection();
  case MENU_SCREEN_VOLUME:
    // The volume screen has no entry id to return, so a confirm on the done item gives the fixed
    // value 2.
    return S.currentVolumeItem && S.currentVolumeItem->index == MENU_VOLUME_DONE ? 2 : -1;
  default:
    return -1;
  }
}

int menu_GetConfirmingPlayer()
{
  return S.confirmingPlayer;
}

void menu_Confirm(int value)
{
  if (!S.active)
    return;
  switch (S.screen)
  {
  case MENU_SCREEN_TRACKS:
  case MENU_SCREEN_TRACK_CHOSEN:
    ConfirmEntry(S.currentTrack, menu_TrackEntries, MENU_TRACK_ENTRIES, value);
    break;
  case MENU_SCREEN_BOATS:
  case MENU_SCREEN_BOAT_CHOSEN:
    ConfirmEntry(S.currentBoat, menu_BoatEntries, MENU_BOAT_ENTRIES, value);
    break;
  case MENU_SCREEN_MAIN:
    audio_Call(SOUND_CONFIRM, 255, 127, 14, 104);
    // The main menu ignores value and goes by the highlighted item. Items other than the two
    // player choices leave the flag as it was.
    if (S.currentMainItem && S.currentMainItem->value == MENU_ITEM_ONE_PLAYER)
      menu_TwoPlayer = 0;
    else if (S.currentMainItem && S.currentMainItem->value == MENU_ITEM_TWO_PLAYERS)
      menu_TwoPlayer = 1;
    break;
  case MENU_SCREEN_VOLUME:
    audio_Call(SOUND_CONFIRM, 255, 127, 14, 104);
    break;
  default:
    break;
  }
}

int menu_GetContext()
{
  return S.context;
}

void menu_Update(float progress)
{
  if (S.active)
    switch (S.screen)
    {
    case MENU_SCREEN_TRACKS:
    case MENU_SCREEN_TRACK_CHOSEN:
      // With input disabled the progress and the highlight stand still, but the scene below keeps
      // updating.
      if (S.inputEnabled)
      {
        S.progress = progress;
        UpdateTracks();
      }
      menu_UpdateBoatScene(0);
      break;
    case MENU_SCREEN_BOATS:
    case MENU_SCREEN_BOAT_CHOSEN:
      if (S.inputEnabled)
      {
        S.progress = progress;
        UpdateBoats();
      }
      menu_UpdateBoatScene(1);
      break;
    case MENU_SCREEN_MAIN:
    case MENU_SCREEN_MAIN_CHOSEN:
      if (S.inputEnabled)
        S.progress = progress;
      UpdateMainMenu();
      break;
    case MENU_SCREEN_VOLUME:
    case MENU_SCREEN_VOLUME_LEFT:
      UpdateVolume();
      break;
    default:
      break;
    }
  // Runs for an inactive menu too, so a queued name call still plays and the blink goes on.
  UpdateTail();
}

void menu_Draw(float timeLeft)
{
  if (!S.active)
  {
    gfx_ClearScreen(128, 64, 32);
    text_SetFont(0);
    text_Scale = 1.1f;
    text_Print("ERROR LOADING SELECTION TEXTURES\n", 50.0f, 50.0f);
    return;
  }
  // The cast drops the fraction, so 9.8 seconds left is passed on as 9.
  const int left = static_cast<int>(timeLeft);
  // Rests on the numbering of the screens: an even number is drawn live, an odd one is not.
  const int live = (S.screen & 1) == 0;
  switch (S.screen)
  {
  case MENU_SCREEN_TRACKS:
  case MENU_SCREEN_TRACK_CHOSEN:
    menu_DrawTrackSelect(live, left);
    break;
  case MENU_SCREEN_BOATS:
    menu_DrawBoatSelect(1, left);
    break;
  case MENU_SCREEN_BOAT_CHOSEN:
    // Confirmed by the last player; the next player's choice is drawn live.
    menu_DrawBoatSelect(statemgr_Vars.choosingPlayer == LocalPlayers(), left);
    break;
  case MENU_SCREEN_MAIN:
  case MENU_SCREEN_MAIN_CHOSEN:
    menu_DrawMainMenu(live, left);
    break;
  case MENU_SCREEN_VOLUME:
  case MENU_SCREEN_VOLUME_LEFT:
    menu_DrawVolume(live, left);
    break;
  default:
    break;
  }
}

void menu_ExitScene()
{
  // The scene is released only while active, so a repeated call does not release it again. The
  // vibration, water and sound resets below run either way.
  if (S.active)
  {
    menu_ReleaseScene();
    S.active = 0;
  }
  controls_SetVibration(0.0f);
  water_AllowReflections(0);
  water_SetReflections(0);
  for (int id : EXIT_SOUNDS)
    audio_StopId(id);
}

void menu_UnlockAllEntries()
{
  // Only the track entries are changed; boats keep their own unlocked flags.
  for (TrackSelectEntry& e : menu_TrackEntries)
    e.unlocked = 1;
}

void menu_FormatTime(float seconds, char (&text)[MENU_TIME_TEXT_BYTES])
{
  // Written as a negated comparison so that NaN, which compares false, also ends up here.
  if (!(seconds > 0.0f)) // 0 (and anything not a positive time) did not finish
  {
    std::snprintf(text, sizeof(text), "DID NOT FINISH");
    return;
  }
  // An infinite time (a tampered table) shows as the largest clock, never as NaN fields.
  const double s = std::isfinite(seconds) ? static_cast<double>(seconds) : 5999.999;
  // The seconds past the minute from fmod, which is exact: s - 60 x minutes loses the
  // remainder to rounding for a huge time and can go far below zero.
  const double minutes = std::floor(s / 60.0);
  // For 83.456 seconds, minutes is 1 and rest is 23.456, which prints as 01:23.45 because the
  // hundredths are cut, not rounded.
  const double rest = std::fmod(s, 60.0);
  const double whole = std::floor(rest);
  const double hundredths = std::floor((rest - whole) * 100.0);
  // The limit is applied before the cast, since converting a double too large for int is
  // undefined. 6000 seconds is 100 minutes and prints as 99:00.00.
  const int mm = minutes > 99.0 ? 99 : static_cast<int>(minutes);
  const int ss = whole > 59.0 ? 59 : static_cast<int>(whole);
  const int hh = hundredths > 99.0 ? 99 : static_cast<int>(hundredths);
  std::snprintf(text, sizeof(text), "%02d:%02d.%02d", mm, ss, hh);
}
