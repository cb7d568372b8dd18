// SimDspModel.cpp -- the model's side of the shared RAM: the input stage, the output stage, the
// initialisation, the pose integration, the collision impulse, the steering outputs and the step
// in its order (limits, drivetrain, contacts, wheel forces, sums, pose, velocities, outputs).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "voruzid/Tarnvelo_Unit/include/SimDsp.h"
#include "voruzid/Tarnvelo_Unit/include/SimDspModel.h"

// Runs one vehicle-model step on private copies of blocks A and B. TakeBlocks loads them,
// SimDspReadInputs turns the fixed-point inputs into model state, the limit, drivetrain and body
// stages advance that state, and SimDspWriteOutputs converts it back before PutBlocks stores the
// copies. All stages share g_simModel, so their order decides which step's values each one sees.
// Model axes 1, -2 and 0 become the game's axes 0, 1 and 2, in the matrix, position and velocity
// alike.
SimDspModel g_simModel;

namespace
{
constexpr uint32_t OUT_HOST = 0x613C00;
constexpr uint32_t IN_HOST = 0x613E00;

// Keeps the low 16 bits of the truncated value, so 40000 comes out as -25536.
int16_t Word(double x)
{
  return static_cast<int16_t>(SimDspTrunc32(x));
}

} // namespace

// Axes A and B keep their low 30 bits past +-(2^30 - 1); C past +-6,553,500 reads 0.
int32_t SimDspRangeAB(int64_t v)
{
  constexpr int64_t LIMIT = (int64_t{1} << 30) - 1;
  if (v >= -LIMIT && v <= LIMIT)
    return static_cast<int32_t>(v);
  // The magnitude is taken unsigned, so even the lowest int64 can be negated. 2^30 + 5 gives 5,
  // and its negative gives -5.
  const int32_t low =
      static_cast<int32_t>((v < 0 ? -static_cast<uint64_t>(v) : static_cast<uint64_t>(v)) & LIMIT);
  return v < 1 ? -low : low;
}
int32_t SimDspRangeC(int64_t v)
{
  return v < -0x63FF9C || v > 0x63FF9C ? 0 : static_cast<int32_t>(v);
}

void SimDspSteeringOutputs()
{
  SimDspModelState& s = g_simModel.s;
  SimDspOutput& out = g_simModel.out;
  const float* f0 = s.wheelForce[0];
  const float* f1 = s.wheelForce[1];
  // With no net load on the front wheels there is nothing to feel, so fixed values go out.
  if (f0[2] + f1[2] == 0.0f)
  {
    out.steerForce = 0;
    out.blend = 32;
    out.speedScaled = 0;
    return;
  }
  const float k = s.steerForceScale;
  // Side force less the lengthwise force times the steering angle, which stands in for its sine at
  // small angles.
  int32_t f = SimDspTrunc32((f0[1] + f1[1]) * k - (f0[0] + f1[0]) * k * s.steerAngle);
  // After a crash or in the first half second the force is limited to 4096 * 0.3, which truncates
  // to 1228 either way.
  if (s.crash || s.time < 0.5f)
    f = SimDspTrunc32(std::clamp(f, -4096, 4096) * 0.3);
  out.steerForce = static_cast<int16_t>(f);
  const int32_t a = std::abs(SimDspTrunc32(s.v[0]));
  out.speedScaled = static_cast<int16_t>(a < 88 ? (a * s.speedConstant) / 88 : s.speedConstant);
  // Slides from blendHigh at rest to blendLow at 100 and above; 50 lands halfway.
  const int32_t b = std::abs(SimDspTrunc32((s.wheel[0].spin + s.wheel[1].spin) * 2.5f));
  out.blend = static_cast<int16_t>(b < 100 ? s.blendHigh - ((s.blendHigh - s.blendLow) * b) / 100
                                           : s.blendLow);
}

uint32_t SimDspSwapHalves(uint32_t v)
{
  return v << 16 | v >> 16;
}

void SimDspExportMatrix(const int16_t m[9], int16_t out[9])
{
  // Built in a local array first, so m and out may be the same matrix.
  const int16_t r[9] = {m[4], static_cast<int16_t>(-m[5]), m[3], static_cast<int16_t>(-m[7]),
                        m[8], static_cast<int16_t>(-m[6]), m[1], static_cast<int16_t>(-m[2]),
                        m[0]};
  std::memcpy(out, r, sizeof r);
}

