// heap_test.cpp -- the two-ended level heap, its high-end front end (never past the low end),
// the shared list's operations and the block pools.
#include <gtest/gtest.h>

#include <cstring>

#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "engine/list.h"
#include "tests/support/truck/truck_log.h"
#include "truck/engine/blockpool.h"
#include "truck/engine/level.h"
#include "truck/engine/levelheap.h"

namespace
{
// Every test in the file gets the same 64-aligned 1 MiB block, made once on the first call. Its
// bytes carry over from test to test, so each user sets up its own heap or nodes over it. The size
// passed in is only compared with 1 MiB; it reserves nothing.
uint8_t* Block(uint32_t bytes)
{
  static bool started = false;
  if (!started)
  {
    // Console memory and its heap must be up before the static below makes its one allocation.
    console::ee::InitMemory();
    console::ee::InitHeap();
    started = true;
  }
  static uint8_t* block = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, 1u << 20));
  EXPECT_LE(bytes, 1u << 20);
  return block;
}

TEST(TruckLevelHeap, EndsRoundingAndMarks)
{
  uint8_t* b = Block(4096);
  // The odd base makes both ends round inward: b + 1 goes up to b + 4, and the top b + 1001 goes
  // down to b + 1000, which leaves the 996 bytes expected after the reset.
  levelheap_Init(b + 1, 1000, 0);
  EXPECT_EQ(levelheap_GetEnd(0), b + 4) << "the base rounded up to 4";
  EXPECT_EQ(levelheap_GetEnd(1), b + 1000) << "the top rounded down to 4";
  void* low = levelheap_GetEnd(0);
  EXPECT_EQ(levelheap_Alloc(0, 0), low);
  EXPECT_EQ(levelheap_GetEnd(0), low) << "0 bytes move nothing";
  levelheap_Alloc(1, 0);
  EXPECT_EQ(static_cast<uint8_t*>(levelheap_GetEnd(0)), static_cast<uint8_t*>(low) + 4);
  // End 1 grows downward and each 6 rounds to 8, so h1 is b + 992 and h2 is b + 984.
  auto* h1 = static_cast<uint8_t*>(levelheap_Alloc(6, 1));
  auto* h2 = static_cast<uint8_t*>(levelheap_Alloc(6, 1));
  EXPECT_EQ(h1 - h2, 8);
  void* mark = h1;
  // Setting the high end back to h1 gives up h2 but keeps h1's own 8 bytes.
  levelheap_SetEnd(mark, 1);
  EXPECT_EQ(levelheap_GetEnd(1), h1);
  levelheap_ResetBoth();
  EXPECT_EQ(levelheap_BytesFree(), 996u);
  levelheap_Init(b, 1000, 1000);
  EXPECT_EQ(levelheap_ReserveSize(), 0u) << "a reserve as large as the block is no reserve";
  EXPECT_EQ(levelheap_GetEnd(0), b);
  levelheap_Init(b, 1000, 200);
  EXPECT_EQ(levelheap_ReserveBase(), b);
  EXPECT_EQ(levelheap_GetEnd(0), b + 200);
}

TEST(TruckLevelHeap, FrontEndNeverCrossesTheLowEnd)
{
  uint8_t* b = Block(4096);
  levelheap_Init(b, 64, 0);
  levelheap_Alloc(40, 0);
  // Empties the log, so the first case sees just its own messages; the check inside the loop
  // empties it again for the next.
  truck_support::TakeDebugLog();
  struct Case
  {
    void* (*alloc)(uint32_t);
    bool messages;
  };
  // All four refuse a request that does not fit, level_AllocNoCheck included. They differ in
  // whether the refusal is logged.
  const Case cases[] = {{level_Alloc, false},
                        {level_AllocClearChecked, false},
                        {level_AllocClear, true},
                        {level_AllocNoCheck, true}};
  for (const Case& c : cases)
  {
    void* mark = level_GetMark();
    EXPECT_EQ(c.alloc(25), nullptr) << "25 bytes round to 28 and 24 are free";
    EXPECT_EQ(level_GetMark(), mark);
    EXPECT_EQ(!truck_support::TakeDebugLog().empty(), c.messages);
    auto* p = static_cast<uint8_t*>(c.alloc(24));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, b + 40);
    EXPECT_EQ(level_BytesFree(), 0u);
    // Gives the 24 bytes back, so the next case starts from the same 24 free.
    level_Release(mark);
  }
  // Dirty bytes first, so a zero read below can only come from the allocator's clearing. The two
  // 8-byte blocks both lie inside these 24.
  std::memset(b + 40, 0xEE, 24);
  EXPECT_EQ(static_cast<uint8_t*>(level_AllocClear(8))[7], 0);
  EXPECT_EQ(static_cast<uint8_t*>(level_AllocClearChecked(8))[0], 0);
}

// The link sits behind the value, not at offset 0, so a list that mixed up item and link addresses
// would return wrong nodes.
struct Node
{
  int value;
  ListLink link;
};

std::vector<int> Values(const List& l)
{
  std::vector<int> out;
  for (void* n = list_GetNext(&l, nullptr); n; n = list_GetNext(&l, n))
    out.push_back(static_cast<Node*>(n)->value);
  return out;
}

