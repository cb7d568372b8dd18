// nile_test.cpp -- the temple course's traps, gates, sarcophagi and finale, driven through the
// object-id and tripwire registries frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/obsys.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/finale.h"
#include "boat/sim/game.h"
#include "boat/sim/niletraps.h"
#include "boat/sim/racer.h"
#include "tests/support/boat/flow_fakes.h"

// The registries' entries (their headers carry the engine's own view of the racer record).
void tripwire_Dispatch(WorldOb* ob, uint32_t id, int forward);
void tripwire_ResetAll();
// Returns 0 when the object was set up, which the fixture's Load checks.
int objectid_Dispatch(WorldOb* ob);
void objectid_ResetAll();

namespace
{
// The sound numbers asked for, in order. It takes the place of the real speakers.
std::vector<int> g_sounds;
uint32_t RecordSpeaker(const float*, int sound, int, float, float, float)
{
  g_sounds.push_back(sound);
  // The handle is the number of sounds so far, so it starts at 1 and is never 0.
  return static_cast<uint32_t>(g_sounds.size());
}
void FreeSpeaker(uint32_t) {}
// The wiring the module starts with, put back after each test.
const NileAudio kGameSpeakers = nile_Audio;
void (*const kStormSwitch)(int) = finale_Storm;
std::vector<int> g_storm;
void Storm(int forward)
{
  g_storm.push_back(forward);
}

// Drives the course objects through the real registries, with only the speakers and the storm
// switch replaced by recorders. It sets up two racers: a local human in slot 0 and a computer
// racer in slot 5.
class BoatNile : public testing::Test
{
protected:
  // Some tests call this again to start afresh for each case, so everything a case can change has
  // to be reset here.
  void SetUp() override
  {
    boat_fakes::Init(1u << 20);
    tripwire_ResetAll();
    objectid_ResetAll();
    nile_Init();
    sarcophagus_Init();
    finale_Init();
    nile_Audio = {RecordSpeaker, FreeSpeaker};
    finale_Storm = Storm;
    g_sounds.clear();
    g_storm.clear();
    for (RacerRecord& r : racer_Table)
      r = RacerRecord{};
    race_State = RaceState{};
    humanCount = 1;
    boat_ = NewOb(0, 0);
    racer_Table[0].flags = RACER_FLAG_HUMAN | RACER_FLAG_LOCAL;
    racer_Table[0].worldOb = boat_;
    boat_->racer = (&racer_Table[0]);
    drone_ = NewOb(0, 0);
    // The flags stay 0 after the clearing above, which makes this a computer racer.
    racer_Table[5].slot = 5;
    drone_->racer = (&racer_Table[5]);
  }
  void TearDown() override
  {
    nile_Audio = kGameSpeakers;
    finale_Storm = kStormSwitch;
  }
  static WorldOb* NewOb(uint16_t cls, uint16_t sub, float x = 0, float y = 0, float z = 0)
  {
    auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    worldob_Init(ob);
    ob->obClass = cls;
    ob->obSubtype = sub;
    ob->orient.pos[0] = x;
    ob->orient.pos[1] = y;
    ob->orient.pos[2] = z;
    return ob;
  }
  // Sets up a course object of class 16, where the subtype chooses what it becomes. The position
  // is given before the dispatch, so the set-up code can read it.
  WorldOb* Load(uint16_t sub, float x = 0, float y = 0, float z = 0)
  {
    WorldOb* ob = NewOb(16, sub, x, y, z);
    EXPECT_EQ(objectid_Dispatch(ob), 0);
    return ob;
  }
  // One world-object frame for the given objects: active ones run their update.
  static void Frame(std::initializer_list<WorldOb*> obs)
  {
    // The counter moves once per frame, before any update, so all the objects see the same number.
    ++gameloop_FrameCounter;
    // The frozen flag is read as each object's turn comes. An object woken by one earlier in the
    // list therefore still runs in the same frame.
    for (WorldOb* ob : obs)
      if (!(ob->flags & WORLDOB_FROZEN) && ob->update)
        ob->update.get()(ob);
  }
  static bool Active(const WorldOb* ob) { return !(ob->flags & WORLDOB_FROZEN); }
  WorldOb* boat_ = nullptr;
  WorldOb* drone_ = nullptr;
};
} // namespace

