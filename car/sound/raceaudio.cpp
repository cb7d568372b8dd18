// raceaudio.cpp -- the race sound switch, the gated race sound entry points, the players'
// listeners and the tracks' ambience.
#include "car/sound/raceaudio.h"

#include "car/core/camera.h"
#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/frontend/gameopt.h"

// Gates race sound starts behind one switch, keeps up to four listeners on the players' cars and
// fires the ambience by frame count. While the switch is 0 a start returns -1, but stopping and
// tuning still go through. raceaudio_CreateListeners fills s_listener, raceaudio_UpdateListeners
// moves what is there, and raceaudio_StopRaceSounds gives it back. Handles of ambient sounds stay
// in the emitter records and in g_ambientLoop, so that the end of a race can stop them.
uint8_t g_raceSoundsOn = 1;
SoundHandle g_ambientLoop = -1;

namespace
{
constexpr int PLAYERS = 4;
constexpr float SWITCH_FADE = 0.1f;
constexpr int WATERFALL_CUE = 91;
constexpr float WATERFALL_REACH = 1000.0f;
constexpr int AMBIENT_PRIORITY = 255;

int s_listener[PLAYERS] = {-1, -1, -1, -1};

float EffectsOption()
{
  // The option counts in tenths: 7 gives a level of 0.7.
  return static_cast<float>(gameopt_Applied(OPT_EFFECTS_VOLUME)) / 10.0f;
}

// Callers use the result as an array of three floats, which depends on y and z directly following
// x in Vec3.
const float* Floats(const Vec3& v)
{
  return &v.x;
}

void FreeListeners()
{
  // Every player's, whatever the player count is now: one made for a player a later count
  // leaves out would be lost to the pool.
  for (int& listener : s_listener)
  {
    sound_FreeListener(listener);
    listener = -1;
  }
}

void PlayRecord(AmbientEmitter& record, int cue)
{
  record.handle =
      sound_Play3D(Floats(record.position), nullptr, static_cast<float>(record.maxDistance), 0.0f,
                   1.0f, 0.0f, cue, 0, 0, AMBIENT_PRIORITY);
}
} // namespace

void raceaudio_EnableSounds(int on)
{
  g_raceSoundsOn = static_cast<uint8_t>(on);
  sound_SetEffectsVolume(on ? 0.0f : EffectsOption(), SWITCH_FADE);
}

int raceaudio_Play(int cue, int tag, int mode, int priority)
{
  if (!g_raceSoundsOn || cue == -1)
    return -1;
  return sound_Play(cue, tag, mode, priority);
}

int raceaudio_Play3D(const Vec3* at, const Vec3* velocity, int cue, int tag, int mode, int priority,
                     float maxDistance, float unusedDistance, float nearVolume, float farVolume)
{
  if (!g_raceSoundsOn || cue == -1)
    return -1;
  return sound_Play3D(Floats(*at), velocity ? Floats(*velocity) : nullptr, maxDistance,
                      unusedDistance, nearVolume, farVolume, cue, tag, mode, priority);
}

void raceaudio_Stop(int handle)
{
  sound_Stop(handle);
}

void raceaudio_SetPitch(int handle, float pitch)
{
  sound_SetPitch(handle, pitch);
}

void raceaudio_SetVolume(int handle, float volume)
{
  sound_SetVolume(handle, volume);
}

void raceaudio_CreateListeners()
{
  // This return comes before everything else, so the demo changes neither the listeners nor the
  // effects level.
  if (g_gameMode & MODE_ATTRACT)
    return;
  // A second creation without a stop between would otherwise leak the first listeners.
  FreeListeners();
  const float zero[3] = {0.0f, 0.0f, 0.0f};
  const float ahead[3] = {0.0f, 0.0f, 1.0f};
  const float up[3] = {0.0f, 1.0f, 0.0f};
  // A player skipped here keeps the -1 from FreeListeners, and raceaudio_UpdateListeners then
  // passes over that slot.
  for (int p = 0; p < g_numPlayers && p < PLAYERS; p++)
    if (g_gameType != 2 || g_playerControls[p].car == 0)
      s_listener[p] = sound_AddListener(zero, zero, ahead, up);
  sound_SetEffectsVolume(EffectsOption(), SWITCH_FADE);
}

