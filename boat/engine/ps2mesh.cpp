// ps2mesh.cpp -- mesh memory, prepared packets, object blocks, draw queues, call packets, the
// view block and the microprogram upload.
#include "boat/engine/ps2mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/mstack.h"
#include "boat/engine/tmu.h"
#include "boat/engine/vu1prog.h"
#include "boat/engine/xform.h"
#include "console/base/fuzz_mark.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/ee/memory.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/texture.h"

int ps2mesh_AllocMode;
float ps2mesh_DrawingKey;

namespace
{
namespace ee = console::ee;

constexpr uint32_t VIF_NOP = 0;
constexpr uint32_t VIF_STCYCL_44 = 0x01000404;
constexpr uint32_t VIF_OFFSET_392 = 0x02000000 | VU1_INPUT_OFFSET;
constexpr uint32_t VIF_BASE_157 = 0x03000000 | VU1_INPUT_BASE;
constexpr uint32_t VIF_FLUSHA = 0x13000000;
constexpr uint32_t VIF_MSCALF_0 = 0x15000000;
constexpr uint32_t VIF_MSCNT = 0x17000000;
constexpr uint32_t TOPS_RELATIVE = 0x8000;

uint32_t Unpack(uint32_t quadwords, uint32_t addr)
{
  return 0x6C000000u | (quadwords & 0xFF) << 16 | addr;
}

uint64_t PrimOf(int mode)
{
  return mode == PS2MESH_STRIP ? 0x5C : (mode == PS2MESH_LIST ? 0x5B : 0x0B);
}

uint64_t GifTag(uint32_t nloop, uint64_t prim)
{
  return nloop | 0x8000ull | 1ull << 46 | prim << 47 | 3ull << 60;
}

// ---- mesh memory ----
uint8_t* s_meshBase;
uint8_t* s_meshTop;
uint8_t* s_meshLow;
uint8_t* s_meshHigh;

// ---- object blocks and queues ----
Ps2ObjectBlock s_blocks[PS2MESH_MAX_OBJECTS];
uint32_t s_blockCount;
bool s_blocksRefused;

struct OpaqueEntry
{
  uint32_t mesh;   // MeshMaterialEntry
  uint32_t packet; // packet word
  uint32_t block;  // Ps2ObjectBlock
  uint32_t next;   // next entry in the table, 0 at the end
};
static_assert(sizeof(OpaqueEntry) == 16);
OpaqueEntry s_table[PS2MESH_MAX_OPAQUE];
uint32_t s_tableCount;
OpaqueEntry s_staging[2][512];
int s_half;
uint32_t s_stagingCount;
uint32_t s_buckets[PS2MESH_BUCKETS];
int s_lowest = PS2MESH_BUCKETS, s_highest = -1;
bool s_opaqueRefused;

struct TranslucentRecord
{
  MeshMaterialEntry* mesh;
  uint32_t packet;
  const Ps2ObjectBlock* block;
};
struct Node
{
  TranslucentRecord* record;
  float key;
  Node* next;
};
TranslucentRecord s_records[PS2MESH_MAX_TRANSLUCENT];
Node s_nodes[PS2MESH_MAX_TRANSLUCENT];
Node* s_head;
uint32_t s_translucent;
bool s_translucentRefused;
bool s_warnedIndex;

// ---- view ----
float s_camera[4][4];

void Refuse(bool& said, const char* what)
{
  if (!said)
    std::printf("ERROR: %s; further draws of this pass are refused.\n", what);
  said = true;
}

TmuTexture* TextureOf(const MeshMaterialEntry* mesh)
{
  if (!mesh || !mesh->material)
    return nullptr;
  uint32_t t;
  std::memcpy(&t, ee::HostPtr<uint8_t>(mesh->material) + 20, 4);
  return ee::HostPtr<TmuTexture>(t);
}

void ScrollOf(const MeshMaterialEntry* mesh, bool turned, float* u, float* v)
{
  float s[2] = {0, 0};
  if (mesh && mesh->material)
    std::memcpy(s, ee::HostPtr<uint8_t>(mesh->material) + 44, 8);
  *u = turned ? s[1] : s[0];
  *v = turned ? s[0] : s[1];
}

// The port entry of a texture's port index; null (with one warning) for an index outside the
// table, a pending load among them.
TextureEntry* PortEntry(const TmuTexture* t)
{
  if (t->portIndex < 0 || t->portIndex >= TEX_ENTRIES)
  {
    if (!s_warnedIndex)
      std::printf("WARNING: texture '%s' has port index %d (pending or outside the table); its "
                  "meshes are not drawn.\n",
                  t->name, t->portIndex);
    s_warnedIndex = true;
    return nullptr;
  }
  return texGetEntry(t->portIndex);
}

// The corners' colour before lighting: a textured mesh's texture at full intensity; an
// untextured one its material's colour (blue, green, red, alpha), which is all that tells a
// painted hull from a grey one.
std::array<uint8_t, 4> BaseColor(const MeshMaterialEntry* mesh, const TmuTexture* texture)
{
  std::array<uint8_t, 4> rgba = {127, 127, 127, 127};
  if (texture || !mesh || !mesh->material)
    return rgba;
  float bgra[4];
  std::memcpy(bgra, ee::HostPtr<uint8_t>(mesh->material) + 24, 16);
  for (int c = 0; c < 3; ++c)
    rgba[c] = static_cast<uint8_t>(std::lround(127.0f * std::clamp(bgra[2 - c], 0.0f, 1.0f)));
  return rgba;
}

// Binds the mesh's texture and answers its scroll; false when it cannot be drawn.
bool SelectTexture(const MeshMaterialEntry* mesh, float* u, float* v)
{
  TmuTexture* t = TextureOf(mesh);
  if (!t)
    return false;
  TextureEntry* e = PortEntry(t);
  if (!e)
    return false;
  texBind(e);
  ScrollOf(mesh, (e->flags & TEX_SWAPPED) != 0, u, v);
  return true;
}

void CopyStagingHalf()
{
  std::memcpy(&s_table[s_tableCount], s_staging[s_half], s_stagingCount * sizeof(OpaqueEntry));
  s_tableCount += s_stagingCount;
  s_stagingCount = 0;
  s_half ^= 1;
}

void ResetOpaque()
{
  s_tableCount = 0;
  s_stagingCount = 0;
  s_half = 0;
  s_blockCount = 0;
  s_blocksRefused = false;
  s_opaqueRefused = false;
  s_lowest = PS2MESH_BUCKETS;
  s_highest = -1;
  texOpaqueOnly = 0;
}

void Normalise(float v[3])
{
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l > 0.0f)
    for (int i = 0; i < 3; ++i)
      v[i] /= l;
}

