// skid_test.cpp -- trail strips on the loop fixture's sectors, seen from a camera at the origin
// looking along +z: strips split at 64 points and at a sector change, straight runs kept as
// their ends, points within the spacing dropped, fading to the cutoff, strips freed when undrawn,
// merging by view depth, t kept continuous over its wrap, recycling of closed strips and the
// producer's end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tests/support/truck/truck_view.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/gfx.h"
#include "truck/engine/glide.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/sector.h"
#include "truck/engine/skid.h"
#include "truck/engine/view.h"

namespace
{
uint8_t s_heap[1 << 21]; // static image: 32-bit addresses
View s_view;
// A static style (neither fading nor growing) and the flame trail's.
SkidStyle s_static{"Static", "", SKIDSTYLE_UNLIT, nullptr, 0.02f, 0, 0, 0, 0, 0.05f};
SkidStyle s_flame{"FlameTrail", "TGFTRFLFX29", SKIDSTYLE_UNLIT, nullptr, 0.02f, 0.05f, 0.7f, 0.1f,
                  0.0f,         0.05f};
Ptr32<SkidStrip> s_slot;

class TruckSkid : public ::testing::Test
{
protected:
  void SetUp() override
  {
    sector_UnloadCache();
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    skid_EngineInit();
    ASSERT_NE(truck_support::LoadTrack(mktrucktrack::Build(mktrucktrack::LoopFixture())), nullptr)
        << truck_support::TakeDebugLog();
    gfx_SetProjection(16384, 100000.0f);
    truck_support::LookAt(&s_view, 0, 0, 0, 0, 0, 100);
    s_slot = nullptr;
  }
  void TearDown() override { sector_UnloadCache(); }

  static Sector* At(int i) { return &sector_Array[i]; }

  // A point at (x, y, z) whose side turns by `turn` radians from +x about y.
  static SkidPoint* Point(SkidStyle* style, float x, float y, float z, float turn = 0.0f,
                          float intensity = 0.7f)
  {
    const float at[3] = {x, y, z}, side[3] = {std::cos(turn), 0, -std::sin(turn)},
                up[3] = {0, 1, 0};
    return skid_NewPoint(style, at, side, up, intensity, 1.0f);
  }

  static SkidStrip* Add(SkidStrip* strip, SkidPoint* p, int sector = 0)
  {
    return skid_AddPoint(strip, &s_slot, At(sector), p, 0);
  }

  static uint32_t Draw(SkidStrip* strip)
  {
    skid_BeginDraw();
    skid_DrawStrip(strip);
    const uint32_t n = skid_TrianglesDrawn();
    skid_EndDraw();
    return n;
  }

