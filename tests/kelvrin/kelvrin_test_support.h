// kelvrin_test_support.h -- what the off-road board's tests share: a console-less framework
// with pads the test sets, archives packed by mksr into a host folder of the test's own, and
// small hand-made board images.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "framework/source/fw.h"
#include "framework/source/platfile.h"
#include "framework/source/resfile.h"
#include "tests/kelvrin/kelvrin_fake_framework.h"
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

// A board whose images the test makes: the archive of the variant's name in a host folder,
// then Load. The machine's reports are recorded, the framework's collected.
class BoardTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    static bool kernel = false;
    if (!kernel)
    {
      console::ee::InitKernel();
      kernel = true;
    }
    m_root = fs::temp_directory_path() /
             ("kelvrin-test-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_root);
    fs::create_directories(m_root / "host/classic");
    console::SetSetting("CONSOLE_HOST_ROOT", (m_root / "host").string());
    SetMediaMode(MEDIA_HOST);
    m_fw = std::make_unique<FakeFramework>();
    gFramework = m_fw.get();
    m_reports = std::make_unique<ScopedReportRecorder>();
  }
  void TearDown() override
  {
    m_board.reset();
    UnloadResFile();
    m_reports.reset();
    gFramework = nullptr;
    m_fw.reset();
    fs::remove_all(m_root);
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

  // wavInfo ("CH,RATE,BITS"), when given, is the directory format of every ".wav" entry.
  void Pack(const std::string& archive, const Entries& entries, const std::string& wavInfo = "")
  {
    const fs::path folder = m_root / ("in-" + archive);
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& [name, data] : entries)
      std::ofstream(folder / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(data.data()),
                 static_cast<std::streamsize>(data.size()));
    std::string infos;
    if (!wavInfo.empty())
      for (const auto& entry : entries)
        if (entry.first.size() > 4 && entry.first.compare(entry.first.size() - 4, 4, ".wav") == 0)
          infos += " --info " + entry.first + "=" + wavInfo;
    const std::string cmd = std::string(MKSR_BIN) + infos + " " +
                            (m_root / "host/classic" / archive).string() + " " + folder.string() +
                            " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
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

  bool Reported(const std::string& text) const { return m_reports->Saw(text); }
  size_t ReportCount() const { return RecordedReports().size(); }

  fs::path m_root;
  std::unique_ptr<FakeFramework> m_fw;
  std::unique_ptr<ScopedReportRecorder> m_reports;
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
