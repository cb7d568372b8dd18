// physcraft_test.cpp -- ambient craft over the generated hulls with scripted racers: when an
// escort starts, who is chosen, the radar list, the kinds' lights, calls, horn and speakers,
// and the circling craft's kinematic model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/sim/circling.h"
#include "boat/sim/craftkind.h"
#include "boat/sim/physcraft.h"
#include "boat/sim/racectl.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkboattrack/boattrack_builder.h"

namespace
{
// Distances here are what is left to the finish, so a larger number is further back: a racer at
// 5100 is 100 behind a craft at 5000.
constexpr float CRAFT_AT = 5000.0f;

void Start()
{
  r2test::Reset();
  standins_Log().recordOnly = true;
  boat_game::Reset();
  boat_boats::Reset();
  // Static, so the generated entries are built at the first call and reused by the later tests;
  // the file itself is written again each time.
  static const std::vector<r2build::Entry> entries = boatassets::Entries();
  r2test::WriteR2("craft.r2", entries);
  ASSERT_EQ(r2_Open("craft.r2"), 1);
  obsys_Init();
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  testing::internal::GetCapturedStdout();
  track_AmbientCraftSwitch = 1;
  track_Current = 0;
  racectl_ClearCraftList();
  // Two humans (slot 0 the local one) and no path: the script sets the distances.
  racerCount = 2;
  placeCount = 2;
  for (uint32_t i = 0; i < 2; ++i)
  {
    racer_Table[i].flags = RACER_FLAG_HUMAN | (i == 0 ? RACER_FLAG_LOCAL : 0);
    racer_Table[i].physBoat.path.distanceToGo = CRAFT_AT + 3000.0f;
    racerList[i] = &racer_Table[i];
    placeOrder[i] = static_cast<uint8_t>(i);
  }
  localSlot = 0;
  leadingHumanSlot = 0;
}

// Creates the craft directly through physcraft_Create, not through the object-id dispatch. The
// expected 1 does not mean that a craft record was attached: with the ambient switch off the
// result is the same, so callers look at physcraft_Get.
WorldOb* MakeCraft(const char* hull, int subtype, int instance = 0)
{
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  worldob_InitWithMesh(ob, obsys_Load(hull));
  ob->obClass = 14;
  ob->obSubtype = static_cast<uint16_t>(subtype);
  ob->scale = 1.0f;
  testing::internal::CaptureStdout();
  EXPECT_EQ(physcraft_Create(ob, instance), 1);
  testing::internal::GetCapturedStdout();
  if (Physicscraft* c = physcraft_Get(ob))
    c->physBoat.path.distanceToGo = CRAFT_AT;
  return ob;
}

// A positive gap puts the human behind the craft, a negative one ahead of it.
void SetHuman(uint32_t slot, float gapBehind)
{
  racer_Table[slot].physBoat.path.distanceToGo = CRAFT_AT + gapBehind;
}

// Counts log lines equal to the whole text, not those that merely begin with it.
int Count(const std::string& line)
{
  int n = 0;
  for (const std::string& l : boat_game::Log())
    n += l == line;
  return n;
}
} // namespace

TEST(BoatPhysCraft, EscortStartsBelowTheSubtypesGap)
{
  struct Case
  {
    int subtype, track;
    float gap; // of the nearer human, behind the craft (negative: ahead)
    uint32_t state;
  };
  // The limit is exclusive for subtype 3: 999 starts an escort and 1000 does not. Subtype 1 starts
  // at 749 but not at 751 on track 0, while track 4 stretches its limit beyond 1749. Subtypes 0
  // and 7 stay waiting even with a human 10 behind.
  const Case cases[] = {
      {3, 0, 1000.0f, PHYSCRAFT_WAITING}, {3, 0, 999.0f, PHYSCRAFT_ESCORTING},
      {3, 0, -10.0f, PHYSCRAFT_WAITING},  {0, 0, 10.0f, PHYSCRAFT_WAITING},
      {7, 0, 10.0f, PHYSCRAFT_WAITING},   {1, 0, 749.0f, PHYSCRAFT_ESCORTING},
      {1, 0, 751.0f, PHYSCRAFT_WAITING},  {1, 4, 1749.0f, PHYSCRAFT_ESCORTING},
  };
  for (const Case& k : cases)
  {
    Start();
    track_Current = k.track;
    WorldOb* ob = MakeCraft("GPXCOPBHUH0", k.subtype);
    Physicscraft* c = physcraft_Get(ob);
    ASSERT_NE(c, nullptr);
    SetHuman(0, k.gap);
    // Slot 1 stands beyond every gap in the table, so the case is decided by slot 0.
    SetHuman(1, 4000.0f);
    // With slot 0 ahead, slot 1 goes ahead too, which leaves no human behind the craft to escort.
    if (k.gap < 0.0f)
      SetHuman(1, -50.0f);
    physcraft_Update(ob);
    EXPECT_EQ(c->chaseState, k.state) << k.subtype << " " << k.track << " " << k.gap;
    if (k.state == PHYSCRAFT_ESCORTING)
    {
      EXPECT_EQ(physcraft_Target(c), &racer_Table[0].physBoat);
      EXPECT_EQ(c->chaseStartDistance, CRAFT_AT);
      EXPECT_EQ(c->physBoat.speedAdjust, 0.1f);
      EXPECT_EQ(c->droneControl.lookAhead, 200.0f);
    }
    // Two more updates with nothing moved: an escort must not drop back to waiting, nor a waiting
    // craft start late.
    physcraft_Update(ob);
    physcraft_Update(ob);
    EXPECT_EQ(c->chaseState, k.state);
  }
}

