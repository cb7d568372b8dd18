// physengine.cpp -- the speed-based engine: per-gear top speeds, the torque and engine-braking
// curves, the gear rpm and the end-of-step rpm, pitch and volume.
#include <algorithm>
#include <cmath>

#include "truck/engine/gfx.h"
#include "truck/engine/math.h"
#include "truck/engine/path.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"

namespace
{
// Converts miles per hour to feet per second (5280 / 3600), so 60 mph becomes 88.
constexpr float MPH = 1.4666667f;
// The per-gear tables are indexed by gear with reverse at 0. Launch torque is the multiplier at
// zero rpm; the peak pair gives the rpm where the curve's middle stretch ends and the multiplier
// there.
constexpr float LAUNCH_TORQUE[PHYS_GEARS] = {0.0f, 1.0f, 0.85f, 0.7f, 0.5f};
constexpr float PEAK_END[PHYS_GEARS] = {0.8f, 0.8f, 0.8f, 0.8f, 0.7f};
constexpr float PEAK_TORQUE[PHYS_GEARS] = {0.0f, 0.65f, 0.65f, 0.7f, 0.7f};
constexpr float SHIFT_RPM[PHYS_GEARS] = {0.1f, 0.1f, 0.1f, 0.1f, 0.3f};
constexpr float SPIN_REV[PHYS_GEARS] = {0.0f, 1.75f, 1.15f, 0.9f, 0.9f};
constexpr float VOLUME_BASE[PHYS_GEARS] = {0.3f, 0.3f, 0.195f, 0.099f, 0.051f};
constexpr float VOLUME_RPM[PHYS_GEARS] = {0.2f, 0.2f, 0.16f, 0.13f, 0.11f};
// Sampled at every twentieth of the amount by which rpm exceeds throttle.
constexpr float ENGINE_BRAKING[21] = {0,    0.25f, 0.5f,  0.75f, 1,     1,    1,
                                      1,    1,     1.05f, 1.1f,  1.15f, 1.2f, 1.25f,
                                      1.3f, 1.35f, 1.4f,  1.45f, 1.5f,  1.6f, 1.75f};
constexpr uint32_t PATH_LOUD = 0x100000;

int Gear(int gear)
{
  // Keeps every table lookup in bounds: a negative gear reads as reverse, one too high as the last
  // gear.
  return std::clamp(gear, 0, PHYS_GEARS - 1);
}

float Ratio(const TruckPhysData* d, int gear)
{
  const float ratios[PHYS_GEARS] = {d->REVERSE_RATIO[0], d->GEAR_RATIO_1ST[0], d->GEAR_RATIO_2ND[0],
                                    d->GEAR_RATIO_3RD[0], d->GEAR_RATIO_4TH[0]};
  return ratios[Gear(gear)];
}

float CatchUpTerm(const PhysTruck* truck)
{
  // w equals 1 - (1 - c)², so it falls off slowly near the centre: c = 0.5 still gives 0.75. A
  // quarter of the catch-up remains even at c = 0, and heading against the path removes it all.
  const float c = truck->centredness, w = 2.0f * c - c * c;
  const float along = truck->heading[0] * truck->pathDir[0] + truck->heading[1] * truck->pathDir[1];
  return (w + 0.25f * (1.0f - w)) * truck->catchUp * std::max(0.0f, along);
}

float RearRoadSpeed(const PhysTruck* truck)
{
  return 0.5f * (truck->wheels[2].spin + truck->wheels[3].spin) * truck->wheels[2].radius;
}

bool RearOnGround(const PhysTruck* truck)
{
  // 12 is bits 2 and 3, the two rear wheels; either one touching is enough.
  return (truck->groundMask & 12) != 0;
}
} // namespace

