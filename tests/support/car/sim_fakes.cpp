// sim_fakes.cpp -- the car contacts' neighbours as recorders.
#include "tests/support/car/sim_fakes.h"

#include <cstdint>

#include "car/core/flow.h"
#include "car/core/race.h"
#include "car/sim/cardyn.h"
#include "car/sim/carcontact.h"

namespace sim_fakes
{
namespace
{
RacerFlow g_racers[RACE_SLOTS];
}
std::vector<std::string>& Calls()
{
  static std::vector<std::string> calls;
  return calls;
}
RacerFlow& Racer(int slot)
{
  return g_racers[slot];
}
void Reset()
{
  Calls().clear();
  for (RacerFlow& r : g_racers)
    r = {};
}
} // namespace sim_fakes

RacerFlow* race_Racer(int slot)
{
  return slot >= 0 && slot < RACE_SLOTS ? &sim_fakes::Racer(slot) : nullptr;
}
void hud_NotifyCoinMode(int8_t slot, int8_t other, int8_t event)
{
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
  return 0;
}
// Until the car-to-car contacts land the cars pass through each other.
void carcoll_CheckCar(CarState*) {}
// No moving track objects.
void tobj_GetMotion(int32_t, Vec3* out)
{
  *out = {};
}
