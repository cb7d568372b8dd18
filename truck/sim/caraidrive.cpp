// caraidrive.cpp -- the drones' controller: each frame the drone finds itself on the path, reads
// its truck's driving hint there, aims at a point ahead on its lateral line (or a corner's cut),
// steers for the angle to it, lets the planner's steering take over on bends, and takes its
// throttle from the pace; and the branch choosers its look-ups use at forks.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "truck/engine/path.h"
#include "truck/engine/seg.h"
#include "truck/sim/carai.h"
#include "truck/sim/carai_calls.h"
#include "truck/sim/physics.h"
#include "truck/sim/racecam.h"
#include "truck/sim/racer.h"
#include "truck/sim/racer_calls.h"

namespace
{
// Turns a drone's place on the path into steering, throttle and buttons, once per carAI_Update
// call. The path look-ups run inside Choosers guards, whose callbacks find the drone through
// carAI_chooserRacer, so that must be set first. Two steering values are worked out, one from an
// aim point and one from the planner, and steerBlend and lastSteer carry the change between them
// over several frames. Urgency and the pace result then set the catch-up and slide values handed
// to the physics. s_copy is shared by all drones and holds good only within one update.
constexpr float kLateral[32] = {0.0f,  0.05f,  0.1f, 0.2f,   0.3f,  0.35f,  0.4f,  0.425f,
                                0.45f, 0.475f, 0.5f, 0.525f, 0.55f, 0.575f, 0.6f,  0.625f,
                                0.65f, 0.675f, 0.7f, 0.725f, 0.75f, 0.775f, 0.8f,  0.825f,
                                0.85f, 0.875f, 0.9f, 0.92f,  0.94f, 0.96f,  0.98f, 1.0f};
// Entry 0 is not read, since carAI_ReadHint takes index 0 as full throttle.
constexpr float kThrottle[32] = {0.0f,   0.0f,  0.3f,   0.4f,  0.45f,  0.5f,  0.525f, 0.55f,
                                 0.575f, 0.6f,  0.625f, 0.65f, 0.675f, 0.7f,  0.725f, 0.75f,
                                 0.775f, 0.8f,  0.825f, 0.85f, 0.875f, 0.9f,  0.91f,  0.92f,
                                 0.93f,  0.94f, 0.95f,  0.96f, 0.97f,  0.98f, 0.99f,  1.0f};

// The frame's copy of the drone's sector with a fork's arm chosen: in the static image, so path
// look-ups may hold it as any sector.
PathSector s_copy;

// The choosers are in place only around the drone's own look-ups.
struct Choosers
{
  // Installs both choosers for the enclosing scope. The destructor sets them to null rather than
  // to what was there before, so guards must not be nested.
  Choosers()
  {
    path_SetNextChooser(&carAI_ChooseNextSector);
    path_SetPrevChooser(&carAI_ChoosePrevSector);
  }
  ~Choosers()
  {
    path_SetNextChooser(nullptr);
    path_SetPrevChooser(nullptr);
  }
};

PathSector* NextOf(PathSector* s)
{
  // Stays null where the path has no next sector; at a fork the chooser then in place decides the
  // arm.
  PathSector* n = nullptr;
  pathsector_GetNext(&n, s, nullptr);
  return n;
}

float Cross(const float* a, const float* b)
{
  return a[0] * b[1] - a[1] * b[0];
}

// A zero vector is left as it is, so callers that need a direction test for it and substitute +z.
void Unit(float* v)
{
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  if (l > 0.0f)
    v[0] /= l, v[1] /= l;
}

// The facing direction on the ground: the body's forward axis (x, z), unit length.
void Facing(const RacerRecord* r, float* out)
{
  const float* rot = r->truck->orient.rot;
  out[0] = rot[6], out[1] = rot[8];
  Unit(out);
  // A truck standing on its nose or tail has no heading on the ground; +z keeps the later dot
  // products on a unit vector.
  if (out[0] == 0.0f && out[1] == 0.0f)
    out[1] = 1.0f;
}
} // namespace

