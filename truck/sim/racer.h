// racer.h -- the RACER module: one RacerRecord per truck in a race (a human on this unit, one on
// a linked unit, or a drone), made from the race set-up's entries in the level heap, and the
// module's start-up and reset state. The record holds 32-bit addresses, as the racers' readers
// (car AI, cameras, collision, the race flow) take its words at fixed places.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/ee/memory.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physics.h"

using console::ee::Ptr32;

struct LightDef;
struct PathSector;
struct RacerRecord;
struct Sector;
struct ShadowRecord;
struct TmuTexture;
struct TruckAnimRecord;
struct WorldLight;

// The controls the controller writes and the physics reads through its record.
using RacerControls = PhysControls;

// Set-up flags.
constexpr uint16_t SETUP_HUMAN = 0x8000;
constexpr uint16_t SETUP_LOCAL = 0x4000;
constexpr uint16_t SETUP_LINKED = 0x2000;
constexpr uint16_t SETUP_PARKED = 0x1000;
constexpr uint16_t SETUP_MANUAL = 0x0800;
constexpr uint16_t SETUP_CONVERTED = 0x0200;

// One entry of the race set-up: the race flow fills it, racer_Create writes its racer.
struct RacerSetupEntry
{
  uint16_t flags; // SETUP_*
  uint8_t colour; // paint scheme, 0-based
  uint8_t truck;  // into trucks_Info
  uint8_t slot;
  uint8_t flow[3]; // the race flow's own
  Ptr32<RacerRecord> racer;
};
static_assert(sizeof(RacerSetupEntry) == 12);

// Power-up slot states.
constexpr uint32_t POWERUP_EMPTY = 0x1;
constexpr uint32_t POWERUP_FILLED = 0x2;
constexpr uint32_t POWERUP_READY = 0x4;
constexpr uint32_t POWERUP_IGNITING = 0x8;
constexpr uint32_t POWERUP_BURNING = 0x10;
constexpr uint32_t POWERUP_SPENT = 0x20;
constexpr uint32_t POWERUP_LOCKED = 0x40;
constexpr uint32_t POWERUP_PLAYED = 0x200; // the state's part animation has played

struct PowerupSlot
{
  uint16_t kind; // 0 nitro, 1 the second slot
  uint16_t countdown;
  uint32_t state; // POWERUP_*
  float amount, capacity;
};
static_assert(sizeof(PowerupSlot) == 16);

// The car AI's block in every record; its fields are the car AI's.
struct CarAIState
{
  int32_t steerBlend, droneRank, wreckCountdown;
  float lastSteer, aiThrottle, progressError, skill, damage;
  WorldOb wreck;
  int32_t aiMode, modeFrames;
  float aggression;
  Ptr32<RacerRecord> target;
  Ptr32<void> turnTable, turnSamples;
  Ptr32<PathSector> hintSector;
};
static_assert(sizeof(CarAIState) == 328);

struct RacerHeadLamp
{
  Ptr32<LightDef> light;
  float range, intensity;
};
struct RacerBrakeLamp
{
  Ptr32<LightDef> light;
  float colour[3], range, intensity;
};
constexpr int RACER_LAMPS = 4;
constexpr uint8_t LAMP_HEAD = 100;
constexpr uint8_t LAMP_BRAKE = 200;
constexpr uint8_t LAMP_TAKEN = 0x2; // a light entry the racer took as a lamp

// Racer flags.
constexpr uint32_t RACER_HUMAN = 0x1;
constexpr uint32_t RACER_LOCAL = 0x2;
constexpr uint32_t RACER_PARKED = 0x4;
constexpr uint32_t RACER_GAME_OVER = 0x8;
constexpr uint32_t RACER_CONVERTED = 0x80;
constexpr uint32_t RACER_HELD = 0x100;
constexpr uint32_t RACER_LIGHTS = 0x1000;
constexpr uint32_t RACER_IN_MARKED = 0x2000;
constexpr uint32_t RACER_OFF_CHAIN = 0x4000;
constexpr uint32_t RACER_ON_PATH = 0x8000;
constexpr uint32_t RACER_RACING = 0x40000;
constexpr uint32_t RACER_PICKUP = 0x80000;
constexpr uint32_t RACER_FLAG_CARRIER = 0x100000;
constexpr uint32_t RACER_BOMB_CARRIER = 0x200000;
constexpr uint32_t RACER_BOOSTING = 0x10000000;
constexpr uint32_t RACER_MANUAL = 0x20000000;
constexpr uint32_t RACER_LINKED = 0xC0000000;

using RacerCallback = void (*)(RacerRecord* racer);

constexpr int RACER_SOUND_WORDS = 112;

