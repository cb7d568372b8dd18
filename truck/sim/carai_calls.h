// carai_calls.h -- what the car AI calls in modules that land later: the race flow's game
// settings (mode, laps, the flag carrier, the race's start frame, attract play, the followed
// racer), the power-ups, the audit and operator settings, the link's
// statistics blocks, the controller feedback and announcer on hits. Each module that lands takes
// its declarations from here into its own header; until then tests/support/truck stands in.
#pragma once

#include <cstdint>

struct RacerRecord;

// The game settings record's game mode (signed: 1 the derby, 3 the flag) and laps.
int race_GameMode();
int race_LapCount();
// The flag's carrier (null while nobody holds it) and the race flow's writing of it.
RacerRecord* race_FlagCarrier();
void race_SetFlagCarrier(RacerRecord* racer);
// The frame counter's value when the race started.
uint32_t race_StartFrame();
int race_IsAttract();
// The racer the race camera normally follows.
RacerRecord* race_FollowedRacer();

// The power-up list: its count and the i-th one's position (x, y, z); the module's active flag.
int powerup_Count();
void powerup_Position(int i, float* out);
void powerup_SetActive(int on);

// The operator's target win percentage and a track's difficulty percentage; the audit switch and
// counters (games won, the three game counters).
uint32_t operator_TargetWinPercent();
uint32_t operator_TrackDifficulty(int track);
int audit_Enabled();
uint32_t audit_GamesWon();
uint32_t audit_GameCounter(int i);
// The link: whether it is active, the two masks of units present, the statistics blocks.
int gamenet_LinkActive();
uint32_t gamenet_UnitMask(int which);
void gamenet_SetLocalStats(const float* stats);
void gamenet_GetUnitStats(int unit, float* out);

// A hit's changes of velocity to the controllers' feedback and the announcer (the signed
// changes: negative for a truck the other drove into).
struct WorldOb;
void feedback_TruckHit(RacerRecord* a, RacerRecord* b, float da, float db);
void feedback_ObjectHit(RacerRecord* racer, WorldOb* object, float d, float dObject);
void announce_TruckCollision(RacerRecord* a, RacerRecord* b, const float* va, const float* vb,
                             int aApproaching, int bApproaching, float da, float db);
