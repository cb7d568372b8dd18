// race.h -- one race of the boat racer: its start (track, boats, the race's frame pair), the
// frame functions (one view, or two views one above the other), its end back to the state
// manager or, from the pause overlay, an unload only; the race's shared random table that
// linked machines draw alike, the drone level, the per-player view choice and the moving-average
// filter of the simulation's race control (boat/sim/game.h declares its movavg_* and
// race_SyncRandom).
#pragma once

#include <cstdint>

// ---- the shared random table
// ---------------------------------------------------------------------

constexpr int RACE_RANDOM_VALUES = 500;

// Start-up table row 33: every eighth value of the engine's generator into the table. 1.
int race_InitRandomTable();
// The table (RACE_RANDOM_VALUES entries).
const float* race_RandomTable();

// What the synchronised draw hashes: the first-placed racer's boat position, hull direction,
// raw steering and throttle, the drone level and the game clock's frame counter and frame time.
struct RaceSyncInputs
{
  float pos[3];
  float hull[3];
  float steer;
  float throttle;
  float droneLevel;
  float frameCount;
  float frameSeconds;
};
// The table index (0..499) for those inputs and the caller's two numbers, in single precision
// as every linked machine computes it; 0 when the hash is not a finite number.
int race_SyncRandomIndex(const RaceSyncInputs& in, int32_t a, uint32_t b);
// race_SyncRandom (boat/sim/game.h) reads the inputs from the first-placed racer and the clock.

// The drone level 0..1 (1.0 at start-up); the game seed sets it from the merged random value.
void race_SetDroneLevel(float value);
float race_GetDroneLevel();

// ---- boats of two players on one machine -----------------------------------------------------

constexpr int RACE_BOAT_TYPES = 13;
// Each racer whose boat an earlier one already has takes the next number, wrapping past the
// last boat to the first, until it has one no earlier racer has (at most one round: with every
// boat taken it keeps the last tried).
void race_SeparateBoats(uint16_t* boats, int count);

// ---- the race
// -------------------------------------------------------------------------------------

// The current track (track_Select) as the race state gives it to the simulation: its number,
// loop flag and lap count. The game set-up and attract mode's stages call it after selecting
// the track, before race control reads the track's times; the race start again.
void race_ShareTrack();

// Sets up a race of the current track and racers and installs the race's frame pair (the
// argument is not read).
void race_Start(int first);
// The frame functions.
void race_Update(int32_t arg);
void race_DrawView(int32_t player);
// The world from the camera's eye: the eye sector's fog, the sky backdrop (unless the caller
// drew its own background) and the sectors, with the boats' tracking numbers when asked; fog
// off afterwards.
void race_DrawEyeWorld(bool trackingNumbers, bool sky = true, bool spray = true);
void race_UpdateDraw(int32_t arg);
// Tears the race down; with toStateManager the state manager takes over (qualified: the player
// made the high-score table). Nothing without an active race.
void race_End(int toStateManager, int qualified);
// The race camera (the chase camera's player view on the player's boat); the falls view off.
void race_SetCameraView(int player);
// The HUD stops the racers' path progress.
void race_ClearPathTracking();

// The race type a race runs as (pickups collide in types 3 and 4); attract's demos run type 4.
constexpr int32_t RACE_TYPE_PICKUPS = 3;
constexpr int32_t RACE_TYPE_DEMO = 4;

// The race's flags and the view choices, for the pause hooks and the tests.
struct RaceFlow
{
  int32_t active;
  int32_t twoPlayer;
  int32_t fallsView;
  int32_t pathTracking;
  int32_t viewChoice[2]; // 0..2
  int32_t currentPlayer;
};
extern RaceFlow race_Flow;
// The falls-camera setting of each view choice.
extern const int32_t race_ViewTable[3];
