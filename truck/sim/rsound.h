// rsound.h -- the RSOUND module: every racer's truck noises. Tyre sounds of each wheel on the
// surface under it (rolling, slide, skid, peel-out) as requests competing for the racer's voice
// slots, the bump sound when the suspension is struck, the engine as four pitched loops
// cross-faded in pairs over the engine speed, and the local racer's nitro. The state lives in
// the racer record's sound block.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

using console::ee::Ptr32;

struct RacerRecord;

constexpr int RSOUND_REQUESTS = 128;
constexpr int RSOUND_SLOTS = 4;
constexpr int RSOUND_LAYERS = 4;
constexpr int RSOUND_FADE = 15; // frames a released tyre sound takes to fade out

// Request kinds and flags.
enum : uint16_t
{
  RSOUND_ROLLING = 0,
  RSOUND_SLIDE = 1,
  RSOUND_SKID = 2,
  RSOUND_PEELOUT = 3,
};
constexpr uint16_t WSR_SLOTTED = 0x1;
constexpr uint16_t WSR_PLACED = 0x2; // placed in a slot during the current update
constexpr uint16_t WSR_FADING = 0x4;

struct WheelSoundRequest
{
  uint16_t kind, flags;
  uint32_t key; // kind << 16 | surface << 8 | wheel
  uint32_t soundId;
  uint8_t volume, pitch;
  uint16_t slot;
  uint32_t volumeGroup, priority;
  Ptr32<float> position;
  Ptr32<void> sound;
  Ptr32<WheelSoundRequest> next, prev;
  int16_t fade;
  uint16_t pad;
  Ptr32<RacerRecord> owner;
};

struct EngineLayer
{
  uint32_t sampleId;
  uint8_t volume, pad[3];
  Ptr32<void> sound;
  Ptr32<RacerRecord> owner;
};

// Nitro states.
constexpr int16_t RSOUND_NITRO_IDLE = 0;
constexpr int16_t RSOUND_NITRO_PLAYING = 3;
constexpr int16_t RSOUND_NITRO_RELEASING = 4;
constexpr uint16_t RSOUND_ENGINE_FAILED = 0x1;

struct RacerSoundState
{
  int16_t nitroState;
  uint16_t pad0;
  Ptr32<void> nitroSound;
  float prevCompression[4];
  Ptr32<void> bumpSound;
  uint16_t detail, pad1; // 0 silent engine, 1 one layer, 2 all layers
  uint32_t voiceMask;
  EngineLayer layers[RSOUND_LAYERS];
  uint16_t wheelSlots, failures;
  Ptr32<WheelSoundRequest> head, tail; // in order of precedence
  Ptr32<WheelSoundRequest> slots[RSOUND_SLOTS];
};

RacerSoundState* rsound_State(RacerRecord* racer);
const RacerSoundState* rsound_State(const RacerRecord* racer);

// 1; the module is on only while the sound engine is.
int rsound_ModuleInit();
void rsound_ModuleReset();
// 1, or 0 when the module is off.
int rsound_InitRacer(RacerRecord* racer, int truck);
// A racer's frame: detail, tyre requests and bump, engine, tyre voice slots.
void rsound_UpdateRacer(RacerRecord* racer);
void rsound_SelectDetail(RacerRecord* racer);
// The previous level; levels outside 0-2 are ignored.
int rsound_SetDetail(RacerRecord* racer, int level);
// The previous count; a negative count only reports it.
int rsound_SetWheelSlots(RacerRecord* racer, int count);
void rsound_UpdateWheels(RacerRecord* racer);
float rsound_SkidAmount(RacerRecord* racer, int wheel, uint32_t key, int continuing);
// The new key, -1 when merged into an existing request, 0 when nothing was done.
int32_t rsound_Request(RacerRecord* racer, const WheelSoundRequest* request, uint32_t mask);
void rsound_Release(RacerRecord* racer, uint32_t key, int fade);
WheelSoundRequest* rsound_FindRequest(RacerRecord* racer, uint32_t key, uint32_t mask);
int rsound_WheelCallback(void* sound);
void rsound_UpdateTyreSlots(RacerRecord* racer);

void rsound_UpdateEngine(RacerRecord* racer);
int rsound_EngineLayerCallback(void* sound);
// flags: the racer's first animation flag word's low byte (0x18: the boost is on). 0, or -1
// when the truck has no sound categories.
int rsound_NitroControl(RacerRecord* racer, uint32_t flags);
void rsound_StartNitro(RacerRecord* racer);
void rsound_StopNitro(RacerRecord* racer);
int rsound_NitroCallback(void* sound);
int rsound_BumpCallback(void* sound);

// The racer's voice mask, the routing of every sound it makes.
uint32_t rsound_RoutingMask(const RacerRecord* racer);
// Requests on the free list (for the tests).
int rsound_FreeRequests();
