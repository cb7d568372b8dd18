// world_test.cpp -- the world-object table and its groups, hits applied, the trackside types'
// models, the cone's flight and the time gates; damage levels and their models, the effect
// ring and the skid pool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cabinet/engine/emsg.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gfog.h"
#include "cabinet/game/gworld.h"

namespace
{
using namespace game;
constexpr float ID[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

int Logged(const char* text)
{
  int n = 0;
  for (int k = 0; k < eng::MSG_LINES; k++)
    n += std::strstr(eng::msg_line(k), text) != nullptr;
  return n;
}

TEST(WorldTable, TheThreeHundredAndFirstObjectWarnsOnceARaceAndBadGroupsAreSkipped)
{
  eng::msg_reset();
  world_reset();
  const float t[3] = {1, 2, 3};
  for (int i = 0; i < WORLD_OBJECTS; i++)
    ASSERT_EQ(world_add("Cone", 0, i % WORLD_GROUPS, t, ID, 2), i);
  EXPECT_EQ(world_add("Cone", 0, 0, t, ID, 2), -1);
  EXPECT_EQ(world_add("Cone", 0, 0, t, ID, 2), -1);
  EXPECT_EQ(Logged("too many targets, max is 300"), 1);
  // The next race warns again.
  world_reset();
  for (int i = 0; i <= WORLD_OBJECTS; i++)
    world_add("Pole", 0, 1, t, ID, 1);
  EXPECT_EQ(Logged("too many targets, max is 300"), 2);
  world_reset();
  EXPECT_EQ(world_add("Tree", 1, 30, t, ID, 1), -1);
  EXPECT_EQ(Logged("bad group (30) for object Tree, index 0, max:30"), 1);
  EXPECT_EQ(g_world_count, 0);
}

TEST(WorldTable, PositionsGroupsAndTheTypesModels)
{
  world_reset();
  const float a[3] = {10, 20, 30}, b[3] = {10, 20, 70};
  ASSERT_EQ(world_add("Tree", 7, 4, a, ID, 2.5f), 0);
  const WorldObject& tree = g_world[0];
  EXPECT_FLOAT_EQ(tree.pos[0], 30);
  EXPECT_FLOAT_EQ(tree.pos[1], 10);
  EXPECT_FLOAT_EQ(tree.pos[2], -20);
  EXPECT_FLOAT_EQ(tree.radius, 5);
  EXPECT_EQ(tree.base_model, 343) << "a tree's parameter above 4 is tree 0";
  EXPECT_EQ(tree.frames, 6);
  EXPECT_STREQ(tree.name, "Tree0");
  ASSERT_EQ(world_add("Fence", 0, 4, b, ID, 2.5f), 1);
  const WorldGroup& g = g_groups[4];
  EXPECT_EQ(g.count, 2);
  EXPECT_EQ(g.first, 0);
  EXPECT_EQ(g.last, 1);
  EXPECT_EQ(tree.next, 1);
  EXPECT_FLOAT_EQ(g.centre[0], 50);
  EXPECT_FLOAT_EQ(g.radius, 25) << "half the box's largest extent";
  struct Case
  {
    const char* type;
    int16_t param;
    int16_t base;
  } cases[] = {{"Pole", 12, 377}, {"Pole", 3, 379}, {"Pole", 5, 375},    {"Tree", 2, 352},
               {"Crowd", 1, 397}, {"Flag", 5, 425}, {"WindowA", 0, 361}, {"Meter", 0, 338},
               {"Cone", 0, 336},  {"Timer", 5, -1}};
  for (const Case& c : cases)
  {
    const int32_t id = world_add(c.type, c.param, 5, a, ID, 1);
    ASSERT_GE(id, 0);
    EXPECT_EQ(g_world[id].base_model, c.base) << c.type << " " << c.param;
  }
}

TEST(WorldTable, AHitOnAnInactiveObjectChangesNothing)
{
  world_reset();
  const float t[3] = {0, 0, 0};
  static int s_hits;
  s_hits = 0;
  const int32_t id = world_add("Fence", 0, 0, t, ID, 1);
  g_world[id].hit = [](WorldObject&, int32_t) { s_hits++; };
  world_apply_hit(id, 2);
  EXPECT_EQ(s_hits, 1);
  EXPECT_FALSE(g_world[id].active);
  world_apply_hit(id, 3);
  EXPECT_EQ(s_hits, 1) << "already hit by another car";
  world_apply_hit(WORLD_OBJECTS, 1);
  world_apply_hit(-1, 1);
}

TEST(WorldTable, ACarHitsWhatLiesInItsFootprintOnce)
{
  world_reset();
  // Objects at engine positions (x, y, z) = (t2, t0, -t1): one 6 ahead, one 5 to the side
  // (inside its sphere, outside the footprint), a fog volume.
  const float ahead[3] = {0, -6, 0}, side[3] = {0, 0, 5}, fog[3] = {0, 0, 0};
  const int32_t cone = world_add("Cone", 0, 2, ahead, ID, 1);
  const int32_t off = world_add("Cone", 0, 2, side, ID, 1);
  world_add("Fog", 0, 3, fog, ID, 1);
  HitCar car{};
  for (int i = 0; i < 3; i++)
    car.orient[i][i] = 1;
  car.collides = true;
  EXPECT_EQ(world_car_hits(1, car, true), 1);
  EXPECT_FALSE(g_world[cone].active);
  EXPECT_TRUE(g_world[off].active);
  EXPECT_EQ(g_nearest_fog, 3);
  EXPECT_EQ(world_car_hits(2, car, false), 0) << "the cone is down already";
  // A car that does not collide hits nothing.
  world_reset();
  world_add("Cone", 0, 2, ahead, ID, 1);
  car.collides = false;
  EXPECT_EQ(world_car_hits(1, car, false), 0);
  EXPECT_TRUE(g_world[0].active);
}

TEST(WorldTable, AConeFliesAndShowsItsKnockedModelForFiveSeconds)
{
  world_reset();
  const float t[3] = {0, 0, 0}, v[3] = {80, 0, 8};
  WorldObject& cone = g_world[world_add("Cone", 0, 0, t, ID, 1)];
  cone_hit(cone, v, 0);
  EXPECT_FLOAT_EQ(cone.velocity[0], 10);
  EXPECT_FLOAT_EQ(cone.spin[1], 0.4f);
  cone_step(cone, 16);
  EXPECT_EQ(cone.model, 337);
  EXPECT_FLOAT_EQ(cone.velocity[1], -0.075f);
  EXPECT_FLOAT_EQ(cone.pos[0], 10);
  cone_step(cone, 4999);
  EXPECT_EQ(cone.model, 337);
  cone_step(cone, 5000);
  EXPECT_EQ(cone.model, 336);
  // Time gates: their seconds, at most what is left below the limit.
  EXPECT_EQ(timer_gate_add(5, 3000), 3000);
  EXPECT_EQ(timer_gate_add(5, 9000), 5000);
  EXPECT_EQ(timer_gate_add(5, -100), 0);
}

TEST(WorldAnimation, EachTypePlaysItsFramesFromItsHit)
{
  // The model shown at a time after the hit: fences and the rest a frame each 62 ms, held at
  // the last; windows each frame a sixteenth of a second longer; crowds a frame each 125 ms,
  // then their base model again.
  struct Case
  {
    const char* type;
    int16_t param;
    int32_t after_ms;
    int16_t model;
    bool animating;
  } cases[] = {{"Fence", 0, 0, 381, true},        {"Fence", 0, 62 * 3, 384, true},
               {"Fence", 0, 62 * 40, 392, false}, {"WindowA", 0, 100, 362, true},
               {"WindowA", 0, 200, 363, true},    {"WindowB", 0, 5000, 374, false},
               {"Crowd", 1, 130, 398, true},      {"Crowd", 1, 510, 397, false},
               {"Tree", 1, 62 * 5, 351, false},   {"Pole", 3, 70, 380, false},
               {"Meter", 0, 62 * 2, 340, true}};
  const float t[3] = {0, 0, 0};
  for (const Case& c : cases)
  {
    world_reset();
    const int32_t id = world_add(c.type, c.param, 0, t, ID, 1);
    const int32_t now = game_clock();
    world_apply_hit(id, 1);
    const int32_t busy = ANIM_SLOTS - anim_free_count();
    EXPECT_EQ(busy, 1) << c.type;
    world_frame(now + c.after_ms);
    EXPECT_EQ(g_world[id].model, c.model) << c.type << " at " << c.after_ms;
    EXPECT_EQ(anim_free_count() < ANIM_SLOTS, c.animating) << c.type << " at " << c.after_ms;
  }
  // A crowd's cheer over, it can be set off again.
  world_reset();
  const int32_t crowd = world_add("Crowd", 0, 0, t, ID, 1);
  const int32_t now = game_clock();
  world_apply_hit(crowd, 1);
  EXPECT_FALSE(g_world[crowd].active);
  world_frame(now + 510);
  EXPECT_TRUE(g_world[crowd].active);
}

TEST(WorldAnimation, APoleHitTurnsToTheCarsWayAndNoSlotMeansNoAnimation)
{
  world_reset();
  const float t[3] = {0, 0, 0};
  const int32_t pole = world_add("Pole", 1, 0, t, ID, 1);
  HitCar car{};
  for (int i = 0; i < 3; i++)
    car.orient[i][i] = 1;
  car.velocity[1] = 2; // along the engine's x
  car.collides = true;
  car.pos[2] = -6; // 6 ft behind it
  ASSERT_EQ(world_car_hits(2, car, false), 1);
  EXPECT_FLOAT_EQ(g_world[pole].orient[2][0], 1) << "its forward row along the car's way";
  EXPECT_FLOAT_EQ(g_world[pole].orient[1][1], 1);
  // Every slot taken: the next hit object stays as it is.
  world_reset();
  for (int k = 0; k < ANIM_SLOTS; k++)
    world_apply_hit(world_add("Fence", 0, k % 10, t, ID, 1), 1);
  EXPECT_EQ(anim_free_count(), 0);
  const int32_t late = world_add("Fence", 0, 11, t, ID, 1);
  world_apply_hit(late, 1);
  EXPECT_EQ(g_world[late].slot, -1);
  EXPECT_EQ(g_world[late].hit_ms, -1);
}

TEST(WorldAnimation, AMarkerSetsOffItsGroupForThePlayersCarOnly)
{
  const float t[3] = {0, 0, 0};
  for (bool human : {false, true})
  {
    world_reset();
    const int32_t crowd = world_add("Crowd", 0, 3, t, ID, 1);
    const int32_t flag = world_add("Flag", 2, 3, t, ID, 1);
    const int32_t cone = world_add("Cone", 0, 3, t, ID, 1);
    const int32_t other = world_add("Marker", 0, 3, t, ID, 1);
    const int32_t marker = world_add("Marker", 0, 3, t, ID, 1);
    const int32_t elsewhere = world_add("Crowd", 0, 4, t, ID, 1);
    HitCar car{};
    car.human = human;
    car.collides = false; // kept for its handlers, hitting nothing itself
    world_car_hits(human ? 0 : 5, car, false);
    world_apply_hit(marker, human ? 0 : 5);
    EXPECT_FALSE(g_world[marker].active);
    EXPECT_EQ(g_world[crowd].active, !human) << "a drone sets off no crowd";
    EXPECT_EQ(g_world[crowd].slot >= 0, human);
    EXPECT_TRUE(g_world[flag].active) << "a flag waves on";
    EXPECT_EQ(g_world[cone].active, !human);
    EXPECT_EQ(g_world[other].active, !human);
    EXPECT_TRUE(g_world[elsewhere].active);
  }
}

TEST(WorldAnimation, ATimeGateAddsWhatIsLeftBelowTheLimitForThisCabinetsCar)
{
  const float t[3] = {0, 0, 0};
  world_reset();
  g_demo = 0;
  // Outside the time-gate mode a gate adds nothing.
  g_time_gates = false;
  g_timer_start = game_clock();
  g_timer_duration = 10000;
  world_apply_hit(world_add("Timer", 5, 1, t, ID, 1), 0);
  EXPECT_EQ(g_timer_duration, 10000);
  g_time_gates = true;
  g_timer_duration = TIMER_LIMIT_MS - 3000 + timer_elapsed();
  const int32_t before = g_timer_duration;
  const int32_t drone = world_add("Timer", 5, 1, t, ID, 1);
  world_apply_hit(drone, 3);
  EXPECT_EQ(g_timer_duration, before) << "a drone's gate adds nothing";
  const int32_t gate = world_add("Timer", 5, 1, t, ID, 1);
  world_apply_hit(gate, 0);
  EXPECT_EQ(g_timer_duration - before, 3000) << "worth 5 s with 3 s below the limit";
  EXPECT_EQ(g_timer_added_ms, 3000);
  world_apply_hit(gate, 0);
  EXPECT_EQ(g_timer_added_ms, 3000) << "once";
  g_time_gates = false;
}

TEST(WorldFog, AVolumesDensityThinsOutWithItsClearance)
{
  struct Case
  {
    float clearance, radius, density;
  } cases[] = {{-5, 10, 0.004f}, {0, 10, 0.004f}, {150, 10, 0.002f},
               {300, 10, 0},     {1e9f, 10, 0},   {10, 0, 0}};
  for (const Case& c : cases)
    EXPECT_NEAR(fog_volume_density(c.clearance, c.radius), c.density, 1e-7f)
        << c.clearance << " " << c.radius;
}

TEST(CarDamage, APanelRisesToTwoAndStopsAndDamageOffShowsLevelZero)
{
  uint32_t word = 0;
  for (int k = 0; k < 3; k++)
    word = damage_impact(word, 1);
  EXPECT_EQ(damage_level(word, 1, true), 2);
  EXPECT_EQ(word, 0x80000000u) << "a third impact changes nothing";
  EXPECT_EQ(damage_level(word, 0, true), 0);
  for (int p = 0; p < 4; p++)
    word = damage_impact(damage_impact(word, p), p);
  word |= 3u << 22; // on its roof
  for (int p = 0; p < 5; p++)
  {
    EXPECT_EQ(damage_level(word, p, true), 2) << p;
    EXPECT_EQ(damage_level(word, p, false), 0) << p;
  }
  // Panel models: level + 29 a car + 3 a panel + 14; the roof's 3 stays within the car.
  EXPECT_EQ(damage_model_entry(0, 0, 0), 14);
  EXPECT_EQ(damage_model_entry(2, 4, 2), 2 + 58 + 12 + 14);
  EXPECT_EQ(damage_model_entry(7, 4, damage_level(word, 4, true)), 7 * 29 + 28);
}

TEST(CarEffects, TheFortyNinthEffectReusesTheFirstObject)
{
  effects_reset();
  for (int k = 0; k < 48; k++)
    EXPECT_EQ(effect_next_object(3), k);
  EXPECT_EQ(effect_next_object(3), 0);
  EXPECT_EQ(effect_next_object(4), 0) << "each car its own ring";
}

TEST(SkidMarks, AnEmptyPoolRecyclesTheMostFadedSegmentAndFadedOnesReturn)
{
  skid_reset();
  for (int k = 0; k < SKID_SEGMENTS; k++)
    ASSERT_EQ(skid_take(1000 + k, 200), k);
  EXPECT_EQ(skid_free_count(), 0);
  // The oldest (laid first) is the most faded.
  EXPECT_EQ(skid_take(1500, 200), 0);
  EXPECT_EQ(g_skids[0].stamp, 1500);
  // A lighter one laid later can be more faded than an older dark one.
  g_skids[50].colour = 10;
  EXPECT_EQ(skid_take(1600, 200), 50);
  // Fading: fully faded once its age reaches colour / 255 of 2000 + 20 a free segment.
  skid_reset();
  const int32_t k = skid_take(0, 51);
  EXPECT_EQ(skid_alpha(k, 0), 204);
  skid_fade(3960 / 10 - 1);
  EXPECT_TRUE(g_skids[k].used);
  skid_fade(3980 / 5 + 1);
  EXPECT_FALSE(g_skids[k].used);
}
} // namespace
