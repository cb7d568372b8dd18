// edump.h -- the engine's screen and movie dumps: pictures from the frame buffer written into
// the preallocated files of "/screendump", 512 x 384 16-bit pixels (0x60000 bytes) each,
// top line first.
#pragma once

#include <cstdint>

namespace eng
{
constexpr uint32_t DUMP_TILE_BYTES = 0x60000;
constexpr int MOVIE_LAST_FRAME = 100;

// The current scene drawn again as tiles, 2 columns x 3 rows ("screendump_high.rom") or
// 4 x 6 with `extra` ("screendump_extra.rom"), each a whole frame with view 0's projection
// scaled and offset to its tile, written at tile index x 0x60000 (rows from the top, columns
// from the left). View 0 is put back after.
void screen_dump(bool extra);
// The frame being drawn, text layer and all, into "moviedump.rom" at `frame` x 0x60000 as
// the frame's draw ends (before its swap), with "Write frame %d" on the text layer; the file
// stays open from frame to frame until the last (frame 100) closes it. Frames outside 0..100
// are not written.
void movie_dump(int frame);
// What the frame's draw calls before the swap: the movie frame asked for, if any.
void dump_before_swap();
} // namespace eng
