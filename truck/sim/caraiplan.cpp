// caraiplan.cpp -- the corridor planner: the turning tables, checked as they load, and the
// steering it plans from them through the sectors ahead.
#include "truck/sim/caraiplan.h"

#include "truck/engine/flow.h"
#include "truck/engine/obsys.h"
#include "truck/engine/path.h"
#include "truck/sim/carai.h"
#include "truck/sim/racer.h"

const TurnTable* caraiplan_CheckTable(const void* object, uint32_t size, const char* name)
{
  if (object == nullptr || size < sizeof(TurnTable))
  {
    debug_Print("carAI: turning table %s refused: no header\n", name);
    return nullptr;
  }
  const auto* t = static_cast<const TurnTable*>(object);
  const uint32_t g = t->degreesPerSample;
  if (g == 0 || g > 180 || t->levels == 0 || t->classes == 0 || t->levels > 64 || t->classes > 64)
  {
    debug_Print("carAI: turning table %s refused: %u degrees a sample, %u levels, %u classes\n",
                name, g, t->levels, t->classes);
    return nullptr;
  }
  const uint64_t blocks = static_cast<uint64_t>(t->classes) + t->levels - 1;
  const uint64_t need = sizeof(TurnTable) + blocks * (180 / g) * sizeof(TurnSample);
  if (need > size)
  {
    debug_Print("carAI: turning table %s refused: its blocks run past its %u bytes\n", name, size);
    return nullptr;
  }
  return t;
}

const TurnTable* caraiplan_LoadTable(const char* name)
{
  if (!obsys_Exists(name))
    return nullptr;
  const void* object = obsys_Load(name);
  return caraiplan_CheckTable(object, object ? obsys_GetDataSize(name) : 0, name);
}

int carAI_PlanSteering(RacerRecord* drone, PathSector* sector, const float*, const float* velocity,
                       const float*, int, float, float, float*)
{
  PathSector* next = nullptr;
  pathsector_GetNext(&next, sector, nullptr);
  if (next == nullptr)
    return -1;
  if (velocity[0] * velocity[0] + velocity[1] * velocity[1] < 2000.0f)
    return -7;
  if (!drone->ai.turnTable)
    return -6;
  return -6;
}
