// cardyn.cpp -- the car's rigid-body step (see cardyn.h).
#include "car/sim/cardyn.h"

#include <cmath>
#include <cstring>

#include "car/core/flow.h"
#include "car/core/input.h"
#include "car/core/race.h"
#include "car/core/view.h"
#include "car/sim/carcontact.h"
#include "car/sim/cartype.h"
#include "car/sim/tyre.h"

// Advances a car by one step and prepares its state for display. car_StepPhysics runs a fixed
// chain: controls, engine, track and car contacts, wheel forces, sums of force and torque, then
// velocity, pose and the crash tests. The stages pass data through CarState, and several read what
// the last step left there, such as wheel contacts and loads in the engine stage. External forces
// gather between steps and are cleared at the end of each. The snapshot functions copy poses to
// the display fields that car contacts read, and car_StateHash condenses the simulation state into
// one number.
int8_t g_crosswind = 0;
// Holds back only the force, speed and yaw test of car_CheckCrash for human cars; the roll tests
// there still crash them.
int8_t g_humanNoCrash = 0;
uint8_t g_allHumansFinished = 0;

namespace
{
Vec3 Add(const Vec3& a, const Vec3& b)
{
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 Scale(const Vec3& a, float s)
{
  return {a.x * s, a.y * s, a.z * s};
}
// A torque is force x lever.
Vec3 Torque(const Vec3& f, const Vec3& r)
{
  return {f.y * r.z - f.z * r.y, f.z * r.x - f.x * r.z, f.x * r.y - f.y * r.x};
}
float Length2(const Vec3& v)
{
  return v.x * v.x + v.y * v.y + v.z * v.z;
}

int8_t RaceStatus(const CarState* car)
{
  const RacerFlow* racer = race_Racer(car->slot);
  // A car without a racer counts as status 0, so it is driven and crash-tested like one still
  // racing.
  return racer ? racer->raceStatus : 0;
}

bool Wreck(const CarState* car)
{
  return (car->effectFlags & CAR_FX_WRECK) != 0;
}

// Contact states 1 and 2 under both rear wheels: the engine's extra torque, the rear tyres' shared
// grip.
bool RearOnRoad(const CarState* car)
{
  const auto road = [](int32_t s) { return s == 1 || s == 2; };
  return road(car->wheelContact[2]) && road(car->wheelContact[3]);
}

bool AllWheelsAbove(const CarState* car, float height)
{
  for (float h : car->wheelHeight)
    if (!(h > height))
      return false;
  return true;
}

void Crash(CarState* car)
{
  // Keeps the notice from being sent again for a car that has already crashed.
  if (car->crashed)
    return;
  hud_NotifyCoinMode(static_cast<int8_t>(car->slot), static_cast<int8_t>(car->slot), -1);
  car->crashed = 1;
}

void KeepExtremes(const Vec3& v, Vec3* max, Vec3* min)
{
  const float in[3] = {v.x, v.y, v.z};
  float* hi[3] = {&max->x, &max->y, &max->z};
  float* lo[3] = {&min->x, &min->y, &min->z};
  for (int i = 0; i < 3; i++)
  {
    if (in[i] > *hi[i])
      *hi[i] = in[i];
    if (in[i] < *lo[i])
      *lo[i] = in[i];
  }
}
} // namespace

void car_ReadControls(CarState* car)
{
  car->tickLength = car->stepLength;
  // stepLength must not be zero; the rate scales contact forces and suspension speeds later in the
  // step.
  car->tickRate = 1.0f / car->tickLength;
  car->steerAngle = car->maxSteerAngle * car->steerInput;
  car->clutch = car->clutchInput;
  const RacerFlow* racer = race_Racer(car->slot);
  const uint8_t finished = racer ? racer->finished : 0;
  car->throttle = finished == 1 ? 0.0f : car->throttleInput;
  // A finished car brakes itself with the clutch fully out, which leaves the engine disconnected
  // in car_Drivetrain.
  if (g_allHumansFinished || finished)
  {
    car->brake = 0.7f;
    car->throttle = 0;
    car->clutch = 1.0f;
  }
  else if (g_raceStopped)
  {
    car->brake = 0.33f;
    car->throttle = 0;
    car->clutch = 1.0f;
  }
  else
    car->brake = car->brakeInput;
  if (car->brake > 0.99f)
    car->brake = 1.0f;
  // The gear indexes the ratio tables: reverse to fourth.
  const int8_t gear = car->gearInput < -1 ? -1 : car->gearInput > 4 ? 4 : car->gearInput;
  car->requestedGear = gear;
  // An automatic keeps its current gear here; car_UpdateEngine decides from requestedGear.
  if (!car->automatic)
    car->gear = gear;
  // Before tick 0 the car is held in neutral on full brakes. The throttle is left alone, so the
  // engine can still rev.
  if (car->tick < 0)
  {
    car->requestedGear = car->gear = 0;
    car->clutch = 1.0f;
    car->brake = 1.0f;
  }
  for (int i = 0; i < 4; i++)
  {
    // Brake torque opposes the spin and fades near rest: full from 10 up, 0.25 of it at a spin of
    // 5, none below 2. Full torque on a nearly still wheel would throw it into reverse.
    const float w = car->wheels[i].spin;
    float f;
    if (w <= -10)
      f = -1;
    else if (w <= -2)
      f = 0.05f * w;
    else if (w < 2)
      f = 0;
    else if (w < 10)
      f = 0.05f * w;
    else
      f = 1;
    // Written, not added, so this must come before car_UpdateEngine adds the drive torque to the
    // rear wheels.
    car->wheelBrakeTorque[i] = f * -(car->brakeCapacity[i] * car->brake);
  }
}

// Interpolates between four cells of a table with a column per 1150 rpm and a row per 14 of
// throttle. At 1725 rpm and throttle 64 that is column 1 plus 575/1149 and row 4 plus 8/14.
int16_t car_TorqueTable(const CarState* car, int16_t rpm, int16_t throttleValue,
                        const int16_t (*table)[12])
{
  int c = rpm / 1150, rc = rpm % 1150;
  if (c < 0)
    c = rc = 0;
  else if (c >= 11)
  {
    // Beyond the last column the result stays at its end, since c + 1 must remain within the 12
    // columns.
    c = 10;
    rc = 1149;
  }
  int r = throttleValue / 14, rt = throttleValue % 14;
  if (r < 0) // a throttle below 0 reads the closed row
    r = rt = 0;
  else if (r >= 9)
  {
    // Full throttle, 128, would be row 9; it is held at row 8 plus 13/14 so that r + 1 is at most
    // 9.
    r = 8;
    rt = 13;
  }
  const int16_t a = static_cast<int16_t>(table[r][c] + rc * (table[r][c + 1] - table[r][c]) / 1149);
  const int16_t b =
      static_cast<int16_t>(table[r + 1][c] + rc * (table[r + 1][c + 1] - table[r + 1][c]) / 1149);
  const int16_t t = static_cast<int16_t>(a + (b - a) * rt / 14);
  return math_ToI16(float(t) * car->tuneParams->torqueScale *
                    g_carEngineScale[car->driveLevel][car->tuneChoice]);
}

float car_EngineTorque(CarState* car)
{
  const int16_t rpm = math_ToI16(CAR_RPM_PER_RAD * car->engineSpeed);
  // A crashed car's engine runs on the closed-throttle row whatever the pedal says.
  const int16_t value = car->crashed ? 0 : math_ToI16(128.0f * car->throttle);
  float torque = float(car_TorqueTable(car, rpm, value, car->torqueCurve));
  // The contacts are the previous step's, because the wheels are tested after the engine. A table
  // value of 200 in an automatic's second gear gives 200 * 1.5 * 0.925 = 277.5.
  if (RearOnRoad(car))
    torque *= 1.5f;
  if (car->automatic && car->gear != 4)
    torque *= 0.925f;
  car->engineTorque = torque;
  return torque;
}

// Picks the lowest forward gear in which the rear wheels would turn the engine below the shift-up
// speed, or fourth if none does. Used when leaving neutral or reverse, where stepping one gear at
// a time could start far too low.
void car_AutoShift(CarState* car, float shiftUp)
{
  const float ratio = car->tuneParams->gearRatioScale * car->typeParams->finalDrive;
  const float* ratios = g_carGearRatios[car->gearboxChoice];
  car->gear = 1;
  while (car->gear < 4)
  {
    // Ratio tables start at reverse, so gear g sits at index g + 1.
    if (car->rearWheelSpeed * (ratio * ratios[car->gear + 1]) < shiftUp)
      break;
    car->gear++;
  }
}

void car_Drivetrain(CarState* car)
{
  const CarTypeParams& tp = *car->typeParams;
  if (car->engineSpeed < CAR_IDLE_SPEED)
    car->engineSpeed = CAR_IDLE_SPEED;
  // Clutch 0 transmits the full capacity, 0.4 half of it, and 0.8 or more nothing.
  float capacity = car->clutch <= 0.8f ? 1.25f * (0.8f - car->clutch) * tp.clutchCapacity : 0.0f;
  if (car->gear == 0 || capacity == 0)
  {
    // With nothing transmitted the engine spins on its own torque, and the wheels carry only the
    // axle's inertia.
    car->clutchTorque = 0;
    car->driveTorque = 0;
    car->wheelEngineSpeed = car->engineSpeed;
    car->engineSpeed += car->tickLength * car->engineTorque * tp.invEngineInertia;
    car->drivelineInvInertia = car->rearAxleInvInertia;
    return;
  }
  capacity *= car->tuneParams->clutchScale;
  car->wheelEngineSpeed = car->rearWheelSpeed * car->totalRatio;
  const bool faster = car->engineSpeed > car->wheelEngineSpeed;
  // A slipping clutch passes its whole capacity, in the direction that brings the engine to the
  // wheels' speed.
  car->clutchTorque = faster ? capacity : -capacity;
  const float d = car->tickLength * tp.invEngineInertia * (car->engineTorque - car->clutchTorque);
  // If the step would carry the engine past the wheels' speed, the clutch locks instead. Engine
  // 300, wheels 290 and d = -15 would end at 285, so the engine is set to 290. Without this the
  // two speeds would swing around each other.
  if ((car->engineSpeed + d > car->wheelEngineSpeed) != faster)
  {
    car->engineSpeed = car->wheelEngineSpeed;
    car->clutchTorque = car->engineTorque;
  }
  else
    car->engineSpeed += d;
  // Seen from the wheels, the engine's inertia counts by the square of the total ratio, so low
  // gears make the driven wheels slower to spin up.
  car->drivelineInvInertia = 1.0f / (1.0f / car->rearAxleInvInertia +
                                     car->totalRatio * car->totalRatio / tp.invEngineInertia);
  car->driveTorque = car->clutchTorque * car->totalRatio;
}

void car_UpdateEngine(CarState* car)
{
  const CarTypeParams& tp = *car->typeParams;
  const CarHandlingRow& h = *car->tuneParams;
  if (car->automatic)
  {
    // Shift speeds fall to 75 percent with the throttle closed and reach their full value at full
    // throttle.
    const float k = 0.25f * (3.0f + car->throttle);
    const float up = k * h.shiftSpeedScale * tp.shiftUpSpeed;
    const float down = k * h.shiftSpeedScale * tp.shiftDownSpeed;
    if (car->requestedGear == 0 || car->requestedGear == -1)
      car->gear = car->requestedGear;
    else
    {
      if (car->gear == 0 || car->gear == -1)
        car_AutoShift(car, up);
      // Each shift blocks the next for 1.0 of carTime. This also stops the test below from undoing
      // an upshift in the same call.
      if (car->engineSpeed > up && car->gear < 4 && car->carTime > car->nextShiftTime)
      {
        car->nextShiftTime = car->carTime + 1.0f;
        car->gear++;
      }
      if (car->engineSpeed < down && car->gear >= 2 && car->carTime > car->nextShiftTime)
      {
        car->nextShiftTime = car->carTime + 1.0f;
        car->gear--;
      }
    }
  }
  car_EngineTorque(car);
  car->gearRatio = h.gearRatioScale * g_carGearRatios[car->gearboxChoice][car->gear + 1];
  car->totalRatio = car->gearRatio * tp.finalDrive;
  // Refreshed after the gear choice, so car_AutoShift above works from the last step's wheel
  // speed.
  car->rearWheelSpeed = 0.5f * (car->wheels[2].spin + car->wheels[3].spin);
  car_Drivetrain(car);
  // Vertical loads from the previous step, as the new wheel forces are not yet computed.
  const float l2 = car->wheelForce[2].y, l3 = car->wheelForce[3].y, sum = l2 + l3;
  if (car->loadSplitDrive && sum >= 500)
  {
    if (l2 <= 0)
    {
      // The unloaded wheel loses its brake torque too, and the other receives the whole drive.
      car->wheelBrakeTorque[2] = 0;
      car->wheelBrakeTorque[3] += car->driveTorque;
    }
    else if (l3 <= 0)
    {
      car->wheelBrakeTorque[3] = 0;
      car->wheelBrakeTorque[2] += car->driveTorque;
    }
    else
    {
      // Loads of 3000 and 1000 split the drive 75 to 25.
      car->wheelBrakeTorque[2] += car->driveTorque * l2 / sum;
      car->wheelBrakeTorque[3] += car->driveTorque * l3 / sum;
    }
  }
  else
  {
    car->wheelBrakeTorque[2] += 0.5f * car->driveTorque;
    car->wheelBrakeTorque[3] += 0.5f * car->driveTorque;
  }
  // Each rear wheel carries half the driveline's inertia, hence twice the inverse.
  car->wheels[2].invSpinInertia = car->wheels[3].invSpinInertia = 2.0f * car->drivelineInvInertia;
}

void car_UpdateWorldContact(CarState* car)
{
  // The body contact adds to these forces, so they must start from zero each step.
  for (Vec3& f : car->cornerForce)
    f = {};
  coll_CarBodyContact(car);
  // Cleared before the wheel loop, where a wheel close to a special surface sets it again.
  car->surfaceRecord = nullptr;
  for (int i = 0; i < 4; i++)
  {
    Vec3 gap;
    coll_WheelGroundContact(car, &car->wheelPoint[i], &gap, &car->wheelContact[i],
                            &car->groundFrame[i], i);
    const float previous = car->wheelHeight[i];
    // The wheel point was placed with the old compression, so that is taken back out. A
    // compression of 0.2 with the wheel 0.1 below the ground gives a travel of 0.3.
    float travel = car->compression[i] - gap.y;
    // Stored before the clamp, because the air and roll tests compare heights up to 5 and the
    // clamp would stop them at 3.
    car->wheelHeight[i] = -travel;
    travel = travel < -3.0f ? -3.0f : travel > 3.0f ? 3.0f : travel;
    car->travel[i] = travel;
    car->compression[i] = travel > 0 ? travel : 0.0f;
    if (travel < 0)
    {
      // Overrides what the contact test reported: ground was found, but out of the suspension's
      // reach.
      car->wheelContactType[i] = CAR_OFF_GROUND;
      car->wheelContact[i] = CAR_OFF_GROUND;
    }
    float rate = (car->wheelHeight[i] - previous) * car->tickRate;
    car->wheelHeightRate[i] = rate < -40.0f ? -40.0f : rate > 40.0f ? 40.0f : rate;
  }
  // Comes after the track contacts, so a car just touching a wall already has its countdown
  // running.
  carcoll_CheckCar(car);
}

// Applies a special surface's motion to the car. surfaceRecord must not be null; the caller checks
// it.
void car_ApplySurfaceMotion(CarState* car)
{
  const CollPolygon* s = car->surfaceRecord;
  // The top five bits times 8, from 0 to 248. It is a speed setting, or with bit 32 the argument
  // for the object's motion.
  const int n = 8 * (s->surface >> 11);
  // The frame is stored as integers with 16384 for 1, and its third row gives the direction.
  const Vec3 dir = {s->frame[6] * 6.1035156e-5f, s->frame[7] * 6.1035156e-5f,
                    s->frame[8] * 6.1035156e-5f};
  if ((s->surface & 16) && n > 50)
  {
    const float along =
        dir.x * car->worldVelocity.x + dir.y * car->worldVelocity.y + dir.z * car->worldVelocity.z;
    // Drives the speed along the direction towards a target and vanishes when it is reached; a
    // faster car is held back.
    const float push = (1.4666667f * float(n) - along) * car->mass;
    Vec3 body;
    const Vec3 world = Scale(dir, push);
    math_MatMulVec(&world, &body, &car->orientation);
    car->externalForce = Add(car->externalForce, body);
    return;
  }
  int on = 0;
  for (int i = 0; i < 4; i++)
    if (car->wheelHeight[i] <= 0 && (car->surfaceMaterial[i] & 0x30))
      on++;
  // With fewer than three wheels on the surface, only those wheels are pulled along, which can
  // turn the car.
  if (on < 3)
  {
    for (int i = 0; i < 4; i++)
    {
      if (!(car->wheelHeight[i] <= 0 && (car->surfaceMaterial[i] & 0x30)))
        continue;
      Vec3 d = dir;
      if (s->surface & 32)
      {
        tobj_GetMotion(n, &d);
        math_VecNormalizeSafe(&d);
      }
      const Vec3 world = Scale(d, 30.0f * car->mass);
      Vec3 body;
      math_MatMulVec(&world, &body, &car->orientation);
      car->wheelForce[i] = Add(car->wheelForce[i], body);
    }
    return;
  }
  if (s->surface & 32)
  {
    Vec3 motion;
    tobj_GetMotion(n, &motion);
    // With three or more wheels on it the car is carried by moving its position, leaving its
    // velocity untouched. car_IntegratePose takes previousPosition after this, so the carry is not
    // seen as the car's own movement.
    car->position.x += motion.x * car->tickLength;
    car->position.z += motion.z * car->tickLength;
  }
  else
  {
    car->position.x += 1.4666667f * float(n) * car->tickLength * float(s->frame[6]) / 16384.0f;
    car->position.z += 1.4666667f * float(n) * car->tickLength * float(s->frame[8]) / 16384.0f;
  }
}

void car_ComputeWheelForces(CarState* car)
{
  const CarTypeParams& tp = *car->typeParams;
  for (int i = 0; i < 4; i++)
    car_WheelFrame(&car->velocity, &car->angularVelocity, &tp.wheelPosition[i], &car->orientation,
                   &car->groundFrame[i], &car->wheelFrame[i], &car->wheelVelocity[i],
                   i < 2 ? car->steerAngle : 0.0f);
  const auto force = [&](int i, int shared)
  {
    // travel[i ^ 1] is the other wheel of the same axle, 0 with 1 and 2 with 3, as the anti-roll
    // term needs both.
    car_WheelForce(car, &car->wheelVelocity[i], &car->wheelFrame[i], &car->wheels[i],
                   &car->wheelForce[i], shared, car->wheelBrakeTorque[i], car->travel[i],
                   car->travel[i ^ 1], tp.springRate[i], tp.antiRollRate, tp.bumpDamping[i],
                   tp.reboundDamping[i]);
  };
  force(0, 0);
  force(1, 0);
  for (int i = 0; i < 2; i++)
    if (car->wheelForce[i].z < 0)
      car->wheelForce[i].z *= 1.0f - car->throttle;
  const int shared = RearOnRoad(car) ? 1 : 0;
  force(2, shared);
  force(3, shared);
  // Must follow the four force calls, since it adds to the wheel forces they produce.
  if (car->surfaceRecord)
    car_ApplySurfaceMotion(car);

  const RacerFlow* racer = race_Racer(car->slot);
  const bool calm = !racer || racer->surfaceClass == 0;
  const float w = float(g_crosswind);
  bool allUp = true;
  for (int32_t s : car->wheelContact)
    allUp = allUp && s == CAR_OFF_GROUND;
  if (calm && allUp)
  {
    // Wind moves the car sideways only with the four wheels off the ground, and grows with its
    // square: strength 2 across the car gives 320.
    car->resistanceForce.x = 80.0f * w * (w * car->orientation.at(0, 0));
    car->resistanceForce.y = 80.0f * w * (w * car->orientation.at(1, 0));
  }
  else
    car->resistanceForce.x = car->resistanceForce.y = 0;
  // Wind along the car changes the air speed used for drag, on the ground as well.
  const float v = calm ? car->velocity.z - 20.0f * w * car->orientation.at(2, 0) : car->velocity.z;
  float base = 30.0f, k = tp.dragCoefficient;
  if (Wreck(car))
  {
    // A wreck gets a large constant resistance that brings it to rest quickly.
    base = 5000.0f;
    k = 10.0f;
  }
  const float drag = base + tp.rollingResistance + k * v * v;
  car->resistanceForce.z = v > 0 ? -drag : drag;
  // airControl is still the last step's value; car_SumTorques decides it anew later.
  if (car->airControl)
    car->resistanceForce.z *= g_carAirDragScale[car_SlotSelect(car)];
  const bool alt = g_handlingOption == 2;
  if (car->wheelContact[2] == 1 && car->wheelContact[3] == 1)
    car->resistanceForce.z += v * (-30.0f * (alt ? 0.1f : 1.0f - car->rearLooseGripTune));
  else if (car->wheelContact[2] == 2 && car->wheelContact[3] == 2)
    car->resistanceForce.z += v * (-40.0f * (alt ? 0.1f : 1.0f - car->rearLooseGripTune));
  else
    car->resistanceForce.z += v * (-0.7f * (alt ? 0.0f : car->rearLooseGripTune));
}

void car_SumForces(CarState* car)
{
  if (car->rearDriveSharing)
  {
    const float z2 = car->wheelForce[2].z, z3 = car->wheelForce[3].z;
    // Evens out the drive between the rear wheels while it pushes forward. Forces of 1000 and 200
    // with a blend of 0.5 have a mean of 600 and become 800 and 400.
    const float m = 0.5f * (z2 + z3);
    if (m > 0)
    {
      const float blend = car->tuneParams->rearShareBlend;
      car->wheelForce[2].z =
          car->wheelContact[3] == CAR_OFF_GROUND ? 0.0f : (1.0f - blend) * m + blend * z2;
      car->wheelForce[3].z =
          car->wheelContact[2] == CAR_OFF_GROUND ? 0.0f : (1.0f - blend) * m + blend * z3;
    }
  }
  Vec3 sum = {};
  for (const Vec3& f : car->wheelForce)
    sum = Add(sum, f);
  car->gravityForce = {0, -1.0f * car->mass * g_gravity, 0};
  // Gravity is changed only on the way down or level, so the climb of a jump keeps its shape.
  if (car->airControl && car->previousPosition.y >= car->position.y)
    car->gravityForce.y *= g_carAirGravityScale[car_SlotSelect(car)];
  math_MatMulVec(&car->gravityForce, &car->gravityBody, &car->orientation);
  sum = Add(Add(sum, car->gravityBody), car->resistanceForce);
  Vec3 corners = {};
  for (const Vec3& f : car->cornerForce)
    corners = Add(corners, f);
  sum = Add(sum, corners);
  // Holds the track contacts at the corners alone, without pushes from other cars;
  // car_IntegrateVelocity uses it to damp spin.
  car->contactForce = math_VecLength(&corners);
  car->forceSum = Add(sum, car->externalForce);
}

// Adds yaw torque to externalTorque, so it must run before car_SumTorques reads that.
void car_ApplySteerAssist(CarState* car)
{
  if (Wreck(car))
    return;
  if (!(car->wheelContact[0] == CAR_OFF_GROUND && car->wheelContact[1] == CAR_OFF_GROUND))
  {
    float k = car->steerAssist + 0.5f * car->brake;
    if (k > 1)
      k = 1;
    // Grows with speed up to 100, where both forms give 12000, so there is no jump at the switch.
    car->externalTorque.y -= car->speed > 100 ? 12000.0f * car->steerInput * k
                                              : 120.0f * car->steerInput * car->speed * k;
  }
  // Sideways speed and yaw of the same sign while rolling forward: the torque acts against the
  // yaw. A human loses this help when braking at half or more.
  if (car->velocity.z >= 0 && car->angularVelocity.y * car->velocity.x > 0)
  {
    if (car->driverKind == CAR_DRIVER_COMPUTER)
      car->externalTorque.y -= 100.0f * car->velocity.x;
    else if (car->brake < 0.5f)
      car->externalTorque.y -= 100.0f * car->velocity.x * car->tuneParams->slipYawDamping;
  }
}

void car_SumTorques(CarState* car)
{
  const CarTypeParams& tp = *car->typeParams;
  Vec3 sum = {};
  for (int i = 0; i < 4; i++)
  {
    const Vec3& o = tp.wheelPosition[i];
    sum = Add(sum, Torque(car->wheelForce[i], {o.x, o.y + car->travel[i], o.z}));
    // The lever has no height, so sideways and lengthwise corner forces turn the car about its
    // vertical axis only and cannot roll it.
    sum = Add(sum, Torque(car->cornerForce[i], {o.x, 0, o.z}));
  }
  // Decided afresh each step, but read by the drag and gravity stages, which have already run; it
  // takes effect there one step later.
  car->airControl = 0;
  if (!Wreck(car) && AllWheelsAbove(car, 5.0f) && g_gameType != 6)
    car->airControl = car->airControlButton ? 1 : 0;
  const RacerFlow* racer = race_Racer(car->slot);
  if (car->airControl == 1 && racer && racer->driver)
  {
    const PlayerControl& pc = *racer->driver;
    sum.x -= car->speed * pc.stickY * car->airControlGain;
    const float roll = car->speed * pc.stickX * car->airControlGain;
    sum.z += g_mirrorTrack ? -roll : roll;
  }
  car->torqueSum = Add(sum, car->externalTorque);
}

void car_IntegrateVelocity(CarState* car)
{
  car->velocity = Add(car->velocity, Scale(car->acceleration, car->tickLength));
  if (car->throttle < 0.1f)
  {
    // Off the throttle, tiny speeds are cut to zero so that the car comes to a real stop.
    if (std::fabs(car->velocity.x) < 0.1f)
      car->velocity.x = 0;
    if (std::fabs(car->velocity.z) < 0.1f)
      car->velocity.z = 0;
  }
  if (RaceStatus(car) != 2)
    car->speed = math_VecLength(&car->velocity);
  if (car->speed > 300)
  {
    // Only the velocity is cut to 300. speed keeps the higher value, which car_CheckCrash compares
    // with 400, and the return leaves the spin unchanged for this step.
    car->velocity = Scale(car->velocity, 300.0f / car->speed);
    return;
  }
  Vec3 d = Scale(car->angularAcceleration, car->tickLength);
  if (car->contactForce != 0)
    d = Add(d, Scale(car->angularVelocity, -0.025f));
  car->angularVelocity = Add(car->angularVelocity, d);
  if (AllWheelsAbove(car, 0) || car->crashed)
  {
    // The loss grows with the square of the spin: a crashed car turning at 10 loses 5 percent per
    // step, an airborne one 0.1 percent.
    const float q = Length2(car->angularVelocity) * (car->crashed ? 0.0005f : 0.00001f);
    car->angularVelocity = Add(car->angularVelocity, Scale(car->angularVelocity, -q));
  }
  const float up = car->orientation.at(1, 1);
  // Stops the crawl of a braked or overturned car.
  if (car->speed < 3 && (car->brake > 0.5f || up < 0))
    car->velocity.x = car->velocity.z = 0;
  if (car->speed < 3 && up < -0.75f && math_VecLength(&car->angularVelocity) < 0.5f)
    car->angularVelocity = {};
}

void car_NormalizeScaled(CarState* car)
{
  for (int r = 0; r < 3; r++)
  {
    float* row = &car->orientation.m[3 * r];
    const float len = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
    // Rows come out slightly longer than 1, by 0.00025, in place of the exact length
    // car_IntegratePose otherwise restores.
    for (int c = 0; c < 3; c++)
      row[c] = row[c] / len * 1.00025f;
  }
}

void car_IntegratePose(CarState* car)
{
  // Taken before the move, so that car_SumForces can tell a falling car from a climbing one.
  car->previousPosition = car->position;
  math_MatTMulVec(&car->acceleration, &car->worldAcceleration, &car->orientation);
  math_MatTMulVec(&car->velocity, &car->worldVelocity, &car->orientation);
  car->position = Add(car->position, Scale(car->worldVelocity, car->tickLength));
  const Vec3 r = Scale(car->angularVelocity, car->tickLength);
  if (g_gameType == 4)
    car->rotationSum = Add(car->rotationSum, r);
  math_MatRotateEuler(&r, &car->orientation);
  // Rounding slowly changes the row lengths as small turns pile up, so they are restored once in
  // 1024 ticks.
  if ((car->tick & 0x3FF) == 0x3FF)
  {
    if (g_matrixScaleSwitch)
      car_NormalizeScaled(car);
    else
      for (int i = 0; i < 3; i++)
      {
        float* row = &car->orientation.m[3 * i];
        const float len = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
        for (int c = 0; c < 3; c++)
          row[c] /= len;
      }
  }
  // The world velocity is kept and expressed in the turned axes. Without this, turning the body
  // would also turn the direction of travel.
  math_MatMulVec(&car->worldVelocity, &car->velocity, &car->orientation);
  float excess = 0;
  // Finds the largest compression above 0.5 and lifts the car by that much along its own up axis;
  // 0.8 gives a lift of 0.3.
  for (float& c : car->compression)
    if (c - 0.5f > excess)
    {
      excess = c - 0.5f;
      c = 0.5f;
    }
  if (excess > 0)
  {
    Vec3 lift;
    const Vec3 up = {0, excess, 0};
    math_MatTMulVec(&up, &lift, &car->orientation);
    car->position = Add(car->position, lift);
  }
  const CarTypeParams& tp = *car->typeParams;
  for (int i = 0; i < 4; i++)
  {
    // Rebuilds the wheel and corner points from the finished pose; the next step's contact tests
    // start from them.
    const Vec3 o = {tp.wheelPosition[i].x, tp.wheelPosition[i].y + car->compression[i],
                    tp.wheelPosition[i].z};
    Vec3 w;
    math_MatTMulVec(&o, &w, &car->orientation);
    car->wheelPoint[i] = Add(w, car->position);
    math_MatTMulVec(&car->bodyCorner[i], &w, &car->orientation);
    car->cornerPoint[i] = Add(w, car->position);
  }
}

void car_CheckCrash(CarState* car)
{
  if (RaceStatus(car) != 0)
    return;
  int level = 0;
  uint16_t mask = 0;
  for (int i = 0; i < 4; i++)
  {
    const float c = car->compression[i];
    const int before = level;
    // The bump level is 1 above 0.6, 2 above 0.9 and 3 above 1.2, and the mask marks the wheels
    // that raised it. Compressions of 0.7, 0.95, 0.8 and 0 give level 2 and mask 3.
    if (c > 1.2f && level < 3)
      level = 3;
    else if (c > 0.9f && level < 2)
      level = 2;
    else if (c > 0.6f && level == 0)
      level = 1;
    if (level != before)
      mask = static_cast<uint16_t>(mask | 1u << i);
  }
  car->bumpWheels = mask;
  car->bumpLevel = static_cast<uint8_t>(level);

  const float threshold = car->crashForce;
  float f = math_VecLength(&car->forceSum);
  if (f > threshold)
  {
    const float t = 0.15f * threshold;
    int n = 0;
    float s = 0;
    for (const Vec3& w : car->wheelForce)
    {
      const float len = math_VecLength(&w);
      if (len > t)
      {
        n++;
        s += len;
      }
    }
    // A landing spread over three or four wheels is forgiven in part. With a threshold of 10000, a
    // total of 12000 and four wheels at 3000 each, 4800 comes off and the car survives.
    if (n == 4)
      f -= 0.4f * s;
    else if (n == 3)
      f -= 0.2f * s;
  }
  if (g_gameType != 6 &&
      (f > threshold || car->speed > 400 || car->angularVelocity.y > 10 ||
       car->angularVelocity.y < -10) &&
      !car->crashed && !(car->driverKind == CAR_DRIVER_HUMAN && g_humanNoCrash))
    car->crashed = 1;

  car->rolledOver = 0;
  int k = 0;
  for (const Vec3& c : car->cornerForce)
    if (c.y < -700)
      k = 1;
  const auto between = [&](int i) { return car->wheelHeight[i] > 3 && car->wheelHeight[i] < 5; };
  if (k)
  {
    // Diagonal wheels both hanging 3 to 5 above the ground strengthen the case for a roll; either
    // pair raises k.
    if (between(1) && between(2))
      k++;
    if (between(0) && between(3))
      k++;
  }
  const float up = car->orientation.at(1, 1);
  // Lying upside down and almost at rest.
  if (k > 0 && up < -0.1f && car->speed < 5)
  {
    Crash(car);
    return;
  }
  if (k >= 2 && car->speed < 40)
  {
    Crash(car);
    return;
  }
  // Tilted past about 45 degrees. A fast car is marked as rolled over without crashing, so it may
  // still recover.
  if (k >= 2 && up < 0.707f)
  {
    if (car->speed < 100)
      Crash(car);
    car->rolledOver = 1;
  }
}

void car_StepPhysics(CarState* car)
{
  car_ReadControls(car);
  // Zero clutch means engaged, so a crashed car's engine stays coupled to the wheels when in gear.
  if (car->crashed || RaceStatus(car) != 0)
    car->steerAngle = car->clutch = car->brake = car->throttle = 0;
  // Follows the controls, whose brake torque it adds to, and precedes the wheel forces, which
  // consume the total.
  car_UpdateEngine(car);
  car_UpdateWorldContact(car);
  car_ComputeWheelForces(car);
  car_SumForces(car);
  car_ApplySteerAssist(car);
  car_SumTorques(car);
  // Gravity over weight is one over mass, turning the force into an acceleration.
  car->acceleration = Scale(car->forceSum, g_gravity / car->weight);
  const float* inv = car->typeParams->invInertia;
  car->angularAcceleration = {car->torqueSum.x * inv[0], car->torqueSum.y * inv[1],
                              car->torqueSum.z * inv[2]};
  car_IntegrateVelocity(car);
  car_IntegratePose(car);
  car_CheckCrash(car);
  car->displayRpm = math_ToI16(0.9f * CAR_RPM_PER_RAD * car->engineSpeed);
  const int rpm = car->displayRpm < 0 ? -car->displayRpm : car->displayRpm;
  // A manual car with the throttle over half and the display below 600 rpm enters state 1. When
  // that ends any state other than 0 becomes 3, and nothing here returns it to 0.
  if (!car->automatic && car->throttle > 0.5f && rpm < 600)
  {
    if (car->launchState == 0)
      car->launchState = 1;
  }
  else if (car->launchState)
    car->launchState = 3;
  if (car->driverKind == CAR_DRIVER_HUMAN)
  {
    KeepExtremes(car->externalForce, &car->externalForceMax, &car->externalForceMin);
    for (const Vec3& c : car->cornerForce)
      KeepExtremes(c, &car->cornerForceMax, &car->cornerForceMin);
  }
  car->lastExternalForce = car->externalForce;
  // Cleared at the end, not the start, so that pushes other cars add between two steps are still
  // counted.
  car->externalForce = {};
  car->externalTorque = {};
}

void car_Setup(CarState* car)
{
  // Must come first: the pose step reads typeParams to place the wheels.
  car_SetupType(car);
  car->steerInput = car->clutchInput = car->brakeInput = 0;
  car->throttleInput = 1.0f;
  car->gearInput = 1;
  car_UpdateWorldContact(car);
  car_IntegratePose(car);
  car->displayRpm = math_ToI16(0.9f * CAR_RPM_PER_RAD * car->engineSpeed);
}

void car_StoreStepSnapshot(int slot)
{
  if (slot < 0 || slot >= CAR_SLOTS)
    return;
  CarState& car = g_cars[slot];
  car.tickSnapshot[0] = car.worldAcceleration;
  // carcoll_ResolveCorner takes relative speeds from this entry once it is latched, so they
  // include the time scale.
  car.tickSnapshot[1] = Scale(car.worldVelocity, car.stepTimeScale);
  car.tickSnapshot[2] = car.position;
}

void car_LatchDisplayState()
{
  for (CarState& car : g_cars)
  {
    // Cars with status 2 or more keep the last display state they had.
    if (!car.inUse || RaceStatus(&car) >= 2)
      continue;
    car.displayOrientation = car.orientation;
    // Uses the mean rim speed of the rear wheels, so it shows wheelspin and drops when they lock.
    car.speedometer = math_ToI16(
        2.7272727f * 0.5f *
        (car.wheels[2].radius * car.wheels[2].spin + car.wheels[3].radius * car.wheels[3].spin));
    for (int i = 0; i < 4; i++)
    {
      car.displayTravel[i] = car.travel[i];
      car.displayHeight[i] = car.wheelHeight[i];
    }
    for (int i = 0; i < 3; i++)
      car.displaySnapshot[i] = car.tickSnapshot[i];
  }
}

void car_ExtrapolateDisplay(float t)
{
  for (CarState& car : g_cars)
  {
    if (!car.inUse || RaceStatus(&car) >= 2)
      continue;
    // Time since the car's last step, scaled; a t before carTime gives a negative value and moves
    // the pose backwards.
    const float d = car.stepTimeScale * (t - car.carTime);
    // Starts from the simulated position each time, so repeated calls do not add up. Car contacts
    // read this same field.
    car.displaySnapshot[2] = Add(car.position, Scale(car.worldVelocity, d));
    car.displayOrientation = car.orientation;
    const Vec3 r = Scale(car.angularVelocity, d);
    math_MatRotateEuler(&r, &car.displayOrientation);
  }
}

namespace
{
void Mix(uint32_t* h, const void* bytes, size_t n)
{
  const auto* p = static_cast<const uint8_t*>(bytes);
  // The FNV-1a hash: each byte is mixed in before the multiplication, so the order of bytes and
  // fields matters.
  for (size_t i = 0; i < n; i++)
    *h = (*h ^ p[i]) * 16777619u;
}
template <typename T> void MixValue(uint32_t* h, const T& v)
{
  uint8_t bytes[sizeof(T)];
  // Floats are hashed by their bits, so even 0 and -0 give different results. A type with padding
  // would bring in unset bytes.
  std::memcpy(bytes, &v, sizeof(T));
  Mix(h, bytes, sizeof(T));
}
} // namespace

uint32_t car_StateHash()
{
  uint32_t h = 2166136261u;
  for (const CarState& car : g_cars)
  {
    // Skips unused slots, whose leftover contents would otherwise change the result.
    if (!car.inUse)
      continue;
    MixValue(&h, car.slot);
    MixValue(&h, car.tick);
    MixValue(&h, car.position);
    MixValue(&h, car.orientation);
    MixValue(&h, car.velocity);
    MixValue(&h, car.angularVelocity);
    MixValue(&h, car.engineSpeed);
    for (const CarWheel& w : car.wheels)
    {
      MixValue(&h, w.spin);
      MixValue(&h, w.deflection);
    }
    MixValue(&h, car.travel);
    MixValue(&h, car.steerAngle);
    MixValue(&h, car.throttle);
    MixValue(&h, car.brake);
    MixValue(&h, car.clutch);
    MixValue(&h, car.gear);
    MixValue(&h, car.crashed);
    MixValue(&h, car.rolledOver);
    MixValue(&h, car.launchState);
    MixValue(&h, car.effectFlags);
  }
  return h;
}
