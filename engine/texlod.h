// texlod.h -- the Glide level-of-detail and aspect codes of a power-of-two texture, as both
// racers' texture managers compute them.
#pragma once

#include <cstdint>

// LOD 0 = 256 texels .. 8 = 1 on the larger side; aspect 0 = 8x1 .. 3 = 1x1 .. 6 = 1x8; the
// masks are the even/odd halves the largest level falls in first and second.
void tex_GetLodAndAspect(uint32_t width, uint32_t height, int32_t* aspect, int32_t* smallLod,
                         int32_t* largeLod, int32_t* firstMask, int32_t* secondMask);
