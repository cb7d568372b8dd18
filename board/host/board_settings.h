// board_settings.h -- the board's own settings (BOARD_* environment variables): their table,
// checked with the console's before anything starts, and the parsed forms of the lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace board
{
// Adds the BOARD_* table to the settings the console knows (idempotent).
void RegisterBoardSettings();

// BOARD_TRACE: a comma-separated list of lamps, latches, meter, watchdog, bram, reset, bus,
// regs, video, sound, disk, serial, clock or all; the TraceKind bits. Unknown words are refused by
// the settings check.
uint32_t TraceKinds(const std::string& list);

// BOARD_FAULTS entries.
struct Fault
{
  enum Kind
  {
    BramStuck, // bram-stuck=LANE[:VALUE]: the lane reads VALUE (default 0) and keeps no store
    ClockMute, // clock-mute: the board controller never answers
    ClockEcho, // clock-echo: it echoes each nibble as the next one
  } kind;
  uint32_t where = 0;
  uint32_t value = 0;
};
// The parsed list; false with the reason when an entry is not a fault.
bool ParseFaults(const std::string& list, std::vector<Fault>& faults, std::string& why);

// BOARD_DISK_FAULTS entries: the drive's failures, over the sectors first-last.
struct DiskFault
{
  enum Kind
  {
    Absent,        // absent: nothing answers
    NeverReady,    // never-ready: busy for ever
    Uncorrectable, // uncorrectable=RANGE: reads fail
    IdNotFound,    // id-not-found=RANGE
    Abort,         // abort=RANGE
    AddressMark,   // address-mark=RANGE: reads fail
    Track0,        // track0=RANGE
    Correctable,   // correctable=LBA: reads succeed, corrected
    WriteFault,    // write-fault[=RANGE]: writes fail
    Timeout,       // timeout[=RANGE]: the command never ends, without an interrupt
    KINDS
  } kind;
  uint32_t first = 0, last = 0xFFFFFFFF; // RANGE is LBA or FIRST-LAST
};
bool ParseDiskFaults(const std::string& list, std::vector<DiskFault>& faults, std::string& why);
// The word naming a kind in BOARD_DISK_FAULTS.
const char* DiskFaultName(DiskFault::Kind kind);
} // namespace board
