// racectl.cpp -- race control of the computer racers: driver, controller kinds, boats and
// styles, far flags, detail limit, pacing, shadows, catch-up, difficulty and win histories.
#include "boat/sim/racectl.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/racer.h"

// Drives the computer racers and paces them against the humans. Set-up works out a difficulty
// offset in seconds, and racectl_StartRace gives each drone a droneOrder, which picks its
// PaceSlot, so it must run before pacing starts. racectl_UpdatePacing turns a schedule or a
// shadowed human into PhysBoat::speedAdjust; racectl_UpdateAll runs each drone's controller, where
// racectl_Drive reads that value and produces steering and throttle. racectl_State holds what
// these steps share. Distances count down towards the finish, so a smaller distanceToGo means
// further ahead.
RaceControlState racectl_State;

static_assert(offsetof(PhysBoat, path) == 0, "the driver finds the boat from its tracker");
static_assert(sizeof(DroneControl::routeStyle) + sizeof(DroneControl::preferredLane) ==
                  offsetof(DroneControl, cruiseSpeed),
              "the boat parameters follow the style and lane");
// racectl_LoadBoatParams copies a whole row over the fields from cruiseSpeed up to lookAhead, so
// adding or moving a field there means changing the table as well.
static_assert(offsetof(DroneControl, lookAhead) ==
                  offsetof(DroneControl, cruiseSpeed) + RACECTL_BOAT_PARAMS * sizeof(float),
              "24 boat parameters");

// cruiseSpeed, spare, throttleRate, speedLookAhead, lookAheadFullSpeed, lookAheadLowSpeed,
// lookAheadMax, lookAheadMin, lookAheadRate, narrowChannel, turnCheckAhead, turnCheckSpan,
// sharpTurn, gentleTurn, sharpTurnSpeed, spare, laneRate, steerGain, steerRate, five spares.
#define RACECTL_ROW(gain, spare4, spare5)                                                          \
  {                                                                                                \
    400.0f, 0.0f, 0.1f, 1.0f, 150.0f, 50.0f, 400.0f, 200.0f, 10.0f, 600.0f, 200.0f, 200.0f,        \
        10000.0f, 4000.0f, 0.4f, 0.0f, 0.05f, gain, 0.3f, 0.4f, 200.0f, 100.0f, spare4, spare5     \
  }
// The rows differ only in steerGain and the last two values.
const float racectl_BoatParams[RACECTL_BOAT_ROWS][RACECTL_BOAT_PARAMS] = {
    RACECTL_ROW(2.0f, 0.5f, 1.0f), // 0
    RACECTL_ROW(1.8f, 1.0f, 1.0f), // 1
    RACECTL_ROW(2.0f, 1.0f, 1.0f), // 2
    RACECTL_ROW(2.0f, 1.0f, 0.6f), // 3
    RACECTL_ROW(2.0f, 1.0f, 1.0f), // 4
    RACECTL_ROW(2.5f, 1.0f, 1.0f), // 5
    RACECTL_ROW(2.0f, 1.0f, 0.5f), // 6
    RACECTL_ROW(2.0f, 1.0f, 1.0f), // 7
    RACECTL_ROW(2.0f, 1.0f, 1.0f), // 8
};
#undef RACECTL_ROW

// The race roster has eight different boats, while the attract roster repeats 5 and 6.
// racectl_AssignBoats wraps round either one.
const uint8_t racectl_RaceRoster[8] = {0, 4, 6, 3, 8, 5, 7, 1};
const uint8_t racectl_AttractRoster[8] = {6, 5, 1, 0, 5, 6, 3, 4};

const RaceAdjustRamp racectl_ScheduleRamp = {0.4f, 0.02f, 300.0f, 300.0f};
const RaceAdjustRamp racectl_ShadowRamp = {0.4f, 0.05f, 100.0f, 300.0f};

