// vu1prog.cpp -- the mesh microprogram: object part (model-to-screen and model-to-clip),
// packet part (object-space lights, the clipped polygons' tag) and batch part (lighting,
// transform, clipping against the guard-band frustum into separate fans, XGKICK).
#include "boat/engine/vu1prog.h"

#include <cmath>
#include <cstring>

#include "console/ee/gs_lib.h"
#include "console/ee/vif.h"
#include "console/ee/vu1_clip.h"
#include "engine/util.h"

namespace
{
namespace ee = console::ee;

// The microprogram's registers: what stays from one part to the next.
struct Registers
{
  float modelClip[4][4];
  float rotation[3][4];
  float normalLight[4][4]; // in object space
  uint32_t unlit;
  uint32_t perVertex;
  float scroll[2];
};
Registers s_regs;

// Applies a matrix stored as the images of the four basis vectors.
void Apply(float out[4], const float m[4][4], const float v[4])
{
  for (int c = 0; c < 4; ++c)
    out[c] = v[0] * m[0][c] + v[1] * m[1][c] + v[2] * m[2][c] + v[3] * m[3][c];
}

void Load(float m[4][4], ee::Vu1& vu, uint32_t addr)
{
  for (int i = 0; i < 4; ++i)
    std::memcpy(m[i], vu.Floats(addr + static_cast<uint32_t>(i)), 16);
}

// FTOI with saturation (the vector unit clamps; NaN reads as 0).
int32_t Ftoi(float f)
{
  return util_FloatToInt(f);
}

struct ClipVertex
{
  float clip[4];
  float color[4];
  float uv[4]; // scrolled u, v
  float obj[4];
};

// Writes ST, RGBAQ and XYZF2 of a vertex from its screen position.
void WriteOutput(uint32_t* q, const float screen[4], const float uv[2], const float color[4])
{
  const float rq = 1.0f / screen[3];
  float st[4] = {uv[0] * rq, uv[1] * rq, rq, 0.0f};
  std::memcpy(q, st, 16);
  for (int c = 0; c < 4; ++c)
    q[4 + c] = static_cast<uint32_t>(Ftoi(color[c]));
  for (int c = 0; c < 4; ++c)
    q[8 + c] = static_cast<uint32_t>(Ftoi(screen[c] * rq * 16.0f));
}

void ObjectPart(Registers& r, ee::Vu1& vu)
{
  float model[4][4], toScreen[4][4], toClip[4][4];
  Load(model, vu, VU1_MODEL);
  Load(toScreen, vu, VU1_WORLD_SCREEN);
  Load(toClip, vu, VU1_WORLD_CLIP);
  for (int i = 0; i < 4; ++i)
  {
    float s[4];
    Apply(s, toScreen, model[i]);
    Apply(r.modelClip[i], toClip, model[i]);
    std::memcpy(vu.Floats(VU1_MODEL + static_cast<uint32_t>(i)), s, 16);
  }
  // The normals turn with the model's rotation alone: a scaled model's axes are taken back to
  // unit length, or a model drawn at half size would be lit at half strength. A rotation's axes
  // are unit to rounding and are kept exactly as they are.
  for (int i = 0; i < 3; ++i)
  {
    std::memcpy(r.rotation[i], model[i], 16);
    r.rotation[i][3] = 0.0f;
    const float len2 =
        model[i][0] * model[i][0] + model[i][1] * model[i][1] + model[i][2] * model[i][2];
    if (len2 > 0.0f && std::fabs(len2 - 1.0f) > 1e-4f)
    {
      const float inv = 1.0f / std::sqrt(len2);
      for (int k = 0; k < 3; ++k)
        r.rotation[i][k] *= inv;
    }
  }
}

void PacketPart(Registers& r, ee::Vu1& vu)
{
  float nl[4][4];
  Load(nl, vu, VU1_NORMAL_LIGHT);
  for (int i = 0; i < 3; ++i)
    Apply(r.normalLight[i], nl, r.rotation[i]);
  std::memcpy(r.normalLight[3], nl[3], 16);
  std::memcpy(vu.Qword(VU1_CLIP_TAG), vu.Qword(vu.Top()), 16);
  const uint32_t* flags = vu.Qword(VU1_FLAGS);
  r.unlit = flags[1];
  r.perVertex = flags[2] == 3 ? 3 : 4;
  std::memcpy(r.scroll, vu.Floats(VU1_SCROLL), 8);
}

// The light block (light colours, point lights): read once per batch, unless the batch's
// output lands on it.
struct Lights
{
  float color[4][4];
  uint32_t points;
  float pos[4][4], pointColor[4][4], param[4][4];

