// phystrail_test.cpp -- the wheels' pass after the step on a flat pad: the trail's strength from
// the wheel's slips (nothing below 0.075, the style's base alpha over it), the foot a wheel
// must move before it lays again, the surface effects' speed limits, mud summed and thrown when
// its sign turns, and a landing's mud by how steeply the wheel meets the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/list.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/gfx.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/rbody.h"
#include "truck/engine/sector.h"
#include "truck/engine/skid.h"
#include "truck/engine/tmu.h"
#include "truck/engine/tws.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/surface.h"

namespace
{
uint8_t s_heap[1 << 21];
// In the static image: the records hold 32-bit addresses.
WorldOb s_ob;
PhysTruck s_truck;
PhysControls s_controls;
TmuTexture s_marks;

constexpr uint8_t TARMAC = 0, MUD = 2;
constexpr float BASE_ALPHA = 0.5f;

const float LAYOUT[WHEEL_LAYOUT_FLOATS] = {-4, 0,  7,    4,    0,    7,    4,    0,    -6, -4,
                                           0,  -6, 2.0f, 2.2f, 1.5f, 1.8f, 0.5f, 0.5f, 2,  2};

mktrucktrack::Track Ground()
{
  mktrucktrack::Track t = mktrucktrack::LoopFixture();
  t.slabs = {{{{{300, 0, -400}, {300, 0, -10}, {380, 0, -10}, {380, 0, -400}}}, 0, TARMAC}};
  t.collisionCell = 10.0f;
  return t;
}

class TruckTrail : public ::testing::Test
{
protected:
  void SetUp() override
  {
    sector_UnloadCache();
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    worldcoll_ModuleReset();
    ASSERT_NE(truck_support::LoadTrack(mktrucktrack::Build(Ground())), nullptr);
    rbody_InitPool();
    surface_ModuleInit();
    physdata_ModuleInit();
    physics_LoadSurfaceFlags();
    physics_SetSurfaceEffects(1);
    gameloop_SetTickRate(2);
    gameloop_ResetFrameTiming();
    // Tarmac's marks: a texture, a base alpha, nothing fading or growing.
    // The test's tables are blank: the flags the pass reads.
    surface_GetType(TARMAC)->flags = 0x2;
    surface_GetType(MUD)->flags = 0x2 | SURF_MUD;
    SkidStyle& s = surface_GetType(TARMAC)->skid;
    s.texture = &s_marks;
    s.producerValue = BASE_ALPHA;
    s.fadeRate = s.growRate = s.floor = 0.0f;
    s.cutoff = 0.01f;
    tws_Clear(&s_ob.membership);
    worldob_Init(&s_ob);
    std::memset(s_ob.orient.rot, 0, sizeof(s_ob.orient.rot));
    s_ob.instanceWord = 3;
    s_ob.orient.rot[0] = s_ob.orient.rot[4] = s_ob.orient.rot[8] = 1.0f;
    s_ob.localSphere[3] = 10.0f;
    s_ob.orient.pos[0] = 340.0f, s_ob.orient.pos[1] = 6.0f, s_ob.orient.pos[2] = -200.0f;
    float layout[WHEEL_LAYOUT_FLOATS];
    std::memcpy(layout, LAYOUT, sizeof(layout));
    physics_InitTruck(&s_truck, &s_ob, layout);
    s_controls = PhysControls{};
    s_truck.controls = &s_controls;
    physics_PlaceOnGround(&s_truck);
    s_truck.flags |= PT_EFFECTS | PT_TRAILS;
    // The strips are filed by the truck's sector: one of the ring's.
    s_ob.membership.sector = sector_Find(nullptr, 110.0f, 0.0f);
    ASSERT_NE(s_ob.membership.sector.get(), nullptr);
  }
  void TearDown() override
  {
    tws_Clear(&s_ob.membership);
    worldcoll_ModuleReset();
    sector_UnloadCache();
  }
  // Wheel k touching the pad under its attach point, turned neither way, sliding as told.
  static PhysWheel& Touching(int k, float lat, float along)
  {
    PhysWheel& w = s_truck.wheels[k];
    w.flags = (w.flags & (WHEEL_FRONT | WHEEL_REAR | WHEEL_PLUS_X | WHEEL_MINUS_X)) | WHEEL_CONTACT;
    w.latSlip = lat, w.longSlip = along;
    w.surfaceNumber = TARMAC;
    w.surface = surface_GetType(TARMAC);
    physics_WorldAttach(w.contactPoint, &s_truck, &w);
    w.contactPoint[1] = 0.0f;
    w.contactNormal[0] = w.contactNormal[2] = 0.0f, w.contactNormal[1] = 1.0f;
    const float frame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(w.contactFrame, frame, sizeof(frame));
    w.trailDirContact[0] = w.trailDirContact[1] = 0.0f, w.trailDirContact[2] = 1.0f;
    return w;
  }
  static SkidStrip* Strip(const PhysWheel& w)
  {
    return static_cast<SkidStrip*>(w.trailEmitter.get());
  }
};

TEST_F(TruckTrail, TheSlipsSetTheTrailsStrengthOverTheStylesBaseAlpha)
{
  const auto over = [](float a) { return a + (1.0f - a) * BASE_ALPHA; };
  const struct
  {
    float lat, along, speedFraction;
    float intensity; // 0: nothing laid
  } cases[] = {
      {0.0f, 0.0f, 0.5f, 0.0f}, // straight on, no slip
      {0.2f, 0.0f, 0.5f, 0.0f}, // (1.1764705 x 0.05)^2 is below 0.075
      {0.5f, 0.0f, 0.5f, over(0.41176468f * 0.41176468f)},
      {0.0f, 0.55f, 0.5f, over(0.75f)},  // u = 0.5: 2u - u^2
      {0.0f, -0.55f, 0.5f, over(0.25f)}, // braking: 0.5 x the speed fraction
      {0.5f, 0.55f, 0.5f, over(0.75f)},  // the stronger one
      {0.0f, -0.55f, 0.1f, 0.0f},        // 0.05 at a tenth of the top speed
  };
  for (const auto& c : cases)
  {
    PhysWheel& w = Touching(3, c.lat, c.along);
    w.trailEmitter = nullptr;
    s_truck.speedFraction = c.speedFraction;
    s_truck.horizontalSpeed = 50.0f;
    physics_UpdateFlameTrail(3, &s_truck);
    const SkidStrip* strip = Strip(w);
    SCOPED_TRACE(testing::Message() << "slips " << c.lat << " " << c.along);
    if (c.intensity == 0.0f)
    {
      EXPECT_EQ(strip, nullptr);
      continue;
    }
    ASSERT_NE(strip, nullptr);
    const auto* p = static_cast<const SkidPoint*>(list_GetTail(&strip->points));
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->intensity, c.intensity);
    EXPECT_FLOAT_EQ(p->halfWidth, w.skidWidth);
    EXPECT_NEAR(p->position[1], 0.3333f, 1e-5f) << "lifted off the ground";
    EXPECT_NEAR(std::fabs(p->side[0]), 1.0f, 1e-6f) << "across the way of travel";
    EXPECT_EQ(strip->kind, 16) << "the wheel is on the ground";
  }
}

