// truckanim_test.cpp -- a truck's body over the demo world: its records for every level, the
// suspension's keyframes, wheel and axle poses, the wheel geometry the physics takes, the tyre
// swap by spin, mud and its limits, and animation data that does not fit its object.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/truck/truck_log.h"
#include "tests/truck/engine/world_fixture.h"
#include "tools/mktruckdata/truck_body.h"
#include "truck/engine/level.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mtx4.h"
#include "truck/engine/obsys.h"
#include "truck/engine/shadow.h"
#include "truck/engine/tmu.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physics.h"
#include "truck/sim/truckanim.h"
#include "truck/sim/trucks.h"

namespace
{
// Records hold 32-bit addresses: what they point at lives in the level heap.
template <typename T> T* Placed(size_t n = 1)
{
  // The memory comes zeroed and no constructor runs, so T must be a type for which all zero bytes
  // are a valid start. The level heap owns it and nothing here frees it.
  return static_cast<T*>(level_AllocClear(static_cast<uint32_t>(sizeof(T) * n)));
}

class TruckAnim : public ::testing::Test
{
protected:
  // The order matters: the world must be open before the body can load, and the records are built
  // from the loaded mesh. The load hands back the object itself, so whether a body was found is
  // read from ob->mesh.
  void SetUp() override
  {
    truck_test::OpenWorld("truckanim", truck_test::Demo());
    truckanim_ModuleReset();
    ob = Placed<WorldOb>();
    ASSERT_EQ(truckanim_LoadTruckMesh(0, 0, ob, 0), ob);
    mesh = static_cast<Mesh*>(ob->mesh.get());
    ASSERT_NE(mesh, nullptr) << truck_support::TakeDebugLog();
    truckanim_LoadTextures(0, &records, mesh);
    ASSERT_NE(records.get(), nullptr) << truck_support::TakeDebugLog();
  }
  WorldOb* ob = nullptr;
  Mesh* mesh = nullptr;
  // Head of a chain linked by next, with one record for each level of the mesh.
  Ptr32<TruckAnimRecord> records;
};

TEST_F(TruckAnim, EveryLevelHasItsRecordAndTheFifthIsNotSteerable)
{
  EXPECT_EQ(ob->instanceWord, 0);
  EXPECT_TRUE(ob->flags & 0x80000000u);
  std::vector<int> steerable;
  const Mesh* level = mesh;
  // Steps two chains together, the records by next and the meshes by nextLod. Both must end at the
  // same point, which the null check after the loop confirms.
  for (const TruckAnimRecord* r = records.get(); r; r = r->next.get(), level = level->nextLod.get())
  {
    ASSERT_EQ(r->mesh.get(), level);
    steerable.push_back(r->steerable);
    EXPECT_GE(r->mudPart, 0);
    // The wheels' parts have the ids 0, 100, 200 and 300; a record stores their indexes in its own
    // level's part table, not the ids.
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(level->parts[r->wheelParts[k]].id, 100 * k);
    ASSERT_NE(r->tyres[0].get(), nullptr);
    ASSERT_NE(r->tyres[1].get(), nullptr);
    // Exactly 11 characters are taken, so the comparison does not depend on a terminator. B is the
    // 2nd letter and L the 12th.
    EXPECT_EQ(std::string(r->tyres[1]->name, 11), "TVVTIRMONL1") << "B moved on by ten";
    EXPECT_NE(r->mudAmounts.get(), nullptr);
  }
  // One entry a level, nearest first: the first three steer, the last two do not.
  EXPECT_EQ(steerable, (std::vector<int>{1, 1, 1, 0, 0}));
  EXPECT_EQ(level, nullptr) << "the X level is the last";
}

// Every truck in every paint scheme the roster gives it: its body with its levels, a record a
// level with wheels, mud and both tyres, and a shadow; a body that did not load has none.
TEST_F(TruckAnim, EveryTruckInEverySchemeHasItsBodyRecordsAndShadow)
{
  // The shadow module has to be up before the first truckanim_LoadShadow in the loop.
  shadow_ModuleInit();
  shadow_ModuleReset();
  for (int t = 0; t < TRUCKS_COUNT; ++t)
  {
    // The roster and the builder of the test data must agree first, or the loop below would ask
    // for bodies that were never built.
    ASSERT_EQ(trucks_Info[t].paintSchemes, truckbody::Schemes(t)) << t;
    for (int s = 0; s < trucks_Info[t].paintSchemes; ++s)
    {
      // A fresh object for each scheme, because an object takes one shadow only and its instance
      // word is set by the load.
      WorldOb* o = Placed<WorldOb>();
      truckanim_LoadTruckMesh(t, s, o, 0);
      auto* body = static_cast<Mesh*>(o->mesh.get());
      ASSERT_NE(body, nullptr) << t << "/" << s << truck_support::TakeDebugLog();
      EXPECT_EQ(o->instanceWord, t);
      Ptr32<TruckAnimRecord> chain;
      truckanim_LoadTextures(t, &chain, body);
      int levels = 0;
      for (const TruckAnimRecord* r = chain.get(); r; r = r->next.get(), ++levels)
      {
        EXPECT_GE(r->mudPart, 0) << t;
        EXPECT_NE(r->mudAmounts.get(), nullptr) << t;
        EXPECT_NE(r->tyres[1].get(), nullptr) << t;
        EXPECT_EQ(r->truck, t);
      }
      // Trucks differ in their number of levels, so the chain's length is checked against the
      // builder and not against a fixed number.
      EXPECT_EQ(levels, truckbody::Levels(t)) << t << "/" << s;
      ShadowRecord* shadow = truckanim_LoadShadow(o, t);
      EXPECT_NE(shadow, nullptr) << t << "/" << s << truck_support::TakeDebugLog();
      EXPECT_EQ(truckanim_LoadShadow(o, t), nullptr) << "one shadow an object";
      // Given back in each round, so that the shadows of all trucks and schemes are not held at
      // once.
      truckanim_FreeShadow(shadow);
    }
  }
  WorldOb* none = Placed<WorldOb>();
  worldob_Init(none);
  EXPECT_EQ(truckanim_LoadShadow(none, 3), nullptr) << "no body, no shadow";
}

// A body without collision data takes its collision source's; one with its own keeps it.
TEST_F(TruckAnim, ABodyWithoutCollisionTakesItsCollisionSources)
{
  // Reads the mesh's 32-bit collision word at its byte offset. memcpy keeps this free of alignment
  // and aliasing trouble, and the value is only compared, never followed.
  const auto word = [](const void* m)
  {
    uint32_t w = 0;
    std::memcpy(&w, static_cast<const uint8_t*>(m) + MESH_COLLISION, 4);
    return w;
  };
  for (int t = 0; t < TRUCKS_COUNT; ++t)
  {
    char name[12];
    truckanim_BodyName(t, 0, name);
    const void* own = obsys_Load(name);
    ASSERT_NE(own, nullptr) << name;
    // Must be read before truckanim_LoadTruckMesh, because the load is what fills in a missing
    // collision word.
    const uint32_t before = word(own);
    WorldOb* o = Placed<WorldOb>();
    truckanim_LoadTruckMesh(t, 0, o, 0);
    const uint32_t after = word(o->mesh.get());
    // The third letter is all that separates a body's name from that of its collision source.
    name[2] = 'C';
    // Three kinds of truck: 0 ends up without collision data, 1 has none of its own and must end
    // up with its source's word, and the others must keep the word they came with.
    switch (truckbody::CollisionOf(t))
    {
    case 0:
      EXPECT_EQ(after, 0u) << t;
      break;
    case 1:
      EXPECT_EQ(before, 0u) << t;
      ASSERT_TRUE(obsys_Exists(name)) << name;
      EXPECT_EQ(after, word(obsys_Load(name))) << t;
      EXPECT_NE(after, 0u) << t;
      break;
    default:
      EXPECT_NE(before, 0u) << t;
      EXPECT_EQ(after, before) << t;
    }
  }
}

TEST_F(TruckAnim, MudCoordinatesAreScaledOnceAMesh)
{
  const TruckAnimRecord* r = records.get();
  const float* c = r->mudCoords.get();
  ASSERT_NE(c, nullptr);
  // A copy of the coordinates after the first scaling, six floats a triangle. The second
  // truckanim_LoadTextures works on the same mesh, so scaling again would show up as a difference.
  std::vector<float> first(c, c + 6 * r->mudTriangles);
  // A second racer on the same truck shares the mesh and its coordinates.
  Ptr32<TruckAnimRecord> again;
  truckanim_LoadTextures(0, &again, mesh);
  ASSERT_NE(again.get(), nullptr);
  EXPECT_EQ(std::vector<float>(c, c + 6 * r->mudTriangles), first);
  float largest = 0;
  int marked = 0;
  for (uint32_t t = 0; t < r->mudTriangles; ++t)
  {
    // The mark in a triangle's first float stands for the whole triangle, so its other five floats
    // are skipped and do not enter the largest value.
    if (c[6 * t] == TRUCKANIM_NO_MUD)
    {
      ++marked;
      continue;
    }
    for (int i = 0; i < 6; ++i)
      largest = std::max(largest, c[6 * t + i]);
  }
  EXPECT_EQ(marked, 2) << "the body's floor";
  EXPECT_GT(largest, 200.0f) << "texels";
}

TEST(TruckAnimFrames, SuspensionPosesItsFrame)
{
  const struct
  {
    // Compression runs over frames 0 to 99 and extension over 100 to 199: -0.5 gives 0.5 x 99 =
    // 49.5, and 0.5 gives 100 + 0.5 x 99 = 149.5. Rest is frame 0, values past either end are
    // clamped, and NaN falls back to rest.
    float suspension, frame;
  } cases[] = {{0, 0},   {-1, 99}, {1, 199}, {0.5f, 149.5f}, {-0.5f, 49.5f},
               {-3, 99}, {7, 199}, {NAN, 0}, {INFINITY, 199}};
  for (const auto& c : cases)
    EXPECT_EQ(truckanim_SuspensionFrame(c.suspension), c.frame) << c.suspension;
}

TEST_F(TruckAnim, TheWheelsRiseAndDropByTheirTravelAndTheArmsHalfAsMuch)
{
  const struct
  {
    // Negative suspension is compression and lifts the wheel, positive lets it drop. At 0.5 the
    // drop is half of the full extension of 2, hence -1.
    float suspension, rise;
  } cases[] = {{0, 0}, {-1, truckbody::COMPRESS}, {1, -truckbody::EXTEND}, {0.5f, -1.0f}};
  for (const auto& c : cases)
    for (int k = 0; k < 4; ++k)
    {
      // Each pose starts from cleared slots, so that nothing of the previous suspension or wheel
      // is left in them.
      truckanim_ResetPartSlots(mesh);
      float centre[3], m[16];
      truckanim_PoseWheel(records.get(), k, 0, 0, mesh, centre, m, c.suspension);
      EXPECT_NEAR(centre[0], truckbody::WHEELS[k].x, 1e-5) << k;
      EXPECT_NEAR(centre[1], c.rise, 1e-5) << k << " at " << c.suspension;
      EXPECT_NEAR(centre[2], truckbody::WHEELS[k].z, 1e-5) << k;
      // Wheel k's arm is the part with id 100 * k + 1. Its index in the part table is also its
      // index in truckanim_Slots.
      int arm = -1;
      for (uint32_t i = 0; i < mesh->partCount; ++i)
        arm = mesh->parts[i].id == 100 * k + 1 ? static_cast<int>(i) : arm;
      ASSERT_GE(arm, 0);
      // Element 13 is the matrix's vertical translation. At full extension the wheel drops by 2
      // and its arm by 1.
      EXPECT_NEAR(truckanim_Slots[arm].m[13], 0.5f * c.rise, 1e-5) << "arm " << k;
    }
}

TEST_F(TruckAnim, TheMeasuredWheelsGiveThePhysicsItsLayout)
{
  TruckWheelGeometry g;
  truckanim_MeasureWheels(records.get(), &g, mesh);
  float layout[WHEEL_LAYOUT_FLOATS];
  truckanim_WheelLayout(g, layout);
  // Twelve floats hold the four wheel centres as x, y, z: wheels 0 and 1 in front at z = 7, wheels
  // 2 and 3 behind at z = -6. The last four are the travel, 0.5 up and 2 down, each given twice.
  const float expected[WHEEL_LAYOUT_FLOATS] = {-4, 0,  7,    4,    0,    7,    4,    0,    -6, -4,
                                               0,  -6, 2.0f, 2.2f, 1.5f, 1.8f, 0.5f, 0.5f, 2,  2};
  for (int i = 0; i < WHEEL_LAYOUT_FLOATS; ++i)
    EXPECT_EQ(layout[i], expected[i]) << i;
  EXPECT_EQ(g.travel[0], truckbody::COMPRESS);
  // The measured travel is signed, with extension below zero, while the layout above holds the
  // same distance as a positive 2.
  EXPECT_EQ(g.travel[2], -truckbody::EXTEND);
}

TEST_F(TruckAnim, SteerAndSpinTurnAWheelAboutItsPivotOnSteerableLevelsOnly)
{
  float centre[3], m[16];
  truckanim_ResetPartSlots(mesh);
  truckanim_PoseWheel(records.get(), 1, 0x2000, 0x4000, mesh, centre, m, 0.5f);
  // The centre stays where the keyframes put it; the wheel's axes turn.
  float c[3];
  // The wheel's centre at rest. Sent through the returned matrix it must land on the returned
  // centre, which holds only if the turns are made about this point.
  const float pivot[3] = {truckbody::WHEELS[1].x, 0, truckbody::WHEELS[1].z};
  mtx4_MulPointTo(c, m, pivot);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(c[i], centre[i], 1e-4) << i;
  EXPECT_NEAR(centre[1], -1.0f, 1e-5);
  EXPECT_LT(std::fabs(m[0]), 0.99f) << "steered";
  Mesh* x = mesh;
  // The X level is the last in the nextLod chain.
  while (x->nextLod.get())
    x = x->nextLod.get();
  truckanim_ResetPartSlots(x);
  // The head of the record chain is passed together with another level's mesh: the call finds the
  // record that belongs to the mesh. The first level's record is steerable, so using it here would
  // turn the wheel.
  truckanim_PoseWheel(records.get(), 1, 0x2000, 0x4000, x, centre, m, 0.5f);
  EXPECT_EQ(m[0], 1.0f) << "the X level's wheels neither steer nor spin";
  EXPECT_EQ(m[5], 1.0f);
}

TEST_F(TruckAnim, AnAxleRollsToMeetBothWheels)
{
  truckanim_ResetPartSlots(mesh);
  float c[4][3], m[16];
  // The two front wheels are set to opposite ends of their travel, while the rear pair stays at
  // rest as the control.
  truckanim_PoseWheel(records.get(), 0, 0, 0, mesh, c[0], m, -1.0f); // up 0.5
  truckanim_PoseWheel(records.get(), 1, 0, 0, mesh, c[1], m, 1.0f);  // down 2
  truckanim_PoseWheel(records.get(), 2, 0, 0, mesh, c[2], m, 0.0f);
  truckanim_PoseWheel(records.get(), 3, 0, 0, mesh, c[3], m, 0.0f);
  // Comes after all four wheels, since it works from the centres their poses returned.
  truckanim_PoseAxles(records.get(), c[0], c[1], c[2], c[3], mesh);
  int front = -1, rear = -1;
  for (uint32_t i = 0; i < mesh->partCount; ++i)
  {
    // The front axle's part has id 400 and the rear one's 500.
    front = mesh->parts[i].id == 400 ? static_cast<int>(i) : front;
    rear = mesh->parts[i].id == 500 ? static_cast<int>(i) : rear;
  }
  ASSERT_GE(front, 0);
  ASSERT_GE(rear, 0);
  // The front axle slopes as the line between its wheels' centres, its second wheel's end at
  // that centre's height; the rear one stays level.
  const float* f = truckanim_Slots[front].m;
  // The first row is where the part's x axis points, so f[1] / f[0] is its slope. Wheel 0 is at x
  // = -4, y = 0.5 and wheel 1 at x = 4, y = -2, which makes -2.5 / 8 = -0.3125.
  EXPECT_NEAR(f[1] / f[0], (c[1][1] - c[0][1]) / (c[1][0] - c[0][0]), 1e-3);
  // Wheel 1's centre at rest, in the axle part's own coordinates. The posed axle must carry it to
  // y = -2.
  const float end[3] = {4.0f, 0, 7};
  float at[3];
  mtx4_MulPointTo(at, f, end);
  EXPECT_NEAR(at[1], c[1][1], 1e-4);
  EXPECT_NEAR(truckanim_Slots[rear].m[5], 1.0f, 1e-6);
  EXPECT_NEAR(truckanim_Slots[rear].m[13], 0.0f, 1e-6);
}

TEST_F(TruckAnim, PosingAPartSaysWhatIsMissing)
{
  TruckPartData* part = nullptr;
  // An all-zero mesh that no record in the chain belongs to.
  Mesh* other = Placed<Mesh>();
  // Each failure has its own code: -1 for no record, -100 for a mesh without a record, -2 for an
  // unknown track. Track -1 is not an error but asks for the first track, while other negative
  // numbers are looked up like any id and not found.
  EXPECT_EQ(truckanim_PosePart(nullptr, 0, mesh, &part, 0), -1);
  EXPECT_EQ(truckanim_PosePart(records.get(), 0, other, &part, 0), -100);
  EXPECT_EQ(truckanim_PosePart(records.get(), 77, mesh, &part, 0), -2);
  EXPECT_EQ(truckanim_PosePart(records.get(), -1000, mesh, &part, 0), -2);
  EXPECT_EQ(truckanim_PosePart(records.get(), -1, mesh, &part, 0), 0) << "the first track";
  EXPECT_EQ(truckanim_PosePart(records.get(), 0, mesh, &part, 250), 0)
      << "a frame past every key keeps the slot";
}

TEST(TruckAnimTyres, SpinPicksOrFadesTheTyres)
{
  // Static, so that their addresses fit the record's 32-bit pointers.
  static TmuTexture first, second;
  std::memcpy(second.name, "TVVTIRMONL1", 11);
  TruckAnimRecord r{};
  r.tyres[0] = &first;
  r.tyres[1] = &second;
  // The sign of the spin does not matter. Up to and including 60 the second tyre is faded in,
  // reaching 1 at 60; above that the tyres are swapped and the factor drops back to 0.
  const struct
  {
    float spin;
    int swap;
    float factor;
  } cases[] = {{0, 0, 0}, {30, 0, 0.25f}, {-30, 0, 0.25f}, {60, 0, 1}, {60.5f, 1, 0}, {NAN, 0, 0}};
  for (const auto& c : cases)
  {
    int swap = -1;
    const float f = truckanim_TyreBlend(&r, c.spin, &swap);
    EXPECT_EQ(swap, c.swap) << c.spin;
    // False for NaN alone, which equals nothing, itself included. For NaN the factor is only
    // required not to be above 0.
    if (c.spin == c.spin)
      EXPECT_EQ(f, c.factor) << c.spin;
    else
      EXPECT_FALSE(f > 0.0f) << "not a number fades nothing";
  }
  std::memcpy(second.name, "TVVTIRMOND1", 11);
  int swap = -1;
  // The same spin of 30 gave 0.25 with the L tyre, so the name alone makes the difference.
  EXPECT_EQ(truckanim_TyreBlend(&r, 30, &swap), 0.0f) << "a second tyre before K does not fade";
}

TEST_F(TruckAnim, MudBuildsUpToItsCapAndWashesDownToItsFloorOnTheNearSide)
{
  const TruckAnimRecord* r = records.get();
  // Thrown from 20 ft ahead straight back at the truck (no turn, at the origin).
  const float point[3] = {0, 2.6f, 20}, direction[3] = {0, 0, -30};
  // Repeated throws drive the amounts into the cap of 255, which a single throw need not reach.
  for (int i = 0; i < 10; ++i)
    truckanim_AddMud(ob, records.get(), point, direction, 3.0f, 1.0f, 40.0f);
  const float* a = r->mudAmounts.get();
  float most = 0;
  int front = 0, back = 0;
  const MeshPart& body = mesh->parts[r->mudPart];
  // Runs on across the groups and is not reset for each one: the amounts are stored as three
  // floats a triangle, in the order of the groups and their triangles.
  uint32_t t = 0;
  for (uint32_t g = 0; g < body.groupCount; ++g)
    for (uint32_t n = 0; n < body.groups[g].triangleCount; ++n, ++t)
      for (int c = 0; c < 3; ++c)
      {
        // A corner's first entry is its index into the mesh's positions. The sign of z tells the
        // front half of the body from the rear.
        const float z = mesh->positions[body.groups[g].triangles[n].corner[c][0]].z;
        most = std::max(most, a[3 * t + c]);
        front += z > 0 && a[3 * t + c] > 0;
        back += z < 0 && a[3 * t + c] > 0;
      }
  EXPECT_EQ(most, 255.0f);
  EXPECT_GT(front, 0);
  EXPECT_EQ(back, 0) << "the far side faces away";
  // Every level took its share.
  for (const TruckAnimRecord* l = r->next.get(); l; l = l->next.get())
  {
    float lm = 0;
    for (uint32_t i = 0; i < 3 * l->mudTriangles; ++i)
      lm = std::max(lm, l->mudAmounts.get()[i]);
    // One throw on the head of the chain muds the other levels too, so the body does not change
    // its dirt when the level switches.
    EXPECT_EQ(lm, 255.0f);
  }
  // A negative amount washes. The last argument is then the floor, 40.
  for (int i = 0; i < 10; ++i)
    truckanim_AddMud(ob, records.get(), point, direction, -3.0f, 1.0f, 40.0f);
  for (uint32_t i = 0; i < 3 * r->mudTriangles; ++i)
  {
    EXPECT_LE(a[i], 255.0f);
    // Corners that never took mud stay at 0: washing does not lift them to the floor. All others
    // must have come down to exactly 40.
    EXPECT_TRUE(a[i] == 0.0f || a[i] == 40.0f) << i << ": " << a[i];
  }
  // Too short a throw adds nothing.
  const float none[3] = {0, 0, -0.005f};
  std::vector<float> before(a, a + 3 * r->mudTriangles);
  // The floor is 0 here, so the amounts of 0 and 40 have room to move either way if the throw were
  // counted.
  truckanim_AddMud(ob, records.get(), point, none, 3.0f, 1.0f, 0.0f);
  EXPECT_EQ(std::vector<float>(a, a + 3 * r->mudTriangles), before);
}

// Data read in place: the records point into it.
uint32_t Size(const r2build::Bytes& b)
{
  return static_cast<uint32_t>(b.size());
}
// Copies the bytes into the level heap, where 32-bit pointers can reach them. The copy must
// outlive the record read from it. The four spare zero bytes are not part of the size given to the
// reader.
const uint8_t* InPlace(const r2build::Bytes& b)
{
  auto* p = Placed<uint8_t>(b.size() + 4);
  std::memcpy(p, b.data(), b.size());
  return p;
}

// Animation data that does not fit its object is refused with a message.
TEST_F(TruckAnim, AnimationDataThatDoesNotFitItsObjectIsRefused)
{
  const r2build::Bytes good = truckbody::LevelAnimData(0);
  // The unchanged data must be accepted first; only then does a refusal below come from the one
  // value that was altered.
  ASSERT_NE(truckanim_ReadAnimData(0, 0, InPlace(good), Size(good), mesh), nullptr);
  // Returns a copy of the good data with one value overwritten at a byte offset. With 2 bytes it
  // replaces a 16-bit field and leaves its neighbours alone.
  const auto with = [&good](size_t at, uint32_t value, size_t bytes = 4)
  {
    r2build::Bytes b = good;
    std::memcpy(&b[at], &value, bytes);
    return b;
  };
  uint32_t parts;
  std::memcpy(&parts, good.data(), 4);
  // The data is a 4-byte part count, 32 bytes for each part, a 4-byte track count and then the
  // tracks. Offset 6 in the cases is thus the size field of the first part, and 4 + 32 * parts is
  // the track count.
  const uint32_t firstTrack = 4 + 32 * parts + 4;
  // Each case breaks one rule. 101 parts is one more than the shared slots, 34 is not a multiple
  // of 4, and 0xFFFFFFFF keys would make a 32-bit size calculation wrap round to something that
  // seems to fit.
  const struct
  {
    const char* what;
    r2build::Bytes data;
  } cases[] = {
      {"part count past the object", with(0, 1000)},
      {"part count past the slots", with(0, 101)},
      {"part size below its data", with(6, 8, 2)},
      {"part size not whole words", with(6, 34, 2)},
      {"part size past the object", with(6, 30000, 2)},
      {"track count past the object", with(4 + 32 * parts, 1000)},
      {"keys past the object", with(firstTrack, 0x10000000)},
      {"keys wrapping round", with(firstTrack + 4, 0xFFFFFFFFu)},
      {"cut short", r2build::Bytes(good.begin(), good.end() - 10)},
      {"no part count", r2build::Bytes(3, 0)},
  };
  for (const auto& c : cases)
  {
    // Emptied for each case, so that the message found is this case's own and not the one
    // before's.
    truck_support::TakeDebugLog();
    EXPECT_EQ(truckanim_ReadAnimData(0, 0, InPlace(c.data), Size(c.data), mesh), nullptr) << c.what;
    EXPECT_NE(truck_support::TakeDebugLog().find("TruckAnim: xtanewravP0 refused"),
              std::string::npos)
        << c.what;
  }
}

// A part's rotation keys turn its matrix about X, then Z, then Y (each helper on the rows so
// far, 65536 a turn) before its translation is added: a quarter turn about Y keyed over 100
// frames (half of it at frame 50), then held with a half turn about X, which turns the Y turn's
// result over.
TEST(TruckAnimKeys, RotationKeysTurnThePartBeforeItMoves)
{
  // No entries are needed: the mesh and the data are made by hand, and opening the world provides
  // the level heap they are placed in.
  truck_test::OpenWorld("truckkeys", {});
  truckanim_ModuleReset();
  MeshPart* table = Placed<MeshPart>(1);
  table[0].id = 7;
  Mesh& m = *Placed<Mesh>();
  m.partCount = 1;
  m.parts = table;
  // A key gives its first and last frame, the value at its start and the change per frame. This
  // one holds the part at y = 2 throughout.
  const std::vector<truckbody::Key> moves = {{0, 300, {0, 2, 0}, {0, 0, 0}}};
  // 163.84 a frame over 100 frames is 16384, a quarter of 65536. The second key then holds that
  // and adds 32768, the half turn about X.
  const std::vector<truckbody::Key> turns = {{0, 100, {0, 0, 0}, {0, 163.84f, 0}},
                                             {100, 300, {32768, 16384, 0}, {0, 0, 0}}};
  const r2build::Bytes data = truckbody::AnimData({{7, {0, 0, 0}, 0, 0, 0}}, {{7, moves, turns}});
  TruckAnimRecord* r = truckanim_ReadAnimData(0, 0, InPlace(data), Size(data), &m);
  ASSERT_NE(r, nullptr);
  // At frame 50 the turn is 8192, an eighth, so x and z are 0.7071 in size. At 100 the quarter
  // turn alone would send the point to z = -1, and the half turn about X brings it to z = 1.
  const struct
  {
    float frame;
    float point[3]; // where (1, 0, 0) goes
  } cases[] = {
      {0, {1, 2, 0}}, {50, {0.70710678f, 2, -0.70710678f}}, {100, {0, 2, 1}}, {150, {0, 2, 1}}};
  for (const auto& c : cases)
  {
    ASSERT_EQ(truckanim_PosePart(r, 7, &m, nullptr, c.frame), 0);
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    float at[3], up[3];
    mtx4_MulPointTo(at, truckanim_Slots[0].m, x);
    mtx4_MulPointTo(up, truckanim_Slots[0].m, y);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(at[i], c.point[i], 1e-4) << c.frame << " axis " << i;
    // Past frame 100 the half turn about X turns the part upside down.
    EXPECT_NEAR(up[1], c.frame < 100 ? 3.0f : 1.0f, 1e-4) << c.frame;
  }
  // The slot also keeps the angles of the last pose, here frame 150 with Y still at its quarter
  // turn.
  EXPECT_NEAR(truckanim_Slots[0].angle[1], 16384.0f, 1e-2);
}

// A level of more parts than the shared slots: the first 100 are posed, the rest refused.
TEST(TruckAnimSlots, PartsPastTheHundredSlotsAreRefusedWithAMessage)
{
  truck_test::OpenWorld("truckslots", {});
  truckanim_ModuleReset();
  truckmesh::MaterialSpec plain;
  plain.mode = 0;
  std::vector<truckmesh::MeshSpec> boxes;
  std::vector<uint16_t> ids;
  for (int i = 0; i < 102; ++i)
  {
    boxes.push_back(truckmesh::Box(static_cast<float>(i), 0, 0, 0.4f, 0.4f, 0.4f, 1, plain));
    ids.push_back(static_cast<uint16_t>(1000 + i));
  }
  r2build::Bytes bytes;
  std::vector<r2build::Reference> refs;
  truckmesh::Layout(truckmesh::Join(boxes, ids), 0, &bytes, &refs);
  // Only the mesh's part table is read here: the parts' ids.
  MeshPart* table = Placed<MeshPart>(102);
  // The ids start at 1000, so a part's index is its id less 1000: 1099 is index 99, the last with
  // a slot.
  for (int i = 0; i < 102; ++i)
    table[i].id = static_cast<uint16_t>(1000 + i);
  Mesh& m = *Placed<Mesh>();
  m.partCount = 102;
  m.parts = table;
  std::vector<truckbody::Part> parts;
  std::vector<truckbody::Track> tracks;
  const std::vector<truckbody::Key> up = {{0, 200, {0, 1, 0}, {0, 0, 0}}};
  // One part on the near side of the limit and two beyond it.
  for (int id : {1099, 1100, 1101})
  {
    parts.push_back({static_cast<int16_t>(id), {0, 0, 0}, 0, 0, 0});
    tracks.push_back({static_cast<uint32_t>(id), up, {}});
  }
  const r2build::Bytes data = truckbody::AnimData(parts, tracks);
  TruckAnimRecord* r = truckanim_ReadAnimData(0, 0, InPlace(data), Size(data), &m);
  // Reading succeeds, because the data itself holds only three parts. The limit is met when a part
  // is posed, by its index in the mesh.
  ASSERT_NE(r, nullptr);
  // Drops what the read may have logged, so the message below is from truckanim_ResetPartSlots.
  truck_support::TakeDebugLog();
  truckanim_ResetPartSlots(&m);
  EXPECT_NE(truck_support::TakeDebugLog().find("only the first 100"), std::string::npos);
  EXPECT_EQ(truckanim_PosePart(r, 1099, &m, nullptr, 0), 0);
  // The key's y of 1 has reached the last slot, so part 99 was really posed and not merely
  // accepted.
  EXPECT_EQ(truckanim_Slots[99].m[13], 1.0f);
  // -4 is the code for a part that is known but has no slot, distinct from the -2 for an unknown
  // track.
  EXPECT_EQ(truckanim_PosePart(r, 1100, &m, nullptr, 0), -4);
  EXPECT_EQ(truckanim_PosePart(r, 1101, &m, nullptr, 0), -4);
}
} // namespace
