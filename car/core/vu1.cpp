// vu1.cpp -- the per-view and per-model VU1 blocks and the vertex-list packets (see vu1.h).
#include "car/core/vu1.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/mdraw.h"
#include "car/core/obj.h"
#include "car/core/pkt.h"
#include "car/core/view.h"
#include "car/core/xform.h"
#include "console/ee/memory.h"
#include "port/ps2Helper.h"

Vu1Matrix g_vu1WorldView, g_vu1WorldScreen, g_vu1WorldClip, g_vu1ClipScreen;
float g_vu1FogF = 40000.0f, g_vu1FogN = 3999.0f;
float g_viewUVRows[2][4];
float g_texScroll[2];

namespace
{
// VIF codes and DMA tags of the templates.
constexpr uint32_t VIF_NOP = 0, VIF_FLUSHA = 0x13000000, VIF_MSCALF0 = 0x15000000,
                   VIF_BASE141 = 0x0300008D, VIF_OFFSET400 = 0x02000190, VIF_MSCNT = 0x17000000,
                   VIF_STCYCL = 0x01000404, VIF_UNPACK_TAG = 0x6C018000,
                   VIF_UNPACK_VERTS = 0x6C008001;
constexpr uint32_t TAG_CNT = 0x10000000, TAG_CALL = 0x50000000, TAG_RET = 0x60000000;

uint32_t s_startTemplate[4];
uint32_t s_fullHeader[4];
uint32_t s_shortHeader[4];

// Fixed light directions and the normalized ones of the per-view block.
const float LIGHT_DIR[4][4] = {{-0.5f, 0.5f, 0.5f, 0.0f},
                               {-0.5f, -1.5f, -1.0f, 0.0f},
                               {1.0f, -0.5f, 0.5f, 0.0f},
                               {0, 0, 0, 1}};

// out = a x b as operators (quadword j of the product is a applied to quadword j of b).
Vu1Matrix Mul(const Vu1Matrix& a, const Vu1Matrix& b)
{
  Vu1Matrix r{};
  for (int j = 0; j < 4; ++j)
    for (int c = 0; c < 4; ++c)
      r.q[j][c] = a.q[0][c] * b.q[j][0] + a.q[1][c] * b.q[j][1] + a.q[2][c] * b.q[j][2] +
                  a.q[3][c] * b.q[j][3];
  return r;
}

void Apply(const Vu1Matrix& m, const float v[4], float out[4])
{
  for (int c = 0; c < 4; ++c)
    out[c] = m.q[0][c] * v[0] + m.q[1][c] * v[1] + m.q[2][c] * v[2] + m.q[3][c] * v[3];
}

void Put(uint32_t* w, float f)
{
  std::memcpy(w, &f, 4);
}

// The normal-light matrix of the per-view block: each direction normalized, as rows, and the
// fourth quadword (0, 0, 0, 1).
void NormalLight(float out[4][4])
{
  for (int i = 0; i < 3; ++i)
  {
    const float* d = LIGHT_DIR[i];
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int c = 0; c < 3; ++c)
      out[c][i] = -d[c] / len;
    out[3][i] = 0.0f;
  }
  for (int c = 0; c < 4; ++c)
    out[c][3] = 0.0f;
  out[3][3] = 1.0f;
}

uint32_t* Reserve(uint32_t qwords)
{
  return static_cast<uint32_t*>(pkt_Reserve(qwords));
}