TEST_F(TruckTrail, AWheelLaysAgainOnlyOnceItIsAFootFromItsLastMark)
{
  PhysWheel& w = Touching(2, 0.5f, 0.0f);
  physics_UpdateFlameTrail(2, &s_truck);
  ASSERT_NE(Strip(w), nullptr);
  const auto last = [&w]()
  { return static_cast<const SkidPoint*>(list_GetTail(&Strip(w)->points)); };
  float laidAt = last()->position[2];
  // A straight run keeps its two end points: a mark laid moves the last one on.
  for (const auto& [move, lays] :
       {std::pair{0.9f, false}, {1.2f, true}, {0.5f, false}, {1.5f, true}})
  {
    w.contactPoint[2] += move;
    physics_UpdateFlameTrail(2, &s_truck);
    ASSERT_NE(Strip(w), nullptr);
    if (lays)
      laidAt = w.contactPoint[2];
    EXPECT_EQ(last()->position[2], laidAt) << "after " << move << " ft more";
  }
  // Off the ground the trail counter runs up to 7 and the wheel lays nothing.
  w.flags &= ~WHEEL_CONTACT;
  w.contactPoint[2] += 5.0f;
  for (int k = 0; k < 9; ++k)
    physics_UpdateFlameTrail(2, &s_truck);
  EXPECT_EQ(w.trailCounter, 7u);
  EXPECT_EQ(last()->position[2], laidAt);
}

