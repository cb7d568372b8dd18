// menu_select_test.cpp -- the track and boat selection screens over the data image's generated
// selection content: the locks of both tables by progress flag, the flame level and frames, the
// track screen's objects and what a missing one does, the boat scene (only the highlighted boat
// moves, top speeds replaced and put back), the orbit camera, and the boat selection drawn
// through the render back end against a golden picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "boat/engine/coll.h"
#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/glide.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/r2.h"
#include "boat/engine/rand.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/track.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"
#include "boat/game/audiodrv.h"
#include "boat/game/gameloop.h"
#include "boat/game/menu.h"
#include "boat/game/menu_select.h"
#include "tests/support/boat/standins_audio.h"
#include "boat/game/statemgr.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/physdata.h"
#include "boat/sim/physboat.h"
#include "boat/sim/startup.h"
#include "boat/sim/water.h"
#include "console/base/settings.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/support/boat/zelvo_fonts.h"
#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkr2/r2_builder.h"
#include "tools/mktps/picture_writer.h"
#include "tools/mkzelvodata/select_content.h"

// The sound driver's volumes and full stop for the menus over the render back end's fixture.
void audio_driver_SetEffectsVolume(int) {}
int audio_driver_GetEffectsVolume()
{
  return 255;
}
void audio_driver_SetMusicVolume(int) {}
int audio_driver_GetMusicVolume()
{
  return 255;
}
void audio_driver_StopAll() {}

// The engine's name of the two-player flag (the support fakes' own word in this link).
extern int32_t game_TwoPlayer;

