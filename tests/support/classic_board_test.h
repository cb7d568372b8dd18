// classic_board_test.h -- the fixture the classic boards' tests start from: a host folder of the
// test's own with its "classic" folder, the framework's media pointed at it, a console-less
// framework, the machine's reports recorded, and archives packed by mksr (MKSR_BIN) into it.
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

namespace test_support
{
class ClassicBoardTest : public ::testing::Test
{
protected:
  using Bytes = std::vector<uint8_t>;
  using Entries = std::map<std::string, Bytes>;

  // `prefix` names the host folder: <temp>/<prefix><pid>-<test name>.
  explicit ClassicBoardTest(const char* prefix) : m_prefix(prefix) {}

  void SetUp() override
  {
    static bool kernel = false;
    if (!kernel)
    {
      console::ee::InitKernel();
      kernel = true;
    }
    m_root = std::filesystem::temp_directory_path() /
             (m_prefix + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root / "host/classic");
    console::SetSetting("CONSOLE_HOST_ROOT", (m_root / "host").string());
    SetMediaMode(MEDIA_HOST);
    m_fw = std::make_unique<kelvrintest::FakeFramework>();
    gFramework = m_fw.get();
    m_reports = std::make_unique<ScopedReportRecorder>();
  }
  // A board's fixture drops its machine first, then calls this.
  void TearDown() override
  {
    UnloadResFile();
    m_reports.reset();
    gFramework = nullptr;
    m_fw.reset();
    std::filesystem::remove_all(m_root);
  }

  // Packs the entries as host/classic/<archive>. wavInfo ("CH,RATE,BITS"), when given, is the
  // directory format of every ".wav" entry.
  void Pack(const std::string& archive, const Entries& entries, const std::string& wavInfo = "")
  {
    const std::filesystem::path folder = m_root / ("in-" + archive);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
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

  bool Reported(const std::string& text) const { return m_reports->Saw(text); }

  std::string m_prefix;
  std::filesystem::path m_root;
  std::unique_ptr<kelvrintest::FakeFramework> m_fw;
  std::unique_ptr<ScopedReportRecorder> m_reports;
};
} // namespace test_support
