// waterfall_test.cpp -- waterfalls: columns, rows and the clip box from the sizes, the refusals
// (no size, no horizontal flow, no slot), the texture words, the frame and the sectors, and the
// sheet and mist drawn once a frame from the demo track's waterfall.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/truck/truck_track.h"
#include "tests/support/truck/truck_view.h"
#include "tests/truck/engine/draw_fixture.h"
#include "truck/engine/gfx.h"
#include "truck/engine/obsys.h"
#include "truck/engine/sector.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"
#include "truck/engine/waterfall.h"

namespace
{
class TruckWaterfall : public truck_test::TruckDraw
{
protected:
  void SetUp() override
  {
    TruckDraw::SetUp();
    loaded = truck_support::LoadTrackObject(truckworld::DEMO_TRACK) != nullptr;
    log = truck_support::TakeDebugLog();
    ASSERT_TRUE(loaded) << log;
    demo = waterfall_Slot(0);
    ASSERT_TRUE(demo != nullptr && demo->inUse) << "the demo track's waterfall: " << log;
  }

  // The camera out in front of the fall, level with its middle, looking at its middle.
  // The camera `away` out in front of the fall, level with its middle, looking at the point
  // `at` out (0: the middle).
  void LookAtFall(const Waterfall* w, float away, float at = 0.0f)
  {
    gfx_SetProjection(16384, 100000.0f);
    const float* c = w->membership.centre;
    const float fx = w->flow[0], fz = w->flow[2];
    const float n = std::hypot(fx, fz);
    truck_support::LookAt(&view, c[0] + away * fx / n, c[1], c[2] + away * fz / n,
                          c[0] + at * fx / n, c[1], c[2] + at * fz / n);
  }