namespace
{
void TwoPlayer(int on)
{
  menu_TwoPlayer = on;
  game_TwoPlayer = on;
}

using zelvofonts::Fonts;

// The selection content and the craft as the world file "zq.r2", each texture's ".tps" beside.
void World(const std::vector<std::string>& leaveOut = {})
{
  meshtest::Start();
  standin_audio::Reset();
  static const std::vector<r2build::Entry> select = zelvoselect::Entries(Fonts());
  static const std::vector<r2build::Entry> craft = boatassets::Entries();
  std::vector<r2build::Entry> entries;
  for (const auto* list : {&select, &craft})
    for (const r2build::Entry& e : *list)
      if (std::find(leaveOut.begin(), leaveOut.end(), e.name) == leaveOut.end())
        entries.push_back(e);
  std::string error;
  ASSERT_TRUE(meshtest::WriteWorld("zq.r2", entries, &error)) << error;
  const std::string root = console::GetSetting("CONSOLE_HOST_ROOT");
  // Every texture's picture, then the selection's own (drawn through their alpha) over them.
  for (const auto* list : {&select, &craft})
    for (const auto& [file, bytes] : r2build::TpsFiles(*list, &error))
      pictools::WriteFile(root + "/ps2data/textures/" + file, bytes);
  static const auto selectTps = zelvoselect::Tps(Fonts(), select, &error);
  for (const auto& [file, bytes] : selectTps)
    pictools::WriteFile(root + "/ps2data/textures/" + file, bytes);
  ASSERT_EQ(error, "");
  sector_Init();
  file_Init();
  r2_Init();
  obsys_Init();
  static uint8_t surfaces[256];
  coll_Init();
  worldcoll_InitList();
  worldcoll_Init(gamecoll_PairFilter, gamecoll_CollideObjects, gamecoll_CollideWorld, surfaces,
                 256);
  sim_RunStartup();
  boattypes_InitAll();
  phys_LoadData(50, 1);
  water_Init();
  track_InitTweaks();
  TwoPlayer(0);
  for (TrackProgress& p : track_Progress)
    p = TrackProgress{};
  menu_Init();
}

uint32_t UnlockedMask(bool boats)
{
  uint32_t mask = 0;
  if (boats)
  {
    for (int i = 0; i < MENU_BOAT_ENTRIES; ++i)
      mask |= menu_BoatEntries[i].unlocked ? 1u << i : 0u;
  }
  else
    for (int i = 0; i < MENU_TRACK_ENTRIES; ++i)
      mask |= menu_TrackEntries[i].unlocked ? 1u << i : 0u;
  return mask;
}

TEST(MenuSelect, EachGroupFlagUnlocksItsEntries)
{
  struct Case
  {
    int flag; // -1: none set
    uint32_t tracks, boats;
  };
  constexpr uint32_t T_ALWAYS = 0x070, B_ALWAYS = 0x038; // tracks 4-6, boats 3-5
  const Case cases[] = {
      {-1, T_ALWAYS, B_ALWAYS},
      {0, T_ALWAYS | 0x00e, B_ALWAYS | 0x007},
      {1, T_ALWAYS | 0x380, B_ALWAYS | 0x1c0},
      {2, T_ALWAYS | 0x400, B_ALWAYS},
      {3, T_ALWAYS | 0x800, B_ALWAYS},
      {4, T_ALWAYS | 0x001, B_ALWAYS},
      {5, T_ALWAYS, B_ALWAYS | 0x1e00},
  };
  for (int set = 0; set < 2; ++set)
    for (const Case& c : cases)
    {
      TwoPlayer(set);
      for (TrackProgress& p : track_Progress)
        p = TrackProgress{};
      if (c.flag >= 0)
        track_Progress[set].groups[c.flag] = 1;
      menu_InitTrackEntries();
      menu_InitBoatEntries();
      EXPECT_EQ(UnlockedMask(false), c.tracks) << "flag " << c.flag << " set " << set;
      EXPECT_EQ(UnlockedMask(true), c.boats) << "flag " << c.flag << " set " << set;
      EXPECT_EQ(menu_State.currentTrack, &menu_TrackEntries[4]);
      EXPECT_EQ(menu_State.currentBoat, &menu_BoatEntries[4]);
      // The other player count's set is not read.
      TwoPlayer(1 - set);
      menu_InitTrackEntries();
      EXPECT_EQ(UnlockedMask(false), T_ALWAYS);
    }
  TwoPlayer(0);
}

TEST(MenuSelect, FlameLevelRisesFallsAndFlickers)
{
  struct Case
  {
    float level;
    bool hot;
    float random, expect;
  };
  const Case cases[] = {
      {0.0f, true, 0.5f, 0.15f},  {0.9f, true, 0.5f, 1.0f},   {1.0f, true, 0.5f, 1.05f},
      {1.1f, true, 1.0f, 1.1f},   {1.0f, false, 0.0f, 0.85f}, {0.16f, false, 0.0f, 0.0f},
      {0.15f, false, 0.0f, 0.0f}, {0.0f, false, 0.0f, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(menu_FireStep(c.level, c.hot, c.random), c.expect, 1e-6f)
        << c.level << " " << c.hot;
  // Four flames, frames four apart, all ten frames passing through each.
  EXPECT_EQ(menu_FlameFrame(0, 0), 4);
  EXPECT_EQ(menu_FlameFrame(0, 1), 8);
  EXPECT_EQ(menu_FlameFrame(0, 2), 2);
  EXPECT_EQ(menu_FlameFrame(7, 3), 3);
  EXPECT_EQ(menu_FlameFrame(0xffffffffu, 0), 9);
}

TEST(MenuSelect, TrackScreenTakesEveryObjectOfItsList)
{
  World();
  ASSERT_TRUE(menu_LoadTrackSelection(5));
  EXPECT_EQ(menu_State.active, 1);
  EXPECT_EQ(menu_GetContext(), 5);
  for (const TrackSelectEntry& e : menu_TrackEntries)
  {
    EXPECT_NE(e.picture[0], nullptr) << e.index;
    EXPECT_NE(e.icon[0], nullptr) << e.index;
    EXPECT_NE(e.iconLit[0], nullptr) << e.index;
    EXPECT_NE(e.icon[0], e.iconLit[0]) << e.index;
    EXPECT_NE(e.namePlate[0], nullptr) << e.index;
    EXPECT_NE(e.nameShadow, nullptr);
  }
  EXPECT_EQ(menu_GetSelection(), 10) << "entry 4's track";
  // A list missing one object leaves the menus inactive, whatever was current before.
  World({"GWWPLATADHA"});
  EXPECT_FALSE(menu_LoadTrackSelection(5));
  EXPECT_EQ(menu_State.active, 0);
  EXPECT_EQ(menu_GetSelection(), -1);
}

float Moved(const MenuSceneBoat& b, const float start[2])
{
  const WorldOb& ob = b.worldOb;
  return std::hypot(ob.orient.pos[0] - start[0], ob.orient.pos[2] - start[1]);
}

TEST(MenuSelect, BoatSceneMovesOnlyTheHighlightedBoat)
{
  World();
  float original[MENU_BOAT_ENTRIES];
  testing::internal::CaptureStdout();
  ASSERT_TRUE(menu_LoadBoatSelection(3, 1)) << testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(menu_SceneLoaded, 1);
  for (int boat = 0; boat < MENU_BOAT_ENTRIES; ++boat)
  {
    const MenuSceneBoat& b = menu_SceneBoats[boat];
    ASSERT_TRUE(b.racer.physBoat.data.get()) << "boat " << boat;
    original[boat] = b.savedTopSpeed;
    EXPECT_GT(original[boat], 0.0f) << boat;
    EXPECT_EQ(b.racer.physBoat.data->POWER_TOP_MPH, boat == 2 ? 200.0f : 300.0f) << boat;
    EXPECT_EQ(b.worldOb.flags & 0xc04u, 0xc04u) << boat;
  }
  ASSERT_EQ(menu_SelectDefault(2), 1);
  menu_SetScreen(MENU_SCREEN_BOATS);
  const int highlighted = menu_State.currentBoat->id[0];
  EXPECT_EQ(highlighted, 8);
  float start[MENU_BOAT_ENTRIES][2];
  for (int boat = 0; boat < MENU_BOAT_ENTRIES; ++boat)
  {
    start[boat][0] = menu_SceneBoats[boat].worldOb.orient.pos[0];
    start[boat][1] = menu_SceneBoats[boat].worldOb.orient.pos[2];
  }
  for (int i = 0; i < 90; ++i)
  {
    menu_UpdateBoatScene(1);
    gameloop_FrameCounter++;
  }
  for (int boat = 0; boat < MENU_BOAT_ENTRIES; ++boat)
  {
    const float moved = Moved(menu_SceneBoats[boat], start[boat]);
    // The highlighted boat cruises; the others stay frozen.
    EXPECT_TRUE(boat == highlighted ? moved > 20.0f : moved < 1.0f)
        << "boat " << boat << " moved " << moved;
  }
  // The camera looks at the highlighted boat.
  EXPECT_EQ(menu_SceneCamera.target[0], menu_SceneBoats[highlighted].worldOb.orient.pos[0]);
  EXPECT_EQ(menu_SceneCamera.target[2], menu_SceneBoats[highlighted].worldOb.orient.pos[2]);
  // Leaving puts every top speed back and takes the boats off the physics list.
  const PhysData* data[MENU_BOAT_ENTRIES];
  for (int boat = 0; boat < MENU_BOAT_ENTRIES; ++boat)
    data[boat] = menu_SceneBoats[boat].racer.physBoat.data.get();
  menu_ExitScene();
  EXPECT_EQ(menu_SceneLoaded, 0);
  for (int boat = 0; boat < MENU_BOAT_ENTRIES; ++boat)
    EXPECT_EQ(data[boat]->POWER_TOP_MPH, original[boat]) << boat;
  EXPECT_EQ(phys_State.list.count, 0u);
}

TEST(MenuSelect, CameraOrbitsOnceEvery219Updates)
{
  static WorldOb ob;
  static RacerRecord racer;
  worldob_Init(&ob);
  racer.worldOb = &ob;
  ob.orient.pos[0] = 100.0f;
  ob.orient.pos[2] = -50.0f;
  ob.orient.rot[6] = 0.0f; // facing +z
  ob.orient.rot[8] = 2.0f;
  for (int boat : {4, 13, -1})
  {
    menu_State.orbitAngle = 0xa000;
    const MenuCameraRow& row = menu_CameraRows[boat == 4 ? 4 : 0];
    gameloop_FrameCounter = 0; // no wobble
    float first[2] = {};
    for (int i = 0; i < 219; ++i)
    {
      menu_UpdateSceneCamera(&racer, boat);
      const float dx = menu_SceneCamera.eye[0] - 100.0f, dz = menu_SceneCamera.eye[2] + 50.0f;
      EXPECT_NEAR(std::hypot(dx, dz), 1.5f * row.distance, 1e-3f) << boat;
      if (i == 0)
      {
        first[0] = dx;
        first[1] = dz;
      }
    }
    EXPECT_EQ(menu_SceneCamera.eye[1], row.eyeHeight) << boat;
    EXPECT_EQ(menu_SceneCamera.target[1], row.targetHeight) << boat;
    // 219 steps of 300 pass the full turn by 164: the camera is back within a degree.
    EXPECT_EQ(menu_State.orbitAngle, static_cast<uint16_t>(0xa000 + 219 * 300)) << boat;
    menu_UpdateSceneCamera(&racer, boat);
    const float dx = menu_SceneCamera.eye[0] - 100.0f, dz = menu_SceneCamera.eye[2] + 50.0f;
    EXPECT_NEAR(dx, first[0], 0.03f * row.distance) << boat;
    EXPECT_NEAR(dz, first[1], 0.03f * row.distance) << boat;
  }
}

// The track screen, every track unlocked, with entry 4's preview between the columns: the names
// beside it whole.
TEST(MenuSelect, TrackSelectionPicture)
{
  World();
  for (auto& group : track_Progress[0].groups)
    group = 1;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(menu_LoadTrackSelection(5));
  menu_LoadLockTextures();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(menu_SelectDefault(0), 1);
  menu_SetScreen(MENU_SCREEN_TRACKS);
  tex_ResolvePending();
  gameloop_FrameCounter = 100; // the difficulty label shows
  rand_Seed();
  menu_DrawTrackSelect(1, 0);
  grBufferSwap(1);
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> pixels = backtest::Frame(&w, &h);
  EXPECT_EQ(backtest::MatchGolden("menu_track_select", w, h, pixels), "");
}

TEST(MenuSelect, BoatSelectionPicture)
{
  World();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(menu_LoadBoatSelection(0, 1));
  menu_LoadLockTextures();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(menu_SelectDefault(2), 1);
  menu_SetScreen(MENU_SCREEN_BOATS);
  tex_ResolvePending();
  gameloop_FrameCounter = 100;
  for (int i = 0; i < 30; ++i)
  {
    menu_UpdateBoatScene(1);
    gameloop_FrameCounter++;
  }
  rand_Seed();
  gameloop_DrawCounter += 2; // a frame later than the scene's load (and its bake)
  vu1_LoadMicrocode();       // the world's meshes go through the mesh microprogram
  menu_DrawBoatSelect(1, 0);
  grBufferSwap(1);
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> pixels = backtest::Frame(&w, &h);
  EXPECT_EQ(backtest::MatchGolden("menu_boat_select", w, h, pixels), "");
  menu_ExitScene();
}
} // namespace
