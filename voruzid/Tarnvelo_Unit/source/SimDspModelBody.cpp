// SimDspModelBody.cpp -- the vehicle model's body sub-steps: the wheel forces with drag and hold,
// the force and torque sums with gravity, the accelerations, the velocity update with its speed
// cap, and the crash and event checks.
#include <cmath>

#include "voruzid/Tarnvelo_Unit/include/SimDspModel.h"

namespace
{
// Advances the car's motion by one step from the forces at its four wheels. SimDspBodyStep finds
// the contacts, turns them into wheel forces, sums these into net force and torque, derives
// accelerations, moves the pose and last updates the velocities. Vectors are in body axes, and
// each stage leaves its result in the shared state for the next. Results that overflow or are
// undefined are replaced by 0, so one bad value can't spread through later steps.
float Finite(float x)
{
  return std::isfinite(x) ? x : 0.0f;
}
bool AllOn(const SimDspModelState& s, int code)
{
  for (int i = 0; i < 4; i++)
    if (s.surface[i] != code)
      return false;
  return true;
}
} // namespace

void SimDspWheelForces()
{
  SimDspModelState& s = g_simModel.s;
  // On the first step there is no earlier suspension state, so it starts from zero.
  if (s.time <= s.dt)
  {
    for (int i = 0; i < 3; i++)
      s.drag[i] = 0.0f;
    for (int i = 0; i < 4; i++)
    {
      s.wheelForce[i][0] = s.wheelForce[i][1] = s.wheelForce[i][2] = 0.0f;
      s.compression[i] = 0.0f;
    }
  }
  const int roadFlag = AllOn(s, 1) ? 1 : 0;
  SimDspMatrix frame[4];
  float pv[4][3];
  // All four frames and velocities are finished before the suspension runs, because each wheel
  // also needs its partner's.
  for (int i = 0; i < 4; i++)
    SimDspWheelFrame(i < 2 ? s.steerAngle : 0.0f, s.v, s.omega, s.attach[i], &s.body, &s.contact[i],
                     &frame[i], pv[i]);
  for (int i = 0; i < 4; i++)
  {
    // Pairs 0 with 1 and 2 with 3, the wheels the anti-roll term links.
    const int partner = i ^ 1;
    SimDspSuspension(s.torque[i], s.compression[i], s.compression[partner], s.spring[i], s.antiRoll,
                     s.bump[i], s.rebound[i], pv[i], pv[partner], &frame[i], &s.wheel[i],
                     s.wheelForce[i], roadFlag);
  }
  const float vx = s.v[0];
  // With rolling 50, aero 0.02 and vx 100 this gives -(50 + 30 + 200) = -280.
  float x =
      vx > 0.0f ? -(s.rolling + 30.0f + s.aero * vx * vx) : s.rolling - 30.0f + s.aero * vx * vx;
  if (s.surface[2] == 1 && s.surface[3] == 1)
    x -= 10.0f * vx;
  s.drag[0] = Finite(x);
  s.drag[1] = s.drag[2] = 0.0f;
  if (s.hold)
  {
    // Hold replaces the drag with a force of 1500 against the motion. At speed 1 or less the
    // ordinary drag stays, which also avoids dividing by zero.
    const float speed = SimDspLength(s.v);
    if (speed > 1.0f)
      SimDspScale(-1500.0f / speed, s.v, s.drag);
  }
}

void SimDspSumForces()
{
  SimDspModelState& s = g_simModel.s;
  // Changes the stored forces, so SimDspSumTorques must run afterwards to see the same values.
  if (s.rearAverage)
    s.wheelForce[2][0] = s.wheelForce[3][0] = (s.wheelForce[2][0] + s.wheelForce[3][0]) * 0.5f;
  float net[3] = {0, 0, 0};
  for (int i = 0; i < 4; i++)
    SimDspAdd(net, s.wheelForce[i], net);
  // Gravity points along positive world axis 2 and is turned into body axes before it joins the
  // wheel forces.
  const int32_t g[3] = {0, 0, SimDspTrunc32(s.mass * 32.2f)};
  int32_t gb[3];
  SimDspMulMat16T(g, gb, s.body.w);
  for (int i = 0; i < 3; i++)
    s.netForce[i] =
        static_cast<float>(SimDspTrunc32(static_cast<float>(gb[i]) + net[i])) + s.drag[i];
}

