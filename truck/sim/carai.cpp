// carai.cpp -- the car AI's lists of racers, each racer's set-up and the race's start, the
// drones' ordering and the catch-up scale the pace works from.
#include "truck/sim/carai.h"

#include <cfloat>
#include <cstring>
#include <utility>

#include "truck/engine/flow.h"
#include "truck/engine/obsys.h"
#include "truck/engine/path.h"
#include "truck/engine/rand.h"
#include "truck/sim/camera.h"
#include "truck/sim/carai_calls.h"
#include "truck/sim/debris.h"
#include "truck/sim/caraiplan.h"
#include "truck/sim/physcoll.h"
#include "truck/sim/racer.h"
#include "truck/sim/racestat.h"
#include "truck/sim/smoke.h"
#include "truck/sim/trucks.h"

// Files racers by their flags into three pointer arrays and keeps the drones sorted by race
// distance. carAI_AddRacer fills the arrays, carAI_ForgetRacer moves a human over to the converted
// racers or the drones, and adding or removing a racer refreshes the inverse drone count.
// carAI_StartRace needs the lists filled: it sorts and resets the drones and, outside attract
// play, works out the catch-up scale. That scale comes from carAI_stats, filled from the local
// audit figures or from the linked units' blocks before carAI_UpdateRubberBand combines the four
// values.
RacerRecord* carAI_drones[CARAI_LIST_SLOTS];
int32_t carAI_numDrones;
RacerRecord* carAI_humans[CARAI_LIST_SLOTS];
int32_t carAI_numHumans;
RacerRecord* carAI_converted[CARAI_LIST_SLOTS];
int32_t carAI_numConverted;
float carAI_invNumDrones;
int32_t carAI_enabled;
int32_t carAI_simpleDrive;
int32_t carAI_rankCountdown;
RacerRecord* carAI_leadingHuman;
float carAI_humanPackPosition;
float carAI_avgSkill = 1.0f;
float carAI_curScoreScale;
float carAI_stats[4];
int32_t carAI_numWrecked;
int32_t carAI_wreckSoundIndex;
int32_t carAI_unlimitedWrecks;
int32_t carAI_humanDamage;
// The fork choosers get no racer from the path code, so carAI_Update leaves the drone and its (x,
// z) here before its look-ups.
CarAIChooser carAI_chooserRacer;

namespace
{
// Columns without a case, such as 1, read 0.0. Row(7, 7) is 2.25 and Row(11, 0) is 750.
constexpr float Row(int track, int column)
{
  switch (column)
  {
  case 0:
    return track == 2 || track == 11 ? 750.0f : 725.0f;
  case 2:
    return 2300.0f;
  case 3:
    return 0.26f;
  case 4:
    return 100.0f;
  case 5:
    return 0.33f;
  case 6:
    return track <= 8 ? 0.15f : 0.11f;
  case 7:
    return track == 7 ? 2.25f : 1.25f;
  default:
    return 0.0f;
  }
}
} // namespace

#define CARAI_ROW(t)                                                                               \
  {                                                                                                \
    Row(t, 0), Row(t, 1), Row(t, 2), Row(t, 3), Row(t, 4), Row(t, 5), Row(t, 6), Row(t, 7)         \
  }
const float carAI_TrackTable[CARAI_TRACKS][8] = {
    CARAI_ROW(0),  CARAI_ROW(1),  CARAI_ROW(2),  CARAI_ROW(3),  CARAI_ROW(4),  CARAI_ROW(5),
    CARAI_ROW(6),  CARAI_ROW(7),  CARAI_ROW(8),  CARAI_ROW(9),  CARAI_ROW(10), CARAI_ROW(11),
    CARAI_ROW(12), CARAI_ROW(13), CARAI_ROW(14), CARAI_ROW(15), CARAI_ROW(16), CARAI_ROW(17)};
#undef CARAI_ROW

