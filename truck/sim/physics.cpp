// physics.cpp -- a truck's physics record from its physics data and wheel layout, and the
// module's small services.
#include "truck/sim/physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/mtx3.h"
#include "engine/rbody.h"
#include "truck/engine/gfx.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/obsys.h"
#include "truck/engine/orient.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physdata.h"
#include "truck/sim/surface.h"

// Turns a shared tuning record and a 20-float wheel layout into a ready truck record, and keeps
// the flame trail's textures and a few small setters. Set-up evens out the layout, fills the four
// wheels from it, derives axle geometry from the wheels, then fits the object's bounding sphere
// and gives the rigid body its mass and inertia. Each stage reads what the one before it wrote, so
// their order matters. The flame functions share one style and one frame table: loading fills
// them, the per-frame call picks a frame, forgetting empties them.
uint8_t physics_SurfaceFilter[40];

namespace
{
constexpr float MPH = 1.4666667f;

// The box the inertia is taken of: the mesh's bounds, or without a mesh the box the wheels
// span up to twice their radius.
void Bounds(const PhysTruck* truck, const WorldOb* ob, float lo[3], float hi[3])
{
  const auto* mesh = static_cast<const Mesh*>(ob->mesh.get());
  if (mesh && mesh->bounds.cornerCount == 8)
  {
    // Both limits start at a real corner, not at zero, so a box that lies wholly to one side of
    // the origin keeps its true extent.
    for (int i = 0; i < 3; ++i)
      lo[i] = hi[i] = mesh->bounds.corners[0][i];
    for (const auto& c : mesh->bounds.corners)
      for (int i = 0; i < 3; ++i)
        lo[i] = std::min(lo[i], c[i]), hi[i] = std::max(hi[i], c[i]);
    return;
  }
  if (mesh)
  {
    // Without eight corners the box is the cube around the bounding sphere.
    for (int i = 0; i < 3; ++i)
      lo[i] = mesh->bounds.centre[i] - mesh->bounds.radius,
      hi[i] = mesh->bounds.centre[i] + mesh->bounds.radius;
    return;
  }
  // Wheels 0 and 1 give the sides, wheel 2 the height and the rear end, wheel 0 the front end.
  // This relies on the wheels being filled in and at their rest heights.
  const PhysWheel* w = truck->wheels;
  lo[0] = w[0].attach[0] - 0.5f * w[0].width, hi[0] = w[1].attach[0] + 0.5f * w[1].width;
  lo[1] = w[2].attach[1] - w[2].radius, hi[1] = w[2].attach[1] + 2.0f * w[2].radius;
  lo[2] = w[2].attach[2] - w[2].radius, hi[2] = w[0].attach[2] + w[0].radius;
}
} // namespace

// The inverse of a solid disc's inertia, half of mass times radius squared, with scale as a tuning
// factor. Mass 2, radius 3 and scale 1 give 1/9. Mass, radius and scale must all be non-zero.
float physics_WheelInvInertia(float mass, float radius, float scale)
{
  return 1.0f / (radius * (radius * (0.5f * scale * mass)));
}

// Edits the caller's layout in place. Heights are copied from the -x wheel of each axle, not
// averaged, while z is averaged.
void physics_SymmetrizeWheels(float* l)
{
  // Wheel i's point at l[3i]; 0 front -x, 1 front +x, 2 rear +x, 3 rear -x.
  l[3 * 1 + 1] = l[3 * 0 + 1];
  l[3 * 2 + 1] = l[3 * 3 + 1];
  // Half the track becomes each wheel's distance from the centre line, which drops any sideways
  // offset: x of -3 and 3.4 become -3.2 and 3.2.
  const float hf = 0.5f * (l[3 * 1] - l[3 * 0]), hr = 0.5f * (l[3 * 2] - l[3 * 3]);
  l[3 * 1] = hf, l[3 * 0] = -hf;
  l[3 * 2] = hr, l[3 * 3] = -hr;
  const float zf = 0.5f * (l[3 * 0 + 2] + l[3 * 1 + 2]), zr = 0.5f * (l[3 * 2 + 2] + l[3 * 3 + 2]);
  l[3 * 0 + 2] = l[3 * 1 + 2] = zf;
  l[3 * 2 + 2] = l[3 * 3 + 2] = zr;
}

void physics_ComputeAxleCentres(PhysTruck* truck)
{
  const PhysWheel* w = truck->wheels;
  for (int i = 0; i < 3; ++i)
  {
    truck->frontAxleCentre[i] = 0.5f * (w[0].attach[i] + w[1].attach[i]);
    truck->rearAxleCentre[i] = 0.5f * (w[2].attach[i] + w[3].attach[i]);
  }
}

