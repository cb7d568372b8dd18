// SimDspModelDrive.cpp -- the vehicle model's drivetrain, first half: the engine torque maps and
// their lookup (with the engine sound values), the engine torque by gear and surface, and the
// automatic gearbox's shifting.
//
// The throttle comes from a signed input word; the map row is held to the table (throttle 0..1).
#include <algorithm>
#include <cmath>

#include "voruzid/Tarnvelo_Unit/include/SimDspModel.h"

// Each map has ten throttle rows of twelve engine speed columns, torque interpolated between
// neighbours. Words 0 and 11 of the first row do a second job: SimDspTorqueMap uses word 0 as
// starter and standstill drag torque, and word 11 for an engine turning backwards. Editing them
// changes those cases too.
const int16_t g_simDspTorqueMaps[4][SIM_MAP_WORDS] = {
    {75, -10, -30, -50, -70, -80, -80, -80, -80, -80, -80, -80, //
     75, 100, 1,   -12, -29, -41, -49, -60, -71, -76, -78, -80, //
     75, 150, 32,  26,  12,  -2,  -18, -40, -62, -71, -76, -80, //
     75, 150, 63,  63,  53,  37,  13,  -20, -53, -67, -73, -80, //
     75, 150, 94,  101, 94,  76,  44,  0,   -44, -62, -71, -80, //
     75, 175, 126, 139, 136, 114, 76,  20,  -36, -58, -69, -80, //
     75, 175, 157, 177, 177, 153, 107, 40,  -27, -53, -67, -80, //
     75, 175, 188, 214, 218, 192, 138, 60,  -18, -49, -64, -80, //
     75, 177, 219, 252, 259, 231, 169, 80,  -9,  -44, -62, -80, //
     75, 200, 250, 290, 300, 270, 200, 100, 0,   -40, -60, -80},
    {75, -10, -30, -30, -40, -40, -40, -40, -40, -40, -40, -40, //
     75, 100, 1,   -12, -29, -41, -40, -40, -40, -40, -40, -40, //
     75, 150, 60,  26,  12,  -2,  -18, -40, -40, -40, -40, -40, //
     75, 150, 94,  63,  53,  37,  13,  -10, -40, -40, -40, -40, //
     75, 150, 94,  101, 94,  76,  44,  0,   -40, -40, -40, -40, //
     75, 150, 94,  101, 94,  76,  44,  0,   -40, -40, -40, -40, //
     75, 150, 94,  101, 150, 76,  44,  0,   -40, -40, -40, -40, //
     75, 150, 150, 150, 150, 76,  44,  0,   -40, -40, -40, -40, //
     75, 150, 150, 150, 150, 76,  44,  0,   -40, -40, -40, -40, //
     75, 150, 150, 150, 150, 76,  44,  0,   -40, -40, -40, -40},
    {68, -13, -22, -28, -33, -36, -38, -40, -40, -40, -40, -40, //
     68, 91,  53,  24,  6,   -7,  -20, -34, -40, -40, -40, -40, //
     68, 102, 107, 90,  68,  47,  25,  3,   -20, -40, -40, -40, //
     68, 106, 143, 143, 118, 95,  70,  43,  13,  -13, -40, -40, //
     68, 109, 151, 154, 142, 126, 100, 69,  37,  6,   -23, -40, //
     68, 113, 156, 160, 152, 138, 114, 83,  51,  19,  -13, -40, //
     68, 114, 158, 162, 155, 141, 118, 87,  54,  22,  -11, -39, //
     68, 114, 160, 165, 158, 144, 122, 91,  57,  24,  -8,  -37, //
     68, 115, 162, 167, 161, 148, 125, 94,  60,  27,  -6,  -35, //
     68, 115, 164, 170, 165, 151, 129, 98,  64,  30,  -3,  -34},
    {100, -20, -33, -41, -49, -54, -57, -60, -60, -60, -60, -60, //
     100, 134, 78,  36,  10,  -11, -30, -50, -60, -60, -60, -60, //
     100, 150, 158, 133, 100, 70,  37,  5,   -30, -60, -60, -60, //
     100, 156, 210, 210, 173, 140, 104, 64,  20,  -20, -60, -60, //
     100, 160, 222, 227, 209, 185, 148, 102, 55,  10,  -35, -60, //
     100, 167, 230, 235, 223, 203, 168, 123, 75,  28,  -20, -60, //
     100, 168, 233, 239, 240, 240, 280, 320, 340, 32,  -16, -58, //
     100, 169, 236, 243, 260, 270, 310, 350, 360, 37,  -13, -55, //
     100, 169, 238, 246, 280, 290, 330, 360, 380, 41,  -9,  -53, //
     100, 170, 241, 250, 300, 310, 350, 380, 400, 45,  -5,  -50},
};

