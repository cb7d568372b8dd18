// flame.h -- the FLAME module: flame meshes (a truck's exhaust flames) whose vertices flicker at
// random, stretch along the flame's axis (its -z) and fade toward the tip, drawn through the
// callback strip draw with the module's translucent render state.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"
#include "truck/engine/xlucent.h"

using console::ee::Ptr32;

struct Mesh;

// One animated vertex: its position in the mesh, where it is in its flicker (0..1) and how
// fast it moves, how far it may stretch, its stretch now, and its texture angle and step
// (65536 a turn).
struct FlameVertex
{
  uint16_t index, pad;
  float phase, speed, amplitude, d;
  uint16_t angle, angleStep;
};
static_assert(sizeof(FlameVertex) == 24);

struct FlameRecord
{
  uint32_t flags[2]; // non-zero: the mesh's own vertex colours
  float size, stretch, rate, widthGain;
  uint32_t drawParam;
  Ptr32<Mesh> base, animated; // the animated one shares all but its positions
  uint16_t count, pad;
  Ptr32<FlameVertex> vertices;
};

struct FlameModule
{
  int enabled;
  Ptr32<FlameRecord> current; // the flame being drawn
  RenderState state;
  int16_t handle; // the registered state's index, -1 when none
};
extern FlameModule flame_State;

// Module table entry "FLAME": no current flame or state, enabled; 1.
int flame_ModuleInit();
// Reset list: no current flame; the render state filled and registered again.
void flame_ModuleReset();
// A flame over a prepared mesh from the object heap (its animated copy of the positions and a
// vertex record for each; null when the heap is short or the mesh is not prepared): the
// vertices nearer the tip (-z) stretch further, their phases spread by the fast generator.
FlameRecord* flame_Create(Mesh* base, float size, float stretch, float rate, float widthGain);
void flame_Animate(FlameRecord* flame);
// Nothing while the module is off.
void flame_Draw(FlameRecord* flame);
// Once a frame for each flame shown: animate, then draw.
void flame_DrawFlames(FlameRecord* flame);
