// edraw.cpp -- the engine's frame: the tree walk, the visibility and level choice, the four
// vertex paths, the per-object render state, textures through the units' registers, the
// clipper and the statistics.
#include "cabinet/engine/edraw.h"

#include "board/bus/cab_io.h"
#include "board/glide/glide.h"
#include "cabinet/engine/eblit.h"
#include "cabinet/engine/edump.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/video/txt.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/libc/cab_math.h"

namespace eng
{
namespace
{
constexpr uint32_t CHIP = 0xA8000000;
constexpr uint32_t REG_COLOR_PATH = 0x104, REG_MODE = 0x300, REG_LOD = 0x304;
constexpr uint32_t REG_DETAIL = 0x308, REG_BASE = 0x30C, REG_NCC0 = 0x324, REG_NCC1 = 0x354;
constexpr uint32_t MODE_NCC1 = 0x20;
constexpr uint32_t OBJECT_PATH = 0x0C600C09;
constexpr float SNAP = 1048576.0f;

XVertex s_xv[XVERTS];
int s_xnext = 0; // the clipper's next free entry
bool s_overflow = false;
FrameStats s_stats, s_shown;
bool s_blits_first = false;
uint32_t s_tri_count = 0;
uint32_t s_last_vsyncs = 0;
int s_cur_view = 0;

struct Light
{
  uint32_t kind;
  float pos[3];
  float dir[3];
  int16_t chain[4]; // the next light of each view's chain, -1 its end
};
Light s_lights[16];
int s_nlights = 0;
int16_t s_light_head[4] = {-1, -1, -1, -1};

// The texture each unit draws, and each unit's two colour-table slots.
const TexDesc* s_unit_tex[2];
const uint32_t* s_ncc_loaded[2][2];
int s_ncc_next[2];
int32_t s_reflection = -1;

uint32_t UnitReg(int unit, uint32_t reg)
{
  return CHIP | (unit ? 0x1000u : 0x800u) | reg;
}

uint32_t Count()
{
  return cab_cp0_r(CAB_CP0_COUNT);
}

float Snap(float x)
{
  return (x + SNAP) - SNAP;
}

// The unit's registers for t; a compressed format's table to the slot not in use, unless a
// slot holds it already.
void UseTexture(int unit, const TexDesc* t, uint32_t mode_top)
{
  if (!t || t->address < 0)
    return;
  if (s_unit_tex[unit] == t && !mode_top)
    return;
  s_unit_tex[unit] = t;
  uint32_t mode = t->mode & ~MODE_NCC1;
  if (t->format == GR_TEXFMT_YIQ_422 || t->format == GR_TEXFMT_AYIQ_8422)
  {
    int slot = s_ncc_loaded[unit][0] == t->ncc ? 0 : s_ncc_loaded[unit][1] == t->ncc ? 1 : -1;
    if (slot < 0)
    {
      slot = s_ncc_next[unit];
      s_ncc_next[unit] ^= 1;
      const uint32_t at = UnitReg(unit, slot ? REG_NCC1 : REG_NCC0);
      for (uint32_t k = 0; k < 12; k++)
        cab_io_w32(at + 4 * k, t->ncc[k]);
      s_ncc_loaded[unit][slot] = t->ncc;
    }
    if (slot)
      mode |= MODE_NCC1;
  }
  if (mode_top)
    mode = (mode & 0xFFF) | mode_top;
  cab_io_w32(UnitReg(unit, REG_MODE), mode);
  cab_io_w32(UnitReg(unit, REG_LOD), t->lod_reg);
  cab_io_w32(UnitReg(unit, REG_BASE), t->base_reg);
}

void FifoPoll()
{
  if ((++s_tri_count & 127) != 0)
    return;
  const uint32_t start = Count();
  for (int polls = 0; ((grSstStatus() >> 12) & 0xFFFF) < 64 && polls < 100000; polls++)
    CabIdle();
  s_stats.fifo += float(Count() - start);
}

// Plane distances: inside when >= 0.
float Distance(const View& v, const XVertex& p, int plane)
{
  switch (plane)
  {
  case 0:
    return p.cz - v.near;
  case 1:
    return p.cz * v.tan_h - p.cx;
  case 2:
    return p.cz * v.tan_h + p.cx;
  case 3:
    return p.cz * v.tan_v - p.cy;
  default:
    return p.cz * v.tan_v + p.cy;
  }
}

void Send(int a, int b, int c, bool two)
{
  // Third, second, first.
  if (two)
    grDrawTriangleTmu01(&s_xv[c], &s_xv[b], &s_xv[a]);
  else
    grDrawTriangleTmu0(&s_xv[c], &s_xv[b], &s_xv[a]);
  s_stats.triangles++;
  FifoPoll();
}

// A vertex on the edge from a to b where the plane's distance is 0.
int Cut(const View& v, int a, int b, float da, float db)
{
  if (s_xnext >= XVERTS)
  {
    s_overflow = true;
    s_stats.overflow++;
    return -1;
  }
  const XVertex& p = s_xv[a];
  const XVertex& q = s_xv[b];
  const float t = da / (da - db);
  XVertex& n = s_xv[s_xnext];
  n = XVertex{};
  n.cx = p.cx + (q.cx - p.cx) * t;
  n.cy = p.cy + (q.cy - p.cy) * t;
  n.cz = p.cz + (q.cz - p.cz) * t;
  n.shade = p.shade + (q.shade - p.shade) * t;
  // Perspective-correct: s/w times the depth is s, interpolated and divided again.
  const float sp = p.s0 * p.cz, sq = q.s0 * q.cz, tp = p.t0 * p.cz, tq = q.t0 * q.cz;
  const float z = n.cz > 0.000001f ? n.cz : 0.000001f;
  const float oow = 1.0f / z;
  n.oow = n.oow2 = oow;
  n.s0 = (sp + (sq - sp) * t) * oow;
  n.t0 = (tp + (tq - tp) * t) * oow;
  n.x = Snap(n.cx * oow * v.scale_x + v.cx);
  n.y = Snap(n.cy * oow * v.scale_y + v.cy);
  n.s1 = n.t1 = n.normal_y = 255.0f;
  return s_xnext++;
}

void Clip(const View& v, int a, int b, int c, uint32_t planes, bool two)
{
  int plane = 0;
  while (plane < 5 && !(planes & (1u << plane)))
    plane++;
  if (plane == 5)
  {
    Send(a, b, c, two);
    return;
  }
  const uint32_t rest = planes & ~(1u << plane);
  const int in[3] = {a, b, c};
  float d[3];
  int inside = 0;
  for (int k = 0; k < 3; k++)
  {
    d[k] = Distance(v, s_xv[in[k]], plane);
    inside += d[k] >= 0;
  }
  if (inside == 0)
    return;
  if (inside == 3)
  {
    Clip(v, a, b, c, rest, two);
    return;
  }
  // The polygon the plane leaves, in the triangle's own order, then a fan of it.
  int poly[4], n = 0;
  for (int k = 0; k < 3; k++)
  {
    const int j = (k + 1) % 3;
    if (d[k] >= 0)
      poly[n++] = in[k];
    if ((d[k] >= 0) != (d[j] >= 0))
    {
      const int cut = Cut(v, in[k], in[j], d[k], d[j]);
      if (cut < 0)
        return; // no room: the rest of this triangle is dropped
      poly[n++] = cut;
    }
  }
  for (int k = 1; k + 1 < n; k++)
    Clip(v, poly[0], poly[k], poly[k + 1], rest, two);
}

bool OnScreen(const View& v, const XVertex& p)
{
  return p.cz >= v.near && p.x >= 0 && p.x <= v.width && p.y >= 0 && p.y <= v.height;
}

// m = a b for 3 x 3.
void Mul(const float a[3][3], const float b[3][3], float out[3][3])
{
  float t[3][3];
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      t[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      out[r][c] = t[r][c];
}

// The frame of each object in the walk.
struct Place
{
  float m[3][3];
  float p[3];
};

uint32_t DrawModel(const View& v, int16_t index, const Place& world, uint32_t planes, int lod)
{
  const uint32_t start = Count();
  EObj& o = *obj(index);
  const ModelRecord* rec = model_record(o.model);
  const uint8_t* base = model_base(o.model);
  if (!rec)
    return 0;
  const LodEntry& l = rec->lod[lod];
  if (l.nvertices > OBJ_VERTS_MAX)
    fatalf(0, "Object with %d > %d verts", int(l.nvertices), OBJ_VERTS_MAX);
  const int lib = o.model >> 12;
  // Object to camera: the rows of the world matrix taken through the camera's axes.
  float m[3][3], t[3];
  float wm[3][3];
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      wm[r][c] = world.m[r][c];
  if (o.flags & OBJ_IDENTITY)
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++)
        wm[r][c] = r == c ? 1.0f : 0.0f;
  float d[3];
  for (int k = 0; k < 3; k++)
    d[k] = world.p[k] - v.cam_p[k];
  for (int j = 0; j < 3; j++)
  {
    t[j] = d[0] * v.cam_m[j][0] + d[1] * v.cam_m[j][1] + d[2] * v.cam_m[j][2];
    for (int k = 0; k < 3; k++)
      m[k][j] = wm[k][0] * v.cam_m[j][0] + wm[k][1] * v.cam_m[j][1] + wm[k][2] * v.cam_m[j][2];
  }
  if (o.flags & OBJ_FACING)
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++)
        m[r][c] = r == c ? 1.0f : 0.0f;