namespace
{
constexpr int BOATS = 13;
constexpr int LOOPED_FIRST = 10;

// Seconds of handicap by track and boat.
const uint8_t HANDICAP[RACECTL_TRACKS][BOATS] = {
    {6, 3, 0, 5, 8, 3, 3, 6, 6, 6, 6, 6, 6},  {6, 3, 0, 5, 8, 3, 3, 6, 6, 6, 6, 6, 6},
    {6, 3, 2, 7, 8, 3, 3, 6, 6, 6, 6, 6, 6},  {6, 3, 0, 6, 8, 3, 4, 6, 6, 6, 6, 6, 6},
    {6, 3, 0, 5, 8, 3, 3, 6, 6, 6, 6, 6, 6},  {9, 3, 2, 6, 13, 3, 6, 6, 8, 6, 6, 6, 6},
    {8, 4, 0, 5, 8, 3, 5, 6, 8, 6, 6, 6, 6},  {6, 5, 0, 10, 13, 3, 4, 10, 6, 6, 6, 6, 6},
    {6, 5, 0, 5, 13, 3, 3, 6, 8, 6, 6, 6, 6}, {6, 3, 0, 5, 8, 3, 3, 6, 6, 6, 6, 6, 6},
    {6, 3, 0, 5, 8, 3, 3, 6, 6, 6, 6, 6, 6},  {6, 3, 0, 5, 8, 3, 3, 6, 6, 6, 6, 6, 6},
    {6, 3, 0, 5, 8, 3, 3, 6, 6, 6, 6, 6, 6},
};

// Base, slow, step A, step B, near-end distance; tracks 10-12 are set from the lap count.
const RaceTrackTimes TRACK_TIMES[RACECTL_TRACKS] = {
    {98, 178, 10, 15, 4500},  {96, 176, 10, 15, 4500},  {82, 162, 10, 15, 4500},
    {101, 181, 10, 15, 4500}, {102, 182, 10, 15, 4500}, {170, 250, 10, 15, 4500},
    {99, 179, 10, 15, 4500},  {90, 170, 10, 15, 4500},  {93, 173, 10, 15, 4500},
    {100, 180, 10, 15, 4500}, {33, 113, 10, 15, 1000},  {35, 115, 10, 15, 1000},
    {33, 113, 10, 15, 1000},
};
constexpr float LOOPED_LAP_TIME[3] = {33.0f, 35.0f, 33.0f};
constexpr float LOOPED_SLOW_EXTRA = 80.0f;

// Far flags: set past the far distance, cleared inside the near one.
constexpr float FAR_BEHIND_SET = 12000.0f, FAR_BEHIND_CLEAR = 10000.0f;
// Between the clear and set distances the flag keeps its value, so a drone hovering near one limit
// does not flicker: at 11000 behind it stays as it was.
constexpr float FAR_AHEAD_SET = 2000.0f, FAR_AHEAD_CLEAR = 1600.0f;
// Detail limit: squared distances to the nearest human.
constexpr float NEAR_KEEP2 = 250000.0f;  // a reduced drone comes back inside 500
constexpr float NEAR_ENTER2 = 490000.0f; // a full drone stays full inside 700
constexpr uint32_t DRONES_PER_HUMAN = 3;

constexpr float PACE_INTERVAL = 1.0f;
constexpr float SLOT_SPACING = 3.0f;
constexpr float SHADOW_WINDOW = 500.0f;
constexpr float SHADOW_AHEAD = 50.0f;
constexpr float TARGET_STEP = 5.0f; // seconds per schedule update
constexpr float CATCHUP_GAP_START = 100.0f, CATCHUP_GAP_FULL = 3000.0f;
constexpr float CATCHUP_LOW = 0.1f, CATCHUP_HIGH = 0.4f;

constexpr float START_SPEED_SAMPLE = 350.0f;
constexpr float SLOW_PACE_FULL = 200.0f, SLOW_PACE_NONE = 330.0f;
constexpr float CLOSENESS_BAND = 0.03f;
// 1 / CLOSENESS_BAND, so the two must change together.
constexpr float CLOSENESS_SCALE = 33.333336f;
constexpr int WIN_RATE_MIN_RACES = 21;

// One buffer for each of the slots 0..3 that racectl_GetSlowPaceFactor accepts.
float s_speedBuffers[4][RACECTL_SPEED_SAMPLES];

// v0 at or below x0, v1 at or above x1, linear between (x0 < x1).
float Lerp(float x, float x0, float v0, float x1, float v1)
{
  // Written as a negated test so that a NaN x gives v0 instead of spreading into the result.
  if (!(x > x0))
    return v0;
  if (!(x < x1))
    return v1;
  return v0 + (v1 - v0) * (x - x0) / (x1 - x0);
}

// A track number outside the tables falls back to track 0, so callers can index with the result
// directly.
int TrackIndex()
{
  const int t = race_State.track;
  return t >= 0 && t < RACECTL_TRACKS ? t : 0;
}

bool IsDrone(const RacerRecord* r)
{
  return !(r->flags & RACER_FLAG_HUMAN);
}

// Works because path is the first member of PhysBoat. The tracker must be the one inside a boat; a
// free-standing PathTracker would make this point at unrelated memory.
PhysBoat* BoatOf(PathTracker* tracker)
{
  return reinterpret_cast<PhysBoat*>(tracker);
}

RacerRecord* LocalRacer()
{
  return &racer_Table[localSlot % RACER_COUNT];
}

// Computed from the fixed lap times, so repeated calls do not add up. Three laps on track 10 give
// a base of 99 s and a slow time of 179 s. It has to run again whenever the lap count changes.
void SetLoopedTimes()
{
  const float laps = static_cast<float>(race_State.laps);
  for (int i = 0; i < 3; ++i)
  {
    RaceTrackTimes& t = racectl_State.tracks[LOOPED_FIRST + i];
    t.baseTime = LOOPED_LAP_TIME[i] * laps;
    t.slowTime = t.baseTime + LOOPED_SLOW_EXTRA;
  }
}

// ---- win histories ----

uint8_t* HistoryAt(int index) // 0 overall, 1 + track
{
  // Each record is the saved state followed by its bit buffer, and StoreHistory uses the same
  // offsets in the operator data.
  return racectl_State.winBlock + index * RACECTL_WIN_HISTORY_BYTES;
}

MovingAverage* History(int index)
{
  return index == 0 ? &racectl_State.overallWins : &racectl_State.trackWins[index - 1];
}

// The operator data come from outside: a state that would index past its bit buffer (or
// carries no number) starts a fresh history instead.
bool StateUsable(const uint8_t* state)
{
  int32_t capacity, count, next;
  float sum, average;
  // Copied out byte by byte because a byte block promises no alignment for int32_t or float.
  std::memcpy(&capacity, state, 4);
  std::memcpy(&count, state + 4, 4);
  std::memcpy(&next, state + 8, 4);
  std::memcpy(&sum, state + 12, 4);
  std::memcpy(&average, state + 16, 4);
  // Capacity is checked first because next and count are judged against it. The entries are wins
  // of 0 or 1, so their sum must lie between 0 and count.
  return capacity >= 1 && capacity <= RACECTL_WIN_CAPACITY && count >= 0 && count <= capacity &&
         next >= 0 && next < capacity && std::isfinite(sum) && std::isfinite(average) &&
         sum >= 0.0f && sum <= static_cast<float>(count);
}

// The average goes on using the bits inside winBlock, so winBlock must be filled before this runs
// and must not be overwritten afterwards without binding again.
void BindHistory(int index)
{
  uint8_t* state = HistoryAt(index);
  uint8_t* bits = state + RACECTL_WIN_STATE_BYTES;
  MovingAverage* avg = History(index);
  if (StateUsable(state))
  {
    movavg_BindState(avg, state, bits);
    return;
  }
  std::memset(bits, 0, RACECTL_WIN_BITS_BYTES);
  movavg_Init(avg, reinterpret_cast<float*>(bits), RACECTL_WIN_CAPACITY);
  // Saved at once so that the block holds a valid state even before the first result.
  movavg_SaveState(avg, state);
}

void StoreHistory(int index)
{
  uint8_t* state = HistoryAt(index);
  // The counters live in the MovingAverage while the bits are already in winBlock; saving first
  // makes the record consistent before it is copied out. Without an operator block the history
  // stays in racectl_State only.
  movavg_SaveState(History(index), state);
  if (uint8_t* block = opdata_WinHistoryBlock())
    std::memcpy(block + index * RACECTL_WIN_HISTORY_BYTES, state, RACECTL_WIN_HISTORY_BYTES);
}

// Too few races count as a rate of 0: after 20 races the result is still 0, and from the 21st it
// is the real average.
float WinRate(const MovingAverage* avg)
{
  return avg->count >= WIN_RATE_MIN_RACES ? movavg_Get(avg) : 0.0f;
}

// ---- difficulty ----

// As the pacing has always computed it: 1 at or above the target, then just below the target
// it starts again from about 0 and climbs back to 1 over the band, 0 beyond.
float Closeness(float rate)
{
  const float target = racectl_State.targetWinRate;
  if (rate >= target)
    return 1.0f;
  const float shortfall = target - rate;
  // With a target of 0.20, a rate of 0.19 gives about 0.33, 0.18 about 0.67 and 0.15 gives 0.
  if (shortfall < CLOSENESS_BAND)
    return shortfall * CLOSENESS_SCALE;
  return 0.0f;
}

// ---- controllers ----

void AmbientLead(float ahead, const PathTracker* ref, PathTracker* own, DroneControl* dc,
                 float* steer, float* throttle)
{
  // Must come before racectl_Drive, which reads the speedAdjust set here. Subtracting ahead puts
  // the target in front of ref, because distances count down.
  racectl_SpeedToward(own, ref->distanceToGo - ahead, 0.4f);
  racectl_Drive(own, dc, steer, throttle);
}

// A point inside a path sector, searched from the hint; 0 when none holds it.
PathSector* SectorAt(float x, float z, PathSector* hint)
{
  PathSector* s = nullptr;
  return path_FindSector(&s, x, z, hint) ? s : nullptr;
}
} // namespace

