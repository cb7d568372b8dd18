// tunnelvision.h -- the weather script of the tracks that carry one (0 and 9): a timed list of
// eight events over the first minute and a half of a race, each ramping some of 13 weather
// channels toward its targets and choosing the ambient sounds; the track's video screens and
// its 17 pieces of litter for the wind. Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

using console::ee::Ptr32;

constexpr int TV_CHANNELS = 13;
constexpr int TV_EVENTS = 32;
constexpr int TV_LITTER = 17;

enum TvChannel
{
  TV_WIND = 0,
  TV_LOCAL_WIND = 1,
  TV_RAIN = 2,
  TV_CLOUD = 3,
  TV_DEBRIS = 4,
  TV_GUST = 5,
  TV_FOG = 6,
  TV_STORM = 8,
  TV_TINT = 9, // 9-12: r, g, b, a
};

enum TvStatus : uint32_t
{
  TV_WAITING = 0,
  TV_RUNNING = 1,
  TV_DONE = 2,
};

// The sounds the ambient states play.
constexpr uint32_t TV_SOUND_GUST = 0xD3E151F9u;
constexpr uint32_t TV_SOUND_THUNDER = 0x0F1A142Au;
constexpr uint32_t TV_SOUND_CREAK = 0xFFE89DBFu;
constexpr uint32_t TV_SOUND_RATTLE = 0x82CCD5DCu;

struct AmbienceEvent
{
  float targets[TV_CHANNELS];
  int32_t state;
  uint32_t mask;
  uint32_t status;
  float start, duration;
  Ptr32<AmbienceEvent> next, prev;
};
static_assert(sizeof(AmbienceEvent) == 80);

struct TunnelVision
{
  float value[TV_CHANNELS], target[TV_CHANNELS], rate[TV_CHANNELS];
  int32_t state;
  float timer;
  uint32_t loadPending;
  void* soundA;
  void* soundB;
  void* soundC;
  void* screen;
  float times[4]; // T1-T4 of this race's schedule
  AmbienceEvent events[TV_EVENTS];
  Ptr32<AmbienceEvent> freeList, schedule, scheduleTail;
};
extern TunnelVision tunnelvision_State;

int tunnelvision_ModuleInit();
void tunnelvision_ModuleReset();
void tunnelvision_BuildSchedule();
// The game process, once a frame.
void tunnelvision_Process();
void tunnelvision_Load();
int tunnelvision_AddEvent(const AmbienceEvent* event, float start, float duration);
void tunnelvision_RunEvents();
void tunnelvision_StartEvent(AmbienceEvent* event);
// The ambient sounds of the current state.
void tunnelvision_Update();
// The sounds' end call: the handle that holds the sound is forgotten.
void tunnelvision_OnSoundEvent(void* sound);
