// SimDspModelWheel.cpp -- the vehicle model's wheels: the wheel frame (steering and road slope),
// the suspension with its half-step prediction and anti-roll, the slip and the tyre forces with
// the locked/spinning friction circle, the load-limited drive force, the cubic lateral curve and
// the tyre deflection state.
//
// Zero loads, stiffnesses, radii or inertias in a car record (or from the road) would divide by
// zero or take square roots of negatives; each such term gives 0 instead, and a value that is not
// finite never reaches a wheel's state or its force.
#include <cmath>
#include <cstring>

#include "voruzid/Tarnvelo_Unit/include/SimDspModel.h"

namespace
{
float Finite(float x)
{
  return std::isfinite(x) ? x : 0.0f;
}
float Div(float a, float b)
{
  return b == 0.0f ? 0.0f : Finite(a / b);
}

// The stored or load-reduced curve: saturation slip S and the coefficients b and e.
struct Curve
{
  float mu, S, b, e;
};
Curve CurveFor(float mu, float a)
{
  if (!(mu > 0.0f) || !(a > 0.0f))
    return {mu > 0.0f ? mu : 0.0f, 0.0f, 0.0f, 0.0f}; // fully saturated: only the deflection force
  return {mu, 3.0f * mu / a, a * a / (3.0f * mu), a * a * a / (27.0f * mu * mu)};
}

void Spin(SimDspWheel* w, float torque, float dt)
{
  w->spin = Finite(w->spin + torque * w->spinFactor * dt);
}

// Sliding along the slip direction d = u.x - w r, u.y.
void Slide(float fmax, float ux, float uy, const SimDspWheel* w, float lockedFx, float* Fy,
           float* Fx)
{
  const float d = ux - w->spin * w->radius;
  const float L = SimDspSqrt(d * d + uy * uy);
  if (L == 0.0f)
  {
    *Fx = lockedFx;
    *Fy = 0.0f;
    return;
  }
  *Fx = Finite(-fmax * d / L);
  *Fy = Finite(-fmax * uy / L);
}
} // namespace

void SimDspTyreConstants(SimDspWheel* w)
{
  const float C = w->cornering, mu = w->friction, Ns = w->staticLoad;
  if (C > 0.0f && mu > 0.0f && Ns > 0.0f)
  {
    w->saturation = 3.0f * mu * Ns / C;
    w->stiffnessA = C / Ns;
    w->b = w->stiffnessA * w->stiffnessA / (3.0f * mu);
    w->e = w->stiffnessA * w->stiffnessA * w->stiffnessA / (27.0f * mu * mu);
  }
  else
    w->saturation = w->stiffnessA = w->b = w->e = 0.0f;
  w->deflection = 0.0f;
}

void SimDspWheelFrame(float steer, const float v[3], const float omega[3], const float attach[3],
                      const SimDspMatrix* body, const SimDspMatrix* contact,
                      SimDspMatrix* wheelFrame, float pointVelocity[3])
{
  float u[3];
  SimDspCross(omega, attach, u);
  SimDspAdd(u, v, u);

  SimDspMatrix R = g_simDspIdentity;
  if (steer != 0.0f)
  {
    const int32_t A = SimDspTrunc32(static_cast<double>(steer) * 10430.378349108529);
    const auto s = static_cast<int16_t>(SimDspSin16(A));
    const auto c = static_cast<int16_t>(SimDspCos16(A));
    const int16_t w[9] = {c, static_cast<int16_t>(-s), 0, s, c, 0, 0, 0, 16384};
    std::memcpy(R.w, w, sizeof w);
  }
  const int16_t n[3] = {contact->w[2], contact->w[5], contact->w[8]};
  int16_t nb[3];
  SimDspMulMat16x16T(n, nb, body->w);
  int16_t cx = nb[0], cz = nb[2];
  SimDspNormalise2D16(&cx, &cz);
  // A normal with no part in the x-z plane gives no slope; rotating by (0, 0) would zero the
  // frame's x and z columns and with them every force of the wheel.
  if (cx != 0 || cz != 0)
    SimDspRotateColumns16(cx, cz, R.w);
  SimDspMatrixToFloat(&R);
  *wheelFrame = R;
  SimDspMulMatT(u, pointVelocity, R.f);
}

float SimDspSlip(const float u[3])
{
  const float ux = u[0], uy = u[1];
  if (ux > 0.0f)
    return ux < 400.0f ? uy / ux : uy * 0.0025f;
  if (ux < 0.0f)
    return ux > -400.0f ? -uy / ux : uy * 0.0025f;
  return uy;
}

