// world_test.cpp -- the world-object table and its groups, hits applied, the trackside types'
// models, the cone's flight and the time gates; damage levels and their models, the effect
// ring and the skid pool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cabinet/engine/emsg.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcamera.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/gfog.h"
#include "cabinet/game/gmoob.h"
#include "cabinet/game/geffect.h"
#include "cabinet/game/gworld.h"
#include "cabinet/sim/car.h"
#include "cabinet/sim/carcoll.h"

namespace
{
using namespace game;
// Objects placed with it keep their axes as given, so the expected numbers below follow from the
// position alone.
constexpr float ID[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Counts message lines, not occurrences: a line holding the text twice still adds one. The log
// outlives a `world_reset`, so a test that expects exact counts clears it first.
int Logged(const char* text)
{
  int n = 0;
  for (int k = 0; k < eng::MSG_LINES; k++)
    n += std::strstr(eng::msg_line(k), text) != nullptr;
  return n;
}

TEST(WorldTable, TheThreeHundredAndFirstObjectWarnsOnceARaceAndBadGroupsAreSkipped)
{
  // Lines left by earlier tests would otherwise be counted by `Logged`.
  eng::msg_reset();
  world_reset();
  const float t[3] = {1, 2, 3};
  // The remainder keeps each group number valid, so a refusal here could only come from the table
  // being full. The returned index is also the order of adding.
  for (int i = 0; i < WORLD_OBJECTS; i++)
    ASSERT_EQ(world_add("Cone", 0, i % WORLD_GROUPS, t, ID, 2), i);
  // Two refusals but one message: the warning is held back after the first until the next
  // `world_reset`.
  EXPECT_EQ(world_add("Cone", 0, 0, t, ID, 2), -1);
  EXPECT_EQ(world_add("Cone", 0, 0, t, ID, 2), -1);
  EXPECT_EQ(Logged("too many targets, max is 300"), 1);
  // The next race warns again.
  world_reset();
  // One more than the table holds, so the last add is the one refused. The count then reaches 2
  // because the first race's line is still in the log.
  for (int i = 0; i <= WORLD_OBJECTS; i++)
    world_add("Pole", 0, 1, t, ID, 1);
  EXPECT_EQ(Logged("too many targets, max is 300"), 2);
  world_reset();
  // Groups run from 0 to 29, so 30 is the first bad one. The refused object takes no entry: the
  // message names index 0 and the count stays 0.
  EXPECT_EQ(world_add("Tree", 1, 30, t, ID, 1), -1);
  EXPECT_EQ(Logged("bad group (30) for object Tree, index 0, max:30"), 1);
  EXPECT_EQ(g_world_count, 0);
}

TEST(WorldTable, PositionsGroupsAndTheTypesModels)
{
  // The given position (t0, t1, t2) is stored as (t2, t0, -t1), so a's 10, 20, 30 becomes 30, 10,
  // -20. The given size 2.5 is doubled into the stored radius.
  world_reset();
  const float a[3] = {10, 20, 30}, b[3] = {10, 20, 70};
  ASSERT_EQ(world_add("Tree", 7, 4, a, ID, 2.5f), 0);
  // The reference stays on entry 0, so the check of `next` further down sees the link that adding
  // the fence writes into the tree.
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
  // The two objects lie at x 30 and 70, so the middle is 50. The box takes in their radii of 5: it
  // runs from 25 to 75, 50 long, and half of that is the group's radius. From the centres alone it
  // would be 20.
  EXPECT_FLOAT_EQ(g.centre[0], 50);
  EXPECT_FLOAT_EQ(g.radius, 25) << "half the box's largest extent";
  struct Case
  {
    const char* type;
    // Picks the variant within a type, and its order need not follow the model numbers: pole 5 has
    // a lower model than pole 3. A type that draws nothing, such as the timer, has -1.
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
  // The handler below captures nothing, so its counter has to be static. It is set to zero by hand
  // because a static keeps its value if the test is repeated in one process.
  static int s_hits;
  s_hits = 0;
  const int32_t id = world_add("Fence", 0, 0, t, ID, 1);
  g_world[id].hit = [](WorldObject&, int32_t) { s_hits++; };
  // The first hit runs the handler and clears `active`; that flag is what stops the second car's
  // hit from reaching the handler again.
  world_apply_hit(id, 2);
  EXPECT_EQ(s_hits, 1);
  EXPECT_FALSE(g_world[id].active);
  world_apply_hit(id, 3);
  EXPECT_EQ(s_hits, 1) << "already hit by another car";
  // One past the last index and a negative one must both be ignored. Nothing is compared
  // afterwards: an access outside the table would be the only sign of trouble.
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
  // The zeroed car stands at the origin but has no axes, so its orientation is set to the identity
  // before the footprint is tested. Ahead is then +z and the side is x.
  HitCar car{};
  for (int i = 0; i < 3; i++)
    car.orient[i][i] = 1;
  car.collides = true;
  // Only the cone 6 ahead counts. The one 5 to the side is nearer, yet it stays up, so distance
  // alone does not decide a hit.
  EXPECT_EQ(world_car_hits(1, car, true), 1);
  EXPECT_FALSE(g_world[cone].active);
  EXPECT_TRUE(g_world[off].active);
  EXPECT_EQ(g_nearest_fog, 3);
  EXPECT_EQ(world_car_hits(2, car, false), 0) << "the cone is down already";
  // A car that does not collide hits nothing.
  world_reset();
  // The same cone and the same car position as in the first hit, so the zero can only come from
  // the `collides` flag.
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
  // The cone takes an eighth of the car's speed: 80 gives 10. The last argument is the time of the
  // hit, from which the five seconds are counted.
  cone_hit(cone, v, 0);
  EXPECT_FLOAT_EQ(cone.velocity[0], 10);
  EXPECT_FLOAT_EQ(cone.spin[1], 0.4f);
  // One step moves the cone by its whole velocity, 0 to 10, without scaling by the 16 ms, and
  // takes 0.075 off its upward speed. The flight therefore depends on the number of steps, while
  // the model depends on the time.
  cone_step(cone, 16);
  EXPECT_EQ(cone.model, 337);
  EXPECT_FLOAT_EQ(cone.velocity[1], -0.075f);
  EXPECT_FLOAT_EQ(cone.pos[0], 10);
  // The last millisecond with the knocked model; at exactly 5000 the standing cone's model is
  // back.
  cone_step(cone, 4999);
  EXPECT_EQ(cone.model, 337);
  cone_step(cone, 5000);
  EXPECT_EQ(cone.model, 336);
  // Time gates: their seconds, at most what is left below the limit.
  EXPECT_EQ(timer_gate_add(5, 3000), 3000);
  // The gate is worth 5000 ms and 9000 are left, so all of it is given. With 3000 left only those
  // are, and a negative remainder gives 0 rather than taking time away.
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
    // Time from the hit to the single frame that is run. The model must follow from the elapsed
    // time, since no frames are run in between.
    int32_t after_ms;
    int16_t model;
    // Whether the animation still holds its slot. A fence at 62 x 40 ms has long reached its last
    // model, 392, which it keeps showing although its slot is free again.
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
    // Each case starts with all slots free, which the count of exactly one busy slot relies on.
    world_reset();
    const int32_t id = world_add(c.type, c.param, 0, t, ID, 1);
    const int32_t now = game_clock();
    world_apply_hit(id, 1);
    const int32_t busy = ANIM_SLOTS - anim_free_count();
    EXPECT_EQ(busy, 1) << c.type;
    // For a window, frame 0 lasts about 62 ms and frame 1 about 125, so frame 2 starts near 187:
    // 100 ms shows 361 + 1 and 200 ms shows 361 + 2.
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
  // A crowd's four frames of 125 ms are over at 500, so 510 is just past the end. Unlike a fence,
  // the crowd becomes active again.
  world_frame(now + 510);
  EXPECT_TRUE(g_world[crowd].active);
}

TEST(WorldAnimation, APoleHitTurnsToTheCarsWayAndNoSlotMeansNoAnimation)
{
  world_reset();
  const float t[3] = {0, 0, 0};
  // The pole stands at the origin, 6 ahead of the car placed below, the same distance at which the
  // cone is hit in the footprint test.
  const int32_t pole = world_add("Pole", 1, 0, t, ID, 1);
  HitCar car{};
  for (int i = 0; i < 3; i++)
    car.orient[i][i] = 1;
  // The velocity is not indexed like the position: its element 1 runs along the engine's x,
  // whereas element 2 of `pos` is the engine's z.
  car.velocity[1] = 2; // along the engine's x
  car.collides = true;
  car.pos[2] = -6; // 6 ft behind it
  ASSERT_EQ(world_car_hits(2, car, false), 1);
  // Row 2 of the orientation is the forward axis and row 1 the up axis. The turn is about the
  // vertical only, so the pole stays upright.
  EXPECT_FLOAT_EQ(g_world[pole].orient[2][0], 1) << "its forward row along the car's way";
  EXPECT_FLOAT_EQ(g_world[pole].orient[1][1], 1);
  // Every slot taken: the next hit object stays as it is.
  world_reset();
  // One hit fence for each slot. This needs fewer animation slots than world objects, or the adds
  // would fail before the slots ran out and leave no entry for the late fence.
  for (int k = 0; k < ANIM_SLOTS; k++)
    world_apply_hit(world_add("Fence", 0, k % 10, t, ID, 1), 1);
  EXPECT_EQ(anim_free_count(), 0);
  const int32_t late = world_add("Fence", 0, 11, t, ID, 1);
  world_apply_hit(late, 1);
  // Both stay at -1, the values of an object with no animation: the hit without a slot does not
  // record a start time either.
  EXPECT_EQ(g_world[late].slot, -1);
  EXPECT_EQ(g_world[late].hit_ms, -1);
}

TEST(WorldAnimation, AMarkerSetsOffItsGroupForThePlayersCarOnly)
{
  const float t[3] = {0, 0, 0};
  // The same layout is hit once by a drone and once by the player, so each difference in the
  // checks comes from `human`.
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
    // Must come before the hit below: `world_apply_hit` receives only the car's number, and the
    // marker's handler needs the car's state kept by this call to tell a player from a drone.
    world_car_hits(human ? 0 : 5, car, false);
    world_apply_hit(marker, human ? 0 : 5);
    // The marker is used up by either car, even when a drone sets nothing off. The second marker
    // of the group goes only with the player's hit, so the group is not set off twice.
    EXPECT_FALSE(g_world[marker].active);
    EXPECT_EQ(g_world[crowd].active, !human) << "a drone sets off no crowd";
    EXPECT_EQ(g_world[crowd].slot >= 0, human);
    EXPECT_TRUE(g_world[flag].active) << "a flag waves on";
    EXPECT_EQ(g_world[cone].active, !human);
    EXPECT_EQ(g_world[other].active, !human);
    EXPECT_TRUE(g_world[elsewhere].active);
  }
}

// Each cheering group gets both cheers at its first crowd or flag, where the listener (the
// engine's axes) finds them; a group without crowds or flags gets none.
TEST(WorldAnimation, CrowdsAndFlagsCheerAsMoobsAtTheirGroupsFirst)
{
  world_reset();
  // In group 2 the cone comes first and the flag second, so the cheers belong at `near`. The cone
  // and the later crowd stand at `far`, which would expose a wrong choice.
  const float far[3] = {100, 200, 300}, near[3] = {10, 20, 30}, other[3] = {-50, 0, 7};
  world_add("Cone", 0, 2, far, ID, 1);
  world_add("Flag", 1, 2, near, ID, 1);
  world_add("Crowd", 0, 2, far, ID, 1);
  world_add("Crowd", 1, 5, other, ID, 1);
  world_add("Pole", 0, 6, far, ID, 1);
  Moobs m{};
  moob_race_start(m);
  // Two groups with two cheers each; the pole's group 6 adds nothing. The places are the given
  // positions as they stand, not the reordered ones stored in `g_world`.
  ASSERT_EQ(world_moobs_place(m), 4);
  ASSERT_EQ(m.count, 4);
  const uint16_t codes[4] = {0x8066, 0x8067, 0x8066, 0x8067};
  const float* at[4] = {near, near, other, other};
  for (int k = 0; k < 4; k++)
  {
    EXPECT_EQ(m.dyn[k].start, codes[k]) << k;
    EXPECT_EQ(m.dyn[k].radius2, 400 * 400) << k;
    for (int i = 0; i < 3; i++)
      EXPECT_EQ(m.dyn[k].pos[i], int32_t(at[k][i])) << k << " axis " << i;
  }
  // Heard by a listener beside the flag (world units x 128), two at once, then let go.
  std::vector<uint16_t> heard;
  // The play callback captures nothing, so it reaches the test's vector through a static pointer,
  // which is set anew on each run because the vector is local.
  static std::vector<uint16_t>* s_heard;
  s_heard = &heard;
  m.play = [](uint16_t c) { s_heard->push_back(c); };
  // 300 from the flag, inside the reach of 400. The second group is in reach as well, at about 361
  // (360, 20 and 23 along the axes), so the check that two codes are heard also shows the cap on
  // cheers sounding together.
  const int32_t beside[3] = {(10 + 300) * 128, 20 * 128, 30 * 128};
  moob_update(m, -1, beside, false);
  EXPECT_EQ(heard, (std::vector<uint16_t>{0x8066, 0x8067}));
  EXPECT_EQ(m.sounding, 2);
  // Beyond the reach of both groups, so the update must release the two that sound.
  const int32_t away[3] = {5000 * 128, 0, 0};
  moob_update(m, -1, away, false);
  EXPECT_EQ(m.sounding, 0);
}

TEST(WorldAnimation, ATimeGateAddsWhatIsLeftBelowTheLimitForThisCabinetsCar)
{
  const float t[3] = {0, 0, 0};
  world_reset();
  g_demo = 0;
  // Outside the time-gate mode a gate adds nothing.
  g_time_gates = false;
  // A gate adds to the duration, and what is left is the duration less the time elapsed since this
  // start.
  g_timer_start = game_clock();
  g_timer_duration = 10000;
  world_apply_hit(world_add("Timer", 5, 1, t, ID, 1), 0);
  EXPECT_EQ(g_timer_duration, 10000);
  g_time_gates = true;
  // Adding the elapsed time makes the time left exactly 3000 ms short of the limit, so a gate
  // worth 5000 can give only 3000.
  g_timer_duration = TIMER_LIMIT_MS - 3000 + timer_elapsed();
  const int32_t before = g_timer_duration;
  const int32_t drone = world_add("Timer", 5, 1, t, ID, 1);
  // The drone gets a gate of its own: a hit uses a gate up, and the player's car must find a fresh
  // one.
  world_apply_hit(drone, 3);
  EXPECT_EQ(g_timer_duration, before) << "a drone's gate adds nothing";
  const int32_t gate = world_add("Timer", 5, 1, t, ID, 1);
  world_apply_hit(gate, 0);
  EXPECT_EQ(g_timer_duration - before, 3000) << "worth 5 s with 3 s below the limit";
  EXPECT_EQ(g_timer_added_ms, 3000);
  world_apply_hit(gate, 0);
  EXPECT_EQ(g_timer_added_ms, 3000) << "once";
  // The mode is a global and would otherwise carry over into later tests.
  g_time_gates = false;
}

// At radius 10 the density falls in a straight line from 0.004 at the edge to nothing at a
// clearance of 300, so 150 gives half. Inside the volume it stays at 0.004, far away it does not
// go negative, and a volume without radius gives 0.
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
  // Three impacts on panel 1 leave only bit 31 set, which is the value 2 in the two-bit field at
  // bits 30 and 31. A third step carrying on to 3 would set bit 30 too.
  for (int k = 0; k < 3; k++)
    word = damage_impact(word, 1);
  EXPECT_EQ(damage_level(word, 1, true), 2);
  EXPECT_EQ(word, 0x80000000u) << "a third impact changes nothing";
  EXPECT_EQ(damage_level(word, 0, true), 0);
  for (int p = 0; p < 4; p++)
    word = damage_impact(damage_impact(word, p), p);
  // The roof, panel 4, holds 3 in its field at bits 22 and 23, but its level is still read as 2.
  word |= 3u << 22; // on its roof
  for (int p = 0; p < 5; p++)
  {
    EXPECT_EQ(damage_level(word, p, true), 2) << p;
    EXPECT_EQ(damage_level(word, p, false), 0) << p;
  }
  // Panel models: level + 29 a car + 3 a panel + 14; the roof's 3 stays within the car.
  EXPECT_EQ(damage_model_entry(0, 0, 0), 14);
  EXPECT_EQ(damage_model_entry(2, 4, 2), 2 + 58 + 12 + 14);
  // With level 2 this is 2 + 203 + 12 + 14 = 231, the last of car 7's 29 entries. A roof level of
  // 3 would give 232, the first entry of the next car.
  EXPECT_EQ(damage_model_entry(7, 4, damage_level(word, 4, true)), 7 * 29 + 28);
}

TEST(CarEffects, TheFortyNinthEffectReusesTheFirstObject)
{
  world_reset();
  car_particles_setup();
  EffectCar car{};
  car.speed = 80;
  int32_t first = -1;
  for (int k = 0; k < EFFECT_RING; k++)
  {
    const int32_t e = effect_spawn(3, car, FX_BODY, 0, 1000);
    ASSERT_GE(e, 0) << k;
    EXPECT_EQ(effect_cloud(e).ring, k);
    first = k == 0 ? e : first;
  }
  // The ring has wrapped: the next cloud takes object 0 again, although the first cloud is still
  // using it.
  EXPECT_EQ(effect_ring_next(3), 0);
  const int32_t e49 = effect_spawn(3, car, FX_BODY, 0, 1000);
  ASSERT_GE(e49, 0);
  EXPECT_EQ(effect_cloud(e49).ring, 0);
  EXPECT_EQ(effect_clouds_live(), EFFECT_RING) << "the first cloud gave its object up";
  // Only the ring object is shared. The new cloud has its own entry, and the old one is ended,
  // which shows as a negative slot.
  EXPECT_NE(e49, first);
  EXPECT_LT(effect_cloud(first).slot, 0);
  EXPECT_EQ(effect_ring_next(4), 0) << "each car its own ring";
  car_particles_setup();
}

TEST(CarDamage, HeavyCornerKnocksOnTheRoadMarkTheirCornerUpToTwo)
{
  sim::Car car{};
  // Wheel 2 alone touches the road, which is enough for the damage to count.
  car.g.wheel[2].surface = 0;
  for (int w : {0, 1, 3})
    car.g.wheel[w].surface = sim::SURF_NO_CONTACT;
  struct Case
  {
    int corner;
    float force; // along one axis, lb
    int knocks;
    // The first two cases straddle the threshold: 31623 marks and 31622 does not, however often it
    // is repeated. The squares of the two lie on either side of 1e9. The third case shows that the
    // sign does not matter, the last that the level stops at 2.
    int level;
  } cases[] = {{0, 31623, 1, 1}, {1, 31622, 3, 0}, {2, -40000, 2, 2}, {3, 90000, 3, 2}};
  for (const Case& c : cases)
  {
    car.damage = 0;
    for (auto& f : car.g.corner_force)
      f[0] = f[1] = f[2] = 0;
    car.g.corner_force[c.corner][2] = c.force;
    for (int k = 0; k < c.knocks; k++)
      sim::impact_damage(car);
    EXPECT_EQ(damage_level(car.damage, c.corner, true), c.level) << c.corner;
    for (int other = 0; other < 5; other++)
    {
      if (other != c.corner)
      {
        EXPECT_EQ(damage_level(car.damage, other, true), 0) << c.corner << " " << other;
      }
    }
  }
  // In the air nothing marks.
  car.damage = 0;
  // The last case's force of 90000 is still on corner 3, so it is the missing contact that keeps
  // the damage at 0.
  car.g.wheel[2].surface = sim::SURF_NO_CONTACT;
  sim::impact_damage(car);
  EXPECT_EQ(car.damage, 0u);
}

TEST(CarEffects, EachKindAndSurfaceShowsItsRun)
{
  struct Case
  {
    int32_t kind, surface;
    float speed;
    // First model of a run of 16. On surface 0 the speed picks the run, 256 below 60 and 272 from
    // 60 on; surfaces 1 and 2 have their own runs, and the body's smoke has 288.
    int32_t first;
  } cases[] = {{FX_BODY, 1, 0, 288}, {0, 1, 80, 304}, {3, 2, 20, 320},
               {1, 0, 59.9f, 256},   {2, 0, 60, 272}, {0, 5, 100, 272}};
  for (const Case& c : cases)
    EXPECT_EQ(effect_run(c.kind, c.surface, c.speed), c.first)
        << c.kind << " " << c.surface << " " << c.speed;
}

TEST(CarEffects, NoCloudOffTheGroundTooSlowInTheDriversViewOrWithThePoolEmpty)
{
  world_reset();
  car_particles_setup();
  const int32_t viewed = g_viewed_car;
  const uint8_t mode = g_camera.mode;
  // Makes car 2 one that is not being viewed, so that the camera mode cannot hide its clouds until
  // that is tested further down.
  g_viewed_car = 7;
  EffectCar car{};
  car.speed = 30;
  // Contact is judged for the wheel that makes the cloud: wheel 1 gives none while wheel 0 still
  // does.
  car.surface[1] = sim::SURF_NO_CONTACT;
  EXPECT_LT(effect_spawn(2, car, 1, 0, 0), 0) << "off the ground";
  EXPECT_GE(effect_spawn(2, car, 0, 0, 0), 0);
  car.speed = 9.9f;
  EXPECT_LT(effect_spawn(2, car, 0, 0, 0), 0) << "too slow";
  EXPECT_GE(effect_spawn(2, car, FX_BODY, 0, 0), 0) << "the body smokes at any speed";
  car.speed = 30;
  g_viewed_car = 2;
  for (uint8_t m : {CAM_INCAR, CAM_BUMPER})
  {
    g_camera.mode = m;
    EXPECT_LT(effect_spawn(2, car, FX_BODY, 0, 0), 0) << int(m);
  }
  g_camera.mode = CAM_CHASE;
  EXPECT_GE(effect_spawn(2, car, 0, 0, 0), 0);
  g_viewed_car = viewed;
  g_camera.mode = mode;
  // Takes up the remaining slots, whatever number the earlier clouds left. The failed spawn for
  // car 5 must then leave its ring where it was.
  while (anim_free_count() > 0)
    ASSERT_GE(anim_take_effect(0), 0);
  EXPECT_LT(effect_spawn(5, car, 0, 0, 0), 0) << "no animation slot";
  EXPECT_EQ(effect_ring_next(5), 0) << "nor an object taken";
  world_reset();
  car_particles_setup();
}

TEST(CarEffects, WheelCloudsFadeOverTheirFramesAndBodySmokeWalksTheFireballSteps)
{
  world_reset();
  car_particles_setup();
  EffectCar car{};
  car.speed = 30;
  // A wheel's cloud: a frame a step, its model the run's next; its side puff ends at 6.
  const int32_t a = effect_spawn(1, car, 0, 0, 0), b = effect_spawn(1, car, 1, 1, 0);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  int32_t now = 0;
  int frames_a = 0, frames_b = 0;
  for (int f = 0; f < 20; f++)
  {
    now += 16;
    effect_clouds_step(now);
    frames_a += effect_cloud(a).slot >= 0;
    frames_b += effect_cloud(b).slot >= 0;
    if (f == 2)
    {
      // At the third step the model is three past the run's first, and the fade's 131.7 is cut
      // down to 131, not rounded.
      EXPECT_EQ(effect_cloud(a).model, 256 + 3);
      // 200 x (1 - 16 / 8000) x 0.66
      EXPECT_EQ(effect_cloud(a).alpha, 131);
    }
  }
  EXPECT_EQ(frames_a, 15) << "ends at its 16th frame";
  EXPECT_EQ(frames_b, 5) << "ends at its 6th frame";
  // A frame after 8 s or more shows nothing.
  const int32_t c = effect_spawn(1, car, 2, 0, now);
  effect_clouds_step(now + 8000);
  EXPECT_EQ(effect_cloud(c).alpha, 0);
  // Body smoke, the car smoking for 2 whole periods of 1024 ms (3 counted): a size step of
  // 3 a frame walks the fireball steps; the model stops at the run's last; over at 24.
  car_particles_setup();
  // 2053 ms of smoking: two whole periods of 1024 and 5 ms, counted as 3 because the period under
  // way is included.
  car.smoking_since = 10000 - 2 * 1024 - 5;
  const int32_t smoke = effect_spawn(1, car, FX_BODY, 0, 10000);
  ASSERT_GE(smoke, 0);
  EXPECT_EQ(effect_cloud(smoke).periods, 3);
  struct Step
  {
    int frame, model, texture;
  } steps[] = {{1, 289, 3}, {2, 290, 6}, {3, 291, 8}, {5, 293, 12}, {10, 298, 23}, {16, 303, 23}};
  now = 10000;
  int frame = 0;
  // The frame counter carries over from one row to the next, so the rows must be in ascending
  // order of frame. Rows 10 and 16 show both caps: the texture step holds at 23 and the model at
  // 288 + 15.
  for (const Step& st : steps)
  {
    while (frame < st.frame)
    {
      now += 16;
      effect_clouds_step(now);
      frame++;
    }
    EXPECT_EQ(effect_cloud(smoke).model, st.model) << st.frame;
    EXPECT_EQ(effect_cloud(smoke).texture_step, st.texture) << st.frame;
  }
  for (; frame < 23; frame++)
    effect_clouds_step(now += 16);
  EXPECT_GE(effect_cloud(smoke).slot, 0) << "its 23rd frame";
  effect_clouds_step(now += 16);
  EXPECT_LT(effect_cloud(smoke).slot, 0) << "over at its 24th";
  car.smoking_since = 0;
  EXPECT_EQ(effect_cloud(effect_spawn(1, car, FX_BODY, 0, 60000)).periods, 5) << "at most 5";
  world_reset();
  car_particles_setup();
}

TEST(CarEffects, TheExplosionShowsTheWreckAtItsSeventhFrameAndEndsAtItsSixteenth)
{
  car_particles_setup();
  car_explode(6, 1000);
  EXPECT_EQ(explosion_frame(6), 0);
  struct Case
  {
    // A frame lasts 41 ms, so 1040 still shows frame 0. One run moves on by at most one frame: at
    // 1500, after a gap of over 400 ms, it shows 3 and has not caught up.
    int32_t at, frame;
  } cases[] = {{1040, 0}, {1041, 1}, {1070, 1}, {1082, 2}, {1500, 3}};
  for (const Case& c : cases)
  {
    effect_slots_run(6, c.at);
    EXPECT_EQ(explosion_frame(6), c.frame) << c.at;
  }
  car_explode(6, 1600);
  EXPECT_EQ(explosion_frame(6), 3) << "one explosion at a time";
  int32_t now = 1500;
  // Thirteen steps from frame 3 reach frame 16, where the explosion ends and reads as -1, like a
  // car that never exploded.
  for (int k = 3; k < 16; k++)
  {
    now += 41;
    effect_slots_run(6, now);
  }
  EXPECT_EQ(explosion_frame(6), -1) << "over at its 16th frame";
  EXPECT_EQ(explosion_frame(5), -1);
}

TEST(CarShadows, TheQuadLiesUnderTheWheelsWidenedByTheModelsRowAndFadesWithHeight)
{
  // A car 6 ft across (x) and 10 ft long (z), its wheels 1.5 ft over the road at y = 0:
  // wheels 0-3 front right, front left, rear right, rear left.
  const float w[4][3] = {{3, 1.5f, 5}, {-3, 1.5f, 5}, {3, 1.5f, -5}, {-3, 1.5f, -5}};
  const float h[4] = {1.5f, 1.5f, 1.5f, 1.5f};
  float q[4][3];
  int32_t alpha = 0;
  // The width of 6 is widened by 0.17 on each side: 3 + 1.02 is the 3 x 1.34 expected below. The
  // length of 10 gives 8.4 ahead and -8.5 behind.
  ASSERT_TRUE(shadow_quad(0, w, h, q, &alpha));
  // Model 0: across 0.17, ahead 0.34, behind 0.35; the corners W0, W1, W3, W2.
  const float want[4][3] = {{3 * 1.34f, 0.5f, 5 + 10 * 0.34f},
                            {-3 * 1.34f, 0.5f, 5 + 10 * 0.34f},
                            {-3 * 1.34f, 0.5f, -5 - 10 * 0.35f},
                            {3 * 1.34f, 0.5f, -5 - 10 * 0.35f}};
  for (int v = 0; v < 4; v++)
    for (int i = 0; i < 3; i++)
      EXPECT_NEAR(q[v][i], want[v][i], 1e-4f) << v << " " << i;
  EXPECT_EQ(alpha, 20) << "8 x 1.5 is 12, at least 20";
  // The alpha is 8 times the mean height: one wheel at 40 gives a mean of 10 and so 80, while 40
  // at all four gives 320, held at 255. The cut-off goes by the single wheel: one above 40 hides
  // the whole shadow.
  struct Case
  {
    float h[4];
    bool shown;
    int32_t alpha;
  } cases[] = {{{10, 10, 10, 10}, true, 80},
               {{40, 40, 40, 40}, true, 255},
               {{0, 41, 0, 0.5f}, false, 0},
               {{40.5f, 0, 0, 0}, false, 0},
               {{0, 0, 0, 40}, true, 80}};
  for (const Case& c : cases)
  {
    alpha = 0;
    EXPECT_EQ(shadow_quad(3, w, c.h, q, &alpha), c.shown) << c.h[0] << " " << c.h[1];
    if (c.shown)
    {
      EXPECT_EQ(alpha, c.alpha) << c.h[0] << " " << c.h[1];
    }
  }
}

TEST(SkidMarks, ATrailRunsInSegmentsEndsAtItsLastEdgesMiddleAndLetsARecycledOneGo)
{
  car_particles_setup();
  auto Edge = [](float z, float out_r[3], float out_l[3])
  {
    const float r[3] = {1, 0.05f, z}, l[3] = {0.25f, 0.05f, z};
    for (int i = 0; i < 3; i++)
    {
      out_r[i] = r[i];
      out_l[i] = l[i];
    }
  };
  float r[3], l[3];
  Edge(0, r, l);
  skid_step(1, 2, true, r, l, 0, 100);
  EXPECT_EQ(skid_free_count(), SKID_SEGMENTS - 1);
  // Looks for the segment in use, so the test does not depend on which one the pool hands out
  // first.
  const int32_t k = []
  {
    for (int32_t i = 0; i < SKID_SEGMENTS; i++)
      if (g_skids[i].used)
        return i;
    return -1;
  }();
  ASSERT_GE(k, 0);
  EXPECT_EQ(g_skids[k].colour, 150);
  Edge(4, r, l);
  skid_step(1, 2, true, r, l, 0, 116);
  EXPECT_EQ(skid_free_count(), SKID_SEGMENTS - 1) << "extended";
  EXPECT_FLOAT_EQ(g_skids[k].corner[2][2], 4);
  EXPECT_EQ(g_skids[k].stamp, 116);
  Edge(7, r, l);
  skid_step(1, 2, true, r, l, 0, 132);
  // The edge at 7 is more than 6 ft from the start, so the first segment is closed, with a
  // negative trail, and a second one is taken.
  EXPECT_EQ(skid_free_count(), SKID_SEGMENTS - 2) << "past 6 ft: a new segment from its end";
  EXPECT_LT(g_skids[k].trail, 0);
  Edge(8, r, l);
  // The wheel no longer slides. The trail's far corners are drawn together into one point, at x (1
  // + 0.25) / 2, so the mark ends in a tip.
  skid_step(1, 2, false, r, l, 0, 148);
  int32_t last = -1;
  for (int32_t i = 0; i < SKID_SEGMENTS; i++)
    if (g_skids[i].used && i != k)
      last = i;
  ASSERT_GE(last, 0);
  EXPECT_LT(g_skids[last].trail, 0) << "closed";
  for (int i = 0; i < 3; i++)
  {
    EXPECT_FLOAT_EQ(g_skids[last].corner[2][i], g_skids[last].corner[3][i]) << i;
  }
  EXPECT_FLOAT_EQ(g_skids[last].corner[2][0], 0.625f) << "at the last edge's middle";
  // A loaded wheel lays a darker mark; a trail whose segment is recycled starts afresh.
  skid_reset();
  Edge(0, r, l);
  skid_step(2, 0, true, r, l, 1, 0);
  // Uses up the rest of the pool with marks equally dark but newer, which leaves segment 0 the
  // most faded by age alone.
  for (int32_t i = 1; i < SKID_SEGMENTS; i++)
    skid_take(10 + i, 250);
  EXPECT_EQ(g_skids[0].colour, 250) << "laid first, fully loaded: darkest";
  EXPECT_EQ(skid_take(5000, 200), 0) << "the most faded, though its trail still lays it";
  EXPECT_LT(g_skids[0].trail, 0);
  Edge(2, r, l);
  // The wheel is still sliding, but its segment now belongs to another mark. It must take a new
  // one, recycling again as none is free, and not stretch segment 0 to z 2.
  skid_step(2, 0, true, r, l, 0, 5016);
  EXPECT_EQ(skid_free_count(), 0);
  EXPECT_FLOAT_EQ(g_skids[0].corner[2][2], 0) << "segment 0 not drawn on by its old trail";
  skid_reset();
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
  // The alpha runs opposite to the colour: 255 - 51 at age 0.
  EXPECT_EQ(skid_alpha(k, 0), 204);
  // 51 / 255 is a fifth. With 99 segments free the full time is 2000 + 20 x 99 = 3980 ms, so the
  // mark is gone at 796. The first call, at 395, is well short of that; the second, at 797, is
  // just past it.
  skid_fade(3960 / 10 - 1);
  EXPECT_TRUE(g_skids[k].used);
  skid_fade(3980 / 5 + 1);
  EXPECT_FALSE(g_skids[k].used);
}
} // namespace
