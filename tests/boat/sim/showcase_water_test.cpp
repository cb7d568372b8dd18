// showcase_water_test.cpp -- the showcase's water loaded as a race loads it (its water textures,
// the track and its sector cache, the track's own waterfalls): every water type, flume and
// waterfall edge kind in the water net, the surface drawn from inside each kind, the waterfalls'
// sheets, mist and roar by kind, and spray thrown on each kind of water.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/track.h"
#include "boat/engine/view.h"
#include "boat/engine/worldob.h"
#include "boat/sim/camera.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/game.h"
#include "boat/sim/physboat.h"
#include "boat/sim/water.h"
#include "boat/sim/waterdraw.h"
#include "boat/sim/waterfall.h"
#include "boat/sim/waterspray.h"
#include "console/ee/heap.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/game_standin.h"
#include "tools/mkboattrack/showcase_track.h"

namespace
{
constexpr uint32_t MESH_BYTES = 4u << 20;
uint8_t* s_meshBlock;
std::string s_printed;

// As a race loads its track: the water textures, the track, its sectors (the water net and the
// waterfalls of its edges), the track's own waterfalls.
void LoadShowcase()
{
  r2test::Reset(24u << 20);
  boat_game::Reset();
  // The race start resets the counters before it loads.
  gameloop_DrawCounter = 100;
  gameloop_FrameCounter = 7;
  gameloop_PauseFlags[0] = gameloop_PauseFlags[1] = 0;
  game_TwoPlayer = 0;
  if (!s_meshBlock)
    s_meshBlock = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, MESH_BYTES));
  meshmem_Init(s_meshBlock, MESH_BYTES);
  mesh3d_ResetLightRange();
  sector_Init();
  water_Init();
  waterfall_Startup();
  waterspray_Startup();
  static bool written = false;
  if (!written)
    r2test::WriteR2("showcase.r2", showcase::Entries());
  written = true;
  ASSERT_EQ(r2_Open("showcase.r2"), 1);
  obsys_Init();
  track_InitMarks();
  testing::internal::CaptureStdout();
  const WaterTrackInfo info{showcase::WATER_LETTERS[0], showcase::WATER_LETTERS[1], 0.1f};
  track_LoadWaterTextures(0, info);
  TrackRecord* track = nullptr;
  track_Load(showcase::TRACK_NAME, &track);
  if (track)
    track_LoadSectors(&track);
  track_AddWaterfalls();
  s_printed = testing::internal::GetCapturedStdout();
  ASSERT_NE(track, nullptr) << s_printed;
  water_AllowReflections(1);
  water_SetReflections(1);
}

Sector* SectorAt(int k)
{
  return &sector_Sectors[k];
}

// The z of course line i (lines 200 apart from z 0).
float LineZ(int i)
{
  return 200.0f * static_cast<float>(i);
}

View s_view;

// The view from eye towards target; the water's reference point (the chase camera's position)
// at the eye.
void Look(const float* eye, const float* target)
{
  gfx_InitScreenState();
  gfx_OpenScreen(2);
  gfx_SetProjection(16384, 3000.0f);
  view_SetLookAt(&s_view, eye, target);
  view_Build(&s_view);
  view_Set(&s_view);
  static PhysBoat followed;
  chasecam_State.boat = &followed;
  for (int i = 0; i < 3; ++i)
    chasecam_State.pos[i] = eye[i];
}

void StopLooking()
{
  view_Current = nullptr;
  chasecam_State.boat = nullptr;
}

// One frame of the world's water passes from the sector holding the eye; within the limits.
void DrawFrame(Sector* camera)
{
  testing::internal::CaptureStdout();
  water_DrawSectorList(camera->visible.get(), camera->visibleCount, camera);
  water_DrawVisible(0, 0, camera);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said.find("WARNING"), std::string::npos) << said;
}

// The mist after the world.
void DrawMist()
{
  testing::internal::CaptureStdout();
  waterfall_DrawVisible();
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said.find("WARNING"), std::string::npos) << said;
}