// The vector library's normal-light matrix of three directions: applied to a normal it gives
// the negated dot products with the normalised directions, and w = 1 for the ambient term.
void NormalLightMatrix(float out[4][4], const float dirs[3][4])
{
  float l[3][3];
  for (int k = 0; k < 3; ++k)
  {
    std::memcpy(l[k], dirs[k], 12);
    Normalise(l[k]);
  }
  for (int i = 0; i < 3; ++i)
  {
    for (int k = 0; k < 3; ++k)
      out[i][k] = -l[k][i];
    out[i][3] = 0.0f;
  }
  out[3][0] = out[3][1] = out[3][2] = 0.0f;
  out[3][3] = 1.0f;
}

const float kUnlitDirs[3][4] = {
    {-0.5f, 0.5f, 0.5f, 0}, {-0.5f, -1.5f, -1.0f, 0}, {1.0f, -0.5f, 0.5f, 0}};

void Compose(float out[4][4], const float a[4][4], const float b[4][4])
{
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 4; ++c)
      out[i][c] = b[i][0] * a[0][c] + b[i][1] * a[1][c] + b[i][2] * a[2][c] + b[i][3] * a[3][c];
}

void Identity(float m[4][4])
{
  std::memset(m, 0, 64);
  for (int i = 0; i < 4; ++i)
    m[i][i] = 1.0f;
}

void* TakeSpace(uint32_t bytes, int mode, void* buffer)
{
  switch (mode)
  {
  case 0:
    return ee::HeapAllocAligned(64, bytes);
  case 1:
    return meshmem_Alloc(bytes, 0);
  case 2:
    return meshmem_Alloc(bytes, 1);
  case 3:
    return buffer;
  default:
    std::printf("ERROR: packet allocation mode %d is not 0 to 3; no packet built.\n", mode);
    return nullptr;
  }
}

