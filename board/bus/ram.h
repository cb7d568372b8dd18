// ram.h -- the board's 8 MB of RAM: one shared mapping at 0x80000000 and its uncached view at
// 0xA0000000, which the executable reserves at link time (ram_reserve.S), and the battery RAM.
//
// The `board` program makes both memories and passes them to the image on descriptors
// (BOARD_RAM_FD, BOARD_BRAM_FD) that every image started on a reset inherits, so they outlive
// the image's static data.
#pragma once

#include <cstdint>
#include <string>

namespace board
{
constexpr uint32_t BRAM_LANES = 32768;

// Maps RAM from BOARD_RAM_FD, or from a fresh zeroed memory when it is unset (an image run
// without `board`, a test). Idempotent.
void MapRam();
// Makes the RAM's memory and returns its descriptor, inherited across exec; -1 on failure.
int CreateRamFd();

// Opens the battery RAM BOARD_BRAM names (32,768 bytes; made blank when missing), or a fresh
// blank memory when the setting is empty. Returns the descriptor, inherited across exec, or -1
// with the reason in `error` (a file of another size is refused, never partly used).
int OpenBramFd(std::string& error);
// The battery RAM's bytes, one per lane: mapped from BOARD_BRAM_FD when set, else opened as
// OpenBramFd does. Stops the program with a message when it cannot.
uint8_t* MapBram();
} // namespace board
