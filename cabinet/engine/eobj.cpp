// eobj.cpp -- the scene-object table, the views and the visibility test.
#include "cabinet/engine/eobj.h"

#include "board/glide/glide.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/libc/cab_math.h"

namespace eng
{
namespace
{
uint32_t s_generation = 0; // bumped by every obj_init
EObj s_obj[OBJ_MAX];
uint8_t s_changed[OBJ_MAX];
uint32_t s_state[OBJ_MAX];
int16_t s_head[VIEWS];
// One past the highest record in use, not the number of live objects: free records below it are
// counted too.
int s_count = 0;
View s_view[VIEWS];
float s_rsqrt[1001];

bool Free(int i)
{
  return s_obj[i].model < -1;
}

void Identity(float m[3][3])
{
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      m[r][c] = r == c ? 1.0f : 0.0f;
}

int16_t Allocate()
{
  // Holes are reused before the table grows, so an index kept after its object was removed may
  // name a new object although the generation has not changed.
  for (int i = 0; i < s_count; i++)
    if (Free(i))
      return int16_t(i);
  if (s_count > OBJ_MAX - 1)
    fatalf(0, "Attempt to add > %ld objects", long(OBJ_MAX - 1));
  return int16_t(s_count++);
}

void Link(int16_t i, int16_t parent)
{
  EObj& o = s_obj[i];
  if (parent < 0)
  {
    for (int k = 0; k < VIEWS; k++)
    {
      // A root with none of the four list bits is linked nowhere, yet still holds its record.
      if (!(o.flags & (1u << k)))
        continue;
      if (o.flags & OBJ_HEAD)
      {
        o.next[k] = s_head[k];
        s_head[k] = i;
        o.flags &= ~OBJ_HEAD; // only the first list takes it at the head
        s_changed[i] = 1;
        continue;
      }
      if (s_head[k] < 0)
      {
        s_head[k] = i;
        s_changed[i] = 1;
        continue;
      }
      // Lists have no tail pointer, so each append walks the list; the old tail is marked because
      // its link changed.
      int16_t tail = s_head[k];
      while (s_obj[tail].next[k] >= 0)
        tail = s_obj[tail].next[k];
      s_obj[tail].next[k] = i;
      s_changed[tail] = 1;
    }
    return;
  }
  EObj& p = s_obj[parent];
  if (p.child < 0)
  {
    p.child = i;
    return;
  }
  int16_t last = p.child;
  while (s_obj[last].next[0] >= 0)
    last = s_obj[last].next[0];
  // Siblings under a parent form one chain, stored alike in all four links, so a walk by any
  // view's link finds the same children. Only roots have links that differ by view.
  for (int k = 0; k < VIEWS; k++)
    s_obj[last].next[k] = i;
  s_changed[last] = 1;
}

// Every link that points at i goes past it (to `to`).
void Unlink(int16_t i, const int16_t to[VIEWS])
{
  for (int k = 0; k < VIEWS; k++)
    if (s_head[k] == i)
      s_head[k] = to[k];
  // Records hold no back link, so every record is searched for links to i. Each link is replaced
  // by the successor for its own view, since a root may have different neighbours in each list.
  for (int j = 0; j < s_count; j++)
    for (int k = 0; k < VIEWS; k++)
      if (s_obj[j].next[k] == i && !Free(j))
      {
        s_obj[j].next[k] = to[k];
        s_changed[j] = 1;
      }
}

// Removes i and its subtree, and with `siblings` its following siblings too.
void RemoveTree(int16_t i, bool siblings)
{
  if (i < 0 || i >= s_count)
    fatalf(0, "Attempt to remove t_obj %ld > NumObjects %ld", long(i), long(s_count));
  while (i >= 0)
  {
    EObj& o = s_obj[i];
    // Both links are read before the record is wiped below; the subtree and the sibling walk
    // depend on them.
    const int16_t child = o.child, next = o.next[0];
    int16_t past[VIEWS];
    for (int k = 0; k < VIEWS; k++)
      past[k] = siblings ? -1 : o.next[k];
    // A first child is reached through its parent's child field, anything else through a sibling
    // link or a list head. When the whole chain goes, past is -1, so nothing is left pointing into
    // it.
    if (o.parent >= 0 && s_obj[o.parent].child == i)
      s_obj[o.parent].child = past[0];
    else
      Unlink(i, past);
    o.model = MODEL_FREE;
    o.child = -1;
    for (int16_t& n : o.next)
      n = -1;
    s_changed[i] = 1;
    s_state[i] = 0;
    // The count falls only when the top record goes, so every live index stays below it. With
    // records 6 and 7 at the top, removing 6 and then 7 leaves the count at 7, with 6 a hole for
    // Allocate.
    if (i == s_count - 1)
      s_count--;
    if (child >= 0)
      RemoveTree(child, true);
    if (!siblings)
      return;
    i = next;
  }
}

// Sets and clears flags on i, and with `tree` on its subtree.
void Mark(int16_t i, uint32_t set, uint32_t clear, bool tree)
{
  EObj& o = s_obj[i];
  // Clear is applied after set, so a bit in both ends up cleared.
  o.flags = (o.flags | set) & ~clear;
  s_changed[i] = 1;
  if (!tree)
    return;
  for (int16_t c = o.child; c >= 0; c = s_obj[c].next[0])
    Mark(c, set, clear, true);
}

// When hiding, the mode picks which one of the two hide bits in set is used; when showing, set is
// 0 and both bits are cleared whatever the mode. Mode 3 follows link 0, which for a root means the
// order of list 0. Other modes do nothing.
void HideShow(int16_t i, int mode, uint32_t set, uint32_t clear)
{
  switch (mode)
  {
  case 0:
    Mark(i, set & OBJ_HIDDEN_TREE, clear, false);
    break;
  case 1:
    Mark(i, set & OBJ_HIDDEN, clear, false);
    break;
  case 2:
    Mark(i, set & OBJ_HIDDEN, clear, true);
    break;
  case 3:
    for (int16_t s = i; s >= 0; s = s_obj[s].next[0])
      Mark(s, set & OBJ_HIDDEN, clear, true);
    break;
  default:
    break;
  }
}

// Must run again after a change to either angle or to cx. The scales send the edge of the view to
// the edge of the screen: at x = z tan_h, x / z times scale_x is cx, so with cx 256 the point
// lands at 512.
void Tangents(View& v)
{
  const float h = v.fov_h * 0.5f, vv = v.fov_v * 0.5f;
  v.tan_h = libc::tanf(h);
  v.tan_v = libc::tanf(vv);
  v.rtan_h = 1.0f / v.tan_h;
  v.rtan_v = 1.0f / v.tan_v;
  v.cos_h = libc::cosf(h);
  v.cos_v = libc::cosf(vv);
  v.scale_x = v.cx * v.rtan_h;
  v.scale_y = v.rtan_v * 192.0f;
}

int16_t Clamp16(float x)
{
  // Written as a negated comparison so that NaN also takes this exit; converting NaN or an
  // out-of-range float to an integer is undefined.
  if (!(x > -32768.0f))
    return -32768;
  if (x > 32767.0f)
    return 32767;
  return int16_t(x);
}
} // namespace

uint32_t obj_generation()
{
  return s_generation;
}

void obj_init()
{
  s_generation++;
  for (int i = 0; i < OBJ_MAX; i++)
  {
    s_obj[i] = EObj{};
    s_obj[i].model = MODEL_FREE;
    s_obj[i].parent = s_obj[i].child = -1;
    // Zero is a valid index, so the links left by the zeroed record have to be set to -1.
    for (int16_t& n : s_obj[i].next)
      n = -1;
    s_changed[i] = 0;
    s_state[i] = 0;
  }
  for (int16_t& h : s_head)
    h = -1;
  s_count = 0;
}

int16_t obj_create(int32_t model, const float* pos, const float (*rot)[3], int16_t parent,
                   uint32_t flags)
{
  if (model < 0)
    return -1;
  // A parent must be a live record; a free or out-of-range one is fatal rather than ignored.
  if (parent >= 0 && (parent >= s_count || Free(parent)))
    fatalf(0, "Attempt to add obj %ld with bogus parent %ld", long(s_count), long(parent));
  const int16_t i = Allocate();
  EObj& o = s_obj[i];
  o = EObj{};
  if (flags & OBJ_HEAD_CREATE)
    flags |= OBJ_HEAD;
  // Model 0 serves as a bare node: only the object itself is hidden, not its subtree.
  if (model == 0)
    flags |= OBJ_HIDDEN;
  o.flags = flags;
  o.model = model;
  if (rot)
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++)
        o.m[r][c] = rot[r][c];
  else
    Identity(o.m);
  for (int k = 0; k < 3; k++)
    o.p[k] = pos ? pos[k] : 0.0f;
  o.parent = parent < 0 ? -1 : parent;
  o.child = -1;
  for (int16_t& n : o.next)
    n = -1;
  s_changed[i] = 1;
  s_state[i] = 0;
  // Linking comes last because it reads the flags and writes the next links, which the reset above
  // would otherwise wipe.
  Link(i, o.parent);
  return i;
}

