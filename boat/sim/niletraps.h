// niletraps.h -- the temple course's traps: stampers that drop on a tripwire, drop blocks and the
// two great gates released by trigger objects, and sarcophagi that topple in front of human
// racers. Also the class-16 dispatch and the resets shared with the slab and the finale.
#pragma once

#include <cstdint>

struct WorldOb;
struct RacerRecord;

// Entries into a sensor's trigger volume reported by the collision (sensor.cpp), for the race's
// measurements.
extern uint32_t sensor_Entries;

// Positioned sounds go to the game flow's speakers (audio_AddSpeaker / audio_FreeSpeaker)
// through these two entries; a test may put recorders in, a null entry plays nothing.
struct NileAudio
{
  uint32_t (*addSpeaker)(const float* pos, int sound, int mode, float volume, float range,
                         float level);
  void (*freeSpeaker)(uint32_t speaker);
};
extern NileAudio nile_Audio;
// A speaker handle, 0 when none could be had.
uint32_t nile_AddSpeaker(const float* pos, int sound, int mode, float volume, float range,
                         float level);
// Frees *speaker when it was had and clears it.
void nile_FreeSpeaker(uint32_t* speaker);

struct Stamper
{
  float speed, top, bottom, y;
  int32_t landed, state, counter, delay;
  uint32_t sound;
  WorldOb* ob;
};

struct DropBlockSet
{
  float speed, bottom, top, y;
  int32_t landed, state, counter, delay;
  uint32_t sound;
  WorldOb *block, *trigger, *landing;
};

struct NileGate
{
  int32_t trigger;
  float speed, angle;
  int32_t state, counter;
  uint32_t sound;
  WorldOb* gate;
  WorldOb* partner; // gate 61: its trigger (62); gate 60: its blocker (63)
};

struct SarcophagusEntry;
struct Sarcophagus
{
  SarcophagusEntry* entry;
  float distanceToGo;
  float pose[4][12]; // B, B T(0,0,65), B T(30,0,0), B T(-30,0,0): rotation rows, position
  uint32_t phase;
  int32_t frames;
  int32_t angle; // tilt while swaying, fall angle after
  int32_t wobble;
  int32_t fallSpeed;
  int32_t wobbleSpeed;
  int32_t maxFall;
  int32_t bounces;
  int32_t armed;
  int32_t mode;  // 0 never falls, 1 up to 10000, 2 up to 17000
  int32_t state; // 0 swaying, 1 falling, 2 lying
  WorldOb* ob;
};

struct SarcophagusEntry
{
  Sarcophagus* record;
  int32_t racer; // assigned racer slot, -1 none
};

constexpr int SARCOPHAGUS_MAX = 50;
struct SarcophagusTable
{
  SarcophagusEntry entries[SARCOPHAGUS_MAX];
  int32_t count;
  int32_t armedRacers;
  struct
  {
    int32_t on, assigned;
  } racer[4];
};

// Module state, readable by tests.
extern Stamper* nile_Stampers[6]; // subtypes 1, 2, 3, 10, 11, 12
extern DropBlockSet nile_DropBlocks[3];
extern NileGate nile_Gates[2]; // [0] gate 61, [1] gate 60
extern SarcophagusTable sarcophagus_Table;

int nile_CreateStamper(WorldOb* ob, int instance);
int nile_CreateGatePart(WorldOb* ob, int instance);
int sarcophagus_Create(WorldOb* ob, int instance);
void nile_UpdateStamper(WorldOb* ob);
void nile_UpdateDropBlock(WorldOb* ob);
void nile_UpdateGate(WorldOb* ob);
void sarcophagus_Update(WorldOb* ob);
void nile_OnTriggerCollision(RacerRecord* racer, WorldOb* ob);

void nile_Reset();
int nile_Init();
void sarcophagus_Reset();
int sarcophagus_Init();

// pose = pose x M for twelve pose words (rotation rows, then position) and a local transform M
// (rotation m, then translation t).
void nile_PoseMul(float* pose, const float* m, const float* t);

// The viewed human racer's boat object, null when none.
WorldOb* nile_ViewedBoat();

// Entries the engine's registries call (class 16 handler, its resets, tripwires 190-195).
int nile_OnObject(WorldOb* ob, int instance);
void objclass16_ResetA();
void objclass16_ResetB();
void objclass16_ResetC();
void nile_OnStamperTripwire(WorldOb* crosser, int argument, int forward);
void sarcophagus_OnTripwire(WorldOb* crosser, int argument, int forward);
