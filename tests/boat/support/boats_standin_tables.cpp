// boats_standin_tables.cpp -- the boat types' tables of the stand-in: every set-up loads the
// craft's hull (or the stand-in's box), the frame does nothing and the draw draws the hull. A
// program that links the boat types' own tables (boattypes.cpp) links not these.
#include <cstdio>
#include <cstring>

#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/worldob.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/physdata.h"
#include "boat/sim/racer.h"
#include "tests/boat/support/boats_standin.h"

namespace
{
template <int Boat> void Load(int kind, int slot, RacerRecord* racer, int wantLight)
{
  char line[64];
  std::snprintf(line, sizeof(line), "boat_Load %d %d %d %d", Boat, kind, slot, wantLight);
  boat_boats::Log().emplace_back(line);
  racer->lodKind = static_cast<int16_t>(kind);
  racer->boatObject = nullptr;
  racer->loadStatus = 0;
  if (boat_boats::LoadsFail())
    return;
  // The craft's hull mesh when the world file has it, the box otherwise.
  Mesh3dObject* hull = boat_boats::Hull();
  if (const PhysData* data = physdata_FindBoat(boatNames[Boat]))
  {
    char name[16] = {};
    std::snprintf(name, sizeof(name), "%s", data->waterCollisionMesh.get());
    if (std::strlen(name) == 11)
    {
      if (kind == BOAT_LOD_DRONE)
        std::snprintf(name, sizeof(name), "GBBD%.3sHUH0", data->waterCollisionMesh.get() + 3);
      else
        std::memcpy(name + 7, "HUP0", 4);
      if (obsys_Exists(name))
        if (auto* m = static_cast<Mesh3dObject*>(obsys_Load(name)))
          hull = m;
    }
  }
  racer->boatObject = hull;
  racer->loadStatus = 3;
}

void Frame(WorldOb*) {}

void Draw(WorldOb* ob)
{
  const RacerRecord* r = ob->racer.get();
  if (r && r->boatObject && r->boatObject.get() != boat_boats::Hull())
    mesh3d_DrawObjectLODs(static_cast<Mesh3dObject*>(r->boatObject.get()), 15, 1);
}
} // namespace

extern const char* const boatNames[BOAT_TYPES] = {
    "Vuduror",  "Zizav Adado", "Dov Erezov", "Rizi Dovuzu", "Rivivuzoz",  "Der Izuriv", "Zazazevav",
    "Vavizira", "Corvale",     "Dor Eze",    "RE Ravi",     "Hovercraft", "Vode Davar"};
extern const BoatLoadFn boatLoadFns[BOAT_TYPES] = {Load<0>,  Load<1>,  Load<2>, Load<3>, Load<4>,
                                                   Load<5>,  Load<6>,  Load<7>, Load<8>, Load<9>,
                                                   Load<10>, Load<11>, Load<12>};
extern const BoatFrameFn boatFrameFns[BOAT_TYPES] = {
    Frame, Frame, Frame, Frame, Frame, Frame, Frame, Frame, Frame, Frame, Frame, Frame, Frame};
extern const BoatDrawFn boatDrawFns[BOAT_TYPES] = {Draw, Draw, Draw, Draw, Draw, Draw, Draw,
                                                   Draw, Draw, Draw, Draw, Draw, Draw};
