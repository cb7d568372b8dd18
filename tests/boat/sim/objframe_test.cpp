// objframe_test.cpp -- the world-object showcase through the track loader and the registry: the
// dispatch log, the tripwires that switch behaviours, and the catalogue's rows against values
// worked out by hand; the animated kinds on their generated animations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "boat/engine/coll.h"
#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/objectid.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/particle.h"
#include "boat/engine/sector.h"
#include "boat/engine/steam.h"
#include "boat/engine/track.h"
#include "boat/engine/tripwire.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/sim/anim.h"
#include "boat/sim/animob.h"
#include "boat/sim/catalogue.h"
#include "boat/sim/dispgroup.h"
#include "boat/sim/objframe.h"
#include "boat/sim/racer.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/sim/objframe_fixture.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tools/mkboattrack/showcase_track.h"

namespace
{
struct Dispatched
{
  WorldOb* ob;
  int obClass, obSubtype, instance, result;
};
std::vector<Dispatched> s_log;

int LoggedDispatch(WorldOb* ob)
{
  int instance = -1;
  for (const ObjectIdEntry* e = objectid_Table; e->count != ~0u; ++e)
    if (e->obClass == ob->obClass && e->obSubtype == ob->obSubtype)
    {
      instance = static_cast<int>(e->count);
      break;
    }
  const int result = objectid_Dispatch(ob);
  s_log.push_back({ob, ob->obClass, ob->obSubtype, instance, result});
  return result;
}

// The showcase's world written, opened and its track set up and loaded
// through the registry; the loader's output in *printed.
void LoadShowcase(std::string* printed)
{
  objframe_fixture::ResetWorld();
  r2test::WriteR2("showcase.r2", showcase::Entries());
  ASSERT_EQ(r2_Open("showcase.r2"), 1);
  obsys_Init();
  track_InitMarks();
  TrackRecord* track = nullptr;
  testing::internal::CaptureStdout();
  track_Load(showcase::TRACK_NAME, &track);
  ASSERT_NE(track, nullptr);
  track_LoadSectors(&track);
  tripwire_ResetAll();
  objectid_ResetAll();
  s_log.clear();
  track_LoadObjects(LoggedDispatch);
  *printed = testing::internal::GetCapturedStdout();
}

WorldOb* Find(int cls, int sub, int nth = 0)
{
  for (const Dispatched& d : s_log)
    if (d.obClass == cls && d.obSubtype == sub && nth-- == 0)
      return d.ob;
  return nullptr;
}

template <class T> T* RecOf(WorldOb* ob)
{
  return reinterpret_cast<T*>(ob->racer.get());
}

// A boat object crossing tripwires, with a racer record of these flags.
WorldOb* Crosser(uint32_t flags)
{
  auto* racer = static_cast<RacerRecord*>(level_AllocClear(sizeof(RacerRecord)));
  racer->flags = flags;
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  worldob_Init(ob);
  ob->racer = racer;
  return ob;
}

void Step(WorldOb* ob, int frames)
{
  for (int i = 0; i < frames; ++i)
  {
    if (ob->update.get())
      ob->update.get()(ob);
    ++gameloop_FrameCounter;
  }
}
} // namespace