FUZZ_NO_HOOKS void WriteBatches(uint32_t* w, uint32_t n, const Ps2SourceVertex* v, int mode,
                                bool lit)
{
  const uint32_t per = lit ? 4 : 3;
  for (uint32_t first = 0; first < n; first += VU1_MAX_BATCH)
  {
    const uint32_t count = n - first < VU1_MAX_BATCH ? n - first : VU1_MAX_BATCH;
    *w++ = VIF_STCYCL_44;
    *w++ = Unpack(1, 0 | TOPS_RELATIVE);
    const uint64_t tag = GifTag(count, PrimOf(mode));
    *w++ = static_cast<uint32_t>(tag);
    *w++ = static_cast<uint32_t>(tag >> 32);
    *w++ = 0x412;
    *w++ = 0;
    *w++ = VIF_STCYCL_44;
    *w++ = Unpack(per * count, 1 | TOPS_RELATIVE);
    for (uint32_t i = 0; i < count; ++i)
    {
      const Ps2SourceVertex& s = v[first + i];
      const float q[4][4] = {
          {s.pos[0], s.pos[1], s.pos[2], 1.0f},
          {float(s.rgba[0]), float(s.rgba[1]), float(s.rgba[2]), float(s.rgba[3])},
          {s.uv[0], s.uv[1], 1.0f, 0.0f},
          {s.normal[0], s.normal[1], s.normal[2], 1.0f},
      };
      std::memcpy(w, q, per * 16);
      w += per * 4;
    }
    *w++ = VIF_MSCNT;
    *w++ = VIF_NOP;
    *w++ = VIF_NOP;
    *w++ = VIF_NOP;
  }
}

void* Build(uint32_t n, const Ps2SourceVertex* v, int mode, bool lit, void* buffer, bool clear)
{
  const uint32_t words = ps2mesh_PacketWords(n, lit);
  auto* p = static_cast<uint32_t*>(TakeSpace(words * 4, ps2mesh_AllocMode, buffer));
  if (!p)
    return nullptr;
  if (clear)
    std::memset(p, 0, words * 4);
  if (!v)
    return p;
  p[0] = (words / 4 - 1) | 6u << 28; // ret
  p[1] = 0;
  p[2] = VIF_STCYCL_44;
  p[3] = Unpack(1, 0 | TOPS_RELATIVE);
  const uint64_t header = (mode == PS2MESH_STRIP ? 5 : 11) | 0x8000ull | 1ull << 46 |
                          uint64_t{mode == PS2MESH_LIST_UNTEXTURED ? 0x0Du : 0x5Du} << 47 |
                          3ull << 60;
  p[4] = static_cast<uint32_t>(header);
  p[5] = static_cast<uint32_t>(header >> 32);
  p[6] = 0x412;
  p[7] = 0;
  p[8] = VIF_MSCNT;
  p[9] = p[10] = p[11] = VIF_NOP;
  WriteBatches(p + 12, n, v, mode, lit);
  return p;
}
} // namespace

// ---- mesh memory --------------------------------------------------------------------------------

int meshmem_Init(void* start, uint32_t size)
{
  const uint32_t a = ee::AddrOf(start);
  s_meshBase = ee::HostPtr<uint8_t>((a + 31) & ~31u);
  s_meshTop = ee::HostPtr<uint8_t>((a + size) & ~31u);
  s_meshLow = s_meshBase;
  s_meshHigh = s_meshTop;
  return 1;
}

void* meshmem_Alloc(uint32_t size, int end)
{
  size = (size + 31) & ~31u;
  if (static_cast<uint64_t>(s_meshHigh - s_meshLow) < size)
  {
    std::printf("ERROR: mesh memory full: %u bytes asked, %u free; the ends would cross.\n", size,
                static_cast<uint32_t>(s_meshHigh - s_meshLow));
    return nullptr;
  }
  if (end == 0)
  {
    uint8_t* p = s_meshLow;
    s_meshLow += size;
    return p;
  }
  s_meshHigh -= size;
  return s_meshHigh;
}

