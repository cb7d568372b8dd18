// truck_track.h -- the track loader's part until the game flow lands: a track object's bytes
// placed in the level heap and handed to the sector cache, and the tripwires fired, recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SectorConnection;
struct Sector;
struct ObjectClass;
struct WorldOb;

namespace truck_support
{
// The bytes copied to the level heap's high end, then sector_LoadCache, the spark pool of 256
// showers and the trail pools (384 strips, 1,024 points, spacing 1); the object or null.
void* LoadTrack(const std::vector<uint8_t>& bytes);
// The loader's path set-up over a loaded track object (both loads call it): path_Reset, then
// with a path network the headings, the repaired links and path 0.
void SetUpPath(void* object);
// The game collision module's reset and hooks (both loads call it): objcoll_InitList,
// syscoll_InitPool and the default handlers.
void ResetCollision();
// The loader's way from the world file: the 'H' object by obsys_Load, sector_LoadCache,
// every instance made a world object of its class and the waterfalls; the object or null.
void* LoadTrackObject(const char* name);
// The loader's instances of a loaded track object: the activity system set up over its
// sectors, each dynamic instance filed in its sector as an intermediate object, every other one
// made a world object of its class; false, with nothing placed, when an instance's mesh word is
// neither 0 nor a prepared mesh the object system placed, or the activity system cannot be set up.
bool PlaceInstances(void* object);
// A placed object taken out as the loader's next load would: its collision record's spheres
// back to the pool, out of the world and its sectors, freed.
void RemoveObject(WorldOb* ob);
// The track's four water textures to the waterfall module, then a waterfall of each record.
void AddWaterfalls(void* object);
// The ObjectClass table: per class type the draw the object takes, the init the loader
// calls for it (after its mesh, place and turn are set from the instance) and the work it
// takes as its update.
struct ObjectClass
{
  void (*draw)(WorldOb* ob);
  void (*init)(void* ob);
  void (*work)(WorldOb* ob) = nullptr;
};
constexpr int OBJECT_CLASSES = 10;
extern ObjectClass g_objectClasses[OBJECT_CLASSES];
// Our words of a 52-byte instance: position at +0, class type (u16) at +0x18.
constexpr uint32_t INSTANCE_CLASS = 0x18;
// The engine's class table the loader hands the activity system: class 3 (the generated
// dynamic instances) takes the generic conversions.
extern ::ObjectClass g_engineClasses[];
// The loader's animated classes until the game's object table lands: class 3 the cards, class
// 8 the generic animations (the engine's conversions for it too), both modules started.
void UseAnimationClasses();
// The tripwire callback: records "tripwire ID forward" for each entry of the crossing.
void tripwire_Dispatch(SectorConnection* connection, int forward);
std::vector<std::string> TakeTripwires();
} // namespace truck_support
