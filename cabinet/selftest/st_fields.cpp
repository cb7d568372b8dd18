// st_fields.cpp -- the field editor (decimal, hexadecimal and packed BCD digits), the
// environment list, the help lines, screen titles and the screens of later builds.
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/selftest/st.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/video/txt.h"

// Edits numbers digit by digit with the cabinet's buttons, and supplies the pieces the test
// screens share: help lines, titles, waits and a held-button confirmation. st_fields redraws every
// field, waits a frame, then hands the button events to st_field_key, which moves the cursor or
// changes the value through Step. The cursor lives in two places that must agree: the index of the
// current field and that field's digit, which st_fields sets to 0 in the others.
extern "C" const CabGameLink __start_cabgame[];
extern "C" const CabGameLink __stop_cabgame[];

namespace
{
constexpr uint32_t FIELD_COLOUR = TXT_LIGHT, DIGIT_COLOUR = 0x9800, LABEL_COLOUR = TXT_CYAN;

// The low five bits of the format give the count, held to 1 to 8 for hexadecimal and 1 to 10
// otherwise, so 0 still shows one digit.
int Digits(const StField& f)
{
  int d = f.format & 0x1F;
  const int most = (f.format & ST_FIELD_HEX) ? 8 : 10;
  return d < 1 ? 1 : d > most ? most : d;
}

// BCD counts as base 16 because each decimal digit fills a nibble, which lets Show pick it out
// with a shift.
uint32_t Base(const StField& f)
{
  return (f.format & (ST_FIELD_HEX | ST_FIELD_BCD)) ? 16 : 10;
}

// One unit of digit `digit` (1 the units) added (dir +1) or taken (dir -1).
uint32_t Step(const StField& f, int digit, int dir)
{
  if (f.format & ST_FIELD_BCD)
  {
    // Decimal carry and borrow in every nibble.
    uint32_t v = f.value;
    // Adding 1 to 0x0199 turns both nines to 0 with a carry, then the 1 to 2, giving 0x0200. A
    // carry out of the top nibble is dropped.
    for (int n = digit - 1; n < 8; n++)
    {
      const uint32_t shift = 4 * uint32_t(n);
      uint32_t nib = (v >> shift) & 0xF;
      bool carry = false;
      if (dir > 0)
      {
        nib = nib >= 9 ? 0 : nib + 1;
        carry = nib == 0;
      }
      else
      {
        // A nibble above 9 borrows as 0 does and becomes 9, so stepping brings it back to a
        // decimal digit.
        carry = nib == 0 || nib > 9;
        nib = carry ? 9 : nib - 1;
      }
      v = (v & ~(0xFu << shift)) | nib << shift;
      if (!carry)
        break;
    }
    return v;
  }
  // Digit 3 has a unit of 100 in decimal and 256 in hexadecimal. The sum is unsigned, so a signed
  // field steps from 0 to -1 by wrapping.
  uint32_t unit = 1;
  for (int i = 1; i < digit; i++)
    unit *= Base(f);
  return dir > 0 ? f.value + unit : f.value - unit;
}

void Show(const StField& f, bool current)
{
  txt_print(f.column, f.row, f.label, LABEL_COLOUR);
  const int column = f.column + int(libc::strlen(f.label)) + 1;
  const int digits = Digits(f);
  int start = column;
  uint32_t v = f.value;
  if (f.format & ST_FIELD_SIGNED)
  {
    const bool negative = int32_t(v) < 0;
    txt_print(column, f.row, negative ? "-" : "+", FIELD_COLOUR);
    // Negated as unsigned, so 0x80000000 shows as 2147483648 without a signed overflow.
    if (negative)
      v = 0u - v;
    start++;
  }
  for (int d = digits; d >= 1; d--)
  {
    uint32_t digit;
    if (Base(f) == 16)
      digit = (v >> (4 * (d - 1))) & 0xF;
    else
    {
      uint32_t x = v;
      for (int i = 1; i < d; i++)
        x /= 10;
      digit = x % 10;
    }
    const char text[2] = {char(digit < 10 ? '0' + digit : 'A' + digit - 10), 0};
    txt_print(start + digits - d, f.row, text,
              current && f.digit == d ? DIGIT_COLOUR : FIELD_COLOUR);
  }
}

int FieldCount(const StField* fields)
{
  int n = 0;
  while (fields[n].label)
    n++;
  return n;
}
} // namespace