void SimDspTyreForce(float N, float T, const float u[3], SimDspWheel* w, float* Fy, float* Fx)
{
  const SimDspModelState& st = g_simModel.s;
  const float dt = st.dt, m = st.mass, r = w->radius, J = w->spinFactor;
  const float ux = u[0], uy = u[1];
  const float fmax = w->friction * N;
  const float wv = Div(ux, r);
  const float Fd = J == 0.0f ? 0.0f : Div(m * r * T, m * r + 1.0f / J);
  *Fx = *Fy = 0.0f;

  if (wv < w->spin)
  {
    w->frictionTorque = Finite(fmax * r);
    Spin(w, T - fmax * r, dt);
    if (wv < w->spin)
      return Slide(fmax, ux, uy, w, fmax, Fy, Fx);
    w->spin = wv;
  }
  else if (w->spin < wv)
  {
    w->frictionTorque = Finite(-fmax * r);
    Spin(w, T + fmax * r, dt);
    if (w->spin < wv)
      return Slide(fmax, ux, uy, w, -fmax, Fy, Fx);
    w->spin = wv;
  }

  w->frictionTorque = 0.0f;
  if (!(N > 0.0f))
  {
    Spin(w, T, dt);
    return;
  }
  Curve k{w->friction, w->saturation, w->b, w->e};
  float fx = 0.0f;
  if (Fd != 0.0f)
  {
    if (Fd >= fmax * r || Fd <= -fmax * r)
    {
      const float f = Fd > 0.0f ? fmax : -fmax;
      *Fx = Finite(f);
      w->frictionTorque = Finite(f * r);
      Spin(w, T - f * r, dt);
      return;
    }
    fx = Div(Fd, r);
    const float q = fx / N;
    const float mu2 = w->friction * w->friction - q * q;
    k = CurveFor(mu2 > 0.0f ? SimDspSqrt(mu2) : 0.0f, w->stiffnessA);
  }
  *Fx = Finite(fx);

  const float s = SimDspSlip(u);
  const float limit = k.mu * N;
  float fy;
  if (s >= k.S || s <= -k.S)
  {
    w->deflection = Finite(w->deflection - uy * dt);
    fy = w->latStiffness * w->deflection - w->latDamping * uy;
    if (s >= k.S && fy < -limit)
    {
      fy = -limit;
      w->deflection = Div(-limit, w->latStiffness);
    }
    else if (s < k.S && fy > limit)
    {
      fy = limit;
      w->deflection = Div(limit, w->latStiffness);
    }
    w->frictionTorque = Finite(fx * r);
    Spin(w, T - fx * r, dt);
  }
  else
  {
    const float a = w->stiffnessA;
    const float D = s >= 0.0f ? a - k.b * s + k.e * s * s : a + k.b * s + k.e * s * s;
    const float K = std::fabs(Div(ux * w->latStiffness, N * D));
    if (K * dt < 0.5f)
    {
      const float g = -K * w->deflection - uy;
      w->deflection = Finite(w->deflection + g * dt);
      fy = w->latStiffness * w->deflection + w->latDamping * g;
    }
    else
    {
      fy = s >= 0.0f ? -(a * s - k.b * s * s + k.e * s * s * s) * N
                     : -(a * s + k.b * s * s + k.e * s * s * s) * N;
      w->deflection = Div(fy, w->latStiffness);
    }
  }
  *Fy = Finite(fy);
}

void SimDspSuspension(float torque, float x, float xPartner, float k, float kRoll, float cBump,
                      float cRebound, const float pointVelocity[3], const float partnerVelocity[3],
                      const SimDspMatrix* wheelFrame, SimDspWheel* w, float forceOut[3],
                      int roadFlag)
{
  const SimDspModelState& st = g_simModel.s;
  const float dt = st.dt;
  const float C = roadFlag ? 0.8f * w->cornering0 : w->cornering0;
  if (C != w->cornering)
  {
    w->cornering = C;
    w->friction = roadFlag ? 0.8f * w->friction0 : w->friction0;
    SimDspTyreConstants(w);
  }
  const float vz = pointVelocity[2];
  const float xh = x + vz * dt * 0.5f;
  const float xph = xPartner + partnerVelocity[2] * dt * 0.5f;
  const float antiRoll = xph > 0.0f ? (xh - xph) * kRoll : 0.0f;
  const float c = vz > 0.0f ? cBump : cRebound;
  float Fz = 0.0f;
  if (xh > 1.5f)
    Fz = antiRoll + 2.0f * ((xh + vz * dt * 0.5f) * k + c * vz);
  else if (xh > 0.0f)
    Fz = antiRoll + xh * k + c * vz;
  Fz = Finite(Fz);
  float N = -Fz;
  if (N > st.weight)
    N = st.weight;
  else if (N < 0.0f)
    N = Fz = 0.0f;

  float Fy, Fx;
  SimDspTyreForce(N, torque, pointVelocity, w, &Fy, &Fx);
  if (std::fabs(Fy) > 4.0f * std::fabs(Fz))
    Fy = 0.0f; // dropped, not clipped

  const float F[3] = {Fx, Fy, Fz};
  SimDspMulMat(F, forceOut, wheelFrame->f);
  for (int i = 0; i < 3; i++)
    forceOut[i] = Finite(forceOut[i]);
  w->grip = Fz < -100.0f ? Div(SimDspSqrt(Fy * Fy + Fx * Fx), -forceOut[2] * w->friction) : 0.0f;
}
