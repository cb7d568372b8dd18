// wavegen.cpp -- wave heights, their shaping across a surface and the per-frame rewrite of a
// mesh's heights with its bounds.
#include "truck/engine/wavegen.h"

#include <cmath>
#include <cstring>

#include "truck/engine/actsys.h"
#include "truck/engine/gfx.h"
#include "truck/engine/math.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/orient.h"
#include "truck/engine/worldob.h"

namespace
{
// Builds each wave height from two sines whose wave numbers and phases sit in one shared state.
// wavegen_SetCurrent picks the record, wavegen_Update derives the state from it and the frame
// counter, and wavegen_GetHeight reads both, so the calls belong in that order. wave_AnimateMesh
// runs them for one mesh, writes a height into every vertex and then refreshes the box, the sphere
// and the triangles' circles. The state holds one surface at a time: a second record set in
// between would change the heights of the first.
struct WaveState
{
  WaveRecord* current = nullptr;
  float k1 = 0.0f;
  float second = 0.0f; // A for types 0 and 2, k2 for type 1
  float phaseB = 0.0f;
  float phaseC = 0.0f;
  float strength = 1.0f;
  float strengthScale = 48.0f;
};
WaveState s_wave;

float Sin(float a)
{
  return math_Sin(math_PhaseAngle(a));
}

struct Box
{
  float lo[3], hi[3];
};

// Corners 0 and 7 are the low and high ends in StoreBox's numbering, so eight stored corners save
// the scan. Without them the positions are scanned, and an empty mesh gives a box of zeros.
Box BoxOf(const Mesh* m)
{
  Box b{};
  if (m->bounds.cornerCount == 8)
  {
    std::memcpy(b.lo, m->bounds.corners[0], 12);
    std::memcpy(b.hi, m->bounds.corners[7], 12);
    return b;
  }
  for (uint32_t i = 0; i < m->positionCount; ++i)
  {
    const float p[3] = {m->positions[i].x, m->positions[i].y, m->positions[i].z};
    for (int k = 0; k < 3; ++k)
    {
      b.lo[k] = i == 0 || p[k] < b.lo[k] ? p[k] : b.lo[k];
      b.hi[k] = i == 0 || p[k] > b.hi[k] ? p[k] : b.hi[k];
    }
  }
  return b;
}

void StoreBox(Mesh* m, const Box& b)
{
  m->bounds.cornerCount = 8;
  for (int c = 0; c < 8; ++c)
    for (int k = 0; k < 3; ++k)
      m->bounds.corners[c][k] = (c >> k) & 1 ? b.hi[k] : b.lo[k];
}

// A flat axis gives 0 instead of a division by zero. A taper along that axis then yields 2 *
// min(0, 1) = 0, so the whole surface lies still.
float Fraction(float p, float lo, float hi)
{
  return hi > lo ? (p - lo) / (hi - lo) : 0.0f;
}

// Our triangle records keep the corners' circle in x-z (words 3-5), about the centroid.
void TriangleCircle(const Mesh* mesh, MeshTriangle& tri)
{
  float p[3][3];
  for (int k = 0; k < 3; ++k)
  {
    const PositionRecord& r = mesh->positions[tri.corner[k][0]];
    p[k][0] = r.x, p[k][1] = r.y, p[k][2] = r.z;
  }
  float c[3];
  for (int k = 0; k < 3; ++k)
    c[k] = (p[0][k] + p[1][k] + p[2][k]) / 3.0f;
  // The farthest corner in x-z: 1.414 x the largest coordinate difference leaves corners out.
  float r2 = 0.0f;
  for (const auto& q : p)
    r2 = std::fmax(r2, (q[0] - c[0]) * (q[0] - c[0]) + (q[2] - c[2]) * (q[2] - c[2]));
  tri.circle[0] = c[0], tri.circle[1] = c[2], tri.circle[2] = std::sqrt(r2);
}
} // namespace

void wavegen_SetCurrent(WaveRecord* rec)
{
  s_wave.current = rec;
}

WaveRecord* wavegen_Current()
{
  return s_wave.current;
}