void carAI_ReadHint(uint32_t word, float v, float* lateral, float* throttle, float* h)
{
  // Bits 0 to 2 choose the line, 3 to 7 index the lateral table, 8 is its sign and 9 to 13 index
  // the throttle table. Word 8612 has bits 2 and 8 set, i = 20 and j = 16: h is -0.75, lateral 11
  // / 62 = 0.177 and the full-speed throttle 0.775.
  const uint32_t i = (word >> 3) & 31, j = (word >> 9) & 31;
  *h = (word & 0x100) ? -kLateral[i] : kLateral[i];
  if (word & 1)
    *lateral = 0.8f;
  else if (word & 2)
    *lateral = 0.2f;
  else if (word & 4)
    *lateral = *h < 0.0f ? (31.0f - static_cast<float>(i)) / 62.0f
                         : (31.0f + static_cast<float>(i)) / 62.0f;
  else
    *lateral = 0.5f;
  if (j == 0)
    *throttle = 1.0f;
  else
  {
    // Below 530 the hint is eased toward full throttle. For t = 0.55 at speed 265, s is 0.5 and
    // the result is 0.55 + 0.5 * 0.45 * 0.75 = 0.719.
    const float t = kThrottle[j], s = std::min(1.0f, v / 530.0f);
    *throttle = t + (1.0f - s) * (1.0f - t) * 0.75f;
  }
}

float carAI_LookAhead(float v)
{
  // Grows in proportion to speed between 100 and 300: 265 gives 150, and anything under about 177
  // gives 100.
  return v > 530.0f ? 300.0f : std::max(100.0f, v / 530.0f * 300.0f);
}

