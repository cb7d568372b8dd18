// gamesetup.h -- the race set-up record the front end and the demo races fill and the race
// flow reads; its racer entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/ee/memory.h"

struct RacerRecord;

constexpr int GAMESETUP_RACERS = 16;

// Racer tag flags.
constexpr uint16_t RACERTAG_HUMAN = 0x8000;
constexpr uint16_t RACERTAG_LOCAL = 0x4000;
constexpr uint16_t RACERTAG_0800 = 0x0800;

// Set-up flags.
constexpr uint16_t GAMESETUP_TEAM_TAGS = 0x0100;

struct GameSetupRacer
{
  uint16_t tagFlags;
  uint8_t player;
  uint8_t truck;
  uint8_t slot;
  uint8_t spare[3];
  console::ee::Ptr32<RacerRecord> racer;
};
static_assert(sizeof(GameSetupRacer) == 12);

struct GameSetup
{
  uint16_t flags;
  uint8_t track;
  uint8_t laps;
  uint8_t spare4[4];
  uint8_t racerCount;
  int8_t humans;
  uint8_t positions;
  uint8_t linkedUnits;
  uint16_t raceFlags;
  uint16_t requestedFlags;
  GameSetupRacer racers[GAMESETUP_RACERS];
  int8_t gameMode;
  int8_t extraParticipants;
  int8_t participants;
  uint8_t spare211[21];
  console::ee::Ptr32<RacerRecord> flagHolder;
  console::ee::Ptr32<RacerRecord> bombHolder;
};
static_assert(offsetof(GameSetup, racers) == 16);
static_assert(offsetof(GameSetup, gameMode) == 208);
static_assert(sizeof(GameSetup) == 240);
