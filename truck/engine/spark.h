// spark.h -- spark showers: bursts of twelve sparks from a point, in the spark list of their
// world object or of a world sector, moved under an acceleration with optional drag and drawn
// as streaked triangles coloured along a ramp as the shower ages; from a pool on the level
// heap. Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"
#include "engine/list.h"

using console::ee::Ptr32;

struct WorldOb;

struct Spark
{
  float position[3]; // relative to the object's position when the shower has one
  float length;      // of the streak
  float velocity[3];
};

// 408 bytes.
struct SparkShower
{
  ListLink link;
  uint32_t lastUpdate;
  int16_t life, left; // frames; left below 0: ended
  uint8_t ramp;       // 0-4
  uint8_t pad[3];
  float drag;
  float acceleration[3]; // per second squared
  Spark sparks[12];
  Ptr32<WorldOb> object;
  float carrier[3];
  float invLife;
  float centre[3]; // relative like the positions
  float radius2;
};
static_assert(sizeof(SparkShower) == 408);

constexpr int SPARK_COUNT = 12;
constexpr int SPARK_RAMPS = 5;

int spark_InitPool(uint32_t count);
int spark_EngineInit();
void spark_ClearPool();
SparkShower* spark_Emit(WorldOb* object, const float* origin, const float* velocity,
                        const float* acceleration, const float* carrier, int16_t life, int ramp,
                        float spread, float drag, float length, float lengthVariance);
// 1 when the shower has ended (one with an object is then unlinked from it and freed; the
// caller frees one without).
int spark_Process(SparkShower* shower);
void spark_Free(void* shower);
int spark_Update(void* shower);
void spark_BeginDraw();
void spark_EndDraw();
// The ramp's colour at age t (0-1): blue, green, red, fourth value.
void spark_RampColour(int ramp, float t, float out[4]);
// The free showers (tests and the probe).
uint32_t spark_FreeCount();
