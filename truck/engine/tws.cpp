// tws.cpp -- sector membership and tripwire crossings.
#include "truck/engine/tws.h"

#include "truck/engine/actsys.h"
#include "truck/engine/flow.h"
#include "truck/engine/level.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/worldob.h"

// Keeps each record linked to the sectors its circle overlaps, and reports the connections passed
// when a thing changes sector. An update picks the record's current sector, gives its old links
// back to the pool, then takes one new link for each sector that the circle touches. A link sits
// in two lists at once, the record's own and the sector's list for that kind, so both are changed
// together. All records draw on one pool, which tws_InitPool has to set up first. The tripwire
// check leaves the links alone and works on the sector graph, with the shared path and visit
// stamp.
uint32_t tws_InUse = 0;

namespace
{
TwsLink* s_pool = nullptr;
List s_free;
bool s_warned = false;

// Byte offset of recordLink in TwsLink. Offset 0 holds sectorLink, which the free list and the
// sector lists use.
constexpr uint32_t RECORD_LINK = 8;

// Kinds from SECTOR_LIST_SKIDS up go to list 0. Adding and removing both choose the list here, so
// a record's kind must not change while it holds links.
List* KindList(Sector* s, uint32_t kind)
{
  return &s->cache->lists[kind < SECTOR_LIST_SKIDS ? kind : 0];
}

// Rebuilds the free list over the whole block without visiting the records or sectors, so lists
// that still hold links must be started afresh too.
void ChainFree()
{
  list_Init(&s_free, 0);
  list_AddBlock(&s_free, s_pool, sizeof(TwsLink), TWS_POOL_LINKS);
  tws_InUse = 0;
}

// The comparison is exact: the smallest move counts as a change, and a NaN never matches, so such
// a record is refreshed on every update.
bool SameShape(const TwsRecord* rec)
{
  return rec->centre[0] == rec->lastCentre[0] && rec->centre[1] == rec->lastCentre[1] &&
         rec->centre[2] == rec->lastCentre[2] && rec->radius == rec->lastRadius;
}

int Refresh(TwsRecord* rec)
{
  for (int i = 0; i < 3; ++i)
    rec->lastCentre[i] = rec->centre[i];
  rec->lastRadius = rec->radius;
  sector_UpdateMembership(rec, nullptr);
  // Stored only when a sector was found, so lastSector keeps the last real one while the thing is
  // outside them all.
  if (rec->sector)
    rec->lastSector = rec->sector;
  return 1;
}

// Tries the likeliest sectors before the general search. The current sector comes first, so a
// thing standing where two overlap does not flip between them.
Sector* FirstContaining(TwsRecord* rec, Sector* hint)
{
  const float x = rec->centre[0], z = rec->centre[2];
  Sector* current = rec->sector.get();
  // Without a current sector the hint is not looked at.
  if (current == nullptr)
    return sector_Find(nullptr, x, z);
  if (sector_ContainsPoint(current, x, z))
    return current;
  if (hint != nullptr && sector_ContainsPoint(hint, x, z))
    return hint;
  for (uint32_t i = 0; i < current->nextCount; ++i)
    if (sector_ContainsPoint(current->next[i]->to.get(), x, z))
      return current->next[i]->to.get();
  for (uint32_t i = 0; i < current->prevCount; ++i)
    if (sector_ContainsPoint(current->prev[i]->from.get(), x, z))
      return current->prev[i]->from.get();
  // These are still the links of the previous update, so this has to run before tws_Clear.
  for (void* n = list_First(&rec->links); n != nullptr; n = list_Next(&rec->links, n))
  {
    Sector* s = static_cast<TwsLink*>(n)->sector.get();
    if (sector_ContainsPoint(s, x, z))
      return s;
  }
  return sector_Find(current, x, z);
}

void Fire(SectorConnection* c, int forward, TripwireCallback cb)
{
  if (c->tripwires)
    cb(c, forward);
}

// The direct crossing from a to b through a's `out` and b's `in` connections.
SectorConnection* Direct(Sector* a, Sector* b, bool forward)
{
  const uint32_t outN = forward ? a->nextCount : a->prevCount;
  const uint32_t inN = forward ? b->prevCount : b->nextCount;
  auto out = [&](uint32_t i) { return forward ? a->next[i].get() : a->prev[i].get(); };
  auto in = [&](uint32_t i) { return forward ? b->prev[i].get() : b->next[i].get(); };
  auto outOther = [&](SectorConnection* c) { return forward ? c->to.get() : c->from.get(); };
  auto inOther = [&](SectorConnection* c) { return forward ? c->from.get() : c->to.get(); };
  // A single way out settles the matter: if it leads elsewhere the answer is null, and b's
  // connections are not looked at.
  if (outN == 1)
    return outOther(out(0)) == b ? out(0) : nullptr;
  if (inN == 1)
    return inOther(in(0)) == a ? in(0) : nullptr;
  for (uint32_t i = 0; i < outN; ++i)
    if (outOther(out(i)) == b)
      return out(i);
  // Reached when none of a's connections names b, or a has none in this direction.
  for (uint32_t i = 0; i < inN; ++i)
    if (inOther(in(i)) == a)
      return in(i);
  return nullptr;
}
} // namespace

int tws_InitPool()
{
  // 2000 links of 24 bytes, 48000 bytes in all.
  s_pool = static_cast<TwsLink*>(level_Alloc(TWS_POOL_BYTES));
  if (s_pool == nullptr)
  {
    debug_Print(">>> No room for the TWS Intersect pool (%u bytes)\n", TWS_POOL_BYTES);
    return 0;
  }
  debug_Print("Allocated %i bytes for TWS Intersect pool.\n", static_cast<int>(TWS_POOL_BYTES));
  ChainFree();
  return 1;
}

