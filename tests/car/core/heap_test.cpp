// heap_test.cpp -- the game heap's fits, splits, merges, handles, locks, resizes and sub-heaps.
#include <gtest/gtest.h>

#include <vector>

#include "car/core/heap.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "tests/support/car/heap_check.h"

namespace
{
using console::ee::AddrOf;

// A heap over a block of the system heap, made the main heap for the test.
class CarHeap : public ::testing::Test
{
protected:
  void SetUp() override
  {
    console::ee::InitMemory();
    console::ee::InitHeap();
  }
  void TearDown() override
  {
    // Cleared first, so the main heap never points at memory already given back. A test may have
    // called MakeHeap several times, hence the list.
    g_mainHeap = nullptr;
    for (void* m : m_memory)
      console::ee::HeapFree(m);
  }
  // A heap whose first free block has `payload` bytes (no handle slots unless asked).
  GameHeap* MakeHeap(uint32_t payload, uint16_t slots = 0, uint16_t grow = 16)
  {
    // The record and one block header come on top of the payload, which leaves exactly `payload`
    // bytes free when there are no slots. With slots, their array is taken out of that payload.
    const uint32_t total = HEAP_RECORD_SIZE + HEAP_HEADER_SIZE + payload;
    void* m = console::ee::HeapAllocAligned(64, total);
    m_memory.push_back(m);
    auto* heap = static_cast<GameHeap*>(m);
    heap->end = AddrOf(m) + total;
    heap_InitHeader(heap, slots, grow);
    // The newest heap becomes the one that a null heap argument means.
    g_mainHeap = heap;
    return heap;
  }
  // Takes a payload address, not a handle: a handle is the address of a slot and has no block
  // header in front of it. Pass heap_Deref(h) instead.
  static HeapBlock* Header(void* payload)
  {
    return console::ee::HostPtr<HeapBlock>(AddrOf(payload) - HEAP_HEADER_SIZE);
  }
  // Counts used and free blocks alike, so a split adds one and a merge removes one.
  static int Blocks(const GameHeap* heap)
  {
    int n = 0;
    for (const HeapBlock* b = heap->first.get(); b; b = b->next.get())
      ++n;
    return n;
  }