  const bool lit = l.flags & 2;
  const int path = (o.flags & OBJ_REFLECT) && lit       ? 2
                   : (o.flags & OBJ_REFLECT_TEX) && lit ? 3
                   : lit                                ? 1
                                                        : 0;
  const auto* mv = reinterpret_cast<const ModelVertex*>(base + l.vertices);
  const float* normals = l.normals ? reinterpret_cast<const float*>(base + l.normals) : nullptr;
  // The lit paths take the first light chained to the view.
  const int16_t head = s_light_head[s_cur_view & 3];
  const Light* light = head >= 0 ? &s_lights[head] : nullptr;
  float ldir[3] = {0, -1, 0};
  if (light)
    for (int k = 0; k < 3; k++)
      ldir[k] = light->dir[k];
  float lcam[3];
  for (int j = 0; j < 3; j++)
    lcam[j] = ldir[0] * v.cam_m[j][0] + ldir[1] * v.cam_m[j][1] + ldir[2] * v.cam_m[j][2];
  float i0 = (1.0f - (v.light[0] + (path == 1 ? o.light_offset : 0.0f))) * 255.0f;
  i0 = i0 < 0 ? 0 : i0 > 255 ? 255 : i0;
  // The reflection's anchor: the object's (or its parent's) world x and z and rotation.
  const EObj& anchor = o.parent >= 0 ? *obj(o.parent) : o;
  const float k = o.env_scale;
  const bool keep_cam = planes || path >= 2;
  // From the last vertex down: a link copies an entry further on, already done.
  for (int i = int(l.nvertices) - 1; i >= 0; i--)
  {
    XVertex& x = s_xv[i];
    const ModelVertex& s = mv[i];
    if (s.link)
    {
      const XVertex& from = s_xv[i + s.link];
      x.x = from.x;
      x.y = from.y;
      x.oow = x.oow2 = from.oow;
      x.cx = from.cx;
      x.cy = from.cy;
      x.cz = from.cz;
    }
    else
    {
      const float px = s.x * m[0][0] + s.y * m[1][0] + s.z * m[2][0] + t[0];
      const float py = s.x * m[0][1] + s.y * m[1][1] + s.z * m[2][1] + t[1];
      const float pz = s.x * m[0][2] + s.y * m[1][2] + s.z * m[2][2] + t[2];
      const float oow = pz == 0 ? 65535.0f : 1.0f / pz;
      x.oow = x.oow2 = oow;
      x.x = Snap(px * oow * v.scale_x + v.cx);
      x.y = Snap(py * oow * v.scale_y + v.cy);
      if (keep_cam)
      {
        x.cx = px;
        x.cy = py;
        x.cz = pz;
      }
    }
    if (path == 0)
      x.shade = float(s.intensity);
    else
    {
      float n[3] = {0, 1, 0};
      if (normals)
        for (int j = 0; j < 3; j++)
          n[j] = normals[3 * i] * m[0][j] + normals[3 * i + 1] * m[1][j] +
                 normals[3 * i + 2] * m[2][j];
      const float dot = n[0] * lcam[0] + n[1] * lcam[1] + n[2] * lcam[2];
      x.shade = dot > 0 ? i0 : (dot + 1) * i0;
      if (path >= 2)
      {
        const float r[3] = {-2 * n[2] * n[0], -2 * n[2] * n[1], 1 - 2 * n[2] * n[2]};
        const float a = s.x * anchor.m[0][0] + s.y * anchor.m[1][0] + s.z * anchor.m[2][0];
        const float b = s.x * anchor.m[0][2] + s.y * anchor.m[1][2] + s.z * anchor.m[2][2];
        const float r0 = r[0] * v.cam_m[0][0] + r[1] * v.cam_m[0][1] + r[2] * v.cam_m[0][2];
        const float r2 = r[0] * v.cam_m[2][0] + r[1] * v.cam_m[2][1] + r[2] * v.cam_m[2][2];
        const float rs = (k * anchor.p[0] + a * 16 + r0 * 64) * x.oow;
        const float rt = (k * anchor.p[2] + b * 16 + r2 * 64) * x.oow;
        if (path == 2)
        {
          x.s0 = rs;
          x.t0 = rt;
        }
        else
        {
          x.s1 = rs;
          x.t1 = rt;
          x.oow2 = x.oow;
          x.normal_y = normals ? normals[3 * i + 1] : 1.0f;
        }
      }
    }
    if (path != 2)
    {
      x.s0 = s.u * x.oow;
      x.t0 = s.v * x.oow;
    }
  }
  s_stats.xfm += float(Count() - start);

