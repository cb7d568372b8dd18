// carcoll.h -- cars against each other as boxes: the first corner of one car found inside
// another's box is resolved by a push along the line between their centres, or by impulses that
// may crash them, with the battle mode's ramming on the way; box-shaped track objects take the
// same impulses against a single car.
#pragma once

#include <cstdint>

#include "car/sim/carstate.h"

struct RacerFlow;

// The button-sequence switches: contacts off outside game type 1; every contact crashing (1) or
// every contact with a human car (2); a ram between two ram holders counting for both.
extern int8_t g_carContactOffSwitch;
extern int8_t g_carCrashSwitch;
extern int8_t g_ramBattleSwitch;
// Each car slot's team in battle.
extern int8_t g_slotTeam[CAR_SLOTS];

constexpr int8_t CAR_WEAPON_RAM = 5;
constexpr float CAR_RAM_COOLDOWN = 0.3333333f;

// A box-shaped track object as its shape test hands it over.
struct TrackObjectBox
{
  float xMin, xMax, zMax, zMin;
  float unused[2];
  float radius;
  float weight;
  Matrix33 orientation;
  Vec3 position;
  Vec3 velocity;
};

void carcoll_CheckCar(CarState* car);
// P's corner c (in Q's body axes) lies inside Q's box; d is A's centre less the other car's.
void carcoll_ResolveCorner(CarState* a, CarState* p, CarState* q, const Vec3* d, const Vec3* c);
void carcoll_Push(CarState* a, CarState* p, CarState* q, const Vec3* d);
// The car's corner c (in the object's axes) lies inside the object's box; d is the car's centre
// less the object's.
void carcoll_ResolveObjectBox(CarState* car, CarState* same, const TrackObjectBox* object,
                              const Vec3* d, const Vec3* c);

// The battle hooks of the contacts: one striker, or two striking each other.
void contact_OnCarTouch(RacerFlow* striker, RacerFlow* struck, int16_t damage);
void contact_OnCarHit(RacerFlow* a, RacerFlow* b, int16_t damageByA, int16_t damageByB);