// An unknown track or boat has no handicap.
float racectl_GetHandicap(int track, int boat)
{
  if (track < 0 || track >= RACECTL_TRACKS || boat < 0 || boat >= BOATS)
    return 0.0f;
  return static_cast<float>(HANDICAP[track][boat]);
}

// ---- start-up and set-up ----------------------------------------------------------------------

int racectl_Startup()
{
  racectl_State.raceControlOn = 1;
  return 1;
}

int racectl_StartupPacing()
{
  RaceControlState& s = racectl_State;
  for (int i = 0; i < 4; ++i)
    movavg_Init(&s.speedHistory[i], s_speedBuffers[i], RACECTL_SPEED_SAMPLES);
  // The block has to be in place before BindHistory looks at it in the loop below.
  if (const uint8_t* block = opdata_WinHistoryBlock())
    std::memcpy(s.winBlock, block, sizeof(s.winBlock));
  else
    std::memset(s.winBlock, 0, sizeof(s.winBlock));
  // Runs to RACECTL_TRACKS inclusive, because index 0 is the overall history and the tracks follow
  // from 1.
  for (int i = 0; i <= RACECTL_TRACKS; ++i)
    BindHistory(i);
  // The times are copied into the state because SetLoopedTimes rewrites the last three rows.
  std::memcpy(s.tracks, TRACK_TIMES, sizeof(s.tracks));
  s.bestHandicap = s.difficultyOffset = 0.0f;
  s.paceStarted = 0;
  s.nextPaceUpdate = PACE_INTERVAL;
  s.difficulty = 0.0f;
  s.extraChallenge = s.autoDifficulty = 0;
  s.targetWinRate = 0.2f;
  s.trackWinRate = s.overallWinRate = 0.0f;
  s.trackWinCloseness = s.overallWinCloseness = 0.0f;
  std::memset(s.pace, 0, sizeof(s.pace));
  return 1;
}

int racectl_StartupCraftList()
{
  racectl_ClearCraftList();
  return 1;
}

void racectl_ClearCraftList()
{
  std::memset(static_cast<void*>(racectl_State.craft), 0, sizeof(racectl_State.craft));
  racectl_State.craftCount = 0;
}

void racectl_SetupDifficulty(int difficultyPercent, int extraChallenge, int autoDifficulty,
                             int targetWinPercent, float trackWinRate, float overallWinRate)
{
  RaceControlState& s = racectl_State;
  const int track = TrackIndex();
  s.paceStarted = 0;
  s.nextPaceUpdate = PACE_INTERVAL;
  SetLoopedTimes();
  // The lowest handicap among the humans wins. 30 is above every table entry, so it remains only
  // when no human is racing.
  float best = 30.0f;
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    const RacerRecord* r = racerList[i];
    if (r && !IsDrone(r))
    {
      const float h = racectl_GetHandicap(track, r->boat);
      if (h < best)
        best = h;
    }
  }
  s.bestHandicap = best;
  s.difficulty = static_cast<float>(difficultyPercent) / 100.0f;
  s.extraChallenge = extraChallenge;
  s.autoDifficulty = autoDifficulty;
  s.targetWinRate = autoDifficulty ? static_cast<float>(targetWinPercent) / 100.0f : 1.0f;
  s.trackWinRate = trackWinRate;
  s.overallWinRate = overallWinRate;
  s.trackWinCloseness = Closeness(trackWinRate);
  s.overallWinCloseness = Closeness(overallWinRate);
  // e is the ease: 0 at 100 percent difficulty, 1 at 0 percent.
  float e = 1.0f - s.difficulty;
  float a, b;
  // The lower half of the ease spends stepA and the upper half adds stepB on top. With steps 10
  // and 15, 50 percent difficulty gives 2 * 0.5 * 10 = 10 s, 25 percent gives 10 + 2 * 0.25 * 15 =
  // 17.5 s, and 0 percent gives 25 s. A larger offset makes the drones slower.
  if (e <= 0.5f)
  {
    a = 0.0f;
    b = s.tracks[track].stepA;
  }
  else
  {
    a = s.tracks[track].stepA;
    b = s.tracks[track].stepB;
    e -= 0.5f;
  }
  // Extra challenge takes off half of this range and automatic difficulty up to 0.9 of it. With
  // bestHandicap 3, a 0 and b 10 the range is 13, so extra challenge turns an offset of 10 into
  // 3.5.
  const float range = s.bestHandicap + a + b;
  float offset = a + 2.0f * e * b - static_cast<float>(extraChallenge) * range * 0.5f;
  if (autoDifficulty)
    offset -= std::fmax(s.trackWinCloseness, s.overallWinCloseness) * range * 0.9f;
  // Keeps bestHandicap + difficultyOffset at 0 or more, so no schedule starts out faster than the
  // track's base time.
  if (offset < -s.bestHandicap)
    offset = -s.bestHandicap;
  s.difficultyOffset = offset;
}

// Restarts the pacing and the lap-based times only; the difficulty values are left as they stand.
void racectl_SetupAttract()
{
  racectl_State.paceStarted = 0;
  racectl_State.nextPaceUpdate = PACE_INTERVAL;
  SetLoopedTimes();
}

