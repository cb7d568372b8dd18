// syscoll_test.cpp -- collision-sphere records: the record pair from the pools or the level
// heap and what a failed allocation gives back, the descriptor's bits as record flags, the
// pool bit through the descriptor copies, the refusals, names and the class-pair table.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/truck/truck_log.h"
#include "truck/engine/level.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/syscoll.h"
#include "truck/engine/worldob.h"

namespace
{
uint8_t s_heap[1 << 16];
// Reached by 32-bit addresses: in the static image.
WorldOb s_ob, s_other;
CollSphere s_sphere[1];
CollSphereSet s_set;
uint8_t s_mesh[0xc8];

class TruckSysColl : public ::testing::Test
{
protected:
  void SetUp() override
  {
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    syscoll_Clear();
    objcoll_InitList();
    syscoll_InitPool();
    s_ob = WorldOb{};
    s_sphere[0] = {0, 0, 1.0f, {0, 0, 0}};
    s_set = {1, s_sphere};
    truck_support::TakeDebugLog();
  }
  void TearDown() override { syscoll_Clear(); }

  static CollDescriptor Descriptor(uint16_t flags, uint8_t level, uint8_t pairClass = 0)
  {
    return CollDescriptor{flags, 7, pairClass, 0, level, 0, 1.0f, 0.5f, 0.25f};
  }
};

TEST_F(TruckSysColl, PooledAndHeapRecordsAndWhatAFailureGivesBack)
{
  // From the pools: both records carry their pool bits; the level heap is untouched.
  void* mark = level_GetMark();
  SysColl* pooled = syscoll_Alloc(1);
  ASSERT_NE(pooled, nullptr);
  EXPECT_EQ(level_GetMark(), mark);
  EXPECT_TRUE(pooled->descriptor.flags & COLLDESC_POOLED);
  ASSERT_NE(pooled->record.get(), nullptr);
  EXPECT_TRUE(pooled->record->flags & OBJCOLL_POOLED);
  EXPECT_EQ(pooled->record->sphereRecord.get(), pooled);

  // From the level heap: 80 + 36 zeroed bytes, no pool bits.
  const uint32_t before = level_BytesFree();
  SysColl* heap = syscoll_Alloc(0);
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(before - level_BytesFree(), 116u);
  EXPECT_EQ(heap->descriptor.flags, 0);
  EXPECT_EQ(heap->record->flags, 0u);

  // Room for the object-collision record only: nothing kept.
  level_AllocNoCheck(level_BytesFree() - 100);
  mark = level_GetMark();
  EXPECT_EQ(syscoll_Alloc(0), nullptr);
  EXPECT_EQ(level_GetMark(), mark);
  EXPECT_EQ(level_BytesFree(), 100u);

  // The sphere pool empty while a record is free: the record goes back to its pool.
  SetUp();
  SysColl* taken[SYSCOLL_POOL];
  for (SysColl*& sc : taken)
    ASSERT_NE(sc = syscoll_Alloc(1), nullptr);
  objcoll_Free(taken[0]->record.get());
  EXPECT_EQ(syscoll_Alloc(1), nullptr);
  EXPECT_NE(objcoll_Alloc(1), nullptr) << "the record was returned";
  EXPECT_EQ(objcoll_Alloc(1), nullptr);

  // A freed pair returns to both pools.
  syscoll_Free(taken[1]);
  EXPECT_NE(syscoll_Alloc(1), nullptr);
}

TEST_F(TruckSysColl, TheDescriptorsBitsBecomeRecordFlags)
{
  const struct
  {
    uint16_t flags;
    uint8_t level;
    bool mesh; // a mesh with a non-zero word at 0xc4 keeps bit 4
    uint32_t want;
  } cases[] = {
      {COLLDESC_WORLD, 0, false, OBJCOLL_WORLD},
      {0, 3, false, OBJCOLL_OBJECTS},
      {COLLDESC_WORLD, 3, false, OBJCOLL_WORLD | OBJCOLL_OBJECTS},
      {0, 0, false, OBJCOLL_DISABLED},
      {COLLDESC_FLAT, 0, false, OBJCOLL_FLAT | OBJCOLL_DISABLED},
      {COLLDESC_FLAT | COLLDESC_WORLD, 0, false, OBJCOLL_FLAT | OBJCOLL_WORLD},
      {COLLDESC_BIT5, 2, true, OBJCOLL_BIT4 | OBJCOLL_OBJECTS},
      {COLLDESC_BIT5, 2, false, OBJCOLL_OBJECTS},
  };
  for (const auto& c : cases)
  {
    SetUp();
    s_mesh[0xc4] = 1;
    if (c.mesh)
      s_ob.mesh = s_mesh;
    SysColl* sc = syscoll_Alloc(0);
    ASSERT_NE(sc, nullptr);
    const CollDescriptor d = Descriptor(c.flags, c.level);
    ASSERT_EQ(syscoll_Init(sc, &d, nullptr, nullptr, &s_ob, &s_set, nullptr), 1);
    ObjColl* rec = sc->record.get();
    EXPECT_EQ(rec->flags & ~OBJCOLL_ACTIVE, c.want) << c.flags << " " << +c.level;
    EXPECT_TRUE(rec->flags & OBJCOLL_ACTIVE);
    EXPECT_EQ(objcoll_Active.count, 1u);
    EXPECT_EQ(s_ob.collision.get(), rec);
    EXPECT_EQ(sc->descriptor.restitution, 0.5f);
  }
}

TEST_F(TruckSysColl, ThePoolBitStaysWithTheRecordNotTheDescriptor)
{
  // A pooled record keeps its bit through a descriptor without it; a heap record does not take
  // one from a descriptor that has it.
  const CollDescriptor plain = Descriptor(COLLDESC_WORLD, 1);
  const CollDescriptor marked = Descriptor(COLLDESC_WORLD | COLLDESC_POOLED, 1);
  SysColl* pooled = syscoll_Alloc(1);
  ASSERT_EQ(syscoll_Init(pooled, &plain, nullptr, nullptr, &s_ob, &s_set, nullptr), 1);
  EXPECT_EQ(pooled->descriptor.flags, COLLDESC_WORLD | COLLDESC_POOLED);
  SysColl* heap = syscoll_Alloc(0);
  s_other = WorldOb{};
  ASSERT_EQ(syscoll_Init(heap, &marked, nullptr, nullptr, &s_other, &s_set, nullptr), 1);
  EXPECT_EQ(heap->descriptor.flags, COLLDESC_WORLD);
  // A bare sphere record never keeps one.
  SysColl bare{};
  EXPECT_EQ(syscoll_SetSphere(&bare, &marked, nullptr, nullptr), 1);
  EXPECT_EQ(bare.descriptor.flags, COLLDESC_WORLD);
  EXPECT_EQ(bare.record.get(), nullptr);
}

TEST_F(TruckSysColl, RefusalsFreeTheRecordAndSayWhy)
{
  // Pair class 255: no collision, quietly.
  SysColl* sc = syscoll_Alloc(1);
  const CollDescriptor none = Descriptor(COLLDESC_WORLD, 3, COLLDESC_NO_COLLISION);
  EXPECT_EQ(syscoll_Init(sc, &none, nullptr, nullptr, &s_ob, &s_set, nullptr), 0);
  EXPECT_EQ(objcoll_Active.count, 0u);
  EXPECT_EQ(truck_support::TakeDebugLog(), "");
  // No spheres and no transform: named through the installed callback.
  syscoll_SetCallbacks([](uint32_t id) { return id == 7 ? "CRATE" : "?"; }, 0, nullptr, 0);
  sc = syscoll_Alloc(1);
  const CollDescriptor d = Descriptor(COLLDESC_WORLD, 3);
  EXPECT_EQ(syscoll_Init(sc, &d, nullptr, nullptr, &s_ob, nullptr, nullptr), 0);
  EXPECT_EQ(truck_support::TakeDebugLog(), "syscoll_Init: Object Id CRATE (7)\n"
                                           "Missing collision spheres\n"
                                           "Collisions disabled for this object\n");
  EXPECT_EQ(objcoll_Active.count, 0u);
  // Both freed records went back to their pools: a full pool's worth can still be taken.
  for (uint32_t i = 0; i < SYSCOLL_POOL; ++i)
    ASSERT_NE(syscoll_Alloc(1), nullptr) << i;
  syscoll_SetCallbacks(nullptr, 0, nullptr, 0);
  EXPECT_STREQ(syscoll_GetObjectName(7), "UNKNOWN");
}

int Entry(ObjColl*, ObjColl*, const float*, const float*, const float*)
{
  return 0;
}

TEST_F(TruckSysColl, HooksAndTheClassPairTable)
{
  EXPECT_EQ(syscoll_Hooks.pairHit, nullptr) << "no pass until the game installs the handlers";
  syscoll_SetCollideHandler(nullptr);
  EXPECT_EQ(syscoll_Hooks.pairFilter, objcoll_DefaultPairFilter);
  EXPECT_EQ(syscoll_Hooks.pairHit, objcoll_DefaultPairHit);
  EXPECT_EQ(syscoll_Hooks.worldHit, objcoll_DefaultWorldHit);
  const ObjCollWorldHit own = [](ObjColl*, const CollHit*, const float*, const float*, uint32_t)
  { return 0; };
  syscoll_SetCollideHandler(own);
  EXPECT_EQ(syscoll_Hooks.worldHit, own);

  // Two rows of width 3; an entry outside either bound, or an empty one, is no handler.
  static const ObjCollPairHit table[6] = {Entry, nullptr, nullptr, nullptr, nullptr, Entry};
  syscoll_SetCallbacks(nullptr, 2, table, 3);
  const struct
  {
    uint32_t a, b;
    bool found;
  } cases[] = {{0, 0, true}, {1, 2, true}, {0, 1, false}, {2, 0, false}, {0, 3, false}};
  for (const auto& c : cases)
    EXPECT_EQ(syscoll_PairHandler(c.a, c.b) != nullptr, c.found) << c.a << " " << c.b;
  syscoll_Clear();
  EXPECT_EQ(syscoll_PairHandler(0, 0), nullptr);
  EXPECT_EQ(syscoll_Hooks.worldHit, nullptr);
}
} // namespace
