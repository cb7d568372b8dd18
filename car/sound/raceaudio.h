// raceaudio.h -- the race-wide side of race audio: the switch every race sound request passes,
// the two gated entry points of the race code, one listener per human player following the
// player's car and camera, and the tracks' ambience (track 16's waterfall loop, the race
// tracks' tables of positioned birds, crickets and announcements firing at random intervals).
#pragma once

#include <cstdint>

#include "car/core/math.h"
#include "car/sound/sound.h"

// 1 at load; while 0 every race sound request is refused.
extern uint8_t g_raceSoundsOn;
// Track 16's waterfall loop, -1 none.
extern SoundHandle g_ambientLoop;

constexpr int AMBIENT_TRACKS = 6;
constexpr int AMBIENT_RECORDS = 20;
constexpr int WATERFALL_TRACK = 16;
struct AmbientEmitter
{
  uint8_t variants; // 2 or more: one of that many cues from `cue` on
  int32_t cue;      // -1 an empty record
  SoundHandle handle;
  Vec3 position;
  uint16_t maxDistance;
  uint32_t nextFrame; // fires once g_frameCounter is past it; kept from race to race
  float minInterval;  // seconds
  float maxInterval;  // 0 off; below 0 fires with the record before it
};
extern AmbientEmitter g_ambientEmitters[AMBIENT_TRACKS][AMBIENT_RECORDS];
extern const Vec3 WATERFALL_POSITION;

// Stores the switch and fades the effects out (on) or to the effects option's level (off)
// over 0.1 s; the listeners made afterwards bring the volume back.
void raceaudio_EnableSounds(int on);
// -1 with the switch off or no cue, else the sound system's start with the same arguments.
int raceaudio_Play(int cue, int tag, int mode, int priority);
int raceaudio_Play3D(const Vec3* at, const Vec3* velocity, int cue, int tag, int mode, int priority,
                     float maxDistance, float unusedDistance, float nearVolume, float farVolume);
// A race sound's handle stopped or tuned while it plays.
void raceaudio_Stop(int handle);
void raceaudio_SetPitch(int handle, float pitch);
void raceaudio_SetVolume(int handle, float volume);

// Per human player a listener (none in the attract demo; in a ghost race only for the player
// driving car 0), then the effects back to their option's level.
void raceaudio_CreateListeners();
// Each listener to its player's car, turned with that player's camera.
void raceaudio_UpdateListeners();
// The player's listener, -1 none.
int raceaudio_Listener(int player);
// Once a race frame: the waterfall on track 16, the emitter tables on tracks 0-5.
void raceaudio_UpdateAmbient();
// The ambience stopped (with the switch on) and the listeners freed (always).
void raceaudio_StopRaceSounds();
