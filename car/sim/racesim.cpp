// racesim.cpp -- the race's ticks and each car's step (see racesim.h).
#include "car/sim/racesim.h"

#include <cmath>

#include "car/core/clock.h"
#include "car/core/camera.h"
#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/input.h"
#include "car/core/inst.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/sim/carcoll.h"
#include "car/sim/carcontact.h"
#include "car/sim/cardyn.h"
#include "car/sim/cartype.h"
#include "car/sim/crash.h"
#include "car/sim/drone.h"
#include "car/sim/ghostrec.h"
#include "car/sim/racer.h"
#include "car/sim/racetime.h"
#include "car/sim/respawn.h"
#include "car/sim/route.h"

// Runs the race in fixed ticks and sets up the cars that take part. While g_raceRunning is
// non-zero, race_RunTicks lets race_Tick advance the clock, step the human cars and then step a
// slice of the computer cars, with race_StepCar doing the work for both. Car, racer and set-up
// records share one slot number, and the stepping goes by the lists race_BuildCarLists makes, so
// these must be rebuilt when driver kinds change. race_StartCar places a car and sets the clock
// going. Once the ticks are done, race_PostStep brings the racer records up to date before the
// cameras move.
uint16_t g_raceRunning = 0;
int16_t g_humanCarList[CAR_SLOTS], g_humanCarCount = 0;
int16_t g_otherCarList[CAR_SLOTS], g_otherCarCount = 0;
int16_t g_droneOrder[CAR_SLOTS], g_droneOrderCount = 0;
// The cursor is an index into g_droneOrder and carries over from tick to tick. Row and column walk
// DRONE_STEP_PATTERN; a changed row base is taken up only when the current row ends.
int16_t g_droneCursor = 0, g_droneStepRow = 0, g_droneStepColumn = -1, g_droneStepRowBase = 0;
float g_raceEndTimer = 0;

// Five computer cars and one human use row 5, so three cars step on one tick and two on the next.
// Three computer cars and two humans use row 10: two, then one.
const int16_t DRONE_STEP_PATTERN[13][3] = {
    {0, -1, -1}, {1, -1, -1}, {2, -1, -1}, {3, -1, -1}, {2, 2, -1}, {3, 2, -1}, {3, 3, -1},
    {0, -1, -1}, {1, -1, -1}, {2, -1, -1}, {2, 1, -1},  {2, 2, -1}, {0, 0, 0}};
// Must stay in ascending order: RumbleLevel stops at the first entry above the intensity.
const int32_t RUMBLE_LEVELS[36] = {
    4000,   5000,   6500,   8000,   10000,  12000,  15000,  20000,  25000,  30000,  40000,  50000,
    60000,  70000,  80000,  90000,  100000, 125000, 150000, 175000, 200000, 225000, 250000, 275000,
    300000, 325000, 350000, 375000, 400000, 425000, 450000, 475000, 500000, 525000, 550000, 600000};

