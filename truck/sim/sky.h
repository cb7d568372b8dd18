// sky.h -- the SKY module: the sky behind a race, from the track's sky definition (up to 15 of
// them in the world's "D_SKYDEFS01", else a built-in table): a dome mesh centred on the eye and
// scaled past the world, lit by the definition's ambient and its three moving sky lights, and
// the sun as a small billboard on a daily arc.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/ee/memory.h"
#include "truck/engine/light.h"
#include "truck/engine/record.h"
#include "truck/engine/xlucent.h"

using console::ee::Ptr32;

struct Mesh;
struct TmuTexture;

// Angles are 16-bit, 65536 a turn.
struct SkyLight
{
  int16_t startElevation, startAngle, endElevation, endAngle;
  int16_t speed; // seconds from start to end
  int16_t motif, flags;
  int16_t power; // the light is used when not 0
  float colour[3];
  float intensity, radialAttenuation, radius;
  // Run time.
  float elevation, angle, rampRate;
  uint32_t ticks;
  float farPosition[3];
  float attenuation2;
  uint8_t spare[12];
};
static_assert(sizeof(SkyLight) == 84);

constexpr uint16_t SKY_FLARE = 0x1;
constexpr uint16_t SKY_SUN = 0x2;
constexpr uint16_t SKY_CLOUDS = 0x4;
constexpr uint16_t SKY_LOADED = 0x8;

struct SkyDefinition
{
  char name[30];
  char domeMesh[12];
  char cloudTexture[12];
  uint16_t flags; // SKY_*
  int16_t blockSizeLog2;
  float skyHeight, tileFactor, viewableDistance;
  int16_t scrollSpeed, scrollDirection;
  float alphaScale;
  float ambient[3];
  SkyLight lights[3];
  int16_t controlsWorldAmbient;
  int16_t sunStartAngle, sunStartElevation, sunEndAngle, sunEndElevation;
  float sunCycleTime;
  // Run time.
  float blockSize;
  Ptr32<Mesh> dome;
  Ptr32<TmuTexture> cloud;
  uint16_t blockMask;
  float sunRate;
  char trackSkyMap[32]; // a track's letter picks its definition's letter
};
static_assert(sizeof(SkyDefinition) == 412);
static_assert(offsetof(SkyDefinition, lights) == 92);

// One of the lens flare's pictures along the line from the sun through the screen's middle.
struct LensFlareElement
{
  char texture[12];
  float scale;  // of the sun's offset from the middle
  int16_t size; // pixels
  Ptr32<TmuTexture> object;
};
static_assert(sizeof(LensFlareElement) == 24);
constexpr int SKY_FLARE_ELEMENTS = 7;
extern LensFlareElement sky_Flare[SKY_FLARE_ELEMENTS];

// A cloud layer vertex: its view-space and screen place, colour and texture coordinates (the
// clipper's record), on the free list while unused.
struct CloudVertex
{
  ClipVertex v;
  int32_t next; // the free list's next, -1 at its end
  uint8_t spare[12];
};
static_assert(sizeof(CloudVertex) == 112);
struct CloudCell
{
  uint16_t vertex, stamp; // the stamp is the frame counter when the vertex is this frame's
};
constexpr int CLOUD_VERTICES = 2000;
constexpr int CLOUD_GRID = 389; // cells of 1/8 block a side

constexpr int SKY_DEFINITIONS = 15;
constexpr int SKY_KEYS = 55;

struct SkyModule
{
  SkyDefinition definitions[SKY_DEFINITIONS];
  SkyDefinition* current;
  int ready;
  int pending; // a definition index the next sky pass sets up, -1 none
  int enabled;
  uint16_t scroll;
  uint32_t frames;
  Ptr32<TmuTexture> sun;
  int flareOff;
  uint16_t sunAngle, sunElevation;
  float sunHalfSize, sunTimer;
  int ambientOverride;
  float overrideColour[4];
  float cloudDensity;
  float scale;        // the dome's uniform scale
  float tanHalfView;  // of the widened field of view
  float sunScreen[2]; // the translucent path's 512 x 400, y up; -1 when not on the screen
  float glare, glareStep, sunHalfSizeStep;
  Light lights[3];
  uint32_t savedColour[9];
  // The cloud layer's buffers (the level heap's, taken at the dome's load) and its grid.
  int cloudsReady;
  Ptr32<CloudCell> cloudGrid;
  Ptr32<CloudVertex> cloudVertices;
  Ptr32<uint16_t> cloudDrawn;
  int cloudFree, cloudDrawnCount;
  int gridWidth;
  float invTwoDistance2;             // 1 / (2 x viewable distance squared)
  uint32_t cloudQuads, cloudSkipped; // the last layer's quads drawn and skipped
};
extern SkyModule sky_State;

// Sky passes made, and those made during the packet-build pass.
struct SkyStats
{
  uint32_t passes, buildPasses;
};
extern SkyStats sky_Stats;

// The record reader's key table: SKY_KEYS entries and the empty one.
const RecordField* sky_KeyTable();
// The built-in definition every slot holds when the world's object cannot be read.
SkyDefinition sky_BuiltIn(int index);

// Module table entry "SKY": not ready, scale 1, the sun's half-size 3 and its resting angle and
// elevation, nothing pending; then ready; 1.
int sky_ModuleInit();
// Reset list: no sun, the definitions read again (the built-in table, with its message, when
// the object cannot be read), their loaded flags cleared and sun rates set; scale 1, no ambient
// override, clouds dense.
void sky_ModuleReset();
// 1 when the object's records were read into the table (at most 15; an empty track map becomes
// all 'A'); else the built-in table stands and the result is 0.
int sky_ReadDefinition(const char* name);
void* sky_NextDefinitionRecord(void* definition);
// The track's sky index from definition 0's map (outside 0-14: 0), its dome loaded, and the
// sun texture "T_FSUN1_A20" with the letter as its second character; with the sun, the lens
// flare's pictures (any missing one turns the flare off).
int sky_LoadSun(char trackLetter);
void sky_LoadDome(int index);
// Makes definition index current (its dome loaded first when not yet); the previous index or -1.
int sky_Setup(int index);
// The sky pass of the scene draw: the lights' and sun's time, the dome under them, the scroll.
void sky_ClearScreen();
// After the scene: the lens flare across the screen while the sun is on it and the display's
// depth probe finds it unhidden; a definition without the flare sets the world's colour W to 0.
void sky_Draw();
void sky_UpdateTime();
void sky_SetLights(int on);
void sky_DrawDome();
void sky_DrawSun();
// The cloud layer over the eye: blocks of the definition's block size over the view's extent,
// finer near the eye and the bright sky lights, their corners' vertices shared through the grid
// and taken from the 2000-record pool; a quad whose corner has no cell or no record is skipped.
void sky_DrawCloudLayer();
// Quads a block side is cut into, as a power of two (0-3).
int sky_GetCloudSubdivision(float x, float z);
// A cloud vertex's colour and alpha (0-255) at a place on the layer.
void sky_GetCloudVertexColor(float x, float z, float* rgba);
void sky_SetAmbientOverride(int on, float a, float b, float c, float d);
void sky_SetCloudDensity(float density);
