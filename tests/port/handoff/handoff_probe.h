// handoff_probe.h -- the block the hand-off probe programs pass between them.
#pragma once

#include <cstdint>
#include <cstring>

#include "port/handoff.h"

namespace handoff_probe
{
constexpr int SAVE_BYTES = 5120;

// Options of every kind and a save, sealed: what the writer parks and the reader expects.
inline void FillBlock(HandoffBlock& block)
{
  std::memset(&block, 0, sizeof block);
  for (int i = 0; i < HANDOFF_OPTION_RECORDS; i++)
  {
    block.options[i].vibration = i & 1;
    block.options[i].pad_config = static_cast<uint32_t>(i * 3);
    block.options[i].autosave = i < 4 ? 1 : 0;
    block.options[i].game = 0x01020304u * static_cast<uint32_t>(i + 1);
  }
  uint32_t x = 12345;
  uint32_t sum = 0;
  for (int i = 0; i < SAVE_BYTES; i++)
  {
    x = x * 1103515245u + 12345u;
    block.payload[i] = static_cast<uint8_t>(x >> 16);
    sum += block.payload[i];
  }
  block.size = SAVE_BYTES;
  block.checksum = ~sum;
}

// FNV-1a of the whole block, printed by both programs.
inline uint32_t Digest(const HandoffBlock& block)
{
  const auto* p = reinterpret_cast<const uint8_t*>(&block);
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < sizeof block; i++)
    h = (h ^ p[i]) * 16777619u;
  return h;
}
} // namespace handoff_probe
