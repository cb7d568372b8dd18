// cartype.cpp -- the car types' tables and the car set-up.
#include "car/sim/cartype.h"

#include <cmath>
#include <cstdio>

#include "car/core/flow.h"
#include "car/core/race.h"
#include "car/sim/carcontact.h"

// Builds a car's working state from a few choice bytes. car_SetupType clears the motion, then
// car_LoadTypeParams turns the choices into mass, grip, tyre and brake figures through the
// constant tables, and car_PlacePose puts the body, wheels and corners into the world. The choice
// bytes, slot, driver kind, pose and grid offset have to be filled in before that. Fixed tables
// are shared through pointers or copied into the CarState, while g_carChoiceTables can be changed
// at run time and put back by car_ResetChoiceTables.
CarState g_cars[CAR_SLOTS];
int8_t g_extraWeight = 0;
int8_t g_matrixScaleSwitch = 0;

// Front and rear differ only in cornering stiffness and friction. At equal load the rear slipLimit
// is (2.8 / 32000) / (2.6 / 16000) = 0.54 of the front's.
const CarWheelParams g_carWheelFront = {1.0f, 4080, 200, 16000, 2.6f, 0.1f};
const CarWheelParams g_carWheelRear = {1.0f, 4080, 200, 32000, 2.8f, 0.1f};

namespace
{
// Six records that differ only in the wheel offsets; wheels 1 and 3 mirror 0 and 2 in x.
constexpr CarTypeParams Record(float fx, float fz, float rx, float rz)
{
  // The second triple holds the reciprocals of the first, 1 / 1527 = 0.000654879, so the two have
  // to be changed together.
  return {{1527, 1636, 1000},
          {0.000654879f, 0.000611247f, 0.001f},
          {-3600, -3600, -4200, -4200},
          -1000,
          -1000,
          {-880, -880, -1100, -1100},
          {-480, -480, -550, -550},
          16,
          4,
          0.0135f,
          75,
          {&g_carWheelFront, &g_carWheelFront, &g_carWheelRear, &g_carWheelRear},
          {{fx, -0.8f, fz}, {-fx, -0.8f, fz}, {rx, -0.75f, rz}, {-rx, -0.75f, rz}},
          2.5f,
          3.3f,
          1000,
          662.352f,
          429.351f};
}

// The z offsets set both the wheelbase and the weight split. A has 3.925 + 3.925 = 7.85 ft shared
// evenly; B keeps 7.85 but moves both axles forward, so the rear wheels carry more, and C does the
// reverse.
const CarTypeParams RECORD_A = Record(2.75f, 3.925f, 2.75f, -3.925f);
const CarTypeParams RECORD_B = Record(2.75f, 4.425f, 2.75f, -3.425f);
const CarTypeParams RECORD_C = Record(2.75f, 3.425f, 2.75f, -4.425f);
const CarTypeParams RECORD_D = Record(2.5f, 3.0f, 2.5f, -3.925f);
const CarTypeParams RECORD_E = Record(3.25f, 4.75f, 3.25f, -4.425f);
const CarTypeParams RECORD_F = Record(3.0f, 5.5f, 3.75f, -5.6f);

const char* const CHOICE_NAMES[6] = {"car type", "gearbox", "handling", "engine", "grip", "weight"};

// Orientation rows of length 1.00025 under the button-sequence switch.
void ScaleRows(Matrix33* m)
{
  // Each row is divided by its own length first, so repeated calls do not accumulate the scale. A
  // zero row is left alone, since dividing by its length would fill it with NaN.
  for (int r = 0; r < 3; r++)
  {
    float* row = &m->m[3 * r];
    const float len = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
    if (len == 0)
      continue;
    for (int c = 0; c < 3; c++)
      row[c] = row[c] / len * 1.00025f;
  }
}

// The bytes index tables and later come from profiles and ghosts on the card: one out of its
// range would read past a table, so it becomes 0 and says so.
void CheckChoices(CarState* car)
{
  // The order has to match CHOICE_NAMES and CAR_CHOICE_LIMIT, which are read with the same index.
  // The bytes are unsigned, so only the upper bound needs a test. The correction is written into
  // the car, so later readers see it too; for weight, 0 is the lightest step and not the neutral
  // one, which is 2.
  uint8_t* bytes[6] = {&car->carType,    &car->gearboxChoice, &car->tuneChoice,
                       &car->driveLevel, &car->gripChoice,    &car->weightChoice};
  for (int i = 0; i < 6; i++)
  {
    if (*bytes[i] < CAR_CHOICE_LIMIT[i])
      continue;
    std::printf(">>> car %d: %s byte %d out of range, 0 taken\n", car->slot, CHOICE_NAMES[i],
                *bytes[i]);
    *bytes[i] = 0;
  }
}
} // namespace

