// racesync.cpp -- the racer records filled from the cars once a frame (see racer.h).
#include <cmath>

#include "car/core/flow.h"
#include "car/core/race.h"
#include "car/sim/cardyn.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"

// Copies each car in use into the racer record of its slot, after moving the display poses on to
// g_raceTime. On the way it tilts the display orientation by the summed wheel forces and, for
// computer and human entries, turns contact, braking, scraping, bumps and wheel forces into bits
// of effectFlags. Those bits are settled in the car first and copied afterwards. The car's
// rotationSum and wall bit are cleared once taken, so a second sync in the same frame would
// overwrite them with nothing.
CarRacer g_carRacers[CAR_SLOTS];
int32_t g_raceTick = 0;
float g_raceTime = 0;

RacerFlow* race_Racer(int slot)
{
  return slot >= 0 && slot < CAR_SLOTS ? &g_carRacers[slot].flow : nullptr;
}

namespace
{
// Pitch start, span and limit, the same backward, then roll start, span and limit, by the car
// type's class.
struct LeanParams
{
  // Lean begins at the start force and reaches the limit one span later: in class 0 a forward
  // force of 2750 gives (2750 - 1500) * 0.07 / 2500 = 0.035.
  float pitchStart, pitchSpan, pitchLimit;
  float reverseStart, reverseSpan, reverseLimit;
  float rollStart, rollSpan, rollLimit;
};
constexpr LeanParams BODY_LEAN[3] = {{1500, 2500, 0.07f, -2000, 8000, -0.04f, 2000, 5000, 0.06f},
                                     {1500, 2500, 0.04f, -2000, 8000, -0.02f, 2000, 5000, 0.03f},
                                     {10000, 2500, 0.0f, -10000, 8000, 0.0f, 10000, 5000, 0.0f}};

struct WheelChannel
{
  // Five bounds make four bands, each worth a quarter of the level. In the last row they descend,
  // so a force that reaches 2400 is cut to 1700 and gives 0.25 * (700 / 175) = 1 at once.
  int32_t threshold[5];
  float firstLevel, secondLevel;
  // The masks overlap: channels 0 and 2 share 0x2, and the second masks reuse the wheels' contact
  // bits. Clearing one channel can drop a bit another has set, so the order of the channels
  // matters.
  uint32_t contactMask, firstMask, secondMask;
};
constexpr WheelChannel CHANNELS[4] = {
    {{1500, 1700, 1900, 2200, 2600}, 0.625f, 0.977f, 0x40000, 0x202, 0x20000},
    {{1500, 1700, 1900, 2200, 2600}, 0.625f, 0.977f, 0x80000, 0x404, 0x10000},
    {{800, 975, 1250, 1325, 1500}, 0.5f, 0.977f, 0x10000, 0x6, 0xC0000},
    {{2400, 2225, 2050, 1875, 1700}, 0.469f, 0.742f, 0x20000, 0x600, 0x30000}};

constexpr uint32_t FX_BRAKING = 0x1000, FX_BUMP = 0x800, FX_SOLID_AGAIN = 0x8;
constexpr uint32_t FX_SCRAPE[4] = {0x80, 0x100, 0x4000, 0x2000};

bool DrivenEntry(int slot)
{
  const uint8_t kind = g_raceSetup[slot].kind;
  return kind == RACE_KIND_COMPUTER || kind == RACE_KIND_HUMAN;
}

void Lean(const CarState& car, CarRacer* r)
{
  Vec3 s = {};
  for (const Vec3& f : car.wheelForce)
    s = {s.x + f.x, s.y + f.y, s.z + f.z};
  const int cls = car.carType < CAR_TYPES ? g_carTypeClass[car.carType] : 2;
  const LeanParams& p = BODY_LEAN[cls < 3 ? cls : 2];
  float d = s.z - p.pitchStart;
  if (d > 0)
  {
    d = d * p.pitchLimit / p.pitchSpan;
    if (d > p.pitchLimit)
      d = p.pitchLimit;
  }
  else
  {
    d = s.z - p.reverseStart;
    if (d < 0)
    {
      d = d * (-p.reverseLimit / p.reverseSpan);
      if (d < p.reverseLimit)
        d = p.reverseLimit;
    }
    else
      d = 0;
  }
  // Both angles are smoothed against the racer's previous value, by call and not by elapsed time:
  // a step from 0 to 0.07 shows as 0.028, then 0.0448.
  r->bodyPitch = 0.6f * r->bodyPitch + 0.4f * d;
  math_MatPreRotateX(&r->displayOrientation, r->bodyPitch);
  d = s.x - p.rollStart;
  if (d > 0)
    d = -d * p.rollLimit / p.rollSpan;
  else
  {
    d = s.x + p.rollStart;
    d = d < 0 ? -d * p.rollLimit / p.rollSpan : 0.0f;
  }
  d = d < -p.rollLimit ? -p.rollLimit : d > p.rollLimit ? p.rollLimit : d;
  r->bodyRoll = 0.7f * r->bodyRoll + 0.3f * d;
  math_MatPreRotateZ(&r->displayOrientation, r->bodyRoll);
}

// The surface under most wheels: each wheel counts the later ones on its surface, the highest
// count wins and a later wheel wins a tie.
uint16_t MajoritySurface(const CarState& car)
{
  int best = -1;
  uint16_t surface = 0;
  for (int i = 0; i < 4; i++)
  {
    int count = 0;
    if (!(car.wheelContactType[i] == CAR_OFF_GROUND && car.surfaceMaterial[i] == 0))
      for (int j = i + 1; j < 4; j++)
        count += car.surfaceMaterial[j] == car.surfaceMaterial[i];
    if (count >= best)
    {
      best = count;
      surface = car.surfaceMaterial[i];
    }
  }
  return surface;
}
} // namespace

