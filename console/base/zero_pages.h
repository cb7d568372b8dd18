// zero_pages.h -- host memory whose clear costs about the pages written since the last one.
//
// A machine's reset that zeroes megabytes of memories of which a run writes a few pages (a
// board's memories under a fuzz target's per-input reset) gives the pages back to the kernel
// instead: the next access of any page of the block reads zero again, written or not.
#pragma once

#include <cstddef>
#include <cstdint>

namespace console
{
// A zeroed block of `bytes`, page-aligned, that lives as long as the program. The rest of its
// last page and the page after it are out of bounds (an inaccessible page; under ASan the rest
// of the last page is poisoned). Ends the process if the host cannot map it.
uint8_t* MapZeroPages(size_t bytes);

// Every byte of a block from MapZeroPages reads 0 again: its pages dropped, or the block cleared in
// place when a quarter or more of its pages are in memory. `bytes` is the size it was mapped with.
void ClearZeroPages(uint8_t* block, size_t bytes);
} // namespace console
