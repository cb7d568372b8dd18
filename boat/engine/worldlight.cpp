// worldlight.cpp -- the world-light pool and the terrain lights.
#include "boat/engine/worldlight.h"

#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/sector.h"

// Keeps two stocks of sector-filed lights. One block from the level heap feeds a free list;
// worldob.cpp draws on it for its objects' lights and gives them back on removal. Terrain lights
// come one by one from the same heap and bypass that list. Both kinds pass through
// worldlight_Attach, which makes the light the owner of its touch record, so code walking a
// sector's lights can cast that owner back to WorldLight.
void (*worldlight_CreateHook)(WorldLight*, void*, const LightTemplate*);

namespace
{
List s_free;
WorldLight* s_pool;
constexpr uint32_t TERRAIN_MAX = 256;
WorldLight* s_terrain[TERRAIN_MAX];
uint32_t s_terrainCount;

// Relinks the whole block as free without touching the heap, so no object may still hold a pooled
// light at this point. With a null pool the list is empty and worldlight_Alloc has nothing to
// give.
void FillPool()
{
  list_Init(&s_free, WORLDLIGHT_LINK_OFFSET);
  if (s_pool)
    list_AddBlock(&s_free, s_pool, sizeof(WorldLight), WORLDLIGHT_POOL);
}

} // namespace

int worldlight_InitPool()
{
  constexpr uint32_t bytes = WORLDLIGHT_POOL * sizeof(WorldLight);
  // Cleared before the heap check, so that a failed call leaves no pointer to an earlier block for
  // FillPool to hand out.
  s_pool = nullptr;
  s_terrainCount = 0;
  if (levelheap_BytesFree() < bytes)
  {
    std::printf("WARNING: no room in the level heap for the %u-byte World Light pool.\n", bytes);
    FillPool();
    return 0;
  }
  s_pool = static_cast<WorldLight*>(levelheap_Alloc(bytes, 1));
  std::printf("Allocated %i bytes for World Light pool.\n", static_cast<int>(bytes));
  FillPool();
  return 1;
}

void worldlight_ResetPool()
{
  FillPool();
  s_terrainCount = 0;
}

WorldLight* worldlight_Alloc()
{
  return static_cast<WorldLight*>(list_RemoveHead(&s_free));
}

// The light must already be off its owner's list, since both lists use the same link. It leaves
// its sectors first, so that none of them still refers to a free light.
void worldlight_Free(WorldLight* l)
{
  tws_Clear(&l->tws);
  list_AddTail(&s_free, l);
}

void worldlight_Attach(WorldLight* l, void* owner)
{
  l->owner = owner;
  tws_Init(&l->tws, l, TWS_LIGHT);
}

void worldlight_UpdateSectors(WorldLight* l)
{
  l->tws.x = l->light.position[0];
  l->tws.z = l->light.position[2];
  l->tws.radius = l->light.range;
  tws_Update(&l->tws);
}

int worldlight_InitHook()
{
  worldlight_CreateHook = nullptr;
  return 1;
}

void sector_CreateTerrainLights()
{
  s_terrainCount = 0;
  void* mesh = sector_TerrainMesh;
  if (!mesh || !sector_Track)
    return;
  const auto* m = static_cast<const Mesh3dObject*>(mesh);
  const uint32_t count = m->templateCount;
  if (!count)
    return;
  // The templates must lie inside the track's entry, like everything else it points at.
  const auto* header = reinterpret_cast<const LoadedObjectHeader*>(sector_Track) - 1;
  const uint32_t base = console::ee::AddrOf(sector_Track), size = header->kindSize & 0x00FFFFFF;
  const uint32_t at = m->templates;
  // The order matters: at - base would wrap if at were below base, and the 64-bit sum keeps a huge
  // count from wrapping. With size 0x200 and templates at offset 0x100, 4 templates end at 0x200
  // and fit; 5 end at 0x240 and are refused.
  if (at < base || (at - base) % 4 || uint64_t(at - base) + uint64_t(count) * 64 > size)
  {
    std::printf(">>> Terrain light templates (%u) do not fit the track's record: no terrain "
                "lights.\n",
                count);
    return;
  }
  const auto* templates = console::ee::HostPtr<const LightTemplate>(at);
  for (uint32_t i = 0; i < count; ++i)
  {
    if (levelheap_BytesFree() < sizeof(WorldLight))
    {
      std::printf("Not enough memory for terrain light objects.\n");
      return;
    }
    auto* l = static_cast<WorldLight*>(levelheap_Alloc(sizeof(WorldLight), 1));
    std::memset(static_cast<void*>(l), 0, sizeof(*l)); // the heap holds garbage
    const LightTemplate* t = &templates[i];
    worldlight_Attach(l, mesh);
    light_InitFromTemplate(mesh, &l->light, t);
    // Template coordinates are used as world coordinates here, whereas an object's light keeps
    // them as local ones.
    std::memcpy(l->light.position, t->position, sizeof(t->position));
    std::memcpy(l->light.direction, t->direction, sizeof(t->direction));
    l->tws.x = t->position[0];
    l->tws.z = t->position[2];
    l->tws.radius = t->range;
    l->templateFlags = t->flags;
    if (t->flags & 0x4)
      l->light.flags |= LIGHT_NO_NORMAL;
    if (worldlight_CreateHook)
      worldlight_CreateHook(l, mesh, t);
    l->tws.sector = sector_Find(l->tws.sector.get(), l->tws.x, l->tws.z);
    tws_Clear(&l->tws);
    for (uint32_t k = 0; k < sector_Count; ++k)
      if (sector_SphereTouches(&sector_Sectors[k], l->tws.x, l->tws.z, l->tws.radius))
        tws_AddIntersection(&l->tws, &sector_Sectors[k]);
    if (s_terrainCount < TERRAIN_MAX) // kept for the tests' look-ups
      s_terrain[s_terrainCount] = l;
    // Counts past the table's end: with 300 lights the count is 300, yet worldlight_Terrain
    // returns null from index 256 on.
    ++s_terrainCount;
  }
}

uint32_t worldlight_TerrainCount()
{
  return s_terrainCount;
}

WorldLight* worldlight_Terrain(uint32_t i)
{
  return i < s_terrainCount && i < TERRAIN_MAX ? s_terrain[i] : nullptr;
}
