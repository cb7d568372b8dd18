// controls.cpp -- the input layer over the pad reader, the controls and the feedback settings.
#include "truck/game/controls.h"

#include <algorithm>
#include <cmath>

#include "engine/orient.h"
#include "port/ps2pad.h"
#include "truck/engine/gfx.h"
#include "truck/engine/worldob.h"
#include "truck/game/game.h"
#include "truck/game/later.h"
#include "truck/game/operator.h"
#include "truck/game/pads.h"
#include "truck/sim/racecam.h"
#include "truck/sim/racer.h"
#include "truck/sim/racer_calls.h"

// Turns pad state into the control record the game reads, and truck hits and blasts into pad
// vibration. input_Build translates held buttons and the stick into Input, controls_Apply shapes
// that into Controls, and controls_Queue then records Controls by frame and matches button
// sequences. controls_Update runs the three in that order, since each reads what the one before
// left behind. The control state lives in s; the feedback functions keep their own in f and share
// only the pad's motor with the rest.
InputState Input{};
ControlRecord Controls{};

namespace
{
constexpr int HISTORY = 32;
constexpr uint32_t START_SOUND = 0x9AAC1C9D;

struct ChangeEntry
{
  uint32_t word;
  uint32_t frame;
};

// A pool slot, free while used is 0; its index in State::sequences is the handle given to the
// caller.
struct Sequence
{
  int used;
  int count;
  uint32_t window;
  uint32_t steps[CONTROLS_SEQUENCE_STEPS];
  ControlsSequenceCallback callback;
  void* user;
};

// history is indexed by frame number, changes by changeCount, both modulo HISTORY. changeCount
// itself runs on past 32, so it tells how many entries are filled as well as where the next one
// goes.
struct State
{
  int layout = 1;
  int titleSeen = 0;
  int gear = 0;
  int view = 0;
  int viewLatch = 0;
  uint32_t previousSwitches = 0;
  uint32_t previousWord = 0;
  int gasOn = 0;
  int enabled = 1;
  int calibration = 1;
  DeadZone zones[3] = {};
  ControlRecord history[HISTORY] = {};
  ChangeEntry changes[HISTORY] = {};
  uint32_t changeCount = 0;
  // Starts at a value no early frame has, so frame 0 is recorded instead of being taken for a
  // repeat.
  uint32_t lastFrame = ~0u;
  int repeatCounter = 0;
  int repeatFlag = 1;
  float feedbackReported = 0;
  Sequence sequences[CONTROLS_SEQUENCES] = {};
};
State s;

// Walking back from the newest queued change, the changes holding a bit of the steps give the
// steps in order, each its word exactly under the steps' bits; changes holding none (releases)
// are passed over, but the newest must be the last step. The first step lies at most `window`
// frames before the last.
bool Matches(const Sequence& q)
{
  // Bits outside every step are masked off, so steering a view or gear along with the sequence
  // doesn't spoil it.
  uint32_t mask = 0;
  for (int i = 0; i < q.count; ++i)
    mask |= q.steps[i];
  const uint32_t kept = std::min<uint32_t>(s.changeCount, HISTORY);
  // Needs at least one queued change, or the index would start from 0 - 1; controls_Queue raises
  // changeCount before it calls CheckSequences.
  const uint32_t newest = s.changes[(s.changeCount - 1) % HISTORY].frame;
  int step = q.count - 1;
  for (uint32_t back = 0; back < kept; ++back)
  {
    const ChangeEntry& e = s.changes[(s.changeCount - 1 - back) % HISTORY];
    const uint32_t word = e.word & mask;
    if (word == 0)
    {
      if (back == 0)
        return false;
      continue;
    }
    // The comparison is exact within the mask: for steps A then B, a change holding A and B
    // together ends the match.
    if (word != q.steps[step])
      return false;
    // With a window of 10, a first step at frame 100 and a last at 108 match (8), while a last at
    // 112 does not (12).
    if (step-- == 0)
      return newest - e.frame <= q.window;
  }
  return false;
}

void CheckSequences()
{
  for (const Sequence& q : s.sequences)
    if (q.used && Matches(q))
      q.callback(q.user);
}

struct Feedback
{
  float value = 0;
  int mode = 0;
  float levels[2] = {};
  int on = 1;
};
Feedback f;

float Clamp(float v, float lo, float hi)
{
  return v < lo ? lo : (v > hi ? hi : v);
}

// Widens a zone narrower than 0.05 around its middle, then derives the scale from the final width,
// which must stay below 1. Limits of 0 and 0 become -0.025 to 0.025 with scale 1 / 0.95, about
// 1.053.
void MakeZone(DeadZone* z, float low, float high)
{
  if (high - low < 0.05f)
  {
    const float middle = (low + high) / 2;
    low = middle - 0.025f;
    high = middle + 0.025f;
  }
  z->low = low;
  z->high = high;
  z->scale = 1.0f / (1.0f - (high - low));
}
} // namespace