// The effects run for a wheel with something to throw: each row's wheel either starts summing
// mud (and spawns its surface's particles) or does not.
TEST_F(TruckTrail, TheSurfaceEffectsStartAtTheirSpeeds)
{
  const struct
  {
    const char* what;
    int wheel;
    uint32_t flags;
    float speed, lat, along;
    bool effects;
  } cases[] = {
      {"locked at 5 ft/s", 0, WHEEL_LOCKED, 5.0f, 0.0f, 0.0f, true},
      {"locked at 4 ft/s", 0, WHEEL_LOCKED, 4.0f, 0.0f, 0.0f, false},
      {"skidding at 5 ft/s", 0, 0, 5.0f, 0.0f, -0.2f, true},
      {"rolling at 140 ft/s", 0, 0, 140.0f, 0.0f, 0.0f, false},
      {"rolling at 150 ft/s", 0, 0, 150.0f, 0.0f, 0.0f, true},
      {"sliding sideways", 0, 0, 0.0f, 0.2f, 0.0f, true},
      {"a front wheel spinning", 0, 0, 0.0f, 0.0f, 0.2f, false},
      {"a rear wheel spinning", 3, 0, 0.0f, 0.0f, 0.2f, true},
  };
  for (const auto& c : cases)
  {
    PhysWheel& w = Touching(c.wheel, c.lat, c.along);
    w.flags |= c.flags;
    w.contactSpeed = c.speed;
    w.mudCounts[0] = 0;
    w.wheelMud[0] = w.wheelMud[1] = w.wheelMud[2] = 0.0f;
    physics_WheelSurfaceEffects(&s_truck, c.wheel);
    EXPECT_EQ(w.mudCounts[0], c.effects ? 1 : 0) << c.what;
  }
  PhysWheel& w = Touching(0, 0.2f, 0.0f);
  w.mudCounts[0] = 0;
  physics_SetSurfaceEffects(0);
  physics_WheelSurfaceEffects(&s_truck, 0);
  EXPECT_EQ(w.mudCounts[0], 0) << "the effects switched off";
}

TEST_F(TruckTrail, MudOfTheOtherSignThrowsTheStoredMudFirst)
{
  SurfaceType* mud = surface_GetType(MUD);
  mud->dirtSprayScale = 1.0f;
  PhysWheel& w = Touching(3, 0.0f, 0.0f);
  w.surface = mud;
  w.slipMemory = 0.0f;
  w.trailDirWorld[0] = w.trailDirWorld[1] = 0.0f, w.trailDirWorld[2] = 1.0f; // h = 0.5
  s_truck.speedFraction = 0.5f;
  const float m = -(0.01f + 0.5f * 0.04f * 0.0f * 0.5f); // no slip: the base amount
  w.mudCounts[0] = 3, w.wheelMud[0] = 0.05f, w.wheelMud[1] = 1.5f, w.wheelMud[2] = 0.3f;
  physics_AddWheelMud(&s_truck, 3);
  EXPECT_EQ(w.mudCounts[0], 1) << "thrown, then this frame's";
  EXPECT_FLOAT_EQ(w.wheelMud[0], m);
  EXPECT_FLOAT_EQ(w.wheelMud[1], 0.5f);
  EXPECT_FLOAT_EQ(w.wheelMud[2], 0.25f);
  physics_AddWheelMud(&s_truck, 3);
  EXPECT_EQ(w.mudCounts[0], 2) << "the same sign sums on";
  EXPECT_FLOAT_EQ(w.wheelMud[0], 2.0f * m);
}

// d is the contact normal along the truck's forward axis before the step (negated on the front
// wheels); the mud grows with it and the landing's strength, thrown above 0.12.
TEST_F(TruckTrail, ALandingsMudGrowsWithHowSteeplyTheWheelMeetsTheGround)
{
  surface_GetType(TARMAC)->dirtSprayScale = 1.0f;
  const struct
  {
    int wheel;
    float d, strength;
    int count;    // landings summed after it
    float summed; // the amount left
  } cases[] = {
      {3, 0.0f, 1.0f, 0, 0.0f}, // square on: nothing
      {3, 0.1f, 0.2f, 1, 1.1f * (0.5f * 0.1f / 0.17f + 0.05f * (1.0f - 0.1f / 0.17f)) * 0.2f},
      {0, 0.1f, 0.2f, 0, 0.0f}, // the front wheel meets it from the other side
      {0, -0.1f, 0.2f, 1, 1.1f * (0.5f * 0.1f / 0.17f + 0.05f * (1.0f - 0.1f / 0.17f)) * 0.2f},
      {3, 0.3f, 0.1f, 1, 1.1f * (0.3f - 0.17f + 0.5f * (1.0f - 0.13f)) * 0.1f},
      {3, 0.3f, 1.0f, 0, 0.0f}, // more than 0.12: thrown at once
  };
  for (const auto& c : cases)
  {
    PhysWheel& w = Touching(c.wheel, 0.0f, 0.0f);
    float* fwd = s_truck.body.OrientCache.rot + 6;
    fwd[0] = 0.0f, fwd[1] = 0.0f, fwd[2] = 1.0f;
    w.contactNormal[0] = 0.0f, w.contactNormal[2] = c.d;
    w.contactNormal[1] = std::sqrt(1.0f - c.d * c.d);
    w.landingStrength = c.strength;
    w.mudCounts[1] = 0, w.landingMud[0] = w.landingMud[1] = 0.0f;
    physics_AddLandingMud(&s_truck, c.wheel);
    SCOPED_TRACE(testing::Message() << "wheel " << c.wheel << " d " << c.d);
    EXPECT_EQ(w.mudCounts[1], c.count);
    EXPECT_NEAR(w.landingMud[0], c.summed, 1e-6f);
  }
}
} // namespace