TEST(BoatPhysCraft, KnockedOffByARacerNeverChoosesItAgain)
{
  Start();
  WorldOb* ob = MakeCraft("GVXCOPBHUH0", 3);
  Physicscraft* c = physcraft_Get(ob);
  // The mask has one bit per racer slot, so a knock-off by slot 0 gives 1. Both contacts raise
  // hitCount, and their flags gather until an update consumes them.
  physcraft_OnHit(ob, 1, &racer_Table[0]);
  physcraft_OnHit(ob, 0, &racer_Table[1]); // an ordinary contact catches no one
  EXPECT_EQ(c->caughtMask, 1u);
  EXPECT_EQ(c->hitCount, 2u);
  EXPECT_EQ(c->hitFlags, PHYSCRAFT_HIT | PHYSCRAFT_KNOCKED_OFF);
  SetHuman(0, 100.0f);
  SetHuman(1, 800.0f);
  // 99 is no valid slot, so the check below shows that the search really wrote its result.
  uint32_t slot = 99;
  float gap = 0;
  // Slot 0 is nearer at 100 but masked out, so the search returns slot 1 at 800. That is still
  // under subtype 3's limit of 1000, and the next update can start the escort.
  ASSERT_EQ(physcraft_FindTarget(c->caughtMask, CRAFT_AT, &slot, &gap), 1);
  EXPECT_EQ(slot, 1u);
  EXPECT_EQ(gap, 800.0f);
  physcraft_Update(ob);
  ASSERT_EQ(c->chaseState, PHYSCRAFT_ESCORTING);
  // Slot 0 leads the race but is never chosen again.
  physcraft_Update(ob);
  EXPECT_EQ(physcraft_Target(c), &racer_Table[1].physBoat);
  // With every human caught the craft follows the course alone.
  c->caughtMask = 3;
  EXPECT_EQ(physcraft_FindTarget(c->caughtMask, CRAFT_AT, &slot, &gap), 0);
  physcraft_Update(ob);
  // When the search finds nobody the target is left as it was, so it still points at slot 1.
  EXPECT_EQ(physcraft_Target(c), &racer_Table[1].physBoat);
  // The escort ends once the craft has covered its length.
  c->physBoat.path.distanceToGo = CRAFT_AT - 2000.5f;
  // The escort began at 5000 and the craft now has 2999.5 to go, so it has covered 2000.5. The
  // speed adjustment given at the start of the escort is taken back with it.
  physcraft_Update(ob);
  EXPECT_EQ(c->chaseState, PHYSCRAFT_FINISHED);
  EXPECT_EQ(c->physBoat.speedAdjust, 0.0f);
}

