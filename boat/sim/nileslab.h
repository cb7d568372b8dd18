// nileslab.h -- the temple course's reacting scenery: the swinging slab that tints the scene,
// the circling light, the camera follower and the flicker of animated colour slots 17 and 18.
#pragma once

#include <cstdint>


struct WorldOb;

struct NileSlab
{
  float brightness;
  float timer;
  int32_t angle1, angle2;
  int32_t state; // 0 idle, 1 armed, 2 opening, 3 swinging
  int32_t steamOn;
  uint8_t step;
  float pause;
  float c1[3], c2[3];
  WorldOb* ob;
};

struct NileLight
{
  int32_t state; // 0 idle, 1 armed, 2 dimming, 3 brightening, 4 circling
  float level;
  int32_t step;
  float drawBrightness;
  float cA[3], cB[3];
  WorldOb* ob;
};

extern NileSlab* nile_Slab;
extern NileLight* nile_Light;
extern WorldOb* nile_Follower;
extern int32_t nile_Flicker;

int nile_CreateSlab(WorldOb* ob, int instance);
int nile_CreateLight(WorldOb* ob, int instance);
int nile_CreateFollower(WorldOb* ob, int instance);
void nile_UpdateSlab(WorldOb* ob);
void nile_UpdateLight(WorldOb* ob);
void nile_UpdateFollower(WorldOb* ob);
void nile_UpdateFlicker();
// Clears the slab, the light, the follower and the flicker (part of the class reset).
void nileslab_Reset();

// Tripwires 196, 197, 201/202 and 206.
void nile_OnSlabTripwire(WorldOb* crosser, int argument, int forward);
void nile_OnLightTripwire(WorldOb* crosser, int argument, int forward);
void nile_OnFollowerTripwire(WorldOb* crosser, int argument, int forward);
void nile_OnFlickerTripwire(WorldOb* crosser, int argument, int forward);
