// race.h -- the race flow: the state machine over mode bits 18-25, the field's set-up table,
// the resumable race set-up, the race frame and the exit; the race's globals and tables.
#pragma once

#include <cstdint>

// One car slot of the race set-up table.
struct RaceSetupEntry
{
  int8_t track;
  int8_t carType;
  int8_t paint;
  int8_t grid;
  uint8_t presence; // 0xB0 for a car in the field, 0 for an empty slot
  uint8_t kind;     // 0 computer, 6 human or ghost, 7 empty
};

constexpr int RACE_SLOTS = 6;
constexpr uint8_t RACE_KIND_COMPUTER = 0;
constexpr uint8_t RACE_KIND_HUMAN = 6;
constexpr uint8_t RACE_KIND_EMPTY = 7;
constexpr int FOG_COLOURS = 21;

// The race's globals (race_data.cpp: the textures' rules read the track and game type too).
extern int32_t g_trackIndex; // 0-5 race tracks, 6-13 arenas, 14-17 stunt arenas, 18 obstacles
extern int32_t g_gameType;   // 0-6
extern int8_t g_numPlayers;
extern int8_t g_numRacers;
extern RaceSetupEntry g_raceSetup[RACE_SLOTS];
extern uint8_t g_raceRestart;
extern uint8_t g_raceOver;
extern uint8_t g_raceEnding;
extern uint8_t g_raceEndAnnounced;
extern int32_t g_raceEndRule;
extern uint8_t g_raceStartPending;
extern uint8_t g_carVisualsReady[RACE_SLOTS];
extern int8_t g_fogColorIndex;
extern float g_gravity;
extern uint8_t g_trackBackward;
extern const uint8_t g_fogColorTable[FOG_COLOURS][3];
extern const float g_gravityFactors[4];

// The race copies of the options the race flow reads.
struct RaceOptions
{
  int8_t drones;
  int8_t laps;
  int8_t paceMode;
  int8_t paceCars;   // option 24: 5 balances every car, not only the humans
  int8_t droneLevel; // option 23: the computer drivers' level, 0-3
  int8_t option31;   // on: the end waits for no car and resets the end timer
  int8_t gravity;    // 0-3
  int8_t stuntRule;  // 0 time, 1 score target, 2 count target
  int8_t stuntMinutes;
  int32_t stuntScoreTarget;
  int32_t stuntCountTarget;
  int8_t battleRule; // 0 team score target, 1 time
  int8_t battleMinutes;
  int32_t battleTarget;
};
extern RaceOptions g_raceOptions;
extern int8_t g_paceMode;

struct PlayerControl;

// The words of a car slot's racer record (the race simulation's) that the race flow and the car
// step read and write; race_Racer (flow.h) gives them.
struct RacerFlow
{
  uint8_t car;         // the slot index recorded in this car slot
  int8_t view;         // the view watching the car, -1 none
  int8_t crashEvent;   // below 0 wrecked, above 0 back in the race; the race frame clears it
  int8_t raceStatus;   // 1 finishing
  int8_t respawnState; // 0 unless the racer's respawn runs; the surface events wait for 0
  uint8_t finished;    // the racer is marked finished
  uint8_t ghostReplay; // a ghost car that replays a recording
  int16_t lapsDone;
  uint32_t flags; // bit 3 is cleared when the race has finished
  int16_t battleHealth;
  int16_t battlePoints;
  float weaponCooldown;
  uint8_t surfaceClass;  // of most of the car's wheels; the crosswind blows only over 0
  PlayerControl* driver; // the human's controls, null for other cars
  uint8_t touchFlag;     // set by some track objects: the next car contact crashes the other car
  int8_t weaponKind;     // 5 the ram
  int8_t weaponCharges;
};

constexpr int BATTLE_TEAMS = 4;
extern int8_t g_battleTeamScore[BATTLE_TEAMS];
extern uint8_t g_battleOneToGo;
// Each human player's crashes this race (the race frame counts the wrecks).
extern uint8_t g_playerCrashes[4];

// One call per frame while a race bit is set.
void game_RaceStateMachine();
// What the sound system's update passes to the reverb each update: 1 while a race runs in one
// view and the first player's car is on a reverberant surface, 2 when only the surface is
// missing, else 0.
int race_ReverbRequest();
// Fills g_raceSetup and the field size from the players, the drone option and the game type.
void game_InitRaceField();
// The attract demo's field on `track`: six computer cars on grid places 0-5, pacing the trailing
// cars up; the car the camera follows moves on by one each call, cycling 0-5.
void race_SetupDemoField(int16_t track);
// Resumable set-up: 1 when the race is set up, 0 while loading goes on; reset forgets one.
int game_RaceInit(int withHud, int reset);
void game_RaceFrame();
// The car-visual step of the attract demo race.
void game_RunDemoRaceFrame();
void game_ExitRace();