// Indexed by carType, as are the per-type tables below; a new type needs an entry in each of them.
const CarTypeParams* const g_carTypeParams[CAR_TYPES] = {
    &RECORD_A, &RECORD_A, &RECORD_A, &RECORD_A, &RECORD_A, &RECORD_B, &RECORD_A,
    &RECORD_A, &RECORD_D, &RECORD_E, &RECORD_F, &RECORD_C, &RECORD_A};

const float g_carMassBase[CAR_TYPES] = {102.48446f, 102.48446f, 102.48446f, 102.48446f, 102.48446f,
                                        102.48446f, 102.48446f, 102.48446f, 102.48446f, 102.48446f,
                                        102.48446f, 102.48446f, 102.48446f};
const float g_carYawInertiaBase[CAR_TYPES] = {2200, 2200, 2200, 2200, 2200, 2200, 2200,
                                              2200, 2200, 2200, 2200, 2200, 2200};
const float g_carCrashForceBase[CAR_TYPES] = {390000, 390000, 390000, 390000, 390000,
                                              390000, 390000, 390000, 390000, 390000,
                                              390000, 390000, 390000};
const float g_carBrakeFactor[CAR_TYPES] = {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f,
                                           0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f};
// Bit 0 becomes loadSplitDrive and bit 1 rearDriveSharing, so 3 turns both on.
const uint8_t g_carDriveFlags[CAR_TYPES] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
const uint8_t g_carTypeClass[CAR_TYPES] = {2, 2, 2, 2, 2, 1, 2, 2, 2, 1, 0, 2, 2};
// Per type: reach ahead of the centre of mass, reach behind it, half width, and height of the
// corners above it.
const float g_carBodyBox[CAR_TYPES][4] = {
    {6.75f, 5.25f, 3.0f, 3.5f}, {6.75f, 5.75f, 3.0f, 3.5f}, {6.25f, 5.75f, 3.0f, 3.5f},
    {6.25f, 6.0f, 3.0f, 3.5f},  {6.0f, 6.75f, 3.0f, 3.5f},  {6.75f, 6.75f, 3.0f, 3.5f},
    {5.75f, 6.0f, 3.0f, 3.5f},  {5.75f, 5.75f, 3.0f, 3.5f}, {4.5f, 5.75f, 3.0f, 3.5f},
    {7.0f, 7.0f, 3.25f, 3.5f},  {7.25f, 9.75f, 3.5f, 3.5f}, {5.5f, 6.75f, 3.0f, 3.5f},
    {6.0f, 5.75f, 3.0f, 3.5f}};