void meshmem_SetEnd(void* address, int end)
{
  (end == 0 ? s_meshLow : s_meshHigh) = static_cast<uint8_t*>(address);
}

void* meshmem_GetEnd(int end)
{
  return end == 0 ? s_meshLow : s_meshHigh;
}

// ---- prepared packets ---------------------------------------------------------------------------

uint32_t ps2mesh_PacketWords(uint32_t n, bool lit)
{
  const uint32_t full = n / VU1_MAX_BATCH, r = n % VU1_MAX_BATCH;
  return lit ? 12 + 828 * full + (r ? 16 * r + 12 : 0) : 12 + 624 * full + (r ? 12 * r + 12 : 0);
}

void* ps2mesh_BuildSectorPackets(uint32_t n, const Ps2SourceVertex* vertices, uint32_t* sizeWords,
                                 int mode)
{
  if (ps2mesh_AllocMode == 3)
  {
    std::printf("ERROR: unlit packets take no caller's buffer (allocation mode 3).\n");
    return nullptr;
  }
  void* p = Build(n, vertices, mode, false, nullptr, true);
  if (p && sizeWords)
    *sizeWords = ps2mesh_PacketWords(n, false);
  return p;
}

void* ps2mesh_BuildLitPackets(uint32_t n, const Ps2SourceVertex* vertices, void* bufferOrSize,
                              int mode)
{
  void* p = Build(n, vertices, mode, true, bufferOrSize, false);
  if (p && vertices && ps2mesh_AllocMode != 3 && bufferOrSize)
    *static_cast<uint32_t*>(bufferOrSize) = ps2mesh_PacketWords(n, true);
  return p;
}

void* ps2mesh_BuildStripPackets(uint32_t n, const Ps2SourceVertex* vertices, void* buffer, int mode)
{
  if (vertices && n % 3)
  {
    std::printf("ERROR: %u vertices are no whole number of triangles; no packet built.\n", n);
    return nullptr;
  }
  const int alloc = ps2mesh_AllocMode;
  if (buffer)
    ps2mesh_AllocMode = 3;
  void* p = Build(n, vertices, mode == PS2MESH_LIST_UNTEXTURED ? mode : PS2MESH_LIST, false, buffer,
                  false);
  ps2mesh_AllocMode = alloc;
  return p;
}

uint32_t ps2mesh_UnlitWord(const void* packet)
{
  return packet ? ee::AddrOf(packet) | PS2MESH_UNLIT : 0;
}

namespace
{
// The n corners of a sub-mesh's triangles as source vertices, their colour weights added to
// sums: every corner of every sub-mesh a draw builds, out of line (the fuzz preset leaves it
// without coverage hooks: its branches are the entry's, the same for every corner).
FUZZ_NO_HOOKS void GatherSourceVertices(const Ps2MeshGeometry& g, const uint8_t* tri, uint32_t n,
                                        bool turned, float su, float sv, const uint8_t rgba[4],
                                        Ps2SourceVertex* v, double sums[4])
{
  for (uint32_t k = 0; k < n; ++k)
  {
    uint16_t idx[3];
    std::memcpy(idx, tri + (k / 3) * 64 + 36 + (k % 3) * 6, 6);
    Ps2SourceVertex& s = v[k];
    std::memcpy(s.pos, g.positions + idx[0] * 32 + 4, 12);
    const uint8_t* attr = g.attributes + idx[1] * 32;
    uint16_t ni;
    std::memcpy(&ni, attr + 4, 2);
    std::memcpy(s.normal, g.normals + ni * 4, 12);
    const float tu = g.texCoords ? g.texCoords[idx[2] * 2] : 0.0f;
    const float tv = g.texCoords ? g.texCoords[idx[2] * 2 + 1] : 0.0f;
    s.uv[0] = turned ? tv / sv : tu / su;
    s.uv[1] = turned ? -tu / su : tv / sv;
    std::memcpy(s.rgba, rgba, 4);
    float w[4];
    std::memcpy(w, attr + 12, 16);
    for (int c = 0; c < 4; ++c)
      sums[c] += w[c];
  }
}
} // namespace