float physics_GetDriveScale(const PhysTruck* truck)
{
  const TruckPhysData* d = truck->data.get();
  float s = d->DRIVE_ACCEL[0] * d->GEAR_RATIO_2ND[0];
  if (truck->flags & PT_MANUAL)
    s *= d->MANUAL_TORQUE_BONUS[0];
  return s;
}

void physics_InitWheel(PhysWheel* w, const float* attach, float tyreMass, float radius, float width,
                       float travelMin, float travelMax, float springScale, float springK,
                       float bodyDn, float bodyUp, float tyreDamper, float grndDamper,
                       float slamDamper, float maxTravelRate, float secondaryOffset, float preload,
                       float inertiaScale, float slipReturn, float slipDecay, float skidWidth)
{
  *w = PhysWheel{};
  w->tyreMass = tyreMass, w->invTyreMass = 1.0f / tyreMass;
  w->radius = radius, w->width = width;
  std::memcpy(w->attach, attach, sizeof(w->attach));
  // attach[1] moves with the suspension afterwards, so the height it started from is kept apart.
  w->restHeight = attach[1];
  w->invSpinInertia = physics_WheelInvInertia(tyreMass, radius, inertiaScale);
  w->travelMin = travelMin, w->travelMax = travelMax;
  // Drops are travel times the spring scale, and dividing by that scale gives feet again: travel
  // 1.5 at scale 2 is a drop of 3, which lowers the attach point by 1.5. The scale must not be
  // zero.
  w->bumpStopDrop = travelMin * springScale, w->fullDrop = travelMax * springScale;
  w->springScale = springScale, w->invSpringScale = 1.0f / springScale;
  w->springK = springK, w->bodyDnDamper = bodyDn, w->bodyUpDamper = bodyUp;
  w->tyreDamper = tyreDamper, w->grndDamper = grndDamper, w->slamDamper = slamDamper;
  w->maxTravelRate = maxTravelRate, w->secondaryOffset = secondaryOffset, w->preload = preload;
  w->slipReturn = slipReturn, w->slipDecay = slipDecay;
  // The tuning value is a fraction of the tyre's width, not a length.
  w->skidWidth = skidWidth * width;
  w->surfaceNumber = 1;
  w->surface = surface_GetType(1);
  w->contactNormal[1] = 1.0f;
}

// Finds how much the object's bounding sphere must grow to hold the wheels at full droop. The
// attach points are lowered, the spheres built from that pose and their farthest reach measured,
// then the attach points are put back. A radius of 40 with a reach of 50 returns 1.25.
float physics_FitBoundingRadius(PhysTruck* truck)
{
  WorldOb* ob = truck->truckOb.get();
  const float r = ob->localSphere[3];
  // Starting from the present radius keeps the factor at 1 or more, so the sphere is not shrunk.
  float best = std::max(r, PHYS_MIN_RADIUS);
  float saved[4];
  for (int i = 0; i < 4; ++i)
  {
    PhysWheel& w = truck->wheels[i];
    saved[i] = w.attach[1];
    w.attach[1] = w.restHeight - w.travelMax;
    physics_WorldAttach(w.worldAttach, truck, &w);
  }
  physics_BuildWheelSpheres(truck);
  // The 0 turns off the skipping of wheels in contact, so contact state does not narrow the
  // measurement.
  physics_BuildSecondarySpheres(truck, 0);
  auto reach = [&](const PhysSphere& s)
  {
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
      const float e = s.centre[k] - ob->orient.pos[k];
      d2 += e * e;
    }
    best = std::max(best, std::sqrt(d2) + s.radius);
  };
  for (const PhysSphere& s : truck->wheelSpheres)
    reach(s);
  for (uint32_t i = 0; i < truck->secondarySphereList.count; ++i)
    reach(truck->secondarySpheres[i]);
  for (int i = 0; i < 4; ++i)
  {
    // World positions are recomputed with the restored heights, or they would still describe the
    // drooped wheels.
    truck->wheels[i].attach[1] = saved[i];
    physics_WorldAttach(truck->wheels[i].worldAttach, truck, &truck->wheels[i]);
  }
  // A zero radius grows to the least one (the factor is applied to it below).
  return r > 0.0f ? best / r : 1.0f;
}

