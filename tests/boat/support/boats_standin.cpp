// boats_standin.cpp -- the racers' boat objects' stand-in.
#include "tests/boat/support/boats_standin.h"

#include <cstdio>
#include <cstring>

#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/path.h"
#include "boat/sim/physdata.h"
#include "boat/sim/racer.h"

namespace
{
// The boat-type table's names by boat number, which select the physics records.
const char* const kBoatNames[13] = {"Vuduror",   "Zizav Adado", "Dov Erezov", "Rizi Dovuzu",
                                    "Rivivuzoz", "Der Izuriv",  "Zazazevav",  "Vavizira",
                                    "Corvale",   "Dor Eze",     "RE Ravi",    "Hovercraft",
                                    "Vode Davar"};
Mesh3dObject s_hull;
std::vector<std::string> s_log;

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
} // namespace

namespace boat_boats
{
void Reset()
{
  s_log.clear();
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
} // namespace boat_boats

void boats_AddRacer(int boat, int kind, int slot, RacerRecord* record)
{
  if (s_hull.bounds.cornerCount == 0)
    MakeHull();
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  auto* body = static_cast<RigidBody*>(level_AllocClear(sizeof(RigidBody)));
  int physics = 0;
  if (ob && body)
  {
    const char* craft = boat >= 0 && boat < 13 ? kBoatNames[boat] : "";
    const PhysData* data = physdata_FindBoat(craft);
    // The craft's hull mesh when the world file has it (the player hull, or the drone hull for
    // a computer boat), the box otherwise.
    Mesh3dObject* hull = &s_hull;
    if (data)
    {
      char name[16] = {};
      std::snprintf(name, sizeof(name), "%s", data->waterCollisionMesh.get());
      if (std::strlen(name) == 11)
      {
        if (kind == BOAT_KIND_COMPUTER)
          std::snprintf(name, sizeof(name), "GBBD%.3sHUH0", data->waterCollisionMesh.get() + 3);
        else
          std::memcpy(name + 7, "HUP0", 4);
        if (obsys_Exists(name))
          if (auto* m = static_cast<Mesh3dObject*>(obsys_Load(name)))
            hull = m;
      }
    }
    worldob_InitWithMesh(ob, hull);
    ob->flags = 0x4 | 0x400 | 0x800;
    ob->racer = record;
    ob->body = body;
    record->worldOb = ob;
    PhysBoat& p = record->physBoat;
    if (sector_Track && sector_Track->startCount > 0 &&
        sector_Track->startCount <= TRACK_STARTS_MAX)
    {
      // On a track: the start of the grid position (the first when there are too few), heading
      // alone, and the tracker on the path sector under it, as the engine's start placement
      // does (which this stand-in does not link).
      const uint32_t n = record->gridPosition;
      const TrackStart& st = sector_Track->starts[n >= 1 && n <= sector_Track->startCount ? n - 1 : 0];
      std::memcpy(ob->orient.pos, st.position, sizeof(ob->orient.pos));
      orient_SetEuler(&ob->orient, static_cast<int32_t>(st.heading & 0xffff), 0, 0);
      PathSector* ps = nullptr;
      if (path_FindSector(&ps, st.position[0], st.position[2], nullptr) && ps)
      {
        path_InitTracker(ps, st.position, &p.path);
        path_SetStartDistance(&p.path);
      }
    }
    else
    {
      const auto grid = static_cast<float>(record->gridPosition);
      ob->orient.pos[0] = (record->gridPosition & 1) ? -10.0f : 10.0f;
      ob->orient.pos[2] = -20.0f * grid;
    }
    record->boatXform = &ob->orient.rot[6];
    if (data && obsys_Exists(data->waterCollisionMesh.get()))
      physics = phys_InitBoat(craft, &p, hull, ob, 1, 1, kind == BOAT_KIND_COMPUTER ? 1 : 0);
    // The racer set-up's flags, after the physics set-up cleared the record.
    p.controlFlags = PHYS_CTRL_HELD;
    if (record->flags & RACER_FLAG_HUMAN)
    {
      p.controlFlags |=
          PHYS_CTRL_HUMAN | PHYS_CTRL_GUIDE | PHYS_CTRL_RECOVER_FORWARD | PHYS_CTRL_RECOVER_REVERSE;
      p.noReverseDistance = 800.0f;
    }
  }
  char line[96];
  std::snprintf(line, sizeof(line), "boats_AddRacer %d %d %d %u %d", boat, kind, slot,
                record->gridPosition, physics);
  s_log.emplace_back(line);
}

void boats_RemoveRacer(RacerRecord* record)
{
  phys_RemoveBoat(&record->physBoat);
  char line[64];
  std::snprintf(line, sizeof(line), "boats_RemoveRacer %u", record->slot);
  s_log.emplace_back(line);
}
