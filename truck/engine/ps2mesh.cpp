// ps2mesh.cpp -- mesh packets and packet references (see ps2mesh.h).
#include "truck/engine/ps2mesh.h"

#include <strings.h>

#include <cmath>
#include <cstring>

#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "truck/engine/flow.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/tmu.h"

// Builds vertex packets that the draw path calls from its DMA chain, and keeps the table linking
// mesh parts to them. A builder computes the size, takes cleared memory, writes the header and
// then chunks through a writer for its vertex type. For parts, indexed triangles are first
// expanded into temporary vertices; the finished packet's address goes into a reference and that
// reference's index into the part, where ps2draw_SubmitPart looks it up. Nothing checks the write
// position, so ps2mesh_PacketWords must match what the header and chunk writers emit.
void* ps2mesh_Buffer = nullptr;
int ps2mesh_AllocMode = 0;
int ps2mesh_CentreChunks = 0;

namespace
{
namespace ee = console::ee;

constexpr uint32_t VIF_STCYCL_44 = 0x01000404;
constexpr uint32_t VIF_UNPACK_TAG = 0x6C018000;      // V4-32, 1 quadword to relative 0
constexpr uint32_t VIF_UNPACK_VERTICES = 0x6C008001; // V4-32 to relative 1, count << 16
constexpr uint32_t VIF_MSCNT = 0x17000000;
constexpr uint32_t DMA_RET = 0x60000000;
// Header template tags (clipped polygons as fans) and chunk tags, by mode.
constexpr uint32_t HEADER_NLOOP[3] = {0x8005, 0x800B, 0x800B};
constexpr uint32_t HEADER_HIGH[3] = {0x303EE000, 0x303EE000, 0x3016E000};
constexpr uint32_t CHUNK_HIGH[3] = {0x303E6000, 0x303DE000, 0x3015E000};
constexpr uint32_t REGS = 0x412;

PacketRef s_refs[PKTREF_MAX];
uint32_t s_refCount = 0;
bool s_refWarned = false;
bool s_modeWarned = false;

uint32_t Bits(float f)
{
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

uint32_t* Put(uint32_t* at, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
  at[0] = a, at[1] = b, at[2] = c, at[3] = d;
  return at + 4;
}

// 16-byte aligned packet memory of the given words, cleared; null (with a message) when it
// cannot be had.
uint32_t* Take(uint32_t words)
{
  const uint32_t bytes = words * 4;
  void* p = nullptr;
  // The caller's buffer must hold ps2mesh_PacketWords(count) words and be 16-byte aligned, as
  // neither is checked. Each build starts at its beginning and overwrites the one before.
  if (ps2mesh_Buffer)
    p = ps2mesh_Buffer;
  else if (ps2mesh_AllocMode == 0)
    p = ee::HeapAllocAligned(64, bytes);
  else if (ps2mesh_AllocMode == 1)
  {
    // Rounds up to 16 bytes: an address ending in 4 skips 12 bytes, an aligned one none. The 12
    // spare bytes are enough for any address that is a multiple of four.
    auto* raw = static_cast<uint8_t*>(meshmem_Alloc(bytes + 12, 0));
    p = raw ? raw + ((16 - (reinterpret_cast<uintptr_t>(raw) & 15)) & 15) : nullptr;
  }
  else
  {
    if (!s_modeWarned)
      debug_Print("WARNING: packet allocation mode %d is neither 0 nor 1; no packet.\n",
                  ps2mesh_AllocMode);
    s_modeWarned = true;
    return nullptr;
  }
  if (!p)
  {
    debug_Print("WARNING: no memory for a mesh packet of %u bytes.\n", bytes);
    return nullptr;
  }
  std::memset(p, 0, bytes);
  return static_cast<uint32_t*>(p);
}

uint32_t* WriteHeader(uint32_t* at, uint32_t words, int mode)
{
  // The tag's count leaves out its own quadword: a packet of 3 vertices has 60 words, 15
  // quadwords, and the tag says 14.
  at = Put(at, DMA_RET | (words / 4 - 1), 0, VIF_STCYCL_44, VIF_UNPACK_TAG);
  at = Put(at, HEADER_NLOOP[mode], HEADER_HIGH[mode], REGS, 0);
  return Put(at, VIF_MSCNT, 0, 0, 0);
}

uint32_t* ChunkHead(uint32_t* at, uint32_t n, int mode)
{
  at[0] = VIF_STCYCL_44;
  at[1] = VIF_UNPACK_TAG;
  Put(at + 2, n | 0x8000, CHUNK_HIGH[mode], REGS, 0);
  at[6] = VIF_STCYCL_44;
  // Three quadwords per vertex. A full chunk needs 153, which fits the unpack code's eight-bit
  // count; a larger PS2MESH_CHUNK has to stay within that and remain a multiple of 3, or triangles
  // would be split between chunks.
  at[7] = VIF_UNPACK_VERTICES | (3 * n) << 16;
  return at + 8;
}

// Texture offsets of the chunk's vertex i: by its triangle's average (truncated), or with the
// chunk centring by the chunk's middle when it spans more than five repeats.
struct Offsets
{
  bool centred;
  float s, t;
};

template <typename V> Offsets ChunkOffsets(uint32_t n, const V* v)
{
  Offsets o{ps2mesh_CentreChunks != 0, 0.0f, 0.0f};
  if (!o.centred || n == 0)
    return o;
  float s0 = v[0].s, s1 = v[0].s, t0 = v[0].t, t1 = v[0].t;
  for (uint32_t i = 1; i < n; ++i)
  {
    s0 = std::fmin(s0, v[i].s), s1 = std::fmax(s1, v[i].s);
    t0 = std::fmin(t0, v[i].t), t1 = std::fmax(t1, v[i].t);
  }
  // Up to five repeats the offsets stay 0 with centring still on, so the coordinates pass
  // unchanged. A chunk running from 0 to 8 gets offset 4 and runs from -4 to 4.
  if (s1 - s0 <= 5.0f && t1 - t0 <= 5.0f)
    return o;
  o.s = (s1 + s0) / 2.0f;
  o.t = (t1 + t0) / 2.0f;
  return o;
}

template <typename V>
void VertexOffsets(const Offsets& o, uint32_t n, const V* v, uint32_t i, float* os, float* ot)
{
  if (o.centred)
  {
    *os = o.s, *ot = o.t;
    return;
  }
  // A remainder chunk's last triangle may be short: the average of the vertices it has.
  const uint32_t first = i - i % 3, last = first + 3 < n ? first + 3 : n;
  // All corners of a triangle share one whole-number offset, so a repeating texture looks the same
  // while the coordinates stay small: 7.2, 7.6 and 8.0 average 7.6, lose 7 and become 0.2, 0.6 and
  // 1.0.
  float s = 0.0f, t = 0.0f;
  for (uint32_t k = first; k < last; ++k)
    s += v[k].s, t += v[k].t;
  const float count = static_cast<float>(last - first);
  *os = std::trunc(s / count);
  *ot = std::trunc(t / count);
}

template <typename V, typename ColourFn>
uint32_t* WriteChunk(uint32_t n, const V* v, uint32_t* at, int mode, ColourFn colour)
{
  at = ChunkHead(at, n, mode);
  const Offsets o = ChunkOffsets(n, v);
  for (uint32_t i = 0; i < n; ++i)
  {
    float os, ot;
    VertexOffsets(o, n, v, i, &os, &ot);
    float c[4];
    colour(v[i], c);
    // Position, colour and texture coordinates take a quadword each, in this order.
    at = Put(at, Bits(v[i].x), Bits(v[i].y), Bits(v[i].z), Bits(1.0f));
    at = Put(at, Bits(c[0]), Bits(c[1]), Bits(c[2]), Bits(c[3]));
    at = Put(at, Bits(v[i].s - os), Bits(v[i].t - ot), Bits(1.0f), 0);
  }
  // Lets the microprogram go on with the chunk just unpacked.
  return Put(at, VIF_MSCNT, 0, 0, 0);
}

template <typename V, typename Writer>
void* Build(uint32_t count, const V* v, uint32_t* sizeWords, int mode, Writer write)
{
  // Other modes fall back to the textured list, which also keeps the tag tables from being read
  // out of bounds.
  if (mode < 0 || mode > 2)
    mode = PS2MESH_LIST;
  const uint32_t words = ps2mesh_PacketWords(count);
  uint32_t* packet = Take(words);
  if (!packet)
    return nullptr;
  uint32_t* at = WriteHeader(packet, words, mode);
  // 120 vertices go out as chunks of 51, 51 and 18. A count of 0 leaves a packet with a header
  // alone.
  for (uint32_t done = 0; done < count;)
  {
    const uint32_t n = count - done < PS2MESH_CHUNK ? count - done : PS2MESH_CHUNK;
    at = write(n, v + done, at, mode);
    done += n;
  }
  if (sizeWords)
    *sizeWords = words;
  return packet;
}

// Gives the longer side 256 and the shorter its share: 128 by 64 yields 256 and 128. Square,
// missing or zero-sized textures get 256 both ways, which also avoids a division by zero.
void Normalised(const TmuTexture* t, float* w, float* h)
{
  *w = *h = 256.0f;
  if (!t || t->width == 0 || t->height == 0 || t->width == t->height)
    return;
  const float fw = static_cast<float>(t->width), fh = static_cast<float>(t->height);
  if (fw > fh)
    *h = 256.0f * fh / fw;
  else
    *w = 256.0f * fw / fh;
}

template <typename T> const T* At(uint32_t address)
{
  return ee::HostPtr<const T>(address);
}
} // namespace

uint32_t ps2mesh_PacketWords(uint32_t count)
{
  const uint32_t r = count % PS2MESH_CHUNK;
  // A chunk takes 12 words per vertex plus 12 around them, so 51 vertices need 624, and the header
  // adds 12 more. For 120 vertices: 2 x 624 + 228 + 12 = 1488.
  return 624 * (count / PS2MESH_CHUNK) + (r > 0 ? 12 * r + 12 : 0) + 12;
}

uint32_t* ps2mesh_WritePlainChunk(uint32_t n, const PlainVertex* v, uint32_t* at, int mode)
{
  return WriteChunk(n, v, at, mode,
                    [](const PlainVertex&, float* c)
                    {
                      c[0] = c[1] = c[2] = 128.0f;
                      c[3] = 100.0f;
                    });
}

uint32_t* ps2mesh_WriteStripChunk(uint32_t n, const StripVertex* v, uint32_t* at, int mode)
{
  return WriteChunk(n, v, at, mode,
                    [](const StripVertex& sv, float* c)
                    { c[0] = sv.r, c[1] = sv.g, c[2] = sv.b, c[3] = sv.a; });
}

void* ps2mesh_BuildPlainPackets(uint32_t count, const PlainVertex* v, uint32_t* sizeWords, int mode)
{
  return Build(count, v, sizeWords, mode, ps2mesh_WritePlainChunk);
}

void* ps2mesh_BuildStripPackets(uint32_t count, const StripVertex* v, uint32_t* sizeWords, int mode)
{
  return Build(count, v, sizeWords, mode, ps2mesh_WriteStripChunk);
}

// Handles each part on its own: one that runs out of memory or references is passed over and the
// rest are still built. Both the mesh arrays and the parts are read through their stored
// addresses, except the list itself.
void ps2mesh_BuildPartPackets(const Ps2MeshTables* mesh, const Ps2PartList* list)
{
  if (!mesh || !list || !list->parts)
    return;
  const auto* positions = At<float>(mesh->positions);
  const auto* texCoords = At<float>(mesh->texCoords);
  const auto* normalRefs = At<uint16_t>(mesh->normalRefs);
  const auto* normals = At<float>(mesh->normals);
  for (uint32_t p = 0; p < list->count; ++p)
  {
    Ps2MeshPart& part = list->parts[p];
    const auto* material = At<uint32_t>(part.material);
    const auto* texture = material ? At<TmuTexture>(material[5]) : nullptr;
    float w, h;
    Normalised(texture, &w, &h);
    const bool tall = texture && w < h;
    // Twelve characters take in the terminator of the 11-letter name, so longer names starting
    // with it don't match.
    const bool wall = texture && strncasecmp(texture->name, "TWWWHTWAL10", 12) == 0;
    const uint32_t triangles = part.first & 0xFFFF;
    const auto* tri = At<Ps2MeshTriangle>(part.triangles);
    StripVertex* work = nullptr;
    if (triangles)
    {
      work = static_cast<StripVertex*>(
          ee::HeapAllocAligned(16, size_t{triangles} * 3 * sizeof(StripVertex)));
      if (!work)
      {
        debug_Print("WARNING: no memory to build a part of %u triangles.\n", triangles);
        continue;
      }
    }
    for (uint32_t k = 0; k < triangles && tri; ++k)
      for (int c = 0; c < 3; ++c)
      {
        const uint16_t* idx = tri[k].corner[c];
        StripVertex& sv = work[3 * k + static_cast<uint32_t>(c)];
        const float* pos = positions + 6u * idx[0];
        // A normal reference is six words, twelve 16-bit halves, and its first half picks the
        // normal.
        const float* n = normals + 3u * normalRefs[12u * idx[1]];
        const float s = texCoords[2u * idx[2]], t = texCoords[2u * idx[2] + 1];
        sv.x = pos[0], sv.y = pos[1], sv.z = pos[2];
        sv.nx = n[0], sv.ny = n[1], sv.nz = n[2];
        // Textures taller than wide are turned a quarter: at 64 by 256, s becomes t / 256 and t
        // becomes -s / 64.
        sv.s = tall ? t / h : s / w;
        sv.t = tall ? -s / w : t / h;
        sv.r = wall ? 100 : 127;
        sv.g = wall ? 100 : 127;
        sv.b = wall ? 0 : 127;
        sv.a = 127;
      }
    const int mode = texture && !wall ? PS2MESH_LIST : PS2MESH_UNTEXTURED;
    void* packet = ps2mesh_BuildStripPackets(3 * triangles, work, nullptr, mode);
    // The packet holds its own copy of the vertices, so the work array goes whether or not the
    // build succeeded.
    if (work)
      ee::HeapFree(work);
    if (!packet)
      continue;
    PacketRef* ref = pktref_Alloc();
    if (!ref)
      continue;
    ref->part = ee::AddrOf(&part);
    ref->word = ee::AddrOf(packet) | PS2MESH_PART_BIT;
    // Keeps the triangle count and puts the index above it; indices below 5,000 fit in 16 bits.
    part.first = (part.first & 0xFFFF) | static_cast<uint32_t>(pktref_IndexOf(ref)) << 16;
  }
}

// Indices already stored in parts no longer lead to a packet after this, so parts must be built
// afterwards.
void ps2mesh_Init()
{
  std::memset(s_refs, 0, sizeof(s_refs));
  s_refCount = 0;
  s_refWarned = false;
  ps2draw_ResetBatches();
}

// Hands out entries in order. A slot cleared by pktref_Free is not given out again until
// pktref_ReleaseTo lowers the count past it.
PacketRef* pktref_Alloc()
{
  if (s_refCount >= PKTREF_MAX)
  {
    if (!s_refWarned)
      debug_Print("WARNING: all %u packet references in use; the part is not drawn.\n", PKTREF_MAX);
    s_refWarned = true;
    return nullptr;
  }
  return &s_refs[s_refCount++];
}

int32_t pktref_IndexOf(const PacketRef* entry)
{
  if (entry < s_refs || entry >= s_refs + PKTREF_MAX)
    return -1;
  return static_cast<int32_t>(entry - s_refs);
}

// Checked against the table size, not the count: an entry not handed out has word 0, which
// ps2draw_SubmitPart takes as nothing to draw.
PacketRef* pktref_At(uint32_t index)
{
  return index < PKTREF_MAX ? &s_refs[index] : nullptr;
}

void pktref_Free(PacketRef* entry)
{
  if (pktref_IndexOf(entry) >= 0)
    *entry = PacketRef{};
}

uint32_t pktref_Count()
{
  return s_refCount;
}

// Drops every reference made since the mark, a value read earlier from pktref_Count: with 120 in
// use, mark 100 clears 100 to 119. The packets' memory is not released here. The table-full
// warning can then appear again.
void pktref_ReleaseTo(uint32_t mark)
{
  if (mark > s_refCount)
  {
    debug_Print("WARNING: packet references released to %u above the count %u; ignored.\n", mark,
                s_refCount);
    return;
  }
  for (uint32_t i = mark; i < s_refCount; ++i)
    s_refs[i] = PacketRef{};
  s_refCount = mark;
  s_refWarned = false;
}
