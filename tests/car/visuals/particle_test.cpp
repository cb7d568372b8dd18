// particle_test.cpp -- smoke, fire and splash particles over the generated models: tyre smoke by
// speed, the car's smoke every third call and its shade, splashes that end with the water, the
// wing jets' first puff and trails, wreck flames, the race clock freezing them, and full pools.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "car/core/clock.h"
#include "car/core/flow.h"
#include "car/core/inst.h"
#include "car/core/mode.h"
#include "car/core/model.h"
#include "car/core/race.h"
#include "car/core/res.h"
#include "car/sim/cardyn.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/visuals/carmodel.h"
#include "car/visuals/particle.h"
#include "tests/support/car/port_disc.h"
#include "tools/mkcarsets/set_builder.h"
#include "tools/mkkeshdata/kesh_content.h"

namespace
{
constexpr int WINGS = RES_FIRST_FRONT_END + 16;

// ft/s for a whole number of mph (a little over, so that the quarter-mph steps reach it).
float FeetPerSecond(int mph)
{
  // Mph times 5280 / 3600 gives ft/s: 10 becomes 10.1 x 1.4667, about 14.8. The extra 0.1 keeps
  // float rounding from landing just under a threshold and is too small to reach the next quarter
  // mph.
  return (float(mph) + 0.1f) * 5280.0f / 3600.0f;
}

// The disc image is built once for the suite; SetUp then puts the car, tables, particles and frame
// time back before each test, since the tests change these globals freely.
class Particles : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    car_test::StartPortDisc();
    // Each file in the table gets an entry, but only WINGS has generated content, as it is the one
    // SetUp loads.
    for (int i = 0; i < RES_FILE_COUNT; ++i)
      fake_server::AddFile(std::string("ps2all\\") + g_gameFileTable.name[i],
                           i == WINGS ? kesh_content::FileBytes(i) : carset::Empty(), false);
    ASSERT_GE(diOpenImage("host0:KESH.IMG"), 0);
  }
  void SetUp() override
  {
    g_gameMode = MODE_RACING;
    inst_ResetTables();
    ASSERT_GE(res_Load(WINGS, 0, 0, 0, nullptr), 0);
    g_hiddenMineOption1 = g_hiddenMineOption2 = 0;
    carmodel_ResolveWeaponModels();
    fire_Init();
    g_frameSeconds = 1.0f / 60.0f;
    g_cars[0] = {};
    g_carRacers[0] = {};
    g_carRacers[0].flow.view = -1;
    g_carRacers[0].cameraMode = 2;
    Matrix33& o = g_carRacers[0].orientation;
    // Identity orientation: the car's axes are the world's, so a velocity along +z is straight
    // ahead.
    o = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    g_cars[0].velocity = {0, 0, 1};
    // Even wheels sit at x = 3 and odd ones at -3; wheels 0 and 1 lead at z = 4, and 2 and 3 trail
    // at -4.
    for (int w = 0; w < 4; ++w)
      g_carRacers[0].wheelPositions[w] = {w % 2 ? -3.0f : 3.0f, 0.0f, w < 2 ? 4.0f : -4.0f};
  }
  void TearDown() override { res_UnloadAll(); }
  static void Speed(int mph)
  {
    g_cars[0].speed = FeetPerSecond(mph);
    g_carRacers[0].velocity = {0, 0, g_cars[0].speed};
  }
};
} // namespace

TEST_F(Particles, TyreSmokeStartsAt10MphAndDoublesAt85FourFeetApart)
{
  // The pairs 9/10 and 84/85 sit on either side of a threshold; beyond 85 each further 15 mph adds
  // a puff.
  const struct
  {
    int mph, puffs;
  } cases[] = {{9, 0}, {10, 1}, {84, 1}, {85, 2}, {100, 3}, {115, 4}};
  for (const auto& c : cases)
  {
    fire_Init();
    inst_ResetTables();
    Speed(c.mph);
    // The second argument picks the emitter: 0 to 3 are wheels, matching the index into
    // wheelContactType. The third is 0 for smoke and 1 for a splash.
    fire_EmitForCar(0, 2, 0, nullptr);
    EXPECT_EQ(fire_CountInUse(), c.puffs) << c.mph;
  }
  // Off the ground: nothing.
  fire_Init();
  // The speed is still 115 mph from the last case, so the zero can only come from the wheel's
  // contact.
  g_cars[0].wheelContactType[2] = CAR_OFF_GROUND;
  fire_EmitForCar(0, 2, 0, nullptr);
  EXPECT_EQ(fire_CountInUse(), 0);
}

TEST_F(Particles, TheCarsSmokeComesEveryThirdCallDarkeningTo53)
{
  Speed(50);
  int made = 0;
  for (int call = 0; call < 9; ++call)
  {
    const int before = fire_CountInUse();
    fire_EmitForCar(0, 4, 0, nullptr);
    made += fire_CountInUse() - before;
    EXPECT_EQ(fire_CountInUse() - before, call % 3 == 0 ? 1 : 0) << call;
  }
  EXPECT_EQ(made, 3);
  // Each puff darkens the shade by 3, not each call: nine calls make three puffs, 175 - 9 = 166.
  EXPECT_EQ(g_fireSmokeShade[0], 175 - 3 * 3);
  g_fireSmokeShade[0] = 55;
  // This tenth call is due a puff, and 55 - 3 = 52 would pass the floor.
  fire_EmitForCar(0, 4, 0, nullptr);
  EXPECT_EQ(g_fireSmokeShade[0], 53) << "never below 53";
  fire_ClearBurstFlag(0);
  for (int call = 0; call < 3; ++call)
    fire_EmitForCar(0, 4, 0, nullptr);
  EXPECT_EQ(g_fireSmokeShade[0], 172) << "light again after the burst ends";
}

