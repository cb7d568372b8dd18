// gamecoll.h -- the game's collision types: 30 named collision descriptors (pair class, object
// level, response values), the handler table by pair class, the object-against-world response,
// and the racers' collision records (their mesh's spheres and one a wheel).
// Main thread only.
#pragma once

#include <cstdint>

#include "truck/engine/syscoll.h"

struct R2Instance;
struct RacerRecord;
struct WorldOb;

constexpr int GAMECOLL_TYPES = 30;
constexpr uint16_t GAMECOLL_HUMAN_RACER = 19;
constexpr uint16_t GAMECOLL_DRONE_RACER = 20;

// The default descriptor for a number outside the table.
const CollDescriptor* gamecoll_GetType(uint32_t number);
// "UNKNOWN" outside the table; names are 8 characters filled with '_'.
const char* gamecoll_TypeName(uint32_t number);
// The first type whose 8 characters match; 0 when none does.
uint32_t gamecoll_TypeByName(const char* name);
// The racer's collision record (human or converted racers type 19, else 20), kept in its
// physics record and its truck's object; null with the level heap back at its mark.
SysColl* gamecoll_InitRacer(RacerRecord* racer);
// A track object's record by the type its instance names (none or one past the table: type
// 0); the messages and the level heap as gamecoll_InitById. A world object (class 0) starts at
// rest; the instance's flag 0x8 adds the kick-up.
SysColl* gamecoll_InitObject(WorldOb* ob, const R2Instance* instance, int fromPool);
// A debris or wreck object's record by type number: a world object (class 0) needs a rigid
// body, and the racer and unknown types are refused, each with its message; null with the
// level heap back at its mark. A moving object's record leaves world contacts to its body.
SysColl* gamecoll_InitById(uint32_t number, WorldOb* ob, int fromPool);
// Two world objects: the two-way impulse with each type's response, pushed apart.
int gamecoll_CollideObjects(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                            const float* push);
// Installs the object-against-world response and the handler table.
void gamecoll_SetHandlers();
void gamecoll_ModuleReset();
int gamecoll_ModuleInit();
// Every world hit of an object: the racer types go to the truck's wall and ground response.
int gamecoll_CollideStatic(ObjColl* a, const CollHit* hit, const float* push, const float* normal,
                           uint32_t surface);
