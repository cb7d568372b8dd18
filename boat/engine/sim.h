// sim.h -- what the engine core calls and reads of the boat racer's simulation and game flow
// for its world objects, sectors, tripwires and collision: racer records, the registries'
// handlers, the object-class resets, the water queries, the collision handlers, the camera's
// view list and the game state. The simulation and the game flow define them; until they land,
// tests/support/boat (boat_sim_fakes) holds stand-ins that record every call.
#pragma once

#include <cstdint>
#include <cstring>

#include "console/ee/memory.h"

struct WorldOb;
struct WorldColl;
struct CollHit;
struct Sector;

// ---- racer records ---------------------------------------------------------------------------

// The simulation's racer record (boat/sim/racer.h), 816 bytes. The engine reads and writes only
// the words below, at the places the record keeps them; racer.h checks each place against its
// members, so the engine needs neither the record's definition nor the simulation's headers.
struct RacerRecord;

constexpr uint32_t RACER_HUMAN = 0x1; // flags: driven by a player
constexpr uint32_t RACER_LOCAL = 0x2; // flags: the racer flag tripwires may require

constexpr uint32_t RACER_FLAGS_AT = 0;         // uint32_t
constexpr uint32_t RACER_START_NUMBER_AT = 32; // uint32_t, counted from 1 (the grid position)
constexpr uint32_t RACER_WORLD_OB_AT = 72;     // Ptr32<WorldOb>
constexpr uint32_t RACER_PHYS_BOAT_AT = 224;   // the PhysBoat, its path tracker first
constexpr uint32_t RACER_HEADING_AT = 328;     // the PhysBoat's yaw
// The path tracker's state a placing clears: from its path sector to its end.
constexpr uint32_t RACER_PLACE_CLEAR_AT = 232;
constexpr uint32_t RACER_PLACE_CLEAR_BYTES = 56;
// Word of the PhysBoat (a collision's racer part): 0 when the pad vibrates.
constexpr int RACER_SUB_VIBRATION_WORD = 36;

inline uint32_t racerview_Word(const RacerRecord* racer, uint32_t at)
{
  uint32_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(racer) + at, 4);
  return v;
}
inline void racerview_SetWord(RacerRecord* racer, uint32_t at, uint32_t v)
{
  std::memcpy(reinterpret_cast<uint8_t*>(racer) + at, &v, 4);
}
inline uint32_t racerview_Flags(const RacerRecord* racer)
{
  return racerview_Word(racer, RACER_FLAGS_AT);
}
inline uint32_t racerview_StartNumber(const RacerRecord* racer)
{
  return racerview_Word(racer, RACER_START_NUMBER_AT);
}
inline WorldOb* racerview_WorldOb(const RacerRecord* racer)
{
  return console::ee::Ptr32<WorldOb>(racerview_Word(racer, RACER_WORLD_OB_AT)).get();
}
inline void* racerview_PhysBoat(RacerRecord* racer)
{
  return reinterpret_cast<uint8_t*>(racer) + RACER_PHYS_BOAT_AT;
}

// The two players' racer records (pads 0 and 1), as the simulation's racer table holds them.
extern RacerRecord* racer_Records[2];

// ---- registries' handlers ---------------------------------------------------------------------

// Object-id handler: (object, objects of its id handed out since the reset) -> 0 add, 1 kept,
// 2 discard.
using ObjectIdHandler = int (*)(WorldOb* object, int instance);
// Tripwire handler: (crossing object, argument, direction 1 forwards / 0 backwards).
using TripwireHandler = void (*)(WorldOb* crosser, int argument, int forward);

// Object-class resets called by the object-id reset, in this order.
void objclass7_Reset();
void objclass5_Reset();
void displaygroup_Reset();
void slidemesh_Reset();
void objclass16_ResetA();
void objclass16_ResetB();
void objclass16_ResetC();
void objclass17_Reset();
// Called by the tripwire reset, in this order.
void objclass5_ResetTrip();
void objclass5_ResetTripB();
void objclass11_Reset();