namespace
{
CarInput g_carInputs[CAR_SLOTS];
bool s_ticked = false;

constexpr uint32_t MODE_TICKS = MODE_ATTRACT | MODE_RACE_RUNNING_MASK;

bool Human(const CarState& car)
{
  return car.driverKind == CAR_DRIVER_HUMAN;
}

// A car without a player control, or with a port past the last one, falls back to port 0.
int Port(int slot)
{
  const PlayerControl* pc = g_carRacers[slot].flow.driver;
  return pc && pc->port < INPUT_PORTS ? pc->port : 0;
}

// The input module's words for the car, into the car's inputs; what it reads back.
void TakeInputs(CarState& car)
{
  CarInput& in = g_carInputs[car.slot];
  car.steerInput = in.steering;
  car.throttleInput = in.throttle;
  car.brakeInput = in.brake;
  car.gearInput = in.gear;
  car.airControlButton = in.airControl;
  car.resetRequest = in.resetRequest;
  in.crashed = car.crashed;
  in.raceStatus = g_carRacers[car.slot].flow.raceStatus;
  in.speedometer = car.speedometer;
}

// Sums the forces on the car and returns how many entries of RUMBLE_LEVELS the sum reaches, 0 to
// 36. An intensity of 9000 passes 4000, 5000, 6500 and 8000 and gives level 4.
int RumbleLevel(const CarState& car, CarRacer& racer)
{
  int32_t intensity = 0;
  for (const Vec3& f : car.cornerForce)
    intensity += static_cast<int32_t>(4.0f * math_VecLength(&f));
  intensity += static_cast<int32_t>(4.0f * math_VecLength(&car.lastExternalForce));
  // Wheel forces keep their sign, so a negative one lowers the sum. The clamp keeps each
  // conversion to int32_t in range, since converting a float outside it is undefined.
  for (const Vec3& f : car.wheelForce)
    intensity += static_cast<int32_t>(std::fmin(std::fmax(f.y, -1e9f), 1e9f));
  if (g_gameType == 6)
  {
    // The damage is cleared once read, so one hit is felt in one step only.
    intensity += 625 * racer.lastDamage;
    racer.lastDamage = 0;
  }
  // A pulse that fades over the first second after the respawn time: half a second in it adds
  // 50000, which alone is level 12.
  const float since = car.carTime - racer.respawnTime;
  if (racer.flow.respawnState == 1 && since < 1.0f)
    intensity += static_cast<int32_t>(100000.0f * (1.0f - since));
  int level = 0;
  while (level < 36 && RUMBLE_LEVELS[level] <= intensity)
    level++;
  return level;
}

// Takes a car out of the stepping order while race_StepDrones is on it. The cursor goes back by
// one because that loop then moves it on; without this the car that slid into the gap would miss
// its turn. The lower row base takes effect at the next row.
void RemoveDrone(int at)
{
  for (int i = at; i + 1 < g_droneOrderCount; i++)
    g_droneOrder[i] = g_droneOrder[i + 1];
  g_droneOrderCount--;
  g_droneCursor--;
  g_droneStepRowBase--;
}
} // namespace

// Hands out the live record that TakeInputs reads, or null for a slot out of range.
CarInput* car_Input(int car)
{
  return car >= 0 && car < CAR_SLOTS ? &g_carInputs[car] : nullptr;
}

void race_BuildCarLists()
{
  g_humanCarCount = g_otherCarCount = g_droneOrderCount = 0;
  for (int s = 0; s < CAR_SLOTS; s++)
  {
    const CarState& car = g_cars[s];
    if (!car.inUse)
      continue;
    if (Human(car))
      g_humanCarList[g_humanCarCount++] = static_cast<int16_t>(s);
    else
    {
      // Cars that are not human all go here, but only the computer-driven ones are stepped through
      // g_droneOrder.
      g_otherCarList[g_otherCarCount++] = static_cast<int16_t>(s);
      if (car.computerDriven)
        g_droneOrder[g_droneOrderCount++] = static_cast<int16_t>(s);
    }
  }
  g_droneStepRowBase = static_cast<int16_t>(g_droneOrderCount + (g_humanCarCount >= 2 ? 7 : 0));
  g_droneStepRow = g_droneStepRowBase;
  // race_StepDrones adds one before it reads the pattern, so -1 makes the first tick use column 0.
  g_droneStepColumn = -1;
  g_droneCursor = 0;
}

// Sets the clock to the given number of ticks before zero, so 60 starts a countdown at tick -60.
// Each car's own tick is set with it, as step lengths are measured from there.
void race_SetTick(int ticks)
{
  g_raceTick = -ticks;
  g_raceTime = float(g_raceTick) * g_secondsPerTick;
  for (int s = 0; s < CAR_SLOTS; s++)
  {
    CarState& car = g_cars[s];
    if (g_gameType == 2 && s != 0 && car.stepLength != 0)
    {
      // A ghost keeps the rate it was recorded at.
      car.tick = static_cast<int32_t>(std::lround(g_raceTime / car.stepLength));
      car.carTime = g_raceTime;
      continue;
    }
    car.tick = g_raceTick;
    car.carTime = g_raceTime;
    car.stepLength = g_secondsPerTick;
  }
}

// The first call ever made stops the race and zeroes the clock. From then on the ports are read
// and the sound is updated even while the race stands still.
void race_RunTicks()
{
  if (!s_ticked)
  {
    s_ticked = true;
    g_raceRunning = 0;
    race_SetTick(0);
  }
  input_ScanPorts();
  if (g_raceRunning)
    race_Tick();
  sound_Update();
}

