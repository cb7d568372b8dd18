// mesh3d.cpp -- the truck racer's mesh renderer and vertex lighting (see mesh3d.h).
#include "truck/engine/mesh3d.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "console/base/fuzz_mark.h"
#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/light.h"
#include "truck/engine/math.h"
#include "truck/engine/mstack.h"
#include "truck/engine/obsys.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/shadow.h"
#include "truck/engine/ps2mesh.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/tmu.h"
#include "truck/engine/util.h"
#include "truck/engine/view.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldlight.h"
#include "truck/engine/xlucent.h"

namespace ee = console::ee;

// Checks a loaded mesh, bakes the lit colours of its opaque groups into packets and draws those
// packets part by part, while translucent groups are lit and queued again at each draw. Lights
// gathered in a window are turned by mesh3d_PrepareLights into lists by type, in the space of the
// part at hand; the vertex lighting and the draw-time lights both read these lists. The lists, the
// material flags, the colour cache and the translucent context are shared by the whole file, so
// work on two parts cannot be interleaved. The culled draw calls turn down a mesh that
// mesh3d_PrepareMesh has not accepted.
int mesh3d_ShadowReceiver = 0;
// Nonzero leaves the packets to be built at the first draw instead of in mesh3d_PrepareMesh.
int mesh3d_NoPrebuild = 0;
// Nonzero makes mesh3d_DrawObjectLODs build the packets of the whole level chain; it still draws
// just the selected level.
int mesh3d_DrawAllLevels = 0;
Mesh* sky_SpecialMesh = nullptr;
int camera_TrackNumber = 0;
int mesh3d_RoadCounter = 0;
float mesh3d_PointRange = 0.0f;
Mesh3dStats mesh3d_Stats;