void SimDspSplitInit3(const float p[3])
{
  for (int i = 0; i < 3; i++)
  {
    g_simModel.s.coarse[i] = p[i];
    g_simModel.s.fine[i] = 0;
  }
}
// Small moves gather in fine, where they are not rounded away against a large coordinate. Near
// 100000 a float's steps are 1/128, so adding 0.003 directly would change nothing. Past 10 either
// way the sum is folded into coarse.
void SimDspSplitAdd3(const float d[3])
{
  SimDspModelState& s = g_simModel.s;
  for (int i = 0; i < 3; i++)
  {
    s.fine[i] += d[i];
    if (s.fine[i] > 10.0f || s.fine[i] < -10.0f)
    {
      s.coarse[i] += s.fine[i];
      s.fine[i] = 0;
    }
  }
}
void SimDspPosition(float p[3])
{
  for (int i = 0; i < 3; i++)
    p[i] = g_simModel.s.coarse[i] + g_simModel.s.fine[i];
}

// Turns the body first, then uses the new orientation to bring the velocity into world axes and to
// place the wheels. The velocity is the one from before this step's SimDspLinearUpdate.
void SimDspIntegratePose()
{
  SimDspModelState& s = g_simModel.s;
  float angles[3];
  SimDspScale(s.dt, s.omega, angles);
  SimDspRotateBody(angles, &s.body);
  SimDspMulMat(s.v, s.worldVelocity, s.body.f);
  float d[3];
  SimDspScale(s.dt, s.worldVelocity, d);
  SimDspSplitAdd3(d);
  float p[3];
  SimDspPosition(p);
  for (int i = 0; i < 4; i++)
  {
    SimDspMulMat(s.attach[i], s.wheelWorld[i], s.body.f);
    SimDspAdd(s.wheelWorld[i], p, s.wheelWorld[i]);
  }
  s.time += s.dt;
}

float SimDspCollisionImpulse(const float u[3], float massOther)
{
  SimDspModelState& s = g_simModel.s;
  float r[3];
  // The other body's velocity is brought into body axes and made relative to the car's own.
  SimDspMulMatT(u, r, s.body.f);
  SimDspSub(r, s.v, r);
  const float closing = SimDspLength(r);
  // Whatever the approach, axis 0 gets a push of at least 30 * k backwards. The returned closing
  // speed was taken before this limit.
  if (r[0] > -30.0f)
    r[0] = -30.0f;
  // The elastic collision factor: equal masses give 1, and a far heavier partner approaches 2.
  const float k = 2.0f * massOther / (massOther + s.mass);
  for (int i = 0; i < 3; i++)
    s.v[i] += r[i] * k;
  return closing;
}

// Publishes the steering results of the previous step, which came in with block B, before the
// exchange passes them on. The exchange rewrites the first input words in RAM after TakeBlocks
// copied them, so they are read again here.
void SimDspEarlyExchange()
{
  SimDspOutput& out = g_simModel.out;
  SimDspInput& in = g_simModel.in;
  SimRamWrite16(OUT_HOST + 0, static_cast<uint16_t>(out.steerForce));
  SimRamWrite16(OUT_HOST + 2, static_cast<uint16_t>(out.speedScaled));
  SimRamWrite16(OUT_HOST + 4, static_cast<uint16_t>(out.blend));
  SimExchangeWithCpu();
  in.stepWord = static_cast<int16_t>(SimRamRead16(IN_HOST + 0));
  in.steerPosition = static_cast<int16_t>(SimRamRead16(IN_HOST + 2));
  in.steerRate = static_cast<int16_t>(SimRamRead16(IN_HOST + 4));
  in.acknowledge = static_cast<int16_t>(SimRamRead16(IN_HOST + 6));
}

