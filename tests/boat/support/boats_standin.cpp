// boats_standin.cpp -- the boat types' stand-in.
#include "tests/boat/support/boats_standin.h"

#include <cstdio>
#include <cstring>

#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/worldob.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/physdata.h"
#include "boat/sim/racer.h"

namespace
{
Mesh3dObject s_hull;
std::vector<std::string> s_log;
bool s_failLoads;

void MakeHull()
{
  s_hull = Mesh3dObject{};
  s_hull.bounds.radius = 11.0f;
  s_hull.bounds.cornerCount = 8;
  for (int c = 0; c < 8; ++c)
  {
    s_hull.bounds.corners[c][0] = (c & 1) ? 4.0f : -4.0f;
    s_hull.bounds.corners[c][1] = (c & 2) ? 2.0f : -2.0f;
    s_hull.bounds.corners[c][2] = (c & 4) ? 10.0f : -10.0f;
  }
}

template <int Boat> void Load(int kind, int slot, RacerRecord* racer, int wantLight)
{
  if (s_hull.bounds.cornerCount == 0)
    MakeHull();
  char line[64];
  std::snprintf(line, sizeof(line), "boat_Load %d %d %d %d", Boat, kind, slot, wantLight);
  s_log.emplace_back(line);
  racer->lodKind = static_cast<int16_t>(kind);
  racer->boatObject = nullptr;
  racer->loadStatus = 0;
  if (s_failLoads)
    return;
  // The craft's hull mesh when the world file has it, the box otherwise.
  Mesh3dObject* hull = &s_hull;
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
  if (r && r->boatObject && r->boatObject.get() != &s_hull)
    mesh3d_DrawObjectLODs(static_cast<Mesh3dObject*>(r->boatObject.get()), 15, 1);
}
} // namespace

namespace boat_boats
{
void Reset()
{
  s_log.clear();
  s_failLoads = false;
  MakeHull();
}

std::vector<std::string>& Log()
{
  return s_log;
}

Mesh3dObject* Hull()
{
  return &s_hull;
}

void SetFailLoads(bool fail)
{
  s_failLoads = fail;
}
} // namespace boat_boats

// Weak: a test that links the boat types' own tables gets those.
extern __attribute__((weak)) const char* const boatNames[BOAT_TYPES] = {
    "Vuduror",  "Zizav Adado", "Dov Erezov", "Rizi Dovuzu", "Rivivuzoz",  "Der Izuriv", "Zazazevav",
    "Vavizira", "Corvale",     "Dor Eze",    "RE Ravi",     "Hovercraft", "Vode Davar"};
extern __attribute__((weak)) const BoatLoadFn boatLoadFns[BOAT_TYPES] = {
    Load<0>, Load<1>, Load<2>, Load<3>,  Load<4>,  Load<5>, Load<6>,
    Load<7>, Load<8>, Load<9>, Load<10>, Load<11>, Load<12>};
extern __attribute__((weak)) const BoatFrameFn boatFrameFns[BOAT_TYPES] = {
    Frame, Frame, Frame, Frame, Frame, Frame, Frame, Frame, Frame, Frame, Frame, Frame, Frame};
extern __attribute__((weak)) const BoatDrawFn boatDrawFns[BOAT_TYPES] = {
    Draw, Draw, Draw, Draw, Draw, Draw, Draw, Draw, Draw, Draw, Draw, Draw, Draw};