void wavegen_Update(int type)
{
  const WaveRecord* r = s_wave.current;
  if (!r)
    return;
  const float f = r->frequency, s = r->speed, frame = gameloop_Clock.frameCounterF;
  switch (type)
  {
  case 0:
    s_wave.k1 = 1.4292f * f;
    s_wave.second = s * frame;
    s_wave.phaseB = 1.6667f * s_wave.second;
    break;
  case 1:
    s_wave.k1 = 2.8584f * f;
    // For type 1 this is a wave number, not a phase: a frequency of 0.1 gives k1 = 0.286 and
    // second = 0.817.
    s_wave.second = 2.8584f * s_wave.k1;
    s_wave.phaseB = 1.6667f * s * frame;
    break;
  case 2:
    s_wave.k1 = 4.6574f * f;
    s_wave.second = 3.6667f * s * frame;
    s_wave.phaseB = 1.6667f * s_wave.second;
    break;
  default:
    return;
  }
  // Kept for every type: a transition into type 1 reads C with another type's parameters.
  s_wave.phaseC = 3.3333f * s_wave.phaseB;
}

// The sum of two sines stays within 2, so the peak is 48 x amp for type 0, 24 x amp for type 1 and
// 96 x amp x strength for type 2. The parameters are those of the last wavegen_Update, whatever
// type is asked for here.
float wavegen_GetHeight(int type, float x, float z, float amp)
{
  const WaveRecord* r = s_wave.current;
  const float f = r ? r->frequency : 0.0f;
  const float k1 = s_wave.k1, a = s_wave.second, b = s_wave.phaseB;
  switch (type)
  {
  case 0:
    return (Sin(a + x * f + z * k1) + Sin(b + x * k1 + z * f)) * 24.0f * amp;
  case 1:
    return (Sin(b + x * k1 + z * a) + Sin(s_wave.phaseC + x * a + z * k1)) * 12.0f * amp;
  case 2:
    return (Sin(a + x * f + z * k1) + Sin(b + x * k1 + z * f)) * amp * s_wave.strengthScale;
  default:
    return 0.0f;
  }
}

float wavegen_SetStrength(float s)
{
  const float previous = s_wave.strength;
  s_wave.strength = s;
  // A strength of 0.5 gives 24, the factor of type 0.
  s_wave.strengthScale = 48.0f * s;
  return previous;
}

float wave_HeightAt(float x, float z, float u, float v, float w)
{
  const WaveRecord* r = s_wave.current;
  if (!r)
    return 0.0f;
  float amp = r->amplitude;
  // Amplitudes 1, 2 (U) and 3 (V) give 2.5 in the middle and 4 at u = v = 1.
  if (r->flags & WAVE_BILINEAR)
    amp = amp + u * (r->amplitudeU - amp) + v * (r->amplitudeV - amp);
  // Full amplitude at the middle, none at either edge: u = 0.25 gives a half. With both tapers set
  // the factors multiply.
  if (r->flags & WAVE_TAPER_U)
    amp *= 2.0f * std::fmin(u, 1.0f - u);
  if (r->flags & WAVE_TAPER_V)
    amp *= 2.0f * std::fmin(v, 1.0f - v);
  if (amp == 0.0f)
    return 0.0f;
  float h = wavegen_GetHeight(r->type, x, z, amp);
  // w is the share of the second type, which is evaluated with the parameters derived for the
  // first.
  if (w != 0.0f)
    h = h * (1.0f - w) + w * wavegen_GetHeight(r->secondType, x, z, amp);
  return h;
}

