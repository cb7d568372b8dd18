// eobj.h -- the engine's scene: one table of 2,048 scene objects in trees on four root lists
// (one a view), the four views with their camera, projection and render settings, the
// visibility test against a view, the level-of-detail choice and the reciprocal square root.
//
// Indices are 16-bit, -1 none. Only the game's main loop touches the table and the views.
#pragma once

#include <cstdint>

namespace eng
{
constexpr int OBJ_MAX = 2048;
constexpr int VIEWS = 4;

enum : uint32_t
{
  OBJ_LISTS = 0x0F,        // root lists 0-3, for an object without a parent
  OBJ_HEAD = 0x10,         // inserted at the head of the first list
  OBJ_HIDDEN = 0x100,      // not drawn (set for model handle 0)
  OBJ_HIDDEN_TREE = 0x200, // not drawn, nor its subtree
  OBJ_DEPTH_ALWAYS = 0x400,
  OBJ_DEPTH_NOWRITE = 0x800,
  OBJ_CONST_COLOUR = 0x1000, // texture times the constant colour (the user word)
  OBJ_CONST_ALPHA = 0x2000,  // the alpha byte is valid
  OBJ_ALPHA_FROM_Z = 0x4000,
  OBJ_FAR_OK = 0x8000, // the model's far substitute allowed
  OBJ_FACING = 0x10000,
  OBJ_HEAD_CREATE = 0x20000, // at creation: as OBJ_HEAD
  OBJ_REFLECT = 0x80000,
  OBJ_IDENTITY = 0x100000,
  OBJ_REFLECT_TEX = 0x200000,
};

constexpr int32_t MODEL_FREE = -2;

struct EObj
{
  uint32_t user;
  uint32_t flags;
  float m[3][3];
  float p[3];
  int32_t bias;
  int32_t model; // below -1: a free record
  int16_t parent, child;
  uint16_t npoly; // attached poly instances, drawn with the object
  uint8_t alpha, spare;
  float env_scale;
  uint32_t word2, word3;
  int16_t next[VIEWS]; // next sibling, one per root list
  float light_offset;
};

// Count 0, every root list empty, every record free, every state word 0.
void obj_init();
// How many times the table was emptied: an index kept across a change of it is stale.
uint32_t obj_generation();
// A new object under `parent` (-1: on the root lists of its flags); -1 when the model handle
// is negative. pos and rot may be null (zero, identity).
int16_t obj_create(int32_t model, const float* pos, const float (*rot)[3], int16_t parent,
                   uint32_t flags);
// The same with the identity and a zero position: the matrix for the caller to fill.
float (*obj_create_matrix(int32_t model, int16_t parent, uint32_t flags, int16_t* index))[3];
// Removes the object with its whole subtree.
void obj_remove(int16_t index);
void obj_set(int16_t index, const float* pos, const float (*rot)[3]);
void obj_set_user(int16_t index, uint32_t user);
void obj_set_flags(int16_t index, uint32_t flags);
// The stored flags ORed with the state word.
uint32_t obj_get_flags(int16_t index);
// A negative value clears OBJ_CONST_ALPHA, else stores the byte and sets it.
void obj_set_alpha(int16_t index, int32_t alpha);
// Mode 0: OBJ_HIDDEN_TREE on the object; 1: OBJ_HIDDEN; 2: OBJ_HIDDEN on the object and its
// subtree; 3: the same for the object and each of its following siblings.
void obj_hide(int16_t index, int mode);
// Clears both with the same modes (mode 0 gives a model-0 object OBJ_HIDDEN back).
void obj_show(int16_t index, int mode);

EObj* obj(int16_t index);
int obj_count();
int16_t obj_head(int list);
// Set by every change to the object; the draw pass and the replay read and clear it.
uint8_t& obj_changed(int16_t index);
// Bits 0-1 the level of detail of the last frame, bit 2 drawn in the last frame.
uint32_t& obj_state(int16_t index);

struct View
{
  float width, height;
  float cx, cy;
  float fov_h, fov_v;
  float tan_h, tan_v, rtan_h, rtan_v, cos_h, cos_v;
  float near, far;
  float scale_x, scale_y;
  float fog[3];
  float light[3];
  float cam_m[3][3];
  float cam_p[3];
  int16_t root;
  int depth_func, colour_combine, tex_combine, alpha_source;
  uint32_t clear_colour;
  int32_t bias;
};

// The four views' defaults; the camera the identity at the origin.
void views_reset();
View& view(int v);
// Copies the camera into each view whose bit is set in `mask`.
void view_set_camera(const float pos[3], const float m[3][3], uint32_t mask);
// The horizontal field of view (its magnitude, in degrees), the vertical three quarters of
// it, the tangents and scales recomputed.
void view_set_fov(int v, float degrees);
// The setters store and forward to the graphics library at once.
void view_depth_func(int v, int function);
void view_colour_combine(int v, int function);
void view_tex_combine(int v, int function);
void view_alpha_source(int v, int function);
void view_clear_colour(int v, uint8_t r, uint8_t g, uint8_t b);
void view_clear_colourf(int v, float r, float g, float b);
// The world point's screen position (clamped to 16 bits) and, when asked, its camera-space
// position; a depth below 3 is taken as 3.
void view_project(int v, const float world[3], int16_t* sx, int16_t* sy, float* cam);
// The world point in the view's camera space (x right, y up, z the depth).
void view_to_camera(const View& view, const float world[3], float out[3]);

// The visibility of a sphere of radius r at camera-space c within range d: false when out
// of view; else true with the planes it crosses (bit 0 near, 1 right, 2 left, 3 top,
// 4 bottom).
bool visible(const View& view, const float c[3], float range, float radius, uint32_t* planes);
// The first of the first n - 1 switch distances (squared) at most dist2, else the last.
int choose_lod(const float* switch2, int n, float dist2);

// 1/sqrt(x) from the table of 1,001 entries built by rsqrt_init.
void rsqrt_init();
float rsqrt(float x);
const float* rsqrt_table();
} // namespace eng
