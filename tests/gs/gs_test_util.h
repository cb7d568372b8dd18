// gs_test_util.h -- helpers shared by the GS tests: register writes, uploads, PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/hw/gs.h"

namespace gstest
{
namespace gs = console::hw::gs;

// A host-to-local upload of w x h pixels in `psm` to block `dbp`, buffer width `dbw`.
void Upload(gs::Gs& g, uint32_t dbp, uint32_t dbw, uint32_t psm, uint32_t x, uint32_t y,
            uint32_t w, uint32_t h, const void* data, size_t bytes);
// A local-to-host download of the rectangle; returns the bytes (padded to quadwords).
std::vector<uint8_t> Download(gs::Gs& g, uint32_t sbp, uint32_t sbw, uint32_t psm, uint32_t x,
                              uint32_t y, uint32_t w, uint32_t h);
// Builds a GIF packet of A+D writes.
struct AdPacket
{
  std::vector<uint64_t> q;
  AdPacket();
  AdPacket& Ad(uint8_t reg, uint64_t value);
  void Send(gs::Gs& g, gs::Path path = gs::Path::PATH3); // closes the tag (EOP) and sends
};

// PNG I/O (8-bit RGBA). Read returns false when the file is missing or unreadable.
bool ReadPng(const std::string& path, uint32_t& w, uint32_t& h, std::vector<uint32_t>& pixels);
bool WritePng(const std::string& path, uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels);

// Goldens: files a test compares with what the code makes. With UPDATE_GOLDEN set, a test writes
// its golden instead of comparing it (look at every changed one before committing it).
bool UpdatingGoldens();
// How pixels are compared: with or without their alpha bits, and how far a colour channel may be
// off (a picture through the display's filters).
struct PixelMatch
{
  bool alpha = true;
  int tolerance = 0;
  size_t allowance = 0; // pixels that may differ
};
// "" when the w x h pixels match the golden PNG at path (or it was written), else what differs:
// a missing golden, its size, or the differing pixels' count and the first of them.
std::string MatchGoldenPng(const std::string& path, uint32_t w, uint32_t h,
                           const std::vector<uint32_t>& pixels, PixelMatch match = {});
// "" when the text equals the golden file at path (or it was written), else the first line that
// differs.
std::string MatchGoldenText(const std::string& path, const std::string& text);
} // namespace gstest
