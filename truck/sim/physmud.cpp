// physmud.cpp -- mud thrown onto a truck's body: by its wheels while they spin, skid or slide
// (summed a frame at a time, thrown when enough has gathered or the surface's sign turns) and by
// its landings after time in the air, painted through the truck's animation records.
#include <algorithm>
#include <cmath>

#include "truck/engine/mesh3d.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physics.h"
#include "truck/sim/physmath.h"
#include "truck/sim/racer.h"
#include "truck/sim/surface.h"
#include "truck/sim/truckanim.h"

using physmath::Dot;

namespace
{
// The mesh points landing mud is thrown from, by wheel.
constexpr int LANDING_POINT[4] = {4, 5, 1, 0};

bool PlusX(const PhysWheel& w)
{
  return (w.flags & WHEEL_PLUS_X) != 0;
}

bool Front(const PhysWheel& w)
{
  return (w.flags & WHEEL_FRONT) != 0;
}

// The truck mesh's size, the scale of its mud splats: its bounding sphere's diameter, so that
// mud off a wheel at full speed reaches over the body.
float MeshSize(const PhysTruck* truck)
{
  const WorldOb* ob = truck->truckOb.get();
  const Mesh* m = ob ? static_cast<const Mesh*>(ob->mesh.get()) : nullptr;
  return m ? 2.0f * m->bounds.radius : 0.0f;
}

// Body-space point and direction; nothing for a truck without its racer's records.
void Paint(PhysTruck* truck, const float* point, const float* direction, float amount, float spread,
           float floor)
{
  WorldOb* ob = truck->truckOb.get();
  auto* r = ob ? static_cast<RacerRecord*>(ob->owner.get()) : nullptr;
  if (r == nullptr || !r->truckTextures)
    return;
  // The painter takes the throw in the world.
  const float* rot = ob->orient.rot;
  float at[3], toward[3];
  for (int c = 0; c < 3; ++c)
  {
    toward[c] = rot[c] * direction[0] + rot[3 + c] * direction[1] + rot[6 + c] * direction[2];
    at[c] = ob->orient.pos[c] + rot[c] * point[0] + rot[3 + c] * point[1] + rot[6 + c] * point[2];
  }
  truckanim_AddMud(ob, r->truckTextures.get(), at, toward, amount, spread, floor);
}
} // namespace

void physics_FlushWheelMud(PhysTruck* truck, int wheel)
{
  PhysWheel& w = truck->wheels[wheel];
  float amount = w.wheelMud[0], spread = w.wheelMud[1];
  float strength = w.wheelMud[2] * MeshSize(truck);
  const uint16_t n = w.mudCounts[0];
  if (n >= 2)
    spread /= static_cast<float>(n), strength /= static_cast<float>(n);
  w.mudCounts[0] = 0;
  w.wheelMud[0] = w.wheelMud[1] = w.wheelMud[2] = 0.0f;
  if (Front(w))
    strength *= 0.75f;
  const float side = PlusX(w) ? -1.0f : 1.0f;
  const float direction[3] = {0.2f * strength * spread * side, 0.84f * strength,
                              Front(w) ? -0.64f * strength : -0.54f * strength};
  const float point[3] = {w.attach[0] + (PlusX(w) ? 1.0f : -1.0f), w.attach[1] - w.radius,
                          w.attach[2] + 0.6f * w.radius};
  Paint(truck, point, direction, amount, 0.25f + 0.4f * spread, 0.0f);
}

void physics_AddWheelMud(PhysTruck* truck, int wheel)
{
  PhysWheel& w = truck->wheels[wheel];
  const float* sideAxis = truck->body.OrientRef->rot;
  float d = Dot(w.trailDirWorld, sideAxis);
  if (PlusX(w))
    d = -d;
  const float h = 0.5f + 0.5f * d;
  float slip = std::max({std::fabs(w.longSlip), w.latSlip, w.slipMemory});
  if (w.flags & WHEEL_SKIDDING)
    slip = std::max(slip, truck->speedFraction);
  const SurfaceType* s = w.surface.get();
  float m = (0.01f + h * 0.04f * slip * h) * (s ? s->dirtSprayScale : 0.0f);
  if (s && (s->flags & SURF_MUD))
    m = -m;
  if (w.wheelMud[0] != 0.0f && (w.wheelMud[0] < 0.0f) != (m < 0.0f))
    physics_FlushWheelMud(truck, wheel);
  ++w.mudCounts[0];
  w.wheelMud[1] += h;
  w.wheelMud[2] += truck->speedFraction * truck->speedFraction;
  w.wheelMud[0] += m;
  if (std::fabs(w.wheelMud[0]) > 0.12f)
    physics_FlushWheelMud(truck, wheel);
}

void physics_FlushLandingMud(PhysTruck* truck, int wheel)
{
  PhysWheel& w = truck->wheels[wheel];
  float strength = w.landingMud[1];
  if (w.mudCounts[1] != 1 && w.mudCounts[1] != 0)
    strength /= static_cast<float>(w.mudCounts[1]);
  const float amount = w.landingMud[0];
  w.mudCounts[1] = 0;
  w.landingMud[0] = w.landingMud[1] = 0.0f;
  strength *= MeshSize(truck);
  const WorldOb* ob = truck->truckOb.get();
  const Mesh* mesh = ob ? static_cast<const Mesh*>(ob->mesh.get()) : nullptr;
  const int k = LANDING_POINT[wheel & 3];
  if (mesh == nullptr || !mesh->positions || mesh->positionCount <= static_cast<uint32_t>(k))
    return;
  const PositionRecord& mp = mesh->positions[k];
  const float point[3] = {0.75f * mp.x, 0.0f, mp.z + (Front(w) ? 2.0f : -2.0f)};
  const float direction[3] = {PlusX(w) ? -0.3f * strength : 0.3f * strength, 0.0f,
                              Front(w) ? -0.96f * strength : 0.96f * strength};
  Paint(truck, point, direction, amount, 1.0f, 48.0f);
}

void physics_AddLandingMud(PhysTruck* truck, int wheel)
{
  PhysWheel& w = truck->wheels[wheel];
  // The forward axis before this step's motion.
  float d = Dot(w.contactNormal, truck->body.OrientCache.rot + 6);
  if (Front(w))
    d = -d;
  if (!(d > 0.001f))
    return;
  const float v = d < 0.17f ? 0.5f * (d / 0.17f) + 0.05f * (1.0f - d / 0.17f)
                            : d - 0.17f + 0.5f * (1.0f - (d - 0.17f));
  const SurfaceType* s = w.surface.get();
  w.landingMud[0] += 1.1f * v * (s ? s->dirtSprayScale : 0.0f) * w.landingStrength;
  ++w.mudCounts[1];
  w.landingMud[1] += w.landingStrength;
  if (w.landingMud[0] > 0.12f)
    physics_FlushLandingMud(truck, wheel);
}