// Integer interpolation from a (t = 0) to b (t = n). The step is truncated toward zero and not
// rounded: from 290 to 300 at 500 of 999 adds 5. The product is widened to 64 bits, and n = 0
// yields a.
int32_t SimDspLerp(int32_t a, int32_t b, int32_t t, int32_t n)
{
  if (n == 0)
    return a;
  return a + static_cast<int32_t>((static_cast<int64_t>(b - a) * t) / n);
}

// Besides returning a torque it writes sound[0], sound[1] and sound[2], so calling it is not free
// of side effects. The early returns are ordered: near standstill and reverse rotation come first,
// then a stopped engine, then the starter, and the table is read last.
int16_t SimDspTorqueMap(int16_t rpm, int16_t throttle128, int16_t running, int16_t starter,
                        const int16_t* map)
{
  SimDspModelState& s = g_simModel.s;
  // sound[0] climbs from -10 at 0 rpm to almost 0 at 1999 and then steps to 10, while sound[2]
  // reaches 40 without a step.
  if (rpm < 2000)
  {
    s.sound[0] = static_cast<float>(rpm * 0.005 - 10.0);
    s.sound[2] = static_cast<float>(rpm * 0.02);
  }
  else
  {
    s.sound[2] = 40.0f;
    s.sound[0] = 10.0f;
  }
  if (starter)
    s.sound[0] = -50.0f;
  const int32_t w0 = map[0], w11 = map[11];
  // Below 500 rpm the table is not used, whether or not the engine runs. Without the starter the
  // drag grows with speed, -37 at 250 rpm for w0 = 75, and joins the constant -w0 used above 500
  // for a stopped engine.
  if (rpm >= 0 && rpm < 500)
    return static_cast<int16_t>(starter ? w0 : (-w0 * rpm) / 500);
  if (rpm < 0)
  {
    s.sound[2] = 0.0f;
    if (rpm < -1000)
      return 70;
    // w11 is negative in the built-in maps and so is rpm, so the product is positive and pushes
    // the engine back toward forward rotation: -80 * -500 / 1000 = 40.
    return static_cast<int16_t>(starter ? w0 + (w11 * rpm) / 1000 : (w11 * rpm) / 1000);
  }
  // Rises linearly from 70 to 200 over the first 60 s of model time and then stays there. Speeds
  // below 500 rpm have returned already and leave it unchanged.
  s.sound[1] = s.time < 60.0f ? static_cast<float>(s.time * 2.1666666666666665 + 70.0) : 200.0f;
  if (!running)
    return static_cast<int16_t>(-w0);
  if (rpm < 1000 && starter)
    return static_cast<int16_t>(w0);

  // The interpolation divides by step - 1, so a step of 1 or less is replaced by 1000.
  const int32_t step = s.mapRpmStep > 1 ? s.mapRpmStep : 1000;
  int32_t col = rpm / step, fc = rpm % step;
  // Past the last column pair the lookup holds at the final column: with fc = step - 1 over a
  // divisor of step - 1 the interpolation lands exactly on it.
  if (col > SIM_MAP_COLUMNS - 2)
  {
    col = SIM_MAP_COLUMNS - 2;
    fc = step - 1;
  }
  const int32_t t = std::clamp<int32_t>(throttle128, 0, 128);
  int32_t row = t / 14, fr = t % 14;
  // Throttle 126 to 128 gives row 9, which has no row after it, so it is held at 13/14 of the way
  // from row 8 to row 9.
  if (row > SIM_MAP_ROWS - 2)
  {
    row = SIM_MAP_ROWS - 2;
    fr = 13;
  }
  const int16_t* r0 = map + row * SIM_MAP_COLUMNS;
  const int16_t* r1 = r0 + SIM_MAP_COLUMNS;
  // Two lookups along the speed axis, then one across throttle. Map 0 at 3500 rpm and throttle
  // 128: 252 to 259 gives 255, 290 to 300 gives 295, and 13/14 of the way between them is 292.
  const int32_t a = SimDspLerp(r0[col], r0[col + 1], fc, step - 1);
  const int32_t b = SimDspLerp(r1[col], r1[col + 1], fc, step - 1);
  return static_cast<int16_t>(SimDspLerp(a, b, fr, 14));
}

