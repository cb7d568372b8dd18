// boats_standin.cpp -- the racers' boat objects' stand-in.
#include "tests/boat/support/boats_standin.h"

#include <cstdio>
#include <cstring>

#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/rbody.h"
#include "boat/engine/worldob.h"
#include "boat/sim/physdata.h"
#include "boat/sim/racer.h"

namespace
{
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
    worldob_InitWithMesh(ob, &s_hull);
    ob->racer = record;
    ob->body = body;
    const auto grid = static_cast<float>(record->gridPosition);
    ob->orient.pos[0] = (record->gridPosition & 1) ? -10.0f : 10.0f;
    ob->orient.pos[2] = -20.0f * grid;
    record->worldOb = ob;
    record->boatXform = &ob->orient.rot[6];
    PhysBoat& p = record->physBoat;
    const char* craft = boat >= 0 && boat < 13 ? physdata_Defaults[boat].name : "";
    const PhysData* data = physdata_FindBoat(craft);
    if (data && obsys_Exists(data->waterCollisionMesh.get()))
      physics = phys_InitBoat(craft, &p, &s_hull, ob, 1, 1, kind == BOAT_KIND_COMPUTER ? 1 : 0);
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