void carAI_Update(RacerRecord* racer)
{
  RacerControls& c = racer->controls;
  // Cleared before anything else, so the early return without a path hands on neutral controls.
  c.steering = c.throttle = c.brake = 0.0f;
  c.buttons = 0;
  if (!carAI_enabled)
  {
    racer_HumanControl(racer);
    return;
  }
  PhysTruck* truck = racer->physics.get();
  CarAIState& ai = racer->ai;
  racecam_SetTarget(race_FollowedRacer());
  const float* vel = truck->body.LinearVelocity_WS;
  float motion[2] = {vel[0], vel[2]};
  Unit(motion);
  if (motion[0] == 0.0f && motion[1] == 0.0f)
    motion[1] = 1.0f;
  const float v = std::sqrt(vel[0] * vel[0] + vel[1] * vel[1] + vel[2] * vel[2]);
  const float* pos = racer->truck->orient.pos;
  const float xz[2] = {pos[0], pos[2]};
  carAI_chooserRacer = CarAIChooser{racer, xz[0], xz[1]};
  PathSector* real = nullptr;
  // Last frame's sector is the starting hint for the search. Only status 1 counts as found for the
  // planner, though a sector may be returned with another status.
  const int found = path_FindSector(&real, xz, ai.hintSector.get(), 0) == 1 ? 1 : 0;
  if (real == nullptr)
  {
    // No path to drive by: the controls stay cleared.
    racer_AutoGearbox(racer);
    return;
  }
  ai.hintSector = real;
  // At a fork the copy is narrowed to the chosen arm: its near edge becomes the arm's far edge,
  // where the two sectors meet, and its next pointer leads straight to the arm. Look-ups through
  // the copy then need no choice here, and the path's own sector stays unchanged.
  s_copy = *real;
  if (real->flags & PATH_NEXT_LIST)
  {
    Choosers on;
    PathSector* arm = NextOf(real);
    if (arm != nullptr)
    {
      s_copy.flags &= ~PATH_NEXT_LIST;
      s_copy.nearEdge = arm->farEdge;
      s_copy.pNext = Ptr32<PathSector>(arm).addr();
    }
  }
  const uint32_t hint = real->driveHints[racer->truckType & 15] & 0xFFFF;
  float lateral, tau, h;
  carAI_ReadHint(hint, v, &lateral, &tau, &h);
  const float u = std::clamp(carAI_GetUrgency(racer), 0.0f, 2.0f);
  // Above urgency 1 the line is drawn toward the middle: lateral 0.2 at u = 1.5 becomes 0.35, and
  // at 2 it is 0.5.
  if (u > 1.0f)
    lateral = lateral + (u - 1.0f) * (0.5f - lateral);
  const float look = carAI_LookAhead(v);
  float aim[2];
  float fraction;
  {
    Choosers on;
    fraction = pathsector_GetFraction(&s_copy, xz[0], xz[1]);
    PathSector* ref = &s_copy;
    float ignored[2];
    // Called for the sector it leaves in ref; the point itself is dropped. Two points one unit
    // apart on the line from there give its direction, which is extended 150 units to the aim.
    path_GetOffsetPointAhead(ignored, &ref, fraction, look, lateral);
    float b[2], b1[2];
    PathSector* at = ref;
    path_GetOffsetPointAhead(b, &at, fraction, 0.0f, lateral);
    at = ref;
    path_GetOffsetPointAhead(b1, &at, fraction, 1.0f, lateral);
    aim[0] = b[0] + 150.0f * (b1[0] - b[0]);
    aim[1] = b[1] + 150.0f * (b1[1] - b[1]);
    float corner[2];
    // A negative status leaves the aim on the lateral line, which is why the corner has its own
    // buffer.
    if (carAI_GetCornerTarget(xz, &s_copy, lateral, corner) >= 0)
      aim[0] = corner[0], aim[1] = corner[1];
  }
  float d[2] = {aim[0] - xz[0], aim[1] - xz[1]};
  Unit(d);
  float fwd[2];
  Facing(racer, fwd);
  // The clamp keeps rounding from pushing the dot product outside acos's range. Angles under
  // 0.0175 radians, about one degree, count as straight ahead.
  float angle = std::acos(std::clamp(fwd[0] * d[0] + fwd[1] * d[1], -1.0f, 1.0f));
  if (angle < 0.0175f)
    angle = 0.0f;
  float s = physics_SteerForRadius(truck, angle) * (u > 1.0f ? 0.7f + 0.15f * (u - 1.0f) : 0.7f);
  // acos gives no side, so the cross product supplies it: facing (0, 1) with the aim toward (1, 0)
  // gives -1 and positive steering.
  const float cross = fwd[0] * d[1] - d[0] * fwd[1];
  c.steering = s == 0.0f ? 0.0f : cross <= 0.0f ? s : -s;
  int status = -1;
  float planned = 0.0f;
  // The planner is left out when urgency is above 1, when the truck hardly moves over the ground,
  // or when hint bit 2 already sets an explicit line; status then stays -1.
  if (u <= 1.0f && vel[0] * vel[0] + vel[2] * vel[2] > 1.0f && !(hint & 4))
  {
    Choosers on;
    const float velocity[2] = {vel[0], vel[2]};
    status = carAI_PlanSteering(racer, real, xz, velocity, fwd, found, lateral, h, &planned);
  }
  PathSector* next;
  {
    Choosers on;
    next = NextOf(real);
  }
  float m = 1.0f;
  const bool simple = carAI_simpleDrive || race_IsAttract();
  if (simple)
  {
    // Attract play switches the simple drive on for good; carAI_ModuleReset clears it.
    carAI_simpleDrive = 1;
    c.throttle = tau;
    if (hint & 0x4000)
      c.buttons |= 1;
    c.steering = std::clamp(c.steering + carAI_SteerToPowerup(motion, xz), -1.0f, 1.0f);
  }
  else
  {
    const float e =
        carAI_UpdateSpeed(racer, real, next, (hint & 0x4000) ? 1 : 0, motion, fraction, tau);
    c.throttle = ai.aiThrottle;
    // Fades the catch-up and slide values as the pace result nears zero: e = -40 gives 0.4, and
    // 100 or more either way gives 1.
    m = std::min(1.0f, std::fabs(e * 0.01f));
  }
  // steerBlend counts up to 6 while a plan exists and down to -6 without one, passing through 0 at
  // each change. From lastSteer 0 a steady plan of 1.0 gives 0.25, 0.44, 0.58 and so on to 0.82 in
  // the sixth frame, then 1.0 directly.
  if (status >= 0)
  {
    if (ai.steerBlend < 0)
      ai.steerBlend = 0;
    if (ai.steerBlend < 6)
    {
      c.steering = 0.75f * ai.lastSteer + 0.25f * planned;
      ++ai.steerBlend;
    }
    else
      c.steering = planned;
  }
  else
  {
    if (ai.steerBlend > 0)
      ai.steerBlend = 0;
    if (ai.steerBlend >= -5)
    {
      c.steering = 0.25f * c.steering + 0.75f * ai.lastSteer;
      --ai.steerBlend;
    }
    else if (u > 1.0f)
      c.steering = 0.25f * c.steering + 0.75f * ai.lastSteer;
  }
  // Stored after blending, so the next frame starts from the steering really applied.
  ai.lastSteer = c.steering;
  racer_UpdateNitro(racer);
  const bool attract = race_IsAttract() != 0;
  float catchUp;
  if (simple)
    catchUp = 1.0f;
  else if (u < 1.0f)
    catchUp = (0.23f * u + 0.17f) * m;
  else
    catchUp = std::min(1.0f, (0.6f * (u - 1.0f + 0.25f) + 0.4f) * m);
  physics_SetCatchUpScale(truck, catchUp);
  float slide;
  if (simple)
    slide = attract ? 0.17f : 1.0f;
  else if (attract)
    slide = 0.0f;
  else
    slide = u > 1.0f ? (u - 1.0f) * m : 0.0f;
  physics_SetSlideBlend(truck, slide);
  racer_AutoGearbox(racer);
  if (ai.wreckCountdown > 0)
  {
    if (racer->flags & CARAI_PLAYER_MASK)
      carAI_UpdateHumanWreck(racer);
    else
      carAI_UpdateDroneWreck(racer);
  }
}

