// carai_standin.h -- the stand-ins for what the car AI calls in modules that land later
// (truck/sim/carai_calls.h): the race flow's settings, the power-ups, the smoke, the
// audits and operator settings, the link, the hits' feedback, announcer and derby scoring, with
// the answers a test or the harness sets.
#pragma once

#include <cstdint>
#include <vector>

struct RacerRecord;

namespace truck_support
{
struct CarAIStandins
{
  int gameMode = 0, laps = 3;
  RacerRecord* flagCarrier = nullptr;
  uint32_t startFrame = 0;
  bool attract = false;
  RacerRecord* followed = nullptr;
  std::vector<float> powerups; // x, y, z each
  int powerupActive = 0;
  int objectHits = 0, announcements = 0;      // feedback_ObjectHit's, announce_TruckCollision's
  float objectHit[2] = {}, announced[2] = {}; // their last changes of velocity
  uint32_t targetWinPercent = 50;
  uint32_t difficulty[18] = {}; // by track; 200 leaves the base as it was
  bool audits = false;
  uint32_t gamesWon = 0, gameCounters[3] = {};
  bool link = false;
  uint32_t unitMasks[2] = {};
  float unitStats[32][4] = {};
  float localStats[4] = {};
};
// Reset with a fresh value before a race.
CarAIStandins& CarAI();
} // namespace truck_support