void race_Tick()
{
  if (!(g_gameMode & MODE_TICKS) || !g_raceRunning)
    return;
  g_raceTick++;
  // Worked out from the tick count instead of added up, so rounding errors do not build up over a
  // long race.
  g_raceTime = float(g_raceTick) * g_secondsPerTick;
  for (CarState& car : g_cars)
    if (car.driverKind == CAR_DRIVER_NONE)
      car.speed = math_VecLength(&car.velocity);
  race_StepPlayers();
  race_StepDrones();
  // The cursor is back at 0 when every computer car has had its turn, so the display state is
  // latched with the whole field stepped. With no computer cars it stays at 0 and this happens
  // each tick.
  if (g_droneCursor == 0)
    car_LatchDisplayState();
  raceaudio_UpdateListeners();
}

// Derives the clutch from engine speed, throttle and brake. It is 1 near idle without throttle,
// otherwise 0 unless the brake is over 0.8. Under such braking it falls from 1 at 4000 rpm to 0 at
// 5000, so 4500 gives 0.5.
void race_UpdateClutch(CarState* car)
{
  const int r = car->displayRpm < 0 ? -car->displayRpm : car->displayRpm;
  float clutch;
  if (r < 1000 && car->throttleInput < 0.1f)
    clutch = 1.0f;
  else if (car->brakeInput <= 0.8f)
    clutch = 0;
  else if (r < 4000)
    clutch = 1.0f;
  else if (r >= 5000)
    clutch = 0;
  else
    clutch = 0.001f * float(5000 - r);
  car->clutchInput = clutch;
}

void race_StepPlayers()
{
  input_ApplyToCars();
  for (int p = 0; p < g_humanCarCount; p++)
  {
    const int slot = g_humanCarList[p];
    CarState& car = g_cars[slot];
    CarRacer& racer = g_carRacers[slot];
    TakeInputs(car);
    for (int pass = 0; pass < 2; pass++)
    {
      int answer = 0;
      if (g_gameType == 2)
      {
        float length = 0;
        // A negative answer ends this car's stepping for the tick, 0 allows one step and a
        // positive one asks for a second pass. The loop stops at two, so a recording made at
        // another rate can catch up.
        answer = ghostrec_PlayTick(p, &length);
        if (answer < 0)
          break;
        car.stepLength = length;
        car.tick++;
        car.carTime = float(car.tick) * length;
      }
      else
      {
        car.stepLength = float(g_raceTick - car.tick) * g_secondsPerTick;
        car.tick = g_raceTick;
        car.carTime = g_raceTime;
      }
      race_UpdateClutch(&car);
      const RacerFlow& f = racer.flow;
      // A reset is granted only to a car still racing and not already respawning. Game type 6 also
      // wants it crashed, and option31 wants it slower than 10.
      if (car.resetRequest && (g_gameType != 6 || car.crashed) && (g_gameMode & MODE_RACING) &&
          car.respawnSequence < 0 && f.finished == 0 && f.respawnState == 0 && f.raceStatus == 0 &&
          !g_raceOver && (!g_raceOptions.option31 || (car.speed < 10.0f && f.respawnState == 0)))
      {
        car.resetGranted = 1;
        car_RequestRespawn(slot, 0);
      }
      if (f.raceStatus < 2)
        race_StepCar(slot);
      else
        carcoll_CheckCar(&car);
      if (g_gameType != 2 || answer <= 0)
        break;
    }
  }
}

void race_StepDrones()
{
  // Moves to the next column and goes back to the start of the base row at a -1, after the third
  // column, or when the row is out of range.
  g_droneStepColumn++;
  if (g_droneStepColumn >= 3 || g_droneStepRow < 0 || g_droneStepRow > 12 ||
      DRONE_STEP_PATTERN[g_droneStepRow][g_droneStepColumn] == -1)
  {
    g_droneStepColumn = 0;
    g_droneStepRow = g_droneStepRowBase;
  }
  if (g_droneStepRow < 0 || g_droneStepRow > 12)
    return;
  int n = DRONE_STEP_PATTERN[g_droneStepRow][g_droneStepColumn];
  // A car stepped twice in a tick would get a step of 0: never more slices than computer cars,
  // however the row has fallen behind the cars leaving the race.
  if (n > g_droneOrderCount)
    n = g_droneOrderCount;
  for (int i = 0; i < n && g_droneOrderCount > 0; i++)
  {
    const int slot = g_droneOrder[g_droneCursor];
    CarState& car = g_cars[slot];
    // Covers all the ticks since this car's last step. In a row of 3 then 2, each of five cars
    // moves every second tick with a step two ticks long.
    car.stepLength = float(g_raceTick - car.tick) * g_secondsPerTick;
    car.tick = g_raceTick;
    car.carTime = g_raceTime;
    race_StepCar(slot);
    g_droneCursor++;
    if (g_droneCursor >= g_droneOrderCount)
      g_droneCursor = 0;
  }
}

