// floatrig.cpp -- buoyancy rigs of floating track objects.
#include "boat/sim/floatrig.h"

#include <cmath>
#include <cstring>

#include "boat/engine/mesh3d.h"
#include "boat/engine/orient.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/water.h"

namespace
{
// Keeps an object afloat by turning the water depth at its centre and four hull points into
// vertical forces on its rigid body. float_InitRig must come first: it stores the points, the
// sector hints and any tether data that float_UpdateRig reads. An update adds buoyancy, damps the
// motion, then applies the extras chosen by the flags. The velocity factors apply per call, with
// no time step.
constexpr float kThinHalf = 0.70710677f;

// world = p + R^T local (the rotation's rows are the local axes).
void ToWorld(float* out, const Orient& o, const float* local)
{
  for (int i = 0; i < 3; ++i)
    out[i] = o.pos[i] + o.rot[i] * local[0] + o.rot[3 + i] * local[1] + o.rot[6 + i] * local[2];
}

float Depth(float d)
{
  // Shallow depths lift a quarter harder: 0.8 counts as 1.0, while 1.0 stays 1.0.
  return d < 1.0f ? d * 1.25f : d;
}
} // namespace

void float_InitRig(void* rigMemory, const void* meshBounds, void* orientMemory, int mode,
                   void* bodyMemory, float parameter)
{
  auto* rig = static_cast<FloatRig*>(rigMemory);
  const auto* o = static_cast<const Orient*>(orientMemory);
  const auto* body = static_cast<const RigidBody*>(bodyMemory);
  float mx[3], mn[3];
  mesh3d_GetBounds(static_cast<const MeshBounds*>(meshBounds), mx, mn);
  // A hull thinner than 1 gets points 0.707 either side of its origin, so that their forces still
  // have a lever arm.
  if (mx[0] - mn[0] < 1.0f)
  {
    mn[0] = -kThinHalf;
    mx[0] = kThinHalf;
  }
  if (mx[2] - mn[2] < 1.0f)
  {
    mn[2] = -kThinHalf;
    mx[2] = kThinHalf;
  }
  const float pts[4][3] = {
      {0.0f, 0.3f, mn[2]}, {mn[0], 0.3f, 0.0f}, {0.0f, 0.3f, mx[2]}, {mx[0], 0.3f, 0.0f}};
  std::memcpy(rig->points, pts, sizeof(pts));
  // The offsets are added unrotated; the sectors found are just starting hints, which
  // float_UpdateRig replaces with those under the rotated points.
  for (int i = 0; i < 4; ++i)
    rig->pointSectors[i] =
        sector_Find(nullptr, o->pos[0] + rig->points[i][0], o->pos[2] + rig->points[i][2]);
  rig->flags = static_cast<uint32_t>(mode);
  rig->buoyancy = parameter;
  if (rig->flags & FLOAT_TETHERED)
  {
    rig->anchor[0] = o->pos[0];
    rig->anchor[1] = o->pos[1] - 50.0f;
    rig->anchor[2] = o->pos[2];
    rig->bottomY = mn[1];
    const float* r = body ? body->OrientCache.rot : o->rot;
    if (body && body->OrientRef)
      r = body->OrientRef->rot;
    rig->placedHeading[0] = -r[8];
    rig->placedHeading[1] = r[6];
  }
}