float (*obj_create_matrix(int32_t model, int16_t parent, uint32_t flags, int16_t* index))[3]
{
  const int16_t i = obj_create(model, nullptr, nullptr, parent, flags);
  if (index)
    *index = i;
  // The pointer leads into the table itself. Writes through it do not set the changed mark, so
  // once that mark has been cleared a later write needs it set by the caller.
  return i < 0 ? nullptr : s_obj[i].m;
}

void obj_remove(int16_t index)
{
  if (index < 0 || index >= s_count)
    fatalf(0, "Attempt to remove obj %ld > NumObjects %ld", long(index), long(s_count));
  RemoveTree(index, false);
}

void obj_set(int16_t index, const float* pos, const float (*rot)[3])
{
  EObj& o = s_obj[index];
  if (pos)
    for (int k = 0; k < 3; k++)
      o.p[k] = pos[k];
  if (rot)
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++)
        o.m[r][c] = rot[r][c];
  s_changed[index] = 1;
}

void obj_set_user(int16_t index, uint32_t user)
{
  s_obj[index].user = user;
  s_changed[index] = 1;
}

void obj_set_flags(int16_t index, uint32_t flags)
{
  // Replaces the whole word without relinking: new list bits do not move a root to other lists.
  s_obj[index].flags = flags;
  s_changed[index] = 1;
}

