// worlddraw_test.cpp -- the world draw on the loop fixture with its terrain: the prime pass
// after a load, the visible list by the camera's facing, the sets that entered and left it, the
// culled mark, the pass order, sector fog and the sector colour and light of an object.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/mesh3d.h"
#include "tests/support/truck/truck_track.h"
#include "tests/support/truck/truck_view.h"
#include "tests/truck/engine/draw_fixture.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/fog.h"
#include "truck/engine/gfx.h"
#include "truck/engine/light.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/sector.h"
#include "truck/engine/skid.h"
#include "truck/engine/view.h"
#include "truck/engine/waterfall.h"

namespace
{
using namespace truck_test;

constexpr float PI = 3.14159265f;

class TruckWorldDraw : public TruckDraw
{
protected:
  void SetUp() override
  {
    TruckDraw::SetUp();
    gfx_SetProjection(16384, 100000.0f);
    m_track = mktrucktrack::LoopFixture();
    ASSERT_NE(truck_support::LoadTrack(mktrucktrack::Build(m_track)), nullptr)
        << truck_support::TakeDebugLog();
    truck_support::TakeCalls();
  }
  void TearDown() override { sector_UnloadCache(); }

  // The camera over the road at a place of the ring, looking along it (or against it).
  Sector* Look(float place, bool against = false)
  {
    const float a = 2.0f * PI * place / 22.0f, r = 110.0f;
    const float x = r * std::cos(a), z = r * std::sin(a);
    const float s = against ? -1.0f : 1.0f;
    truck_support::LookAt(&m_view, x, 6, z, x - s * 20 * std::sin(a), 4, z + s * 20 * std::cos(a));
    return sector_Find(nullptr, x, z);
  }

  static int Index(Sector* s) { return sector_IndexOf(s); }
  static std::vector<int> Indices(Sector* const* list, uint32_t n)
  {
    std::vector<int> out;
    for (uint32_t i = 0; i < n; ++i)
      out.push_back(Index(list[i]));
    return out;
  }
  static std::vector<int> ListOf(Ptr32<Sector>* list, uint32_t n)
  {
    std::vector<int> out;
    for (uint32_t i = 0; i < n; ++i)
      out.push_back(Index(list[i].get()));
    return out;
  }

