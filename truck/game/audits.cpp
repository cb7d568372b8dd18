// audits.cpp -- the bookkeeping counters: their record types, the file pair and the counting.
#include "truck/game/audits.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "truck/game/gamesetup.h"
#include "truck/game/nvram2.h"
#include "truck/game/systime.h"

// Keeps the machine's counters in one global record and moves them as coins, credits, races and
// seconds go by. A race start finds the track and truck rows it belongs to and keeps pointers to
// them in s_t; distance and powerups then add to that truck, and the race end books the result and
// drops the pointers. The types must be registered before the read, because both files go through
// the type name "Audt". audits_UpdateTime samples the clock and books whole seconds.
AuditRecord Audits_stRecord;

namespace
{
const char* const FILES[2] = {"audt1.nvr", "audt2.nvr"};

struct Transient
{
  AuditTrack* track = nullptr;
  AuditTruck* truck = nullptr;
  int truckId = -1;
  int link = 0;
  int mode = -1;
  bool running = false;
  // Fraction of a distance unit not yet booked, carried from one call to the next.
  float distance = 0.0f;
  uint64_t powerOn = 0;
  float lastTotal = 0.0f;
  float seconds = 0.0f;
  uint8_t coinState[4] = {};
  // Set by audits_Read even when both files fail, so that audits_Write can then replace them with
  // the zeroed record; before any read, writing is refused.
  bool loaded = false;
};
Transient s_t;

// Counters wrap as 32-bit words; they are never limited.
void Add(int32_t& counter, int32_t n)
{
  // Signed overflow is undefined in C++, so the sum is made unsigned: 2147483647 plus 1 ends as
  // -2147483648.
  counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(n));
}

void Inc(int32_t& counter)
{
  Add(counter, 1);
}

bool Linked()
{
  return s_t.link != 0;
}

void AddInts(int32_t* words, int n, int version)
{
  for (int i = 0; i < n; ++i)
    nvram2_AddIntField(&words[i], version);
}

// The human's entry: the first with the local flag, else the entry after the last (none).
const GameSetupRacer* HumanEntry(const GameSetup* game)
{
  const int count = game->racerCount < GAMESETUP_RACERS ? game->racerCount : GAMESETUP_RACERS;
  for (int i = 0; i < count; ++i)
    if (game->racers[i].tagFlags & RACERTAG_LOCAL)
      return &game->racers[i];
  return nullptr;
}

// One racer without the human flag is enough for false; with no racers at all it returns true.
bool AllHuman(const GameSetup* game)
{
  const int count = game->racerCount < GAMESETUP_RACERS ? game->racerCount : GAMESETUP_RACERS;
  for (int i = 0; i < count; ++i)
    if (!(game->racers[i].tagFlags & RACERTAG_HUMAN))
      return false;
  return true;
}
} // namespace

