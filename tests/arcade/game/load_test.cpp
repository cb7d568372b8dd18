// load_test.cpp -- the game's loads on a copy of the game disk: the levels and screen groups,
// the race load's libraries and files in their order, a human car's impossible model, a start
// during a demo race's load at each of its chunks, the track directories and the path
// recorder's files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/glide/glide.h"
#include "cabinet/disk/hd.h"
#include "cabinet/engine/edraw.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/engine/eworld.h"
#include "cabinet/debug/dbg.h"
#include "cabinet/fsys/fsys.h"
#include "cabinet/sim/maxpath.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcamera.h"
#include "cabinet/game/gcarvis.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/gcredit.h"
#include "cabinet/game/gload.h"
#include "cabinet/game/gscreen.h"
#include "cabinet/game/gworld.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/sim/car.h"
#include "tests/arcade/kernel/cab_fixture.h"
#include "tests/arcade/kernel/cab_graphics.h"

namespace
{
namespace fs = std::filesystem;
using namespace game;

class GameLoad : public CabKernel
{
protected:
  static constexpr uint32_t ARENA = 0x80100000;

  void SetUp() override
  {
    m_path = testing::TempDir() + "game_load." + std::to_string(getpid()) + ".img";
    fs::copy_file(std::string(DISCS) + "/cabinet_game.img", m_path,
                  fs::copy_options::overwrite_existing);
    console::SetSetting("BOARD_DISK", m_path);
    Start("");
    CabVecSet(CAB_VEC_FRAME_WAIT, CabFrameByCount);
    InterruptsOn();
    ee_init();
    fsys_install();
    ASSERT_TRUE(hd_init());
    ASSERT_EQ(fsys_mount("/rd0", "/d0"), FSYS_MOUNT_SUCC);
    CabOpenChip();
    eng::arena_setup(ARENA, 0x807FFFFC - ARENA - 0x200000);
    eng::engine_init();
    eng::clock_start();
    eng::msg_reset();
    g_demo = 0;
    g_credits = {};
    g_loading_hook = nullptr;
    g_start_abort = g_join_abort = 0;
    for (int i = 0; i < CAR_SLOTS; i++)
      g_car_slots[i] = i ? CarSlot{CAR_DRONE, 0, 0} : CarSlot{CAR_HUMAN, 2, 8};
    ASSERT_TRUE(lib_level(0));
  }
  void TearDown() override
  {
    grGlideShutdown();
    CabKernel::TearDown();
    fs::remove(m_path);
    console::SetSetting("BOARD_DISK", "");
  }

  static std::string Prefix(int slot)
  {
    const eng::LibSlot* s = eng::lib_slot(slot);
    return s ? s->prefix : "(none)";
  }
  static bool Logged(const std::string& text)
  {
    for (int k = 0; k < eng::MSG_LINES; k++)
      if (std::string(eng::msg_line(k)).find(text) != std::string::npos)
        return true;
    return false;
  }