float physics_GearFraction(const TruckPhysData* d, int gear)
{
  // Reverse has no top-speed entry, so its ratio scales first gear's fraction.
  const float fractions[PHYS_GEARS] = {d->REVERSE_RATIO[0] * d->TOP_SPEED_1ST[0],
                                       d->TOP_SPEED_1ST[0], d->TOP_SPEED_2ND[0],
                                       d->TOP_SPEED_3RD[0], d->TOP_SPEED_4TH[0]};
  return fractions[Gear(gear)];
}

// Besides returning mph, this writes sbAfterglow and, when catch-up is requested, catchUpRatio, so
// calling it is not a pure query.
float physics_GetTopSpeedMph(PhysTruck* truck, int withCatchUp)
{
  const TruckPhysData* d = truck->data.get();
  float v = d->TOP_SPEED_MPH[0];
  if (truck->flags & PT_MANUAL)
    v += d->MANUAL_MPH_BONUS[0];
  // Drag scales only what has been added so far. With a base of 100, drag 0.2 and a nitro bonus of
  // 20 the result is 100, not 96.
  if (truck->surfaceDrag != 0.0f)
    v *= 1.0f - truck->surfaceDrag;
  if (truck->nitroActive)
    v += d->NITRO_BONUS_MPH[0];
  if (truck->sbTicks)
  {
    v += d->SB_MPH_BONUS[0];
    truck->sbAfterglow = static_cast<uint16_t>(4.0f * d->SB_TICKS[0]);
  }
  if (!withCatchUp)
    return v;
  const float a = CatchUpTerm(truck);
  if (a == 0.0f)
  {
    truck->catchUpRatio = 1.0f;
    return v;
  }
  const float boosted = v + a * d->OP_SPEED_MPH[0];
  // The share of the final speed that the truck has without catch-up: 100 boosted to 125 gives
  // 0.8. A zero result would divide by zero, hence 1.
  truck->catchUpRatio = boosted != 0.0f ? std::min(1.0f, v / boosted) : 1.0f;
  return boosted;
}

// Leaves the truck untouched and omits surface drag, nitro and the other temporary bonus, so road
// speed can exceed the gear top that physics_UpdateEngine derives from it.
float physics_GetBaseTopSpeedMph(const PhysTruck* truck)
{
  const TruckPhysData* d = truck->data.get();
  float v = d->TOP_SPEED_MPH[0];
  if (truck->flags & PT_MANUAL)
    v += d->MANUAL_MPH_BONUS[0];
  if (truck->catchUp != 0.0f)
    v += CatchUpTerm(truck) * d->OP_SPEED_MPH[0];
  return v;
}

// Maps speed to rpm with two straight lines that meet at the gear's low point. Speed and top must
// share a unit. In first gear with a span of 30, low is 3: speed 3 gives 0.1 and 16.5 gives 0.55.
// Speeds beyond the span give more than 1.
float physics_GetGearRpm(int gear, const TruckPhysData* d, float speed, float top)
{
  gear = Gear(gear);
  const float span = top * physics_GearFraction(d, gear);
  // From second gear up, the range starts at 80% of the previous gear's top, so neighbouring gears
  // overlap.
  const float low = gear <= 1 ? 0.1f * span : 0.8f * physics_GearFraction(d, gear - 1) * top;
  const float h = SHIFT_RPM[gear];
  // A gear without a speed range (a truck held to 0 ft/s) has no rpm to give.
  if (!(low > 0.0f) || !(span > low))
    return 0.0f;
  const float rpm = speed <= low ? h * speed / low : h + (1.0f - h) * (speed - low) / (span - low);
  // Rolling backwards still yields a positive rpm.
  return std::fabs(rpm);
}

