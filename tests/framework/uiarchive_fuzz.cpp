// uiarchive_fuzz.cpp -- a game's UI archive (".sr") of any content loaded as at start-up: the
// directory, the four pictures decoded into layers and the four sounds with the sample format
// their records give, then each sound mixed by the UI sound channel. Whatever the archive
// holds, loading reads inside its entries and the mix inside each sound's bytes; a refused
// entry or format is reported, not used.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "console/base/settings.h"
#include "framework/source/UiSound.h"
#include "framework/source/ZOR2resource.h"
#include "framework/source/platfile.h"
#include "framework/source/resfile.h"
#include "tests/framework/fw_test_support.h"
#include "tests/support/fuzz_target.h"

namespace
{
namespace fs = std::filesystem;

// A framework for the archive alone: no drawing, no controllers.
class UiFramework final : public fwtest::FakeFramework
{
public:
  void DrawLayers(Layer*) override {}
  void ReadControllers() override {}
};

UiFramework* s_fw = nullptr;
fs::path s_root;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  console::ee::InitKernel();
  s_root = fs::temp_directory_path() / ("uiarchive_fuzz_" + std::to_string(getpid()));
  fs::create_directories(s_root / "classic");
  std::atexit([] { fs::remove_all(s_root); });
  console::SetSetting("CONSOLE_HOST_ROOT", s_root.string());
  SetMediaMode(MEDIA_HOST);
  s_fw = new UiFramework;
  s_fw->m_nGameId = 4; // "uitar.sr"
  gFramework = s_fw;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::ofstream(s_root / "classic/uitar.sr", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  ResetUIResources();
  LoadUIResources();
  static int16_t left[512], right[512];
  for (int id = eBACK_BUTTON; id <= eSCROLL; id++)
  {
    uint32_t bytes = 0, rate = 0;
    const uint8_t* sound = GetResourceSound(id, &bytes, &rate);
    if (sound && bytes != GetResourceSize(id))
      __builtin_trap();
    UiSoundChannel channel;
    channel.Start(id);
    for (int block = 0; block < 8 && channel.m_nId == id; block++)
      channel.Mix(left, right, 256, 2);
  }
  for (int id = ePAUSE_MENU; id <= ePAD_CONF_2; id++)
    (void)GetResourceLayer(id);
  ResetUIResources();
  UnloadResFile();
  s_fw->DestroyLayers();
  s_fw->reports.clear();
  return 0;
}