struct RacerRecord
{
  uint32_t flags; // RACER_*
  uint8_t truckType, slot, place, playerPlace;
  int8_t lap;
  uint8_t offPathCountdown, stuckCountdown, stuckThrottleFrames;
  int8_t collisionCountdown, coastSteerSign;
  uint8_t colourChar, pad0;
  Ptr32<WorldOb> truck;
  Ptr32<TruckAnimRecord> truckTextures; // the animation records, one a level of detail
  Ptr32<void> deformation, partAnims;
  Ptr32<ShadowRecord> shadow;
  Ptr32<Sector> tripwireSector;
  Ptr32<PhysTruck> physics;
  // RacerCallback each.
  Ptr32<void> step, activeController, ownController;
  RacerControls controls;
  Ptr32<Sector> sector;
  Ptr32<PathSector> pathSector;
  float pathFraction, lapDistance, raceDistance, odometer, prevLapDistance, prevRaceDistance,
      frameDistance;
  uint16_t scoreCounter, flagGuard, boostFrames, takeGuard;
  int16_t flagFrames;
  uint16_t hitCount;
  float derbyScore, flagYaw, flagSwing, displaySpeed, overRev;
  uint32_t overRevTimer;
  Ptr32<WorldLight> headlight;
  float headlightGlow, brakeGlow;
  RacerHeadLamp headLamps[RACER_LAMPS];
  RacerBrakeLamp brakeLamps[RACER_LAMPS];
  CarAIState ai;
  Ptr32<TmuTexture> chrome;
  float stuckCentre[3], stuckRadius2;
  uint32_t upsideDownFrames;
  Ptr32<PathSector> pickupPathSector;
  uint32_t pickupFrames;
  PowerupSlot nitro, second;
  uint32_t sound[RACER_SOUND_WORDS];
  Ptr32<void> sequenceStep;
  int16_t sequenceTimer, sequenceHold;
  uint8_t startState, startBoost, startPowerup, pad1;
  uint32_t framesRaced;
  float speedFractionSum;
  uint32_t contactFrames2, contactFrames1;
  float overRevSum, steerExcessSum;
  uint16_t markedEntries, markedFrames;
};
static_assert(offsetof(RacerRecord, controls) == 56);
static_assert(offsetof(RacerRecord, headLamps) == 164);
static_assert(offsetof(RacerRecord, ai) == 308);
static_assert(offsetof(RacerRecord, nitro) == 668);
static_assert(sizeof(RacerRecord) == 1188);

// What racer_Create takes of the level heap: the record, the truck's object and its physics.
constexpr uint32_t RACER_CREATE_BYTES = sizeof(RacerRecord) + sizeof(WorldOb) + sizeof(PhysTruck);

// The module's state.
struct RacerModule
{
  Ptr32<RacerRecord> local;
  RacerCallback stepCallback;
  Ptr32<TmuTexture> defaultChrome;
  char chromeVariant;
  uint16_t chosenView, currentView;
  float viewGlide;
  int viewButtonsEnabled, viewButtonPressed;
  int lightsOn, boosting;
  Ptr32<TmuTexture> tagTexture;
  Ptr32<Ptr32<void>> carriedFrames; // model objects
  int carriedHighest, carriedCurrent;
  float carriedTimer; // frames, advancing faster with the carrier's speed
  float tagAlpha[16];
  int tagSettings[2];
  int lampIndex;
  float flowDistances[2];
};
extern RacerModule racer_State;