  void Read(ee::Vu1& vu)
  {
    Load(color, vu, VU1_LIGHT_COLOR);
    points = vu.Qword(VU1_POINT_COUNT)[0];
    points = points > 4 ? 4 : points;
    for (uint32_t p = 0; p < points; ++p)
    {
      std::memcpy(pos[p], vu.Floats(VU1_POINT_POS + p), 16);
      std::memcpy(pointColor[p], vu.Floats(VU1_POINT_COLOR + p), 16);
      std::memcpy(param[p], vu.Floats(VU1_POINT_PARAM + p), 16);
    }
  }
};

void Light(const Registers& r, const Lights& lights, const float pos[4], const float normal[4],
           float color[4])
{
  if (!r.unlit && r.perVertex == 4)
  {
    float n[4] = {normal[0], normal[1], normal[2], 1.0f}, s[4];
    Apply(s, r.normalLight, n);
    for (float& c : s)
      c = c > 0.0f ? c : 0.0f;
    float l[4];
    Apply(l, lights.color, s);
    for (int c = 0; c < 4; ++c)
      color[c] *= l[c];
  }
  for (uint32_t p = 0; p < lights.points; ++p)
  {
    const float* lp = lights.pos[p];
    const float* lcol = lights.pointColor[p];
    const float* par = lights.param[p];
    const float dx = lp[0] - pos[0], dy = lp[1] - pos[1], dz = lp[2] - pos[2];
    const float d2 = dx * dx + dy * dy + dz * dz;
    if (d2 < par[0])
    {
      const float k = (par[0] - par[1] * d2) * par[2];
      for (int c = 0; c < 3; ++c)
        color[c] += lcol[c] * k;
    }
  }
  for (int c = 0; c < 4; ++c)
    color[c] = color[c] < 255.0f ? color[c] : 255.0f;
  for (int c = 0; c < 3; ++c)
    color[c] = color[c] > 20.0f ? color[c] : 20.0f;
}

void SendFan(ee::Vu1& vu, const float toScreen[4][4], const ClipVertex* poly, int count)
{
  uint32_t* empty = vu.Qword(VU1_FAN_AREA);
  empty[0] = 0x8000;
  empty[1] = empty[2] = empty[3] = 0;
  vu.XgKick(VU1_FAN_AREA);
  uint32_t* tag = vu.Qword(VU1_FAN_AREA + 1);
  std::memcpy(tag, vu.Qword(VU1_CLIP_TAG), 16);
  tag[0] = (tag[0] & ~0xFFFFu) | 0x8000u | static_cast<uint32_t>(count);
  for (int i = 0; i < count; ++i)
  {
    float screen[4];
    float obj[4] = {poly[i].obj[0], poly[i].obj[1], poly[i].obj[2], 1.0f};
    Apply(screen, toScreen, obj);
    WriteOutput(vu.Qword(VU1_FAN_AREA + 2 + 3 * static_cast<uint32_t>(i)), screen, poly[i].uv,
                poly[i].color);
  }
  vu.XgKick(VU1_FAN_AREA + 1);
}

void BatchPart(Registers& r, ee::Vu1& vu)
{
  const uint32_t top = vu.Top();
  const uint32_t* tag = vu.Qword(top);
  uint32_t n = tag[0] & 0x7FFF;
  n = n > VU1_MAX_BATCH ? VU1_MAX_BATCH : n;
  const uint64_t tagLo = tag[0] | static_cast<uint64_t>(tag[1]) << 32;
  const bool strip = ((tagLo >> 47) & 7) == 4;
  float toScreen[4][4];
  Load(toScreen, vu, VU1_MODEL);
  ClipVertex v[VU1_MAX_BATCH];
  uint32_t outside[VU1_MAX_BATCH];
  // Outputs go to top + 1 .. top + 3n (wrapping); the light block is at 10-26.
  const uint32_t outFirst = (top + 1) & (ee::VU1_MEM_QWORDS - 1);
  const bool overwritesLights =
      outFirst + 3 * n > ee::VU1_MEM_QWORDS ||
      (outFirst < VU1_POINT_PARAM + 4 && outFirst + 3 * n > VU1_LIGHT_COLOR);
  Lights lights;
  lights.Read(vu);
  for (uint32_t i = 0; i < n; ++i)
  {
    const uint32_t in = top + 1 + r.perVertex * i;
    float pos[4], color[4], uv[4], normal[4] = {0, 0, 0, 0};
    std::memcpy(pos, vu.Floats(in), 16);
    std::memcpy(color, vu.Floats(in + 1), 16);
    std::memcpy(uv, vu.Floats(in + 2), 16);
    if (r.perVertex == 4)
      std::memcpy(normal, vu.Floats(in + 3), 16);
    pos[3] = 1.0f;
    if (overwritesLights && i > 0)
      lights.Read(vu);
    Light(r, lights, pos, normal, color);
    float screen[4];
    Apply(screen, toScreen, pos);
    ClipVertex& cv = v[i];
    Apply(cv.clip, r.modelClip, pos);
    std::memcpy(cv.color, color, 16);
    cv.uv[0] = uv[0] + r.scroll[0];
    cv.uv[1] = uv[1] + r.scroll[1];
    cv.uv[2] = cv.uv[3] = 0.0f;
    std::memcpy(cv.obj, pos, 16);
    outside[i] = ee::Vu1ClipOutside(cv.clip);
    uint32_t* out = vu.Qword(top + 1 + 3 * i);
    WriteOutput(out, screen, cv.uv, color);
    // A list closes a triangle at every third vertex, a strip at every vertex from the third.
    const bool closes = i >= 2 && (strip || i % 3 == 2);
    if (!closes)
      continue;
    const uint32_t a = outside[i - 2], b = outside[i - 1], c = outside[i];
    if ((a | b | c) == 0)
      continue;
    out[11] |= 0x8000; // ADC: the batch's primitive leaves this triangle out
    if ((a & b & c) != 0)
      continue;
    ClipVertex fan[ee::VU1_CLIP_ROOM<6>];
    const int count = ee::Vu1ClipFrustum(v[i - 2], v[i - 1], cv, fan);
    if (count >= 3)
      SendFan(vu, toScreen, fan, count);
  }
  vu.XgKick(top);
}

// The code bytes are our own: a fixed pattern the console matches the upload by.
struct Image
{
  alignas(16) uint32_t chain[(242 + 1) * 4];
  uint8_t code[VU1_CODE_BYTES];
};

const Image& TheImage()
{
  static const Image image = []
  {
    Image im{};
    uint32_t x = 0x5EB0A7u;
    for (uint8_t& b : im.code)
    {
      x = x * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(x >> 24);
    }
    uint32_t* w = im.chain;
    w[0] = 242 | 7u << 28; // end tag
    w[1] = 0;
    w[2] = 0;                                                       // NOP
    w[3] = static_cast<uint32_t>(ee::VIF_MPG) << 24 | 0u << 16 | 0; // 256 pairs at 0
    std::memcpy(w + 4, im.code, 256 * 8);
    uint32_t* next = w + 4 + 512;
    next[0] = static_cast<uint32_t>(ee::VIF_MPG) << 24 | 227u << 16 | 256;
    next[1] = 0; // NOP: the code starts on a 64-bit boundary
    std::memcpy(next + 2, im.code + 256 * 8, 227 * 8);
    return im;
  }();
  return image;
}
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
  ee::RegisterMicroprogram(vu1prog_Code(), VU1_CODE_BYTES, vu1prog_Run, &s_regs);
}

void vu1prog_Run(ee::Vu1& vu, uint32_t pc, void* context)
{
  Registers& r = context ? *static_cast<Registers*>(context) : s_regs;
  if (pc == VU1_PC_OBJECT)
  {
    ObjectPart(r, vu);
    vu.next_pc = VU1_PC_PACKET;
  }
  else if (pc == VU1_PC_PACKET)
  {
    PacketPart(r, vu);
    vu.next_pc = VU1_PC_BATCH;
  }
  else if (pc == VU1_PC_BATCH)
    BatchPart(r, vu);
}
