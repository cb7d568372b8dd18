// racectl.h -- race control of the computer racers ("drones"): the per-frame driver that turns
// a boat's progress along the path into steering and throttle, the controller kinds (driving,
// finished, formation), the drones' boats and grid places, their driving styles, the far flags
// and the limit on how many drones run the full physics step, the pacing that keeps the race
// close (schedules, shadows, catch-up for trailing humans), the difficulty set-up from the win
// histories, the humans' slow-pace factor, and the controllers the ambient craft use.
//
// Race frame order: racectl_UpdateAll (controls of every drone) comes first, before the
// controls are copied into the PhysBoats and the physics runs; path_UpdateRacers ends with
// racectl_UpdateFarFlags, racectl_LimitDroneDetail and racectl_UpdatePacing when the race has
// humans.
#pragma once

#include <cstdint>

#include "boat/sim/game.h"
#include "console/ee/memory.h"

struct DroneControl;
struct PathTracker;
struct RacerRecord;
struct WorldOb;

// Controller kinds (a racer's controllerKind).
constexpr uint8_t RACECTL_FOLLOW_PATH = 1;
constexpr uint8_t RACECTL_IDLE = 2;
constexpr uint8_t RACECTL_FINISHED = 3;
constexpr uint8_t RACECTL_NONE = 4;
constexpr uint8_t RACECTL_FORMATION = 5;

// Pace modes (a racer's paceMode).
constexpr uint8_t RACECTL_PACE_SCHEDULE = 1;
constexpr uint8_t RACECTL_PACE_SHADOW = 2;

// PhysBoat bits race control keeps.
constexpr uint32_t RACECTL_VIS_FAR = 0x1;             // visFlags: far from the local player
constexpr uint32_t RACECTL_CTRL_REDUCED = 0x800;      // controlFlags: the far-boat step runs
constexpr uint32_t RACECTL_CTRL_REDUCED_NEW = 0x2000; // controlFlags: 0x800 changed

constexpr int RACECTL_TRACKS = 13;
constexpr int RACECTL_BOAT_ROWS = 9;    // drones only ever get boats 0..8
constexpr int RACECTL_BOAT_PARAMS = 24; // cruiseSpeed .. the five spare values
constexpr int RACECTL_PACE_SLOTS = 15;
constexpr int RACECTL_CRAFT_MAX = 10;
constexpr int RACECTL_SPEED_SAMPLES = 150;

// The win histories as the operator data keep them: the overall history, then one per track,
// each a 20-byte state (capacity, count, next index, sum, average) and a 32-byte bit buffer.
constexpr int RACECTL_WIN_STATE_BYTES = 20;
constexpr int RACECTL_WIN_BITS_BYTES = 32;
constexpr int RACECTL_WIN_HISTORY_BYTES = RACECTL_WIN_STATE_BYTES + RACECTL_WIN_BITS_BYTES;
constexpr int RACECTL_WIN_BLOCK_BYTES = RACECTL_WIN_HISTORY_BYTES * (1 + RACECTL_TRACKS);
static_assert(RACECTL_WIN_BLOCK_BYTES == 728);
// A fresh (or unreadable) history holds the most races its bit buffer can.
constexpr int RACECTL_WIN_CAPACITY = RACECTL_WIN_BITS_BYTES * 8;

// One drone's schedule through the race, by its drone order.
struct PaceSlot
{
  float startDistance;
  float finishDistance;
  float scheduleOffset;
  float slotOffset;
  float startTime;
  float targetTime;
  float paceDistance; // where (distance to go) a drone on schedule is now
};

// The per-track tables (the looped tracks' times follow the lap count).
struct RaceTrackTimes
{
  float baseTime;
  float slowTime;
  float stepA;
  float stepB;
  float nearEnd;
};

// Module state: one instance.
struct RaceControlState
{
  int32_t raceControlOn;
  float bestHandicap;     // seconds
  float difficultyOffset; // seconds
  int32_t paceStarted;
  float nextPaceUpdate; // race clock
  float difficulty;     // 0..1
  int32_t extraChallenge;
  int32_t autoDifficulty;
  float targetWinRate;
  float trackWinRate, overallWinRate;
  float trackWinCloseness, overallWinCloseness;
  PaceSlot pace[RACECTL_PACE_SLOTS];
  RaceTrackTimes tracks[RACECTL_TRACKS];
  // The physics-driven objects on the radar (filled by the ambient craft).
  console::ee::Ptr32<WorldOb> craft[RACECTL_CRAFT_MAX];
  uint32_t craftCount;
  MovingAverage speedHistory[4]; // per human slot 0..3
  MovingAverage overallWins;
  MovingAverage trackWins[RACECTL_TRACKS];
  // The copy of the operator data's block the win histories are bound to.
  uint8_t winBlock[RACECTL_WIN_BLOCK_BYTES];
};
extern RaceControlState racectl_State;

// The boat rows and rosters.
extern const float racectl_BoatParams[RACECTL_BOAT_ROWS][RACECTL_BOAT_PARAMS];
extern const uint8_t racectl_RaceRoster[8];
extern const uint8_t racectl_AttractRoster[8];
// Handicap (seconds) of a human's boat 0..12 on a track 0..12; 0 outside the tables.
float racectl_GetHandicap(int track, int boat);

