// racesound.cpp -- STAND-IN of the race sounds' zone calls (boat/game/racesound.cpp) the HUD
// makes, for the HUD's tests: each recorded.
#include "tests/support/boat/hud_standins.h"
#include "tests/support/call_log.h"

namespace
{
const test_support::CallLog Record{&hud_standin::Log()};
} // namespace

void audio_RestartZoneSoundA(int on)
{
  Record("audio_RestartZoneSoundA %d", on);
}

void audio_RestartZoneSoundB(int on)
{
  Record("audio_RestartZoneSoundB %d", on);
}

void audio_ResetZones(int backward)
{
  Record("audio_ResetZones %d", backward);
}