TEST_F(Particles, ASplashEndsWithTheWaterOrTheSpeedAndCanStartAgain)
{
  const struct
  {
    const char* what;
    uint16_t material;
    int mph;
  } ends[] = {{"out of the water", 0, 40}, {"below 10 mph", 2, 9}};
  // Each case changes one condition only: the first leaves the water at 40 mph, the second stays
  // in it at 9 mph.
  for (const auto& e : ends)
  {
    fire_Init();
    Speed(40);
    g_cars[0].wheelContactType[1] = 2;
    fire_EmitForCar(0, 1, 1, nullptr);
    ASSERT_EQ(fire_CountInUse(), 2) << e.what;
    fire_EmitForCar(0, 1, 1, nullptr);
    EXPECT_EQ(fire_CountInUse(), 2) << "one splash a wheel";
    // An update with nothing changed must keep the splash, so the later zero is due to the changed
    // condition.
    fire_Update();
    EXPECT_EQ(fire_CountInUse(), 2) << e.what;
    g_cars[0].wheelContactType[1] = e.material;
    Speed(e.mph);
    fire_Update();
    EXPECT_EQ(fire_CountInUse(), 0) << e.what;
    g_cars[0].wheelContactType[1] = 2;
    Speed(40);
    fire_EmitForCar(0, 1, 1, nullptr);
    EXPECT_EQ(fire_CountInUse(), 2) << e.what;
  }
}

TEST_F(Particles, AWingJetsFirstPuffIsSingleThenATrailBackToTheLast)
{
  const Vec3 mount{0, 1, 0};
  const struct
  {
    int mph, trail;
  } cases[] = {{50, 6}, {100, 8}, {150, 12}};
  for (const auto& c : cases)
  {
    fire_Init();
    inst_ResetTables();
    Speed(c.mph);
    g_carRacers[0].position = {0, 0, 0};
    fire_EmitForCar(0, 7, 0, &mount);
    EXPECT_EQ(fire_CountInUse(), 1) << c.mph;
    // The car moves the same 10 ft in every case, so the trail's count varies with speed alone.
    g_carRacers[0].position = {0, 0, 10};
    fire_EmitForCar(0, 7, 0, &mount);
    EXPECT_EQ(fire_CountInUse(), 1 + c.trail) << c.mph;
    // Clearing the flag forgets the last puff's place, so the next call adds one puff and no
    // trail: at 50 mph the counts run 1, 7, 8.
    fire_ClearCarFlag(0, 1);
    fire_EmitForCar(0, 7, 0, &mount);
    EXPECT_EQ(fire_CountInUse(), 2 + c.trail) << "a new burst";
  }
}

TEST_F(Particles, WreckFlamesGoOnTheFirstUpdateAfterTheWreck)
{
  g_cars[0].effectFlags = CAR_FX_WRECK;
  fire_EmitForCar(0, 5, 0, nullptr);
  ASSERT_EQ(fire_CountInUse(), 5);
  // Half a second of updates with the wreck flag still set: the flames must last until the flag
  // goes.
  for (int f = 0; f < 30; ++f)
    fire_Update();
  EXPECT_EQ(fire_CountInUse(), 5);
  g_cars[0].effectFlags = 0;
  fire_Update();
  EXPECT_EQ(fire_CountInUse(), 0);
}

TEST_F(Particles, ThePausedRaceClockFreezesSmoke)
{
  Speed(50);
  fire_EmitForCar(0, 0, 0, nullptr);
  ASSERT_EQ(fire_CountInUse(), 1);
  g_frameSeconds = 0.0f;
  // Particles age by g_frameSeconds and not by the number of updates, so a thousand updates of
  // zero seconds age nothing.
  for (int f = 0; f < 1000; ++f)
    fire_Update();
  EXPECT_EQ(fire_CountInUse(), 1);
  g_frameSeconds = 0.5f;
  for (int f = 0; f < 8; ++f)
    fire_Update();
  EXPECT_EQ(fire_CountInUse(), 0) << "at most 2 s of life";
}

TEST_F(Particles, FullPoolsAndTablesEndTheEmissionQuietly)
{
  Speed(120);
  // At four puffs a call this asks for about 320 particles; the count must stop at the pool's
  // size.
  for (int call = 0; call < 80; ++call)
    fire_EmitForCar(0, call % 4, 0, nullptr);
  EXPECT_EQ(fire_CountInUse(), FIRE_PARTICLES);
  fire_Update();
  // The instance table full: a particle without an instance is dropped.
  fire_Init();
  inst_ResetTables();
  Transform* t = inst_AllocTransform();
  // One shared transform is enough, so it is the instance table that runs out; the first negative
  // result means it is full.
  while (inst_Add(g_modelIds[MODEL_ENTRY_SMOKE], t, -1, 0) >= 0)
  {
  }
  fire_EmitForCar(0, 0, 0, nullptr);
  EXPECT_EQ(fire_CountInUse(), 0);
  // A missing model makes nothing.
  inst_ResetTables();
  g_modelIds[MODEL_ENTRY_FIRE] = MODEL_ID_NONE;
  // With the model present this same call makes five flames, as the wreck test shows.
  g_cars[0].effectFlags = CAR_FX_WRECK;
  fire_EmitForCar(0, 5, 0, nullptr);
  EXPECT_EQ(fire_CountInUse(), 0);
}
