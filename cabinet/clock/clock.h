// clock.h -- the board controller's nibble handshake and the real-time clock behind it.
//
// Serves the self-test's date line and its set-clock screen: ctl_send_nibble, ctl_send_byte,
// ctl_read_byte, clock_read, clock_write, clock_text, clock_format, st_set_clock.
#pragma once

#include <cstdint>

// Handshake errors; the clock routines report any of them as CLOCK_FAILED.
enum : int
{
  CTL_NO_ANSWER = 0x81,
  CTL_WRONG_ECHO = 0x82,
  CLOCK_FAILED = 0x80,
};

// The clock's seven bytes, packed BCD: seconds, minutes, hours, day of week (1 Monday ...
// 7 Sunday), date, month, year (two digits).
struct ClockRecord
{
  uint8_t bytes[7];
};

// Each waits for the controller a frame at a time, at most 10 frames a step.
int ctl_send_nibble(uint32_t n);
int ctl_send_byte(uint32_t b);
int ctl_read_byte(uint8_t* out);
// Reads and masks the record; 0 or CLOCK_FAILED.
int clock_read(ClockRecord* record);
// Sets the clock from the record; 0 or the handshake's error (the command abandoned there).
int clock_write(const ClockRecord& record);
// "Sat Jan 01, 2000 00:00:00" at (column, row), or "Failed to read clock!" in red.
void clock_text(int column, int row, uint32_t colour);
// The text of a record read already (at least 26 bytes).
void clock_format(const ClockRecord& record, char* out, int size);

struct StMenu;
// The self-test's "SET CLOCK": the seven bytes on the field editor, saved with REVERSE.
int st_set_clock(const StMenu* entry);