// car_LoadTypeParams subtracts 0.4 from the step, so choice 2 leaves the base figures unchanged,
// choice 0 gives -0.4 and choice 5 gives +0.6.
const float g_carWeightSteps[6] = {0, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
// The three rows differ only in gearRatioScale (1.1, 1.075, 1.05) and slipYawDamping (1, 0.5, 0).
// The values are positional, so they follow the field order of CarHandlingRow.
const CarHandlingRow g_carHandlingRows[3] = {{0, 1, 1, 1.1f, 1, 1, 1, 0, 1.8f, 1.0f, 1},
                                             {0, 1, 1, 1.075f, 1, 1, 1, 0, 1.8f, 0.5f, 1},
                                             {0, 1, 1, 1.05f, 1, 1, 1, 0, 1.8f, 0.0f, 1}};
const float g_carSteerAssistTable[5][3] = {{0.2f, 0.2f, 0.2f},
                                           {0.2f, 0.2f, 0.2f},
                                           {0.2f, 0.2f, 0.2f},
                                           {0.2f, 0.2f, 0.2f},
                                           {0.2f, 0.2f, 0.2f}};
// Choices 3 and 4 have the same factor as 0; what sets them apart is the offset from
// car_TuningOffset.
const float g_carGripTable[5] = {1.0f, 0.9f, 0.8f, 1.0f, 1.0f};
// Columns run from reverse through neutral to fourth, so a gear is looked up at gear + 1: second
// gear is column 3, 1.78. Rows come in equal pairs because the low bit of gearboxChoice only
// selects manual.
const float g_carGearRatios[8][6] = {
    {-3.1f, 0, 3.1f, 1.78f, 1.29f, 1.0f},  {-3.1f, 0, 3.1f, 1.78f, 1.29f, 1.0f},
    {-3.1f, 0, 3.1f, 1.78f, 1.30f, 1.02f}, {-3.1f, 0, 3.1f, 1.78f, 1.30f, 1.02f},
    {-3.1f, 0, 3.1f, 1.78f, 1.25f, 0.98f}, {-3.1f, 0, 3.1f, 1.78f, 1.25f, 0.98f},
    {-3.1f, 0, 3.1f, 1.78f, 1.40f, 1.10f}, {-3.1f, 0, 3.1f, 1.78f, 1.40f, 1.10f}};
const float g_carEngineScale[9][3] = {
    {2.2f, 2.3f, 2.4f},    {2.2f, 2.3f, 2.4f},    {2.2f, 2.3f, 2.4f},
    {2.23f, 2.33f, 2.43f}, {2.26f, 2.36f, 2.46f}, {2.3f, 2.4f, 2.5f},
    {2.33f, 2.43f, 2.53f}, {2.36f, 2.46f, 2.56f}, {2.4f, 2.5f, 2.6f}};
// Within a column the value never falls from one row to the next. Negative entries are engine
// drag, and the last column is -80 in every row.
const int16_t g_carTorqueCurve[10][12] = {
    {30, -20, -26, -32, -40, -51, -64, -80, -80, -80, -80, -80},
    {40, 10, -20, -26, -32, -40, -51, -64, -80, -80, -80, -80},
    {50, 34, 35, 33, 25, -32, -40, -51, -64, -80, -80, -80},
    {70, 65, 65, 70, 65, 46, 14, -27, -34, -52, -80, -80},
    {90, 92, 96, 107, 104, 83, 45, -6, -29, -50, -63, -80},
    {110, 120, 127, 143, 143, 120, 76, 14, -23, -48, -62, -80},
    {140, 150, 160, 180, 182, 158, 107, 36, -17, -46, -61, -80},
    {170, 190, 200, 216, 221, 195, 138, 57, -11, -44, -61, -80},
    {200, 220, 230, 253, 260, 232, 169, 78, -5, -42, -60, -80},
    {230, 250, 270, 290, 300, 270, 200, 100, 0, -40, -60, -80}};

namespace
{
CarChoiceTables DefaultChoices()
{
  // Value initialisation leaves slotSelect at 0, so car_SlotSelect picks the first air-control
  // entry for every car. Weight 2 is the step that adds nothing, and a factor of 1 changes
  // nothing.
  CarChoiceTables t{};
  for (auto& row : t.weight)
    for (uint8_t& w : row)
      w = 2;
  for (auto& table : t.factor)
    for (auto& row : table)
      for (float& f : row)
        f = 1.0f;
  return t;
}
} // namespace

CarChoiceTables g_carChoiceTables = DefaultChoices();

void car_ResetChoiceTables()
{
  // A car that is already set up keeps the airControlGain it copied until car_LoadTypeParams runs
  // for it again.
  g_carChoiceTables = DefaultChoices();
}

const float g_carAirControlGain[3] = {30, 40, 50};
const float g_carAirDragScale[3] = {1.0f, 1.5f, 1.0f};
// Four entries where the two tables above have three, so index 3 is valid here but not there.
const float g_carAirGravityScale[4] = {1.0f, 0.8f, 0.5f, 0};

float car_TuningOffset(int gripChoice)
{
  switch (gripChoice)
  {
  case 1:
    return -0.25f;
  case 2:
    return -0.5f;
  case 3:
    return 0.5f;
  case 4:
    return 0.75f;
  default:
    return 0;
  }
}

int car_SlotSelect(const CarState* car)
{
  // The selection rows cover the computer and human slots 0-3; a human in slot 4 or 5 takes the
  // computer's.
  const int row =
      car->driverKind == CAR_DRIVER_HUMAN && car->slot >= 0 && car->slot < 4 ? car->slot + 1 : 0;
  // The type is bounded here as well, so the lookup does not depend on CheckChoices having run.
  const int v = g_carChoiceTables.slotSelect[row][car->carType < CAR_TYPES ? car->carType : 0];
  // The entry indexes the air-control tables of three.
  return v >= 0 && v < 3 ? v : 0;
}

void car_SetupType(CarState* car)
{
  car->wheelBrakeTorque[0] = car->wheelBrakeTorque[1] = 0;
  car->wheelBrakeTorque[2] = car->wheelBrakeTorque[3] = 50.0f;
  car->tickLength = 0.0025f;
  car->nextShiftTime = 0;
  car->bumpLevel = 0;
  car->forceSum = car->torqueSum = car->acceleration = car->angularAcceleration = {};
  car->velocity = car->angularVelocity = {};
  car->engineSpeed = 0;
  car->orientation = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  if (g_matrixScaleSwitch)
    car->orientation.m[0] = car->orientation.m[4] = car->orientation.m[8] = 1.00025f;
  // Has to come before car_PlacePose, which reads the typeParams and bodyCorner set here, and
  // after the velocity is cleared, because the wheel spin is derived from it.
  car_LoadTypeParams(car);
  car_PlacePose(car);
  carcoll_ResetCarState(car);
  car->crashed = 0;
  // The respawn state is reset only when the slot has a racer.
  if (RacerFlow* racer = race_Racer(car->slot))
    racer->respawnState = 0;
  car->contactForce = 0;
  car->launchState = 3;
}

void car_LoadTypeParams(CarState* car)
{
  // The lookups below index the tables directly with these bytes, so the range check has to come
  // first.
  CheckChoices(car);
  const int type = car->carType;
  const CarTypeParams* tp = g_carTypeParams[type];
  car->typeParams = tp;
  car->tuneParams = &g_carHandlingRows[car->tuneChoice];
  car->airControlGain = g_carAirControlGain[car_SlotSelect(car)];
  // Weight choice 0 gives w = -0.4, which makes the mass 102.484 - 12.422 = 90.062, the yaw
  // inertia 1800 and the crash force 350000. g_extraWeight adds to the mass alone.
  const float w = g_carWeightSteps[car->weightChoice] - 0.4f;
  car->mass =
      (31.0559f * w + g_carMassBase[type] + 31.0559f * g_extraWeight) * car->tuneParams->massScale;
  car->yawInertia = 1000.0f * w + g_carYawInertiaBase[type];
  car->crashForce = 100000.0f * w + g_carCrashForceBase[type];
  car->weight = car->mass * g_gravity;
  car->loadSplitDrive = g_carDriveFlags[type] & 1;
  // Keeps the bit in place, so the value is 0 or 2 and a comparison with 1 would fail.
  car->rearDriveSharing = g_carDriveFlags[type] & 2;
  car->torqueCurve = g_carTorqueCurve;
  car->rearLooseGripTune = car_TuningOffset(car->gripChoice);
  car->steerAssist = g_carSteerAssistTable[car->gripChoice][car->tuneChoice];
  // The table gives 0.2 throughout, so class 0 ends at 0.25, class 1 at 0.2 and class 2 at 0.15.
  if (g_carTypeClass[type] == 0)
    car->steerAssist += 0.05f;
  else if (g_carTypeClass[type] == 2)
    car->steerAssist -= 0.05f;
  car->rearGrip = g_carGripTable[car->gripChoice];
  car->wheelbase = tp->wheelPosition[0].z - tp->wheelPosition[2].z;

  const float* box = g_carBodyBox[type];
  const float a = box[0], b = box[1], c = box[2], d = box[3];
  // Same order as the wheels: front +x, front -x, rear +x, rear -x.
  car->bodyCorner[0] = {c, d, a};
  car->bodyCorner[1] = {-c, d, a};
  car->bodyCorner[2] = {c, d, -b};
  car->bodyCorner[3] = {-c, d, -b};
  // The longer end is used so that a sphere about the centre of mass encloses all four corners.
  // Type 10 takes 9.75 over 7.25 and gets sqrt(3.5^2 + 9.75^2 + 3.5^2) = 10.93.
  const float reach = a >= b ? a : b;
  car->boundingRadius = std::sqrt(c * c + reach * reach + d * d);

  for (int i = 0; i < 4; i++)
  {
    CarWheel& wh = car->wheels[i];
    const CarWheelParams& p = *tp->wheelParams[i];
    wh.radius = p.radius;
    wh.carcassStiffness = p.carcassStiffness;
    wh.carcassDamping = p.carcassDamping;
    wh.corneringStiffness = p.corneringStiffness;
    wh.friction = p.friction;
    wh.invSpinInertia = p.invSpinInertia;
    // By the lever rule an axle's load is proportional to the distance of the other axle from the
    // centre of mass, hence the crossed indices. For type 5 a front wheel gets 0.5 * 3.425 / 7.85
    // = 0.218 of the weight and a rear one 0.282.
    const float arm = i >= 2 ? tp->wheelPosition[i - 2].z : -tp->wheelPosition[i + 2].z;
    wh.staticLoad = 0.5f * car->weight * arm / car->wheelbase;
    const float mu = wh.friction, load = wh.staticLoad, cs = wh.corneringStiffness;
    // These belong together: at a slip s of slipLimit, k s - cubicA s^2 + cubicB s^3 is 3 mu - 3
    // mu + mu = mu with zero slope, so the curve meets the friction limit smoothly. cubicA2 and
    // cubicB3 are the coefficients of its derivative. A change of load, friction or stiffness
    // means recomputing them all.
    wh.slipLimit = 3.0f * mu * load / cs;
    wh.loadStiffness = cs / load;
    wh.cubicA = wh.loadStiffness * wh.loadStiffness / (3.0f * mu);
    wh.cubicB = wh.loadStiffness * wh.loadStiffness * wh.loadStiffness / (27.0f * mu * mu);
    wh.cubicA2 = 2.0f * wh.cubicA;
    wh.cubicB3 = 3.0f * wh.cubicB;
    wh.frictionScale = 4.16f / mu;
    wh.frictionScale2 = 0.29411766f * wh.frictionScale * wh.frictionScale;
    wh.frictionScale3 = 0.021598272f * wh.frictionScale * wh.frictionScale * wh.frictionScale;
    wh.relaxConstant = 18181.818f;
    wh.deflection = 0;
    // Rolling without slip at the current forward speed; after car_SetupType has cleared the
    // velocity this is 0.
    wh.spin = car->velocity.z / wh.radius;
    car->travel[i] = 0;
    car->wheelVelocity[i] = {};
    // With the factor at 0.3 this is 0.78 of the car's weight for a front wheel and 0.84 for a
    // rear one.
    car->brakeCapacity[i] = car->weight * mu * g_carBrakeFactor[type];
  }
  // Two equal wheels on one axle double the inertia and so halve the inverse, 0.1 to 0.05. Wheel 2
  // stands for both, which holds while the rear wheels share their parameters.
  car->rearAxleInvInertia = car->wheels[2].invSpinInertia / 2.0f;
  // Half a turn and a full turn of the steering wheel, 540 degrees, over the ratio of 16 give
  // 33.75 degrees, or 0.589 rad.
  car->maxSteerAngle = 0.017453292f * (540.0f / tp->steeringRatio);
  car->gravityForce = {0, -car->weight, 0};
  car->gearInput = 0;
  car->requestedGear = 0;
  car->airControl = 0;
  car->tickRate = 0;
  car->resistanceForce = car->gravityBody = car->externalTorque = {};
  for (Vec3& f : car->wheelForce)
    f = {};
  car->brake = car->engineTorque = car->driveTorque = car->drivelineInvInertia = 0;
  car->rearWheelSpeed = car->clutchTorque = car->wheelEngineSpeed = 0;
  car->gearRatio = car->totalRatio = 0;
}

void car_PlacePose(CarState* car)
{
  car->orientation = car->poseOrientation;
  if (g_matrixScaleSwitch)
    ScaleRows(&car->orientation);
  // The display gets the unscaled pose, even when the switch has lengthened the rows of the
  // simulated one.
  car->displayOrientation = car->poseOrientation;
  Vec3 offset;
  // The orientation's rows are the car's axes in world terms, so the transpose takes a vector from
  // car axes to world axes. The result goes into the second argument.
  math_MatTMulVec(&car->gridOffset, &offset, &car->orientation);
  car->position = {car->posePosition.x + offset.x, car->posePosition.y + offset.y,
                   car->posePosition.z + offset.z};
  // Element 2 of each snapshot is the position, so the displays do not start from the car's former
  // place.
  car->displaySnapshot[2] = car->tickSnapshot[2] = car->position;
  for (int i = 0; i < 4; i++)
  {
    Vec3 v;
    math_MatTMulVec(&car->typeParams->wheelPosition[i], &v, &car->orientation);
    car->wheelPoint[i] = {v.x + car->position.x, v.y + car->position.y, v.z + car->position.z};
    car->travel[i] = 0;
    car->compression[i] = 0;
    // Wheels start as off the ground with no travel; contact is left for the simulation to find.
    car->wheelContactType[i] = CAR_OFF_GROUND;
    car->wheelContact[i] = CAR_OFF_GROUND;
    car->surfaceTerm[i] = 0;
    car->surfaceMaterial[i] = 0;
    math_MatTMulVec(&car->bodyCorner[i], &v, &car->orientation);
    car->cornerPoint[i] = {v.x + car->position.x, v.y + car->position.y, v.z + car->position.z};
    // Makes the corners' movement since the previous step zero, where a stale point would look
    // like a jump from the old place.
    car->previousCornerPoint[i] = car->cornerPoint[i];
  }
}
