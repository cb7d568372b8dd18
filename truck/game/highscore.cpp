// highscore.cpp -- the high-score tables: defaults, the file pair, ranking and insertion.
#include "truck/game/highscore.h"

#include <cstdio>
#include <cstring>

#include "truck/game/nvram2.h"

// Holds the record tables in one global record and keeps them in two files. highscore_ModuleInit
// registers the record layout and then reads it, falling back to the built-in defaults. Tables are
// looked up by track, and one ordering rule serves both slot search and insertion, with higher
// values first from table 18 on and lower first otherwise. Insertion changes memory only, so
// highscore_Write has to follow for a new record to be kept.
HighScores Highscore_stTables;

namespace
{
const char* const FILES[2] = {"HiSc1.nvr", "HiSc2.nvr"};
bool s_loaded = false;

// The defaults of tracks 0-8 (tracks 9-17 repeat them): race times best first, lap times.
struct TrackDefaults
{
  int race[HIGHSCORE_ENTRIES];
  int lap[HIGHSCORE_ENTRIES];
};
const TrackDefaults TRACK_DEFAULTS[9] = {
    {{12859, 12902, 12977, 13040, 13111, 13185, 13262, 13339, 13420, 13504},
     {4272, 4301, 4333, 4370, 4412, 4460, 4511, 4563, 4631, 4710}},
    {{11620, 11688, 11745, 11810, 11876, 11950, 12021, 12099, 12180, 12262},
     {3880, 3912, 3949, 3987, 4030, 4071, 4118, 4166, 4215, 4270}},
    {{13410, 13466, 13530, 13601, 13677, 13760, 13842, 13925, 14010, 14096},
     {4470, 4501, 4537, 4575, 4618, 4660, 4708, 4757, 4806, 4860}},
    {{10950, 11012, 11081, 11150, 11223, 11300, 11379, 11460, 11545, 11630},
     {3650, 3681, 3715, 3752, 3790, 3831, 3874, 3919, 3964, 4012}},
    {{12240, 12301, 12368, 12437, 12510, 12586, 12664, 12745, 12829, 12915},
     {4080, 4110, 4144, 4180, 4219, 4260, 4303, 4348, 4394, 4442}},
    {{11880, 11941, 12006, 12073, 12144, 12218, 12295, 12374, 12456, 12540},
     {3960, 3989, 4021, 4056, 4093, 4132, 4173, 4216, 4260, 4306}},
    {{13020, 13080, 13146, 13214, 13286, 13361, 13439, 13519, 13602, 13688},
     {4340, 4370, 4404, 4440, 4479, 4520, 4563, 4608, 4654, 4702}},
    {{12610, 12668, 12731, 12797, 12866, 12938, 13012, 13089, 13168, 13250},
     {4205, 4234, 4266, 4301, 4338, 4377, 4418, 4461, 4505, 4551}},
    {{10202, 10391, 10583, 10775, 10970, 11166, 11365, 11576, 11790, 12004},
     {2517, 2543, 2570, 2597, 2624, 2651, 2678, 2705, 2732, 2760}},
};
const char* const INITIALS[HIGHSCORE_ENTRIES] = {"KLV", "VEX", "RIN", "ZED", "TRK",
                                                 "MUD", "ACE", "BIG", "RIG", "JAM"};

// Truck numbers cycle through 1 to 5 and the initials through the ten names: firstTruck = 3 starts
// with truck 4 and "ZED", then 5 and "TRK", then 1 and "MUD".
void Fill(HighScoreTable& table, const int* values, int firstTruck)
{
  for (int i = 0; i < HIGHSCORE_ENTRIES; ++i)
  {
    HighScoreEntry& e = table.aHotTimes[i];
    e.nTimeHundredths = values[i];
    e.nTruckId = static_cast<uint8_t>(1 + (firstTruck + i) % 5);
    std::memcpy(e.aInitials, INITIALS[(firstTruck + i) % HIGHSCORE_ENTRIES], 3);
  }
}

bool ByScore(int track)
{
  return track >= HIGHSCORE_FIRST_SCORE_TABLE;
}

// The slot is the first entry the new one ranks before, which relies on the table being sorted. On
// -1, out is left unwritten; the table must not be null.
int FindSlot(HighScoreTable* table, const HighScoreEntry* entry, bool byScore, HighScoreEntry** out)
{
  for (int i = 0; i < HIGHSCORE_ENTRIES; ++i)
    if (highscore_RanksBefore(entry, &table->aHotTimes[i], byScore))
    {
      if (out)
        *out = &table->aHotTimes[i];
      return i;
    }
  return -1;
}

int Insert(HighScoreTable* table, const HighScoreEntry* entry, bool byScore)
{
  if (table == nullptr)
    return -1;
  const int slot = FindSlot(table, entry, byScore, nullptr);
  if (slot < 0)
    return -1;
  // An equal entry does not rank before itself, so in a sorted table a duplicate stands directly
  // above the slot found.
  if (slot > 0 && highscore_SameEntry(&table->aHotTimes[slot - 1], entry))
    return -1;
  // Copied first, since entry may point into the table that is about to shift.
  const HighScoreEntry copy = *entry;
  // From the bottom up, so that each entry is read before it is overwritten; the tenth drops out.
  for (int i = HIGHSCORE_ENTRIES - 1; i > slot; --i)
    table->aHotTimes[i] = table->aHotTimes[i - 1];
  table->aHotTimes[slot] = copy;
  return slot;
}

// Compares the value alone, and a tie does not count as better: against the default races of track
// 0, 12902 gives slot 2, after the equal time in slot 1.
int Rank(HighScoreTable* table, int value, bool byScore, HighScoreEntry** out)
{
  if (table == nullptr)
    return -1;
  for (int i = 0; i < HIGHSCORE_ENTRIES; ++i)
  {
    const int held = table->aHotTimes[i].nTimeHundredths;
    if (byScore ? held < value : held > value)
    {
      if (out)
        *out = &table->aHotTimes[i];
      return i;
    }
  }
  return -1;
}
} // namespace

