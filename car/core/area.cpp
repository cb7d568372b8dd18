// area.cpp -- visual areas, visibility masks and view fog.
#include "car/core/area.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "car/core/flow.h"
#include "car/core/mode.h"
#include "car/core/model.h"
#include "car/core/race.h"
#include "car/core/res.h"
#include "car/core/view.h"
#include "car/sim/colldata.h"

// Looks a named tree up in the sorted index, turns its nodes into 3D instances, and then answers
// questions about points by walking the top-level chain of g_areaTree. The index must be set
// before area_Build. Until a tree is built, the lighting, lookup and visibility queries return
// their defaults. Visibility goes from a point to a chain position, from there to a bit mask, and
// on to the hidden bit of the instances from g_areaFirstInstance up. Fog reads the fog level and
// track number and needs no tree. The walks follow links without range checks, so they rely on
// area_CheckIndex having passed.
uint32_t g_areaIndexCount = 0;
AreaIndexEntry* g_areaIndex = nullptr;
AreaNode* g_areaTree = nullptr;
int16_t g_areaFirstInstance = -1;
uint8_t g_hideAreaScenery = 0;
int8_t g_fogLevel = 0;

// A zero makes area_Mask answer all ones for that track and leaves area_UpdateVisibility nothing
// to switch. No count may exceed MAX_AREAS; the largest here is 122.
const uint8_t g_areaInstanceCount[AREA_TRACKS] = {117, 117, 117, 121, 103, 122, 0, 0, 0, 0,
                                                  14,  0,   0,   0,   0,   0,   0, 0, 25};

namespace
{
constexpr uint32_t INST_HIDDEN = 0x80000000u;
constexpr int MAX_AREAS = 128; // a 16-byte mask has 128 bits

struct FogRow
{
  float fogMin;
  int16_t fogMax, farZ;
};
// By fog level; the same for one to four players.
constexpr FogRow FOG_TABLE[4] = {
    {0, 0, 4000}, {-2000, 1400, 2300}, {-500, 1600, 1500}, {0, 2000, 600}};
// The entry with radius 0 ends the list; area_UpdateFog has no other stop.
const FogSpot TRACK0_SPOTS[] = {{1000, 1800, 1000, 500}, {0, 0, 0, 0}};

const uint32_t ALL_ONES[AREA_MASK_WORDS] = {~0u, ~0u, ~0u, ~0u};

// Our masks: from area a the scenery of the areas within 6 places along the chain is seen
// (and its own); every 29th area, a tunnel, sees nothing of the area scenery.
struct MaskTable
{
  uint32_t masks[AREA_TRACKS][MAX_AREAS][AREA_MASK_WORDS] = {};
  MaskTable()
  {
    for (int t = 0; t < AREA_TRACKS; t++)
    {
      const int n = g_areaInstanceCount[t];
      for (int a = 0; a < n; a++)
      {
        // Areas 28, 57, 86 and 115 keep the all-zero mask they were initialised with, so even
        // their own bit is clear.
        if (a % 29 == 28)
          continue;
        // The chain counts as a ring, so the second test catches neighbours across its ends. With
        // n = 117 and a = 2, the first test gives areas 0 to 8 and the second 113 to 116.
        for (int i = 0; i < n; i++)
          if (std::abs(i - a) <= 6 || std::abs(i - a) >= n - 6)
            masks[t][a][i / 32] |= 1u << (i % 32);
      }
    }
  }
};
const MaskTable& Masks()
{
  // Built on the first call and kept for the whole run, so the pointers area_Mask hands out stay
  // valid.
  static const MaskTable table;
  return table;
}

// The offset in d is written even when the answer is false. There is no test against boxMax.y: a
// point any height above the box still counts as inside.
bool InBox(const AreaNode& node, const Vec3& p, Vec3* d)
{
  const Vec3& o = node.transform.position;
  *d = {p.x - o.x, p.y - o.y, p.z - o.z};
  return node.boxMin.x <= d->x && d->x <= node.boxMax.x && node.boxMin.y <= d->y &&
         node.boxMin.z <= d->z && d->z <= node.boxMax.z;
}

// The trees come from the file: every walk is bounded by the node count.
struct TreeCheck
{
  const AreaNode* nodes;
  uint32_t count;
  std::vector<uint8_t> seen;
  // The first reason found; once set, it stops the loops at all depths of the recursion.
  const char* why = nullptr;

