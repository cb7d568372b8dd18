// racetime.cpp -- gates, laps, finishes and positions (see racetime.h).
#include "car/sim/racetime.h"

#include <cmath>
#include <utility>

#include "car/core/clock.h"
#include "car/core/flow.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/track.h"
#include "car/sim/cardyn.h"
#include "car/sim/cartype.h"
#include "car/sim/location.h"
#include "car/sim/racer.h"
#include "car/sim/racesim.h"
#include "car/sim/route.h"

// Follows the cars through the route's gates and ranks them. Each update measures a car against
// its next gate; a crossing goes to race_PassGate, which moves the route on and counts laps, and
// the last lap goes to race_FinishCar, which orders the finishers before race_UpdatePositions
// ranks the cars still racing. Positions come from the racer records, so those must be filled
// first. race_ResetState has to run before the first update, or the odometers gain the jump from
// an old position.
Vec3 g_lastCarPos[CAR_SLOTS];
float g_lastGateDist[CAR_SLOTS];
int8_t g_lapsToGo = 0;
uint8_t g_lastLapFlag = 0;
float g_leadTimer = 0;
uint8_t g_leadFlag = 0;
int8_t g_finishOrbitState[CAR_SLOTS];
float g_finishOrbitTime[CAR_SLOTS];
const float RACE_TIME_LIMITS[6] = {225, 285, 300, 390, 330, 450};

namespace
{
bool Attract()
{
  return (g_gameMode & MODE_ATTRACT) != 0;
}

bool HumanEntry(int slot)
{
  return g_raceSetup[slot].kind == RACE_KIND_HUMAN;
}

int FieldSize()
{
  return g_numRacers < CAR_SLOTS ? g_numRacers : CAR_SLOTS;
}

// A car stopped with laps still missing. One that has completed its laps counts as a finisher
// whatever raceStatus says.
bool Retired(int slot)
{
  return g_carRacers[slot].flow.raceStatus > 0 && g_cars[slot].lapsCompleted < g_raceOptions.laps;
}
} // namespace

float race_GetTimeLimit()
{
  return g_gameType == 2 && g_trackIndex >= 0 && g_trackIndex <= 5 ? RACE_TIME_LIMITS[g_trackIndex]
                                                                   : 600.0f;
}

void race_ResetRoutes()
{
  g_finishOrbitState[0] = g_finishOrbitState[1] = 0;
  if (g_routeData)
    route_Reset();
}

void race_ResetStart()
{
  g_allHumansFinished = 0;
  g_lapsToGo = static_cast<int8_t>(g_raceOptions.laps & 0xFF);
}

void race_ResetState()
{
  g_leadTimer = 0;
  g_leadFlag = 0;
  for (int s = 0; s < g_numRacers && s < CAR_SLOTS; s++)
  {
    g_carRacers[s].odometer = 0;
    g_lastCarPos[s] = g_carRacers[s].position;
  }
}

void race_UpdateProgress()
{
  for (int s = 0; s < FieldSize(); s++)
  {
    CarState& car = g_cars[s];
    CarRacer& r = g_carRacers[s];
    const Vec3 moved = {r.position.x - g_lastCarPos[s].x, r.position.y - g_lastCarPos[s].y,
                        r.position.z - g_lastCarPos[s].z};
    r.odometer += math_VecLength(&moved);
    g_lastCarPos[s] = r.position;
    // A respawning car is not tested against gates here; car_ResetPhysics passes the gate itself
    // when the landing point lies beyond it.
    const uint8_t kind = g_raceSetup[s].kind;
    if ((kind != RACE_KIND_COMPUTER && kind != RACE_KIND_HUMAN) || r.flow.respawnState != 0 ||
        car.respawnSequence != -1 || car.nextRoute < 0 || car.nextRoute >= ROUTE_MAX)
      continue;
    const RouteRecord& g = g_routes.routes[car.nextRoute];
    const float ox = r.position.x - g.gate[0], oy = r.position.y - g.gate[1],
                oz = r.position.z - g.gate[2];
    const float d = ox * g.direction[0] + oy * g.direction[1] + oz * g.direction[2];
    const int8_t side = d < 0 ? -1 : 1;
    if (side != car.gateSide)
    {
      car.gateSide = side;
      // capture is compared with a squared distance, so it is the square of a radius, and height
      // plays no part.
      if (ox * ox + oz * oz < float(g.capture))
      {
        // The crossing time is worked back from the end of the frame: going from -3 to 1 in a
        // frame of 0.04 s puts it 0.04 * 1 / 4 = 0.01 s ago.
        const float span = d - g_lastGateDist[s];
        const float t = span != 0 ? car.carTime - g_frameSeconds * d / span : car.carTime;
        race_PassGate(&car, t);
      }
    }
    g_lastGateDist[s] = d;
  }
  if (g_gameType == 1)
    return;
  race_LocateCars();
  race_UpdatePositions();
  if (g_leadTimer != 0 && g_timerElapsed - g_leadTimer > 3.0f)
    g_leadTimer = 0;
  if (g_humanCarCount == 1 && !Attract() && g_carRacers[g_humanCarList[0]].racePosition == 0)
  {
    // Taking the lead again within 3 seconds of the last announcement stays silent, since the flag
    // is set below even when nothing is played.
    if (!g_leadFlag && g_leadTimer == 0)
    {
      g_leadTimer = g_timerElapsed;
      raceaudio_Play(142, g_humanCarList[0], 1, 1);
    }
    g_leadFlag = 1;
  }
  else
    g_leadFlag = 0;
}