void ps2mesh_BuildPackets(const Ps2MeshGeometry& g, MeshMaterialEntry* entries, uint32_t count,
                          float averageColor[4])
{
  double sums[4] = {0, 0, 0, 0};
  uint32_t written = 0;
  for (uint32_t e = 0; e < count; ++e)
  {
    MeshMaterialEntry& m = entries[e];
    const TmuTexture* t = TextureOf(&m);
    float su = 256, sv = 256;
    bool turned = false;
    if (t && t->width != t->height && t->width && t->height)
    {
      if (t->width > t->height)
        sv = 256.0f / static_cast<float>(t->width / t->height);
      else
      {
        su = 256.0f / static_cast<float>(t->height / t->width);
        turned = true;
      }
    }
    void* heapMark = levelheap_GetEnd(0);
    const uint32_t n = m.triangleCount * 3;
    if (levelheap_BytesFree() < 108u * m.triangleCount + 32)
    {
      std::printf("ERROR: no level heap for the packet of %u triangles.\n", m.triangleCount);
      m.packet = 0;
      continue;
    }
    auto* v = static_cast<Ps2SourceVertex*>(levelheap_Alloc(108 * m.triangleCount, 0));
    GatherSourceVertices(g, ee::HostPtr<uint8_t>(m.triangles), n, turned, su, sv,
                         BaseColor(&m, t).data(), v, sums);
    written += n;
    void* p = ps2mesh_BuildLitPackets(n, v, nullptr, t ? PS2MESH_LIST : PS2MESH_LIST_UNTEXTURED);
    m.packet = p ? ee::AddrOf(p) : 0;
    levelheap_SetEnd(heapMark, 0);
  }
  for (int c = 0; c < 4; ++c)
    averageColor[c] = written ? static_cast<float>(sums[c] / written) : 0.0f;
}

// ---- object blocks and draws --------------------------------------------------------------------

void ps2mesh_Init()
{
  std::memset(s_buckets, 0, sizeof(s_buckets));
  ResetOpaque();
  ps2mesh_ClearTranslucent();
}

Ps2ObjectBlock* ps2mesh_CurrentBlock()
{
  return s_blockCount ? &s_blocks[s_blockCount - 1] : nullptr;
}

void ps2mesh_BeginObject(int unlit)
{
  if (s_blockCount >= PS2MESH_MAX_OBJECTS)
  {
    Refuse(s_blocksRefused, "more than 700 object blocks in one pass");
    return;
  }
  Ps2ObjectBlock& b = s_blocks[s_blockCount];
  std::memset(&b, 0, sizeof(b));
  const Xform& m = *mstack_ModelTop;
  for (int i = 0; i < 3; ++i)
    std::memcpy(b.model[i], m.mtx + 3 * i, 12);
  std::memcpy(b.model[3], m.trans, 12);
  b.model[3][3] = 1.0f;
  if (unlit)
  {
    std::memcpy(b.dirs, kUnlitDirs, sizeof(kUnlitDirs));
    b.ambient[0] = b.ambient[1] = b.ambient[2] = b.ambient[3] = 1.0f;
  }
  else
  {
    std::memcpy(b.ambient, mesh3d_Ambient, 16);
    if (mesh3d_DirLightCount >= 4)
      mesh3d_DirLightCount = 3;
    const int n = mesh3d_DirLightCount < 0 ? 0 : mesh3d_DirLightCount;
    // Every unused colour slot stays clear (the block starts zeroed).
    for (int i = 0; i < n; ++i)
    {
      const MeshDirLight& l = mesh3d_DirLights[i];
      const float sign = i < 2 ? -1.0f : 1.0f;
      for (int c = 0; c < 3; ++c)
        b.dirs[i][c] = sign * l.direction[c];
      if (i < 2)
      {
        b.colors[i][0] = l.color[2];
        b.colors[i][1] = l.color[1];
        b.colors[i][2] = l.color[0];
      }
    }
  }
  int points = mesh3d_PointLightCount > 4 ? 4 : mesh3d_PointLightCount;
  if (points < 0 || worldob_NoPointLights)
    points = 0;
  b.pointCount[0] = static_cast<uint32_t>(points);
  for (int p = 0; p < points; ++p)
  {
    const MeshPointLight& l = mesh3d_PointLights[p];
    std::memcpy(b.pointPos[p], l.position, 12);
    b.pointColor[p][0] = l.color[2] * 200.0f;
    b.pointColor[p][1] = l.color[1] * 200.0f;
    b.pointColor[p][2] = l.color[0] * 200.0f;
    std::memcpy(b.pointParam[p], l.range, 12);
  }
  ++s_blockCount;
}

