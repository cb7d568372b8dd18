// picture.cpp -- the harness's pictures of the race.
#include "tests/boat/boatsim/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/camera.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physdata.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"
#include "boat/sim/waterspray.h"
#include "console/host/backend.h"
#include "tools/mkboatassets/boatassets_builder.h"

namespace boatsim
{
namespace
{
// Draws the race into a memory image with a small software rasteriser and writes it as a PNG.
// WritePicture builds the camera, clears one Canvas to sky and passes it to the water, boat and
// spray passes, which hand world-space triangles to Shade. Shade clips, lights and projects them,
// and Triangle fills the pixels against the shared depth buffer. Spray has to come last, because
// it blends over the colours already there and leaves the depth untouched.
constexpr int W = PICTURE_WIDTH, H = PICTURE_HEIGHT;

// The three axes are unit length and at right angles in world space, so Shade gets view
// coordinates from plain dot products. The focal length is in pixels.
struct Camera
{
  float pos[3], right[3], up[3], fwd[3];
  float focal;
};

// Both arrays hold W * H entries row by row from the top. A smaller depth is nearer.
struct Canvas
{
  std::vector<uint32_t> rgb;
  std::vector<float> depth;
};

struct Point
{
  float x, y, z;      // screen x, y and view depth
  float u = 0, v = 0; // the spray texture's coordinates (texels, 128 x 256)
};

// Packs red into the lowest byte. Clamping first keeps each channel within its own eight bits: (1,
// 0.5, 0) becomes 255 | 127 << 8.
uint32_t Rgb(float r, float g, float b)
{
  auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  return byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

// alpha below 0: opaque, depth written; else blended over what is there, depth tested only.
void Triangle(Canvas& cv, const Point& a, const Point& b, const Point& c, uint32_t color,
              float alpha = -1.0f)
{
  const float minX = std::floor(std::min({a.x, b.x, c.x})),
              maxX = std::ceil(std::max({a.x, b.x, c.x}));
  const float minY = std::floor(std::min({a.y, b.y, c.y})),
              maxY = std::ceil(std::max({a.y, b.y, c.y}));
  // Drops triangles that miss the picture, and also those spanning more than four pictures either
  // way, which bounds the coordinates before they are cast to int below.
  if (maxX < 0 || maxY < 0 || minX >= W || minY >= H || maxX - minX > 4 * W || maxY - minY > 4 * H)
    return;
  // Twice the signed area. Its sign follows the winding, and dividing the weights by it makes them
  // positive inside for either winding, so no caller has to order its corners.
  const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (std::fabs(area) < 1e-6f)
    return;
  const int x0 = std::max(0, static_cast<int>(minX)), x1 = std::min(W - 1, static_cast<int>(maxX));
  const int y0 = std::max(0, static_cast<int>(minY)), y1 = std::min(H - 1, static_cast<int>(maxY));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
    {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      // Weights of the corners at the pixel's centre. For a (0,0), b (4,0), c (0,4) the area term
      // is 16, and pixel (1,1), centred on 1.5, gets 0.25, 0.375 and 0.375. A negative weight
      // means the centre is outside.
      const float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
      const float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
      const float w2 = 1.0f - w0 - w1;
      if (w0 < 0 || w1 < 0 || w2 < 0)
        continue;
      const float z = w0 * a.z + w1 * b.z + w2 * c.z;
      float& d = cv.depth[static_cast<size_t>(y) * W + static_cast<size_t>(x)];
      if (z < d && alpha < 0.0f)
      {
        d = z;
        cv.rgb[static_cast<size_t>(y) * W + static_cast<size_t>(x)] = color;
      }
      else if (z < d)
      {
        // The spray texture: densest along the streak's middle, thinning to its edges.
        const float u = (w0 * a.u + w1 * b.u + w2 * c.u) / 64.0f - 1.0f;
        const float v = (w0 * a.v + w1 * b.v + w2 * c.v) / 128.0f - 1.0f;
        // Falls from 1 at the texture's middle, texel (64, 128), to 0 at the middle of each side
        // and below 0 in the corners. A blended triangle given no texture coordinates stays at
        // texel (0, 0), where this is -1, and so draws nothing.
        const float f = 1.0f - u * u - v * v;
        if (f <= 0.0f)
          continue;
        const float blend = alpha * f;
        uint32_t& to = cv.rgb[static_cast<size_t>(y) * W + static_cast<size_t>(x)];
        uint32_t mixed = 0;
        for (int k = 0; k < 24; k += 8)
        {
          const float was = static_cast<float>((to >> k) & 0xFF);
          const float add = static_cast<float>((color >> k) & 0xFF);
          // Moves each channel towards the new colour by the blend share: 100 towards 200 at 0.25
          // gives 125. With alpha at most 1 the result stays within its byte and cannot spill into
          // the next channel.
          mixed |= static_cast<uint32_t>(was + (add - was) * blend) << k;
        }
        to = mixed;
      }
    }
}

// Lit by a light from above and behind the camera's left.
float Light(const float* a, const float* b, const float* c)
{
  const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A triangle with no area has no normal to divide by, so it gets a middling brightness.
  if (len <= 0.0f)
    return 0.5f;
  static const float l[3] = {0.3f, 0.9f, 0.3f};
  // The absolute value lights both faces alike, so winding does not matter here either. A level
  // surface gets 0.35 + 0.65 * 0.9, about 0.94, and one edge-on to the light keeps 0.35.
  return 0.35f + 0.65f * std::fabs(n[0] * l[0] + n[1] * l[1] + n[2] * l[2]) / len;
}

// The triangle in view space, clipped to the near plane, lit and drawn (alpha 0..1: unlit and
// blended).
void Shade(Canvas& cv, const Camera& cam, const float* a, const float* b, const float* c,
           const float* rgb, float alpha = -1.0f, const float (*uv)[2] = nullptr)
{
  constexpr float NEAR = 0.5f;
  struct V
  {
    float x, y, z;
    float u = 0, v = 0;
  };
  auto view = [&](const float* p)
  {
    const float d[3] = {p[0] - cam.pos[0], p[1] - cam.pos[1], p[2] - cam.pos[2]};
    return V{d[0] * cam.right[0] + d[1] * cam.right[1] + d[2] * cam.right[2],
             d[0] * cam.up[0] + d[1] * cam.up[1] + d[2] * cam.up[2],
             d[0] * cam.fwd[0] + d[1] * cam.fwd[1] + d[2] * cam.fwd[2]};
  };
  V in[3] = {view(a), view(b), view(c)};
  for (int i = 0; uv && i < 3; ++i)
  {
    in[i].u = uv[i][0];
    in[i].v = uv[i][1];
  }
  // Cutting a triangle by one plane leaves at most four corners: one corner behind the plane gives
  // four, two behind give three.
  V out[4];
  int n = 0;
  for (int i = 0; i < 3; ++i)
  {
    const V& p = in[i];
    const V& q = in[(i + 1) % 3];
    if (p.z >= NEAR)
      out[n++] = p;
    if ((p.z >= NEAR) != (q.z >= NEAR))
    {
      // Reached only when the edge's ends lie on opposite sides of the plane, so the divisor is
      // not zero. From depth 2.5 to -1.5, t is -2 / -4 = 0.5. The texture coordinates are cut at
      // the same t, which keeps the spray's fading in place.
      const float t = (NEAR - p.z) / (q.z - p.z);
      out[n++] = {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), NEAR, p.u + t * (q.u - p.u),
                  p.v + t * (q.v - p.v)};
    }
  }
  if (n < 3)
    return;
  // Light takes the unclipped world corners, so a triangle's shade does not change as the near
  // plane cuts into it.
  const float k = alpha < 0.0f ? Light(a, b, c) : 1.0f;
  const uint32_t color = Rgb(rgb[0] * k, rgb[1] * k, rgb[2] * k);
  Point s[4];
  // Clipping has left every depth at NEAR or beyond, so the division never meets zero. Screen rows
  // run downwards, hence the minus on y.
  for (int i = 0; i < n; ++i)
    s[i] = {0.5f * W + cam.focal * out[i].x / out[i].z, 0.5f * H - cam.focal * out[i].y / out[i].z,
            out[i].z, out[i].u, out[i].v};
  for (int i = 1; i + 1 < n; ++i)
    Triangle(cv, s[0], s[i], s[i + 1], color, alpha);
}

void Corner(const Sector& s, int i, float* out)
{
  // Corners 0 and 3 lie on the near edge, 1 and 2 on the far one, each at its own outer distance
  // along the edge's direction. The result is x and z only; the height comes from the water.
  const SectorEdge* e = (i == 0 || i == 3) ? s.nearEdge.get() : s.farEdge.get();
  out[0] = e->x + e->dx * s.outer[i];
  out[1] = e->z + e->dz * s.outer[i];
}

void DrawWater(Canvas& cv, const Camera& cam)
{
  constexpr int N = 8;
  // Cells in two blues, so that the surface shows how it passes.
  static const float blue[2][3] = {{0.15f, 0.4f, 0.7f}, {0.2f, 0.47f, 0.78f}};
  for (uint32_t i = 0; i < sector_Count; ++i)
  {
    Sector* s = &sector_Sectors[i];
    // Corner reads both edges without checking them, so a sector lacking either is passed over.
    if (!s->nearEdge || !s->farEdge)
      continue;
    float c[4][2];
    for (int k = 0; k < 4; ++k)
      Corner(*s, k, c[k]);
    float grid[N + 1][N + 1][3];
    for (int u = 0; u <= N; ++u)
      for (int v = 0; v <= N; ++v)
      {
        const float fu = static_cast<float>(u) / N, fv = static_cast<float>(v) / N;
        // Near edge corners 0 -> 3, far edge 1 -> 2.
        const float nx = c[0][0] + (c[3][0] - c[0][0]) * fu,
                    nz = c[0][1] + (c[3][1] - c[0][1]) * fu;
        const float fx = c[1][0] + (c[2][0] - c[1][0]) * fu,
                    fz = c[1][1] + (c[2][1] - c[1][1]) * fu;
        float* p = grid[u][v];
        p[0] = nx + (fx - nx) * fv;
        p[2] = nz + (fz - nz) * fv;
        // Needs x and z already set. Sampling the height at every grid point lets the waves show
        // inside a sector, not just at its corners.
        p[1] = water_GetHeight(s, p[0], p[2]);
      }
    for (int u = 0; u < N; ++u)
      for (int v = 0; v < N; ++v)
      {
        // Neighbouring cells differ in parity and so alternate in colour; adding the sector index
        // starts the next sector on the other blue.
        const float* rgb = blue[(u + v + static_cast<int>(i)) & 1];
        Shade(cv, cam, grid[u][v], grid[u + 1][v], grid[u + 1][v + 1], rgb);
        Shade(cv, cam, grid[u][v], grid[u + 1][v + 1], grid[u][v + 1], rgb);
      }
  }
}

void DrawBoats(Canvas& cv, const Camera& cam)
{
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    const RacerRecord* r = racerList[i];
    const WorldOb* ob = r->worldOb.get();
    const PhysData* d = r->physBoat.data.get();
    if (!ob || !d || (r->flags & RACER_FLAG_HIDDEN))
      continue;
    const boatassets::HullShape* shape = nullptr;
    // Boats are matched to a built hull shape by their water collision mesh; one that matches none
    // is left out of the picture.
    for (const boatassets::HullShape& s : boatassets::Shapes())
      if (s.waterCollisionMesh == d->waterCollisionMesh.get())
        shape = &s;
    if (!shape)
      continue;
    const r2build::Mesh mesh = boatassets::HullMesh(*shape);
    std::vector<std::array<float, 3>> world;
    for (const auto& p : mesh.positions)
    {
      // Each run of three values in the rotation is one of the boat's own axes in world space, so
      // a point is the sum of the axes scaled by its coordinates, plus the position.
      const float* R = ob->orient.rot;
      world.push_back({R[0] * p[0] + R[3] * p[1] + R[6] * p[2] + ob->orient.pos[0],
                       R[1] * p[0] + R[4] * p[1] + R[7] * p[2] + ob->orient.pos[1],
                       R[2] * p[0] + R[5] * p[1] + R[8] * p[2] + ob->orient.pos[2]});
    }
    for (const auto& g : mesh.parts[0].groups)
    {
      // The group's colour is read in reverse order, its third component going to red.
      const float rgb[3] = {g.color[2], g.color[1], g.color[0]}; // the hull, deck and fittings
      for (const auto& t : g.triangles)
        Shade(cv, cam, world[t[0]].data(), world[t[3]].data(), world[t[6]].data(), rgb);
    }
  }
}
// The live spray particles as the spray's drawing lays them out: a quad along each streak,
// turned to the eye, as wide as the particle, white, as translucent as its kind draws and
// thinned towards its edges as the spray texture is.
void DrawSpray(Canvas& cv, const Camera& cam)
{
  static const float white[3] = {0.95f, 0.97f, 1.0f};
  for (uint32_t i = 0; i < waterspray_Live(); ++i)
  {
    const SprayParticle& s = *waterspray_Particle(static_cast<int>(i));
    float m[3], a[3], e[3], side[3];
    for (int k = 0; k < 3; ++k)
    {
      // The corners are set at the midpoint plus and minus the whole of a, so the quad reaches
      // half a streak past each end: p at 1 and q at 0 give ends at 1.5 and -0.5.
      m[k] = 0.5f * (s.p[k] + s.q[k]);
      a[k] = s.p[k] - s.q[k];
      e[k] = cam.pos[k] - s.q[k];
    }
    // The cross product of streak and eye direction is at right angles to both, which turns the
    // quad's flat side to the camera.
    side[0] = a[1] * e[2] - a[2] * e[1];
    side[1] = a[2] * e[0] - a[0] * e[2];
    side[2] = a[0] * e[1] - a[1] * e[0];
    const float len = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
    // A streak of no length, or one pointing straight at the eye, has no such direction; the
    // world's x axis then stands in and avoids a division by zero.
    for (int k = 0; k < 3; ++k)
      side[k] = len > 0.0f ? side[k] / len * s.width : (k == 0 ? s.width : 0.0f);
    float c[4][3];
    // Corners in strip order: the two triangles share the edge from 1 to 2, and the uv table below
    // must keep this same order.
    const float ab[4][2] = {{1, -1}, {1, 1}, {-1, -1}, {-1, 1}};
    for (int q = 0; q < 4; ++q)
      for (int k = 0; k < 3; ++k)
        c[q][k] = m[k] + ab[q][0] * side[k] + ab[q][1] * a[k];
    // Shade takes a negative alpha to mean opaque, so the value passed on has to be 0 or more for
    // the spray to blend.
    const float alpha = s.kind == 1 ? 0.1f : s.alpha;
    static const float uv[4][2] = {{128, 0}, {128, 256}, {0, 0}, {0, 256}};
    const float first[3][2] = {{uv[0][0], uv[0][1]}, {uv[1][0], uv[1][1]}, {uv[2][0], uv[2][1]}};
    const float second[3][2] = {{uv[1][0], uv[1][1]}, {uv[2][0], uv[2][1]}, {uv[3][0], uv[3][1]}};
    Shade(cv, cam, c[0], c[1], c[2], white, alpha, first);
    Shade(cv, cam, c[1], c[2], c[3], white, alpha, second);
  }
}
} // namespace