  // The object's render state.
  const uint32_t saved_path = cab_io_r32(CHIP | REG_COLOR_PATH);
  cab_io_w32(CHIP | REG_COLOR_PATH, OBJECT_PATH);
  grConstantColorValue(0xFF000000);
  if (o.flags & OBJ_DEPTH_ALWAYS)
    grDepthBufferFunction(GR_CMP_ALWAYS);
  if (o.flags & OBJ_DEPTH_NOWRITE)
    grDepthMask(FXFALSE);
  grDepthBiasLevel(int(int16_t(o.bias + v.bias)));
  if (o.flags & (OBJ_CONST_COLOUR | OBJ_CONST_ALPHA))
    grConstantColorValue((o.user & 0xFFFFFF) | uint32_t(o.alpha) << 24);
  if (o.flags & OBJ_CONST_COLOUR)
  {
    guColorCombineFunction(GR_COLORCOMBINE_TEXTURE_TIMES_CCRGB);
    // The library's own call takes the alpha half from its state too, the view's alpha
    // source; the board's keeps what the direct write left there (the constant alpha, 0
    // unless 0x2000 set the byte), so the view's source is put back here.
    guAlphaSource(v.alpha_source);
  }
  if (o.flags & OBJ_ALPHA_FROM_Z)
  {
    float a = world.p[2] * 16;
    a = a < 0 ? 32 : a > 255 ? 255 : a;
    grConstantColorValue((o.user & 0xFFFFFF) | uint32_t(a) << 24);
  }
  const bool two = path == 3;
  const TexDesc* reflection = two ? texture_desc(s_reflection) : nullptr;
  if (two && reflection)
    UseTexture(1, reflection, 0);