int input_Init()
{
  // Clears the coin count and the coin handler too, so a handler has to be set after this call.
  Input = InputState{};
  Input.ready = 1;
  return 1;
}

void input_Build(uint32_t held, float stickX)
{
  // Layout 2 only in a race with the pause menu closed.
  const bool racing = race_Running() && !Game_bPauseMenu;
  const int layout = racing ? s.layout : 1;
  uint32_t sw = 0;
  // Maps the stick's 0..1 to -1..1: 0 gives -1, 0.5 gives 0, 1 gives 1.
  Input.steering = 2.0f * (stickX - 0.5f);
  Input.gas = Input.brake = 0.0f;
  if (layout == 1)
  {
    if (held & PADS_R1)
      Input.gas = 1.0f;
    if (held & PADS_L1)
    {
      Input.brake = 1.0f;
      sw |= SW_L1;
    }
    if (held & PADS_CROSS)
      sw |= SW_ACTION;
    if (held & PADS_TRIANGLE)
      sw |= SW_GEAR_UP;
    if ((held & PADS_SQUARE) && racing)
      sw |= SW_GEAR_DOWN;
    if (held & PADS_R2)
      sw |= SW_SPARE;
  }
  else
  {
    if (held & PADS_R1)
      sw |= SW_ACTION;
    if (held & PADS_L1)
      sw |= SW_L1;
    if (held & PADS_CROSS)
      Input.gas = 1.0f;
    if (held & PADS_CIRCLE)
      Input.brake = 1.0f;
    if (held & PADS_R2)
      sw |= SW_GEAR_UP;
    if (held & PADS_L2)
      sw |= SW_GEAR_DOWN;
  }
  if (held & PADS_RIGHT)
    sw |= SW_VIEW2;
  if (held & PADS_UP)
    sw |= SW_VIEW1;
  if (held & PADS_LEFT)
    sw |= SW_VIEW0;
  if (held & PADS_START)
    sw |= SW_START;
  if (held & PADS_SELECT)
    sw |= SW_SELECT;
  Input.switches = sw;
  // Both gear switches at once stand for a coin in slot 0: triangle with square in layout 1, R2
  // with L2 in layout 2. The gear bits stay set in the switches as well.
  if ((sw & (SW_GEAR_UP | SW_GEAR_DOWN)) == (SW_GEAR_UP | SW_GEAR_DOWN))
  {
    ++Input.coins[0];
    if (Input.coinHandler)
      Input.coinHandler(0);
  }
}

void input_Update()
{
  pads_Read();
  const PadsPort& pad = pads_Port(0);
  // A disconnected pad is given the middle of the stick's range, which input_Build turns into zero
  // steering.
  input_Build(pad.held, pad.connected ? pad.stickX : 0.5f);
}

void input_SetCoinHandler(void (*handler)(int slot))
{
  Input.coinHandler = handler;
}

int input_CoinSlotCount()
{
  return 1;
}

void input_SetLampBits(uint32_t bits)
{
  Input.lamps |= bits & 0x1F;
}

void input_ClearLampBits(uint32_t bits)
{
  Input.lamps &= ~bits & 0x1F;
}

void input_SetFeedbackLevel(float level)
{
  Input.feedbackLevel = level;
}

uint32_t input_Milliseconds()
{
  return 0; // the cabinet's counter reads 0 on this console
}

int controls_ModuleInit()
{
  input_Init();
  controls_ModuleReset();
  for (ControlRecord& r : s.history)
    r = ControlRecord{};
  s.changeCount = 0;
  for (Sequence& q : s.sequences)
    q = Sequence{};
  s.calibration = 1;
  controls_SetDeadZones(0.0f, 0.0f, -0.125f, 0.125f, -0.125f, 0.125f);
  s.repeatCounter = 0;
  s.repeatFlag = 1;
  return 1;
}