TEST(BoatObjectFrame, ShowcaseDispatchLog)
{
  std::string printed;
  LoadShowcase(&printed);
  const std::vector<showcase::Placed>& placed = showcase::Objects();
  ASSERT_EQ(s_log.size(), placed.size()) << printed.substr(0, 3000);
  // File order; instance numbers count per id from 0; nothing dropped or kept out.
  std::map<std::pair<int, int>, int> seen;
  for (size_t i = 0; i < placed.size(); ++i)
  {
    const Dispatched& d = s_log[i];
    SCOPED_TRACE(std::to_string(d.obClass) + "/" + std::to_string(d.obSubtype));
    EXPECT_EQ(d.obClass, placed[i].obClass);
    EXPECT_EQ(d.obSubtype, placed[i].obSubtype);
    const bool unknown = d.obClass == 3 && d.obSubtype == 99;
    const int want = unknown ? -1 : seen[std::make_pair(d.obClass, d.obSubtype)]++;
    EXPECT_EQ(d.instance, want);
    EXPECT_EQ(d.result, 0);
  }
  EXPECT_NE(printed.find("OBJECTID: Unknown worldob id or arg field 3 99\n"), std::string::npos)
      << printed;
  EXPECT_EQ(printed.find("Could not find the finish line's material"), std::string::npos);
  // The seven material scrollers: instances 0-6, the six slots filled in file order, the
  // seventh (no slot material) still drawn.
  for (int k = 0; k < 7; ++k)
    EXPECT_NE(Find(5, 20, k)->draw.get(), nullptr) << k;
  const int slotIds[MATSCROLL_SLOTS] = {79, 80, 81, 89, 90, 91};
  for (int k = 0; k < MATSCROLL_SLOTS; ++k)
  {
    char name[16];
    std::snprintf(name, sizeof(name), "GSHMAT%03dH0", slotIds[k]);
    EXPECT_EQ(scroller_State.matSlots[k].mesh, obsys_Load(name)) << name;
  }

  // Every behaving id has its callbacks; the plain ones have none.
  const std::vector<std::pair<int, int>> plain = {{9, 1}, {9, 10}, {3, 99}};
  for (const auto& [cls, sub] : plain)
  {
    WorldOb* ob = Find(cls, sub);
    ASSERT_NE(ob, nullptr);
    EXPECT_EQ(ob->update.get(), nullptr) << cls << "/" << sub;
    EXPECT_EQ(ob->draw.get(), nullptr) << cls << "/" << sub;
  }
  const std::vector<std::pair<int, int>> behaving = {
      {2, 30},  {2, 31}, {3, 1},  {3, 10},  {3, 11},  {3, 12}, {3, 20}, {3, 30},  {3, 40},
      {3, 50},  {3, 51}, {4, 1},  {4, 10},  {4, 20},  {4, 21}, {5, 21}, {5, 22},  {5, 40},
      {5, 50},  {5, 53}, {6, 1},  {6, 10},  {6, 12},  {7, 1},  {7, 2},  {7, 3},   {7, 10},
      {7, 20},  {7, 21}, {8, 13}, {9, 15},  {10, 12}, {11, 1}, {11, 6}, {11, 11}, {11, 16},
      {11, 25}, {12, 1}, {12, 2}, {12, 13}, {12, 20}, {17, 1}, {17, 2}, {17, 3},  {17, 4}};
  for (const auto& [cls, sub] : behaving)
  {
    WorldOb* ob = Find(cls, sub);
    ASSERT_NE(ob, nullptr) << cls << "/" << sub;
    EXPECT_TRUE(ob->update.get() || ob->draw.get()) << cls << "/" << sub;
  }
  // The late draw has the late spinner and the late scroller; sparkle 53 is listed.
  EXPECT_EQ(worldfx_State.lateCount, 2);
  EXPECT_EQ(worldfx_State.sparkleCount, 1);
  EXPECT_EQ(worldfx_State.sparkles[0], Find(5, 53));

  // A second load gives the same instances (the counts restart with the reset).
  std::vector<Dispatched> first = s_log;
  LoadShowcase(&printed);
  ASSERT_EQ(s_log.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(s_log[i].instance, first[i].instance) << i;
}

TEST(BoatObjectFrame, GroupTwoShowsToTheLocalRacerOnly)
{
  std::string printed;
  LoadShowcase(&printed);
  WorldOb* member = Find(9, 3);
  ASSERT_NE(member, nullptr);
  EXPECT_TRUE(member->flags & WORLDOB_HIDDEN) << "group 2 starts hidden";
  WorldOb* drone = Crosser(0);
  WorldOb* remoteHuman = Crosser(RACER_HUMAN);
  WorldOb* local = Crosser(RACER_HUMAN | RACER_LOCAL);
  tripwire_Dispatch(drone, 113, 1);
  tripwire_Dispatch(remoteHuman, 113, 1);
  EXPECT_TRUE(member->flags & WORLDOB_HIDDEN);
  tripwire_Dispatch(local, 113, 1);
  EXPECT_FALSE(member->flags & WORLDOB_HIDDEN);
  tripwire_Dispatch(drone, 113, 0);
  EXPECT_FALSE(member->flags & WORLDOB_HIDDEN);
  tripwire_Dispatch(local, 113, 0);
  EXPECT_TRUE(member->flags & WORLDOB_HIDDEN);
  // Group 6 (subtype 7) is shown until tripwire 212 (argument 6) is crossed forward.
  WorldOb* six = Find(9, 7);
  EXPECT_FALSE(six->flags & WORLDOB_HIDDEN);
  tripwire_Dispatch(drone, 212, 1);
  EXPECT_FALSE(six->flags & WORLDOB_HIDDEN);
  tripwire_Dispatch(local, 212, 1);
  EXPECT_TRUE(six->flags & WORLDOB_HIDDEN);
}

TEST(BoatObjectFrame, TakeOffFlyersStartOnTheFirstCrossingOnly)
{
  std::string printed;
  LoadShowcase(&printed);
  WorldOb* local = Crosser(RACER_HUMAN | RACER_LOCAL);
  WorldOb* drone = Crosser(0);
  for (int id = 130; id <= 134; ++id)
  {
    SCOPED_TRACE(id);
    const int flag = id - 130;
    tripwire_Dispatch(drone, static_cast<uint32_t>(id), 1);
    tripwire_Dispatch(local, static_cast<uint32_t>(id), 0);
    EXPECT_EQ(takeoff_Flags[flag], 0) << "drones and reverse crossings pass nothing";
    tripwire_Dispatch(local, static_cast<uint32_t>(id), 1);
    EXPECT_EQ(takeoff_Flags[flag], 1);
    takeoff_Flags[flag] = 0;
    tripwire_Dispatch(local, static_cast<uint32_t>(id), 1);
    EXPECT_EQ(takeoff_Flags[flag], 0) << "a second crossing reaches no handler";
  }
  // The tripwire reset clears the flags and lets each id fire once more.
  takeoff_Flags[2] = 1;
  tripwire_ResetAll();
  EXPECT_EQ(takeoff_Flags[2], 0);
  tripwire_Dispatch(local, 132, 1);
  EXPECT_EQ(takeoff_Flags[2], 1);

  // A flyer floats until its flag is set, then leaves the water.
  WorldOb* flyer = Find(11, 27);
  ASSERT_NE(flyer, nullptr);
  const float z0 = flyer->orient.pos[2];
  takeoff_Flags[2] = 0;
  Step(flyer, 20);
  EXPECT_EQ(flyer->orient.pos[2], z0);
  takeoff_Flags[2] = 1;
  Step(flyer, 200);
  EXPECT_TRUE(RecOf<TakeoffRecord>(flyer)->started);
  EXPECT_GT(flyer->orient.pos[1], 100.0f);
}

TEST(BoatObjectFrame, ShuttleRunsBetweenItsEnds)
{
  std::string printed;
  LoadShowcase(&printed);
  WorldOb* ob = Find(2, 30);
  EXPECT_EQ(ob->orient.pos[2], 13000.0f);
  Step(ob, 1);
  EXPECT_EQ(ob->orient.pos[2], 13025.0f);
  Step(ob, 269); // (19750 - 13000) / 25 = 270 steps to the far end
  EXPECT_EQ(ob->orient.pos[2], 19750.0f);
  Step(ob, 1);
  EXPECT_EQ(ob->orient.pos[2], 19725.0f);
  Step(ob, 269);
  EXPECT_EQ(ob->orient.pos[2], 13000.0f);
  Step(ob, 1);
  EXPECT_EQ(ob->orient.pos[2], 13025.0f);
}

TEST(BoatObjectFrame, DockingShipsWaitForAHumanThenTheirDelay)
{
  std::string printed;
  LoadShowcase(&printed);
  WorldOb* ship31 = Find(2, 31);
  WorldOb* ship33 = Find(2, 33);
  EXPECT_EQ(ship31->orient.pos[2], 18783.0f);
  EXPECT_EQ(ship33->orient.pos[2], 15334.0f);
  EXPECT_NEAR(orient_GetYaw(&ship33->orient) & 0xFFFF, 32760, 1);
  // Drones never start them.
  gameloop_FrameCounter = 1000;
  tripwire_Dispatch(Crosser(0), 120, 1);
  EXPECT_EQ(dockship_TriggerFrame, ~0u);
  for (int i = 0; i < 300; ++i)
  {
    ship33->update.get()(ship33);
    ++gameloop_FrameCounter;
  }
  EXPECT_EQ(ship33->orient.pos[2], 15334.0f);
  // A human's forward crossing starts them; crossing again does not restart them.
  const uint32_t start = gameloop_FrameCounter;
  tripwire_Dispatch(Crosser(RACER_HUMAN), 120, 1);
  EXPECT_EQ(dockship_TriggerFrame, start);
  auto run = [&](int frames)
  {
    for (int i = 0; i < frames; ++i)
    {
      ship31->update.get()(ship31);
      ship33->update.get()(ship33);
      ++gameloop_FrameCounter;
      if (i == 10)
        tripwire_Dispatch(Crosser(RACER_HUMAN), 120, 1);
    }
  };
  run(50); // ship 33's delay
  EXPECT_EQ(dockship_TriggerFrame, start);
  EXPECT_EQ(ship33->orient.pos[2], 15334.0f);
  run(1);
  EXPECT_EQ(ship33->orient.pos[2], 15352.0f);
  run(46); // 47 steps of 18 reach the approach mark 16167.25 (833.25 to go)
  EXPECT_FLOAT_EQ(ship33->orient.pos[2], 16167.25f);
  run(1); // then a tenth of what is left to the stop mark and a quarter, at most 18
  EXPECT_FLOAT_EQ(ship33->orient.pos[2], 16185.25f);
  EXPECT_EQ(ship31->orient.pos[2], 18783.0f) << "ship 31 waits 100 frames";
  run(3);
  EXPECT_FLOAT_EQ(ship31->orient.pos[2], 18783.0f - 18.0f);
  run(600);
  const auto* rec = RecOf<DockShipRecord>(ship33);
  EXPECT_TRUE(rec->arrived);
  EXPECT_EQ(rec->yaw, 18200);
  // It arrives where the step fell below 0.75 (the stop mark moved there), within 7.5 short.
  EXPECT_EQ(ship33->orient.pos[2], rec->stop);
  EXPECT_GT(ship33->orient.pos[2], 16445.0f - 7.5f);
  EXPECT_LT(ship33->orient.pos[2], 16445.0f);
  EXPECT_TRUE(RecOf<DockShipRecord>(ship31)->arrived);
  EXPECT_LT(ship31->orient.pos[2], 17000.0f + 7.5f);
  EXPECT_GT(ship31->orient.pos[2], 17000.0f);
  // The blink tables.
  EXPECT_EQ(dockship_RedBlink(0), 0.4f);
  EXPECT_EQ(dockship_RedBlink(5), 0.0f);
  EXPECT_EQ(dockship_RedBlink(8), 0.8f);
  EXPECT_EQ(dockship_RedBlink(12), 0.0f);
  EXPECT_EQ(dockship_WhiteBlink(2), 0.6f);
  EXPECT_EQ(dockship_WhiteBlink(13), 0.7f);
  EXPECT_EQ(dockship_WhiteBlink(16), 0.2f);
  EXPECT_EQ(dockship_WhiteBlink(20), 0.0f);
  // The tripwire reset forgets the trigger.
  tripwire_ResetAll();
  EXPECT_EQ(dockship_TriggerFrame, ~0u);
}

TEST(BoatObjectFrame, SeaplaneFliesItsSequenceOnce)
{
  std::string printed;
  LoadShowcase(&printed);
  WorldOb* ob = Find(3, 30);
  // 350 short of P0 along z: steps of 10.
  ob->orient.pos[0] = -3150;
  ob->orient.pos[1] = 425;
  ob->orient.pos[2] = -740;
  orient_SetEuler(&ob->orient, 0, 0, 0);
  ASSERT_EQ(seaplane_Create(ob, 0), 0);
  auto* rec = RecOf<SeaplaneRecord>(ob);
  EXPECT_FLOAT_EQ(rec->step, 10.0f);
  Step(ob, 335);
  EXPECT_EQ(ob->orient.pos[2], -740.0f) << "it waits 335 frames";
  EXPECT_EQ(rec->state, 0);
  Step(ob, 1);
  EXPECT_FLOAT_EQ(ob->orient.pos[2], -730.0f);
  Step(ob, 34);
  EXPECT_EQ(rec->state, 1);
  EXPECT_EQ(rec->turn, 24576);
  EXPECT_EQ(rec->roll, 182);
  Step(ob, 1);
  // the turn circle at angle 24212: (-2770 + 537.401 cos, -10 - 537.401 sin)
  const float a = 24212.0f * 6.2831853f / 65536.0f;
  EXPECT_NEAR(ob->orient.pos[0], -2770.0f + 537.401f * std::cos(a), 0.05f);
  EXPECT_NEAR(ob->orient.pos[2], -10.0f - 537.401f * std::sin(a), 0.05f);
  EXPECT_NEAR(ob->orient.pos[0], -3136.5f, 0.2f);
  EXPECT_NEAR(ob->orient.pos[2], -403.0f, 0.2f);
  EXPECT_EQ(rec->yaw & 0xFFFF, 65536 - 364);
  EXPECT_EQ(rec->roll, 364);
  Step(ob, 80);
  EXPECT_EQ(rec->state, 2);
  EXPECT_EQ(rec->roll, 10922 - 182);
  // It climbs out and goes for good.
  int frames = 0;
  while (!(ob->flags & WORLDOB_FROZEN) && frames < 1000)
  {
    Step(ob, 1);
    ++frames;
  }
  ASSERT_TRUE(ob->flags & WORLDOB_FROZEN);
  EXPECT_EQ(rec->state, 6);
  EXPECT_NEAR(ob->orient.pos[0], -3550.0f, 1.0f);
  EXPECT_NEAR(ob->orient.pos[1], 750.0f, 1.0f);
  EXPECT_NEAR(ob->orient.pos[2], 2350.0f, 1.0f);
  const float x = ob->orient.pos[0];
  Step(ob, 100);
  EXPECT_EQ(ob->orient.pos[0], x);
}

TEST(BoatObjectFrame, KitesFlyTheirFigureAndBendTheirTails)
{
  std::string printed;
  LoadShowcase(&printed);
  WorldOb* kite = Find(3, 50);
  auto* rec = RecOf<KiteRecord>(kite);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->phase, 15000); // (instance 0 + 3) x 5000
  EXPECT_EQ(rec->tail, 8);
  EXPECT_FLOAT_EQ(rec->plane[0], 200.0f);
  EXPECT_FLOAT_EQ(rec->plane[1], 0.0f);
  EXPECT_EQ(RecOf<KiteRecord>(Find(3, 51))->tail, 10);
  EXPECT_EQ(RecOf<KiteRecord>(Find(3, 51))->phase, 25000);
  // Frame 360: t = 15360, t x 512 a whole number of turns; frame x 2048 a quarter turn;
  // frame x 420 = 20128 (cos -0.3513).
  gameloop_FrameCounter = 360;
  kite->update.get()(kite);
  const float* home = rec->home;
  EXPECT_NEAR(kite->orient.pos[0], home[0] - 200.0f - 7.0f, 0.01f);
  EXPECT_NEAR(kite->orient.pos[2], home[2] + 7.0f, 0.01f);
  EXPECT_NEAR(kite->orient.pos[1], home[1] + 15.0f * std::cos(20128.0f * 6.2831853f / 65536.0f),
              0.01f);
  EXPECT_NEAR(kite->orient.pos[1], home[1] - 5.27f, 0.01f);
  EXPECT_EQ(rec->pitch, 0);
  EXPECT_EQ(rec->bend[0], 3724); // 4550 sin(54.93 degrees) = 3724.3
  EXPECT_EQ(rec->bend[1], static_cast<int>(4550.0f * math_Sin(20000)));
  // step = 7410 - 1500 cos(63000) rounded; twist 0 = 5461 sin(step)
  const int step = static_cast<int>(std::lround(7410.0f - 1500.0f * math_Cos(63000)));
  EXPECT_EQ(rec->twist[0], static_cast<int>(5461.0f * math_Sin(step)));
  EXPECT_EQ(rec->twist[2], static_cast<int>(5461.0f * math_Sin(3 * step)));
}

