// raceaudio_calls.cpp -- the race sound switch's entry points as lines in the stand-ins' call
// log ("raceaudio_Play:cue", "raceaudio_Play3D:cue,tag"), for the flow's tests that check which
// race sounds the flow asks for and in which order among its other calls. Linked as a source of
// the test, so the archive's real module is never taken: it defines every name the module does.
#include <string>

#include "car/probe/standins/standins.h"
#include "car/sound/raceaudio.h"

uint8_t g_raceSoundsOn = 1;
SoundHandle g_ambientLoop = -1;

void raceaudio_EnableSounds(int on)
{
  g_raceSoundsOn = static_cast<uint8_t>(on);
}

int raceaudio_Play(int cue, int, int, int)
{
  standins::Calls().push_back("raceaudio_Play:" + std::to_string(cue));
  return -1;
}

int raceaudio_Play3D(const Vec3*, const Vec3*, int cue, int tag, int, int, float, float, float,
                     float)
{
  standins::Calls().push_back("raceaudio_Play3D:" + std::to_string(cue) + "," +
                              std::to_string(tag));
  return -1;
}

void raceaudio_Stop(int) {}
void raceaudio_SetPitch(int, float) {}
void raceaudio_SetVolume(int, float) {}
void raceaudio_CreateListeners() {}
void raceaudio_UpdateListeners() {}
int raceaudio_Listener(int)
{
  return -1;
}
void raceaudio_UpdateAmbient() {}
void raceaudio_StopRaceSounds() {}
