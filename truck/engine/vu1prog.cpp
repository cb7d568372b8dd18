// vu1prog.cpp -- the truck racer's mesh microprogram (see vu1prog.h).
#include "truck/engine/vu1prog.h"

#include <cmath>
#include <cstring>

#include "console/base/fuzz_mark.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/ee/memory.h"
#include "console/ee/vif.h"
#include "console/ee/vu1_clip.h"
#include "truck/engine/util.h"

namespace
{
namespace ee = console::ee;

// What stays in the unit's registers from one part to the next.
struct Registers
{
  float model[4][4];
  float lightColour[4][4];
  uint32_t points;
  float pointPos[4][4], pointColour[4][4], pointFalloff[4][4];
  bool blend;
  bool meshPart;
  float fogDistance;
  float focal[2];
  float half[2];
  uint32_t fanTag[4];
};
Registers s_regs;

int32_t Ftoi(float f)
{
  return util_FloatToInt(f);
}

float Clamp(float v, float lo, float hi)
{
  return v < lo ? lo : (v > hi ? hi : (v == v ? v : lo));
}

void Load(float m[4][4], ee::Vu1& vu, uint32_t addr, uint32_t count = 4)
{
  for (uint32_t i = 0; i < count; ++i)
    std::memcpy(m[i], vu.Floats(addr + i), 16);
}

struct Vertex
{
  float view[3]; // camera space
  float colour[4];
  float st[2];
};

// Signed distance inside plane p: near, left, right, bottom, top.
float Inside(const Registers& r, const float* v, int plane)
{
  switch (plane)
  {
  case 0:
    return v[2] - TVU_NEAR;
  case 1:
    return v[0] * r.focal[0] + v[2] * r.half[0];
  case 2:
    return v[2] * r.half[0] - v[0] * r.focal[0];
  case 3:
    return v[1] * r.focal[1] + v[2] * r.half[1];
  default:
    return v[2] * r.half[1] - v[1] * r.focal[1];
  }
}

uint32_t Outcode(const Registers& r, const float* v)
{
  uint32_t m = 0;
  for (int p = 0; p < 5; ++p)
    if (!(Inside(r, v, p) >= 0.0f))
      m |= 1u << p;
  return m;
}

void Bits(uint32_t* out, float f)
{
  std::memcpy(out, &f, 4);
}

// ST (perspective: divided by z, Q 1/z), RGBAQ and XYZF2 of a vertex in front of the near plane.
void Output(const Registers& r, uint32_t* q, const Vertex& v)
{
  const float z = v.view[2] > TVU_NEAR ? v.view[2] : TVU_NEAR;
  const float rq = 1.0f / z;
  Bits(q + 0, v.st[0] * rq);
  Bits(q + 1, v.st[1] * rq);
  Bits(q + 2, rq);
  q[3] = 0;
  for (int c = 0; c < 4; ++c)
    q[4 + c] = static_cast<uint32_t>(Ftoi(Clamp(v.colour[c], 0.0f, 255.0f)));
  const float sx = Clamp(v.view[0] * r.focal[0] * rq, -2047.0f, 2047.0f);
  const float sy = Clamp(-v.view[1] * r.focal[1] * rq, -2047.0f, 2047.0f);
  q[8] = static_cast<uint32_t>(Ftoi((2048.0f + sx) * 16.0f));
  q[9] = static_cast<uint32_t>(Ftoi((2048.0f + sy) * 16.0f));
  q[10] = static_cast<uint32_t>(Ftoi(Clamp(TVU_DEPTH_SCALE * rq, 0.0f, 16777215.0f))) << 4;
  // Fog: clear to a quarter of the distance, the fog colour alone at the distance.
  const float d = r.fogDistance > 1.0f ? r.fogDistance : 1.0f;
  const float f = Clamp((d - v.view[2]) / (0.75f * d), 0.0f, 1.0f);
  q[11] = static_cast<uint32_t>(Ftoi(f * 255.0f)) << 4;
}

uint32_t TagHigh(uint32_t high, bool blend)
{
  // ABE is bit 6 of the tag's PRIM field (bit 53 of the tag, bit 21 of its second word).
  return blend ? high : high & ~(1u << 21);
}

void SendFan(const Registers& r, ee::Vu1& vu, const Vertex* poly, int count)
{
  uint32_t* tag = vu.Qword(TVU_FAN_AREA);
  std::memcpy(tag, r.fanTag, 16);
  tag[0] = 0x8000u | static_cast<uint32_t>(count);
  tag[1] = TagHigh(r.fanTag[1], r.blend);
  for (int i = 0; i < count; ++i)
    Output(r, vu.Qword(TVU_FAN_AREA + 1 + 3 * static_cast<uint32_t>(i)), poly[i]);
  vu.XgKick(TVU_FAN_AREA);
}

void ClipTriangle(const Registers& r, ee::Vu1& vu, const Vertex& a, const Vertex& b,
                  const Vertex& c)
{
  Vertex fan[ee::VU1_CLIP_ROOM<5>];
  const int count = ee::Vu1ClipTriangle<5>(
      a, b, c, fan, [&r](const Vertex& v, int plane) { return Inside(r, v.view, plane); });
  if (count >= 3)
    SendFan(r, vu, fan, count);
}

void Apply(float out[3], const float m[4][4], const float v[3])
{
  for (int c = 0; c < 3; ++c)
    out[c] = v[0] * m[0][c] + v[1] * m[1][c] + v[2] * m[2][c] + m[3][c];
}

void ContextPart(Registers& r, ee::Vu1& vu)
{
  Load(r.model, vu, TVU_MODEL);
  Load(r.lightColour, vu, TVU_LIGHT_COLOUR);
  const uint32_t* flags = vu.Qword(TVU_FLAGS);
  r.blend = flags[1] != 0;
  r.meshPart = flags[2] == 3;
  r.fogDistance = vu.Floats(TVU_FOG)[2];
  r.points = vu.Qword(TVU_POINT_COUNT)[0];
  r.points = r.points > 4 ? 4 : r.points;
  Load(r.pointPos, vu, TVU_POINT_POS, r.points);
  Load(r.pointColour, vu, TVU_POINT_COLOUR, r.points);
  Load(r.pointFalloff, vu, TVU_POINT_FALLOFF, r.points);
  const float* proj = vu.Floats(TVU_PROJECTION);
  const float* half = vu.Floats(TVU_PROJECTION + 1);
  r.focal[0] = proj[0], r.focal[1] = proj[1];
  r.half[0] = half[0], r.half[1] = half[1];
}

void HeaderPart(Registers& r, ee::Vu1& vu)
{
  std::memcpy(r.fanTag, vu.Qword(vu.Top()), 16);
}

// The ambient colour scales the vertex colour, not its alpha (the unlit context's zero ambient
// leaves its shadows black but as opaque as their textures); the point lights (mesh parts
// only) add to it.
void Light(const Registers& r, const float* view, float* colour)
{
  for (int c = 0; c < 3; ++c)
    colour[c] *= r.lightColour[3][c];
  if (!r.meshPart)
    return;
  for (uint32_t p = 0; p < r.points; ++p)
  {
    const float* lp = r.pointPos[p];
    const float dx = lp[0] - view[0], dy = lp[1] - view[1], dz = lp[2] - view[2];
    const float d2 = dx * dx + dy * dy + dz * dz;
    const float* f = r.pointFalloff[p];
    if (d2 < f[0])
    {
      // The context holds a light's colour as (blue, green, red).
      const float k = (f[0] - f[1] * d2) * f[2];
      for (int c = 0; c < 3; ++c)
        colour[c] += r.pointColour[p][2 - c] * k;
    }
  }
}

FUZZ_NO_HOOKS void ChunkPart(Registers& r, ee::Vu1& vu)
{
  const uint32_t top = vu.Top();
  uint32_t* tag = vu.Qword(top);
  uint32_t n = tag[0] & 0x7FFF;
  n = n > TVU_MAX_CHUNK ? TVU_MAX_CHUNK : n;
  const bool strip = ((tag[1] >> 15) & 7) == 4;
  tag[1] = TagHigh(tag[1], r.blend);
  Vertex v[TVU_MAX_CHUNK];
  uint32_t code[TVU_MAX_CHUNK];
  for (uint32_t i = 0; i < n; ++i)
  {
    const uint32_t in = top + 1 + 3 * i;
    Vertex& x = v[i];
    Apply(x.view, r.model, vu.Floats(in));
    std::memcpy(x.colour, vu.Floats(in + 1), 16);
    std::memcpy(x.st, vu.Floats(in + 2), 8);
    Light(r, x.view, x.colour);
    code[i] = Outcode(r, x.view);
  }
  for (uint32_t i = 0; i < n; ++i)
  {
    uint32_t* out = vu.Qword(top + 1 + 3 * i);
    Output(r, out, v[i]);
    // A list closes a triangle at every third vertex, a strip at every vertex from the third.
    const bool closes = i >= 2 && (strip || i % 3 == 2);
    if (!closes)
      continue;
    const uint32_t a = code[i - 2], b = code[i - 1], c = code[i];
    if ((a | b | c) == 0)
      continue;
    out[11] |= 0x8000; // ADC: the chunk's primitive leaves this triangle out
    if ((a & b & c) != 0)
      continue;
    ClipTriangle(r, vu, v[i - 2], v[i - 1], v[i]);
  }
  vu.XgKick(top);
}

// The code bytes are our own: a fixed pattern the console matches the upload by.
struct Image
{
  alignas(16) uint32_t chain[(1 + TVU_CODE_PAIRS / 2) * 4 + 4];
  uint8_t code[TVU_CODE_BYTES];
};

const Image& TheImage()
{
  static const Image image = []
  {
    Image im{};
    uint32_t x = 0x7A0C81u;
    for (uint8_t& b : im.code)
    {
      x = x * 1103515245u + 12345u;
      b = static_cast<uint8_t>(x >> 16);
    }
    uint32_t* w = im.chain;
    w[0] = (TVU_CODE_PAIRS / 2) | 7u << 28; // end tag
    w[1] = 0;
    w[2] = 0; // NOP
    w[3] = static_cast<uint32_t>(ee::VIF_MPG) << 24 | (TVU_CODE_PAIRS & 0xFF) << 16 | 0;
    std::memcpy(w + 4, im.code, TVU_CODE_BYTES);
    return im;
  }();
  return image;
}
} // namespace

