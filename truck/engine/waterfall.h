// waterfall.h -- waterfalls: sheets of falling water built every frame from a ballistic model
// (columns across the fall, rows down it, edges spreading, two scrolling texture layers,
// whiter towards the foot) into two alternating row buffers, and puffs of mist along the foot
// of each waterfall drawn this frame, through the screen-area budget.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"
#include "engine/xform.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/tws.h"

using console::ee::Ptr32;

struct TmuTexture;

constexpr int WATERFALL_SLOTS = 15;
constexpr int WATERFALL_MAX_COLUMNS = 20;
constexpr int WATERFALL_ROW_VERTICES = WATERFALL_MAX_COLUMNS + 1;
// More rows than this is a fall no sheet of ours is built for (a height beyond any track).
constexpr int WATERFALL_MAX_ROWS = 400;
constexpr int WATERFALL_MIST_QUEUE = 16;
constexpr int WATERFALL_MAX_PUFFS = 100;
// The screen area (the immediate path's 512 x 400) the mist may cover in a frame.
constexpr float WATERFALL_MIST_AREA = 512.0f * 400.0f;

constexpr uint32_t WATERFALL_HIDDEN = 0x1;
constexpr uint32_t WATERFALL_NO_MIST = 0x2;
constexpr uint32_t WATERFALL_SPREADS = 0x4;

// The track's 44-byte waterfall record: the lip point, the flow, the kind, width and height.
struct TrackWaterfall
{
  float start[3];
  float flow[3];
  uint32_t kind;
  float width;
  float height;
  uint32_t reserved[2];
};
static_assert(sizeof(TrackWaterfall) == 44);

enum WaterfallTexture
{
  WATERFALL_SHEET = 0,
  WATERFALL_LEFT = 1,
  WATERFALL_RIGHT = 2,
  WATERFALL_MIST = 3
};

struct Waterfall
{
  uint32_t drawnFrame;
  Xform frame; // x across the fall, y up, -z along the flow; the lip as translation
  TwsRecord membership;
  MeshBounds clip;
  float speedY, speedZ;
  float fallTime;
  uint8_t inUse;
  uint8_t columns;
  uint16_t rows;
  float columnSpacing;
  float rowTime;
  float scroll1, scroll2;
  float inverseHeight;
  float sectorFraction;
  float bottomZ;
  Ptr32<TmuTexture> textures[4];
  float start[3];
  float flow[3];
  float width, height;
  uint32_t kind;
  float bottomColour[2][4]; // blue, green, red, alpha (0-255): left, right
  float bottomPos[2][3];
};

// The slots from the console's heap, all free; the transforms, the random table, the fade 0.
int water_ModuleInit();

// The four texture words each new waterfall copies (sheet, left edge, right edge, mist).
void waterfall_SetTextures(TmuTexture* const* textures, int count);
// Null when width or height is not above 0 (or not finite), the flow has no horizontal part
// or every slot is taken.
Waterfall* waterfall_Add(const float start[3], const float flow[3], uint32_t kind, float width,
                         float height);
// False (nothing built) for a flow without a horizontal component.
bool waterfall_Create(Waterfall* w, const float start[3], const float flow[3], uint32_t kind,
                      float width, float height);
// Takes waterfall_Add for each of the track's records; the number made.
int waterfall_AddTrack(const TrackWaterfall* records, uint32_t count);
void waterfall_Remove(Waterfall* w);
void waterfall_RemoveAll();
// Once a frame, from the sector draw: the sheet when in view, the waterfall queued for mist.
void waterfall_DrawInSector(Waterfall* w);
void waterfall_DrawSheet(Waterfall* w);
void waterfall_ApplyLights(Waterfall* w);
void waterfall_DrawMistPass();
void waterfall_DrawMist(Waterfall* w);

// What tests and the probe read.
Waterfall* waterfall_Slot(int i);
int waterfall_MistQueued();
uint32_t waterfall_SheetTriangles(); // drawn since start-up, clipped pieces counted
uint32_t waterfall_MistTriangles();
// The mist's colour fraction along the foot for a puff at x (the sheet's frame).
float waterfall_MistFraction(const Waterfall* w, const float puff[3]);
