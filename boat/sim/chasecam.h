// chasecam.h -- the camera that follows one boat in a race: it keeps a point above and behind
// (or inside) the boat, lags behind its motion, looks down over a drop, swings behind a
// launched boat, shakes after collisions, sways, and stays above the water. One current state;
// the race flow saves a copy per player view and swaps it in before each view.
#pragma once

#include <cstdint>

#include "boat/engine/view.h"

struct BoatCamState;
struct PhysBoat;
struct Sector;
struct WorldOb;

constexpr int CHASECAM_RING = 30; // recent boat positions kept for the launch swing
constexpr int CHASECAM_SLOTS = 2; // saved states, one per split-screen view
constexpr uint32_t CHASECAM_FLAG_SWAY = 0x1;
constexpr uint32_t CHASECAM_FLAG_LAUNCHED = 0x2;

struct ChaseCamState
{
  Sector* sector; // the camera's sector, the view's sector for other modules
  PhysBoat* boat; // followed boat, null when none
  int32_t mode;   // 0 in the boat, 1 low, 2 high
  int32_t sway;
  int32_t keepAboveWater;
  View view;
  float follow[3];
  int32_t headingYaw;
  int32_t workPitch, workRoll;
  int32_t swayPitch, swayRoll;
  float offsetY, offsetZ, offsetPitch; // smoothed height, distance, base pitch
  float pos[3];
  int32_t yaw, pitch, roll;
  float heightOverDesired;
  float ring[CHASECAM_RING][2];
  int32_t ringOldest, ringNewest;
};

extern ChaseCamState chasecam_State;

int chasecam_Startup();
void chasecam_InitBoatState(BoatCamState* cam);
PhysBoat* chasecam_Follow(PhysBoat* boat);
PhysBoat* chasecam_Release();
PhysBoat* chasecam_GetBoat();
int chasecam_SetMode(int mode);
int chasecam_GetMode();
int chasecam_SetKeepAboveWater(int on);
void chasecam_Update();
void chasecam_UpdateBoatState(PhysBoat* boat);
void chasecam_SnapToBoat();
void chasecam_GetPosition(float* x, float* y, float* z);
void chasecam_GetViewDirection(float* out);
void chasecam_ApplyView();
int chasecam_ShowsBoat();
void chasecam_GetShake(float* x, float* y);
int chasecam_IsShakePending(const BoatCamState* cam);
void chasecam_PostShake(BoatCamState* cam, float x, float y);
void chasecam_SaveSlot(int n);
void chasecam_RestoreSlot(int n);
// Tripwire handlers of the sway zones (the engine's handler form; the argument is the sway
// style): In enters the zone on a forward crossing and leaves it on a reverse one, Out the
// other way round.
void chasecam_SwayTripwireIn(WorldOb* crosser, int argument, int forward);
void chasecam_SwayTripwireOut(WorldOb* crosser, int argument, int forward);

// The waterfall sound at the camera (defined with the waterfalls, waterfall_sound.cpp).
void waterfall_UpdateSound(float x, float y, float z);
void waterfall_StopSound();
