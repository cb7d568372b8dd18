// sound.h -- the sound engine: sounds spawned by id (a sample's SAMPLE_ID), kept on one live
// list ordered by a key of priority, volume and distance, the first ones given the sound-buffer
// layer's 20 voices and their volume and pitch worked out from the listener every frame.
//
// The calls the simulation and the game core make are declared where they call them
// (truck/sim/racer_calls.h, truck/engine/flow.h, later.h); these are the engine's own.
#pragma once

#include <cstdint>

#include "truck/sim/racecam.h"
#include "truck/sim/racer_calls.h"

constexpr int SOUND_RECORDS = 256;
constexpr int SOUND_VOICES = 20;
constexpr uint32_t SOUND_DEFAULT_VOICES = 0xFFF7FFC0; // voices 6-18

// Flags.
constexpr uint32_t SOUND_POSITIONED = 0x1;
constexpr uint32_t SOUND_PAN = 0x2;
constexpr uint32_t SOUND_DOPPLER = 0x4;
constexpr uint32_t SOUND_SQUARED = 0x8; // and keeps its voice at any place
constexpr uint32_t SOUND_UPDATE_CALLBACK = 0x10;
constexpr uint32_t SOUND_KEY_VOLUME = 0x20;
constexpr uint32_t SOUND_AHEAD = 0x40;
constexpr uint32_t SOUND_HALF_OCTAVE = 0x200;
constexpr uint32_t SOUND_RANGE = 0x800;
constexpr uint32_t SOUND_NO_FALLOFF = 0x1000;
constexpr uint32_t SOUND_DISTANCE_ONLY = 0x2000;
constexpr uint32_t SOUND_KEY_DISTANCE = 0x4000;
constexpr uint32_t SOUND_PLAYER_ENGINE = 0x10000;
constexpr uint32_t SOUND_SPAWN_POSITIONED = 0x4065;

// State bits besides those of racer_calls.h.
constexpr uint32_t SOUND_POOL = 0x2;
constexpr uint32_t SOUND_HAS_VOICE = 0x4;
constexpr uint32_t SOUND_MODIFIER_ENDED = 0x20;
constexpr uint32_t SOUND_LINK_MASTER = 0x80;
constexpr uint32_t SOUND_STOPPED = 0x100;
constexpr uint32_t SOUND_IN_CALLBACK = 0x2000;
constexpr uint32_t SOUND_TIMED_OUT = 0x4000;

struct Sample_t;
struct DsoundCookie;

struct Sound
{
  uint32_t id;
  uint32_t flags;
  uint32_t voiceMask;
  SoundCallback callback;
  uint16_t priority;
  int16_t pitch;
  uint8_t volume;
  uint8_t volumeGroup;
  uint32_t categoryMask;
  uint16_t loops;
  uint16_t dopplerScale;
  void* callbackValue;
  uint32_t spareValue;
  float range;
  float waitFactor;
  float position[3];
  float currentVolume;
  float currentPitch;
  uint8_t pan;
  uint8_t orderKey;
  uint16_t place;
  uint16_t voice;
  int32_t resumePosition;
  Sample_t* sample;
  DsoundCookie* cookie;
  uint32_t state;
  float playTime, playTimeInverse;
  float distance;
  float secondsPerFrame;
  Sound* partner;
  float linkValue;
  float constants[2];
  float startTime;
  struct SoundRamp* modifiers;
  Sound* live; // the next on the live list, or the next free record
};

constexpr int SOUND_MODIFIERS = 64;
constexpr uint32_t SOUND_MODIFIER_STOPS = 1;

// A volume modifier on its sound's list.
struct SoundRamp
{
  SoundModifier m;
  SoundRamp* next;
};

// A volume ramp from the sound's volume byte to target over frames (at least 1): the modifier,
// or null (engine off, no free modifier). sound_FadeVolume answers 1 or 0 for it.
SoundModifier* sound_StartFade(void* sound, int target, int frames);
// Fades every live sound of the categories to 0 over frames and stops it there (at once for
// frames <= 0); 0.
int sound_FadeOutCategories(uint32_t categoryMask, int frames);
void sound_RemoveModifier(void* sound, SoundModifier* modifier);
void sound_RemoveModifiers(void* sound);
int sound_FreeModifiers();

// The current listener: the simulation's view of it first (position, forward x and z).
struct SoundEar
{
  SoundListener view;
  float radius;
  float forwardBias, rearBias;
  float inverseRadius, radiusSquared, inverseRadiusSquared;
};

void sound_Sleep(Sound* sound);
uint32_t sound_SetBlockMask(uint32_t mask);
float sound_SetWaitFactor(float factor);
void sound_EnableWaitTimeout(int on);
SoundEar* sound_UseListener(SoundEar* listener);
SoundEar* sound_GetEar();
float sound_GetTime();
float sound_GetClock();
int sound_SelectMixMode(int mode);
float sound_SetVolumeScale(float scale);
int sound_Poll();
float sound_GetElapsed(Sound* sound);
// The live list's first sound (then Sound::live), and the owner of a voice.
Sound* sound_First();
Sound* sound_VoiceOwner(int voice);
// The pool's free records.
int sound_FreeRecords();

// The engine's lock, which the thread holding it may take again (the emitter walk, callbacks).
void sound_Lock();
void sound_Unlock();
// Plays a copy of sound in a record of the pool; the record, or null.
Sound* sound_PlayCopy(const Sound* sound);
// A record's number in the pool (-1 for anything else) and the record of a number (or null).
int sound_RecordNumber(const Sound* sound);
Sound* sound_Record(int number);
// The category mask sounds take by default.
uint32_t sound_GetCategory();
// Initialised and enabled.
int sound_IsRunning();
