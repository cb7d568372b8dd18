// weatherfx.h -- the weather's drawn effects: rain streaks in view space in front of the camera,
// kept out from under the covered path sectors ahead; cloud objects (class 9) drawn as rings
// of soft puffs; litter flung across the view by the wind. Fed by WEATHER's levels and wind
// (weather.h), stepped by weather_Update and drawn by weather_Draw. Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

using console::ee::Ptr32;

struct Mesh;
struct R2Instance;
struct TmuTexture;
struct WorldOb;

constexpr int WEATHER_DROPS = 512;
constexpr int WEATHER_PIECES = 64;
constexpr int WEATHER_DEBRIS_MESHES = 32;
constexpr int WEATHER_SHELTERS = 5;
constexpr int WEATHER_PUFF_TEXTURES = 16;
constexpr uint32_t PATH_COVERED = 0x100000;

struct RainDrop
{
  float pos[3]; // view space: x right, y up, z ahead
  float vel[3]; // view units a frame
  float direction[2];
  int32_t life;
  float size;
  Ptr32<RainDrop> next, prev;
};

struct OrthoCloud
{
  float centre[3];
  float extent[3];
  float size;
  uint32_t puffs;
  uint16_t phase, phaseSpeed;
};
static_assert(sizeof(OrthoCloud) == 36);

struct DebrisPiece
{
  float pos[3];
  float orient[9];
  uint16_t mesh;
  uint16_t pad;
  float vel[3];
  float spin[3];
  float depth;
  int16_t life;
  uint16_t circling;
  float radius;
  Ptr32<DebrisPiece> next, prev;
};

struct Shelter
{
  float x, z, radius2;
};

struct WeatherFx
{
  RainDrop drops[WEATHER_DROPS];
  Ptr32<RainDrop> freeDrops, activeDrops;
  Shelter shelters[WEATHER_SHELTERS];
  uint32_t shelterCount;
  DebrisPiece pieces[WEATHER_PIECES];
  Ptr32<DebrisPiece> freePieces, activePieces;
  Ptr32<Mesh> meshes[WEATHER_DEBRIS_MESHES];
  float meshVectors[WEATHER_DEBRIS_MESHES][3];
  Ptr32<TmuTexture> puffs[WEATHER_PUFF_TEXTURES];
};
extern WeatherFx weather_Fx;

// The reset's share: both pools emptied, the puff textures loaded.
void weatherfx_Reset();

void weather_UpdateRain();
void weather_DrawRain();
void weather_UpdateDebris();
void weather_DrawDebris();
// 1 when registered; a mesh past the 32nd is refused with a message.
int weather_AddDebrisMesh(Mesh* mesh, const float* vector);
void weather_CloudInit(WorldOb* ob, R2Instance* instance);
void weather_CloudDraw(WorldOb* ob);
void weather_CloudWork(WorldOb* ob);
bool weather_IsSheltered(const float* position);

// What tests read: the active drops and pieces.
int weather_DropCount();
int weather_PieceCount();
