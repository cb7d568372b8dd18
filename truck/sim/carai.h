// carai.h -- the CAR AI module: the drones, the racers the AI drives. Its three racer lists
// (drones, humans, racers converted from a dropped unit), the per-racer set-up and race start,
// the per-frame driving along the path (caraidrive.cpp), the pace against the leading human and
// the game modes' racing (caraispeed.cpp), the catch-up scale from the win statistics and the
// corridor planner over the turning tables (caraiplan.cpp). Main thread only.
#pragma once

#include <cstdint>

struct PathSector;
struct PathSectorList;
struct ObjColl;
struct Particle;
struct PhysTruck;
struct RacerRecord;

constexpr int CARAI_LIST_SLOTS = 16;
constexpr uint32_t CARAI_PLAYER_MASK = 0x81; // human or converted: treated as a player
constexpr int CARAI_TRACKS = 18;

// Indices into carAI_stats.
constexpr int STAT_CURRENT = 0, STAT_TARGET = 1, STAT_EXCITEMENT = 2, STAT_BASE = 3;

extern RacerRecord* carAI_drones[CARAI_LIST_SLOTS];
extern int32_t carAI_numDrones;
extern RacerRecord* carAI_humans[CARAI_LIST_SLOTS];
extern int32_t carAI_numHumans;
extern RacerRecord* carAI_converted[CARAI_LIST_SLOTS];
extern int32_t carAI_numConverted;
extern float carAI_invNumDrones;
extern int32_t carAI_enabled;
extern int32_t carAI_simpleDrive;
extern int32_t carAI_rankCountdown;
extern RacerRecord* carAI_leadingHuman;
extern float carAI_humanPackPosition;
extern float carAI_avgSkill;
extern float carAI_curScoreScale;
extern float carAI_stats[4];
extern int32_t carAI_numWrecked;
extern int32_t carAI_wreckSoundIndex;
extern int32_t carAI_unlimitedWrecks;
extern int32_t carAI_humanDamage;
struct CarAIChooser
{
  RacerRecord* racer;
  float x, z;
};
extern CarAIChooser carAI_chooserRacer;

// The per-track table: spacing, -, -, initial aggression, lead allowance, pace rates late and
// early, -.
extern const float carAI_TrackTable[CARAI_TRACKS][8];
// The race's row (the race flow's track index, row 0 when it has none).
const float* carAI_TrackRow();

// ---- carai.cpp: the lists, set-up, race start and the catch-up scale ----
int carAI_ModuleInit();
void carAI_ModuleReset();
void carAI_InitRacer(RacerRecord* racer);
// A full list refuses the racer with a message.
void carAI_AddRacer(RacerRecord* racer);
void carAI_ForgetRacer(RacerRecord* racer);
void carAI_FindRacer(RacerRecord* racer);
void carAI_StartRace();
void carAI_RankDrones();
void carAI_ResetDrone(RacerRecord* racer);
void carAI_SetUnlimitedWrecks(int on);
void carAI_SetHumanDamage(int on);
// The catch-up scale at race start (the win statistics' inputs through carai_calls.h).
void carAI_UpdateRubberBand();
void carAI_UpdateWinStats(int track);
void carAI_MergeLinkedStats();
// The excitement scale of up to five recent results (1.0 won), newest first; 1.0 for none.
float carAI_Excitement(const float* results, int n);

// ---- caraidrive.cpp: the per-frame controller and the branch choosers ----
void carAI_Update(RacerRecord* racer);
int carAI_ChooseNextSector(PathSectorList* arms, PathSector* sector, void* arg);
int carAI_ChoosePrevSector(PathSectorList* arms, PathSector* sector, void* arg);
int carAI_ChooseByGeometry(PathSectorList* arms, bool nearEdges);
int carAI_ChooseTowardTarget(RacerRecord* drone, RacerRecord* target, PathSectorList* arms,
                             PathSector* sector);
int carAI_FindBranchToSector(PathSector* branch, PathSector* sector, PathSectorList* arms,
                             float budget);
float carAI_SteerToPowerup(const float* motion, const float* position);
// Status (0 or more: out holds the corner's aim point (x, z)).
int carAI_GetCornerTarget(const float* position, PathSector* sector, float lateral, float* out);
// The lateral target and hint throttle of a driving hint word at speed v; the signed lateral
// hint into h.
void carAI_ReadHint(uint32_t word, float v, float* lateral, float* throttle, float* h);
float carAI_LookAhead(float v);

// ---- caraispeed.cpp: pace and racing ----
float carAI_UpdateSpeed(RacerRecord* racer, PathSector* sector, PathSector* next, int nitroAllowed,
                        const float* motion, float fraction, float hintThrottle);
float carAI_GetUrgency(RacerRecord* racer);
float carAI_GetHumanGap(RacerRecord* racer);
void carAI_AvoidNearestRacer(RacerRecord* racer);
float carAI_GetTopSpeedPerFrame(const PhysTruck* truck);
// The pace fraction of drone k of n, e frames after the start, in a game mode.
float carAI_PaceFraction(int k, int n, int frames, int mode);

// ---- caraiplan.cpp: the corridor planner ----
// Status 0 with steer in -1..1; -1 no next sector, -6 no bend solved (or no table), -7 too slow.
int carAI_PlanSteering(RacerRecord* drone, PathSector* sector, const float* position,
                       const float* velocity, const float* facing, int found, float lateral,
                       float hint, float* steer);

// ---- caraiwreck.cpp: damage and wrecks ----
// The racer's wreck from the 'D' + colour mesh: an obstruction of the truck's mass with the
// wreck's collision type, out of contacts until placed (a human's: the mesh only). Without the
// mesh, or when either set-up fails, the wreck has no mesh and the truck is never wrecked.
void carAI_PrepareWreck(RacerRecord* racer);
// The collision code's hooks: a hit deals damage only when the other truck is a player's.
void carAI_OnTruckHit(RacerRecord* a, RacerRecord* b, const float* va, const float* vb,
                      int aApproaching, int bApproaching, float aWeight, float bWeight);
void carAI_OnObjectHit(RacerRecord* racer, void* object, const float* truckVelocity,
                       const float* objectVelocity);
// The countdown after a wreck: the puff at 30, and for a drone its wreck placed and the drone
// parked.
void carAI_UpdateHumanWreck(RacerRecord* racer);
void carAI_UpdateDroneWreck(RacerRecord* racer);
uint32_t carAI_WreckPuffCallback(Particle* p);
// Called before a player truck's contact with its two impact weights of 1; leaves them so.
void carAI_AdjustImpactScales(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                              const float* separation, float* weightA, float* weightB);
