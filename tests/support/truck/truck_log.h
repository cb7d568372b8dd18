// truck_log.h -- what the truck engine's stand-ins record: the diagnostic print's lines and the
// calls made into modules that land later, for the tests to read.
#pragma once

#include <string>
#include <vector>

namespace truck_support
{
// Everything debug_Print wrote since the last Take (cleared by it).
std::string TakeDebugLog();
// The calls recorded since the last Take, as "name args".
std::vector<std::string> TakeCalls();
void Record(const std::string& call);
// Start-up entries that answer 0 (by name, "" for none), for the failure path.
void FailEntry(const std::string& name);
bool EntryOk(const char* name);
// The sound engine's master switch as sound_IsEnabled answers it (on until switched off).
void SetSoundEnabled(bool on);
} // namespace truck_support
