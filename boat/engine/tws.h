// tws.h -- sector-touch records: for one world object, light or waterfall the sectors its
// circle overlaps, each pair filed through a link of a fixed pool of 2,000 in the record's list
// and in the sector's list for the record's kind.
#pragma once

#include <cstdint>

#include "boat/engine/list.h"

struct Sector;

enum : uint32_t
{
  TWS_WORLDOB = 0,
  TWS_LIGHT = 1,
  TWS_WATERFALL = 2,
};

struct TwsRecord
{
  uint32_t unused;
  List links; // TwsLinks, link offset 8; count = sectors overlapped
  uint32_t kind;
  console::ee::Ptr32<Sector> sector; // holds the centre, or null
  console::ee::Ptr32<void> owner;
  float x, z, radius;
  console::ee::Ptr32<Sector> last; // the last sector that held the centre
  float lastX, lastZ, lastRadius;  // at the last update; radius -1 at first
};
static_assert(sizeof(TwsRecord) == 60);

struct TwsLink
{
  ListLink sectorLink; // in the free pool or the sector's list (offset 0)
  ListLink recordLink; // in the record's list (offset 8)
  console::ee::Ptr32<Sector> sector;
  console::ee::Ptr32<TwsRecord> record;
};
static_assert(sizeof(TwsLink) == 24);

constexpr uint32_t TWS_POOL_LINKS = 2000;

void tws_Init(TwsRecord* record, void* owner, uint32_t kind);
// Recomputes the membership when the circle moved or changed size: 1, else 0.
int tws_Update(TwsRecord* record);
// Recomputes it in any case; the number of sectors overlapped.
int tws_ForceUpdate(TwsRecord* record);
// Gives every link back to the pool.
void tws_Clear(TwsRecord* record);
// Files the record in the sector; the link, or null (with one warning a frame) when the pool is
// exhausted or was never taken.
TwsLink* tws_AddIntersection(TwsRecord* record, Sector* sector);
// Takes the pool from the level heap's high end: 1, or 0 with a message when the heap cannot
// hold it (records then stay without sectors).
int tws_InitPool();
// All links back to an emptied free list.
void tws_ResetPool();
// Links left in the free list.
uint32_t tws_FreeLinks();
// True when (x, z) lies within the record's circle enlarged by r.
int tripwire_PointInCircle(float x, float z, const TwsRecord* record, float r);
