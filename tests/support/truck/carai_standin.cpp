// carai_standin.cpp -- the race flow's settings, power-ups, audits, operator settings,
// link statistics, hit feedback and announcer the car AI calls, from the values a
// test or the harness sets.
#include "tests/support/truck/carai_standin.h"

#include <cstring>
#include <string>

#include "tests/support/truck/truck_log.h"
#include "truck/sim/carai_calls.h"
#include "truck/sim/racer.h"

namespace truck_support
{
CarAIStandins& CarAI()
{
  // Built on the first call and kept for the whole process. The reference lets a test assign a
  // fresh CarAIStandins to clear what an earlier race left behind.
  static CarAIStandins s;
  return s;
}
} // namespace truck_support

using truck_support::CarAI;

int race_GameMode()
{
  return CarAI().gameMode;
}

int race_LapCount()
{
  return CarAI().laps;
}

RacerRecord* race_FlagCarrier()
{
  return CarAI().flagCarrier;
}

void race_SetFlagCarrier(RacerRecord* racer)
{
  CarAI().flagCarrier = racer;
}

uint32_t race_StartFrame()
{
  return CarAI().startFrame;
}

int race_IsAttract()
{
  return CarAI().attract ? 1 : 0;
}

RacerRecord* race_FollowedRacer()
{
  return CarAI().followed;
}

int powerup_Count()
{
  // Three floats make one power-up: nine floats answer 3, and a trailing incomplete triple is not
  // counted.
  return static_cast<int>(CarAI().powerups.size() / 3);
}

void powerup_Position(int i, float* out)
{
  // i must be below powerup_Count(), as nothing is checked here; i = 2 copies elements 6 to 8.
  std::memcpy(out, &CarAI().powerups[3 * static_cast<size_t>(i)], 3 * sizeof(float));
}

void powerup_SetActive(int on)
{
  CarAI().powerupActive = on;
}

void feedback_TruckHit(RacerRecord*, RacerRecord*, float, float) {}

void feedback_ObjectHit(RacerRecord*, WorldOb*, float d, float dObject)
{
  // Only the last hit's pair is kept while the counter goes on rising, so a test that wants each
  // hit's values reads them between hits.
  CarAI().objectHit[0] = d, CarAI().objectHit[1] = dObject;
  ++CarAI().objectHits;
}

void announce_TruckCollision(RacerRecord*, RacerRecord*, const float*, const float*, int, int,
                             float da, float db)
{
  CarAI().announced[0] = da, CarAI().announced[1] = db;
  ++CarAI().announcements;
}

uint32_t operator_TargetWinPercent()
{
  return CarAI().targetWinPercent;
}

uint32_t operator_TrackDifficulty(int track)
{
  // Tracks outside 0 to 17 get the neutral 200. Inside the range the table starts at 0, not 200,
  // so a test that wants the base unchanged fills its track's entry.
  return track >= 0 && track < 18 ? CarAI().difficulty[track] : 200;
}

int audit_Enabled()
{
  return CarAI().audits ? 1 : 0;
}

uint32_t audit_GamesWon()
{
  return CarAI().gamesWon;
}

uint32_t audit_GameCounter(int i)
{
  return CarAI().gameCounters[i];
}

int gamenet_LinkActive()
{
  return CarAI().link ? 1 : 0;
}

uint32_t gamenet_UnitMask(int which)
{
  // The low bit picks one of two masks, so 2 reads entry 0 again.
  return CarAI().unitMasks[which & 1];
}

void gamenet_SetLocalStats(const float* stats)
{
  std::memcpy(CarAI().localStats, stats, sizeof(CarAI().localStats));
}

void gamenet_GetUnitStats(int unit, float* out)
{
  // Units wrap at 32. gamenet_SetLocalStats does not write this table; a test fills it for each
  // unit it wants heard.
  std::memcpy(out, CarAI().unitStats[unit & 31], 4 * sizeof(float));
}