TEST(TruckList, InsertAppendAndWalk)
{
  auto* nodes = reinterpret_cast<Node*>(Block(4096));
  for (int i = 0; i < 6; ++i)
    nodes[i] = Node{i, {}};
  List l;
  list_Init(&l, offsetof(Node, link));
  EXPECT_EQ(list_GetNext(&l, nullptr), nullptr);
  EXPECT_EQ(list_AddTail(&l, nullptr), nullptr);
  list_AddTail(&l, &nodes[1]);
  list_AddHead(&l, &nodes[0]);
  list_Insert(&l, &nodes[1], &nodes[2], 1);  // after the tail: at the tail
  list_Insert(&l, &nodes[0], &nodes[3], -1); // before the head: at the head
  // Direction 0 puts the new node after the given one: 3 0 1 2 becomes 3 0 4 1 2.
  list_Insert(&l, &nodes[0], &nodes[4], 0);  // in the middle
  EXPECT_EQ(Values(l), (std::vector<int>{3, 0, 4, 1, 2}));
  EXPECT_EQ(l.count, 5u);
  EXPECT_EQ(list_GetTail(&l), &nodes[2]);
  EXPECT_EQ(list_GetNext(&l, &nodes[2]), nullptr);
  EXPECT_EQ(list_NodeToItem(&l, &nodes[4].link), &nodes[4]);
  EXPECT_EQ(list_NodeToItem(&l, nullptr), nullptr);
  list_Remove(&l, &nodes[4]);
  EXPECT_EQ(Values(l), (std::vector<int>{3, 0, 1, 2}));
  List empty, other;
  list_Init(&empty, offsetof(Node, link));
  list_Init(&other, offsetof(Node, link));
  // Append moves the nodes rather than copying them: the source ends with count 0 and no head,
  // which is why the same list serves as the empty source further down.
  list_Append(&empty, &l);
  EXPECT_EQ(Values(empty), (std::vector<int>{3, 0, 1, 2}));
  EXPECT_EQ(l.count, 0u);
  EXPECT_FALSE(l.head);
  list_AddTail(&other, &nodes[5]);
  list_Append(&other, &empty);
  EXPECT_EQ(Values(other), (std::vector<int>{5, 3, 0, 1, 2}));
  EXPECT_EQ(other.count, 5u);
  list_Append(&other, &empty);
  EXPECT_EQ(other.count, 5u) << "an empty source changes nothing";
  EXPECT_EQ(list_RemoveTail(&other), &nodes[2]);
  list_Clear(&other);
  EXPECT_EQ(other.offset, offsetof(Node, link));
}

TEST(TruckBlockPool, AllocFreeAndIndex)
{
  uint8_t* b = Block(4096);
  levelheap_Init(b, 4096, 0);
  BlockPool* tiny = blockpool_Create(16, 1000, 0);
  EXPECT_EQ(tiny, nullptr) << "no room: nothing taken";
  EXPECT_EQ(levelheap_BytesFree(), 4096u);
  BlockPool* pool = blockpool_Create(10, 4, 1);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->stride, 20u) << "10 + 8, rounded up to 4";
  // 36 bytes go to the pool's own record and 4 x 20 = 80 to its elements.
  EXPECT_EQ(levelheap_BytesFree(), 4096u - 36 - 80);
  uint8_t* first = static_cast<uint8_t*>(blockpool_GetByIndex(pool, 0));
  std::memset(first, 0x5A, 10);
  void* e0 = blockpool_Alloc(pool);
  EXPECT_EQ(e0, first);
  blockpool_Free(pool, e0);
  EXPECT_EQ(first[0], 0x5A) << "the link at the end leaves the element's bytes alone";
  EXPECT_EQ(first[9], 0x5A);
  EXPECT_EQ(blockpool_PeekFree(pool), e0);
  EXPECT_EQ(blockpool_Alloc(pool), e0) << "freed goes first";
  void* rest[3];
  for (void*& r : rest)
    r = blockpool_Alloc(pool);
  EXPECT_EQ(blockpool_Alloc(pool), nullptr);
  // e0 holds index 0, so the other three came out as 1, 2 and 3; index 4 is already past the end.
  EXPECT_EQ(blockpool_GetIndex(pool, rest[2]), 3);
  EXPECT_EQ(blockpool_GetByIndex(pool, 4), nullptr);
  EXPECT_EQ(blockpool_GetByIndex(pool, -1), nullptr);
  blockpool_Free(pool, e0);
  for (void* r : rest)
    blockpool_Free(pool, r);
  EXPECT_EQ(pool->usedCount, 0u);
  BlockPool* other = blockpool_Create(10, 1, 1);
  // An element of another pool joins this free list without being counted as used before:
  // usedCount stays 0 while the free count becomes 5 for a pool made with 4.
  blockpool_Free(pool, blockpool_Alloc(other));
  EXPECT_EQ(pool->usedCount, 0u) << "never below 0";
  EXPECT_EQ(blockpool_GetFreeCount(pool), 5u);
}
} // namespace
