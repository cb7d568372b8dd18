// standins.h -- the kesh probe's stand-ins for the modules its flow calls that are not built
// yet: the port start-up glue, the front end (the title's settings pages, the button
// sequences, a set-up page, the car selection's set loading and tables), profiles and progress,
// the cars' own sounds (silent), the simulation and effects not built (nothing claimed by track
// objects, no skid marks, no sky, the HUD's update printing where the cars are, the profiles'
// camera view). Each is a strong definition: the module that lands deletes its stand-in.
#pragma once

#include <string>
#include <vector>

#include "car/core/input.h"
#include "car/core/math.h"
#include "car/core/race.h"
#include "car/sim/ghostrec.h"

namespace standins
{
// Every call the stand-ins were asked for that is not per-frame, "name" or "name:args".
std::vector<std::string>& Calls();
// Whether the attract demo's race is set up and running.
bool DemoRaceRunning();
// The set-up page's rows: game type, track, players, drones, laps; the row under the cursor.
struct SetupPage
{
  int values[5];
  int row;
};
SetupPage& Setup();
// The six racers' flow words (the racer records', car_sim's) and what the stand-in end queries
// answer (the battle teams).
struct RacerWords
{
  RacerFlow& operator[](int slot) const;
};
struct Sim
{
  RacerWords racers;
  int team[4];
};
Sim& Race();
// What the profiles and progress answer until they land: player 0's last game type and
// whether track 18 is unlocked (0 and no, as for default profiles, unless a test says).
int& ProfileGameType();
bool& TrackUnlocked();
// The series standings: none running unless a test starts one.
struct Series
{
  int running;
  int firstPlace;
  int grid[6];
};
Series& SeriesStandings();
// The car selection's choices for the race's six slots: car type and paint, -1 leaving the
// set-up's (the computer cars then take paint slot mod 8). None unless a harness says.
struct CarChoice
{
  int carType = -1, paint = -1;
};
CarChoice* FieldCars();
// The pause overlay's card in slot 1 until the card side lands: none unless a test puts one in.
struct PauseCard
{
  int present = 0, formatted = 1, hasSave = 0, changed = 0, wrongType = 0, lacksRoom = 0;
  int formatFails = 0, saveFails = 0;
};
PauseCard& Card();
// The profiles' stored ghosts, in memory until the card files land: a header and its ticks
// (the three arrays, `header.count` each), and whether its load fails as a damaged file's does.
// Entries stay where they are until cleared.
GhostEntry* StoreGhost(const GhostHeader& header, const std::vector<uint8_t>& ticks,
                       bool damaged = false);
void ClearGhosts();
// A finished recording's ticks packed as the card keeps them: the steering and pedal arrays
// moved next to the control bytes (the recording's buffer holds the track's capacity each).
std::vector<uint8_t> PackRecording(const GhostEntry& recording);
// The ghosts the probe's set-up page chooses in game type 2: the last ones saved, up to three.
// The race-end's high scores save a finished recording there (and free its buffer).
std::vector<GhostEntry*>& SavedGhosts();
} // namespace standins