// Moves one car by the step length its caller has set. The order matters: finish and respawn
// changes come first because they may switch the simulation off, then the step is scaled, then the
// car flies its respawn or runs its physics. Sound, effect flags and solidity follow from the
// result.
void race_StepCar(int slot)
{
  CarState& car = g_cars[slot];
  CarRacer& racer = g_carRacers[slot];
  RacerFlow& f = racer.flow;
  // Status 1 is a finished car still rolling. Below a speed of 5, or with its simulation off, it
  // becomes 2 and is no longer driven.
  if (f.raceStatus == 1 && (car.speed < 5.0f || !car.simEnabled))
  {
    f.raceStatus = 2;
    f.respawnState = 0;
    car.crashed = 0;
    car.speed = 0;
    car.simEnabled = 0;
    if (Human(car))
    {
      // A base of 7 or more lies in the rows for two or more humans. Taking off 7 keeps the number
      // of computer cars: row 10 becomes row 3, which steps all three in one tick.
      if (g_droneStepRowBase >= 7)
        g_droneStepRowBase = static_cast<int16_t>(g_droneStepRowBase - 7);
      rumble_Request(Port(slot), 0);
    }
    else if (g_droneOrderCount > 0 && g_droneOrder[g_droneCursor] == slot)
      RemoveDrone(g_droneCursor);
    return;
  }
  car_UpdateCrashState(slot);
  car_FinishRespawn(&car);
  // The respawn is over, so the car is put back through race_StartCar. With option31 set that call
  // ends its race instead.
  if (f.respawnState == 2 && f.raceStatus <= 0)
  {
    car.simEnabled = 0;
    raceaudio_StopCarSounds(slot);
    for (float& l : car.wheelEffectLevel)
      l = 0;
    race_StartCar(2, slot);
  }
  else if (car.crashed && f.raceStatus >= 2)
    car.crashed = 0;
  // Scales only the step length, not carTime. A surface term of 5 with a pace factor of 1.1 and a
  // time scale of 1 gives 1.1 x 1.1 = 1.21.
  car.stepTimeScale =
      (1.0f + 0.02f * float(car.surfaceTerm[0])) * car.paceFactor * car.timeScaleFactor;
  // An overlong step is cut to two ticks before scaling, so the scale still applies to the
  // shortened step.
  if (car.stepLength > 0.045f)
    car.stepLength = 2.0f * g_secondsPerTick;
  car.stepLength *= car.stepTimeScale;
  if (car.respawnSequence >= 0)
  {
    car_StepRespawn(&car);
    if (Human(car) && (g_gameMode & MODE_RACING))
      rumble_Request(Port(slot), 0);
    car_StoreStepSnapshot(slot);
  }
  else if (car.simEnabled)
  {
    if (Human(car))
    {
      car_StepPhysics(&car);
      if (g_gameMode & MODE_RACING)
        rumble_Request(Port(slot), RumbleLevel(car, racer));
    }
    else
    {
      ai_StepDrone(slot);
      car_StepPhysics(&car);
    }
    car_StoreStepSnapshot(slot);
  }
  if (g_gameType != 2 || slot == 0)
    raceaudio_UpdateCar(slot);
  // A crash sets bits 0x10, 0x20 and 0x40 together. Afterwards the upper two are cleared only once
  // 0x10 is gone.
  if (car.crashed)
    car.effectFlags |= 0x70;
  else if (!(car.effectFlags & 0x10))
    car.effectFlags &= ~uint32_t(0x60);
  // Counts the time since the respawn flight ended, as the start time is moved along while the
  // flight lasts. The car turns solid after 5 seconds, after more than 0.6 in game types 5 and 6,
  // or at once when the race is over.
  if (!car.solidEstablished)
  {
    float elapsed = 0;
    if (car.respawnSequence >= 0)
      racer.unsolidSince = car.carTime;
    else
      elapsed = car.carTime - racer.unsolidSince;
    const uint8_t kind = g_raceSetup[slot].kind;
    if ((g_raceOver || elapsed >= 5.0f ||
         ((g_gameType == 5 || g_gameType == 6) && elapsed > 0.6f)) &&
        (kind == RACE_KIND_COMPUTER || kind == RACE_KIND_HUMAN))
    {
      car.solid = car.solidEstablished = 1;
      racer.unsolidSince = 0;
    }
  }
}

