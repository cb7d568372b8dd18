// settings.cpp -- the table of CONSOLE_* settings and their lookup.
#include "console/base/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string_view>

namespace console
{
// Looks settings up by name in two lists, the fixed table here and the entries AddSettings
// appends, while their values stay in the process environment. GetSetting takes the environment's
// text or else the listed default, and the integer and boolean readers convert what it returns.
// CheckSettings is a separate pass that holds set values against each entry's rule; the readers do
// not repeat it, so a program runs RefuseBadSettings before relying on them. Environment access
// shares one lock, but the list of added entries has none, so AddSettings has to finish before
// other threads look settings up.
const std::vector<SettingInfo>& AllSettings()
{
  // An entry that ends after its description leaves `allowed` null, and CheckSettings then takes
  // any text for it.
  static const std::vector<SettingInfo> settings = {
      {"CONSOLE_DISC", "", "disc to boot: a folder or an ISO 9660 image"},
      {"CONSOLE_HOST_ROOT", ".", "folder that \"host0:\" and \"host:\" paths resolve in"},
      {"CONSOLE_MEMCARD_DIR", "memcards", "folder holding one sub-folder per memory-card slot"},
      {"CONSOLE_VIDEO", "auto", "video backend: sdl, headless or auto (sdl when a display exists)",
       "sdl|headless|auto"},
      {"CONSOLE_AUDIO", "auto", "audio backend: sdl, headless or auto (follows video)",
       "sdl|headless|auto"},
      {"CONSOLE_CLOCK", "real", "clock: real (vertical blanks in real time) or virtual (tests)",
       "real|virtual"},
      {"CONSOLE_VIDEO_MODE", "ntsc", "video standard of the console: ntsc or pal", "ntsc|pal"},
      {"CONSOLE_FRAME_LIMIT", "0", "stop after this many vertical blanks (0: no limit)",
       "int:0:9223372036854775807"},
      {"CONSOLE_SCREENSHOTS", "", "folder for PNG frames (headless: every Nth frame)"},
      {"CONSOLE_SCREENSHOT_EVERY", "30", "headless: write one PNG frame every N frames",
       "int:1:9223372036854775807"},
      {"CONSOLE_WAV", "", "headless: write the sound output to this WAV file"},
      {"CONSOLE_WAV_CONTINUE", "", "set by the console: the next program appends to this WAV"},
      {"CONSOLE_INPUT_SCRIPT", "", "file of scripted pad input, one line per frame event"},
      {"CONSOLE_EE_RAM_MB", "64", "main memory size in MiB (32 to 256)", "int:32:256"},
      {"CONSOLE_GS_FILE", "", "file backing graphics memory across program switches"},
      {"CONSOLE_GS_TRACE", "",
       "file that receives a text trace of DMA tags, GIF tags and GS writes"},
      {"CONSOLE_DISC_LATENCY_US", "0", "added latency of each disc read, in microseconds",
       "int:0:10000000"},
      {"CONSOLE_DISC_TYPE", "dvd", "disc type the drive reports: cd or dvd", "cd|dvd"},
      {"CONSOLE_FAULTS", "", "faults to inject, e.g. \"disc-read-error=120,card0=unformatted\"",
       "faults"},
      {"CONSOLE_LOG", "", "file that receives both processors' TTY output as well as stdout"},
      {"CONSOLE_FULLSCREEN", "0", "SDL: start the window full screen (F11 toggles it)",
       "0|1|off|on|no|yes|false|true"},
      {"CONSOLE_WINDOW_SCALE", "0", "SDL: window size as a multiple of 640x480, 1-8 (0: 960x720)",
       "int:0:8"},
      {"CONSOLE_KEYMAP", "", "SDL: file mapping keyboard keys to pad buttons (docs/host.md)"},
      {"CONSOLE_RUN_FIELDS", "0", "set by the console: fields the run's earlier programs took",
       "int:0:9223372036854775807"},
      {"CONSOLE_RUN_PROGRAMS", "0", "set by the console: programs of the run that showed frames",
       "int:0:9223372036854775807"},
      {"CONSOLE_SCRIPT_NEXT", "", "set by the console: the input script's next section"},
      {"CONSOLE_RETURN_PROGRAM", "",
       "set by the console: the program a stopped one goes back to (the menu that started it)"},
      {"CONSOLE_STOP_NOTICE", "", "set by the console: why the program that went back stopped"},
      {"CONSOLE_PICTURES_FROM", "0",
       "benchmarks: the frame-limit report also counts new pictures from this field on",
       "int:0:9223372036854775807"},
      {"CONSOLE_GS_THREADS", "0",
       "GS stand-in: threads that draw large fills and frames (0: the host's cores, at most 8)",
       "int:0:64"},
      {"CONSOLE_STOP_AT_FIELD", "0", "window tests: SIGSTOP once this field's frame is shown",
       "int:0:9223372036854775807"},
      {"CONSOLE_LINK", "",
       "tests: socket paths of the linked units, unit 0 first, comma-separated (console/base/"
       "local_link.h); unset, the link has no network"},
  };
  return settings;
}

namespace
{
std::vector<SettingInfo>& Added()
{
  static auto* added = new std::vector<SettingInfo>;
  return *added;
}

// The console's settings, then those programs added.
template <typename Fn> void ForEachSetting(Fn fn)
{
  for (const SettingInfo& s : AllSettings())
    fn(s);
  for (const SettingInfo& s : Added())
    fn(s);
}
} // namespace

// Copies the entries but not their strings: SettingInfo holds bare pointers, so the names,
// defaults and descriptions must outlive every later lookup.
void AddSettings(const std::vector<SettingInfo>& more)
{
  for (const SettingInfo& s : more)
  {
    bool known = false;
    // The walk is repeated for each new entry, so a name given twice within `more` is also added
    // once, the first one winning. The push waits until the walk is over, because growing the
    // vector during it would invalidate its iterators.
    ForEachSetting([&](const SettingInfo& k)
                   { known = known || std::strcmp(k.name, s.name) == 0; });
    if (!known)
      Added().push_back(s);
  }
}

namespace
{
// The environment is the settings' store, and setenv may move the array getenv walks: a program
// switch or a test sets values while the I/O processor's and the GS's threads read theirs. Every
// read and change of a setting goes through this lock.
std::shared_mutex& EnvironmentLock()
{
  static auto* lock = new std::shared_mutex;
  return *lock;
}

// The set value of a variable ("" when unset), copied under the lock.
std::string EnvironmentValue(const char* name)
{
  // The returned string is built before `hold` is released; the pointer from getenv could go stale
  // as soon as another thread changes the variable.
  std::shared_lock<std::shared_mutex> hold(EnvironmentLock());
  const char* value = std::getenv(name);
  return value ? value : "";
}
} // namespace

// A variable set to "" counts as unset. A name in neither list still gets its environment value,
// or "" when it has none.
std::string GetSetting(const char* name)
{
  std::string value = EnvironmentValue(name);
  if (!value.empty())
    return value;
  std::string fallback;
  ForEachSetting(
      [&](const SettingInfo& s)
      {
        if (std::strcmp(s.name, name) == 0)
          fallback = s.default_value;
      });
  return fallback;
}

namespace
{
// A whole number, decimal or "0x" hex, nothing else around it (no octal: "010" is ten).
bool ParseInt(const std::string& text, int64_t& value)
{
  // "0x1F" is read in base 16 from "1F" and gives 31. A bare "0x" is too short for this test, so
  // it is read as decimal and fails at the 'x'.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* begin = text.c_str() + (hex ? 2 : 0);
  // strtoll would skip leading blanks and accept a '+', so the first character is checked before
  // it runs.
  if (!*begin || !(std::isxdigit(static_cast<unsigned char>(*begin)) || *begin == '-'))
    return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise fail a good number. The test of *end refuses trailing text such as "12k", and also
  // "ff" without "0x", where nothing is consumed and end stays at the start.
  errno = 0;
  value = std::strtoll(begin, &end, hex ? 16 : 10);
  return errno == 0 && end && *end == 0;
}

bool ParseUint(std::string_view text, uint64_t& value)
{
  // Nineteen digits are at most 9999999999999999999, which fits in 64 bits, so the loop below
  // needs no overflow test.
  if (text.empty() || text.size() > 19)
    return false;
  value = 0;
  for (const char c : text)
  {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

std::string_view Trim(std::string_view s)
{
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

constexpr const char* FAULT_FORMS =
    "disc-read-error=LSN, disc-read-errors=N, disc-tray-errors=N, disc-not-ready=N, disc-none, "
    "cardP=FAULT or cardP.S=FAULT (port 0-1, slot 0-3; FAULT none, unformatted, wrong-type, "
    "full:N, pull:N, swap:N, refuse:N, slow:N), separated by commas";

// One CONSOLE_FAULTS entry in the forms the disc (console/hw/disc.cpp) and the memory cards
// (console/hw/memcard.cpp) take.
bool ValidFault(std::string_view entry)
{
  // Without '=', substr(0, npos) makes the whole entry the key. "disc-none" needs exactly that
  // form; the others need a value.
  const size_t eq = entry.find('=');
  const std::string_view key = entry.substr(0, eq);
  const std::string_view value = eq == std::string_view::npos ? "" : Trim(entry.substr(eq + 1));
  uint64_t n = 0;
  if (key == "disc-none")
    return eq == std::string_view::npos;
  if (key == "disc-read-error" || key == "disc-read-errors" || key == "disc-tray-errors" ||
      key == "disc-not-ready")
    return ParseUint(value, n) && n <= 0xFFFFFFFFu;
  if (key.substr(0, 4) != "card" || eq == std::string_view::npos)
    return false;
  const std::string_view where = key.substr(4);
  const size_t dot = where.find('.');
  uint64_t port = 0, slot = 0;
  // For "card1.3=pull:5", `where` is "1.3", giving port 1 and slot 3. Without a dot the slot is
  // not parsed and stays 0.
  if (!ParseUint(where.substr(0, dot), port) || port > 1 ||
      (dot != std::string_view::npos && (!ParseUint(where.substr(dot + 1), slot) || slot > 3)))
    return false;
  const size_t colon = value.find(':');
  const std::string_view name = value.substr(0, colon);
  // The faults without a count are accepted only without a colon, so "none:3" fails, and so does
  // "full" with no number.
  if (colon == std::string_view::npos)
    return name == "none" || name == "unformatted" || name == "wrong-type";
  if (!ParseUint(value.substr(colon + 1), n) || n > 0xFFFFFFFFu)
    return false;
  if (name == "full" || name == "slow")
    return true;
  // These three need a count of at least 1, while "full:0" and "slow:0" pass above.
  return (name == "pull" || name == "swap" || name == "refuse") && n > 0;
}

// Why value is not allowed by spec, or empty.
std::string Refusal(const SettingInfo& s, const std::string& value)
{
  // `allowed` must not be null here; CheckSettings skips entries that have neither it nor a check.
  const std::string_view spec = s.allowed;
  const std::string head = std::string(s.name) + "=\"" + value + "\"";
  if (spec.substr(0, 4) == "int:")
  {
    // In "int:32:256" the search from index 4 finds the second colon at 6, so min is "32" and max
    // is "256". Both limits are inclusive.
    const size_t colon = spec.find(':', 4);
    const std::string min(spec.substr(4, colon - 4)), max(spec.substr(colon + 1));
    int64_t v = 0, lo = 0, hi = 0;
    ParseInt(min, lo);
    ParseInt(max, hi);
    if (ParseInt(value, v) && v >= lo && v <= hi)
      return "";
    return head + " is not allowed: use a whole number from " + min + " to " + max;
  }
  if (spec == "faults")
  {
    std::string_view rest = value;
    while (!rest.empty())
    {
      // An empty entry between two commas is refused, but one trailing comma passes: the rest is
      // then empty and the loop ends.
      const size_t comma = rest.find(',');
      const std::string_view entry = Trim(rest.substr(0, comma));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      if (!ValidFault(entry))
        return head + ": \"" + std::string(entry) + "\" is not a fault: use " + FAULT_FORMS;
    }
    return "";
  }
  std::string words;
  for (std::string_view rest = spec; !rest.empty();)
  {
    const size_t bar = rest.find('|');
    const std::string_view word = rest.substr(0, bar);
    if (word == value)
      return "";
    // Collects the words for the message while searching, with " or " before the last:
    // "sdl|headless|auto" becomes "sdl, headless or auto". The match is exact, including case.
    words += (words.empty()                   ? ""
              : bar == std::string_view::npos ? " or "
                                              : ", ") +
             std::string(word);
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
  }
  return head + " is not allowed: use " + words;
}
} // namespace

// Text that is not a number gives 0, not the setting's default, and the range is not looked at
// here.
int64_t GetSettingInt(const char* name)
{
  const std::string v = GetSetting(name);
  int64_t value = 0;
  return ParseInt(v, value) ? value : 0;
}

std::vector<std::string> CheckSettings()
{
  std::vector<std::string> refused;
  ForEachSetting(
      [&](const SettingInfo& s)
      {
        // Reads the environment directly rather than through GetSetting, so only values somebody
        // set are judged, not defaults.
        const std::string value = EnvironmentValue(s.name);
        if ((!s.allowed && !s.check) || value.empty())
          return;
        // An entry's own check takes precedence over `allowed`. Its reason lacks the variable's
        // name and value, which are put in front below; Refusal's message already has them.
        std::string why = s.check ? s.check(value) : Refusal(s, value);
        if (!why.empty())
          refused.push_back(s.check ? std::string(s.name) + "=\"" + value + "\": " + why
                                    : std::move(why));
      });
  return refused;
}

void RefuseBadSettings(const char* program)
{
  const std::vector<std::string> refused = CheckSettings();
  if (refused.empty())
    return;
  for (const std::string& why : refused)
    std::fprintf(stderr, "%s: %s\n", program, why.c_str());
  // _Exit runs no exit handlers or static destructors and need not write out buffered streams, so
  // they are flushed first.
  std::fflush(nullptr);
  std::_Exit(2);
}

bool GetSettingBool(const char* name)
{
  const std::string v = GetSetting(name);
  return v == "1" || v == "on" || v == "yes" || v == "true";
}

// Takes the lock exclusively, so it must not be called by a thread that already holds it. An empty
// value leaves the variable present, but GetSetting then answers the default.
void SetSetting(const char* name, const std::string& value)
{
  std::unique_lock<std::shared_mutex> hold(EnvironmentLock());
  setenv(name, value.c_str(), 1);
}

void ClearSetting(const char* name)
{
  std::unique_lock<std::shared_mutex> hold(EnvironmentLock());
  unsetenv(name);
}

std::string GetEnvironment(const char* name)
{
  return EnvironmentValue(name);
}

std::string SettingsHelp(const char* prefix)
{
  std::string text;
  ForEachSetting(
      [&](const SettingInfo& s)
      {
        // With an empty prefix strncmp compares zero characters and returns 0, so every setting is
        // listed.
        if (std::strncmp(s.name, prefix, std::strlen(prefix)) != 0)
          return;
        std::string line = "  ";
        line += s.name;
        while (line.size() < 28)
          line += ' ';
        line += s.description;
        // `default_value` is dereferenced here, so an entry without a default has to use "" and
        // not nullptr.
        if (*s.default_value)
          line += std::string(" (default: ") + s.default_value + ")";
        text += line + "\n";
      });
  return text;
}
int TakeWindowOption(int argc, char** argv, int& i, std::string& error)
{
  const std::string option = argv[i];
  if (option == "--fullscreen")
  {
    SetSetting("CONSOLE_FULLSCREEN", "1");
    return 1;
  }
  if (option != "--scale")
    return 0;
  char* end = nullptr;
  const long scale = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
  // With no word after "--scale", `end` is still null; the first test stops the evaluation before
  // *end is read.
  if (i + 1 >= argc || *end || scale < 1 || scale > 8)
  {
    error = "--scale needs a whole number from 1 to 8" +
            (i + 1 < argc ? std::string(", not \"") + argv[i + 1] + "\"" : "");
    return -1;
  }
  // Moves i onto the number, so the caller's own increment goes to the word after it.
  SetSetting("CONSOLE_WINDOW_SCALE", argv[++i]);
  return 1;
}

bool ReadSettingFile(const std::string& path, size_t limit, std::string& text, std::string& why)
{
  text.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
  {
    why = "cannot be read";
    return false;
  }
  char buffer[65536];
  bool over = false;
  while (!over)
  {
    const size_t n = std::fread(buffer, 1, sizeof buffer, file);
    if (n == 0)
      break;
    // Tested before appending, so text never grows past the limit and an endless device stops the
    // loop at the first block that would exceed it. A file of exactly `limit` bytes is accepted.
    over = text.size() + n > limit;
    if (!over)
      text.append(buffer, n);
  }
  // fread returns 0 both at the end and on an error, so ferror tells them apart, and it has to be
  // asked before fclose.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (over)
  {
    text.clear();
    why = "is larger than " + std::to_string(limit) + " bytes";
    return false;
  }
  if (failed)
  {
    text.clear();
    why = "cannot be read";
    return false;
  }
  return true;
}
} // namespace console