void physics_InitTruck(PhysTruck* truck, WorldOb* ob, float* layout)
{
  const auto type = static_cast<uint16_t>(ob->instanceWord);
  // The type's high byte plays no part in choosing the data record, though truckType keeps it.
  TruckPhysData* d = physdata_Get(type & 0xFF & (PHYSDATA_TRUCKS - 1));
  // As the tuning is kept: every set-up of a type writes these two into the shared record.
  d->ENGINE_DRAG[0] = 0.075f * d->GRAVITY_FPS[0];
  // Both come from gravity and not from their old values, so repeating the set-up does not
  // compound them. Gravity 32 gives a drag of 2.4 and a brake force of 20.8.
  d->BRAKE_FORCE[0] = 0.65f * d->GRAVITY_FPS[0];
  ob->flags |= 0x2000;
  *truck = PhysTruck{};
  // The whole record has just been cleared, so flags, controls or a path sector set before this
  // call are lost; callers set them afterwards.
  truck->truckType = type;
  truck->truckOb = ob;
  truck->data = d;
  truck->yawFriction = 1.0f;
  truck->weightDist = 0.5f;
  float* dirs[6] = {truck->sectorDir, truck->nextSectorDir, truck->prevSectorDir,
                    truck->pathDir,   truck->heading,       truck->velocityDir};
  // Directions start as the unit vector (0, 1) rather than with zero length.
  for (float* v : dirs)
    v[0] = 0.0f, v[1] = 1.0f;
  // Miles per hour to feet per second: 60 becomes 88. The top speed must be non-zero for the
  // inverse below.
  truck->topSpeed = MPH * d->TOP_SPEED_MPH[0];
  truck->invTopSpeed = 1.0f / truck->topSpeed;
  // One bit per wheel: all four count as grounded, both now and in the previous step.
  truck->groundMask = truck->prevGroundMask = 15;
  truck->frontGripRamp = 1.0f;
  mtx3_Identity(truck->steerRotation);
  mtx3_Identity(truck->groundFrame);
  mtx3_Identity(truck->frontFrame);
  truck->groundNormal[1] = 1.0f;
  truck->gravityScale = 1.0f;
  truck->engineVolume = 0.4f;
  truck->catchUpRatio = 1.0f;
  truck->centredness = 1.0f;
  truck->recoveryRamp = 1.0f;
  // Zero is a valid class or racer number, so -1 stands for none.
  truck->lastObjectClass = truck->lastTruckRacer = -1;
  truck->slipRecovery = 1.0f;
  truck->tractionScale = 1.0f;
  truck->nitroWindow = static_cast<uint16_t>(d->NITRO_HEAVYHIT_TICKS[0]);
  // Must precede the wheel loop, which copies the attach points out of the layout.
  physics_SymmetrizeWheels(layout);
  const float mass = d->MASS[0], g = d->GRAVITY_FPS[0], shift = d->MASS_SHIFT_REAR[0];
  const float* radius = layout + 12;
  const float* width = layout + 14;
  const float* travelMin = layout + 16;
  const float* travelMax = layout + 18;
  // Front or rear bit plus side bit, in wheel order: 0x600 is WHEEL_FRONT with WHEEL_MINUS_X,
  // 0x900 is WHEEL_REAR with WHEEL_PLUS_X.
  constexpr uint32_t SIDES[4] = {0x600, 0xa00, 0x900, 0x500};
  for (int i = 0; i < 4; ++i)
  {
    const bool front = i < 2;
    const int a = front ? 0 : 1;
    // Each wheel bears half its axle's share of the body weight. Mass 100, rear shift 0.6 and
    // gravity 32 give 640 on each front wheel and 960 on each rear one, 3200 in all. Tyre masses
    // are left out.
    const float load = mass * 0.5f * (front ? 1.0f - shift : shift) * g;
    PhysWheel& w = truck->wheels[i];
    if (front)
      physics_InitWheel(&w, layout + 3 * i, d->FRONT_TIRE_MASS[0], radius[a], width[a],
                        travelMin[a], travelMax[a], d->FRONT_SPRING_SCALE[0], d->FRONT_SPRING_K[0],
                        d->FRONT_BODY_DN_DAMPER[0], d->FRONT_BODY_UP_DAMPER[0],
                        d->FRONT_TIRE_DAMPER[0], d->FRONT_GRND_DAMPER[0], d->FRONT_SLAM_DAMPER[0],
                        d->FRONT_MAX_TRAVEL[0], d->FRONT_2NDARY_OFFSET[0],
                        d->FRONT_SHOCK_BIAS[0] * load, d->FRONT_INERTIA_SCALE[0],
                        d->FRONT_SLIP_RETURN[0], d->FRONT_SLIP_DECAY[0], d->FRONT_SKID_WIDTH[0]);
    else
      physics_InitWheel(&w, layout + 3 * i, d->REAR_TIRE_MASS[0], radius[a], width[a], travelMin[a],
                        travelMax[a], d->REAR_SPRING_SCALE[0], d->REAR_SPRING_K[0],
                        d->REAR_BODY_DN_DAMPER[0], d->REAR_BODY_UP_DAMPER[0],
                        d->REAR_TIRE_DAMPER[0], d->REAR_GRND_DAMPER[0], d->REAR_SLAM_DAMPER[0],
                        d->REAR_MAX_TRAVEL[0], d->REAR_2NDARY_OFFSET[0],
                        d->REAR_SHOCK_BIAS[0] * load, d->REAR_INERTIA_SCALE[0],
                        d->REAR_SLIP_RETURN[0], d->REAR_SLIP_DECAY[0], d->REAR_SKID_WIDTH[0]);
    // These fields are set after physics_InitWheel because it clears the wheel first.
    w.flags |= SIDES[i];
    w.index = i;
    // Points into this same truck record, as the sphere lists do, so a record copied elsewhere
    // needs these pointers set again.
    w.steerRotation = front ? truck->steerRotation : nullptr;
    truck->staticLoads[i] = truck->workingLoads[i] = load;
  }
  physics_ComputeAxleCentres(truck);
  const PhysWheel* w = truck->wheels;
  truck->wheelbase = w[0].attach[2] - w[2].attach[2];
  truck->frontTrack = w[1].attach[0] - w[0].attach[0];
  truck->rearTrack = w[2].attach[0] - w[3].attach[0];
  for (int i = 0; i < 4; ++i)
    truck->groundPlan[2 * i] = w[i].attach[0], truck->groundPlan[2 * i + 1] = w[i].attach[2];
  truck->frontAxleX = truck->frontAxleCentre[0], truck->frontAxleZ = truck->frontAxleCentre[2];
  truck->rearAxleX = truck->rearAxleCentre[0], truck->rearAxleZ = truck->rearAxleCentre[2];
  // The spheres are built about the object's placement; the rigid body's orientation is it.
  truck->wheelSphereList.count = 4;
  truck->wheelSphereList.spheres = truck->wheelSpheres;
  truck->secondarySphereList.count = 0;
  truck->secondarySphereList.spheres = truck->secondarySpheres;
  truck->body.OrientRef = &ob->orient;
  const float grow = physics_FitBoundingRadius(truck);
  // The factor cannot enlarge a zero radius, so that case takes the least radius directly.
  ob->localSphere[3] = ob->localSphere[3] > 0.0f ? ob->localSphere[3] * grow : PHYS_MIN_RADIUS;
  ob->body = &truck->body;
  const float total = mass + 2.0f * d->FRONT_TIRE_MASS[0] + 2.0f * d->REAR_TIRE_MASS[0];
  float lo[3], hi[3];
  Bounds(truck, ob, lo, hi);
  // Scaling is about the body origin, not the box's centre: -2 to 6 at 0.5 becomes -1 to 3, which
  // also moves the centre from 2 to 1.
  lo[0] *= d->MASS_WIDTH_SCALE[0], hi[0] *= d->MASS_WIDTH_SCALE[0];
  lo[1] *= d->MASS_HEIGHT_SCALE[0], hi[1] *= d->MASS_HEIGHT_SCALE[0];
  lo[2] *= d->MASS_LENGTH_SCALE[0], hi[2] *= d->MASS_LENGTH_SCALE[0];
  float invInertia[9];
  // The rear share of the mass goes first, then the front: 600 and 400 for a total of 1000 at
  // shift 0.6.
  rbody_CalcInertiaTensor(invInertia, lo, hi, shift * total, (1.0f - shift) * total);
  rbody_Init(&truck->body, &ob->orient, invInertia, 0, total, 0.0f);
  truck->body.Flags |= 0x45;
  truck->invDriveScale = 1.0f / physics_GetDriveScale(truck);
}

