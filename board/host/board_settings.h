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
// regs, video, sound or all; the TraceKind bits. Unknown words are refused by the settings check.
uint32_t TraceKinds(const std::string& list);

// BOARD_FAULTS entries.
struct Fault
{
  enum Kind
  {
    BramStuck, // bram-stuck=LANE[:VALUE]: the lane reads VALUE (default 0) and keeps no store
  } kind;
  uint32_t where = 0;
  uint32_t value = 0;
};
// The parsed list; false with the reason when an entry is not a fault.
bool ParseFaults(const std::string& list, std::vector<Fault>& faults, std::string& why);
} // namespace board
