// audits.h -- the machine's bookkeeping counters (power-on and play time, coins and credits,
// races started and finished, per track and per truck), kept as "audt1.nvr" and "audt2.nvr".
#pragma once

#include <cstddef>
#include <cstdint>

struct GameSetup;

constexpr int AUDIT_TRACKS = 19;
constexpr int AUDIT_TRUCKS = 12;
constexpr int AUDIT_COIN_SLOTS = 5;
constexpr int AUDIT_LINKS = 4;

struct AuditSystem
{
  int32_t nPowerOnSeconds;
  int32_t nActiveSeconds;
  int32_t nLinkedSeconds;
  int32_t aSpare3[3];
  int32_t nDemoRaces;
  int32_t nSpare7;
  int32_t nSpare8;
  int32_t nGamesStarted;
  int32_t nSpare10;
  int32_t nDroneTakeovers;
  int32_t aSpare12[3];
  int32_t aCoins[AUDIT_COIN_SLOTS];
  int32_t nSpare20;
  int32_t nCreditsUsed;
};
static_assert(sizeof(AuditSystem) == 88);

struct AuditPlay
{
  int32_t nRaces;
  int32_t nNewGameRaces;
  int32_t nContinuedRaces;
  int32_t nFreeRaces;
  int32_t nRacesNotFinished;
  int32_t nContinuedFlagged;
  int32_t aRacesByLink[AUDIT_LINKS];
  int32_t nModeSeconds[3];
  int32_t nRacesFlag800;
  int32_t nRacesWithDrones;
  int32_t nRacesKind3;
  int32_t nRacesKind1;
  int32_t nSoloFinished;
  int32_t nSoloWon;
  int32_t nSoloAllHuman;
  int32_t nLinkedFinished;
  int32_t nLinkedNotFinished;
  int32_t nLinkedWon;
  int32_t nLinkedAllHuman;
};
static_assert(sizeof(AuditPlay) == 96);

struct AuditTrack
{
  int32_t nStarts;
  int32_t nLinkedStarts;
  int32_t nFinished;
  int32_t nWon;
  int32_t nLapRecords;
  int32_t nRaceRecords;
  int32_t nFlag800Starts;
  int32_t aTruckStarts[AUDIT_TRUCKS];
  int32_t aTruckWins[AUDIT_TRUCKS];
};
static_assert(sizeof(AuditTrack) == 124);

struct AuditTruck
{
  int32_t nStarts;
  int32_t nLinkedStarts; // memory only
  int32_t nFlag800Starts;
  int32_t nFinished;
  int32_t nWon;
  int32_t nBestLaps;
  int32_t nLapRecords;
  int32_t nBestRaces; // memory only
  int32_t nRaceRecords;
  int32_t nPowerups;
  int32_t nDistance;
};
static_assert(sizeof(AuditTruck) == 44);

struct AuditRecord
{
  AuditSystem stSystem;
  AuditPlay stPlay;
  AuditTrack aTracks[AUDIT_TRACKS];
  AuditTruck aTrucks[AUDIT_TRUCKS];
};
static_assert(sizeof(AuditRecord) == 3068);

extern AuditRecord Audits_stRecord;

int audits_ModuleInit();
// The types "Syst", "Play", "Truk", "Trak" and "Audt" (the init's registration).
void audits_RegisterTypes();
int audits_Read();
int audits_Write();
void audits_RecordStartedGame(const GameSetup* game, int continued, int freeGame, int fourth);
void audits_RecordRace(int place, int argument2, int lapPosition, int racePosition);
void audits_AddDistance(float units);
void audits_AddPowerups(int count);
void audits_CountCoin(int slot);
void audits_CountCredit();
int audits_SetCoinState(int credits, int units, int bonusCredits, int inUse);
void audits_UpdateTime();
// The counters race control, the attract cycle and the car AI move.
void audits_CountDemoRace();
void audits_ClearDemoRaces();
void audits_CountDroneTakeover();
void audits_CountRaceWithDrones();
// The audits' transient state back to power-on (the record stays).
void audits_ClearTransient();
