// draw_fixture.h -- shared set-up of the drawing tests and fuzz targets: a host root for
// texture files, the screen, the 2D layer, packet buffers and texture table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drawtest
{
// Host root (a fresh temporary folder) with ps2data/textures; returns its path.
const std::string& HostRoot();
// Resets the GS, sets a 640 x 448 (or PAL 512 x 512) screen, the normal frame buffers, the
// packet buffers and an empty texture table.
void ResetScreen(bool pal = false);
// Writes a file under the host root.
void WriteHostFile(const std::string& relative, const std::vector<uint8_t>& bytes);
// The frame the read circuits show now, and one rectangle of it.
std::vector<uint32_t> Frame(uint32_t* width, uint32_t* height);
std::vector<uint32_t> Crop(const std::vector<uint32_t>& frame, uint32_t frame_width, uint32_t x,
                           uint32_t y, uint32_t w, uint32_t h);
// Compares with tests/port/draw/golden/NAME.png (UPDATE_GOLDEN=1 rewrites it); a message on
// mismatch, empty when equal.
std::string MatchGolden(const std::string& name, uint32_t w, uint32_t h,
                        const std::vector<uint32_t>& pixels);
// One whole frame cycle around `draw`: prologue, drawing, end, kick, next buffer, flag clear,
// then the draw buffer presented.
template <typename F> void RunFrame(bool clear, F draw);
} // namespace drawtest

#include "port/d2d_main.h"
#include "port/dmaPkt.h"

template <typename F> void drawtest::RunFrame(bool clear, F draw)
{
  gsPktBeginFrame(clear ? 1 : 0);
  draw();
  dmaPktEnd();
  dmaPktKick();
  dmaPktBegin();
  dmaPktClearFlag();
  d2dPresent(0);
}