void SimDspSumTorques()
{
  SimDspModelState& s = g_simModel.s;
  float sum[3] = {0, 0, 0};
  for (int i = 0; i < 4; i++)
  {
    // Suspension travel shortens the arm along axis 2.
    const float arm[3] = {s.attach[i][0], s.attach[i][1], s.attach[i][2] - s.compression[i]};
    float t[3];
    SimDspCross(arm, s.wheelForce[i], t);
    SimDspAdd(sum, t, sum);
  }
  // A foreign road can give compressions and forces whose products pass the float range.
  for (int i = 0; i < 3; i++)
    s.netTorque[i] = Finite(sum[i]);
}

void SimDspAccelerations()
{
  SimDspModelState& s = g_simModel.s;
  const float invMass = s.mass == 0.0f ? 0.0f : 1.0f / s.mass;
  float wv[3];
  // Velocity is kept in axes that turn with the car, so the turning itself must be subtracted from
  // its rate of change.
  SimDspCross(s.omega, s.v, wv);
  for (int i = 0; i < 3; i++)
  {
    s.linAcc[i] = Finite(s.netForce[i] * invMass - wv[i]);
    s.angAcc[i] = s.inertia[i] == 0.0f ? 0.0f : Finite(s.netTorque[i] / s.inertia[i]);
  }
}

void SimDspLinearUpdate()
{
  SimDspModelState& s = g_simModel.s;
  for (int i = 0; i < 3; i++)
    s.v[i] = Finite(s.v[i] + s.linAcc[i] * s.dt);
  // Squares are summed in double, as large finite floats would overflow when squared.
  const double speed =
      std::sqrt(static_cast<double>(s.v[0]) * s.v[0] + static_cast<double>(s.v[1]) * s.v[1] +
                static_cast<double>(s.v[2]) * s.v[2]);
  if (speed > 1000.0)
    SimDspScale(static_cast<float>(1000.0 / speed), s.v, s.v);
  for (int i = 0; i < 3; i++)
    s.omega[i] = Finite(s.omega[i] + s.angAcc[i] * s.dt);
}

void SimDspCheckLimits()
{
  SimDspModelState& s = g_simModel.s;
  if (!s.settled)
    return;
  const float vs = s.v[0] + s.v[1] + s.v[2];
  if (vs > 300.0f || vs < -300.0f)
    s.crash = true;
  // The smoothing weight follows the step length: 0.004 s gives 0.2, and 0.01 s or more gives 0.5.
  auto k = static_cast<float>(static_cast<double>(s.dt) * 50.0);
  if (k > 0.5f)
    k = 0.5f;
  const double kd = k;
  const float net = s.netForce[0] + s.netForce[1] + s.netForce[2];
  s.forceMeasure =
      Finite(static_cast<float>(s.forceMeasure * (1.0 - kd) + static_cast<double>(net) * kd));
  const auto limit = static_cast<float>(s.overloadLimit);
  if (s.forceMeasure > limit || s.forceMeasure < -limit)
  {
    s.forceMeasure = 0.0f;
    s.crash = true;
  }
  // A gap between the fast average and the one at a quarter of its rate marks a sudden jolt.
  const float d = s.forceMeasure - s.slowForceMeasure;
  if (d > 20000.0f || d < -20000.0f)
    s.event = true;
  s.slowForceMeasure = Finite(static_cast<float>(s.slowForceMeasure * (1.0 - 0.25 * kd) +
                                                 static_cast<double>(s.forceMeasure) * 0.25 * kd));
  if (static_cast<double>(s.omega[2]) > 10.0 || static_cast<double>(s.omega[2]) < -10.0)
    s.crash = true;
  if (AllOn(s, 7))
    s.crash = true;
  const float up[3] = {s.body.f[2], s.body.f[5], s.body.f[8]};
  float local[3];
  SimDspMulMatT(up, local, s.contact[0].f);
  bool code6 = false;
  for (int i = 0; i < 4; i++)
    code6 = code6 || s.surface[i] == 6;
  // The car's up axis is more than 135 degrees from that of the first wheel's contact: it lies on
  // its roof. One wheel on surface 6 suspends the test.
  if (static_cast<double>(local[2]) < -0.7071 && !code6)
    s.crash = true;
  if (s.crash)
    return;
  // The first wheel found on surface 5 handles the collision for the whole car.
  for (int i = 0; i < 4; i++)
    if (s.surface[i] == 5)
    {
      SimDspWallCollision(s.road[i]);
      return;
    }
}

void SimDspComputeForces()
{
  SimDspWheelForces();
  SimDspSumForces();
}

void SimDspBodyStep()
{
  SimDspWheelContacts();
  SimDspComputeForces();
  SimDspSumTorques();
  SimDspAccelerations();
  SimDspIntegratePose();
  SimDspLinearUpdate();
}