void race_UpdateWheelEffects(int16_t slot)
{
  CarState& car = g_cars[slot];
  uint32_t& fx = car.effectFlags;
  for (int w = 0; w < 4; w++)
  {
    if (car.wheelContactType[w] == 1)
      fx |= CHANNELS[w].contactMask;
    else
      fx &= ~(CHANNELS[w].contactMask | CHANNELS[w].firstMask);
  }
  const auto loose = [&](int w)
  { return car.wheelContactType[w] == CAR_OFF_GROUND || car.wheelContactType[w] == 2; };
  if (loose(1) || loose(2) || g_raceOver)
  {
    for (int w = 0; w < 4; w++)
    {
      car.wheelEffectLevel[w] = 0;
      fx &= ~(CHANNELS[w].firstMask | CHANNELS[w].secondMask);
    }
    return;
  }
  const CarWheel* wh = car.wheels;
  const auto side = [&](int w) { return std::fabs(wh[w].lateralForce); };
  const auto along = [&](int w) { return std::fabs(wh[w].longitudinalForce); };
  const float force[4] = {std::fmax(side(1), side(3)), std::fmax(side(0), side(2)),
                          std::fmax(along(0), along(1)), along(2) + along(3)};
  // Scales the lowest bound alone. With 3 the first channel starts at 4500, already past its top
  // bound of 2600, so its level goes straight to 1.
  const float k = g_gameType == 6 ? 3.0f : car.tuneParams ? car.tuneParams->wheelEffectScale : 1;
  for (int c = 0; c < 4; c++)
  {
    const WheelChannel& ch = CHANNELS[c];
    float& level = car.wheelEffectLevel[c];
    int32_t s = math_ToI16(force[c]);
    if (float(s) < k * float(ch.threshold[0]))
    {
      if (level == 0)
        continue;
      // Below the first bound the level fades by an eighth per call, so a full level needs eight
      // calls to reach 0, and this branch clears the channel's flags at that point and not before.
      if (level > ch.firstLevel)
        fx |= ch.firstMask;
      if (level > ch.secondLevel)
        fx |= ch.secondMask;
      level -= 0.125f;
      if (level <= 0)
      {
        level = 0;
        fx &= ~(ch.firstMask | ch.secondMask);
      }
      continue;
    }
    if (s > ch.threshold[4])
      s = ch.threshold[4];
    int i = 3;
    for (int b = 0; b < 4; b++)
      if (ch.threshold[b + 1] >= s)
      {
        i = b;
        break;
      }
    const int32_t span = ch.threshold[i + 1] - ch.threshold[i];
    // Band number plus the fraction inside the band, over four: force 1800 in channel 0 lies
    // halfway through band 1 and gives 0.25 * 1.5 = 0.375.
    level = 0.25f * (float(i) + (span ? float(s - ch.threshold[i]) / float(span) : 0.0f));
    if (level > ch.firstLevel)
      fx |= ch.firstMask;
    if (level > ch.secondLevel)
      fx |= ch.secondMask;
  }
}

