// dmenu.cpp -- the developers' menu system.
#include "cabinet/debug/dmenu.h"

#include "cabinet/engine/esvc.h"
#include "cabinet/game/game.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/video/txt.h"

namespace game
{
// Runs the menus as a small state machine over g_menu, one menu_step a frame. Enter counts and
// lays out a menu's entries and starts at the first; Close wipes the rows and empties the stack of
// parents. While a menu is up, new presses move, choose or go back, then the header's handler
// draws its page, then the labels are drawn, and last the menu bits are taken out of both edge
// words.
MenuState g_menu;

namespace
{
constexpr int LABEL_FIRST_COLUMN = 2;
// MENU_HOLD is not among them: it is read as a level, so its edge is left for the game.
constexpr uint32_t MENU_BITS = MENU_OPEN | MENU_PREV | MENU_NEXT | MENU_CHOOSE | MENU_BACK;

void ClearRows(int first, int last)
{
  for (int row = first; row <= last; row++)
    txt_erase(0, row, TXT_COLUMNS);
}

void Close(const char* why)
{
  // Wiped first, because the reason goes on the title row, which mode 3 clears.
  menu_draw(3, nullptr);
  g_menu.open = false;
  g_menu.menu = nullptr;
  g_menu.depth = 0;
  if (why)
    txt_print(LABEL_FIRST_COLUMN, MENU_TITLE_ROW, why, MENU_TITLE_COLOUR);
}

// Enters `menu`: false (and the menus closed with `why`) when it holds no entry.
bool Enter(const MenuEntry* menu, const char* why)
{
  const int32_t n = menu_count(menu);
  if (n <= 0 || n > MENU_ENTRIES)
  {
    Close(why);
    return false;
  }
  g_menu.menu = menu;
  g_menu.count = n;
  g_menu.selected = 1;
  // The count has to be in place by now, as the layout runs over g_menu.count entries.
  menu_draw(0, menu);
  return true;
}

void Labels()
{
  const MenuEntry* m = g_menu.menu;
  txt_erase(0, MENU_LABEL_ROW, TXT_COLUMNS);
  txt_erase(0, MENU_HELP_ROW, TXT_COLUMNS);
  // The selected label blinks while bit 8 of the clock is set.
  const bool blink = eng::game_ms() & 0x100;
  for (int32_t k = 1; k <= g_menu.count; k++)
  {
    const uint32_t colour = k != g_menu.selected ? MENU_HELP_COLOUR
                            : blink              ? MENU_BLINK_COLOUR
                                                 : MENU_LABEL_COLOUR;
    txt_print(g_menu.column[k], MENU_LABEL_ROW, m[k].label, colour);
  }
  if (m[g_menu.selected].help)
    txt_print(LABEL_FIRST_COLUMN, MENU_HELP_ROW, m[g_menu.selected].help, MENU_HELP_COLOUR);
}
} // namespace

int32_t menu_count(const MenuEntry* menu)
{
  if (!menu || !menu[0].label)
    return 0;
  int32_t n = 0;
  // A table with more than 16 entries stops the count at 17, which Enter refuses, so a missing end
  // mark is not followed far.
  while (n <= MENU_ENTRIES && menu[n + 1].label)
    n++;
  return n;
}

void menu_draw(int32_t mode, const MenuEntry* menu)
{
  if (mode == 3)
  {
    ClearRows(MENU_WORK_FIRST, MENU_HELP_ROW);
    return;
  }
  if (!menu)
    return;
  if (mode == 0)
  {
    ClearRows(MENU_WORK_FIRST, MENU_HELP_ROW);
    if (menu[0].action)
      menu[0].action(0);
    // Labels left to right, one column after the previous one's end.
    int32_t column = LABEL_FIRST_COLUMN;
    for (int32_t k = 1; k <= g_menu.count && k <= MENU_ENTRIES; k++)
    {
      g_menu.column[k] = column;
      // "Forward" at column 2 puts the next label at 2 + 7 + 1 = 10.
      column += int32_t(libc::strlen(menu[k].label)) + 1;
    }
    txt_erase(0, MENU_TITLE_ROW, TXT_COLUMNS);
    txt_print(LABEL_FIRST_COLUMN, MENU_TITLE_ROW, menu[0].label, MENU_TITLE_COLOUR);
  }
  Labels();
}

void menu_step(int32_t mode, const MenuEntry* root)
{
  if (mode == 0)
  {
    g_menu = MenuState{};
    return;
  }
  const uint32_t level = g_buttons.level | g_debug.level;
  const uint32_t edge = g_buttons.edge | g_debug.edge;
  g_menu.held = level & MENU_HOLD;
  if (!g_menu.open)
  {
    if (!g_menu.held || !(edge & MENU_OPEN))
      return;
    g_menu.open = true;
    g_menu.depth = 0;
    if (!Enter(root, "Bad menu data!  No biscuit! "))
      return;
  }
  else if (!g_menu.held)
  {
    // Letting the menu switch go closes the menus.
    Close(nullptr);
    return;
  }
  else
  {
    const MenuEntry& entry = g_menu.menu[g_menu.selected];
    g_menu.back = edge & MENU_BACK;
    // One press is acted on in a frame, tried in the order previous, next, choose, back.
    if (edge & MENU_PREV)
      g_menu.selected = g_menu.selected > 1 ? g_menu.selected - 1 : g_menu.count;
    else if (edge & MENU_NEXT)
      g_menu.selected = g_menu.selected < g_menu.count ? g_menu.selected + 1 : 1;
    else if (edge & MENU_CHOOSE)
    {
      if (entry.sub)
      {
        if (g_menu.depth < MENU_DEPTH)
        {
          g_menu.stack[g_menu.depth] = g_menu.menu;
          // The parent's place is kept before Enter sets the selection back to 1; going back
          // restores it from here.
          g_menu.stack_selected[g_menu.depth] = g_menu.selected;
          g_menu.depth++;
          if (!Enter(entry.sub, "Bad menu data!  "))
            return;
        }
      }
      else if (entry.action)
        entry.action(0);
    }
    else if (g_menu.back)
    {
      if (g_menu.depth > 0)
      {
        g_menu.depth--;
        const int32_t selected = g_menu.stack_selected[g_menu.depth];
        if (!Enter(g_menu.stack[g_menu.depth], "Bad menu data!  "))
          return;
        g_menu.selected = selected <= g_menu.count ? selected : 1;
      }
      else if (entry.action)
        entry.action(0);
    }
  }
  // An action run above may have reset the menus, which leaves no header to call.
  if (!g_menu.open || !g_menu.menu)
    return;
  // Called before the edges are cleared, since a header's handler may read presses itself.
  if (g_menu.menu[0].action)
    g_menu.menu[0].action(2);
  menu_draw(2, g_menu.menu);
  // The game does not see what the menus took.
  g_buttons.edge &= ~MENU_BITS;
  g_debug.edge &= ~MENU_BITS;
}
} // namespace game