// Returns 0 while editing goes on. REVERSE wins over ABORT, both win over edits, and an empty list
// ends at once. The change callback runs after the new value is stored, so it may correct it.
uint32_t st_field_key(StField* fields, int* current, uint32_t events, StFieldChange change,
                      void* arg)
{
  const int n = FieldCount(fields);
  if (n == 0 || (events & (SW_REVERSE | SW_ABORT)))
    return events & SW_REVERSE ? SW_REVERSE : SW_ABORT;
  StField* f = &fields[*current];
  if (f->digit == 0)
    f->digit = 1;
  if (events & SW_VIEW1)
  {
    if (f->digit < Digits(*f))
      f->digit++;
    else
    {
      // The old digit is cleared before the new one is set, because with a single field both are
      // the same. Adding n - 1 steps back without going negative: from field 0 of 3 to field 2.
      f->digit = 0;
      *current = (*current + n - 1) % n;
      fields[*current].digit = 1;
    }
  }
  else if (events & SW_VIEW3)
  {
    if (f->digit > 1)
      f->digit--;
    else
    {
      f->digit = 0;
      *current = (*current + 1) % n;
      fields[*current].digit = uint8_t(Digits(fields[*current]));
    }
  }
  else if (events & (SW_MUSIC | SW_VIEW2))
  {
    f->value = Step(*f, f->digit, (events & SW_MUSIC) ? 1 : -1);
    if (change)
      change(f, *current, arg);
  }
  return 0;
}

uint32_t st_fields(StField* fields, StFieldChange change, void* arg)
{
  const int n = FieldCount(fields);
  int current = 0;
  for (int i = 0; i < n; i++)
    fields[i].digit = 0;
  if (n)
    fields[0].digit = 1;
  for (;;)
  {
    for (int i = 0; i < n; i++)
      Show(fields[i], i == current);
    CabFrameWait(0);
    const uint32_t e = sw_read(SW_REVERSE | SW_ABORT | SW_VIEW1 | SW_VIEW2 | SW_VIEW3 | SW_MUSIC);
    if (!e)
      continue;
    if (const uint32_t end = st_field_key(fields, &current, e, change, arg))
      return end;
  }
}

namespace
{
const StEnv s_system_env = {"SELFTEST MENU", g_st_main_menu, nullptr};
} // namespace

const StEnv* st_getenv(const char* name, const StEnv* start)
{
  const StEnv* node = start ? start->next : nullptr;
  if (!start)
  {
    node = &s_system_env;
    // The last link with the right magic and a non-null info replaces the built-in list as the
    // head.
    for (const CabGameLink* l = __start_cabgame; l < __stop_cabgame; l++)
      if (l->magic == ST_ENV_MAGIC && l->info)
        node = reinterpret_cast<const StEnv*>(l->info.get());
  }
  // With a start node the search begins after it, so passing back each result finds further
  // entries of the same name.
  for (; node; node = node->next)
    if (node->name && !libc::strcmp(node->name, name))
      return node;
  return nullptr;
}

// Returns the next free row above the text, so help blocks stack upward: two separate lines at row
// 30 use 29 and 30 and return 28. The limit of 61 keeps the joined text and its terminator inside
// the buffer.
int st_help(int row, const char* line1, const char* line2, uint32_t colour)
{
  const int w1 = int(libc::strlen(line1)), w2 = int(libc::strlen(line2));
  if (w1 + w2 + 1 <= 61)
  {
    char both[64];
    libc::snprintf(both, sizeof both, "%s %s", line1, line2);
    txt_print(-1, row, both, colour);
    return row - 1;
  }
  txt_print(-1, row - 1, line1, colour);
  txt_print(-1, row, line2, colour);
  return row - 2;
}

void st_title(const char* label)
{
  while (*label == '?' || *label == '\n')
    label++;
  txt_print(-1, 5, label, TXT_YELLOW | TXT_BIG);
}

int st_wait_reverse(const char* text)
{
  txt_print(-1, 20, text, TXT_RED);
  st_help(TXT_ROWS - 2, "To return to menu,", "Press REVERSE", TXT_CYAN);
  while (!sw_read(SW_REVERSE))
    CabFrameWait(0);
  return 0;
}

bool st_abort_confirm(int seconds, void (*show)(int seconds_left))
{
  // The press that opened the screen may still be down, so ABORT must be seen released before a
  // hold counts.
  bool released = false;
  for (;;)
  {
    if (sw_read(SW_REVERSE))
      return false;
    const bool held = sw_read(0) & SW_ABORT;
    if (held && released)
      break;
    released = released || !held;
    CabFrameWait(0);
  }
  const uint32_t rate = CabVideoTimingGet()->frames_per_second;
  const int fps = rate ? int(rate) : 60;
  // Five seconds at 60 frames run 300 frames, showing 5 for the first 60 and 1 for the last.
  // Letting go of ABORT in any of them cancels.
  for (int f = 0; f < seconds * fps; f++)
  {
    show(seconds - f / fps);
    CabFrameWait(0);
    if (!(sw_read(0) & SW_ABORT))
      return false;
  }
  return true;
}

int st_not_built(const StMenu*)
{
  return st_wait_reverse("NOT IN THIS BUILD");
}
