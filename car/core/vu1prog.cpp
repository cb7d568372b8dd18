// vu1prog.cpp -- the microprogram: model part (model-to-clip and model-to-screen), header part
// (scroll, fog, winding, the fan tag) and batch part (transform, light, fog, back faces, the
// clipper's fans, XGKICK). See vu1prog.h.
#include "car/core/vu1prog.h"

#include <cmath>
#include <cstring>

#include "car/core/vu1.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/ee/memory.h"
#include "console/ee/vif.h"
#include "console/ee/vu1_clip.h"

namespace
{
namespace ee = console::ee;

using M4 = float[4][4]; // quadword j: column j

// Does in software what the VU1 microprogram does in three stages that share one set of registers.
// The model part builds the matrices, the header part loads the constants and resets the winding
// and list counters, and the batch part turns input vertices into GS output and kicks it. The
// batch part relies on what the other two left behind, so they must have run first, and the
// winding sign and list counter carry on from batch to batch. The rest builds the upload chain,
// registers the function and sends the chain over VIF1.
struct Registers
{
  M4 model, modelClip, modelScreen;
  int32_t mode;
  // Header part.
  float scroll[2];
  // Fog is (F - w) x 255 / (F - N): 0 at distance F, and 255 at N before the clamp to 254.
  float fogF, fogScale;
  // Quadwords a vertex: position, colour and texture, plus a normal when it is 4.
  uint32_t perVertex;
  bool eye;
  float factor;
  float eyePos[3];
  float rows[2][4];
  M4 lightCol, lightDir;
  bool strip;
  float sign;
  // Counts down from 3 to the vertex that closes a list triangle; a full batch of 51 is 17
  // triangles and leaves it at 3 again.
  int listCounter;
  bool firstBatch;
};
Registers s_regs;

void Load(M4 m, ee::Vu1& vu, uint32_t addr)
{
  for (uint32_t i = 0; i < 4; ++i)
    std::memcpy(m[i], vu.Floats(addr + i), 16);
}

// Sums the columns weighted by v. Each out[c] is written while v is still being read, so out must
// not be v.
void Apply(float out[4], const M4 m, const float v[4])
{
  for (int c = 0; c < 4; ++c)
    out[c] = m[0][c] * v[0] + m[1][c] * v[1] + m[2][c] * v[2] + m[3][c] * v[3];
}

void Mul(M4 out, const M4 a, const M4 b)
{
  // The product is built aside, so out may be a or b. b acts first, then a.
  M4 r;
  for (int j = 0; j < 4; ++j)
    Apply(r[j], a, b[j]);
  std::memcpy(out, r, sizeof r);
}

// FTOI with saturation; NaN reads as 0.
int32_t Ftoi(float f)
{
  if (!(f == f))
    return 0;
  // 2147483520 is the largest float below 2^31. Casting an out-of-range float is undefined in C++,
  // so both ends are caught before the cast.
  if (f >= 2147483520.0f)
    return 2147483647;
  if (f <= -2147483648.0f)
    return -2147483647 - 1;
  return static_cast<int32_t>(f);
}

float Clamp(float v, float lo, float hi)
{
  // NaN fails both comparisons and comes out as lo.
  return v < lo ? lo : (v > hi ? hi : (v == v ? v : lo));
}

void Bits(uint32_t* out, float f)
{
  std::memcpy(out, &f, 4);
}

// A vertex kept from before the perspective divide, where position, colour and texture still vary
// linearly along an edge and can be cut together.
struct ClipVertex
{
  float clip[4];
  float colour[4];
  float tex[4];
};

// ST, RGBAQ and XYZF2 of a screen position (before the divide) with its colour and texture.
void Output(const Registers& r, uint32_t* q, const float s[4], const float tex[4],
            const float colour[4])
{
  // For w = 0 the reciprocal is infinite; Ftoi's saturation and NaN rule then keep the casts below
  // defined.
  const float rq = 1.0f / s[3];
  Bits(q + 0, tex[0] * rq);
  Bits(q + 1, tex[1] * rq);
  Bits(q + 2, rq);
  q[3] = 0;
  for (int c = 0; c < 4; ++c)
    q[4 + c] = static_cast<uint32_t>(Ftoi(colour[c]));
  const float fog = Clamp((r.fogF - s[3]) * r.fogScale, 0.0f, 254.0f);
  // X and Y carry four fraction bits, so 100.5 becomes 1608. In XYZF2 the same x 16 moves Z and
  // fog up to their fields, which start at bit 4; fog of 254 becomes 0xFE0 and stays clear of bit
  // 15.
  q[8] = static_cast<uint32_t>(Ftoi(s[0] * rq * 16.0f));
  q[9] = static_cast<uint32_t>(Ftoi(s[1] * rq * 16.0f));
  q[10] = static_cast<uint32_t>(Ftoi(s[2] * rq * r.factor * 16.0f));
  q[11] = static_cast<uint32_t>(Ftoi(fog * 16.0f));
}

void Light(const Registers& r, const float nrm[4], float colour[4])
{
  // The w of 0 keeps the model's translation out of the normal. The packet's own fourth component
  // instead scales the fourth light column, a term that doesn't depend on direction.
  const float n[4] = {nrm[0], nrm[1], nrm[2], 0.0f};
  float world[4];
  Apply(world, r.model, n);
  float i[4];
  for (int c = 0; c < 4; ++c)
    i[c] = r.lightDir[0][c] * world[0] + r.lightDir[1][c] * world[1] + r.lightDir[2][c] * world[2] +
           r.lightDir[3][c] * nrm[3];
  for (float& x : i)
    x = x > 0.0f ? x : 0.0f;
  for (int c = 0; c < 4; ++c)
    colour[c] *= i[0] * r.lightCol[0][c] + i[1] * r.lightCol[1][c] + i[2] * r.lightCol[2][c] +
                 i[3] * r.lightCol[3][c];
}

// The back face test: d = ((p2 - p0) x (p1 - p0)) . (eye - p0) x sign, then the sign turns.
bool BackFacing(Registers& r, const float* p0, const float* p1, const float* p2)
{
  // Works in model space, where the eye position is given too, so no vertex needs transforming.
  // With sign 1, p0 = (0,0,0), p1 = (1,0,0), p2 = (0,1,0) and the eye at (0,0,1), n is (0,0,-1)
  // and d is -1: back facing. An edge-on triangle gives 0 and counts as front.
  const float a[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
  const float b[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                      a[0] * b[1] - a[1] * b[0]};
  const float e[3] = {r.eyePos[0] - p0[0], r.eyePos[1] - p0[1], r.eyePos[2] - p0[2]};
  const float d = (n[0] * e[0] + n[1] * e[1] + n[2] * e[2]) * r.sign;
  return d < 0.0f;
}

// Clips the triangle against the six planes in order and kicks what is left as a fan.
void ClipTriangle(Registers& r, ee::Vu1& vu, const ClipVertex& a, const ClipVertex& b,
                  const ClipVertex& c)
{
  ClipVertex fan[ee::VU1_CLIP_ROOM<6>];
  const int count = ee::Vu1ClipFrustum(a, b, c, fan);
  if (count < 3)
    return;
  uint32_t* tag = vu.Qword(VU1_FAN);
  // The template tag keeps its upper bits; only the vertex count and the end-of-packet bit
  // (0x8000) are set anew. Six planes leave a triangle at most 3 + 6 = 9 corners, so tag and
  // vertices take 28 quadwords from 30 and end before VU1_POLY_A at 61.
  tag[0] = (tag[0] & ~0xFFFFu) | 0x8000u | static_cast<uint32_t>(count);
  for (int i = 0; i < count; ++i)
  {
    float s[4];
    float cs[4][4];
    Load(cs, vu, VU1_CLIP_SCREEN);
    Apply(s, cs, fan[i].clip);
    Output(r, vu.Qword(VU1_FAN + 1 + 3 * static_cast<uint32_t>(i)), s, fan[i].tex, fan[i].colour);
  }
  vu.XgKick(VU1_FAN);
}

void ModelPart(Registers& r, ee::Vu1& vu)
{
  M4 worldClip, clipScreen;
  Load(r.model, vu, VU1_MODEL);
  Load(worldClip, vu, VU1_WORLD_CLIP);
  Load(clipScreen, vu, VU1_CLIP_SCREEN);
  // Must come before modelScreen, which is built on this product.
  Mul(r.modelClip, worldClip, r.model);
  Mul(r.modelScreen, clipScreen, r.modelClip);
  r.mode = static_cast<int32_t>(vu.Qword(VU1_MODE)[0]);
}

void HeaderPart(Registers& r, ee::Vu1& vu)
{
  const float* s = vu.Floats(VU1_SCROLL);
  r.scroll[0] = s[0];
  r.scroll[1] = s[1];
  r.fogScale = 255.0f / s[2];
  r.fogF = s[3];
  const uint32_t* m = vu.Qword(VU1_MODE);
  r.eye = m[1] != 0;
  r.perVertex = m[2] == 3 ? 3 : 4;
  std::memcpy(&r.factor, m + 3, 4);
  std::memcpy(r.eyePos, vu.Floats(VU1_EYE), 12);
  // The same two quadwords serve as view-dependent rows in mode 3 and as light directions
  // otherwise; both readings are loaded and the batch part picks by mode.
  std::memcpy(r.rows[0], vu.Floats(VU1_LIGHT_DIR), 16);
  std::memcpy(r.rows[1], vu.Floats(VU1_LIGHT_DIR + 1), 16);
  Load(r.lightCol, vu, VU1_LIGHT_COL);
  Load(r.lightDir, vu, VU1_LIGHT_DIR);
  const uint32_t* tag = vu.Qword(vu.Top());
  std::memcpy(vu.Qword(VU1_FAN), tag, 16);
  // Low bits of 3 mark a triangle list, anything else a strip. The template copied above keeps
  // these bits until ClipTriangle puts its own count over them.
  r.strip = (tag[0] & 3) != 3;
  r.sign = 1.0f;
  r.listCounter = 3;
  r.firstBatch = true;
}

void BatchPart(Registers& r, ee::Vu1& vu)
{
  const uint32_t top = vu.Top();
  const uint32_t* tag = vu.Qword(top);
  uint32_t n = tag[0] & 0x7FFF;
  n = n > VU1_MAX_BATCH ? VU1_MAX_BATCH : n;
  // A full input is 1 + 4 x 51 = 205 quadwords, so the output starts right behind it and never
  // overlaps it.
  const uint32_t out = top + VU1_OUTPUT_OFFSET;
  std::memcpy(vu.Qword(out), tag, 16);
  // The copy counts the vertices written, so that a tag above 51 sends no stale quadwords.
  vu.Qword(out)[0] = (tag[0] & ~0x7FFFu) | n;
  const bool clipping = r.mode == VU1_MODE_CLIP || r.mode == VU1_MODE_VIEWDEP;
  const bool viewDep = r.mode == VU1_MODE_VIEWDEP;
  // Mode 3 has its rows where the light directions would be, so it can't be lit; without a normal
  // there is nothing to light.
  const bool lit = !viewDep && r.perVertex == 4;
  ClipVertex cv[VU1_MAX_BATCH];
  uint32_t outside[VU1_MAX_BATCH];
  float pos[VU1_MAX_BATCH][4];
  for (uint32_t i = 0; i < n; ++i)
  {
    const uint32_t in = top + 1 + r.perVertex * i;
    float p[4], colour[4], nrm[4] = {0, 0, 0, 0};
    std::memcpy(p, vu.Floats(in), 16);
    std::memcpy(colour, vu.Floats(in + 1), 16);
    // Points into VU1 memory, unlike the copies above, so the generated coordinates and the scroll
    // are written into the input batch itself.
    float* tex = vu.Floats(in + 2);
    if (r.perVertex == 4)
      std::memcpy(nrm, vu.Floats(in + 3), 16);
    p[3] = 1.0f;
    std::memcpy(pos[i], p, 16);
    if (viewDep && r.firstBatch && r.perVertex == 4)
    {
      tex[0] = 0.25f * (nrm[0] * r.rows[0][0] + nrm[1] * r.rows[0][1] + nrm[2] * r.rows[0][2]);
      tex[1] = 0.25f * (nrm[0] * r.rows[1][0] + nrm[1] * r.rows[1][1] + nrm[2] * r.rows[1][2]);
    }
    tex[0] += r.scroll[0];
    tex[1] += r.scroll[1];
    float s[4];
    Apply(s, r.modelScreen, p);
    if (lit)
      Light(r, nrm, colour);
    uint32_t* o = vu.Qword(out + 1 + 3 * i);
    Output(r, o, s, tex, colour);
    if (clipping)
    {
      Apply(cv[i].clip, r.modelClip, p);
      // Stored after lighting and scrolling, so the clipper's fans need neither again.
      std::memcpy(cv[i].colour, colour, 16);
      std::memcpy(cv[i].tex, tex, 16);
      outside[i] = ee::Vu1ClipOutside(cv[i].clip);
    }
    // Where a triangle closes: every vertex of a strip, every third of a list (the count runs
    // on across batches).
    bool closes = r.strip;
    if (!r.strip && --r.listCounter == 0)
    {
      r.listCounter = 3;
      closes = true;
    }
    if (!closes)
      continue;
    // The first two vertices of a batch close no triangle of it: nothing is tested there, but
    // the culling sign keeps its cadence.
    const bool whole = i >= 2;
    bool back = false;
    if (r.eye)
    {
      if (whole)
        back = BackFacing(r, pos[i - 2], pos[i - 1], pos[i]);
      r.sign = -r.sign;
    }
    if (!clipping)
    {
      if (back)
        o[11] = 0x8000;
      continue;
    }
    // Bit 15 is the GS's no-draw flag (ADC): the vertex still enters the queue, so the next strip
    // triangles keep their corners, but this triangle isn't drawn.
    if (back)
    {
      o[11] |= 0x8000;
      continue;
    }
    if (!whole)
      continue;
    const uint32_t a = outside[i - 2], b = outside[i - 1], c = outside[i];
    // Each mask has a bit for every plane its vertex is outside. No bits at all means wholly
    // inside, and the batch draws the triangle as it is.
    if ((a | b | c) == 0)
      continue;
    o[11] |= 0x8000;
    // A bit common to all three puts the whole triangle beyond one plane, so it is dropped.
    // Otherwise it is cut, and its fan goes out ahead of the batch, which is kicked after the
    // loop.
    if ((a & b & c) != 0)
      continue;
    ClipTriangle(r, vu, cv[i - 2], cv[i - 1], cv[i]);
  }
  r.firstBatch = false;
  vu.XgKick(out);
}

// The code bytes are our own: a fixed pattern the console matches the upload by.
constexpr uint32_t CODE_BYTES = VU1_CODE_INSTRUCTIONS * 8;
constexpr uint32_t CHAIN_QWORDS = 325;
struct Image
{
  alignas(16) uint32_t chain[(CHAIN_QWORDS + 1) * 4];
  uint8_t code[CODE_BYTES];
};

const Image& TheImage()
{
  static const Image image = []
  {
    Image im{};
    uint32_t x = 0xCA5E104u;
    for (uint8_t& b : im.code)
    {
      x = x * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(x >> 24);
    }
    uint32_t* w = im.chain;
    // The count leaves out the tag's own quadword, hence CHAIN_QWORDS + 1 in the array size.
    w[0] = CHAIN_QWORDS | 7u << 28; // end
    w[1] = 0;
    w[2] = 0;
    // This code sits in the tag's upper half and reaches the VIF only because the upload transfers
    // tags too. A count field of 0 means 256 instructions, the most one MPG carries, so 648 go as
    // 256 + 256 + 136.
    w[3] = static_cast<uint32_t>(ee::VIF_MPG) << 24 | 0u << 16 | 0; // 256 at 0
    std::memcpy(w + 4, im.code, 256 * 8);
    uint32_t* next = w + 4 + 512;
    next[0] = static_cast<uint32_t>(ee::VIF_MPG) << 24 | 0u << 16 | 256; // 256 at 256
    next[1] = 0;                                                         // to a 64-bit boundary
    std::memcpy(next + 2, im.code + 256 * 8, 256 * 8);
    next += 2 + 512;
    next[0] = static_cast<uint32_t>(ee::VIF_MPG) << 24 | 136u << 16 | 512; // 136 at 512
    next[1] = 0;
    std::memcpy(next + 2, im.code + 512 * 8, 136 * 8);
    return im;
  }();
  return image;
}
static_assert((4 + 512 + 2 + 512 + 2 + 272) == (CHAIN_QWORDS + 1) * 4);
} // namespace

const void* vu1prog_Chain()
{
  return TheImage().chain;
}

const void* vu1prog_Code()
{
  return TheImage().code;
}

void vu1prog_Register()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  // Passing s_regs as the context is what lets state last from one run to the next.
  ee::RegisterMicroprogram(vu1prog_Code(), CODE_BYTES, vu1prog_Run, &s_regs);
}

