// vu1.h -- the main processor's side of the 3D geometry: the per-view constant block (the
// projections, fog and light constants in VU1 data memory), the per-model block and the DMA call
// of a mesh's prebuilt packet, the world-to-view matrix with its mirror variants, the prebuilt
// packets of plain vertex lists, and the projection of one point.
//
// VU1 matrices are four quadwords, quadword j the image of basis vector j (column j). Main
// thread only.
#pragma once

#include <cstdint>

#include "car/core/math.h"

struct Viewport;
struct Matrix44;

// VU1 data memory (quadwords) as the main processor fills it.
constexpr uint32_t VU1_MODEL = 0;      // 0-3
constexpr uint32_t VU1_MODE = 4;       // mode, eye flag, quadwords a vertex, factor
constexpr uint32_t VU1_SCROLL = 5;     // scroll u, v, F - N, F
constexpr uint32_t VU1_EYE = 6;        // eye position in model space
constexpr uint32_t VU1_LIGHT_COL = 7;  // 7-10
constexpr uint32_t VU1_LIGHT_DIR = 11; // 11-14 (11-12 the view-dependent rows in mode 3)
constexpr uint32_t VU1_WORLD_SCREEN = 15;
constexpr uint32_t VU1_WORLD_CLIP = 19;
constexpr uint32_t VU1_CLIP_SCREEN = 23;
constexpr uint32_t VU1_FAN = 30; // the clipper's fan: the template tag, then its vertices
constexpr uint32_t VU1_POLY_A = 61, VU1_POLY_B = 101;
constexpr uint32_t VU1_INPUT_BASE = 141, VU1_INPUT_OFFSET = 400;
constexpr uint32_t VU1_OUTPUT_OFFSET = 205; // a batch's output, after its input
constexpr uint32_t VU1_CLIP_STATE = 1018;
constexpr uint32_t VU1_MAX_BATCH = 51;
constexpr uint32_t VU1_VIEW_QWORDS = 29, VU1_MODEL_QWORDS = 17, VU1_SHORT_QWORDS = 9;

// Mode word values (address 4, word 0).
constexpr int32_t VU1_MODE_PLAIN = 0, VU1_MODE_CLIP = 1, VU1_MODE_VIEWDEP = 3;

struct Vu1Matrix
{
  float q[4][4]; // q[j]: quadword j (column j)
};

// The view's matrices and fog, rewritten by each view's set-up.
extern Vu1Matrix g_vu1WorldView, g_vu1WorldScreen, g_vu1WorldClip, g_vu1ClipScreen;
extern float g_vu1FogF, g_vu1FogN;
// The view-dependent texture state's two rows (the scene renderer sets them, the transparent
// lists restore them per entry) and the texture-scroll pair the model drawer loads.
extern float g_viewUVRows[2][4];
extern float g_texScroll[2];

void rend_Init();
void rend_SetupViewCamera(const Matrix33* orientation, const Vec3* position);
void rend_SetupViewVU1(const Viewport* viewport);
void rend_BuildProjection(Vu1Matrix* viewScreen, Vu1Matrix* viewClip, Vu1Matrix* clipScreen,
                          float scrz, float ax, float ay, float cx, float cy, float zmin,
                          float zmax, float nearz, float farz);
// Writes the framing words of a 29-quadword per-view block.
void rend_WriteViewConstants(uint32_t* packet);
void rend_SendModelPacket(uint32_t word, const Matrix44* matrix, int eyeFlag, float factor);
void rend_SendShortModelPacket(uint32_t word, const Matrix44* matrix, int eyeFlag, float factor);
void rend_ProjectPoint(const Vec3* position, float* outX, float* outY, float* outZ);

// Input vertex of the vertex-list builders (36 bytes).
struct FanVertex
{
  float x, y, z;
  float nx, ny, nz;
  float u, v;
  uint8_t r, g, b, a;
};
static_assert(sizeof(FanVertex) == 36);
// A prebuilt packet from the main game heap (null when it has no room); *sizeOut its words.
uint32_t* rend_BuildFlatFanPacket(int count, const FanVertex* vertices, int* sizeOut);
uint32_t* rend_BuildTexturedFanPacket(int count, const FanVertex* vertices, int* sizeOut);
uint32_t* rend_WriteFlatBatch(int n, const FanVertex* vertices, uint32_t* out);
uint32_t* rend_WriteTexturedBatch(int n, const FanVertex* vertices, uint32_t* out);
// Words of a vertex-list packet of `count` vertices.
int rend_VertexListWords(int count);
