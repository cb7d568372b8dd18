// gameseed.h -- what surrounds a race in the state manager: the game-seed sequence of
// STATEMGR_GAMESEED (the group lines up, the seeds merge into one race set-up, the race starts),
// the race-over hand-back and the high-score stage of STATEMGR_HISCORE. A machine racing alone
// runs the same sequence with a group of one.
#pragma once

#include <cstdint>

#include "boat/engine/gfx.h"

constexpr int SEED_UNITS = 4;
constexpr int SEED_HISCORES = 10;
constexpr int SEED_TRACKS = 13;

// One high-score entry: four initials characters and a time (the engine's table entry).
using SeedHiscore = HiscoreEntry;
static_assert(sizeof(SeedHiscore) == 8);

// One unit's game seed, the fields of the link's seed message.
struct GameSeed
{
  SeedHiscore hiscores[SEED_HISCORES]; // its table for its chosen track
  int32_t track;
  int32_t boat;
  float bestTimes[5];
  int32_t joinCount;
  uint8_t level;
  uint8_t flagsA; // bit 0: untimed
  uint8_t twoBit; // bit 0: no drones; bit 1: the racer option
  uint8_t byteD;
  float random; // 0..1
  float tuningB;
  float tuningA[5];
  uint8_t opB, opC; // operator adjustments 13 and 46
  uint8_t opE;      // operator adjustment 9
  uint8_t opF;      // operator adjustment 33 + track
  float sim[4];
};

// The group's seeds as the machine link keeps them: the group's unit mask, its size, and each
// unit's seed with whether it arrived. Alone, the link holds our own seed in our unit's place.
struct SeedTable
{
  uint16_t mask;
  uint16_t units;
  uint8_t arrived[SEED_UNITS];
  GameSeed seeds[SEED_UNITS];
  // The exchange's counts: units that sent their group size, and their go. Each unit adds
  // itself; the link adds the others as their messages arrive.
  uint16_t groupSizeMask;
  uint16_t goMask;
  int32_t groupSizeCount;
  int32_t goCount;
};
extern SeedTable netlink_Seeds;

// The merged race set-up, rebuilt by every statemgr_SetupGame.
struct SeedRacer
{
  int32_t unit, boat, key; // key = unit + 4 x boat
};
struct MergedSetup
{
  SeedHiscore hiscores[SEED_UNITS * SEED_HISCORES];
  int32_t hiscoreCount;
  int32_t track; // 12345: none
  float bestTimes[5];
  SeedRacer racers[SEED_UNITS];
  int32_t racerCount;
  int32_t level; // 12345: none
  uint8_t flagsA;
  uint8_t twoBit;
  uint8_t opB, opC, opE, opF;
  uint8_t byteD;
  float random, tuningB;
  float tuningA[5];
  float sim[4];
};
extern MergedSetup statemgr_Merged;

// The tracks' priority values (the lowest wins a merge); 1000 for a number outside the table.
int gameseed_TrackPriority(int32_t track);
// The most times any unit of the table's mask holds the entry in its table.
int gameseed_MostHeld(const SeedTable& table, const SeedHiscore& entry);
// The merge rules over the units of the mask, 0 to 3.
void gameseed_Merge(const SeedTable& table, MergedSetup* out);

// One step of the game-seed sequence (first = 1 resets it to phase 0).
void statemgr_Select(int first);
// Merges the seeds and prepares the racers.
void statemgr_SetupGame();
// From the race's end: non-zero when the player made the high-score table.
void statemgr_RaceOver(int qualified);
// One step of the high-score stage; first = 1 resets it and takes its first step, which loads
// the scene (inside the stream the mode was entered with).
void statemgr_HiscoreStage(int first);
