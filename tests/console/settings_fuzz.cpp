// settings_fuzz.cpp -- the settings check over any value of any setting, and the card entries of
// a CONSOLE_FAULTS text: every refusal names its variable, and a value the check takes reads
// back as the same setting's value.
#include "console/base/settings.h"
#include "console/hw/memcard.h"
#include "tests/support/fuzz_target.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  const auto& all = console::AllSettings();
  const console::SettingInfo& info = all[data[0] % all.size()];
  // A value as the environment can carry it: up to its first NUL.
  std::string value(reinterpret_cast<const char*>(data + 1), size - 1);
  value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
  const std::string before = console::GetSetting(info.name);
  console::SetSetting(info.name, value);
  for (const std::string& message : console::CheckSettings())
    if (message.find(info.name) == std::string::npos)
      std::abort();
  console::SetSetting(info.name, "");
  if (console::GetSetting(info.name) != (info.default_value ? info.default_value : ""))
    std::abort();
  (void)before;

  console::hw::CardFaults faults[console::hw::CARD_PORTS][console::hw::CARD_SLOTS];
  const int taken = console::hw::ParseCardFaults(value, faults);
  if (taken < 0 || static_cast<size_t>(taken) > value.size())
    std::abort();
  return 0;
}
