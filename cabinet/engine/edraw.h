// edraw.h -- the engine's start, the frame it draws (the views' trees through the graphics
// library's triangle calls, the clipper for triangles across the view's edges) and its
// statistics.
#pragma once

#include <cstdint>

namespace eng
{
struct TexDesc;

// The 64-byte vertex handed to the triangle calls.
struct XVertex
{
  float x, y; // screen, snapped
  float spare8, spare12;
  float oow2;     // 1/depth for the two-unit call
  float s1, t1;   // the second unit's s/w and t/w
  float normal_y; // the model normal's y (textured reflection)
  float shade;    // 0 the texture's colour .. 255 black
  float spare36;
  float oow;        // 1/depth for the one-unit call
  float s0, t0;     // the first unit's s/w and t/w
  float cx, cy, cz; // camera space, for the clipper
};
static_assert(sizeof(XVertex) == 64);

constexpr int XVERTS = 2048, OBJ_VERTS_MAX = 2037;

struct FrameStats
{
  uint32_t drawn, visible, siblings, children, triangles, direct, clipped, overflow;
  float xfm, fifo, texs, clip, tri, obj; // cycle counts
  float draw_time, swap_time, total_time;
  uint32_t retraces;
};

// Lights on per-view chains: a light joins the tail of each chain `views` names; a view's lit
// paths take the first light on its chain. The index, or -1 when all 16 are in use.
void light_reset();
int light_add(const float pos[3], const float dir[3], float intensity, uint32_t views);

// The engine's start: the reciprocal-root table, the views, an empty table, the render state.
void engine_init();
// A new scene: the views' cameras to the identity, the render state again.
void engine_reset();
// One frame: clear, the four views, the text layer, the swap, the statistics.
void draw_frame();
// The four views' trees alone, into the statistics (the frame's middle).
void draw_views();
// The last frame's statistics, and the debug lines they make.
const FrameStats& frame_stats();
void stats_lines(char* line1, char* line2, uint32_t size);
// The texture the textured reflection path puts on the second unit.
void engine_set_reflection(int32_t handle);
// Switches: the blits before the views.
void draw_blits_first(bool on);

// Screen-space textured polygons (blits, poly instances) between a begin and an end: the
// texture's colour with the constant alpha, 255 less `transparency`, times its own. x and y
// the board's pixels (y up), s and t over the texture's 0..256; a depth of 0 is taken as 1.
struct FlatVertex
{
  float x, y, depth, s, t;
};
uint32_t flat_path_begin();
// A fan: vertex 0 with each consecutive pair.
void flat_draw(const TexDesc* texture, int transparency, const FlatVertex* v, int n);
void flat_path_end(uint32_t saved);

// One object's triangles into the view (for the benchmark and the tests): the planes it
// crosses, its model level; the triangles it sent.
uint32_t draw_object(int view, int16_t index, uint32_t planes, int lod);
// What the clipper dropped for want of room in the vertex buffer since the start.
bool clip_overflowed();
// The vertex buffer (for the tests).
XVertex* xvertices();
} // namespace eng