void vu1prog_Upload()
{
  vu1prog_Register();
  // A zero count makes the channel begin by fetching the tag at TADR.
  ee::WriteHwReg(ee::D1_BASE + ee::DN_QWC, 0);
  ee::WriteHwReg(ee::D1_BASE + ee::DN_TADR, ee::DmaAddr(ee::AddrOf(vu1prog_Chain())));
  ee::WriteHwReg(ee::D_STAT, 2);
  // The chain was written through the data cache; it must reach memory before the next line starts
  // the DMA.
  FlushCache(0);
  ee::WriteHwReg(ee::D1_BASE + ee::DN_CHCR, 0x145);
  sceGsSyncPath(0, 0);
}

void vu1prog_Reset()
{
  // Leaves everything zero, so the model and header parts must run again before a batch.
  s_regs = {};
}

void vu1prog_Run(ee::Vu1& vu, uint32_t pc, void* context)
{
  // Without a context the program's own registers are used. An address other than the three entry
  // points does nothing.
  Registers& r = context ? *static_cast<Registers*>(context) : s_regs;
  if (pc == VU1_PC_MODEL)
  {
    ModelPart(r, vu);
    vu.next_pc = VU1_PC_HEADER;
  }
  else if (pc == VU1_PC_HEADER)
  {
    HeaderPart(r, vu);
    vu.next_pc = VU1_PC_BATCH;
  }
  else if (pc == VU1_PC_BATCH)
    BatchPart(r, vu);
}
