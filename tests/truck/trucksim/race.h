// race.h -- the harness's race on the demo track until the race flow lands: racers made from a
// set-up of the roster and the drone list (racer_Create, racer_InitWorldObject), on a grid
// behind the start line, the green light, racer_Update for each of them every frame, the race
// flow's part of the laps (counted at the line both ways) and the places, and the end.
#pragma once

#include <cstdint>
#include <string>

struct RacerRecord;

namespace race
{
constexpr int MAX_RACERS = 12;

struct Options
{
  int laps = 3;       // "--race LAPS": laps to finish
  int racers = 12;    // "--racers N": entries of the set-up (1-12)
  int humans = -1;    // "--humans K": entries 0 to K-1 driven (0 this unit's), the rest drones
  int type = 0;       // "--truck T": the local racer's truck; the others the drone list's
  int mode = 0;       // "--mode M": the game mode (0-4), whose tags are loaded
  bool aiOff = false; // "--ai-off": the drones take their idle link controls and stand
  int start = 0;      // "--release F": the green light's frame
  int hashEvery = 1;  // every Nth frame the racers' hash is printed
  int logEvery = 30;  // each racer's lap, distance and speed every Nth frame
  int damage = 0;     // "--damage P": the drones start at P % damage
  int upend = -1;     // "--upend F": this unit's racer turned onto its roof at frame F
};

// The track loader's class 7 (after the world opens, before the track loads): the track's
// destructibles, their table read, each made again at every race's start.
void UseDestructibles();
// The track loader's class 2 (before the track loads): the power-ups that name a game-collision
// type, worked every frame as this unit's racer sees them and untaken again at each race.
void UsePowerups();
// The track loader's class 4 (before the track loads): the loose obstructions that name a
// game-collision type, asleep until a truck touches them, made again at each race's start.
void UseObstructions();
// Makes the racers and puts them on the grid; false when no racer could be made.
bool Start(const Options& o);
// One frame: the race's game processes run once. The start's countdown until the green light
// at its frame (the frames left to it counting down, phases 0-3 a quarter of them each), this
// unit's pad latched from the held buttons (UP throttle, DOWN brake, LEFT and RIGHT steering,
// without either the pilot steering for it; CROSS and CIRCLE the racer's pedal buttons 0 and 1,
// new presses its events) and its link record made by the view-button process
// (racer_ViewButtons), the other driven racers' link records from the pilot at their own
// throttles, racer_Update and the tripwires for each racer, the laps; the collision pass, the
// wheels' pass and the shadows; the places. The hash of every racer's place.
uint32_t Frame(uint32_t held, int frame);
// Every racer has finished.
bool Over();
// The places: the finishers in their order, then the rest by race distance.
void PrintPlaces();
// This unit's racer's lap, speed and gear as a line for the picture.
std::string Summary();
// The set-up's entries and racer k of them (null when it was not made).
int Count();
RacerRecord* RacerAt(int k);
} // namespace race
