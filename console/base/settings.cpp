// settings.cpp -- the table of CONSOLE_* settings and their lookup.
#include "console/base/settings.h"

#include <cstdlib>
#include <cstring>

namespace console
{
const std::vector<SettingInfo>& AllSettings()
{
  static const std::vector<SettingInfo> settings = {
      {"CONSOLE_DISC", "", "disc to boot: a folder or an ISO 9660 image"},
      {"CONSOLE_HOST_ROOT", ".", "folder that \"host0:\" and \"host:\" paths resolve in"},
      {"CONSOLE_MEMCARD_DIR", "memcards", "folder holding one sub-folder per memory-card slot"},
      {"CONSOLE_VIDEO", "auto", "video backend: sdl, headless or auto (sdl when a display exists)"},
      {"CONSOLE_AUDIO", "auto", "audio backend: sdl, headless or auto (follows video)"},
      {"CONSOLE_CLOCK", "real", "clock: real (vertical blanks in real time) or virtual (tests)"},
      {"CONSOLE_VIDEO_MODE", "ntsc", "video standard of the console: ntsc or pal"},
      {"CONSOLE_FRAME_LIMIT", "0", "stop after this many vertical blanks (0: no limit)"},
      {"CONSOLE_SCREENSHOTS", "", "folder for PNG frames (headless: every Nth frame)"},
      {"CONSOLE_SCREENSHOT_EVERY", "30", "headless: write one PNG frame every N frames"},
      {"CONSOLE_WAV", "", "headless: write the sound output to this WAV file"},
      {"CONSOLE_WAV_CONTINUE", "", "set by the console: the next program appends to this WAV"},
      {"CONSOLE_INPUT_SCRIPT", "", "file of scripted pad input, one line per frame event"},
      {"CONSOLE_EE_RAM_MB", "64", "main memory size in MiB (at most 256)"},
      {"CONSOLE_GS_FILE", "", "file backing graphics memory across program switches"},
      {"CONSOLE_GS_TRACE", "", "file that receives a text trace of DMA tags, GIF tags and GS writes"},
      {"CONSOLE_DISC_LATENCY_US", "0", "added latency of each disc read, in microseconds"},
      {"CONSOLE_DISC_TYPE", "dvd", "disc type the drive reports: cd or dvd"},
      {"CONSOLE_FAULTS", "", "faults to inject, e.g. \"disc-read-error=120,card0=unformatted\""},
      {"CONSOLE_LOG", "", "file that receives both processors' TTY output as well as stdout"},
      {"CONSOLE_FULLSCREEN", "0", "SDL: start the window full screen (F11 toggles it)"},
      {"CONSOLE_WINDOW_SCALE", "0", "SDL: window size as a multiple of 640x480, 1-8 (0: 960x720)"},
      {"CONSOLE_KEYMAP", "", "SDL: file mapping keyboard keys to pad buttons (docs/host.md)"},
      {"CONSOLE_RUN_FIELDS", "0", "set by the console: fields the run's earlier programs took"},
      {"CONSOLE_RUN_PROGRAMS", "0", "set by the console: programs of the run that showed frames"},
      {"CONSOLE_SCRIPT_NEXT", "", "set by the console: the input script's next section"},
      {"CONSOLE_STOP_AT_FIELD", "0", "window tests: SIGSTOP once this field's frame is shown"},
  };
  return settings;
}

std::string GetSetting(const char* name)
{
  const char* value = std::getenv(name);
  if (value && *value)
    return value;
  for (const SettingInfo& s : AllSettings())
    if (std::strcmp(s.name, name) == 0)
      return s.default_value;
  return "";
}

int64_t GetSettingInt(const char* name)
{
  const std::string v = GetSetting(name);
  return v.empty() ? 0 : std::strtoll(v.c_str(), nullptr, 0);
}

bool GetSettingBool(const char* name)
{
  const std::string v = GetSetting(name);
  return v == "1" || v == "on" || v == "yes" || v == "true";
}

void SetSetting(const char* name, const std::string& value)
{
  setenv(name, value.c_str(), 1);
}

std::string SettingsHelp()
{
  std::string text;
  for (const SettingInfo& s : AllSettings())
  {
    std::string line = "  ";
    line += s.name;
    while (line.size() < 28)
      line += ' ';
    line += s.description;
    if (*s.default_value)
      line += std::string(" (default: ") + s.default_value + ")";
    text += line + "\n";
  }
  return text;
}
} // namespace console