// One crossing starts three stampers at once, and each waits its own time before it falls.
TEST_F(BoatNile, Tripwire193DropsThreeStampersAfterOneEightAndSixteenFrames)
{
  WorldOb* s10 = Load(10, 5000, 300, 0);
  WorldOb* s11 = Load(11, 5000, 300, 0);
  WorldOb* s12 = Load(12, 5000, 300, 0);
  EXPECT_FALSE(Active(s10));
  EXPECT_TRUE(s10->flags & WORLDOB_HIDDEN);
  tripwire_Dispatch(drone_, 193, 1);
  EXPECT_FALSE(Active(s10)) << "a computer racer changes nothing";
  tripwire_Dispatch(boat_, 193, 1);
  int fell[3] = {0, 0, 0};
  for (int f = 1; f <= 20; ++f)
  {
    Frame({s10, s11, s12});
    // Subtypes 10, 11 and 12 are held in entries 3, 4 and 5.
    const Stamper* s[3] = {nile_Stampers[3], nile_Stampers[4], nile_Stampers[5]};
    for (int i = 0; i < 3; ++i)
      if (!fell[i] && s[i]->state == 1)
        fell[i] = f;
  }
  EXPECT_EQ(fell[0], 1);
  EXPECT_EQ(fell[1], 8);
  EXPECT_EQ(fell[2], 16);
  // Already active: a second crossing restarts nothing.
  const int32_t state = nile_Stampers[5]->state;
  tripwire_Dispatch(boat_, 193, 1);
  EXPECT_EQ(nile_Stampers[5]->state, state);
}

// The boat stands at the origin and the stamper is put 700 or 760 away along x, one on each side
// of the limit. The impact sound, 482, must be heard once in both cases, so only the shake depends
// on distance.
TEST_F(BoatNile, OnlyTheFirstImpactShakesTheCameraAndOnlyWithin750)
{
  struct Case
  {
    float distance;
    bool shakes;
  };
  for (const Case& c : {Case{700, true}, Case{760, false}})
  {
    SetUp();
    WorldOb* s = Load(1, c.distance, 300, 0);
    tripwire_Dispatch(boat_, 190, 1);
    int posts = 0, impacts = 0;
    bool rose = false;
    for (int f = 0; f < 400 && !rose; ++f)
    {
      BoatCamState& cam = racer_Table[0].physBoat.viewState;
      // Remembers how many sounds there were, so that the loop after the frame looks at the new
      // ones only.
      const int before = static_cast<int>(g_sounds.size());
      Frame({s});
      for (size_t i = static_cast<size_t>(before); i < g_sounds.size(); ++i)
        impacts += g_sounds[i] == 482;
      if (cam.shakeLeft > 0.0f)
      {
        ++posts;
        EXPECT_EQ(cam.shakeY, 25.0f);
        cam.shakeLeft = 0.0f; // no longer pending: a later post would show
      }
      // State 3 is the rise after the impact. Stopping there keeps a second fall out of the
      // counts.
      rose = nile_Stampers[0]->state == 3;
    }
    EXPECT_TRUE(rose);
    EXPECT_EQ(impacts, 1) << c.distance;
    EXPECT_EQ(posts, c.shakes ? 1 : 0) << c.distance;
    EXPECT_FLOAT_EQ(s->orient.pos[1], 40.0f) << "rests 260 below its top";
  }
}