float physics_GetEngineBraking(const PhysTruck* truck, float t, float rpm)
{
  const int gear = truck->controls ? Gear(truck->controls->gear) : 0;
  if (gear == 0)
    return 0.0f;
  // One unit of x is one table step. Rpm 0.5 at throttle 0.375 gives x = 2.5, halfway between 0.5
  // and 0.75, so e = 0.625.
  const float x = 20.0f * (rpm - t);
  float e;
  // Below the throttle the curve's start: no braking (the curve rises from 0 there).
  if (x < 0.0f)
    e = ENGINE_BRAKING[0];
  else if (x < 20.0f)
  {
    const int i = static_cast<int>(x);
    e = ENGINE_BRAKING[i] +
        (x - static_cast<float>(i)) * (ENGINE_BRAKING[i + 1] - ENGINE_BRAKING[i]);
  }
  else
    e = ENGINE_BRAKING[20];
  const TruckPhysData* d = truck->data.get();
  float drag = d->ENGINE_DRAG[0];
  if (truck->flags & PT_ENGINE_BRAKE)
    drag *= 5.0f;
  return e * drag * Ratio(d, gear);
}

// Writes the net force to *out, negative when engine braking wins, and returns the rpm. Reverse
// writes 0 and returns the throttle instead.
float physics_GetDriveForce(PhysTruck* truck, int gear, float* out, uint32_t mode, float t)
{
  const TruckPhysData* d = truck->data.get();
  gear = Gear(gear);
  float top = truck->topSpeed;
  if (truck->heldBoost != 0.0f && ((mode & DRIVE_BOOST_IN_AIR) || truck->groundMask != 0))
    top += truck->heldBoost;
  const float gearTop = gear == 0 ? 1e-20f : physics_GearFraction(d, gear) * top;
  if (t < 0.05f)
    t = 0.0f;
  // Throttle asks for a share of the gear's top speed; going faster than this brings in braking
  // and fades the torque.
  const float target = t * gearTop;
  if (gear == 0)
  {
    *out = 0.0f;
    return t;
  }
  const float road =
      (mode & DRIVE_FORWARD_SPEED) ? std::max(0.0f, truck->forwardSpeed) : RearRoadSpeed(truck);
  const float r = physics_GetGearRpm(gear, d, road, top);
  const float hs = truck->horizontalSpeed;
  float braking = 0.0f;
  // Braking uses the truck's horizontal speed, not wheel speed, and fades with sideways slip. The
  // callee takes its gear from the controls, not from this function's argument.
  if (hs > target)
    braking = (1.0f - truck->latSlipFraction) *
              physics_GetEngineBraking(truck, t, physics_GetGearRpm(gear, d, hs, top));
  // Must follow the braking calculation, which reads this flag to multiply drag by five.
  if ((mode & DRIVE_CLEAR_ENGINE_BRAKE) && braking == 0.0f)
    truck->flags &= ~PT_ENGINE_BRAKE;
  const float t0 = LAUNCH_TORQUE[gear], t1 = PEAK_END[gear], t2 = PEAK_TORQUE[gear];
  float q;
  // The pieces join without a jump: t0 at zero rpm, 1 at 0.1, 0.85 at 0.4, t2 at t1, then down to
  // 0.06 at 0.9.
  if (r <= 0.1f)
    q = 10.0f * r + (1.0f - 10.0f * r) * t0;
  else if (r <= 0.4f && r < t1)
  {
    const float u = (0.4f - r) / 0.3f;
    q = u * u + 0.85f * (1.0f - u * u);
  }
  else if (r < t1)
  {
    const float u = (t1 - r) / (t1 - 0.4f);
    q = (1.0f - u * u) * t2 + 0.85f * u * u;
  }
  else if (r < 0.9f)
  {
    const float u = (0.9f - r) / (0.9f - t1);
    q = u * t2 + (1.0f - u) * 0.06f;
  }
  else
    q = 0.06f;
  if (truck->kickMode & 1)
    q *= 1.25f;
  if (hs > target)
  {
    // The ninth power cuts torque sharply past the target: at half throttle and 60% of gear top, k
    // is 0.9 and the factor about 0.39.
    const float k = std::max(0.0f, 1.0f - (hs / gearTop - t));
    float k9 = k;
    for (int i = 1; i < 9; ++i)
      k9 *= k;
    q *= std::min(1.0f, k9);
  }
  q *= d->GRAVITY_FPS[0] * t * d->DRIVE_ACCEL[0] * Ratio(d, gear);
  if (truck->flags & PT_MANUAL)
    q *= d->MANUAL_TORQUE_BONUS[0];
  if (truck->nitroActive)
    q *= d->NITRO_TORQUE_BONUS[0];
  const float c = truck->catchUp;
  // Blends from 1 to the full bonus: c = 0.5 with a bonus of 1.4 gives 1.2.
  if (c != 0.0f)
    q *= 1.0f - c + c * d->OP_TORQUE[0];
  const float s = truck->latSlipFraction;
  if (s != 0.0f)
    q *= 1.0f - t * s + t * s * (d->POWERSLIDE_TORQUE_SCALE[0] + c * d->OP_PS_TORQUE_SCALE[0]);
  *out = q - braking;
  return r;
}