// Object-id handlers, one per behaviour family of a class.
int pickup_OnObject(WorldOb* ob, int instance);      // class 1
int shuttle_OnObject(WorldOb* ob, int instance);     // 2/30
int dockship_OnObject(WorldOb* ob, int instance);    // 2/31-36
int circler_OnObject(WorldOb* ob, int instance);     // 3
int tilter_OnObject(WorldOb* ob, int instance);      // 4
int scenery_OnObject(WorldOb* ob, int instance);     // 5
int flare_OnObject(WorldOb* ob, int instance);       // 5/30-31
int lighthouse_OnObject(WorldOb* ob, int instance);  // 5/40
int cycler_OnObject(WorldOb* ob, int instance);      // 6
int floater_OnObject(WorldOb* ob, int instance);     // 7
int spinner_OnObject(WorldOb* ob, int instance);     // 8
int dispgroup_OnObject(WorldOb* ob, int instance);   // 9
int slidemesh_OnObject(WorldOb* ob, int instance);   // 10
int flyer_OnObject(WorldOb* ob, int instance);       // 11
int animob_OnObject(WorldOb* ob, int instance);      // 12
int circlecraft_OnObject(WorldOb* ob, int instance); // 13
int physcraft_OnObject(WorldOb* ob, int instance);   // 14
int campoint_OnObject(WorldOb* ob, int instance);    // 15
int nile_OnObject(WorldOb* ob, int instance);        // 16
int finale_OnObject(WorldOb* ob, int instance);      // 16/50-57
int latedraw_OnObject(WorldOb* ob, int instance);    // 17

// Tripwire handlers of the game flow and the simulation.
void hud_OnCheckpoint(WorldOb* ob, int argument, int forward);
void hud_OnFinishLine(WorldOb* ob, int argument, int forward);
void sky_OnSwitch(WorldOb* ob, int argument, int forward);
void hud_OnLapLine(WorldOb* ob, int argument, int forward);
void sky_OnDarken(WorldOb* ob, int argument, int forward);
void sky_OnBrighten(WorldOb* ob, int argument, int forward);
void boats_HeadlightTripwire(WorldOb* ob, int argument, int forward);
void hud_OnRadarBurst(WorldOb* ob, int argument, int forward);
void hud_OnRadarStaticZone(WorldOb* ob, int argument, int forward);
void hud_OnRadarClearZone(WorldOb* ob, int argument, int forward);
void chasecam_SwayTripwireIn(WorldOb* ob, int argument, int forward);
void chasecam_SwayTripwireOut(WorldOb* ob, int argument, int forward);
void storm_OnTripwire(WorldOb* ob, int argument, int forward);
void sky_OnTunnel(WorldOb* ob, int argument, int forward);
void arcjets_OnTripwireOn(WorldOb* ob, int argument, int forward);
void arcjets_OnTripwireOff(WorldOb* ob, int argument, int forward);
void switchscroll_OnTripwire(WorldOb* ob, int argument, int forward);
void flare_OnTripwireOff(WorldOb* ob, int argument, int forward);
void flare_OnTripwireOn(WorldOb* ob, int argument, int forward);
void audio_OnZoneTripwireA(WorldOb* ob, int argument, int forward);
void audio_OnZoneTripwireB(WorldOb* ob, int argument, int forward);
void lighthouse_OnTripwire(WorldOb* ob, int argument, int forward);
void dispgroup_OnTripwire(WorldOb* ob, int argument, int forward);
void sparkle_OnTripwire(WorldOb* ob, int argument, int forward);
void dockship_OnTripwire(WorldOb* ob, int argument, int forward);
void takeoff_OnTripwire(WorldOb* ob, int argument, int forward);
void audio_OnAnnouncerTripwire(WorldOb* ob, int argument, int forward);
void audio_OnSoundTripwire(WorldOb* ob, int argument, int forward);
void nile_OnStamperTripwire(WorldOb* ob, int argument, int forward);
void sarcophagus_OnTripwire(WorldOb* ob, int argument, int forward);
void nile_OnSlabTripwire(WorldOb* ob, int argument, int forward);
void nile_OnLightTripwire(WorldOb* ob, int argument, int forward);
void finale_OnStartTripwire(WorldOb* ob, int argument, int forward);
void nile_OnFollowerTripwire(WorldOb* ob, int argument, int forward);
void finale_OnResetTripwire(WorldOb* ob, int argument, int forward);
void finale_OnStormTripwire(WorldOb* ob, int argument, int forward);
void finale_OnStrikeTripwire(WorldOb* ob, int argument, int forward);
void nile_OnFlickerTripwire(WorldOb* ob, int argument, int forward);

