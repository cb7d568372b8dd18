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
// Two world objects: each with impact sounds knocks by their closing speed, then the two-way
// impulse with each type's response, pushed apart.
int gamecoll_CollideObjects(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                            const float* push);
// An impact sound: its sample and its volume, pitch and priority at the soft and the hard end.
struct GamecollImpactSound
{
  uint32_t id;
  uint8_t low[3], high[3];
};
// A truck's knock against an object: 0 and 1 bound the soft range, 2 and 3 the hard; entry 1's
// split is where the soft range ends (a fraction of the truck's top speed).
struct GamecollHitEntry
{
  uint32_t id;
  uint8_t volume, pitch, priority, spare;
  float split;
};
// An object's impact sounds: against the world, against another object, a truck's knock.
struct GamecollSoundSet
{
  GamecollImpactSound world, object;
  GamecollHitEntry truck[4];
};
// The impact sounds of a game-collision type: the world objects' (21-29), null for the others.
const GamecollSoundSet* gamecoll_SoundSet(uint32_t type);
// The impact sound at t (0 soft to 1 hard) at the position: a 3D sound played once, its range
// 100 ft past its fall-off radius; null when it does not start.
void* gamecoll_ImpactSound(const GamecollImpactSound& sound, float t, const float* position);
// Installs the object-against-world response and the handler table.
void gamecoll_SetHandlers();
void gamecoll_ModuleReset();
int gamecoll_ModuleInit();
// Every world hit of an object: the racer types go to the truck's wall and ground response; an
// object with impact sounds knocks when it meets the world at 20 mph or more.
int gamecoll_CollideStatic(ObjColl* a, const CollHit* hit, const float* push, const float* normal,
                           uint32_t surface);