void float_UpdateRig(WorldOb* ob)
{
  auto* rig = static_cast<FloatRig*>(ob->rig.get());
  RigidBody* b = ob->body.get();
  if (!rig || !b)
    return;
  const Orient& o = ob->orient;
  const float* p = o.pos;
  const float* r = o.rot;

  float depths[5];
  float points[5][3];
  int entries = 0;
  float total = 0.0f;
  if (Sector* s = ob->tws.sector.get())
  {
    const float d0 = Depth(water_GetHeight(s, p[0], p[2]) - p[1]);
    depths[0] = d0;
    std::memcpy(points[0], p, 12);
    entries = 1;
    total = d0;
  }
  for (int i = 0; i < 4; ++i)
  {
    float w[3];
    ToWorld(w, o, rig->points[i]);
    Sector* s = sector_Find(rig->pointSectors[i].get(), w[0], w[2]);
    rig->pointSectors[i] = s;
    const float depth = s ? water_GetHeight(s, w[0], w[2]) - w[1] : 0.0f;
    // A dry point, or one with no sector, adds no entry, so depths and points stay packed and
    // share one index.
    if (depth > 0.0f)
    {
      const float d = Depth(depth);
      total += d;
      depths[entries] = d;
      std::memcpy(points[entries], w, 12);
      ++entries;
    }
  }

  // A single entry goes straight into the force sum, giving lift without torque.
  if (entries == 1)
    b->ForceSum_WS[1] += rig->buoyancy * depths[0];
  else
    for (int i = 0; i < entries; ++i)
    {
      const float f[3] = {0.0f, rig->buoyancy * depths[i], 0.0f};
      rbody_AddForceAtPoint(b, points[i], f);
    }

  b->LinearVelocity_WS[0] *= 0.95f;
  b->LinearVelocity_WS[2] *= 0.95f;
  const float vDamp = total > 0.0f ? 0.795f : 0.999f;
  const float aDamp = total > 0.0f ? 0.975f : 0.999f;
  b->LinearVelocity_WS[1] *= vDamp;
  for (float& m : b->AngularMomentum_WS)
    m *= aDamp;

  if (rig->flags & FLOAT_TILT_DAMPING)
  {
    const float* av = b->AngularVelocity_WS;
    const float wx = r[0] * av[0] + r[1] * av[1] + r[2] * av[2];
    const float wz = r[6] * av[0] + r[7] * av[1] + r[8] * av[2];
    // Five entries give k = 0.71, none 0.06. Friction scales with tilt: at k = 0.71, r[1] = 0.2
    // gives 0.142. It drops to 0 while wz and r[1] have opposite signs.
    const float k = 0.13f * static_cast<float>(entries) + 0.06f;
    const bool opposite = (wz < 0.0f && r[1] > 0.0f) || (wz > 0.0f && r[1] < 0.0f);
    b->AngularFriction_BS[2] = opposite ? 0.0f : k * std::fabs(r[1]);
    b->AngularFriction_BS[0] = wx * r[7] <= 0.0f ? k * std::fabs(r[7]) : 0.0f;
  }
  if ((rig->flags & FLOAT_SELF_RIGHTING) && r[4] < 0.0f)
  {
    // The torque is strongest flat upside down, about 295307 at r[1] = 0; the 1.15 keeps it from
    // vanishing as r[1] nears 1 or -1.
    const float t[3] = {0.0f, 0.0f,
                        r[1] <= 0.0f ? 256789.0f * (1.15f + r[1]) : -256789.0f * (1.15f - r[1])};
    rbody_AddTorqueLocal(b, t);
  }
  if (rig->flags & FLOAT_TETHERED)
  {
    // The pull grows with the cube of the distance. At the placed position e is (0, -50, 0), so k
    // = 625 and the force is 62500 downward, applied at the hull's bottom.
    const float e[3] = {rig->anchor[0] - p[0], rig->anchor[1] - p[1], rig->anchor[2] - p[2]};
    const float k = (e[0] * e[0] + e[1] * e[1] + e[2] * e[2]) / 4.0f;
    const float f[3] = {e[0] * k, 2.0f * e[1] * k, e[2] * k};
    const float local[3] = {0.0f, rig->bottomY, 0.0f};
    float at[3];
    ToWorld(at, o, local);
    rbody_AddForceAtPoint(b, at, f);
    // The bracketed sum is zero when the object faces as placed. Placed with r[6] = 0 and r[8] =
    // 1, the stored pair is (-1, 0), so turning to r[6] = 1 gives -1.
    const float t[3] = {
        0.0f, 11111.111f * b->Mass * (r[6] * rig->placedHeading[0] + r[8] * rig->placedHeading[1]),
        0.0f};
    rbody_AddTorqueLocal(b, t);
    b->AngularFriction_BS[1] = 0.05f;
  }
}