// Registered from the inside out, because the array fields refer to "HiEn" and "HiET" by name. The
// records are static, so the addresses handed over stay valid after the return.
void highscore_RegisterTypes()
{
  static HighScoreEntry e;
  nvram2_AddType("HiEn", 1, sizeof e, &e);
  nvram2_AddIntField(&e.nTimeHundredths, 1);
  nvram2_SetFieldName("nTimeHundredths");
  nvram2_AddByteField(&e.nTruckId, 1);
  nvram2_SetFieldName("nTruckId");
  nvram2_AddTypeArrayField(e.aInitials, 1, "_byt", 3);
  nvram2_SetFieldName("aInitials");

  static HighScoreTable t;
  nvram2_AddType("HiET", 1, sizeof t, &t);
  nvram2_AddTypeArrayField(t.aHotTimes, 1, "HiEn", HIGHSCORE_ENTRIES);
  nvram2_SetFieldName("aHotTimes");

  static HighScores h;
  nvram2_AddType("HiSc", 1, sizeof h, &h);
  nvram2_AddCharField(&h.bValid, 1);
  nvram2_SetFieldName("bValid");
  nvram2_AddTypeArrayField(h.aTrackTimes, 1, "HiET", HIGHSCORE_RACE_TABLES);
  nvram2_SetFieldName("aTrackTimes");
  nvram2_AddTypeArrayField(h.aLapTimes, 1, "HiET", HIGHSCORE_LAP_TABLES);
  nvram2_SetFieldName("aLapTimes");
}

int highscore_ModuleInit()
{
  s_loaded = false;
  highscore_RegisterTypes();
  nvram2_EnableMessages();
  highscore_Read();
  return 1;
}