void SimDspReadInputs()
{
  SimDspModelState& s = g_simModel.s;
  SimDspInput& in = g_simModel.in;
  SimDspEarlyExchange();
  in.acknowledge = 1;

  // A step word of 320 gives 0.01 s. Zero and negative words end up at the lower limit of 0.001 s,
  // so dt stays positive.
  const double length = in.stepWord * 3.125e-05;
  s.dt = static_cast<float>(length);
  if (static_cast<double>(s.dt) > 0.03)
    s.dt = 0.03f;
  if (s.dt < 0.001f)
    s.dt = 0.001f;
  // Projects the wheel position ahead by its rate: rate 64 with step word 320 adds 80.
  const int32_t q = (in.steerRate * in.stepWord) / 256;
  s.steerAngle = static_cast<float>(static_cast<double>(s.steerGain) * (1.0 / 4096.0) *
                                    (in.steerPosition + q));

  // Pedals, gear and requests are taken when the program flags new input; time step and steering
  // are read on every step. 4096 stands for 1.0.
  if (in.newInput != 0)
  {
    s.clutch = static_cast<float>(in.clutch * (1.0 / 4096.0));
    s.brake = static_cast<float>(in.brake * (1.0 / 4096.0));
    s.throttle = static_cast<float>(in.throttle * (1.0 / 4096.0));
    s.automatic = in.automatic != 0;
    in.newInput = 0;
    s.requestedGear = in.gear;
    // With the automatic on, the requested gear is recorded but the engaged one is left alone.
    if (in.automatic == 0)
      s.gear = in.gear;
    s.overloadLimit = 10 * in.overload;
    s.hold = in.engineMode == 2;
    s.engineRunning = in.engineMode == 1;
    s.starter = in.starter != 0;
    s.resetRequest = in.resetRequest;
    s.relinkRequest = in.relinkRequest;
    s.startPolygon = in.startPolygon;
    if (in.impulseMass != 0)
    {
      // The inverse of the axis change used for the outputs.
      const float v[3] = {static_cast<float>(in.impulse[2]), static_cast<float>(in.impulse[0]),
                          -static_cast<float>(in.impulse[1])};
      const float m = in.impulseMass;
      // Impulses within half a second of the last accepted one are ignored, so one contact doesn't
      // hit repeatedly. SimDspResetInputs starts the same wait.
      if (static_cast<double>(s.time - s.lastImpulse) > 0.5)
      {
        if (SimDspCollisionImpulse(v, m) > s.impulseCrash)
          s.crash = true;
        s.event = true;
        s.lastImpulse = s.time;
      }
    }
    if (s.relinkRequest != 0)
      SimDspLinkRoadTable();
    // A reset request is honoured once the car has settled, a change of car at once.
    if (in.carIndex != s.carIndex || (s.resetRequest != 0 && s.settled))
    {
      s.carIndex = in.carIndex;
      SimDspResetCar(&s.startPolygon, in.startOffset, in.carIndex);
    }
    else if (s.startPolygon != -1)
      SimDspSetWheelPolygons(s.startPolygon);
    in.newInput = 0;
  }
  if (s.gear < -1 || s.gear > 4)
    s.gear = 0;
  // Brake torque opposes the spin. Below 2 it is zero, so a nearly stopped wheel isn't driven back
  // and forth; from 2 to 10 it grows with spin (4 gives 0.2), and from 10 it is full.
  for (int i = 0; i < 4; i++)
  {
    const float w = s.wheel[i].spin;
    float k;
    if (w >= 10.0f)
      k = 1.0f;
    else if (w <= -10.0f)
      k = -1.0f;
    else if (w > -2.0f && w < 2.0f)
      k = 0.0f;
    else
      k = w * 0.05f;
    s.torque[i] = -s.brakeMax[i] * s.brake * k;
  }
}

