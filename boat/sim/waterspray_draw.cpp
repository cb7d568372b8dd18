// waterspray_draw.cpp -- the spray particles drawn as camera-facing streak quads, lit by the
// sector they are in.
#include <cmath>
#include <cstring>

#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/particle.h"
#include "boat/engine/ps2draw.h"
#include "boat/engine/rstate.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/view.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"
#include "boat/sim/waterspray.h"

namespace
{
// No offset term, so the plane passes through the view-space origin. A positive result is the side
// ClipAndDraw keeps.
float Dot(const float* n, const QuadVertex& v)
{
  return n[0] * v.x + n[1] * v.y + n[2] * v.z;
}

void Draw(const QuadVertex& a, const QuadVertex& b, const QuadVertex& c)
{
  ScreenVertex v[3];
  particle_Project(&v[0], a);
  particle_Project(&v[1], b);
  particle_Project(&v[2], c);
  ps2draw_SprayQuads(v);
}

// Clipped against the side planes of mask, drawn as a fan.
void ClipAndDraw(const QuadVertex& a, const QuadVertex& b, const QuadVertex& c, uint32_t mask)
{
  // Each plane adds at most one vertex to a convex polygon, so a triangle ends with at most 3 + 4
  // = 7. The two rows alternate as input and output.
  QuadVertex buf[2][8];
  buf[0][0] = a;
  buf[0][1] = b;
  buf[0][2] = c;
  int n = 3, cur = 0;
  for (int k = 0; k < 4 && n; ++k)
  {
    if (!(mask & (1u << k)))
      continue;
    const float* nrm = gfx_Projection.frustumNormals[k];
    const QuadVertex* in = buf[cur];
    QuadVertex* out = buf[cur ^ 1];
    int m = 0;
    for (int i = 0; i < n; ++i)
    {
      const QuadVertex& p0 = in[i];
      const QuadVertex& p1 = in[(i + 1) % n];
      const float d0 = Dot(nrm, p0), d1 = Dot(nrm, p1);
      if (d0 > 0.0f)
        out[m++] = p0;
      if ((d0 > 0.0f) != (d1 > 0.0f) && d0 != d1)
      {
        // Where the edge crosses the plane: d0 = 3 and d1 = -1 give t = 0.75. Texture coordinates
        // take the same t, before projection.
        const float t = d0 / (d0 - d1);
        out[m++] = {p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y), p0.z + t * (p1.z - p0.z),
                    p0.u + t * (p1.u - p0.u), p0.v + t * (p1.v - p0.v)};
      }
    }
    n = m;
    cur ^= 1;
  }
  // Five vertices give three triangles; an emptied polygon gives none.
  for (int i = 1; i + 1 < n; ++i)
    Draw(buf[cur][0], buf[cur][i], buf[cur][i + 1]);
}

uint32_t Byte(float v)
{
  // Clamped before the cast, because converting an out-of-range float to an unsigned integer is
  // undefined. The fraction is dropped: 0.5 gives 127.
  const float b = 255.0f * v;
  return b <= 0.0f ? 0u : b >= 255.0f ? 255u : static_cast<uint32_t>(b);
}

void DrawParticle(SprayParticle& s, const float* eye)
{
  float m[3], a[3], side[3], e[3];
  for (int k = 0; k < 3; ++k)
  {
    m[k] = 0.5f * (s.p[k] + s.q[k]);
    a[k] = s.p[k] - s.q[k];
    e[k] = eye[k] - s.q[k];
  }
  // The cross product of the streak's axis and the direction to the eye is square to both, which
  // turns the quad's face to the camera.
  side[0] = a[1] * e[2] - a[2] * e[1];
  side[1] = a[2] * e[0] - a[0] * e[2];
  side[2] = a[0] * e[1] - a[1] * e[0];
  const float len = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
  // With p equal to q, or the eye in line with the streak, the cross product is zero and the world
  // x axis stands in, avoiding a division by zero.
  for (int k = 0; k < 3; ++k)
    side[k] = len > 0.0f ? side[k] / len * s.width : (k == 0 ? s.width : 0.0f);
  // Sign along side, sign along the axis, u, v. Since a is the whole of p - q, the quad is twice
  // that long: p at 3 and q at 1 span 0 to 4.
  static const float kCorner[4][4] = {
      {1, -1, 128, 0}, {1, 1, 128, 256}, {-1, -1, 0, 0}, {-1, 1, 0, 256}};
  QuadVertex q[4];
  for (int c = 0; c < 4; ++c)
  {
    float w[3], v[3];
    for (int k = 0; k < 3; ++k)
      w[k] = m[k] + kCorner[c][0] * side[k] + kCorner[c][1] * a[k];
    gfx_WorldToView(v, w);
    q[c] = {v[0], v[1], v[2], kCorner[c][2], kCorner[c][3]};
  }
  static const int kTriangles[2][3] = {{0, 1, 2}, {1, 2, 3}};
  for (const auto& t : kTriangles)
  {
    uint32_t mask = 0;
    if (!particle_TestTriangle(&q[t[0]], &q[t[1]], &q[t[2]], &mask))
      continue;
    // Lighting waits for the first triangle that passes the test and is done once; the second
    // triangle reuses the constant colour.
    if (s.notDrawn)
    {
      s.notDrawn = 0;
      float c[4] = {0, 0, 0, 0};
      sector_LightWaterSpray(s.sector, s.p, c);
      // c: blue, green, red.
      const uint32_t alpha = Byte(s.kind == 1 ? 0.1f : s.alpha);
      // Maps light from -1..1 to 0..1, so unlit zero becomes 127.
      rstate_SetConstantColor(alpha << 24 | Byte((1.0f + c[2]) / 2.0f) << 16 |
                              Byte((1.0f + c[1]) / 2.0f) << 8 | Byte((1.0f + c[0]) / 2.0f));
    }
    ClipAndDraw(q[t[0]], q[t[1]], q[t[2]], mask);
  }
}

bool Listed(const uint32_t* visible, uint32_t count, const Sector* s)
{
  for (uint32_t i = 0; i < count; ++i)
    if (sector_ListEntry(visible[i]) == s)
      return true;
  return false;
}
} // namespace

uint32_t waterspray_DrawCalls;

void waterspray_Draw(const uint32_t* visible, uint32_t count)
{
  ++waterspray_DrawCalls;
  // The releases of the next frames measure from this view's eye.
  if (view_Current)
    waterspray_SetEye(view_Current->invTrans);
  auto* texture = static_cast<TmuTexture*>(waterspray_Texture());
  const float* eye = waterspray_Eye();
  // Leaves before the render state is changed, so the begin and end calls stay paired.
  if (!waterspray_Capacity() || !waterspray_Live() || !texture || !eye)
    return;
  // The particle's constant colour times the texture.
  const int depthMode = rstate_BeginTintedCards();
  tex_Bind(texture);
  tex_SetClamp(texture, 1, 1);
  const uint32_t live = waterspray_Live();
  for (uint32_t i = 0; i < live; ++i)
  {
    SprayParticle& s = *waterspray_Particle(static_cast<int>(i));
    const float dx = s.p[0] - eye[0], dz = s.p[2] - eye[2];
    // Refreshed before the visibility tests, so hidden particles have a current distance too.
    s.distance = dx * dx + dz * dz;
    s.notDrawn = 1;
    const WorldOb* owner = s.owner;
    // A null list draws nothing, while a particle without an owner can still be drawn.
    if ((owner && (owner->flags & 2)) || !s.sector || !visible || !Listed(visible, count, s.sector))
      continue;
    DrawParticle(s, eye);
  }
  rstate_EndTintedCards(depthMode);
}
