// slidetex.h -- sliding-texture meshes (class 10): the texture of every material of the mesh
// moves by a fixed step each frame. The offsets belong to the mesh, so the module keeps one
// entry per mesh and moves each mesh once a frame however many objects share it.
#pragma once

#include <cstdint>

#include "boat/engine/mesh3d.h"
#include "boat/engine/worldob.h"

constexpr int SLIDETEX_MAX_MESHES = 20;

struct SlideTexEntry
{
  uint16_t arg; // the slide code: 10 x axis + 5 x negative + speed
  Mesh3dObject* mesh;
};

struct SlideTexState
{
  uint32_t lastFrame;
  int count;
  SlideTexEntry entries[SLIDETEX_MAX_MESHES];
};
extern SlideTexState slidetex_State;

// (du, dv) in 1/256 of the texture of a slide code; false for a code outside the table.
bool slidetex_Step(uint32_t code, int* du, int* dv);
// The class-10 handler; always 0 (the object is added; without a table entry it does not slide).
int slidetex_Create(WorldOb* ob, int instance);
// Every sliding object's update callback: moves the whole table once per frame-counter value.
void slidetex_Update(WorldOb* ob);
// Empties the table; the first update after it always runs.
void slidetex_Reset();
// How the table moves a mesh's textures (the engine's scroll of every material by default).
extern void (*slidetex_Scroll)(Mesh3dObject* mesh, float du, float dv);