  const uint32_t tri_start = Count();
  const auto* tri = reinterpret_cast<const ModelTriangle*>(base + l.triangles);
  s_xnext = l.nvertices;
  uint32_t sent = 0;
  for (uint32_t j = 0; j < l.ntriangles; j++)
  {
    const ModelTriangle& tr = tri[j];
    if (tr.texture != 0xFFFF)
    {
      const TexDesc* td = texture_desc(int32_t(uint32_t(lib) << 12 | tr.texture));
      if (two)
      {
        UseTexture(0, td, 0x08270000);
        const float ky = s_xv[tr.v[0]].normal_y + s_xv[tr.v[1]].normal_y + s_xv[tr.v[2]].normal_y;
        int mdet = ky > 1.5f ? int((ky - 1.5f) * 160) : 0;
        mdet = mdet > 240 ? 240 : mdet;
        cab_io_w32(UnitReg(0, REG_DETAIL), 0x1DF00u | uint32_t(mdet));
      }
      else
        UseTexture(0, td, 0);
    }
    const uint32_t before = s_stats.triangles;
    if (!planes ||
        (OnScreen(v, s_xv[tr.v[0]]) && OnScreen(v, s_xv[tr.v[1]]) && OnScreen(v, s_xv[tr.v[2]])))
    {
      Send(tr.v[0], tr.v[1], tr.v[2], two);
      s_stats.direct++;
    }
    else
    {
      const uint32_t clip_start = Count();
      Clip(v, tr.v[0], tr.v[1], tr.v[2], planes, two);
      s_stats.clipped++;
      s_stats.clip += float(Count() - clip_start);
      s_xnext = l.nvertices; // the new vertices are the triangle's alone
    }
    sent += s_stats.triangles - before;
  }
  s_stats.tri += float(Count() - tri_start);

