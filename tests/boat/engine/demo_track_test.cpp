// demo_track_test.cpp -- the demo data image as the game reads it: ZELVO.IMG through the port
// server in process, "zq.r2" opened, the demo track loaded, its sectors set up, its objects
// instanced (printed), its water textures, waterfalls, effects and starts; a handler that
// discards every object; unloading back to every mark.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "boat/engine/file.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/objectid.h"
#include "boat/engine/particle.h"
#include "boat/engine/steam.h"
#include "boat/engine/obsys.h"
#include "boat/engine/r2.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/sector.h"
#include "boat/engine/sim.h"
#include "boat/engine/tmu.h"
#include "boat/engine/track.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/sim/racer.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "console/ee/sif.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/rpc_ee.h"
#include "tests/iop/iop_fixture.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/sim_fakes.h"
#include "tests/support/boat/track_fixture.h"
#include "tools/mkboatdata/boat_demo.h"

// Declared by hand here; it must stay outside the unnamed namespace, or the call in SetUpTestSuite
// would name a different function with internal linkage.
int rpcIopStart(int argc, char** argv);

namespace
{
namespace fs = std::filesystem;
namespace ee = console::ee;

// Kept for the whole run (never destroyed), so the exit handler still has it.
const fs::path& Host()
{
  // The static is a pointer to a heap path, so no destructor runs at exit, and the lambda makes
  // the folder and registers its removal once, on the first call.
  static const fs::path* host = []
  {
    // The process id in the name keeps two test processes running at once from sharing, and
    // deleting, each other's folder.
    auto* p = new fs::path(fs::temp_directory_path() /
                           ("boat_demo_" + std::to_string(static_cast<long>(getpid()))));
    fs::create_directories(*p);
    std::atexit(
        []
        {
          // With an error_code, remove_all reports failure instead of throwing; an exception
          // leaving an exit handler would terminate the process.
          std::error_code ec;
          fs::remove_all(Host(), ec);
        });
    return p;
  }();
  return *host;
}

// The console, the port server and the disc image are brought up once for the suite, while the
// engine's lists, marks and open archive are set up afresh for each test.
class BoatDemoTrack : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    // The image must be in the host folder before diOpenImage at the end of this function, which
    // finds it through the host: prefix.
    fs::copy_file(BOAT_DATA_IMAGE, Host() / "ZELVO.IMG", fs::copy_options::overwrite_existing);
    // The settings go into the environment ahead of InitConsole, so that they are in place for
    // whatever the start-up reads.
    setenv("CONSOLE_HOST_ROOT", Host().c_str(), 1);
    setenv("CONSOLE_EE_RAM_MB", "64", 1);
    iop_test::InitConsole();
    ee::InitHeap();
    iop_test::MakeDisc("boat_demo");
    // Static, because Attach receives its address and the sound unit has to outlive this function
    // for the tests that follow.
    static console::hw::spu2::Spu2 spu;
    console::iop::sd::Attach(&spu);
    iop_test::RunOnIop([] { rpcIopStart(0, nullptr); }, 8);
    sceSifInitRpc(0);
    eeRpcInit(0);
    diInit();
    ps2FileInit();
    ASSERT_GE(diOpenImage("host:ZELVO.IMG"), 0);
  }

  void SetUp() override
  {
    boat_fakes::StartCollisionEngine(24u << 20);
    standins_Reset();
    worldob_InitList();
    track_Init();
    file_Init();
    r2_Init();
    // A fatal assertion in SetUp makes gtest skip the test body, so no test runs against an
    // archive that failed to open.
    ASSERT_EQ(r2_Open("zq.r2"), 1);
    obsys_Init();
    track_InitMarks();
    game_TrackNumber = boatdemo::TRACK_NUMBER;
    // Set-up calls may log too; clearing last means the counts taken by a test start from zero.
    boat_fakes::SimLog().clear();
  }
  void TearDown() override { r2_Shutdown(); }
};