void ps2mesh_DrawPacket(uint32_t packet, const Ps2ObjectBlock* block, float uScroll, float vScroll)
{
  if (!packet || !block || dmaPktBuilding() < 0)
    return;
  auto* q = static_cast<uint32_t*>(dmaPktAlloc(29));
  if (!q)
    return;
  // The tag carries the cached view: the unlit mark (the uncached view's bit) goes.
  q[0] = 28 | 5u << 28;
  q[1] = ee::DmaAddr(packet & ~PS2MESH_UNLIT);
  q[2] = VIF_FLUSHA;
  q[3] = Unpack(27, 0);
  float* d = reinterpret_cast<float*>(q + 4);
  std::memcpy(d, block->model, 64);
  const bool unlit = (packet & PS2MESH_UNLIT) != 0;
  const uint32_t flags[4] = {1, unlit ? 1u : 0u, unlit ? 3u : 4u, 0};
  std::memcpy(d + 16, flags, 16);
  const float scroll[4] = {uScroll, vScroll, 0, 0};
  std::memcpy(d + 20, scroll, 16);
  float nl[4][4];
  NormalLightMatrix(nl, block->dirs);
  std::memcpy(d + 24, nl, 64);
  std::memcpy(d + 40, block->colors, 48);
  std::memcpy(d + 52, block->ambient, 16);
  std::memcpy(d + 56, block->pointCount, 16);
  if (block->pointCount[0] >= 1)
  {
    std::memcpy(d + 60, block->pointPos, 64);
    std::memcpy(d + 76, block->pointColor, 64);
    std::memcpy(d + 92, block->pointParam, 64);
  }
  else
    std::memset(d + 60, 0, 192);
  q[112] = VIF_MSCALF_0;
  q[113] = VIF_BASE_157;
  q[114] = VIF_OFFSET_392;
  q[115] = VIF_NOP;
}

void ps2mesh_DrawMesh(MeshMaterialEntry* entry, const uint8_t* material)
{
  if (!entry || !entry->packet || s_blocksRefused || !s_blockCount)
    return;
  Ps2ObjectBlock* block = ps2mesh_CurrentBlock();
  uint32_t texWord = 0;
  if (material)
    std::memcpy(&texWord, material + 20, 4);
  TmuTexture* t = ee::HostPtr<TmuTexture>(texWord);
  if (!t)
  {
    ps2mesh_DrawPacket(entry->packet, block);
    return;
  }
  TextureEntry* e = PortEntry(t);
  if (!e)
    return;
  if (!texOpaqueOnly && (e->flags & TEX_TRANSLUCENT) && !(e->flags & TEX_ALPHA))
    ps2mesh_QueueTranslucent(block, entry, entry->packet);
  else
    ps2mesh_QueueOpaque(block, entry, entry->packet, t->portIndex);
}

void ps2mesh_DrawWater(uint32_t packet)
{
  ps2mesh_DrawWaterSheet(packet, 0.0f, 0.0f);
}

void ps2mesh_DrawWaterSheet(uint32_t packet, float u, float v)
{
  ps2mesh_BeginObject(1);
  if (s_blocksRefused)
    return;
  TmuTexture* t = tex_GetCurrent();
  if (t)
  {
    TextureEntry* e = PortEntry(t);
    if (!e)
      return;
    texBind(e);
  }
  const float su = u / 256.0f, sv = v / 256.0f;
  ps2mesh_DrawPacket(packet, ps2mesh_CurrentBlock(), su - std::floor(su), sv - std::floor(sv));
}