// An index outside 0..17 falls back to row 0, so callers may read the row without a check.
const float* carAI_TrackRow()
{
  const int t = race_TrackNumber();
  return carAI_TrackTable[t >= 0 && t < CARAI_TRACKS ? t : 0];
}

namespace
{
// Must follow any change of the drone count; an empty list gives 0 instead of a division by zero.
void RecomputeInverse()
{
  carAI_invNumDrones =
      carAI_numDrones > 0 ? static_cast<float>(1.0 / static_cast<double>(carAI_numDrones)) : 0.0f;
}

const char* ListName(RacerRecord** list)
{
  return list == carAI_humans ? "humans" : list == carAI_converted ? "converted" : "drones";
}

// A list whose first slot is empty is cleared whole first; a full one refuses the racer.
void Append(RacerRecord** list, int32_t* count, RacerRecord* racer)
{
  if (list[0] == nullptr)
  {
    std::memset(list, 0, sizeof(RacerRecord*) * CARAI_LIST_SLOTS);
    *count = 0;
  }
  if (*count >= CARAI_LIST_SLOTS)
  {
    debug_Print("carAI: list of %s full, racer %d left out\n", ListName(list), racer->slot);
    return;
  }
  list[(*count)++] = racer;
}

// The last entry moves into the racer's slot; a racer not in the list leaves it as it is.
bool Remove(RacerRecord** list, int32_t* count, RacerRecord* racer)
{
  for (int i = 0; i < *count; ++i)
    if (list[i] == racer)
    {
      // Filling the gap with the last entry loses the order: taking A from [A, B, C] leaves [C,
      // B]. The drones therefore need ranking again after a removal.
      list[i] = list[*count - 1];
      list[--*count] = nullptr;
      return true;
    }
  return false;
}

// Track distance still to go from the truck's (x, z), searched on path 0 without a hint.
float DistanceToGo(const RacerRecord* r)
{
  const float* p = r->truck->orient.pos;
  const float xz[2] = {p[0], p[2]};
  PathSector* s = nullptr;
  path_FindSector(&s, xz, nullptr, 0);
  if (s == nullptr)
    return 0.0f;
  const float f = pathsector_GetFraction(s, xz[0], xz[1]);
  const float nearD = s->nearEdge->distance, farD = s->farEdge->distance;
  // The far edge is where the sector is entered, so fraction 0 gives farD and fraction 1 gives
  // nearD. With nearD 1000, farD 1400 and f 0.25 the result is 1300.
  return nearD + (1.0f - f) * (farD - nearD);
}

// Bubble sort: neighbours swapped while 'before' says the second goes first; at most n - 1 passes.
template <typename Before> void BubbleSort(RacerRecord** list, int n, Before before)
{
  // A pass without a swap ends the sort, so a list already in order costs one pass. Racers that
  // compare equal keep their order as long as 'before' is strict.
  for (int pass = 0; pass < n - 1; ++pass)
  {
    bool swapped = false;
    for (int i = 0; i + 1 < n; ++i)
      if (before(list[i + 1], list[i]))
      {
        RacerRecord* t = list[i];
        list[i] = list[i + 1];
        list[i + 1] = t;
        swapped = true;
      }
    if (!swapped)
      break;
  }
}
} // namespace

int carAI_ModuleInit()
{
  carAI_ModuleReset();
  return 1;
}

void carAI_ModuleReset()
{
  carAI_numDrones = carAI_numHumans = carAI_numConverted = 0;
  // Clearing the first slots is enough, because Append wipes the whole array when it finds slot 0
  // empty.
  carAI_drones[0] = carAI_humans[0] = carAI_converted[0] = nullptr;
  carAI_avgSkill = 1.0f;
  carAI_rankCountdown = 0;
  carAI_simpleDrive = 0;
  carAI_numWrecked = 0;
  carAI_unlimitedWrecks = carAI_humanDamage = 0;
  debris_Reset();
  smoke_Reset();
}

