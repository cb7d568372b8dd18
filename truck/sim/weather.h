// weather.h -- WEATHER: the race's weather as levels between 0 and 1, turned once a frame into
// the wind (direction, speed, strength swung by gusts), the water waves' and the fog's
// strength, the world's mesh colour dimmed under storm clouds and whitened by lightning, the
// lightning timing and the swaying trees; the wind at any point from the sectors' field wind
// and up to 64 local wind sources. Failures are recorded as small codes in a ring of 32.
// Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

using console::ee::Ptr32;

struct WorldOb;
struct Mesh;
struct GenAnimRecord;

constexpr int WEATHER_SOURCES = 64;
constexpr int WEATHER_TREES = 100;
constexpr int WEATHER_ERRORS = 32;
// weather_SetWindSource's "leave it as it is" for the radius and the strength.
constexpr float WEATHER_KEEP = 1.17549435e-38f;

enum WindKind : uint16_t
{
  WIND_DIRECTIONAL = 0,
  WIND_RADIAL = 1,
  WIND_SWIRL = 2,
};

using WindSourceCallback = void (*)(WorldOb* ob);

struct WindSource
{
  Ptr32<WorldOb> object;
  uint16_t kind;
  uint16_t pad;
  float axis[3];
  float radius, strength;
  Ptr32<void> callback; // WindSourceCallback
  float reach2, invReach, invReach2;
  Ptr32<WindSource> next, prev;
};
static_assert(sizeof(WindSource) == 52);

struct TreeSway
{
  Ptr32<GenAnimRecord> animation;
  float level;
  uint32_t phase;
};
static_assert(sizeof(TreeSway) == 12);

struct WeatherModule
{
  // The levels (the setters take 0 to 1).
  float wind, gust, localWind, rain, fog, cloudCover, storm, debris;
  float tint[4]; // r, g, b, a
  // Derived each frame.
  float windStrength;
  float windDirection[2]; // cosine and sine
  float windSpeed;
  uint32_t windPhase, wavePhase, fogPhase;
  float fogScale;
  int32_t dimCountdown;
  uint32_t dimSpeed, dimPhase;
  float colour[4]; // the mesh colour the storm light set last: r, g, b, intensity
  // Wind settings.
  uint32_t fieldSet;
  float falloff, falloff2, invFalloff, invFalloff2;
  uint32_t fieldWind, localSources, generators;
  // The sources: a free list and an active list.
  WindSource sources[WEATHER_SOURCES];
  Ptr32<WindSource> freeList, active, activeTail;
  float scratch[3];
  TreeSway trees[WEATHER_TREES];
  uint32_t treeCount;
  uint32_t treesRegistered;
  uint32_t errors[WEATHER_ERRORS];
  uint32_t errorIndex;
  int16_t renderState;
  uint32_t debrisMeshes;
  Ptr32<void> rainTexture;
};
extern WeatherModule weather_State;

enum WeatherError : uint32_t
{
  WEATHER_ERR_GENERATORS_OFF = 1,
  WEATHER_ERR_PARAM = 2,
  WEATHER_ERR_CODE = 3,
  WEATHER_ERR_NO_POSITION = 4,
  WEATHER_ERR_NO_OBJECT = 5,
  WEATHER_ERR_NO_SOURCE_FREE = 6,
  WEATHER_ERR_NO_SOURCE = 8,
  WEATHER_ERR_LEVEL = 9,
  WEATHER_ERR_FALLOFF = 10,
  WEATHER_ERR_RAIN_TEXTURE = 11,
};

int weather_ModuleInit();
void weather_ModuleReset();
// The game process (once a frame, while there is a camera) and the draw process.
void weather_Update();
void weather_Draw();

int weather_SetWind(float v);
int weather_SetGust(float v);
int weather_SetLocalWind(float v);
int weather_SetRain(float v);
int weather_SetFog(float v);
int weather_SetDebrisLevel(float v);
int weather_SetCloudCover(float v);
int weather_SetTint(uint32_t index, float v);
int weather_Setup(float storm);

WindSource* weather_AddWindSource(WorldOb* ob, uint16_t kind, WindSourceCallback callback,
                                  float radius, float strength);
int weather_SetWindSource(WindSource* source, const float* direction, float radius, float strength);
int weather_SetWindParam(uint32_t parameter, uint32_t value);
float* weather_GetWind(float* out, const float* position);

int weather_AddTree();
int weather_UpdateTrees(WorldOb* ob, Mesh* mesh, GenAnimRecord* animation);
uint32_t weather_Error(uint32_t code);
