// carmodel.cpp -- car model assembly.
#include "car/visuals/carmodel.h"

#include "car/sim/racer.h"

void carmodel_ClearPartSlots(int slot)
{
  if (slot < 0 || slot >= CAR_SLOTS)
    return;
  for (EffectAttachment& e : g_carRacers[slot].effectSlots)
  {
    e.update = nullptr;
    e.inst = -1;
  }
}
