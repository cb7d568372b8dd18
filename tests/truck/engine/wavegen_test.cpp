// wavegen_test.cpp -- wave surfaces: heights by type and strength, the shaped and blended
// height, a mesh's heights rewritten in its own space and through its placement with its box,
// sphere and triangle circles kept round the moved vertices, and phases far along the clock.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/truck/engine/mesh_fixture.h"
#include "tests/truck/engine/world_fixture.h"
#include "truck/engine/gfx.h"
#include "truck/engine/math.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/orient.h"
#include "truck/engine/wavegen.h"

namespace
{
// Static image: the records keep 32-bit addresses.
WaveRecord s_rec;

class TruckWave : public ::testing::Test
{
protected:
  void SetUp() override
  {
    truck_test::OpenWorld("wave", truck_test::Demo());
    gameloop_ResetFrameCounter(0);
    gameloop_Clock.frameCounterF = 37.0f;
    wavegen_SetStrength(1.0f);
    s_rec = WaveRecord{};
    s_rec.amplitude = 0.05f;
    s_rec.frequency = 3000.0f;
    s_rec.speed = 700.0f;
    wavegen_SetCurrent(&s_rec);
  }
  void TearDown() override { wavegen_SetCurrent(nullptr); }
};

truckmesh::MaterialSpec Plain()
{
  truckmesh::MaterialSpec m;
  m.mode = 0;
  return m;
}

// The largest |height| over a grid of points for a type at this frame.
float Peak(int type, float amp)
{
  wavegen_Update(type);
  float peak = 0.0f;
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 40; ++j)
      peak = std::fmax(peak, std::fabs(wavegen_GetHeight(type, 0.37f * i, 0.41f * j, amp)));
  return peak;
}

TEST_F(TruckWave, TypesScaleByTheirFactorsAndOnlyTypeTwoByStrength)
{
  struct Case
  {
    int type;
    float strength;
    float limit; // the sum of two sines times the type's factor
    bool zero;
  };
  const Case cases[] = {
      {0, 1.0f, 2 * 24 * 0.05f, false},
      {1, 1.0f, 2 * 12 * 0.05f, false},
      {2, 1.0f, 2 * 48 * 0.05f, false},
      {2, 0.5f, 2 * 24 * 0.05f, false},
      {3, 1.0f, 0.0f, true},
      {7, 1.0f, 0.0f, true},
  };
  for (const Case& c : cases)
  {
    wavegen_SetStrength(c.strength);
    const float peak = Peak(c.type, 0.05f);
    EXPECT_LE(peak, c.limit * 1.0001f) << c.type << " at " << c.strength;
    if (c.zero)
      EXPECT_EQ(peak, 0.0f) << c.type;
    else
      EXPECT_GT(peak, 0.5f * c.limit) << c.type << " reaches near its bound";
  }
  // Halving the strength halves type 2 at every point, and leaves types 0 and 1 alone.
  for (int type : {0, 1, 2})
  {
    wavegen_SetStrength(1.0f);
    wavegen_Update(type);
    const float full = wavegen_GetHeight(type, 3.1f, 7.7f, 0.05f);
    EXPECT_EQ(wavegen_SetStrength(0.5f), 1.0f) << "the previous strength comes back";
    const float half = wavegen_GetHeight(type, 3.1f, 7.7f, 0.05f);
    EXPECT_FLOAT_EQ(half, type == 2 ? 0.5f * full : full) << type;
  }
}

