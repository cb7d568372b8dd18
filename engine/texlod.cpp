// texlod.cpp -- the level-of-detail and aspect codes (see texlod.h).
#include "engine/texlod.h"

// Walks the sizes down from 256 until a side matches, width first, then counts halvings down to
// the other side, three at most.
void tex_GetLodAndAspect(uint32_t width, uint32_t height, int32_t* aspect, int32_t* smallLod,
                         int32_t* largeLod, int32_t* firstMask, int32_t* secondMask)
{
  int k = 0;
  bool widthLarger = true;
  uint32_t larger = 1;
  for (uint32_t size = 256, i = 0; size >= 1; size >>= 1, ++i)
  {
    if (width == size)
    {
      k = static_cast<int>(i), widthLarger = true, larger = size;
      break;
    }
    if (height == size)
    {
      k = static_cast<int>(i), widthLarger = false, larger = size;
      break;
    }
  }
  const uint32_t smaller = widthLarger ? height : width;
  int r = 0;
  // 256 x 64 takes two halvings: aspect 3 - 2 = 1 and smallLod 8 - 2 = 6.
  for (uint32_t s = larger; s > smaller && r < 3; s >>= 1)
    ++r;
  *largeLod = k;
  *firstMask = (k % 2 == 0) ? 1 : 2;
  *secondMask = (k % 2 == 0) ? 2 : 1;
  *aspect = widthLarger ? 3 - r : 3 + r;
  *smallLod = 8 - r;
}
