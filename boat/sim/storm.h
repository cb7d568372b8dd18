// storm.h -- the lightning storm and the objects that follow the animated colour slots: three
// storm lights, the rumble after a flash, lightning arcs drawn from an object's mesh, swinging
// lanterns and light-synchronised glows.
#pragma once

#include <cstdint>

#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/worldob.h"

struct StormState
{
  Light lights[3];
  int32_t active;
  int32_t rumblePending;
  int32_t rumbleDelay;
  int32_t sinceRumble; // frames since the last rumble
};
extern StormState storm_State;

// The frames from a flash to its rumble, and the least gap between two rumbles.
constexpr int STORM_RUMBLE_DELAY = 11;
constexpr int STORM_RUMBLE_GAP = 31;
constexpr int STORM_RUMBLE_SOUND = 43;

// The red component of an animated colour slot (slots hold blue, green, red).
float storm_SlotRed(int slot);

// Tripwires 60 (argument 0) and 61 (argument 1); also the finale's switch (argument 0).
void storm_OnTripwire(WorldOb* crosser, int argument, int forward);
// Once per drawn view while the storm is on: the rumble, then the three lights added to the
// frame's lights.
void storm_Update();
// The tripwire reset: the lights set up for the current track and off, the storm off, the
// sparkle list emptied.
void storm_Reset();

struct ArcSegment
{
  int32_t selector;  // piece drawn first and followed by the next segment; -1 ends the bolt
  int32_t angles[4]; // piece 0's pair, then piece 1's
  int32_t visible[2];
};
struct ArcRecord
{
  float brightness;
  float top;
  int32_t step;
  int32_t slot;
  int32_t baseFlash;
  ArcSegment segments[3];
};

// Class 5, subtypes 41-44: 2 when the record cannot be had, else 0.
int arc_Create(WorldOb* ob, int instance);
void arc_Update(WorldOb* ob);
void arc_Draw(WorldOb* ob);

struct LanternRecord
{
  int32_t mode; // 0 flicker, 1 follows its slot
  int32_t slot;
  Mesh3dObject* glow;
  float brightness;
  float glowPos[3];
  float amplitude;
  int32_t instance;
  int32_t phase;
  int32_t shift;
  int32_t yaw;
};

// Class 5, subtypes 60-74; without a record the lantern stays plain. Always 0.
int lantern_Create(WorldOb* ob, int instance);
void lantern_Update(WorldOb* ob);
void lantern_Draw(WorldOb* ob);

struct SyncGlowRecord
{
  int32_t slot;
  int32_t instance;
  float brightness;
};

// Class 6, subtypes 20-23: 2 without a record or for another subtype, else 0.
int syncglow_Create(WorldOb* ob, int instance);
void syncglow_Update(WorldOb* ob);
void syncglow_Draw(WorldOb* ob);