void SimDspEngineTorque()
{
  SimDspModelState& s = g_simModel.s;
  // Radians per second to rpm (60 / 2 pi). The clamp keeps the later cast to 16 bits from
  // wrapping.
  const int32_t rpm = std::clamp(
      SimDspTrunc32(static_cast<double>(s.engineSpeed) * 9.549304651466295), -32768, 32767);
  const int32_t t = std::clamp(SimDspTrunc32(static_cast<double>(s.throttle * 128.0f)), 0, 128);
  int map = s.torqueMap, factor = 2;
  // With both rear wheels on surface 1 the alternate map and factor 3 apply whatever the gear.
  // Otherwise gears 1 and 2 have their own factors and the remaining gears, neutral and reverse
  // included, use factor 2.
  if (s.surface[2] == 1 && s.surface[3] == 1)
  {
    map = s.torqueMapSurface1;
    factor = 3;
  }
  else if (s.gear == 1)
    factor = 0;
  else if (s.gear == 2)
    factor = 1;
  map = std::clamp(map, 0, 3);
  s.engineTorque =
      s.torqueFactor[factor] * SimDspTorqueMap(static_cast<int16_t>(rpm), static_cast<int16_t>(t),
                                               s.engineRunning, s.starter, g_simDspTorqueMaps[map]);
  // An automatic loses 7.5 percent in any gear but the top one. For car 0 in third, a map value of
  // 292 becomes 292 * 1.3 * 0.925, about 351.
  if (s.automatic && s.gear != s.gearCount)
    s.engineTorque *= 0.925f;
}

namespace
{
float GearRatio(int gear)
{
  return g_simModel.s.gearRatio[std::clamp(gear + 1, 0, 5)];
}
} // namespace

void SimDspPickGear(float upSpeed)
{
  SimDspModelState& s = g_simModel.s;
  s.gear = 1;
  while (s.gear < s.gearCount && s.axleSpeed * (s.finalDrive * GearRatio(s.gear)) >= upSpeed)
    s.gear++;
}

void SimDspShiftUp()
{
  SimDspModelState& s = g_simModel.s;
  // nextShift is shared with SimDspShiftDown, so a change in either direction blocks both for one
  // second of model time. That keeps the gearbox from hunting between two gears.
  if (s.gear < s.gearCount && s.nextShift < s.time)
  {
    s.nextShift = s.time + 1.0f;
    s.gear++;
  }
}

void SimDspShiftDown()
{
  SimDspModelState& s = g_simModel.s;
  // Stops at first gear, so neutral and reverse are left alone.
  if (s.gear > 1 && s.nextShift < s.time)
  {
    s.nextShift = s.time + 1.0f;
    s.gear--;
  }
}

void SimDspAutoShift()
{
  SimDspModelState& s = g_simModel.s;
  // Shift points move with throttle, from 75 percent of the record's values when closed to 100
  // percent when fully open; the upshift of 602 rad/s drops to about 452.
  const float f = (s.throttle + 3.0f) * 0.25f;
  const float up = s.upShift * f, down = s.downShift * f;
  // Reverse and neutral are taken at once, without waiting for nextShift.
  if (s.requestedGear == -1 || s.requestedGear == 0)
  {
    s.gear = s.requestedGear;
    return;
  }
  // Leaving neutral, the gear is chosen from the axle speed, so a moving car does not have to
  // climb from first one second at a time.
  if (s.gear == 0)
    SimDspPickGear(up);
  if (s.engineSpeed > up)
    SimDspShiftUp();
  if (s.engineSpeed < down)
    SimDspShiftDown();
}