  // Back, each under the flag that changed it.
  if (o.flags & OBJ_DEPTH_ALWAYS)
    grDepthBufferFunction(v.depth_func);
  if (o.flags & OBJ_DEPTH_NOWRITE)
    grDepthMask(FXTRUE);
  if (o.flags & (OBJ_CONST_ALPHA | OBJ_ALPHA_FROM_Z))
    guAlphaSource(v.alpha_source);
  if (o.flags & OBJ_CONST_COLOUR)
    guColorCombineFunction(v.colour_combine);
  if (two)
  {
    s_unit_tex[0] = nullptr; // its mode register holds the reflection's combine
    cab_io_w32(UnitReg(0, REG_DETAIL), 0);
  }
  cab_io_w32(CHIP | REG_COLOR_PATH, saved_path);
  s_stats.obj += float(Count() - start);
  return sent;
}

void DrawPolys(const View& v, int view_index, bool screen, int16_t object = -1,
               const Place* frame = nullptr);

void Walk(const View& v, int16_t i, const Place* parent, int list, bool child)
{
  for (; i >= 0; i = obj(i)->next[list])
  {
    if (child)
      s_stats.children++;
    else
      s_stats.siblings++;
    EObj& o = *obj(i);
    uint32_t& state = obj_state(i);
    if (o.model < 0 || (o.flags & OBJ_HIDDEN_TREE))
    {
      state &= ~4u;
      continue;
    }
    Place w;
    if (parent)
    {
      Mul(o.m, parent->m, w.m);
      for (int k = 0; k < 3; k++)
        w.p[k] = o.p[0] * parent->m[0][k] + o.p[1] * parent->m[1][k] + o.p[2] * parent->m[2][k] +
                 parent->p[k];
    }
    else
    {
      for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
          w.m[r][c] = o.m[r][c];
      for (int k = 0; k < 3; k++)
        w.p[k] = o.p[k];
    }
    // Its attached instances first, whether it is in view or not.
    if (o.npoly)
      DrawPolys(v, list, false, i, &w);
    const ModelRecord* rec = model_record(o.model);
    float c[3];
    view_to_camera(v, w.p, c);
    uint32_t planes = 0;
    const bool shown =
        rec && !(o.flags & OBJ_HIDDEN) && visible(v, c, rec->range, rec->radius, &planes);
    if (!shown)
      state &= ~4u;
    else
    {
      state |= 4u;
      s_stats.visible++;
      float lods[4];
      for (uint32_t k = 0; k < rec->nlods; k++)
        lods[k] = rec->lod[k].switch2;
      const int lod = choose_lod(lods, int(rec->nlods), c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
      state = (state & ~3u) | uint32_t(lod);
      const bool far = (rec->lod[lod].flags & 1) && (o.flags & OBJ_FAR_OK);
      // The far substitute is the level itself, drawn without clipping (it lies far off).
      DrawModel(v, i, w, far || (o.flags & OBJ_ALPHA_FROM_Z) ? planes & 1 : planes, lod);
      s_stats.drawn++;
    }
    if (o.child >= 0)
      Walk(v, o.child, &w, list, true);
  }
}

// One world poly instance into the view through the clipper, against all five planes; its
// positions in the axes of `frame` when it is attached to an object.
void DrawWorldPoly(const View& v, const PolyInstance& p, const TexDesc* t, const Place* frame)
{
  for (int i = 0; i < p.nverts; i++)
  {
    XVertex& x = s_xv[i];
    x = XVertex{};
    float at[3] = {p.pos[i][0], p.pos[i][1], p.pos[i][2]};
    if (frame)
      for (int k = 0; k < 3; k++)
        at[k] = p.pos[i][0] * frame->m[0][k] + p.pos[i][1] * frame->m[1][k] +
                p.pos[i][2] * frame->m[2][k] + frame->p[k];
    float c[3];
    view_to_camera(v, at, c);
    x.cx = c[0];
    x.cy = c[1];
    x.cz = c[2];
    const float oow = c[2] == 0 ? 65535.0f : 1.0f / c[2];
    x.oow = x.oow2 = oow;
    x.x = Snap(c[0] * oow * v.scale_x + v.cx);
    x.y = Snap(c[1] * oow * v.scale_y + v.cy);
    x.s0 = p.uv[i][0] * oow;
    x.t0 = p.uv[i][1] * oow;
  }
  grConstantColorValue(p.colour | uint32_t(255 - (p.transparency & 0xFF)) << 24);
  UseTexture(0, t, 0);
  for (int i = 1; i + 1 < p.nverts; i++)
  {
    s_xnext = p.nverts;
    Clip(v, 0, i, i + 1, 0x1F, false);
  }
}

// The view's poly instances: in the world or on the screen, each a fan with the texture's
// colour and 255 less its transparency as alpha. With `object` at 0 or above, only those
// attached to it, in its axes `frame`; otherwise only those attached to none.
void DrawPolys(const View& v, int view_index, bool screen, int16_t object, const Place* frame)
{
  const PolyInstance* table = poly_table();
  uint32_t saved = 0;
  bool begun = false;
  for (int k = 0; k < POLY_INSTANCES && table[k].nverts >= 0; k++)
  {
    const PolyInstance& p = table[k];
    if (p.nverts < 3 || !p.visible || p.view != view_index ||
        (p.param[0] == POLY_SCREEN) != screen || p.param[1] != object + 1)
      continue;
    const TexDesc* t = texture_desc(p.texture);
    if (!t || t->address < 0)
      continue;
    if (!begun)
    {
      saved = flat_path_begin();
      begun = true;
    }
    if (screen)
    {
      FlatVertex f[4];
      for (int i = 0; i < p.nverts; i++)
        f[i] = {p.pos[i][0], p.pos[i][1], p.pos[i][2], p.uv[i][0], p.uv[i][1]};
      flat_draw(t, p.transparency, f, p.nverts);
      continue;
    }
    DrawWorldPoly(v, p, t, frame);
  }
  if (begun)
    flat_path_end(saved);
}

// The maths library's argument errors, as class 3 messages.
void MathError(const char* function, double arg, libc::MathErr kind)
{
  msgf(3, "%s(%g): %s error", function, arg, kind == libc::MATH_SING ? "SING" : "DOMAIN");
}

void RenderState()
{
  grFogMode(GR_FOG_DISABLE);
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthMask(FXTRUE);
  grBufferClear(0, 0, 0xFFFF);
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE,
                       GR_BLEND_ZERO);
  grAlphaTestFunction(GR_CMP_GREATER);
  grAlphaTestReferenceValue(0);
  view_depth_func(0, view(0).depth_func);
  view_colour_combine(0, view(0).colour_combine);
  view_tex_combine(0, view(0).tex_combine);
  view_alpha_source(0, view(0).alpha_source);
  // Unit 1 passes its texel on to unit 0, which adds it for the textured reflection; the
  // textures placed there afterwards take this combine in their mode.
  grTexCombineFunction(GR_TMU1, GR_TEXTURECOMBINE_DECAL);
  view_clear_colour(0, 0, 0, 0);
  s_unit_tex[0] = s_unit_tex[1] = nullptr;
  s_ncc_loaded[0][0] = s_ncc_loaded[0][1] = s_ncc_loaded[1][0] = s_ncc_loaded[1][1] = nullptr;
}
} // namespace

