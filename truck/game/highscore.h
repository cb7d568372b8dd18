// highscore.h -- the ten best race results of 21 track tables and the ten best laps of the
// first 18 tracks, with the truck and three initials, kept as "HiSc1.nvr" and "HiSc2.nvr".
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int HIGHSCORE_RACE_TABLES = 21;
constexpr int HIGHSCORE_LAP_TABLES = 18;
constexpr int HIGHSCORE_ENTRIES = 10;
// Tables from this one on rank by a score, higher first.
constexpr int HIGHSCORE_FIRST_SCORE_TABLE = 18;

struct HighScoreEntry
{
  int32_t nTimeHundredths; // race or lap time; tables 18-20: the score
  uint8_t nTruckId;
  uint8_t aInitials[3]; // not terminated
};
static_assert(sizeof(HighScoreEntry) == 8);

struct HighScoreTable
{
  HighScoreEntry aHotTimes[HIGHSCORE_ENTRIES];
};
static_assert(sizeof(HighScoreTable) == 80);

struct HighScores
{
  int32_t bValid; // a char field in a 4-byte slot
  HighScoreTable aTrackTimes[HIGHSCORE_RACE_TABLES];
  HighScoreTable aLapTimes[HIGHSCORE_LAP_TABLES];
};
static_assert(sizeof(HighScores) == 3124);

extern HighScores Highscore_stTables;

int highscore_ModuleInit();
void highscore_RegisterTypes();
int highscore_Read();
void highscore_Write();
void highscore_SetDefaults();
HighScoreTable* highscore_GetTrackTable(int track);
HighScoreTable* highscore_GetLapTable(int track);
int highscore_RankRaceTime(int value, int track, HighScoreEntry** out);
int highscore_RankLapTime(int time, int track, HighScoreEntry** out);
int highscore_FindRaceSlot(int track, const HighScoreEntry* entry, HighScoreEntry** out);
int highscore_FindLapSlot(int track, const HighScoreEntry* entry, HighScoreEntry** out);
int highscore_InsertRace(const HighScoreEntry* entry, int track);
int highscore_InsertLap(const HighScoreEntry* entry, int track);
bool highscore_SameEntry(const HighScoreEntry* a, const HighScoreEntry* b);
// Whether a ranks before b in the table (race table track; lap tables rank as tracks 0-17).
bool highscore_RanksBefore(const HighScoreEntry* a, const HighScoreEntry* b, bool byScore);
