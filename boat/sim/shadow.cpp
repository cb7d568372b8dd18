// shadow.cpp -- the boats' water shadows: each visible slot drawn as a soft dark quad lying on
// the water under its boat, turned to the hull's heading and as opaque as the physics step left
// it (fading as the hull sinks or lifts clear).
#include <cmath>

#include "boat/engine/gfx.h"
#include "boat/engine/list.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/particle.h"
#include "boat/engine/rstate.h"
#include "boat/engine/tmu.h"
#include "boat/engine/worldob.h"
#include "boat/sim/physboat.h"
#include "boat/sim/water.h"

uint32_t shadow_Drawn;

namespace
{
// Above the water, so that the quad wins the depth test against the surface it lies on.
constexpr float SHADOW_LIFT = 0.15f;
// Texel units across a whole texture, and the texel under the slot's centre by default.
constexpr float TEXELS = 256.0f, TEXEL_CENTRE = 128.0f;

uint32_t AlphaByte(float opacity)
{
  const float a = 255.0f * opacity;
  return !(a > 0.0f) ? 0u : a >= 255.0f ? 255u : static_cast<uint32_t>(a);
}

// The quad's corners in view space: across the hull by the slot's width, along it by the
// hull's own length, both widened by the radius scale; the slot's offsets are the texel
// (of 256) that lies under the boat's centre.
bool Corners(const PhysBoat& boat, const ShadowSlot& s, QuadVertex* q)
{
  const WorldOb* ob = boat.worldOb.get();
  const float* centre = s.center.get();
  Sector* sector = boat.path.worldSector.get();
  if (!ob || !centre || !sector)
    return false;
  float hi[3] = {0, 0, 0}, lo[3] = {0, 0, 0};
  if (const Mesh3dObject* hull = boat.hullMesh.get())
    mesh3d_GetBounds(&hull->bounds, hi, lo);
  const float length = (hi[2] - lo[2]) * ob->scale;
  const float halfX = 0.5f * s.scaleX * s.radiusScale;
  const float halfZ = 0.5f * (length > 0.0f ? length : s.scaleZ) * s.radiusScale;
  if (!(halfX > 0.0f) || !(halfZ > 0.0f))
    return false;
  const float x = centre[0], z = centre[1];
  const float y = water_GetHeight(sector, x, z) + SHADOW_LIFT;
  // Forward is (sin yaw, cos yaw) on the water; right is forward turned a quarter clockwise.
  float sn, cs;
  math_SinCos(s.yaw, &sn, &cs);
  const float fwd[2] = {sn, cs}, right[2] = {cs, -sn};
  // The texel under the centre shifts the quad the other way, in the quad's own extents.
  const float du = (s.offsetX - TEXEL_CENTRE) / TEXELS * 2.0f * halfX;
  const float dv = (s.offsetZ - TEXEL_CENTRE) / TEXELS * 2.0f * halfZ;
  static const float kCorner[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (int c = 0; c < 4; ++c)
  {
    const float a = kCorner[c][0] * halfX - du, b = kCorner[c][1] * halfZ - dv;
    const float w[3] = {x + a * right[0] + b * fwd[0], y, z + a * right[1] + b * fwd[1]};
    float v[3];
    gfx_WorldToView(v, w);
    q[c] = {v[0], v[1], v[2], kCorner[c][0] < 0 ? 0.0f : TEXELS, kCorner[c][1] < 0 ? 0.0f : TEXELS};
  }
  return true;
}
} // namespace

void shadow_DrawAll()
{
  shadow_Drawn = 0;
  // The slot's opacity times the texture's soft disc.
  const int depthMode = rstate_BeginTintedCards();
  for (void* n = list_First(&phys_State.list); n; n = list_Next(&phys_State.list, n))
  {
    const PhysBoat& boat = *static_cast<const PhysBoat*>(n);
    const ShadowSlot* s = boat.shadow.get();
    auto* texture = s ? static_cast<TmuTexture*>(s->texture.get()) : nullptr;
    const uint32_t alpha = s ? AlphaByte(s->opacity) : 0u;
    QuadVertex q[4];
    if (!texture || !s->visible || !alpha || !Corners(boat, *s, q))
      continue;
    tex_Bind(texture);
    tex_SetClamp(texture, 0, 0);
    rstate_SetConstantColor(alpha << 24 | 0x00FFFFFFu);
    bool drawn = false;
    static const int kTriangles[2][3] = {{0, 1, 2}, {1, 3, 2}};
    for (const auto& t : kTriangles)
    {
      uint32_t mask = 0;
      if (!particle_TestTriangle(&q[t[0]], &q[t[1]], &q[t[2]], &mask))
        continue;
      particle_ClipAndDrawTriangle(&q[t[0]], &q[t[1]], &q[t[2]], mask);
      drawn = true;
    }
    shadow_Drawn += drawn ? 1u : 0u;
  }
  rstate_EndTintedCards(depthMode);
}
