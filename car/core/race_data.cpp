// race_data.cpp -- the race's globals and fixed tables.
#include "car/core/race.h"

#include "car/core/input.h"
#include "car/core/view.h"

int32_t g_trackIndex = 0;
int32_t g_gameType = 0;
int8_t g_numPlayers = 1;
int8_t g_numRacers = 0;
RaceSetupEntry g_raceSetup[RACE_SLOTS] = {};
uint8_t g_raceRestart = 0;
uint8_t g_raceOver = 0;
uint8_t g_raceEnding = 0;
uint8_t g_raceEndAnnounced = 0;
int32_t g_raceEndRule = 0;
uint8_t g_raceStartPending = 0;
uint8_t g_carVisualsReady[RACE_SLOTS] = {};
int8_t g_fogColorIndex = 0;
float g_gravity = 32.2f;
uint8_t g_trackBackward = 0;
RaceOptions g_raceOptions = {};
int8_t g_paceMode = 0;
int8_t g_battleTeamScore[BATTLE_TEAMS] = {};
uint8_t g_battleOneToGo = 0;
uint8_t g_playerCrashes[4] = {};
// Declared with the controls and the views; kept here with the race's words so that the car step
// reads them without the input and view code.
uint8_t g_raceStopped = 0;
uint8_t g_mirrorTrack = 0;

namespace
{
constexpr uint8_t HAZE[3] = {150, 150, 190};
constexpr uint8_t GREY[3] = {140, 140, 140};
constexpr uint8_t DARK[3] = {50, 50, 50};
constexpr uint8_t BLACK[3] = {0, 0, 0};
} // namespace

#define FOG(c)                                                                                     \
  {                                                                                                \
    c[0], c[1], c[2]                                                                               \
  }
// Entries 0-18 are the tracks', 19 the front end's, 20 an extra colour.
const uint8_t g_fogColorTable[FOG_COLOURS][3] = {
    FOG(HAZE),  FOG(HAZE),  FOG(GREY),  FOG(BLACK), FOG(GREY),  FOG(BLACK), FOG(DARK),
    FOG(HAZE),  FOG(HAZE),  FOG(BLACK), FOG(HAZE),  FOG(HAZE),  FOG(BLACK), FOG(BLACK),
    FOG(BLACK), FOG(BLACK), FOG(HAZE),  FOG(DARK),  FOG(BLACK), FOG(BLACK), {150, 0, 0}};
#undef FOG

const float g_gravityFactors[4] = {1.0f, 1.15f, 1.3f, 1.5f};
