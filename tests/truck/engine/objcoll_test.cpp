// objcoll_test.cpp -- the object-collision pass over world objects on the loop fixture's road
// (place 0 lies along x = 100-120 about z = 0): pairs through shared sectors, the pair filter's
// levels, the default handlers' contact impulses and pushes, the records the pass disables,
// removals by a handler, and the world query's hits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/mtx3.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/gfx.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/rbody.h"
#include "truck/engine/sector.h"
#include "truck/engine/syscoll.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"

namespace
{
uint8_t s_heap[1 << 21];
// Bodies and sphere sets are reached by 32-bit addresses: they live in the static image.
RigidBody s_bodies[4];
CollSphere s_spheres[4][2];
CollSphereSet s_sets[4];
constexpr float INV_INERTIA[9] = {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f};

std::vector<std::string> s_calls;

int Removing(ObjColl* a, ObjColl* b, const float*, const float*, const float*)
{
  s_calls.push_back("pair " + std::to_string(a->object->classType) + " " +
                    std::to_string(b->object->classType));
  return 3;
}

int CountWorld(ObjColl* a, const CollHit*, const float* push, const float*, uint32_t)
{
  s_calls.push_back("world " + std::to_string(a->object->classType) + " " +
                    std::to_string(push[1]));
  return 0;
}

class TruckObjColl : public ::testing::Test
{
protected:
  void SetUp() override
  {
    sector_UnloadCache();
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    worldcoll_ModuleReset();
    worldcoll_SetMaxClass(3);
    syscoll_Clear();
    objcoll_ModuleInit();
    ASSERT_NE(truck_support::LoadTrack(mktrucktrack::Build(mktrucktrack::LoopFixture())), nullptr)
        << truck_support::TakeDebugLog();
    s_calls.clear();
    truck_support::TakeDebugLog();
  }
  void TearDown() override
  {
    sector_UnloadCache();
    syscoll_SetCallbacks(nullptr, 0, nullptr, 0);
  }

  // A world object at (x, y, z) of `id` (its class type) with one sphere of radius r, its
  // collision set up from a descriptor of that level and flags; a body when moving.
  static WorldOb* Place(int id, float x, float y, float z, float r, uint8_t level,
                        uint16_t flags = 0, const float* velocity = nullptr)
  {
    WorldOb* ob = worldob_Alloc();
    worldob_Init(ob);
    ob->classType = static_cast<uint16_t>(id);
    ob->orient.pos[0] = x, ob->orient.pos[1] = y, ob->orient.pos[2] = z;
    ob->localSphere[3] = r;
    worldob_Add(ob, nullptr);
    s_spheres[id][0] = {0, 0, r, {0, 0, 0}};
    s_sets[id] = {1, s_spheres[id]};
    if (velocity != nullptr)
    {
      rbody_Init(&s_bodies[id], &ob->orient, INV_INERTIA, RB_NO_GRAVITY, 1.0f, 0.0f);
      rbody_SetVelocities(&s_bodies[id], velocity, nullptr);
      ob->body = &s_bodies[id];
    }
    const CollDescriptor d{flags, static_cast<uint16_t>(id), 0, 0, level, 0, 1.0f, 0.0f, 0.5f};
    SysColl* sc = syscoll_Alloc(1);
    EXPECT_NE(sc, nullptr);
    EXPECT_EQ(syscoll_Init(sc, &d, nullptr, nullptr, ob, &s_sets[id], nullptr), 1);
    return ob;
  }

  static ObjColl* Rec(WorldOb* ob) { return static_cast<ObjColl*>(ob->collision.get()); }