// Per-model constants from address 4 on: mode, scroll and fog, eye.
void ModelConstants(uint32_t* q, uint32_t word, const Matrix44* matrix, int eyeFlag, float factor,
                    int perVertex)
{
  std::memcpy(q, matrix->m, 64);
  uint32_t* mode = q + 16;
  const int32_t m = (word & PKT_CLIPPED)   ? VU1_MODE_CLIP
                    : (word & PKT_VIEWDEP) ? VU1_MODE_VIEWDEP
                                           : VU1_MODE_PLAIN;
  mode[0] = static_cast<uint32_t>(m);
  mode[1] = eyeFlag ? 1u : 0u;
  mode[2] = static_cast<uint32_t>(perVertex);
  Put(mode + 3, factor);
  uint32_t* scroll = q + 20;
  Put(scroll + 0, g_texScroll[0]);
  Put(scroll + 1, g_texScroll[1]);
  Put(scroll + 2, g_vu1FogF - g_vu1FogN);
  Put(scroll + 3, g_vu1FogF);
  float* eye = reinterpret_cast<float*>(q + 24);
  eye[0] = eye[1] = eye[2] = 0.0f;
  eye[3] = 1.0f;
  if (!eyeFlag)
    return;
  const float* mm = matrix->m;
  if (std::fabs(mm[0]) + std::fabs(mm[1]) + std::fabs(mm[2]) < 0.1f)
  {
    eye[0] = 0.0f, eye[1] = 200.0f, eye[2] = -115.0f;
    return;
  }
  // The camera in model space: the translation of (world-to-view x model)'s inverse.
  Vu1Matrix model;
  std::memcpy(model.q, mm, 64);
  const Vu1Matrix mv = Mul(g_vu1WorldView, model);
  const float(*a)[4] = mv.q; // columns
  // Inverse of the 3 x 3 part (columns a[0..2]), then -inverse x translation.
  const float m00 = a[0][0], m10 = a[0][1], m20 = a[0][2];
  const float m01 = a[1][0], m11 = a[1][1], m21 = a[1][2];
  const float m02 = a[2][0], m12 = a[2][1], m22 = a[2][2];
  const float det =
      m00 * (m11 * m22 - m12 * m21) - m01 * (m10 * m22 - m12 * m20) + m02 * (m10 * m21 - m11 * m20);
  if (det == 0.0f)
    return;
  const float inv[3][3] = {
      {(m11 * m22 - m12 * m21) / det, (m02 * m21 - m01 * m22) / det, (m01 * m12 - m02 * m11) / det},
      {(m12 * m20 - m10 * m22) / det, (m00 * m22 - m02 * m20) / det, (m02 * m10 - m00 * m12) / det},
      {(m10 * m21 - m11 * m20) / det, (m01 * m20 - m00 * m21) / det,
       (m00 * m11 - m01 * m10) / det}};
  for (int r = 0; r < 3; ++r)
    eye[r] = -(inv[r][0] * a[3][0] + inv[r][1] * a[3][1] + inv[r][2] * a[3][2]);
}
} // namespace

void rend_Init()
{
  mdraw_Init();
  const uint32_t start[4] = {VIF_MSCALF0, VIF_BASE141, VIF_OFFSET400, VIF_NOP};
  const uint32_t full[4] = {TAG_CALL | 16, 0, VIF_FLUSHA, 0x6C0F0000};
  const uint32_t brief[4] = {TAG_CALL | 8, 0, VIF_FLUSHA, 0x6C070000};
  std::memcpy(s_startTemplate, start, 16);
  std::memcpy(s_fullHeader, full, 16);
  std::memcpy(s_shortHeader, brief, 16);
}

void rend_SetupViewCamera(const Matrix33* orientation, const Vec3* position)
{
  // The inverse of [rows; position] for an orthonormal orientation: quadword j holds component
  // j of each row, quadword 3 the rows dotted with -position.
  Vu1Matrix& v = g_vu1WorldView;
  const float p[3] = {position->x, position->y, position->z};
  for (int j = 0; j < 3; ++j)
  {
    for (int r = 0; r < 3; ++r)
      v.q[j][r] = orientation->at(r, j);
    v.q[j][3] = 0.0f;
  }
  for (int r = 0; r < 3; ++r)
    v.q[3][r] = -(orientation->at(r, 0) * p[0] + orientation->at(r, 1) * p[1] +
                  orientation->at(r, 2) * p[2]);
  v.q[3][3] = 1.0f;
  for (int j = 0; j < 4; ++j)
  {
    if (g_mirrorTrack)
      v.q[j][0] = -v.q[j][0];
    if (!g_screenInverted)
      v.q[j][1] = -v.q[j][1];
  }
}

void rend_BuildProjection(Vu1Matrix* viewScreen, Vu1Matrix* viewClip, Vu1Matrix* clipScreen,
                          float scrz, float ax, float ay, float cx, float cy, float zmin,
                          float zmax, float nearz, float farz)
{
  const float a = nearz * 500.0f / scrz, b = nearz * 400.0f / scrz;
  const auto at = [](Vu1Matrix* m, int index) -> float& { return m->q[index / 4][index % 4]; };
  Vu1Matrix t{}, s{};
  at(&t, 0) = at(&t, 5) = scrz;
  at(&t, 11) = at(&t, 14) = 1.0f;
  at(&s, 0) = ax;
  at(&s, 5) = ay;
  at(&s, 10) = farz * nearz * (zmax - zmin) / (farz - nearz);
  at(&s, 12) = cx;
  at(&s, 13) = cy;
  at(&s, 14) = (zmin * farz - zmax * nearz) / (farz - nearz);
  at(&s, 15) = 1.0f;
  *viewScreen = Mul(s, t);
  *viewClip = {};
  at(viewClip, 0) = nearz / a;
  at(viewClip, 5) = nearz / b;
  at(viewClip, 10) = (farz + nearz) / (farz - nearz);
  at(viewClip, 11) = 1.0f;
  at(viewClip, 14) = -2.0f * farz * nearz / (farz - nearz);
  *clipScreen = {};
  at(clipScreen, 0) = a * scrz * ax / nearz;
  at(clipScreen, 5) = b * scrz * ay / nearz;
  at(clipScreen, 10) = (zmin - zmax) / 2.0f;
  at(clipScreen, 12) = cx;
  at(clipScreen, 13) = cy;
  at(clipScreen, 14) = (zmax + zmin) / 2.0f;
  at(clipScreen, 15) = 1.0f;
}

