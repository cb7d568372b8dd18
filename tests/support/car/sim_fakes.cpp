// sim_fakes.cpp -- the car contacts' neighbours as recorders.
#include "tests/support/car/sim_fakes.h"

#include <cstdint>

#include "car/core/flow.h"
#include "car/core/race.h"
#include "car/sim/cardyn.h"
#include "car/sim/carcontact.h"
#include "car/sim/racer.h"

namespace sim_fakes
{
std::vector<std::string>& Calls()
{
  // Built on the first call and kept for the whole run, so entries pile up across tests until
  // Reset.
  static std::vector<std::string> calls;
  return calls;
}
RacerFlow& Racer(int slot)
{
  // A reference into the global array itself, so a test's writes are seen by code that reads
  // g_carRacers.
  return g_carRacers[slot].flow;
}
void Reset()
{
  Calls().clear();
  // This clears the whole CarRacer, including the flow.car printed by the contact recorders, so
  // set up racers after Reset.
  for (CarRacer& r : g_carRacers)
    r = {};
}
} // namespace sim_fakes

void hud_NotifyCoinMode(int8_t slot, int8_t other, int8_t event)
{
  // std::to_string promotes int8_t to int, so slots 1 and -1 with event 3 log "coin 1 -1 3", not
  // raw characters.
  sim_fakes::Calls().push_back("coin " + std::to_string(slot) + " " + std::to_string(other) + " " +
                               std::to_string(event));
}
void car_RequestRespawn(int slot, int mode)
{
  sim_fakes::Calls().push_back("respawn " + std::to_string(slot) + " " + std::to_string(mode));
}
int raceaudio_Play(int id, int, int, int)
{
  sim_fakes::Calls().push_back("sound " + std::to_string(id));
  // Each sound gets the same handle, 0; only the logged id tells them apart.
  return 0;
}
void contact_OnCarTouch(RacerFlow* striker, RacerFlow* struck, int16_t damage)
{
  sim_fakes::Calls().push_back("touch " + std::to_string(striker->car) + " " +
                               std::to_string(struck->car) + " " + std::to_string(damage));
}
void contact_OnCarHit(RacerFlow* a, RacerFlow* b, int16_t byA, int16_t byB)
{
  sim_fakes::Calls().push_back("hit " + std::to_string(a->car) + " " + std::to_string(b->car) +
                               " " + std::to_string(byA) + " " + std::to_string(byB));
}
// No moving track objects.
void tobj_GetMotion(int32_t, Vec3* out)
{
  *out = {};
}
