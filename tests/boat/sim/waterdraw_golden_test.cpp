// waterdraw_golden_test.cpp -- the generated loop course's water seen from the chase camera
// behind a boat, drawn through the render back end on the headless GS: the waves near the camera,
// a spot light on the surface and the translucent water over the ground colour; and a waterfall
// with its mist ahead of the boat, drawn on two consecutive frames so that its sheet's texture
// has scrolled between them. Against golden pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/glide.h"
#include "boat/engine/light.h"
#include "boat/engine/list.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/game.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physdata.h"
#include "boat/sim/water.h"
#include "boat/sim/waterdraw.h"
#include "boat/sim/waterfall.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/camera_course.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkboattrack/boattrack_builder.h"

namespace
{
r2build::Texture s_texture;

uint32_t Texel(uint32_t x, uint32_t y)
{
  const uint8_t* p = &s_texture.pixels[4 * (y * s_texture.width + x)];
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

TmuTexture* Load(const std::string& name, const r2build::Texture& t, bool translucent)
{
  s_texture = t;
  backtest::WriteTexture(name, t.width, t.height, Texel, translucent);
  static uint32_t data[16];
  return tex_DownloadKind2(name.c_str(), t.width, t.height, 0, data, nullptr, -1);
}

boattrack::Course s_course;
TmuTexture* s_frames[2];
void* s_falls[4];

// The loop course set up on the back end with its water textures, a boat on line 2 and the
// chase camera behind it.
PhysBoat* Start()
{
  meshtest::Start();
  boat_game::Reset();
  boat_boats::Reset();
  sector_Init();
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  water_Init();
  path_Startup();
  s_course = boattrack::LoopCourse();
  s_course.amplitude = 0.12f;
  race_State.looped = 1;
  race_State.laps = 3;
  race_State.phase = 4;
  race_State.twoPlayer = 0;
  TrackRecord* track = boat_fakes::PlaceTrack(boattrack::TrackEntry(s_course));
  EXPECT_EQ(sector_LoadCache(track, 0), 1);
  EXPECT_EQ(path_SetUpTrack(), 1);
  testing::internal::GetCapturedStdout();
  // Translucent water in a dim light, so that a spot light shows on it.
  for (uint32_t i = 0; i < sector_Count; ++i)
  {
    water_SetSectorOpacity(&sector_Sectors[i], 0, 0.55f);
    sector_Sectors[i].colorIntensity = 0.5f;
  }
  for (int k = 0; k < 2; ++k)
    s_frames[k] =
        Load(boatassets::WaterFrameName('A', 'B', k), boatassets::WaterFrameTexture(k), false);
  for (int j = 0; j < 4; ++j)
    s_falls[j] =
        Load(boatassets::WaterfallTextureName('A', j), boatassets::WaterfallTexture(j), true);
  water_SetTextures(reinterpret_cast<void**>(s_frames), 2, s_falls, 4, 0.1f);
  waterfall_SetTextures(s_falls, 4);
  water_AllowReflections(1);
  water_SetReflections(1);

  auto* data = static_cast<PhysData*>(level_AllocClear(sizeof(PhysData)));
  physdata_MakeDefaultRecord(data, 0);
  data->CAMERA_HIGH_COORD_Y = 14.0f;
  data->CAMERA_HIGH_COORD_Z = -34.0f;
  PhysBoat* boat = camera_course::AddBoat(s_course, data);
  chasecam_Startup();
  chasecam_Follow(boat);
  chasecam_SetMode(2);
  chasecam_SnapToBoat();
  chasecam_Update();
  return boat;
}

// A sandy bed 6 below the water round the boat, in tiles, opaque and untextured.
void DrawBed(const float* at)
{
  constexpr int N = 24;
  constexpr float TILE = 40.0f;
  static Ps2SourceVertex v[6 * N * N];
  int n = 0;
  for (int i = 0; i < N; ++i)
    for (int k = 0; k < N; ++k)
    {
      const float x0 = at[0] + TILE * static_cast<float>(i - N / 2),
                  z0 = at[2] + TILE * static_cast<float>(k - 4);
      const float c[4][2] = {{x0, z0}, {x0 + TILE, z0}, {x0 + TILE, z0 + TILE}, {x0, z0 + TILE}};
      for (int e : {0, 1, 2, 0, 2, 3})
      {
        Ps2SourceVertex& p = v[n++];
        p = Ps2SourceVertex{};
        p.pos[0] = c[e][0];
        p.pos[1] = at[1] - 6.0f;
        p.pos[2] = c[e][1];
        const uint8_t shade = ((i + k) & 1) ? 8 : 0;
        p.rgba[0] = static_cast<uint8_t>(0x4E + shade);
        p.rgba[1] = static_cast<uint8_t>(0x45 + shade);
        p.rgba[2] = 0x2D;
        p.rgba[3] = 0x7F;
      }
    }
  const int mode = ps2mesh_AllocMode;
  ps2mesh_AllocMode = 0;
  void* packet =
      ps2mesh_BuildStripPackets(static_cast<uint32_t>(n), v, nullptr, PS2MESH_LIST_UNTEXTURED);
  ps2mesh_AllocMode = mode;
  ASSERT_NE(packet, nullptr);
  ps2mesh_BeginObject(1);
  ps2mesh_DrawPacket(ps2mesh_UnlitWord(packet), ps2mesh_CurrentBlock());
}

// A frame of the world's water passes from the chase camera's sector.
std::string Picture(const std::string& golden)
{
  vu1_LoadMicrocode();
  chasecam_ApplyView();
  mesh3d_ResetLightRange();
  Sector* camera = chasecam_State.sector;
  EXPECT_NE(camera, nullptr);
  if (!camera)
    return "no camera sector";
  // A sandy bottom under the translucent water.
  float eye[3];
  chasecam_GetPosition(&eye[0], &eye[1], &eye[2]);
  eye[1] = water_GetFlatHeight(camera, eye[0], eye[2]) - 4.0f;
  DrawBed(eye);
  water_DrawSectorList(camera->visible.get(), camera->visibleCount, camera);
  water_DrawVisible(0, 0, camera);
  ps2mesh_FlushStaging();
  ps2mesh_FlushOpaque();
  ps2mesh_FlushTranslucent();
  waterfall_DrawVisible();
  grBufferSwap(1);
  uint32_t w, h;
  const std::vector<uint32_t> frame = backtest::Frame(&w, &h);
  return backtest::MatchGolden(golden, w, h, frame);
}
} // namespace

TEST(WaterPicture, TheLoopFromTheChaseCamera)
{
  PhysBoat* boat = Start();
  // A warm spot light 160 above the row that starts the next sector (z 500), shining down.
  const float* p = boat->worldOb.get()->orient.pos;
  WorldLight* spot = worldlight_Alloc();
  ASSERT_NE(spot, nullptr);
  light_InitSpot(&spot->light, p[0], 160.0f, 500.0f, 0, 1, 0, 320, 1);
  light_SetColor(&spot->light, 1.0f, 0.7f, 0.3f);
  worldlight_Attach(spot, nullptr);
  worldlight_UpdateSectors(spot);
  gameloop_FrameCounter = 240;
  const WaterFrame& f = water_DrawnFrame();
  EXPECT_EQ(Picture("water_loop_chase"), "");
  EXPECT_GT(f.rowCount, 10);
  EXPECT_EQ(f.rowVertices[f.nearest], 16);
  // The spot light lifts the red of the water under it from the sector's 113 to the limit.
  int hi = 0;
  for (int v = 0; v < f.vertexCount; ++v)
    hi = std::max<int>(hi, f.vertices[v].rgba[0]);
  EXPECT_EQ(hi, 177);
  EXPECT_NE(f.packet, 0u);
}

TEST(WaterPicture, AWaterfallWithMistScrollingOverTwoFrames)
{
  PhysBoat* boat = Start();
  const float* p = boat->worldOb.get()->orient.pos;
  // A lip 120 ahead of the boat and 40 above the water, falling towards the boat.
  const float lip[3] = {p[0], p[1] + 40.0f, p[2] + 120.0f}, dir[3] = {0, -0.2f, -1};
  // Added at draw count 0, so that the scroll below runs from a known stamp (the race's frames
  // before it advanced the game clock's draw count).
  gameloop_DrawCounter = 0;
  Waterfall* w = waterfall_Add(lip, dir, WATERFALL_WIDE, 90, 40);
  ASSERT_NE(w, nullptr);
  gameloop_FrameCounter = 240;
  gameloop_FrameCounterF = 240.0f;
  gameloop_DrawCounter = 480;
  const uint32_t before = waterfall_MistTriangles();
  EXPECT_EQ(Picture("waterfall_mist_frame0"), "");
  EXPECT_GT(w->packetCount, 0);
  EXPECT_GT(waterfall_MistTriangles(), before) << "the mist is drawn";
  const float scroll = w->scrollU;
  ++gameloop_FrameCounter;
  gameloop_FrameCounterF += 1.0f;
  gameloop_DrawCounter += 2;
  EXPECT_EQ(Picture("waterfall_mist_frame1"), "");
  EXPECT_FLOAT_EQ(w->scrollU, scroll + 12.91f);
}