// Describes each record by a static sample: the type gets its size and address, each field an
// address inside it. The small types come first because "Audt" refers to them by name. A counter
// not registered here, such as the truck's nLinkedStarts, lives in memory only.
void audits_RegisterTypes()
{
  static AuditSystem s;
  nvram2_AddType("Syst", 3, sizeof s, &s);
  nvram2_AddIntField(&s.nPowerOnSeconds, 1);
  nvram2_AddIntField(&s.nActiveSeconds, 1);
  nvram2_AddIntField(&s.nLinkedSeconds, 1);
  AddInts(s.aSpare3, 3, 1);
  nvram2_AddIntField(&s.nSpare7, 1);
  nvram2_AddIntField(&s.nSpare8, 2);
  nvram2_AddIntField(&s.nGamesStarted, 2);
  nvram2_AddIntField(&s.nSpare10, 2);
  nvram2_AddIntField(&s.nDroneTakeovers, 1);
  AddInts(s.aSpare12, 3, 1);
  AddInts(s.aCoins, AUDIT_COIN_SLOTS, 1);
  nvram2_AddIntField(&s.nSpare20, 1);
  nvram2_AddIntField(&s.nCreditsUsed, 1);
  nvram2_AddIntField(&s.nDemoRaces, 3);

  static AuditPlay p;
  nvram2_AddType("Play", 3, sizeof p, &p);
  int32_t* const upToLinks[] = {&p.nRaces,     &p.nNewGameRaces,     &p.nContinuedRaces,
                                &p.nFreeRaces, &p.nRacesNotFinished, &p.nContinuedFlagged};
  for (int32_t* word : upToLinks)
    nvram2_AddIntField(word, 1);
  AddInts(p.aRacesByLink, AUDIT_LINKS, 1);
  AddInts(p.nModeSeconds, 3, 1);
  nvram2_AddIntField(&p.nRacesFlag800, 1);
  nvram2_AddIntField(&p.nRacesWithDrones, 2);
  nvram2_AddIntField(&p.nRacesKind3, 3);
  nvram2_AddIntField(&p.nRacesKind1, 3);
  int32_t* const rest[] = {&p.nSoloFinished,   &p.nSoloWon,           &p.nSoloAllHuman,
                           &p.nLinkedFinished, &p.nLinkedNotFinished, &p.nLinkedWon,
                           &p.nLinkedAllHuman};
  for (int32_t* word : rest)
    nvram2_AddIntField(word, 1);

  static AuditTruck k;
  nvram2_AddType("Truk", 1, sizeof k, &k);
  int32_t* const inFile[] = {&k.nStarts,      &k.nFlag800Starts, &k.nFinished,
                             &k.nWon,         &k.nBestLaps,      &k.nLapRecords,
                             &k.nRaceRecords, &k.nPowerups,      &k.nDistance};
  for (int32_t* word : inFile)
    nvram2_AddIntField(word, 1);

  static AuditTrack t;
  nvram2_AddType("Trak", 1, sizeof t, &t);
  int32_t* const counters[] = {&t.nStarts,     &t.nLinkedStarts, &t.nFinished,     &t.nWon,
                               &t.nLapRecords, &t.nRaceRecords,  &t.nFlag800Starts};
  for (int32_t* word : counters)
    nvram2_AddIntField(word, 1);
  AddInts(t.aTruckStarts, AUDIT_TRUCKS, 1);
  AddInts(t.aTruckWins, AUDIT_TRUCKS, 1);

  static AuditRecord a;
  nvram2_AddType("Audt", 1, sizeof a, &a);
  nvram2_AddTypeField(&a.stSystem, 1, "Syst");
  nvram2_AddTypeField(&a.stPlay, 1, "Play");
  nvram2_AddTypeArrayField(a.aTracks, 1, "Trak", AUDIT_TRACKS);
  nvram2_AddTypeArrayField(a.aTrucks, 1, "Truk", AUDIT_TRUCKS);
}

// Drops the loaded flag too, so audits_Write does nothing until audits_Read has run again.
void audits_ClearTransient()
{
  s_t = Transient{};
}

int audits_ModuleInit()
{
  // Clearing must come first: it would wipe the power-on time set next and the loaded flag set by
  // the read.
  audits_ClearTransient();
  s_t.powerOn = time_Read64();
  audits_RegisterTypes();
  audits_Read();
  std::memset(s_t.coinState, 0, sizeof s_t.coinState);
  return 1;
}

// Tries the two files in turn and stops at the first that reads. If both fail the record is
// zeroed, which also removes whatever a failed read may have left in it, and 0 is returned.
int audits_Read()
{
  s_t.loaded = true;
  if (nvram2_ReadFile(FILES[0], "Audt", &Audits_stRecord))
    return 1;
  std::printf("** Audits.c: Something went wrong.  Trying second file...\n");
  if (nvram2_ReadFile(FILES[1], "Audt", &Audits_stRecord))
    return 1;
  std::printf("** Audits.c: Something is very wrong.  Using default values...\n");
  std::memset(&Audits_stRecord, 0, sizeof Audits_stRecord);
  return 0;
}

int audits_Write()
{
  if (!s_t.loaded)
    return 0;
  // Both files get the same record, so one can stand in for the other at the next read. A failed
  // write is printed and the loop goes on; the result is still 1.
  for (const char* file : FILES)
    if (!nvram2_WriteFile(file, "Audt", &Audits_stRecord))
      std::printf("Audits.c: Error writing '%s'!\n", file);
  return 1;
}

