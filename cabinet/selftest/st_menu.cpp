// st_menu.cpp -- the list menu, the option editor and its table checks, the field editor, the
// environment list and the screens' help lines and titles.
#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/selftest/st.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/video/cab_font.h"
#include "cabinet/video/txt.h"

// Runs the text screens of the self-test: menus that start a test routine, and an editor for
// settings packed into one 32-bit word. The menu loop waits a frame, gives the title entry's
// routine its turn, reads the switches, then moves the highlight or runs the chosen entry and
// redraws. The editor works in the same way over an option table, a run of control bytes and
// strings that is walked from its start on each lookup. The table should pass its check before
// other code walks it, because the walk trusts its widths and terminators. No state is kept here
// between calls: the value goes in and comes back as a plain number.
extern "C" const CabGameLink __start_cabgame[];
extern "C" const CabGameLink __stop_cabgame[];

namespace
{
constexpr uint32_t HIGHLIGHT = 0x9800, NORMAL = TXT_LIGHT, HELP = TXT_CYAN;
constexpr uint32_t DEFAULT_CHOICE = 0x0800, DEFAULT_CURRENT = 0x8800, CURRENT = 0x9C00;
constexpr int MENU_COLUMN = 20;
// Each option takes at least one bit of the 32-bit value and no two may share a bit, so a valid
// table cannot hold more than 32.
constexpr int MAX_OPTIONS = 32;

const StMenu* Entry(const StMenu* entries, int size, int i)
{
  // The caller gives the stride, so a table of longer records works too, as long as each record
  // begins with the fields of StMenu.
  return reinterpret_cast<const StMenu*>(reinterpret_cast<const char*>(entries) + i * size);
}

const char* Shown(const char* label)
{
  // Strips the marks in any order: "?\nSCOPE LOOPS" shows as "SCOPE LOOPS". A label made of marks
  // alone comes out empty, and NextSelectable passes over it.
  while (*label == '?' || *label == '\n')
    label++;
  return label;
}

bool Hidden(const char* label)
{
  // The debug mode is asked on each call, so an entry can appear or vanish while a menu is open;
  // st_menu lays the rows out again after a routine for this reason.
  return label[0] == '?' && !st_debug_mode();
}

bool Gap(const char* label)
{
  return label[0] == '\n' || (label[0] == '?' && label[1] == '\n');
}

void Frame()
{
  for (int c = 0; c < TXT_COLUMNS; c++)
  {
    txt_put(c, 0, CAB_GLYPH_BLOCK, TXT_BLUE);
    txt_put(c, TXT_ROWS - 1, CAB_GLYPH_BLOCK, TXT_BLUE);
  }
  // The corners are already drawn by the loop above, so this one leaves out the first and last
  // rows.
  for (int r = 1; r < TXT_ROWS - 1; r++)
  {
    txt_put(0, r, CAB_GLYPH_BLOCK, TXT_BLUE);
    txt_put(TXT_COLUMNS - 1, r, CAB_GLYPH_BLOCK, TXT_BLUE);
  }
}

// Rows of the entries 1..n as drawn (0 for a hidden one).
int Layout(const StMenu* entries, int size, int first_row, int* rows, int max)
{
  // Entry 0 is the title, so counting starts at 1 and rows[0] is not written. With first_row 10,
  // the labels "A", "\nB", "C" get rows 10, 12 and 13.
  int n = 1, row = first_row;
  for (; n < max && Entry(entries, size, n)->label; n++)
  {
    const char* label = Entry(entries, size, n)->label;
    if (Hidden(label))
    {
      rows[n] = 0;
      continue;
    }
    if (Gap(label))
      row++;
    rows[n] = row++;
  }
  // One past the last entry, hidden ones included, so the count stays the same when the debug mode
  // changes.
  return n;
}

void DrawMenu(const StMenu* entries, int size, int first_row, int flags, int current)
{
  txt_clear();
  Frame();
  char title[TXT_COLUMNS + 1];
  const char* t = Shown(entries->label);
  // A '\v' and the character after it carry the first row, which st_menu reads; they are not part
  // of the title.
  if (t[0] == '\v' && t[1])
    t += 2;
  libc::strncpy(title, t, TXT_COLUMNS);
  // strncpy leaves no terminator when the label fills all the columns.
  title[TXT_COLUMNS] = 0;
  const uint32_t title_colour = (flags & ST_MENU_BIG_TITLE) ? TXT_YELLOW | TXT_BIG : TXT_YELLOW;
  if (txt_width(title, title_colour) <= 62)
    for (char* p = title; *p; p++)
      if (*p == ' ')
        *p = '_';
  txt_print(-1, 5, title, title_colour);
  int rows[64];
  const int n = Layout(entries, size, first_row, rows, 64);
  for (int i = 1; i < n; i++)
    if (rows[i])
      txt_print(MENU_COLUMN, rows[i], Shown(Entry(entries, size, i)->label),
                i == current ? HIGHLIGHT : NORMAL);
  // The row returned by the first call places the second help line, so the two calls must keep
  // this order.
  const int row = st_help(TXT_ROWS - 2, "To run test,", "Press ABORT", HELP);
  st_help(row, "To select test,", "Use MUSIC and VIEW BUTTONS", HELP);
}

int NextSelectable(const StMenu* entries, int size, int n, int from, int dir)
{
  // n - 1 steps reach each entry once, ending on `from` itself when it is an entry, so a lone
  // selectable entry stays selected. With n = 1 the loop does not run, which also avoids a
  // remainder by zero below.
  for (int step = 1; step < n; step++)
  {
    int i = from + dir * step;
    // Wraps into 1..n-1. A remainder can be negative in C++, hence the added n - 1: with n = 5,
    // one step up from entry 1 gives 0, then -1, then 3, and so entry 4.
    i = ((i - 1) % (n - 1) + (n - 1)) % (n - 1) + 1;
    const char* label = Entry(entries, size, i)->label;
    if (!Hidden(label) && *Shown(label))
      return i;
  }
  if (n > 1 && from >= 1 && from < n)
  {
    const char* label = Entry(entries, size, from)->label;
    if (!Hidden(label) && *Shown(label))
      return from;
  }
  CabFatal("Null Menu");
}

// An option table's entry i: control byte, label, and its choices.
struct Option
{
  // The option's field in the value: its lowest bit and its number of bits.
  uint8_t shift, width;
  // The label and choices point into the table itself, so an Option is valid only as long as the
  // table is.
  const char* label;
  const char* choices; // 2^width texts, each NUL-terminated
};

// Walks the table: the entry `index`, or the entries' count when it is past them.
int Walk(const char* table, int index, Option* out)
{
  // A zero control byte ends the table. When the index is not met, `out` is left untouched.
  const char* p = table;
  int i = 0;
  while (*p && i <= MAX_OPTIONS)
  {
    Option o{};
    // Control byte 0x1A is shift 3 and width 2: the option owns bits 3 and 4 and has four choices.
    // The cast comes first because a plain char may be negative, which would spoil the shift.
    o.shift = uint8_t(uint8_t(*p) >> 3);
    o.width = uint8_t(*p & 7);
    o.label = ++p;
    p += libc::strlen(p) + 1;
    o.choices = p;
    // An unused choice is an empty string but still has its NUL, so exactly 2^width strings are
    // passed over.
    for (int c = 0; c < (1 << o.width); c++)
      p += libc::strlen(p) + 1;
    if (i == index)
    {
      *out = o;
      return i;
    }
    i++;
  }
  return i;
}

const char* Choice(const Option& o, uint32_t index)
{
  // The index must be below 2^width, since nothing here stops at the option's end. Field's mask
  // keeps it there.
  const char* p = o.choices;
  for (uint32_t c = 0; c < index; c++)
    p += libc::strlen(p) + 1;
  return p;
}

uint32_t Field(const Option& o, uint32_t value)
{
  // With shift 3 and width 2, the value 0x18 gives choice 3.
  return (value >> o.shift) & ((1u << o.width) - 1);
}

int Count(const char* table)
{
  Option o{};
  // No entry has the index -1, so the walk runs to the end and returns the count.
  return Walk(table, -1, &o);
}
} // namespace