int Waterfalls()
{
  int n = 0;
  while (n < WATERFALL_MAX && waterfall_Record(n)->inUse)
    ++n;
  return n;
}

TEST(ShowcaseWater, EveryWaterTypeFlumeAndWaterfallEdgeKindIsBuilt)
{
  LoadShowcase();
  EXPECT_EQ(s_printed.find("R2H"), std::string::npos) << s_printed;
  EXPECT_EQ(s_printed.find("WARNING"), std::string::npos) << s_printed;
  const int first = showcase::WATER_SECTOR;
  ASSERT_EQ(sector_Count, static_cast<uint32_t>(first + 15));
  // Kinds: 1 moving ripples (type 0), 0 none (type 1, a waterfall edge), 2 standing ripples
  // (type 2 and flumes with their neighbours' facing halves), 4 swell (3), 8 chop (4).
  // Flags: 1 end falls, 2 start falls, 4 next is a flume, 8 previous is a flume, 16 a flume.
  const struct
  {
    int sector;
    int startKind, endKind;
    uint32_t flags;
    int32_t endType;
    uint32_t waterfallFlags; // of the end edge
    bool waterfall;
  } rows[] = {
      {first - 1, 1, 1, 0, 0, 0, false},
      {first, 2, 2, 0, 2, 0, false},
      {first + 1, 4, 4, 0, 3, 0, false},
      {first + 2, 8, 8, 0, 4, 0, false},
      // Both edges waterfall edges, no drop at the end: no waterfall.
      {first + 3, 0, 0, 3, 1, 0, false},
      // The staircase: plain, no mist, wide, wide without mist.
      {first + 4, 1, 0, 1, 1, 0, true},
      {first + 5, 1, 0, 1, 1, 2, true},
      {first + 6, 4, 0, 1, 1, 4, true},
      {first + 7, 8, 0, 1, 1, 6, true},
      // Before a flume: its facing half stands still.
      {first + 8, 1, 2, 4, 0, 0, false},
      // A flume ending in a waterfall edge without a waterfall object: its end half keeps kind 0.
      {first + 9, 2, 0, 17, 1, 1, false},
      {first + 10, 1, 2, 12, 0, 0, false},
      {first + 11, 2, 2, 16, 0, 0, false}, // down 20
      {first + 12, 2, 2, 12, 0, 0, false},
      {first + 13, 2, 2, 16, 0, 0, false}, // up 10
      {first + 14, 2, 1, 8, 0, 0, false},
  };
  std::vector<const Waterfall*> edgeFalls;
  for (const auto& r : rows)
  {
    SCOPED_TRACE(r.sector);
    Sector* s = SectorAt(r.sector);
    const WaterSectorRecord* w = water_Record(s);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->start.kind, r.startKind);
    EXPECT_EQ(w->end.kind, r.endKind);
    EXPECT_EQ(w->flags, r.flags);
    const EdgeWater end = water_EdgeFields(s->farEdge.get());
    EXPECT_EQ(end.type, r.endType);
    EXPECT_EQ(end.waterfallFlags, r.waterfallFlags);
    EXPECT_EQ(w->waterfall.get() != nullptr, r.waterfall);
    if (const auto* f = static_cast<const Waterfall*>(w->waterfall.get()))
    {
      edgeFalls.push_back(f);
      // The kind bits go to the waterfall; 480 of the 600 across (the span 0.1-0.9), 20 down.
      EXPECT_EQ(f->flags, r.waterfallFlags);
      EXPECT_FLOAT_EQ(f->width, 480.0f);
      EXPECT_FLOAT_EQ(f->height, 20.0f);
      EXPECT_EQ(f->columns, 9);
      float half = 0.0f;
      for (const auto& corner : f->boundBox)
        half = std::fmax(half, std::fabs(corner[0]));
      EXPECT_FLOAT_EQ(half, (r.waterfallFlags & WATERFALL_WIDE) ? 255.0f : 240.0f);
    }
  }
  // The four of the edges, then the track's own: one not drawn, one silent.
  ASSERT_EQ(Waterfalls(), 6);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(waterfall_Record(i), edgeFalls[static_cast<size_t>(i)]);
  EXPECT_EQ(waterfall_Record(4)->flags, WATERFALL_NOT_DRAWN);
  EXPECT_EQ(waterfall_Record(5)->flags, WATERFALL_SILENT);
  // Every waterfall has the track's four textures (the edges' from the water).
  void* const* textures = water_WaterfallTextures();
  for (int j = 0; j < 4; ++j)
    ASSERT_NE(textures[j], nullptr) << j;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_EQ(waterfall_Record(i)->textures[j], textures[j]) << i << " " << j;
  EXPECT_NE(waterspray_Texture(), nullptr);
}

