// list_test.cpp -- record and handle lists of both kinds, and element pools.
#include <gtest/gtest.h>

#include <vector>

#include "car/core/heap.h"
#include "car/core/list.h"
#include "car/core/pool.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"

namespace
{
using console::ee::AddrOf;

// The list calls are given no link offset, so the links must lie at the front of the record. Each
// is a 32-bit console address: of a record in a record list, of a handle in a handle list.
struct Rec
{
  uint32_t next, prev;
  int id;
};

// The ids of the list from head to tail, following `next` through nodes.
std::vector<int> Order(const LinkList& list)
{
  std::vector<int> ids;
  for (uint32_t at = list.head.addr(); at;)
  {
    // In a handle list `at` is the address of a handle, whose word is the record's address, so the
    // record is two reads away instead of one.
    const Rec* r = list.handles ? console::ee::HostPtr<Rec>(*console::ee::HostPtr<uint32_t>(at))
                                : console::ee::HostPtr<Rec>(at);
    ids.push_back(r->id);
    at = r->next;
    // A list linked into a ring would never reach a zero link; stopping after 17 ids makes the
    // comparison fail instead of hanging.
    if (ids.size() > 16)
      break;
  }
  return ids;
}

class CarList : public ::testing::TestWithParam<int> // 0 singly, 1 doubly
{
protected:
  static Rec s_recs[4];
  void SetUp() override
  {
    // The records are shared by the tests, so each starts with junk links. An insert that left
    // `next` unwritten would send Order() to 0xdead instead of ending at zero.
    for (int i = 0; i < 4; ++i)
      s_recs[i] = {0xdead, 0xdead, i};
    list_Init(&m_list, 0, static_cast<uint8_t>(GetParam()));
  }
  LinkList m_list;
};
Rec CarList::s_recs[4];

TEST_P(CarList, AppendInsertBeforeAndRemoveKeepHeadAndTail)
{
  Rec* r = s_recs;
  list_Insert(&m_list, &r[0], nullptr);
  EXPECT_EQ(m_list.head.get(), &r[0]);
  EXPECT_EQ(m_list.tail.get(), &r[0]);
  // Removing the only item has to clear both ends, since it is head and tail at once.
  list_Remove(&m_list, &r[0]);
  EXPECT_FALSE(m_list.head);
  EXPECT_FALSE(m_list.tail);
  EXPECT_EQ(m_list.count, 0u);

  list_Insert(&m_list, &r[1], nullptr);
  list_Insert(&m_list, &r[2], nullptr);
  // The third argument is the item to insert before, and null appends. The order goes 1 2, then 0
  // 1 2, then 0 1 3 2.
  list_Insert(&m_list, &r[0], &r[1]); // before the head
  list_Insert(&m_list, &r[3], &r[2]); // in the middle
  EXPECT_EQ(Order(m_list), (std::vector<int>{0, 1, 3, 2}));
  EXPECT_EQ(m_list.head.get(), &r[0]);
  EXPECT_EQ(m_list.tail.get(), &r[2]);
  EXPECT_EQ(m_list.count, 4u);
  list_Insert(&m_list, nullptr, nullptr);
  list_Remove(&m_list, nullptr);
  EXPECT_EQ(m_list.count, 4u) << "null items do nothing";

  list_Remove(&m_list, &r[2]); // the tail: its predecessor becomes the tail
  EXPECT_EQ(m_list.tail.get(), &r[3]);
  list_Remove(&m_list, &r[0]);
  EXPECT_EQ(m_list.head.get(), &r[1]);
  EXPECT_EQ(Order(m_list), (std::vector<int>{1, 3}));
  // Only the doubly linked kind promises `prev`, so the singly linked run leaves it unchecked.
  if (GetParam())
  {
    EXPECT_EQ(r[1].prev, 0u);
    EXPECT_EQ(r[3].prev, AddrOf(&r[1]));
  }
  list_Clear(&m_list);
  EXPECT_EQ(m_list.count, 0u);
  EXPECT_EQ(m_list.doubly, GetParam()) << "clearing keeps the flags";
}

TEST(CarListSingly, RemovingAnItemNotInTheListChangesNothing)
{
  // `b` was never inserted and its links are zero, so a removal that trusted them without finding
  // the item could empty the list or lower the count.
  static Rec a{0, 0, 1}, b{0, 0, 2};
  LinkList list;
  list_Init(&list, 0, 0);
  list_Insert(&list, &a, nullptr);
  list_Remove(&list, &b);
  EXPECT_EQ(list.count, 1u);
  EXPECT_EQ(list.tail.get(), &a);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CarList, ::testing::Values(0, 1));

TEST(CarHandleList, LinksHoldHandlesAndSurviveAMovedRecord)
{
  console::ee::InitMemory();
  console::ee::InitHeap();
  constexpr uint32_t kSize = 1 << 16;
  void* m = console::ee::HeapAllocAligned(64, kSize);
  auto* heap = static_cast<GameHeap*>(m);
  // The end address is in the header before heap_InitHeader runs. The block then becomes the main
  // heap, for the calls below that pass a null heap.
  heap->end = AddrOf(m) + kSize;
  heap_InitHeader(heap, 8, 8);
  g_mainHeap = heap;

  for (int kind = 0; kind < 2; ++kind)
  {
    LinkList list;
    list_Init(&list, 1, static_cast<uint8_t>(kind));
    uint32_t* h[3];
    for (int i = 0; i < 3; ++i)
    {
      h[i] = heap_AllocHandle(nullptr, sizeof(Rec));
      static_cast<Rec*>(heap_Deref(h[i]))->id = i;
      // The handle itself is inserted, not the record it leads to.
      list_Insert(&list, h[i], nullptr);
    }
    EXPECT_EQ(list.head.get(), h[0]);
    EXPECT_EQ(list.tail.get(), h[2]);
    EXPECT_EQ(static_cast<Rec*>(heap_Deref(h[0]))->next, AddrOf(h[1])) << "links are handles";

    // Move record 1 elsewhere and rewrite its slot: the list still reads through it.
    auto* moved = static_cast<Rec*>(heap_Alloc(nullptr, sizeof(Rec)));
    *moved = *static_cast<Rec*>(heap_Deref(h[1]));
    *h[1] = AddrOf(moved);
    // Record 1's copy carries its link to h[2], and record 0 still links to h[1], so neither
    // neighbour needs rewriting after the move.
    EXPECT_EQ(Order(list), (std::vector<int>{0, 1, 2})) << kind;
    list_Remove(&list, h[2]);
    EXPECT_EQ(list.tail.get(), h[1]);
    EXPECT_EQ(moved->next, 0u);
    for (uint32_t* x : h)
      heap_Free(x);
    heap_Free(moved);
  }
  // Cleared before the block goes back, so the global does not point at freed memory.
  g_mainHeap = nullptr;
  console::ee::HeapFree(m);
}

struct Elem
{
  uint32_t next, prev;
  uint8_t body[104];
};
static_assert(sizeof(Elem) == 112);

TEST(CarPool, TakesInArrayOrderThenTheLastReleased)
{
  for (uint8_t doubly : {0, 1})
  {
    static Elem storage[150];
    ElementPool pool;
    pool_Init(&pool, storage, sizeof(Elem), 150, doubly);
    EXPECT_EQ(pool_Take(&pool), &storage[0]);
    EXPECT_EQ(pool_Take(&pool), &storage[1]);
    EXPECT_EQ(pool_Take(&pool), &storage[2]);
    // Taken elements go to the front of the used list, so it reads 2 1 0 here and 2 0 after the
    // release.
    pool_Release(&pool, &storage[1]);
    EXPECT_EQ(pool.used.get(), &storage[2]) << "the used list lost element 1";
    EXPECT_EQ(storage[2].next, AddrOf(&storage[0]));
    if (doubly)
    {
      EXPECT_EQ(storage[0].prev, AddrOf(&storage[2]));
    }
    EXPECT_EQ(pool_Take(&pool), &storage[1]) << int(doubly);
    // A null release must leave the free list alone: the takes that follow still run from 3 to 149
    // without a gap.
    pool_Release(&pool, nullptr);
    for (int i = 3; i < 150; ++i)
      ASSERT_EQ(pool_Take(&pool), &storage[i]);
    // The copy shows that a refused take moves neither list head.
    const ElementPool full = pool;
    EXPECT_EQ(pool_Take(&pool), nullptr) << "exhausted";
    EXPECT_EQ(pool.used, full.used);
    EXPECT_EQ(pool.free, full.free);
    pool_Release(&pool, &storage[0]); // the tail of the used list
    EXPECT_EQ(pool_Take(&pool), &storage[0]);
  }
  ElementPool empty;
  // With no storage and a count of zero, the first take already finds the pool exhausted.
  pool_Init(&empty, nullptr, 8, 0, 0);
  EXPECT_EQ(pool_Take(&empty), nullptr);
}
} // namespace
