// hud_standins.h -- STAND-INS, all weak, of what the HUD calls of the modules around it, for the
// HUD's tests: the race sounds and announcer, the race flow's path tracking and victory camera,
// the glare overlay and the screen fade, the audio manager's fades and the radar. Each records
// its call (hud_standin::Log) and does nothing else.
#pragma once

#include <string>
#include <vector>

// Race sounds and announcer.
void audio_RestartZoneSoundA(int on);
void audio_RestartZoneSoundB(int on);
void audio_AnnounceRaceEvent(int place);
void audio_PlayResultMusic(int won);
void audio_ResetZones(int backward);
void audio_CallLap(int lapsLeft);
void audio_OnCheckpointSound();
void audio_AnnounceFinish(int place, int beatBest);
// The audio manager's calls the HUD makes (the audio stand-in of the state manager defines them
// too, strongly).
int audio_CallEx(int id, int volume, int pan, int channel, int priority, float fadeInSeconds);
int audio_FadeOutId(int id, float seconds);
// Race flow.
void race_ClearPathTracking();
void race_SetCameraView(int player);
// The world objects' glare and the screen fade (an empty operation on this machine).
void glare_DrawOverlay();
void gfx_DrawScreenFade(int mode, float amount);

namespace hud_standin
{
std::vector<std::string>& Log();
} // namespace hud_standin