void ps2mesh_QueueOpaque(Ps2ObjectBlock* block, MeshMaterialEntry* entry, uint32_t packet,
                         int bucket)
{
  if (bucket < 0 || bucket >= static_cast<int>(PS2MESH_BUCKETS))
  {
    if (!s_warnedIndex)
      std::printf("WARNING: opaque bucket %d is outside 0..799; not drawn.\n", bucket);
    s_warnedIndex = true;
    return;
  }
  if (s_tableCount + s_stagingCount >= PS2MESH_MAX_OPAQUE)
  {
    Refuse(s_opaqueRefused, "more than 9,000 opaque draws in one pass");
    return;
  }
  OpaqueEntry& e = s_staging[s_half][s_stagingCount];
  e = OpaqueEntry{ee::AddrOf(entry), packet, ee::AddrOf(block), s_buckets[bucket]};
  s_buckets[bucket] = ee::AddrOf(&s_table[s_tableCount + s_stagingCount]);
  ++s_stagingCount;
  s_lowest = bucket < s_lowest ? bucket : s_lowest;
  s_highest = bucket > s_highest ? bucket : s_highest;
  if (s_stagingCount == 512)
    CopyStagingHalf();
}

void ps2mesh_QueueTranslucent(Ps2ObjectBlock* block, MeshMaterialEntry* entry, uint32_t packet)
{
  ps2mesh_DrawingKey += 1.0f;
  if (s_translucent >= PS2MESH_MAX_TRANSLUCENT)
  {
    Refuse(s_translucentRefused, "more than 1,000 translucent draws in one pass");
    return;
  }
  TranslucentRecord& r = s_records[s_translucent];
  r = TranslucentRecord{entry, packet, block};
  Node& n = s_nodes[s_translucent];
  n.record = &r;
  n.key = ps2mesh_DrawingKey;
  Node** at = &s_head;
  while (*at && (*at)->key >= n.key)
    at = &(*at)->next;
  n.next = *at;
  *at = &n;
  ++s_translucent;
}

void ps2mesh_FlushStaging()
{
  if (s_stagingCount)
    CopyStagingHalf();
}

void ps2mesh_FlushOpaque()
{
  ps2mesh_FlushStaging();
  texOpaqueOnly = 1;
  for (int b = s_lowest; b <= s_highest; ++b)
  {
    if (!s_buckets[b])
      continue;
    const OpaqueEntry* first = ee::HostPtr<OpaqueEntry>(s_buckets[b]);
    float u, v;
    if (SelectTexture(ee::HostPtr<MeshMaterialEntry>(first->mesh), &u, &v))
    {
      const TmuTexture* t = TextureOf(ee::HostPtr<MeshMaterialEntry>(first->mesh));
      const bool turned = (PortEntry(t)->flags & TEX_SWAPPED) != 0;
      for (const OpaqueEntry* e = first; e; e = ee::HostPtr<OpaqueEntry>(e->next))
      {
        // Each draw takes its own mesh's scroll.
        ScrollOf(ee::HostPtr<MeshMaterialEntry>(e->mesh), turned, &u, &v);
        ps2mesh_DrawPacket(e->packet, ee::HostPtr<Ps2ObjectBlock>(e->block), u, v);
      }
    }
    s_buckets[b] = 0;
  }
  ResetOpaque();
}

void ps2mesh_FlushTranslucent()
{
  texOpaqueOnly = 0;
  for (Node* n = s_head; n; n = n->next)
  {
    float u, v;
    if (SelectTexture(n->record->mesh, &u, &v))
      ps2mesh_DrawPacket(n->record->packet, n->record->block, u, v);
  }
  ps2mesh_ClearTranslucent();
}

void ps2mesh_ClearTranslucent()
{
  s_head = nullptr;
  s_translucent = 0;
  s_translucentRefused = false;
  ps2mesh_DrawingKey = 0.0f;
}

void ps2mesh_ResetBuffers()
{
  std::memset(s_buckets, 0, sizeof(s_buckets));
  ResetOpaque();
  ps2mesh_ClearTranslucent();
}

uint32_t ps2mesh_ObjectCount()
{
  return s_blockCount;
}

uint32_t ps2mesh_OpaqueCount()
{
  return s_tableCount + s_stagingCount;
}

uint32_t ps2mesh_TranslucentCount()
{
  return s_translucent;
}

// ---- view ---------------------------------------------------------------------------------------

void ps2view_SetCamera(const Xform* cameraToWorld)
{
  // The inverse of camera-to-world is world-to-camera; screen y grows downward.
  for (int i = 0; i < 3; ++i)
  {
    std::memcpy(s_camera[i], cameraToWorld->invMtx + 3 * i, 12);
    s_camera[i][3] = 0.0f;
  }
  std::memcpy(s_camera[3], cameraToWorld->invTrans, 12);
  s_camera[3][3] = 1.0f;
  for (int i = 0; i < 4; ++i)
    s_camera[i][1] = -s_camera[i][1];
}

