// racer_calls.h -- what making and drawing a racer calls in modules that land later: the
// game-collision types, the race cameras, the weather's wind generators, the HUD,
// the race flow's state, the link's control records and the power-ups. Each module that lands
// takes its declarations from here into its own header; until then tests/support/truck stands
// in.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"
#include "truck/sim/rsound.h" // the racer sounds, landed

using console::ee::Ptr32;

struct Mesh;
struct RacerRecord;
struct WorldOb;
struct PhysControls;
using RacerControls = PhysControls;

// The pad's lamp outputs (bits 1, 2, 4 the views, 8 and 16 the power-up slots).
void raceflow_SetLamps(uint32_t bits, int on);

// A wind source that follows the object: the callback refreshes it each frame.
using WindgenCallback = int (*)(WorldOb* ob);
void* weather_NewWindgen(WorldOb* ob, const float* direction, int type, WindgenCallback callback,
                         float strength, float radius);
// 1 when the source took the values.
int weather_SetWindgen(void* windgen, const float* direction, float strength, float radius);

void hud_SetTagTexture(Ptr32<void>* frames, int count);
// The tag indicator's extra scale factor; -1 when refused.
int hud_SetTagScale(float scale);

// The race flow: the demo, the catch-up factor and its boost factor, the game modes (1, 3, 4)
// that keep a dropped unit's racer as a converted one, the count of dropped units, the nitro
// lamps, the local racer entering a marked path sector.
int race_IsDemo();
// The start's countdown: its phase (0-3 before the green light) and its frame, counting down.
int race_CountdownPhase();
int race_CountdownFrame();
float race_CatchUpFactor();
float race_CatchUpBoost();
int race_IsConvertingMode();
void raceflow_UnitDropped();
void raceflow_NitroLamp(RacerRecord* racer, int on);
// The racer's record in the lamp table (0-11) while its lamp is lit, else -1.
int raceflow_LampIndex(const RacerRecord* racer);
void raceflow_EnteredMarked(RacerRecord* racer);
// The link control record of the racer's unit into the controls (steering, throttle, brake,
// buttons, events); 0 when the unit is gone.
int link_ReadControls(int slot, RacerControls* controls);
// This unit's link control record (the controls' 24 bytes) to the link.
void link_WriteControls(int slot, const RacerControls* record);
// The pad's state latched for this frame: its steering, throttle, brake and held buttons, and
// its new presses as events, which the latch takes (the next reports only newer ones).
void raceflow_LatchPad(RacerControls* pad);

// The sound system: a sample at a position under the routing mask (loops 0: endless); its
// instance or null. A fade that cannot start gives 0.
void* sound_Spawn(uint32_t id, int volume, int pitch, int priority, int loops,
                  const float* position);
void sound_SetRoutingMask(uint32_t mask);
int sound_FadeVolume(void* sound, int volume, int frames);
void sound_Stop(void* sound);
void sound_SetVolumePitch(void* sound, int volume, int pitch, const float* position);
// The sound's owner and the call when it ends (also after a fade that ends it).
void sound_SetOwner(void* sound, void* owner, void (*done)(void* sound));
void* sound_GetOwner(void* sound);

// What the racer sounds use of the sound engine besides: the spawn defaults (callers change
// single ones before a spawn, sound_ResetSpawnDefaults restores them), a sound's callback and
// its value, its state bits, its volume byte and pitch, the linked pair that mixes two loops,
// how far it has played (1 for null; the seconds left into timeLeft), its volume modifiers
// (type 0, the fades) and a prepared sound started as a copy.
using SoundCallback = int (*)(void* sound);
constexpr uint32_t SOUND_FINISHED = 0x8;
constexpr uint32_t SOUND_LINKED = 0x40;
constexpr uint32_t SOUND_WAITING = 0x800;
constexpr uint32_t SOUND_STARTING = 0x1000;
struct SoundSpawnDefaults
{
  SoundCallback callback;
  void* callbackValue;
  uint32_t voiceMask;
  uint32_t volumeGroup;
  float waitFactor;
  uint32_t categoryMask;
};
SoundSpawnDefaults* sound_GetSpawnDefaults();
void sound_SetCallback(void* sound, SoundCallback callback, void* value);
void* sound_GetCallbackValue(void* sound);
uint32_t sound_GetState(void* sound);
void sound_SetVolume(void* sound, int volume);
int sound_GetVolume(void* sound);
void sound_SetPitch(void* sound, int pitch);
void sound_Link(void* master, void* slave, float value);
// Clears the linked state (0x40) of one sound.
void sound_ClearLink(void* sound);
float sound_GetPlayProgress(void* sound, float* timeLeft);
struct SoundModifier
{
  uint32_t type;  // 0 volume
  uint32_t flags; // 1: the sound ends with the modifier
  float value, step;
  int32_t frames;
};
SoundModifier* sound_FindModifier(void* sound, int type);
// Ends the modifier: with apply its value becomes the sound's volume first.
void sound_SetModifier(void* sound, SoundModifier* modifier, int apply);
struct SoundDesc
{
  uint32_t id, flags, voiceMask;
  SoundCallback callback;
  void* callbackValue;
  int priority, pitch, volume;
  uint32_t volumeGroup, categoryMask;
  int loops, dopplerScale;
  float waitFactor;
  float position[3];
};
void* sound_Play(const SoundDesc* sound, int copy);

// Race control's list of racers by squared distance from the camera: the racer's place in it
// and the squared distance (whole feet), or -1 when it cannot say (no race, no camera, the racer
// not listed).
int race_GetCameraRank(const RacerRecord* racer, int32_t* distanceSquared);

// What the trucks' contacts and the arena games call: the race's mode byte and score, the race
// settings' bomb holder, the race flow told that the flag or bomb changed hands, the announcer's
// line at a priority, and the sound system's instance settings (its flags, reference distance,
// range and the call that keeps its position) and the category the next sounds start in.
int race_ModeByte();
void race_AddPoints(int points);
void race_SetBombHolder(RacerRecord* racer);
void raceflow_ItemMoved(RacerRecord* holder);
void announce_Play(uint32_t line, int priority);
uint32_t sound_GetFlags(void* sound);
void sound_SetFlags(void* sound, uint32_t flags);
void sound_SetReferenceDistance(void* sound, float distance);
// How far past its fall-off radius the sound carries (its flag 0x800).
void sound_SetRange(void* sound, float range);
void sound_SetPositionCallback(void* sound, void (*update)(void* sound));
void sound_SetPosition(void* sound, const float* position);
void sound_SetCategory(uint32_t category);

// What collecting a power-up calls: the race's game flags (1: power-ups allowed), the pick-up
// sample for this unit's racer, the audits' power-up seconds and the race flow's nitro message
// (0 small, 1 medium, 2 large).
uint32_t race_GetGameFlags();
// The linked unit (0-3) of a racer slot.
int gamenet_GetSlotUnit(int slot);
void raceflow_PickupSound();
void audits_AddPowerups(int seconds);
void race_MsgNitro(int size);