  bool loaded = false;
  std::string log;
  Waterfall* demo = nullptr;
  View view{};
};

TEST_F(TruckWaterfall, ColumnsRowsAndTheClipBoxFollowTheSizes)
{
  const float start[3] = {0, 100, 0}, flow[3] = {0, 0, 1};
  struct Case
  {
    float width;
    int columns;
    bool warned;
  } cases[] = {{100, 2, false}, {240, 3, false}, {2280, 20, false}, {2400, 20, true}};
  for (const Case& c : cases)
  {
    Waterfall* w = waterfall_Add(start, flow, 0, c.width, 100);
    ASSERT_NE(w, nullptr) << c.width;
    EXPECT_EQ(w->columns, c.columns) << c.width;
    EXPECT_FLOAT_EQ(w->columnSpacing, c.width / static_cast<float>(c.columns));
    EXPECT_EQ(truck_support::TakeDebugLog().find("WARNING: Waterfall too wide. Truncated.\n") !=
                  std::string::npos,
              c.warned)
        << c.width;
    // Level flow at 40: the drop of 100 takes 2.5, a row 15 / 40.
    EXPECT_FLOAT_EQ(w->speedY, 0.0f);
    EXPECT_FLOAT_EQ(w->speedZ, -40.0f);
    EXPECT_FLOAT_EQ(w->fallTime, 2.5f);
    EXPECT_FLOAT_EQ(w->rowTime, 0.375f);
    EXPECT_EQ(w->rows, 8);
    // The box reaches from the lip 15 x 9 along the flow and down the drop at 9 rows' time.
    const float d = 16.0f * 0.375f * 9 * 0.375f * 9;
    EXPECT_FLOAT_EQ(w->clip.centre[2], -0.5f * 135.0f);
    EXPECT_FLOAT_EQ(w->clip.centre[1], -0.5f * d);
    EXPECT_NEAR(w->clip.radius,
                std::sqrt(0.25f * c.width * c.width + 0.25f * d * d + 67.5f * 67.5f), 1e-2f);
    waterfall_Remove(w);
  }
  // Spreading edges widen the box by 30.
  Waterfall* w = waterfall_Add(start, flow, WATERFALL_SPREADS, 100, 100);
  ASSERT_NE(w, nullptr);
  EXPECT_FLOAT_EQ(w->clip.corners[1][0], 65.0f);
  EXPECT_FLOAT_EQ(w->clip.corners[0][0], -65.0f);
}

TEST_F(TruckWaterfall, TheFrameTurnsTheSheetDownTheFlowFromTheLip)
{
  const float start[3] = {10, 50, -20}, flow[3] = {3, 8, 4};
  Waterfall* w = waterfall_Add(start, flow, 0, 200, 60);
  ASSERT_NE(w, nullptr);
  // Local -z is the flow's horizontal direction, local y up, the lip the origin.
  const Xform& x = w->frame;
  EXPECT_NEAR(-x.mtx[6], 0.6f, 1e-6f);
  EXPECT_NEAR(-x.mtx[8], 0.8f, 1e-6f);
  EXPECT_FLOAT_EQ(x.mtx[4], 1.0f);
  EXPECT_FLOAT_EQ(x.trans[0], 10.0f);
  EXPECT_FLOAT_EQ(x.trans[1], 50.0f);
  // The speed keeps the flow's slope at 40 long: up 8 for 5 along.
  EXPECT_NEAR(w->speedY / -w->speedZ, 8.0f / 5.0f, 1e-5f);
  EXPECT_NEAR(std::hypot(w->speedY, w->speedZ), 40.0f, 1e-4f);
  // The inverse undoes it.
  const float p[3] = {5, -7, 9};
  float world[3], back[3];
  for (int i = 0; i < 3; ++i)
    world[i] = x.mtx[i] * p[0] + x.mtx[i + 3] * p[1] + x.mtx[i + 6] * p[2] + x.trans[i];
  for (int i = 0; i < 3; ++i)
    back[i] = x.invMtx[i] * world[0] + x.invMtx[i + 3] * world[1] + x.invMtx[i + 6] * world[2] +
              x.invTrans[i];
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(back[i], p[i], 1e-4f);
}

TEST_F(TruckWaterfall, SizesFlowsAndSlotsItCannotTakeAreRefused)
{
  const float start[3] = {0, 100, 0}, flow[3] = {1, 0, 0};
  const float down[3] = {0, -5, 0}, none[3] = {0, 0, 0};
  EXPECT_EQ(waterfall_Add(start, flow, 0, 0, 100), nullptr);
  EXPECT_EQ(waterfall_Add(start, flow, 0, 100, -1), nullptr);
  EXPECT_EQ(waterfall_Add(start, flow, 0, NAN, 100), nullptr);
  EXPECT_EQ(waterfall_Add(start, flow, 0, 100, INFINITY), nullptr);
  truck_support::TakeDebugLog();
  for (const float* f : {down, none})
  {
    EXPECT_EQ(waterfall_Add(start, f, 0, 100, 100), nullptr);
    EXPECT_NE(truck_support::TakeDebugLog().find("WARNING: Waterfall without a horizontal flow"),
              std::string::npos);
  }
  EXPECT_FALSE(waterfall_Slot(1)->inUse) << "a refused waterfall leaves its slot free";
  // A height no track has: the rows are bounded.
  Waterfall* tall = waterfall_Add(start, flow, 0, 100, 1e12f);
  ASSERT_NE(tall, nullptr);
  EXPECT_EQ(tall->rows, WATERFALL_MAX_ROWS);
  EXPECT_NE(truck_support::TakeDebugLog().find("WARNING: Waterfall too long. Truncated.\n"),
            std::string::npos);
  int made = 2; // the demo's and the tall one
  while (waterfall_Add(start, flow, 0, 100, 100) != nullptr)
    ++made;
  EXPECT_EQ(made, WATERFALL_SLOTS);
  waterfall_RemoveAll();
  for (int i = 0; i < WATERFALL_SLOTS; ++i)
    EXPECT_FALSE(waterfall_Slot(i)->inUse);
  EXPECT_NE(waterfall_Add(start, flow, 0, 100, 100), nullptr) << "freed slots are taken again";
}

TEST_F(TruckWaterfall, TexturesFillTheEdgesFromTheSheet)
{
  auto* a = static_cast<TmuTexture*>(obsys_Load("TWFALLSHT00"));
  auto* m = static_cast<TmuTexture*>(obsys_Load("TWFALLMST00"));
  ASSERT_TRUE(a != nullptr && m != nullptr);
  // The demo's waterfall took all four of the track's textures.
  EXPECT_EQ(demo->textures[WATERFALL_SHEET].get(), a);
  EXPECT_EQ(demo->textures[WATERFALL_MIST].get(), m);
  EXPECT_NE(demo->textures[WATERFALL_LEFT].get(), a);
  const float start[3] = {0, 100, 0}, flow[3] = {1, 0, 0};
  TmuTexture* const sparse[4] = {a, nullptr, nullptr, nullptr};
  struct Case
  {
    int count;
    TmuTexture* expect[4];
  } cases[] = {{1, {a, nullptr, nullptr, nullptr}},
               {3, {a, a, a, nullptr}},
               {4, {a, a, a, nullptr}},
               {0, {nullptr, nullptr, nullptr, nullptr}}};
  for (const Case& c : cases)
  {
    waterfall_SetTextures(sparse, c.count);
    Waterfall* w = waterfall_Add(start, flow, 0, 100, 100);
    ASSERT_NE(w, nullptr);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(w->textures[k].get(), c.expect[k]) << c.count << " " << k;
    waterfall_Remove(w);
  }
}

TEST_F(TruckWaterfall, TheDemoFallIsFiledInItsSectorsAndDrawnOnceAFrame)
{
  EXPECT_NE(demo->membership.sector.get(), nullptr);
  int links = 0;
  for (void* n = list_First(&demo->membership.links); n != nullptr;
       n = list_Next(&demo->membership.links, n))
    ++links;
  EXPECT_GE(links, 1);
  LookAtFall(demo, 250.0f);
  gameloop_AdvanceFrame(1, 0);
  const uint32_t before = waterfall_SheetTriangles();
  waterfall_DrawInSector(demo);
  const uint32_t drawn = waterfall_SheetTriangles() - before;
  // Rows x columns cells of two triangles, the first strip without area among them.
  EXPECT_GT(drawn, 0u);
  EXPECT_LE(drawn, 4u * demo->rows * demo->columns) << "clipped pieces at most double a cell";
  EXPECT_EQ(waterfall_MistQueued(), 1);
  waterfall_DrawInSector(demo);
  EXPECT_EQ(waterfall_SheetTriangles() - before, drawn) << "once a frame";
  EXPECT_EQ(waterfall_MistQueued(), 1);
  // The foot's corners kept for the mist: at the last row, left then right.
  EXPECT_LT(demo->bottomPos[0][0], demo->bottomPos[1][0]);
  EXPECT_FLOAT_EQ(demo->bottomPos[0][2], demo->bottomPos[1][2]);
  EXPECT_LT(demo->bottomPos[0][1], -0.9f * demo->height);
  EXPECT_LT(demo->bottomZ, 0.0f);
  const uint32_t mist = waterfall_MistTriangles();
  waterfall_DrawMistPass();
  EXPECT_GT(waterfall_MistTriangles(), mist);
  EXPECT_EQ(waterfall_MistQueued(), 0);
  // Looking away from in front, the box is out of view: nothing drawn or queued.
  LookAtFall(demo, 250.0f, 500.0f);
  gameloop_AdvanceFrame(1, 0);
  const uint32_t away = waterfall_SheetTriangles();
  waterfall_DrawInSector(demo);
  EXPECT_EQ(waterfall_SheetTriangles(), away);
  EXPECT_EQ(waterfall_MistQueued(), 0);
}

TEST_F(TruckWaterfall, KindsHideItOrKeepItsMistAndTooWideAFootHasNone)
{
  LookAtFall(demo, 250.0f);
  struct Case
  {
    uint32_t kind;
    float width;
    bool sheet, queued, mist;
  } cases[] = {{WATERFALL_HIDDEN, 300, false, false, false},
               {WATERFALL_NO_MIST, 300, true, false, false},
               {0, 1960, true, true, true},
               {0, 1980, true, true, false}}; // 101 puffs
  for (const Case& c : cases)
  {
    demo->kind = c.kind;
    demo->width = c.width;
    gameloop_AdvanceFrame(1, 0);
    const uint32_t sheet = waterfall_SheetTriangles(), mist = waterfall_MistTriangles();
    waterfall_DrawInSector(demo);
    EXPECT_EQ(waterfall_SheetTriangles() > sheet, c.sheet) << c.kind << " " << c.width;
    EXPECT_EQ(waterfall_MistQueued() == 1, c.queued) << c.kind << " " << c.width;
    waterfall_DrawMistPass();
    EXPECT_EQ(waterfall_MistTriangles() > mist, c.mist) << c.kind << " " << c.width;
  }
}

TEST_F(TruckWaterfall, TheMistColourFollowsThePuffAlongTheFoot)
{
  Waterfall w{};
  w.bottomPos[0][0] = -50, w.bottomPos[1][0] = 50;
  struct Case
  {
    float x, fraction;
  } cases[] = {{-50, 0}, {0, 0.5f}, {50, 1}, {-80, 0}, {90, 1}};
  for (const Case& c : cases)
  {
    const float puff[3] = {c.x, -30, -5};
    EXPECT_FLOAT_EQ(waterfall_MistFraction(&w, puff), c.fraction) << c.x;
  }
  w.bottomPos[1][0] = -50;
  const float puff[3] = {0, 0, 0};
  EXPECT_EQ(waterfall_MistFraction(&w, puff), 0.0f) << "a foot of no length";
}
} // namespace