void racectl_AssignBoats(int mode, int firstIndex)
{
  // This switch also gates racectl_StartRace and racectl_UpdateAll, so droneCount must be final
  // and this must run before either of them.
  racectl_State.raceControlOn = droneCount != 0 ? 1 : 0;
  if (!racectl_State.raceControlOn)
    return;
  const uint8_t* roster = mode == 0 ? racectl_AttractRoster : racectl_RaceRoster;
  int index = firstIndex;
  uint32_t drones = 0;
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    if (!r || !IsDrone(r))
      continue;
    // Wraps after the eighth entry, so a firstIndex of 6 hands out entries 6, 7, 0, 1 and so on. A
    // start outside 0..7 begins at 0.
    if (index < 0 || index > 7)
      index = 0;
    r->boat = roster[index++];
    // Humans come first on the grid: with two humans the drones get positions 3, 4 and up.
    r->gridPosition = humanCount + 1 + drones++;
    racectl_LoadBoatParams(r->boat, &r->droneControl);
  }
}

void racectl_StartRace()
{
  if (!racectl_State.raceControlOn)
    return;
  const bool humans = humanCount != 0;
  // Turns the random value into a starting style 0..2. Without humans the style base and the lane
  // are fixed.
  const int styleBase = humans ? static_cast<int>(std::floor(3.0f * race_SyncRandom(0, 0))) : 0;
  static constexpr uint32_t STYLES[3] = {1, 2, 4};
  int k = 0;
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    if (!r)
      continue;
    // Humans get these defaults too, but the drone controllers and drone pacing pass over them.
    r->controllerKind = RACECTL_FOLLOW_PATH;
    r->paceMode = RACECTL_PACE_SCHEDULE;
    r->shadowedSlot = 0;
    racectl_InitDroneControl(&r->droneControl);
    if (IsDrone(r))
    {
      r->physBoat.controlFlags |= PHYS_CTRL_COMPUTER;
      racectl_SetPreferredLane(&r->droneControl, humans ? race_SyncRandom(0, r->slot) : 0.5f);
      // Neighbouring drones get different styles: a base of 2 deals out 4, 1, 2, 4 and so on.
      racectl_SetRouteStyle(&r->droneControl, STYLES[(k + styleBase) % 3]);
      // Numbers the drones from 0 in racerList order. The pace slot, the shadow choice and the
      // run-out after the finish all depend on it.
      r->droneOrder = static_cast<uint8_t>(k++);
    }
    r->physBoat.path.driveInfo = console::ee::AddrOf(&r->controllerKind);
  }
}

void racectl_SetFinished(uint8_t* controllerKind)
{
  if (controllerKind)
    *controllerKind = RACECTL_FINISHED;
}

// ---- per frame --------------------------------------------------------------------------------

void racectl_UpdateAll()
{
  if (!racectl_State.raceControlOn)
    return;
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    if (!r || !IsDrone(r))
      continue;
    switch (r->controllerKind)
    {
    case RACECTL_FOLLOW_PATH:
      // A drone without a sector, object or body keeps the controls it was last given.
      if (r->physBoat.path.sector && r->worldOb && r->physBoat.body)
      {
        float steer = 0.0f, throttle = 0.0f;
        racectl_Drive(&r->physBoat.path, &r->droneControl, &steer, &throttle);
        controls_SetSteerThrottle(&r->controls, steer, throttle);
      }
      break;
    case RACECTL_FINISHED:
      racectl_Finished(r);
      break;
    case RACECTL_FORMATION:
      racectl_Formation(r);
      break;
    default:
      break;
    }
  }
}

void racectl_UpdateFarFlags()
{
  const RacerRecord* local = LocalRacer();
  const bool looped = race_State.looped != 0;
  const float lap = path_GetEndDistance();
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    if (!r || !IsDrone(r))
      continue;
    float gap;
    if (looped)
    {
      // A positive gap means the drone is behind the local racer.
      gap = r->physBoat.path.lapDistanceToGo - local->physBoat.path.lapDistanceToGo;
      // Takes the shorter way round the lap. With a lap of 10000, a drone with 9000 to go and a
      // local racer with 500, the gap of 8500 becomes -1500: the drone is 1500 ahead. Exactly half
      // a lap counts as ahead.
      if (gap > 0.0f && std::fabs(gap - lap) <= std::fabs(gap))
        gap -= lap;
      else if (gap < 0.0f && std::fabs(gap + lap) < std::fabs(gap))
        gap += lap;
    }
    else
      gap = r->physBoat.path.distanceToGo - local->physBoat.path.distanceToGo;
    uint32_t& vis = r->physBoat.visFlags;
    const float away = gap > 0.0f ? gap : -gap;
    const float set = gap > 0.0f ? FAR_BEHIND_SET : FAR_AHEAD_SET;
    const float clear = gap > 0.0f ? FAR_BEHIND_CLEAR : FAR_AHEAD_CLEAR;
    if (away > set)
      vis |= RACECTL_VIS_FAR;
    else if (away < clear)
      vis &= ~RACECTL_VIS_FAR;
  }
}

void racectl_LimitDroneDetail()
{
  // With no humans the limit is 0 and every distance stays infinite, so all placed drones become
  // reduced.
  const uint32_t limit = DRONES_PER_HUMAN * humanCount;
  float d2[RACER_COUNT];
  bool near[RACER_COUNT] = {};
  uint32_t nearCount = 0;
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    d2[i] = 0.0f;
    if (!r || !IsDrone(r) || !r->worldOb)
      continue;
    const float* p = r->worldOb->orient.pos;
    float best = INFINITY;
    for (uint32_t j = 0; j < racerCount; ++j)
    {
      const RacerRecord* h = racerList[j];
      if (!h || IsDrone(h) || !h->worldOb)
        continue;
      const float* q = h->worldOb->orient.pos;
      // Only x and z count; height does not matter here.
      const float dx = p[0] - q[0], dz = p[2] - q[2];
      const float dd = dx * dx + dz * dz;
      if (dd < best)
        best = dd;
    }
    d2[i] = best;
    const bool reduced = (r->physBoat.controlFlags & RACECTL_CTRL_REDUCED) != 0;
    // The two limits keep a drone from switching back and forth: at 600 from the nearest human it
    // keeps whichever state it has.
    near[i] = reduced ? best < NEAR_KEEP2 : best <= NEAR_ENTER2;
    nearCount += near[i] ? 1 : 0;
  }
  // Drops the farthest near drone until the limit fits: one human with five near drones loses the
  // two farthest. nearCount equals the number of set entries, so the search finds one on every
  // pass. Of equal distances the earlier in the list goes.
  while (nearCount > limit)
  {
    uint32_t far = RACER_COUNT;
    for (uint32_t i = 0; i < racerCount; ++i)
      if (near[i] && (far == RACER_COUNT || d2[i] > d2[far]))
        far = i;
    near[far] = false;
    --nearCount;
  }
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    if (!r || !IsDrone(r) || !r->worldOb)
      continue;
    uint32_t& c = r->physBoat.controlFlags;
    const bool reduced = (c & RACECTL_CTRL_REDUCED) != 0;
    // RACECTL_CTRL_REDUCED_NEW marks a change in either direction and is not touched while the
    // state holds.
    if (!near[i] && !reduced)
      c |= RACECTL_CTRL_REDUCED | RACECTL_CTRL_REDUCED_NEW;
    else if (near[i] && reduced)
      c = (c & ~RACECTL_CTRL_REDUCED) | RACECTL_CTRL_REDUCED_NEW;
  }
}

