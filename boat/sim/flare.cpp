// flare.cpp -- the lens flare: sources, elements, the per-view draw and the glare.
#include "boat/sim/flare.h"

#include <cmath>
#include <cstring>

#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/obsys.h"
#include "boat/engine/view.h"
#include "boat/engine/xform.h"
#include "boat/sim/game.h"

// Draws a lens flare for the first enabled source that projects close enough to the screen, and
// derives the glare from its distance to the centre. Markers register sources, loading the sprite
// meshes if needed, and tripwires toggle them. Each flare_Draw that finds a source stores element
// 0's position; flare_TestDepth samples a depth picture around it, and flare_Visible decides
// whether sprites are emitted.
FlareState flare_State;
int32_t flare_Visible;
uint32_t flare_Looks, flare_Drawn;

namespace
{
Mesh3dObject* s_meshes[4]; // "A" to "D"

// The mesh is an index into s_meshes, which LoadElements turns into a pointer, since no mesh has
// an address before loading.
struct ElementRow
{
  int mesh;
  float size, axis, intensity, r, g, b;
  uint32_t flags;
};
constexpr ElementRow kElements[FLARE_ELEMENTS] = {
    {3, 1.1f, 1.0f, 1.0f, 1, 1, 1, 0},         {1, 1.1f, 0.5f, 0.2f, 0.5f, 1, 1, 2},
    {2, 2.9f, 0.0f, 0.025f, 1, 1, 1, 2},       {1, 0.9f, -0.15f, 0.2f, 0.5f, 1, 1, 2},
    {1, 0.15f, -0.2f, 0.55f, 1, 1, 1, 2},      {0, 0.25f, -0.45f, 0.3f, 0.5f, 0.5f, 1, 3},
    {1, 0.5f, -0.65f, 0.2f, 0.6f, 1, 0.6f, 2}, {0, 0.3f, -0.85f, 0.2f, 1, 0.5f, 0.6f, 3},
};

bool LoadElements()
{
  // Both marks are taken before loading so that a list failing part way can be undone; s_meshes
  // and the element table are then left untouched.
  void* heap = level_GetMark();
  const ObjectMark objects = obsys_GetMark();
  void* results[4] = {};
  const ObsysLoadPair pairs[] = {{&results[0], "G_FLENFCAHA"},
                                 {&results[1], "G_FLENFCAHB"},
                                 {&results[2], "G_FLENFCAHC"},
                                 {&results[3], "G_FLENFCAHD"},
                                 {nullptr, nullptr}};
  if (obsys_LoadList(pairs) != -1)
  {
    obsys_Release(objects);
    level_Release(heap);
    return false;
  }
  for (int i = 0; i < 4; ++i)
    s_meshes[i] = static_cast<Mesh3dObject*>(results[i]);
  for (int i = 0; i < FLARE_ELEMENTS; ++i)
  {
    const ElementRow& r = kElements[i];
    flare_State.elements[i] = {s_meshes[r.mesh], r.size,          r.axis,
                               r.intensity,      {r.r, r.g, r.b}, r.flags};
  }
  return true;
}
} // namespace

void flare_Reset()
{
  FlareState& s = flare_State;
  // Clearing this makes the next flare_AddSource load the meshes again and refill the elements
  // nulled below.
  s.initialised = 0;
  s.glare = 0.0f;
  s.sunX = s.sunY = 0;
  for (FlareElement& e : s.elements)
    e = {nullptr, 0.0f, 0.0f, 1.0f, {1.0f, 1.0f, 1.0f}, 0};
  for (FlareSource& src : s.sources)
    src = {};
}

void flare_AddSource(int slot, const float* position)
{
  if (slot < 0 || slot >= FLARE_SOURCES)
    return;
  if (!flare_State.initialised)
  {
    if (!LoadElements())
      return;
    // Set only after a full load, so a failure leaves the slot unregistered and the next
    // registration tries again.
    flare_State.initialised = 1;
  }
  FlareSource& s = flare_State.sources[slot];
  std::memcpy(s.position, position, sizeof s.position);
  s.intensity = 0.0f;
  s.flags = FLARE_PRESENT | FLARE_ENABLED;
}

// Both marker subtypes fill slot 0, so slot 1 stays empty.
int flare_OnObject(WorldOb* ob, int)
{
  ob->flags |= WORLDOB_FROZEN;
  flare_AddSource(0, ob->orient.pos);
  return 0;
}

namespace
{
void SetEnabled(int slot, bool on)
{
  if (slot < 0 || slot >= FLARE_SOURCES)
    return;
  // The present bit is left alone: switching on a slot that was never registered does not make it
  // drawable, because flare_Draw wants both bits.
  uint32_t& f = flare_State.sources[slot].flags;
  f = on ? (f | FLARE_ENABLED) : (f & ~FLARE_ENABLED);
}
} // namespace