// Dead zones, history and registered sequences survive this reset; controls_ModuleInit is what
// clears or refills them.
void controls_ModuleReset()
{
  s.view = 0;
  s.gear = 0;
  s.previousSwitches = 0;
  s.previousWord = 0;
  Controls = ControlRecord{};
  controls_SetFeedback(0.0f);
}

void controls_ReadInputs()
{
  // While input is off or frozen, Controls keeps its last values, and controls_Update still queues
  // them into the history.
  if (!s.enabled || camera_InputFrozen())
    return;
  input_Update();
  controls_Apply();
}

void controls_Apply()
{
  float steer = Input.steering, gas = Input.gas, brake = Input.brake;
  if (s.calibration)
  {
    steer = controls_ApplyZone(s.zones[0], steer);
    gas = controls_ApplyZone(s.zones[1], gas);
    brake = controls_ApplyZone(s.zones[2], brake);
  }
  steer = Clamp(steer, -1.0f, 1.0f);
  gas = Clamp(gas, 0.0f, 1.0f);
  brake = Clamp(brake, 0.0f, 1.0f);
  const uint32_t sw = Input.switches;
  // The four lowest switches are copied to bits 28-31, so the action switch shows up both at bit
  // 31 and as CTRL_ACTION.
  uint32_t word = (sw & 0xF) << 28;
  if (sw & SW_ACTION)
    word |= CTRL_ACTION;
  const uint32_t viewSwitches[3] = {SW_VIEW0, SW_VIEW1, SW_VIEW2};
  for (int v = 0; v < 3; ++v)
    if (sw & viewSwitches[v])
    {
      // With several view buttons held, each sets its bit but the highest index becomes the
      // current view.
      s.view = v;
      word |= CTRL_VIEW0 << v;
    }
  if (!Game_bPauseMenu && !Game_bControllerRemoved)
  {
    if (sw & SW_VIEW_CYCLE)
    {
      word |= CTRL_VIEW0 << s.view;
      s.viewLatch = 1;
    }
    else if (s.viewLatch)
    {
      // The view moves on when the switch is released, 0 to 1 to 2 and back to 0; while held, the
      // word shows the view still in force.
      s.viewLatch = 0;
      s.view = (s.view + 1) % 3;
    }
  }
  // Gears and START act on the press only, so a held button shifts once. Gear 0, left by a reset,
  // becomes 1 on either shift and is not reached again by shifting.
  const uint32_t rising = sw & ~s.previousSwitches;
  if (rising & SW_GEAR_UP)
    s.gear = s.gear + 1 > 3 ? 3 : s.gear + 1;
  if (rising & SW_GEAR_DOWN)
    s.gear = s.gear - 1 < 1 ? 1 : s.gear - 1;
  if (s.gear >= 1)
    word |= CTRL_GEAR1 << (s.gear - 1);
  // Two thresholds keep the bit from flickering: between 0.4 and 0.6 it stays as it was. The test
  // uses the unsmoothed pedal.
  if (gas > 0.6f)
    s.gasOn = 1;
  else if (gas < 0.4f)
    s.gasOn = 0;
  if (s.gasOn)
    word |= CTRL_GAS_ON;
  if (sw & SW_START)
  {
    word |= CTRL_START;
    const bool locked = pausemenu_Locked() || attract_HoldsPauseLock() || race_HoldsPauseLock() ||
                        s.titleSeen || Game_bControllerRemoved;
    // A press made while locked is still remembered in previousSwitches, so holding START until
    // the lock ends doesn't open the menu; it takes a new press.
    if ((rising & SW_START) && !locked)
    {
      sound_Spawn(START_SOUND, 255, 128, 255, 1, nullptr);
      Game_bPauseMenu = !Game_bPauseMenu;
      if (Game_bPauseMenu)
        pausemenu_Opened();
      else
        pausemenu_ApplyScreenSize();
    }
  }
  s.previousSwitches = sw;
  // Each call covers 55% of the remaining gap: a pedal going from 0 to 1 reads 0.55, 0.80, 0.91
  // and so on.
  Controls.steering = 0.45f * Controls.steering + 0.55f * steer;
  Controls.gas = 0.45f * Controls.gas + 0.55f * gas;
  Controls.brake = 0.45f * Controls.brake + 0.55f * brake;
  // Must precede the store below, which overwrites the old word. New presses pile up here until a
  // reader removes them, so one that misses a frame loses none.
  Controls.pressed |= word & ~Controls.word;
  Controls.word = word;
}