TEST(BoatPhysCraft, RadarListsTenAndWakeRule)
{
  Start();
  std::vector<WorldOb*> obs;
  for (int i = 0; i < 11; ++i)
    obs.push_back(MakeCraft("GCXCOPBHUH0", 0, i));
  // The eleventh craft must leave the count and the ten earlier entries untouched.
  EXPECT_EQ(racectl_State.craftCount, 10u);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(racectl_State.craft[i].get(), obs[static_cast<size_t>(i)]);
  ASSERT_NE(physcraft_Get(obs[10]), nullptr); // simulated, not listed
  // Subtype 0 never escorts and never wakes; its kind hooks still run.
  Physicscraft* idle = physcraft_Get(obs[0]);
  EXPECT_EQ(idle->kind, CRAFT_C);
  // A gap of 10 would start an escort for subtype 3, so it is the subtype that keeps this craft
  // waiting.
  SetHuman(0, 10.0f);
  SetHuman(1, 5000.0f);
  for (int f = 0; f < 3; ++f)
    physcraft_Update(obs[0]);
  EXPECT_EQ(idle->chaseState, PHYSCRAFT_WAITING);
  EXPECT_TRUE(idle->physBoat.controlFlags & PHYS_CTRL_SKIP);
  // Waiting craft skip their physics until the leading human is more than 4000 behind.
  racectl_ClearCraftList();
  Physicscraft* c = physcraft_Get(MakeCraft("GCXCOPBHUH0", 3));
  EXPECT_EQ(racectl_State.craftCount, 1u);
  EXPECT_TRUE(c->physBoat.controlFlags & PHYS_CTRL_SKIP);
  // Exactly 4000 still skips the physics; 4000.5 clears the flag. Slot 0 is the leading human set
  // by Start, so moving it alone is enough.
  SetHuman(0, 4000.0f);
  SetHuman(1, 4000.0f);
  physcraft_Update(c->worldOb.get());
  EXPECT_TRUE(c->physBoat.controlFlags & PHYS_CTRL_SKIP);
  SetHuman(0, 4000.5f);
  physcraft_Update(c->worldOb.get());
  EXPECT_FALSE(c->physBoat.controlFlags & PHYS_CTRL_SKIP);
  // Running the physics and escorting are separate decisions: at 4000.5 the craft is simulated but
  // far outside its escort gap.
  EXPECT_EQ(c->chaseState, PHYSCRAFT_WAITING);
  // A mesh without physics data, and the switch off.
  auto* plain = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  worldob_InitWithMesh(plain, obsys_Load("G_FGLOWRDHA"));
  testing::internal::CaptureStdout();
  // Missing physics data is reported on stdout and still returns 1; the sign of it is that the
  // object has no craft record.
  EXPECT_EQ(physcraft_Create(plain, 0), 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                ">>>Error: Physicscraft physics file p_FGLOWRDHA not found for mesh"),
            std::string::npos);
  EXPECT_EQ(physcraft_Get(plain), nullptr);
  track_AmbientCraftSwitch = 0;
  WorldOb* off = MakeCraft("GPXCOPBHUH0", 3);
  EXPECT_EQ(physcraft_Get(off), nullptr);
}

TEST(BoatCraftKinds, CoastGuardCallsThenHorn)
{
  Start();
  WorldOb* ob = MakeCraft("GGXCOPBHUH0", 3);
  Physicscraft* c = physcraft_Get(ob);
  ASSERT_EQ(c->kind, CRAFT_G);
  SetHuman(0, 150.0f);
  SetHuman(1, 3000.0f);
  // Frame by frame: which calls, horn on and horn off lines came.
  std::vector<int> hornOn, hornOff, calls;
  for (int f = 0; f < 400; ++f)
  {
    // Emptied before each update, so that every line found below belongs to frame f.
    boat_game::Log().clear();
    physcraft_Update(ob);
    for (const std::string& l : boat_game::Log())
    {
      // rfind with position 0 tests for a prefix; the prefix is 11 characters long, so the number
      // starts at index 11.
      if (l.rfind("audio_Call ", 0) == 0)
        calls.push_back(std::stoi(l.substr(11)));
      if (l.rfind("audio_AddSpeaker 433 ", 0) == 0)
        hornOn.push_back(f);
      // The freed speaker's line does not say whose it was, so it counts as the horn's only if the
      // horn is off after this update and the calls' first frames are past.
      if (l.rfind("audio_FreeSpeaker", 0) == 0 && c->kindState &&
          !static_cast<CraftKindState*>(c->kindState.get())->hornOn && f > 3)
        hornOff.push_back(f);
    }
  }
  EXPECT_EQ(calls, (std::vector<int>{429, 430, 432}));
  // The loop below reads hornOn up to index 4 and hornOff up to index 3, so these sizes must hold
  // first.
  ASSERT_GE(hornOn.size(), 5u);
  ASSERT_GE(hornOff.size(), 4u);
  // Calls on frames 0-2; the horn's 40 frames count from the last call's frame.
  EXPECT_EQ(hornOn[0], 2 + 40);
  // Traced through: on at 42, off at 77, on at 122, off at 157, on at 202, off at 237, on at 282,
  // off at 317, and after the longer rest on at 377, which still fits in the 400 frames.
  for (size_t i = 0; i < 4; ++i)
  {
    EXPECT_EQ(hornOff[i] - hornOn[i], 35) << i;
    EXPECT_EQ(hornOn[i + 1] - hornOff[i], i == 3 ? 60 : 45) << i;
  }
}

