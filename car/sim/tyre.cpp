// tyre.cpp -- wheel axes, suspension and tyre forces.
#include "car/sim/tyre.h"

#include <cmath>

// Scales a rear wheel's longitudinal force in car_WheelForce: the row is driveLevel (0 to 8), the
// column tuneChoice (0 to 2). The columns of a row are equal, so only the row changes the force.
const float g_driveForceScale[9][3] = {
    {1.0f, 1.0f, 1.0f},    {1.0f, 1.0f, 1.0f},    {1.0f, 1.0f, 1.0f},
    {1.03f, 1.03f, 1.03f}, {1.06f, 1.06f, 1.06f}, {1.1f, 1.1f, 1.1f},
    {1.13f, 1.13f, 1.13f}, {1.16f, 1.16f, 1.16f}, {1.2f, 1.2f, 1.2f}};
// The row is gearboxChoice and the column is gear + 1, so gear must lie between -1 and 4; gear 0
// reads the 0 in column 1.
const float g_gearTractionScale[8][6] = {{1, 0, 1, 1, 1, 1},           {1, 0, 1, 1, 1, 1},
                                         {1.2f, 0, 1.1f, 1.05f, 1, 1}, {1.2f, 0, 1.1f, 1.05f, 1, 1},
                                         {0.9f, 0, 0.9f, 0.95f, 1, 1}, {0.9f, 0, 0.9f, 0.95f, 1, 1},
                                         {1.5f, 0, 1.5f, 1.2f, 1, 1},  {1.5f, 0, 1.5f, 1.2f, 1, 1}};
uint8_t g_handlingOption = 0;