void racectl_UpdatePacing()
{
  RaceControlState& s = racectl_State;
  const float clock = race_State.clock;
  if (droneCount != 0)
  {
    // Waits for the first pacing frame, because the schedules take each drone's current distance
    // and the race clock as their starting point.
    if (!s.paceStarted)
    {
      racectl_StartSchedules();
      s.paceStarted = 1;
    }
    if (s.nextPaceUpdate < clock)
    {
      racectl_UpdateSchedules();
      // Counted from the current clock, so a long frame causes one late update rather than several
      // in a row.
      s.nextPaceUpdate = clock + PACE_INTERVAL;
    }
    // Reads the paceDistance of the previous frame, or the start distance racectl_StartSchedules
    // has just stored; the loop below moves it on afterwards.
    racectl_AssignShadows();
    for (uint32_t i = 0; i < droneCount && i < RACECTL_PACE_SLOTS; ++i)
    {
      PaceSlot& p = s.pace[i];
      // The two end cases also make the division valid, since only startTime < clock < targetTime
      // reaches it. From 5000 to 1000 over 100 s, the pace after 25 s is 4000.
      if (clock <= p.startTime)
        p.paceDistance = p.startDistance;
      else if (clock >= p.targetTime)
        p.paceDistance = p.finishDistance;
      else
        p.paceDistance = p.startDistance + (p.finishDistance - p.startDistance) *
                                               (clock - p.startTime) / (p.targetTime - p.startTime);
    }
  }
  const RacerRecord* leader = &racer_Table[leadingHumanSlot % RACER_COUNT];
  const float finish = path_GetFinishDistance();
  const float nearEnd = s.tracks[TrackIndex()].nearEnd;
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    if (!r)
      continue;
    if (IsDrone(r))
    {
      if (r->paceMode == RACECTL_PACE_SHADOW)
      {
        // The drone aims 50 in front of its human: a human with 3000 to go gives a target of 2950.
        const RacerRecord* h = &racer_Table[r->shadowedSlot % RACER_COUNT];
        racectl_AdjustToTarget(h->physBoat.path.distanceToGo - SHADOW_AHEAD, r,
                               &racectl_ShadowRamp);
      }
      else if (r->paceMode == RACECTL_PACE_SCHEDULE)
        racectl_AdjustToTarget(s.pace[r->droneOrder % RACECTL_PACE_SLOTS].paceDistance, r,
                               &racectl_ScheduleRamp);
      continue;
    }
    // The leading human, and every human while catch-up is off, is reset to 0 each frame.
    float adjust = 0.0f;
    if (humanCatchUp && r != leader)
    {
      const float gap = r->physBoat.path.distanceToGo - leader->physBoat.path.distanceToGo;
      // The help jumps to 0.1 just past a gap of 100 and grows to 0.4 at 3000; a gap of 1550 gives
      // 0.25. Near the leader's finish it is halved.
      if (gap > CATCHUP_GAP_START)
        adjust = Lerp(gap, CATCHUP_GAP_START, CATCHUP_LOW, CATCHUP_GAP_FULL, CATCHUP_HIGH);
      if (leader->physBoat.path.distanceToGo < nearEnd + finish)
        adjust *= 0.5f;
    }
    r->physBoat.speedAdjust = adjust;
  }
}

float racectl_GetSlowPaceFactor(RacerRecord* racer)
{
  PhysBoat& boat = racer->physBoat;
  const PathSector* sector = boat.path.sector.get();
  // Only slots 0..3 have a speed history.
  if (!sector || racer->slot >= 4)
    return 0.0f;
  MovingAverage* history = &racectl_State.speedHistory[racer->slot];
  if (history->capacity <= 0) // the start-up entry has not run
    return 0.0f;
  float average;
  // Before phase 3 the history is fed 350, which is above the 330 limit, so a standing start does
  // not count as slow.
  if (race_State.phase < 3)
    average = movavg_Add(history, START_SPEED_SAMPLE);
  else if ((gameloop_FrameCounter & 3) == 0 && boat.body)
  {
    float dir[2];
    path_GetDirectionAt(sector, boat.path.fraction, dir);
    const float* v = boat.body->LinearVelocity_WS;
    // Speed along the course only: sideways motion adds nothing and driving backwards lowers the
    // average. Sampled every fourth frame; the frames between reuse the average.
    average = movavg_Add(history, v[0] * dir[0] + v[2] * dir[1]);
  }
  else
    average = movavg_Get(history);
  // An average of 265 gives 0.5.
  return Lerp(average, SLOW_PACE_FULL, 1.0f, SLOW_PACE_NONE, 0.0f);
}

// ---- race over and the link -------------------------------------------------------------------

void racectl_RecordResult(int finished, int place)
{
  // A race left unfinished counts as a loss, just like a lower place.
  const int won = finished && place == 1 ? 1 : 0;
  const int track = 1 + TrackIndex();
  movavg_AddBit(History(track), won);
  movavg_AddBit(History(0), won);
  StoreHistory(track);
  StoreHistory(0);
}

// Each output may be null. An unknown track reports 0, as does a history that is still too short.
void racectl_GetWinRates(int track, float* trackRate, float* overallRate, float* out3, float* out4)
{
  const bool known = track >= 0 && track < RACECTL_TRACKS;
  if (trackRate)
    *trackRate = known ? WinRate(&racectl_State.trackWins[track]) : 0.0f;
  if (overallRate)
    *overallRate = WinRate(&racectl_State.overallWins);
  if (out3)
    *out3 = 0.0f;
  if (out4)
    *out4 = 0.0f;
}

