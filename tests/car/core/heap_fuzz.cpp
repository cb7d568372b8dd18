// heap_fuzz.cpp -- fuzz target over game-heap operation sequences: each pair of input bytes is
// an operation (alloc from either end, handle, free, resize, lock, sub-heap) and its argument.
// After every operation the chain must be whole and every live block keep its contents.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "car/core/heap.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "tests/support/car/heap_check.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
// 256 KB against requests of at most 255 * 37 = 9435 bytes: about 27 of the largest fill the heap,
// so longer inputs also reach refused allocations.
constexpr uint32_t HEAP_BYTES = 1u << 18;
void* g_memory = nullptr;

struct Live
{
  void* address; // payload, or handle slot
  bool handle;
  uint32_t size;
  uint8_t fill;
};

// A handle is looked up again on each call, so the check reads the payload where the slot points
// now.
uint8_t* Data(const Live& l)
{
  return static_cast<uint8_t*>(l.handle ? heap_Deref(static_cast<uint32_t*>(l.address))
                                        : l.address);
}

// Aborting makes the fuzzer keep the input as a crash.
void Fail(const char* what, const std::string& detail)
{
  std::fprintf(stderr, "heap fuzz: %s %s\n", what, detail.c_str());
  std::abort();
}

void Verify(const std::vector<Live>& live, const GameHeap* heap)
{
  const std::string broken = car_test::CheckHeapChain(heap);
  if (!broken.empty())
    Fail("chain:", broken);
  for (const Live& l : live)
  {
    const uint8_t* d = Data(l);
    for (uint32_t i = 0; i < l.size; ++i)
      if (d[i] != l.fill)
        Fail("a live block changed", std::to_string(i));
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        // Read in pairs: 1480 bytes from the bottom, 7400 from the top, a 370-byte handle, free
        // the first, resize the top block to 260, and so on. The last two make the sub-heap and,
        // since 3 is odd, put a 111-byte handle in it.
        const uint8_t a[] = {0, 40, 1, 200, 2, 10, 3, 0, 4, 20, 0, 255, 5, 1, 3, 1, 6, 8, 2, 3};
        fuzz_seeds::Write("mixed", a, sizeof a);
      });
  console::ee::InitMemory();
  console::ee::InitHeap();
  g_memory = console::ee::HeapAllocAligned(64, HEAP_BYTES);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  auto* heap = static_cast<GameHeap*>(g_memory);
  // heap_InitHeader is given no size, so the end must be set before it. Rebuilding the header in
  // the same memory starts every input on an empty heap.
  heap->end = console::ee::AddrOf(g_memory) + HEAP_BYTES;
  heap_InitHeader(heap, 4, 4);
  g_mainHeap = heap;
  std::vector<Live> live;
  GameHeap* sub = nullptr;
  uint8_t fill = 1;
  // An odd last byte has no argument and is ignored.
  for (size_t at = 0; at + 1 < size; at += 2)
  {
    const uint8_t op = data[at] % 7, arg = data[at + 1];
    const uint32_t bytes = uint32_t(arg) * 37u;
    GameHeap* target = (arg & 1) && sub ? sub : nullptr;
    switch (op)
    {
    case 0:
    case 1:
    {
      void* p = op == 0 ? heap_Alloc(target, int(bytes)) : heap_AllocTop(target, bytes);
      if (p)
      {
        // All requested bytes are filled, so a write by a neighbour shows up in Verify.
        std::memset(p, fill, bytes);
        live.push_back({p, false, bytes, fill++});
      }
      break;
    }
    case 2:
      if (uint32_t* h = heap_AllocHandle(target, bytes))
      {
        std::memset(heap_Deref(h), fill, bytes);
        live.push_back({h, true, bytes, fill++});
      }
      break;
    case 3:
      if (!live.empty())
      {
        const size_t i = arg % live.size();
        heap_Free(live[i].address);
        if (live[i].handle && *static_cast<uint32_t*>(live[i].address) != 0)
          Fail("a freed handle's slot", "not cleared");
        live.erase(live.begin() + long(i));
      }
      break;
    case 4:
      if (!live.empty())
      {
        Live& l = live[arg % live.size()];
        const uint32_t want = uint32_t(data[at + 1]) * 13u;
        if (heap_Resize(l.address, want))
        {
          if (heap_GetSize(l.address) < want)
            Fail("a resize", "answered true without the room");
          // Bytes gained by growing were never filled, so the smaller size is kept: 370 grown to
          // 494 is still checked over 370, while a shrink to 260 is checked over 260.
          l.size = std::min(l.size, want);
        }
      }
      break;
    case 5:
      if (!live.empty())
        heap_Lock(live[arg % live.size()].address, arg & 2);
      break;
    case 6:
      // One sub-heap per input. It is not entered in live, so no later operation frees it under
      // the blocks it holds.
      if (!sub)
        sub = heap_CreateSub(nullptr, 8192u + bytes, 0, 4);
      break;
    }
    Verify(live, heap);
    if (sub)
    {
      const std::string broken = car_test::CheckHeapChain(sub);
      if (!broken.empty())
        Fail("sub-heap chain:", broken);
    }
  }
  g_mainHeap = nullptr;
  return 0;
}
