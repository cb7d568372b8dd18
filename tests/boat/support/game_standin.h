// game_standin.h -- the simulation's tests over the game flow (boat/sim/game.h). The game's own
// modules answer: the frame clock and floating-point mode (boat_game_loop), the controls
// (boat_game_controls, over the pad manager and the console's pads), the moving averages, the
// race's random table, its synchronised draw and the race state (boat_game_racerand); pad
// vibration is the engine's pad helpers'. Here: the reset and start-up the tests run, the game
// seed's and race start's steps over the simulation, and one log of the HUD, sky and audio calls
// (the game's audio stand-in and the flow stand-ins' HUD messages and sky views record into it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boat/sim/game.h"

namespace boat_game
{
// Frame 1, 60 ticks a second and two a frame (1/30 s), floating-point mode 0 with no mode watch,
// no pause, the controls and pad helpers at their start-up values with no pad vibrating, drone
// level 1, an empty world-object list, a cleared race state and log, and the race's random
// table drawn as start-up draws it (the generator's state kept). Call after boat_fakes::Init.
void Reset();
// The calls so far, one line each ("audio_Call 17 200 127 8 0", "sky_SetTrackHeight").
std::vector<std::string>& Log();
// What audio_Call answers (default 1: played).
void SetAudioResult(int result);
// How many more speakers audio_AddSpeaker gives out (Reset: 1000), and the one game sound
// audio_IsIdPlaying reports as playing (Reset: none).
void SetFreeSpeakers(int count);
void SetPlayingId(int id);
// Runs the simulation's start-up entries in the start-up table's order (the boat types' where
// the real boat types are linked), then loads the physics data of the given difficulty with
// force set, as the game's main start-up does. 1 when every entry answered 1.
int RunStartup(int difficulty = 0);

// What the game seed hands race control's difficulty set-up (Reset: these defaults).
struct SeedDifficulty
{
  int percent = 50;
  int extraChallenge = 0;
  int autoDifficulty = 0;
  int targetWinPercent = 20;
  float trackWinRate = 0.0f;
  float overallWinRate = 0.0f;
};
void SetSeedDifficulty(const SeedDifficulty& difficulty);
// The game seed: humans in slots 0.. with these boats (the first local, both local with two
// players), computer racers unless option bit 0, catch-up unless bit 1, the free-race offer,
// then race control's difficulty set-up.
void SetupGame(const std::vector<int>& humanBoats, uint32_t seedOptions = 0);
// The race start in the racers' order: race control's radar list emptied and the computer
// racers' boats and grid places (racectl_AssignBoats), the grid shift, the two-player
// separation, the boats put into the world, racectl_StartRace, the headlights (switched on on
// tracks 2 and 11), and with a path the trackers' start and a first place update.
void StartRace();
} // namespace boat_game