uint32_t obj_get_flags(int16_t index)
{
  // The state bits share the low bits with the root-list bits, so the result cannot be taken apart
  // again or stored back as plain flags.
  return s_obj[index].flags | s_state[index];
}

void obj_set_alpha(int16_t index, int32_t alpha)
{
  EObj& o = s_obj[index];
  if (alpha < 0)
    o.flags &= ~OBJ_CONST_ALPHA;
  else
  {
    // Only the low 8 bits are kept, so 256 would store 0.
    o.alpha = uint8_t(alpha);
    o.flags |= OBJ_CONST_ALPHA;
  }
  s_changed[index] = 1;
}

void obj_hide(int16_t index, int mode)
{
  HideShow(index, mode, OBJ_HIDDEN | OBJ_HIDDEN_TREE, 0);
}

void obj_show(int16_t index, int mode)
{
  HideShow(index, mode, 0, OBJ_HIDDEN | OBJ_HIDDEN_TREE);
  if (mode == 0 && s_obj[index].model == 0)
    s_obj[index].flags |= OBJ_HIDDEN;
}

EObj* obj(int16_t index)
{
  // Checks the table's bounds only; a free record is returned like a live one.
  return index >= 0 && index < OBJ_MAX ? &s_obj[index] : nullptr;
}
int obj_count()
{
  return s_count;
}
int16_t obj_head(int list)
{
  return s_head[list];
}
uint8_t& obj_changed(int16_t index)
{
  return s_changed[index];
}
uint32_t& obj_state(int16_t index)
{
  return s_state[index];
}

