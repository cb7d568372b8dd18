// waterspray_draw_test.cpp -- spray particles drawn through the render back end: streaks of
// both kinds in a drawn sector against a golden picture, and what the drawing leaves (distances,
// not-drawn flags for a particle outside the drawn sectors, one behind the eye and one whose
// owner is left out of the draw; the depth mode and render state as they were).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/rstate.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/view.h"
#include "boat/engine/worldob.h"
#include "boat/sim/water.h"
#include "boat/sim/waterspray.h"
#include "console/ee/memory.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkr2/r2_track.h"

namespace
{
// The spray texture: white, its alpha falling from the middle to the edges.
uint32_t Streak(uint32_t x, uint32_t y)
{
  const float u = (static_cast<float>(x) + 0.5f) / 16.0f - 1.0f;
  const float v = (static_cast<float>(y) + 0.5f) / 32.0f - 1.0f;
  const float r = u * u + v * v;
  const auto a = static_cast<uint32_t>(r >= 1.0f ? 0.0f : 128.0f * (1.0f - r));
  return a << 24 | 0xFFFFFFu;
}

// Two sectors along +z (x -100 to 100): 0 from z 0 to 100, 1 from 100 to 200.
void Track()
{
  r2build::Track t;
  for (int i = 0; i < 3; ++i)
  {
    r2build::TrackEdge e;
    e.x = -100.0f;
    e.z = 100.0f * static_cast<float>(i);
    e.dx = 200.0f;
    e.dz = 0.0f;
    t.edges.push_back(e);
  }
  for (int i = 0; i < 2; ++i)
  {
    r2build::TrackSector s;
    s.nearEdge = i;
    s.farEdge = i + 1;
    s.visible = {0, 1};
    s.color[0] = 0.9f;
    s.color[1] = 0.8f;
    s.color[2] = 0.6f;
    t.sectors.push_back(s);
  }
  t.links.push_back({0, 1, {}});
  TrackRecord* track = boat_fakes::PlaceTrack(r2build::TrackEntry("HSPRAYDRAW_", t));
  ASSERT_NE(track, nullptr);
  testing::internal::CaptureStdout();
  sector_LoadCache(track, 0);
  waterspray_Init(8);
  testing::internal::GetCapturedStdout();
}

SprayParticle* Streak(int kind, const float* q, const float* p, float width, float alpha,
                      WorldOb* owner)
{
  SprayParticle* s = waterspray_TakeParticle(1.0f, 0);
  s->kind = kind;
  std::memcpy(s->q, q, 12);
  std::memcpy(s->p, p, 12);
  s->width = width;
  s->alpha = alpha;
  s->owner = owner;
  s->sector = sector_Find(nullptr, q[0], q[2]);
  return s;
}
} // namespace

TEST(BoatWaterSprayDraw, StreaksInTheDrawnSectors)
{
  meshtest::Start();
  sector_Init();
  water_Init();
  waterspray_Startup();
  Track();
  static uint32_t texels[4];
  backtest::WriteTexture("T_FSPLA_A20", 32, 64, Streak, true);
  waterspray_SetTexture(tex_DownloadKind2("T_FSPLA_A20", 32, 64, 0, texels, nullptr, -1));
  View view{};
  const float eye[3] = {0.0f, 8.0f, 10.0f}, target[3] = {0.0f, 2.0f, 60.0f};
  view_SetLookAt(&view, eye, target);
  view_Set(&view);

  auto* hidden = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  hidden->flags = 2;
  // Bow spray (kind 0, its own alpha) on the left, wake (kind 1) on the right, rising away.
  const float q0[3] = {-8, 1, 40}, p0[3] = {-11, 3, 44};
  const float q1[3] = {6, 1, 35}, p1[3] = {7, 1.5f, 28};
  const float q2[3] = {0, 2, 60}, p2[3] = {0, 5, 60}; // straight up: the eye's side gives the width
  SprayParticle* bow = Streak(0, q0, p0, 3.0f, 0.6f, nullptr);
  SprayParticle* wake = Streak(1, q1, p1, 4.0f, 0.0f, nullptr);
  SprayParticle* rising = Streak(0, q2, p2, 2.0f, 0.4f, nullptr);
  // Not drawn: in sector 1 (not in the list), behind the eye, and an owner left out of the draw.
  const float q3[3] = {0, 1, 150}, p3[3] = {0, 2, 152};
  const float q4[3] = {0, 1, 2}, p4[3] = {0, 2, 1};
  const float q5[3] = {10, 1, 50}, p5[3] = {10, 2, 52};
  SprayParticle* far = Streak(0, q3, p3, 3.0f, 0.6f, nullptr);
  SprayParticle* behind = Streak(1, q4, p4, 3.0f, 0.0f, nullptr);
  SprayParticle* left = Streak(0, q5, p5, 3.0f, 0.6f, hidden);

  const int depthMode = gfx_SetDepthMode(1);
  const int depth = rstate_Depth();
  const uint32_t drawn[1] = {console::ee::AddrOf(&sector_Sectors[0])};
  waterspray_Draw(drawn, 1);
  EXPECT_EQ(gfx_GetDepthMode(), 1);
  EXPECT_EQ(rstate_Depth(), depth);
  gfx_SetDepthMode(depthMode);
  EXPECT_EQ(bow->notDrawn, 0u);
  EXPECT_EQ(wake->notDrawn, 0u);
  EXPECT_EQ(rising->notDrawn, 0u);
  EXPECT_EQ(far->notDrawn, 1u);
  EXPECT_EQ(behind->notDrawn, 1u);
  EXPECT_EQ(left->notDrawn, 1u);
  EXPECT_FLOAT_EQ(bow->distance, 11.0f * 11.0f + 34.0f * 34.0f);
  EXPECT_FLOAT_EQ(far->distance, 142.0f * 142.0f);
  // The next releases measure from this view's eye.
  ASSERT_NE(waterspray_Eye(), nullptr);
  EXPECT_EQ(waterspray_Eye()[2], 10.0f);

  grBufferSwap(1);
  uint32_t w, h;
  const std::vector<uint32_t> frame = backtest::Frame(&w, &h);
  EXPECT_EQ(backtest::MatchGolden("spray_streaks", w, h, frame), "");
}

TEST(BoatWaterSprayDraw, NothingWithoutTexturePoolOrParticles)
{
  meshtest::Start();
  sector_Init();
  water_Init();
  waterspray_Startup();
  Track();
  View view{};
  const float eye[3] = {0.0f, 8.0f, 10.0f}, target[3] = {0.0f, 2.0f, 60.0f};
  view_SetLookAt(&view, eye, target);
  view_Set(&view);
  const float q[3] = {0, 1, 40}, p[3] = {0, 2, 44};
  SprayParticle* s = Streak(0, q, p, 3.0f, 0.6f, nullptr);
  const uint32_t drawn[1] = {console::ee::AddrOf(&sector_Sectors[0])};
  // No texture: the eye is kept, nothing else is touched.
  waterspray_Draw(drawn, 1);
  ASSERT_NE(waterspray_Eye(), nullptr);
  EXPECT_EQ(s->distance, 1.0f);
  EXPECT_EQ(s->notDrawn, 0u);
}