void controls_Update()
{
  controls_ReadInputs();
  controls_Queue();
}

void controls_Queue()
{
  const uint32_t frame = gameloop_Clock.frameCounter;
  // Further calls within the same engine frame are ignored, so the history holds the first record
  // of each frame.
  if (frame == s.lastFrame)
    return;
  s.lastFrame = frame;
  s.history[frame % HISTORY] = Controls;
  // Compared with the word last queued, so a held button adds one entry, not one per frame.
  if (Controls.word != s.previousWord)
  {
    s.changes[s.changeCount % HISTORY] = {Controls.word, frame};
    ++s.changeCount;
    CheckSequences();
  }
  s.previousWord = Controls.word;
}

int controls_AddSequence(const uint32_t* steps, int count, uint32_t window,
                         ControlsSequenceCallback callback, void* user)
{
  if (steps == nullptr || count < 1 || count > CONTROLS_SEQUENCE_STEPS || callback == nullptr)
    return -1;
  for (int i = 0; i < CONTROLS_SEQUENCES; ++i)
  {
    Sequence& q = s.sequences[i];
    if (q.used)
      continue;
    q = Sequence{1, count, window, {}, callback, user};
    // The steps are copied, so the caller's array may go away; the user pointer is kept as given
    // and must stay valid for the callback.
    std::copy(steps, steps + count, q.steps);
    return i;
  }
  return -1;
}

void controls_RemoveSequence(int handle)
{
  if (handle >= 0 && handle < CONTROLS_SEQUENCES)
    s.sequences[handle] = Sequence{};
}

const ControlRecord& controls_History(uint32_t frame)
{
  // The slot is reused after 32 frames: frames 40 and 72 both map to slot 8, so an older frame
  // yields a newer record.
  return s.history[frame % HISTORY];
}

int controls_Gear()
{
  return s.gear;
}

int controls_View()
{
  return s.view;
}

uint32_t controls_TakeButtons(uint32_t* word, uint32_t mask)
{
  // Reading consumes: 0x11 with mask 0x1 returns 0x1 and leaves 0x10, so a press is handled once.
  const uint32_t taken = *word & mask;
  *word &= ~mask;
  return taken;
}

void controls_SetDeadZones(float steerLow, float steerHigh, float gasLow, float gasHigh,
                           float brakeLow, float brakeHigh)
{
  MakeZone(&s.zones[0], steerLow, steerHigh);
  MakeZone(&s.zones[1], gasLow, gasHigh);
  MakeZone(&s.zones[2], brakeLow, brakeHigh);
}

const DeadZone& controls_Zone(int axis)
{
  return s.zones[axis < 0 ? 0 : (axis > 2 ? 2 : axis)];
}

// Measures from the zone's edge, so the output leaves 0 without a jump. For -0.125..0.125 the
// scale is 1.333 and an input of 1 gives 1.167, which is why controls_Apply clamps afterwards.
float controls_ApplyZone(const DeadZone& z, float value)
{
  if (value < z.low)
    return z.scale * (value - z.low);
  if (value > z.high)
    return z.scale * (value - z.high);
  return 0.0f;
}

void controls_SetFeedback(float level)
{
  // The operator's setting acts as a percentage: level 0.5 at setting 60 gives 0.3.
  const float scaled = level * static_cast<float>(operator_FeedbackSetting()) / 100.0f;
  input_SetFeedbackLevel(scaled);
  s.feedbackReported = scaled;
}

void controls_SetEnabled(int on)
{
  s.enabled = on;
}

void controls_SetCalibration(int on)
{
  s.calibration = on;
}

// Calls with flag 0 count up, and as many calls with a nonzero flag must follow before the answer
// is 1. After three of the former, the next three of the latter return 0, 0, 1.
int controls_CountDown(int flag)
{
  if (flag)
  {
    if (--s.repeatCounter <= 0)
    {
      s.repeatCounter = 0;
      s.repeatFlag = 1;
    }
  }
  else
  {
    s.repeatFlag = 0;
    ++s.repeatCounter;
  }
  return s.repeatFlag;
}

