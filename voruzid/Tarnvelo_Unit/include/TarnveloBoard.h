// TarnveloBoard.h -- the polygon driving board's memory map as the 68010 sees it: the page
// table over the memories and devices, the banked ROM window and the board reset.
#pragma once

#include <cstdint>

#include "voruzid/mc68000/m68k.h"

// The page table, indexed by address bits 20-23; handlers take 24-bit addresses.
extern const PageHandlers g_boardPages[16];

// Clears every memory to its fill value and resets the devices, the input channels, the sound
// records, the ROM hook table and the banked ROM window. Run once, before the images load.
void BoardAllocate();

// Installs the page table, the flat blocks of the plain memories and the JSR hook in the 68010
// interpreter. The machine calls it after BoardAllocate, before the first slice.
void BoardConnectCpu();

// The banked ROM window at 0x0E0000-0x0FFFFF: the bank it shows (0..3). A word written anywhere
// in the window selects bank (value AND 3); reads and other writes leave it.
uint32_t BoardRomBank();

// Writes to port 0x608000 since the reset (the port has no further effect).
uint32_t BoardPort608000Writes();
