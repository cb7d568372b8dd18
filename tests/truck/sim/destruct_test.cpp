// destruct_test.cpp -- destructible objects over the demo world's fence (a beam holding three
// boards) and descriptors of the test's own: the table and the descriptor read, the sphere
// lists, the load's refusals, breaking at the threshold, the shock shared down the hierarchy,
// the top part that stays, the hits toward removal and gravity through the parts' spheres.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/rbody.h"
#include "truck/engine/orient.h"
#include "truck/engine/rbody.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tests/truck/engine/world_fixture.h"
#include "tools/mkrecord/record_text.h"
#include "truck/engine/gfx.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/obsys.h"
#include "truck/engine/particle.h"
#include "truck/engine/sector.h"
#include "truck/sim/destruct.h"

namespace
{
truck_test::Entry Record(const std::string& name, const std::string& text)
{
  std::string error;
  truck_test::Entry e;
  e.name = name;
  e.data = mkrecord::Parse(text, &error);
  EXPECT_TRUE(error.empty()) << name << ": " << error;
  return e;
}

// Four parts of the fence's mesh, the text after each part's PARENT given.
std::string Parts(const std::vector<std::string>& extra)
{
  std::string text;
  for (size_t i = 0; i < extra.size(); ++i)
    text += "BEGIN_RECORD NO_KEY\nPARTA_GROUPID one " + std::to_string(i) + "\nPARTB_GROUPID one " +
            std::to_string(i) + "\n" + (i == 0 ? "NUM_PARTS one 4\n" : "") + extra[i];
  return text;
}

std::vector<truck_test::Entry> World()
{
  std::vector<truck_test::Entry> w = truck_test::Demo();
  // A sphere listed by the beam and a board; a parent past the parts; no such mesh group.
  w.push_back(Record("D_XSHARED00", Parts({"PARENT one -1\nCOLLISION_SPHERE_LIST str 1,2,4\n",
                                           "PARENT one 0\nCOLLISION_SPHERE_LIST str 4\n",
                                           "PARENT one 0\n", "PARENT one 0\n"})));
  w.push_back(Record("D_XBADPAR00", Parts({"PARENT one -1\n", "PARENT one 7\n", "PARENT one 0\n",
                                           "PARENT one 0\n"})));
  w.push_back(Record("D_XNOGROUP0", "BEGIN_RECORD NO_KEY\nNUM_PARTS one 1\nPARENT one -1\n"
                                    "PARTA_GROUPID one 9\n"));
  return w;
}

Mesh* Fence()
{
  return static_cast<Mesh*>(obsys_Load("AFENCE___P0"));
}

class Destruct : public ::testing::Test
{
protected:
  void SetUp() override
  {
    truck_test::OpenWorld("destruct", World());
    gameloop_SetTickRate(2);
    gameloop_ResetFrameTiming();
    gameloop_AdvanceFrame(1, 0);
    s_track = truck_support::LoadTrackObject("HMTTUNNELH0");
    ASSERT_NE(s_track, nullptr);
    ASSERT_EQ(destruct_ModuleInit(), 1);
    destruct_ModuleReset();
    ASSERT_EQ(destruct_LoadDescriptorTable('A'), 1);
    truck_support::TakeDebugLog();
  }
  // The fence standing on the road at the track's fence instance, turned as it is.
  static R2Instance* Instance()
  {
    const auto* base = static_cast<const uint8_t*>(s_track);
    uint32_t count, at;
    std::memcpy(&count, base + TRACK_INSTANCE_COUNT, 4);
    std::memcpy(&at, base + TRACK_INSTANCES, 4);
    auto* first = console::ee::HostPtr<uint8_t>(at);
    for (uint32_t i = 0; i < count; ++i)
    {
      auto* r2 = reinterpret_cast<R2Instance*>(first + i * TRACK_INSTANCE_BYTES);
      // The track's crates are of the same class: the fence by its mesh.
      if (r2->classType == 7 && r2->mesh.get() == Fence())
        return r2;
    }
    return nullptr;
  }
  static WorldOb* Make()
  {
    R2Instance* r2 = Instance();
    EXPECT_NE(r2, nullptr);
    if (r2 == nullptr)
      return nullptr;
    ActsysObject* dwob = destruct_InstToImmd(r2);
    EXPECT_NE(dwob, nullptr) << truck_support::TakeDebugLog();
    if (dwob == nullptr || destruct_ImmdToDwob(dwob) == nullptr)
      return nullptr;
    return dwob->Ob();
  }
  static DestructPart* Part(WorldOb* ob, int i)
  {
    return &destruct_DataOf(ob)->descriptor->parts[i];
  }
  // A hit on the sphere at index `sphere` of the object's list, the other object closing at
  // `speed` along the normal.
  static void Hit(WorldOb* ob, uint32_t sphere, float speed, ObjColl* other)
  {
    DestructInstanceData* d = destruct_DataOf(ob);
    d->spheres[sphere].flags |= COLL_SPHERE_HIT;
    *other = ObjColl{};
    const float normal[3] = {0, 0, 1}, point[3] = {0, 0, 0}, push[3] = {0, 0, 0};
    other->velocity[2] = speed;
    destruct_Collide(d->collision.get(), other, point, normal, push, 0);
  }
  // Boards that only break when a test lowers their threshold.
  static void Sturdy(WorldOb* ob)
  {
    for (int k = 1; k <= 3; ++k)
      Part(ob, k)->threshold = 100.0f;
  }
  static ObjColl s_other;
  static void* s_track;
};
ObjColl Destruct::s_other;
void* Destruct::s_track;

// The sphere lists: a non-digit ends a number, two in a row give a 0, the end ends the last.
TEST(DestructIds, EveryNonDigitEndsANumber)
{
  const struct
  {
    const char* text;
    std::vector<uint16_t> ids;
  } cases[] = {{"1,2,3", {1, 2, 3}}, {"1,,3", {1, 0, 3}}, {"", {}},     {"7", {7}},
               {"12 x", {12, 0, 0}}, {"4,", {4, 0}},      {"65", {65}}, {"0009", {9}}};
  for (const auto& c : cases)
  {
    uint16_t ids[8] = {};
    const int n = destruct_ParseIdList(c.text, ids, 8);
    EXPECT_EQ(std::vector<uint16_t>(ids, ids + n), c.ids) << '"' << c.text << '"';
  }
  uint16_t two[2];
  EXPECT_EQ(destruct_ParseIdList("1,2,3,4", two, 2), 2) << "no more than the room";
}

// The table names the fence's descriptor; the fence's four parts hang from the beam, each
// board offset from it by its pivot's, and its spheres map to their parts. A second load of the
// same mesh finds the same descriptor.
TEST_F(Destruct, TheFencesDescriptorIsReadOnceAndItsPartsHangFromTheBeam)
{
  ASSERT_EQ(destruct_DescriptorCount(), 3);
  EXPECT_STREQ(destruct_DescriptorName(0), "D_XFENCE_A0");
  DestructDescriptor* d = destruct_LoadDescriptor(Fence(), "D_XFENCE_A0");
  ASSERT_NE(d, nullptr) << truck_support::TakeDebugLog();
  EXPECT_EQ(destruct_LoadDescriptor(Fence(), "D_XFENCE_A0"), d);
  ASSERT_EQ(d->partCount, 4);
  EXPECT_EQ(d->top.get(), &d->parts[0]);
  EXPECT_EQ(hier_GetChildCount(&d->parts[0].node), 3);
  const float boardX[3] = {-12, 0, 12};
  for (int k = 1; k <= 3; ++k)
  {
    const DestructPart& p = d->parts[k];
    EXPECT_EQ(p.node.parent.get(), &d->parts[0].node) << k;
    EXPECT_NEAR(p.offset[0], boardX[k - 1], 1e-4f) << k;
    EXPECT_NEAR(p.offset[1], 5.0f - 0.75f, 1e-4f) << k;
    EXPECT_FLOAT_EQ(p.threshold, 0.15f);
    EXPECT_FLOAT_EQ(p.killStrength, 0.5f) << "the default";
    EXPECT_EQ(p.collisionsUntilDie, -1);
  }
  EXPECT_NEAR(d->parts[0].offset[1], 0.75f, 1e-4f) << "a top part takes its pivot";
  ASSERT_EQ(d->mapCount, 12u);
  const uint32_t owners[12] = {0, 1, 1, 1, 1, 1, 2, 2, 3, 3, 4, 4};
  for (uint32_t id = 0; id < 12; ++id)
    EXPECT_EQ(d->sphereMap[id], owners[id]) << id;
}

// The course's second fence hangs its boards one from the next, and the stack's top crate
// stands on the left one: each part's parent as the table's other descriptors give it.
TEST_F(Destruct, TheCoursesFenceAndStackHangTheirPartsAsTheirDescriptorsSay)
{
  EXPECT_STREQ(destruct_DescriptorName(1), "D_XFENCE_B0");
  EXPECT_STREQ(destruct_DescriptorName(2), "D_XSTACK_A0");
  const struct
  {
    const char *mesh, *name;
    int parents[4]; // -1: the top
  } cases[] = {{"AFENCEB__P0", "D_XFENCE_B0", {-1, 0, 1, 2}},
               {"ASTACK___P0", "D_XSTACK_A0", {-1, 0, 0, 1}}};
  for (const auto& c : cases)
  {
    DestructDescriptor* d = destruct_LoadDescriptor(static_cast<Mesh*>(obsys_Load(c.mesh)), c.name);
    ASSERT_NE(d, nullptr) << c.name << truck_support::TakeDebugLog();
    ASSERT_EQ(d->partCount, 4) << c.name;
    EXPECT_NE(d, destruct_LoadDescriptor(Fence(), "D_XFENCE_A0")) << "a mesh of its own";
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(d->parts[k].node.parent.get(),
                c.parents[k] < 0 ? nullptr : &d->parts[c.parents[k]].node)
          << c.name << " part " << k;
  }
}

// A sphere two parts list stays with the first, with the warning; bad descriptors are refused
// with their message and still use up their slot, so the 17th load finds none.
TEST_F(Destruct, ASharedSphereStaysWithTheFirstAndBadDescriptorsKeepTheirSlot)
{
  Mesh* fence = Fence();
  DestructDescriptor* shared = destruct_LoadDescriptor(fence, "D_XSHARED00");
  ASSERT_NE(shared, nullptr) << truck_support::TakeDebugLog();
  EXPECT_EQ(shared->sphereMap[4], 1u) << "the beam's";
  EXPECT_NE(truck_support::TakeDebugLog().find("Collision sphere is multiply mapped"),
            std::string::npos);
  // Other meshes stand in as keys: each failing load is a new key.
  static Mesh keys[16];
  const struct
  {
    const char* name;
    const char* message;
  } bad[] = {{"D_XBADPAR00", "part 1 names parent 7"},
             {"D_XNOGROUP0", "no mesh group 9"},
             {"D_XMISSING0", "cannot read descriptor D_XMISSING0"}};
  for (int i = 0; i < 3; ++i)
  {
    keys[i] = *fence;
    EXPECT_EQ(destruct_LoadDescriptor(&keys[i], bad[i].name), nullptr) << bad[i].name;
    EXPECT_NE(truck_support::TakeDebugLog().find(bad[i].message), std::string::npos) << bad[i].name;
  }
  for (int i = 3; i < 15; ++i)
  {
    keys[i] = *fence;
    EXPECT_EQ(destruct_LoadDescriptor(&keys[i], "D_XMISSING0"), nullptr);
  }
  keys[15] = *fence;
  truck_support::TakeDebugLog();
  EXPECT_EQ(destruct_LoadDescriptor(&keys[15], "D_XFENCE_A0"), nullptr) << "the 17th";
  EXPECT_NE(truck_support::TakeDebugLog().find("more than 16 descriptors"), std::string::npos);
  EXPECT_EQ(destruct_LoadDescriptor(fence, "D_XSHARED00"), shared) << "found, not loaded";
}

// An argument word past the table is refused with its message.
TEST_F(Destruct, AnArgumentPastTheTableIsRefused)
{
  R2Instance r2 = *Instance();
  r2.argument = 300;
  EXPECT_EQ(destruct_InstToImmd(&r2), nullptr);
  EXPECT_NE(truck_support::TakeDebugLog().find(
                "Invalid destructible object descriptor table index (worldob 'args')"),
            std::string::npos);
}

// The fence stands asleep; a board struck at exactly its threshold breaks off as an awake object
// of its own, where it stood, and the fence's masks and spheres lose it. Just below, nothing.
TEST_F(Destruct, ABoardStruckAtItsThresholdBreaksOffWhereItStood)
{
  WorldOb* ob = Make();
  ASSERT_NE(ob, nullptr);
  DestructInstanceData* d = destruct_DataOf(ob);
  EXPECT_TRUE(ob->flags & DESTRUCT_ASLEEP);
  ASSERT_EQ(d->sphereCount, 11u);
  EXPECT_EQ(destruct_LiveCount(), 1);
  Sturdy(ob);
  DestructPart* board = Part(ob, 2);
  board->threshold = 0.5f;
  // Sphere 7 is the middle board's first.
  Hit(ob, 7, 87.9f, &s_other);
  EXPECT_EQ(destruct_LiveCount(), 1) << "below the threshold";
  EXPECT_FALSE(ob->flags & DESTRUCT_ASLEEP) << "woken by the other object";
  Hit(ob, 7, 88.0f, &s_other);
  ASSERT_EQ(destruct_LiveCount(), 2) << truck_support::TakeDebugLog();
  EXPECT_EQ(d->visible & 0xF, 0xBu);
  EXPECT_EQ(d->broken & 0xF, 0x1u) << "the beam shows its broken look";
  EXPECT_EQ(d->sphereCount, 9u);
  WorldOb* fragment = destruct_Live(1);
  DestructInstanceData* pd = destruct_DataOf(fragment);
  EXPECT_EQ(pd->top.get(), board);
  EXPECT_EQ(pd->visible & 0xF, 0x4u);
  EXPECT_EQ(pd->broken & 0xF, 0x5u);
  EXPECT_EQ(pd->sphereCount, 2u);
  EXPECT_FALSE(fragment->flags & DESTRUCT_ASLEEP);
  // Its sphere where the board's was on the fence.
  float was[3], now[3];
  const float boardLocal[3] = {-3, 5, 0};
  orient_LocalToWorld(was, boardLocal, &ob->orient);
  orient_LocalToWorld(now, pd->spheres[0].centre, &fragment->orient);
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(now[k], was[k], 1e-2f) << k;
  // The beam struck hard: its shock, shared down, breaks the other two; the beam stays.
  for (int k : {1, 3})
    Part(ob, k)->threshold = 0.15f;
  Hit(ob, 0, 500.0f, &s_other);
  EXPECT_EQ(destruct_LiveCount(), 4);
  EXPECT_EQ(d->visible & 0xF, 0x1u) << "the beam never leaves";
}

// 120 mph of closing speed is strength 1: a kill strength of 1 counts it, a hair less does not.
// With collisions-until-die 3 and the default kill strength, the third hit of 0.5 or more
// kills the fence, which its next update removes.
TEST_F(Destruct, StrengthOneAtOneHundredTwentyMphAndTheThirdKillHitRemoves)
{
  WorldOb* ob = Make();
  ASSERT_NE(ob, nullptr);
  DestructInstanceData* d = destruct_DataOf(ob);
  Sturdy(ob);
  DestructPart* beam = Part(ob, 0);
  beam->killStrength = 1.0f;
  Hit(ob, 0, 175.9f, &s_other);
  EXPECT_EQ(d->killHits, 0u);
  Hit(ob, 0, 176.0f, &s_other);
  EXPECT_EQ(d->killHits, 1u);
  beam->killStrength = 0.5f;
  beam->collisionsUntilDie = 3;
  Hit(ob, 0, 88.0f, &s_other);
  destruct_Work(ob);
  EXPECT_EQ(destruct_LiveCount(), 1);
  Hit(ob, 0, 87.0f, &s_other);
  EXPECT_EQ(d->killHits, 2u) << "too weak to count";
  Hit(ob, 0, 100.0f, &s_other);
  EXPECT_TRUE(d->flags & DESTRUCT_DEAD);
  EXPECT_EQ(destruct_LiveCount(), 1) << "until its update";
  destruct_Work(ob);
  EXPECT_EQ(destruct_LiveCount(), 0);
  EXPECT_TRUE(ob->flags & WOB_INACTIVE);
}

// A shock that reached the top is shared equally among its three children: at a third of it
// each breaks when that is its threshold, and none does when the threshold is a hair above.
// The top part struck hard stays.
TEST_F(Destruct, AShockAtTheTopIsSharedAThirdToEachBoard)
{
  for (const bool above : {true, false})
  {
    destruct_ModuleReset();
    ASSERT_EQ(destruct_LoadDescriptorTable('A'), 1);
    WorldOb* ob = Make();
    ASSERT_NE(ob, nullptr);
    const float s = 0.9f, third = s * (1.0f / 3.0f);
    for (int k = 1; k <= 3; ++k)
      Part(ob, k)->threshold = above ? std::nextafter(third, 1.0f) : third;
    destruct_Shock(ob, Part(ob, 0), 1, s);
    EXPECT_EQ(destruct_LiveCount(), above ? 1 : 4) << above;
    EXPECT_EQ(destruct_DataOf(ob)->visible & 0xF, above ? 0xFu : 0x1u) << above;
    destruct_BreakPart(ob, Part(ob, 0));
    EXPECT_EQ(destruct_DataOf(ob)->visible & 0x1, 0x1u) << "the top part stays";
    EXPECT_FALSE(ob->flags & DESTRUCT_ASLEEP) << "struck hard, it wakes";
  }
}

// The particles: by condition 2 above 0.5, 1 above 0.05, 0 from the threshold on.
TEST(DestructParticles, TheCountFollowsTheSpawnCondition)
{
  DestructPart p{};
  p.particleCount = 4;
  p.threshold = 0.3f;
  const struct
  {
    uint8_t condition;
    float s;
    int count;
  } cases[] = {{2, 0.5f, 0},  {2, 0.75f, 4}, {1, 0.05f, 0}, {1, 0.5f, 3}, {1, 1.0f, 5},
               {0, 0.29f, 0}, {0, 0.3f, 4},  {0, 2.0f, 4},  {3, 2.0f, 0}};
  for (const auto& c : cases)
  {
    p.spawnCondition = c.condition;
    EXPECT_EQ(destruct_ParticleCount(&p, c.s), c.count) << int(c.condition) << " " << c.s;
  }
}

// Gravity acts through the spheres: the whole fence's weight is its mass times the gravity
// value, and with the left board gone its weight turns it toward the right.
TEST_F(Destruct, GravityActsThroughTheRemainingPartsSpheres)
{
  WorldOb* ob = Make();
  ASSERT_NE(ob, nullptr);
  RigidBody* rb = ob->body.get();
  EXPECT_TRUE(rb->Flags & RB_NO_GRAVITY);
  EXPECT_NEAR(rb->Mass, 0.01f + 200.0f + 3 * 40.0f, 1e-3f);
  std::memset(rb->ForceSum_WS, 0, 12);
  std::memset(rb->TorqueSum_WS, 0, 12);
  destruct_Work(ob);
  EXPECT_NEAR(rb->ForceSum_WS[1], DESTRUCT_GRAVITY * rb->Mass, 1e-2f);
  const float balanced = rb->TorqueSum_WS[0] * rb->TorqueSum_WS[0] +
                         rb->TorqueSum_WS[1] * rb->TorqueSum_WS[1] +
                         rb->TorqueSum_WS[2] * rb->TorqueSum_WS[2];
  Part(ob, 1)->threshold = 0.0f;
  destruct_BreakPart(ob, Part(ob, 1));
  std::memset(rb->ForceSum_WS, 0, 12);
  std::memset(rb->TorqueSum_WS, 0, 12);
  destruct_Work(ob);
  const float* t = rb->TorqueSum_WS;
  EXPECT_GT(t[0] * t[0] + t[1] * t[1] + t[2] * t[2], balanced + 1.0f)
      << "the weight no longer balanced";
}
} // namespace