namespace
{
// At the friction circle's edge the drive force leaves no lateral grip; the curve's
// coefficients divide by what is left.
constexpr float MIN_FRICTION = 1e-6f;

Vec3 Cross(const Vec3& a, const Vec3& b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The pointer aliases the matrix, so writing through it sets the row. This relies on Vec3 being
// three packed floats.
Vec3* Row(Matrix33* m, int i)
{
  return reinterpret_cast<Vec3*>(&m->m[3 * i]);
}

const Vec3* Row(const Matrix33* m, int i)
{
  return reinterpret_cast<const Vec3*>(&m->m[3 * i]);
}

// Spin under the torque left after the road's; inverse inertia multiplies, so a wheel without
// one keeps its spin.
void Spin(const CarState* car, CarWheel* w, float torque)
{
  w->spin += car->tickLength * (torque - w->roadTorque) * w->invSpinInertia;
}

// A carcass without stiffness holds no deflection for a force.
float Deflection(float force, float stiffness)
{
  return stiffness != 0 ? force / stiffness : 0.0f;
}

// Sliding: the whole grip limit against the slip velocity.
void Slide(const Vec3& v, const CarWheel* w, float grip, float* fx, float* fy)
{
  const float u = v.z - w->spin * w->radius;
  const float n = std::sqrt(u * u + v.x * v.x);
  *fx = n == 0 ? grip : -grip * u / n;
  *fy = n == 0 ? 0.0f : -grip * v.x / n;
}
} // namespace

void car_WheelFrame(const Vec3* velocity, const Vec3* angularVelocity, const Vec3* wheelPosition,
                    const Matrix33* orientation, const Matrix33* groundFrame,
                    Matrix33* wheelFrameOut, Vec3* wheelVelocityOut, float steerAngle)
{
  const Vec3 turn = Cross(*wheelPosition, *angularVelocity);
  const Vec3 p = {velocity->x + turn.x, velocity->y + turn.y, velocity->z + turn.z};
  math_MatMulVec(Row(groundFrame, 1), Row(wheelFrameOut, 1), orientation);
  // Positive steering swings the forward axis towards +x: on level ground (cos, 0, -sin) crossed
  // with (0, 1, 0) gives (sin, 0, cos). Row 1 must be filled before row 2, and row 2 before row 0,
  // since each product reads the row before it.
  const Vec3 side = {std::cos(steerAngle), 0.0f, -std::sin(steerAngle)};
  *Row(wheelFrameOut, 2) = Cross(side, *Row(wheelFrameOut, 1));
  *Row(wheelFrameOut, 0) = Cross(*Row(wheelFrameOut, 1), *Row(wheelFrameOut, 2));
  math_MatMulVec(&p, wheelVelocityOut, wheelFrameOut);
}

// Settles the spin against rolling speed first, then shares the grip between drive and side force.
// The regime adds up the path taken: 117 is a wheel caught from above (10), under the slip limit
// with slip not negative (7), on the relaxing carcass (100).
void car_TyreForce(CarState* car, const Vec3* wheelVelocity, CarWheel* w, float* lateralOut,
                   float* longitudinalOut, float load, float torque)
{
  const Vec3 v = *wheelVelocity;
  const float dt = car->tickLength, inv = w->invSpinInertia, r = w->radius;
  w->regime = 0;
  // m r T / (m r + I), written with 1 / I.
  const float mr = car->mass * r;
  const float tg = mr * torque * inv / (mr * inv + 1.0f);
  if (load <= 0)
  {
    *lateralOut = *longitudinalOut = 0;
    w->regime += 3;
    w->spin += dt * torque * inv;
    if (car->brakeInput > 0)
    {
      // Braking in the air stops at 0, so it can't drive the wheel backwards.
      w->spin -= dt * 1000.0f * car->brakeInput * inv;
      if (w->spin < 0)
        w->spin = 0;
    }
    return;
  }
  const float grip = w->friction * load, tmax = grip * r, rolling = v.z / r;
  if (w->spin > rolling)
  {
    // The road pulls with its whole grip torque for one tick. A wheel still too fast slides; one
    // that crossed rolling speed is pinned to it, or it would swing from side to side tick after
    // tick.
    w->roadTorque = tmax;
    Spin(car, w, torque);
    if (w->spin > rolling)
    {
      Slide(v, w, grip, longitudinalOut, lateralOut);
      w->regime = 20;
      return;
    }
    w->regime = 10;
    w->spin = rolling;
  }
  else if (w->spin < rolling)
  {
    w->roadTorque = -tmax;
    // Hard braking at speed scales the gap to rolling by the steering angle: rolling 40, spin 20
    // and angle 0.3 give 34. Straight wheels get rolling speed itself, so they go on to the grip
    // model.
    if (car->brakeInput > 0.8f && rolling > 5.0f)
      w->spin = static_cast<float>(double{rolling} - (double{rolling} - double{w->spin}) *
                                                         std::fabs(double{car->steerAngle}));
    else
      Spin(car, w, torque);
    if (w->spin < rolling)
    {
      const float u = v.z - w->spin * r;
      // Above speed 20 the side force is divided by the ground speed plus 2 instead of the slip
      // speed. With v.x 3, v.z 40 and u 10 that leaves 0.07 of the grip instead of 0.29.
      const float n = std::sqrt(u * u + v.x * v.x);
      if (n == 0)
      {
        *longitudinalOut = -grip;
        *lateralOut = 0;
      }
      else
      {
        *longitudinalOut = -grip * u / n;
        *lateralOut = car->speed > 20.0f ? -grip * v.x / (2.0f + std::sqrt(v.z * v.z + v.x * v.x))
                                         : -grip * v.x / n;
      }
      w->regime = 40;
      return;
    }
    w->spin = rolling;
    w->regime = 30;
  }

  w->roadTorque = 0;
  float mu = w->friction, a = w->cubicA, b = w->cubicB, limit = w->slipLimit, fx = 0;
  const float k = w->loadStiffness;
  if (tg >= tmax && tg != 0)
  {
    *longitudinalOut = grip;
    *lateralOut = 0;
    w->regime += 4;
    w->roadTorque = tmax;
    Spin(car, w, torque);
    return;
  }
  if (tg <= -tmax && tg != 0)
  {
    *longitudinalOut = -grip;
    *lateralOut = 0;
    w->regime += 5;
    w->roadTorque = -tmax;
    Spin(car, w, torque);
    return;
  }
  if (tg != 0)
  {
    fx = tg / r;
    const float x = fx / load;
    // Friction circle: friction 1 with 0.6 spent on drive leaves 0.8 for the side. The curve is
    // rebuilt so that it reaches mu with zero slope at the limit: k 12 and mu 0.8 give a 60, b 100
    // and limit 0.2, where 2.4 - 2.4 + 0.8 = 0.8.
    mu = std::fmax(std::sqrt(std::fmax(w->friction * w->friction - x * x, 0.0f)), MIN_FRICTION);
    a = k * k / (3.0f * mu);
    b = k * k * k / (27.0f * mu * mu);
    limit = 3.0f * mu / k;
  }
  *longitudinalOut = fx;

  const float fmax = mu * load;
  const float roll = std::fabs(v.z);
  const float s = v.z != 0 ? v.x / std::fmin(roll, 400.0f) : v.x;
  const float kc = w->carcassStiffness, dc = w->carcassDamping;
  if (s >= limit || s <= -limit)
  {
    const bool positive = s >= limit;
    const float e = -v.x;
    w->deflection += e * dt;
    float fy = kc * w->deflection + dc * e;
    if (positive ? fy < -fmax : fy > fmax)
    {
      fy = positive ? -fmax : fmax;
      // The deflection is taken back from the clamped force; otherwise it would keep winding up
      // while the tyre slides and release late.
      w->deflection = Deflection(fy, kc);
    }
    *lateralOut = fy;
    w->regime += positive ? 6 : 8;
    w->roadTorque = fx * r;
    Spin(car, w, torque);
    return;
  }
  w->regime += s >= 0 ? 7 : 9;
  // Force per unit of slip on the steady curve. Up to speed 400, the relaxing deflection settles
  // where kc times it equals -g * s, so both branches below agree in the end.
  const float g = load * (k - a * std::fabs(s) + b * s * s);
  // A secant stiffness of 0 gives no relaxation rate: the steady curve holds there.
  const float rate = g != 0 ? std::fabs(v.z * kc / g) : 0.0f;
  // The explicit step is used only while it is short against the relaxation: at a tick of 1/60 s a
  // rate of 20 gives 0.33 and relaxes, a rate of 40 gives 0.67 and takes the steady curve.
  if (g != 0 && rate * dt < 0.5f)
  {
    const float e = -rate * w->deflection - v.x;
    w->deflection += e * dt;
    *lateralOut = kc * w->deflection + dc * e;
    w->regime += 100;
  }
  else
  {
    *lateralOut = -load * (k * s - a * s * std::fabs(s) + b * s * s * s);
    w->deflection = Deflection(*lateralOut, kc);
    w->regime += 200;
  }
}

void car_WheelForce(CarState* car, const Vec3* wheelVelocity, const Matrix33* wheelFrame,
                    CarWheel* wheel, Vec3* forceOut, int rearLoose, float brakeTorque,
                    float compression, float otherCompression, float springRate, float antiRollRate,
                    float bumpDamping, float reboundDamping)
{
  const float c = compression, v = wheelVelocity->y;
  const float roll = c > 0 && otherCompression > 0 ? antiRollRate * (c - otherCompression) : 0.0f;
  const float damping = v < 0 ? bumpDamping : reboundDamping;
  float spring = c > 0 ? roll + c * springRate - damping * v : 0.0f;
  const float q = car->tickRate;
  // The factor turns positive only above a tick rate of about 368. Below that a pressed spring
  // comes out negative and is cut to 0.
  spring = spring * q * (0.000047744f * q - 0.017552f);
  float load = 0;
  if (spring < 0)
    spring = 0;
  else
    load = std::fmin(spring, car->weight);
  // The load for grip is capped at the car's weight, while the uncapped spring force still pushes
  // the body.
  float fy = 0, fx = 0;
  car_TyreForce(car, wheelVelocity, wheel, &fy, &fx, load, brakeTorque);
  // The wheel must be an element of car->wheels, because its index decides whether the rear
  // factors apply.
  if (wheel - car->wheels >= 2)
  {
    const CarHandlingRow& tune = *car->tuneParams;
    fx *= g_driveForceScale[car->driveLevel][car->tuneChoice];
    const double g = g_gearTractionScale[car->gearboxChoice][car->gear + 1];
    // Steering fades the gear's factor towards 1: a factor of 1.5 stays 1.5 with the wheel
    // straight, is 1.25 at half steering and 1 at full.
    fx *= static_cast<float>(1.0 + (g - 1.0) * (1.0 - std::fabs(double{car->steerInput})));
    fx *= tune.driveFactor;
    fy *= car->rearGrip * (1.0f - 0.1f * tune.lateralGripLoss);
    if (rearLoose)
      fy *= g_handlingOption == 2 ? 0.7f : 0.9f + 0.1f * car->rearLooseGripTune;
  }
  const Vec3 local = {fy, spring, fx};
  math_MatTMulVec(&local, forceOut, wheelFrame);
  wheel->lateralForce = fy;
  wheel->longitudinalForce = fx;
}
