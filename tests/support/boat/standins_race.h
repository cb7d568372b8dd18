// standins_race.h -- STAND-INS of the game seed, the race and the high-score stage until they
// are built: the seed (standins_seed.cpp, library `boat_game_seed_standin`) sets up a race of
// the player alone on the chosen track and boat at once; the race (standins_race.cpp, library
// `boat_game_race_standin`) installs its own frame pair, counts its frames and ends after a set
// number of them with the player first (or at the place a test sets), and the game's own race
// over takes it back to attract mode (or to the high-score stage when the race says the player
// qualified). Calls are recorded. A test that links the game's seed or race links only the
// other stand-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One step of the game-seed sequence (first = 1 resets it).
void statemgr_Select(int first);
void statemgr_SetupGame();
// One step of the high-score stage (first = 1 resets it and takes its first step).
void statemgr_HiscoreStage(int first);

// The race: its start installs race_Update and race_Draw in the frame loop.
void race_Start(int first);
void race_Update(int32_t arg);
void race_Draw(int32_t arg);
// Ends an active race; to the state manager with whether the player made the high-score table.
void race_End(int toStateManager, int qualified);

namespace standin_race
{
// Clears the log; races of 90 frames, not qualified, the player finishing first.
void Reset();
std::vector<std::string>& Log();
// Frames a race runs before it ends, and whether it reports a high score.
void SetRaceFrames(int frames);
void SetQualified(int qualified);
// The player's place when the race ends, and whether the player finished (else the time ran
// out: no finish time).
void SetResult(uint32_t place, int finishes);
// Races started so far.
int Races();
} // namespace standin_race