bool WritePicture(const std::string& path)
{
  // The eye and view direction of the camera's mode: the chase camera's in a player view.
  Camera cam;
  const uint16_t mode = camera_State.cameraMode;
  if (mode == CAMERA_OFF || (mode >= CAMERA_CHASE_IN_BOAT && mode <= CAMERA_CHASE_HIGH))
  {
    chasecam_ApplyView();
    chasecam_GetPosition(&cam.pos[0], &cam.pos[1], &cam.pos[2]);
    chasecam_GetViewDirection(cam.fwd);
  }
  else
  {
    camera_ApplyView();
    camera_GetPosition(cam.pos);
    // The camera's own view keeps the camera-to-world rotation by rows: row 2 is forward.
    const float* m = camera_State.cameraView.xform.invMtx;
    cam.fwd[0] = m[6];
    cam.fwd[1] = m[7];
    cam.fwd[2] = m[8];
  }
  float len =
      std::sqrt(cam.fwd[0] * cam.fwd[0] + cam.fwd[1] * cam.fwd[1] + cam.fwd[2] * cam.fwd[2]);
  // Written as a negation so that a NaN length also falls back to looking along +z.
  if (!(len > 0.0f))
  {
    cam.fwd[0] = cam.fwd[1] = 0.0f;
    cam.fwd[2] = len = 1.0f;
  }
  for (float& f : cam.fwd)
    f /= len;
  // Right = up x forward, level; up = forward x right.
  cam.right[0] = cam.fwd[2];
  // With no vertical part in the right axis, the picture never rolls, even if the game's camera
  // does.
  cam.right[1] = 0.0f;
  cam.right[2] = -cam.fwd[0];
  len = std::sqrt(cam.right[0] * cam.right[0] + cam.right[2] * cam.right[2]);
  // Looking straight up or down leaves no level right axis, so x is chosen.
  if (len < 1e-6f)
  {
    cam.right[0] = 1.0f;
    cam.right[2] = 0.0f;
    len = 1.0f;
  }
  cam.right[0] /= len;
  cam.right[2] /= len;
  cam.up[0] = cam.fwd[1] * cam.right[2] - cam.fwd[2] * cam.right[1];
  cam.up[1] = cam.fwd[2] * cam.right[0] - cam.fwd[0] * cam.right[2];
  cam.up[2] = cam.fwd[0] * cam.right[1] - cam.fwd[1] * cam.right[0];
  // A point at x / z = 0.7 lands on the right-hand border. Both axes share this focal length, so
  // shapes keep their proportions.
  cam.focal = 0.5f * W / 0.7f; // about 70 degrees across
  Canvas cv;
  cv.rgb.resize(static_cast<size_t>(W) * H);
  // Starts beyond any drawn depth, so the first surface at a pixel passes the test. The sky fill
  // leaves it alone and thus lies behind everything.
  cv.depth.assign(static_cast<size_t>(W) * H, 1e30f);
  for (int y = 0; y < H; ++y)
  {
    const float t = static_cast<float>(y) / H;
    const uint32_t sky = Rgb(0.55f + 0.3f * t, 0.7f + 0.2f * t, 0.95f);
    std::fill(cv.rgb.begin() + static_cast<ptrdiff_t>(y) * W,
              cv.rgb.begin() + static_cast<ptrdiff_t>(y + 1) * W, sky);
  }
  DrawWater(cv, cam);
  DrawBoats(cv, cam);
  DrawSpray(cv, cam);
  console::host::Frame frame;
  frame.width = W;
  frame.height = H;
  // The frame only points at the canvas's pixels, so cv has to stay alive and unresized until
  // WritePng returns.
  frame.pixels = cv.rgb.data();
  return console::host::WritePng(path, frame);
}
} // namespace boatsim
