// stunt.cpp -- the stunt tracker's detectors and the combo's scoring.
#include "car/visuals/stunt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "car/core/clock.h"
#include "car/core/flow.h"
#include "car/core/input.h"
#include "car/core/race.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"

// Watches how each player's car turns and which wheels touch the ground, and scores the stunts it
// finds as combos. Each frame stunt_Update runs UpdatePlayer, which packs the car's state into a
// Frame for the Check functions; they keep their progress in the tracker and report through
// stunt_Record. Events gather in the player's score until a combo end arrives, when EndCombo
// applies the bonuses and combo and tracker start afresh. stunt_Init has to run first, because
// zeroed records lack the multiplier of 1 and the idle sign bits.
StuntTracker g_stuntTrackers[STUNT_PLAYERS];
StuntScore g_stuntScores[STUNT_PLAYERS];
float g_stuntIdleTime = 0.0f;
int32_t g_stuntWaitOver = 0;

namespace
{
constexpr float PI = 3.14159265f;
constexpr float SIDE_TOLERANCE = 0.4712389f;      // 0.15 pi
constexpr float ROLL_FLIP_TOLERANCE = 1.2566371f; // 0.4 pi: a roll may pitch further
constexpr float HALF_TURN_LOW = 2.5132742f, HALF_TURN_HIGH = 3.7699113f; // 0.8 pi .. 1.2 pi
constexpr float LANDED_HALF_TURN = 1.727876f;                            // 0.55 pi
constexpr uint32_t JUMP_ENDING = 0x100000; // the racer's bit while a jump ends

// What one player's update sees of its car this frame.
struct Frame
{
  int down, frontDown, rearDown, leftDown, rightDown;
  bool wheelDown[4];
  float height[4];
  bool canStart;
  float rotation[3], absRotation[3];
  bool reversed[3];
  bool jumpEnding;
};

bool Valid(int player)
{
  return player >= 0 && player < STUNT_PLAYERS;
}

// The idle flags hold one sign bit per axis, which UpdatePlayer needs because it swaps the bits in
// pairs. airEnd becomes 0 and not -1, so a combo made without a jump can end as soon as the race
// is over a second old.
void ResetTracker(StuntTracker& t)
{
  t = {};
  t.flags = STUNT_IDLE;
}

void ResetScore(StuntScore& s)
{
  s = {};
  s.multiplier = 1;
  // No stunt before the first, so that a first stunt of kind 0 starts a combo too.
  s.lastKind = STUNT_COMBO_END;
}

// Flip (axis 0), spin (1) or roll (2): a half turn about the axis with the others held still.
void CheckRotation(int player, StuntTracker& t, const Frame& f, int axis, uint32_t flag,
                   float* sums)
{
  // The side axes wrap round, so a roll (2) has sides 0 and 1. The sums are signed: wobbling to
  // and fro on a side axis cancels out.
  const int sideA = (axis + 1) % 3, sideB = (axis + 2) % 3;
  if (!(t.flags & flag))
  {
    // The axis that turned most this frame starts. Its sums are overwritten, so leftovers of an
    // earlier attempt cannot count.
    if (f.canStart && f.absRotation[axis] > f.absRotation[sideA] &&
        f.absRotation[axis] > f.absRotation[sideB])
    {
      t.flags |= flag;
      std::memcpy(sums, f.rotation, sizeof f.rotation);
    }
    return;
  }
  if (!f.reversed[axis] && f.down < 3)
    for (int a = 0; a < 3; ++a)
      sums[a] += f.rotation[a];
  else
    t.flags &= ~flag; // the test below still runs this once
  for (int side : {sideA, sideB})
  {
    const float tolerance = axis == 2 && side == 0 ? ROLL_FLIP_TOLERANCE : SIDE_TOLERANCE;
    if (std::fabs(sums[side]) > tolerance)
    {
      t.flags &= ~flag;
      return;
    }
  }
  const float m = std::fabs(sums[axis]);
  if (!(m > HALF_TURN_LOW && m < HALF_TURN_HIGH))
  {
    // Still turning in the air: wait; once it stops or lands, most of a half turn counts.
    if (!f.reversed[axis] && f.down == 0 && !f.jumpEnding)
      return;
    // Landing after 1.8 radians still earns the half turn; landing after 1.6 earns nothing.
    if (!(m > LANDED_HALF_TURN))
      return;
  }
  // This motion is now credited to one axis, so the tumble gathered from it is dropped.
  // CheckTumble does the reverse.
  t.flags &= ~STUNT_TUMBLING;
  const bool negative = sums[axis] <= 0.0f;
  const int kind = axis == 0   ? (negative ? STUNT_FLIP_BACK : STUNT_FLIP_FORWARD)
                   : axis == 2 ? (negative ? STUNT_ROLL_LEFT : STUNT_ROLL_RIGHT)
                               : STUNT_SPIN;
  stunt_Record(player, kind);
  // Taking off half a turn carries the difference over: a sum of 2.6 becomes about -0.54, so some
  // 3.05 radians more are needed to pass 2.51 again. A full turn in the air thus records two
  // events.
  sums[axis] += negative ? PI : -PI;
  sums[sideA] = sums[sideB] = 0.0f;
}

// Adds up absolute turning, so a change of direction still counts. Sums of 1.6, 1.0 and 0.6 make
// 3.2 and qualify; 3.2 about one axis alone does not, as two axes must pass the side tolerance.
void CheckTumble(int player, StuntTracker& t, const Frame& f)
{
  if (!(t.flags & STUNT_TUMBLING))
  {
    if (f.canStart)
    {
      t.flags |= STUNT_TUMBLING;
      std::memcpy(t.tumbleSum, f.absRotation, sizeof f.absRotation);
    }
    return;
  }
  // With one or two wheels down the sums are held. Three end the tumble, but the test below still
  // runs once on what was gathered.
  if (f.down >= 3)
    t.flags &= ~STUNT_TUMBLING;
  else if (f.down == 0)
    for (int a = 0; a < 3; ++a)
      t.tumbleSum[a] += f.absRotation[a];
  int over = 0;
  for (float s : t.tumbleSum)
    over += s > SIDE_TOLERANCE ? 1 : 0;
  if (over >= 2 && t.tumbleSum[0] + t.tumbleSum[1] + t.tumbleSum[2] >= PI)
  {
    t.flags &= ~(STUNT_SPINNING | STUNT_ROLLING | STUNT_FLIPPING);
    stunt_Record(player, STUNT_TUMBLE);
    t.tumbleSum[0] = t.tumbleSum[1] = t.tumbleSum[2] = 0.0f;
  }
}

void CheckAir(int player, StuntTracker& t, const Frame& f)
{
  if (!(t.flags & STUNT_AIRBORNE))
  {
    if (f.down == 0)
    {
      t.flags |= STUNT_AIRBORNE;
      t.airStart = g_raceTime;
      t.airEnd = -1.0f;
    }
    return;
  }
  if (f.down == 0 && !f.jumpEnding)
    return;
  // A jump-ending bit closes the flight even with all wheels up. A flight of 6.5 s records two
  // long jumps, at 6.5 and 5.5; one of exactly 5 s records none.
  t.flags &= ~STUNT_AIRBORNE;
  t.airEnd = g_raceTime;
  // One long jump for each whole second past five.
  for (float s = t.airEnd - t.airStart; s > 5.0f; s -= 1.0f)
    stunt_Record(player, STUNT_LONG_JUMP);
}

// A two-wheel state: one event for each started 0.15 s past its first 0.25 s.
void CheckTwoWheels(int player, StuntTracker& t, uint32_t flag, int kind, bool starts,
                    bool continues, float& start, float& end)
{
  // Nothing is recorded while the state lasts; its events come together when it ends. After 0.6 s,
  // d runs through 0.35, 0.20 and 0.05, giving three.
  if (!(t.flags & flag))
  {
    if (starts)
    {
      t.flags |= flag;
      start = g_raceTime;
      end = -1.0f;
    }
    return;
  }
  if (continues)
    return;
  t.flags &= ~flag;
  end = g_raceTime;
  float d = end - start;
  if (d > 0.25f)
    for (d -= 0.25f; d > 0.0f; d -= 0.15f)
      stunt_Record(player, kind);
}

void UpdatePlayer(int player)
{
  const int slot = g_playerControls[player].car;
  if (slot >= CAR_SLOTS)
    return;
  CarState& car = g_cars[slot];
  CarRacer& racer = g_carRacers[slot];
  StuntTracker& t = g_stuntTrackers[player];
  StuntScore& s = g_stuntScores[player];
  // The mask covers spin, roll, flip, tumble and airborne, as the previous update left them;
  // two-wheel driving adds no wing time.
  if ((t.flags & 0x1F0) && racer.wingsOut)
    s.wingTime += g_frameSeconds;
  const bool respawned = car.respawning != 0, crashing = car.respawnSequence >= 0;
  // The sign bits are set even at idle, so they are masked out of the test. Old sums may stay,
  // since each stunt overwrites its own when it starts.
  if ((t.flags & ~0x3F700000u) && (respawned || crashing))
  {
    t.flags = STUNT_IDLE;
    return;
  }
  Frame f{};
  for (int w = 0; w < 4; ++w)
  {
    f.wheelDown[w] = car.wheelContact[w] != CAR_OFF_GROUND;
    f.height[w] = car.wheelHeight[w];
    f.down += f.wheelDown[w] ? 1 : 0;
  }
  f.frontDown = f.wheelDown[0] + f.wheelDown[1];
  f.rearDown = f.wheelDown[2] + f.wheelDown[3];
  f.leftDown = f.wheelDown[0] + f.wheelDown[2];
  f.rightDown = f.wheelDown[1] + f.wheelDown[3];
  f.canStart = f.down < 3 && !respawned && !crashing;
  f.jumpEnding = (racer.effectFlags & JUMP_ENDING) != 0;
  const float rotation[3] = {racer.rotationSum.x, racer.rotationSum.y, racer.rotationSum.z};
  for (int a = 0; a < 3; ++a)
  {
    f.rotation[a] = rotation[a];
    f.absRotation[a] = std::fabs(rotation[a]);
    // Axis 1, for example, owns 0x4000000 and 0x8000000. One bit of the pair is set, so the
    // exclusive-or swaps them; a rotation of exactly 0 is no reversal.
    const uint32_t positive = 0x1000000u << (2 * a), negative = 0x2000000u << (2 * a);
    if (((t.flags & positive) && rotation[a] < 0.0f) ||
        ((t.flags & negative) && rotation[a] > 0.0f))
    {
      t.flags ^= positive | negative;
      f.reversed[a] = true;
    }
  }
  // These run before the tumble, so a half turn completed this frame clears the tumble's progress
  // before it can score.
  CheckRotation(player, t, f, 2, STUNT_ROLLING, t.rollSum);
  CheckRotation(player, t, f, 1, STUNT_SPINNING, t.spinSum);
  CheckRotation(player, t, f, 0, STUNT_FLIPPING, t.flipSum);
  CheckTumble(player, t, f);
  CheckAir(player, t, f);
  const float* h = f.height;
  CheckTwoWheels(player, t, STUNT_SIDE, STUNT_SIDE_WHEELS,
                 f.down == 2 && (f.leftDown == 2 || f.rightDown == 2), f.down == 2, t.sideStart,
                 t.sideEnd);
  CheckTwoWheels(player, t, STUNT_FRONT, STUNT_FRONT_WHEELS,
                 (f.down == 2 && f.frontDown == 2) || h[3] > 2.5f ||
                     ((h[0] < 0.75f || h[1] < 0.75f) && h[2] > 2.5f),
                 f.down < 3 && f.rearDown == 0 && h[0] <= 0.75f && h[1] <= 0.75f && h[2] >= 1.0f &&
                     h[3] >= 1.0f,
                 t.frontStart, t.frontEnd);
  CheckTwoWheels(player, t, STUNT_BACK, STUNT_BACK_WHEELS,
                 (f.down == 2 && f.rearDown == 2) ||
                     ((h[2] < 0.75f || h[3] < 0.75f) && h[0] > 2.5f && h[1] > 2.5f),
                 f.down < 3 && f.frontDown == 0 && h[2] <= 0.75f && h[3] <= 0.75f && h[0] >= 1.0f &&
                     h[1] >= 1.0f,
                 t.backStart, t.backEnd);
  if (!(t.flags & STUNT_IN_PROGRESS) && f.down >= 3)
  {
    // Wing time from flights that recorded nothing must not spoil the next combo's bonus.
    if (s.comboLength == 0)
      s.wingTime = 0.0f;
    // Back on its wheels a second after the last landing (at once without a jump): scored.
    else if (t.airEnd != -1.0f && g_raceTime - t.airEnd > 1.0f)
    {
      t.airEnd = -1.0f;
      stunt_Record(player, STUNT_COMBO_END);
    }
  }
  // Cleared after the checks have used it, so that one jump end is not seen again by the next
  // update.
  racer.effectFlags &= ~JUMP_ENDING;
}

int32_t KindsMultiplier(int kinds)
{
  static const int32_t BONUS[8] = {10, 20, 40, 60, 80, 100, 500, 1000};
  return kinds >= 3 && kinds <= 10 ? BONUS[kinds - 3] : 0;
}

// Bonuses are added to the multiplier before it is applied once. A full forward flip with the
// wings in is two events of 5 points, and 10 x (1 + 25) gives 260.
void EndCombo(int player, StuntScore& s)
{
  int kinds = 0;
  bool turns = false;
  for (int k = 0; k < STUNT_KINDS; ++k)
  {
    if (s.comboCounts[k])
      ++kinds;
    s.totalCounts[k] = static_cast<int16_t>(s.totalCounts[k] + s.comboCounts[k]);
    if (k <= STUNT_SPIN && s.comboCounts[k])
      turns = true;
  }
  const int16_t* c = s.comboCounts;
  if (turns && s.wingTime <= 1.0f && (kinds == 1 || (kinds == 2 && c[STUNT_LONG_JUMP])))
  {
    if (c[STUNT_SPIN])
      s.multiplier += 15, s.comboType = 11;
    else if (c[STUNT_FLIP_BACK] || c[STUNT_FLIP_FORWARD])
      s.multiplier += 25, s.comboType = 13;
    else
      s.multiplier += 25, s.comboType = 12;
  }
  else if (c[STUNT_LONG_JUMP] || c[STUNT_TUMBLE] || turns)
  {
    if (s.wingTime == 0.0f)
      s.multiplier += 7, s.bonusKind = 1;
    else if (s.wingTime <= 3.0f)
      s.multiplier += 2, s.bonusKind = 2;
  }
  // Comes on top of the bonus above and replaces its comboType. Spin, tumble and long jump without
  // wing time: 13 points, multiplier 3 + 7 + 10 = 20, so 260.
  if (kinds >= 3)
  {
    s.comboType = static_cast<uint8_t>(kinds);
    s.multiplier += KindsMultiplier(kinds);
  }
  if (s.multiplier >= 2)
    s.comboPoints *= s.multiplier;
  s.totalScore += s.comboPoints;
  s.bestCombo = std::max(s.bestCombo, s.comboPoints);
  (void)player;
}
} // namespace