  void Chain(int16_t first, int depth)
  {
    for (int16_t i = first; i != -1 && !why;)
    {
      // The range test must come first, because the later tests use i as an array index. Only -1
      // ends a chain; any other negative link is refused.
      if (i < 0 || static_cast<uint32_t>(i) >= count)
        why = "a node link points outside the tree";
      else if (seen[i])
        why = "a node is reached twice (a cycle)";
      else if (depth > static_cast<int>(count))
        why = "the tree is deeper than its node count";
      else if (!std::memchr(nodes[i].name, 0, AREA_NAME_SIZE))
        why = "a node name runs past 16 bytes";
      if (why)
        return;
      // Marked before going down, so a child that links back to its ancestor is caught as a
      // repeat.
      seen[i] = 1;
      Chain(nodes[i].child, depth + 1);
      i = nodes[i].next;
    }
  }
};

// Node indices are relative to the tree's root.
void BuildNode(AreaNode* root, int16_t first, int16_t parent)
{
  // All siblings are created before any child. The masks address scenery as g_areaFirstInstance +
  // i, so children created in between would shift the bits of later areas.
  std::vector<std::pair<int16_t, int16_t>> chain; // node, its instance
  for (int16_t i = first; i != -1; i = root[i].next)
  {
    AreaNode* node = &root[i];
    int16_t instance = -1;
    // A nonzero result from tobj_Place means no instance is made here; the node's children then
    // hang on the parent passed in.
    if (!tobj_Place(node, parent, 0, 1, -1, 1, 0))
    {
      const int model = model_FindByName(node->name, 0, g_displaySetLimit - 1, 1);
      if (model < 0)
        std::printf(">>> area: no model %.16s: the node gets no instance\n", node->name);
      else if (g_gameMode & MODE_ATTRACT)
        instance = inst_CreateInViews(static_cast<uint16_t>(model), &node->transform, 1, parent,
                                      node->flags);
      else
        instance = inst_Create(static_cast<uint16_t>(model), &node->transform, parent, node->flags);
      // Set once per build, since area_Build puts it back to -1 first and the recursion shares it.
      if (instance >= 0 && g_areaFirstInstance < 0)
        g_areaFirstInstance = instance;
    }
    chain.emplace_back(i, instance);
  }
  // Children hang on their own node's instance; a node without one passes its parent on.
  for (const auto& [i, instance] : chain)
    if (root[i].child != -1)
      BuildNode(root, root[i].child, instance >= 0 ? instance : parent);
}
} // namespace

const uint32_t* area_Mask(int track, int area)
{
  if (track < 0 || track >= AREA_TRACKS || area < 0 || area >= g_areaInstanceCount[track])
    return ALL_ONES;
  return Masks().masks[track][area];
}

const char* area_CheckIndex(const uint8_t* base, uint32_t size, const uint8_t* whdr,
                            uint32_t whdrBytes)
{
  if (!whdr || whdrBytes < 4)
    return "no area index";
  uint32_t count;
  std::memcpy(&count, whdr, 4);
  // Dividing the space avoids the 32-bit overflow that count * 20 could have. A chunk of 44 bytes
  // has room for (44 - 4) / 20 = 2 entries.
  if (count > (whdrBytes - 4) / sizeof(AreaIndexEntry))
    return "the area index runs past its chunk";
  for (uint32_t e = 0; e < count; e++)
  {
    AreaIndexEntry entry;
    std::memcpy(&entry, whdr + 4 + e * sizeof entry, sizeof entry);
    if (!std::memchr(entry.name, 0, AREA_NAME_SIZE))
      return "an area name runs past 16 bytes";
    // Equal names are refused as well as descending ones. The binary search in area_Build needs
    // this order, under the same comparison.
    if (e > 0 && area_CompareNames(whdr + 4 + (e - 1) * sizeof entry, &entry) >= 0)
      return "the area index is not sorted by name";
    // The subtraction comes after entry.root >= size, so it cannot wrap. Passing also guarantees
    // at least one whole node, which the walk from index 0 needs.
    if (entry.root % 4 || entry.root >= size || size - entry.root < sizeof(AreaNode))
      return "an area tree's root lies outside the set";
    // The node array is taken to run from the root to the end of the set: 1040 bytes left allow 10
    // nodes, indices 0 to 9.
    TreeCheck check{reinterpret_cast<const AreaNode*>(base + entry.root),
                    (size - entry.root) / static_cast<uint32_t>(sizeof(AreaNode))};
    check.seen.assign(check.count, 0);
    check.Chain(0, 0);
    if (check.why)
      return check.why;
  }
  return nullptr;
}