void carAI_AddRacer(RacerRecord* racer)
{
  smoke_InitRacer(racer);
  // The human flag is tested first, so a racer carrying both flags goes to the humans.
  if (racer->flags & RACER_HUMAN)
    Append(carAI_humans, &carAI_numHumans, racer);
  else if (racer->flags & RACER_CONVERTED)
    Append(carAI_converted, &carAI_numConverted, racer);
  else
    Append(carAI_drones, &carAI_numDrones, racer);
  RecomputeInverse();
}

// Turns a racer from the human list into an AI-driven one. AI racers chasing it drop their target
// and mode first, then it changes lists, starts from a cleared AI state and is ranked with the
// rest.
void carAI_ForgetRacer(RacerRecord* racer)
{
  auto untarget = [racer](RacerRecord** list, int n)
  {
    for (int i = 0; i < n; ++i)
      if (list[i] != nullptr && list[i]->ai.target.get() == racer)
      {
        CarAIState& ai = list[i]->ai;
        ai.target = nullptr;
        ai.aiMode = ai.modeFrames = 0;
      }
  };
  untarget(carAI_drones, carAI_numDrones);
  untarget(carAI_converted, carAI_numConverted);
  Remove(carAI_humans, &carAI_numHumans, racer);
  // The flag as it stands now picks the list, so a caller must set or clear RACER_CONVERTED before
  // the call.
  if (racer->flags & RACER_CONVERTED)
    Append(carAI_converted, &carAI_numConverted, racer);
  else
    Append(carAI_drones, &carAI_numDrones, racer);
  RecomputeInverse();
  carAI_ResetDrone(racer);
  carAI_RankDrones();
}

// Takes the racer out of the drones and closes the ranks up; for a racer that is not a drone only
// the ranking is refreshed.
void carAI_FindRacer(RacerRecord* racer)
{
  Remove(carAI_drones, &carAI_numDrones, racer);
  RecomputeInverse();
  carAI_RankDrones();
}

void carAI_InitRacer(RacerRecord* racer)
{
  CarAIState& ai = racer->ai;
  ai.hintSector = path_GetFirstSector(0);
  ai.turnTable = nullptr;
  ai.turnSamples = nullptr;
  if (racer->truckType < TRUCKS_COUNT)
  {
    char name[16] = {};
    // Twelve bytes into a zeroed buffer of 16 always leave a terminator, which the strlen below
    // relies on.
    std::memcpy(name, trucks_Info[racer->truckType].bodyMesh, 12);
    if (std::strlen(name) >= 3)
    {
      // The turning table shares the body mesh's name except for its first three letters: a mesh
      // "ABCtruck" would look for "XVDtruck". Shorter names have no prefix to replace and are
      // skipped.
      std::memcpy(name, "XVD", 3);
      if (const TurnTable* t = caraiplan_LoadTable(name))
      {
        ai.turnTable = const_cast<TurnTable*>(t);
        // The samples follow directly behind the table's header in the same block.
        ai.turnSamples = const_cast<TurnTable*>(t) + 1;
      }
    }
  }
  if (ai.turnTable)
  {
    ai.steerBlend = 0, ai.lastSteer = 0.0f;
    if (!race_IsAttract())
      carAI_PrepareWreck(racer);
  }
}

void carAI_ResetDrone(RacerRecord* racer)
{
  CarAIState& ai = racer->ai;
  ai.aiMode = ai.modeFrames = 0;
  ai.target = nullptr;
  ai.aiThrottle = ai.progressError = ai.skill = ai.damage = 0.0f;
  ai.wreckCountdown = 0;
  // Column 3 of the track's row, 0.26 on all tracks.
  ai.aggression = carAI_TrackRow()[3];
}

void carAI_RankDrones()
{
  // Largest race distance first: drones at 900, 1200 and 1000 are reordered to 1200, 1000, 900 and
  // get ranks 0, 1 and 2.
  BubbleSort(carAI_drones, carAI_numDrones,
             [](const RacerRecord* second, const RacerRecord* first)
             { return first->raceDistance < second->raceDistance; });
  for (int i = 0; i < carAI_numDrones; ++i)
    carAI_drones[i]->ai.droneRank = i;
}

