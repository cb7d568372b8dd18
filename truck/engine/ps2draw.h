// ps2draw.h -- the mesh draw batches and the vector-unit draw path: lighting contexts, opaque
// requests in one bin per texture (staged in the scratchpad halves, committed 8 KB at a time),
// translucent requests deferred, and the 29-quadword upload that calls a packet from the frame's
// chain; the fog distance each upload carries.
#pragma once

#include <cstdint>

#include "port/texture.h"

struct TmuTexture;
struct TextureEntry;

constexpr uint32_t PS2DRAW_CONTEXTS = 600;
constexpr uint32_t PS2DRAW_BINS = 800;
constexpr uint32_t PS2DRAW_COMMITTED = 9000;
constexpr uint32_t PS2DRAW_STAGING = 512;
constexpr uint32_t PS2DRAW_DEFERRED = 1000;
constexpr uint32_t PS2DRAW_UPLOAD_QWC = 29;
// Bit 28 of a stored packet word: added for a negative mode, ignored by drawing.
constexpr uint32_t PS2DRAW_NEGATIVE_BIT = 0x10000000;

struct DrawContext
{
  float model[4][4];
  float lightDir[3][4];
  float lightColour[3][4];
  float ambient[4];
  uint32_t pointCount[4];
  float pointPos[4][4];
  float pointColour[4][4];
  float pointFalloff[4][4];
};
static_assert(sizeof(DrawContext) == 384);

struct BatchEntry
{
  uint32_t texture; // TmuTexture address
  uint32_t word;
  uint32_t context; // DrawContext address
  uint32_t next;    // committed address of the bin's next entry, 0 ends it
};
static_assert(sizeof(BatchEntry) == 16);

// What a context takes from the mesh renderer: its dynamic lights (view-space position, scaled
// colour, the falloff values), the special light and the racer lamp in force (-1 none).
struct Ps2Light
{
  float pos[3];
  float colour[3]; // colour times intensity
  float falloff[3];
};
struct Ps2Lighting
{
  uint32_t count;
  Ps2Light lights[8];
  int specialActive;
  float specialDir[3];
  float specialColour;
  int lampRecord; // index into the lamp table, -1 when no lamp is in force
  uint8_t lampState[12];
};
extern Ps2Lighting ps2draw_Lighting;
// Red, green and blue scales of every lit context's colours at draw time (the weather's storm
// light: the packets hold their colours as built); 1 leaves them as they are.
extern float ps2draw_WorldLight[3];

// Fog transition state shared with the frame start.
struct Ps2Fog
{
  float nearD, farD;
  float offRamp, onRamp; // -1.0 idle
  float k;               // the sector renderer's ramp value
  int on;                // fog_Enable's state
  int pending, previous, secondPrevious;
};
extern Ps2Fog ps2draw_Fog;

// The white texture and its port entry, made by main.
extern TmuTexture* ps2draw_WhiteTexture;
extern TextureEntry* ps2draw_WhiteEntry;

void ps2draw_NewContext();
DrawContext* ps2draw_CurrentContext();
DrawContext* ps2draw_UnlitContext();
int ps2draw_SubmitPart(const void* part, const void* material);
void ps2draw_BatchAdd(DrawContext* context, TmuTexture* texture, uint32_t word, int mode);
void ps2draw_DeferAdd(DrawContext* context, TmuTexture* texture, uint32_t word, int mode);
void ps2draw_SwapBatch();
void ps2draw_FlushBins();
void ps2draw_FlushDeferred();
void ps2draw_ResetBatches();
void ps2draw_ResetDeferred();
void ps2draw_EndScene();
// The swap, bins and deferred list in their order: what every drawer ends with.
void ps2draw_Flush();
void ps2draw_DrawPacket(uint32_t word, const DrawContext* context);
void ps2draw_DrawPacketLate(uint32_t word, const DrawContext* context);
// The fog distance of the next upload (steps the ramps when fog has just come on).
float ps2draw_FogDistance();
// The packet's address in main memory from a packet word.
uint32_t ps2draw_PacketAddress(uint32_t word);

// What tests read: the staging half in use and its count, the committed count, contexts made.
int ps2draw_StagingHalf();
uint32_t ps2draw_StagingCount();
uint32_t ps2draw_CommittedCount();
uint32_t ps2draw_ContextCount();
uint32_t ps2draw_DeferredCount();