  static void Frame()
  {
    objcoll_Update();
    gameloop_AdvanceFrame(1, 0);
  }
};

TEST_F(TruckObjColl, TwoBoxesMeetAndSeparateUnderTheDefaultHandlers)
{
  const float towards[3] = {30, 0, 0}, back[3] = {-30, 0, 0};
  WorldOb* a = Place(1, 104, 5, 0, 2, 3, 0, towards);
  WorldOb* b = Place(2, 116, 5, 0, 2, 3, 0, back);
  bool met = false;
  for (int f = 0; f < 20; ++f)
  {
    for (WorldOb* ob : {a, b})
    {
      rbody_Integrate(ob->body.get(), 1);
      worldob_UpdateBounds(ob, 0);
    }
    Frame();
    const float gap = b->orient.pos[0] - a->orient.pos[0];
    std::printf("frame %2d: A at %6.2f (%+6.1f ft/s), B at %6.2f (%+6.1f ft/s), gap %5.2f%s\n", f,
                a->orient.pos[0], a->body->LinearVelocity_WS[0], b->orient.pos[0],
                b->body->LinearVelocity_WS[0], gap,
                (Rec(a)->hits & OBJCOLL_HIT_OBJECT) ? " hit" : "");
    met = met || (Rec(a)->hits & OBJCOLL_HIT_OBJECT) != 0;
    EXPECT_GT(gap, 3.0f) << "pushed apart " << f;
  }
  EXPECT_TRUE(met);
  EXPECT_LT(a->body->LinearVelocity_WS[0], 0.0f) << "A bounced back";
  EXPECT_GT(b->body->LinearVelocity_WS[0], 0.0f) << "B bounced back";
  EXPECT_GT(b->orient.pos[0] - a->orient.pos[0], 12.0f) << "and they went apart";
}

TEST_F(TruckObjColl, PairsNeedLevelsAboveFive)
{
  const struct
  {
    uint8_t a, b;
    bool tested;
  } cases[] = {{3, 3, true}, {2, 3, false}, {5, 1, true}, {0, 9, false}, {6, 0, false}};
  for (const auto& c : cases)
  {
    SetUp();
    WorldOb* a = Place(1, 108, 5, 0, 2, c.a);
    WorldOb* b = Place(2, 110, 5, 0, 2, c.b);
    Frame();
    EXPECT_EQ((Rec(a)->hits & OBJCOLL_HIT_OBJECT) != 0, c.tested) << +c.a << " " << +c.b;
    EXPECT_EQ((Rec(b)->hits & OBJCOLL_HIT_OBJECT) != 0, c.tested) << +c.a << " " << +c.b;
    // Pushed apart, by half the overlap each.
    if (c.tested)
    {
      EXPECT_NEAR(a->orient.pos[0], 107.0f, 1e-4f);
      EXPECT_NEAR(b->orient.pos[0], 111.0f, 1e-4f);
    }
    TearDown();
  }
}

TEST_F(TruckObjColl, ARecordWithoutSpheresIsDisabledAtEveryPass)
{
  WorldOb* ob = worldob_Alloc();
  worldob_Init(ob);
  ob->orient.pos[0] = 110;
  ob->localSphere[3] = 2;
  worldob_Add(ob, nullptr);
  ObjColl* rec = objcoll_Alloc(1);
  ASSERT_NE(rec, nullptr);
  objcoll_Setup(rec, ob, nullptr, nullptr, OBJCOLL_OBJECTS | OBJCOLL_WORLD, nullptr);
  objcoll_Activate(rec);
  for (int pass = 0; pass < 2; ++pass)
  {
    rec->flags &= ~OBJCOLL_DISABLED;
    Frame();
    EXPECT_TRUE(rec->flags & OBJCOLL_DISABLED) << pass;
  }
  // Missing spheres and transform: said, and no collision.
  SysColl* sc = syscoll_Alloc(1);
  const CollDescriptor d{COLLDESC_WORLD, 42, 0, 0, 3, 0, 1.0f, 0.0f, 0.5f};
  EXPECT_EQ(syscoll_Init(sc, &d, nullptr, nullptr, ob, nullptr, nullptr), 0);
  const std::string log = truck_support::TakeDebugLog();
  EXPECT_NE(log.find("syscoll_Init: Object Id UNKNOWN (42)\nMissing collision spheres\n"
                     "Collisions disabled for this object\n"),
            std::string::npos)
      << log;
}

TEST_F(TruckObjColl, AHandlerRemovingBothObjectsEndsTheFirstOnesPairs)
{
  static const ObjCollPairHit table[1] = {Removing};
  syscoll_SetCallbacks(nullptr, 1, table, 1);
  WorldOb* a = Place(1, 108, 5, 0, 2, 3);
  Place(2, 110, 5, 0, 2, 3);
  Place(3, 109, 5, 1, 2, 3);
  const uint32_t live = worldob_Active.count;
  Frame();
  // A met one of the others and both went; the third had no one left to meet.
  ASSERT_EQ(s_calls.size(), 1u);
  EXPECT_EQ(s_calls[0].rfind("pair 1 ", 0), 0u) << s_calls[0];
  EXPECT_EQ(worldob_Active.count, live - 2);
  EXPECT_EQ(a->collision.get(), nullptr);
  EXPECT_EQ(objcoll_Active.count, 1u);
}

TEST_F(TruckObjColl, WorldHitsWithAZeroPushCallNoHandler)
{
  syscoll_SetCollideHandler(CountWorld);
  // Resting on the road (its surface at y 0) and sunk 0.5 into it, clear of the static sphere
  // at (110, 0, 0) of radius 3; and one over that sphere, 0.5 into it.
  WorldOb* resting = Place(1, 108, 2, 12, 2, 0, COLLDESC_WORLD);
  WorldOb* sunk = Place(2, 112, 1.5f, 12, 2, 0, COLLDESC_WORLD);
  WorldOb* over = Place(3, 110, 4.5f, 0, 2, 0, COLLDESC_WORLD);
  Frame();
  EXPECT_TRUE(Rec(resting)->hits & OBJCOLL_HIT_WORLD);
  EXPECT_TRUE(Rec(sunk)->hits & OBJCOLL_HIT_WORLD);
  EXPECT_TRUE(Rec(over)->hits & OBJCOLL_HIT_WORLD);
  const std::vector<std::string> want = {"world 2 0.500000", "world 3 0.250000"};
  EXPECT_EQ(s_calls, want);
}
} // namespace
