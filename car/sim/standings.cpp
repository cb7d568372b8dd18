// standings.cpp -- race order and the computer cars' pacing (see standings.h).
#include "car/sim/standings.h"

#include <cmath>

#include "car/core/flow.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/sim/cardyn.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/sim/racesim.h"
#include "car/sim/racetime.h"

namespace
{
// Steers the computer cars' pace by race order and the gaps between cars. Each update lists the
// cars by position, pairs humans with a neighbouring computer car, then picks target factors for
// each computer-driven car from its gap to the paired human or its neighbours. A and B are the
// ends of the range for timeScaleFactor, C and D those for speedFactor. The car's factors move
// towards the targets in small steps, so their values carry over from one update to the next.
struct Shape
{
  float A, B, C, D;
};

// The shaping values of the car in race position p.
Shape ShapeFor(int slot, int p, int n)
{
  const int level = g_raceOptions.paceCars < 0   ? 0
                    : g_raceOptions.paceCars > 5 ? 5
                                                 : g_raceOptions.paceCars;
  // Runs from 1 at level 0 down to 0 at level 5, where the position no longer matters either.
  float d = 1.0f - float(level) / 5.0f;
  if (g_gameType == 3)
    d *= 0.75f + float(series_CarSkill(slot)) / 8.0f;
  // Share of the field ahead of the car, with the leader counted as half a place: five cars get
  // 0.125, 0.25, 0.5, 0.75 and 1.
  float r = 0;
  if (level != 5 && n > 1)
    r = p == 0 ? 0.5f / float(n - 1) : float(p) / float(n - 1);
  // For the last car at level 0, outside game type 3, this gives A 0.85, B 0.94, C 0.3 and D 0.91.
  // At level 5 every car gets 1.1, 1, 0.9 and 1.
  return {1.1f - 0.100000024f * d - r * (0.05f + 0.10000001f * d), 1.0f - r * (0.02f + 0.04f * d),
          0.9f - r * (0.1f + 0.5f * d), 1.0f - 0.04000002f * d - r * (0.02f + 0.03f * d)};
}

// Moves by at most 0.01 a call and stops at the target: 0.995 towards 1 gives 1, not 1.005.
float Toward(float value, float target)
{
  if (value < target)
    return std::fmin(value + 0.01f, target);
  return std::fmax(value - 0.01f, target);
}
} // namespace