  std::vector<void*> m_memory;
};

// A split needs 64 bytes left over: 32 for the new header and 32 for the smallest payload. A
// request of 100 rounds to 128; from 192 that leaves 64 and splits off a block of 32, from 160 it
// leaves only 32 and the whole block is taken.
TEST_F(CarHeap, RequestsRoundTo32AndSplitOnlyWhen64Remain)
{
  struct Case
  {
    uint32_t freeBlock, request, taken, rest; // rest 0: no block behind
  };
  const Case cases[] = {{160, 100, 160, 0},
                        {192, 100, 128, 32},
                        {128, 100, 128, 0},
                        {4096, 1, 32, 4032},
                        {4096, 0, 32, 4032}};
  for (const Case& c : cases)
  {
    GameHeap* heap = MakeHeap(c.freeBlock);
    void* p = heap_Alloc(nullptr, c.request);
    ASSERT_NE(p, nullptr) << c.freeBlock;
    EXPECT_EQ(heap_GetSize(p), c.taken) << c.freeBlock << " for " << c.request;
    const HeapBlock* next = Header(p)->next.get();
    EXPECT_EQ(next ? next->size : 0u, c.rest) << c.freeBlock << " for " << c.request;
    EXPECT_EQ(car_test::CheckHeapChain(heap), "");
  }
  MakeHeap(96);
  EXPECT_EQ(heap_Alloc(nullptr, 97), nullptr) << "no block fits: null, nothing taken";
  // Rounding this up to a multiple of 32 in 32 bits would give 0, which any free block could
  // satisfy.
  EXPECT_EQ(heap_Alloc(nullptr, 0xFFFFFFF0u), nullptr) << "a size that would wrap";
  EXPECT_EQ(heap_LargestFree(nullptr), 64u) << "96 rounded down to 64";
}

TEST_F(CarHeap, FreeMergesBothNeighboursAtOnce)
{
  GameHeap* heap = MakeHeap(4096);
  void* a = heap_Alloc(nullptr, 64);
  void* b = heap_Alloc(nullptr, 96);
  void* c = heap_Alloc(nullptr, 128);
  // Without the guard, freeing c would also merge it with the free rest of the heap, and the sizes
  // below would not hold.
  void* guard = heap_Alloc(nullptr, 32);
  heap_Free(a);
  heap_Free(c);
  // a, b, c, the guard and the free rest: a and c are free but not adjacent, so nothing has merged
  // yet.
  EXPECT_EQ(Blocks(heap), 5);
  heap_Free(b);
  EXPECT_EQ(Header(a)->size, 64u + 96 + 128 + 64) << "three sizes plus two headers";
  EXPECT_EQ(Header(a)->next.get(), Header(guard));
  EXPECT_EQ(car_test::CheckHeapChain(heap), "");
  // The guard now has a free block on both sides, so this one call joins all three and the heap is
  // whole again.
  heap_Free(guard);
  EXPECT_EQ(Blocks(heap), 1);
  EXPECT_EQ(heap_LargestFree(nullptr), 4096u);
}

TEST_F(CarHeap, TopThenBottomTakeTheTwoEnds)
{
  GameHeap* heap = MakeHeap(4096);
  void* top = heap_AllocTop(nullptr, 100);
  void* bottom = heap_Alloc(nullptr, 100);
  EXPECT_EQ(AddrOf(top) + 128, heap->end) << "the top block's payload ends at the heap's end";
  EXPECT_EQ(AddrOf(bottom), heap->first.addr() + HEAP_HEADER_SIZE);
  EXPECT_EQ(heap->last.get(), Header(top));
  EXPECT_EQ(car_test::CheckHeapChain(heap), "");
}

TEST_F(CarHeap, HandlesResolveAndTheirSlotsAreReused)
{
  GameHeap* heap = MakeHeap(1 << 16, 4, 2);
  uint32_t* h0 = heap_AllocHandle(nullptr, 100);
  uint32_t* h1 = heap_AllocHandle(nullptr, 40);
  ASSERT_TRUE(h0 && h1);
  EXPECT_EQ(h1, h0 + 1);
  EXPECT_EQ(heap_GetSize(h0), 128u) << "a handle is accepted for the block";
  EXPECT_TRUE(heap_Resize(h0, 64));
  EXPECT_EQ(heap_GetSize(h0), 64u);
  // The link goes both ways: the slot holds the payload's address and the block's header points
  // back at the slot.
  EXPECT_EQ(Header(heap_Deref(h1))->handleSlot.get(), h1);
  heap_Free(h0);
  EXPECT_EQ(*h0, 0u) << "freeing clears the slot";
  EXPECT_EQ(heap_AllocHandle(nullptr, 32), h0) << "the first free slot is reused";
  EXPECT_EQ(car_test::CheckHeapChain(heap), "");
}

// 500 slots of 4 bytes are 2000 bytes, which round up to the 2016 checked below. Handle number 501
// finds them all taken and brings in a second table of 250.
TEST_F(CarHeap, TheSlotPastTheFirstTableComesFromAGrownTable)
{
  GameHeap* heap = MakeHeap(1 << 20, 500, 250);
  EXPECT_EQ(heap->handles.slots.addr(), heap->first.addr() + HEAP_HEADER_SIZE)
      << "the first slot array is the lowest block";
  EXPECT_EQ(heap->first->size, 2016u);
  std::vector<uint32_t*> handles;
  for (int i = 0; i < 501; ++i)
    handles.push_back(heap_AllocHandle(nullptr, 32));
  const uint32_t* firstSlots = heap->handles.slots.get();
  // The first array stays where it is when a table is added. Handles are slot addresses, so moving
  // it would break every handle already given out.
  EXPECT_EQ(handles[499], firstSlots + 499);
  ASSERT_TRUE(heap->handles.next);
  EXPECT_EQ(heap->handles.next->count, 250u);
  EXPECT_EQ(handles[500], heap->handles.next->slots.get()) << "slot 0 of the new table";
  // The heap's own bookkeeping blocks carry tag 1, ordinary allocations tag 0.
  EXPECT_EQ(Header(heap->handles.next.get())->tag, 1);
  heap_Free(handles[500]);
  EXPECT_EQ(*handles[500], 0u) << "a handle of a grown table resolves too";
  EXPECT_EQ(car_test::CheckHeapChain(heap), "");
}

TEST_F(CarHeap, LocksSaturateAndSkipHandles)
{
  MakeHeap(4096, 2, 2);
  void* p = heap_Alloc(nullptr, 32);
  // The second argument picks the direction: 0 raises the count, nonzero lowers it.
  heap_Lock(p, 1);
  EXPECT_EQ(Header(p)->lockCount, 0) << "lowering 0 leaves 0";
  // 300 is more than a byte holds: a count that wrapped would end at 44, not 255.
  for (int i = 0; i < 300; ++i)
    heap_Lock(p, 0);
  EXPECT_EQ(Header(p)->lockCount, 255) << "raising 255 leaves 255";
  uint32_t* h = heap_AllocHandle(nullptr, 32);
  heap_Lock(h, 0);
  EXPECT_EQ(Header(heap_Deref(h))->lockCount, 0) << "a block with a handle is left alone";
  heap_Free(p);
  // The slot array in front of p is in use, so the freed block is not merged downwards and its
  // header can still be read here.
  EXPECT_EQ(Header(p)->lockCount, 0) << "a locked block is freed and cleared";
}

TEST_F(CarHeap, ShrinksMoveAFreeSuccessorOrSplitOrDoNothing)
{
  GameHeap* heap = MakeHeap(4096);
  void* a = heap_Alloc(nullptr, 512);
  const int before = Blocks(heap);
  // The free block behind a held 4096 - 512 - 32 = 3552 bytes. Its header moves down by 256 and it
  // grows to 3808, so no new block appears.
  EXPECT_TRUE(heap_Resize(a, 256));
  EXPECT_EQ(Blocks(heap), before) << "the free successor's header moved down";
  EXPECT_EQ(Header(a)->next.addr(), AddrOf(a) + 256);
  EXPECT_EQ(Header(a)->next->size, 4096u - 256 - 32);

  void* b = heap_Alloc(nullptr, 256); // a's successor is now used
  void* z = heap_Alloc(nullptr, 64);
  EXPECT_TRUE(heap_Resize(z, 0));
  EXPECT_EQ(heap_GetSize(z), 32u) << "no block shrinks to nothing";
  heap_Free(z);
  EXPECT_EQ(Header(z)->used, 0) << "a shrunk block is still found by its payload";
  // The 32 bytes given up would hold a header but no payload, so they stay with a. The call still
  // answers true; the real size has to come from heap_GetSize.
  EXPECT_TRUE(heap_Resize(a, 224));
  EXPECT_EQ(heap_GetSize(a), 256u) << "32 bytes less with a used successor changes nothing";
  // 256 - 128 leaves 128 bytes: a header of 32 and a free block of 96.
  EXPECT_TRUE(heap_Resize(a, 128));
  EXPECT_EQ(heap_GetSize(a), 128u);
  EXPECT_EQ(Header(a)->next->size, 96u) << "split off behind the kept payload";
  EXPECT_EQ(Header(a)->next->next.get(), Header(b));
  EXPECT_EQ(car_test::CheckHeapChain(heap), "");
}

TEST_F(CarHeap, GrowthTakesTheFreeSuccessorOrChangesNothing)
{
  GameHeap* heap = MakeHeap(4096);
  void* a = heap_Alloc(nullptr, 128);
  void* b = heap_Alloc(nullptr, 128);
  void* c = heap_Alloc(nullptr, 64);
  heap_Free(b);
  EXPECT_TRUE(heap_Resize(a, 192)) << "64 of the successor's 128";
  EXPECT_EQ(heap_GetSize(a), 192u);
  EXPECT_EQ(Header(a)->next->size, 64u);
  // a gains 96 bytes: the successor's 64 and the 32 of its header, which is no longer needed.
  EXPECT_TRUE(heap_Resize(a, 256 + 32)) << "only 0 would stay: the successor is absorbed";
  EXPECT_EQ(heap_GetSize(a), 288u);
  EXPECT_EQ(Header(a)->next.get(), Header(c));
  EXPECT_FALSE(heap_Resize(a, 320)) << "a used successor cannot be grown into";
  EXPECT_EQ(heap_GetSize(a), 288u);
  void* top = heap_Alloc(nullptr, 32);
  // The whole heap is 4096, so this cannot fit. A refused growth leaves the block at its old size
  // instead of taking what there is.
  EXPECT_FALSE(heap_Resize(top, 8192)) << "growth past the free successor";
  EXPECT_EQ(heap_GetSize(top), 32u);
  EXPECT_EQ(car_test::CheckHeapChain(heap), "");
}

TEST_F(CarHeap, AddressesOutsideEveryHeapOrOfAnotherTagChangeNothing)
{
  GameHeap* heap = MakeHeap(4096);
  void* a = heap_Alloc(nullptr, 64);
  // Static storage lies outside the heap, so no block or slot can match; the calls below must
  // report that and touch nothing.
  static uint32_t outside[16];
  heap_Free(outside);
  heap_Lock(outside, 0);
  EXPECT_FALSE(heap_Resize(outside, 32));
  EXPECT_EQ(heap_GetSize(outside), 0u);
  EXPECT_EQ(heap_FindHeap(outside), nullptr);
  heap_FreeTagged(a, 1);
  EXPECT_EQ(Header(a)->used, 1) << "a tag-1 free misses a tag-0 block";
  heap_Free(static_cast<char*>(a) + 40);
  EXPECT_EQ(Header(a)->used, 0) << "an address inside the block frees it";
  EXPECT_EQ(car_test::CheckHeapChain(heap), "");
}

TEST_F(CarHeap, ASubHeapAddressIsFoundInTheSubHeap)
{
  GameHeap* heap = MakeHeap(1 << 20, 500, 250);
  // No slots are set aside at creation; the step of 16 is used when the first handle is asked for.
  GameHeap* text = heap_CreateSub(nullptr, 200000, 0, 16);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(heap->nextHeap.get(), text);
  EXPECT_EQ(Header(text)->tag, 1);
  // The span is 64 bytes more than the 200000 asked for.
  EXPECT_EQ(text->end - AddrOf(text), 200064u);
  void* t = heap_Alloc(text, 100);
  EXPECT_EQ(heap_FindHeap(t), text);
  EXPECT_EQ(heap_FindHeap(text), heap) << "the record itself lies before the sub-heap's blocks";
  uint32_t* h = heap_AllocHandle(text, 64);
  ASSERT_NE(h, nullptr) << "the first handle gives the empty table its growStep slots";
  EXPECT_EQ(text->handles.count, 16u);
  // No heap is named when freeing. The address also lies inside the main heap's block around the
  // sub-heap, so the search has to settle on the inner heap or it would release everything in it.
  heap_Free(t);
  heap_Free(h);
  EXPECT_EQ(Header(text)->used, 1) << "the main heap's block around the sub-heap stays";
  EXPECT_EQ(car_test::CheckHeapChain(text), "");
  EXPECT_EQ(car_test::CheckHeapChain(heap), "");
}

int g_oomCalls = 0;
void* g_spare = nullptr;
// Answering 1 tells the heap to try the request again, 0 to give up. The spare is forgotten once
// freed, so a second call has nothing left and answers 0.
int FreeSpare(uint32_t)
{
  ++g_oomCalls;
  if (!g_spare)
    return 0;
  heap_Free(g_spare);
  g_spare = nullptr;
  return 1;
}

TEST_F(CarHeap, TheOutOfMemoryCallbackMayFreeAndRetry)
{
  MakeHeap(1024);
  // Takes the whole heap, so the next request can succeed only through the callback.
  g_spare = heap_Alloc(nullptr, 1024);
  heap_SetOutOfMemory(nullptr, FreeSpare);
  g_oomCalls = 0;
  EXPECT_NE(heap_Alloc(nullptr, 512), nullptr);
  EXPECT_EQ(g_oomCalls, 1);
  // After the 512 bytes and a header only 480 remain, and the spare is gone. The callback is asked
  // once more and not again after its 0.
  EXPECT_EQ(heap_AllocTop(nullptr, 1024), nullptr) << "a zero answer is a failure";
  EXPECT_EQ(g_oomCalls, 2);
}

TEST(CarHeapInit, TheMainHeapIsTheProbeBoundLessTheReserve)
{
  console::ee::InitMemory();
  console::ee::InitHeap();
  heap_Init(500, 250);
  ASSERT_NE(g_mainHeap, nullptr);
  const uint32_t span = g_mainHeap->end - AddrOf(g_mainHeap);
  // The start is aligned to 64, so the span can vary: the two checks allow a window of 64 bytes
  // below the bound.
  EXPECT_LE(span, HEAP_PROBE_BOUND - 64 - HEAP_LIBC_RESERVE);
  EXPECT_GT(span, HEAP_PROBE_BOUND - 128 - HEAP_LIBC_RESERVE);
  EXPECT_EQ(g_mainHeap->growStep, 250);
  EXPECT_EQ(g_mainHeap->handles.slots.addr(), g_mainHeap->first.addr() + HEAP_HEADER_SIZE);
  EXPECT_EQ(car_test::CheckHeapChain(g_mainHeap), "");
  // This test has no fixture to clean up, so it returns the memory itself and clears the pointer
  // that other tests share.
  console::ee::HeapFree(g_mainHeap);
  g_mainHeap = nullptr;
}
} // namespace
