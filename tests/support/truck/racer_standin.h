// racer_standin.h -- the stand-ins for what racer creation calls in modules that land later
// (truck/sim/racer_calls.h): each call recorded (truck_log.h), with the few answers a test sets.
#pragma once

struct Mesh;

namespace truck_support
{
struct RacerStandins
{
  Mesh* mesh = nullptr;       // what truckanim_LoadTruckMesh puts in the object
  bool textures = false;      // truckanim_LoadTextures gives a handle
  bool windgen = true;        // weather_NewWindgen gives a source
  int windgenAnswer = 1;      // weather_SetWindgen's
  bool demo = false;          // race_IsDemo
  float wheelLayout[20] = {}; // what truckanim_MeasureWheels fills
};
// Set before the racers are made; reset with a fresh value.
RacerStandins& Racers();
} // namespace truck_support
