// puddle.h -- puddles: class-5 world objects whose mesh is a water surface. Each draw its
// heights follow a wave generator and its texture coordinates wobble and drift in a level-heap
// copy for that draw alone; its texture may step through numbered frames. Trucks ask for the
// water height under a wheel.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"
#include "engine/list.h"

using console::ee::Ptr32;

struct TmuTexture;
struct TwsRecord;
struct WaveRecord;
struct WorldOb;
struct Mesh;

constexpr uint8_t PUDDLE_PING_PONG = 0x1;
constexpr uint8_t PUDDLE_BACKWARDS = 0x2;

struct Puddle
{
  Ptr32<WorldOb> object;
  Ptr32<WaveRecord> wave;
  float unused[2]; // decoded from the instance, read by nothing
  float wobbleAmplitude;
  float wobbleRate;
  float driftSpeed;
  uint32_t driftAngle;
  uint8_t animFlags;
  int8_t frameDelay;
  int8_t frameCounter;
  uint8_t frame;
  uint32_t frameCount;
  Ptr32<Ptr32<TmuTexture>> textures;
};
static_assert(sizeof(Puddle) == 44);

// In a sector's puddle list.
struct PuddleLink
{
  ListLink link;
  Ptr32<Puddle> puddle;
};
static_assert(sizeof(PuddleLink) == 12);

// The class-5 init: instance is the object's R2Instance (its wave record is taken over).
void puddle_Add(WorldOb* object, void* instance);
// The class table's form: the object's own instance.
void puddle_Init(void* object);
void puddle_Draw(Puddle* puddle);
void puddle_AnimateTexCoords(Puddle* puddle, Mesh* mesh);
void puddle_RestoreTexCoords(Mesh* mesh);
// point[1] becomes the water height under (point[0], point[2]).
void puddle_GetHeight(Puddle* puddle, float point[3]);
// The first puddle of the membership's sectors strictly holding the point, its height written
// into point[1]; null when none.
Puddle* puddle_FindAtPoint(float point[3], const TwsRecord* membership);
// The frame a puddle shows next: one step of its frame counter and frame (for the draw).
bool puddle_StepFrame(Puddle* puddle);