// ---- start-up and set-up ----------------------------------------------------------------------

// Start-up entries (each returns 1): race control on; the speed histories, the win histories
// from the operator data and cleared pace parameters; an empty radar list.
int racectl_Startup();
int racectl_StartupPacing();
int racectl_StartupCraftList();
void racectl_ClearCraftList();
// The game seed's set-up (values merged over a link): the humans' best handicap on the current
// track, the difficulty offset of the schedules.
void racectl_SetupDifficulty(int difficultyPercent, int extraChallenge, int autoDifficulty,
                             int targetWinPercent, float trackWinRate, float overallWinRate);
void racectl_SetupAttract();
// Race start (mode 1, index 0) or attract start (mode 0, the script's index): every drone's
// boat from the roster, its grid place after the humans and its boat's driving parameters.
void racectl_AssignBoats(int mode, int firstIndex);
// After the boats are in the world: controller kinds, pace modes, styles, lanes, drone orders,
// the computer bit and every tracker's driveInfo.
void racectl_StartRace();
// The finish-line tripwire, for a drone: its controller kind becomes finished.
void racectl_SetFinished(uint8_t* controllerKind);

// ---- per frame --------------------------------------------------------------------------------

// Every drone's controls by its controller kind (first in the race frame).
void racectl_UpdateAll();
// From path_UpdateRacers, with humans, in this order.
void racectl_UpdateFarFlags();
void racectl_LimitDroneDetail();
void racectl_UpdatePacing();
// A human's slow-pace factor 0..1 (from the path progress, stored in slowPaceFactor).
float racectl_GetSlowPaceFactor(RacerRecord* racer);

// ---- race over and the link -------------------------------------------------------------------

// The local player's result into the track's and the overall win history, both stored back
// into the operator data's block.
void racectl_RecordResult(int finished, int place);
// Each rate is its history's share of wins once it holds 21 races, else 0; the last two
// outputs are 0 (any output may be null).
void racectl_GetWinRates(int track, float* trackRate, float* overallRate, float* out3, float* out4);

// ---- the driver and the controllers -----------------------------------------------------------

// One frame of the computer driver for the craft whose PhysBoat begins with this tracker.
void racectl_Drive(PathTracker* tracker, DroneControl* dc, float* steer, float* throttle);
void racectl_Finished(RacerRecord* racer);
void racectl_Formation(RacerRecord* racer);
// The ambient speed adjustment: keeps the craft near target (a distance to go), written to its
// speedAdjust.
void racectl_SpeedToward(PathTracker* tracker, float target, float largestBoost);
// Controllers of the ambient craft: keep 100 (or 400 on track 4) ahead of the reference boat,
// or just follow the course.
void racectl_AmbientLead1(const PathTracker* ref, PathTracker* own, DroneControl* dc, float* steer,
                          float* throttle);
void racectl_AmbientLead2(const PathTracker* ref, PathTracker* own, DroneControl* dc, float* steer,
                          float* throttle);
void racectl_AmbientLead3(const PathTracker* ref, PathTracker* own, DroneControl* dc, float* steer,
                          float* throttle);
void racectl_AmbientLead4(const PathTracker* ref, PathTracker* own, DroneControl* dc, float* steer,
                          float* throttle);
void racectl_AmbientLead5(const PathTracker* ref, PathTracker* own, DroneControl* dc, float* steer,
                          float* throttle);
void racectl_AmbientLeadTrack4(const PathTracker* ref, PathTracker* own, DroneControl* dc,
                               float* steer, float* throttle);
void racectl_AmbientFollow(const PathTracker* ref, PathTracker* own, DroneControl* dc, float* steer,
                           float* throttle);
// Steering sense (-1..1) from an object's heading towards a point (x, y, z).
float racectl_GetTurnTowards(const WorldOb* ob, const float* point);

// ---- pacing parts (also for tests) ------------------------------------------------------------

struct RaceAdjustRamp
{
  float largestBoost;
  float step;        // per frame
  float behindRange; // full boost this far behind the target
  float aheadRange;  // full slow-down this far ahead of it
};
extern const RaceAdjustRamp racectl_ScheduleRamp;
extern const RaceAdjustRamp racectl_ShadowRamp;
void racectl_AdjustToTarget(float target, RacerRecord* drone, const RaceAdjustRamp* ramp);
void racectl_StartSchedules();
void racectl_UpdateSchedules();
void racectl_AssignShadows();
// The drone (order not 0 or 1) nearest a human's distance to go by its schedule, or null.
RacerRecord* racectl_FindShadow(const RacerRecord* human);

// ---- helpers ----------------------------------------------------------------------------------

// Unit vector of (x, z); (0, 1) for a zero vector.
void racectl_Normalize2D(float* v);
void racectl_SetRouteStyle(DroneControl* dc, uint32_t style);
void racectl_SetPreferredLane(DroneControl* dc, float lane);
// The start values of the driver's outputs (the boat's parameters are kept).
void racectl_InitDroneControl(DroneControl* dc);
// The 24 values of a boat's row (boats past 8 take row 0).
void racectl_LoadBoatParams(int boat, DroneControl* dc);