// A snapshot of both heap ends, the two object-system marks and the free byte count. The defaulted
// comparison needs every field equal, so a single leftover allocation or unreturned mark makes the
// snapshots differ.
struct Marks
{
  void* high;
  void* low;
  ObjectMark objects;
  ObjectMark meshes;
  uint32_t free;
  bool operator==(const Marks&) const = default;
};
Marks Now()
{
  return {levelheap_GetEnd(1), levelheap_GetEnd(0), obsys_GetMark(), obsys_GetMeshMark(),
          levelheap_BytesFree()};
}

// rfind with position 0 can match at the start alone, so this is a prefix test: a line that merely
// contains the text further on is not counted.
int CountLines(const std::string& prefix)
{
  int n = 0;
  for (const std::string& line : boat_fakes::SimLog())
    n += line.rfind(prefix, 0) == 0;
  return n;
}

// Copies the list's pointers, not the objects, so the result must not be used once the list has
// been emptied or the track unloaded.
std::vector<WorldOb*> ActiveObjects()
{
  std::vector<WorldOb*> v;
  for (void* n = list_First(&worldob_Active); n; n = list_Next(&worldob_Active, n))
    v.push_back(static_cast<WorldOb*>(n));
  return v;
}

// Loads the track and sets up its sectors, checking what each step prints. Failures here are
// mostly non-fatal, so callers must test the result for null.
TrackRecord* LoadDemo()
{
  TrackRecord* track = nullptr;
  const uint32_t before = levelheap_BytesFree();
  testing::internal::CaptureStdout();
  track_Load(boatdemo::TRACK_NAME, &track);
  const std::string said = testing::internal::GetCapturedStdout();
  std::fputs(said.c_str(), stdout);
  // The whole output has to match, not just contain the message, and the byte count is the drop in
  // free heap: 1000 free before and 400 after would require "600 bytes.".
  EXPECT_EQ(said, "Loaded track '" + std::string(boatdemo::TRACK_NAME) +
                      "': " + std::to_string(before - levelheap_BytesFree()) + " bytes.\n");
  if (!track)
    return nullptr;
  testing::internal::CaptureStdout();
  track_LoadSectors(&track);
  const std::string setUp = testing::internal::GetCapturedStdout();
  // The engine's complaints start with ">>> ", as in the water texture messages checked further
  // down, so none may appear during sector set-up.
  EXPECT_EQ(setUp.find(">>> "), std::string::npos) << setUp;
  EXPECT_EQ(sector_Track, track);
  return track;
}
} // namespace

