// racesound_announcer.cpp -- STAND-IN of the announcer (boat/game/racesound_announcer.cpp) the
// HUD calls, for the HUD's tests: each call recorded.
#include "tests/support/boat/hud_standins.h"
#include "tests/support/call_log.h"

namespace
{
const test_support::CallLog Record{&hud_standin::Log()};
} // namespace

void audio_AnnounceRaceEvent(int place)
{
  Record("audio_AnnounceRaceEvent %d", place);
}

void audio_PlayResultMusic(int won)
{
  Record("audio_PlayResultMusic %d", won);
}

void audio_CallLap(int lapsLeft)
{
  Record("audio_CallLap %d", lapsLeft);
}

void audio_OnCheckpointSound()
{
  Record("audio_OnCheckpointSound");
}

void audio_AnnounceFinish(int place, int beatBest)
{
  Record("audio_AnnounceFinish %d %d", place, beatBest);
}