void stunt_Init()
{
  for (int p = 0; p < STUNT_PLAYERS; ++p)
  {
    ResetScore(g_stuntScores[p]);
    ResetTracker(g_stuntTrackers[p]);
  }
  g_stuntIdleTime = 0.0f;
  g_stuntWaitOver = 0;
}

void stunt_Update()
{
  const int players = std::min<int>(g_numPlayers, STUNT_PLAYERS);
  // Reads the flags left by the previous frame, as the players are updated below. One busy player
  // restarts the wait for all.
  if (g_stuntTargetReached)
  {
    bool busy = false;
    for (int p = 0; p < players; ++p)
      busy = busy || (g_stuntTrackers[p].flags & STUNT_IN_PROGRESS) != 0;
    if (busy)
      g_stuntIdleTime = 0.0f;
    else if ((g_stuntIdleTime += g_frameSeconds) >= 2.69f)
      g_stuntWaitOver = 1;
  }
  for (int p = 0; p < players; ++p)
    UpdatePlayer(p);
}

void stunt_Record(int player, int kind)
{
  // Kind 10 would index past the ten counters.
  if (!Valid(player) || kind < 0 || kind > STUNT_COMBO_END || kind == 10)
    return;
  StuntScore& s = g_stuntScores[player];
  s.ended = 0;
  s.newEvent = 1;
  s.eventTime = g_raceTime;
  if (kind != STUNT_COMBO_END)
  {
    // The first kind adds nothing. Flip forward, spin, flip forward gives multiplier 2 but
    // comboLength 3.
    if (s.comboLength > 0 && s.comboCounts[kind] == 0)
      ++s.multiplier, ++s.variety;
    ++s.comboCounts[kind];
  }
  if (kind != s.lastKind)
  {
    s.lastKind = kind;
    ++s.comboLength;
  }
  if (kind == STUNT_COMBO_END)
    s.ended = 1;
  else
    s.comboPoints += kind == STUNT_TUMBLE || kind == STUNT_SIDE_WHEELS ? 3 : 5;
  s.multiplierBeforeEnd = s.multiplier;
  if (kind != STUNT_COMBO_END)
    return;
  // A cancelled combo leaves the totals and the best combo alone, though lastCombo below still
  // receives its unmultiplied points.
  if (!s.cancelled)
    EndCombo(player, s);
  s.lastComboType = s.comboType;
  s.lastCombo = s.comboPoints;
  s.lastBonusKind = s.bonusKind;
  std::memcpy(s.lastComboCounts, s.comboCounts, sizeof s.comboCounts);
  std::memset(s.comboCounts, 0, sizeof s.comboCounts);
  s.wingTime = 0.0f;
  s.comboType = s.bonusKind = 0;
  // lastKind stays at the combo end, so the next stunt counts as a change and lifts comboLength to
  // 1.
  s.variety = s.comboLength = s.comboPoints = 0;
  s.multiplier = 1;
  ResetTracker(g_stuntTrackers[player]);
}

void stunt_Cancel(int player)
{
  if (!Valid(player))
    return;
  StuntScore& s = g_stuntScores[player];
  // Must be set before the combo end is recorded, or the combo would be scored.
  s.cancelled = 1;
  if (s.comboLength > 0)
    stunt_Record(player, STUNT_COMBO_END);
  ResetTracker(g_stuntTrackers[player]);
}