void carAI_StartRace()
{
  // Sorts by distance to go, least first. The ranking at the end sorts again by race distance, but
  // ties keep their places there, so this order decides between drones whose race distances are
  // equal.
  float togo[CARAI_LIST_SLOTS];
  for (int i = 0; i < carAI_numDrones; ++i)
    togo[i] = DistanceToGo(carAI_drones[i]);
  // The distances travel with their racers through the sort.
  for (int pass = 0; pass < carAI_numDrones - 1; ++pass)
  {
    bool swapped = false;
    for (int i = 0; i + 1 < carAI_numDrones; ++i)
      if (!(togo[i] <= togo[i + 1]))
      {
        std::swap(togo[i], togo[i + 1]);
        std::swap(carAI_drones[i], carAI_drones[i + 1]);
        swapped = true;
      }
    if (!swapped)
      break;
  }
  for (int i = 0; i < carAI_numDrones; ++i)
    carAI_ResetDrone(carAI_drones[i]);
  powerup_SetActive(1);
  // Attract play gets neither the damage hooks nor a new catch-up scale from here.
  if (!race_IsAttract())
  {
    physcoll_SetTruckTruckHook(&carAI_OnTruckHit);
    physcoll_SetTruckObjectHook(&carAI_OnObjectHit);
    carAI_UpdateRubberBand();
  }
  carAI_rankCountdown = 0;
  carAI_RankDrones();
  // The fixed seed starts the AI's random sequence at the same point in each race.
  rand_AISeed(0x789ABCDEu);
}

void carAI_SetUnlimitedWrecks(int on)
{
  carAI_unlimitedWrecks = on ? 1 : 0;
}

void carAI_SetHumanDamage(int on)
{
  carAI_humanDamage = on ? 1 : 0;
}

// ---- the catch-up scale ----

namespace
{
constexpr float kRecentWeights[5] = {0.2999f, 0.2301f, 0.0777f, 0.0334f, 0.0134f};
constexpr float kExcitement[6] = {1.0f, 0.8f, 0.3f, 0.1f, 0.01f, 1e-07f};

float GamesPlayed()
{
  float g = 0.0f;
  for (int i = 0; i < 3; ++i)
    g += static_cast<float>(audit_GameCounter(i));
  return g;
}

// An active link with no unit in either mask counts as unlinked, so carAI_UpdateRubberBand never
// merges an empty set.
bool Linked()
{
  return gamenet_LinkActive() && (gamenet_UnitMask(0) | gamenet_UnitMask(1)) != 0;
}
} // namespace

float carAI_Excitement(const float* results, int n)
{
  if (n <= 0)
    return 1.0f;
  float s = 0.0f;
  // Missing results add nothing. With 1.0 for a win, a newest win alone gives 0.2999 * 5 = 1.4995,
  // step 1 and scale 0.8; the two newest give 2.65 and scale 0.3; five wins give 3.27 and scale
  // 0.1.
  for (int i = 0; i < n && i < 5; ++i)
    s += results[i] * kRecentWeights[i];
  s *= 5.0f;
  return kExcitement[s < 0.0f ? 0 : s > 5.0f ? 5 : static_cast<int>(s)];
}