float physics_EngineNoise()
{
  // Depends only on the frame counter, so calls within one frame return the same value.
  const auto f = static_cast<int32_t>(gameloop_Clock.frameCounter);
  const float n =
      0.35f * math_Sin(2289 * f) + 0.2f * math_Sin(951 * f) + 0.45f * math_Sin(3837 * f);
  return std::clamp(n, -1.0f, 1.0f);
}

float physics_IdleShake()
{
  const float u = 3.0f * gameloop_Clock.frameCounterF;
  const float v = 0.15f * math_Sin(static_cast<int32_t>(179.0f * u)) +
                  0.45f * math_Sin(static_cast<int32_t>(437.0f * u)) +
                  0.4f * math_Sin(static_cast<int32_t>(1389.0f * u));
  return 0.075f * std::clamp(v, -1.0f, 1.0f);
}

float physics_EngineShake(int gear, int free, float rpm, float flutter)
{
  // Written as a negated test so that a NaN rpm also falls back to the idle shake.
  if (!(rpm > 0.85f))
    return physics_IdleShake();
  const float amplitude = gear <= 2 ? flutter : free ? 0.24f * flutter : 0.4f * flutter;
  const float secondsPerTick = gameloop_Clock.tickRateF / 60.0f;
  const float angle = 393216.0f * static_cast<float>(gameloop_Clock.frameCounter) * secondsPerTick;
  // Wrapping before the cast keeps a long-running frame count from overflowing int32_t.
  return amplitude * math_Sin(static_cast<int32_t>(std::fmod(angle, 65536.0f)));
}