TEST(BoatCraftKinds, PhasesFromTheInstanceAndTheFlashPattern)
{
  Start();
  WorldOb* ob = MakeCraft("GPXCOPBHUH0", 3, 10);
  auto* s = static_cast<CraftKindState*>(physcraft_Get(ob)->kindState.get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::vector<int>(s->phase, s->phase + 4), (std::vector<int>{10, 14, 25, 22}));
  SetHuman(0, 500.0f);
  physcraft_Update(ob);
  // One update advances each phase by one. The third goes from 25 to 0, so it has 26 steps; the
  // fourth reaches 23 here and returns to 0 on the next update, so it has 24.
  EXPECT_EQ(std::vector<int>(s->phase, s->phase + 4), (std::vector<int>{11, 15, 0, 23}));
  EXPECT_TRUE(ob->flags & 0x4000);
  physcraft_Update(ob);
  EXPECT_EQ(s->phase[3], 0);
  // Read modulo 24, a phase past the pattern is never read outside it.
  EXPECT_EQ(craftkind_FlashAlpha(25), craftkind_FlashPattern[1]);
  EXPECT_EQ(craftkind_FlashAlpha(12), 0.0f);
  physcraft_Draw(ob); // lights, then the kind hook, through the render stand-ins
}

TEST(BoatCraftKinds, SpeakersThatCouldNotBeHadAreNeverFreed)
{
  Start();
  WorldOb* ob = MakeCraft("GYXRESCHUH0", 3);
  Physicscraft* c = physcraft_Get(ob);
  auto* s = static_cast<CraftKindState*>(c->kindState.get());
  ASSERT_NE(s->flagMesh[15].get(), nullptr);
  // Set before the first update, so the siren's request at the start of the escort is the one
  // refused.
  boat_game::SetFreeSpeakers(0);
  SetHuman(0, 500.0f);
  physcraft_Update(ob);
  ASSERT_EQ(c->chaseState, PHYSCRAFT_ESCORTING);
  EXPECT_EQ(Count("audio_AddSpeaker 448 refused"), 1);
  // The siren counts as on although its speaker handle is 0. Code that stops it must therefore
  // test the handle, not just this flag, before freeing a speaker.
  EXPECT_EQ(s->sirenOn, 1u);
  EXPECT_EQ(s->siren, 0u);
  // A knock-off stops the siren that never was and plays the knock-off sound once.
  physcraft_OnHit(ob, 1, &racer_Table[0]);
  physcraft_Update(ob);
  EXPECT_EQ(Count("audio_PlayObjectHit 3"), 1);
  EXPECT_EQ(s->sirenOn, 0u);
  EXPECT_EQ(s->sirenHold, 89u);
  for (const std::string& l : boat_game::Log())
    EXPECT_EQ(l.rfind("audio_FreeSpeaker", 0), std::string::npos) << l;
  // A playing hit sound is not started again.
  boat_game::SetPlayingId(416);
  physcraft_OnHit(ob, 0, &racer_Table[1]);
  physcraft_Update(ob);
  EXPECT_EQ(Count("audio_PlayObjectHit 2"), 0);
  // The hit is consumed even though its sound was held back, so it does not play later when the
  // other sound ends.
  EXPECT_EQ(c->hitFlags, 0u);
}

