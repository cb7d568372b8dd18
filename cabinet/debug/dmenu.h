// dmenu.h -- the developers' menu system on the text layer over the running game: a menu is
// a header and its entries, each with a label, a help line, an action and a sub-menu; a
// stack of parents; the switches that open it and step, choose and go back.
//
// Serves the game step (menu_step with the main menu) and the menus built on it (dtree.cpp).
#pragma once

#include <cstdint>

namespace game
{
// Entry 0 is the header: {title, null, handler called with 0 on entry and 2 every frame,
// null}. Entries 1..n: {label, help text, action called with 0 when chosen, sub-menu}. A
// null label ends the menu.
struct MenuEntry
{
  const char* label;
  const char* help;
  void (*action)(int32_t mode);
  const MenuEntry* sub;
};

// The switch bits the menus use, of the switch words ORed (the buttons and the developers').
enum : uint32_t
{
  MENU_HOLD = 0x80000,   // held, with MENU_OPEN pressed, opens the menus
  MENU_OPEN = 0x10000,   //
  MENU_PREV = 0x1,       // the previous entry
  MENU_NEXT = 0x4,       // the next entry
  MENU_CHOOSE = 0x40002, // enter the sub-menu or run the action
  MENU_BACK = 0x200008,  // to the parent; at the root, run the selected entry's action
};
constexpr int MENU_DEPTH = 8, MENU_ENTRIES = 16;
constexpr int MENU_WORK_FIRST = 15, MENU_WORK_LAST = 36, MENU_TITLE_ROW = 37, MENU_LABEL_ROW = 38,
              MENU_HELP_ROW = 39;
constexpr uint32_t MENU_WORK_COLOUR = 0x1C00, MENU_TITLE_COLOUR = 0xC00, MENU_LABEL_COLOUR = 0x1000,
                   MENU_BLINK_COLOUR = 0x1800, MENU_HELP_COLOUR = 0x800;

struct MenuState
{
  bool open;
  const MenuEntry* menu;
  int32_t selected, count; // 1..count
  int32_t depth;
  const MenuEntry* stack[MENU_DEPTH];
  int32_t stack_selected[MENU_DEPTH];
  int32_t column[MENU_ENTRIES + 1];
  bool held, back;
};
extern MenuState g_menu;

// Mode 0 resets; any other one frame: opening, the steps through the entries, choosing and
// going back on newly pressed switches, the header's frame call; the bits used are taken out
// of the frame's edges so that the game does not act on them.
void menu_step(int32_t mode, const MenuEntry* root);
// Mode 0 enters `menu` (its header called with 0) and draws it, 2 draws it again, 3 clears the
// work area and the menu rows.
void menu_draw(int32_t mode, const MenuEntry* menu);
// The entries of `menu` (0 when it is null or has none).
int32_t menu_count(const MenuEntry* menu);
} // namespace game