TEST(BoatObjectFrame, SpinnersLighthouseAndFlipBooksOfTheShowcase)
{
  std::string printed;
  LoadShowcase(&printed);
  WorldOb* spinner = Find(8, 13);
  auto* s = RecOf<Spinner>(spinner);
  EXPECT_EQ(s->flags, 0x90u);
  EXPECT_EQ(s->speed, 2184u);
  const uint32_t a0 = s->angle;
  Step(spinner, 2);
  EXPECT_EQ(s->angle, a0 + 2 * 2184);
  EXPECT_NEAR(spinner->orient.rot[4], 1.0f, 1e-5f) << "the vertical stays";
  WorldOb* lighthouse = Find(5, 40);
  EXPECT_EQ(worldfx_State.lighthouse, lighthouse);
  EXPECT_EQ(lighthouse->obSubtype, 40);
  const auto* l = RecOf<Spinner>(lighthouse);
  EXPECT_EQ(l->speed, 436u);
  Step(lighthouse, 2);
  EXPECT_EQ(l->angle, 872u);
  tripwire_Dispatch(Crosser(RACER_HUMAN | RACER_LOCAL), 110, 1);
  EXPECT_TRUE(lighthouse->flags & WORLDOB_HIDDEN);

  // The flip-book of subtype 20 as its sixth object: counter 35 - 30 = 5, mesh 2.
  WorldOb* book = Find(12, 20);
  ASSERT_EQ(flipbook_Create(book, 5), 0);
  auto* fb = RecOf<FlipBook>(book);
  EXPECT_EQ(fb->count, 30);
  EXPECT_EQ(fb->counter, 5);
  char name[64] = {};
  ASSERT_TRUE(obsys_GetName(fb->meshes[fb->counter / 2].get(), name));
  EXPECT_STREQ(name, "GSHFBA_02H0");
}