void area_SetIndex(uint32_t count, AreaIndexEntry* entries)
{
  g_areaIndexCount = count;
  g_areaIndex = entries;
}

int area_CompareNames(const void* a, const void* b)
{
  return std::strncmp(static_cast<const AreaIndexEntry*>(a)->name,
                      static_cast<const AreaIndexEntry*>(b)->name, AREA_NAME_SIZE);
}

int16_t area_Build(const char* name, int16_t parent)
{
  g_areaFirstInstance = -1;
  AreaIndexEntry key{};
  // The key starts zeroed and at most 15 characters are copied, so it always ends in a zero; a
  // longer name is cut before the search.
  std::strncpy(key.name, name, AREA_NAME_SIZE - 1);
  const void* hit = g_areaIndex ? std::bsearch(&key, g_areaIndex, g_areaIndexCount,
                                               sizeof(AreaIndexEntry), area_CompareNames)
                                : nullptr;
  if (!hit)
  {
    std::printf(">>> area: no tree %s\n", name);
    // Dropping the old tree keeps later queries from answering for the previous track.
    g_areaTree = nullptr;
    return -1;
  }
  // The root field holds an address by now, no longer the offset that area_CheckIndex tested.
  g_areaTree = reinterpret_cast<AreaNode*>(
      static_cast<uintptr_t>(static_cast<const AreaIndexEntry*>(hit)->root));
  BuildNode(g_areaTree, 0, parent);
  coll_MapData();
  return g_areaFirstInstance;
}

// Forgets the index and tree without freeing them or removing the instances built from them.
void area_Reset()
{
  g_areaIndexCount = 0;
  g_areaIndex = nullptr;
  g_areaTree = nullptr;
  g_areaFirstInstance = -1;
}

// The result counts places along the chain, which is what the masks are indexed by, while
// nodeIndex receives the array index. Passing best below 0 starts a fresh search and leaves the
// incoming distance unread. On a tie the earlier area stays.
int area_FindBest(const AreaNode* node, const Vec3* point, int best, float* bestDistance,
                  int* nodeIndex, int counter)
{
  for (int16_t i = 0; i != -1; i = node[i].next, counter++)
  {
    Vec3 d;
    if (!InBox(node[i], *point, &d))
      continue;
    float measure = math_Length2D(d.x, d.z);
    // A point high in the box or above it pays for its height, so a lower-lying area loses to one
    // at the point's own level. With a box from 0 to 20, height 16 adds 16 and height 14 adds
    // nothing.
    if (d.y > 0.75f * node[i].boxMax.y)
      measure += d.y - node[i].boxMin.y;
    if (best < 0 || measure < *bestDistance)
    {
      best = counter;
      *bestDistance = measure;
      *nodeIndex = i;
    }
  }
  return best;
}

namespace
{
// Horizontal distance from p to the area's box (0 inside it).
float BoxDistance(const AreaNode& node, const Vec3& p)
{
  const Vec3& o = node.transform.position;
  // At most one side gives a positive value. For a box from -10 to 10 and a point at 15, the terms
  // are -25, 5 and 0, so dx is 5. Height plays no part.
  const float dx = std::max({node.boxMin.x - (p.x - o.x), (p.x - o.x) - node.boxMax.x, 0.0f});
  const float dz = std::max({node.boxMin.z - (p.z - o.z), (p.z - o.z) - node.boxMax.z, 0.0f});
  return math_Length2D(dx, dz);
}

// Never returns -1 when there is a tree, because the first node is always taken; area_LightAt uses
// the result as an index unchecked.
int NearestArea(const Vec3& p, float* distance)
{
  int best = -1;
  for (int16_t i = 0; i != -1; i = g_areaTree[i].next)
  {
    const float d = BoxDistance(g_areaTree[i], p);
    if (best < 0 || d < *distance)
    {
      best = i;
      *distance = d;
    }
  }
  return best;
}
} // namespace

