// tty.h -- the serial port as the queued-I/O device "tty0": an interrupt-driven receive ring,
// one reader and one writer at a time, and the battery RAM dump monitor on it.
//
// Serves the self-test's start and the standard streams: tty_init, tty_control, tty_state,
// mon_start, mon_range, mon_record, mon_checksum.
#pragma once

#include <cstdint>

constexpr int TTY_RING = 16;
constexpr uint32_t TTY_SETTINGS_DEFAULT = 0x35;

// What ioctl 1 gives and ioctl 2 takes (44 bytes): word 0 is 0x1F.
struct TtySettings
{
  uint32_t magic;
  uint32_t settings;
  uint32_t received, sent, lost, interrupts;
  uint32_t spare[5];
};
static_assert(sizeof(TtySettings) == 44);

enum : uint32_t
{
  TTY_IOCTL_GET = 1,
  TTY_IOCTL_SET = 2,
  TTY_SETTINGS_MAGIC = 0x1F,
};

// Installs "tty0" and its interrupt (vector 40), applies the settings, enables the receive
// interrupt, and serves descriptors 0-2 from it, so printed lines reach the port.
void tty_init(int unit);
// The control word a settings word gives.
uint32_t tty_control(uint32_t settings);

struct TtyState
{
  uint16_t ring[TTY_RING];
  int ring_read, ring_count;
  bool overflow;
  uint32_t lost, received, sent, interrupts;
};
const TtyState* tty_state();

// The monitor: opens "/tty0" and answers each line it reads.
void mon_start();

// A dump range from a command line: the start, and the end (the start alone: one byte), with
// the end clamped to the battery RAM; false for a line with no number.
bool mon_range(const char* line, uint32_t* start, uint32_t* end);
// One data record of `n` (1-32) bytes at `address`, with its CR LF; returns its length.
int mon_record(uint32_t address, const uint8_t* bytes, int n, char* out);
// The checksum of a record's characters after the '%' (its own two digits left out).
uint32_t mon_checksum(const char* text, int len);
