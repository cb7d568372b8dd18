// classic_romset.h -- the fixture of a classic game's generated ROM set run in process as the
// framework runs it: the kernel started once, the archive copied into a host folder of the
// test's own as classic/<name>, the framework's media pointed there, a console-less framework
// with a fresh persistent data block; and frames of a game under one pad state. Skips when the
// build made no archive.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "framework/source/platfile.h"
#include "framework/source/ps2/CrossLaunchBlock.h"
#include "framework/source/resfile.h"
#include "tests/kelvrin/kelvrin_fake_framework.h"

namespace test_support
{
class ClassicRomSet : public ::testing::Test
{
protected:
  // archive: the built ROM set; name: its file name in the host's classic folder; prefix: the
  // host folder's, <temp>/<prefix><pid>.
  ClassicRomSet(const char* archive, const char* name, const char* prefix)
      : m_archive(archive), m_name(name), m_prefix(prefix)
  {
  }

  void SetUp() override
  {
    namespace fs = std::filesystem;
    if (!fs::exists(m_archive))
      GTEST_SKIP() << "no generated ROM set at " << m_archive;
    static bool kernel = false;
    if (!kernel)
      console::ee::InitKernel();
    kernel = true;
    m_root = fs::temp_directory_path() / (m_prefix + std::to_string(::getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root / "host/classic");
    fs::copy_file(m_archive, m_root / "host/classic" / m_name);
    console::SetSetting("CONSOLE_HOST_ROOT", (m_root / "host").string());
    SetMediaMode(MEDIA_HOST);
    m_fw = std::make_unique<kelvrintest::FakeFramework>();
    gFramework = m_fw.get();
    m_fw->LoadGameInfoFromStorage(m_clb.GetPayload());
  }
  void TearDown() override
  {
    UnloadResFile();
    gFramework = nullptr;
    m_fw.reset();
    if (!m_root.empty())
      std::filesystem::remove_all(m_root);
  }

  // n frames of the game with the pad held at buttons and stickX: its frame, its render and
  // the frame's block of sound (48,000 samples a second at 60 frames), as the framework's
  // audio fill asks for it.
  template <class Game> void Frames(Game& game, int n, uint32_t buttons, int stickX)
  {
    m_fw->SetPad(0, buttons, stickX);
    for (int i = 0; i < n; i++)
    {
      game.RunFrame();
      game.Render();
      game.MixSound(m_left, m_right, FRAME_SAMPLES, 1);
    }
  }

  std::filesystem::path m_root;
  CrossLaunchBlock m_clb{PD_BLOCK_SIZE};
  std::unique_ptr<kelvrintest::FakeFramework> m_fw;

private:
  static constexpr int FRAME_SAMPLES = 800;
  int16_t m_left[FRAME_SAMPLES] = {}, m_right[FRAME_SAMPLES] = {};
  std::string m_archive, m_name, m_prefix;
};
} // namespace test_support
