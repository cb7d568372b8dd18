// clock.cpp -- the board controller's handshake, a frame a poll, and the clock's date text.
#include "cabinet/clock/clock.h"

#include "cabinet/kernel/cab_video.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/selftest/st.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/video/txt.h"

namespace
{
constexpr uint32_t COMMAND = 0xB6000030, STATUS = 0xB6000034;
constexpr uint32_t STROBE = 0x10, ANSWERED = 0x100;
constexpr int WAIT_FRAMES = 10;
constexpr uint32_t READ_FIRST = 2, READ_SECOND = 3, WRITE = 4;
constexpr uint8_t MASKS[7] = {0x7F, 0x7F, 0x3F, 0x07, 0x3F, 0x3F, 0xFF};
const char* const DAYS[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const MONTHS[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Polls the answered bit once a frame until it reads `set`; false after WAIT_FRAMES.
bool WaitAnswered(bool set, uint32_t* status)
{
  for (int frame = 0; frame < WAIT_FRAMES; frame++)
  {
    *status = cab_io_r32(STATUS);
    if (((*status & ANSWERED) != 0) == set)
      return true;
    CabFrameWait(0);
  }
  *status = cab_io_r32(STATUS);
  return ((*status & ANSWERED) != 0) == set;
}

// Names from the clock's own bytes, which it does not check: a byte that is no BCD number
// (0x0A would otherwise count as 10) or one out of range names nothing.
const char* Name(const char* const* names, int count, int bcd)
{
  if ((bcd & 0xF) > 9 || (bcd >> 4) > 9)
    return "???";
  const int n = (bcd >> 4) * 10 + (bcd & 0xF);
  return n >= 1 && n <= count ? names[n - 1] : "???";
}
} // namespace

int ctl_send_nibble(uint32_t n)
{
  uint32_t status;
  cab_io_w32(COMMAND, (n & 0xF) | STROBE);
  if (!WaitAnswered(true, &status))
  {
    cab_io_w32(COMMAND, 0);
    return CTL_NO_ANSWER;
  }
  cab_io_w32(COMMAND, 0);
  const bool echoed = (status & 0xFF) == ((n & 0xF) | 0x80);
  if (!WaitAnswered(false, &status))
    return CTL_NO_ANSWER;
  return echoed ? 0 : CTL_WRONG_ECHO;
}

int ctl_send_byte(uint32_t b)
{
  if (const int e = ctl_send_nibble(b & 0xF))
    return e;
  return ctl_send_nibble(b >> 4 & 0xF);
}

int ctl_read_byte(uint8_t* out)
{
  uint32_t status;
  cab_io_w32(COMMAND, STROBE);
  if (!WaitAnswered(true, &status))
  {
    cab_io_w32(COMMAND, 0);
    return CTL_NO_ANSWER;
  }
  *out = uint8_t(status & 0xFF);
  cab_io_w32(COMMAND, 0);
  return WaitAnswered(false, &status) ? 0 : CTL_NO_ANSWER;
}

int clock_read(ClockRecord* record)
{
  if (ctl_send_nibble(READ_FIRST) || ctl_send_nibble(READ_SECOND))
    return CLOCK_FAILED;
  for (int i = 0; i < 7; i++)
  {
    uint8_t b;
    if (ctl_read_byte(&b))
      return CLOCK_FAILED;
    record->bytes[i] = uint8_t(b & MASKS[i]);
  }
  return 0;
}

int clock_write(const ClockRecord& record)
{
  if (const int e = ctl_send_nibble(WRITE))
    return e;
  for (const uint8_t b : record.bytes)
    if (const int e = ctl_send_byte(b))
      return e;
  return 0;
}

void clock_format(const ClockRecord& r, char* out, int size)
{
  const uint32_t year = r.bytes[6] < 0x60 ? 0x2000u + r.bytes[6] : 0x1900u + r.bytes[6];
  libc::snprintf(out, size_t(size), "%s %s %02X, %02X %02X:%02X:%02X", Name(DAYS, 7, r.bytes[3]),
                 Name(MONTHS, 12, r.bytes[5]), r.bytes[4], year, r.bytes[2], r.bytes[1],
                 r.bytes[0]);
}

void clock_text(int column, int row, uint32_t colour)
{
  ClockRecord r;
  if (clock_read(&r))
  {
    txt_print(column, row, "Failed to read clock!", TXT_RED | TXT_OPAQUE);
    return;
  }
  char line[40];
  clock_format(r, line, sizeof line);
  txt_print(column, row, line, colour);
}

namespace
{
// The editor's fields in display order, each with the record byte it holds.
struct ClockField
{
  const char* label;
  int16_t row;
  uint8_t format;
  uint8_t byte;
};
constexpr uint8_t TWO_DIGITS = ST_FIELD_HEX | ST_FIELD_BCD | 2,
                  ONE_DIGIT = ST_FIELD_HEX | ST_FIELD_BCD | 1;
constexpr ClockField CLOCK_FIELDS[7] = {
    {"Year:    ", 4, TWO_DIGITS, 6},  {"Month:   ", 5, TWO_DIGITS, 5},
    {"Date:    ", 6, TWO_DIGITS, 4},  {"Day:      ", 7, ONE_DIGIT, 3},
    {"Hour:    ", 8, TWO_DIGITS, 2},  {"Minute:  ", 9, TWO_DIGITS, 1},
    {"Second:  ", 10, TWO_DIGITS, 0},
};
constexpr uint32_t EDITOR_BUTTONS =
    SW_REVERSE | SW_ABORT | SW_VIEW1 | SW_VIEW2 | SW_VIEW3 | SW_MUSIC;
} // namespace

int st_set_clock(const StMenu*)
{
  const int row = st_help(TXT_ROWS - 2, "To SAVE setting and exit,", "Press REVERSE", TXT_CYAN);
  st_help(row, "To RESTORE old Setting,", "Press ABORT", TXT_CYAN);
  StField fields[8] = {};
  ClockRecord r = {};
  const bool read = clock_read(&r) == 0;
  for (int i = 0; i < 7; i++)
  {
    const ClockField& c = CLOCK_FIELDS[i];
    fields[i] = {c.label, r.bytes[c.byte], 4, c.row, c.format, 0};
  }
  if (!read)
  {
    txt_print(-1, 20, "Failed to read clock!", TXT_RED | TXT_OPAQUE);
    // Held buttons would reach the editor as edits (the menu's MUSIC and VIEW2 repeat).
    while (sw_read(0) & EDITOR_BUTTONS)
      CabFrameWait(0);
    sw_flush();
  }
  if (st_fields(fields, nullptr, nullptr) != SW_REVERSE)
    return 0;
  for (int i = 0; i < 7; i++)
    r.bytes[CLOCK_FIELDS[i].byte] = uint8_t(fields[i].value);
  // A write that fails shows on the menu's date line, which reads the clock again.
  clock_write(r);
  return 0;
}