void tws_ResetPool()
{
  if (s_pool != nullptr)
    ChainFree();
}

int tws_ModuleInit()
{
  return 1;
}

void tws_BeginFrame()
{
  s_warned = false;
}

// Leaves centre and radius for the caller to fill before the first update. Earlier links are not
// returned to the pool, so a record in use needs tws_Clear first.
void tws_Init(TwsRecord* rec, void* owner, uint32_t kind)
{
  rec->reserved = 0;
  rec->kind = kind;
  list_Init(&rec->links, RECORD_LINK);
  rec->sector = nullptr;
  rec->owner = owner;
  rec->lastSector = nullptr;
  rec->lastCentre[0] = rec->lastCentre[1] = rec->lastCentre[2] = 0.0f;
  rec->lastRadius = -1.0f;
}

int tws_Update(TwsRecord* rec)
{
  if (SameShape(rec))
    return 0;
  return Refresh(rec);
}

int tws_ForceUpdate(TwsRecord* rec)
{
  return Refresh(rec);
}

TwsLink* tws_AddIntersection(TwsRecord* rec, Sector* sector)
{
  // The link must leave the free list before it is filed, because the sector's list uses the same
  // sectorLink field.
  auto* link = static_cast<TwsLink*>(list_RemoveHead(&s_free));
  if (link == nullptr)
  {
    if (!s_warned)
      debug_Print("WARNING: TWS Intersect pool of %u links exhausted\n", TWS_POOL_LINKS);
    s_warned = true;
    return nullptr;
  }
  link->sector = sector;
  link->record = rec;
  list_AddTail(&rec->links, link);
  list_AddTail(KindList(sector, rec->kind), link);
  ++tws_InUse;
  return link;
}

// The link's own record and sector tell which lists to take it from, so both must still be valid.
// It leaves the sector's list before joining the free list, as the two share one field.
void tws_RemoveIntersection(TwsLink* link)
{
  list_Remove(&link->record->links, link);
  list_Remove(KindList(link->sector.get(), link->record->kind), link);
  list_AddTail(&s_free, link);
  --tws_InUse;
}

void tws_Clear(TwsRecord* rec)
{
  // Takes the head anew each time, since removal relinks the node just visited.
  while (void* n = list_First(&rec->links))
    tws_RemoveIntersection(static_cast<TwsLink*>(n));
}

void sector_UpdateMembership(TwsRecord* rec, Sector* hint)
{
  Sector* const before = rec->sector.get();
  rec->sector = FirstContaining(rec, hint);
  sector_NewVisitStamp();
  Sector* current = rec->sector.get();
  // A dynamic object of the intermediate-object system is told its new sector; that system
  // keeps its pooled header 24 bytes before the object.
  if (current != before && current != nullptr && rec->kind == 0 && rec->owner.get() != nullptr)
  {
    auto* ob = static_cast<WorldOb*>(rec->owner.get());
    if (ob->flags & WOB_DYNAMIC)
      actsys_SectorChanged(reinterpret_cast<uint8_t*>(ob) - WORLDOB_HEADER_BYTES,
                           sector_IndexOf(current));
  }
  if (current == nullptr)
  {
    sector_UpdateMembershipFull(rec);
    return;
  }
  tws_Clear(rec);
  const float x = rec->centre[0], z = rec->centre[2], r = rec->radius;
  // Only the sectors in the current one's forward list are tested, which spares a scan of the
  // whole track.
  const uint32_t n = sector_VisibleCount(current);
  for (uint32_t i = 0; i < n; ++i)
  {
    Sector* s = current->forwardList[i].get();
    if (sector_SphereTouches(s, x, z, r))
      tws_AddIntersection(rec, s);
  }
  // No link was made from that list, so every sector is tried.
  if (rec->links.count == 0)
    sector_UpdateMembershipFull(rec);
}

uint32_t sector_UpdateMembershipFull(TwsRecord* rec)
{
  const float x = rec->centre[0], z = rec->centre[2], r = rec->radius;
  rec->sector = sector_Find(rec->sector.get(), x, z);
  tws_Clear(rec);
  for (uint32_t i = 0; i < sector_Count; ++i)
    if (sector_SphereTouches(&sector_Array[i], x, z, r))
      tws_AddIntersection(rec, &sector_Array[i]);
  // Counts links made, which is fewer than the sectors touched if the pool ran out.
  return rec->links.count;
}

void world_CheckTripwires(Sector* from, Sector* to, TripwireCallback cb)
{
  if (from == to || from == nullptr || to == nullptr)
    return;
  // A direct connection is tried along the track first, then against it, and only the first one
  // found fires.
  for (int forward = 1; forward >= 0; --forward)
    if (SectorConnection* c = Direct(from, to, forward != 0))
    {
      Fire(c, forward, cb);
      return;
    }
  int direction = 1;
  sector_ResetPath();
  sector_NewVisitStamp();
  if (!sector_FindPath(from, to, 1, SECTOR_PATH_MAX))
  {
    direction = 0;
    // The failed forward search has used the path and the visit stamp, so both are renewed before
    // searching backwards.
    sector_ResetPath();
    sector_NewVisitStamp();
    if (!sector_FindPath(from, to, 0, SECTOR_PATH_MAX))
    {
      debug_Print("World: Sector skip occurred, tripwires missed!\n");
      return;
    }
  }
  // A path that reaches the limit fires nothing.
  if (sector_PathLength >= SECTOR_PATH_MAX)
    return;
  // Going from sector 4 to 6 by way of 5, a path of two connections fires both with the same
  // direction.
  for (int32_t i = 0; i < sector_PathLength; ++i)
    Fire(sector_Path[i], direction, cb);
}
