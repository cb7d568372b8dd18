// physics_test.cpp -- a truck's physics record set up from its data and wheel layout (the shared
// record's two rewritten parameters, the symmetric layout, the least bounding radius, wheel
// sides and loads) and the module's small services.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "truck/engine/worldob.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/surface.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
WorldOb s_obs[3];
// Place() makes the world object anew but not the truck, so a truck record still holds what an
// earlier call left and physics_InitTruck has to overwrite it.
PhysTruck s_trucks[3];

// Wheels 0 front -x, 1 front +x, 2 rear +x, 3 rear -x; radius, width, travel per axle.
const float LAYOUT[WHEEL_LAYOUT_FLOATS] = {-4, 0,  7,    4,    0,    7,    4,    0,    -6, -4,
                                           0,  -6, 2.0f, 2.2f, 1.5f, 1.8f, 0.5f, 0.5f, 2,  2};

// Sets up truck `slot` at the origin, unrotated, with the given type and bounding radius. The
// layout is rewritten in place by the set-up, so callers pass a copy they can spare and make a
// fresh one for each truck.
PhysTruck& Place(int slot, uint16_t type, float* layout, float radius = 20.0f)
{
  WorldOb& ob = s_obs[slot];
  ob = WorldOb{};
  ob.instanceWord = type;
  ob.orient.rot[0] = ob.orient.rot[4] = ob.orient.rot[8] = 1.0f;
  ob.localSphere[3] = radius;
  physics_InitTruck(&s_trucks[slot], &ob, layout);
  return s_trucks[slot];
}

// Both modules are initialised again before each test. That puts the shared physics records back
// to what was read, which matters because set-up and some tests write into them.
class TruckPhysics : public ::testing::Test
{
protected:
  void SetUp() override
  {
    surface_ModuleInit();
    physdata_ModuleInit();
  }
};

TEST_F(TruckPhysics, SetUpFromTheDataAndLayout)
{
  float layout[WHEEL_LAYOUT_FLOATS];
  std::memcpy(layout, LAYOUT, sizeof(layout));
  // All bits set beforehand, so the zero checked below shows that set-up clears the flags.
  s_trucks[0].flags = 0xffffffff;
  const PhysTruck& t = Place(0, 0x0103, layout);
  const TruckPhysData& d = *physdata_Get(3);
  EXPECT_EQ(t.data.get(), &d) << "the type's low byte";
  EXPECT_EQ(t.truckType, 0x0103);
  EXPECT_EQ(t.flags, 0u) << "the creator sets its flags after";
  EXPECT_EQ(s_obs[0].flags & 0x2000, 0x2000u);
  EXPECT_EQ(s_obs[0].body.get(), &t.body);
  EXPECT_EQ(t.body.Flags & 0x45, 0x45u);
  // The body carries the chassis and all four tyres, while the static wheel loads further down are
  // worked out from MASS alone.
  const float total = d.MASS[0] + 2 * d.FRONT_TIRE_MASS[0] + 2 * d.REAR_TIRE_MASS[0];
  EXPECT_EQ(t.body.Mass, total);
  // 1.4666667 is 5280 / 3600, miles an hour to feet a second: 385 mph gives about 564.7.
  EXPECT_FLOAT_EQ(t.topSpeed, 1.4666667f * d.TOP_SPEED_MPH[0]);
  // One bit a wheel: a new truck counts as standing on all four.
  EXPECT_EQ(t.groundMask, 15);
  EXPECT_EQ(t.weightDist, 0.5f);
  EXPECT_EQ(t.engineVolume, 0.4f);
  EXPECT_EQ(t.nitroWindow, 30);
  EXPECT_EQ(t.heading[1], 1.0f);
  EXPECT_FLOAT_EQ(t.invDriveScale, 1.0f / (d.DRIVE_ACCEL[0] * d.GEAR_RATIO_2ND[0]));
  EXPECT_EQ(t.wheelbase, 13.0f);
  EXPECT_EQ(t.frontTrack, 8.0f);
  EXPECT_EQ(t.rearTrack, 8.0f);
  EXPECT_EQ(t.frontAxleZ, 7.0f);
  EXPECT_EQ(t.rearAxleZ, -6.0f);
  // By wheel order, 0x200 marks the front and 0x100 the rear, 0x400 the -x side and 0x800 the +x
  // side. Wheel 2, rear +x, is thus 0x900.
  const uint32_t sides[4] = {0x600, 0xa00, 0x900, 0x500};
  const float g = d.GRAVITY_FPS[0], shift = d.MASS_SHIFT_REAR[0];
  for (int i = 0; i < 4; ++i)
  {
    const PhysWheel& w = t.wheels[i];
    EXPECT_EQ(w.flags, sides[i]) << i;
    EXPECT_EQ(w.index, i);
    EXPECT_EQ(w.radius, i < 2 ? 2.0f : 2.2f) << i;
    EXPECT_EQ(w.surfaceNumber, 1);
    EXPECT_EQ(w.surface.get(), surface_GetType(1));
    EXPECT_EQ(w.contactNormal[1], 1.0f);
    // Both front wheels point at the truck's one steering rotation; the rear wheels have none.
    EXPECT_EQ(w.steerRotation.get(), i < 2 ? t.steerRotation : nullptr) << i;
    // Each wheel takes half its axle's share, so the four loads add up to MASS times gravity
    // whatever the shift is.
    const float load = d.MASS[0] * 0.5f * (i < 2 ? 1.0f - shift : shift) * g;
    EXPECT_FLOAT_EQ(t.staticLoads[i], load) << i;
    EXPECT_FLOAT_EQ(w.preload, (i < 2 ? d.FRONT_SHOCK_BIAS[0] : d.REAR_SHOCK_BIAS[0]) * load);
    EXPECT_FLOAT_EQ(w.invSpinInertia, physics_WheelInvInertia(w.tyreMass, w.radius, 1.0f));
    EXPECT_FLOAT_EQ(w.skidWidth, 0.8f * w.width);
  }
  EXPECT_EQ(t.wheelSphereList.count, 4u);
  EXPECT_EQ(t.wheelSphereList.spheres.get(), t.wheelSpheres);
  EXPECT_EQ(t.secondarySphereList.count, 0u) << "no secondary offsets in the defaults";
}

