// gs_test_util.h -- helpers shared by the GS tests: register writes, uploads, PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/hw/gs.h"
#include "tests/support/golden.h"

namespace gstest
{
namespace gs = console::hw::gs;

// A host-to-local upload of w x h pixels in `psm` to block `dbp`, buffer width `dbw`.
void Upload(gs::Gs& g, uint32_t dbp, uint32_t dbw, uint32_t psm, uint32_t x, uint32_t y, uint32_t w,
            uint32_t h, const void* data, size_t bytes);
// A local-to-host download of the rectangle; returns the bytes (padded to quadwords).
std::vector<uint8_t> Download(gs::Gs& g, uint32_t sbp, uint32_t sbw, uint32_t psm, uint32_t x,
                              uint32_t y, uint32_t w, uint32_t h);
// The A+D register writes (register, value) inside the cnt packets of a DMA chain's quadwords
// (lo, hi halves) that carry GIF packets; a reference tag's data lies elsewhere and is skipped.
std::vector<std::pair<uint32_t, uint64_t>>
ChainAdWrites(const std::vector<std::pair<uint64_t, uint64_t>>& q);
// Builds a GIF packet of A+D writes.
struct AdPacket
{
  std::vector<uint64_t> q;
  AdPacket();
  AdPacket& Ad(uint8_t reg, uint64_t value);
  void Send(gs::Gs& g, gs::Path path = gs::Path::PATH3); // closes the tag (EOP) and sends
};

// The goldens' helpers (tests/support/golden.h), by the names the GS tests have used.
using golden::Halved;
using golden::MatchGoldenPng;
using golden::MatchGoldenText;
using golden::PixelMatch;
using golden::ReadPng;
using golden::UpdatingGoldens;
using golden::WritePng;
} // namespace gstest