void light_reset()
{
  s_nlights = 0;
  for (int16_t& h : s_light_head)
    h = -1;
}

int light_add(const float pos[3], const float dir[3], float intensity, uint32_t views)
{
  if (s_nlights >= 16)
    return -1;
  Light& l = s_lights[s_nlights];
  l.kind = 0;
  for (int k = 0; k < 3; k++)
  {
    l.pos[k] = pos[k];
    l.dir[k] = dir[k] * intensity;
  }
  // At the tail of each view's chain its mask names.
  const int16_t index = int16_t(s_nlights++);
  for (int k = 0; k < 4; k++)
  {
    l.chain[k] = -1;
    if (!(views & (1u << k)))
      continue;
    int16_t* link = &s_light_head[k];
    while (*link >= 0)
      link = &s_lights[*link].chain[k];
    *link = index;
  }
  return index;
}

void engine_init()
{
  libc::math_set_hook(MathError);
  rsqrt_init();
  views_reset();
  obj_init();
  light_reset();
  polys_reset();
  s_stats = s_shown = FrameStats{};
  RenderState();
}

void engine_reset()
{
  const float zero[3] = {0, 0, 0};
  const float id[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  view_set_camera(zero, id, 0xF);
  polys_reset();
  RenderState();
}

void engine_set_reflection(int32_t handle)
{
  s_reflection = handle;
}

uint32_t draw_object(int view_index, int16_t index, uint32_t planes, int lod)
{
  const EObj& o = *obj(index);
  Place w;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      w.m[r][c] = o.m[r][c];
  for (int k = 0; k < 3; k++)
    w.p[k] = o.p[k];
  s_cur_view = view_index;
  return DrawModel(view(view_index), index, w, planes, lod);
}

void draw_views()
{
  const uint32_t retraces = s_stats.retraces;
  s_stats = FrameStats{};
  s_stats.retraces = retraces;
  for (int v = 0; v < VIEWS; v++)
  {
    s_cur_view = v;
    View& w = view(v);
    DrawPolys(w, v, false);
    w.root = obj_head(v);
    if (w.root < 0)
      continue;
    Walk(w, w.root, nullptr, v, false);
    if (v == 0)
    {
      grDepthMask(FXFALSE);
      DrawPolys(w, 0, true);
      grDepthMask(FXTRUE);
    }
  }
  s_shown = s_stats;
}

void draw_frame()
{
  const uint32_t start = Count();
  grBufferClear(view(0).clear_colour, 0, 0xFFFF);
  if (s_blits_first)
    draw_blit_instances();
  draw_views();
  if (!s_blits_first)
    draw_blit_instances();
  const uint32_t drawn = Count();
  s_stats.draw_time = float(drawn - start);
  // The text layer over the picture, then the system's frame wait swaps.
  if (txt_overlay_mode())
    txt_draw(TXT_DRAW_FIFO_WAIT);
  dump_before_swap();
  CabFrameWait(0);
  // The retraces since the last frame, from the 24-bit count of vertical syncs.
  const uint32_t vsyncs = CabVideoTimingGet()->vsyncs & 0xFFFFFF;
  s_stats.retraces = (vsyncs - s_last_vsyncs) & 0xFFFFFF;
  s_last_vsyncs = vsyncs;
  const uint32_t end = Count();
  s_stats.swap_time = float(end - drawn);
  s_stats.total_time = float(end - start);
  s_shown = s_stats;
}

const FrameStats& frame_stats()
{
  return s_shown;
}

void stats_lines(char* line1, char* line2, uint32_t size)
{
  const FrameStats& s = s_shown;
  const float k = 1.0f / 50000.0f; // counts to milliseconds (Count at 50 MHz)
  libc::snprintf(line1, size,
                 "AO:%03ld VO:%03ld P:%04ld SCP:%03ld CP:%03ld  MB_DRAW:%02.1f TEXT:%02.1f ",
                 long(s.drawn), long(s.visible), long(s.triangles), long(s.siblings),
                 long(s.children), double(s.draw_time * k), double(s.swap_time * k));
  libc::snprintf(line2, size,
                 "XFM:%04.1f FIFO:%03.1f TEXS:%03.1f ROROZ:%04.1f TRI:%04.1f OBJ:%04.1f ",
                 double(s.xfm * k), double(s.fifo * k), double(s.texs * k), double(s.clip * k),
                 double(s.tri * k), double(s.obj * k));
}

uint32_t flat_path_begin()
{
  const uint32_t saved = cab_io_r32(CHIP | REG_COLOR_PATH);
  cab_io_w32(CHIP | REG_COLOR_PATH, OBJECT_PATH);
  return saved;
}

void flat_draw(const TexDesc* texture, int transparency, const FlatVertex* v, int n)
{
  XVertex q[4];
  if (n < 3 || n > 4)
    return;
  for (int k = 0; k < n; k++)
  {
    q[k] = XVertex{};
    const float oow = v[k].depth == 0 ? 1.0f : 1.0f / v[k].depth;
    q[k].x = Snap(v[k].x);
    q[k].y = Snap(v[k].y);
    q[k].oow = q[k].oow2 = oow;
    q[k].s0 = v[k].s * oow;
    q[k].t0 = v[k].t * oow;
  }
  grConstantColorValue(transparency ? uint32_t(255 - (transparency & 0xFF)) << 24 : 0xFF000000);
  UseTexture(0, texture, 0);
  for (int k = 1; k + 1 < n; k++)
  {
    grDrawTriangleTmu0(&q[0], &q[k], &q[k + 1]);
    FifoPoll();
  }
}

void flat_path_end(uint32_t saved)
{
  grConstantColorValue(0xFF000000);
  cab_io_w32(CHIP | REG_COLOR_PATH, saved);
}

void draw_blits_first(bool on)
{
  s_blits_first = on;
}

bool clip_overflowed()
{
  return s_overflow;
}

XVertex* xvertices()
{
  return s_xv;
}
} // namespace eng
