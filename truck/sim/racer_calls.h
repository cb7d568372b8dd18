// racer_calls.h -- what making a racer calls in modules that land later: the truck animation
// (mesh, shadow, textures, wheel layout), the racer sound, the game-collision types, the body
// deformation, the car AI, the race cameras, the weather's wind generators, the HUD, the race
// flow's demo state and the racer's per-frame behaviour and draw. Each module that lands takes
// its declarations from here into its own header; until then tests/support/truck stands in.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

using console::ee::Ptr32;

struct Mesh;
struct RacerRecord;
struct ShadowRecord;
struct WorldOb;

// Truck animation: the truck's mesh in its paint scheme into the object (its type word the
// truck), the shadow, the animated mud and tyre textures, the wheel layout from them.
void truckanim_LoadTruckMesh(int truck, int colour, WorldOb* ob, int local);
ShadowRecord* truckanim_LoadShadow(WorldOb* ob, int truck);
void truckanim_LoadTextures(int truck, Ptr32<void>* out, Mesh* mesh);
void truckanim_MeasureWheels(void* textures, Mesh* mesh, float* layout);
void racer_DrawTruck(WorldOb* ob);

int rsound_InitRacer(RacerRecord* racer, int truck);
void gamecoll_InitRacer(RacerRecord* racer);
void deform_InitTruck(Mesh* mesh, Ptr32<void>* out, int kind);
void carAI_InitRacer(RacerRecord* racer);
void carAI_AddRacer(RacerRecord* racer);
void carAI_Update(RacerRecord* racer);
void racecam_LoadDefinitions(int set, char letter);

// A wind source that follows the object: the callback refreshes it each frame.
using WindgenCallback = int (*)(WorldOb* ob);
void* weather_NewWindgen(WorldOb* ob, const float* direction, int type, WindgenCallback callback,
                         float strength, float radius);
// 1 when the source took the values.
int weather_SetWindgen(void* windgen, const float* direction, float strength, float radius);

void hud_SetTagTexture(Ptr32<void>* frames, int count);

// Non-zero while the race is the attract mode's demo.
int race_IsDemo();