TEST_F(TruckPhysics, TheSharedRecordIsRewritten)
{
  float layout[WHEEL_LAYOUT_FLOATS];
  TruckPhysData* d = physdata_Get(4);
  // Values set-up could not produce, so the checks below show that it wrote both fields.
  d->ENGINE_DRAG[0] = 99.0f, d->BRAKE_FORCE[0] = 98.0f;
  std::memcpy(layout, LAYOUT, sizeof(layout));
  Place(0, 4, layout);
  // A fraction of gravity: 0.075 * 340 = 25.5 for the drag and 0.65 * 340 = 221 for the brake.
  EXPECT_FLOAT_EQ(d->ENGINE_DRAG[0], 0.075f * 340.0f);
  EXPECT_FLOAT_EQ(d->BRAKE_FORCE[0], 0.65f * 340.0f);
  const TruckPhysData before = *d;
  std::memcpy(layout, LAYOUT, sizeof(layout));
  Place(1, 4, layout);
  // Trucks of one type share the record, so set-up must compute the two values afresh. Scaling the
  // stored ones would change them with every truck placed.
  EXPECT_EQ(std::memcmp(d, &before, sizeof(before)), 0) << "a second truck writes the same";
  TruckPhysData* other = physdata_Get(5);
  other->ENGINE_DRAG[0] = 7.0f;
  std::memcpy(layout, LAYOUT, sizeof(layout));
  Place(2, 6, layout);
  EXPECT_EQ(other->ENGINE_DRAG[0], 7.0f) << "only the type set up";
}

TEST_F(TruckPhysics, TheLayoutIsMadeSymmetric)
{
  float layout[WHEEL_LAYOUT_FLOATS] = {-5,   1.0f, 7.5f, 3, 0.6f, 6.5f, 4.5f, 0.2f, -6, -3.5f,
                                       0.4f, -7,   2,    2, 1.5f, 1.5f, 0.5f, 0.5f, 2,  2};
  const PhysTruck& t = Place(0, 0, layout);
  // Half the track becomes the x of both wheels of an axle: (3 + 5) / 2 = 4. The height is the
  // greater of the two, 1.0 over 0.6, and z is their mean: (7.5 + 6.5) / 2 = 7 in front, (-6 - 7)
  // / 2 = -6.5 behind.
  const float want[12] = {-4, 1.0f, 7, 4, 1.0f, 7, 4, 0.4f, -6.5f, -4, 0.4f, -6.5f};
  for (int i = 0; i < 12; ++i)
  {
    EXPECT_FLOAT_EQ(layout[i], want[i]) << "the caller's layout, " << i;
    EXPECT_FLOAT_EQ(t.wheels[i / 3].attach[i % 3], want[i]) << i;
  }
  EXPECT_FLOAT_EQ(t.frontAxleCentre[0], 0.0f);
  EXPECT_FLOAT_EQ(t.rearAxleCentre[1], 0.4f);
}

