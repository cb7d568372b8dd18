// scripted_pads.h -- a test's pads driven by an input script: the script written to a folder of
// the process's own, the console on its virtual clock without a window, the port layer's
// vertical-blank handler installed and the pad library started. The folder goes with the object.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "port/ps2Helper.h"
#include "port/ps2pad.h"

namespace test_support
{
class ScriptedPads
{
public:
  // `name` tells the folder apart from other tests'; `script` is the input script's text.
  ScriptedPads(const std::string& name, const std::string& script)
      : m_dir(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid())))
  {
    namespace ee = console::ee;
    std::filesystem::create_directories(m_dir);
    std::ofstream(m_dir / "input.txt") << script;
    console::SetSetting("CONSOLE_CLOCK", "virtual");
    console::SetSetting("CONSOLE_VIDEO", "headless");
    console::SetSetting("CONSOLE_INPUT_SCRIPT", (m_dir / "input.txt").string());
    ee::InitKernel();
    ee::AddIntcHandler(ee::INTC_VBLANK_START, ps2VBlankHandler, -1);
    ee::EnableIntc(ee::INTC_VBLANK_START);
    padInit();
  }
  ~ScriptedPads() { std::filesystem::remove_all(m_dir); }
  ScriptedPads(const ScriptedPads&) = delete;
  ScriptedPads& operator=(const ScriptedPads&) = delete;

private:
  std::filesystem::path m_dir;
};
} // namespace test_support