void race_SyncRacers()
{
  car_ExtrapolateDisplay(g_raceTime);
  for (int s = 0; s < CAR_SLOTS; s++)
  {
    CarState& car = g_cars[s];
    CarRacer& r = g_carRacers[s];
    if (!car.inUse || r.flow.raceStatus >= 2)
      continue;
    r.tick = car.tick;
    r.time = car.carTime;
    r.position = car.displaySnapshot[2];
    r.rotationSum = car.rotationSum;
    car.rotationSum = {};
    // Lean tilts displayOrientation alone and needs this fresh copy each time, or the tilt would
    // pile up. The wheel positions below use the untilted one.
    r.orientation = r.displayOrientation = car.displayOrientation;
    if (car.typeParams)
      Lean(car, &r);
    for (int i = 0; i < 4; i++)
    {
      if (car.typeParams)
        r.wheelOffsets[i] = car.typeParams->wheelPosition[i];
      Vec3 w;
      math_MatTMulVec(&r.wheelOffsets[i], &w, &r.orientation);
      r.wheelPositions[i] = {w.x + r.position.x, w.y + r.position.y, w.z + r.position.z};
    }
    r.velocity = car.displaySnapshot[1];
    r.acceleration = car.displaySnapshot[0];
    if (DrivenEntry(s))
    {
      for (int i = 0; i < 4; i++)
        r.wheelSurfaces[i] = car.surfaceMaterial[i];
      // The shift binds before the mask, so this is bit 8 of the material: 0x0100 gives 1 and
      // 0x0203 gives 0.
      r.flow.surfaceClass = MajoritySurface(car) >> 8 & 1;
      uint32_t& fx = car.effectFlags;
      fx = car.brakeInput != 0 ? fx | FX_BRAKING : fx & ~FX_BRAKING;
      for (int i = 0; i < 4; i++)
        fx =
            car.speed > 20.0f && car.cornerForce[i].x != 0 ? fx | FX_SCRAPE[i] : fx & ~FX_SCRAPE[i];
      if (car.bumpLevel >= 3)
        fx |= FX_BUMP;
      else if (car.bumpLevel == 0)
        fx &= ~FX_BUMP;
      // r still holds the previous sync's value here, so the bit is raised for one sync when the
      // car turns solid. Copying solidEstablished any earlier would lose that change.
      if (r.solidEstablished)
        fx &= ~FX_SOLID_AGAIN;
      else if (car.solidEstablished)
        fx |= FX_SOLID_AGAIN;
      race_UpdateWheelEffects(static_cast<int16_t>(s));
      r.bodyVelocity = car.velocity;
      r.speedometer = car.speedometer;
    }
    r.effectFlags = car.effectFlags;
    car.effectFlags &= ~CAR_FX_WALL;
    r.solid = car.solid;
    r.solidEstablished = car.solidEstablished;
    // Zero means not stamped, so the time is taken when the car stops being solid and then kept
    // until it is solid again.
    if (!r.solidEstablished && r.unsolidSince == 0.0f)
    {
      r.unsolidSince = car.carTime;
      r.blink[0] = r.blink[1] = -1;
    }
    else if (r.solidEstablished)
      r.unsolidSince = 0.0f;
    r.displayFlag = car.displayFlag;
  }
}
