// settings.h -- host settings of the console stand-in, read from CONSOLE_* environment variables.
//
// Settings belong to the host, not to the system (which disc, which backend, where cards live),
// and travel in the environment so that they survive program switches. `console --help` lists
// them from the table here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace console
{
struct SettingInfo
{
  const char* name;          // environment variable, e.g. "CONSOLE_DISC"
  const char* default_value; // used when the variable is unset or empty
  const char* description;   // one line for --help
  // What a value may be: nullptr any text (a path, a file); "a|b|c" one of these words;
  // "int:MIN:MAX" a whole number (decimal or 0x hex) in that range; "faults" a list of
  // CONSOLE_FAULTS entries.
  const char* allowed = nullptr;
  // A check of its own instead (lists of faults or trace words): the reason a value is
  // refused, or empty.
  std::string (*check)(const std::string& value) = nullptr;
};

// Every setting the stand-in reads, in the order --help prints them.
const std::vector<SettingInfo>& AllSettings();

// Adds a program's own settings (the board's BOARD_*) to those the calls here know, after the
// console's; called before any thread starts. A name already known is not added again.
void AddSettings(const std::vector<SettingInfo>& more);

// The value of a setting: the environment's when set and non-empty, else its default.
std::string GetSetting(const char* name);
int64_t GetSettingInt(const char* name);
bool GetSettingBool(const char* name); // "1", "on", "yes", "true" are true

// Every set value that its entry does not allow, one message each naming the variable and the
// allowed values; empty when all are fine.
std::vector<std::string> CheckSettings();

// Prints CheckSettings' messages on stderr ("PROGRAM: ...") and ends the process with status 2
// when there are any: a run with a mistyped setting does not start.
void RefuseBadSettings(const char* program = "console");

// Overrides a setting for this process and the programs it starts (tests, the boot program).
// Settings are read and changed under one lock: other threads read theirs meanwhile, and
// setenv may move the environment under a bare getenv.
void SetSetting(const char* name, const std::string& value);
// Unsets it: its default holds again, here and in the programs this one starts.
void ClearSetting(const char* name);
// A host variable that is no setting (TMPDIR, DISPLAY), "" when unset, read under the same lock.
std::string GetEnvironment(const char* name);

// Takes the window options both host programs accept at argv[i]: "--fullscreen" and
// "--scale N" (1..8), which set CONSOLE_FULLSCREEN and CONSOLE_WINDOW_SCALE. Answers 1 when
// it took one (i then at its last word), 0 when argv[i] is no window option, -1 with
// `error` set when "--scale" lacks a good value.
int TakeWindowOption(int argc, char** argv, int& i, std::string& error);

// The --help text: one line per setting with its default; with `prefix`, only the settings
// whose names begin with it.
std::string SettingsHelp(const char* prefix = "");

// Reads a file a setting names (an input script, a key map) into text, at most limit bytes: a
// device or pipe that never ends, or a file larger than any such file is, is refused. False
// with why ("cannot be read", "is larger than N bytes") otherwise.
bool ReadSettingFile(const std::string& path, size_t limit, std::string& text, std::string& why);
} // namespace console