// ---- collision -------------------------------------------------------------------------------

// A racer's contact with the track or a static obstacle; non-zero: answer it.
int phys_CollideWorldObject(WorldColl* racer, const float* normal, const CollHit* hit);
// A racer's whole handling of a contact with another object; removal bits (1 first, 2 second).
int phys_CollideBoats(WorldColl* racer, WorldColl* other, const float* normalTowards,
                      const float* normalAway, const float* point, const float* halfPush);
void powerup_OnCollect(WorldOb* pickup, WorldOb* other);
void sensor_OnEnter(RacerRecord* racer, WorldOb* sensor);
// 1 when the racer is above the pickup height - 30.
int pickup_HeightTest(float pickupHeight, float racerHeight);

// ---- water, sectors and the camera -----------------------------------------------------------

// The water surface height at (x, z); with a null sector the sector holding the point first.
float water_GetHeight(const Sector* sector, float x, float z);
// Fills the eight bounding points of every sector cache record.
void sector_ComputeBounds();
void water_BuildNet(int argument);
void water_Unload();
void waterfall_UnloadAll();
void waterspray_Reset();
void waterspray_RemoveForObject(WorldOb* ob);
// Allow or forbid water reflections, and switch them on (only while allowed) or off.
void water_AllowReflections(int on);
void water_SetReflections(int on);
// Buoyancy of a floating object before its rigid-body step.
void float_UpdateRig(WorldOb* ob);
// Sets up the four-corner buoyancy rig (96 bytes) of a floating track object, bound to its body.
void float_InitRig(void* rig, const void* meshBounds, void* orient, int mode, void* body,
                   float parameter);
struct Waterfall;
Waterfall* waterfall_Add(const float* start, const float* end, uint32_t kind, float sizeA,
                         float sizeB);
// Starts the effect of a 76-byte track effect record (the engine's steam plumes).
void steam_CreateFromTrack(const void* record);
// Non-zero and the path sector stored when a path sector holds (x, z).
int path_FindSector(void** result, float x, float z, void* hint);
void path_InitTracker(void* pathSector, const float* point, void* tracker);
void path_ResetTrackerDistance(void* tracker);
// Attaches a world object's looping sound.
void audio_AttachObjectSound(WorldOb* ob, int argument);

// The current camera record: word 24 its array of the sector pointers in view, word 25 their
// count.
extern uint32_t* camera_Current;
// Makes the current camera mode's view the renderer's view (the sector bake's first step).
void camera_ApplyView();

// ---- what the world drawing draws of the water, the waterfalls and the spray -----------------

// The water of a sector's water list (Sector words 26 and 27), seen from the camera's sector.
void water_DrawVisible(uint32_t waterList, uint32_t count, Sector* camera);
// The water of the listed sectors (an array of sector addresses); the bake passes one.
void water_DrawSectorList(const uint32_t* sectors, uint32_t count, Sector* sector);
// Fade factors (0 to 1) of the water and the waterfalls.
void water_SetFade(float value);
float water_GetFade();
void waterfall_SetFade(float value);
float waterfall_GetFade();
void waterfall_DrawVisible();
// The live spray particles for the visible sectors (an array of sector addresses).
void waterspray_Draw(const uint32_t* visible, uint32_t count);
