// carcontact.h -- a car against the track's collision polygons: its body box pushed out of
// walls with friction and restitution at the touching corner, the ground under each wheel, and
// the surface events of classes 3 (respawn with a sound), 4 (crash) and 7 (respawn).
#pragma once

#include <cstdint>

#include "car/sim/carstate.h"
#include "car/sim/colldata.h"

// The body test's pending contact.
struct CarContactRecord
{
  const CollPolygon* polygon; // null: empty
  Matrix33 frame;             // row y the contact normal
  int16_t corner;             // box point 0-7 whose motion decided it
  int16_t edge;               // box edge 0-7 that crossed the polygon
  float depth;
};

// Box point p stands for car corner CAR_BOX_CORNER[p]: the top runs round the box.
constexpr int CAR_BOX_CORNER[8] = {0, 1, 3, 2, 0, 1, 3, 2};

void coll_CarBodyContact(CarState* car);
void coll_CarBodyTestPolygon(CarState* car, const CollPolygon* polygon, CarContactRecord* record);
void coll_CarResolveContact(CarState* car, CarContactRecord* record);
void coll_WheelGroundContact(CarState* car, const Vec3* point, Vec3* local, int32_t* classOut,
                             Matrix33* frame, int wheel);
// Clears the car's contact accumulators and starts its wheels' cell caches at the root.
void carcoll_ResetCarState(CarState* car);

// Neighbours the events call: the coin modes' notice and the respawn request.
void hud_NotifyCoinMode(int8_t slot, int8_t other, int8_t event);
void car_RequestRespawn(int slot, int mode);
