// shadow.cpp -- the boats' water shadows: each visible slot's texture laid on the water under
// its boat, turned to the hull's heading and as opaque as the physics step left it (fading as
// the hull sinks or lifts clear).
#include <cmath>

#include "boat/engine/gfx.h"
#include "boat/engine/list.h"
#include "boat/engine/math.h"
#include "boat/engine/particle.h"
#include "boat/engine/rstate.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/tws.h"
#include "boat/engine/worldob.h"
#include "boat/sim/physboat.h"
#include "boat/sim/water.h"

uint32_t shadow_Drawn;

namespace
{
// Above the water, so that the quad wins the depth test against the surface it lies on.
constexpr float SHADOW_LIFT = 0.15f;
uint32_t AlphaByte(float opacity)
{
  const float a = 255.0f * opacity;
  return !(a > 0.0f) ? 0u : a >= 255.0f ? 255u : static_cast<uint32_t>(a);
}

// Whether the view draws the boat: a sector its world object is filed under is one the view's
// world drawing went through. A boat beyond them is not drawn, and its shadow alone would lie
// on water the view does not draw, showing against the sky above the far edge of the water.
bool SeenByView(const PhysBoat& boat)
{
  const WorldOb* ob = boat.worldOb.get();
  if (!ob || !sector_ViewList)
    return false;
  for (auto* l = static_cast<const TwsLink*>(list_First(&ob->tws.links)); l;
       l = static_cast<const TwsLink*>(list_Next(&ob->tws.links, l)))
    for (uint32_t i = 0; i < sector_ViewCount; ++i)
      if (sector_ListEntry(sector_ViewList[i]) == l->sector.get())
        return true;
  return false;
}

// The quad's corners in view space: the texture's footprint turned to the hull's heading and
// laid on the water at the boat's centre.
bool Corners(const PhysBoat& boat, const ShadowSlot& s, QuadVertex* q)
{
  const float* centre = s.center.get();
  Sector* sector = boat.path.worldSector.get();
  const auto* texture = static_cast<const TmuTexture*>(s.texture.get());
  ShadowFootprint f;
  if (!centre || !sector || !texture || !shadow_Footprint(s, texture->width, texture->height, &f))
    return false;
  const float x = centre[0], z = centre[1];
  const float y = water_GetHeight(sector, x, z) + SHADOW_LIFT;
  // Forward is (sin yaw, cos yaw) on the water; right is forward turned a quarter clockwise.
  float sn, cs;
  math_SinCos(s.yaw, &sn, &cs);
  const float fwd[2] = {sn, cs}, right[2] = {cs, -sn};
  for (int c = 0; c < 4; ++c)
  {
    const bool r = c & 1, ahead = c & 2;
    const float a = r ? f.x1 : f.x0, b = ahead ? f.z1 : f.z0;
    const float w[3] = {x + a * right[0] + b * fwd[0], y, z + a * right[1] + b * fwd[1]};
    float v[3];
    gfx_WorldToView(v, w);
    q[c] = {v[0], v[1], v[2], r ? f.u : 0.0f, ahead ? f.v : 0.0f};
  }
  return true;
}
} // namespace

bool shadow_Footprint(const ShadowSlot& s, uint32_t width, uint32_t height, ShadowFootprint* out)
{
  if (!width || !height || !(s.scaleX > 0.0f) || !(s.scaleZ > 0.0f))
    return false;
  // Glide's texel units: 256 along the longer side.
  const float u = width >= height ? 256.0f : 256.0f * static_cast<float>(width) / height;
  const float v = height >= width ? 256.0f : 256.0f * static_cast<float>(height) / width;
  *out = {-s.offsetX / s.scaleX,
          (u - s.offsetX) / s.scaleX,
          -s.offsetZ / s.scaleZ,
          (v - s.offsetZ) / s.scaleZ,
          u,
          v};
  return true;
}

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
    if (!texture || !s->visible || !alpha || !SeenByView(boat) || !Corners(boat, *s, q))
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