void physics_UpdateEngine(PhysTruck* truck, float t)
{
  const TruckPhysData* d = truck->data.get();
  const int gear = truck->controls ? Gear(truck->controls->gear) : 0;
  float r;
  // Reverse, or a truck without controls, takes rpm straight from the throttle.
  if (gear == 0)
    r = std::clamp(t, 0.1f, 0.95f);
  else
  {
    const float road = RearRoadSpeed(truck);
    const float top = MPH * physics_GetBaseTopSpeedMph(truck);
    const float gearTop = physics_GearFraction(d, gear) * top;
    if (road < gearTop)
    {
      float rev;
      if (truck->flags & PT_REV)
        rev = 1.5f * gearTop;
      else
      {
        const float w = 0.5f * (std::max(0.0f, truck->wheels[2].longSlip) +
                                std::max(0.0f, truck->wheels[3].longSlip));
        // Wheel slip pulls the speed towards a spinning value. In first gear with w = 0.5, gear
        // top 40 and road speed 20, rev is 35 + 10 = 45, past the gear's top.
        rev = w * gearTop * SPIN_REV[gear] + (1.0f - w) * road;
      }
      r = physics_GetGearRpm(gear, d, rev, top);
    }
    else
    {
      r = physics_GetGearRpm(gear, d, road, top);
      if (!truck->engineBrakeCopy && truck->groundMask != 0)
        r = std::min(r, 0.95f);
    }
  }
  float slope = 0.0f;
  int rear = 0;
  for (int i = 2; i < 4; ++i)
    if (truck->groundMask & (1 << i))
      slope += truck->wheels[i].contactFrame[7], ++rear;
  if (rear)
  {
    slope /= static_cast<float>(rear);
    // A negative slope raises rpm, but at only a quarter of the strength with which a positive one
    // lowers it.
    if (slope < 0.0f)
      slope *= 0.25f;
    r -= slope * d->RPM_DELTA_ON_SLOPE[0];
  }
  const PhysWheel& landing = truck->wheels[(truck->wheels[2].flags & WHEEL_LANDED) ? 2 : 3];
  // Only a landing after at least 16 air ticks dips the rpm.
  if ((landing.flags & WHEEL_LANDED) && landing.airTicks >= 16)
    r -= 2.0f * r * d->RPM_DELTA_ON_SLOPE[0];
  if (truck->flags & PT_SPLASH)
    r -= 2.0f * r * d->RPM_DELTA_ON_SLOPE[0];
  if (r < 0.1f && (gear <= 1 || t < 0.1f))
    r = std::max(t, 0.1f);
  const int free = !RearOnGround(truck) || truck->appliedBoost != 0.0f;
  r += physics_EngineShake(gear, free, r, d->RPM_UNIT_FLUTTER[0]);
  const float up = d->RPM_UNIT_ACCEL_SCALE[0], down = d->RPM_UNIT_DECEL_SCALE[0];
  // Limits the change per call relative to the previous rpm: from 0.5 with up = 0.05, a wanted 0.9
  // yields 0.55. The shake is added earlier, so it is limited too.
  truck->engineRpm = std::clamp(r, truck->engineRpm - down, truck->engineRpm + up);
  // The rev request lasts for one update and is consumed here, after the rpm has used it.
  truck->flags &= ~PT_REV;
  truck->rpmClamped = std::clamp(truck->engineRpm, 0.0f, 1.0f);
  float x = truck->engineRpm;
  if (gear != 0)
  {
    // The load scale fades in with the square of rpm: x = 0.5 and a scale of 0.8 give 0.475, while
    // low rpm barely changes.
    const float q = std::min(1.0f, x * x);
    x *= 1.0f - q +
         q * (RearOnGround(truck) ? d->RPM_UNIT_SCALE_LOAD[0] : d->RPM_UNIT_SCALE_TIRE[0]);
  }
  float pitch;
  if (x <= 1.0f)
    pitch = math_TableLerp(d->RPM_UNIT_PITCH_0K, 21, 20.0f * x);
  else
  {
    // Eleven points span x from 1 to 2; anything higher stays on the last one.
    float overrev[11];
    overrev[0] = d->RPM_UNIT_PITCH_10K[0];
    std::copy(d->RPM_UNIT_OVERREV_1K, d->RPM_UNIT_OVERREV_1K + 10, overrev + 1);
    pitch = math_TableLerp(overrev, 11, 10.0f * std::min(1.0f, x - 1.0f));
  }
  pitch = std::clamp(pitch, 0.0f, 1.0f);
  // Smooths pitch over calls: a jump from 0 to 1 is heard as 0.8, then 0.96.
  truck->enginePitch = 0.2f * truck->enginePitch + 0.8f * pitch;
  const float rpm = truck->engineRpm + 0.1f;
  const float v = std::min(1.0f, rpm * rpm);
  float volume = 0.4f + 0.05f * t + VOLUME_BASE[gear] + v * VOLUME_RPM[gear];
  const PathSector* path = truck->pathSector.get();
  if (path && (path->flags & PATH_LOUD))
    volume += 0.15f;
  // The cap comes before the noise, leaving room for it to move the volume up to 1.
  volume = std::min(volume, 0.9f) + 0.1f * physics_EngineNoise();
  truck->engineVolume = volume;
}
