// skid.h -- trail strips: ribbons laid on the world behind a moving source, a chain of points
// (position, side and up directions, half-width) drawn as textured quads between consecutive
// points; filed per world sector, faded and widened by their style, nearly straight runs merged
// with view depth, the oldest closed strip recycled when a pool runs dry, and freed when not
// drawn for 11 frames. Pools on the level heap. Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"
#include "engine/list.h"

using console::ee::Ptr32;

struct GrVertex;
struct Sector;
struct TmuTexture;

// A trail's style (the fields read here, in order).
struct SkidStyle
{
  char name[24];
  char textureName[12];
  uint32_t flags; // SKIDSTYLE_*
  Ptr32<TmuTexture> texture;
  float tPerUnit; // texture t per unit of length
  float growRate; // per frame
  float producerValue;
  float fadeRate; // intensity lost per frame
  float floor;
  float cutoff;
};

constexpr uint32_t SKIDSTYLE_DEPTH_MODE_1 = 0x1; // else depth mode 2 while drawn
constexpr uint32_t SKIDSTYLE_UNLIT = 0x2;        // drawn white

struct SkidPoint;
using SkidPointCallback = void (*)(SkidPoint* point);

// 100 bytes.
struct SkidPoint
{
  Ptr32<SkidStyle> style;
  float intensity; // 0-1
  float position[3];
  float side[3]; // unit
  float up[3];   // unit
  float halfWidth;
  Ptr32<void> callback; // SkidPointCallback, or 0
  uint32_t datum;
  float segment; // length to the next point; 0 to be computed
  uint32_t time; // frame of the last fade or growth
  uint32_t dirty;
  float left[3];  // position - half-width x side
  float right[3]; // position + half-width x side
  ListLink link;
};
static_assert(sizeof(SkidPoint) == 100);

// 52 bytes.
struct SkidStrip
{
  ListLink link;       // in its sector's list, or the free list
  ListLink closedLink; // in the closed list
  Ptr32<Sector> sector;
  List points;
  uint32_t lastPointFrame;
  Ptr32<Ptr32<SkidStrip>> slot; // the producer's pointer to this strip; 0 once closed
  uint8_t kind;                 // the depth-bias level
  uint8_t pad;
  uint16_t flags; // SKIDSTRIP_*
  uint32_t lastUpdate;
};
static_assert(sizeof(SkidStrip) == 52);

constexpr uint16_t SKIDSTRIP_PERSISTENT = 0x1;
constexpr uint16_t SKIDSTRIP_ANIMATED = 0x2;

constexpr int SKID_MAX_POINTS = 64;

// Both pools from the level heap's high end; 0 (the system off) when it has no room.
int skid_Init(uint32_t strips, uint32_t points, float spacing);
void skid_Clear();
int skid_EngineInit();
SkidPoint* skid_NewPoint(SkidStyle* style, const float* position, const float* side,
                         const float* up, float intensity, float halfWidth);
// The strip now fed (a new one at a sector change, after 63 points or when the style starts to
// animate), or 0, the point then returned to the pool.
SkidStrip* skid_AddPoint(SkidStrip* strip, Ptr32<SkidStrip>* slot, Sector* sector, SkidPoint* point,
                         int kind);
// 1 when the strip goes on, 0 when it was freed.
int skid_EndStrip(SkidStrip* strip);
void skid_ReleaseSector(Sector* sector);
void skid_BeginDraw();
void skid_EndDraw();
void skid_DrawStrip(SkidStrip* strip);

// What tests and the probe read: the pools' free counts, the closed strips, the triangles sent
// since skid_BeginDraw and the last one's three vertices.
uint32_t skid_FreePoints();
uint32_t skid_FreeStrips();
uint32_t skid_ClosedStrips();
uint32_t skid_TrianglesDrawn();
const GrVertex* skid_LastTriangle();
