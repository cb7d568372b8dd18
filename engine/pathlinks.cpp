// pathlinks.cpp -- the path link repair (see pathlinks.h).
#include "engine/pathlinks.h"

#include <cstring>

#include "console/ee/memory.h"

namespace
{
uint32_t Word(const uint8_t* record, uint32_t offset)
{
  uint32_t w;
  std::memcpy(&w, record + offset, 4);
  return w;
}

void SetWord(uint8_t* record, uint32_t offset, uint32_t w)
{
  std::memcpy(record + offset, &w, 4);
}
} // namespace

void pathlinks_Repair(void* sectors, uint32_t count, const PathLinkLayout& layout,
                      void (*report)(const char* message))
{
  if (sectors == nullptr || layout.stride == 0)
    return;
  auto* base = static_cast<uint8_t*>(sectors);
  const uint32_t first = console::ee::AddrOf(base);
  // The sector record at address a, or null when a is not one of the array's.
  const auto sector = [&](uint32_t a) -> uint8_t*
  {
    if (a < first || a - first >= static_cast<uint64_t>(count) * layout.stride ||
        (a - first) % layout.stride != 0)
      return nullptr;
    return base + (a - first);
  };
  for (uint32_t i = 0; i < count; ++i)
  {
    uint8_t* s = base + static_cast<uint64_t>(i) * layout.stride;
    const uint32_t self = first + i * layout.stride;
    const uint32_t flags = Word(s, 0);
    if (uint8_t* p = sector(Word(s, layout.prevOffset));
        p != nullptr && !(flags & layout.prevList) && Word(p, layout.nextOffset) == 0)
    {
      SetWord(p, layout.nextOffset, self);
      report(">>> A Path Sector pNext was NULL and required correction.\n");
    }
    if (uint8_t* n = sector(Word(s, layout.nextOffset));
        n != nullptr && !(flags & layout.nextList) && Word(n, layout.prevOffset) == 0)
    {
      SetWord(n, layout.prevOffset, self);
      report(">>> A Path Sector pPrev was NULL and required correction.\n");
    }
  }
}
