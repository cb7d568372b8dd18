// board_sound.h -- the sound processor's boot as the image does it, through cab_io.h: release
// it from reset, wait for boot-ready, the three lists a word at a time while the board status
// says it takes one, then the handshake. For the board's tests, fuzz target and benchmark.
#pragma once

#include <cstdint>
#include <vector>

#include "board/bus/cab_io.h"
#include "board/sound/sound_proc.h"

namespace boardsound
{
// 0 when the lists went in and the handshake came; else the stage that failed (1 not ready or
// no handshake, 2 the block, 3 the postamble).
inline int Boot(const std::vector<uint32_t>& block = board::SoundBlock())
{
  constexpr uint32_t CONTROL = 0xB7F00000, STATUS = 0xB6000000, ENABLE = 0xB600003C;
  cab_io_w32(CONTROL, 0x08);
  cab_io_w32(CONTROL, 0x0A);
  int tries = 5000;
  while (!(cab_io_r16(STATUS) & 1) && --tries)
  {
  }
  if (!tries)
    return 1;
  auto put = [](uint32_t port, uint32_t word)
  {
    for (int i = 0; i < 100; i++)
      if ((cab_io_r16(STATUS) & 0xE000) == 0x2000)
      {
        cab_io_w32(port, word);
        return true;
      }
    return false;
  };
  for (uint32_t w : board::SoundPreamble())
    if (!put(0xB600000C, w))
      return 1;
  for (uint32_t w : block)
    if (!put(0xB6000008, w))
      return 2;
  for (uint32_t w : board::SoundPostamble())
    if (!put(0xB6000000, w))
      return 3;
  for (int i = 0; i < 20000; i++)
    if (cab_io_r16(ENABLE) == 0)
    {
      cab_io_w16(ENABLE, 0);
      return 0;
    }
  return 1;
}
} // namespace boardsound