int st_menu(const StMenu* entries, int entry_size, int first_row, int flags)
{
  // The character's code less 45 is the first row: '7' is 55, giving row 10. It overrides the
  // caller's row.
  if (entries->label[0] == '\v' && entries->label[1])
    first_row = entries->label[1] - 45;
  int rows[64];
  const int n = Layout(entries, entry_size, first_row, rows, 64);
  int current = NextSelectable(entries, entry_size, n, 0, 1);
  DrawMenu(entries, entry_size, first_row, flags, current);
  // The title's routine is the menu's hook: null tells it that the screen has just been redrawn,
  // while in the loop it gets the current entry every frame and ends the menu by returning
  // non-zero.
  if (entries->routine)
    entries->routine(nullptr);
  sw_flush();
  for (;;)
  {
    CabFrameWait(0);
    if (entries->routine)
      if (const int r = entries->routine(Entry(entries, entry_size, current)))
        return r;
    const uint32_t e = sw_read(SW_REVERSE | SW_ABORT | SW_VIEW2 | SW_MUSIC);
    // With ST_MENU_NO_REVERSE set, the hook's result is the way out of the loop.
    if ((e & SW_REVERSE) && !(flags & ST_MENU_NO_REVERSE))
      return -1;
    const int previous = current;
    if (e & SW_ABORT)
    {
      const StMenu* entry = Entry(entries, entry_size, current);
      txt_clear();
      st_title(Shown(entry->label));
      sw_flush();
      if (entry->routine)
        entry->routine(entry);
      sw_flush();
      // The routine may have changed the debug mode, so the rows are worked out afresh before
      // drawing.
      Layout(entries, entry_size, first_row, rows, 64);
      // Searching down from the entry before keeps the current one if it can still be selected,
      // and otherwise takes the next that can.
      current = NextSelectable(entries, entry_size, n, current - 1, 1);
      DrawMenu(entries, entry_size, first_row, flags, current);
      if (entries->routine)
        entries->routine(nullptr);
      continue;
    }
    if (e & SW_VIEW2)
      current = NextSelectable(entries, entry_size, n, current, 1);
    if (e & SW_MUSIC)
      current = NextSelectable(entries, entry_size, n, current, -1);
    // A move repaints two labels rather than the screen, using the rows from the last Layout.
    if (current != previous)
    {
      txt_print(MENU_COLUMN, rows[previous], Shown(Entry(entries, entry_size, previous)->label),
                NORMAL);
      txt_print(MENU_COLUMN, rows[current], Shown(Entry(entries, entry_size, current)->label),
                HIGHLIGHT);
    }
  }
}