void highscore_SetDefaults()
{
  std::memset(&Highscore_stTables, 0, sizeof Highscore_stTables);
  for (int track = 0; track < HIGHSCORE_LAP_TABLES; ++track)
  {
    const TrackDefaults& d = TRACK_DEFAULTS[track % 9];
    Fill(Highscore_stTables.aTrackTimes[track], d.race, track);
    // The shift by 3 gives the lap table other holders than the race table of the same track.
    Fill(Highscore_stTables.aLapTimes[track], d.lap, track + 3);
  }
  int scores[HIGHSCORE_ENTRIES];
  for (int table = HIGHSCORE_FIRST_SCORE_TABLE; table < HIGHSCORE_RACE_TABLES; ++table)
  {
    // Tables 18 and 19 run from 10000 down to 5500; table 20 runs from 12000 to 6400 and ends with
    // 5000.
    for (int i = 0; i < HIGHSCORE_ENTRIES; ++i)
      scores[i] = table < 20 ? 10000 - 500 * i : (i < 9 ? 12000 - 700 * i : 5000);
    Fill(Highscore_stTables.aTrackTimes[table], scores, table);
  }
}

int highscore_Read()
{
  // Set before anything else, or the highscore_Write below would return without writing.
  s_loaded = true;
  highscore_SetDefaults();
  for (const char* file : FILES)
    if (nvram2_ReadFile(file, "HiSc", &Highscore_stTables))
      return 1;
  std::printf("** highscore.c: Something is very wrong.  Using default values...\n");
  // Whatever the failed reads left in the tables is replaced before it is written to both files.
  highscore_SetDefaults();
  highscore_Write();
  return 0;
}

void highscore_Write()
{
  if (!s_loaded)
    return;
  for (const char* file : FILES)
    if (!nvram2_WriteFile(file, "HiSc", &Highscore_stTables))
      std::printf("> highscore_Write:  WriteFile() failed!\n");
}

// Null for a track outside 0 to 20; ranking, searching and insertion turn that into -1.
HighScoreTable* highscore_GetTrackTable(int track)
{
  return track >= 0 && track < HIGHSCORE_RACE_TABLES ? &Highscore_stTables.aTrackTimes[track]
                                                     : nullptr;
}

HighScoreTable* highscore_GetLapTable(int track)
{
  return track >= 0 && track < HIGHSCORE_LAP_TABLES ? &Highscore_stTables.aLapTimes[track]
                                                    : nullptr;
}

// A strict order: value, then initials by byte, then truck. Equal entries give false both ways,
// which the duplicate check in Insert relies on.
bool highscore_RanksBefore(const HighScoreEntry* a, const HighScoreEntry* b, bool byScore)
{
  if (a->nTimeHundredths != b->nTimeHundredths)
    return byScore ? a->nTimeHundredths > b->nTimeHundredths
                   : a->nTimeHundredths < b->nTimeHundredths;
  const int initials = std::memcmp(a->aInitials, b->aInitials, 3);
  if (initials != 0)
    return initials < 0;
  return a->nTruckId < b->nTruckId;
}

bool highscore_SameEntry(const HighScoreEntry* a, const HighScoreEntry* b)
{
  return a->nTimeHundredths == b->nTimeHundredths && a->nTruckId == b->nTruckId &&
         std::memcmp(a->aInitials, b->aInitials, 3) == 0;
}

int highscore_RankRaceTime(int value, int track, HighScoreEntry** out)
{
  return Rank(highscore_GetTrackTable(track), value, ByScore(track), out);
}

int highscore_RankLapTime(int time, int track, HighScoreEntry** out)
{
  return Rank(highscore_GetLapTable(track), time, false, out);
}

// Unlike highscore_InsertRace this doesn't look for duplicates, so it can give a slot for an entry
// that insertion refuses.
int highscore_FindRaceSlot(int track, const HighScoreEntry* entry, HighScoreEntry** out)
{
  HighScoreTable* table = highscore_GetTrackTable(track);
  return table ? FindSlot(table, entry, ByScore(track), out) : -1;
}

int highscore_FindLapSlot(int track, const HighScoreEntry* entry, HighScoreEntry** out)
{
  HighScoreTable* table = highscore_GetLapTable(track);
  return table ? FindSlot(table, entry, false, out) : -1;
}

// 0 is the best place; -1 means no such table, not good enough, or already held.
int highscore_InsertRace(const HighScoreEntry* entry, int track)
{
  return Insert(highscore_GetTrackTable(track), entry, ByScore(track));
}

int highscore_InsertLap(const HighScoreEntry* entry, int track)
{
  return Insert(highscore_GetLapTable(track), entry, false);
}