void SimDspGearRatio()
{
  SimDspModelState& s = g_simModel.s;
  s.totalRatio = GearRatio(s.gear) * s.finalDrive;
}

// Advances the engine speed by one step through a slipping or locked clutch. The clutch torque
// opposes the speed difference; if the step would carry the engine past the driveline speed, the
// clutch either locks or slips the other way. Needs engineTorque, totalRatio and axleSpeed of the
// current step.
void SimDspEngineClutch()
{
  SimDspModelState& s = g_simModel.s;
  // base acts as an inverse inertia, so coupled adds the wheels' inertia 1 / base to the engine's
  // seen through the gearing, R * R / inv. With base 0.05, R 8.4 and inv 2.5 that is 1 / (20 +
  // 28.2), about 0.021.
  const float dt = s.dt, inv = s.invEngineInertia, base = s.driveInertia, R = s.totalRatio;
  const float Te = s.engineTorque;
  auto Engine = [&](float torque)
  {
    // A sum that is not finite resets the speed to 0, so that one bad step does not poison the
    // following ones.
    const float e = s.engineSpeed + torque * inv * dt;
    s.engineSpeed = std::isfinite(e) ? e : 0.0f;
  };
  // In neutral the engine turns freely, no torque reaches the wheels and they keep their uncoupled
  // factor.
  if (s.gear == 0)
  {
    s.drivelineSpeed = s.engineSpeed;
    s.clutchTorque = 0.0f;
    s.driveSpin = base;
    s.driveTorque = 0.0f;
    Engine(Te);
    return;
  }
  // Neutral ratio with no engine inertia is 0 / 0: the wheels keep their own inertia.
  float coupled = 1.0f / (1.0f / base + R * R / inv);
  if (std::isnan(coupled))
    coupled = base;
  const float wd = s.axleSpeed * R;
  s.drivelineSpeed = wd;
  const float cap = s.clutchCapacity;
  float Cc;
  if (!s.automatic)
  {
    // Manual clutch: 0 or below transmits the full capacity, above 0.8 nothing, and between them
    // it falls linearly, so 0.4 gives half.
    const float c = s.clutch;
    if (c < 0.0f)
      Cc = cap;
    else if (static_cast<double>(c) > 0.8)
      Cc = 0.0f;
    else
      Cc = (0.8f - c) * 1.25f * cap;
  }
  else if (static_cast<double>(s.engineSpeed) < static_cast<double>(wd) - 10.471966666666667)
    Cc = cap;
  else
  {
    // Automatic clutch: no grip below about 1500 rpm (157 rad/s), full grip above about 3000,
    // linear between. Subtracting a quarter of the driveline speed delays engagement as the car
    // moves faster.
    const float x = s.engineSpeed - wd * 0.25f;
    if (x < 157.0795f)
      Cc = 0.0f;
    else if (x <= 314.159f)
      Cc = static_cast<float>(static_cast<double>(cap) * 0.006366203100977531 *
                              static_cast<double>(x - 157.0795f));
    else
      Cc = cap;
  }
  // Written as a negated comparison so that a NaN capacity also becomes 0.
  if (!(Cc >= 0.0f))
    Cc = 0.0f;

  if (wd < s.engineSpeed)
  {
    s.clutchTorque = Cc;
    Engine(Te - Cc);
    if (s.engineSpeed >= wd)
      s.driveSpin = coupled;
    else if (Te < -Cc)
    {
      s.clutchTorque = -Cc;
      s.driveSpin = base;
      Engine(Te + Cc);
    }
    else
    {
      // The speeds crossed within the step and the engine torque is within what the clutch can
      // hold, so it locks: the engine takes the driveline speed and the clutch carries exactly the
      // engine torque.
      s.engineSpeed = wd;
      s.clutchTorque = Te;
      s.driveSpin = coupled;
    }
  }
  else
  {
    // Mirror of the branch above for a driveline at or above engine speed: the clutch now speeds
    // the engine up, so its torque on the wheels is negative.
    s.clutchTorque = -Cc;
    Engine(Te + Cc);
    if (s.engineSpeed <= wd)
      s.driveSpin = coupled;
    else if (Cc < Te)
    {
      s.clutchTorque = Cc;
      s.driveSpin = base;
      Engine(Te - Cc);
    }
    else
    {
      s.engineSpeed = wd;
      s.clutchTorque = Te;
      s.driveSpin = coupled;
    }
  }
  s.driveTorque = s.clutchTorque * R;
}

