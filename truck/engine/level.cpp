// level.cpp -- the level heap's high-end front end.
#include "truck/engine/level.h"

#include <cstring>

#include "truck/engine/flow.h"
#include "truck/engine/levelheap.h"

namespace
{
// Hands out blocks from the level heap's high end and gives them back by mark. The allocators
// share one test of the rounded size and one call to levelheap_Alloc, differing only in message
// and zero fill. Blocks leave in stack order: releasing to a mark drops everything taken from the
// high end since level_GetMark returned it.
bool Fits(uint32_t n)
{
  // The rounded size: a request 1-3 bytes short of the free space would otherwise cross.
  return n <= 0xFFFFFFFCu && ((n + 3u) & ~3u) <= levelheap_BytesFree();
}

void* Unchecked(uint32_t n, const char* who)
{
  if (!Fits(n))
  {
    debug_Print(">>> %s: %u bytes do not fit the level heap (%u free).\n", who, n,
                levelheap_BytesFree());
    return nullptr;
  }
  return levelheap_Alloc(n, LEVELHEAP_HIGH);
}
} // namespace

void* level_Alloc(uint32_t n)
{
  return Fits(n) ? levelheap_Alloc(n, LEVELHEAP_HIGH) : nullptr;
}

void* level_AllocClearChecked(uint32_t n)
{
  void* p = level_Alloc(n);
  // Only the n bytes asked for are cleared, not the up to 3 bytes of rounding.
  if (p)
    std::memset(p, 0, n);
  return p;
}

void* level_AllocClear(uint32_t n)
{
  void* p = Unchecked(n, "level_AllocClear");
  if (p)
    std::memset(p, 0, n);
  return p;
}

void* level_AllocNoCheck(uint32_t n)
{
  return Unchecked(n, "level_AllocNoCheck");
}

void* level_GetMark()
{
  return levelheap_GetEnd(LEVELHEAP_HIGH);
}

void level_Release(void* mark)
{
  levelheap_SetEnd(mark, LEVELHEAP_HIGH);
}

uint32_t level_BytesFree()
{
  return levelheap_BytesFree();
}