int physics_ModuleInit()
{
  return 1;
}

namespace
{
// The flame trail's style and its texture frames.
constexpr int FLAME_FRAMES_MAX = 80; // '~' - 47: no name's last character asks for more
SkidStyle s_flameTrail = {
    "FlameTrail", "TGFTRFLFX29", SKIDSTYLE_UNLIT, nullptr, 0.02f, 0.05f, 0.7f, 0.1f, 0.0f, 0.05f};
TmuTexture* s_flameFrames[FLAME_FRAMES_MAX];
int s_flameCount = 0;
} // namespace

SkidStyle* physics_FlameTrail()
{
  return &s_flameTrail;
}

int physics_FlameFrames()
{
  return s_flameCount;
}

// The frame table keeps its old pointers; the zero count is what stops physics_AnimateFlameTexture
// from reading them.
void physics_ForgetFlameTextures()
{
  s_flameCount = 0;
  s_flameTrail.texture = nullptr;
}

void physics_LoadFlameTextures()
{
  char name[sizeof(s_flameTrail.textureName)];
  std::memcpy(name, s_flameTrail.textureName, sizeof(name));
  // The name must hold at least one character, since its last one is both read and replaced.
  const size_t last = std::strlen(name) - 1;
  // The style's name ends in its last frame's character, so '9' (57) means 10 frames and '0' means
  // 1. Anything below '0' gives none. The unsigned cast keeps high characters from turning
  // negative.
  const int count = std::clamp(static_cast<int>(static_cast<unsigned char>(name[last])) - 47, 0,
                               FLAME_FRAMES_MAX);
  for (int i = 0; i < count; ++i)
  {
    // Past ten frames the names run on through the characters after '9', starting with ':'.
    name[last] = static_cast<char>('0' + i);
    s_flameFrames[i] = static_cast<TmuTexture*>(obsys_Load(name));
  }
  s_flameCount = count;
  s_flameTrail.texture = count > 0 ? s_flameFrames[0] : nullptr;
}

