// standins_menuselect.cpp -- STAND-IN of the track and boat selection screens until they are
// built: the entry tables with their numbers, groups, name calls, positions and locks, no
// objects, no scene and nothing drawn, so that the menus' navigation and confirmation run on them.
#include "boat/engine/track.h"
#include "boat/game/menu.h"
#include "boat/game/statemgr.h"

namespace
{
// The fixed part of a menu entry. unlockFlag is an index into the track group flags, which decide
// at run time whether the entry is open.
struct Row
{
  int16_t id;
  uint16_t group;
  int unlockFlag; // -1: always
  uint32_t nameSound;
  float x, y;
};

// The row's place in the table becomes the entry's index, so moving rows also moves the default
// choice, which is entry 4 (id 10).
constexpr Row TRACKS[MENU_TRACK_ENTRIES] = {
    {12, 4, 4, 507, -182, -150}, {8, 1, 0, 367, -182, -94}, {3, 1, 0, 365, -182, -45},
    {7, 1, 0, 369, -182, 5},     {10, 2, -1, 490, -182, 98}, {1, 2, -1, 361, 0, 130},
    {4, 2, -1, 363, 178, 98},    {0, 3, 1, 366, 178, 5},     {2, 3, 1, 368, 178, -45},
    {6, 3, 1, 364, 178, -94},    {5, 4, 2, 362, 178, -150},  {11, 4, 3, 491, 0, -124}};

// As with the tracks, entry 4 (id 8) is the default and has flag -1, so the first choice is never
// a locked one.
constexpr Row BOATS[MENU_BOAT_ENTRIES] = {
    {7, 0, 0, 391, -201, -120}, {1, 0, 0, 383, -201, -37}, {0, 0, 0, 385, -201, 30},
    {4, 1, -1, 386, -117, 125}, {8, 1, -1, 387, -4, 125},  {3, 1, -1, 384, 115, 125},
    {5, 2, 1, 390, 201, 30},    {2, 2, 1, 388, 201, -37},  {6, 2, 1, 389, 201, -120},
    {9, 3, 5, 499, 120, -145},  {11, 3, 5, 498, 50, -145}, {10, 3, 5, 500, -50, -145},
    {12, 3, 5, 501, -120, -145}};

// The sign is tested first, so -1 never reaches the flag array as an index.
uint8_t Unlocked(int flag)
{
  return flag < 0 || track_GetGroupFlags()[flag] ? 1 : 0;
}
} // namespace

void menu_InitTrackEntries()
{
  for (int i = 0; i < MENU_TRACK_ENTRIES; ++i)
  {
    const Row& r = TRACKS[i];
    TrackSelectEntry& e = menu_TrackEntries[i];
    // Clears what an earlier visit left, the selected mark included, so that only one entry is
    // marked after the loop.
    e = TrackSelectEntry{};
    // The lock is read once, here: a group flag that changes later shows only after the entries
    // are filled again.
    e.unlocked = Unlocked(r.unlockFlag);
    e.variantCount = i == 2 ? 2 : 1;
    e.id[0] = r.id;
    e.id[1] = -1;
    e.group = r.group;
    e.index = static_cast<uint16_t>(i);
    e.nameSound[0] = r.nameSound;
    e.x = r.x;
    e.y = r.y;
  }
  // The mark and the current pointer must name the same entry, and are set after the loop because
  // the loop wipes the marks.
  menu_TrackEntries[4].selected = 1;
  menu_State.currentTrack = &menu_TrackEntries[4];
}

void menu_InitBoatEntries()
{
  for (int i = 0; i < MENU_BOAT_ENTRIES; ++i)
  {
    const Row& r = BOATS[i];
    BoatSelectEntry& e = menu_BoatEntries[i];
    e = BoatSelectEntry{};
    e.unlocked = Unlocked(r.unlockFlag);
    e.variantCount = 1;
    e.id[0] = r.id;
    // The second id is -1 for entries 0 to 8 and 0 for the last four, which are the rows of group
    // 3.
    e.id[1] = static_cast<int16_t>(i < 9 ? -1 : 0);
    e.group = r.group;
    e.index = static_cast<uint16_t>(i);
    e.nameSound[0] = r.nameSound;
    e.x = r.x;
    e.y = r.y;
  }
  menu_BoatEntries[4].selected = 1;
  menu_State.currentBoat = &menu_BoatEntries[4];
}

void menu_EnterTrackSelect(int, int, int context)
{
  menu_State.active = 1;
  menu_State.context = context;
  menu_ResetScreenState();
  // Filled last, so the default selection stands whatever the screen reset did to the menu state.
  menu_InitTrackEntries();
}

void menu_EnterBoatSelect(int, int, int context, int)
{
  statemgr_Vars.choosingPlayer = 0;
  menu_State.active = 1;
  menu_State.context = context;
  menu_ResetScreenState();
  menu_InitBoatEntries();
}

// Only the entries are rebuilt: locks are read afresh and the choice returns to entry 4, while
// context and choosing player stay as they were.
void menu_ReenterBoatSelect()
{
  menu_InitBoatEntries();
}

// The scene and drawing calls do nothing, and the menu logic above does not depend on them.
void menu_UpdateBoatScene(int) {}
void menu_FreezeBoat(BoatSelectEntry*, int) {}
void menu_DrawTrackSelect(int, int) {}
void menu_DrawBoatSelect(int, int) {}
void menu_ResetScene() {}
void menu_ReleaseScene() {}