// ---- the driver and the controllers -----------------------------------------------------------

void racectl_Drive(PathTracker* tracker, DroneControl* dc, float* steer, float* throttle)
{
  PhysBoat* boat = BoatOf(tracker);
  const PathSector* sector = tracker->sector.get();
  const WorldOb* ob = boat->worldOb.get();
  const RigidBody* body = boat->body.get();
  // Without a sector, object or body there is nothing to steer by, so the last steer and throttle
  // are repeated.
  if (!sector || !ob || !body)
  {
    *steer = dc->steer;
    *throttle = dc->throttle;
    return;
  }
  // 1. Forward speed along the course (a reduced boat keeps its velocity per frame).
  float vx = body->LinearVelocity_WS[0], vz = body->LinearVelocity_WS[2];
  if (boat->controlFlags & RACECTL_CTRL_REDUCED)
  {
    vx *= gameloop_FrameRate;
    vz *= gameloop_FrameRate;
  }
  float dir[2];
  path_GetDirectionAt(sector, tracker->fraction, dir);
  const float forward = vx * dir[0] + vz * dir[1];
  // 2. Look-ahead.
  float wanted = dc->lookAheadMax;
  // With the table values, a forward speed of 100 lies halfway between 50 and 150 and gives a
  // look-ahead of 300.
  if (dc->speedLookAhead != 0.0f)
    wanted = Lerp(forward, dc->lookAheadLowSpeed, dc->lookAheadMin, dc->lookAheadFullSpeed,
                  dc->lookAheadMax);
  // Changes by at most lookAheadRate a call, so the target point does not jump when the speed
  // does.
  dc->lookAhead = math_StepToward(wanted, dc->lookAhead, dc->lookAheadRate);
  // 3. The turn ahead and the narrowest water there.
  float narrowest = 0.0f;
  const float turn = path_GetTurnAhead(&narrowest, sector, tracker->fraction, dc->routeStyle,
                                       dc->turnCheckAhead, dc->turnCheckSpan);
  // 4. Lane and target point.
  dc->lane = math_StepToward(dc->preferredLane, dc->lane, dc->laneRate);
  float target[2];
  path_GetLanePointAhead(target, sector, tracker->fraction, dc->routeStyle, dc->lookAhead,
                         dc->lane);
  // 5. Steering towards the target.
  float f[2] = {ob->orient.rot[6], ob->orient.rot[8]};
  racectl_Normalize2D(f);
  float d[2] = {target[0] - ob->orient.pos[0], target[1] - ob->orient.pos[2]};
  racectl_Normalize2D(d);
  // The cross product of two unit vectors is the sine of the angle between them. Facing +z, a
  // target towards +x gives a positive value.
  const float s = math_Clamp(f[1] * d[0] - f[0] * d[1], -1.0f, 1.0f);
  // A steerGain of 2 reaches full steering at a sine of 0.5, which is 30 degrees off course. The
  // rate limit then spreads the change over several frames.
  dc->steer = math_StepToward(math_Clamp(s * dc->steerGain, -1.0f, 1.0f), dc->steer, dc->steerRate);
  // 6. Target speed: slower into sharp turns of narrow water, and when pacing holds it back.
  float speed = dc->cruiseSpeed;
  const float absTurn = std::fabs(turn);
  // Both conditions are needed: wide water or a gentle turn is taken at full speed. With the table
  // values a turn of 7000 in narrow water gives a factor of 0.7, so 400 becomes 280.
  if (narrowest < dc->narrowChannel && absTurn > dc->gentleTurn)
    speed *= Lerp(absTurn, dc->gentleTurn, 1.0f, dc->sharpTurn, dc->sharpTurnSpeed);
  // An adjustment of -0.5 leaves 0.5 of the speed and -1 leaves 0.2. A positive one does not
  // change the target speed here.
  if (boat->speedAdjust < 0.0f)
    speed *= 0.8f + 0.6f * boat->speedAdjust;
  // 7. Throttle.
  float t;
  // Too fast means easing off in proportion: at 400 with a target of 300 the throttle is 1 - 2 *
  // 100 / 400 = 0.5, and beyond twice the target it turns negative. forward is above 0 in that
  // branch, so the division holds.
  if (forward <= 0.0f)
    t = 0.4f;
  else if (forward <= speed)
    t = 1.0f;
  else
    t = 1.0f - 2.0f * (forward - speed) / forward;
  dc->throttle = math_StepToward(math_Clamp(t, -1.0f, 1.0f), dc->throttle, dc->throttleRate);
  *steer = dc->steer;
  *throttle = dc->throttle;
}

void racectl_Finished(RacerRecord* r)
{
  const int track = race_State.track;
  float steer = 0.0f, throttle = 0.0f;
  // The looped tracks keep the drone following the course at half throttle; the others let it
  // coast to rest.
  if (track >= LOOPED_FIRST && track < RACECTL_TRACKS)
  {
    if (!r->physBoat.path.sector)
      return;
    r->physBoat.speedAdjust = 0.0f;
    float unused = 0.0f;
    racectl_Drive(&r->physBoat.path, &r->droneControl, &steer, &unused);
    throttle = 0.5f;
  }
  else
  {
    const float o = static_cast<float>(r->droneOrder);
    // Later drones stop sooner: droneOrder 0 takes 7 s and droneOrder 4 takes 5.5 s. From 19 on T
    // is no longer positive, and the test below leaves the controls at zero.
    const float T = 7.0f - 0.375f * o;
    const float t = race_State.clock - r->finishTime;
    if (t <= T && T > 0.0f)
    {
      const float fade = t <= 0.0f ? 1.0f : (T - t) / T;
      // Even and odd drones turn to opposite sides, and both steering and throttle fade to 0 over
      // T seconds.
      const float side = (r->droneOrder & 1) ? -0.5f : 0.5f;
      steer = math_Clamp((0.2f + 0.03125f * o) * fade * side, -1.0f, 1.0f);
      throttle = math_Clamp(0.5f * fade, 0.0f, 1.0f);
    }
  }
  controls_SetSteerThrottle(&r->controls, steer, throttle);
}