TEST(BoatObjectFrame, AnimatedKindsOnTheirAnimations)
{
  std::string printed;
  LoadShowcase(&printed);
  // Kind 1 over six frames: instance 0 starts at 2; instances 3 and 2 at 7 - 5 = 2 and 10 - 5 = 5.
  WorldOb* k1 = Find(12, 1);
  auto* rec = RecOf<AnimatedOb>(k1);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->flags, ANIMOB_HAS_ANIM | ANIMOB_ANIMATING);
  EXPECT_EQ(rec->anim.frame, 2);
  EXPECT_EQ(rec->animMesh, k1->mesh.get());
  Mesh3dObject* mesh = static_cast<Mesh3dObject*>(k1->mesh.get());
  const float* pos = k1->orient.pos;
  AnimatedOb other{};
  ASSERT_EQ(animob_Init(&other, mesh, 1, 3, 0, pos), 1);
  EXPECT_EQ(other.anim.frame, 2);
  other = {};
  ASSERT_EQ(animob_Init(&other, mesh, 1, 2, 0, pos), 1);
  EXPECT_EQ(other.anim.frame, 5);
  // One frame: frame 1 whatever the instance.
  auto* single = static_cast<Mesh3dObject*>(obsys_Load("GSHONE____0"));
  ASSERT_NE(single, nullptr);
  for (int instance : {0, 1, 6})
  {
    other = {};
    ASSERT_EQ(animob_Init(&other, single, 1, instance, 0, pos), 1);
    EXPECT_EQ(other.anim.frame, 1) << instance;
  }
  // Kinds that set nothing up succeed; a missing object fails.
  for (int kind : {0, 7, 8, 9, 16, -1})
    EXPECT_EQ(animob_Init(&other, mesh, kind, 0, 0, pos), 1) << kind;
  EXPECT_EQ(animob_Init(nullptr, mesh, 1, 0, 0, pos), 0);
  EXPECT_EQ(animob_Init(&other, single, 2, 0, 0, pos), 0) << "no still and animated meshes";
  EXPECT_EQ(animob_Init(&other, single, 13, 0, 0, pos), 0) << "no motion track";

  // Kind 2: one cycle (frames 1-5), then the still mesh for 1 to 2 seconds, then again.
  WorldOb* k2 = Find(12, 2);
  auto* r2 = RecOf<AnimatedOb>(k2);
  EXPECT_EQ(r2->flags, ANIMOB_TWO_MESHES | ANIMOB_HAS_ANIM | ANIMOB_ANIMATING);
  EXPECT_NE(r2->stillMesh, r2->animMesh);
  EXPECT_EQ(r2->anim.frame, 1);
  Step(k2, 4);
  EXPECT_TRUE(r2->flags & ANIMOB_ANIMATING);
  Step(k2, 1);
  EXPECT_FALSE(r2->flags & ANIMOB_ANIMATING);
  EXPECT_GE(r2->pause, 1.0f);
  EXPECT_LT(r2->pause, 2.0f);
  int paused = 0;
  while (!(r2->flags & ANIMOB_ANIMATING) && paused < 100)
  {
    Step(k2, 1);
    ++paused;
  }
  EXPECT_GE(paused, 29);
  EXPECT_LE(paused, 61);

  // Kind 13 moves along its track: base + the track's position turned by the heading.
  WorldOb* k13 = Find(12, 13);
  auto* r13 = RecOf<AnimatedOb>(k13);
  EXPECT_EQ(r13->flags, ANIMOB_MOVES);
  const float base[3] = {r13->base[0], r13->base[1], r13->base[2]};
  Step(k13, 3);
  const float* p = anim_TrackPosition(&r13->track);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(r13->track.frame, 4);
  EXPECT_NEAR(k13->orient.pos[0], base[0] + p[0], 1e-3f);
  EXPECT_NEAR(k13->orient.pos[1], base[1] + p[1], 1e-3f);
  EXPECT_NEAR(k13->orient.pos[2], base[2] + p[2], 1e-3f);
  EXPECT_NE(p[1], 0.0f) << "frame 4 of a track that rises 2 a frame";
  // Kind 14 turns with it.
  WorldOb* k14 = Find(12, 14);
  ASSERT_NE(RecOf<AnimatedOb>(k14), nullptr);
  EXPECT_EQ(RecOf<AnimatedOb>(k14)->flags, ANIMOB_TURNS);
  Step(k14, 1);
  ASSERT_NE(anim_TrackAngles(&RecOf<AnimatedOb>(k14)->track), nullptr);
  EXPECT_NEAR(anim_TrackAngles(&RecOf<AnimatedOb>(k14)->track)[0], 0x800, 2)
      << "the track outlives the load of its animation";
  EXPECT_NE(orient_GetYaw(&k14->orient), 0);
}