// Null (nothing taken) when the level heap cannot hold the three records together.
RacerRecord* racer_Create(RacerSetupEntry* entry);
void racer_InitRecord(RacerRecord* racer, WorldOb* ob, uint8_t slot, uint8_t colourChar);
// The capacities and states of the two power-up slots; scale 1.3 for a racer not human-driven.
void racer_InitPowerups(RacerRecord* racer, bool human);
void racer_CollectMeshLights(RacerRecord* racer);
void racer_BindPartAnims(RacerRecord* racer);
void racer_InitWorldObject(RacerRecord* racer);
void racer_RefreshPlacement(RacerRecord* racer);
void racer_SetHeadlights(RacerRecord* racer, int on);
// The texture named with the chrome variant in place of its second character, or null.
TmuTexture* racer_LoadChromeTexture(const char* name);
void racer_SetChromeVariant(char variant);
// The tag texture and carried-item frames of the game mode (0-4); false without the texture.
bool racer_LoadTags(int mode);
// The frames a carried-item template names: its last character is the highest index in base
// 36 (either case); -1 for any other character.
int racer_TagFrameHighest(const char* name);
int racer_WindgenCallback(WorldOb* ob);
// ---- racerdraw.cpp: drawing a racer ----
// The truck object's draw callback (its owner the racer), under its lamp record: the lamps'
// glows, the level by distance, the wheels posed from the physics' display values (the front
// ones steered), the axles between them; see-through while the collision countdown runs, the
// ramming glow, the wreck for a wrecked driven racer, else the truck from its animation records
// with its wheels' spin and its part animations; a carried flag or bomb. The colour state and
// colour W are the caller's again after it.
void racer_DrawTruck(WorldOb* ob);
// The brake and head lamps' glows smoothed toward their targets and written to their lights.
void racer_UpdateLampGlows(RacerRecord* racer);
// Where a carried item sits in the truck's frame: its type's mast top.
void racer_CarrierPoint(float* out, const RacerRecord* racer);
// The truck's drawing alpha while its collision countdown runs: half see-through from 30 on.
float racer_PickupAlpha(int countdown);
// The ramming glow's colour W at a frame: a 16-frame pulse up to 0.5.
float racer_RammingGlow(uint32_t frame);
// The tag texture's cells.
constexpr int TAG_CELL_HUMAN_NITRO = 8, TAG_CELL_DRONE = 9, TAG_CELL_DRONE_NITRO = 10;
constexpr int TAG_CELL_FLAG = 11, TAG_CELL_BOMB = 7, TAG_CELL_FRAME = 14;
constexpr uint32_t RACE_SECOND_TEAM = 0x1000000; // the race's team flag
// The cell of a racer's tag on a frame: its unit's colour (the second team's in team mode 0
// without the team flag), the flag or bomb carrier's in modes 3 and 4, the drone's; while its
// nitro burns it flashes every 8 frames, each slot on its own beat.
int racer_TagCell(const RacerRecord* racer, int mode, uint32_t frame);
// Once a frame, over the scene: every racer's tag above its truck, or at the screen's edge when
// the truck is off the screen or behind the eye; a drone's tag fades out while it is on screen.
// The local flag carrier's blinks through its last three seconds.
void racer_DrawTags();
void racer_DrawTag(RacerRecord* racer);
int racer_ModuleInit();
void racer_ModuleReset();
// ---- racerframe.cpp: a racer from frame to frame ----
// One frame of one racer (null passed by).
void racer_Update(RacerRecord* racer);
// The step callback new racers get, and the one that lifts a truck during a pickup.
void racer_PhysicsStep(RacerRecord* racer);
void racer_PickupStep(RacerRecord* racer);
void racer_HumanControl(RacerRecord* racer);
void racer_AutoGearbox(RacerRecord* racer);
float racer_OverRev(RacerRecord* racer);
// The manual gearbox's gear for the held buttons: 0x10, 0x20, 0x40 alone pick 1-3.
int16_t racer_SelectGear(uint32_t buttons, int16_t gear);
void racer_UpdateNitro(RacerRecord* racer);
int racer_UseNitro(RacerRecord* racer);
void racer_EndNitro(RacerRecord* racer, bool force);
void racer_UpdateSlots(RacerRecord* racer);
bool racer_SlotUsable(const PowerupSlot* slot);
bool racer_DrainSlot(PowerupSlot* slot, float amount);
// The amount the slot took.
float racer_UsePowerupSlot(PowerupSlot* slot, float amount);
uint32_t racer_SetSlotState(PowerupSlot* slot, uint32_t state);
// Before the green light: the launch's stages 0-6 from the pedal presses against the
// countdown's frame; stage 6 has lost both rewards.
void racer_StartLine(RacerRecord* racer);
// The button-sequence matcher, once a racing frame of the human controller: 1 on the frame the
// sequence completes.
int racer_MatchButtonSequence(RacerRecord* racer);
void racer_StartRace(RacerRecord* racer);
// Forward adds a lap, backward takes one away (never below -1); the lap.
int8_t racer_StepLap(RacerRecord* racer, int forward);
void racer_SetGameOver(RacerRecord* racer);
// Path progress, laps, the stuck test and its pickup.
void racer_UpdatePath(RacerRecord* racer);
void racer_StartPickup(RacerRecord* racer, float distance);
void racer_Park(RacerRecord* racer);
// The local player's view (0 the cab, 1, 2): quiet leaves the chosen view and its lamps.
void racer_SelectView(int view, bool quiet);
// The local racer's link control record built from the latched pad (its events merged with the
// racer's, the racer's gear, and as previous gear the gear unless neutral) and sent to the
// link; the view buttons (event bits 0x400000, 0x100000, 0x200000 for views 2, 0, 1) and the
// power-up slots' lamps.
void racer_ViewButtons();
// The truck's tripwire crossings from its tripwire sector to its sector, while that is within
// six steps; off the chain (RACER_OFF_CHAIN) none are checked.
void racer_CheckTripwires(RacerRecord* racer);