void race_PassGate(CarState* car, float time)
{
  const int slot = car->slot;
  if (slot < 0 || slot >= CAR_SLOTS)
    return;
  CarRacer& r = g_carRacers[slot];
  const RouteHeader& h = g_routes.header;
  car->route = car->nextRoute;
  car->nextRoute = route_NextRoute(car->route);
  bool lap = false;
  // Crossing the start gate before secondRoute has been passed counts no lap.
  if (car->route == h.startRoute && car->secondRoutePassed && g_gameType != 1 && !Attract())
  {
    car->lapsCompleted++;
    lap = true;
  }
  if (car->route == h.secondRoute)
    car->secondRoutePassed = 1;
  const int laps = g_raceOptions.laps;
  const bool human = HumanEntry(slot);
  if (human)
  {
    if (car->route == h.startRoute && !Attract())
      hud_ShowLapTime(slot, time);
    g_lastLapFlag = car->nextRoute == h.startRoute && car->lapsCompleted == laps - 1 ? 1 : 0;
  }
  if (!lap)
    return;
  progress_RecordLap(slot, time);
  if (car->lapsCompleted == laps && r.flow.finished == 0)
    race_FinishCar(slot, time);
  if (!human || (g_gameType == 2 && slot != 0))
    return;
  const int8_t before = g_lapsToGo;
  const int togo = laps - car->lapsCompleted;
  // The count is shared by the human cars and follows the one furthest on, so a second car
  // completing the same lap changes nothing and is not announced.
  if (togo < g_lapsToGo)
    g_lapsToGo = static_cast<int8_t>(togo);
  if (car->lapsCompleted == laps && r.flow.finished != static_cast<uint8_t>(-1))
  {
    g_finishOrbitState[slot] = 1;
    g_finishOrbitTime[slot] = g_timerElapsed;
    const int p = r.racePosition;
    raceaudio_Play(p == 0 ? 137 : p == 1 ? 147 : p == 2 ? 150 : 148, slot, 1, 1);
    // Car and racer are set together, so the next race_SyncRacers sees no change and does not
    // raise bit 8 of the effect flags.
    car->solid = car->solidEstablished = r.solid = r.solidEstablished = 1;
    r.unsolidSince = 0;
    r.blink[1] = static_cast<int8_t>(r.blink[1] | 1);
    car->effectFlags &= ~8u;
  }
  else if (g_lapsToGo != before)
  {
    if (g_lapsToGo == 1)
      raceaudio_Play(136, slot, 1, 1);
    else
      sound_PlaySequence(0, 2.0f, 1, 0, 2, 91 + g_lapsToGo, 141);
  }
}

void race_FinishCar(int slot, float time)
{
  if (slot < 0 || slot >= CAR_SLOTS)
    return;
  g_carRacers[slot].finishTime = time;
  g_carRacers[slot].flow.finished = 1;
  int order[CAR_SLOTS];
  float key[CAR_SLOTS];
  bool retired[CAR_SLOTS];
  int n = 0, humans = 0;
  for (int s = 0; s < CAR_SLOTS; s++)
  {
    const CarRacer& r = g_carRacers[s];
    if (r.flow.finished != 1)
      continue;
    if (g_cars[s].driverKind == CAR_DRIVER_HUMAN && (g_gameType != 2 || s == 0))
      humans++;
    retired[n] = Retired(s);
    // Retired cars sort behind the finish times, the furthest on first: with a lap length of 1000,
    // progress 2500 gives 12499.999 and progress 1500 gives 13499.999.
    key[n] = retired[n] ? 5999.999f + float(static_cast<int32_t>(9 * g_lapLength)) - r.progress
                        : r.finishTime;
    order[n++] = s;
  }
  if (g_cars[slot].driverKind == CAR_DRIVER_HUMAN &&
      (humans == g_numPlayers || (g_gameType == 2 && humans == 1)) && !g_allHumansFinished)
  {
    g_allHumansFinished = 1;
    // Adding 1 minus what is left brings the timer to 1: with 40 left it adds -39. The flag above
    // keeps this from happening again until race_ResetStart.
    clock_TimerAdd(1.0f - clock_TimerRemaining());
  }
  for (int i = 0; i < n; i++)
    for (int j = 0; j + 1 < n - i; j++)
      if (key[j] > key[j + 1])
      {
        std::swap(key[j], key[j + 1]);
        std::swap(order[j], order[j + 1]);
        std::swap(retired[j], retired[j + 1]);
      }
  // Finishers fill places from the front and retired cars from the back: with a field of 6 and 4
  // entries here, a retired car at index 3 gets 3 + 6 - 4 = 5, the last place.
  for (int i = 0; i < n; i++)
    g_carRacers[order[i]].racePosition = static_cast<uint8_t>(retired[i] ? i + FieldSize() - n : i);
  race_UpdatePositions();
}

void race_UpdatePositions()
{
  int list[CAR_SLOTS];
  int32_t key[CAR_SLOTS];
  int n = 0, retiredCount = 0;
  for (int s = 0; s < CAR_SLOTS; s++)
  {
    if (!g_cars[s].inUse)
      continue;
    if (Retired(s))
      retiredCount++;
    else if (g_carRacers[s].flow.finished != 1)
    {
      key[n] = static_cast<int32_t>(g_carRacers[s].progress);
      list[n++] = s;
    }
  }
  for (int i = 0; i < n; i++)
  {
    int best = i;
    for (int j = i + 1; j < n; j++)
      if (key[j] > key[best])
        best = j;
    // Cars still racing go between the finishers and the retired: with a field of 6, 3 racing and
    // 1 retired, the leader gets 0 + 6 - 3 - 1 = 2.
    g_carRacers[list[best]].racePosition = static_cast<uint8_t>(i + FieldSize() - n - retiredCount);
    std::swap(list[i], list[best]);
    std::swap(key[i], key[best]);
  }
}