int st_option_check(const char* table)
{
  // An empty table is refused too, so a result of 0 means at least one option.
  if (!table || !*table)
    return -5;
  uint32_t used = 0;
  const char* p = table;
  int n = 0;
  while (*p)
  {
    // The limit also stops the walk through a table that lacks its closing zero byte.
    if (++n > MAX_OPTIONS)
      return -4;
    const uint32_t shift = uint8_t(*p) >> 3, width = uint8_t(*p) & 7;
    // Without this test a zero-width option would pass the two below, as it claims no bits.
    if (width == 0)
      return -1;
    // Shift 30 with width 2 ends at bit 31 and passes; with width 3 it would end at bit 32 and
    // gives -2.
    if (shift + width - 1 > 31)
      return -2;
    const uint32_t bits = ((1u << width) - 1) << shift;
    if (used & bits)
      return -3;
    used |= bits;
    p++;
    p += libc::strlen(p) + 1;
    for (uint32_t c = 0; c < (1u << width); c++)
      p += libc::strlen(p) + 1;
  }
  return 0;
}

const char* st_option_error(int code)
{
  switch (code)
  {
  case -1:
    return "Zero-bit option";
  case -2:
    return "Option over-runs U32";
  case -3:
    return "Two options modify same bits";
  case -4:
    return "Menu not terminated";
  case -5:
    return "No bits modified by menu";
  default:
    return "Unknown problem with menu";
  }
}