void race_StopCar(int slot)
{
  if (slot < 0 || slot >= CAR_SLOTS)
    return;
  CarState& car = g_cars[slot];
  car.simEnabled = 0;
  raceaudio_StopCarSounds(slot);
  for (float& l : car.wheelEffectLevel)
    l = 0;
}

// Eases each car's pace factor, which scales its step length, towards a value set by its distance
// behind the leader. Only human cars take part unless paceCars is 5 or more. With balancing off,
// or one player and not every car included, the factors return to 1.
void race_BalancePace()
{
  const bool everyCar = g_raceOptions.paceCars >= 5;
  if (g_paceMode == 0 || (g_numPlayers == 1 && !everyCar))
  {
    for (int s = 0; s < CAR_SLOTS; s++)
    {
      const uint8_t kind = g_raceSetup[s].kind;
      if (kind == RACE_KIND_COMPUTER || kind == RACE_KIND_HUMAN)
        g_cars[s].paceFactor = 1.0f;
    }
    return;
  }
  const auto eligible = [&](int s)
  {
    const CarState& car = g_cars[s];
    return car.inUse && g_carRacers[s].flow.raceStatus < 2 && (everyCar || Human(car));
  };
  int leader = -1;
  for (int s = 0; s < CAR_SLOTS; s++)
    if (eligible(s) && (leader < 0 || g_carRacers[s].progress > g_carRacers[leader].progress))
      leader = s;
  if (leader < 0)
    return;
  for (int s = 0; s < CAR_SLOTS; s++)
  {
    if (!eligible(s))
      continue;
    const float gap = g_carRacers[leader].progress - g_carRacers[s].progress;
    // A gap of 750 gives 1.05, and from 1500 on it stays at 1.1. Mode 1 turns this round at half
    // strength, so 1.1 becomes 0.95.
    float f = gap <= 1500 ? 1.0f + 0.1f * gap / 1500.0f : 1.1f;
    if (g_paceMode == 1)
      f = 1.0f + 0.5f * (1.0f - f);
    // Moves 3 percent of the way on each call, so the pace never jumps: from 1.0 towards 1.1 the
    // first call gives 1.003.
    g_cars[s].paceFactor = 0.03f * f + 0.97f * g_cars[s].paceFactor;
  }
}

namespace
{
int FieldSize()
{
  // The field size: the set-up entries the race builds (humans and computer drivers).
  return g_numRacers < 0 ? 0 : g_numRacers > CAR_SLOTS ? CAR_SLOTS : g_numRacers;
}

bool Attract()
{
  return (g_gameMode & MODE_ATTRACT) != 0;
}
} // namespace

// Refreshes driver kinds and presence from the set-up without wiping the records, unlike
// race_BuildField. Slots past the field are marked unused, so the lists built at the end skip
// them.
void race_InitCars()
{
  const int size = FieldSize();
  for (int s = 0; s < CAR_SLOTS; s++)
  {
    CarState& car = g_cars[s];
    CarRacer& racer = g_carRacers[s];
    if (s >= size)
    {
      car.driverKind = CAR_DRIVER_NONE;
      car.inUse = 0;
      continue;
    }
    const RaceSetupEntry& e = g_raceSetup[s];
    car.computerDriven = e.kind == RACE_KIND_COMPUTER;
    car.driverKind = CAR_DRIVER_NONE;
    car.inUse = (e.presence & 0x80) != 0;
    if (!car.inUse)
      continue;
    // Car records are kept by slot, as the racers are.
    car.slot = static_cast<int16_t>(s);
    racer.flow.car = static_cast<uint8_t>(s);
    racer.racePosition = static_cast<uint8_t>(e.grid);
    car.driverKind = e.kind < RACE_KIND_HUMAN ? CAR_DRIVER_COMPUTER : CAR_DRIVER_HUMAN;
  }
  race_BuildCarLists();
  g_raceTick = 0;
}

