// track_test.cpp -- a track's sets loaded from the stand-in port server's image and its visual
// areas built over them: the loader's steps, the shared race sets, stale marks after an unload
// behind its back, a set that does not load, refused area trees, children on their own node's
// instance, the masks and the fog spot; the race set-up over them for a restart and the attract
// demo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "car/core/area.h"
#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/input.h"
#include "car/core/inst.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/res.h"
#include "car/core/services.h"
#include "car/core/track.h"
#include "car/core/view.h"
#include "car/probe/standins/standins.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "port/di_rpc_ee.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"
#include "port/rpc_ee.h"
#include "tests/port/rpc/fake_server.h"
#include "car/sim/colldata.h"
#include "car/visuals/carmodel.h"
#include "tools/mkcarsets/set_builder.h"
#include "tools/mkcartrack/coll_builder.h"
#include "tools/mkcartrack/route_builder.h"
#include "tools/mkcartrack/track_builder.h"
#include "tests/support/car/port_disc.h"

namespace
{
using cartrack::Node;

// The name comes from the game's own file table, so a test names a set by the index the loader
// uses. The suite's set-up relies on a later call for an index taking the place of an earlier one.
void AddFile(int fileIndex, const carset::Bytes& bytes)
{
  fake_server::AddFile(std::string("ps2all\\") + g_gameFileTable.name[fileIndex], bytes, false);
}

// The models are named SCENERY0 to SCENERY23, and an area node finds its model by that name. A
// tree whose node names one outside this range gets no instance for that node.
carset::Bytes SceneSet()
{
  carset::Set s;
  for (int i = 0; i < 24; ++i)
    s.models.push_back({"SCENERY" + std::to_string(i), 4.0f, 1});
  return carset::Build(s);
}

// The links are indices into the vector of nodes, with -1 for none; fields not set here keep
// Node's defaults.
Node At(const char* name, float x, float z, int16_t next, int16_t child = -1)
{
  Node n;
  n.name = name;
  n.x = x;
  n.z = z;
  n.next = next;
  n.child = child;
  return n;
}

// The worlds set of one tree in main memory (its index words are 32-bit addresses), the index
// made addresses as the loader does.
struct LoadedTree
{
  // Owned by this object. The index entry handed to area_SetIndex lies inside it, so the tree must
  // stay in scope for as long as a test builds or reads areas from it.
  uint8_t* block;
  explicit LoadedTree(const std::vector<Node>& nodes, const char* name = "TRACK2")
  {
    // The first word of the file is the offset of its index, and the word 4 bytes into that index
    // is the offset of the worlds header. The first entry follows the header's leading word, hence
    // the + 4.
    const carset::Bytes bytes = cartrack::BuildWorldsFrom({{name, nodes}});
    block = static_cast<uint8_t*>(console::ee::HeapAllocAligned(16, bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    uint32_t index, whdr;
    std::memcpy(&index, block, 4);
    std::memcpy(&whdr, block + index + 4, 4);
    auto* entry = reinterpret_cast<AreaIndexEntry*>(block + whdr + 4);
    // In the file, root is an offset from the start of the block; the block's address turns it
    // into a pointer. The sum has 32 bits, so it holds only for a block in the console heap's low
    // addresses, not for one from the host's own allocator.
    entry->root += static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
    area_SetIndex(1, entry);
  }
  ~LoadedTree() { console::ee::HeapFree(block); }
  LoadedTree(const LoadedTree&) = delete;
  LoadedTree& operator=(const LoadedTree&) = delete;
};

// The server's files and the GS are set up once for the suite, while the loader's, instances' and
// areas' globals are put back around each test. A test that loads a track other than 0 unloads it
// itself, because TearDown names only track 0.
class CarTrack : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    car_test::StartPortDisc();
    // Every index is given an empty set first, so that the shared race sets load although they
    // hold no models. The sets with contents are then laid over these, which is why this loop has
    // to come first.
    for (int i = 0; i < RES_FILE_COUNT; ++i)
      AddFile(i, carset::Empty());
    for (int t = 0; t < RES_TRACK_COUNT; ++t)
      AddFile(TRACK_FIRST_PATH + t, cartrack::BuildRoutes(t, false));
    // The reversed path sets are the last entries of the file table, so their count is what
    // remains after the first of them.
    for (int t = 0; t < RES_FILE_COUNT - TRACK_FIRST_PATH_BACK; ++t)
      AddFile(TRACK_FIRST_PATH_BACK + t, cartrack::BuildRoutes(t, true));
    // Offsets from the TRACK_FIRST constants are zero-based like track_Load's argument, while the
    // file names count from one: + 1 is track_Load(1) and track2worlds.lzs.
    AddFile(TRACK_FIRST_SCENE, SceneSet());
    AddFile(TRACK_FIRST_WORLDS, cartrack::BuildWorlds(0));
    AddFile(TRACK_FIRST_ROAD, cartrack::BuildRoad(0));
    // Track 2's worlds set holds a tree whose last area links back to the first.
    std::vector<Node> loop = {At("SCENERY1", 0, 0, 1), At("SCENERY2", 50, 0, 0)};
    AddFile(TRACK_FIRST_SCENE + 1, SceneSet());
    AddFile(TRACK_FIRST_WORLDS + 1, cartrack::BuildWorldsFrom({{"TRACK2", loop}}));
    // Index 6 is the arena that the shared-sets test loads, so it needs whole scene, worlds and
    // road sets of its own.
    AddFile(TRACK_FIRST_SCENE + 6, SceneSet());
    AddFile(TRACK_FIRST_WORLDS + 6, cartrack::BuildWorlds(6));
    AddFile(TRACK_FIRST_ROAD + 6, cartrack::BuildRoad(6));
    // Track 4's road set is no collision file.
    AddFile(TRACK_FIRST_SCENE + 3, SceneSet());
    AddFile(TRACK_FIRST_WORLDS + 3, cartrack::BuildWorlds(3));
    AddFile(TRACK_FIRST_ROAD + 3, carset::Bytes(1000, 7));
    // Track 5's path set claims eleven routes.
    AddFile(TRACK_FIRST_SCENE + 4, SceneSet());
    AddFile(TRACK_FIRST_WORLDS + 4, cartrack::BuildWorlds(4));
    AddFile(TRACK_FIRST_ROAD + 4, cartrack::BuildRoad(4));
    carset::Bytes routes = cartrack::BuildRoutes(4, false);
    // Byte 9 holds the route count. Only this byte is changed, so the refusal can come from
    // nothing but 11 lying outside 1-10.
    routes[9] = 11;
    AddFile(TRACK_FIRST_PATH + 4, routes);
    ASSERT_GE(diOpenImage("host0:KESH.IMG"), 0);
    // The race set-up draws its loading screen: the GS as the program starts it.
    GSettings.width = 640;
    GSettings.height = 448;
    GSettings.bLinearSave = 32;
    gs_Init();
    gs_StartFrameBuffers();
    // This handler is what advances g_vblankCount in this suite; without it, code that waits for
    // the count to move would wait for ever.
    console::ee::AddIntcHandler(console::ee::INTC_VBLANK_START, CountBlank, 0);
    console::ee::EnableIntc(console::ee::INTC_VBLANK_START);
  }
  static int CountBlank(int)
  {
    g_vblankCount++;
    return 0;
  }
  // The number of views, the game type and the direction are not reset here, so a test that
  // changes them has to put them back itself.
  void SetUp() override
  {
    g_gameMode = MODE_MAINMENU;
    g_trackIndex = 0;
    g_fogLevel = 0;
    g_numPlayers = 1;
    g_hideAreaScenery = 0;
    inst_ResetTables();
  }
  // The track goes before the sets: with the sets unloaded first, the loader's record would still
  // name slots that no longer hold them.
  void TearDown() override
  {
    track_Unload(0);
    res_UnloadAll();
    area_Reset();
  }
};

TEST_F(CarTrack, ALoadBuildsTheAreasOnceAndASecondCallAnswersAtOnce)
{
  ASSERT_EQ(track_Load(0, 1, 0), 1);
  EXPECT_EQ(g_areaIndexCount, 1u);
  ASSERT_NE(g_areaTree, nullptr);
  EXPECT_STREQ(g_areaTree[0].name, "SCENERY0");
  const int16_t first = g_areaFirstInstance;
  EXPECT_GE(first, 0);
  EXPECT_NE(g_collisionData, nullptr);
  ASSERT_NE(g_collHeader, nullptr) << "the areas mapped the road set as the collision world";
  // Comparing the addresses shows that the header is a view onto the loaded road set and not a
  // copy, so it is valid only while that set stays loaded.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(g_collHeader), g_collisionData);
  EXPECT_NE(g_routeData, nullptr);
  EXPECT_NE(g_trackObjectData, nullptr);
  EXPECT_EQ(track_Load(0, 1, 0), 1);
  EXPECT_EQ(g_areaFirstInstance, first) << "nothing built twice";
}

bool Called(const std::string& call)
{
  const auto& calls = standins::Calls();
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The numbers in the two lists are indices into the game's file table. On track 0 the direction
// swaps 290 for 309, but arena 6 takes 296, six past 290, even with the backward flag set. The car
// selection loads the track's 290 and none of the shared sets listed as absent.
TEST_F(CarTrack, TheSharedRaceSetsFollowTheViewsTheGameTypeAndTheSelection)
{
  const struct
  {
    const char* what;
    uint32_t mode;
    int views, gameType, track, backward;
    std::vector<int> loaded, absent;
  } cases[] = {
      {"a race",
       MODE_MAINMENU,
       1,
       0,
       0,
       0,
       {53, 57, 58, 56, 47, 49, 290},
       {51, 50, 55, 48, 52, 309}},
      {"two views", MODE_MAINMENU, 2, 0, 0, 0, {51, 50, 53}, {}},
      {"reversed", MODE_MAINMENU, 1, 0, 0, 1, {309}, {290}},
      {"stunts", MODE_MAINMENU, 1, 4, 0, 0, {52, 58}, {48, 55}},
      {"an arena reversed", MODE_MAINMENU, 1, 6, 6, 1, {296, 55, 48, 53, 56}, {57, 52}},
      {"the car selection", MODE_CARSEL, 1, 0, 0, 0, {290}, {53, 57, 56, 47, 49}},
  };
  for (const auto& c : cases)
  {
    g_gameMode = c.mode;
    g_numViews = static_cast<int8_t>(c.views);
    g_gameType = c.gameType;
    g_trackBackward = static_cast<uint8_t>(c.backward);
    standins::Calls().clear();
    g_modelIds[0] = 1234; // a race looks the parts up again: none are in these sets
    ASSERT_EQ(track_Load(c.track, 1, 0), 1) << c.what;
    for (int f : c.loaded)
      EXPECT_GE(res_Find(f), 0) << c.what << ": " << g_gameFileTable.name[f];
    for (int f : c.absent)
      EXPECT_LT(res_Find(f), 0) << c.what << ": " << g_gameFileTable.name[f];
    // 1234 is a mark no lookup leaves in place: a race resets the car models and looks the parts
    // up, which gives MODEL_ID_NONE, while the selection does neither and the mark survives.
    const bool selecting = c.mode == MODE_CARSEL;
    EXPECT_EQ(Called("carsel_ResetCarModels:0"), !selecting) << c.what;
    EXPECT_EQ(g_modelIds[0], selecting ? 1234 : MODEL_ID_NONE) << c.what;
    // Each case starts with nothing loaded; otherwise res_Find would still see the sets of the
    // case before and the absent lists would prove nothing.
    track_Unload(c.track);
    res_UnloadAll();
  }
  g_numViews = 1;
  g_gameType = 0;
  g_trackBackward = 0;
}

TEST_F(CarTrack, ARestartRebuildsOnTheKeptSetsWithoutALoadingScreen)
{
  // A loading screen is a start of the loading thread.
  g_gameMode = MODE_RACE_LOADING;
  // The count runs on over the whole process, so only its growth from here says anything.
  const uint32_t starts = loadEffectStartCount();
  ASSERT_EQ(game_RaceInit(1, 0), 1);
  EXPECT_EQ(loadEffectStartCount(), starts + 1);
  // The same slots after the restart, still loaded, are the evidence that the sets were kept.
  const int scene = g_trackLoad.scene.slot, worlds = g_trackLoad.worlds.slot;
  standins::Calls().clear();
  g_modelIds[0] = 1234;
  // The flag serves one call: game_RaceInit clears it, so the next race set-up is an ordinary one
  // unless the flag is set again.
  g_raceRestart = 1;
  ASSERT_EQ(game_RaceInit(1, 0), 1);
  EXPECT_EQ(g_raceRestart, 0);
  EXPECT_EQ(loadEffectStartCount(), starts + 1);
  EXPECT_EQ(g_trackLoad.scene.slot, scene);
  EXPECT_EQ(g_trackLoad.worlds.slot, worlds);
  EXPECT_TRUE(res_IsLoaded(scene));
  EXPECT_EQ(g_modelIds[0], MODEL_ID_NONE) << "the car models are looked up again";
  EXPECT_FALSE(Called("carsel_ResetCarModels:0")) << "the selection's models are kept";
  ASSERT_NE(g_areaTree, nullptr);
  EXPECT_GE(g_areaFirstInstance, 0) << "the areas are built again";
}

TEST_F(CarTrack, TheAttractDemoRaceKeepsTheSetsTheInputAndTheVibration)
{
  const struct
  {
    uint32_t mode;
    bool keeps;
  } cases[] = {{MODE_ATTRACT, true}, {MODE_RACE_LOADING, false}};
  for (const auto& c : cases)
  {
    // Set 44 is not one that the race set-up loads, so finding it afterwards means that the loaded
    // sets were left alone. The held button and the recorded rumble call tell the same about the
    // input and the vibration.
    const int other = res_Load(44, 0, 0, 0, nullptr);
    ASSERT_GE(other, 0);
    g_playerControls[0].held = BTN_CROSS;
    g_gameMode = c.mode;
    standins::Calls().clear();
    ASSERT_EQ(game_RaceInit(1, 0), 1) << std::hex << c.mode;
    EXPECT_EQ(res_Find(44) >= 0, c.keeps) << std::hex << c.mode;
    EXPECT_EQ(g_playerControls[0].held, c.keeps ? BTN_CROSS : 0u) << std::hex << c.mode;
    EXPECT_EQ(Called("rumble_Enable"), !c.keeps) << std::hex << c.mode;
    track_Unload(0);
    res_UnloadAll();
  }
  g_playerControls[0].held = 0;
}

TEST_F(CarTrack, SetsUnloadedBehindTheLoadersBackAreLoadedAgain)
{
  ASSERT_EQ(track_Load(0, 1, 0), 1);
  res_UnloadAll();
  // With the built mark still set, the second call would answer at once, as the first test shows,
  // and would never look at the slots. Clearing it makes the loader check whether they still hold
  // its files.
  g_trackLoad.built = 0;
  ASSERT_EQ(track_Load(0, 1, 0), 1);
  // A slot number alone could be stale or hold another set, so the file index behind it is
  // compared.
  EXPECT_EQ(res_GetFileIndex(g_trackLoad.scene.slot), TRACK_FIRST_SCENE);
  EXPECT_EQ(res_GetFileIndex(g_trackLoad.worlds.slot), TRACK_FIRST_WORLDS);
  EXPECT_TRUE(res_IsLoaded(g_trackLoad.worlds.slot));
  ASSERT_NE(g_areaTree, nullptr);
  EXPECT_STREQ(g_areaTree[0].name, "SCENERY0") << "the tree of the reloaded set";
}

TEST_F(CarTrack, ABadTreeIsToldOnceAndTheTrackNeverLoads)
{
  testing::internal::CaptureStdout();
  EXPECT_EQ(track_Load(1, 1, 0), 0);
  EXPECT_EQ(track_Load(1, 1, 0), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(track_Failed());
  // The track number is the zero-based index and the file name is one-based. The text is only the
  // start of the message, which is enough for find.
  const std::string line = ">>> track 1: track2worlds.lzs did not load: a node is reached twice";
  EXPECT_NE(out.find(line), std::string::npos) << out;
  // The first and the last match at one place mean that the line occurs exactly once over both
  // calls.
  EXPECT_EQ(out.find(line), out.rfind(line)) << "told once";
  EXPECT_EQ(g_areaTree, nullptr);
  // Unloading clears the failure mark, so the tests that follow can load their tracks.
  track_Unload(1);
  EXPECT_FALSE(track_Failed());
}

TEST_F(CarTrack, ARoadSetThatIsNoCollisionFileKeepsTheTrackFromLoading)
{
  testing::internal::CaptureStdout();
  EXPECT_EQ(track_Load(3, 1, 0), 0);
  EXPECT_EQ(track_Load(3, 1, 0), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string line = ">>> track 3: track4road.lzs did not load: the collision file";
  EXPECT_NE(out.find(line), std::string::npos) << out;
  EXPECT_EQ(out.find(line), out.rfind(line)) << "told once";
  // The bytes were refused before being mapped, so no header points into them; the unload then
  // drops the data pointer as well.
  EXPECT_EQ(g_collHeader, nullptr);
  track_Unload(3);
  EXPECT_FALSE(track_Failed());
  EXPECT_EQ(g_collisionData, nullptr);
}

TEST_F(CarTrack, APathSetThatDoesNotHoldTogetherKeepsTheTrackFromLoading)
{
  testing::internal::CaptureStdout();
  EXPECT_EQ(track_Load(4, 1, 0), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(">>> track 4: track5path.lzs did not load: route count outside 1-10"),
            std::string::npos)
      << out;
  track_Unload(4);
  EXPECT_FALSE(track_Failed());
}

TEST_F(CarTrack, AreaIndicesAndTreesFromTheFileAreChecked)
{
  // A links to its sibling B and its child C, and the other two are leaves. Each case spoils one
  // field of a fresh copy, so one fault at a time reaches the check.
  std::vector<Node> good = {At("A", 0, 0, 1, 2), At("B", 0, 0, -1), At("C", 0, 0, -1)};
  const struct
  {
    // The check counts visits to each node, so a child shared by A and B is refused with the same
    // words as a true cycle. A link of -2 is refused because only -1 means none. The long name has
    // 16 characters and leaves no room for its terminating zero.
    const char* what;
    void (*spoil)(std::vector<Node>&);
    const char* why;
  } cases[] = {
      {"good", [](std::vector<Node>&) {}, nullptr},
      {"child past the set", [](std::vector<Node>& n) { n[1].child = 1000; },
       "a node link points outside the tree"},
      {"negative sibling", [](std::vector<Node>& n) { n[1].next = -2; },
       "a node link points outside the tree"},
      {"cycle", [](std::vector<Node>& n) { n[2].child = 0; }, "a node is reached twice (a cycle)"},
      {"shared child", [](std::vector<Node>& n) { n[1].child = 2; },
       "a node is reached twice (a cycle)"},
      {"long name", [](std::vector<Node>& n) { n[2].name = "SIXTEEN_CHARS_XY"; },
       "a node name runs past 16 bytes"},
  };
  for (const auto& c : cases)
  {
    std::vector<Node> nodes = good;
    c.spoil(nodes);
    const carset::Bytes b = cartrack::BuildWorldsFrom({{"T", nodes}});
    // The check works on the file's bytes as built, with root still an offset, so it has to run
    // before the index is made addresses. The word 8 bytes into the index is the header's size,
    // which the check takes as a bound.
    uint32_t index, whdr, whdrBytes;
    std::memcpy(&index, b.data(), 4);
    std::memcpy(&whdr, b.data() + index + 4, 4);
    std::memcpy(&whdrBytes, b.data() + index + 8, 4);
    const char* why = area_CheckIndex(b.data(), uint32_t(b.size()), b.data() + whdr, whdrBytes);
    if (c.why)
      EXPECT_STREQ(why, c.why) << c.what;
    else
      EXPECT_EQ(why, nullptr) << c.what << ": " << why;
  }
}

TEST_F(CarTrack, ChildrenHangOnTheirOwnNodesInstance)
{
  ASSERT_EQ(track_Load(0, 1, 0), 1);
  // The load is wanted only for its models. Emptying the tables afterwards leaves the new tree's
  // instances alone in them, so they can be counted from first.
  inst_ResetTables();
  // Node 0's model is missing: its child goes to the root list, node 1's child under node 1.
  const LoadedTree tree({At("NO_SUCH_MODEL", 0, 0, 1, 2), At("SCENERY1", 0, 0, -1, 3),
                         At("SCENERY2", 0, 0, -1), At("SCENERY3", 0, 0, -1)});
  testing::internal::CaptureStdout();
  const int16_t first = area_Build("TRACK2", -1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, ">>> area: no model NO_SUCH_MODEL: the node gets no instance\n");
  ASSERT_GE(first, 0);
  // Three of the four nodes get instances, in node order: first is node 1, first + 1 is node 2 and
  // first + 2 is node 3. An instance number is therefore not a node number once a node is skipped.
  EXPECT_EQ(inst_FindParent(first), -1) << "node 1 is top level";
  EXPECT_EQ(inst_FindParent(static_cast<int16_t>(first + 1)), -1) << "node 2 gets node 0's parent";
  EXPECT_EQ(inst_FindParent(static_cast<int16_t>(first + 2)), first) << "node 3 under node 1";
}

TEST_F(CarTrack, TheCamerasAreaChoosesTheScenerysMask)
{
  ASSERT_EQ(track_Load(0, 1, 0), 1);
  // Bit 31 of an instance's flags hides it. Counting from g_areaFirstInstance gives node i's
  // instance because in this track every node has its model.
  const auto shown = [](int i)
  { return !(g_instances[g_areaFirstInstance + i].flags & 0x80000000u); };
  const Vec3 outside{0, 20, 0};
  area_UpdateVisibility(0, &outside, 0);
  for (int i = 0; i < 117; i++)
    ASSERT_TRUE(shown(i)) << "outside every area all are shown: " << i;
  // Area 40 (a node of the ring): its own scenery and its neighbours, not the far side.
  const Vec3 at = g_areaTree[40].transform.position;
  area_UpdateVisibility(0, &at, 0);
  EXPECT_TRUE(shown(40));
  // 46 and 47 pin the edge of area 40's mask on this side: the last node shown and the first one
  // hidden.
  EXPECT_TRUE(shown(46));
  EXPECT_FALSE(shown(47));
  EXPECT_FALSE(shown(100));
  area_UpdateVisibility(0, &at, 1);
  EXPECT_TRUE(shown(100)) << "show all";
  // Area 28 is a tunnel: nothing of the area scenery.
  const Vec3 tunnel = g_areaTree[28].transform.position;
  area_UpdateVisibility(0, &tunnel, 0);
  EXPECT_FALSE(shown(28));
  // The same outside position showed everything above, so this flag outranks the rule for a camera
  // in no area.
  g_hideAreaScenery = 1;
  area_UpdateVisibility(0, &outside, 0);
  for (int i = 0; i < 117; i++)
    ASSERT_FALSE(shown(i)) << "hidden whatever the mask: " << i;
}

// The box is relative to the position: an area at x 30 covers -70 to 130. With no child, the nodes
// form one flat chain through next.
AreaNode Area(float x, float maxY, int16_t next)
{
  AreaNode n{};
  n.transform.position = {x, 0.0f, 0.0f};
  n.next = next;
  n.child = -1;
  n.boxMin = {-100.0f, 0.0f, -100.0f};
  n.boxMax = {100.0f, maxY, 100.0f};
  return n;
}

// The measure is the level distance to the area's origin, plus the height once that passes 0.75 of
// the box's top. For the low boxes the limit is 7.5, so at height 1000 the second area costs 10 +
// 1000 = 1010. In the tall case the first area costs 10 + 100 = 110 and the second, whose limit is
// 1500, only 20, so the farther origin wins. A point below the floor or beside every box finds no
// area, -1.
TEST(CarArea, TheNearerOriginWinsAndHeightCountsAboveThreeQuartersOfTheBox)
{
  // Two overlapping areas 30 apart; the second's box is tall.
  const AreaNode low[] = {Area(0, 10, 1), Area(30, 10, -1)};
  const AreaNode tall[] = {Area(0, 10, 1), Area(30, 2000, -1)};
  const struct
  {
    const AreaNode* tree;
    Vec3 at;
    int best;
    float measure;
  } cases[] = {{low, {20, 5, 0}, 1, 10},      {low, {10, 5, 0}, 0, 10},
               {low, {15, 5, 0}, 0, 15},      // a tie keeps the earlier area
               {low, {20, 7, 0}, 1, 10},      // below 0.75 x max.y: no height
               {low, {20, 1000, 0}, 1, 1010}, // no height limit, the height paid
               {low, {20, -1, 0}, -1, 0},     {low, {500, 5, 0}, -1, 0},
               {tall, {10, 100, 0}, 1, 20}}; // the nearer origin pays 100 for its height
  for (const auto& c : cases)
  {
    float measure = 0.0f;
    int node = -1;
    const int best = area_FindBest(c.tree, &c.at, -1, &measure, &node, 0);
    EXPECT_EQ(best, c.best) << c.at.x << "," << c.at.y;
    // Without an area only the returned -1 is checked; the two outputs are given no meaning then.
    if (c.best >= 0)
    {
      EXPECT_FLOAT_EQ(measure, c.measure) << c.at.x << "," << c.at.y;
      EXPECT_EQ(node, c.best);
    }
  }
}

TEST(CarArea, ACarTakesTheLightOfTheAreaNearestEachWheelAndItsDistanceFromIt)
{
  // A lamp of entry 9 at x 0, a grey lamp of entry 30 at x 300 (bits past five are dropped),
  // and a covered area at x 600 whose roof reaches 20 ft past its box; boxes 200 across.
  AreaNode tree[] = {Area(0, 10, 1), Area(300, 10, 2), Area(600, 10, -1)};
  // light[0] is the lamp's entry, light[1] marks a covered area and light[2] is how far its roof
  // reaches past the box. Only five bits of the entry count: 30 | 0x20 is 62, which comes out as
  // 30.
  tree[0].light[0] = 9;
  tree[1].light[0] = 30 | 0x20;
  tree[2].light[0] = 1;
  tree[2].light[1] = 1;
  tree[2].light[2] = 20;
  // The tree lives on this test's stack, so the global has to be cleared before the test returns.
  g_areaTree = tree;
  const struct
  {
    float x, z;
    uint16_t light[4]; // wheels at x - 50 and x + 50
    float distance;
    uint8_t covered;
  } cases[] = {
      {0, 0, {9 << 11, 9 << 11, 9 << 11, 9 << 11}, 0, 0},
      {150, 0, {9 << 11, 9 << 11, 30 << 11, 30 << 11}, 50, 0}, // a tie keeps the earlier area
      {0, 160, {9 << 11, 9 << 11, 9 << 11, 9 << 11}, 60, 0},
      {200, 0, {9 << 11, 9 << 11, 30 << 11, 30 << 11}, 0, 0},
      {600, 0, {1 << 11, 1 << 11, 1 << 11, 1 << 11}, 0, 1},
      {600, 120, {1 << 11, 1 << 11, 1 << 11, 1 << 11}, 20, 1}, // under the roof's edge
      {600, 130, {1 << 11, 1 << 11, 1 << 11, 1 << 11}, 30, 0}, // beside the tunnel, not in it
  };
  for (const auto& c : cases)
  {
    // The wheels and the centre are measured separately, each to the nearest box edge. With the
    // centre at x 200 the distance is 0, as it touches the second box, yet the wheels at 150 lie
    // 50 from both boxes and keep the earlier lamp, 9. At z 120 the centre is 20 past the box and
    // still covered; at 130 it is 30 past and is not.
    const Vec3 centre = {c.x, 0, c.z};
    const Vec3 wheels[4] = {
        {c.x - 50, 0, c.z}, {c.x - 50, 0, c.z}, {c.x + 50, 0, c.z}, {c.x + 50, 0, c.z}};
    AreaLight light;
    area_LightAt(centre, wheels, &light);
    for (int w = 0; w < 4; w++)
      EXPECT_EQ(light.groundLight[w], c.light[w]) << c.x << "," << c.z << " wheel " << w;
    EXPECT_FLOAT_EQ(light.distance, c.distance) << c.x << "," << c.z;
    EXPECT_EQ(light.covered, c.covered) << c.x << "," << c.z;
  }
  g_areaTree = nullptr;
  const Vec3 still[4] = {};
  AreaLight none;
  // With no tree the result is still filled in, with zeros, so a caller need not test for a tree
  // first.
  area_LightAt({}, still, &none);
  EXPECT_EQ(none.groundLight[0], 0);
  EXPECT_EQ(none.distance, 0.0f);
}

TEST_F(CarTrack, NoTreeOrATrackWithoutAreaSceneryChangesNoInstance)
{
  ASSERT_EQ(track_Load(0, 1, 0), 1);
  const int16_t first = g_areaFirstInstance;
  const Vec3 tunnel = g_areaTree[28].transform.position; // its mask hides all
  // All start as shown, so any bit found set later was set by the calls in between.
  for (int i = 0; i < 117; i++)
    g_instances[first + i].flags &= ~0x80000000u;
  g_trackIndex = 7; // an arena: no instance under the masks
  area_UpdateVisibility(0, &tunnel, 0);
  g_trackIndex = 0;
  // Kept so that the tree can be put back for the last check.
  AreaNode* const tree = g_areaTree;
  g_areaTree = nullptr;
  area_UpdateVisibility(0, &tunnel, 0);
  g_areaTree = tree;
  for (int i = 0; i < 117; i++)
    ASSERT_FALSE(g_instances[first + i].flags & 0x80000000u) << i;
  // The same call with the tree and track 0 in place does hide the instance, which proves that the
  // two earlier calls were stopped by their conditions and not by a mask without effect.
  area_UpdateVisibility(0, &tunnel, 0);
  EXPECT_TRUE(g_instances[first + 28].flags & 0x80000000u) << "with the tree, the mask applies";
}

// At level 2, fogMin runs from 500 at x 1000 to -500 far out: x 1500 is halfway, giving 0, and at
// x 3000 t is held at 1. fogMax and farZ follow the level and not the place. At level 0 the spot
// changes nothing. No track is loaded: the track index of 0 from SetUp is enough.
TEST_F(CarTrack, TrackZerosFogSpotThinsTheFogTowardsItsCentre)
{
  const struct
  {
    int level;
    Vec3 at;
    int fogMin, fogMax, farZ;
  } cases[] = {{2, {1500, 0, 1800}, 0, 1600, 1500}, // t = 0.5: 500 + 0.5 x (-500 - 500)
               {2, {1000, 0, 1800}, 500, 1600, 1500},
               {2, {3000, 0, 1800}, -500, 1600, 1500},
               {0, {1500, 0, 1800}, 0, 0, 4000},
               {3, {1000, 0, 1800}, 500, 2000, 600}};
  for (const auto& c : cases)
  {
    g_fogLevel = static_cast<int8_t>(c.level);
    area_UpdateFog(0, &c.at);
    EXPECT_EQ(g_viewports[0].fogMin, c.fogMin) << c.level << " " << c.at.x;
    EXPECT_EQ(g_viewports[0].fogMax, c.fogMax) << c.level << " " << c.at.x;
    EXPECT_EQ(g_viewports[0].farZ, float(c.farZ)) << c.level << " " << c.at.x;
  }
}
} // namespace