TEST(BoatCircling, SubtypeThreeSettlesOnAStraight)
{
  Start();
  EXPECT_EQ(circling_Throttle(3), 0.2f);
  EXPECT_EQ(circling_Throttle(0), 0.2f);
  EXPECT_EQ(circling_Throttle(6), 0.5f);
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  worldob_Init(ob);
  orient_SetEuler(&ob->orient, 0, 0, 0);
  float v[3] = {0, 0, 0};
  // Released above the water, the craft falls ever faster.
  ob->orient.pos[1] = 20.0f;
  // The velocity in v carries over between calls and is changed before it moves the object: two
  // frames drop the craft by 0.125 + 0.25 = 0.375.
  circling_Move(ob, v, 0.0f, 0.0f);
  EXPECT_EQ(v[1], -0.125f);
  circling_Move(ob, v, 0.0f, 0.0f);
  EXPECT_EQ(v[1], -0.25f);
  EXPECT_EQ(ob->orient.pos[1], 20.0f - 0.375f);
  for (int f = 0; f < 400; ++f)
  {
    orient_SetEuler(&ob->orient, 0, 0, 0); // straight ahead every frame
    circling_Move(ob, v, 0.0f, circling_Throttle(3));
  }
  // The settled speed is 4.7, the value that v = (v + 0.3) * 0.94 leaves unchanged: (4.7 + 0.3) *
  // 0.94 = 4.7. With no rotation all of it lies along z.
  EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[2] * v[2]), 0.3f * 0.94f / 0.06f, 1e-3f);
  EXPECT_NEAR(v[2], 4.7f, 1e-3f);
  // The resting height grows with speed, here to about 1.92.
  EXPECT_NEAR(ob->orient.pos[1], 0.02f * 20.454544f * 4.7f, 1e-2f);
}

TEST(BoatCircling, FollowsTheNearestCirclerOfTheTrack)
{
  Start();
  sector_Init();
  water_Init();
  path_Startup();
  // Without circlers the object stays where it is.
  auto* still = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  worldob_InitWithMesh(still, obsys_Load("GPXCOPBHUH0"));
  still->orient.pos[0] = 17.0f;
  // The result is 0 with or without a circler, so circling_Get tells the two cases apart.
  EXPECT_EQ(circling_Create(still, 0), 0);
  EXPECT_EQ(circling_Get(still), nullptr);
  EXPECT_EQ(still->orient.pos[0], 17.0f);

  const boattrack::Course course = boattrack::LoopCourse();
  // The track has to be in the sector cache before path_SetUpTrack, and the circlers are read
  // after that.
  sector_LoadCache(boat_fakes::PlaceTrack(boattrack::TrackEntry(course)), 0);
  path_SetUpTrack();
  uint32_t count = 0;
  const PathCircler* circlers = path_TrackCirclers(&count);
  ASSERT_EQ(count, 2u);
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  worldob_InitWithMesh(ob, obsys_Load("GPXCOPBHUH0"));
  ob->obClass = 13;
  ob->obSubtype = 5;
  ob->scale = 1.0f;
  ob->orient.pos[0] = 1500.0f; // nearer the second circler
  ob->orient.pos[2] = 800.0f;
  EXPECT_EQ(circling_Create(ob, 0), 0);
  CirclingCraft* c = circling_Get(ob);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->circler.get(), &circlers[1]);
  EXPECT_EQ(c->throttle, 0.4f);
  float at[2], next[2];
  uint32_t atIndex = 0, nextIndex = 0;
  // The craft is placed on the pattern's point for its position and steers for the one after it.
  // The points are flat pairs, so at[1] is compared with z, not with height.
  path_GetCirclePointAt(at, &atIndex, &circlers[1]);
  path_GetCirclePoint(next, &nextIndex, atIndex, &circlers[1]);
  EXPECT_EQ(ob->orient.pos[0], at[0]);
  EXPECT_EQ(ob->orient.pos[2], at[1]);
  EXPECT_EQ(c->pointIndex, nextIndex);
  EXPECT_EQ(c->target[0], next[0]);
  EXPECT_EQ(c->target[1], next[1]);
  // Steering changes by at most 0.05 a frame; the pattern's points come one after another.
  float steer = c->steer;
  uint32_t reached = 0, last = c->pointIndex;
  for (int f = 0; f < 900; ++f)
  {
    circling_Update(ob);
    EXPECT_LE(std::fabs(c->steer - steer), 0.05f + 1e-6f);
    steer = c->steer;
    if (c->pointIndex != last)
    {
      // The pattern has 20 points, so 19 is followed by 0. A skipped point or a step back fails
      // here.
      EXPECT_EQ(c->pointIndex, (last + 1) % 20);
      last = c->pointIndex;
      ++reached;
    }
  }
  EXPECT_GE(reached, 3u);
  EXPECT_TRUE(std::isfinite(ob->orient.pos[1]));
}