void raceaudio_UpdateListeners()
{
  const float zero[3] = {0.0f, 0.0f, 0.0f};
  for (int p = 0; p < g_numPlayers && p < PLAYERS; p++)
  {
    if (s_listener[p] == -1)
      continue;
    Vec3 at;
    car_GetPosition(g_playerControls[p].car, &at);
    const Matrix33& view = g_cameras[p].orientation;
    sound_SetListener(s_listener[p], Floats(at), zero, &view.m[6], &view.m[3]);
  }
}

int raceaudio_Listener(int player)
{
  return player >= 0 && player < PLAYERS ? s_listener[player] : -1;
}

void raceaudio_UpdateAmbient()
{
  if (!g_raceSoundsOn)
    return;
  // The -1 test keeps the loop from being started anew on each call; a start that returns -1 is
  // tried again on the next one.
  if (g_trackIndex == WATERFALL_TRACK && g_ambientLoop == -1)
    g_ambientLoop = sound_Play3D(Floats(WATERFALL_POSITION), nullptr, WATERFALL_REACH, 0.0f, 1.0f,
                                 0.0f, WATERFALL_CUE, 0, 0, AMBIENT_PRIORITY);
  if (g_trackIndex < 0 || g_trackIndex >= AMBIENT_TRACKS)
    return;
  AmbientEmitter* table = g_ambientEmitters[g_trackIndex];
  const uint32_t now = static_cast<uint32_t>(g_frameCounter);
  // Lives across the records: one with a negative maxInterval plays the cue last drawn by a timed
  // record, so a group sounds the same variant from several positions. Its own cue is only tested
  // against -1.
  int cue = table[0].cue;
  for (int r = 0; r < AMBIENT_RECORDS; r++)
  {
    AmbientEmitter& record = table[r];
    const AmbientEmitter& before = table[r > 0 ? r - 1 : 0];
    if (record.cue == -1 || record.maxInterval == 0.0f || !(record.nextFrame < now))
      continue;
    // The record before was already rescheduled in this pass, so copying its time makes both due
    // together again. Such a record must therefore stand after the one it follows.
    if (record.maxInterval < 0.0f)
      record.nextFrame = before.nextFrame;
    else
    {
      cue = record.cue;
      // With cue 100 and 3 variants, a draw of 2.4 is cut to 2 and plays cue 102.
      if (record.variants >= 2)
        cue += static_cast<int>(math_RandFloat(static_cast<float>(record.variants)));
      const float wait =
          record.minInterval + math_RandFloat(record.maxInterval - record.minInterval);
      // At 60 ticks a second a wait of 2.5 s adds 150 frames; the strict comparison above then
      // lets it fire from frame 151 on.
      record.nextFrame = now + static_cast<uint32_t>(static_cast<float>(g_ticksPerSecond) * wait);
    }
    PlayRecord(record, cue);
  }
}

void raceaudio_StopRaceSounds()
{
  if (g_raceSoundsOn)
  {
    if (g_trackIndex == WATERFALL_TRACK)
    {
      sound_Stop3D(g_ambientLoop);
      // Back to -1 so that raceaudio_UpdateAmbient can start the loop again.
      g_ambientLoop = -1;
    }
    else if (g_trackIndex >= 0 && g_trackIndex < AMBIENT_TRACKS)
      for (const AmbientEmitter& record : g_ambientEmitters[g_trackIndex])
        if (record.cue != -1)
          sound_Stop3D(record.handle);
  }
  FreeListeners();
}