void wave_AnimateMesh(WaveRecord* rec, Mesh* mesh, const Orient* orient)
{
  if (!rec || !mesh || !mesh->positions)
    return;
  wavegen_SetCurrent(rec);
  float w = 0.0f;
  // The count drops before it is used: 10 frames with a step of 0.1 start at w = 0.9 and end at 0,
  // so the surface moves from secondType to type. Each call takes one frame off, so a record
  // shared by two meshes would blend twice as fast.
  if (rec->transitionFrames != 0)
  {
    --rec->transitionFrames;
    w = static_cast<float>(rec->transitionFrames) * rec->transitionStep;
  }
  wavegen_Update(rec->type);
  const int up = (rec->flags & WAVE_HEIGHT_Z) ? 2 : 1;
  const int g1 = up == 2 ? 1 : 2; // the second ground axis
  const bool shaped = (rec->flags & (WAVE_TAPER_U | WAVE_TAPER_V | WAVE_BILINEAR)) != 0;
  // Taken before any vertex moves, so u and v refer to the same extents for the whole loop.
  const Box box = BoxOf(mesh);
  Box out = box;
  const bool placed = orient && !(rec->flags & (WAVE_MESH_SPACE | WAVE_HEIGHT_Z));
  const float base = placed ? orient->pos[1] + 0.5f * (box.lo[1] + box.hi[1]) : 0.0f;
  for (uint32_t i = 0; i < mesh->positionCount; ++i)
  {
    PositionRecord& p = mesh->positions[i];
    float local[3] = {p.x, p.y, p.z};
    const float u = shaped ? Fraction(local[0], box.lo[0], box.hi[0]) : 1.0f;
    const float v = shaped ? Fraction(local[g1], box.lo[g1], box.hi[g1]) : 1.0f;
    if (placed)
    {
      float world[3];
      orient_LocalToWorld(world, local, orient);
      // Sampling at world x and z lets waves run on across neighbouring objects that share a
      // record. The vertex's own height is replaced, not added to.
      world[1] = base + wave_HeightAt(world[0], world[2], u, v, w);
      orient_WorldToLocal(local, world, orient);
    }
    else
      local[up] = wave_HeightAt(local[0], local[g1], u, v, w);
    p.x = local[0], p.y = local[1], p.z = local[2];
    for (int k = 0; k < 3; ++k)
    {
      // In mesh space only the height axis changes, so the other extents are kept. A placed mesh
      // may be tilted, which can shift all three local coordinates.
      if (!placed && k != up)
        continue;
      const bool first = i == 0;
      out.lo[k] = first || local[k] < out.lo[k] ? local[k] : out.lo[k];
      out.hi[k] = first || local[k] > out.hi[k] ? local[k] : out.hi[k];
    }
  }
  StoreBox(mesh, out);
  // The sphere is computed from the corners, so the new box has to be stored first.
  mesh_UpdateBounds(mesh, true, true);
}

void wave_AnimateObject(WaveRecord* rec, WorldOb* ob)
{
  auto* mesh = static_cast<Mesh*>(ob->mesh.get());
  if (!rec || !mesh)
    return;
  mesh = mesh3d_SelectLOD(mesh, nullptr);
  wave_AnimateMesh(rec, mesh, &ob->orient);
  // Copied after the animation, because the mesh's sphere changes with its heights.
  std::memcpy(ob->localSphere, mesh->bounds.centre, 12);
  ob->localSphere[3] = mesh->bounds.radius;
}

void mesh_EnsureBox(Mesh* mesh)
{
  if (mesh->bounds.cornerCount == 8 || mesh->positionCount == 0)
    return;
  StoreBox(mesh, BoxOf(mesh));
  mesh_UpdateBounds(mesh, true, false);
}

void mesh_UpdateBounds(Mesh* mesh, bool sphere, bool triangles)
{
  if (sphere && mesh->bounds.cornerCount == 8)
  {
    float c[3] = {0, 0, 0};
    for (const auto& corner : mesh->bounds.corners)
      for (int k = 0; k < 3; ++k)
        c[k] += corner[k] * 0.125f;
    // The farthest corner: 1.414 x the largest coordinate difference would leave a cube's
    // corners (1.732 out) and even a square's outside, and the culling would drop them.
    float r2 = 0.0f;
    for (const auto& corner : mesh->bounds.corners)
    {
      float d2 = 0.0f;
      for (int k = 0; k < 3; ++k)
        d2 += (corner[k] - c[k]) * (corner[k] - c[k]);
      r2 = std::fmax(r2, d2);
    }
    std::memcpy(mesh->bounds.centre, c, 12);
    mesh->bounds.radius = std::sqrt(r2);
  }
  if (!triangles)
    return;
  // Through the parts' groups: their tables are the ones the preparation checked.
  for (uint32_t pi = 0; pi < mesh->partCount; ++pi)
    for (uint32_t gi = 0; gi < mesh->parts[pi].groupCount; ++gi)
    {
      const MeshGroup& g = mesh->parts[pi].groups[gi];
      for (uint32_t t = 0; t < g.triangleCount; ++t)
        TriangleCircle(mesh, g.triangles[t]);
    }
}