namespace
{
// Our marks in a mesh's flags word: checked and accepted, or refused.
constexpr uint32_t MESH_PREPARED = 0x40000000;
constexpr uint32_t MESH_REFUSED = 0x80000000;
// Facing terms at or below this count as turned away from the light.
constexpr float EPS = 1e-5f;
// Exponents picked by a light's spotPower; a higher one narrows the cone. A cosine of 0.9 gives
// about 0.73 at index 0 (power 3) but only 0.0002 at index 6 (power 81).
constexpr float SPOT_POWER[7] = {3, 6, 9, 18, 27, 54, 81};
// Texel extent of u by aspect class, paired with V_CLASS so that the longer side is 256: class 0
// is 256 by 32, class 3 is square and class 6 is 32 by 256.
constexpr float U_CLASS[7] = {256, 256, 256, 256, 128, 64, 32};
constexpr float V_CLASS[7] = {32, 64, 128, 256, 256, 256, 256};

// One array shared by nested windows: base up to base + count is the current one, and a new window
// opens right behind it, so an outer window's lights stay in place until it is restored. The
// pointers are borrowed, so a light must outlive its stay in the window.
struct Window
{
  Light* lights[MESH3D_WINDOW];
  uint32_t base, count;
  uint32_t nextWarning;
};

// The active lights of the part being lit, split by type so that each formula has its own loop.
// Emptied at the start of each mesh3d_PrepareLights; lights of a type beyond MESH3D_TYPE_LIST are
// left out, and total counts only those that were listed.
struct Lists
{
  Light* of[4][MESH3D_TYPE_LIST];
  int count[4];
  int total;
};

// worldSpace means that vertices are already in world coordinates, so lights are used
// untransformed. The material fields keep their values until the next mesh3d_SetMaterialFlags
// call.
struct Lighting
{
  int worldSpace;
  int flat, noDynamic, fullBright, shade;
  float gloss, strength, specularOn;
  float spotScale;
  // Starting value of the white channel, before any light adds to it.
  float colorW;
  float eye[3];
  int eyeReady;
};

// A vertex record carries its own slot and stamp into entries. Raising the stamp therefore forgets
// the cached colours at once, without touching a single vertex.
struct Cache
{
  // Rows of blue, green, red, white at 0-255. Null until mesh3d_Init has run, in which case
  // colours are worked out anew each time.
  float (*entries)[4];
  uint32_t fill;
  uint32_t stamp;
  uint32_t frame;
  uint32_t warnedFrame;
};

Window s_window;
Lists s_lists;
Lighting s_light;
Cache s_cache;
uint32_t s_secondColor;
Material s_fallback[2];
// A mesh of one part without groups; its sphere is moved to a lone point so that the point goes
// through the same light selection as a real mesh.
Mesh s_pointMesh;
MeshPart s_pointPart;
MeshGroup s_noGroups[1];
// Set while a group's packet is built: the point and spot lights whose colour is animated are
// left out of the packet's colours, since the back end adds them at every draw (a packet built
// during a flash would otherwise keep it for good).
bool s_buildingPacket = false;

// Light kind codes in flags bits 5-6.
constexpr uint8_t KIND_POINT = 0x20, KIND_DIRECTIONAL = 0x40, KIND_SPOT = 0x60;
constexpr uint8_t LIGHT_FULL = 0x02, LIGHT_NEGATIVE = 0x04, LIGHT_TWO_SIDED = 0x10;
constexpr int LIST_POINT = 0, LIST_DIRECTIONAL = 1, LIST_SPOT = 2, LIST_WHITE = 3;

uint32_t Frame()
{
  return gameloop_Clock.frameCounter;
}

float Dot3(const float* a, const float* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// World to model space through the world stack's top (its inverse).
void WorldToModel(float out[3], const float p[3], bool direction)
{
  const Xform* w = mstack_Depth > 0 ? mstack_WorldTop : nullptr;
  if (!w)
  {
    std::memcpy(out, p, 12);
    return;
  }
  // The matrices hold the images of the x, y and z axes one after another, three floats each. A
  // direction takes no translation, since that applies to positions alone.
  for (int i = 0; i < 3; ++i)
    out[i] = w->invMtx[i] * p[0] + w->invMtx[i + 3] * p[1] + w->invMtx[i + 6] * p[2] +
             (direction ? 0.0f : w->invTrans[i]);
}

// World to view space through the first entry of the view stack, not its top, so that no model
// transform pushed later is mixed in.
void Camera(float out[3], const float p[3])
{
  const Xform* v = mstack_Depth > 0 ? &mstack_View[0] : nullptr;
  if (!v)
  {
    std::memcpy(out, p, 12);
    return;
  }
  for (int i = 0; i < 3; ++i)
    out[i] = v->mtx[i] * p[0] + v->mtx[i + 3] * p[1] + v->mtx[i + 6] * p[2] + v->trans[i];
}

// The eye in the current model space.
void EyeInModel(float out[3])
{
  // The view transform takes the eye to the origin, so the translation of its inverse is the eye
  // in model space. With an empty stack the eye is taken to be the origin.
  const Xform* t = mstack_Depth > 0 ? mstack_ViewTop : nullptr;
  for (int i = 0; i < 3; ++i)
    out[i] = t ? t->invTrans[i] : 0.0f;
}

// Reads the scale from the length of the first axis image, so it assumes a uniform scale. A zero
// length gives 1 because mesh3d_PrepareLights divides by the result.
float ModelScale()
{
  const Xform* w = mstack_Depth > 0 ? mstack_WorldTop : nullptr;
  if (!w)
    return 1.0f;
  const float s = std::sqrt(w->mtx[0] * w->mtx[0] + w->mtx[1] * w->mtx[1] + w->mtx[2] * w->mtx[2]);
  return s > 0.0f ? s : 1.0f;
}

// ---- checks of a mesh's data ----

struct Span
{
  uintptr_t begin, end;
  bool Holds(uint32_t addr, uint64_t bytes) const
  {
    // Address 0 and addresses off a four-byte boundary fail at once. The size is then compared
    // with the room left, end - at, instead of being added to at, so a huge size cannot wrap
    // round.
    if (addr == 0 || (addr & 3) != 0)
      return false;
    const uintptr_t at = reinterpret_cast<uintptr_t>(ee::HostPtr<uint8_t>(addr));
    return at >= begin && at <= end && bytes <= end - at;
  }
};

// Copies the raw 32-bit word of a pointer field, so that the address can be tested before anything
// follows it.
uint32_t Addr(const void* p)
{
  uint32_t a;
  std::memcpy(&a, p, 4);
  return a;
}

template <typename T> uint32_t AddrOf(const Ptr32<T>& p)
{
  return Addr(&p);
}

// Returns false so that Check can hand the result straight on. The mark keeps Drawable false until
// mesh3d_PrepareMesh is run on the mesh again.
bool Refuse(Mesh* m, const char* why)
{
  debug_Print(">>> Mesh refused: %s.\n", why);
  m->flags = (m->flags & ~MESH_PREPARED) | MESH_REFUSED;
  ++mesh3d_Stats.refused;
  return false;
}

// Walks the mesh's tables so that drawing can index them without further tests. The order matters:
// the extent of a table is checked before its entries are read, hence parts, then groups, then
// triangles.
bool Check(Mesh* m, const Span& data)
{
  // An empty table passes whatever its address. The byte count is a 64-bit product, so a large
  // count cannot overflow into a small size.
  auto table = [&](uint32_t addr, uint32_t count, uint32_t size)
  { return count == 0 || data.Holds(addr, uint64_t{count} * size); };
  if (!table(AddrOf(m->parts), m->partCount, sizeof(MeshPart)))
    return Refuse(m, "the parts leave the object");
  if (!table(AddrOf(m->materials), m->materialCount, sizeof(Material)) ||
      !table(AddrOf(m->positions), m->positionCount, sizeof(PositionRecord)) ||
      !table(AddrOf(m->coords), m->coordCount, 8) ||
      !table(AddrOf(m->vertices), m->vertexCount, sizeof(VertexRecord)) ||
      !table(AddrOf(m->normals), m->normalCount, 12) ||
      !table(AddrOf(m->lights), m->lightCount, MESH_LIGHT_DEF_BYTES))
    return Refuse(m, "a table leaves the object");
  if (m->bounds.cornerCount > 8)
    return Refuse(m, "more than eight bound corners");
  // The index counts whole normals of three floats, since the builders read from normals[3 *
  // normal].
  for (uint32_t v = 0; v < m->vertexCount; ++v)
    if (m->vertices[v].normal >= m->normalCount)
      return Refuse(m, "a normal index outside its table");
  for (uint32_t p = 0; p < m->partCount; ++p)
  {
    MeshPart& part = m->parts[p];
    if (part.bounds.cornerCount > 8)
      return Refuse(m, "more than eight bound corners");
    if (!table(AddrOf(part.groups), part.groupCount, sizeof(MeshGroup)))
      return Refuse(m, "a part's groups leave the object");
    for (uint32_t g = 0; g < part.groupCount; ++g)
    {
      MeshGroup& group = part.groups[g];
      if (!table(AddrOf(group.triangles), group.triangleCount, sizeof(MeshTriangle)))
        return Refuse(m, "a group's triangles leave the object");
      if (!data.Holds(AddrOf(group.material), sizeof(Material)))
        return Refuse(m, "a group's material leaves the object");
      const Material& mat = *group.material;
      // A material without a texture is allowed; one that has a texture must name a known entry,
      // because its name, sides and aspect are read later.
      if (mat.texture && !tex_IsEntry(mat.texture.get()))
        return Refuse(m, "a material names no texture entry");
      if (uint64_t{mat.firstCoord} + mat.coordCount > m->coordCount)
        return Refuse(m, "a material's coordinates lie outside the mesh's");
      // The three indices of a corner are position, vertex and texture coordinate. The last is
      // free when the mesh has no coordinates, as TexCoord then gives 0, 0 without reading.
      for (uint32_t t = 0; t < group.triangleCount; ++t)
        for (const auto& c : group.triangles[t].corner)
          if (c[0] >= m->positionCount || c[1] >= m->vertexCount ||
              (m->coordCount != 0 && c[2] >= m->coordCount))
            return Refuse(m, "a triangle's index lies outside its table");
    }
  }
  uint32_t collision = 0;
  std::memcpy(&collision, reinterpret_cast<const uint8_t*>(m) + MESH_COLLISION, 4);
  if (collision != 0)
  {
    if (!data.Holds(collision, sizeof(MeshCollision)))
      return Refuse(m, "the collision data leave the object");
    const auto& c = *ee::HostPtr<MeshCollision>(collision);
    if (!table(AddrOf(c.vertices), c.vertexCount, 12) ||
        !table(AddrOf(c.polygons), c.polygonCount, sizeof(CollPolygon)))
      return Refuse(m, "a collision table leaves the object");
    if (c.polygonCount != 0 &&
        worldcoll_CheckPolygons(c.polygons.get(), c.polygonCount, c.vertexCount) != nullptr)
      return Refuse(m, "a collision polygon's vertex index lies outside its table");
  }
  // A link to an address outside this object passes unexamined; one that starts inside must have
  // room for a whole Mesh.
  const uint32_t next = AddrOf(m->nextLod);
  if (next != 0 && data.Holds(next, 1) && !data.Holds(next, sizeof(Mesh)))
    return Refuse(m, "a level link runs off the object");
  return true;
}

// Accepts null, so that walks along nextLod can pass an empty link and stop on the answer.
bool Drawable(const Mesh* m)
{
  return m && (m->flags & MESH_PREPARED) && !(m->flags & MESH_REFUSED);
}

// ---- lighting ----

void Accumulate(float* acc, const float* colour, float k, bool negative)
{
  const float s = negative ? -k : k;
  for (int i = 0; i < 3; ++i)
    acc[i] += colour[i] * s;
}

float Power(float base, float e)
{
  return std::pow(base, e);
}

float GlossPower()
{
  const float g = s_light.gloss;
  return g < 0.3f ? 27.0f : g < 0.6f ? 60.0f : g < 0.8f ? 80.0f : 100.0f;
}

const float* Eye(const float* p, float* scratch)
{
  float e[3];
  EyeInModel(e);
  for (int i = 0; i < 3; ++i)
    scratch[i] = e[i] - p[i];
  return scratch;
}

// Mirrors the light direction about the normal, r = 2 (n.l) n - l, and raises its cosine with the
// eye direction to the gloss power. It expects n and l at unit length and nl as their dot product.
float Specular(const float* n, const float* l, float nl, const float* p, float lenD)
{
  float e[3];
  Eye(p, e);
  const float el = std::sqrt(Dot3(e, e));
  // A point exactly at the eye has no eye direction; this also avoids the division by zero.
  if (!(el > 0.0f))
    return 0.0f;
  float r[3];
  for (int i = 0; i < 3; ++i)
    r[i] = 2.0f * nl * n[i] - l[i];
  float s = Dot3(r, e) / el;
  // Point and spot lights pass their distance, which lowers the value before the power is taken;
  // directional lights pass 0 and skip this.
  if (lenD > 0.0f)
    s /= lenD;
  if (s <= EPS)
    return 0.0f;
  return Power(s, GlossPower()) * s_light.strength;
}

// Steps 4 and 5 of a vertex's lighting: the dynamic lists; acc is blue, green, red, white.
void DynamicLights(float* acc, const float* p, const float* n, bool pointOnly)
{
  if (s_lists.total == 0 || s_light.noDynamic)
    return;
  const bool plain = s_light.flat != 0;
  for (int k = 0; k < s_lists.count[LIST_POINT]; ++k)
  {
    const Light* l = s_lists.of[LIST_POINT][k];
    if (s_buildingPacket && l->colorMode != 1)
      continue;
    float d[3] = {l->objPos[0] - p[0], l->objPos[1] - p[1], l->objPos[2] - p[2]};
    const float d2 = Dot3(d, d);
    // Comparing squares leaves the square root to the lights that do reach the point.
    if (d2 > l->objRange2)
      continue;
    // The factor is 1 at the light and falls with the squared distance. With a range of 10, range1
    // = 1 and a distance of 5 it is 0.01 * (100 - 25) = 0.75.
    const float atten = l->objInvRange2 * (l->objRange2 - l->range1 * d2);
    float term = atten;
    float a = 0.0f, len = 0.0f;
    if (!pointOnly)
    {
      // d is not yet of unit length, so a is the cosine times the distance; it is divided by len
      // further down.
      a = Dot3(n, d);
      if (l->optTwoSided)
        a = std::fabs(a);
      else if (a <= EPS)
        continue;
      len = std::sqrt(d2);
      // Full lights and flat materials keep the plain attenuation without the angle. Two-sided
      // lights never get here with an angle term either, as mesh3d_PrepareLights marks them full
      // too.
      if (!(l->optFull || plain) && len > 0.0f)
        term = atten * a / len;
    }
    Accumulate(acc, l->scaledColor, term, l->optNegative);
    // Highlights go to the white channel alone, weighted by the light's mean colour, so they take
    // no tint from it.
    if (!pointOnly && s_light.specularOn != 0.0f && !l->optTwoSided && len > 0.0f)
    {
      const float nd[3] = {d[0] / len, d[1] / len, d[2] / len};
      const float s = Specular(n, nd, a / len, p, len) * atten;
      acc[3] += (l->optNegative ? -1.0f : 1.0f) * l->luminance * s;
    }
  }
  for (int k = 0; k < s_lists.count[LIST_DIRECTIONAL]; ++k)
  {
    const Light* l = s_lists.of[LIST_DIRECTIONAL][k];
    float term = 1.0f;
    float a = 0.0f;
    if (!pointOnly)
    {
      // objDir points toward the light, so a positive product means that the surface faces it.
      // There is no distance to weigh for these lights.
      a = Dot3(n, l->objDir);
      if (a <= EPS)
        continue;
      if (!(l->optFull || plain))
        term = a;
    }
    Accumulate(acc, l->scaledColor, term, l->optNegative);
    if (!pointOnly && s_light.specularOn != 0.0f)
      acc[3] += (l->optNegative ? -1.0f : 1.0f) * l->luminance * Specular(n, l->objDir, a, p, 0);
  }
  for (int k = 0; k < s_lists.count[LIST_SPOT]; ++k)
  {
    const Light* l = s_lists.of[LIST_SPOT][k];
    if (s_buildingPacket && l->colorMode != 1)
      continue;
    float d[3] = {l->objPos[0] - p[0], l->objPos[1] - p[1], l->objPos[2] - p[2]};
    const float d2 = Dot3(d, d);
    if (d2 > l->objRange2)
      continue;
    // With pointOnly the facing is set to 1, so that the next test depends on the cone alone.
    const float nd = pointOnly ? 1.0f : Dot3(n, d);
    const float ld = Dot3(l->objDir, d);
    if (nd <= EPS || ld <= EPS)
      continue;
    // ld above EPS means that d is not zero, so dividing by len below is well defined.
    const float len = std::sqrt(d2);
    const float c = Power(ld / len, SPOT_POWER[l->spotPower < 7 ? l->spotPower : 6]);
    const float atten = c * l->objInvRange2 * (l->objRange2 - l->range1 * d2);
    if (atten < EPS)
      continue;
    float term = atten;
    // The angle term is multiplied by spotScale, which mesh3d_Init sets to 5: a cosine of 0.2
    // already gives the full attenuation, and steeper angles go beyond it until the final clamp.
    if (!pointOnly && !(l->optFull || plain))
      term = atten * nd * s_light.spotScale / len;
    Accumulate(acc, l->scaledColor, term, l->optNegative);
    if (!pointOnly && s_light.specularOn != 0.0f)
    {
      const float u[3] = {d[0] / len, d[1] / len, d[2] / len};
      acc[3] +=
          (l->optNegative ? -1.0f : 1.0f) * l->luminance * Specular(n, u, nd / len, p, len) * atten;
    }
  }
  // Their strength is read from scaledColor[0] alone, and they give no highlight.
  for (int k = 0; k < s_lists.count[LIST_WHITE]; ++k)
  {
    const Light* l = s_lists.of[LIST_WHITE][k];
    float term = 1.0f;
    if (!pointOnly)
    {
      const float a = Dot3(n, l->objDir);
      if (a <= EPS)
        continue;
      if (!(l->optFull || plain))
        term = a;
    }
    acc[3] += (l->optNegative ? -1.0f : 1.0f) * l->scaledColor[0] * term;
  }
}

float Clamp01(float v)
{
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Lights a bare position, without baked weights or a colour word. The result is blue, green, red,
// white at 0-1, whereas mesh3d_LightVertex gives 0-255. Clamping waits until all lights are in, so
// a negative light can still take from a sum above 1.
void PointLight(const float pos[3], const float* normal, float out[4], bool pointOnly)
{
  float acc[4] = {mesh3d_AmbientProducts[0], mesh3d_AmbientProducts[1], mesh3d_AmbientProducts[2],
                  s_light.colorW};
  for (int i = 0; i < 3; ++i)
    acc[i] += mesh3d_ColorState2.ambient[i];
  DynamicLights(acc, pos, normal, pointOnly);
  for (int i = 0; i < 4; ++i)
    out[i] = Clamp01(acc[i]);
}

// ---- frame bookkeeping ----

void PartDrawn(MeshPart* part)
{
  const uint32_t f = Frame();
  // The first part drawn in a frame empties the cache; the new stamp disowns the slots that
  // vertices still carry from earlier frames.
  if (f != s_cache.frame)
  {
    s_cache.frame = f;
    s_cache.fill = 0;
    ++s_cache.stamp;
  }
  // A second draw of a part within a frame may have other lights or another place, so colours
  // cached so far must not be used again.
  if (part->drawnFrame == f)
    ++s_cache.stamp;
  part->drawnFrame = f;
}

// The colour of one vertex, through the frame's cache: blue, green, red, white at 0-255.
void VertexColour(Mesh* m, MeshPart* part, const MeshTriangle& tri, int corner, float out[4])
{
  const uint16_t* c = tri.corner[corner];
  PositionRecord* pos = &m->positions[c[0]];
  VertexRecord* v = &m->vertices[c[1]];
  // The stamp shows that the colour belongs to the current pass, and the bound on the slot keeps a
  // leftover number from reaching past the rows written. The key is the vertex record alone; the
  // position is not part of it.
  if (v->stamp == s_cache.stamp && v->slot < s_cache.fill && s_cache.entries)
  {
    std::memcpy(out, s_cache.entries[v->slot], 16);
    return;
  }
  if (s_light.fullBright)
    out[0] = out[1] = out[2] = out[3] = 255.0f;
  else
  {
    float lit[8];
    mesh3d_LightVertex(part, lit, pos, v, &m->normals[3u * v->normal]);
    // mesh3d_LightVertex puts red, green and blue at 3, 4 and 5 and white at 7; here they return
    // to the blue-first order of the cache.
    out[0] = lit[5], out[1] = lit[4], out[2] = lit[3], out[3] = lit[7];
  }
  ++mesh3d_Stats.verticesLit;
  if (!s_cache.entries || s_cache.fill >= MESH3D_CACHE_ENTRIES)
  {
    // The cache is bounded: the colour stands, uncached, with one warning a frame.
    ++mesh3d_Stats.cacheDropped;
    if (s_cache.warnedFrame != Frame())
      debug_Print("WARNING: mesh3d colour cache full; vertices lit again this frame.\n");
    s_cache.warnedFrame = Frame();
    return;
  }
  // Slots are 16 bits wide in the vertex record, so MESH3D_CACHE_ENTRIES must not exceed 65,536.
  v->slot = static_cast<uint16_t>(s_cache.fill);
  v->stamp = s_cache.stamp;
  std::memcpy(s_cache.entries[s_cache.fill++], out, 16);
}

// An untextured material's colour (the red fallback's too) would be Glide's constant colour,
// which does nothing here: it rides on the lit vertex colours instead.
void Tint(float col[4], const Material& mat)
{
  for (int i = 0; i < 3; ++i)
    col[i] *= mat.color[i];
}

uint8_t ColourByte(float c)
{
  // Squeezes 0-255 into 50-177: an unlit vertex still gets 50, and 255 gives 50 + 127 = 177.
  const int v = 50 + static_cast<int>(c) / 2;
  return static_cast<uint8_t>(v > 255 ? 255 : (v < 0 ? 0 : v));
}

// The normalised texture sides (the larger 256) and whether it is tall.
void Sides(const TmuTexture* t, float* su, float* sv, bool* tall)
{
  *su = *sv = 256.0f;
  *tall = false;
  if (!t || t->width == 0 || t->height == 0)
    return;
  // A 128 by 64 texture gives su = 256 and sv = 128; a 64 by 128 one gives su = 128 and sv = 256
  // and is tall; a square one keeps 256 for both.
  const float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
  if (w > h)
    *sv = 256.0f * h / w;
  else if (w < h)
  {
    *su = 256.0f * w / h;
    *tall = true;
  }
}

// Turns the texel coordinates left by mesh3d_PrepareMesh back into fractions of the texture. For a
// tall texture the axes change places and u changes sign: at 64 by 128, u = 64 and v = 128 give s
// = 0.5 and t = -0.5.
void TexCoord(const Mesh* m, const MeshTriangle& tri, int corner, const TmuTexture* tex, float* s,
              float* t)
{
  const uint16_t i = tri.corner[corner][2];
  if (!m->coords || i >= m->coordCount)
  {
    *s = *t = 0.0f;
    return;
  }
  const float u = m->coords[2u * i], v = m->coords[2u * i + 1];
  float su, sv;
  bool tall;
  Sides(tex, &su, &sv, &tall);
  if (tall)
    *s = v / 256.0f, *t = -u / su;
  else
    *s = u / su, *t = v / sv;
}

bool IsNamed(const TmuTexture* t, const char* name)
{
  if (!t)
    return false;
  // The twelve stored bytes need not end in a zero, so they are copied and one is added before the
  // comparison.
  char n[13];
  std::memcpy(n, t->name, 12);
  n[12] = '\0';
  return util_StrICmp(n, name) == 0;
}

// Asking has a side effect: each call for the named texture advances mesh3d_RoadCounter, and the
// groups left out are chosen by that count. The number and order of builds therefore decide which
// ones go missing.
bool SkippedGroup(const TmuTexture* tex)
{
  if (IsNamed(tex, "MFTRROADH90"))
  {
    const int c = ++mesh3d_RoadCounter;
    if (c == 9 || c == 18 || c == 19 || c == 20 || c == 22)
      return true;
  }
  return !tex && (camera_TrackNumber == 6 || camera_TrackNumber == 15);
}

// reuse: a packet of the group's to build again in its own memory (same size: the triangles
// have not changed, only where their corners are).
void BuildGroup(Mesh* m, MeshPart* part, MeshGroup& g, PacketRef* reuse = nullptr)
{
  const Material& mat = *g.material;
  TmuTexture* tex = mat.texture.get();
  xlucent_Context.colorSource = &mat;
  xlucent_Context.texture = tex;
  if (SkippedGroup(tex))
    return;
  const uint32_t n = g.triangleCount;
  // The work vertices are needed only until the packet exists; obsys_Release gives them back. An
  // empty group still asks for one triangle's worth, so that the request is never zero bytes.
  const ObjectMark mark = obsys_GetMark();
  auto* work = static_cast<StripVertex*>(obsys_AllocLow(36u * 3u * (n ? n : 1)));
  if (!work)
  {
    debug_Print(">>> mesh3d: no room to build a packet of %u triangles.\n", n);
    return;
  }
  const bool special = IsNamed(tex, "TWWWHTWAL10");
  const bool builtIn = tex != nullptr && tex == ps2draw_WhiteTexture;
  s_buildingPacket = true;
  for (uint32_t t = 0; t < n; ++t)
  {
    const MeshTriangle& tri = g.triangles[t];
    for (int k = 0; k < 3; ++k)
    {
      StripVertex& v = work[3 * t + static_cast<uint32_t>(k)];
      const uint16_t* c = tri.corner[k];
      const PositionRecord& p = m->positions[c[0]];
      const float* nrm = &m->normals[3u * m->vertices[c[1]].normal];
      v.x = p.x, v.y = p.y, v.z = p.z;
      v.nx = nrm[0], v.ny = nrm[1], v.nz = nrm[2];
      TexCoord(m, tri, k, tex, &v.s, &v.t);
      float col[4];
      VertexColour(m, part, tri, k, col);
      if (!tex)
        Tint(col, mat);
      // The lit colour comes blue first while the packet vertex is red first. Alpha is fixed here,
      // as the white channel is not put into the packet.
      v.r = ColourByte(col[2]), v.g = ColourByte(col[1]), v.b = ColourByte(col[0]), v.a = 127;
      if (special)
        v.r = 100, v.g = 100, v.b = 0, v.a = 127;
      else if (builtIn)
      {
        if (n == 12 && (t == 2 || t == 3))
          v.r = v.g = v.b = v.a = 128;
        else
          v.r = 50, v.g = 50, v.b = 128, v.a = 128;
      }
    }
  }
  s_buildingPacket = false;
  const int kind = (!tex || special) ? PS2MESH_UNTEXTURED : PS2MESH_LIST;
  // The allocation mode and buffer are shared settings of the packet builder, so both are saved
  // and put back. For a rebuild the buffer is the group's old packet, whose address is the
  // reference word without its part bit.
  const int mode = ps2mesh_AllocMode;
  void* const buffer = ps2mesh_Buffer;
  ps2mesh_AllocMode = 1;
  if (reuse)
    ps2mesh_Buffer = ee::HostPtr<void>(reuse->word & ~PS2MESH_PART_BIT);
  void* packet = ps2mesh_BuildStripPackets(3 * n, work, nullptr, kind);
  ps2mesh_AllocMode = mode;
  ps2mesh_Buffer = buffer;
  obsys_Release(mark);
  if (!packet)
    return;
  // The reference already points at this memory, so a rebuilt packet needs no new one.
  if (reuse)
  {
    ++mesh3d_Stats.packetsBuilt;
    return;
  }
  // Without a free reference packetRef stays 0: the group is not drawn, and the next draw of its
  // part tries to build it again.
  PacketRef* ref = pktref_Alloc();
  if (!ref)
    return;
  ref->part = ee::AddrOf(part);
  ref->word = ee::AddrOf(packet) | PS2MESH_PART_BIT;
  // The index is stored plus one so that 0 can mean no packet: reference 0 is kept as 1, and
  // readers take the one off again.
  g.packetRef = static_cast<uint16_t>(pktref_IndexOf(ref) + 1);
  ++mesh3d_Stats.packetsBuilt;
}

// Translucent and skipped groups keep packetRef 0, so a part holding one answers true at each
// draw; mesh3d_BuildPartPackets then passes over the translucent ones.
bool PartNeedsBuild(const MeshPart* part)
{
  for (uint32_t g = 0; g < part->groupCount; ++g)
    if (part->groups[g].packetRef == 0)
      return true;
  return false;
}

// The dynamic point and spot lights the microprogram adds at draw time (four at most).
void BackEndLights(bool noDynamic)
{
  Ps2Lighting& lit = ps2draw_Lighting;
  lit.count = 0;
  if (noDynamic)
    return;
  // Point lights take the places first, and spots get what is left of the four. Negative lights
  // are passed over.
  for (int list : {LIST_POINT, LIST_SPOT})
    for (int k = 0; k < s_lists.count[list] && lit.count < 4; ++k)
    {
      const Light* l = s_lists.of[list][k];
      if (l->optNegative)
        continue;
      Ps2Light& p = lit.lights[lit.count++];
      std::memcpy(p.pos, l->viewPos, 12);
      // Light colours are stored blue first; the reversed index writes them red first.
      for (int i = 0; i < 3; ++i)
        p.colour[i] = l->scaledColor[2 - i];
      const float r = l->viewRange;
      // The same three values as in DynamicLights' attenuation, but for view space: the squared
      // range, range1 and the inverse of the squared range, which is 0 for a light without range.
      p.falloff[0] = r * r;
      p.falloff[1] = l->range1;
      p.falloff[2] = r > 0.0f ? 1.0f / (r * r) : 0.0f;
    }
}

// A translucent group: each triangle lit, taken to view space and handed to the clipper,
// which queues it in the bins.
void QueueGroup(Mesh* m, MeshPart* part, MeshGroup& g, int mask)
{
  const Material& mat = *g.material;
  TmuTexture* tex = mat.texture.get();
  float su, sv;
  bool tall;
  Sides(tex, &su, &sv, &tall);
  // The clipper works from this shared context, so it is filled before the first triangle and
  // taken down after the last.
  TranslucentContext& c = xlucent_Context;
  c.queuing = 1;
  c.mode = mat.mode;
  c.colorSource = &mat;
  c.texture = tex;
  c.stateIndex = -1;
  c.recordFlags = 0;
  const Xform* top = mstack_Depth > 0 ? mstack_ViewTop : nullptr;
  for (uint32_t t = 0; t < g.triangleCount; ++t)
  {
    // When no vertices are left the rest of the group is dropped for this draw, while triangles
    // already handed over stay queued.
    ClipVertex* v = xlucent_AllocVertices(3);
    if (!v)
      break;
    const MeshTriangle& tri = g.triangles[t];
    ClipVertex* three[3];
    for (int k = 0; k < 3; ++k)
    {
      ClipVertex& x = v[k];
      std::memset(&x, 0, sizeof(x));
      const PositionRecord& p = m->positions[tri.corner[k][0]];
      const float pos[3] = {p.x, p.y, p.z};
      float* out = &x.x;
      for (int i = 0; i < 3; ++i)
        out[i] = top ? top->mtx[i] * pos[0] + top->mtx[i + 3] * pos[1] + top->mtx[i + 6] * pos[2] +
                           top->trans[i]
                     : pos[i];
      float s, tt;
      TexCoord(m, tri, k, tex, &s, &tt);
      x.screen.s0 = s * su, x.screen.t0 = tt * sv;
      float col[4];
      VertexColour(m, part, tri, k, col);
      if (!tex)
        Tint(col, mat);
      x.screen.r = col[2], x.screen.g = col[1], x.screen.b = col[0];
      // Opacity comes from the material alone; the lit white channel in col[3] is not used.
      x.screen.a = 255.0f * mat.color[3];
      x.s = x.screen.s0, x.t = x.screen.t0;
      three[k] = &x;
    }
    xlucent_ClipTriangle(three, mask);
  }
  c.queuing = 0;
  c.colorSource = nullptr;
  c.texture = nullptr;
  ps2draw_TranslucentFlag = 1;
}

// Draws one part in a fixed order: note the draw, prepare the lights, build what is missing, then
// send or queue each group. With rebuild, opaque packets are first made again in place, for parts
// whose corners have moved; with fx, each group's material flags are applied as its turn comes.
int DrawPart(Mesh* m, MeshPart* part, int mask, bool fx, bool rebuild = false)
{
  // Must come before any lighting, since it decides whether cached vertex colours may still be
  // used.
  PartDrawn(part);
  // Set ahead of mesh3d_PrepareLights, which chooses by it whether lights are used as they stand
  // or taken into model space.
  s_light.worldSpace = (m->flags & MESH_WORLD_LIGHTS) != 0;
  s_light.eyeReady = 0;
  mesh3d_PrepareLights(m, part);
  for (uint32_t g = 0; rebuild && g < part->groupCount; ++g)
  {
    MeshGroup& group = part->groups[g];
    PacketRef* ref = group.packetRef ? pktref_At(group.packetRef - 1u) : nullptr;
    // Only a group that already has a packet can be built over; the others are left to the build
    // step below.
    if (ref && ref->word != 0 && !(group.material->mode & MAT_TRANSLUCENT))
      BuildGroup(m, part, group, ref);
  }
  if (PartNeedsBuild(part))
    mesh3d_BuildPartPackets(m, part);
  const int savedBias = gfx_GetDepthBias();
  // A part needs at most two contexts, one with the draw-time lights and one without. Each is made
  // when the first group asks for it and then shared by the later groups of its kind.
  DrawContext* lit = nullptr;
  DrawContext* unlit = nullptr;
  // A receiver's part takes the shadows near it onto its triangles.
  const bool shadows = mesh3d_ShadowReceiver != 0;
  if (shadows)
  {
    shadow_ClearCollected();
    shadow_CollectForItem(part);
  }
  for (uint32_t gi = 0; gi < part->groupCount; ++gi)
  {
    MeshGroup& g = part->groups[gi];
    const Material& mat = *g.material;
    if (shadows && shadow_CollectedShadows() > 0)
      for (uint32_t t = 0; t < g.triangleCount; ++t)
        shadow_CollectTriangles(&g.triangles[t], m->positions.get());
    // Takes effect on the translucent groups, which are lit right here, and on the choice of
    // context; opaque groups keep the colours baked into their packets earlier.
    if (fx)
      mesh3d_SetMaterialFlags(mat.mode, mat.gloss, mat.specular);
    ++mesh3d_Stats.groupsDrawn;
    if (mat.mode & MAT_TRANSLUCENT)
    {
      QueueGroup(m, part, g, mask);
      continue;
    }
    const PacketRef* ref = g.packetRef ? pktref_At(g.packetRef - 1u) : nullptr;
    if (!ref || ref->word == 0)
      continue;
    const bool noDynamic = (mat.mode & MAT_NO_DYNAMIC) != 0 || s_light.noDynamic;
    DrawContext*& context = noDynamic ? unlit : lit;
    if (!context)
    {
      // The lights are filled in before the context is made and emptied straight after, so that
      // they do not carry over into contexts made later.
      BackEndLights(noDynamic);
      ps2draw_NewContext();
      context = ps2draw_CurrentContext();
      ps2draw_Lighting.count = 0;
    }
    TmuTexture* tex = mat.texture.get();
    // Textured groups are batched by texture. Groups that BuildGroup made as untextured packets,
    // including those with this texture name, are sent directly.
    if (tex && !IsNamed(tex, "TWWWHTWAL10"))
      ps2draw_BatchAdd(context, tex, ref->word, 1);
    else
      ps2draw_DrawPacket(ref->word, context);
  }
  if (shadows)
    shadow_DrawTriangles();
  if (fx)
    gfx_SetDepthBias(savedBias);
  ++mesh3d_Stats.partsDrawn;
  return mask;
}

// Returns -1 for a mesh that is not drawable or lies out of view, otherwise the mask of planes
// that still cut it. Parts are tested with that reduced mask, so a plane the whole mesh lies
// inside is not tried again; a single part is drawn without a test of its own.
int DrawCulled(Mesh* m, int mask, bool fx)
{
  if (!Drawable(m))
    return -1;
  const int whole = mesh3d_GetClipMask(&m->bounds, mask);
  if (whole == -1)
  {
    ++mesh3d_Stats.culled;
    return -1;
  }
  ++mesh3d_Stats.meshesDrawn;
  if (m->partCount == 1)
  {
    DrawPart(m, &m->parts[0], whole, fx);
    return whole;
  }
  for (uint32_t p = 0; p < m->partCount; ++p)
  {
    MeshPart* part = &m->parts[p];
    const int own = mesh3d_GetClipMask(&part->bounds, whole);
    if (own == -1)
      continue;
    DrawPart(m, part, own, fx);
  }
  return whole;
}
} // namespace

// ---- start-up ----

int mesh3d_Init()
{
  auto* cache = level_Alloc(MESH3D_CACHE_BYTES);
  if (!cache)
    return 0;
  s_cache.entries = static_cast<float(*)[4]>(cache);
  s_cache.fill = 0;
  s_cache.stamp = 1;
  // One frame back, so that the first part drawn finds a new frame and starts the cache afresh.
  s_cache.frame = Frame() - 1;
  debug_Print("Allocated %i bytes for mesh3d caches.\n", static_cast<int>(MESH3D_CACHE_BYTES));
  mesh3d_Stats = {};
  mesh3d_ResetLightWindow();
  s_window.nextWarning = 0;
  s_light.spotScale = 5.0f;
  mesh3d_SetColorW(0.0f);
  mesh3d_SetColor(1, 1, 1, 1);
  mesh3d_SetColor2(0, 0, 0, 1);
  mesh3d_SetAlpha(1.0f);
  mesh3d_SetSecondColor(1, 1, 1, 1);
  s_pointMesh = Mesh{};
  s_pointPart = MeshPart{};
  s_pointMesh.partCount = 1;
  s_pointMesh.parts = &s_pointPart;
  s_pointMesh.bounds.radius = 1.0f;
  s_pointPart.bounds.radius = 1.0f;
  s_pointPart.groups = s_noGroups;
  // Used for textured materials without coordinates. The colour is blue first, so 0, 1, 1 is
  // yellow, at full opacity.
  for (int i = 0; i < 2; ++i)
  {
    s_fallback[i] = Material{};
    s_fallback[i].mode = static_cast<uint16_t>(i == 0 ? 0 : 2);
    s_fallback[i].color[0] = 0.0f, s_fallback[i].color[1] = 1.0f;
    s_fallback[i].color[2] = 1.0f, s_fallback[i].color[3] = 1.0f;
  }
  xlucent_InitStates();
  return 1;
}

void mesh3d_ModuleReset()
{
  xlucent_ResetStates();
}

int mesh3d_PrepareMesh(void* object, const void* data, uint32_t bytes)
{
  auto* m = static_cast<Mesh*>(object);
  const auto begin = reinterpret_cast<uintptr_t>(data);
  const auto at = reinterpret_cast<uintptr_t>(object);
  // The tests build on each other: the mesh must start at or after the data, then not past its
  // end, and only then is the remaining room compared, so that no unsigned difference wraps.
  if (at < begin || at - begin > bytes || bytes - (at - begin) < sizeof(Mesh) || (at & 3) != 0)
  {
    debug_Print(">>> Mesh refused: the mesh runs off its object.\n");
    return 0;
  }
  // Clearing both marks lets the same mesh be prepared again after an earlier refusal.
  m->flags &= ~(MESH_PREPARED | MESH_REFUSED);
  if (!Check(m, Span{begin, begin + bytes}))
    return 0;
  for (uint32_t p = 0; p < m->partCount; ++p)
  {
    MeshPart& part = m->parts[p];
    for (uint32_t gi = 0; gi < part.groupCount; ++gi)
    {
      MeshGroup& g = part.groups[gi];
      // No packet belongs to the group yet, whatever the loaded word held.
      g.packetRef = 0;
      Material& mat = *g.material;
      if (!(mat.mode & MAT_TEXTURED))
        continue;
      if (!mat.texture)
      {
        // No picture: shown opaque red.
        mat.mode &= static_cast<uint16_t>(~MAT_TEXTURED);
        mat.color[0] = 0.0f, mat.color[1] = 0.0f, mat.color[2] = 1.0f, mat.color[3] = 1.0f;
        continue;
      }
      if (!m->coords || mat.coordCount == 0)
      {
        // The fallbacks are shared between meshes, so nothing may be written through a group's
        // material once it points here.
        g.material = &s_fallback[(mat.mode & MAT_SECOND_FALLBACK) ? 1 : 0];
        continue;
      }
      // Groups can share a material, and the scaling below is done in place. Without this mark a u
      // of 0.5 would become 128 the first time and 32,768 the second.
      if (mat.mode & MAT_PREPARED)
        continue;
      mat.mode |= MAT_PREPARED;
      const int cls = mat.texture->info.aspect;
      // An aspect class outside 0-6 is treated as 3, the square one.
      const int k = cls >= 0 && cls <= 6 ? cls : 3;
      for (uint32_t c = mat.firstCoord; c < mat.firstCoord + mat.coordCount; ++c)
      {
        float& u = m->coords[2 * c];
        float& v = m->coords[2 * c + 1];
        // The wrap tests need the coordinates as fractions, so they come before the scaling to
        // texels.
        if (u < 0.0f || u > 1.0f)
          mat.mode |= MAT_S_WRAPS;
        if (v < 0.0f || v > 1.0f)
          mat.mode |= MAT_T_WRAPS;
        u *= U_CLASS[k];
        v *= V_CLASS[k];
      }
    }
  }
  // Set before the packets are built, because mesh3d_BuildMeshPackets turns down a mesh without
  // it.
  m->flags |= MESH_PREPARED;
  if (!mesh3d_NoPrebuild)
    mesh3d_BuildMeshPackets(m, 0, nullptr);
  return 1;
}

int mesh3d_IsPrepared(const Mesh* mesh)
{
  return Drawable(mesh) ? 1 : 0;
}

int mesh3d_IsRefused(const Mesh* mesh)
{
  return mesh && (mesh->flags & MESH_REFUSED) ? 1 : 0;
}

// ---- drawing ----

int mesh3d_GetClipMask(const MeshBounds* b, int mask)
{
  // An empty mask means that an enclosing bound already lies inside all four planes, so there is
  // nothing left to test.
  if (mask == 0)
    return 0;
  const Xform* t = mstack_Depth > 0 ? mstack_ViewTop : nullptr;
  float eye[3];
  EyeInModel(eye);
  float normals[4][3];
  float lengths[4];
  for (int plane = 0; plane < 4; ++plane)
  {
    if (!(mask & (1 << plane)))
      continue;
    // Multiplying by the transposed matrix brings the view-space normal into model space, where
    // the bounds are, so the bounds themselves need no transform.
    const float* n = gfx_Projection.cullNormals[plane];
    float* o = normals[plane];
    for (int j = 0; j < 3; ++j)
      o[j] = t ? n[0] * t->mtx[3 * j] + n[1] * t->mtx[3 * j + 1] + n[2] * t->mtx[3 * j + 2] : n[j];
    lengths[plane] = std::sqrt(Dot3(o, o));
    float d[3] = {eye[0] - b->centre[0], eye[1] - b->centre[1], eye[2] - b->centre[2]};
    const float dist = Dot3(d, o);
    // A scaled matrix leaves the normal longer than one, so the radius is stretched by the same
    // length. With radius 2 and length 3, r is 6: a dist of 7 is wholly outside, -7 wholly inside,
    // and anything from -6 to 6 keeps the plane.
    const float r = b->radius * lengths[plane];
    if (dist > r)
      return -1;
    if (dist < -r)
      mask &= ~(1 << plane);
  }
  mask &= 15;
  // Without corners the sphere's answer stands.
  if (mask == 0 || b->cornerCount == 0)
    return mask;
  const uint32_t corners = b->cornerCount > 8 ? 8 : b->cornerCount;
  // The corners refine the sphere's answer: all of them outside one plane culls the bound, none
  // outside drops the plane, and some outside keeps it for clipping.
  int keep = 0;
  for (int plane = 0; plane < 4; ++plane)
  {
    if (!(mask & (1 << plane)))
      continue;
    uint32_t outside = 0;
    for (uint32_t c = 0; c < corners; ++c)
    {
      float d[3] = {eye[0] - b->corners[c][0], eye[1] - b->corners[c][1],
                    eye[2] - b->corners[c][2]};
      if (Dot3(d, normals[plane]) > 0.0f)
        ++outside;
    }
    if (outside == corners)
      return -1;
    if (outside)
      keep |= 1 << plane;
  }
  return keep;
}

// Moves down the chain while the eye is farther from the model's origin than the level's limit,
// both as squares in model space. With lodDistance2 = 100, an eye at distance 10 stays on the
// level and one at 11 moves on. The step limit ends a chain that runs in a circle.
Mesh* mesh3d_SelectLOD(Mesh* m, uint32_t* level)
{
  float eye[3];
  EyeInModel(eye);
  const float d2 = Dot3(eye, eye);
  uint32_t steps = 0;
  while (steps < MESH3D_LOD_LINKS && Drawable(m->nextLod.get()) && m->lodDistance2 < d2)
  {
    m = m->nextLod.get();
    ++steps;
  }
  if (level)
    *level = steps;
  return m;
}

int mesh3d_DrawObjectLODs(Mesh* mesh, int mask, void* extra, int receivesShadows)
{
  if (!Drawable(mesh))
    return -1;
  // In a build pass the packets of all levels are made and nothing is drawn; the mask comes back
  // unchanged, as for a visible object.
  if (camera_BuildPass || mesh3d_DrawAllLevels)
  {
    mesh3d_BuildAllLODs(mesh);
    if (camera_BuildPass)
      return mask;
  }
  Mesh* level = mesh3d_SelectLOD(mesh, nullptr);
  // DrawPart reads this shared flag, so it is set for this one draw and cleared again before any
  // other mesh is drawn.
  mesh3d_ShadowReceiver = receivesShadows;
  const int r = mesh3d_DrawMeshCulled(level, mask, extra);
  mesh3d_ShadowReceiver = 0;
  return r;
}

int mesh3d_DrawMeshCulled(Mesh* m, int mask, void*)
{
  return DrawCulled(m, mask, false);
}

int mesh3d_DrawMeshCulledFx(Mesh* m, int mask, void*)
{
  return DrawCulled(m, mask, true);
}

// Builds only what is missing, as groups with a packet are passed over. It does not prepare
// lights: outside a draw the colours are baked with the lists as the last preparation left them.
int mesh3d_BuildMeshPackets(Mesh* m, int a, void*)
{
  if (!Drawable(m))
    return a;
  for (uint32_t p = 0; p < m->partCount; ++p)
    mesh3d_BuildPartPackets(m, &m->parts[p]);
  return a;
}

// Stops at the first level that is not drawable, and after MESH3D_LOD_LINKS links, so a circular
// chain comes to an end.
void mesh3d_BuildAllLODs(Mesh* m)
{
  for (int links = 0; Drawable(m) && links <= MESH3D_LOD_LINKS; ++links, m = m->nextLod.get())
    mesh3d_BuildMeshPackets(m, 0, nullptr);
}

int mesh3d_DrawPartLit(Mesh* m, MeshPart* part, int mask, void*)
{
  return DrawPart(m, part, mask, false);
}

int mesh3d_DrawPartRebuilt(Mesh* m, MeshPart* part, int mask)
{
  return DrawPart(m, part, mask, false, true);
}

int mesh3d_DrawPartFx(Mesh* m, MeshPart* part, int mask, void*)
{
  return DrawPart(m, part, mask, true);
}

// Translucent groups are passed over because QueueGroup lights them at each draw and needs no
// packet.
void mesh3d_BuildPartPackets(Mesh* m, MeshPart* part)
{
  if (!Drawable(m))
    return;
  for (uint32_t g = 0; g < part->groupCount; ++g)
    if (part->groups[g].packetRef == 0 && !(part->groups[g].material->mode & MAT_TRANSLUCENT))
      BuildGroup(m, part, part->groups[g]);
}

// Only makes sure that the part's packets exist; the drawing itself is done by
// mesh3d_DrawSectorMeshCulled.
int mesh3d_DrawSectorMesh(Mesh* m, MeshPart* part)
{
  mesh3d_ShadowReceiver = m == sky_SpecialMesh ? 1 : 0;
  mesh3d_BuildPartPackets(m, part);
  mesh3d_ShadowReceiver = 0;
  return 0;
}

// Unlike DrawCulled, it returns 0 after drawing, not the clip mask; -1 still means that nothing
// was drawn.
int mesh3d_DrawSectorMeshCulled(Mesh* m, MeshPart* part, int mask, void* extra)
{
  if (!Drawable(m))
    return -1;
  const int own = mesh3d_GetClipMask(&part->bounds, mask);
  if (own == -1)
    return -1;
  mesh3d_ShadowReceiver = m == sky_SpecialMesh ? 1 : 0;
  mesh3d_DrawPartLit(m, part, own, extra);
  mesh3d_ShadowReceiver = 0;
  return 0;
}

void mesh3d_SetColorW(float w)
{
  s_light.colorW = w;
}

float mesh3d_GetColorW()
{
  return s_light.colorW;
}

uint32_t mesh3d_CacheStamp()
{
  return s_cache.stamp;
}

void mesh3d_SetSecondColor(float r, float g, float b, float a)
{
  auto byte = [a](float c)
  { return static_cast<uint32_t>(static_cast<int>(255.0f * a * c)) & 0xFF; };
  s_secondColor = byte(r) << 16 | byte(g) << 8 | byte(b);
}

// ---- the light window ----

int mesh3d_AddLight(Light* l)
{
  // A light already in the window counts as added; a second entry would light everything twice.
  for (uint32_t i = 0; i < s_window.count; ++i)
    if (s_window.lights[s_window.base + i] == l)
      return 1;
  uint8_t kind;
  switch (l->type)
  {
  case LIGHT_POINT:
    kind = KIND_POINT;
    break;
  case LIGHT_DIRECTIONAL:
  case LIGHT_WHITE:
    kind = KIND_DIRECTIONAL;
    break;
  case LIGHT_SPOT:
    kind = KIND_SPOT;
    break;
  default:
    debug_Print("mesh3d_AddLight: Invalid light type %d at (%d, %d, %d)\n", l->type,
                static_cast<int>(l->position[0]), static_cast<int>(l->position[1]),
                static_cast<int>(l->position[2]));
    // An unknown type is reported but still answers 1, so that 0 means only that the window is
    // full.
    return 1;
  }
  // The outer windows take up the front of the same array, so base + count has to stay inside it
  // as well.
  if (s_window.count < MESH3D_WINDOW && s_window.base + s_window.count < MESH3D_WINDOW)
  {
    s_window.lights[s_window.base + s_window.count++] = l;
    // The kind bits let one test serve two types: 0x20 is set for lights with a position and 0x40
    // for those with a direction, and a spot has both.
    l->flags = static_cast<uint8_t>((l->flags & ~LIGHT_KIND_MASK) | kind);
    return 1;
  }
  if (Frame() > s_window.nextWarning)
  {
    debug_Print("WARNING: More than %d dynamic lights\nlighting an object.\n", MESH3D_WINDOW);
    s_window.nextWarning = Frame() + 30;
  }
  return 0;
}

// Packs base into the upper 16 bits and count into the lower: base 3 with two lights gives
// 0x30002, which mesh3d_SetLightWindow takes apart again.
uint32_t mesh3d_GetLightWindow()
{
  return s_window.base << 16 | s_window.count;
}

void mesh3d_SetLightWindow(uint32_t w)
{
  s_window.base = w >> 16;
  s_window.count = w & 0xFFFF;
  // A window word from elsewhere never reaches past the array.
  if (s_window.base > MESH3D_WINDOW)
    s_window.base = MESH3D_WINDOW;
  if (s_window.base + s_window.count > MESH3D_WINDOW)
    s_window.count = MESH3D_WINDOW - s_window.base;
}

// Opens an empty window behind the current one. To return to the outer window, fetch its word with
// mesh3d_GetLightWindow before calling this.
void mesh3d_NewLightWindow()
{
  s_window.base += s_window.count;
  s_window.count = 0;
}

void mesh3d_ResetLightWindow()
{
  s_window.base = 0;
  s_window.count = 0;
}

// Clears LIGHT_ACTIVE on point and spot lights whose sphere misses the bounds, given as centre and
// radius. It only takes lights away, so mesh3d_PrepareLights must have marked them active and set
// their view-space values first.
void mesh3d_LightReach(Mesh* mesh, const float bounds[4], int force)
{
  const bool world = s_light.worldSpace != 0;
  float centre[3];
  float radius = bounds[3];
  if (world)
    std::memcpy(centre, bounds, 12);
  else
  {
    // The sphere into view space through the current model-view matrix.
    const Xform* t = mstack_Depth > 0 ? mstack_ViewTop : nullptr;
    for (int i = 0; i < 3; ++i)
      centre[i] = t ? t->mtx[i] * bounds[0] + t->mtx[i + 3] * bounds[1] +
                          t->mtx[i + 6] * bounds[2] + t->trans[i]
                    : bounds[i];
    radius *=
        t ? std::sqrt(t->mtx[0] * t->mtx[0] + t->mtx[1] * t->mtx[1] + t->mtx[2] * t->mtx[2]) : 1.0f;
  }
  const uint32_t meshAddr = ee::AddrOf(mesh);
  for (uint32_t i = 0; i < s_window.count; ++i)
  {
    Light* l = s_window.lights[s_window.base + i];
    if (!(l->flags & LIGHT_ACTIVE) || !(l->flags & 0x20))
      continue;
    // The remembered key is the mesh alone, so a part's test would match the one just made for its
    // mesh; that is why parts are tested with force.
    if (!force && l->reachMesh == meshAddr && l->reachStamp == mstack_ViewChanges)
      continue;
    const float* p = world ? l->position : l->viewPos;
    const float r = world ? l->range0 : l->viewRange;
    float d[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
    // A light of range 5 and bounds of radius 2 are apart beyond a distance of 7, that is, a
    // squared distance above 49.
    const float reach = r + radius;
    if (Dot3(d, d) > reach * reach)
      l->flags &= static_cast<uint8_t>(~LIGHT_ACTIVE);
    l->reachMesh = meshAddr;
    l->reachStamp = mstack_ViewChanges;
  }
}

// Turns the window into s_lists for one part: enabled lights are made active, those out of reach,
// facing away or black are struck off again, and the rest are listed by type. The matrix stack and
// s_light.worldSpace must already be those of the part. Values are kept in the Light records under
// stamps, so many parts can share them.
void mesh3d_PrepareLights(Mesh* mesh, MeshPart* part)
{
  s_lists = Lists{};
  if (s_window.count == 0)
    return;
  int active = 0, positional = 0;
  for (uint32_t i = 0; i < s_window.count; ++i)
  {
    Light* l = s_window.lights[s_window.base + i];
    if (l->flags & LIGHT_ENABLED)
    {
      l->flags |= LIGHT_ACTIVE;
      ++active;
      if (l->flags & 0x20)
        ++positional;
    }
    else
      l->flags &= static_cast<uint8_t>(~LIGHT_ACTIVE);
  }
  if (!active)
    return;
  const float viewScale = mstack_Depth > 0 ? mstack_View[0].scale : 1.0f;
  for (uint32_t i = 0; i < s_window.count; ++i)
  {
    Light* l = s_window.lights[s_window.base + i];
    // The view-space position and range hold until mstack_ViewChanges moves on, so they are not
    // worked out again for each part.
    if ((l->flags & (LIGHT_ACTIVE | 0x20)) == (LIGHT_ACTIVE | 0x20) &&
        l->viewStamp[0] != mstack_ViewChanges)
    {
      Camera(l->viewPos, l->position);
      l->viewRange = l->range0 * (viewScale != 0.0f ? viewScale : 1.0f);
      l->viewStamp[0] = mstack_ViewChanges;
    }
  }
  if (positional && mesh)
  {
    if (!s_light.worldSpace)
    {
      const float sphere[4] = {mesh->bounds.centre[0], mesh->bounds.centre[1],
                               mesh->bounds.centre[2], mesh->bounds.radius};
      mesh3d_LightReach(mesh, sphere, 0);
    }
    // The mesh's own sphere serves a mesh of one part. World-space meshes are tested by part
    // alone, since the whole-mesh test above is skipped for them.
    if (part && (s_light.worldSpace || mesh->partCount >= 2))
    {
      const float sphere[4] = {part->bounds.centre[0], part->bounds.centre[1],
                               part->bounds.centre[2], part->bounds.radius};
      mesh3d_LightReach(mesh, sphere, 1);
    }
  }
  const float scale = ModelScale();
  const uint32_t frame = Frame();
  for (uint32_t i = 0; i < s_window.count; ++i)
  {
    Light* l = s_window.lights[s_window.base + i];
    if (!(l->flags & LIGHT_ACTIVE))
      continue;
    // The second stamp covers the model-space values, which go stale with any change of the stack.
    if (l->viewStamp[1] != mstack_StackChanges)
    {
      if (l->flags & 0x20)
      {
        if (s_light.worldSpace)
          std::memcpy(l->objPos, l->position, 12);
        else
          WorldToModel(l->objPos, l->position, false);
        // Model units shrink with the model's scale: a range of 10 under a scale of 2 reaches 5
        // units.
        l->objRange = s_light.worldSpace ? l->range0 : l->range0 / scale;
        l->objRange2 = l->objRange * l->objRange;
        l->objInvRange2 = l->objRange2 > 0.0f ? 1.0f / l->objRange2 : 0.0f;
      }
      if (l->flags & 0x40)
      {
        if (s_light.worldSpace)
          std::memcpy(l->objDir, l->direction, 12);
        else
        {
          WorldToModel(l->objDir, l->direction, true);
          // The inverse matrix carries the model's scale, so the direction has to be brought back
          // to unit length for the cosines.
          const float len = std::sqrt(Dot3(l->objDir, l->objDir));
          if (len > 0.0f)
            for (float& c : l->objDir)
              c /= len;
        }
      }
      l->viewStamp[1] = mstack_StackChanges;
    }
    if (l->type == LIGHT_SPOT && mesh)
    {
      const MeshBounds& b = part ? part->bounds : mesh->bounds;
      float d[3] = {b.centre[0] - l->objPos[0], b.centre[1] - l->objPos[1],
                    b.centre[2] - l->objPos[2]};
      // objDir points from the lit point back toward the light, so a positive product lies behind
      // the spot. Beyond the radius the whole sphere is behind it.
      bool behind = Dot3(d, l->objDir) > b.radius;
      if (!behind && b.cornerCount > 0)
      {
        // The sphere alone did not settle it: the bound counts as behind only if each of its
        // corners is, and the loop ends at the first one in front.
        behind = true;
        for (uint32_t c = 0; c < b.cornerCount && c < 8 && behind; ++c)
        {
          float e[3] = {b.corners[c][0] - l->objPos[0], b.corners[c][1] - l->objPos[1],
                        b.corners[c][2] - l->objPos[2]};
          behind = Dot3(e, l->objDir) >= 0.0f;
        }
      }
      if (behind)
      {
        l->flags &= static_cast<uint8_t>(~LIGHT_ACTIVE);
        continue;
      }
    }
    // Animated colours change with the frame, so they are fetched once a frame for each light; a
    // light in mode 1 keeps the scaledColor it came with.
    if (l->colorMode != 1 && l->frameStamp != frame)
    {
      light_GetScaledColor(l->scaledColor, l->colorMode, l->color, l->intensity);
      l->luminance = (l->scaledColor[0] + l->scaledColor[1] + l->scaledColor[2]) / 3.0f;
      l->frameStamp = frame;
    }
    // A light that is black at the moment, such as a flicker in its dark phase, would add nothing
    // and would only take a place in the lists.
    if (l->scaledColor[0] == 0.0f && l->scaledColor[1] == 0.0f && l->scaledColor[2] == 0.0f)
    {
      l->flags &= static_cast<uint8_t>(~LIGHT_ACTIVE);
      continue;
    }
    l->optFull = (l->flags & (LIGHT_FULL | LIGHT_TWO_SIDED)) ? 1 : 0;
    l->optNegative = (l->flags & LIGHT_NEGATIVE) ? 1 : 0;
    l->optTwoSided = (l->flags & LIGHT_TWO_SIDED) ? 1 : 0;
    const int list = l->type == LIGHT_WHITE         ? LIST_WHITE
                     : l->type == LIGHT_SPOT        ? LIST_SPOT
                     : l->type == LIGHT_DIRECTIONAL ? LIST_DIRECTIONAL
                                                    : LIST_POINT;
    if (s_lists.count[list] < MESH3D_TYPE_LIST)
    {
      s_lists.of[list][s_lists.count[list]++] = l;
      ++s_lists.total;
    }
  }
}

// Sums the ambient light, four baked sources, the position's colour word, the second ambient light
// and the dynamic lights, and clamps at the end. The order matters, because the colour word scales
// only what came before it. Red, green and blue go to out[3] to out[5] and white to out[7], at
// 0-255; the other elements are left untouched.
void mesh3d_LightVertex(MeshPart* part, float out[8], const PositionRecord* pos,
                        const VertexRecord* v, const float normal[3])
{
  float acc[4] = {mesh3d_AmbientProducts[0], mesh3d_AmbientProducts[1], mesh3d_AmbientProducts[2],
                  s_light.colorW};
  for (int i = 0; i < 4; ++i)
  {
    // Type 0 adds nothing, 1 takes the part's own baked colour, and 2 to 44 take the animated
    // colour of that number; a larger type would lie outside light_AnimColor and adds nothing.
    const uint32_t type = part ? part->bakedType[i] : 0;
    if (type == 0)
      continue;
    const float* c = type == 1                 ? part->bakedColor[i]
                     : type < LIGHT_ANIM_TYPES ? light_AnimColor[type]
                                               : nullptr;
    if (c)
      for (int k = 0; k < 3; ++k)
        acc[k] += c[k] * v->weight[i];
  }
  const uint32_t word = pos->colorWord;
  // The top bit picks the meaning of the word. When it is set there are three colour bytes, blue
  // lowest, and bit 24 chooses multiplying over adding: 0x81FF8040 multiplies blue by 64/255,
  // green by 128/255 and red by 1.
  if (word & 0x80000000u)
  {
    const float bytes[3] = {static_cast<float>(word & 0xFF) / 255.0f,
                            static_cast<float>((word >> 8) & 0xFF) / 255.0f,
                            static_cast<float>((word >> 16) & 0xFF) / 255.0f};
    const bool multiply = (word >> 24) & 1;
    for (int k = 0; k < 3; ++k)
      acc[k] = multiply ? acc[k] * bytes[k] : acc[k] + bytes[k];
  }
  else
  {
    float intensity;
    // Otherwise the word is a float intensity; the top bit is its sign, so it cannot be negative
    // here. Infinite and not-a-number values are ignored.
    std::memcpy(&intensity, &word, 4);
    if (intensity != 1.0f && std::isfinite(intensity))
      for (int k = 0; k < 3; ++k)
        acc[k] *= intensity;
  }
  for (int k = 0; k < 3; ++k)
    acc[k] += mesh3d_ColorState2.ambient[k];
  const float p[3] = {pos->x, pos->y, pos->z};
  DynamicLights(acc, p, normal, false);
  out[3] = 255.0f * Clamp01(acc[2]);
  out[4] = 255.0f * Clamp01(acc[1]);
  out[5] = 255.0f * Clamp01(acc[0]);
  out[7] = 255.0f * Clamp01(acc[3]);
}

namespace
{
// One point lit by the window as a mesh of its own at the light range; the lighting state is
// given back afterwards.
void LightOnePoint(const float pos[3], const float* normal, float out[4], int worldSpace, int flat,
                   bool pointOnly)
{
  // s_lists is not among the things given back: it holds the point's lights afterwards, so a part
  // has to be prepared again before it is lit.
  const int saved = s_light.worldSpace;
  const int savedFlat = s_light.flat;
  const float spec = s_light.specularOn;
  s_light.worldSpace = worldSpace;
  s_light.flat = flat;
  s_light.specularOn = 0.0f;
  // The light range serves as the sphere's radius, so lights up to that much beyond their own
  // range still pass the selection; DynamicLights then applies each light's real range.
  const float range = mesh3d_PointRange > 0.0f ? mesh3d_PointRange : 1.0f;
  std::memcpy(s_pointMesh.bounds.centre, pos, 12);
  std::memcpy(s_pointPart.bounds.centre, pos, 12);
  s_pointMesh.bounds.radius = s_pointPart.bounds.radius = range;
  mesh3d_PrepareLights(&s_pointMesh, &s_pointPart);
  PointLight(pos, normal, out, pointOnly);
  s_light.worldSpace = saved;
  s_light.flat = savedFlat;
  s_light.specularOn = spec;
}
} // namespace

void mesh3d_LightPoint(const float pos[3], float out[4])
{
  // Only fills the parameter: with pointOnly the normal is never read.
  static const float UP[3] = {0, 1, 0};
  LightOnePoint(pos, UP, out, 1, 1, true);
}

void mesh3d_LightPointNormal(const float pos[3], const float normal[3], float out[4],
                             int worldSpace)
{
  LightOnePoint(pos, normal, out, worldSpace, 0, false);
}

void mesh3d_LightPointUnitNormal(const float pos[3], const float normal[3], float out[4],
                                 int worldSpace)
{
  float n[3] = {normal[0], normal[1], normal[2]};
  const float len = std::sqrt(Dot3(n, n));
  // A zero normal is passed on as it is, which avoids the division by zero.
  if (len > 0.0f)
    for (float& c : n)
      c /= len;
  mesh3d_LightPointNormal(pos, n, out, worldSpace);
}

void mesh3d_SetSpotScale(float s)
{
  s_light.spotScale = s;
}

float mesh3d_GetSpotScale()
{
  return s_light.spotScale;
}

void mesh3d_SetMaterialFlags(uint16_t mode, float gloss, float strength)
{
  s_light.fullBright = (mode & MAT_FULL_BRIGHT) != 0;
  s_light.shade = (mode & MAT_SHADED) && (mode & MAT_TEXTURED);
  s_light.noDynamic = (mode & MAT_NO_DYNAMIC) != 0;
  s_light.flat = (mode & MAT_FLAT) != 0;
  s_light.gloss = gloss;
  s_light.strength = strength;
  // Zero as soon as either factor is zero, which switches the highlights off.
  s_light.specularOn = gloss * strength;
}

// Types 0 to 3 give the length of one list, and any other value, such as -1, gives the total.
int mesh3d_PreparedCount(int type)
{
  return type >= 0 && type < 4 ? s_lists.count[type] : s_lists.total;
}

// ---- what world objects call ----

void mesh3d_DrawLod(void* mesh, int mode, int, uint32_t)
{
  // The mode is passed on as the clip mask, and the object takes no shadows.
  mesh3d_DrawObjectLODs(static_cast<Mesh*>(mesh), mode, nullptr, 0);
}

namespace
{
// World lights (sector and object lights, terrain lights) lit through Light records made for
// the frame they are used in: a world light keeps its slot within a frame.
constexpr int FRAME_LIGHTS = 256;
// from is the key by which a world light finds its slot again. The address of its Light thus stays
// the same within a frame, and mesh3d_AddLight can recognise a light added twice.
struct FrameLight
{
  const WorldLight* from;
  uint32_t frame;
  Light light;
};
FrameLight s_frameLights[FRAME_LIGHTS];
int s_frameLightsUsed;
uint32_t s_frameLightsFrame;
uint32_t s_frameLightsWarned;

// Gives the Light made for w this frame, or null once all slots are taken. The first call in a new
// frame starts again at slot 0 and overwrites old records, so pointers to them must not be kept in
// a window from one frame to the next.
Light* FromWorldLight(const WorldLight* w)
{
  const uint32_t f = Frame();
  if (s_frameLightsFrame != f)
  {
    s_frameLightsFrame = f;
    s_frameLightsUsed = 0;
  }
  for (int i = 0; i < s_frameLightsUsed; ++i)
    if (s_frameLights[i].from == w)
      return &s_frameLights[i].light;
  if (s_frameLightsUsed >= FRAME_LIGHTS)
  {
    if (s_frameLightsWarned != f)
      debug_Print("WARNING: more than %d world lights this frame.\n", FRAME_LIGHTS);
    // Remembered so that a crowded frame prints the warning once, not for each further light.
    s_frameLightsWarned = f;
    return nullptr;
  }
  FrameLight& slot = s_frameLights[s_frameLightsUsed++];
  slot.from = w;
  slot.frame = f;
  Light* l = &slot.light;
  *l = Light{};
  const float* p = w->position;
  const float* d = w->direction;
  if (w->type == LIGHT_SPOT)
    light_InitSpot(l, p[0], p[1], p[2], d[0], d[1], d[2], w->range, 1.0f);
  else if (w->type == LIGHT_DIRECTIONAL || w->type == LIGHT_WHITE)
    light_InitDirectional(l, d[0], d[1], d[2]);
  else
    light_InitPoint(l, p[0], p[1], p[2], w->range, 1.0f);
  // Written after the set-up calls because a white light is set up as a directional one; types
  // beyond LIGHT_WHITE become point lights.
  l->type = w->type <= LIGHT_WHITE ? w->type : static_cast<uint8_t>(LIGHT_POINT);
  light_SetIntensityColor(l, w->intensity, w->colour[2], w->colour[1], w->colour[0]);
  // Sources 0 and 1 leave the colour mode from the set-up as it is; higher ones select an
  // animation.
  if (w->colourSource > 1)
    light_SetColorMode(l, w->colourSource);
  // The definition's flag bits 4, 8 and 32: no angle term, subtracting, two-sided.
  const uint32_t fl = w->flags;
  // Added to the flags already set, so those are kept: a definition with 36, that is 4 and 32,
  // adds 0x02 and 0x10.
  l->flags |= static_cast<uint8_t>(((fl & 4) ? LIGHT_FULL : 0) | ((fl & 8) ? LIGHT_NEGATIVE : 0) |
                                   ((fl & 32) ? LIGHT_TWO_SIDED : 0));
  return l;
}
} // namespace

void mesh3d_AddDynamicLight(void* light)
{
  // When the frame's slots have run out the light is left out of the window.
  if (Light* l = FromWorldLight(static_cast<const WorldLight*>(light)))
    mesh3d_AddLight(l);
}

void mesh3d_DrawLightSprites(void*) {}

void mesh3d_SetSurfacePlane(const float*, const float*, const uint32_t*) {}
