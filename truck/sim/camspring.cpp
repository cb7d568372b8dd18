// camspring.cpp -- the race camera's motion (racecam.h): the eye from the lagging tether, the
// orbit, the push-out from the world and the spring; the look-at point's weighted mean.
#include <cmath>

#include "engine/math.h"
#include "engine/mtx3.h"
#include "truck/engine/math.h"
#include "truck/engine/gfx.h"
#include "truck/engine/orient.h"
#include "truck/engine/path.h"
#include "truck/engine/worldcoll.h"
#include "truck/sim/physics.h"
#include "truck/sim/racecam.h"
#include "truck/sim/racer.h"

namespace
{
RacecamModule& S = racecam_State;

float Length(const float* v)
{
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The whole 16-bit angle of a float angle: as a 32-bit integer, its low 16 bits.
float WholeAngle(float a)
{
  // Going through a signed integer lets negative angles wrap: -1.5 becomes -1 and then 65535.
  // Converting a negative float straight to unsigned is undefined.
  return static_cast<float>(static_cast<uint32_t>(static_cast<int64_t>(a)) & 0xFFFFu);
}

// e = goal - value, the short way round the turn.
float AngleError(float goal, float value)
{
  // Expects both angles within one turn, since at most one turn is added. For goal 1000 and value
  // 65000 the plain difference is -64000, and the result is 1536.
  float e = goal - value;
  if (std::fabs(e) > 32768.0f)
    e = goal < value ? goal + 65536.0f - value : goal - (65536.0f + value);
  return e;
}

float Angle(const float* dir)
{
  return static_cast<float>(math_Atan2(dir[1], -dir[0]));
}

const CamSpringParams& Params()
{
  return S.springs[S.truckView & 3];
}
} // namespace

// Works in a fixed order: tether point, lag, yaw and elevation, orbit, collision, spring. It
// leaves S.tether and S.pull behind for racecam_ComputeTarget.
void racecam_ComputeEye(RaceCamera* c, float* eyeOut)
{
  const RacerRecord* racer = c->racer.get();
  const Orient& o = racer->truck->orient;
  const PhysTruck& t = *racer->physics;
  float local[3], T[3];
  for (int i = 0; i < 3; ++i)
    local[i] = c->localTether[i] * S.offsetScale;
  orient_LocalToWorld(T, local, &o);
  // The driver view takes its height without the truck's rotation, so pitch and roll do not bob
  // the eye.
  if (S.driverView)
    T[1] = o.pos[1] + c->localTether[1] * S.offsetScale;
  float d[3] = {T[0] - S.tether[0], T[1] - S.tether[1], T[2] - S.tether[2]};
  const float dist = Length(d);
  // Beyond 5 units the step closes the gap to exactly 5: a distance of 15 gives a step of 10. At 5
  // or less the stored step is not refreshed.
  if (dist > 5.0f)
    for (int i = 0; i < 3; ++i)
      S.tetherStep[i] = (dist - 5.0f) * d[i] / dist;
  for (int i = 0; i < 3; ++i)
    S.tether[i] += S.tetherStep[i];
  // View 0 has no lag. It still writes the tether, so a switch to another view starts from the
  // present point.
  for (int i = 0; i < 3; ++i)
    if (S.truckView != 0)
      T[i] = S.tether[i];
    else
      S.tether[i] = T[i];
  float g = 65535.0f - (c->angle + Angle(t.heading));
  if (t.flags & 0x3400u)
  {
    if (S.swing < 1.0f)
      S.swing = 1.0f;
  }
  else if (S.swing > 0.0f)
    S.swing = std::fmax(S.swing - 1.5f * gameloop_Clock.frameSeconds, 0.0f);
  if (S.swing != 0.0f)
  {
    // The difference between the path's yaw and the heading's yaw, folded to half a turn so the
    // camera swings the short way. It is weighted by swing squared: at 1 the camera follows the
    // path fully, at 0.5 by a quarter.
    float e = 65536.0f - (c->angle + Angle(t.pathDir)) - g;
    if (e > 32768.0f)
      e -= 65536.0f;
    else if (e < -32768.0f)
      e += 65536.0f;
    g += e * S.swing * S.swing;
  }
  c->workingYaw = WholeAngle(c->workingYaw + AngleError(g, c->workingYaw) * c->angleInterp);
  // c->height serves as an angle here, the goal of the elevation.
  c->workingElevation =
      WholeAngle(c->workingElevation + AngleError(c->height, c->workingElevation) * c->angleInterp);
  c->workingLength = c->tetherLength;
  const int32_t y = static_cast<int32_t>(c->workingYaw);
  const int32_t v = static_cast<int32_t>(c->workingElevation);
  const float L = c->workingLength;
  // Elevation is measured from straight up: 0 puts the eye L above the tether point, and a quarter
  // turn, 16384, puts it level with it.
  float eye[3] = {T[0] + L * math_Sin(v) * math_Cos(y), T[1] + L * math_Cos(v),
                  T[2] + L * math_Sin(v) * math_Sin(y)};
  // A countdown of 3 skips three collision checks; after that each call checks.
  if (S.countdown-- <= 0)
    racecam_CheckCollision(eye);
  S.pullIn = std::fmin(std::fmax(S.pullIn, 0.0f), 1.0f);
  // The last argument is the share of the gap closed directly. At 1, in the driver view or with no
  // pull-in, the eye lands on its goal; a pull-in of 0.3 leaves 0.7 direct and the rest to the
  // spring.
  camspring_Step(&S.spring, eye, S.driverView ? 1.0f : 1.0f - S.pullIn);
  for (int i = 0; i < 3; ++i)
    eyeOut[i] = S.lastEye[i] = S.spring.position[i];
}

void racecam_AverageLookahead(const RaceCamera* c, float* out)
{
  const auto& f = S.filters[c->lookaheadFilter & 3];
  out[0] = out[1] = out[2] = 0.0f;
  for (int i = 0; i < f.frames; ++i)
    for (int k = 0; k < 3; ++k)
      out[k] += S.lookahead[i][k];
  // The sum becomes a mean only if inverse is 1 / frames.
  for (int k = 0; k < 3; ++k)
    out[k] *= f.inverse;
}

// Blends three points by weight: one offset from the truck, one further along the path and one
// along the velocity.
void racecam_ComputeTarget(RaceCamera* c, float* out)
{
  const RacerRecord* racer = c->racer.get();
  const Orient& o = racer->truck->orient;
  const PhysTruck& t = *racer->physics;
  const float* pos = o.pos;
  const float* forward = &o.rot[6];
  out[0] = out[1] = out[2] = 0.0f;
  if (S.pathSector == nullptr)
    S.pathSector = path_GetFirstSector(0);
  else
  {
    const float p2[2] = {pos[0], pos[2]};
    PathSector* found = nullptr;
    // The search starts from the last sector. If it finds none, this call goes without the path
    // point and the next starts again from the first sector.
    path_FindSector(&found, p2, S.pathSector, 0);
    S.pathSector = found;
  }
  const bool ahead = S.pathSector != nullptr && !(S.pathSector->farEdge->flags & 1u);
  // The small term avoids dividing by zero when the weights are zero. The path point's weight
  // counts only when it is used, so the rest still add up to one: local 2, path 1 and velocity 1
  // give 0.5, 0.25, 0.25, or 2/3 and 1/3 without the path.
  float W = c->localOffsetWeight + c->velocityLookaheadWeight + 1e-7f;
  if (ahead)
    W += c->lookaheadPointWeight;
  const float wLocal = c->localOffsetWeight / W, wAhead = c->lookaheadPointWeight / W,
              wVelocity = c->velocityLookaheadWeight / W;
  // Despite its name the ring holds ground normals, one for each of the last 16 calls. N is their
  // mean upward part, 1 on level ground.
  for (int i = 0; i < 3; ++i)
    S.yawRing[S.yawIndex & 15][i] = t.groundNormal[i];
  ++S.yawIndex;
  float meanY = 0.0f;
  for (const auto& e : S.yawRing)
    meanY += e[1];
  const float N = std::fabs(meanY / 16.0f);
  float off[3];
  if (!S.driverView)
  {
    const float along = 1.0f - std::fabs(forward[1]);
    for (int i = 0; i < 3; ++i)
      off[i] = c->localOffset[i] * along;
    const float spd = Length(t.body.LinearVelocity_WS) / t.topSpeed;
    const float flat = 1.0f - N * N;
    // Sloping ground moves the look-at point forward. At N = 1 the gain is 0; at 0.95 the first
    // factor already reaches its cap of 5. Nose down, a fifth of the gain remains. The push drains
    // fastest at speed on level ground.
    float f = std::fmin(flat * flat * 650.0f, 5.0f) * (1.0f + spd);
    if (forward[1] < 0.0f)
      f *= 0.2f;
    S.forwardPush = std::fmin(S.forwardPush + f, 200.0f);
    off[2] += S.forwardPush;
    S.forwardPush = std::fmax(S.forwardPush - 2.0f * spd * N * N * N, 0.0f);
  }
  else
    for (int i = 0; i < 3; ++i)
      off[i] = c->localOffset[i];
  for (float& v : off)
    v *= S.offsetScale;
  float Q[3];
  orient_LocalToWorld(Q, off, &o);
  Q[0] += forward[0] * S.pull * S.offsetScale;
  Q[2] += forward[2] * S.pull * S.offsetScale;
  out[0] += Q[0] * wLocal;
  out[2] += Q[2] * wLocal;
  if (!S.driverView)
  {
    out[1] += S.tether[1] * wLocal;
    // Zero marks the offset as not started, so the next driver view begins at its own offset
    // instead of easing from an old one.
    S.verticalOffset = 0.0f;
  }
  else
  {
    if (S.verticalOffset == 0.0f)
      S.verticalOffset = off[1];
    else
    {
      float r[3];
      mtx3_MulVec(r, t.groundFrame, off);
      // The offset eases more slowly in the air: from 10 towards 20 it reaches 11 on the ground
      // but 10.3 in flight.
      S.verticalOffset = t.airTicks == 0 ? 0.9f * S.verticalOffset + 0.1f * r[1]
                                         : 0.97f * S.verticalOffset + 0.03f * r[1];
    }
    out[1] += (pos[1] + S.verticalOffset) * wLocal;
  }
  const float s = t.speedFraction;
  if (ahead && c->lookaheadPointWeight != 0.0f)
  {
    const float a = pathsector_GetFraction(S.pathSector, pos[0], pos[2]);
    // Speed and alignment with the path both count squared: a distance of 1600 at s = 0.5 and k =
    // 0.5 becomes 100. Squaring loses the sign, so it is put back for a truck heading against the
    // path.
    float D = c->lookaheadDist * s * s;
    const float* cd = t.sectorDir;
    const float cl = std::sqrt(cd[0] * cd[0] + cd[1] * cd[1]);
    const float k = cl > 0.0f ? (cd[0] * t.heading[0] + cd[1] * t.heading[1]) / cl : 0.0f;
    D *= k * k;
    if (k < 0.0f)
      D = -D;
    const float l = pathsector_GetLateralFraction(S.pathSector, pos[0], pos[2]);
    // The sector is passed by address, so a copy keeps S.pathSector on the truck's own sector.
    PathSector* copy = S.pathSector;
    float G[3] = {};
    path_GetPointAhead(G, &copy, a, D, l);
    const auto& f = S.filters[c->lookaheadFilter & 3];
    float* e = S.lookahead[gameloop_Clock.frameCounter & f.mask];
    // Stored relative to the truck, so averaging over frames smooths the path point without making
    // it trail behind the truck.
    e[0] = G[0] - pos[0], e[1] = 0.0f, e[2] = G[2] - pos[2];
    float m[3];
    racecam_AverageLookahead(c, m);
    out[0] += (pos[0] + m[0]) * wAhead;
    out[1] += S.tether[1] * wAhead;
    out[2] += (pos[2] + m[2]) * wAhead;
  }
  const float reach = 1.0f + c->velocityLookaheadDist * s;
  out[0] += (pos[0] + t.velocityDir[0] * reach) * wVelocity;
  out[2] += (pos[2] + t.velocityDir[1] * reach) * wVelocity;
  out[1] += S.tether[1] * wVelocity;
}

// Moves the eye in place. Once past the early return, both outcomes reach the end, where the
// shared class limit and filter are reset for other sweeps.
void racecam_CheckCollision(float* eye)
{
  if (!S.collision)
    return;
  const CamSpringParams& R = Params();
  const float m[3] = {eye[0] - S.lastEye[0], eye[1] - S.lastEye[1], eye[2] - S.lastEye[2]};
  worldcoll_SetMaxClass(41);
  worldcoll_SetClassFilter(S.surfaceFilter, 40);
  worldcoll_ClearHits();
  const bool hit = worldcoll_SweepSphere(eye, m, nullptr, 20.0f);
  const CollHit* h = worldcoll_Nearest;
  if (hit && h != nullptr)
  {
    float n[3];
    float depth = h->penetration;
    if (h->polygon)
      for (int i = 0; i < 3; ++i)
        n[i] = h->polygon->n[i];
    else
      for (int i = 0; i < 3; ++i)
        n[i] = depth != 0.0f ? h->push[i] * (-1.0f / depth) : 0.0f;
    // Depth as a fraction of the sphere's radius of 20. Up to half of it the push is softened: a
    // depth of 5 gives r = 0.5 and moves the eye 1.25.
    const float a = 0.05f * std::fabs(depth);
    if (a <= 0.5f)
    {
      const float r = std::fmin(a / 0.5f, 1.0f);
      depth *= r * r;
    }
    for (int i = 0; i < 3; ++i)
      eye[i] -= n[i] * depth;
    const float* vm = camera_View.xform.mtx;
    const float* tr = S.working.racer ? S.working.racer->truck->orient.rot : nullptr;
    const float j = tr ? vm[6] * tr[2] + vm[7] * tr[5] + vm[8] * tr[8] : 0.0f;
    S.pull = std::fmin(S.pull + R.lookaheadFactor * std::fabs(j), 100.0f);
    if (tr)
      S.pull += 0.5f * std::fabs(tr[7]);
    // Rises towards half of a and never falls on a hit: at a = 1 it goes from 0 to 0.225, then
    // 0.349.
    if (0.5f * a > S.pullIn)
      S.pullIn = std::fmin(0.45f * 0.5f * a + 0.55f * S.pullIn, 1.0f);
    S.misses = 0;
  }
  else
  {
    S.pullIn = std::fmax(S.pullIn - 0.05f, 0.0f);
    // The pull is held through 16 misses in a row, so a short gap between hits does not release
    // it.
    if (S.misses >= 16)
      S.pull = std::fmax(S.pull - 0.5f * R.lookaheadFactor, 0.0f);
    ++S.misses;
  }
  worldcoll_SetMaxClass(40);
  worldcoll_SetClassFilter(nullptr, 0);
}

void camspring_Force(CamSpringState* st, const float* d)
{
  const CamSpringParams& R = Params();
  for (int i = 0; i < 3; i += 2)
    st->force[i] =
        d[i] * R.xzTension - st->velocity[i] * R.xzDamper + R.xzTension2 * d[i] * std::fabs(d[i]);
  const RacerRecord* racer = S.working.racer.get();
  const bool rising = racer != nullptr && racer->physics->airTicks > 0 &&
                      racer->physics->body.LinearVelocity_WS[1] > 0.0f;
  // Blends between the falling and rising spring constants. camspring_Step calls this twice, so
  // the full change of 30 takes 15 steps.
  st->fallCounter = rising ? std::min(st->fallCounter + 1, 30) : std::max(st->fallCounter - 1, 0);
  const float u = static_cast<float>(st->fallCounter) * 0.0333333f;
  const float ky = u * R.yTension + (1.0f - u) * R.yFallTension;
  const float cy = u * R.yDamper + (1.0f - u) * R.yFallDamper;
  st->force[1] = d[1] * ky - st->velocity[1] * cy + R.xzTension2 * d[1] * std::fabs(d[1]);
}

// Velocity is updated first and the position uses the new value. The share of d is applied whole,
// whatever dt is. Force is cleared, so camspring_Force must run before each call.
void camspring_Integrate(CamSpringState* st, const float* d, float dt, float share)
{
  for (int i = 0; i < 3; ++i)
  {
    st->velocity[i] += st->force[i] * dt;
    st->position[i] += st->velocity[i] * (1.0f - share) * dt + d[i] * share;
    st->force[i] = 0.0f;
  }
}

// Averages the force at the start with the force after a trial half step, then takes the full step
// from the saved state, which is steadier than using the starting force alone.
void camspring_Step(CamSpringState* st, const float* target, float share)
{
  const float h = gameloop_Clock.frameSeconds;
  if (!st->started)
  {
    for (int i = 0; i < 3; ++i)
      st->position[i] = target[i], st->velocity[i] = 0.0f;
    st->started = 1;
  }
  float d[3];
  for (int i = 0; i < 3; ++i)
    d[i] = target[i] - st->position[i];
  camspring_Force(st, d);
  // Must be copied between the two calls: after the force is computed and before the integration
  // clears it.
  const CamSpringState copy = *st;
  camspring_Integrate(st, d, 0.5f * h, share);
  for (int i = 0; i < 3; ++i)
    d[i] = target[i] - st->position[i];
  camspring_Force(st, d);
  for (int i = 0; i < 3; ++i)
  {
    st->position[i] = copy.position[i];
    st->velocity[i] = copy.velocity[i];
    st->force[i] = 0.5f * st->force[i] + 0.5f * copy.force[i];
  }
  // Measured again from the restored position; the trial's gap would make a share of 1 miss the
  // target.
  for (int i = 0; i < 3; ++i)
    d[i] = target[i] - st->position[i];
  camspring_Integrate(st, d, h, share);
}
