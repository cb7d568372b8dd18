// hud_standins.cpp -- STAND-INS (weak) of the HUD's calls into the race sounds, the race flow,
// the glare, the screen fade and the radar, for the HUD's tests; each records its call.
#include "tests/support/boat/hud_standins.h"

#include "boat/game/hud.h"
#include "tests/support/call_log.h"

#define WEAK __attribute__((weak))

namespace
{
const test_support::CallLog Record{&hud_standin::Log()};
} // namespace

std::vector<std::string>& hud_standin::Log()
{
  static std::vector<std::string> log;
  return log;
}

WEAK void audio_RestartZoneSoundA(int on)
{
  Record("audio_RestartZoneSoundA %d", on);
}

WEAK void audio_RestartZoneSoundB(int on)
{
  Record("audio_RestartZoneSoundB %d", on);
}

WEAK void audio_AnnounceRaceEvent(int place)
{
  Record("audio_AnnounceRaceEvent %d", place);
}

WEAK void audio_PlayResultMusic(int won)
{
  Record("audio_PlayResultMusic %d", won);
}

WEAK void audio_ResetZones(int backward)
{
  Record("audio_ResetZones %d", backward);
}

WEAK void audio_CallLap(int lapsLeft)
{
  Record("audio_CallLap %d", lapsLeft);
}

WEAK void audio_OnCheckpointSound()
{
  Record("audio_OnCheckpointSound");
}

WEAK void audio_AnnounceFinish(int place, int beatBest)
{
  Record("audio_AnnounceFinish %d %d", place, beatBest);
}

WEAK int audio_CallEx(int id, int volume, int pan, int channel, int priority, float fadeInSeconds)
{
  Record("audio_CallEx %d %d %d %d %d %.2f", id, volume, pan, channel, priority,
         static_cast<double>(fadeInSeconds));
  return 1;
}

WEAK int audio_FadeOutId(int id, float seconds)
{
  Record("audio_FadeOutId %d %.1f", id, static_cast<double>(seconds));
  return 1;
}

WEAK void race_ClearPathTracking()
{
  Record("race_ClearPathTracking");
}

WEAK void race_SetCameraView(int player)
{
  Record("race_SetCameraView %d", player);
}

WEAK void glare_DrawOverlay() {}

// The radar module's entries: the radar off, as a failed radar load leaves it.
WEAK void hud_LoadRadar() {}
WEAK void hud_UnloadRadar() {}
WEAK void hud_UpdateRadar(float, float) {}
WEAK void hud_DrawRadarPanel(const float*) {}

WEAK void gfx_DrawScreenFade(int, float) {}