void views_reset()
{
  for (View& v : s_view)
  {
    v = View{};
    v.width = 512;
    v.height = 384;
    v.cx = v.width / 2;
    v.cy = v.height - 192;
    v.fov_h = 0.7853975f;
    v.fov_v = 0.5890481f;
    v.near = 1.0f;
    v.far = 16776960.0f;
    for (int k = 0; k < 3; k++)
      v.fog[k] = v.light[k] = 0.5f;
    Identity(v.cam_m);
    v.root = -1;
    v.depth_func = GR_CMP_LEQUAL;
    v.colour_combine = GR_COLORCOMBINE_DECAL_TEXTURE;
    v.tex_combine = GR_TEXTURECOMBINE_DECAL;
    v.alpha_source = GR_ALPHASOURCE_TEXTURE_ALPHA;
    // Comes last because it reads the cx and angles set above. The render settings are only stored
    // here, not sent to Glide.
    Tangents(v);
  }
}

View& view(int v)
{
  return s_view[v];
}

void view_set_camera(const float pos[3], const float m[3][3], uint32_t mask)
{
  for (int v = 0; v < VIEWS; v++)
  {
    if (!(mask & (1u << v)))
      continue;
    for (int r = 0; r < 3; r++)
    {
      s_view[v].cam_p[r] = pos[r];
      for (int c = 0; c < 3; c++)
        s_view[v].cam_m[r][c] = m[r][c];
    }
  }
}

void view_set_fov(int v, float degrees)
{
  View& w = s_view[v];
  // 60 degrees gives 1.047 radians across and 0.785, or 45 degrees, down.
  const float radians = libc::fabsf(degrees) * float(libc::PI / 180.0);
  w.fov_h = radians;
  w.fov_v = radians * 0.75f;
  Tangents(w);
}

void view_depth_func(int v, int function)
{
  s_view[v].depth_func = function;
  // Glide holds one current setting, not one per view, so the latest call takes effect whichever
  // view it names. The three setters below work the same way.
  grDepthBufferFunction(function);
}
void view_colour_combine(int v, int function)
{
  s_view[v].colour_combine = function;
  guColorCombineFunction(function);
}
void view_tex_combine(int v, int function)
{
  s_view[v].tex_combine = function;
  grTexCombineFunction(GR_TMU0, function);
}
void view_alpha_source(int v, int function)
{
  s_view[v].alpha_source = function;
  guAlphaSource(function);
}
void view_clear_colour(int v, uint8_t r, uint8_t g, uint8_t b)
{
  s_view[v].clear_colour = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}
void view_clear_colourf(int v, float r, float g, float b)
{
  view_clear_colour(v, uint8_t(r * 255), uint8_t(g * 255), uint8_t(b * 255));
}

void view_to_camera(const View& w, const float world[3], float out[3])
{
  const float d[3] = {world[0] - w.cam_p[0], world[1] - w.cam_p[1], world[2] - w.cam_p[2]};
  // The rows of cam_m are the camera's axes, so each output is the offset from the camera measured
  // along one axis.
  for (int r = 0; r < 3; r++)
    out[r] = w.cam_m[r][0] * d[0] + w.cam_m[r][1] * d[1] + w.cam_m[r][2] * d[2];
}