float carAI_SteerToPowerup(const float* m, const float* p)
{
  const int n = powerup_Count();
  int best = -1;
  float bestD2 = 0.0f, bestPos[3] = {};
  for (int i = 0; i < n; ++i)
  {
    float q[3];
    powerup_Position(i, q);
    const float dx = q[0] - p[0], dz = q[2] - p[1];
    const float d2 = dx * dx + dz * dz;
    if (best < 0 || d2 < bestD2)
      best = i, bestD2 = d2, std::memcpy(bestPos, q, sizeof(q));
  }
  // Squared distances are compared, so the reach is 600 units.
  if (best < 0 || !(bestD2 < 360000.0f))
    return 0.0f;
  const RacerRecord* r = carAI_chooserRacer.racer;
  if (r != nullptr && bestPos[1] - r->truck->orient.pos[1] > 100.0f)
    return 0.0f;
  float d[2] = {bestPos[0] - p[0], bestPos[2] - p[1]};
  Unit(d);
  const float dot = m[0] * d[0] + m[1] * d[1];
  // Ignores power-ups more than about 35 degrees off the direction of motion.
  if (dot < 0.819f)
    return 0.0f;
  float s = (1.0f - dot) * 4.0f;
  // Beyond about 190 units the pull grows with the squared distance. A dot of 0.95 at 300 units
  // gives 0.2 * 10 * 0.25 = 0.5, so steering of 0.225 either way.
  const float q = bestD2 / 360000.0f;
  if (q > 0.1f)
    s = s * 10.0f * q;
  s = std::min(1.0f, s);
  return m[0] * d[1] - m[1] * d[0] > 0.0f ? -0.45f * s : 0.45f * s;
}