void SimDspWriteOutputs()
{
  SimDspModelState& s = g_simModel.s;
  SimDspOutput& out = g_simModel.out;
  out.zero10 = 0;
  out.zero12 = 0;
  SimDspExportMatrix(s.body.w, out.orientation);
  float p[3];
  SimDspPosition(p);
  // The reported point lies referenceHeight along the body's axis 2 from the model's position, in
  // units of 1/40.
  const double h = 40.0 * static_cast<double>(s.referenceHeight);
  double r[3];
  for (int i = 0; i < 3; i++)
    r[i] = static_cast<double>(s.body.f[3 * i + 2]) * h;
  const int32_t a = SimDspRangeAB(SimDspTrunc64(r[1] + 40.0 * p[1]));
  const int32_t b = SimDspRangeAB(SimDspTrunc64(-(r[2] + 40.0 * p[2]))); // -trunc(x), saturating
  const int32_t c = SimDspRangeC(SimDspTrunc64(r[0] + 40.0 * p[0]));
  // SimSwapCopy swaps bytes within words only, so the halves are exchanged here: 0x11223344 then
  // reaches the RAM as 11 22 33 44.
  out.position[0] = static_cast<int32_t>(SimDspSwapHalves(static_cast<uint32_t>(a)));
  out.position[1] = static_cast<int32_t>(SimDspSwapHalves(static_cast<uint32_t>(b)));
  out.position[2] = static_cast<int32_t>(SimDspSwapHalves(static_cast<uint32_t>(c)));
  out.clutchTorque = Word(s.clutchTorque);
  out.velocity[0] = Word(s.worldVelocity[1] * 2.56);
  out.velocity[1] = Word(s.worldVelocity[2] * -2.56);
  out.velocity[2] = Word(s.worldVelocity[0] * 2.56);
  for (int i = 0; i < 3; i++)
    out.angularVelocity[i] = Word(s.omega[i] * 41.72151339643412);
  out.speedometer =
      Word(0.5 * (s.wheel[2].spin * s.wheel[2].radius + s.wheel[3].spin * s.wheel[3].radius) *
           2.727272727272727);
  out.rpm = Word(s.engineSpeed * 9.549304651466295);
  for (int i = 0; i < 3; i++)
    out.netForce[i] = Word(s.netForce[i] * (1.0f / s.mass) * 3.5f);
  // The two grips are summed, so 2048 gives their mean in 4096ths.
  out.gripFront = Word((s.wheel[0].grip + s.wheel[1].grip) * 2048.0f);
  out.gripRear = Word((s.wheel[2].grip + s.wheel[3].grip) * 2048.0f);
  out.crash = s.crash ? 1 : 0;
  out.road0 = static_cast<int16_t>(s.road[0]);
  out.surface0 = static_cast<int16_t>(s.surface[0]);
  out.surface2 = static_cast<int16_t>(s.surface[2]);
  out.settled = s.settled ? 1 : 0;
  // The event is reported once and dropped from the state. Nothing here sets out.event back to 0.
  if (s.event)
  {
    out.event = 1;
    s.event = false;
  }
  for (int i = 0; i < 3; i++)
    out.sound[i] = Word(s.sound[i]);
  out.sound4 = Word(4.0f * s.sound4Base);
}

void SimDspResetInputs()
{
  SimDspInput& in = g_simModel.in;
  in.steerPosition = 0;
  in.gear = 1;
  in.throttle = 0x1000;
  in.clutch = 0;
  in.brake = 0;
  g_simModel.s.lastImpulse = g_simModel.s.time;
}

namespace
{
void TakeBlocks()
{
  std::memcpy(&g_simModel.in, g_sim.a, sizeof g_simModel.in);
  std::memcpy(&g_simModel.out, g_sim.b, sizeof g_simModel.out);
}
void PutBlocks()
{
  std::memcpy(g_sim.a, &g_simModel.in, sizeof g_simModel.in);
  std::memcpy(g_sim.b, &g_simModel.out, sizeof g_simModel.out);
}
} // namespace

// The road must be loaded and linked before the car is placed on it, and contacts and pose must
// exist before the first outputs are written.
void SimDspInitModel()
{
  TakeBlocks();
  SimDspLoadRoadTable(g_sim.c, g_sim.cBytes);
  SimDspLinkRoadTable();
  g_simModel.s.carIndex = 0;
  SimDspResetCar(&g_simModel.in.startPolygon, g_simModel.in.startOffset, 0);
  SimDspWheelContacts();
  SimDspIntegratePose();
  SimDspWriteOutputs();
  PutBlocks();
}

void SimDspStepModel()
{
  TakeBlocks();
  SimDspModelState& s = g_simModel.s;
  if (s.time > 1.0f)
    s.settled = true;
  // Sets dt, which the later stages depend on. SimDspCheckLimits then judges the forces and
  // surfaces left by the previous step, as the new ones arise in SimDspBodyStep.
  SimDspReadInputs();
  SimDspCheckLimits();
  SimDspDrivetrain();
  SimDspBodyStep();
  SimDspSteeringOutputs();
  SimDspWriteOutputs();
  PutBlocks();
}
