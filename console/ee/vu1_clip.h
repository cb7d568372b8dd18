// vu1_clip.h -- the polygon clipper the VU1 microprogram stand-ins share: a triangle cut plane
// by plane (each crossing edge gives a vertex lerped member by member) into the convex fan they
// kick, and the guard-band frustum's six clip-space planes that two of them cut against.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace console::ee
{
// Bit p set when the clip position lies outside plane p (z -w, z +w, x -w, x +w, y -w, y +w).
inline uint32_t Vu1ClipOutside(const float c[4])
{
  const float w = c[3];
  const int axis[3] = {2, 0, 1};
  uint32_t m = 0;
  for (int k = 0; k < 3; ++k)
  {
    const float v = c[axis[k]];
    if (!(v >= -w))
      m |= 1u << (2 * k);
    if (!(v <= w))
      m |= 1u << (2 * k + 1);
  }
  return m;
}

// How far the clip position lies inside plane p (numbered as above), positive inside.
inline float Vu1ClipDistance(const float c[4], int plane)
{
  const int axis[3] = {2, 0, 1};
  const float v = c[axis[plane / 2]];
  return (plane & 1) ? c[3] - v : c[3] + v;
}

// Room for a clipped triangle: a plane adds one vertex to a convex polygon; the bound holds
// the fan to it where rounding would make a plane add more.
template <int Planes> constexpr int VU1_CLIP_ROOM = 3 + Planes;

// Clips triangle a b c against `Planes` planes in order, `inside(v, p)` being vertex v's
// distance inside plane p (positive or zero inside). A vertex is a record of floats alone, all
// lerped at a crossing. The fan is left in `fan`; returns its vertex count, below 3 when
// nothing is left.
template <int Planes, class V, class Inside>
int Vu1ClipTriangle(const V& a, const V& b, const V& c, V (&fan)[VU1_CLIP_ROOM<Planes>],
                    Inside inside)
{
  static_assert(std::is_trivially_copyable_v<V> && sizeof(V) % sizeof(float) == 0);
  constexpr int ROOM = VU1_CLIP_ROOM<Planes>;
  constexpr int FLOATS = sizeof(V) / sizeof(float);
  // The planes alternate between the two polygons so that an even count ends in `fan`.
  V other[ROOM];
  V* from = Planes % 2 ? other : fan;
  V* to = Planes % 2 ? fan : other;
  from[0] = a, from[1] = b, from[2] = c;
  int count = 3;
  for (int plane = 0; plane < Planes; ++plane)
  {
    if (count < 3)
      return count;
    int out = 0;
    for (int i = 0; i < count; ++i)
    {
      const V& p = from[i];
      const V& q = from[(i + 1) % count];
      const float dp = inside(p, plane), dq = inside(q, plane);
      const bool pin = dp >= 0.0f, qin = dq >= 0.0f;
      if (pin && out < ROOM)
        to[out++] = p;
      if (pin != qin && out < ROOM)
      {
        const float t = std::fabs(dp / (dp - dq));
        float fp[FLOATS], fq[FLOATS];
        std::memcpy(fp, &p, sizeof(V));
        std::memcpy(fq, &q, sizeof(V));
        for (int k = 0; k < FLOATS; ++k)
          fp[k] += t * (fq[k] - fp[k]);
        std::memcpy(&to[out++], fp, sizeof(V));
      }
    }
    count = out;
    V* swap = from;
    from = to;
    to = swap;
  }
  return count;
}

// The guard-band frustum's six planes over a vertex's clip position `clip`.
template <class V>
int Vu1ClipFrustum(const V& a, const V& b, const V& c, V (&fan)[VU1_CLIP_ROOM<6>])
{
  return Vu1ClipTriangle<6>(a, b, c, fan,
                            [](const V& v, int plane) { return Vu1ClipDistance(v.clip, plane); });
}
} // namespace console::ee
