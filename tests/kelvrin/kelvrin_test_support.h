// kelvrin_test_support.h -- what the off-road board's tests share: a console-less framework
// with pads the test sets, archives packed by mksr into a host folder of the test's own, and
// small hand-made board images.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/source/fw.h"
#include "framework/source/platfile.h"
#include "framework/source/resfile.h"
#include "tests/kelvrin/kelvrin_fake_framework.h"
#include "tests/support/classic_board_test.h"
#include "tests/z80/ReportRecorder.h"
#include "voruzid/Kelvrin_Unit/include/GameKelvrin.h"
#include "voruzid/Kelvrin_Unit/include/Kelvrin_Unit.h"

namespace kelvrintest
{
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Entries = std::map<std::string, Bytes>;

// Z80 code placed at the given addresses of an image of `size` bytes.
inline Bytes Code(uint32_t size, std::initializer_list<std::pair<uint32_t, Bytes>> parts)
{
  Bytes image(size);
  for (const auto& [at, code] : parts)
    std::copy(code.begin(), code.end(), image.begin() + at);
  return image;
}

// A board whose images the test makes: the archive of the variant's name in the test's host
// folder, then Load. The machine's reports are recorded, the framework's collected.
class BoardTest : public test_support::ClassicBoardTest
{
protected:
  BoardTest() : ClassicBoardTest("kelvrin-test-") {}
  void TearDown() override
  {
    m_board.reset();
    ClassicBoardTest::TearDown();
  }

  // Images that load without a report: a master and a slave that halt, blank tiles and map.
  static Entries Plain(uint32_t variant)
  {
    Entries e;
    e["cpu1.rom"] = Code(0x2000, {{0, {0x76}}});
    e["cpu2.rom"] = Code(0x2000, {{0, {0x76}}});
    e["kelvrinplayfield.rom"] = Bytes(0x18000);
    e["kelvrinprom.rom"] = Bytes(0x10000);
    e[variant == 1 ? "kelvrin_track.nv" : "kelvrin.nv"] = Bytes(0x4000);
    return e;
  }

  // Packs the entries as the variant's archive and loads a fresh board from it.
  Kelvrin_Unit& LoadBoard(uint32_t variant, const Entries& entries)
  {
    Pack(variant == 1 ? "kelvrint.sr" : "kelvrin.sr", entries);
    m_board.reset();
    m_board = std::make_unique<Kelvrin_Unit>();
    m_board->Load(variant);
    return *m_board;
  }

  // Copies a generated archive from the build into the host folder; false when none was made.
  bool UseGenerated(const std::string& archive)
  {
    const std::string dir = KELVRIN_CONTENT_DIR;
    if (dir.empty() || !fs::exists(fs::path(dir) / archive))
      return false;
    fs::copy_file(fs::path(dir) / archive, m_root / "host/classic" / archive,
                  fs::copy_options::overwrite_existing);
    return true;
  }

  size_t ReportCount() const { return RecordedReports().size(); }

  std::unique_ptr<Kelvrin_Unit> m_board;
};

#define NEED_GENERATED(archive)                                                                    \
  if (!UseGenerated(archive))                                                                      \
  GTEST_SKIP() << "the off-road archives were not generated (z80asm was not found when the "       \
                  "project was configured; install Debian's z80asm)"

// The layer's 1555 pixels as RGBA words (red in the low byte).
inline std::vector<uint32_t> LayerPixels(Layer* layer, int w, int h)
{
  std::vector<uint32_t> out;
  out.reserve(static_cast<size_t>(w * h));
  const uint8_t* buffer = layer->GetBuffer();
  for (int y = 0; y < h; ++y)
  {
    const uint16_t* row = reinterpret_cast<const uint16_t*>(buffer + y * layer->m_nPitch);
    for (int x = 0; x < w; ++x)
    {
      const uint32_t v = row[x];
      auto expand = [](uint32_t c) { return (c << 3) | (c >> 2); };
      out.push_back(expand(v & 31) | expand((v >> 5) & 31) << 8 | expand((v >> 10) & 31) << 16 |
                    0xFF000000u);
    }
  }
  return out;
}
} // namespace kelvrintest