// The heights the drawing gave the waved vertices of sector k's rows above the rows' own.
std::vector<float> WaveOffsets(const WaterFrame& f, int k)
{
  std::vector<float> out;
  int v = 0;
  for (int i = 0; i < f.rowCount; ++i)
  {
    const WaterRow& r = f.rows[i];
    if (r.sector == SectorAt(k) && f.rowVertices[i] >= 8 && !r.chainStart && !r.chainEnd)
      for (int j = 0; j < f.rowVertices[i]; ++j)
        out.push_back(f.vertices[v + j].pos[1] - r.start[1]);
    v += f.rowVertices[i];
  }
  return out;
}

TEST(ShowcaseWater, TheSurfaceIsDrawnFromInsideEachKind)
{
  LoadShowcase();
  const int first = showcase::WATER_SECTOR;
  const struct
  {
    int sector;
    bool waves, moving;
  } cases[] = {
      {first - 1, true, true},   // moving ripples
      {first, true, false},      // standing ripples
      {first + 1, true, true},   // swell
      {first + 2, true, true},   // chop
      {first + 3, false, false}, // both edges waterfall edges
      // Ending in a waterfall edge: the rows take the end half's waves (none).
      {first + 4, false, false},
      {first + 11, true, false}, // a flume
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.sector);
    const float z = LineZ(c.sector) + 100.0f;
    const float h = water_GetFlatHeight(SectorAt(c.sector), 0.0f, z);
    const float eye[3] = {0.0f, h + 30.0f, z}, target[3] = {0.0f, h, z + 400.0f};
    Look(eye, target);
    std::vector<float> frames[2];
    for (auto& offsets : frames)
    {
      ++gameloop_FrameCounter;
      ++gameloop_DrawCounter;
      DrawFrame(SectorAt(c.sector));
      const WaterFrame& f = water_DrawnFrame();
      ASSERT_GT(f.triangleCount, 0);
      ASSERT_GE(f.nearest, 0);
      EXPECT_EQ(f.rows[f.nearest].sector, SectorAt(c.sector));
      offsets = WaveOffsets(f, c.sector);
      DrawMist();
    }
    ASSERT_FALSE(frames[0].empty());
    ASSERT_EQ(frames[0].size(), frames[1].size());
    bool waved = false, moved = false;
    for (size_t i = 0; i < frames[0].size(); ++i)
    {
      waved |= std::fabs(frames[0][i]) > 1e-3f;
      moved |= std::fabs(frames[0][i] - frames[1][i]) > 1e-4f;
    }
    EXPECT_EQ(waved, c.waves);
    EXPECT_EQ(moved, c.moving);
  }
  StopLooking();
}

