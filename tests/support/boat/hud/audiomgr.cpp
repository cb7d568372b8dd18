// audiomgr.cpp -- STAND-IN of the audio manager's calls (boat/game/audiomgr.cpp) the HUD makes,
// for the HUD's tests: each recorded (the state manager's audio stand-in, standins_audio.cpp,
// defines them too: a program links one of the two).
#include "tests/support/boat/hud_standins.h"
#include "tests/support/call_log.h"

namespace
{
const test_support::CallLog Record{&hud_standin::Log()};
} // namespace

int audio_CallEx(int id, int volume, int pan, int channel, int priority, float fadeInSeconds)
{
  Record("audio_CallEx %d %d %d %d %d %.2f", id, volume, pan, channel, priority,
         static_cast<double>(fadeInSeconds));
  return 1;
}

int audio_FadeOutId(int id, float seconds)
{
  Record("audio_FadeOutId %d %.1f", id, static_cast<double>(seconds));
  return 1;
}