void race_BuildField()
{
  const int size = FieldSize();
  int humans = 0;
  for (int s = 0; s < size; s++)
    if (g_raceSetup[s].kind == RACE_KIND_HUMAN && (g_raceSetup[s].presence & 0x80))
      humans++;
  for (int s = 0; s < size; s++)
  {
    CarState& car = g_cars[s];
    CarRacer& racer = g_carRacers[s];
    const RaceSetupEntry& e = g_raceSetup[s];
    // The step length outlives the wipe because race_SetTick reads a ghost's recorded rate from
    // it.
    const float step = car.stepLength;
    car = {};
    car.stepLength = step;
    racer = {};
    car.carType = static_cast<uint8_t>(e.carType >= 0 && e.carType < CAR_TYPES ? e.carType : 0);
    racer.flow.view = -1;
    racer.cameraMode = racer.savedCameraMode = 2;
    const bool human = e.kind == RACE_KIND_HUMAN;
    // Starting progress is negative and gives a first order before anyone has moved. With two
    // humans, slots 0 and 1 get -6 and -5, and the computer cars in slots 2 and 3 get -1 and -2.
    racer.progress = human ? -float(6 - s) : -float(s - humans + 1);
    car.solid = car.solidEstablished = racer.solid = racer.solidEstablished = 1;
    racer.blink[1] = -1;
    car.speedFactor = car.timeScaleFactor = car.stepTimeScale = 1.0f;
    racer.bestProgress = -100.0f;
    car.paceFactor = 1.0f;
    car.respawnSequence = -1;
    car.effectsWord = -1;
    racer.flow.respawnState = 0;
    carmodel_ClearPartSlots(s);
    if (!(e.presence & 0x80) || (e.kind != RACE_KIND_COMPUTER && !human))
      continue;
    car.inUse = 1;
    car.slot = static_cast<int16_t>(s);
    racer.flow.car = static_cast<uint8_t>(s);
    racer.racePosition = static_cast<uint8_t>(e.grid);
    racer.displayFlag = car.displayFlag = 1;
    racer.flow.ghostReplay = g_gameType == 2 && ghostrec_IsReplay(s);
    car.computerDriven = !human;
    car.driverKind = human ? CAR_DRIVER_HUMAN : CAR_DRIVER_COMPUTER;
    if (human && s < 4)
    {
      PlayerControl& pc = g_playerControls[s];
      racer.flow.driver = &pc;
      car.gearboxChoice = static_cast<uint8_t>(pc.settings[2] < 8 ? pc.settings[2] : 0);
    }
    // Bit 0 of the choice means manual, so 0 and 2 are automatic and 1 is not.
    car.automatic = static_cast<uint8_t>(1 - (car.gearboxChoice & 1));
    // The tuning bytes of the car's choice row; a computer car's engine byte by its slot.
    const int row = human && s < 4 ? s + 1 : 0;
    const int type = car.carType;
    const CarChoiceTables& t = g_carChoiceTables;
    car.tuneChoice = t.handling[row][type];
    car.driveLevel = static_cast<uint8_t>(human ? t.engine[row][type] : s % 4);
    car.gripChoice = t.grip[row][type];
    car.weightChoice = t.weight[row][type];
    car.fifthChoice = t.fifth[row][type];
    car.paint = static_cast<uint8_t>(e.paint);
    car.route = 0;
    car.nextRoute = route_NextRoute(0);
    ai_ResetCar(&car, &racer);
    if (Attract() && s == 0)
    {
      car.gearboxChoice = 0;
      car.automatic = 1;
    }
  }
  race_BuildCarLists();
}

void race_PlaceCar(int reason, int slot)
{
  if (slot < 0 || slot >= CAR_SLOTS)
    return;
  CarState& car = g_cars[slot];
  if (reason == 0)
  {
    car.gridSlot = static_cast<int16_t>(g_gameType == 2 ? 0 : g_raceSetup[slot].grid);
    car_Respawn(0, &car);
  }
  else
    car.gridSlot = static_cast<int16_t>(g_gameType == 2 ? 6 : slot + 6);
  car_ResetPhysics(&car);
  // Clears the state 2 that race_StepCar tests; left in place, the car would be started again on
  // each step.
  g_carRacers[slot].flow.respawnState = 0;
  for (int i = 0; i < 4; i++)
  {
    car.wheelEffectLevel[i] = 0;
    car.wheelHeightRate[i] = 0;
    car.compression[i] = 0;
  }
  if (g_gameType != 2 || slot == 0)
    raceaudio_StartCarSounds(slot);
}

