// cartype.h -- the six car records, the car types' parameter tables and the set-up that fills a
// record from its configuration bytes and places it at its pose.
#pragma once

#include <cstdint>

#include "car/sim/carstate.h"

extern CarState g_cars[CAR_SLOTS];

extern int8_t g_extraWeight;       // each unit adds 1000 lb to every car
extern int8_t g_matrixScaleSwitch; // orientation rows of length 1.00025
extern const CarTypeParams* const g_carTypeParams[CAR_TYPES];
extern const CarWheelParams g_carWheelFront, g_carWheelRear;

extern const float g_carMassBase[CAR_TYPES];
extern const float g_carYawInertiaBase[CAR_TYPES];
extern const float g_carCrashForceBase[CAR_TYPES];
extern const float g_carBrakeFactor[CAR_TYPES];
extern const uint8_t g_carDriveFlags[CAR_TYPES];
extern const uint8_t g_carTypeClass[CAR_TYPES];
extern const float g_carBodyBox[CAR_TYPES][4]; // front, rear, half width, height

extern const float g_carWeightSteps[6];
extern const CarHandlingRow g_carHandlingRows[3];
extern const float g_carSteerAssistTable[5][3];
extern const float g_carGripTable[5];
extern const float g_carGearRatios[8][6];
extern const float g_carEngineScale[9][3];
extern const int16_t g_carTorqueCurve[10][12];
extern const float g_carAirControlGain[3];
extern const float g_carAirDragScale[3];
extern const float g_carAirGravityScale[4];

// The car-choice tables, by row (0 the computer cars, slot + 1 the human or ghost car in slot
// 0-3) and car type: the handling, engine, grip and weight bytes, the air-control entry, the
// fifth tuning byte, a byte the car step does not read and two factors. The car selection fills
// the humans' rows, the ghost set-up a ghost's; the field build reads the tuning bytes.
constexpr int CAR_CHOICE_ROWS = 5;
struct CarChoiceTables
{
  uint8_t handling[CAR_CHOICE_ROWS][CAR_TYPES];
  uint8_t engine[CAR_CHOICE_ROWS][CAR_TYPES];
  uint8_t grip[CAR_CHOICE_ROWS][CAR_TYPES];
  uint8_t weight[CAR_CHOICE_ROWS][CAR_TYPES];
  int8_t slotSelect[CAR_CHOICE_ROWS][CAR_TYPES]; // 0-2
  uint8_t fifth[CAR_CHOICE_ROWS][CAR_TYPES];
  uint8_t seventh[CAR_CHOICE_ROWS][CAR_TYPES];
  float factor[2][CAR_CHOICE_ROWS][CAR_TYPES];
};
extern CarChoiceTables g_carChoiceTables;
// Every row back to the defaults: handling 0, engine 0, grip 0, weight 2, air control 0.
void car_ResetChoiceTables();

// The ranges of the configuration bytes: car type, gearbox, handling, engine, grip, weight.
constexpr uint8_t CAR_CHOICE_LIMIT[6] = {CAR_TYPES, 8, 3, 9, 5, 6};

void car_SetupType(CarState* car);
void car_LoadTypeParams(CarState* car);
void car_PlacePose(CarState* car);
// The entry of the air-control tables the car's slot and type choose.
int car_SlotSelect(const CarState* car);
// The tuning offset of a grip byte.
float car_TuningOffset(int gripChoice);