TEST_F(TruckPhysics, BoundingRadius)
{
  // A radius below PHYS_MIN_RADIUS is raised to it, zero included; a larger one, here 40, is kept.
  const struct
  {
    float radius, want;
  } cases[] = {
      {20.0f, PHYS_MIN_RADIUS}, {31.0f, PHYS_MIN_RADIUS}, {40.0f, 40.0f}, {0.0f, PHYS_MIN_RADIUS}};
  for (const auto& c : cases)
  {
    float layout[WHEEL_LAYOUT_FLOATS];
    std::memcpy(layout, LAYOUT, sizeof(layout));
    Place(0, 0, layout, c.radius);
    EXPECT_FLOAT_EQ(s_obs[0].localSphere[3], c.want) << c.radius;
  }
  // Wheels far out reach past the least radius.
  float wide[WHEEL_LAYOUT_FLOATS] = {-4, 0,  40, 4, 0,    40,   4,    0,    -6, -4,
                                     0,  -6, 2,  2, 1.5f, 1.5f, 0.5f, 0.5f, 2,  2};
  Place(0, 0, wide, 20.0f);
  // Wheel centre 4 across and 40 ahead, with the wheel's radius of 2 added: sqrt(16 + 1600 + 4),
  // about 40.25. The result may exceed that by less than 2.
  const float reach = std::sqrt(4.0f * 4.0f + 40.0f * 40.0f + 2.0f * 2.0f);
  EXPECT_GT(s_obs[0].localSphere[3], reach);
  EXPECT_LT(s_obs[0].localSphere[3], reach + 2.0f);
}

TEST_F(TruckPhysics, Services)
{
  float layout[WHEEL_LAYOUT_FLOATS];
  std::memcpy(layout, LAYOUT, sizeof(layout));
  PhysTruck& t = Place(0, 0, layout);
  // Returns the blend held before and stores the square of the new one: 0.5 is kept as 0.25, which
  // the next call hands back.
  EXPECT_EQ(physics_SetSlideBlend(&t, 0.5f), 0.0f);
  EXPECT_EQ(t.slideBlend, 0.25f);
  EXPECT_EQ(physics_SetSlideBlend(&t, 1.0f), 0.25f);
  // Wheelbase 13 ft, turning radius 40 ft at rest and 250 ft at top speed: the steering that
  // turns the wanted curvature times the wheelbase.
  const struct
  {
    float speed, curvature, want;
  } steer[] = {{0.0f, 0.0f, 0.0f},          {0.0f, 13.0f / 80.0f, 0.5f},
               {0.0f, 13.0f / 40.0f, 1.0f}, {0.0f, 5.0f, 1.0f},
               {0.0f, -5.0f, -1.0f},        {1.0f, 13.0f / 250.0f, 1.0f},
               {1.0f, 6.5f / 250.0f, 0.5f}, {1.0f, 1.0f, 1.0f}};
  for (const auto& c : steer)
  {
    // Picks the turning radius, 40 ft at 0 and 250 ft at 1. At rest an argument of 13 / 80 is half
    // of the full 13 / 40 and gives 0.5; anything beyond full is held to 1 or -1.
    t.speedFraction = c.speed;
    EXPECT_FLOAT_EQ(physics_SteerForRadius(&t, c.curvature), c.want) << c.curvature;
  }
  physics_MarkHuman(&t);
  EXPECT_EQ(t.flags & PT_HUMAN, PT_HUMAN);
  t.kickMode = 1, t.kickTimer = 0.5f, t.flags |= PT_KICK;
  physics_EndKick(&t);
  EXPECT_EQ(t.kickMode, 0u);
  EXPECT_EQ(t.flags & PT_KICK, 0u);
  // One hit left in the window: counting it reaches 0 and raises the flag.
  t.nitroWindow = 1;
  physics_CountNitroHit(&t);
  EXPECT_EQ(t.nitroWindow, 0);
  EXPECT_EQ(t.flags & PT_NITRO_WINDOW_OVER, PT_NITRO_WINDOW_OVER);
  // The object only lends its address as a sector. It lies in the static image, as the record's
  // 32-bit pointer needs.
  physics_SetPathSector(&t, reinterpret_cast<PathSector*>(&s_obs[2]));
  EXPECT_EQ(t.flags & PT_PATH_CHANGED, PT_PATH_CHANGED);
  // Cleared by hand, so the second call shows whether setting the same sector raises it again.
  t.flags &= ~PT_PATH_CHANGED;
  physics_SetPathSector(&t, reinterpret_cast<PathSector*>(&s_obs[2]));
  EXPECT_EQ(t.flags & PT_PATH_CHANGED, 0u) << "the same sector";
}
} // namespace
