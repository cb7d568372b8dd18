// fish.h -- schools of fish under the water of some tracks and of the high-score scene: a fixed
// table of school descriptions consulted at each start, each matching one a world object that
// swims a closed eight-point loop and draws its fish as one wagging formation.
#pragma once

#include <cstdint>

#include "boat/engine/mesh3d.h"
#include "boat/engine/worldob.h"

struct FishSchoolRecord
{
  int32_t number;      // track, or 69 the high-score scene
  float corners[4][2]; // C1..C4 (x, z)
  float y;
  int32_t count;
  float startX, startZ;
  const char* mesh;
  float startSpeed;
  float spreadX, spreadZ;
  float maxSpeed, minSpeed;
  float gain;
  float scale;
};
constexpr int FISH_SCHOOL_RECORDS = 9;
constexpr int FISH_HISCORE_SCENE = 69;
constexpr int FISH_FORMATION = 16;
extern const FishSchoolRecord fish_Schools[FISH_SCHOOL_RECORDS];
extern const float fish_Formation[FISH_FORMATION][3];

struct FishSchool
{
  float heading[2]; // unit x, z
  int32_t waypoint; // 0..7
  float waypoints[8][2];
  float speed;
  int32_t yaw;
  const FishSchoolRecord* record;
  float volume[4 + 1 + 24]; // sphere, a count of 8, eight box corners
  float sx, sz;
};

// Spawns every record of that number, in table order; the number spawned.
int fish_SpawnForTrack(int number);
// One school; null (and the level heap as it was) when the object, its state or its mesh cannot
// be had.
WorldOb* fish_SpawnSchool(const FishSchoolRecord* record);
void fish_UpdateSchool(WorldOb* ob);
void fish_DrawSchool(WorldOb* ob);