void racectl_Formation(RacerRecord* r)
{
  const RacerRecord* local = LocalRacer();
  const WorldOb* lob = local->worldOb.get();
  PathSector* hint = local->physBoat.path.sector.get();
  if (!lob || !hint)
    return;
  const int n = r->slot;
  float point[3] = {0.0f, 0.0f, 0.0f};
  // Slots 0..3 form a row 80 in front of the local boat, at -70, -25, 20 and 65 across its
  // heading.
  if (n < 4)
  {
    const float* p = lob->orient.pos;
    float f[2] = {lob->orient.rot[6], lob->orient.rot[8]};
    racectl_Normalize2D(f);
    const float across = -70.0f + 45.0f * static_cast<float>(n);
    point[0] = p[0] + 80.0f * f[0] - across * f[1];
    point[2] = p[2] + 80.0f * f[1] + across * f[0];
  }
  else
  {
    const TrackRecord* t = sector_Track;
    // n is at least 4 here, so the cast cannot wrap. The index is checked against both the track's
    // count and the size of the array.
    const uint32_t index = static_cast<uint32_t>(n - 4);
    if (!t || index >= t->startCount || index >= TRACK_STARTS_MAX)
      return;
    point[0] = t->starts[index].position[0];
    point[2] = t->starts[index].position[2];
  }
  PathSector* s = SectorAt(point[0], point[2], hint);
  // A point outside every sector leaves the drone where it is.
  if (!s)
    return;
  path_PlaceAtPoint(s, point, r, 0);
  // The tracker is set up again from the same sector and point, so its progress matches the new
  // position.
  path_InitTracker(s, point, &r->physBoat.path);
}

// Takes effect at once, without the step limit of racectl_AdjustToTarget. With a target of 900 and
// largestBoost 0.4, a boat at 950 is behind and gets 0.2, while one at 850 is ahead and gets -0.5.
void racectl_SpeedToward(PathTracker* tracker, float target, float largestBoost)
{
  const float diff = target - tracker->distanceToGo;
  float a = 0.0f;
  if (diff < 0.0f)
    a = Lerp(-diff, 0.0f, 0.0f, 100.0f, largestBoost);
  else if (diff > 0.0f)
    a = -Lerp(diff, 0.0f, 0.0f, 100.0f, 1.0f);
  BoatOf(tracker)->speedAdjust = a;
}

// The five numbered leads behave alike and hold the boat 100 in front of ref.
void racectl_AmbientLead1(const PathTracker* ref, PathTracker* own, DroneControl* dc, float* steer,
                          float* throttle)
{
  AmbientLead(100.0f, ref, own, dc, steer, throttle);
}

void racectl_AmbientLead2(const PathTracker* ref, PathTracker* own, DroneControl* dc, float* steer,
                          float* throttle)
{
  AmbientLead(100.0f, ref, own, dc, steer, throttle);
}

void racectl_AmbientLead3(const PathTracker* ref, PathTracker* own, DroneControl* dc, float* steer,
                          float* throttle)
{
  AmbientLead(100.0f, ref, own, dc, steer, throttle);
}

void racectl_AmbientLead4(const PathTracker* ref, PathTracker* own, DroneControl* dc, float* steer,
                          float* throttle)
{
  AmbientLead(100.0f, ref, own, dc, steer, throttle);
}

void racectl_AmbientLead5(const PathTracker* ref, PathTracker* own, DroneControl* dc, float* steer,
                          float* throttle)
{
  AmbientLead(100.0f, ref, own, dc, steer, throttle);
}

void racectl_AmbientLeadTrack4(const PathTracker* ref, PathTracker* own, DroneControl* dc,
                               float* steer, float* throttle)
{
  AmbientLead(race_State.track == 4 ? 400.0f : 100.0f, ref, own, dc, steer, throttle);
}

// Follows the course at its own pace: ref is ignored and any earlier adjustment is cleared.
void racectl_AmbientFollow(const PathTracker*, PathTracker* own, DroneControl* dc, float* steer,
                           float* throttle)
{
  BoatOf(own)->speedAdjust = 0.0f;
  racectl_Drive(own, dc, steer, throttle);
}

// The same sine as in racectl_Drive, but point holds x, y, z, so its z is at index 2. It is 0 both
// straight ahead and straight behind.
float racectl_GetTurnTowards(const WorldOb* ob, const float* point)
{
  float f[2] = {ob->orient.rot[6], ob->orient.rot[8]};
  racectl_Normalize2D(f);
  float d[2] = {point[0] - ob->orient.pos[0], point[2] - ob->orient.pos[2]};
  racectl_Normalize2D(d);
  return math_Clamp(f[1] * d[0] - f[0] * d[1], -1.0f, 1.0f);
}

// ---- pacing parts -----------------------------------------------------------------------------

void racectl_AdjustToTarget(float target, RacerRecord* drone, const RaceAdjustRamp* ramp)
{
  // A reference, because the old adjustment is the starting point of the limited step at the end.
  float& adjust = drone->physBoat.speedAdjust;
  const float diff = target - drone->physBoat.path.distanceToGo;
  float want = 0.0f;
  // A negative diff means the drone is behind and earns a boost of at most largestBoost; ahead of
  // the target it can be held back as far as -1.
  if (diff < 0.0f)
    want = Lerp(-diff, 0.0f, 0.0f, ramp->behindRange, ramp->largestBoost);
  else if (diff > 0.0f)
    want = -Lerp(diff, 0.0f, 0.0f, ramp->aheadRange, 1.0f);
  adjust = math_StepToward(want, adjust, ramp->step);
}

void racectl_StartSchedules()
{
  RaceControlState& s = racectl_State;
  const RaceTrackTimes& times = s.tracks[TrackIndex()];
  const float finish = path_GetFinishDistance();
  int k = 0;
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    const RacerRecord* r = racerList[i];
    if (!r || !IsDrone(r))
      continue;
    PaceSlot& p = s.pace[r->droneOrder % RACECTL_PACE_SLOTS];
    p.scheduleOffset = 0.0f;
    // Spaces the drones' finishing times 3 s apart in racerList order.
    p.slotOffset = SLOT_SPACING * static_cast<float>(k++);
    // For the second drone, with bestHandicap 3, an offset of 10 and a base of 98, the target is 3
    // + 3 + 10 + 98 = 114 s.
    p.targetTime =
        p.scheduleOffset + p.slotOffset + s.bestHandicap + s.difficultyOffset + times.baseTime;
    p.finishDistance = finish;
    p.startDistance = p.paceDistance = r->physBoat.path.distanceToGo;
    p.startTime = race_State.clock;
  }
}