void view_project(int v, const float world[3], int16_t* sx, int16_t* sy, float* cam)
{
  const View& w = s_view[v];
  float c[3];
  view_to_camera(w, world, c);
  // The floor prevents a division by zero and keeps points behind the camera from being mirrored;
  // cam still receives the true depth.
  const float z = c[2] < 3.0f ? 3.0f : c[2];
  *sx = Clamp16(w.cx + c[0] / z * w.scale_x);
  *sy = Clamp16(w.cy + c[1] / z * w.scale_y);
  if (cam)
    for (int k = 0; k < 3; k++)
      cam[k] = c[k];
}

bool visible(const View& w, const float c[3], float range, float radius, uint32_t* planes)
{
  const float x = c[0], y = c[1], z = c[2];
  uint32_t set = 0;
  // Tests the centre alone: a sphere whose centre is at or beyond range is rejected even if its
  // near side is within it.
  if (range * range <= x * x + y * y + z * z)
    return false;
  if (z + radius <= w.near)
    return false;
  if (z - radius < w.near)
    set |= 1;
  // Signed distance to the left plane, positive inside; the cosine turns the sideways offset into
  // a perpendicular one. With tan 0.414, cos 0.924, x = -50, z = 100 and radius 10 it is about
  // -7.9: above -10, so still visible, and below 10, so the plane is marked as crossed. The other
  // three sides work alike.
  const float a = (x + z * w.tan_h) * w.cos_h;
  if (a <= -radius)
    return false;
  if (a < radius)
    set |= 4;
  const float b = (z * w.tan_h - x) * w.cos_h;
  if (b <= -radius)
    return false;
  if (b < radius)
    set |= 2;
  const float cc = (y + z * w.tan_v) * w.cos_v;
  if (cc <= -radius)
    return false;
  if (cc < radius)
    set |= 16;
  const float e = (z * w.tan_v - y) * w.cos_v;
  if (e <= -radius)
    return false;
  if (e < radius)
    set |= 8;
  *planes = set;
  // planes is written only on this path; after a false result it keeps its old value.
  return true;
}

int choose_lod(const float* switch2, int n, float dist2)
{
  // The distances must run from far to near. With 900 and 100 and n = 3, a dist2 of 1000 gives 0,
  // 400 gives 1 and 50 gives 2. An n of 1 gives 0 without reading the table.
  for (int k = 0; k < n - 1; k++)
    if (switch2[k] <= dist2)
      return k;
  return n - 1;
}

void rsqrt_init()
{
  static const float STEP[5] = {0.05f, 1.0f, 20.0f, 500.0f, 10000.0f};
  // Five bands of 200 entries, each with a coarser step; entry k * 200 + i - 1 holds the value for
  // i steps, starting at one step so that zero is never divided by.
  for (int k = 0; k < 5; k++)
    for (int i = 1; i <= 200; i++)
      s_rsqrt[k * 200 + i - 1] = 1.0f / libc::sqrtf(float(i) * STEP[k]);
  s_rsqrt[1000] = 0.00001f;
}

// Picks the band by size and truncates to a step, so the entry is for the next step up and the
// result is slightly low: 50 gives index 250, which holds 1 / sqrt(51), 0.1400 instead of 0.1414.
// Zero and negative input give entry 0, about 4.47. rsqrt_init must have run, as the table is all
// zeros before it.
float rsqrt(float x)
{
  int i;
  if (x >= 2000000.0f)
    i = 1000;
  else if (x >= 100000.0f)
    i = int(x * 0.0001f) + 800;
  else if (x >= 4000.0f)
    i = int(x * 0.002f) + 600;
  else if (x >= 200.0f)
    i = int(x * 0.05f) + 400;
  else if (x >= 10.0f)
    i = int(x) + 200;
  else
    i = int(x * 20.0f);
  if (i < 0)
    i = 0;
  return s_rsqrt[i];
}

const float* rsqrt_table()
{
  return s_rsqrt;
}
} // namespace eng