TEST_F(TruckWave, ShapingTapersAndBlendsTheCurrentRecord)
{
  s_rec.type = 0;
  s_rec.secondType = 1;
  wavegen_Update(0);
  const float x = 2.3f, z = 5.9f;
  const float first = wavegen_GetHeight(0, x, z, 0.05f), second = wavegen_GetHeight(1, x, z, 0.05f);
  ASSERT_NE(first, second);
  // The blend is linear in w, between the record's type (w 0) and its second type (w 1).
  for (float w : {0.0f, 0.25f, 0.5f, 1.0f})
    EXPECT_NEAR(wave_HeightAt(x, z, 1, 1, w), first * (1 - w) + w * second, 1e-6f) << w;
  struct Case
  {
    const char* what;
    uint16_t flags;
    float u, v, factor; // of the untapered height
  };
  const Case cases[] = {
      {"u taper at the edge u 0", WAVE_TAPER_U, 0.0f, 0.5f, 0.0f},
      {"u taper at the edge u 1", WAVE_TAPER_U, 1.0f, 0.5f, 0.0f},
      {"u taper in the middle", WAVE_TAPER_U, 0.5f, 0.1f, 1.0f},
      {"u taper at a quarter", WAVE_TAPER_U, 0.25f, 0.5f, 0.5f},
      {"both tapers at v 0", WAVE_TAPER_U | WAVE_TAPER_V, 0.5f, 0.0f, 0.0f},
      {"both tapers in the middle", WAVE_TAPER_U | WAVE_TAPER_V, 0.5f, 0.5f, 1.0f},
      {"both tapers at a quarter each", WAVE_TAPER_U | WAVE_TAPER_V, 0.25f, 0.25f, 0.25f},
  };
  for (const Case& c : cases)
  {
    s_rec.flags = c.flags;
    EXPECT_NEAR(wave_HeightAt(x, z, c.u, c.v, 0), c.factor * first, 1e-6f) << c.what;
  }
  // The bilinear form: the amplitude at u 1 (v 0) is the second one's.
  s_rec.flags = WAVE_BILINEAR;
  s_rec.amplitudeU = 0.1f, s_rec.amplitudeV = 0.0f;
  EXPECT_NEAR(wave_HeightAt(x, z, 1, 0, 0), wavegen_GetHeight(0, x, z, 0.1f), 1e-6f);
  EXPECT_EQ(wave_HeightAt(x, z, 0, 1, 0), 0.0f) << "an amplitude of 0 at v 1";
}

TEST_F(TruckWave, AnimatedMeshKeepsItsBoundsRoundTheMovedVertices)
{
  struct Case
  {
    const char* what;
    uint16_t flags;
    bool placed;
  };
  const Case cases[] = {
      {"mesh space, both tapers", WAVE_TAPER_U | WAVE_TAPER_V, false},
      {"placed, no shaping", 0, true},
      {"placed but flagged for mesh space", WAVE_MESH_SPACE, true},
  };
  for (const Case& c : cases)
  {
    Mesh* m = truck_test::PrepareMesh(truckmesh::Surface(10, 10, 8, 1, Plain())).mesh;
    ASSERT_NE(m, nullptr);
    s_rec.flags = c.flags;
    s_rec.type = 1;
    Orient o{};
    orient_SetRotationY(&o, 9000);
    o.pos[0] = 130.0f, o.pos[1] = 4.0f, o.pos[2] = -70.0f;
    wave_AnimateMesh(&s_rec, m, c.placed ? &o : nullptr);
    ASSERT_EQ(m->bounds.cornerCount, 8u) << c.what;
    const float* lo = m->bounds.corners[0];
    const float* hi = m->bounds.corners[7];
    float top = -1e9f, bottom = 1e9f;
    for (uint32_t i = 0; i < m->positionCount; ++i)
    {
      const PositionRecord& p = m->positions[i];
      const float q[3] = {p.x, p.y, p.z};
      for (int k = 0; k < 3; ++k)
      {
        EXPECT_GE(q[k], lo[k] - 1e-4f) << c.what << " vertex " << i;
        EXPECT_LE(q[k], hi[k] + 1e-4f) << c.what << " vertex " << i;
      }
      top = std::fmax(top, p.y), bottom = std::fmin(bottom, p.y);
      const float d2 = (p.x - m->bounds.centre[0]) * (p.x - m->bounds.centre[0]) +
                       (p.y - m->bounds.centre[1]) * (p.y - m->bounds.centre[1]) +
                       (p.z - m->bounds.centre[2]) * (p.z - m->bounds.centre[2]);
      EXPECT_LE(std::sqrt(d2), m->bounds.radius + 1e-4f) << c.what << " inside the sphere";
      if (c.placed && !(c.flags & WAVE_MESH_SPACE))
      {
        // Its world height is the placement's plus the wave at its world ground position.
        float w[3];
        orient_LocalToWorld(w, q, &o);
        EXPECT_NEAR(w[1], 4.0f + wavegen_GetHeight(1, w[0], w[2], 0.05f), 1e-3f) << c.what;
      }
      if (c.flags & WAVE_TAPER_U)
      {
        const bool edge =
            std::fabs(std::fabs(p.x) - 10) < 1e-4f || std::fabs(std::fabs(p.z) - 10) < 1e-4f;
        if (edge)
        {
          EXPECT_EQ(p.y, 0.0f) << c.what << " an edge stays flat";
        }
      }
    }
    EXPECT_FLOAT_EQ(hi[1], top) << c.what;
    EXPECT_FLOAT_EQ(lo[1], bottom) << c.what;
    EXPECT_GT(top - bottom, 0.1f) << c.what << " the surface moved";
    // Each triangle's circle holds its corners in x-z.
    const MeshGroup& g = m->parts[0].groups[0];
    for (uint32_t t = 0; t < g.triangleCount; ++t)
      for (const auto& corner : g.triangles[t].corner)
      {
        const PositionRecord& p = m->positions[corner[0]];
        const float* circle = g.triangles[t].circle;
        EXPECT_LE(std::hypot(p.x - circle[0], p.z - circle[1]), circle[2] + 1e-4f) << c.what;
      }
  }
}

