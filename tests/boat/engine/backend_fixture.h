// backend_fixture.h -- the render back end's tests: a 640 x 448 (or PAL 512 x 512) screen on the
// headless GS, the frame packet, empty texture tables, and readers of what the frame packet
// holds.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace backtest
{
// Engine state, level heap, screen and packet buffers, as the boat racer starts them.
void Reset(bool pal = false);
// Narrows the building frame's scissor to a size x size window round the screen's centre (the
// fuzz targets: what they draw is projected to the whole screen as before, the console fills
// only that window's pixels).
void NarrowWindow(uint32_t size);
// The A+D register writes (register, value) in the building frame packet from quadword `from`.
std::vector<std::pair<uint32_t, uint64_t>> AdWrites(uint32_t from = 0);
// The building packet's quadwords from `from` as 64-bit halves (lo, hi).
std::vector<std::pair<uint64_t, uint64_t>> Quads(uint32_t from = 0);
// Writes a ".tps" for NAME (w x h, 32-bit, one colour per texel from fn) under the host root.
void WriteTexture(const std::string& name, uint32_t w, uint32_t h,
                  uint32_t (*texel)(uint32_t x, uint32_t y), bool translucent = false);
// The frame the display shows now (after a present), w x h pixels.
std::vector<uint32_t> Frame(uint32_t* w, uint32_t* h);
// Compares with tests/boat/engine/golden/NAME.png (UPDATE_GOLDEN=1 rewrites it).
std::string MatchGolden(const std::string& name, uint32_t w, uint32_t h,
                        const std::vector<uint32_t>& pixels);
} // namespace backtest