void rend_WriteViewConstants(uint32_t* packet)
{
  packet[0] = TAG_CNT | (VU1_VIEW_QWORDS - 1);
  packet[1] = 0;
  packet[2] = VIF_FLUSHA;
  packet[3] = 0x6C1B0000;
  Put(packet + 4 * 15 + 3, 1.0f); // w of the light direction matrix's fourth quadword
  uint32_t* last = packet + 4 * 28;
  last[0] = VIF_NOP;
  last[1] = VIF_BASE141;
  last[2] = VIF_OFFSET400;
  last[3] = VIF_NOP;
}

void rend_SetupViewVU1(const Viewport* viewport)
{
  uint32_t* q = Reserve(VU1_VIEW_QWORDS);
  std::memset(q, 0, VU1_VIEW_QWORDS * 16);
  if (viewport->farZ == 4000.0f)
  {
    g_vu1FogF = 40000.0f;
    g_vu1FogN = 3999.0f;
  }
  else
  {
    g_vu1FogF = viewport->farZ;
    g_vu1FogN = 0.0f;
  }
  // The view's GS set-up writes it as FOGCOL.
  g_vuFogColor = uint32_t{viewport->fogColor[0]} | uint32_t{viewport->fogColor[1]} << 8 |
                 uint32_t{viewport->fogColor[2]} << 16;
  const bool pal = GSettings.bPal != 0;
  const float aspect = pal ? 1.3333334f : 0.93333f;
  const float width = pal ? 512.0f * viewport->width / 640.0f : viewport->width;
  const float scrz = (width / 2.0f) / viewport->tanHalfFovX;
  Vu1Matrix viewScreen, viewClip;
  rend_BuildProjection(&viewScreen, &viewClip, &g_vu1ClipScreen, scrz, 1.0f, aspect, 2048.0f,
                       2048.0f, 1.0f, 16777000.0f, 0.4f, 65536.0f);
  g_vu1WorldScreen = Mul(viewScreen, g_vu1WorldView);
  g_vu1WorldClip = Mul(viewClip, g_vu1WorldView);
  float* f = reinterpret_cast<float*>(q);
  // Light colours 0 and ambient (1, 1, 1, 1); the normalized directions; the three matrices.
  for (int c = 0; c < 4; ++c)
    f[4 * 11 + c] = 1.0f;
  float normal[4][4];
  NormalLight(normal);
  std::memcpy(f + 4 * 12, normal, 64);
  std::memcpy(f + 4 * 16, g_vu1WorldScreen.q, 64);
  std::memcpy(f + 4 * 20, g_vu1WorldClip.q, 64);
  std::memcpy(f + 4 * 24, g_vu1ClipScreen.q, 64);
  rend_WriteViewConstants(q);
}

void rend_SendModelPacket(uint32_t word, const Matrix44* matrix, int eyeFlag, float factor)
{
  if (word & PKT_SHORT)
  {
    rend_SendShortModelPacket(word, matrix, eyeFlag, factor);
    return;
  }
  uint32_t* q = Reserve(VU1_MODEL_QWORDS);
  std::memcpy(q, s_fullHeader, 16);
  q[1] = console::ee::DmaAddr(console::ee::RAM_BASE | (word & PKT_ADDR_MASK));
  ModelConstants(q + 4, word, matrix, eyeFlag, factor, 4);
  float* f = reinterpret_cast<float*>(q + 4);
  // Light colours: three zero, the ambient from the draw tint's bytes.
  uint32_t tint = 0;
  rend_GetDrawTint(&tint);
  float* col = f + 4 * 7;
  std::memset(col, 0, 48);
  for (int c = 0; c < 4; ++c)
    col[12 + c] = tint ? float((tint >> (8 * c)) & 0xFF) / 255.0f : 1.0f;
  float* dir = f + 4 * 11;
  std::memcpy(dir, LIGHT_DIR, 64);
  if (word & PKT_VIEWDEP && !(word & PKT_CLIPPED))
    std::memcpy(dir, g_viewUVRows, 32);
  std::memcpy(q + 4 * 16, s_startTemplate, 16);
}