  std::string m_path;
};

TEST_F(GameLoad, LevelsKeepTheBaseBelowTheMarkAndGroupsLoadOnce)
{
  // Level 0: the system library and the two movies below the mark, the attract above it.
  ASSERT_EQ(eng::lib_count(), 4);
  EXPECT_NE(Prefix(1).find("MOVIE7"), std::string::npos) << Prefix(1);
  EXPECT_NE(Prefix(3).find("ATTRACT"), std::string::npos) << Prefix(3);
  EXPECT_EQ(g_loaded_group, GROUP_NONE);
  // Level 1 goes back to the mark for the language's library.
  ASSERT_TRUE(lib_level(1));
  ASSERT_EQ(eng::lib_count(), 4);
  EXPECT_NE(Prefix(3).find("LANG7"), std::string::npos) << Prefix(3);
  // Level 6 streams the attract's group again; asking for it again loads nothing.
  ASSERT_TRUE(lib_level(6));
  EXPECT_EQ(g_loaded_group, GROUP_ATTRACT);
  ASSERT_TRUE(ensure_group(GROUP_ATTRACT));
  EXPECT_EQ(eng::lib_count(), 4);
  ASSERT_TRUE(ensure_group(GROUP_HUD));
  EXPECT_EQ(g_loaded_group, GROUP_HUD);
  EXPECT_EQ(eng::lib_count(), 5);
  ASSERT_TRUE(ensure_group(GROUP_ALWAYS));
  EXPECT_EQ(g_loaded_group, GROUP_HUD);
  // The select's: the eight models in this cabinet's colour, then the rooms'.
  ASSERT_TRUE(lib_level(3));
  for (int n = 0; n < CAR_SLOTS; n++)
    EXPECT_EQ(Prefix(g_car_lib[n]), "CARS/CAR" + std::to_string(n + 1) + "/COL1");
  EXPECT_EQ(Prefix(eng::lib_count() - 1), "REFLECT");
}

TEST_F(GameLoad, TheRaceLoadsItsScreensCarsTrackAndFiles)
{
  ASSERT_TRUE(load_race(2, true, false));
  EXPECT_EQ(g_loaded_group, GROUP_HUD);
  // The human's own model in its slot's colour, the drones' bodies by slot.
  EXPECT_EQ(Prefix(g_car_lib[0]), "CARS/CAR3/COL1");
  for (int i = 1; i < CAR_SLOTS; i++)
    EXPECT_EQ(Prefix(g_car_lib[i]), "CARS/DRONES/DRONE" + std::to_string(i + 1));
  EXPECT_EQ(Prefix(g_car_lib[0] - 1), "HUD");
  const int track = g_car_lib[CAR_SLOTS - 1] + 1;
  EXPECT_EQ(Prefix(track), "TRACKS/TRACK3");
  EXPECT_EQ(Prefix(track + 1), "REFLECT");
  // The track's scenery above the cars' textures.
  EXPECT_GE(eng::lib_slot(track)->tex_address[0], 0x290000u);
  const RaceFiles& f = g_race_files;
  EXPECT_TRUE(f.road && f.road_bytes > 0);
  ASSERT_NE(f.dpath, nullptr);
  uint32_t base_points = 0;
  std::memcpy(&base_points, f.dpath, 4);
  EXPECT_GT(base_points, 10u) << "the drones' base set";
  // The sets are attached and passed their checks; the weights came from "/DRONETEST".
  EXPECT_EQ(sim::g_mp.set[0], reinterpret_cast<sim::MpSet*>(f.dpath));
  EXPECT_EQ(sim::g_mp.active_count, 5);
  EXPECT_GT(sim::mp_weights(sim::g_mp, 2, 7).own_path, 0.0f);
  EXPECT_TRUE(f.recorder[0] && f.recorder[1] && f.world && f.world_bytes > 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(f.fltinfo), "loop.trk");
  EXPECT_EQ(f.fltinfo[0x40], 0) << "cleared on reading";
  // The high-score screens instead of the HUD.
  eng::lib_release();
  ASSERT_TRUE(load_race(0, false, false));
  EXPECT_EQ(g_loaded_group, GROUP_HISCORE);
}

TEST_F(GameLoad, TheRaceBuildsItsTrackWithEveryTypeOfTracksideObject)
{
  ASSERT_TRUE(load_race(0, true, false));
  // Every type on the generated track, each with its record, and a scene object of its
  // type's model where it has one.
  bool seen[WT_FOG + 1] = {};
  for (int32_t id = 0; id < g_world_count; id++)
  {
    const WorldObject& o = g_world[id];
    seen[o.type] = true;
    if (o.base_model < 0)
    {
      EXPECT_EQ(o.scene, -1) << o.name;
      continue;
    }
    ASSERT_GE(o.scene, 0) << o.name;
    EXPECT_EQ(eng::obj(o.scene)->model, g_model_handles[o.base_model]) << o.name;
    EXPECT_GE(g_model_handles[o.base_model], 0) << o.name;
  }
  for (int t = WT_FENCE; t <= WT_FOG; t++)
    EXPECT_TRUE(seen[t]) << "type " << t;
  // Every trackside frame's model is in the track's library, as are the wreck and the banner.
  for (int32_t k = 336; k < MODEL_HANDLES; k++)
    EXPECT_GE(g_model_handles[k], 0) << world_model_name(k);
  EXPECT_GE(g_model_handles[232], 0) << "HULKL1";
  EXPECT_GE(g_model_handles[239], 0) << "MGUVARROWS";
  EXPECT_STREQ(world_model_name(405), "FLAG1L0");
  EXPECT_STREQ(world_model_name(434), "FLAG3L9");
  EXPECT_STREQ(world_model_name(343), "TREEHIT0L1");
  // The tree whose node's parameter is past the last is tree 0.
  bool tree0_from_7 = false;
  for (int32_t id = 0; id < g_world_count; id++)
    tree0_from_7 = tree0_from_7 || (g_world[id].type == WT_TREE && g_world[id].base_model == 343 &&
                                    std::strcmp(g_world[id].name, "Tree0") == 0);
  EXPECT_TRUE(tree0_from_7);
  // The next load takes the world away before its libraries go, and builds it again.
  const int16_t* roots = nullptr;
  ASSERT_GT(eng::world_roots(&roots), 0);
  const int16_t tile = roots[0];
  ASSERT_TRUE(lib_level(1));
  EXPECT_LT(eng::obj(tile)->model, -1) << "a free record";
  for (int32_t id = 0; id < g_world_count; id++)
    EXPECT_EQ(g_world[id].scene, -1);
  ASSERT_TRUE(load_race(0, true, false));
  EXPECT_GT(g_world_count, 0);
}

// The profiler's switch held as the race is let go places the arrows model at the world's
// origin, square to its axes; in any other state, or without the switch, nothing.
TEST_F(GameLoad, TheProfilersSwitchPlacesTheArrowsWhereTheRaceIsLetGo)
{
  ASSERT_TRUE(load_race(0, true, false));
  const int32_t arrows = g_model_handles[239];
  ASSERT_GE(arrows, 0);
  const auto placed = [arrows]
  {
    std::vector<int16_t> found;
    for (int16_t k = 0; k < eng::OBJ_MAX; k++)
      if (eng::obj(k)->model == arrows)
        found.push_back(k);
    return found;
  };
  struct Case
  {
    GameState state;
    uint32_t level;
    size_t arrows;
  } cases[] = {{PLAYGAME, DBG_PROFILE, 0}, {PREPLAY2, 0, 0}, {PREPLAY2, DBG_PROFILE, 1}};
  for (const Case& c : cases)
  {
    g_state = c.state;
    g_debug = Switches{c.level, c.level, 0};
    dbg_overlays();
    EXPECT_EQ(placed().size(), c.arrows) << c.state << " " << c.level;
  }
  const eng::EObj& o = *eng::obj(placed().at(0));
  for (int i = 0; i < 3; i++)
  {
    EXPECT_EQ(o.p[i], 0.0f);
    for (int j = 0; j < 3; j++)
      EXPECT_EQ(o.m[i][j], i == j ? 1.0f : 0.0f);
  }
  g_debug = Switches{};
}

TEST_F(GameLoad, EveryCarIsBuiltFromItsLibrarysPartsAndShowsItsDamageAndView)
{
  ASSERT_TRUE(load_race(0, true, false));
  // Every car's 29 parts from its own library ("TEMP" + the part's name), the body with its
  // wheels, hubs and panels at level 0 shown and its companions hidden.
  for (int32_t c = 0; c < CAR_SLOTS; c++)
  {
    for (int32_t p = 0; p < CAR_PARTS; p++)
      EXPECT_GE(g_model_handles[CAR_PARTS * c + p], 0) << "car " << c << " " << car_part_name(p);
    const CarScene& s = car_scene(c);
    ASSERT_GE(s.body, 0) << c;
    EXPECT_EQ(eng::obj(s.body)->model, g_model_handles[CAR_PARTS * c]) << c;
    for (int i = 0; i < 4; i++)
    {
      ASSERT_GE(s.wheel[i], 0);
      EXPECT_EQ(eng::obj(s.wheel[i])->parent, s.body);
      EXPECT_EQ(eng::obj(s.hub[i])->model, g_model_handles[CAR_PARTS * c + 4 + i]);
      EXPECT_FALSE(eng::obj_get_flags(s.wheel[i]) & eng::OBJ_HIDDEN);
    }
    for (int p = 0; p < 5; p++)
      EXPECT_EQ(eng::obj(s.panel[p])->model, g_model_handles[damage_model_entry(c, p, 0)]);
    EXPECT_TRUE(eng::obj_get_flags(s.brakes) & eng::OBJ_HIDDEN);
    EXPECT_TRUE(eng::obj_get_flags(s.hood_r) & eng::OBJ_HIDDEN);
  }
  EXPECT_STREQ(car_part_name(14), "D0_FR1");
  EXPECT_STREQ(car_part_name(28), "D2_TOP1");

  // Car 1 (a drone the simulation drives) hit hard on its front left, its rear right twice and
  // rolled onto its roof: the panels follow once the race is off the grid, the roof's level 3
  // as the worst panel; with Car Damage off every panel stays at level 0.
  const uint32_t hit = 1u << 30 | 2u << 24 | 3u << 22;
  const bool damage = g_options.damage;
  const int32_t state = g_state;
  for (bool on : {true, false})
  {
    g_options.damage = on;
    sim::g_cars[1].damage = hit;
    g_state = PREPLAY;
    world_frame(game_clock());
    EXPECT_EQ(car_scene(1).panel_entry[1], damage_model_entry(1, 1, on ? 0 : 1)) << "on the grid";
    g_state = PLAYGAME;
    world_frame(game_clock());
    const int32_t want[5] = {0, on ? 1 : 0, on ? 2 : 0, 0, on ? 2 : 0};
    for (int p = 0; p < 5; p++)
    {
      EXPECT_EQ(car_scene(1).panel_entry[p], damage_model_entry(1, p, want[p])) << on << p;
      EXPECT_EQ(eng::obj(car_scene(1).panel[p])->model,
                g_model_handles[damage_model_entry(1, p, want[p])]);
    }
  }
  // The viewed car in the driver's view: the hood of its side 1's level alone; back in the
  // chase view the body with its parts.
  g_options.damage = true;
  const uint8_t mode = g_camera.mode;
  const int32_t viewed = g_viewed_car;
  g_viewed_car = 1;
  g_camera.mode = CAM_INCAR;
  world_frame(game_clock());
  EXPECT_EQ(eng::obj(car_scene(1).body)->model, g_model_handles[CAR_PARTS + 8 + 2]) << "H1_L";
  EXPECT_TRUE(eng::obj_get_flags(car_scene(1).wheel[0]) & eng::OBJ_HIDDEN);
  EXPECT_TRUE(eng::obj_get_flags(car_scene(1).panel[4]) & eng::OBJ_HIDDEN);
  g_camera.mode = CAM_CHASE;
  world_frame(game_clock());
  EXPECT_EQ(eng::obj(car_scene(1).body)->model, g_model_handles[CAR_PARTS]);
  EXPECT_FALSE(eng::obj_get_flags(car_scene(1).wheel[0]) & eng::OBJ_HIDDEN);
  // A wheel spinning past some 20 mph shows its blur; a brake pressed lights the brakes.
  sim::g_cars[1].tire[2].spin = -40;
  sim::g_cars[1].brake = 1;
  world_frame(game_clock());
  EXPECT_EQ(eng::obj(car_scene(1).wheel[2])->model, g_model_handles[CAR_PARTS + 2]) << "WBLUR0";
  EXPECT_EQ(eng::obj(car_scene(1).wheel[1])->model, g_model_handles[CAR_PARTS + 1]) << "WHEEL0";
  EXPECT_FALSE(eng::obj_get_flags(car_scene(1).brakes) & eng::OBJ_HIDDEN);
  sim::g_cars[1].tire[2].spin = 0;
  sim::g_cars[1].brake = 0;
  world_frame(game_clock());
  EXPECT_EQ(eng::obj(car_scene(1).wheel[2])->model, g_model_handles[CAR_PARTS + 1]);
  EXPECT_TRUE(eng::obj_get_flags(car_scene(1).brakes) & eng::OBJ_HIDDEN);
  // The wreck: "HULKL1" alone.
  car_models_show(1, VIEW_WRECK, false);
  EXPECT_EQ(eng::obj(car_scene(1).body)->model, g_model_handles[MODEL_WORLD_FIRST]);
  EXPECT_TRUE(eng::obj_get_flags(car_scene(1).hub[2]) & eng::OBJ_HIDDEN);
  g_camera.mode = mode;
  g_viewed_car = viewed;
  g_options.damage = damage;
  g_state = state;
  sim::g_cars[1].damage = 0;

  // A level's release takes the cars with the world.
  ASSERT_TRUE(lib_level(1));
  EXPECT_EQ(car_scene(0).body, -1);
}

TEST_F(GameLoad, AHumanCarOfAModelPastTheEighthLoadsTheFirstWithAWarning)
{
  struct Case
  {
    int8_t model;
    const char* library;
    bool warned;
  } cases[] = {{7, "CARS/CAR8/COL1", false},
               {8, "CARS/CAR1/COL1", true},
               {100, "CARS/CAR1/COL1", true},
               {-1, "CARS/CAR1/COL1", true}};
  for (const Case& c : cases)
  {
    eng::msg_reset();
    eng::lib_release();
    g_car_slots[0].model = c.model;
    ASSERT_TRUE(load_race(0, true, false)) << int(c.model);
    EXPECT_EQ(Prefix(g_car_lib[0]), c.library) << int(c.model);
    EXPECT_EQ(Logged("Warning: owner[0]="), c.warned) << int(c.model);
    EXPECT_EQ(g_car_slots[0].model, c.warned ? 0 : c.model);
  }
}

int s_calls = 0, s_start_at = 0;
int32_t StartAtChunk(int32_t)
{
  // A free game pending is a start the action takes without a press.
  if (++s_calls == s_start_at)
    g_credits.free_pending = 1;
  return 0;
}

TEST_F(GameLoad, AStartDuringADemoLoadAbortsItAtAnyChunk)
{
  // How many chunks a demo race's load asks about.
  g_loading_hook = StartAtChunk;
  s_calls = 0;
  s_start_at = -1;
  g_demo = 1;
  ASSERT_TRUE(load_race(0, false, true));
  const int chunks = s_calls;
  ASSERT_GT(chunks, 10);
  for (int k = 1; k <= chunks; k++)
  {
    eng::msg_reset();
    g_loading_hook = StartAtChunk;
    g_loaded_group = GROUP_ATTRACT;
    g_start_abort = 0;
    g_credits = {};
    s_calls = 0;
    s_start_at = k;
    EXPECT_FALSE(load_race(0, false, true)) << k;
    EXPECT_EQ(s_calls, k) << "the load stops at the chunk it was asked about";
    EXPECT_TRUE(Logged("ABORT")) << k;
    EXPECT_EQ(g_start_abort, 1);
    EXPECT_EQ(g_credits.free_used, 1) << "the start was taken";
    EXPECT_EQ(g_loaded_group, GROUP_ATTRACT) << k;
  }
  // The game starts (level 3 clears the byte) and a later load is whole again.
  ASSERT_TRUE(lib_level(1));
  ASSERT_TRUE(lib_level(3));
  EXPECT_EQ(g_start_abort, 0);
  g_demo = 0;
  EXPECT_TRUE(load_race(0, true, true));
}

TEST_F(GameLoad, JoinHeldAbortsALoadUntilCleared)
{
  g_join_abort = 1;
  EXPECT_FALSE(load_race(0, true, true));
  EXPECT_FALSE(Logged("ABORT"));
  // Not abortable: the byte does not count.
  eng::lib_release();
  EXPECT_TRUE(load_race(0, true, false));
  g_join_abort = 0;
  eng::lib_release();
  EXPECT_TRUE(load_race(0, true, true));
}

TEST_F(GameLoad, TrackDirectoriesAndThePathRecordersFiles)
{
  EXPECT_STREQ(track_dir(0), "TRACKS/TRACK1");
  EXPECT_STREQ(track_dir(3), "TRACKS/TRACK4");
  std::vector<uint8_t> out(DPATH_BYTES), in(DPATH_BYTES);
  for (size_t i = 0; i < out.size(); i++)
    out[i] = uint8_t(i * 7 + 1);
  ASSERT_TRUE(path_file_write("dpath1.rom", out.data(), DPATH_BYTES));
  ASSERT_TRUE(path_file_read("dpath1.rom", in.data(), DPATH_BYTES));
  EXPECT_EQ(in, out);
}

TEST(GameLoadRecord, TheTuningRecordIsTheFilesBytesWithOneCleared)
{
  uint8_t file[300], out[FLTINFO_BYTES];
  for (int i = 0; i < 300; i++)
    file[i] = uint8_t(i | 1);
  for (uint32_t size : {0u, 1u, 0x40u, 0x41u, 199u, 200u})
  {
    std::memset(out, 0xEE, sizeof out);
    fltinfo_take(file, size, out);
    for (uint32_t i = 0; i < FLTINFO_BYTES; i++)
      EXPECT_EQ(out[i], i == 0x40 || i >= size ? 0 : file[i]) << size << " " << i;
  }
}

int Marked(eng::Blit* b)
{
  return b->spare[0] == 7 && b->spare[1] == 9;
}

// The screens' text list on the base libraries' fonts: the four fonts by number, centring on
// the screen's middle, the spares and callback of every character, a text that does not fit,
// the clear that forgets and the removal that removes.
TEST_F(GameLoad, TheScreensTextListLaysOutInItsFontsAndKeepsToItsSize)
{
  for (const int font : {1, 3, 4, 5})
    EXPECT_TRUE(screen_font(font, true)) << font;
  EXPECT_FALSE(screen_font(2, false));
  ASSERT_TRUE(screen_font(1, true));
  const int before = eng::blit_count();
  struct Case
  {
    int x, y;
    const char* text;
    int left, middle_y; // the extent's left (-1: centred on 248), its middle row (-1: any)
  } cases[] = {
      {40, 100, "AB", 40, -1},
      {SCREEN_CENTRE, 100, "WAITING", -1, -1},
      {SCREEN_CENTRE, SCREEN_CENTRE, "TO JOIN", -1, 187},
  };
  for (const Case& c : cases)
  {
    screen_remove_all();
    const int drawn = screen_print(c.x, c.y, c.text, 7, Marked, 9);
    int blanks = 0;
    for (const char* p = c.text; *p; p++)
      blanks += *p == ' ';
    ASSERT_EQ(drawn, int(std::strlen(c.text)) - blanks) << c.text;
    int lo = 9999, hi = -9999, top = 9999, bottom = -9999;
    for (int k = 0; k < screen_text_count(); k++)
    {
      eng::Blit* b = screen_text(k);
      EXPECT_TRUE(Marked(b)) << c.text;
      EXPECT_EQ(b->callback, Marked) << c.text;
      lo = std::min(lo, int(b->x));
      hi = std::max(hi, b->x + b->w);
      top = std::min(top, int(b->y));
      bottom = std::max(bottom, b->y + b->h);
    }
    if (c.left >= 0)
    {
      EXPECT_NEAR(lo, c.left, 2) << c.text;
      EXPECT_GE(top, c.y) << c.text;
    }
    else
    {
      EXPECT_NEAR((lo + hi) / 2, SCREEN_MIDDLE_X, 3) << c.text;
    }
    if (c.middle_y >= 0)
    {
      EXPECT_NEAR((top + bottom) / 2, c.middle_y, 4) << c.text;
    }
  }
  // Fill the list to 250: seven more do not fit and nothing of them is printed; six do.
  screen_remove_all();
  EXPECT_EQ(eng::blit_count(), before);
  for (int k = 0; k < 25; k++)
    ASSERT_EQ(screen_print(0, 10 * k, "ABCDEFGHIJ", 0, nullptr, 0), 10);
  EXPECT_EQ(screen_print(0, 300, "ABCDEFG", 0, nullptr, 0), 0);
  EXPECT_EQ(screen_text_count(), 250);
  EXPECT_EQ(screen_print(0, 300, "ABCDEF", 0, nullptr, 0), 6);
  EXPECT_EQ(screen_text_count(), SCREEN_TEXTS);
  // A clear forgets the blits without removing them; a removal then has nothing to remove.
  screen_font(1, true);
  EXPECT_EQ(screen_text_count(), 0);
  EXPECT_EQ(eng::blit_count(), before + SCREEN_TEXTS);
  screen_remove_all();
  EXPECT_EQ(eng::blit_count(), before + SCREEN_TEXTS);
}
} // namespace