void physics_AnimateFlameTexture()
{
  // The check also prevents a modulo by zero. With 10 frames, frame counter 23 shows frame 3.
  if (s_flameCount > 0)
    s_flameTrail.texture =
        s_flameFrames[gameloop_Clock.frameCounter % static_cast<uint32_t>(s_flameCount)];
}

void physics_ModuleReset()
{
  physics_ForgetFlameTextures();
}

void physics_LoadSurfaceFlags()
{
  for (int i = 0; i < 40; ++i)
  {
    const SurfaceType* t = surface_GetType(i);
    // A class with no surface type is disabled like an ignored one. The table is a snapshot, so
    // later flag changes need another call.
    physics_SurfaceFilter[i] = t && !(t->flags & SURF_WHEELS_IGNORE) ? 1 : 0;
  }
}

void physics_SetPathSector(PhysTruck* truck, PathSector* sector)
{
  // Setting the same sector again leaves the flag alone, so it marks real changes; it is not
  // cleared here.
  if (truck->pathSector.get() != sector)
  {
    truck->pathSector = sector;
    truck->flags |= PT_PATH_CHANGED;
  }
}

void physics_SetCatchUpScale(PhysTruck* truck, float scale)
{
  truck->catchUp = scale;
}

// Stores the square of v but returns the earlier stored value, already squared. Passing that
// result back in would square it twice: 0.5 is stored as 0.25, which would come back as 0.0625.
float physics_SetSlideBlend(PhysTruck* truck, float v)
{
  const float before = truck->slideBlend;
  truck->slideBlend = v * v;
  return before;
}

float physics_SteerForRadius(const PhysTruck* truck, float curvature)
{
  const TruckPhysData* d = truck->data.get();
  const float s = truck->speedFraction;
  // Written as a negated comparison so that a NaN wheelbase also yields zero steering.
  if (!(truck->wheelbase > 0.0f))
    return 0.0f;
  // The turn value blends from low to high with the speed fraction. Values of 100 and 300 at half
  // speed give 200; with curvature 0.01 and wheelbase 10 the steering is 0.2.
  const float steer =
      ((1.0f - s) * d->LOW_TURN_RAD[0] + s * d->HIGH_TURN_RAD[0]) * (curvature / truck->wheelbase);
  return std::clamp(steer, -1.0f, 1.0f);
}

void physics_MarkHuman(PhysTruck* truck)
{
  truck->flags |= PT_HUMAN;
}

void physics_EndKick(PhysTruck* truck)
{
  truck->kickMode = 0;
  truck->kickTimer = 0.0f;
  truck->flags &= ~PT_KICK;
}

void physics_CountNitroHit(PhysTruck* truck)
{
  // The guard keeps the unsigned count from wrapping to 65535. The call that takes it from 1 to 0
  // also raises the flag, and later calls raise it again.
  if (truck->nitroWindow)
    --truck->nitroWindow;
  if (truck->nitroWindow == 0)
    truck->flags |= PT_NITRO_WINDOW_OVER;
}

float physics_GetZero()
{
  return 0.0f;
}
