// r2patch.cpp -- the patched entries of the truck racer's world file.
#include "truck/engine/r2patch.h"

#include <cstring>

namespace
{
struct Patch
{
  const char* name;
  uint32_t bytes;
};
constexpr Patch PATCHES[R2_PATCHED_ENTRIES] = {
    {"HITAIRTIMH0", 4},  {"HITAIRTIMH1", 24}, {"HOTOVRUNDH0", 4},  {"HOTOVRUNDH1", 48},
    {"HLT8BALLSH0", 48}, {"HLT8BALLSH1", 48}, {"HJTCNNBALH0", 4},  {"HJTCNNBALH1", 36},
    {"HMTTUNNELH0", 36}, {"HMTTUNNELH1", 36}, {"HDTSPLITSH1", 100}};
} // namespace

// The scan compares whole strings with case, so name must be a non-null, terminated string;
// "HITAIRTIMH1" gives 24, and a lower-case spelling gives 0.
uint32_t r2_PatchedBytes(const char* name)
{
  for (const Patch& p : PATCHES)
    if (std::strcmp(p.name, name) == 0)
      return p.bytes;
  return 0;
}

const char* r2_PatchedName(int i)
{
  // Both ends are checked, so a caller can count i up from 0 until null comes back.
  return i >= 0 && i < R2_PATCHED_ENTRIES ? PATCHES[i].name : nullptr;
}