// Each gearRpm word is the engine speed that gear would need minus the driveline speed now. For
// car 0 in first at axle speed 20 the driveline is at 1604 rpm; first reads 0 and second 1136 -
// 1604 = -468.
void SimDspDrivetrainOutputs()
{
  const SimDspModelState& s = g_simModel.s;
  SimDspOutput& out = g_simModel.out;
  out.clutchTorque = static_cast<int16_t>(SimDspTrunc32(s.clutchTorque));
  const float axle = s.finalDrive * s.axleSpeed;
  const auto A = static_cast<float>(static_cast<double>(axle) * 9.549304651466295);
  const int32_t B = SimDspTrunc32(static_cast<double>(s.drivelineSpeed) * 9.549304651466295);
  for (int i : {0, 2, 3, 4, 5}) // the word of gear 0 is never written
    out.gearRpm[i] = static_cast<int16_t>(SimDspTrunc32(s.gearRatio[i] * A) - B);
}

void SimDspDriveSplit()
{
  SimDspModelState& s = g_simModel.s;
  const float Tw = s.driveTorque;
  const float f2 = s.wheelForce[2][2], f3 = s.wheelForce[3][2], z = f2 + f3;
  // A loaded wheel has a negative z force. An even split is used when load splitting is off, when
  // the rear axle carries less than 500, or when the sum is NaN. These halves are added to the
  // torque already stored, while the branches below overwrite it.
  if (!s.loadSplit || !(z <= -500.0f))
  {
    s.torque[2] += Tw * 0.5f;
    s.torque[3] += Tw * 0.5f;
  }
  else if (f2 >= 0.0f)
  {
    s.torque[3] = Tw;
    s.torque[2] = 0.0f;
  }
  else if (f3 >= 0.0f)
  {
    s.torque[2] = Tw;
    s.torque[3] = 0.0f;
  }
  else
  {
    // Both loaded: each share is at most Tw. Loads near the float range overflow the products or
    // their sum; the shares are then formed in double.
    s.torque[3] = Tw * f3 / z;
    // The negative signs cancel, so loads of -300 and -700 with a torque of 1000 give wheel 2 300
    // and wheel 3 700.
    s.torque[2] = Tw * f2 / z;
    if (!std::isfinite(s.torque[3]) || !std::isfinite(s.torque[2]))
    {
      const double zd = static_cast<double>(f2) + f3;
      s.torque[3] = static_cast<float>(Tw * (f3 / zd));
      s.torque[2] = static_cast<float>(Tw * (f2 / zd));
    }
  }
}

// One drivetrain step. The gear is settled first because torque and ratio depend on it, and the
// clutch needs both. The shift logic therefore sees the axle speed of the previous step.
void SimDspDrivetrain()
{
  SimDspModelState& s = g_simModel.s;
  if (s.automatic)
    SimDspAutoShift();
  SimDspEngineTorque();
  SimDspGearRatio();
  s.axleSpeed = (s.wheel[2].spin + s.wheel[3].spin) * 0.5f;
  SimDspEngineClutch();
  SimDspDrivetrainOutputs();
  SimDspDriveSplit();
  s.wheel[2].spinFactor = s.wheel[3].spinFactor = 2.0f * s.driveSpin;
}