TEST_F(BoatDemoTrack, LoadsSetsUpInstancesAndUnloadsToEveryMark)
{
  // The racer and boat are allocated before track_SaveMarks, so they lie below the saved marks and
  // remain valid through the unload.
  auto* racer = static_cast<RacerRecord*>(levelheap_Alloc(sizeof(RacerRecord), 0));
  std::memset(static_cast<void*>(racer), 0, sizeof(RacerRecord));
  auto* boat = static_cast<WorldOb*>(levelheap_Alloc(sizeof(WorldOb), 0));
  std::memset(static_cast<void*>(boat), 0, sizeof(WorldOb));
  worldob_Init(boat);
  racer->worldOb = boat;
  track_SaveMarks();
  const Marks saved = Now();
  const uint32_t textures = tex_Count();

  TrackRecord* track = LoadDemo();
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(sector_Count, static_cast<uint32_t>(boatdemo::SECTORS));
  int mirrored = 0, fogged = 0, lit = 0;
  const auto* terrain = static_cast<const Mesh3dObject*>(sector_TerrainMesh);
  ASSERT_EQ(terrain->meshCount,
            static_cast<uint32_t>(boatdemo::SECTORS * boatdemo::MESHES_PER_SECTOR));
  for (uint32_t i = 0; i < sector_Count; ++i)
  {
    const Sector& s = sector_Sectors[i];
    mirrored += s.mirror != 0.0f;
    fogged += s.nearEdge->fog.get() != nullptr;
    lit += s.lightCount != 0;
    // Two meshes per sector put sector i's slice at offset 224 * 2 * i; sector 3, for example,
    // starts 1344 in.
    EXPECT_EQ(s.meshCount, 2u);
    // A sector's meshes are its slice of the terrain's mesh records.
    EXPECT_EQ(s.meshes, terrain->meshes + 224 * 2 * i) << i;
  }
  // The range includes both ends, hence the + 1; the same holds for the fogged sectors.
  EXPECT_EQ(mirrored, boatdemo::MIRROR_LAST - boatdemo::MIRROR_FIRST + 1);
  EXPECT_EQ(fogged, boatdemo::FOG_LAST - boatdemo::FOG_FIRST + 1);
  EXPECT_EQ(lit, 55);
  const SectorEdge* finish = sector_FindTripwireEdge(9);
  ASSERT_NE(finish, nullptr);
  for (uint32_t id : {1u, 2u, 3u, 4u, 5u, 6u})
    EXPECT_NE(sector_FindTripwireEdge(id), nullptr) << id;

  // The water frames, wave, spray and splash textures are in the world file.
  testing::internal::CaptureStdout();
  // Both a number past the table and a negative one must return null and print one message each;
  // the good load and the splash texture after them must print nothing.
  EXPECT_EQ(track_LoadWaterTextures(13), nullptr);
  EXPECT_EQ(track_LoadWaterTextures(-1), nullptr);
  EXPECT_NE(track_LoadWaterTextures(boatdemo::TRACK_NUMBER), nullptr);
  EXPECT_NE(obsys_Load("T_FSPLA_B20"), nullptr);
  const std::string water = testing::internal::GetCapturedStdout();
  EXPECT_EQ(water, ">>> Track 13 is not in the track table; no water textures.\n"
                   ">>> Track -1 is not in the track table; no water textures.\n");
  // The water got track 9's 32 frames and four wave textures, and its frame time.
  ASSERT_FALSE(boat_fakes::WaterCalls().empty());
  const std::vector<void*>& frames = boat_fakes::WaterCalls().back();
  ASSERT_EQ(frames.size(), 32u + 1u + 4u);
  // Comparing the two truths checks both ways: entry 32 must be null, and entries 0 to 31 (frames)
  // and 33 to 36 (waves) must not be.
  for (size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(frames[i] == nullptr, i == 32) << i;
  EXPECT_FLOAT_EQ(boat_fakes::WaterFrameTime(), track_Table[boatdemo::TRACK_NUMBER].waterFrameTime);

  // The instanced objects, printed.
  boat_fakes::SimLog().clear();
  track_LoadObjects(objectid_Dispatch);
  track_AddWaterfalls();
  // Both effect pools are emptied before the effects start, which is why the checks below can
  // expect them in slots 0, 1 and 2.
  particle_Reset();
  steam_Reset();
  track_StartEffects();
  const std::vector<WorldOb*> obs = ActiveObjects();
  std::map<std::string, int> byName;
  int bodies = 0, facing = 0, sorted = 0, mirroredObs = 0;
  std::printf("Instanced objects:\n");
  for (WorldOb* ob : obs)
  {
    const char* name = gamecoll_IdentifierName(static_cast<int>(ob->collisionId));
    ++byName[name];
    bodies += ob->body.get() != nullptr;
    facing += (ob->flags & 0x20) != 0;
    sorted += (ob->flags & 0x4000) != 0;
    mirroredObs += (ob->flags & 0x40) != 0;
    std::printf("  %-8s flags 0x%04X at (%7.1f, %5.1f, %7.1f)%s\n", name, ob->flags,
                static_cast<double>(ob->orient.pos[0]), static_cast<double>(ob->orient.pos[1]),
                static_cast<double>(ob->orient.pos[2]), ob->body.get() ? " floating" : "");
  }
  // The four names counted below make 22 + 8 + 3 + 4 = 37, so the other ten objects carry
  // different names. A name that never occurred would read as 0, since the map's operator[]
  // creates it.
  EXPECT_EQ(obs.size(), 47u);
  EXPECT_EQ(byName["BUOYMEDI"], 22);
  EXPECT_EQ(byName["BUOYLARG"], 8) << "found from a lower-case name field";
  EXPECT_EQ(byName["LITEPOLM"], 3);
  EXPECT_EQ(byName["SIGNARRO"], 4);
  EXPECT_EQ(bodies, 36) << "the buoys and the floating junk";
  EXPECT_EQ(facing, 4);
  EXPECT_EQ(sorted, 4);
  EXPECT_EQ(mirroredObs, 10);
  EXPECT_EQ(CountLines("audio_AttachObjectSound"), 47);
  EXPECT_EQ(CountLines("waterfall_Add"), 1);
  // Two ring plumes of type 1, groups 0 and 1, their texture from the image.
  for (int i = 0; i < 2; ++i)
  {
    ASSERT_NE(steam_Slots[i].emitter, nullptr) << i;
    EXPECT_EQ(steam_Slots[i].group, i);
    EXPECT_EQ(steam_Slots[i].type, &steam_Types[1]);
    EXPECT_FLOAT_EQ(steam_Slots[i].extent[0], 20.0f * std::sqrt(2.0f));
  }
  // And a line of smoke (type 7) in group 2.
  ASSERT_NE(steam_Slots[2].emitter, nullptr);
  EXPECT_EQ(steam_Slots[2].group, 2);
  EXPECT_EQ(steam_Slots[2].type, &steam_Types[7]);
  // Masking with both bits and comparing with one proves that the line bit is set and the ring bit
  // is clear.
  EXPECT_EQ(steam_Slots[2].flags & (STEAM_LINE | STEAM_RING), STEAM_LINE);
  EXPECT_EQ(steam_Slots[3].emitter, nullptr);
  // Thirty buoy records share the coarser level: its switch distance grew fourfold per record.
  const auto* lod = static_cast<const Mesh3dObject*>(obsys_Load("GBUOYLOD1__"));
  ASSERT_NE(lod, nullptr);
  // 4 to the 30th is 2 to the 60th, about 1.15e18, so the expected value is near 1.84e23, still
  // well within a float. The thirty records are the 22 and 8 buoys counted above.
  EXPECT_FLOAT_EQ(lod->lodDistance2, 160000.0f * std::pow(4.0f, 30.0f));

  // Three starts: racer 3 at offset 1 asks for the fourth and takes the first.
  racer->gridPosition = 3;
  testing::internal::CaptureStdout();
  track_PlaceAtStart(racer, 1, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Not enough starts, setting the start to 0'th\n");
  // The boat moves because racer->worldOb was pointed at it earlier; x and z are compared, and the
  // height is left unchecked.
  EXPECT_FLOAT_EQ(boat->orient.pos[0], track->starts[0].position[0]);
  EXPECT_FLOAT_EQ(boat->orient.pos[2], track->starts[0].position[2]);
  EXPECT_EQ(track->startCount, static_cast<uint32_t>(boatdemo::STARTS));

  // The caller empties the lists; the unload gives back every mark.
  worldob_RemoveAll();
  // The lists are emptied before the unload because their nodes live in memory that it gives back;
  // the pointers in obs are stale from here on.
  worldcoll_InitList();
  track_UnloadAll();
  EXPECT_EQ(sector_Track, nullptr);
  EXPECT_EQ(Now(), saved);
  EXPECT_EQ(tex_Count(), textures);
}

// Uses a handler that answers 2 for each object and checks that creating and discarding them
// leaves no trace.
TEST_F(BoatDemoTrack, HandlerDiscardingEveryObjectLeavesTheLevelHeap)
{
  track_SaveMarks();
  const Marks saved = Now();
  ASSERT_NE(LoadDemo(), nullptr);
  // Taken after the load, so the next comparison isolates what track_LoadObjects leaves behind
  // from what the track itself occupies.
  const Marks loaded = Now();
  track_LoadObjects([](WorldOb*) { return 2; });
  EXPECT_EQ(Now(), loaded);
  EXPECT_TRUE(ActiveObjects().empty());
  EXPECT_EQ(list_First(&worldcoll_Active), nullptr) << "no collision record left behind";
  track_UnloadAll();
  EXPECT_EQ(Now(), saved);
}