// Subtypes 41, 44 and 47 are the block, trigger and landing piece of the same set, kept in
// nile_DropBlocks[1].
TEST_F(BoatNile, DropBlocksFallOnceAndShowTheirLandingPiece)
{
  WorldOb* block = Load(41);
  WorldOb* trigger = Load(44);
  WorldOb* landing = Load(47);
  EXPECT_FALSE(Active(block));
  EXPECT_TRUE(Active(trigger));
  EXPECT_FALSE(Active(landing));
  nile_OnTriggerCollision(&racer_Table[0], trigger);
  EXPECT_TRUE(Active(block));
  EXPECT_FALSE(Active(trigger)) << "the trigger fires once";
  int landedAt = 0;
  for (int f = 1; f <= 200; ++f)
  {
    // Only the block is run, so it must be the block's own update that makes the landing piece
    // active.
    Frame({block});
    if (!landedAt && Active(landing))
      landedAt = f;
  }
  EXPECT_GT(landedAt, 5);
  EXPECT_EQ(nile_DropBlocks[1].state, 2);
  EXPECT_FLOAT_EQ(block->orient.pos[1], -1115.0f);
  // The count is taken after the landing and compared again 100 frames later, to show that a block
  // at rest makes no further impact.
  const auto impacts = std::count(g_sounds.begin(), g_sounds.end(), 482);
  for (int f = 0; f < 100; ++f)
    Frame({block});
  EXPECT_EQ(std::count(g_sounds.begin(), g_sounds.end(), 482), impacts);
  EXPECT_EQ(impacts, 1);
}

// Gate 61 is nile_Gates[0] and gate 60 is nile_Gates[1]. Hitting either trigger must start both.
TEST_F(BoatNile, EitherTriggerOpensBothGatesAndGate61IsReArmedOnceShut)
{
  for (uint16_t hit : {62, 63})
  {
    SetUp();
    WorldOb* g61 = Load(61);
    WorldOb* g60 = Load(60);
    WorldOb* trig = Load(62);
    WorldOb* blocker = Load(63);
    nile_OnTriggerCollision(&racer_Table[0], hit == 62 ? trig : blocker);
    EXPECT_EQ(nile_Gates[0].trigger, 1);
    EXPECT_EQ(nile_Gates[1].trigger, 1);
    bool blockerOff = false, trigOffWhileMoving = true;
    int frames = 0;
    // One frame is run before the loop because a gate that has not begun to move is also in state
    // 0, and the loop would end at once.
    Frame({g61, g60});
    while (nile_Gates[0].state != 0 && frames < 500)
    {
      if (!Active(blocker))
        blockerOff = true;
      // Checked only when 62 was the trigger hit, because only then must it be off while the gate
      // moves.
      if (hit == 62 && Active(trig))
        trigOffWhileMoving = false;
      Frame({g61, g60});
      ++frames;
    }
    // Fewer than 500 frames means that the gate shut by itself and the loop did not run out.
    EXPECT_LT(frames, 500);
    EXPECT_TRUE(blockerOff) << hit;
    EXPECT_TRUE(trigOffWhileMoving) << "gate 61's trigger waits for the gate to shut";
    EXPECT_TRUE(Active(trig));
    EXPECT_TRUE(Active(blocker));
    EXPECT_EQ(nile_Gates[0].angle, 0.0f);
  }
}