void rend_SendShortModelPacket(uint32_t word, const Matrix44* matrix, int eyeFlag, float factor)
{
  // The short form has no view-dependent mode (no normals): such a word is drawn clipped.
  if (word & PKT_VIEWDEP)
  {
    static bool told = false;
    if (!told)
    {
      told = true;
      std::printf("vu1: a short-form mesh asked for the view-dependent path: drawn clipped\n");
    }
    word = (word & ~PKT_VIEWDEP) | PKT_CLIPPED;
  }
  uint32_t* q = Reserve(VU1_SHORT_QWORDS);
  std::memcpy(q, s_shortHeader, 16);
  q[1] = console::ee::DmaAddr(console::ee::RAM_BASE | (word & PKT_ADDR_MASK));
  ModelConstants(q + 4, word, matrix, eyeFlag, factor, 3);
  std::memcpy(q + 4 * 8, s_startTemplate, 16);
}

void rend_ProjectPoint(const Vec3* position, float* outX, float* outY, float* outZ)
{
  const float p[4] = {position->x, position->y, position->z, 1.0f};
  float c[4];
  Apply(g_vu1WorldScreen, p, c);
  const float q = 1.0f / c[3];
  *outX = c[0] * q - 2048.0f;
  *outY = c[1] * q - 2048.0f;
  *outZ = c[2] * q;
}

namespace
{
uint32_t* Batch(int n, const FanVertex* v, uint32_t* out, uint32_t prim)
{
  const uint32_t count = static_cast<uint32_t>(n);
  const uint32_t head[8] = {VIF_STCYCL,      VIF_UNPACK_TAG,
                            count | 0x8000u, prim,
                            0x412,           0,
                            VIF_STCYCL,      VIF_UNPACK_VERTS | (4 * count) << 16};
  std::memcpy(out, head, 32);
  out += 8;
  for (int i = 0; i < n; ++i)
  {
    const FanVertex& x = v[i];
    const float quad[16] = {x.x, x.y, x.z,  1.0f, float(x.r), float(x.g), float(x.b), float(x.a),
                            x.u, x.v, 1.0f, 0.0f, x.nx,       x.ny,       x.nz,       1.0f};
    std::memcpy(out, quad, 64);
    out += 16;
  }
  const uint32_t tail[4] = {VIF_MSCNT, 0, 0, 0};
  std::memcpy(out, tail, 16);
  return out + 4;
}

uint32_t* Build(int count, const FanVertex* vertices, int* sizeOut, uint32_t headPrim,
                uint32_t batchPrim)
{
  const int words = rend_VertexListWords(count);
  auto* p = static_cast<uint32_t*>(heap_Alloc(nullptr, words * 4));
  if (sizeOut)
    *sizeOut = p ? words : 0;
  if (!p)
    return nullptr;
  const uint32_t head[12] = {TAG_RET | static_cast<uint32_t>(words / 4 - 1),
                             0,
                             VIF_STCYCL,
                             VIF_UNPACK_TAG,
                             5 | 0x8000u,
                             headPrim,
                             0x412,
                             0,
                             VIF_MSCNT,
                             0,
                             0,
                             0};
  std::memcpy(p, head, sizeof head);
  uint32_t* out = p + 12;
  for (int at = 0; at < count; at += static_cast<int>(VU1_MAX_BATCH))
  {
    const int n =
        count - at < static_cast<int>(VU1_MAX_BATCH) ? count - at : static_cast<int>(VU1_MAX_BATCH);
    out = Batch(n, vertices + at, out, batchPrim);
  }
  return p;
}
} // namespace

int rend_VertexListWords(int count)
{
  const int full = count / 51, rest = count % 51;
  return 12 + 828 * full + (rest > 0 ? 16 * rest + 12 : 0);
}

uint32_t* rend_WriteFlatBatch(int n, const FanVertex* vertices, uint32_t* out)
{
  return Batch(n, vertices, out, 0x30224000);
}

uint32_t* rend_WriteTexturedBatch(int n, const FanVertex* vertices, uint32_t* out)
{
  return Batch(n, vertices, out, 0x302E6000);
}

uint32_t* rend_BuildFlatFanPacket(int count, const FanVertex* vertices, int* sizeOut)
{
  return Build(count, vertices, sizeOut, 0x3022C000, 0x30224000);
}

uint32_t* rend_BuildTexturedFanPacket(int count, const FanVertex* vertices, int* sizeOut)
{
  return Build(count, vertices, sizeOut, 0x302EE000, 0x302E6000);
}