  mktrucktrack::Track m_track;
  View m_view{};
};

TEST_F(TruckWorldDraw, TheFirstFramePrimesEverySectorAndEntersTheWholeList)
{
  auto* world = static_cast<Mesh*>(sector_World());
  ASSERT_NE(world, nullptr);
  EXPECT_FALSE(mesh3d_IsRefused(world)) << truck_support::TakeDebugLog();
  ASSERT_EQ(world->partCount, sector_Count);
  EXPECT_EQ(world->parts[0].groups[0].packetRef, 0) << "no packets before the first frame";
  EXPECT_EQ(sector_PrimePending, 1);

  Sector* camera = Look(2.5f);
  ASSERT_NE(camera, nullptr);
  gameloop_AdvanceFrame(1, 0);
  sector_RenderWorld(camera);
  EXPECT_EQ(sector_PrimePending, 0);
  for (uint32_t p = 0; p < world->partCount; ++p)
    EXPECT_NE(world->parts[p].groups[0].packetRef, 0) << "part " << p << " built by the prime";
  const std::vector<int> visible = ListOf(sector_Visible, sector_VisibleNow);
  EXPECT_EQ(Indices(sector_Entered, sector_EnteredCount), visible) << "all entered";
  EXPECT_EQ(sector_LeftCount, 0u);

  gameloop_AdvanceFrame(1, 0);
  sector_RenderWorld(camera);
  EXPECT_EQ(sector_EnteredCount, 0u);
  EXPECT_EQ(sector_LeftCount, 0u);

  // One place on: place 7 comes in, place 0 goes.
  Sector* next = Look(3.5f);
  gameloop_AdvanceFrame(1, 0);
  sector_RenderWorld(next);
  EXPECT_EQ(Indices(sector_Entered, sector_EnteredCount), std::vector<int>{7});
  EXPECT_EQ(Indices(sector_Left, sector_LeftCount), std::vector<int>{0});
  EXPECT_GT(mesh3d_Stats.groupsDrawn, 0u);

  // A new load primes once more and enters everything again.
  sector_UnloadCache();
  sector_RenderWorld(nullptr);
  EXPECT_EQ(sector_PrimePending, 1);
  ASSERT_NE(truck_support::LoadTrack(mktrucktrack::Build(m_track)), nullptr);
  camera = Look(2.5f);
  gameloop_AdvanceFrame(1, 0);
  sector_RenderWorld(camera);
  EXPECT_EQ(sector_EnteredCount, sector_VisibleNow);
}

TEST_F(TruckWorldDraw, TheVisibleListFollowsTheCamerasFacing)
{
  struct Case
  {
    float place;
    bool against, backward;
    const char* what;
  };
  const Case cases[] = {
      {2.5f, false, false, "an even place, facing along it: the forward list"},
      {2.5f, true, true, "an even place, facing against it: the backward list"},
      {3.5f, true, false, "an odd place has no backward list: always the forward one"},
  };
  for (const Case& c : cases)
  {
    Sector* s = Look(c.place, c.against);
    ASSERT_NE(s, nullptr) << c.what;
    gameloop_AdvanceFrame(1, 0);
    sector_RenderWorld(s);
    EXPECT_EQ(sector_Visible, c.backward ? s->backwardList.get() : s->forwardList.get()) << c.what;
    EXPECT_EQ(sector_VisibleNow, c.backward ? s->backwardCount : s->forwardCount) << c.what;
  }
}

TEST_F(TruckWorldDraw, ASectorOfFiveMeshesIsNeverMarkedCulled)
{
  // Looking along place 2.5, place 0 in the visible list behind the camera, given the meshes
  // of places 16-20, behind it too.
  Sector* camera = Look(2.5f);
  Sector& behind = sector_Array[0];
  auto* world = static_cast<Mesh*>(sector_World());
  behind.meshes = &world->parts[18];
  for (uint32_t n : {4u, 5u})
  {
    behind.meshCount = n;
    gameloop_AdvanceFrame(1, 0);
    sector_RenderWorld(camera);
    EXPECT_EQ((behind.flags & SECTOR_CULLED) != 0, n == 4) << n << " meshes all culled";
  }
  // In view, not culled.
  EXPECT_EQ(sector_Array[3].flags & SECTOR_CULLED, 0u);
}

TEST_F(TruckWorldDraw, ThePassesRunInOrder)
{
  Sector* camera = Look(2.5f);
  gameloop_AdvanceFrame(1, 0);
  sector_RenderWorld(camera); // the prime pass's calls too
  truck_support::TakeCalls();
  gameloop_AdvanceFrame(1, 0);
  sector_RenderWorld(camera);
  std::vector<std::string> order;
  for (const std::string& c : truck_support::TakeCalls())
    if (c.find("Draw") != std::string::npos)
      order.push_back(c);
  // Sound emitters note counts only, and this track makes no waterfall: no stand-in draw is left
  // to record, and the mist pass leaves its queue empty.
  EXPECT_EQ(order, (std::vector<std::string>{}));
  EXPECT_EQ(waterfall_MistQueued(), 0);
}

// A visible sector's light sprites are drawn with its terrain: a plain one always, one that
// follows the lightning only while the flash is lit.
TEST_F(TruckWorldDraw, AVisibleSectorsLightSpritesAreDrawn)
{
  ASSERT_EQ(light_ModuleInit(), 1);
  light_SetGlowTexture(Load("TROAD_DIRAA", 64, 64), nullptr);
  const float a = 2.0f * PI * 3.5f / 22.0f;
  const std::array<float, 3> at{110.0f * std::cos(a), 5.0f, 110.0f * std::sin(a)};
  m_track.sectors[3].sprites = {{at, {1, 1, 1}, 4, 0}, {at, {1, 1, 1}, 8, LIGHT_TYPE_LIGHTNING}};
  sector_UnloadCache();
  sector_RenderWorld(nullptr);
  ASSERT_NE(truck_support::LoadTrack(mktrucktrack::Build(m_track)), nullptr)
      << truck_support::TakeDebugLog();
  Sector* camera = Look(2.5f);
  gameloop_AdvanceFrame(1, 0);
  sector_RenderWorld(camera); // the prime pass draws them too
  for (float flash : {0.0f, 0.7f})
  {
    light_AnimColor[LIGHT_TYPE_LIGHTNING][3] = flash;
    gameloop_AdvanceFrame(1, 0);
    light_ResetGlowBuffer();
    sector_RenderWorld(camera);
    EXPECT_EQ(light_GlowVerticesUsed(), flash == 0.0f ? 4 : 8) << "flash " << flash;
    const auto* sprites = static_cast<const LightGlow*>(sector_Array[3].sprites.get());
    EXPECT_EQ(sprites[1].alpha, 1.0f) << "the record keeps its alpha";
  }
  light_Init();
  light_SetGlowTexture(nullptr, nullptr);
}

// Trail strips filed in a visible sector are drawn in the second pass, and go when their sector
// is released unless persistent.
TEST_F(TruckWorldDraw, TheStripsFiledInAVisibleSectorAreDrawn)
{
  static SkidStyle style{"Static", "", SKIDSTYLE_UNLIT, nullptr, 0.02f, 0, 0, 0, 0, 0.05f};
  static Ptr32<SkidStrip> slot;
  Sector* camera = Look(0.0f);
  // Six points across the road half a place ahead, about 1.9 ft apart, sides turned in turn,
  // all filed in the sector of the middle one.
  const float m = 2.0f * PI * 0.55f / 22.0f;
  Sector* road = sector_Find(nullptr, 110.0f * std::cos(m), 110.0f * std::sin(m));
  ASSERT_NE(road, nullptr);
  const auto lay = [&]
  {
    SkidStrip* strip = nullptr;
    for (int i = 0; i < 6; ++i)
    {
      const float a = 2.0f * PI * (0.4f + 0.06f * static_cast<float>(i)) / 22.0f;
      const float at[3] = {110.0f * std::cos(a), -1.9f, 110.0f * std::sin(a)};
      const float turn = (i & 1) ? 0.17f : 0.0f;
      const float side[3] = {std::cos(a + turn), 0, std::sin(a + turn)}, up[3] = {0, 1, 0};
      strip = skid_AddPoint(strip, &slot, road, skid_NewPoint(&style, at, side, up, 0.8f, 1.0f), 0);
    }
    return strip;
  };
  SkidStrip* strip = lay();
  ASSERT_NE(strip, nullptr);
  ASSERT_EQ(strip->points.count, 6u);
  gameloop_AdvanceFrame(1, 0);
  sector_RenderWorld(camera);
  EXPECT_EQ(skid_TrianglesDrawn(), 10u) << "five segments";
  const uint32_t freeStrips = skid_FreeStrips();
  skid_ReleaseSector(road);
  EXPECT_EQ(skid_FreeStrips(), freeStrips + 1);
  EXPECT_EQ(road->cache->lists[SECTOR_LIST_SKIDS].count, 0u);
  strip = lay();
  strip->flags |= SKIDSTRIP_PERSISTENT;
  skid_ReleaseSector(road);
  EXPECT_EQ(road->cache->lists[SECTOR_LIST_SKIDS].count, 1u);
}

TEST_F(TruckWorldDraw, SectorFogBlendsItsEdgesAndStepsK)
{
  struct Case
  {
    int sector;
    int on, sky;
    const char* what;
  };
  // Places 15 (far edge fogged, and the sky), 16 (both), 17 (near only), 3 (none).
  const Case cases[] = {{15 + 2, 1, 1, "only the far edge, which fogs the sky"},
                        {16 + 2, 1, 1, "both edges, the near one fogging the sky"},
                        {17 + 2, 1, 0, "only the near edge"},
                        {3, 0, 0, "no fog"}};
  for (const Case& c : cases)
  {
    Sector* s = &sector_Array[c.sector];
    const float* centre = s->cache->centre;
    EXPECT_EQ(sector_UpdateFog(s, centre[0], centre[1]), c.sky) << c.what;
    EXPECT_EQ(fog_IsEnabled(), c.on) << c.what;
  }
  EXPECT_EQ(sector_UpdateFog(nullptr, 0, 0), 0);
  EXPECT_EQ(fog_IsEnabled(), 0) << "no sector: no fog";

  // K moves 0.04 a frame toward 2|0.5 - f|: from the middle of a sector (t 0) it falls.
  Sector* s = &sector_Array[3];
  const float k0 = sector_FogK;
  sector_UpdateFog(s, s->cache->centre[0], s->cache->centre[1]);
  EXPECT_NEAR(sector_FogK, k0 - 0.04f, 1e-6f);
  EXPECT_FLOAT_EQ(ps2draw_Fog.k, sector_FogK) << "the back end's fog distance reads it";
}

TEST_F(TruckWorldDraw, ObjectsTakeTheirSectorsColourAndLight)
{
  // Places 0-3 share one colour and one light: no blending, the light along its direction.
  Sector* s = &sector_Array[1];
  ASSERT_TRUE(s->cache->coloursEqual);
  sector_LightObject(s, 0, s->cache->centre[0], s->cache->centre[1]);
  EXPECT_FLOAT_EQ(mesh3d_ColorState.alpha, 1.0f);
  EXPECT_FLOAT_EQ(mesh3d_ColorState.ambient[0], 0.0f) << "blue 0.2 x group 0";
  EXPECT_FLOAT_EQ(mesh3d_ColorState.ambient[1], 0.5f);
  EXPECT_FLOAT_EQ(mesh3d_ColorState.ambient[2], 1.0f) << "red 1.0";
  // Group 5 (places 20, 21) has intensity 0: black, transparent.
  Sector* dark = &sector_Array[22];
  ASSERT_TRUE(dark->cache->coloursEqual);
  sector_ApplyColor(dark->cache.get(), 0.5f);
  EXPECT_FLOAT_EQ(mesh3d_ColorState.alpha, 0.0f);
  EXPECT_EQ(sector_ApplyLights(dark->cache.get(), 0.5f), 0) << "no light at either end";
  // Place 5's far end takes place 6's light: blended at the fraction.
  Sector* edge = &sector_Array[5];
  ASSERT_FALSE(edge->cache->lightsEqual);
  mesh3d_ResetLightWindow();
  EXPECT_EQ(sector_ApplyLights(edge->cache.get(), 0.5f), 1);
  EXPECT_EQ(mesh3d_GetLightWindow(), 1u);
}
} // namespace
