// stunt.h -- stunt detection and scoring: each human player's car watched every race frame for
// flips, rolls, spins, tumbles, long jumps and two-wheel driving; the stunts recorded into a
// combo that scores with its multiplier once the car is back on its wheels.
//
// Main thread: stunt_Init at race set-up, stunt_Update once a stunt race's frame after the race
// post-step (which leaves each car's rotation of the frame in its racer), stunt_Cancel for every
// car that crashes or is put back on the track.
#pragma once

#include <cstdint>

constexpr int STUNT_PLAYERS = 4, STUNT_KINDS = 10;

enum StuntKind : int
{
  STUNT_FLIP_BACK = 0,
  STUNT_FLIP_FORWARD = 1,
  STUNT_ROLL_LEFT = 2,
  STUNT_ROLL_RIGHT = 3,
  STUNT_SPIN = 4,
  STUNT_TUMBLE = 5,
  STUNT_SIDE_WHEELS = 6,
  STUNT_BACK_WHEELS = 7,
  STUNT_FRONT_WHEELS = 8,
  STUNT_LONG_JUMP = 9,
  STUNT_COMBO_END = 11,
};

// The tracker's bits: stunts in progress, then the sign each axis turned last.
constexpr uint32_t STUNT_SIDE = 0x1, STUNT_FRONT = 0x2, STUNT_BACK = 0x4, STUNT_SPINNING = 0x10,
                   STUNT_ROLLING = 0x20, STUNT_FLIPPING = 0x40, STUNT_TUMBLING = 0x80,
                   STUNT_AIRBORNE = 0x100, STUNT_IN_PROGRESS = 0x1F7, STUNT_IDLE = 0x15000000;

struct StuntTracker
{
  uint32_t flags;
  float rollSum[3], flipSum[3], spinSum[3], tumbleSum[3];
  float airStart, airEnd, sideStart, sideEnd, frontStart, frontEnd, backStart, backEnd;
};

struct StuntScore
{
  int16_t newEvent;  // 1 after every recorded event; the display clears it
  int16_t cancelled; // a crash cancelled the combo: ending combos score nothing while set
  float eventTime;
  int32_t bestCombo, comboPoints, lastCombo, totalScore;
  int32_t comboLength; // changes of stunt kind in the combo
  int32_t lastKind;
  int16_t comboCounts[STUNT_KINDS], lastComboCounts[STUNT_KINDS], totalCounts[STUNT_KINDS];
  float wingTime;                   // seconds with the wings out during the combo's air stunts
  uint8_t bonusKind, lastBonusKind; // 1 no wing time, 2 wing time up to 3 s
  uint8_t comboType, lastComboType; // 11 spins, 12 rolls, 13 flips, 3-10 kinds
  int32_t multiplier, multiplierBeforeEnd;
  int32_t variety; // new kinds after the combo's first event
  int32_t ended;
};

extern StuntTracker g_stuntTrackers[STUNT_PLAYERS];
extern StuntScore g_stuntScores[STUNT_PLAYERS];
extern float g_stuntIdleTime;
extern int32_t g_stuntWaitOver;

void stunt_Init();
void stunt_Update();
// Players outside 0-3 have no records: nothing happens for them.
void stunt_Record(int player, int kind);
void stunt_Cancel(int player);
