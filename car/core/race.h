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
  int8_t option31;
  int8_t gravity; // 0-3
  int8_t stuntRule, stuntMinutes;
  int8_t battleRule, battleMinutes;
};
extern RaceOptions g_raceOptions;
extern int8_t g_paceMode;

// One call per frame while a race bit is set.
void game_RaceStateMachine();
// Fills g_raceSetup and the field size from the players, the drone option and the game type.
void game_InitRaceField();
// Resumable set-up: 1 when the race is set up, 0 while loading goes on; reset forgets one.
int game_RaceInit(int withHud, int reset);
void game_RaceFrame();
void game_ExitRace();