void race_StartCar(int reason, int slot)
{
  if (slot < 0 || slot >= CAR_SLOTS)
    return;
  CarState& car = g_cars[slot];
  RacerFlow& f = g_carRacers[slot].flow;
  // With option31 a car that would restart after a respawn is finished at its current time. The
  // simulation stays on so that race_StepCar can bring it to status 2.
  if (g_raceOptions.option31 && f.raceStatus == 0 && reason == 2)
  {
    f.raceStatus = 1;
    car.crashed = 0;
    race_FinishCar(slot, car.carTime);
    car.simEnabled = 1;
  }
  else
  {
    if (f.raceStatus < 0)
      f.raceStatus = 0;
    // The placed car gets no physics until simEnabled is set again, as race_EnableCar does.
    car.simEnabled = 0;
    race_PlaceCar(reason, slot);
    if (g_raceSetup[slot].kind == RACE_KIND_HUMAN)
    {
      if (reason != 0)
      {
        // A car coming back slowly starts in gear 1, one at 44 or more in gear 2. The landing
        // speed is then cleared so it cannot affect a later start.
        const int16_t gear = car.landingSpeed < 44 ? 1 : 2;
        car.gear = car.requestedGear = gear;
        car.gearInput = static_cast<int8_t>(gear);
      }
      car.landingSpeed = 0;
    }
  }
  g_raceRunning = 1;
}

void race_EnableCar(int slot)
{
  if (slot >= 0 && slot < CAR_SLOTS)
    g_cars[slot].simEnabled = 1;
}

void race_Pause()
{
  g_raceRunning = 0;
  for (int s = 0; s < CAR_SLOTS; s++)
    raceaudio_StopCarSounds(s);
  if (!Attract())
    rumble_StopAll();
}

void race_Resume()
{
  if (Attract() || (g_gameMode & MODE_RACE_SETUP_MASK))
    for (int s = 0; s < CAR_SLOTS; s++)
      raceaudio_StartCarSounds(s);
  if (!Attract())
    rumble_Enable();
  g_raceRunning = 1;
}

// Needed before a new race: a timer still above zero reads as an end countdown already under way
// in race_ReadyToEnd.
void race_ResetEndTimer()
{
  g_raceEndTimer = 0;
}

// Returns 1 when the race may end. Call it once a frame, as each call adds a frame's time to the
// timer.
int race_ReadyToEnd()
{
  int humans = 0;
  for (int s = 0; s < CAR_SLOTS; s++)
    if (g_cars[s].inUse && Human(g_cars[s]))
      humans++;
  const int laps = g_raceOptions.laps;
  if (g_raceOptions.option31 && humans >= 2 && g_raceEndRule)
  {
    // A timer at zero means no human has completed the laps yet. The first to do so starts it, and
    // the others have about 4 seconds left.
    if (g_raceEndTimer <= 0)
    {
      for (int s = 0; s < CAR_SLOTS; s++)
        if (g_cars[s].inUse && Human(g_cars[s]) && g_cars[s].lapsCompleted == laps)
        {
          g_raceEndTimer = g_frameSeconds;
          break;
        }
      return 0;
    }
    g_raceEndTimer += g_frameSeconds;
    return g_raceEndTimer > 4.0f ? 1 : 0;
  }
  // In game type 2 only slot 0 can hold up the end, so moving ghosts are ignored.
  const int last = g_gameType == 2 ? 1 : CAR_SLOTS;
  for (int s = 0; s < last; s++)
  {
    const CarState& car = g_cars[s];
    if (!car.inUse || !Human(car) || car.speed <= 5.0f)
      continue;
    // A human car faster than 5 keeps the race open, but with option31 only while it has laps
    // left.
    if (!g_raceOptions.option31 || car.lapsCompleted >= laps)
      return 0;
  }
  return g_gameType == 4 ? banner_ReadyToEnd() : 1;
}

void race_PostStep()
{
  // Must come first, since the transforms below are read from the racer records it fills.
  race_SyncRacers();
  if (g_gameType == 2)
    for (int s = 1; s < CAR_SLOTS; s++)
    {
      const CarRacer& r = g_carRacers[s];
      if (g_cars[s].inUse && Human(g_cars[s]) && r.bodyInstance >= 0)
        inst_SetTransform(static_cast<int16_t>(r.bodyInstance), &r.position, &r.displayOrientation);
    }
  camera_UpdateAll();
}