void racectl_UpdateSchedules()
{
  RaceControlState& s = racectl_State;
  const RacerRecord* leader = &racer_Table[leadingHumanSlot % RACER_COUNT];
  const float S = leader->physBoat.path.startDistanceToGo;
  const float D = leader->physBoat.path.distanceToGo;
  const float t = race_State.clock;
  const float F = path_GetFinishDistance();
  // The leader must have moved and the clock must run; otherwise the average speed below would be
  // zero or undefined.
  if (!(D < S) || !(t > 0.0f))
    return;
  // w is the share of the course the leader has covered, from 0 at the start to 1 at the finish.
  float w = 0.0f;
  if (D <= F)
    w = 1.0f;
  else if (D <= S)
    w = (S - D) / (S - F);
  const RaceTrackTimes& times = s.tracks[TrackIndex()];
  const float fast = s.bestHandicap + s.difficultyOffset + times.baseTime;
  const float slow = s.bestHandicap + s.difficultyOffset + times.slowTime;
  // The leader's finishing time at the average speed so far: 1000 of 4000 covered in 30 s projects
  // to 120 s.
  const float projected = (S - F) / ((S - D) / t);
  float pace;
  // A leader faster than the schedule pulls the drones along, while a very slow one is followed
  // only down to the slow time.
  if (projected <= fast)
    pace = projected;
  else if (projected >= slow)
    pace = slow;
  else
  {
    const float r = (projected - fast) / (slow - fast);
    // The margin grows to 15 s at r = 0.2 and then stays there, so there is no jump at the switch.
    const float m = r < 0.2f ? 75.0f * r : 15.0f;
    // The drones aim 30 s ahead of the projection early on and only m near the end. Projected 130
    // between fast 111 and slow 191 gives m = 15, and at half distance 0.5 * 100 + 0.5 * 115 =
    // 107.5 s.
    pace = (1.0f - w) * (projected - 30.0f) + w * (projected - m);
  }
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    const RacerRecord* r = racerList[i];
    if (!r || !IsDrone(r))
      continue;
    PaceSlot& p = s.pace[r->droneOrder % RACECTL_PACE_SLOTS];
    // Moves by at most 5 s an update, so an unsteady projection does not jerk the pace.
    p.targetTime =
        math_StepToward(p.scheduleOffset + pace + p.slotOffset, p.targetTime, TARGET_STEP);
  }
}

RacerRecord* racectl_FindShadow(const RacerRecord* human)
{
  RacerRecord* best = nullptr;
  float bestGap = 0.0f;
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    // Drones 0 and 1 stay on their schedules and are not offered as shadows.
    if (!r || !IsDrone(r) || r->droneOrder <= 1)
      continue;
    // Uses the drone's scheduled place, not its real one, so following a human does not affect its
    // own selection.
    const float gap = human->physBoat.path.distanceToGo -
                      racectl_State.pace[r->droneOrder % RACECTL_PACE_SLOTS].paceDistance;
    if (!(gap > -SHADOW_WINDOW && gap < SHADOW_WINDOW))
      continue;
    if (!best || std::fabs(gap) < bestGap)
    {
      best = r;
      bestGap = std::fabs(gap);
    }
  }
  return best;
}

void racectl_AssignShadows()
{
  for (uint32_t place = 0; place < placeCount && place < RACER_COUNT; ++place)
  {
    const RacerRecord* h = &racer_Table[placeOrder[place] % RACER_COUNT];
    if (IsDrone(h))
      continue;
    RacerRecord* candidate = racectl_FindShadow(h);
    RacerRecord* current = nullptr;
    for (uint32_t i = 0; i < racerCount && !current; ++i)
    {
      RacerRecord* r = racerList[i];
      // paceMode must be tested as well, because shadowedSlot is 0 by default and would otherwise
      // match the human in slot 0.
      if (r && IsDrone(r) && r->paceMode == RACECTL_PACE_SHADOW && r->shadowedSlot == h->slot)
        current = r;
    }
    if (current)
    {
      if (!candidate)
        current->paceMode = RACECTL_PACE_SCHEDULE;
      else if (candidate != current)
      {
        // The old shadow returns to its schedule, so a human does not keep two drones.
        current->paceMode = RACECTL_PACE_SCHEDULE;
        candidate->paceMode = RACECTL_PACE_SHADOW;
        candidate->shadowedSlot = static_cast<uint8_t>(h->slot);
      }
    }
    else if (candidate)
    {
      // A drone holds a single shadowedSlot, so when two humans match the same one, the human
      // later in placeOrder gets it.
      candidate->paceMode = RACECTL_PACE_SHADOW;
      candidate->shadowedSlot = static_cast<uint8_t>(h->slot);
    }
  }
}

// ---- helpers ----------------------------------------------------------------------------------

void racectl_Normalize2D(float* v)
{
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  // A zero, infinite or NaN length gives the +z direction, so callers get a unit vector even when
  // the target lies exactly on the boat.
  if (!(l > 0.0f) || !std::isfinite(l))
  {
    v[0] = 0.0f;
    v[1] = 1.0f;
    return;
  }
  v[0] /= l;
  v[1] /= l;
}

void racectl_SetRouteStyle(DroneControl* dc, uint32_t style)
{
  dc->routeStyle = style;
}

void racectl_SetPreferredLane(DroneControl* dc, float lane)
{
  dc->preferredLane = lane;
}

// Resets the working values but not the block of boat parameters, so racectl_StartRace can call it
// after racectl_AssignBoats has loaded them.
void racectl_InitDroneControl(DroneControl* dc)
{
  dc->routeStyle = 1;
  dc->preferredLane = 0.5f;
  dc->lookAhead = 200.0f;
  dc->lane = 0.5f;
  dc->steerBias = 0.0f;
  dc->steer = 0.0f;
  dc->throttle = 0.0f;
}

void racectl_LoadBoatParams(int boat, DroneControl* dc)
{
  // A boat without a row of its own drives with row 0.
  const int row = boat >= 0 && boat < RACECTL_BOAT_ROWS ? boat : 0;
  auto* params = reinterpret_cast<uint8_t*>(dc) + offsetof(DroneControl, cruiseSpeed);
  std::memcpy(params, racectl_BoatParams[row], sizeof(racectl_BoatParams[row]));
}
