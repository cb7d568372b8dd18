// tws.cpp -- sector-touch records and their pool of links.
#include "boat/engine/tws.h"

#include <cstddef>
#include <cstdio>

#include "boat/engine/flow.h"
#include "boat/engine/sector.h"

namespace
{
// Links each record to the sectors its circle overlaps, so that either side can list the other. An
// update compares the circle with the last one filed and passes a changed one to
// sector_UpdateMembership. Filing takes a link from the free list and puts it in two lists at
// once; tws_Clear takes it out of both. Without a pool, records get no links.
List s_free;
TwsLink* s_pool;
uint32_t s_warnedFrame = ~0u;

// The sector must have a cache. A record's kind must not change while it holds links, or tws_Clear
// would pick the wrong list.
List* SectorList(Sector* s, uint32_t kind)
{
  SectorCache* c = s->cache.get();
  return kind == TWS_LIGHT ? &c->lights : kind == TWS_WATERFALL ? &c->waterfalls : &c->objects;
}
} // namespace

void tws_Init(TwsRecord* r, void* owner, uint32_t kind)
{
  r->unused = 0;
  list_Init(&r->links, offsetof(TwsLink, recordLink));
  r->kind = kind;
  r->sector = nullptr;
  r->owner = owner;
  r->x = r->z = r->radius = 0.0f;
  r->last = nullptr;
  r->lastX = r->lastZ = 0.0f;
  // A radius of -1 makes the first tws_Update see a change even for a zero-size circle at (0, 0).
  r->lastRadius = -1.0f;
}

int tws_ForceUpdate(TwsRecord* r)
{
  r->lastX = r->x;
  r->lastZ = r->z;
  r->lastRadius = r->radius;
  const int n = sector_UpdateMembership(r, nullptr);
  if (r->sector)
    r->last = r->sector;
  return n;
}

int tws_Update(TwsRecord* r)
{
  if (r->x == r->lastX && r->z == r->lastZ && r->radius == r->lastRadius)
    return 0;
  tws_ForceUpdate(r);
  return 1;
}

// The last filed circle is kept, so an unmoved record is filed again only through tws_ForceUpdate.
void tws_Clear(TwsRecord* r)
{
  while (auto* l = static_cast<TwsLink*>(list_First(&r->links)))
  {
    list_Remove(&r->links, l);
    // The link must leave the sector's list before it joins the free list, because both use
    // sectorLink.
    list_Remove(SectorList(l->sector.get(), r->kind), l);
    l->sector = nullptr;
    l->record = nullptr;
    list_AddTail(&s_free, l);
  }
}

TwsLink* tws_AddIntersection(TwsRecord* r, Sector* s)
{
  auto* l = static_cast<TwsLink*>(list_RemoveHead(&s_free));
  if (!l)
  {
    // The membership stays partial; said once a frame.
    if (s_warnedFrame != gameloop_FrameCounter)
    {
      s_warnedFrame = gameloop_FrameCounter;
      std::printf("WARNING: TWS Intersect pool is empty: a record misses sector %u.\n",
                  sector_Index(s));
    }
    return nullptr;
  }
  l->sector = s;
  l->record = r;
  list_AddTail(&r->links, l);
  list_AddTail(SectorList(s, r->kind), l);
  return l;
}

int tws_InitPool()
{
  constexpr uint32_t bytes = TWS_POOL_LINKS * sizeof(TwsLink);
  list_Init(&s_free, 0);
  // Staying null on failure keeps tws_ResetPool from refilling the free list. The pool needs 2,000
  // * 24 = 48,000 bytes.
  s_pool = nullptr;
  if (levelheap_BytesFree() < bytes)
  {
    std::printf("WARNING: no room in the level heap for the %u-byte TWS Intersect pool.\n", bytes);
    return 0;
  }
  s_pool = static_cast<TwsLink*>(levelheap_Alloc(bytes, 1));
  std::printf("Allocated %i bytes for TWS Intersect pool.\n", static_cast<int>(bytes));
  list_AddBlock(&s_free, s_pool, sizeof(TwsLink), TWS_POOL_LINKS);
  return 1;
}

// Record and sector lists are not touched, so they must be started anew as well.
void tws_ResetPool()
{
  list_Init(&s_free, 0);
  if (s_pool)
    list_AddBlock(&s_free, s_pool, sizeof(TwsLink), TWS_POOL_LINKS);
}

uint32_t tws_FreeLinks()
{
  return s_free.count;
}

// Compares squares to avoid a root, and the edge counts as inside: radii 3 + 2 and an offset of
// (3, 4) give 25 <= 25.
int tripwire_PointInCircle(float x, float z, const TwsRecord* r, float radius)
{
  const float dx = x - r->x, dz = z - r->z, rr = r->radius + radius;
  return dx * dx + dz * dz <= rr * rr;
}
