// weatherfx_test.cpp -- the weather's drawn effects: how much rain a frame makes by the level
// and the frame, the drops' life, fall and cut-off depth, their streaks, the shelters of the
// covered path sectors ahead, the cloud objects' argument word, records and puff ring, and the
// litter's registration, launch, flight and end. Over a ring of path sectors, the camera at
// its start looking along +z.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tests/support/truck/truck_view.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/genanim.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/light.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/particle.h"
#include "truck/engine/path.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/rand.h"
#include "truck/engine/sector.h"
#include "truck/engine/actsys.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xlucent.h"
#include "truck/sim/camera.h"
#include "truck/sim/racer.h"
#include "truck/sim/weather.h"
#include "truck/sim/weatherfx.h"

namespace
{
alignas(64) uint8_t s_heap[1 << 20];
View s_view;
RacerRecord s_racer;
Mesh s_meshes[WEATHER_DEBRIS_MESHES + 1];
WorldOb s_cloud;
R2Instance s_instance;

class TruckWeatherFx : public ::testing::Test
{
protected:
  void SetUp() override
  {
    sector_UnloadCache();
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    mktrucktrack::Track t = mktrucktrack::LoopFixture();
    mktrucktrack::RingPath(t, 60, 2000.0f, 20.0f);
    ASSERT_NE(truck_support::LoadTrack(mktrucktrack::Build(t)), nullptr);
    light_Init();
    genanim_ModuleInit();
    particle_Init();
    weather_ModuleInit();
    camera_State.current = &camera_State.defaultRecord;
    camera_State.speed = 0.0f;
    gfx_SetProjection(16384, 100000.0f);
    truck_support::LookAt(&s_view, 0, 0, 0, 0, 0, 10);
    rand_GameSeed(1);
    gameloop_Clock.frameCounter = 0;
    s_racer = RacerRecord{};
    racer_State.local = nullptr;
    xlucent_Reset();
    truck_support::TakeDebugLog();
  }
  void TearDown() override
  {
    racer_State.local = nullptr;
    camera_State.current = nullptr;
    particle_FreeFrameSlots();
    xlucent_Reset();
    path_Reset();
    sector_UnloadCache();
  }
  // One frame's rain at level r on frame counter f from a fresh pool: the drops it made.
  static int Spawned(float r, uint32_t f)
  {
    weather_ModuleReset();
    weather_SetRain(r);
    gameloop_Clock.frameCounter = f;
    weather_UpdateRain();
    return weather_DropCount();
  }
  // One drop left active, blown straight across the view (its streak stands upright).
  static RainDrop* OnlyDrop()
  {
    weather_SetRain(1.0f);
    weather_UpdateRain();
    RainDrop* d = weather_Fx.activeDrops.get();
    EXPECT_NE(d, nullptr);
    d->next = nullptr;
    d->direction[0] = 1.0f, d->direction[1] = 0.0f;
    return d;
  }
};

TEST_F(TruckWeatherFx, TheRainLevelAndTheFrameSetHowManyDropsAFrameMakes)
{
  const struct
  {
    float r;
    uint32_t frame;
    int drops;
  } cases[] = {
      {0.0f, 0, 0},  {0.09f, 0, 0},                // trunc(2.7) / 4: below 0.1 no frame makes any
      {0.2f, 0, 2},  {0.2f, 2, 0},  {0.2f, 1, 0},  // every 4th frame
      {0.4f, 2, 4},  {0.4f, 1, 0},                 // every 2nd
      {0.6f, 2, 7},  {0.6f, 3, 0},  {0.7f, 1, 10}, // every frame from 0.7
      {1.0f, 5, 15},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Spawned(c.r, c.frame), c.drops) << c.r << " at frame " << c.frame;
}

TEST_F(TruckWeatherFx, DropsFallFasterAsTheyAgeAndLiveTheirSpanThenGoBack)
{
  weather_SetRain(1.0f);
  weather_UpdateRain();
  ASSERT_EQ(weather_DropCount(), 15);
  const WeatherModule& w = weather_State;
  int longest = 0;
  for (const RainDrop* d = weather_Fx.activeDrops.get(); d != nullptr; d = d->next.get())
  {
    // Born at the view's top edge ahead of the camera, stepped once since.
    const float bornZ = d->pos[2] - d->vel[2];
    EXPECT_GE(bornZ, 0.0f);
    EXPECT_LE(bornZ, 400.0f);
    EXPECT_EQ(d->life + 1, static_cast<int>(15.0f + 0.003f * bornZ));
    EXPECT_FLOAT_EQ(d->vel[1], -6.0f - 0.05f * static_cast<float>(45 - d->life));
    EXPECT_FLOAT_EQ(d->vel[0], w.windDirection[0] * w.windSpeed);
    EXPECT_FLOAT_EQ(d->vel[2], w.windDirection[1] * w.windSpeed - 1.0f);
    EXPECT_EQ(d->size, 2.25f);
    longest = std::max(longest, d->life + 1);
  }
  // A drop of life L is stepped L times more and freed on the update after.
  weather_SetRain(0.0f);
  for (int k = 0; k < longest; ++k)
    weather_UpdateRain();
  EXPECT_EQ(weather_DropCount(), 0);
  // The whole pool is back: 512 drops make a full frame again and again.
  weather_SetRain(1.0f);
  for (int k = 0; k < 3; ++k)
    weather_UpdateRain();
  EXPECT_EQ(weather_DropCount(), 45);
}

TEST_F(TruckWeatherFx, AnEmptyPoolStopsTheFramesSpawning)
{
  // Three drops left free of the 512: a frame that asks for 15 makes those three.
  RainDrop* last = weather_Fx.freeDrops.get();
  int free = 0;
  for (RainDrop* d = last; d != nullptr; d = d->next.get())
    ++free;
  ASSERT_EQ(free, WEATHER_DROPS);
  for (int k = 0; k < WEATHER_DROPS - 3; ++k)
    last = last->next.get();
  weather_Fx.freeDrops = last;
  weather_SetRain(1.0f);
  weather_UpdateRain();
  EXPECT_EQ(weather_DropCount(), 3);
  EXPECT_EQ(weather_Fx.freeDrops.get(), nullptr);
}

TEST_F(TruckWeatherFx, AStreakIsOneTriangleOfTheRainTextureFromThirtyFeetOn)
{
  const struct
  {
    float x, z;
    int records;
  } cases[] = {
      {0.0f, 29.9f, 0}, // too near
      {0.0f, 30.0f, 1},  {0.0f, 50.0f, 1},
      {0.0f, 500.0f, 1}, {-400.0f, 50.0f, 0}, // wholly left of the view
  };
  for (const auto& c : cases)
  {
    weather_ModuleReset();
    xlucent_Reset();
    particle_FreeFrameSlots();
    RainDrop* d = OnlyDrop();
    d->pos[0] = c.x, d->pos[1] = 0.0f, d->pos[2] = c.z;
    d->size = 2.0f;
    weather_DrawRain();
    ASSERT_EQ(xlucent_RecordCount(), c.records) << c.x << " " << c.z;
    if (c.records == 0)
      continue;
    const TranslucentRecord* r = xlucent_Record(0);
    EXPECT_EQ(r->mode, 1539);
    EXPECT_EQ(r->stateIndex, weather_State.renderState);
    EXPECT_TRUE(r->flags & XLUCENT_NO_DEPTH_WRITE);
    const std::multiset<float> s(r->s, r->s + 3), t(r->t, r->t + 3);
    EXPECT_EQ(s, (std::multiset<float>{88.0f, 128.0f, 168.0f}));
    EXPECT_EQ(t, (std::multiset<float>{0.0f, 0.0f, 255.0f}));
    // Narrower near the camera: the base's width over the streak's height, in view units.
    const GrVertex* v[3] = {r->vertex[0].get(), r->vertex[1].get(), r->vertex[2].get()};
    float base = 0, height = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (r->t[i] == 0.0f && r->t[j] == 0.0f)
          base = std::max(base, std::fabs(v[i]->x - v[j]->x) * ps2draw_ScaleX);
        else if (r->t[i] == 255.0f && r->t[j] == 0.0f)
          height = std::max(height, std::fabs(v[i]->y - v[j]->y) * ps2draw_ScaleY);
    const float k = c.z > 100.0f ? 1.0f : 0.3f + 0.007f * c.z;
    EXPECT_NEAR(base / height, 2.0f * 0.78125f * k / 10.0f, 0.002f) << c.z;
  }
  EXPECT_EQ(xlucent_Context.queuing, 0) << "the context is put back";
}

TEST_F(TruckWeatherFx, CoveredSectorsAheadShelterTheRoadFromTheRain)
{
  // Sectors 1 and 3 of the five from the racer's are covered; so is 7, beyond them.
  std::vector<PathSector*> ring;
  PathSector* s = path_GetFirstSector(0);
  for (int k = 0; k < 8 && s != nullptr; ++k)
  {
    ring.push_back(s);
    PathSector* next = nullptr;
    pathsector_GetNext(&next, s, nullptr);
    s = next;
  }
  ASSERT_EQ(ring.size(), 8u);
  for (int k : {1, 3, 7})
    ring[static_cast<size_t>(k)]->flags |= PATH_COVERED;
  auto middle = [](const PathSector* p)
  {
    const PathPoint* a = p->nearEdge.get();
    const PathPoint* b = p->farEdge.get();
    return std::vector<float>{
        0.25f * (2 * a->x + a->dirX * a->width + 2 * b->x + b->dirX * b->width), 0.0f,
        0.25f * (2 * a->z + a->dirZ * a->width + 2 * b->z + b->dirZ * b->width)};
  };
  // No racer: no shelter anywhere.
  weather_UpdateRain();
  EXPECT_EQ(weather_Fx.shelterCount, 0u);
  EXPECT_FALSE(weather_IsSheltered(middle(ring[1]).data()));
  s_racer.pathSector = ring[0];
  racer_State.local = &s_racer;
  weather_UpdateRain();
  EXPECT_EQ(weather_Fx.shelterCount, 2u);
  EXPECT_TRUE(weather_IsSheltered(middle(ring[1]).data()));
  EXPECT_TRUE(weather_IsSheltered(middle(ring[3]).data()));
  EXPECT_FALSE(weather_IsSheltered(middle(ring[2]).data()));
  EXPECT_FALSE(weather_IsSheltered(middle(ring[7]).data())) << "six sectors on";
  for (int k : {1, 3, 7})
    ring[static_cast<size_t>(k)]->flags &= ~PATH_COVERED;
}

TEST_F(TruckWeatherFx, TheCloudsArgumentWordGivesItsShapeAndATooFullHeapNone)
{
  s_cloud = WorldOb{};
  s_cloud.orient.pos[0] = 10, s_cloud.orient.pos[1] = 200, s_cloud.orient.pos[2] = 30;
  s_instance = R2Instance{};
  s_instance.scale = 2.0f;
  s_instance.value = 3u | 1u << 5 | 31u << 10 | 200u << 15 | 63u << 23 | 7u << 29;
  weather_CloudInit(&s_cloud, &s_instance);
  const auto* c = static_cast<const OrthoCloud*>(s_cloud.record.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->centre[1], 200.0f);
  EXPECT_EQ(c->extent[0], 6.0f);
  EXPECT_EQ(c->extent[1], 2.0f);
  EXPECT_EQ(c->extent[2], 62.0f);
  EXPECT_EQ(c->size, 400.0f);
  EXPECT_EQ(c->puffs, 63u);
  EXPECT_EQ(c->phaseSpeed, 112);
  EXPECT_EQ(c->phase, 0);
  // The level heap too full for 36 bytes: a message and no record, which the draw reports
  // once every 64 frames.
  while (level_BytesFree() >= sizeof(OrthoCloud))
    if (level_AllocClear(level_BytesFree() > 4096 ? 4096 : 16) == nullptr)
      break;
  ASSERT_LT(level_BytesFree(), sizeof(OrthoCloud));
  truck_support::TakeDebugLog();
  weather_CloudInit(&s_cloud, &s_instance);
  EXPECT_EQ(s_cloud.record.get(), nullptr);
  EXPECT_NE(truck_support::TakeDebugLog().find("Not enough memory to alloc ortho cloud\n"),
            std::string::npos);
  int messages = 0;
  for (uint32_t f = 60; f < 200; ++f)
  {
    gameloop_Clock.frameCounter = f;
    weather_CloudDraw(&s_cloud);
    messages += truck_support::TakeDebugLog() == "Weather: Nonexistant cloud object\n";
  }
  EXPECT_EQ(messages, 3) << "frames 64, 128 and 192";
  EXPECT_EQ(xlucent_RecordCount(), 0);
}

TEST_F(TruckWeatherFx, ACloudIsARingOfPuffsTwoTrianglesEachFadingNearTheCamera)
{
  const struct
  {
    float z;
    uint32_t puffs;
    float alpha;
  } cases[] = {{2000.0f, 63, 128.0f}, {2000.0f, 1, 128.0f}, {60.0f, 8, 76.0f}};
  for (const auto& c : cases)
  {
    xlucent_Reset();
    particle_FreeFrameSlots();
    s_cloud = WorldOb{};
    s_cloud.orient.pos[2] = c.z;
    s_instance = R2Instance{};
    s_instance.scale = 1.0f;
    // Extents 1, 0 and 0: the ring lies along x only, the puffs' depth stays the centre's.
    s_instance.value = 1u | 4u << 15 | c.puffs << 23 | 1u << 29;
    weather_CloudInit(&s_cloud, &s_instance);
    weather_CloudDraw(&s_cloud);
    const auto* cloud = static_cast<const OrthoCloud*>(s_cloud.record.get());
    EXPECT_EQ(cloud->phase, 16) << "a step of its speed a draw";
    ASSERT_EQ(xlucent_RecordCount(), static_cast<int>(2 * c.puffs)) << c.z;
    for (int k = 0; k < xlucent_RecordCount(); ++k)
    {
      const TranslucentRecord* r = xlucent_Record(k);
      EXPECT_EQ(r->mode, 515);
      EXPECT_EQ(r->vertex[0]->a, c.alpha) << c.z;
    }
  }
}

TEST_F(TruckWeatherFx, LitterIsRegisteredUpToThirtyTwoMeshes)
{
  const float v[3] = {1, 2, 3};
  for (int k = 0; k < WEATHER_DEBRIS_MESHES; ++k)
    ASSERT_EQ(weather_AddDebrisMesh(&s_meshes[k], v), 1);
  EXPECT_EQ(weather_Fx.meshVectors[31][2], 3.0f);
  truck_support::TakeDebugLog();
  EXPECT_EQ(weather_AddDebrisMesh(&s_meshes[WEATHER_DEBRIS_MESHES], v), 0);
  EXPECT_EQ(weather_State.debrisMeshes, 32u);
  EXPECT_NE(truck_support::TakeDebugLog().find("Weather: Too many debris meshes"),
            std::string::npos);
  weather_ModuleReset();
  EXPECT_EQ(weather_State.debrisMeshes, 0u);
}

TEST_F(TruckWeatherFx, TheWindAndTheDebrisLevelLaunchLitterFromTheViewsEdges)
{
  // Without a mesh nothing launches, however strong the wind.
  weather_SetDebrisLevel(1.0f);
  weather_State.windStrength = 1.0f;
  for (int k = 0; k < 10; ++k)
    weather_UpdateDebris();
  EXPECT_EQ(weather_PieceCount(), 0);
  for (int k = 0; k < 17; ++k)
    weather_AddDebrisMesh(&s_meshes[k], nullptr);
  // No wind: none.
  weather_State.windStrength = 0.0f;
  for (int k = 0; k < 50; ++k)
    weather_UpdateDebris();
  EXPECT_EQ(weather_PieceCount(), 0);
  // Full wind and level: one a frame, from all the meshes; at 0.4 from the first nine only.
  const struct
  {
    float level;
    int most;
  } cases[] = {{0.4f, 8}, {1.0f, 16}};
  for (const auto& c : cases)
  {
    weather_ModuleReset();
    for (int k = 0; k < 17; ++k)
      weather_AddDebrisMesh(&s_meshes[k], nullptr);
    weather_SetDebrisLevel(c.level);
    weather_State.windStrength = 1.0f;
    std::set<int> meshes;
    int launched = 0;
    for (int k = 0; k < 200; ++k)
    {
      const DebrisPiece* head = weather_Fx.activePieces.get();
      weather_UpdateDebris();
      const DebrisPiece* p = weather_Fx.activePieces.get();
      if (p != head && p != nullptr)
      {
        ++launched;
        meshes.insert(p->mesh);
        const float v2 = p->vel[0] * p->vel[0] + p->vel[2] * p->vel[2];
        const float s =
            std::sqrt(p->spin[0] * p->spin[0] + p->spin[1] * p->spin[1] + p->spin[2] * p->spin[2]);
        EXPECT_NEAR(s, 5.0f, 1e-3f);
        EXPECT_EQ(p->spin[1], 0.0f);
        EXPECT_GT(v2, 0.0f);
        EXPECT_GE(p->radius, 15.0f);
        EXPECT_LE(p->radius, 30.0f);
        EXPECT_GE(p->life, 27) << "20 + 0.1 d, d at least 80 less this frame";
        EXPECT_LE(p->life, 92);
      }
    }
    EXPECT_GT(launched, 20) << c.level;
    EXPECT_EQ(*meshes.rbegin(), c.most) << c.level;
    EXPECT_EQ(*meshes.begin(), 0);
  }
}

TEST_F(TruckWeatherFx, LitterTumblesOnAFrameThatStaysRigidAndEndsOutOfTheNearView)
{
  weather_AddDebrisMesh(&s_meshes[0], nullptr);
  weather_SetDebrisLevel(1.0f);
  weather_State.windStrength = 1.0f;
  weather_UpdateDebris();
  ASSERT_EQ(weather_PieceCount(), 1);
  DebrisPiece* p = weather_Fx.activePieces.get();
  weather_SetDebrisLevel(0.0f);
  const float vx = p->vel[0];
  for (int k = 0; k < 200; ++k)
    weather_UpdateDebris();
  // The wind blows it along x (its direction's cosine, at least 2 x 0.97 a frame).
  EXPECT_GT(p->vel[0] - vx, 0.0f);
  const float* o = p->orient;
  for (int r = 0; r < 3; ++r)
  {
    for (int c = 0; c < 3; ++c)
    {
      const float dot =
          o[3 * r] * o[3 * c] + o[3 * r + 1] * o[3 * c + 1] + o[3 * r + 2] * o[3 * c + 2];
      EXPECT_NEAR(dot, r == c ? 1.0f : 0.0f, 1e-4f);
    }
  }
  EXPECT_NE(o[0], 1.0f) << "it turned";
  // Past its life it stays while its last drawn depth is within 300 ahead.
  p->life = 0;
  p->depth = 150.0f;
  weather_UpdateDebris();
  EXPECT_EQ(weather_PieceCount(), 1);
  p->depth = 301.0f;
  weather_UpdateDebris();
  EXPECT_EQ(weather_PieceCount(), 0);
  EXPECT_NE(weather_Fx.freePieces.get(), nullptr);
}
} // namespace