// Counts a start and opens the race for the later calls. A track or truck without a row gives a
// null pointer, and each counter that needs it is skipped while the play totals still move.
void audits_RecordStartedGame(const GameSetup* game, int continued, int freeGame, int fourth)
{
  AuditSystem& sys = Audits_stRecord.stSystem;
  AuditPlay& play = Audits_stRecord.stPlay;
  Inc(sys.nGamesStarted);
  Inc(play.nRaces);
  if (continued)
  {
    Inc(play.nContinuedRaces);
    if (fourth)
      Inc(play.nContinuedFlagged);
  }
  else
  {
    Inc(play.nNewGameRaces);
  }
  if (freeGame)
    Inc(play.nFreeRaces);
  if (game->flags & GAMESETUP_TEAM_TAGS)
  {
    if (game->gameMode == 3)
      Inc(play.nRacesKind3);
    else if (game->gameMode == 1)
      Inc(play.nRacesKind1);
  }
  // Counters past their tables are skipped, never written beside them.
  const int link = game->linkedUnits;
  if (link < AUDIT_LINKS)
    Inc(play.aRacesByLink[link]);
  AuditTrack* track = game->track < AUDIT_TRACKS ? &Audits_stRecord.aTracks[game->track] : nullptr;
  const GameSetupRacer* human = HumanEntry(game);
  const int truckId = human != nullptr ? human->truck : -1;
  AuditTruck* truck =
      truckId >= 0 && truckId < AUDIT_TRUCKS ? &Audits_stRecord.aTrucks[truckId] : nullptr;
  if (track)
    Inc(track->nStarts);
  if (truck)
    Inc(truck->nStarts);
  const bool linked = link != 0;
  const bool allHuman = AllHuman(game);
  if (linked)
  {
    if (truck)
      Inc(truck->nLinkedStarts);
    if (track)
      Inc(track->nLinkedStarts);
    if (allHuman)
      Inc(play.nLinkedAllHuman);
  }
  else if (allHuman)
  {
    Inc(play.nSoloAllHuman);
  }
  if (human != nullptr && (human->tagFlags & RACERTAG_0800))
  {
    Inc(play.nRacesFlag800);
    if (truck)
      Inc(truck->nFlag800Starts);
    if (track)
      Inc(track->nFlag800Starts);
  }
  if (track && truck)
    Inc(track->aTruckStarts[truckId]);
  // The pointers aim into the global record, so they stay good until audits_RecordRace clears
  // them.
  s_t.track = track;
  s_t.truck = truck;
  s_t.truckId = truck ? truckId : -1;
  s_t.link = link;
  s_t.mode = game->gameMode;
  s_t.running = true;
  s_t.distance = 0.0f;
}

// A negative place means the race was not finished and books no result for track or truck; place 0
// is a win. Positions below 0 mean no record, and position 0 counts both as a record and as the
// truck's best.
void audits_RecordRace(int place, int argument2, int lapPosition, int racePosition)
{
  AuditPlay& play = Audits_stRecord.stPlay;
  AuditTrack* track = s_t.track;
  AuditTruck* truck = s_t.truck;
  if (place < 0)
  {
    Inc(play.nRacesNotFinished);
    if (Linked() && argument2 != 0)
      Inc(play.nLinkedNotFinished);
  }
  else
  {
    const bool won = place == 0;
    if (truck)
      Inc(truck->nFinished);
    if (track)
      Inc(track->nFinished);
    if (won)
    {
      if (truck)
        Inc(truck->nWon);
      if (track)
        Inc(track->nWon);
      if (track && truck)
        Inc(track->aTruckWins[s_t.truckId]);
    }
    if (lapPosition >= 0)
    {
      if (truck)
        Inc(truck->nLapRecords);
      if (track)
        Inc(track->nLapRecords);
      if (lapPosition == 0 && truck)
        Inc(truck->nBestLaps);
    }
    if (racePosition >= 0)
    {
      if (truck)
        Inc(truck->nRaceRecords);
      if (track)
        Inc(track->nRaceRecords);
      if (racePosition == 0 && truck)
        Inc(truck->nBestRaces);
    }
    if (Linked())
    {
      Inc(play.nLinkedFinished);
      if (won)
        Inc(play.nLinkedWon);
    }
    else
    {
      Inc(play.nSoloFinished);
      if (won)
        Inc(play.nSoloWon);
    }
  }
  // Rounds the leftover of audits_AddDistance: 0.7 adds one more unit, 0.3 is dropped.
  if (s_t.distance > 0.5f && truck)
    Inc(truck->nDistance);
  s_t.track = nullptr;
  s_t.truck = nullptr;
  s_t.truckId = -1;
  s_t.link = 0;
  s_t.mode = -1;
  s_t.running = false;
  s_t.distance = 0.0f;
}