void ps2view_SetProjection(float vs[4][4], float vc[4][4], float cg[4][4], float d, float ax,
                           float ay, float cx, float cy, float zmin, float zmax, float n, float f)
{
  float a[4][4], s[4][4];
  Identity(a);
  a[0][0] = a[1][1] = d;
  a[2][2] = 0.0f;
  a[2][3] = 1.0f;
  a[3][2] = 1.0f;
  a[3][3] = 0.0f;
  Identity(s);
  s[0][0] = ax;
  s[1][1] = ay;
  s[2][2] = f * n * (zmax - zmin) / (f - n);
  s[3][0] = cx;
  s[3][1] = cy;
  s[3][2] = (zmin * f - zmax * n) / (f - n);
  Compose(vs, s, a);
  Identity(vc);
  vc[0][0] = d / 600.0f;
  vc[1][1] = d / 400.0f;
  vc[2][2] = (f + n) / (f - n);
  vc[3][2] = -2.0f * f * n / (f - n);
  vc[2][3] = 1.0f;
  vc[3][3] = 0.0f;
  Identity(cg);
  cg[0][0] = 600.0f * ax;
  cg[1][1] = 400.0f * ay;
  cg[2][2] = (zmin - zmax) / 2.0f;
  cg[3][2] = (zmax + zmin) / 2.0f;
  cg[3][0] = cx;
  cg[3][1] = cy;
  cg[3][3] = 1.0f;
}

const float (*ps2view_CameraMatrix())[4]
{
  return s_camera;
}

void ps2view_Load()
{
  if (dmaPktBuilding() < 0)
    return;
  auto* q = static_cast<uint32_t*>(dmaPktAlloc(41));
  if (!q)
    return;
  std::memset(q, 0, 41 * 16);
  q[0] = 40 | 1u << 28;
  q[2] = VIF_FLUSHA;
  q[3] = Unpack(39, 0);
  auto* vu = reinterpret_cast<float(*)[4]>(q + 4); // vu[k] = VU1 quadword k
  const bool pal = GSettings.bPal != 0;
  float vs[4][4], vc[4][4], cg[4][4];
  ps2view_SetProjection(vs, vc, cg, pal ? 256.0f : 320.0f, 1.0f, pal ? 1.3333334f : 0.93333334f,
                        2048.0f, 2048.0f, 1.0f, 16777000.0f, 1.0f, 1600000.0f);
  std::memcpy(vu + VU1_CLIP_GS, cg, 64);
  float nl[4][4];
  NormalLightMatrix(nl, kUnlitDirs);
  std::memcpy(vu + VU1_NORMAL_LIGHT, nl, 64);
  vu[VU1_NORMAL_LIGHT + 3][3] = 1.0f;
  vu[VU1_LIGHT_COLOR + 3][0] = vu[VU1_LIGHT_COLOR + 3][1] = vu[VU1_LIGHT_COLOR + 3][2] =
      vu[VU1_LIGHT_COLOR + 3][3] = 1.0f;
  float ws[4][4], wc[4][4];
  Compose(ws, vs, s_camera);
  Compose(wc, vc, s_camera);
  std::memcpy(vu + VU1_WORLD_SCREEN, ws, 64);
  std::memcpy(vu + VU1_WORLD_CLIP, wc, 64);
  q[40 * 4 + 1] = VIF_BASE_157;
  q[40 * 4 + 2] = VIF_OFFSET_392;
}

void vu1_LoadMicrocode()
{
  vu1prog_Register();
  ee::WriteHwReg(ee::D1_BASE + ee::DN_QWC, 0);
  ee::WriteHwReg(ee::D1_BASE + ee::DN_TADR, ee::DmaAddr(ee::AddrOf(vu1prog_Chain())));
  ee::WriteHwReg(ee::D_STAT, 2);
  FlushCache(0);
  ee::WriteHwReg(ee::D1_BASE + ee::DN_CHCR, 0x145);
  sceGsSyncPath(0, 0);
}