void area_LightAt(const Vec3& centre, const Vec3 wheels[4], AreaLight* out)
{
  *out = {};
  if (!g_areaTree)
    return;
  float d = 0.0f;
  for (int w = 0; w < 4; ++w)
    out->groundLight[w] =
        static_cast<uint16_t>((g_areaTree[NearestArea(wheels[w], &d)].light[0] & 31) << 11);
  NearestArea(centre, &out->distance);
  // Stops at the first covering area. With light[2] at 12, a centre up to 12 feet outside the box
  // is still covered.
  for (int16_t i = 0; i != -1 && !out->covered; i = g_areaTree[i].next)
    out->covered = (g_areaTree[i].light[1] & 1) &&
                   BoxDistance(g_areaTree[i], centre) <= float(g_areaTree[i].light[2]);
}

int16_t area_FindAt(const Vec3* point)
{
  if (!g_areaTree)
    return -1;
  // Takes the first box in chain order, unlike area_FindBest, which weighs overlapping ones.
  for (int16_t i = 0; i != -1; i = g_areaTree[i].next)
  {
    Vec3 d;
    if (InBox(g_areaTree[i], *point, &d))
      return inst_FindByModelName(g_areaTree[i].name);
  }
  return -1;
}

// The hidden bits are shared by all views, so each call overwrites the result of the one before.
void area_UpdateVisibility(int, const Vec3* point, int showAll)
{
  if (!g_areaTree)
    return;
  float distance = 0.0f;
  int node = -1;
  const int a = area_FindBest(g_areaTree, point, -1, &distance, &node, 0);
  const uint32_t* mask = a < 0 ? ALL_ONES : area_Mask(g_trackIndex, a);
  const int count =
      g_trackIndex >= 0 && g_trackIndex < AREA_TRACKS ? g_areaInstanceCount[g_trackIndex] : 0;
  for (int i = 0; i < count; i++)
  {
    const int index = g_areaFirstInstance + i;
    // Also ends the loop at once when no instance was built, as the first index is then -1.
    if (index < 0 || index >= INST_MAX)
      break;
    // g_hideAreaScenery wins over showAll.
    const bool shown = ((mask[i / 32] >> (i % 32)) & 1 || showAll) && !g_hideAreaScenery;
    uint32_t& flags = g_instances[index].flags;
    flags = shown ? flags & ~INST_HIDDEN : flags | INST_HIDDEN;
  }
}

void area_UpdateFog(int view, const Vec3* point)
{
  if (view < 0 || view >= 4)
    return;
  // Masking keeps any level inside the four rows; -1 reads row 3.
  const FogRow& row = FOG_TABLE[g_fogLevel & 3];
  Viewport& v = g_viewports[view];
  // The plain row is written before the early returns, so a spot's effect does not linger after
  // the view leaves it.
  v.fogMin = static_cast<int16_t>(row.fogMin);
  v.fogMax = row.fogMax;
  v.farZ = static_cast<float>(row.farZ);
  if (g_trackIndex != 0 || g_fogLevel == 0)
    return;
  const FogSpot* found = nullptr;
  float best = 0.0f;
  for (const FogSpot* s = TRACK0_SPOTS; s->radius != 0.0f; s++)
  {
    const float d = math_Length2D(s->x - point->x, s->z - point->z);
    if (d < s->radius && d < v.farZ && (!found || d < best))
    {
      found = s;
      best = d;
    }
  }
  if (!found)
    return;
  // t runs from 0 at the spot's centre to 1 at its radius or at farZ, whichever is nearer, so the
  // fog meets the row's value without a jump. At level 1, 500 from the centre gives t = 0.5 and
  // fogMin 500 + 0.5 * (-2000 - 500) = -750.
  const float t = found->radius <= v.farZ ? best / found->radius : best / v.farZ;
  v.fogMin = static_cast<int16_t>(found->fogStart + t * (row.fogMin - found->fogStart));
  if (v.fogMax < v.fogMin)
    v.fogMax = v.fogMin;
}
