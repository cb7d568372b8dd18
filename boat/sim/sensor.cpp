// sensor.cpp -- the simulation's sensor handler: what a boat entering a trigger volume sets off.
// Kept alone in its file so that a program with its own handler does not pull this one in.
#include "boat/engine/sim.h"
#include "boat/sim/game.h"
#include "boat/sim/niletraps.h"

uint32_t sensor_Entries;

void sensor_OnEnter(RacerRecord* racer, WorldOb* sensor)
{
  ++sensor_Entries;
  // On the temple course the sensors are the drop blocks' and the gates' triggers; the trap
  // ignores any other object.
  if (racer && sensor && race_State.track == 5)
    nile_OnTriggerCollision(racer, sensor);
}