// x0 may be the larger end, which lets callers name the ends in either order. With x0 = 200 and x1
// = 60, x = 130 lies halfway. Ends closer than 0.001 give the mean, which avoids dividing by
// almost nothing.
float stand_InterpClamped(float x0, float x1, float y0, float y1, float x)
{
  if (std::fabs(double(x0) - double(x1)) < 0.001)
    return (y0 + y1) / 2;
  if (x0 < x1)
  {
    if (x < x0)
      return y0;
    if (x > x1)
      return y1;
  }
  else
  {
    if (x < x1)
      return y1;
    if (x > x0)
      return y0;
  }
  return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

void stand_Frame()
{
  race_BalancePace();
  stand_Update();
}

void stand_Update()
{
  const int n = g_numRacers < CAR_SLOTS ? g_numRacers : CAR_SLOTS;
  if (n <= 0)
    return;
  int order[CAR_SLOTS];
  int drones[CAR_SLOTS], humans[CAR_SLOTS];
  int droneCount = 0, humanCount = 0;
  for (int p = 0; p < n; p++)
  {
    // If no car holds position p, this ends as the last slot, so order always has a valid index.
    int at = CAR_SLOTS - 1;
    for (int s = 0; s < CAR_SLOTS; s++)
    {
      at = s;
      if (g_carRacers[s].racePosition == p)
        break;
    }
    order[p] = at;
    if (g_cars[at].driverKind != CAR_DRIVER_HUMAN)
    {
      g_carRacers[at].dronePlace = static_cast<uint16_t>(droneCount);
      drones[droneCount++] = at;
    }
    else
      humans[humanCount++] = at;
  }
  if (g_gameMode & MODE_ATTRACT)
  {
    for (int s = 0; s < CAR_SLOTS; s++)
      if (g_cars[s].driverKind == CAR_DRIVER_COMPUTER)
        g_cars[s].speedFactor = 1.0f;
    return;
  }
  if (droneCount == 0)
    return;
  // In the first five seconds the factors are set directly and gaps are ignored. Four computer
  // cars get time scales 1.04, 1.02, 1 and 0.98 from the front.
  if (g_raceTime < 5.0f)
  {
    for (int i = 0; i < droneCount; i++)
    {
      g_cars[drones[i]].timeScaleFactor = 0.98f + 0.02f * float(droneCount - i - 1);
      g_cars[drones[i]].speedFactor = 1.0f;
    }
    return;
  }
  float dist[CAR_SLOTS][CAR_SLOTS];
  int pairs[CAR_SLOTS] = {};
  for (int a = 0; a < CAR_SLOTS; a++)
  {
    for (int b = 0; b < CAR_SLOTS; b++)
    {
      const Vec3& p = g_carRacers[a].position;
      const Vec3& q = g_carRacers[b].position;
      const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
      dist[a][b] = a == b ? 1e8f : dx * dx + dy * dy + dz * dz;
    }
    // A car's own index means unpaired; pairs are made afresh in each update.
    if (g_cars[a].computerDriven)
      g_cars[a].pairedCar = static_cast<int16_t>(a);
  }
  // Humans within 70 units of each other (4900 squared) are marked with 10, which keeps them out
  // of the pairing below.
  for (int i = 0; i < humanCount; i++)
    for (int j = i + 1; j < humanCount; j++)
      if (dist[humans[i]][humans[j]] < 4900.0f)
      {
        pairs[humans[i]] += 10;
        pairs[humans[j]] += 10;
      }
  // Accepts only a computer car not yet paired, so that one car never serves two humans; otherwise
  // -1.
  const auto candidate = [&](int p)
  {
    if (p < 0 || p >= n)
      return -1;
    const int c = order[p];
    return g_cars[c].driverKind == CAR_DRIVER_COMPUTER && pairs[c] == 0 ? c : -1;
  };
  for (int i = 0; i < humanCount; i++)
  {
    const int h = humans[i];
    if (pairs[h] >= 10)
      continue;
    const int p = g_carRacers[h].racePosition;
    const int ahead = candidate(p - 1), behind = candidate(p + 1);
    // The nearer neighbour is taken, the one ahead on a tie.
    int chosen = ahead;
    if (behind >= 0 && (ahead < 0 || dist[h][behind] < dist[h][ahead]))
      chosen = behind;
    if (chosen < 0)
      continue;
    g_cars[chosen].pairedCar = static_cast<int16_t>(h);
    pairs[chosen]++;
    pairs[h]++;
  }
  // Humans were collected in race order, so the last entry is the rearmost. Without humans, -1
  // lies before every position.
  const int lastHumanPlace = humanCount ? g_carRacers[humans[humanCount - 1]].racePosition : -1;
  for (int i = 0; i < droneCount; i++)
  {
    const int c = drones[i];
    CarState& car = g_cars[c];
    if (!car.computerDriven)
      continue;
    const int p = g_carRacers[c].racePosition;
    const Shape k = ShapeFor(c, p, n);
    // Negative when the other car has made more progress.
    const auto gapTo = [&](int other)
    { return g_carRacers[c].progress - g_carRacers[other].progress; };
    float speed = k.D, scale = k.B;
    if (car.pairedCar != c && car.pairedCar >= 0 && car.pairedCar < CAR_SLOTS)
    {
      const int h = car.pairedCar;
      const float gap = gapTo(h);
      // Behind the human, the scale goes from B at 60 back to A at 300 back; a gap of -180 is
      // halfway.
      if (gap < -20)
      {
        scale = stand_InterpClamped(-300, -60, k.A, k.B, gap);
        speed = k.D;
      }
      else
      {
        scale = k.B;
        speed = pairs[h] < 2 ? stand_InterpClamped(200, 60, k.C, k.D, gap) : k.D;
      }
    }
    else if (p == 0)
    {
      const float gap = n > 1 ? gapTo(order[1]) : 0;
      if (gap < 200)
        scale = stand_InterpClamped(200, 0, k.B, k.A, gap), speed = k.D;
      else
        speed = stand_InterpClamped(500, 200, k.C, k.D, gap), scale = k.B;
    }
    else if (p == n - 1)
    {
      const float gap = gapTo(order[n - 2]);
      if (gap < -150)
        scale = stand_InterpClamped(-150, -300, k.B, k.A, gap), speed = k.D;
      else
        speed = stand_InterpClamped(-150, 0, k.D, k.C, gap), scale = k.B;
    }
    else if (p > 0 && p < n - 1)
    {
      const float gapAhead = gapTo(order[p - 1]), gapBehind = gapTo(order[p + 1]);
      if (gapAhead > -150 && gapBehind < 150)
      {
        // Positive when the car ahead is the closer one. With gaps of -40 and 100, mid is 30 and
        // gapBehind - mid is 70, half the spacing, so speed starts to move from D towards C.
        const float mid = (gapAhead + gapBehind) / 2;
        if (mid < 0)
          scale = stand_InterpClamped(gapAhead - mid, -200, k.B, k.A, gapAhead), speed = k.D;
        else
          speed = stand_InterpClamped(gapBehind - mid, 200, k.D, k.C, gapBehind), scale = k.B;
      }
      else
      {
        // Not close to both neighbours: the side with more humans decides which gap counts, and a
        // tie goes to the car ahead.
        int ahead = 0, behind = 0;
        for (int q = 0; q < n; q++)
          if (g_cars[order[q]].driverKind == CAR_DRIVER_HUMAN)
            (q < p ? ahead : behind)++;
        if (ahead < behind)
        {
          if (gapBehind < 150)
            scale = stand_InterpClamped(150, 0, k.B, k.A, gapBehind), speed = k.D;
          else
            speed = stand_InterpClamped(500, 150, k.C, k.D, gapBehind), scale = k.B;
        }
        else if (gapAhead < -150)
          scale = stand_InterpClamped(-150, -300, k.B, k.A, gapAhead), speed = k.D;
        else
          speed = stand_InterpClamped(-150, 0, k.D, k.C, gapAhead), scale = k.B;
      }
    }
    if (g_raceEnding || g_allHumansFinished)
      scale = k.B;
    // On the last lap, computer cars ahead of the rearmost human drop the gap shaping and return
    // to D and B.
    if (g_lastLapFlag && p < lastHumanPlace)
    {
      speed = k.D;
      scale = k.B;
    }
    car.speedFactor = Toward(car.speedFactor, speed);
    car.timeScaleFactor = Toward(car.timeScaleFactor, scale);
  }
}