TEST_F(TruckWave, TransitionFadesTheSecondTypeOutFrameByFrame)
{
  Mesh* m = truck_test::PrepareMesh(truckmesh::Surface(4, 4, 2, 1, Plain())).mesh;
  ASSERT_NE(m, nullptr);
  s_rec.type = 0;
  s_rec.secondType = 2;
  s_rec.transitionFrames = 4;
  s_rec.transitionStep = 0.25f;
  const PositionRecord& p = m->positions[4]; // the middle one
  for (float w : {0.75f, 0.5f, 0.25f, 0.0f, 0.0f})
  {
    wave_AnimateMesh(&s_rec, m, nullptr);
    const float first = wavegen_GetHeight(0, p.x, p.z, 0.05f);
    const float second = wavegen_GetHeight(2, p.x, p.z, 0.05f);
    EXPECT_NEAR(p.y, first * (1 - w) + w * second, 1e-5f) << w;
  }
  EXPECT_EQ(s_rec.transitionFrames, 0u);
}

TEST_F(TruckWave, PhasesFarAlongTheClockStayInsideTheirBounds)
{
  // The phases grow with the frame counter: a day's frames and more are still a height.
  for (float frame : {0.0f, 2.6e6f, 3.0e9f, 1.0e30f})
  {
    gameloop_Clock.frameCounterF = frame;
    for (int type : {0, 1, 2})
    {
      wavegen_Update(type);
      const float h = wavegen_GetHeight(type, 5000.0f, -4000.0f, 0.05f);
      EXPECT_TRUE(std::isfinite(h)) << frame << " type " << type;
      EXPECT_LE(std::fabs(h), 2 * 48 * 0.05f * 1.0001f) << frame << " type " << type;
    }
  }
  EXPECT_EQ(math_PhaseAngle(std::nanf("")), 0);
  EXPECT_EQ(math_PhaseAngle(65536.0f * 3 + 5.5f), 5);
  EXPECT_EQ(math_PhaseAngle(-1.5f), 0xffff) << "truncated toward 0, then a 16-bit angle";
}

TEST_F(TruckWave, BoundsFromTheBoxCornersAndWithoutThem)
{
  // A mesh of the truck layout carries no corners: the positions' box becomes them.
  Mesh* m = truck_test::PrepareMesh(truckmesh::Box(1, 2, 3, 1, 2, 3, 1, Plain())).mesh;
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->bounds.cornerCount, 0u);
  mesh_EnsureBox(m);
  ASSERT_EQ(m->bounds.cornerCount, 8u);
  const float expect[8][3] = {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {2, 4, 0},
                              {0, 0, 6}, {2, 0, 6}, {0, 4, 6}, {2, 4, 6}};
  for (int c = 0; c < 8; ++c)
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(m->bounds.corners[c][k], expect[c][k]) << c;
  EXPECT_EQ(m->bounds.centre[0], 1.0f);
  EXPECT_EQ(m->bounds.centre[1], 2.0f);
  EXPECT_EQ(m->bounds.centre[2], 3.0f);
  EXPECT_FLOAT_EQ(m->bounds.radius, std::sqrt(14.0f)) << "the corners lie on the sphere";
}
} // namespace