// Aims past the inside of the coming bend. Any status of 0 or more means out is usable; a negative
// one may still have written to out, so callers must test it first.
int carAI_GetCornerTarget(const float* t, PathSector* s, float lateral, float* out)
{
  PathSector* s1 = NextOf(s);
  if (s1 == nullptr)
    return -1;
  PathSector* s2 = NextOf(s1);
  if (s2 == nullptr)
    return -100;
  float p1[2], p2[2], sn[2], sf[2];
  pathpoint_GetOffsetPoint(p1, s1->farEdge.get(), lateral);
  pathpoint_GetOffsetPoint(p2, s2->farEdge.get(), lateral);
  pathpoint_GetOffsetPoint(sn, s->nearEdge.get(), lateral);
  pathpoint_GetOffsetPoint(sf, s->farEdge.get(), lateral);
  const float dv[2] = {p2[0] - p1[0], p2[1] - p1[1]};
  const float e[2] = {sn[0] - sf[0], sn[1] - sf[1]};
  float c[2];
  // Picks the inner end of the edge where the next sector begins. Travel along (0, 1) turning
  // toward (1, 0) gives a cross product of 1 and so offset 1.
  pathpoint_GetOffsetPoint(c, s1->farEdge.get(), dv[0] * e[1] - e[0] * dv[1] < 0.0f ? 0.0f : 1.0f);
  const float a[2] = {c[0] - t[0], c[1] - t[1]};
  const float tp[2] = {t[0] - p1[0], t[1] - p1[1]};
  const float den = Cross(a, dv);
  // k places the point where the line from the truck through the inner end meets the line p1 to
  // p2. Parallel lines give 0, and a crossing not ahead of the truck falls back to p2.
  const float k = std::fabs(den) < 1e-15f ? 0.0f : Cross(dv, tp) / den;
  if (k <= 0.0f)
  {
    out[0] = p2[0], out[1] = p2[1];
    return 100;
  }
  const float x[2] = {t[0] + k * a[0], t[1] + k * a[1]};
  if (dv[1] * (x[1] - p1[1]) < 0.0f)
  {
    out[0] = p2[0], out[1] = p2[1];
    return 101;
  }
  const float fx = x[0] - p1[0], fz = x[1] - p1[1];
  if (fx * fx + fz * fz > dv[0] * dv[0] + dv[1] * dv[1])
    out[0] = p1[0], out[1] = p1[1];
  else
    out[0] = x[0], out[1] = x[1];
  float uu[2] = {out[0] - t[0], out[1] - t[1]}, eu[2] = {e[0], e[1]}, du[2] = {dv[0], dv[1]};
  Unit(uu), Unit(eu), Unit(du);
  // The aim is taken only once it lies closer to the next stretch's direction than to the present
  // one.
  return eu[0] * uu[0] + eu[1] * uu[1] < du[0] * uu[0] + du[1] * uu[1] ? 0 : -100;
}

int carAI_ChooseNextSector(PathSectorList* arms, PathSector* sector, void*)
{
  RacerRecord* r = carAI_chooserRacer.racer;
  // Only modes 2 and 3 follow a target through forks; a negative answer falls back to the arm
  // nearest the truck.
  if (r != nullptr && r->ai.target && (r->ai.aiMode == 2 || r->ai.aiMode == 3))
  {
    const int k = carAI_ChooseTowardTarget(r, r->ai.target.get(), arms, sector);
    if (k >= 0)
      return k;
  }
  return carAI_ChooseByGeometry(arms, false);
}

int carAI_ChoosePrevSector(PathSectorList* arms, PathSector*, void*)
{
  // Sectors behind meet the present one with their near edges, hence true here and false for the
  // next ones.
  return carAI_ChooseByGeometry(arms, true);
}