  static SkidPoint* PointAt(SkidStrip* strip, int i)
  {
    void* p = list_First(&strip->points);
    while (i-- > 0 && p != nullptr)
      p = list_Next(&strip->points, p);
    return static_cast<SkidPoint*>(p);
  }
};

TEST_F(TruckSkid, StripsSplitAtTheirSixtyFourthPointAndAtASectorChange)
{
  // Sides turning 10 degrees back and forth: no two neighbours alike, so every point stays.
  SkidStrip* first = nullptr;
  SkidStrip* strip = nullptr;
  for (int i = 0; i < 64; ++i)
  {
    strip = Add(strip, Point(&s_static, 0, 0, 60.0f + 2.0f * i, (i & 1) ? 0.17f : 0.0f));
    ASSERT_NE(strip, nullptr) << i;
    first = first != nullptr ? first : strip;
  }
  EXPECT_NE(strip, first);
  EXPECT_EQ(first->points.count, 64u) << "the old strip ends at the 64th point";
  EXPECT_EQ(first->slot.get(), nullptr) << "closed";
  EXPECT_EQ(skid_ClosedStrips(), 1u);
  ASSERT_EQ(strip->points.count, 1u);
  const SkidPoint* end = static_cast<SkidPoint*>(list_GetTail(&first->points));
  const SkidPoint* copy = PointAt(strip, 0);
  EXPECT_NE(copy, end);
  EXPECT_EQ(std::memcmp(copy->position, end->position, 12), 0) << "starts with a copy of it";
  EXPECT_EQ(s_slot.get(), strip);
  // Into another sector: a new strip again, filed there.
  SkidStrip* other = Add(strip, Point(&s_static, 0, 0, 200), 1);
  EXPECT_NE(other, strip);
  EXPECT_EQ(other->sector.get(), At(1));
  EXPECT_EQ(list_GetHead(&At(1)->cache->lists[SECTOR_LIST_SKIDS]), other);
}

TEST_F(TruckSkid, StraightRunsKeepTheirEndsAndNearPointsGoAtTheDraw)
{
  // Three collinear points of a static style: the middle one goes.
  SkidStrip* strip = nullptr;
  for (float z : {60.0f, 70.0f, 80.0f})
    strip = Add(strip, Point(&s_static, 0, 0, z));
  ASSERT_EQ(strip->points.count, 2u);
  EXPECT_EQ(PointAt(strip, 1)->position[2], 80.0f);
  // A point 0.5 from its predecessor (spacing 1) stays until the next draw removes it.
  strip = Add(strip, Point(&s_static, 0, 0, 80.5f, 0.3f));
  ASSERT_EQ(strip->points.count, 3u);
  const uint32_t free = skid_FreePoints();
  EXPECT_EQ(Draw(strip), 2u) << "one segment, 60 to 80";
  EXPECT_EQ(strip->points.count, 2u);
  EXPECT_EQ(skid_FreePoints(), free + 1);
}

TEST_F(TruckSkid, FadingPointsGoAtTheCutoffAndTheStripGoesOn)
{
  // The flame style fades 0.1 a frame: 0.7 reaches the cutoff (0.05) after 7 frames, 0.4
  // after 4. An animated style starts a strip of its own: the strip fed first holds a point.
  SkidStrip* strip = nullptr;
  strip = Add(strip, Point(&s_flame, 0, 0, 60, 0.0f, 0.7f));
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(strip->flags & SKIDSTRIP_ANIMATED);
  strip = Add(strip, Point(&s_flame, 0, 0, 70, 0.2f, 0.7f));
  strip = Add(strip, Point(&s_flame, 0, 0, 80, 0.0f, 0.4f));
  ASSERT_EQ(strip->points.count, 3u);
  const float width = PointAt(strip, 0)->halfWidth;
  for (int frame = 1; frame <= 4; ++frame)
  {
    gameloop_AdvanceFrame(1, 0);
    Add(strip, Point(&s_flame, 0, 0, 80.0f + frame * 5.0f, 0.1f * frame, 0.7f));
    Draw(strip);
  }
  // The 0.4 point went at the fourth frame; the walk went on past it.
  for (uint32_t i = 0; i < strip->points.count; ++i)
    EXPECT_GT(PointAt(strip, static_cast<int>(i))->intensity, 0.05f) << i;
  EXPECT_EQ(strip->points.count, 6u);
  EXPECT_NEAR(PointAt(strip, 0)->intensity, 0.3f, 1e-5f);
  EXPECT_NEAR(PointAt(strip, 0)->halfWidth, width * std::pow(1.05f, 4.0f), 1e-4f)
      << "widened by the grow rate a frame";
}

TEST_F(TruckSkid, StripsUndrawnForElevenFramesAreFreed)
{
  const struct
  {
    int frames;
    bool drawn;
  } cases[] = {{10, true}, {11, false}};
  for (const auto& c : cases)
  {
    SetUp();
    SkidStrip* strip = nullptr;
    strip = Add(strip, Point(&s_static, 0, 0, 60));
    strip = Add(strip, Point(&s_static, 0, 0, 70));
    // The producer feeds it no more.
    const uint32_t freeStrips = skid_FreeStrips();
    gameloop_AdvanceFrame(static_cast<uint32_t>(c.frames), 0);
    EXPECT_EQ(Draw(strip) == 2u, c.drawn) << c.frames;
    EXPECT_EQ(skid_FreeStrips() == freeStrips + 1, !c.drawn) << c.frames;
  }
  // A strip the producer ends with one point is freed at once.
  SkidStrip* lone = Add(nullptr, Point(&s_static, 0, 0, 60));
  gameloop_AdvanceFrame(1, 0);
  EXPECT_EQ(skid_EndStrip(lone), 0);
  EXPECT_EQ(s_slot.get(), nullptr);
}

TEST_F(TruckSkid, RunsFarFromTheEyeAreDrawnAsLongerSegments)
{
  // Points 5 apart across the view, sides 10 degrees apart in turn, merged up to 0.2 x (z - 50)
  // when farther than 50, at most 48: 16 segments one by one at 45, eight at a time at 250; 25
  // segments at 400 ten at a time (uncapped, 70, it would be two draws).
  const struct
  {
    float z;
    int segments;
    uint32_t triangles;
  } cases[] = {{45.0f, 16, 32}, {250.0f, 16, 4}, {400.0f, 25, 6}};
  for (const auto& c : cases)
  {
    SetUp();
    SkidStrip* strip = nullptr;
    const float x0 = -2.5f * static_cast<float>(c.segments);
    for (int i = 0; i <= c.segments; ++i)
      strip = Add(strip, Point(&s_static, x0 + 5.0f * i, -2.0f, c.z, (i & 1) ? 0.17f : 0.0f));
    ASSERT_EQ(strip->points.count, static_cast<uint32_t>(c.segments + 1));
    EXPECT_EQ(Draw(strip), c.triangles) << c.z;
  }
}

TEST_F(TruckSkid, TextureTStaysContinuousOverItsWrap)
{
  // Along the view 20 apart from 60 to 1240: t runs 0.02 x 256 a unit, past 4096 on the way.
  SkidStrip* strip = nullptr;
  for (int i = 0; i < 60; ++i)
    strip = Add(strip, Point(&s_static, 0, -2.0f, 60.0f + 20.0f * i, (i & 1) ? 0.17f : 0.0f));
  ASSERT_EQ(strip->points.count, 60u);
  ASSERT_GT(Draw(strip), 0u);
  // The last quad's second triangle: the start pair's corner, then the end pair.
  const GrVertex* v = skid_LastTriangle();
  const float start = v[0].t0, end = v[1].t0;
  EXPECT_LT(end, 4096.0f);
  EXPECT_GT(end - start, 0.0f) << "no jump back by 4096 inside a segment";
  EXPECT_LT(end - start, 0.02f * 256.0f * 60.0f);
  EXPECT_NEAR(std::fmod(end, 4096.0f), std::fmod(0.02f * 256.0f * 1180.0f, 4096.0f), 1.0f);
}

TEST_F(TruckSkid, EmptyPoolsRecycleTheOldestClosedStrip)
{
  ASSERT_EQ(skid_Init(2, 4, 1.0f), 1);
  static Ptr32<SkidStrip> a, b;
  a = b = nullptr;
  SkidStrip* sa = skid_AddPoint(nullptr, &a, At(0), Point(&s_static, 0, 0, 60), 0);
  sa = skid_AddPoint(sa, &a, At(0), Point(&s_static, 0, 0, 70), 0);
  SkidStrip* sb = skid_AddPoint(nullptr, &b, At(0), Point(&s_static, 0, 0, 80), 0);
  sb = skid_AddPoint(sb, &b, At(0), Point(&s_static, 0, 0, 90), 0);
  EXPECT_EQ(skid_FreePoints(), 0u);
  // No point free and no strip closed: the point is not made.
  EXPECT_EQ(Point(&s_static, 0, 0, 100), nullptr);
  gameloop_AdvanceFrame(1, 0);
  EXPECT_EQ(skid_EndStrip(sa), 1);
  EXPECT_EQ(skid_EndStrip(sb), 1);
  EXPECT_EQ(skid_ClosedStrips(), 2u);
  // The oldest closed strip gives its points, and goes back to the free strips.
  ASSERT_NE(Point(&s_static, 0, 0, 100), nullptr);
  EXPECT_EQ(sa->points.count, 0u);
  EXPECT_EQ(skid_ClosedStrips(), 1u);
  EXPECT_EQ(skid_FreeStrips(), 1u);
  EXPECT_EQ(At(0)->cache->lists[SECTOR_LIST_SKIDS].count, 1u);
  // Below the cutoff: no point.
  EXPECT_EQ(Point(&s_flame, 0, 0, 100, 0.0f, 0.04f), nullptr);
  // No room on the level heap: the system stays off.
  skid_Clear();
  levelheap_Init(s_heap, 1000, 0);
  EXPECT_EQ(skid_Init(384, 1024, 1.0f), 0);
  EXPECT_EQ(Point(&s_static, 0, 0, 60), nullptr);
}

} // namespace
