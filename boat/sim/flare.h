// flare.h -- the lens flare of a low sun: two source slots registered by sun markers, eight
// screen-space sprites along the line from the sun through the screen centre, and the glare
// that brightens the view as the sun nears the centre. Tripwires switch a source off and on.
#pragma once

#include <cstdint>

#include "boat/engine/mesh3d.h"
#include "boat/engine/worldob.h"

constexpr int FLARE_SOURCES = 2;
constexpr int FLARE_ELEMENTS = 8;
constexpr uint32_t FLARE_ENABLED = 0x1;
constexpr uint32_t FLARE_PRESENT = 0x2;

struct FlareSource
{
  float position[3];
  float intensity;
  uint32_t flags;
};

struct FlareElement
{
  Mesh3dObject* mesh;
  float size;
  float axis; // position on the line: 1 the sun, 0 the screen centre
  float intensity;
  float color[3]; // red, green, blue
  uint32_t flags; // bit 0 turns with the sun's horizontal offset, bit 1 fades with it
};

struct FlareState
{
  int32_t initialised;
  float glare;
  int32_t sunX, sunY; // element 0, whole units from the screen centre
  FlareSource sources[FLARE_SOURCES];
  FlareElement elements[FLARE_ELEMENTS];
};
extern FlareState flare_State;

// The display back end's flag: the sun's neighbourhood was unoccluded in the frame presented
// last. The back end (or a harness standing in for it) sets it after each frame.
extern int32_t flare_Visible;
// Views that looked for a flare, and those that found a source on screen and drew it.
extern uint32_t flare_Looks, flare_Drawn;

// Registers a source at a position (the element meshes loaded on the first registration since
// the reset; nothing is registered when they do not all load).
void flare_AddSource(int slot, const float* position);
// Class 5, subtypes 30 and 31: the marker is made inactive and registers slot 0. Always 0.
int flare_OnObject(WorldOb* ob, int instance);
// Tripwires 95, 96: forward disables the slot, reverse enables it; 97, 98 the other way.
void flare_OnTripwireOff(WorldOb* crosser, int slot, int forward);
void flare_OnTripwireOn(WorldOb* crosser, int slot, int forward);
// Once per drawn view after the 3D scene: the sprites of the first visible source, the glare.
void flare_Draw();
// The glowing objects' glare overlay the HUD draws in every view: the flare above.
void glare_DrawOverlay();
float flare_GetGlare();
// The object-id reset's part: elements, sources and glare cleared.
void flare_Reset();

// The screen offset (sx, sy) of a world point from the screen centre under the current view;
// false for a point not in front of the camera.
bool flare_Project(const float* position, float* sx, float* sy);

// The visibility test of the display back end over a depth picture: 64 samples (every second
// pixel of the 16 x 16 block around the sun's stored position, kept 8 pixels inside the
// screen); true when at least 10 hold a depth below 2. depth(x, y) reads one 24-bit value.
bool flare_TestDepth(int width, int height, uint32_t (*depth)(void* context, int x, int y),
                     void* context);