void audits_AddDistance(float units)
{
  // Written as a negated test so that a NaN is turned away as well as zero and negative distances.
  if (s_t.truck == nullptr || !(units > 0.0f))
    return;
  s_t.distance += units;
  // With 0.5 left over and 1.75 added, 2.25 books 2 and keeps 0.25.
  const float whole = std::floor(s_t.distance);
  Add(s_t.truck->nDistance, static_cast<int32_t>(whole));
  s_t.distance -= whole;
}

void audits_AddPowerups(int count)
{
  if (s_t.truck)
    Add(s_t.truck->nPowerups, count);
}

void audits_CountCoin(int slot)
{
  if (slot >= 0 && slot < AUDIT_COIN_SLOTS)
    Inc(Audits_stRecord.stSystem.aCoins[slot]);
}

void audits_CountCredit()
{
  Inc(Audits_stRecord.stSystem.nCreditsUsed);
}

// Keeps the low eight bits of each value; only inUse is read here, by audits_UpdateTime.
int audits_SetCoinState(int credits, int units, int bonusCredits, int inUse)
{
  s_t.coinState[0] = static_cast<uint8_t>(credits);
  s_t.coinState[1] = static_cast<uint8_t>(units);
  s_t.coinState[2] = static_cast<uint8_t>(bonusCredits);
  s_t.coinState[3] = static_cast<uint8_t>(inUse);
  return 1;
}

// Call it often: the seconds it books go to whatever state holds at that moment, not to the state
// in which they passed.
void audits_UpdateTime()
{
  const float total = time_ToSeconds(time_Read64() - s_t.powerOn);
  float delta = total - s_t.lastTotal;
  if (delta < 0.0f)
    delta = 0.0f;
  s_t.lastTotal = total;
  s_t.seconds += delta;
  // Nothing is booked until more than one second is pending: 0.75 waits, 0.75 more makes 1.5,
  // books 1 and keeps 0.5.
  if (!(s_t.seconds > 1.0f))
    return;
  const float whole = std::floor(s_t.seconds);
  s_t.seconds -= whole;
  const auto w = static_cast<int32_t>(whole);
  AuditSystem& sys = Audits_stRecord.stSystem;
  Add(sys.nPowerOnSeconds, w);
  // Each test narrows the next counter: power-on time runs on its own, active time needs the
  // in-use flag, mode and linked time also a running race.
  if (!s_t.coinState[3])
    return;
  Add(sys.nActiveSeconds, w);
  if (!s_t.running)
    return;
  if (s_t.mode >= 0 && s_t.mode < 3)
    Add(Audits_stRecord.stPlay.nModeSeconds[s_t.mode], w);
  if (Linked())
    Add(sys.nLinkedSeconds, w);
}

void audits_CountDemoRace()
{
  Inc(Audits_stRecord.stSystem.nDemoRaces);
}

void audits_ClearDemoRaces()
{
  Audits_stRecord.stSystem.nDemoRaces = 0;
}

void audits_CountDroneTakeover()
{
  Inc(Audits_stRecord.stSystem.nDroneTakeovers);
}

void audits_CountRaceWithDrones()
{
  Inc(Audits_stRecord.stPlay.nRacesWithDrones);
}
