// frame_fixture.h -- the car racer's frame over the headless GS: the game heap, the GS started
// as the program starts it, and readers of the packet buffer being filled.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cartest
{
// Settings (640 x 448, or 512 x 512 with pal), the game heap once, gs_Init, the packet buffers,
// empty texture tables and the vertical-blank count.
void StartFrame(bool pal = false);
// Closes, flips and sends the frame and waits for the transfer and the drawing (the display
// shows it after); no frame is open after it.
void SendFrame();
// SendFrame, then the next frame opened.
void PresentFrame();
// The current buffer's quadwords from `from` (lo, hi halves).
std::vector<std::pair<uint64_t, uint64_t>> Quads(uint64_t from = 0);
// Text of quadwords from..to, one "lo hi" pair of 16 hex digits a line.
std::string Dump(uint64_t from, uint64_t to);
// The A+D writes (register, value) inside the cnt packets from quadword `from`.
std::vector<std::pair<uint32_t, uint64_t>> AdWrites(uint64_t from = 0);
// The last value written to `reg` by the A+D writes from `from`; -1 when none.
int64_t LastWrite(uint32_t reg, uint64_t from = 0);
// The draw buffer (32-bit, page 70) as pixels, w x h of the screen.
std::vector<uint32_t> DrawBuffer(uint32_t* w, uint32_t* h);
// Compares with tests/car/core/golden/NAME (UPDATE_GOLDEN=1 rewrites it).
std::string MatchText(const std::string& name, const std::string& text);
std::string MatchPng(const std::string& name, uint32_t w, uint32_t h,
                     const std::vector<uint32_t>& pixels);
// The host folder the tests' files are read from ("host0:").
const std::string& HostRoot();
} // namespace cartest
