// objectid.cpp -- the object-id registry and its dispatch.
#include "boat/engine/objectid.h"

#include <cstdio>

#include "boat/engine/worldob.h"

namespace
{
// Maps an object's class and subtype to a handler through a flat table that is expanded from
// compact runs during static initialisation. Dispatch searches the table from the front, calls the
// handler with the number of objects that entry has already taken, and then counts this one. The
// reset zeroes those counts and runs a fixed series of reset functions, so it belongs before a new
// set of objects is dispatched.
struct Run
{
  uint16_t obClass, first, last;
  ObjectIdHandler handler;
};

constexpr Run RUNS[] = {
    {1, 1, 16, pickup_OnObject},      {2, 30, 30, shuttle_OnObject},
    {2, 31, 36, dockship_OnObject},   {3, 1, 1, circler_OnObject},
    {3, 10, 12, circler_OnObject},    {3, 20, 20, circler_OnObject},
    {3, 30, 30, circler_OnObject},    {3, 40, 40, circler_OnObject},
    {3, 50, 51, circler_OnObject},    {4, 1, 1, tilter_OnObject},
    {4, 10, 10, tilter_OnObject},     {4, 20, 21, tilter_OnObject},
    {5, 20, 22, scenery_OnObject},    {5, 30, 31, flare_OnObject},
    {5, 40, 40, lighthouse_OnObject}, {5, 41, 44, scenery_OnObject},
    {5, 50, 53, scenery_OnObject},    {5, 60, 74, scenery_OnObject},
    {6, 1, 1, cycler_OnObject},       {6, 10, 12, cycler_OnObject},
    {6, 20, 23, cycler_OnObject},     {7, 1, 3, floater_OnObject},
    {7, 10, 10, floater_OnObject},    {7, 20, 21, floater_OnObject},
    {8, 1, 24, spinner_OnObject},     {9, 1, 10, dispgroup_OnObject},
    {9, 15, 15, dispgroup_OnObject},  {10, 1, 3, slidemesh_OnObject},
    {10, 6, 8, slidemesh_OnObject},   {10, 11, 13, slidemesh_OnObject},
    {10, 16, 18, slidemesh_OnObject}, {11, 1, 3, flyer_OnObject},
    {11, 6, 8, flyer_OnObject},       {11, 11, 11, flyer_OnObject},
    {11, 16, 20, flyer_OnObject},     {11, 25, 29, flyer_OnObject},
    {12, 1, 6, animob_OnObject},      {12, 10, 15, animob_OnObject},
    {12, 20, 22, animob_OnObject},    {13, 1, 6, circlecraft_OnObject},
    {14, 1, 6, physcraft_OnObject},   {15, 1, 20, campoint_OnObject},
    {16, 1, 3, nile_OnObject},        {16, 10, 12, nile_OnObject},
    {16, 20, 20, nile_OnObject},      {16, 25, 27, nile_OnObject},
    {16, 30, 30, nile_OnObject},      {16, 35, 35, nile_OnObject},
    {16, 40, 48, nile_OnObject},      {16, 50, 57, finale_OnObject},
    {16, 60, 63, nile_OnObject},      {17, 1, 4, latedraw_OnObject},
};

// A run gives one entry per subtype, both ends included: {2, 31, 36} yields six. The entry behind
// the last one gets the count ~0 at which both table walks stop, which is why the array has one
// slot more than OBJECTID_ENTRIES.
int Fill(ObjectIdEntry* table)
{
  int n = 0;
  for (const Run& r : RUNS)
    for (int s = r.first; s <= r.last && n < OBJECTID_ENTRIES; ++s)
      table[n++] = {r.obClass, static_cast<uint16_t>(s), r.handler, 0};
  table[n] = {0, 0, nullptr, ~0u};
  return n;
}
} // namespace

ObjectIdEntry objectid_Table[OBJECTID_ENTRIES + 1];
static const int s_filled = Fill(objectid_Table);

int objectid_Dispatch(WorldOb* ob)
{
  if (ob->obClass == 0)
    return 0;
  ObjectIdEntry* e = objectid_Table;
  while (e->count != ~0u && (e->obClass != ob->obClass || e->obSubtype != ob->obSubtype))
    ++e;
  // An id outside the runs, such as class 2 subtype 37, reaches the end entry.
  if (e->count == ~0u)
  {
    std::printf("OBJECTID: Unknown worldob id or arg field %d %d\n", ob->obClass, ob->obSubtype);
    return 0;
  }
  if (!e->handler)
    return 0;
  // The handler is given the count before this object, so the first one after a reset gets 0 and
  // the next gets 1.
  const int r = e->handler.get()(ob, static_cast<int>(e->count));
  ++e->count;
  return r;
}

void objectid_ResetAll()
{
  (void)s_filled;
  for (ObjectIdEntry* e = objectid_Table; e->count != ~0u; ++e)
    e->count = 0;
  objclass7_Reset();
  objclass5_Reset();
  displaygroup_Reset();
  slidemesh_Reset();
  objclass16_ResetA();
  objclass16_ResetB();
  objclass16_ResetC();
  objclass17_Reset();
}

int objectid_Init()
{
  objectid_ResetAll();
  return 1;
}
