// clock.cpp -- the board controller's handshake, a frame a poll, and the clock's date text.
#include "cabinet/clock/clock.h"

#include "cabinet/kernel/cab_video.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/video/txt.h"

namespace
{
constexpr uint32_t COMMAND = 0xB6000030, STATUS = 0xB6000034;
constexpr uint32_t STROBE = 0x10, ANSWERED = 0x100;
constexpr int WAIT_FRAMES = 10;
constexpr uint32_t READ_FIRST = 2, READ_SECOND = 3;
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

// Names from the clock's own bytes, which it does not check: an index out of range is '?'.
const char* Name(const char* const* names, int count, int bcd)
{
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
