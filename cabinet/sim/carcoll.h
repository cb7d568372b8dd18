// carcoll.h -- cars bumping into each other: a box test of each car's footprint corners
// against the other's, a spring-like push added to the car's collision force, and the damage
// it marks on the side that was hit.
#pragma once

#include <cstdint>

namespace sim
{
struct Car;

constexpr float COLL_MAX_SPEED = 300;

// Zeroes the collision force and its accumulators (at car set-up).
void car_clear_collision(Car& car);
// Called by the car's step after its ground search: one contact at most.
void car_collide(Car& car, Car* cars, int count);
// The damage word's 2-bit field of a side (0-4).
int damage_level(uint32_t damage, int side);
// A heavy knock on body corner `corner` (0-3): its field up by one, at most 2.
uint32_t corner_damage(uint32_t damage, int corner);
// After a step: each body corner whose contact force reached 31,623 lb (its square 1e9)
// while a wheel touches the road marks its corner once.
void impact_damage(Car& car);
} // namespace sim