uint32_t st_option_step(const char* table, uint32_t value, int entry, int dir)
{
  Option o{};
  if (Walk(table, entry, &o) != entry)
    return value;
  const uint32_t count = 1u << o.width;
  uint32_t v = Field(o, value);
  // Empty choices are stepped over. If all are empty, the count of tries brings v back to where it
  // began.
  for (uint32_t tries = 0; tries < count; tries++)
  {
    // Adding count - 1 steps back by one under the mask: with four choices, 0 becomes (0 + 3) & 3
    // = 3.
    v = (v + (dir < 0 ? count - 1 : 1)) & (count - 1);
    if (*Choice(o, v))
      break;
  }
  // Clears this option's bits alone, so the other options keep their settings.
  const uint32_t mask = (count - 1) << o.shift;
  return (value & ~mask) | (v << o.shift);
}

uint32_t st_option_defaults(const char* table)
{
  // The check comes before any walk; a null or bad table yields 0.
  if (!table || st_option_check(table) < 0)
    return 0;
  uint32_t value = 0;
  Option o{};
  // A choice that starts with '*' is the default; choice 2 at shift 3 adds 0x10. An option with no
  // star stays at choice 0. Mark one choice per option, as the numbers are ORed: stars on 1 and 2
  // would give 3.
  for (int i = 0; Walk(table, i, &o) == i; i++)
    for (uint32_t c = 0; c < (1u << o.width); c++)
      if (*Choice(o, c) == '*')
        value |= c << o.shift;
  return value;
}

const char* st_option_label(const char* table, int entry)
{
  Option o{};
  return Walk(table, entry, &o) == entry ? o.label : nullptr;
}

const char* st_option_text(const char* table, uint32_t value, int entry)
{
  Option o{};
  // The text still has its leading '*' when it is the default, so a caller that prints it has to
  // drop the star as DrawOptions does.
  return Walk(table, entry, &o) == entry ? Choice(o, Field(o, value)) : nullptr;
}

void st_setup_text(const char* table, uint32_t value, const char* label, char* out, int size)
{
  if (size < 1)
    return;
  int n = 0;
  // One byte is held back for the terminator here and below; whatever does not fit is cut off.
  for (const char* p = label; *p && n < size - 1; p++)
    out[n++] = *p;
  Option o{};
  const int count = table ? Count(table) : 0;
  if (!count && n < size - 1)
    out[n++] = '-';
  for (int i = 0; i < count && n < size - 1; i++)
  {
    Walk(table, i, &o);
    const uint32_t c = Field(o, value);
    // One character per option: choice 7 gives '7', choice 11 gives 'B'.
    out[n++] = char(c < 10 ? '0' + c : 'A' + c - 10);
  }
  out[n] = 0;
}

namespace
{
bool OptionHidden(const char* table, int i)
{
  // `i` must be an entry of the table, because st_option_label can return null and Hidden reads
  // the label at once.
  return Hidden(st_option_label(table, i));
}

void DrawOptions(const char* table, uint32_t value, int n, int first, int current, int top,
                 int bottom)
{
  for (int r = top; r <= bottom; r++)
    txt_erase(1, r, TXT_COLUMNS - 2);
  int row = top + 1;
  bool more_below = false;
  int i = first;
  for (; i < n; i++)
  {
    if (OptionHidden(table, i))
      continue;
    // An option takes three rows: label, choice and a blank. The choice must end above the bottom
    // row, which is kept for "MORE BELOW".
    if (row + 1 > bottom - 1)
    {
      more_below = true;
      break;
    }
    Option o{};
    Walk(table, i, &o);
    const char* label = o.label[0] == '?' ? o.label + 1 : o.label;
    txt_print(4, row, label, i == current ? HIGHLIGHT : NORMAL);
    const char* choice = Choice(o, Field(o, value));
    const bool is_default = *choice == '*';
    if (is_default)
      choice++;
    txt_print(5, row + 1, choice,
              is_default ? (i == current ? DEFAULT_CURRENT : DEFAULT_CHOICE)
                         : (i == current ? CURRENT : NORMAL));
    row += 3;
  }
  if (first > 0)
    txt_print(-1, top, "MORE ABOVE", TXT_YELLOW);
  if (more_below)
    txt_print(-1, bottom, "MORE BELOW", TXT_YELLOW);
}

int NextOption(const char* table, int n, int from, int dir)
{
  for (int step = 1; step <= n; step++)
  {
    // From -1 going down this gives entry 0, which is how st_options finds its first entry. The
    // n-th step lands on `from` again.
    const int i = ((from + dir * step) % n + n) % n;
    if (!OptionHidden(table, i))
      return i;
  }
  return from;
}
} // namespace