TEST(BoatObjectFrame, RaceFlowScrollersAndResets)
{
  std::string printed;
  LoadShowcase(&printed);
  // The strip animator: three 64-wide steps on frames 3 mod 4, then back by 192.
  MaterialDesc* slot0 = scroller_State.matSlots[0].material;
  ASSERT_NE(slot0, nullptr);
  const float u0 = slot0->scroll[0];
  gameloop_FrameCounter = 3;
  std::vector<float> us;
  for (int i = 0; i < 16; ++i)
  {
    objframe_RaceUpdate(0);
    objframe_RaceUpdate(0); // twice in a frame: once only
    us.push_back(std::fmod(slot0->scroll[0] - u0 + 2.0f, 1.0f));
    ++gameloop_FrameCounter;
  }
  const float q = 64.0f / 256.0f;
  EXPECT_NEAR(us[0], q, 1e-5f);
  EXPECT_NEAR(us[3], q, 1e-5f);
  EXPECT_NEAR(us[4], 2 * q, 1e-5f);
  EXPECT_NEAR(us[8], 3 * q, 1e-5f);
  EXPECT_NEAR(std::fmod(us[12] + 0.5f, 1.0f), 0.5f, 1e-5f);
  // Chain slot 0 has the object's three levels.
  const ChainSlot& chain = scroller_State.chainSlots[0];
  EXPECT_NE(chain.mesh[0], nullptr);
  EXPECT_NE(chain.mesh[2], nullptr);
  EXPECT_EQ(chain.mesh[1], obsys_Load("GSHCHAIN_H1"));
  EXPECT_EQ(scroller_State.stripSlots[0].mesh, obsys_Load("GSHSTRIPFH0"));
  // The scenery scroller needs material 1234.
  objframe_RaceStart(0, scroller_State.matSlots[0].mesh);
  EXPECT_EQ(scroller_State.sceneryMesh, nullptr);
  // Track 11 draws the late list after the world; others do not.
  objframe_RaceDraw(3);
  objframe_RaceDraw(11);
  // The arcing jets' groups: 80-82 on forward, 85-87 off forward.
  ASSERT_NE(arcjets_Module, nullptr);
  WorldOb* local = Crosser(RACER_HUMAN | RACER_LOCAL);
  tripwire_Dispatch(local, 81, 1);
  tripwire_Dispatch(local, 82, 1);
  EXPECT_EQ(arcjets_Module->enable, 6u);
  tripwire_Dispatch(local, 86, 1);
  tripwire_Dispatch(local, 80, 0);
  EXPECT_EQ(arcjets_Module->enable, 4u);
  // The object-id reset empties the slots and the late-draw list and forgets the jets' record
  // (a crossing on the next track must not write into it); the tripwire reset the sparkle list.
  objectid_ResetAll();
  EXPECT_EQ(arcjets_Module, nullptr);
  tripwire_Dispatch(local, 81, 1);
  EXPECT_EQ(scroller_State.matSlots[0].mesh, nullptr);
  EXPECT_EQ(scroller_State.chainSlots[0].mesh[0], nullptr);
  EXPECT_EQ(worldfx_State.lateCount, 0);
  EXPECT_EQ(worldfx_State.sparkleCount, 1);
  tripwire_ResetAll();
  EXPECT_EQ(worldfx_State.sparkleCount, 0);
  EXPECT_EQ(scroller_State.switchable, nullptr);
}
