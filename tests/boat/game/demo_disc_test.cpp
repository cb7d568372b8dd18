// demo_disc_test.cpp -- the demo disc's ZELVO.IMG as the program reads it, through the disc's
// port server module: "zq.r2" opened, and a race set up and ended on every track of the track
// table, the local racer on boat n on track n, so that all thirteen boats load too (the computer
// racers take the race roster's boats); and the recorded loading phases packed under "lins\".
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "boat/engine/coll.h"
#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/r2.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/track.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"
#include "boat/game/gameloop.h"
#include "boat/game/gameseed.h"
#include "boat/game/hud.h"
#include "boat/game/link.h"
#include "boat/game/race.h"
#include "boat/game/statemgr.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/physdata.h"
#include "boat/sim/racer.h"
#include "boat/sim/startup.h"
#include "boat/sim/water.h"
#include "console/ee/heap.h"
#include "console/ee/sif.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/rpc_ee.h"
#include "port/texture.h"
#include "tests/iop/iop_fixture.h"

// The program's display stand-in, named here so that the link takes it before the libraries that
// call it.
extern void (*volatile demoDiscTestDisplay[])();
void (*volatile demoDiscTestDisplay[])() = {gfx_FullScreenClip, ps2disp_Flip,
                                            gameloop_ResetGrStates};

namespace
{
namespace fs = std::filesystem;

constexpr uint32_t LEVEL_HEAP = 10485760, MESH_MEMORY = 9699328;

// "doesn't exist" lines of objects other than the fish schools' (no content has them yet).
int MissingObjects(const std::string& out)
{
  int n = 0;
  for (size_t at = out.find("doesn't exist"); at != std::string::npos;
       at = out.find("doesn't exist", at + 1))
  {
    const size_t line = out.rfind('\n', at);
    n += out.compare(line == std::string::npos ? 0 : line + 1, 12, ">>> Object G") != 0 ||
         out.find("FISH_", line) > at;
  }
  return n;
}

class DemoDisc : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    const fs::path demo = fs::path(DISCS_DIR) / "demo";
    ASSERT_TRUE(fs::exists(demo / "ZELVO.IMG")) << "no demo disc in " << DISCS_DIR;
    setenv("CONSOLE_HOST_ROOT", demo.c_str(), 1);
    setenv("CONSOLE_EE_RAM_MB", "64", 1);
    iop_test::InitConsole();
    console::ee::InitHeap();
    // The demo disc's own server module, loaded as the program loads it.
    const fs::path disc = iop_test::MakeDisc("zelvo_demo_disc");
    fs::copy_file(demo / "MODULES2" / "ZELVO_R.IRX", disc / "MODULES2" / "ZELVO_R.IRX",
                  fs::copy_options::overwrite_existing);
    iop_test::InsertDisc(disc);
    iop_test::RebootWithImage();
    ASSERT_GT(sceSifLoadModule("cdrom0:\\MODULES2\\ZELVO_R.IRX;1", 0, nullptr), 0);
    sceSifInitRpc(0);
    eeRpcInit(0);
    ASSERT_EQ(eeRpcIsBound(), 1);
    diInit();
    ps2FileInit();
    ASSERT_GE(diOpenImage("host:ZELVO.IMG"), 0);

    // The program's level heap and mesh memory.
    static void* heap = console::ee::HeapAllocAligned(64, LEVEL_HEAP);
    levelheap_Init(heap, LEVEL_HEAP);
    static void* meshes = console::ee::HeapAllocAligned(64, MESH_MEMORY);
    ASSERT_EQ(meshmem_Init(meshes, MESH_MEMORY), 1);
    sector_Init();
    file_Init();
    r2_Init();
    ASSERT_EQ(r2_Open("zq.r2"), 1);
    obsys_Init();
    static uint8_t surfaces[256];
    for (int i = 0; i < 256; ++i)
      surfaces[i] = i >= 1 && i <= 9 ? 1 : 0;
    coll_Init();
    worldcoll_InitList();
    worldcoll_Init(gamecoll_PairFilter, gamecoll_CollideObjects, gamecoll_CollideWorld, surfaces,
                   256);
    sim_RunStartup();
    boattypes_InitAll();
    phys_LoadData(50, 1);
    chasecam_Startup();
    water_Init();
    hud_Init();
    track_InitTweaks();
  }
};