uint32_t st_options(const char* table, uint32_t value, int top_row, int bottom_row,
                    void (*key)(uint32_t value))
{
  const int check = st_option_check(table);
  if (check < 0)
  {
    txt_print(-1, 2, "INVALID OPTION TABLE", TXT_RED);
    txt_print(-1, 3, st_option_error(check), TXT_RED);
    // The message stays for 200 frames or until REVERSE, and the value goes back unchanged.
    for (int f = 0; f < 200 && !sw_read(SW_REVERSE); f++)
      CabFrameWait(0);
    txt_erase(0, 2, TXT_COLUMNS);
    txt_erase(0, 3, TXT_COLUMNS);
    return value;
  }
  const int n = Count(table);
  const uint32_t original = value;
  int row = st_help(TXT_ROWS - 2, "To SAVE setting and exit,", "Press REVERSE", HELP);
  st_help(row, "To RESTORE old Setting,", "Press ABORT", HELP);
  int current = NextOption(table, n, -1, 1);
  // Rows 5 to 20 leave 14 between them, so 4 options. DrawOptions can fit a fifth there, as the
  // last needs no blank row; the count here never exceeds what is drawn.
  const int per_screen = (bottom_row - top_row - 1) / 3;
  int first = 0;
  bool redraw = true;
  for (;;)
  {
    if (redraw)
    {
      // The window keeps the current entry in view.
      if (current < first)
        first = current;
      int shown_before = 0;
      for (int i = first; i < current; i++)
        shown_before += !OptionHidden(table, i);
      // Scrolls until fewer than a screenful of visible options precede the current one: with 4
      // per screen and none hidden, moving to entry 4 makes `first` 1.
      while (shown_before >= per_screen && first < current)
      {
        shown_before -= !OptionHidden(table, first);
        first++;
      }
      DrawOptions(table, value, n, first, current, top_row, bottom_row);
      redraw = false;
    }
    CabFrameWait(0);
    // The caller's function runs every frame, before the switches are read, so it sees a change on
    // the following frame.
    if (key)
      key(value);
    const uint32_t e = sw_read(SW_REVERSE | SW_ABORT | SW_VIEW1 | SW_VIEW2 | SW_VIEW3 | SW_MUSIC);
    if (e & SW_REVERSE)
      return value;
    if (e & SW_ABORT)
    {
      // Undoes every change since the editor opened, not just the current option's, and stays in
      // the editor.
      value = original;
      redraw = true;
    }
    if (e & SW_MUSIC)
    {
      const int c = NextOption(table, n, current, -1);
      // A higher index after a move up means the selection wrapped to the end; the window restarts
      // at 0 and the redraw scrolls it down.
      if (c > current)
        first = 0;
      current = c;
      redraw = true;
    }
    if (e & SW_VIEW2)
    {
      const int c = NextOption(table, n, current, 1);
      if (c < current)
        first = 0;
      current = c;
      redraw = true;
    }
    if (e & SW_VIEW1)
    {
      value = st_option_step(table, value, current, -1);
      redraw = true;
    }
    if (e & SW_VIEW3)
    {
      value = st_option_step(table, value, current, 1);
      redraw = true;
    }
  }
}