int controls_GetRepeatFlag()
{
  return s.repeatFlag;
}

void controls_SetPadLayout(int layout)
{
  s.layout = layout == 2 ? 2 : 1;
}

int controls_PadLayout()
{
  return s.layout;
}

void controls_SetTitleSeen(int on)
{
  s.titleSeen = on;
}

int controls_TitleSeen()
{
  return s.titleSeen;
}

int feedback_ModuleInit()
{
  return 1;
}

void feedback_ModuleReset() {}

int feedback_SetMode(int mode)
{
  if (mode < 0 || mode > 2)
    return -1;
  f.mode = mode;
  return 0;
}

int feedback_SetLevels(float first, float second)
{
  // Both levels are checked before either is stored, so a bad second one leaves the first
  // unchanged too.
  if (first < 0.0f || first > 1.0f)
    return -1;
  if (second < 0.0f || second > 1.0f)
    return -2;
  f.levels[0] = first;
  f.levels[1] = second;
  return 0;
}

int feedback_SetSwitch(int on)
{
  if (on < 0 || on > 1)
    return -1;
  f.on = on;
  return 0;
}

int feedback_Switch()
{
  return f.on;
}

void feedback_Update() {}

int feedback_RaceQuery()
{
  return 0;
}

int feedback_RaceStart()
{
  return 1;
}

float feedback_Value()
{
  return f.value;
}

namespace
{
// The side of the hit seen from the truck: the point's first local component (right) above 0.
float Side(const RacerRecord* racer, const float* point)
{
  const WorldOb* ob = racer->truck.get();
  if (ob == nullptr || point == nullptr)
    return 1.0f;
  const Orient& o = ob->orient;
  // Dot product of the offset with the first three rotation entries, the truck's right axis. A
  // missing truck or point counts as right, an exact 0 as left.
  const float right = o.rot[0] * (point[0] - o.pos[0]) + o.rot[1] * (point[1] - o.pos[1]) +
                      o.rot[2] * (point[2] - o.pos[2]);
  return right > 0.0f ? 1.0f : -1.0f;
}

void Kick(float strength, float side)
{
  // The cap keeps the motor value within 255; callers supply a positive strength through their
  // lower bounds.
  strength = strength > 1.0f ? 1.0f : strength;
  f.value = side * strength;
  padq_Vibrate(0, static_cast<int>(255.0f * strength));
}

const float* Position(const RacerRecord* racer)
{
  const WorldOb* ob = racer != nullptr ? racer->truck.get() : nullptr;
  return ob != nullptr ? ob->orient.pos : nullptr;
}
} // namespace

void feedback_TruckHit(RacerRecord* a, RacerRecord* b, float speedA, float speedB)
{
  RacerRecord* player = nullptr;
  RacerRecord* other = nullptr;
  // When both trucks are local, the first one counts.
  if (a != nullptr && (a->flags & RACER_LOCAL))
    player = a, other = b;
  else if (b != nullptr && (b->flags & RACER_LOCAL))
    player = b, other = a;
  if (player == nullptr)
    return;
  // The factor is 1/185: a mean speed of 185 or more gives full strength, and anything under 50
  // still gives about 0.27.
  const float strength = std::max(50.0f, (speedA + speedB) / 2.0f) * 0.0054054055f;
  Kick(strength, Side(player, Position(other)));
}

void feedback_WallHit(RacerRecord* racer, const float* point, float speed, float otherSpeed)
{
  if (racer == nullptr || !(racer->flags & RACER_LOCAL))
    return;
  // The factor is 1/300: speeds 200 and 50 weigh in as 170, strength about 0.57; the floor of 20
  // gives about 0.07.
  const float strength = std::max(20.0f, 0.8f * speed + 0.2f * otherSpeed) * 0.0033333334f;
  Kick(strength, Side(racer, point));
}

void feedback_Blast(const float* position)
{
  const RacerRecord* watched = racecam_State.target;
  // Position answers null both for no watched racer and for one without a truck, so the test below
  // covers either before Side uses the racer.
  const float* at = Position(watched);
  if (at == nullptr || position == nullptr)
    return;
  const float d[3] = {position[0] - at[0], position[1] - at[1], position[2] - at[2]};
  const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  Kick(std::max(30.0f, distance) * 0.0026666666f, Side(watched, position));
}