int carAI_ChooseTowardTarget(RacerRecord* drone, RacerRecord* target, PathSectorList* arms,
                             PathSector* sector)
{
  PathSector* ts = target->pathSector.get();
  if (ts == nullptr)
    return -1;
  // A target behind, or more than 3500 ahead, does not influence the choice of arm.
  const float ahead = target->raceDistance - drone->raceDistance;
  if (ahead < 0.0f)
    return -1;
  if (ahead > 3500.0f)
    return -2;
  if (ts == sector)
    return -1;
  return carAI_FindBranchToSector(sector, ts, arms, 5000.0f);
}

// Walks back from the target's sector until it meets one of the fork's arms and returns its index,
// or -1 on reaching the fork itself or running out of budget.
int carAI_FindBranchToSector(PathSector* b, PathSector* s, PathSectorList* arms, float budget)
{
  // Each step spends the sector's length, so the walk ends within the budget's sectors.
  while (s != nullptr)
  {
    if (s == b)
      return -1;
    if (s->flags & PATH_BRANCH_ARM)
    {
      for (int i = 0; i < arms->count; ++i)
        if (arms->arms.get()[i].get() == s)
          return i;
      budget -= pathsector_GetLength(s);
      if (budget < 0.0f)
        return -1;
      pathsector_GetPrev(&s, s, nullptr);
      continue;
    }
    if (s->flags & PATH_PREV_LIST)
    {
      // The budget stops at 0 here instead of failing, so each sector leading into the merge is
      // still compared with the arms before its own length is spent.
      budget = std::max(0.0f, budget - pathsector_GetLength(s));
      const auto* list = Ptr32<PathSectorList>(s->pPrev).get();
      for (int i = 0; list != nullptr && i < list->count; ++i)
      {
        const int k = carAI_FindBranchToSector(b, list->arms.get()[i].get(), arms, budget);
        if (k >= 0)
          return k;
      }
      return -1;
    }
    budget -= pathsector_GetLength(s);
    if (budget < 0.0f)
      return -1;
    // A sector without a predecessor continues from the track's end, so the walk can cross the
    // start of the lap.
    s = s->pPrev != 0 ? Ptr32<PathSector>(s->pPrev).get() : path_GetTrackEnd(0);
  }
  return -1;
}

int carAI_ChooseByGeometry(PathSectorList* arms, bool nearEdges)
{
  if (arms == nullptr || arms->count <= 0)
    return 0;
  auto edge = [nearEdges](const PathSector* s)
  { return nearEdges ? s->nearEdge.get() : s->farEdge.get(); };
  const PathPoint* base = edge(arms->arms.get()[0].get());
  const float pos[2] = {carAI_chooserRacer.x, carAI_chooserRacer.z};
  const float n[2] = {base->dirZ, -base->dirX};
  // Signed distance from the first arm's edge line. q lies 1 percent past that line, so the
  // segment really crosses it: with the edge along x at z = 0 and the truck at (5, -10), q is (5,
  // 0.1).
  const float along = (pos[0] - base->x) * n[0] + (pos[1] - base->z) * n[1];
  const float q[2] = {pos[0] - 1.01f * n[0] * along, pos[1] - 1.01f * n[1] * along};
  int best = 0;
  float bestD2 = 0.0f;
  for (int k = 0; k < arms->count; ++k)
  {
    const PathPoint* e = edge(arms->arms.get()[k].get());
    const float a[2] = {e->x, e->z};
    const float b[2] = {e->x + e->dirX * e->width, e->z + e->dirZ * e->width};
    if (seg_Crosses(pos, q, a, b))
      return k;
    const float da = (q[0] - a[0]) * (q[0] - a[0]) + (q[1] - a[1]) * (q[1] - a[1]);
    const float db = (q[0] - b[0]) * (q[0] - b[0]) + (q[1] - b[1]) * (q[1] - b[1]);
    const float d2 = std::min(da, db);
    // Used when no edge is crossed: the arm with the closest end point wins, and a tie keeps the
    // earlier arm.
    if (k == 0 || d2 < bestD2)
      best = k, bestD2 = d2;
  }
  return best;
}