// Ten sarcophagi among three humans at three each leaves one without an owner.
TEST_F(BoatNile, ThreeHumansAndTenSarcophagiGetAtMostThreeEachTheSameOnTwoRuns)
{
  // Rebuilds the whole scene on each call, so both runs start from the same state.
  auto run = [&]()
  {
    SetUp();
    humanCount = 3;
    std::vector<WorldOb*> humans;
    for (int slot = 0; slot < 3; ++slot)
    {
      racer_Table[slot].flags = RACER_FLAG_HUMAN;
      racer_Table[slot].slot = static_cast<uint16_t>(slot);
      WorldOb* ob = slot == 0 ? boat_ : NewOb(0, 0);
      ob->racer = (&racer_Table[slot]);
      humans.push_back(ob);
    }
    // Path-placed sarcophagi: entered in the table as the loader does for those that can fall.
    SarcophagusTable& t = sarcophagus_Table;
    for (int i = 0; i < 10; ++i)
    {
      auto* s = static_cast<Sarcophagus*>(level_AllocClear(sizeof(Sarcophagus)));
      s->mode = 2;
      // An owner of -1 means none. The entry and its sarcophagus point at each other, and the
      // count goes up only on the next line, after both uses of the index.
      t.entries[t.count] = {s, -1};
      s->entry = &t.entries[t.count++];
    }
    tripwire_Dispatch(drone_, 194, 1);
    EXPECT_EQ(t.armedRacers, 0);
    for (WorldOb* h : humans)
      tripwire_Dispatch(h, 194, 1);
    EXPECT_EQ(t.armedRacers, 3);
    std::vector<int> owners;
    int per[3] = {0, 0, 0};
    for (int i = 0; i < t.count; ++i)
    {
      owners.push_back(t.entries[i].racer);
      if (t.entries[i].racer >= 0)
        ++per[t.entries[i].racer];
    }
    for (int n : per)
      EXPECT_EQ(n, 3);
    // Tripwire 195 takes one racer off the armed count, undoing what 194 did for that racer.
    tripwire_Dispatch(humans[1], 195, 1);
    EXPECT_EQ(t.armedRacers, 2);
    return owners;
  };
  // The lists include the -1 of the one left over, so the runs must agree on which that is too.
  EXPECT_EQ(run(), run());
}

// Compares the whole orientation byte by byte, so even the smallest drift counts as movement.
// Tripwire 194 is the switch that lets them sway.
TEST_F(BoatNile, SarcophagiStayStillWhileNoHumanSwitchIsOn)
{
  WorldOb* s = Load(27, 100, 0, 100);
  const Orient before = s->orient;
  for (int f = 0; f < 30; ++f)
    Frame({s});
  EXPECT_EQ(std::memcmp(&before, &s->orient, sizeof(Orient)), 0);
  tripwire_Dispatch(boat_, 194, 1);
  for (int f = 0; f < 30; ++f)
    Frame({s});
  EXPECT_NE(std::memcmp(&before, &s->orient, sizeof(Orient)), 0) << "sways while a switch is on";
}

// Runs the finale one step at a time and notes the first step at which each effect appears. Steps
// count from 1, so 0 can stand for not seen yet.
TEST_F(BoatNile, FinaleStepsRunFromTheStartTripwire)
{
  tripwire_Dispatch(boat_, 203, 1);
  tripwire_Dispatch(boat_, 200, 1);
  const FinaleState& F = finale_State;
  EXPECT_EQ(F.lights, 1);
  int waterAt = 0, headAt = 0, tintAt = 0, beamAt = 0;
  int limbAt[6] = {};
  int stormAt = 0;
  for (int step = 1; step <= 200; ++step)
  {
    ++gameloop_FrameCounter;
    finale_Update();
    if (!waterAt && F.waterLevel < 1.0f)
      waterAt = step;
    if (!stormAt && !g_storm.empty())
      stormAt = step;
    if (!headAt && F.b2Target == -8000.0f)
      headAt = step;
    if (!tintAt && F.tint > 0.0f)
      tintAt = step;
    if (!beamAt && F.beam)
      beamAt = step;
    for (int k = 0; k < 6; ++k)
      if (!limbAt[k] && F.go[k])
        limbAt[k] = step;
  }
  EXPECT_EQ(waterAt, 35);
  EXPECT_FLOAT_EQ(F.waterLevel, 0.3f);
  EXPECT_EQ(stormAt, 45);
  EXPECT_EQ(g_storm.front(), 1);
  EXPECT_EQ(headAt, 46);
  EXPECT_EQ(tintAt, 55);
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(limbAt[k], FINALE_LIMB_STEPS[k]) << k;
  // The beam comes 90 steps after the water starts to fall, at step 125.
  EXPECT_EQ(beamAt, 35 + 90);
  EXPECT_GT(light_ColorSlots[17][0] + light_ColorSlots[17][2], 0.0f);
  // 204 forward: storm off, lights off, beam off.
  tripwire_Dispatch(boat_, 204, 1);
  EXPECT_EQ(g_storm.back(), 0);
  EXPECT_EQ(F.lights, 0);
  EXPECT_EQ(F.beam, 0);
}