const void* tvu1_Chain()
{
  return TheImage().chain;
}

const void* tvu1_Code()
{
  return TheImage().code;
}

void tvu1_Register()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  ee::RegisterMicroprogram(tvu1_Code(), TVU_CODE_BYTES, tvu1_Run, &s_regs);
}

void tvu1_Run(ee::Vu1& vu, uint32_t pc, void* context)
{
  Registers& r = context ? *static_cast<Registers*>(context) : s_regs;
  if (pc == TVU_PC_CONTEXT)
  {
    ContextPart(r, vu);
    vu.next_pc = TVU_PC_HEADER;
  }
  else if (pc == TVU_PC_HEADER)
  {
    HeaderPart(r, vu);
    vu.next_pc = TVU_PC_CHUNK;
  }
  else if (pc == TVU_PC_CHUNK)
    ChunkPart(r, vu);
}

void vu1_LoadMicrocode()
{
  tvu1_Register();
  ee::WriteHwReg(ee::D1_BASE + ee::DN_QWC, 0);
  ee::WriteHwReg(ee::D1_BASE + ee::DN_TADR, ee::DmaAddr(ee::AddrOf(tvu1_Chain())));
  ee::WriteHwReg(ee::D_STAT, 2);
  FlushCache(0);
  ee::WriteHwReg(ee::D1_BASE + ee::DN_CHCR, 0x145);
  sceGsSyncPath(0, 0);
}
