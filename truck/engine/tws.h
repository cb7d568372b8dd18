// tws.h -- sector membership of things with extent (world objects, lights, waterfalls): each
// keeps a TwsRecord with its current sector and one pooled link per sector its circle
// overlaps, filed also in that sector's list for its kind; and the tripwires an object crosses
// when its sector changes.
#pragma once

#include <cstdint>

#include "engine/list.h"
#include "truck/engine/sector.h"

enum TwsKind
{
  TWS_OBJECT = 0,
  TWS_LIGHT = 1,
  TWS_WATERFALL = 2
};

struct TwsRecord
{
  uint32_t reserved;
  List links; // the record's links, at their record link (offset 8)
  uint32_t kind;
  Ptr32<Sector> sector; // current, 0 when none found yet
  Ptr32<void> owner;
  float centre[3];
  float radius;
  Ptr32<Sector> lastSector;
  float lastCentre[3];
  float lastRadius; // -1 at init: the first update always runs
};
static_assert(sizeof(TwsRecord) == 68);

struct TwsLink
{
  ListLink sectorLink; // in the sector's kind list, or the free list
  ListLink recordLink;
  Ptr32<Sector> sector;
  Ptr32<TwsRecord> record;
};
static_assert(sizeof(TwsLink) == 24);

constexpr uint32_t TWS_POOL_LINKS = 2000;
constexpr uint32_t TWS_POOL_BYTES = TWS_POOL_LINKS * sizeof(TwsLink);

extern uint32_t tws_InUse;

// Track load: the pool from the level heap; 0 when it does not fit.
int tws_InitPool();
void tws_ResetPool();
int tws_ModuleInit();
// A new frame: the pool's exhaustion may be reported again.
void tws_BeginFrame();
void tws_Init(TwsRecord* rec, void* owner, uint32_t kind);
// 0 when centre and radius are unchanged (nothing touched), else the membership updated, 1.
int tws_Update(TwsRecord* rec);
int tws_ForceUpdate(TwsRecord* rec);
// 0 when the pool is empty: the thing then lacks that sector's link (one warning a frame).
TwsLink* tws_AddIntersection(TwsRecord* rec, Sector* sector);
void tws_RemoveIntersection(TwsLink* link);
void tws_Clear(TwsRecord* rec);
void sector_UpdateMembership(TwsRecord* rec, Sector* hint);
uint32_t sector_UpdateMembershipFull(TwsRecord* rec);

// forward: 1 along the track, 0 against it.
using TripwireCallback = void (*)(SectorConnection* connection, int forward);
void world_CheckTripwires(Sector* from, Sector* to, TripwireCallback callback);