void flare_OnTripwireOff(WorldOb*, int slot, int forward)
{
  SetEnabled(slot, !forward);
}

void flare_OnTripwireOn(WorldOb*, int slot, int forward)
{
  SetEnabled(slot, forward != 0);
}

bool flare_Project(const float* position, float* sx, float* sy)
{
  if (!view_Current)
    return false;
  float v[3];
  xform_Apply(v, view_Current, position);
  // A point in the camera's own plane has no projection.
  if (!(v[2] > 0.0f))
    return false;
  const float d = gfx_Projection.depthScale * gfx_Projection.nearZ;
  *sx = d * v[0] / v[2];
  *sy = d * v[1] / v[2];
  return true;
}

void flare_Draw()
{
  FlareState& s = flare_State;
  if (race_State.twoPlayer)
    return;
  s.glare = 0.0f;
  if (!s.initialised)
    return;
  ++flare_Looks;
  const float hw = gfx_Projection.halfWidth, hh = gfx_Projection.halfHeight;
  const float r2 = hw * hw + hh * hh;
  FlareSource* src = nullptr;
  float sx = 0.0f, sy = 0.0f;
  for (FlareSource& c : s.sources)
  {
    if (c.flags != (FLARE_PRESENT | FLARE_ENABLED))
      continue;
    float x, y;
    if (!flare_Project(c.position, &x, &y) || x * x + y * y > r2)
      continue;
    src = &c;
    sx = x, sy = y;
    break;
  }
  if (!src)
    return;
  ++flare_Drawn;
  src->intensity = 1.0f;
  const int depth = gfx_SetDepthMode(0);
  grDitherMode(1);
  // The horizontal offset in units of 255, held to -1..1, drives fade and turn: sx = 127.5 gives h
  // = 0.5, a fade factor of 0.575 and a turn of -7500.
  float h = sx / 255.0f;
  h = h < -1.0f ? -1.0f : (h > 1.0f ? 1.0f : h);
  const float f = 1.0f - 0.85f * std::fabs(h);
  for (int i = 0; i < FLARE_ELEMENTS; ++i)
  {
    const FlareElement& e = s.elements[i];
    float alpha = src->intensity * e.intensity;
    if (e.flags & 2)
      alpha *= f;
    mesh3d_SetSpriteColor(e.color[0], e.color[1], e.color[2], alpha, 0.0f);
    const float x = e.axis * sx, y = e.axis * sy;
    const int32_t turn = (e.flags & 1) ? static_cast<int32_t>(-15000.0f * h) : 0;
    // Stored even while flare_Visible is 0, because flare_TestDepth needs a current position to
    // find the sun clear again.
    if (i == 0)
    {
      s.sunX = static_cast<int32_t>(x);
      s.sunY = static_cast<int32_t>(y);
    }
    if (flare_Visible && e.mesh)
    {
      grDepthMask(0);
      mesh3d_DrawSprite(e.mesh, turn, x, y, 2.0f, e.size * src->intensity);
      grDepthMask(1);
    }
  }
  gfx_SetDepthMode(depth);
  mesh3d_SetSpriteColor(1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
  grDitherMode(2);
  // Glare falls from 0.12 at the centre to 0 at a tenth of r2: with r2 = 160000, d2 = 4000 gives
  // 0.12 * 0.75 = 0.09.
  const float d2 = sx * sx + sy * sy;
  if (d2 < 0.1f * r2)
    s.glare = 0.12f * src->intensity * (1.0f - d2 / (0.1f * r2));
}

void glare_DrawOverlay()
{
  flare_Draw();
}

float flare_GetGlare()
{
  return flare_State.glare;
}

bool flare_TestDepth(int width, int height, uint32_t (*depth)(void*, int, int), void* context)
{
  if (width < 16 || height < 16)
    return false;
  int cx = width / 2 + flare_State.sunX, cy = height / 2 + flare_State.sunY;
  // Keeps the block inside the picture: width 640 with sunX 400 gives 720, held to 632, so samples
  // run from 624 to 638.
  cx = cx < 8 ? 8 : (cx > width - 8 ? width - 8 : cx);
  cy = cy < 8 ? 8 : (cy > height - 8 ? height - 8 : cy);
  int clear = 0;
  for (int y = cy - 8; y < cy + 8; y += 2)
    for (int x = cx - 8; x < cx + 8; x += 2)
      clear += (depth(context, x, y) & 0xFFFFFF) < 2;
  return clear >= 10;
}
