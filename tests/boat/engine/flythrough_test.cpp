// flythrough_test.cpp -- the demo track drawn headless: the engine started over the stand-ins,
// the demo world file opened, the track loaded with its objects, and a camera flown round the
// loop drawing whole frames (bake on the first, terrain, mirrors, both object passes). A few
// frames are golden; with BOAT_FLYTHROUGH_FRAMES naming a folder every frame is written there
// as a PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "boat/engine/coll.h"
#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/glide.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/objectid.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/r2.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/track.h"
#include "boat/engine/tripwire.h"
#include "boat/engine/view.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "console/base/settings.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/gs/gs_test_util.h"
#include "tests/support/boat/sim_fakes.h"
#include "tools/mkboatdata/boat_demo.h"

namespace
{
namespace fs = std::filesystem;

// The engine as the game starts it, the demo image's files under the host root, "zq.r2" open
// and the demo track loaded, set up and instanced.
TrackRecord* StartDemo()
{
  meshtest::Start();
  boat_fakes::ResetSim();
  sector_Init();
  coll_Init();
  worldcoll_InitList();
  tripwire_Init();
  objectid_Init();
  worldlight_InitHook();
  worldob_InitList();
  worldob_InitDraw();
  mesh3d_ResetLightRange();
  track_Init();
  const fs::path root = console::GetSetting("CONSOLE_HOST_ROOT");
  fs::copy(BOAT_DATA_FOLDER, root,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  file_Init();
  r2_Init();
  if (r2_Open("zq.r2") != 1)
    return nullptr;
  track_InitMarks();
  track_SaveMarks();
  game_TrackNumber = boatdemo::TRACK_NUMBER;
  TrackRecord* track = nullptr;
  testing::internal::CaptureStdout();
  track_Load(boatdemo::TRACK_NAME, &track);
  track_LoadSectors(&track);
  track_LoadObjects(objectid_Dispatch);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said.find(">>> "), std::string::npos) << said;
  track_SetDefaultProjection();
  vu1_LoadMicrocode();
  return track;
}

// One frame from an eye at the loop's middle at track angle a, looking ahead along it.
std::vector<uint32_t> Frame(double a, uint32_t* w, uint32_t* h)
{
  const double ahead = a + 0.12;
  const float r = boatdemo::CentreRadius(a), ra = boatdemo::CentreRadius(ahead);
  const float eye[3] = {r * static_cast<float>(std::cos(a)), 16.0f,
                        r * static_cast<float>(std::sin(a))};
  const float target[3] = {ra * static_cast<float>(std::cos(ahead)), 10.0f,
                           ra * static_cast<float>(std::sin(ahead))};
  static View view;
  view_SetLookAt(&view, eye, target);
  view_Set(&view);
  ps2mesh_ResetBuffers();
  mesh3d_ResetLightRange();
  gameloop_DrawCounter += 2;
  ++gameloop_FrameCounter;
  Sector* camera = sector_Find(nullptr, eye[0], eye[2]);
  EXPECT_NE(camera, nullptr);
  sector_RenderWorld(camera);
  ps2mesh_FlushStaging();
  ps2mesh_FlushOpaque();
  ps2mesh_FlushTranslucent();
  grBufferSwap(1);
  return backtest::Frame(w, h);
}

// The track angle of the middle of sector k, plus a fraction of a sector.
double SectorAngle(double k)
{
  return 6.283185307179586 * k / boatdemo::SECTORS;
}

size_t CountDistinct(const std::vector<uint32_t>& pixels)
{
  std::vector<uint32_t> v = pixels;
  std::sort(v.begin(), v.end());
  return static_cast<size_t>(std::unique(v.begin(), v.end()) - v.begin());
}
} // namespace

TEST(BoatFlythrough, TheDemoLoopDrawnFrameByFrame)
{
  ASSERT_NE(StartDemo(), nullptr);
  const char* folder = std::getenv("BOAT_FLYTHROUGH_FRAMES");
  // A lap in 40 frames; three of them golden: a lamp post on the bank (sector 3), the mirrored
  // stretch with a banner of the sorted pass (sector 13.5), a sign turned to the camera (sector
  // 16.5).
  const std::pair<int, const char*> goldens[] = {
      {2, "flythrough_lamp"}, {9, "flythrough_mirrored"}, {11, "flythrough_sign"}};
  constexpr int FRAMES = 40;
  for (int f = 0; f < FRAMES; ++f)
  {
    SCOPED_TRACE(f);
    uint32_t w = 0, h = 0;
    testing::internal::CaptureStdout();
    const std::vector<uint32_t> pixels = Frame(SectorAngle(f * 1.5), &w, &h);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said.find(">>> "), std::string::npos) << said;
    ASSERT_EQ(pixels.size(), size_t{w} * h);
    // Every frame shows terrain: far more than a handful of colours.
    EXPECT_GT(CountDistinct(pixels), 200u);
    if (folder)
    {
      char name[64];
      std::snprintf(name, sizeof name, "/frame_%02d.png", f);
      gstest::WritePng(folder + std::string(name), w, h, pixels);
    }
    for (const auto& [frame, golden] : goldens)
    {
      if (frame == f)
      {
        EXPECT_EQ(backtest::MatchGolden(golden, w, h, pixels), "");
      }
    }
  }
  EXPECT_EQ(sector_Baked, 1);
}