TEST_F(DemoDisc, EveryTrackLoadsWithItsTimingLinesAndEveryBoatWithItsPhysics)
{
  for (int t = 0; t < TRACK_COUNT; ++t)
  {
    SCOPED_TRACE("track " + std::to_string(t));
    statemgr_Vars.chosenTrack = t;
    statemgr_Vars.chosenBoat[0] = t; // thirteen tracks, thirteen boats
    netlink_PrepareGameSeed();
    netlink_SendGameSeed();
    statemgr_SetupGame();
    ASSERT_EQ(racerCount, 16u);
    testing::internal::CaptureStdout();
    race_Start(1);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(race_Flow.active, 1) << out;
    EXPECT_EQ(out.find("no track object"), std::string::npos) << out;
    EXPECT_EQ(out.find("has no physics"), std::string::npos) << out;
    EXPECT_EQ(MissingObjects(out), 0) << out;
    // The track's own water set: its first and last frames are in the texture table.
    EXPECT_EQ(out.find("Water textures could not be loaded"), std::string::npos) << out;
    for (const char* frame : {"T.TWAT10090", "T.TWAT13190"})
    {
      std::string name = frame;
      name[1] = track_Table[t].waterLetters[0];
      name[9] = track_Table[t].waterLetters[1];
      EXPECT_NE(tex_Find(name.c_str()), nullptr) << name;
    }
    EXPECT_EQ(racer_Table[0].boat, t);
    for (uint32_t i = 0; i < racerCount; ++i)
    {
      EXPECT_TRUE(racerList[i]->physBoat.body)
          << "racer " << i << " (boat " << racerList[i]->boat << ")";
      EXPECT_TRUE(racerList[i]->worldOb.get()) << "racer " << i;
    }
    const bool loop = track_Table[t].mode == 3;
    // A loop's lap line gives its checkpoints.
    for (uint32_t id = 1; id <= 5 && !loop; ++id)
      EXPECT_TRUE(sector_FindTripwireEdge(id)) << "checkpoint " << id;
    EXPECT_EQ(sector_FindTripwireEdge(6) != nullptr, !loop) << "finish line";
    EXPECT_EQ(sector_FindTripwireEdge(9) != nullptr, loop) << "lap line";
    testing::internal::CaptureStdout();
    race_End(0, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(race_Flow.active, 0);
  }
}

// Textures whose draw blends by their alpha: loaded opaque, the lens flare's sprites each cover
// their whole disc (the sun's core a white octagon), a boat's fire is a solid block and a
// waterfall's mist stands in grey squares.
TEST_F(DemoDisc, TheSeeThroughTexturesLoadTranslucent)
{
  for (const char* name :
       {"T_FLENFCAHA", "T_FLENFCAHB", "T_FLENFCAHC", "T_FLENFCAHD", "TBFFIREBO2A", "TBFEXHABO20",
        "TBBEXHABU50", "TBFENGIFL20", "TBFRADHBO2A", "TBFMISSBO11", "TATWATR_W20", "TATWATR_W03"})
  {
    const TextureEntry* e = texGetEntry(texLoad(name));
    ASSERT_NE(e->image, nullptr) << name;
    EXPECT_TRUE(e->flags & TEX_TRANSLUCENT) << name;
  }
}

// The play-throughs' phases were recorded at build time and packed where the replay opens them:
// every attract stage's, and every track's on the track screen (track 9 is on none) and every
// boat's, the locked ones' from the runs on an opened card.
TEST_F(DemoDisc, TheRecordedLoadingPhasesAreUnderLins)
{
  std::vector<std::string> lins = {
      "booting.lin", "pausmen.lin", "begin_trackdemo_5.lin", "menu_hiscore.lin", "menu_tracks.lin",
      "menu_boats.lin", "end_race.lin", "end_race_hiscore.lin", "wkj_opti.lin", "wkj_vol.lin",
      // the attract cycle's later stages
      "begin_trackdemo_6.lin", "begin_trackdemo_7.lin", "begin_trackdemo_8.lin", "end_active_4.lin",
      "begin_credits_9.lin"};
  for (int n = 0; n <= 12; ++n)
  {
    const std::string two = (n < 10 ? "0" : "") + std::to_string(n);
    lins.push_back("boat_" + two + ".lin");
    if (n == 9)
      continue;
    lins.push_back("track_" + two + ".lin");
    lins.push_back("track_" + two + "_post.lin");
  }
  for (const std::string& lin : lins)
  {
    const int f = ps2FileOpen(("lins\\" + lin).c_str(), 1);
    EXPECT_GE(f, 0) << lin;
    if (f >= 0)
    {
      EXPECT_GT(ps2FileGetSize(f), 0) << lin;
      ps2FileClose(f);
    }
  }
}
} // namespace