// A crossing by a human starts a strike only when the synchronised draw allows it, and the strike
// lasts 60 frames.
TEST_F(BoatNile, StrikeNeedsAHumanAndNoStrikeUnderWay)
{
  tripwire_Dispatch(drone_, 205, 1);
  EXPECT_EQ(finale_State.strikeEnd, 0u);
  // The synchronised value decides; over several frames both outcomes appear.
  int struck = 0, tries = 0;
  // The frame counter feeds the draw, so each try on a new frame can come out differently. The
  // loop ends at the first strike or after 60 tries.
  for (; tries < 60 && !struck; ++tries)
  {
    ++gameloop_FrameCounter;
    tripwire_Dispatch(boat_, 205, 1);
    if (finale_State.strikeEnd)
    {
      struck = 1;
      // Asking again in the same frame gives the value the tripwire used, and a strike goes with
      // 0.5 or less.
      EXPECT_LE(race_SyncRandom(8, 1), 0.5f);
    }
  }
  ASSERT_TRUE(struck);
  const uint32_t end = finale_State.strikeEnd;
  EXPECT_EQ(end, gameloop_FrameCounter + 60);
  EXPECT_EQ(finale_State.a1Target, -2000.0f);
  tripwire_Dispatch(boat_, 205, 1);
  EXPECT_EQ(finale_State.strikeEnd, end) << "a strike under way is left alone";
  while (gameloop_FrameCounter != end)
  {
    ++gameloop_FrameCounter;
    finale_Update();
  }
  // An end frame of 0 means that no strike is under way, so the next crossing may start one.
  EXPECT_EQ(finale_State.strikeEnd, 0u);
  EXPECT_EQ(finale_State.a1Target, 0.0f);
}

// On a ring of six sectors a walk would go round for good, so the search needs its own way to stop
// when the end mark is not there.
TEST_F(BoatNile, FinaleStretchSearchEndsOnATrackWithoutItsEndMark)
{
  constexpr int N = 6;
  auto* sectors = static_cast<Sector*>(level_AllocClear(sizeof(Sector) * N));
  auto* links = static_cast<SectorLink*>(level_AllocClear(sizeof(SectorLink) * N));
  // Four bytes each, the size of a console pointer.
  auto* leave = static_cast<console::ee::Ptr32<SectorLink>*>(level_AllocClear(4 * N));
  // A ring: link i leads from sector i to sector i + 1.
  for (int i = 0; i < N; ++i)
  {
    links[i].a = &sectors[i];
    links[i].b = &sectors[(i + 1) % N];
    leave[i] = &links[i];
    sectors[i].leaveCount = 1;
    sectors[i].leave = &leave[i];
  }
  TrackRecord track{};
  track.sectorCount = N;
  track.linkCount = N;
  track.links = links;
  Sector* out[FINALE_STRETCH_MAX];
  links[1].tripwire[0] = FINALE_STRETCH_START;
  EXPECT_EQ(finale_FindStretch(&track, out), 0) << "no 199 anywhere: nothing, and it ends";
  // The start mark on link 1 leads into sector 2 and the end mark on link 4 leaves sector 4, which
  // gives sectors 2, 3 and 4. The two marks sit in different tripwire places on their links, so
  // the search has to look at more than the first.
  links[4].tripwire[2] = FINALE_STRETCH_END;
  ASSERT_EQ(finale_FindStretch(&track, out), 3);
  EXPECT_EQ(out[0], &sectors[2]);
  EXPECT_EQ(out[2], &sectors[4]);
  // Only the count is raised. The second way out then read is the next element of the array, which
  // is sector 4's own link.
  sectors[3].leaveCount = 2;
  EXPECT_EQ(finale_FindStretch(&track, out), 0) << "a branch breaks the stretch";
}