void carAI_UpdateWinStats(int track)
{
  const uint32_t d = operator_TrackDifficulty(track);
  // Difficulty 0 gives a base of 1.75, 50 gives 1.25 and 100 gives 0.75. A value above 100 leaves
  // the earlier base in place.
  if (d <= 100)
    carAI_stats[STAT_BASE] = 1.0f + (0.75f - 0.01f * static_cast<float>(d));
  carAI_stats[STAT_TARGET] = 0.01f * static_cast<float>(operator_TargetWinPercent());
  if (audit_Enabled())
  {
    const float w = static_cast<float>(audit_GamesWon()), g = GamesPlayed();
    debug_Print("carAI: Local Games Won: %f\n", static_cast<double>(w));
    debug_Print("carAI: Local Games Played: %f\n", static_cast<double>(g));
    carAI_stats[STAT_CURRENT] = g == 0.0f ? 0.0f : w / g;
  }
  else
    carAI_stats[STAT_CURRENT] = 0.0f;
  const float g = GamesPlayed();
  // With no history the current rate is set equal to the target, so the win-rate adjustment comes
  // out as zero.
  if (racestat_RaceCount() <= 0 && g < 1.0f)
    carAI_stats[STAT_CURRENT] = carAI_stats[STAT_TARGET];
  int n = 5;
  // n goes in as the array's room; the array starts at zero so unfilled entries count as no win.
  float results[5] = {};
  racestat_WinRate(&n, results);
  carAI_stats[STAT_EXCITEMENT] = g <= 0.0f ? 1.0f : carAI_Excitement(results, n);
  gamenet_SetLocalStats(carAI_stats);
}

void carAI_MergeLinkedStats()
{
  // Each start value loses to any real figure. The merge keeps the highest current win rate and
  // the lowest target, excitement and base among the units.
  float s[4] = {-FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
  const uint32_t units = gamenet_UnitMask(0) | gamenet_UnitMask(1);
  for (int u = 0; u < 32; ++u)
    if (units & (1u << u))
    {
      float b[4];
      gamenet_GetUnitStats(u, b);
      s[0] = b[0] > s[0] ? b[0] : s[0];
      for (int i = 1; i < 4; ++i)
        s[i] = b[i] < s[i] ? b[i] : s[i];
    }
  std::memcpy(carAI_stats, s, sizeof(s));
}

void carAI_UpdateRubberBand()
{
  const bool linked = Linked();
  if (linked)
    carAI_MergeLinkedStats();
  else
    carAI_UpdateWinStats(race_TrackNumber());
  const float scale = carAI_stats[STAT_BASE] * carAI_stats[STAT_EXCITEMENT];
  debug_Print("carAI:  ExciteScale: %f\n", static_cast<double>(carAI_stats[STAT_EXCITEMENT]));
  debug_Print("carAI: Current Win Percentage: %f\n",
              static_cast<double>(carAI_stats[STAT_CURRENT]));
  float adj;
  if (carAI_stats[STAT_CURRENT] < carAI_stats[STAT_TARGET])
  {
    debug_Print("carAI: Giving Advantage\n");
    const float d = carAI_stats[STAT_TARGET] - carAI_stats[STAT_CURRENT];
    // The bonus grows with the shortfall and stops at 1.0 from a gap of 0.2: a target of 0.40
    // against a current 0.30 adds 0.5.
    adj = d > 0.2f ? 1.0f : 5.0f * d;
  }
  else
  {
    debug_Print("carAI: Taking Advantage\n");
    const float d = carAI_stats[STAT_CURRENT] - carAI_stats[STAT_TARGET];
    adj = d > 0.1f ? -1.0f : -20.0f * d;
  }
  const float s = scale + adj;
  // The sign carries the link state: linked play stores the scale negated, and a scale of zero or
  // less becomes -1e-07 so the sign survives. Base 1.25, excitement 0.8 and adjustment 0.5 give
  // 1.5 alone and -1.5 linked.
  if (!linked)
    carAI_curScoreScale = s > 0.0f ? s : 0.0f;
  else
    carAI_curScoreScale = s > 0.0f ? -s : -1e-07f;
  debug_Print("carAI: Local Games Won: %f\n", static_cast<double>(audit_GamesWon()));
  debug_Print("carAI: Local Games Played: %f\n", static_cast<double>(GamesPlayed()));
  debug_Print("carAI: carAI_curScoreScale: %f\n", static_cast<double>(carAI_curScoreScale));
}
