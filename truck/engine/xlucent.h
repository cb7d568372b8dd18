// xlucent.h -- the translucency bins: triangles queued during the scene as small records, sorted
// into 1,000 depth bins and drawn back to front afterwards; the 16 registered render states
// they may name; the side-plane clipper that draws or queues view-space triangles; and the
// translucent context the drawing code sets for it.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"
#include "truck/engine/glide.h"

using console::ee::Ptr32;

struct TmuTexture;
struct Material;

// The clipper's vertex: nine interpolated values, then the screen vertex the clipper fills.
struct ClipVertex
{
  float x, y, z;
  float s, t;
  float r, g, b, a; // 0-255
  GrVertex screen;
};
static_assert(sizeof(ClipVertex) == 96);

constexpr uint16_t XLUCENT_MODE_RAISED_BIAS = 0x40;
constexpr uint16_t XLUCENT_MODE_S_WRAPS = 0x4000;
constexpr uint16_t XLUCENT_MODE_T_WRAPS = 0x8000;
constexpr uint16_t XLUCENT_OWN_BIAS = 0x1;
constexpr uint16_t XLUCENT_NO_DEPTH_WRITE = 0x2;
constexpr uint16_t XLUCENT_NO_FOG = 0x8;

struct TranslucentRecord
{
  uint16_t mode;
  int16_t stateIndex;
  uint16_t flags;
  uint16_t depthBias;
  float s[3];
  float t[3];
  Ptr32<TranslucentRecord> next;
  Ptr32<GrVertex> vertex[3];
  Ptr32<Material> colorSource;
  Ptr32<TmuTexture> texture;
};
static_assert(sizeof(TranslucentRecord) == 56);

// 84 bytes: mode words, alpha combine, alpha test, colour combine, constant colour, clamps and
// texture; only the constant colour and the texture are read here.
struct RenderState
{
  uint32_t blendSrc, blendDst;
  uint32_t alphaCombine[5];
  uint32_t alphaControlsLighting;
  uint32_t alphaTestFunction;
  uint8_t alphaTestRef;
  uint8_t pad[3];
  uint32_t chromakeyMode, chromakeyValue;
  uint32_t colorCombine[5];
  uint32_t constantColor; // ARGB
  uint32_t clampS, clampT;
  Ptr32<TmuTexture> texture;
};
static_assert(sizeof(RenderState) == 84);

constexpr int XLUCENT_BINS = 1000;
constexpr int XLUCENT_RECORDS = 2750;
constexpr int XLUCENT_VERTICES = 6000;
constexpr int XLUCENT_STATES = 16;
constexpr int XLUCENT_POLYGON = 40;

struct TranslucentContext
{
  int queuing;
  int16_t stateIndex;
  TmuTexture* texture;
  uint16_t mode;
  const Material* colorSource;
  uint32_t recordFlags; // flags in the low half, the depth bias in the high half
};
extern TranslucentContext xlucent_Context;
// The scene driver's packet-build pass: the clippers draw nothing while it is set.
extern int camera_BuildPass;
// The back end's translucent flag, cleared after the pass.
extern int ps2draw_TranslucentFlag;

// The built-in states the mesh renderer's start-up sets up.
extern RenderState xlucent_DefaultState;
extern RenderState xlucent_CurrentState;
void xlucent_InitStates();

int16_t xlucent_RegisterState(RenderState* state);
// The registered state of an index, null when none is.
RenderState* xlucent_StateAt(int16_t index);
// n vertices from the frame's translucent vertex area (kept until xlucent_Reset); null, with
// the frame's one warning, when it is full.
ClipVertex* xlucent_AllocVertices(int n);
void xlucent_ResetStates();
void xlucent_Reset();
void xlucent_Draw();
void xlucent_ClipTriangle(ClipVertex* tri[3], int mask);
void xlucent_ClipTriangleAffine(ClipVertex* tri[3], int mask);
// A triangle of ready screen vertices queued as one record; 0 when the record area is full.
int xlucent_AddTriangle(GrVertex* a, GrVertex* b, GrVertex* c);

// View space to the immediate path's screen: x, y, z, oow of v's screen vertex from its
// position; colour and texture copied.
void xlucent_Project(ClipVertex* v, float zRaise);

// What tests read.
int xlucent_RecordCount();
int xlucent_VertexCount();
const TranslucentRecord* xlucent_Record(int i);
uint32_t xlucent_Dropped();
// The order xlucent_Draw drew the records in (indices into the queue), for the last pass.
int xlucent_DrawnCount();
int xlucent_DrawnAt(int i);
