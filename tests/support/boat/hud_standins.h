// hud_standins.h -- STAND-INS of what the HUD calls of the modules around it, for the HUD's
// tests (hud/*.cpp, one file for each module's object, so that a test linking the module's own
// takes none of them): the race sounds and announcer, the race flow's path tracking and victory
// camera and the audio manager's fades. Each records its call (hud_standin::Log) and does
// nothing else; the radar's stand-in is the flow stand-ins' (flow/radar.cpp).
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
// too).
int audio_CallEx(int id, int volume, int pan, int channel, int priority, float fadeInSeconds);
int audio_FadeOutId(int id, float seconds);
// Race flow.
void race_ClearPathTracking();
void race_SetCameraView(int player);

namespace hud_standin
{
std::vector<std::string>& Log();
} // namespace hud_standin