TEST(ShowcaseWater, WaterfallSheetsMistAndRoarByKind)
{
  LoadShowcase();
  ASSERT_EQ(Waterfalls(), 6);
  // Up on the first step, looking down the staircase to the flumes and the track's own falls.
  const int first = showcase::WATER_SECTOR;
  Sector* camera = SectorAt(first + 3);
  const float eye[3] = {0.0f, 60.0f, LineZ(first + 3) + 100.0f};
  const float target[3] = {0.0f, -90.0f, LineZ(first + 11)};
  Look(eye, target);
  const uint32_t mistBefore = waterfall_MistTriangles();
  DrawFrame(camera);
  for (int i = 0; i < 6; ++i)
  {
    const Waterfall* w = waterfall_Record(i);
    SCOPED_TRACE(std::to_string(i) + " flags " + std::to_string(w->flags));
    const bool drawn = !(w->flags & WATERFALL_NOT_DRAWN);
    // Sheets: built in the first pass, drawn in the second; a waterfall not drawn never is.
    EXPECT_EQ(w->sheetBuilt != 0, drawn);
    EXPECT_EQ(w->packetCount > 0, drawn);
    EXPECT_EQ(w->sheetDrawn != 0, drawn);
  }
  // Mist for the plain one, the wide one and the silent record.
  EXPECT_EQ(waterfall_MistQueued(), 3);
  DrawMist();
  EXPECT_EQ(waterfall_MistQueued(), 0);
  EXPECT_GT(waterfall_MistTriangles(), mistBefore);
  // The roar by the staircase, none back at the start line.
  waterfall_UpdateSound(eye[0], eye[1], eye[2]);
  EXPECT_EQ(waterfall_SoundPlaying(), 1);
  waterfall_UpdateSound(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(waterfall_SoundPlaying(), 0);
  StopLooking();
}

TEST(ShowcaseWater, SprayIsThrownOnEachKind)
{
  const int first = showcase::WATER_SECTOR;
  for (int k : {first - 1, first, first + 1, first + 2, first + 3, first + 11})
  {
    SCOPED_TRACE(k);
    LoadShowcase();
    testing::internal::CaptureStdout();
    waterspray_Init(0);
    testing::internal::GetCapturedStdout();
    const float eye[3] = {0.0f, 40.0f, LineZ(k) - 100.0f};
    waterspray_SetEye(eye);
    // A boat-sized owner riding the water from the sector's start, a stern outline 1 under it.
    auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    worldob_Init(ob);
    ob->orient.rot[0] = ob->orient.rot[4] = ob->orient.rot[8] = 1.0f;
    ob->scale = 1.0f;
    ob->sphere[3] = 2.0f;
    ob->orient.pos[2] = LineZ(k) + 20.0f;
    const float stern[] = {-1.25f, -1.0f, -4.0f, 1.25f, -1.0f, -4.0f};
    ASSERT_NE(waterspray_AddEmitter(1, nullptr, ob, 2, stern, nullptr, nullptr), nullptr);
    camera_State.cameraSector = SectorAt(k);
    uint32_t released = 0;
    for (int f = 0; f < 12; ++f)
    {
      ++gameloop_FrameCounter;
      ob->orient.pos[2] += 3.0f;
      ob->tws.sector = sector_Find(ob->tws.sector.get(), 0.0f, ob->orient.pos[2]);
      ASSERT_EQ(ob->tws.sector.get(), SectorAt(k));
      ob->orient.pos[1] = water_GetHeight(SectorAt(k), 0.0f, ob->orient.pos[2]);
      const uint32_t before = waterspray_Live();
      waterspray_Update();
      // A new release starts 1 over the water where it was thrown, waves and all.
      for (uint32_t i = before; i < waterspray_Live(); ++i)
      {
        const SprayParticle* p = waterspray_Particle(static_cast<int>(i));
        EXPECT_EQ(p->owner, ob);
        EXPECT_NEAR(p->q[1], water_GetHeight(SectorAt(k), p->q[0], p->q[2]) + 1.0f, 1e-3f);
        ++released;
      }
    }
    EXPECT_GT(released, 0u);
    // With the emitter gone every particle falls back into this water.
    waterspray_RemoveForObject(ob);
    for (int f = 0; f < 400 && waterspray_Live() > 0; ++f)
    {
      ++gameloop_FrameCounter;
      waterspray_Update();
    }
    EXPECT_EQ(waterspray_Live(), 0u);
    camera_State.cameraSector = nullptr;
  }
}
} // namespace
