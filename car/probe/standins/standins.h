// standins.h -- the kesh probe's stand-ins for the modules its flow calls that are not built
// yet: the port start-up glue, the front end (logo, boot, intro and title leading to a set-up
// page), profiles and progress, sound as printed call lines, the simulation and visuals (cars
// as their sets' body models, nothing claimed by track objects, a camera the stick flies or
// that chases a car, a top view of the areas).
// Each is a strong definition: the module that lands deletes its stand-in.
#pragma once

#include <string>
#include <vector>

#include "car/core/input.h"
#include "car/core/math.h"
#include "car/core/race.h"

namespace standins
{
// Every call the stand-ins were asked for that is not per-frame, "name" or "name:args".
std::vector<std::string>& Calls();
// The set-up page's rows: game type, track, players, drones, laps; the row under the cursor.
struct SetupPage
{
  int values[5];
  int row;
};
SetupPage& Setup();
// The camera the left stick flies in a race (feet per frame at full stick).
Vec3& Camera();
// The car slot the camera chases instead, from close behind and above; -1 (the default) for
// the flown camera. SELECT in a race turns the chase of the first player's car on and off; a
// harness whose stick steers a car sets it.
int& ChasedCar();
// The six racers' flow words (the racer records', car_sim's) and what the stand-in end queries
// answer (the stunt scores, the battle teams).
struct RacerWords
{
  RacerFlow& operator[](int slot) const;
};
struct Sim
{
  RacerWords racers;
  int stuntScore[4];
  int team[4];
};
Sim& Race();
// The series standings: none running unless a test starts one.
struct Series
{
  int running;
  int firstPlace;
  int grid[6];
};
Series& SeriesStandings();
// The ghost player's answers for a human-list entry of game type 2, one a call, first in first
// out: the step length it plays at and whether the car steps (-1 not this tick, 0 once, 1 once
// more). With none queued the car steps once a tick at the race's rate.
struct GhostTick
{
  int answer;
  float length;
};
std::vector<GhostTick>& GhostTicks(int player);
} // namespace standins
