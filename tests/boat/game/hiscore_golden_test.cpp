// hiscore_golden_test.cpp -- the high-score table on the text screen (no scene) after an entry,
// drawn headless through the render back end with the demo image's fonts 0 and 1, against
// golden pictures: the new row shown, then hidden in its blink; then the floating scene over
// the data image's generated high-score content: the alphabet with the cursor's letter lit, the
// table seen from above with the new row, and a fish school under the entry's spot light. Over
// the same content: the scene's two lights, its fish, the table boats' physics, the selected
// letter's jump and the unload of a race's track data at an enter after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "boat/engine/coll.h"
#include "boat/engine/file.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/glide.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/track.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"
#include "boat/engine/padio.h"
#include "boat/engine/r2.h"
#include "boat/engine/rbody.h"
#include "boat/engine/text.h"
#include "boat/game/controls.h"
#include "boat/game/gameloop.h"
#include "boat/game/hiscore.h"
#include "boat/game/hiscore_names.h"
#include "boat/game/menu.h"
#include "tests/support/boat/standins_audio.h"
#include "boat/engine/worldlight.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/fish.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physdata.h"
#include "boat/sim/startup.h"
#include "boat/sim/water.h"
#include "console/base/settings.h"
#include "port/ps2LinearLoad.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/boat/game/menu_driver_fake.h"
#include "tests/support/boat/zelvo_fonts.h"
#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mktps/picture_writer.h"
#include "tools/mkzelvodata/hiscore_content.h"
#include "tools/mkzelvodata/select_content.h"

namespace
{
namespace fs = std::filesystem;

void Update(uint32_t pressed)
{
  controls_Latched[0].pressed = pressed;
  hiscore_Update();
  controls_Latched[0].pressed = 0;
}

void MoveTo(int cursor)
{
  for (int i = 0; i < 50 && hiscore_State.cursor < cursor; ++i)
    Update(CONTROLS_RIGHT);
  for (int i = 0; i < 50 && hiscore_State.cursor > cursor; ++i)
    Update(CONTROLS_LEFT);
  ASSERT_EQ(hiscore_State.cursor, cursor);
}

std::string Picture(const std::string& name, uint32_t frame)
{
  gameloop_FrameCounter = frame;
  gameloop_DrawCounter += 2; // a frame later than the scene's load (and its bake)
  vu1_LoadMicrocode();       // the scene's meshes go through the mesh microprogram
  // Only what the drawing flushes itself, as in the game: nothing flushes the meshes after it.
  hiscore_Draw(1.0f);
  text_Flush();
  grBufferSwap(1);
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> pixels = backtest::Frame(&w, &h);
  return backtest::MatchGolden(name, w, h, pixels);
}

void Reset()
{
  standin_audio::Reset();
  menu_driver_fake::Reset();
  padio_Reset();
  gameloop_PauseFlags[0] = gameloop_PauseFlags[1] = 0;
  padio_Pads[0].connected = 1;
  padio_Pads[0].steering = 0.5f;
  menu_Init();
  hiscore_Init();
  letter_ResetAll();
}

// Ten rows of 100 s, 110 s, ... 190 s with their boats and "OLD" on a track.
void OldRows(int track)
{
  for (int i = 0; i < HISCORE_ENTRIES; ++i)
  {
    HiscoreEntry& e = hiscore_Tables[track][i];
    e = HiscoreEntry{};
    e.initials[0] = static_cast<char>(i);
    std::memcpy(e.initials + 1, "OLD", 3);
    e.time = 100.0f + 10.0f * static_cast<float>(i);
  }
}

void EnterLetters(const char* initials)
{
  for (const char* c = initials; *c; ++c)
  {
    MoveTo(static_cast<int>(std::strchr(HISCORE_ALPHABET, *c) - HISCORE_ALPHABET));
    Update(0x2);
  }
}

void Enter(const char* initials)
{
  EnterLetters(initials);
  MoveTo(HISCORE_CURSOR_END);
  Update(0x2);
}

TEST(HiscorePicture, TheTableBlinksTheNewRow)
{
  meshtest::Start();
  const fs::path root = console::GetSetting("CONSOLE_HOST_ROOT");
  fs::copy(BOAT_DATA_FOLDER, root,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  file_Init();
  r2_Init();
  ASSERT_EQ(r2_Open("zq.r2"), 1);
  text_Init();
  ASSERT_EQ(text_LoadFont(0), 1);
  ASSERT_EQ(text_LoadFont(1), 1);

  Reset();
  constexpr int TRACK = 3;
  OldRows(TRACK);
  // 105 s in boat 2 ranks second; "OK" entered, then the end sign.
  hiscore_Enter(1, TRACK, 2, 105.0f);
  ASSERT_EQ(hiscore_State.sceneLoaded, 0);
  ASSERT_EQ(hiscore_State.place, 1);
  Enter("OK");
  ASSERT_EQ(hiscore_State.state, HISCORE_ENTRY_FINISHED);

  testing::internal::CaptureStdout();
  EXPECT_EQ(Picture("hiscore_table_new_row_on", 40), "");  // 40 % 20 < 12: shown
  EXPECT_EQ(Picture("hiscore_table_new_row_off", 55), ""); // 15: hidden
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said.find("Unhandled"), std::string::npos) << said;
}
} // namespace

namespace
{
using zelvofonts::Fonts;

// The high-score content and the craft as the world file "zq.r2", every texture's picture
// beside it (the scene's own drawn through their alpha), and the engine started over it.
void OpenSceneWorld()
{
  meshtest::Start();
  const std::vector<r2build::Entry> craft = boatassets::Entries();
  const std::vector<r2build::Entry> scene = zelvohiscore::Entries(Fonts(), craft);
  std::vector<r2build::Entry> entries = scene;
  entries.insert(entries.end(), craft.begin(), craft.end());
  // The sprites the selection screens carry for both (digits, legend).
  for (const r2build::Entry& e : zelvoselect::Entries(Fonts()))
    if (e.name.rfind("GWWTIME__H", 0) == 0 || e.name.rfind("TWXTIME__H", 0) == 0 ||
        e.name.find("SELE__H1") != std::string::npos ||
        e.name.find("ACCE__H1") != std::string::npos ||
        e.name.find("WHEEICH1") != std::string::npos ||
        e.name.find("THOTICH0") != std::string::npos ||
        e.name.find("ARRO__H1") != std::string::npos)
      entries.push_back(e);
  std::string error;
  ASSERT_TRUE(meshtest::WriteWorld("zq.r2", entries, &error)) << error;
  const std::string root = console::GetSetting("CONSOLE_HOST_ROOT");
  for (const auto& [file, bytes] : r2build::TpsFiles(entries, &error))
    pictools::WriteFile(root + "/ps2data/textures/" + file, bytes);
  for (const auto& [file, bytes] : zelvoselect::TextureTps(entries, &error))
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
  ASSERT_EQ(r2_Open("zq.r2"), 1);
}

TEST(HiscorePicture, TheSceneFloatsTheAlphabetThenTheTableWithTheNewRow)
{
  ASSERT_NO_FATAL_FAILURE(OpenSceneWorld());
  Reset();
  constexpr int TRACK = 3;
  OldRows(TRACK);

  track_SetDefaultProjection(); // the game's, as the state manager leaves it
  testing::internal::CaptureStdout();
  hiscore_Enter(1, TRACK, 2, 105.0f);
  tex_ResolvePending();
  const std::string loading = testing::internal::GetCapturedStdout();
  ASSERT_EQ(hiscore_State.sceneLoaded, 1) << loading;
  testing::internal::CaptureStdout();
  EXPECT_EQ(letter_Pool.used, HISCORE_ALPHABET_SIZE);
  EnterLetters("OK");
  for (int i = 0; i < 20; ++i)
    Update(0);
  // The alphabet round the cursor's letter ('K', lit), the two initials upright in their slots
  // and the slot cursor on the third.
  EXPECT_EQ(Picture("hiscore_scene_entry", 200), "");
  MoveTo(HISCORE_CURSOR_END);
  Update(0x2);
  ASSERT_EQ(hiscore_State.state, HISCORE_ENTRY_FINISHED);
  // The alphabet and the ten rows: 9 letters and the non-blank initials each, the tenth one more.
  EXPECT_EQ(letter_Pool.used, HISCORE_ALPHABET_SIZE + 8 * (9 + 3) + (9 + 2) + (10 + 3));
  for (int i = 0; i < 400 && !hiscore_IsTableShown(); ++i)
  {
    ++gameloop_FrameCounter;
    Update(0);
  }
  EXPECT_TRUE(hiscore_IsTableShown());
  // The upper half from above: the new second row lit (frame & 8 == 0).
  EXPECT_EQ(Picture("hiscore_scene_table", 512), "");
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said.find("Unhandled"), std::string::npos) << said;
  // The rows' placement holds the load stream and gives it back, but keeps a caller's hold.
  EXPECT_EQ(s_ll.suspended, 0);
  s_ll.suspended = 1;
  letter_RemoveAll();
  letter_PlaceTable(1);
  EXPECT_EQ(s_ll.suspended, 1);
  s_ll.suspended = 0;
  EXPECT_EQ(letter_BoatCount, HISCORE_ENTRIES);
  hiscore_UnloadScene();
  EXPECT_EQ(letter_Pool.used, 0);
  EXPECT_EQ(letter_BoatCount, 0);
}
} // namespace

namespace
{
// The scene after a race on track 3 with ten old rows, 105 s in boat 2 (the second place).
class HiscoreScene : public testing::Test
{
protected:
  static constexpr int TRACK = 3;

  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(OpenSceneWorld());
    Reset();
    OldRows(TRACK);
    gameloop_FrameCounter = 1;
  }

  void TearDown() override { hiscore_UnloadScene(); }

  void EnterAfterRace(int afterRace = 1)
  {
    testing::internal::CaptureStdout();
    hiscore_Enter(afterRace, TRACK, 2, 105.0f);
    tex_ResolvePending();
    said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(hiscore_State.sceneLoaded, 1) << said;
  }

  void FinishEntry()
  {
    testing::internal::CaptureStdout();
    Enter("AB");
    said += testing::internal::GetCapturedStdout();
    ASSERT_EQ(hiscore_State.state, HISCORE_ENTRY_FINISHED) << said;
  }

  std::string said;
};

std::vector<WorldOb*> FishSchools()
{
  std::vector<WorldOb*> out;
  for (auto* ob = static_cast<WorldOb*>(list_First(&worldob_Active)); ob;
       ob = static_cast<WorldOb*>(list_Next(&worldob_Active, ob)))
    if (ob->update.get() == &fish_UpdateSchool)
      out.push_back(ob);
  return out;
}

void ExpectNear3(const float* got, float x, float y, float z, const char* what)
{
  EXPECT_NEAR(got[0], x, 1e-4f) << what;
  EXPECT_NEAR(got[1], y, 1e-4f) << what;
  EXPECT_NEAR(got[2], z, 1e-4f) << what;
}

TEST_F(HiscoreScene, TheWorldLightCoversTheLakeAndTheSpotFollowsTheCameraUntilTheUnload)
{
  ASSERT_NO_FATAL_FAILURE(EnterAfterRace());
  // The world light: directional from the sun's side, filed in every sector of the lake.
  WorldLight* world = hiscore_Lights.world;
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->light.type, LIGHT_DIRECTIONAL);
  EXPECT_TRUE(world->light.flags & LIGHT_ENABLED);
  const float* d = HISCORE_WORLD_LIGHT_DIRECTION;
  ExpectNear3(world->light.direction, d[0], d[1], d[2], "world direction");
  EXPECT_FLOAT_EQ(world->light.intensity, HISCORE_WORLD_LIGHT_INTENSITY);
  ExpectNear3(world->light.color, 1.0f, 1.0f, 1.0f, "world colour");
  ASSERT_GT(sector_Count, 0u);
  EXPECT_EQ(world->tws.links.count, sector_Count);

  // The spot: at the camera over the cursor's letter, shining 60 degrees down along +z (its
  // direction points back towards the light).
  WorldLight* spot = hiscore_Lights.spot;
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->light.type, LIGHT_SPOT);
  EXPECT_TRUE(spot->light.flags & LIGHT_ENABLED);
  EXPECT_FLOAT_EQ(spot->light.range, HISCORE_SPOT_RANGE);
  EXPECT_FLOAT_EQ(spot->light.falloff, HISCORE_SPOT_FALLOFF);
  EXPECT_FLOAT_EQ(spot->light.intensity, HISCORE_SPOT_INTENSITY);
  // Colours are kept blue first.
  const float* c = HISCORE_SPOT_COLOUR;
  ExpectNear3(spot->light.color, c[2], c[1], c[0], "spot colour");
  const float cursorX = -755.0f + 40.0f * HISCORE_CURSOR_START;
  ExpectNear3(spot->light.position, cursorX, 60.0f, -50.0f, "spot at the camera");
  ExpectNear3(spot->light.direction, 0.0f, std::sin(60.0f * 3.14159265f / 180.0f),
              -std::cos(60.0f * 3.14159265f / 180.0f), "spot direction");
  EXPECT_GT(spot->tws.links.count, 0u);

  // The camera runs after the cursor; the spot stays on it.
  MoveTo(HISCORE_CURSOR_START + 5);
  for (int i = 0; i < 30; ++i)
    Update(0);
  EXPECT_NEAR(hiscore_State.camera[0], cursorX + 200.0f, 0.5f);
  ExpectNear3(spot->light.position, hiscore_State.camera[0], hiscore_State.camera[1],
              hiscore_State.camera[2], "spot after a move");

  // Through the move to the table (state 2) it stays with the camera, straight down at the end.
  ASSERT_NO_FATAL_FAILURE(FinishEntry());
  for (int i = 0; i < 400 && !hiscore_IsTableShown(); ++i)
    Update(0);
  ASSERT_TRUE(hiscore_IsTableShown());
  ASSERT_EQ(hiscore_Lights.spot, spot);
  ExpectNear3(spot->light.position, 845.0f, 180.0f, 675.0f, "spot over the table");
  ExpectNear3(spot->light.direction, 0.0f, 1.0f, 0.0f, "spot straight down");

  // The unload gives the spot back to the pool; the world light stays with the lake.
  hiscore_UnloadScene();
  EXPECT_EQ(hiscore_Lights.spot, nullptr);
  EXPECT_EQ(spot->tws.links.count, 0u);
  bool pooled = false;
  for (uint32_t i = 0; i < WORLDLIGHT_POOL && !pooled; ++i)
    pooled = worldlight_Alloc() == spot;
  EXPECT_TRUE(pooled);
  EXPECT_EQ(hiscore_Lights.world, world);
}

TEST_F(HiscoreScene, BrowsingHasNoSpotLight)
{
  ASSERT_NO_FATAL_FAILURE(EnterAfterRace(0));
  EXPECT_EQ(hiscore_State.state, HISCORE_TABLE);
  EXPECT_NE(hiscore_Lights.world, nullptr);
  EXPECT_EQ(hiscore_Lights.spot, nullptr);
}

TEST_F(HiscoreScene, TheSceneHasItsTwoFishSchoolsSwimming)
{
  ASSERT_NO_FATAL_FAILURE(EnterAfterRace());
  const std::vector<WorldOb*> fish = FishSchools();
  ASSERT_EQ(fish.size(), 2u) << said;
  const float start[2][2] = {{-400.0f, 100.0f}, {450.0f, 0.0f}};
  for (size_t i = 0; i < fish.size(); ++i)
  {
    EXPECT_FLOAT_EQ(fish[i]->orient.pos[0], start[i][0]);
    EXPECT_FLOAT_EQ(fish[i]->orient.pos[2], start[i][1]);
  }
  for (int i = 0; i < 10; ++i)
    Update(0);
  for (size_t i = 0; i < fish.size(); ++i)
    EXPECT_GT(
        std::hypot(fish[i]->orient.pos[0] - start[i][0], fish[i]->orient.pos[2] - start[i][1]),
        10.0f)
        << i;
  // Seen from low over the silver school, the entry's spot light on it, through the water: the
  // cursor on the letter above the school, the camera brought down and back over it.
  const float* at = fish[0]->orient.pos;
  hiscore_State.cursor = static_cast<int>(std::lround((at[0] + 755.0f) / 40.0f));
  hiscore_State.camera[0] = -755.0f + 40.0f * static_cast<float>(hiscore_State.cursor);
  hiscore_State.camera[1] = 12.0f;
  hiscore_State.camera[2] = at[2] - 25.0f / std::tan(60.0f * 3.14159265f / 180.0f);
  Update(0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Picture("hiscore_scene_fish", 300), "");
  said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said.find("Unhandled"), std::string::npos) << said;
  // Browsing another track rebuilds the rows, not the fish.
  ASSERT_NO_FATAL_FAILURE(FinishEntry());
  hiscore_ShowTrack(4);
  EXPECT_EQ(FishSchools().size(), 2u);
}

TEST_F(HiscoreScene, TheTableBoatsFloatUnderTheirPhysicsAndLeaveItAtTheUnload)
{
  ASSERT_NO_FATAL_FAILURE(EnterAfterRace());
  EXPECT_EQ(phys_State.list.count, 0u); // none during the entry
  ASSERT_NO_FATAL_FAILURE(FinishEntry());
  ASSERT_EQ(letter_BoatCount, HISCORE_ENTRIES);
  ASSERT_EQ(phys_State.list.count, static_cast<uint32_t>(HISCORE_ENTRIES)) << said;
  float placed[HISCORE_ENTRIES][3];
  for (int i = 0; i < HISCORE_ENTRIES; ++i)
  {
    const PhysBoat& p = letter_BoatPhysics[i];
    EXPECT_EQ(p.useKind, 2) << i;
    EXPECT_EQ(p.controlFlags & 0x21fu, 0x21fu) << i;
    EXPECT_EQ(p.throttle, 0.0f);
    EXPECT_EQ(p.worldOb.get(), &letter_Boats[i]);
    EXPECT_EQ(letter_Boats[i].body.get(), &letter_BoatBodies[i]);
    EXPECT_EQ(letter_Boats[i].flags & 0xc00u, 0xc00u);
    std::memcpy(placed[i], letter_Boats[i].orient.pos, sizeof(placed[i]));
    EXPECT_FLOAT_EQ(placed[i][0], 830.0f);
    EXPECT_FLOAT_EQ(placed[i][2], letter_RowZ(i, 0));
  }
  for (int f = 0; f < 60; ++f)
    Update(0);
  // Held across the water, riding it up and down.
  for (int i = 0; i < HISCORE_ENTRIES; ++i)
  {
    const float* pos = letter_Boats[i].orient.pos;
    EXPECT_NEAR(pos[0], placed[i][0], 0.01f) << i;
    EXPECT_NEAR(pos[2], placed[i][2], 0.01f) << i;
    EXPECT_GT(std::fabs(pos[1] - placed[i][1]), 0.01f) << i;
    EXPECT_LT(std::fabs(pos[1] - placed[i][1]), 20.0f) << i;
  }
  // Browsing puts the next track's boats on the list in their place, with the memory of the
  // first ones' test points given back.
  void* before = level_GetMark();
  hiscore_ShowTrack(4);
  EXPECT_EQ(phys_State.list.count, static_cast<uint32_t>(HISCORE_ENTRIES));
  EXPECT_EQ(level_GetMark(), before);
  hiscore_UnloadScene();
  EXPECT_EQ(phys_State.list.count, 0u);
  EXPECT_EQ(letter_BoatCount, 0);
}

TEST_F(HiscoreScene, AnEnterAfterARaceUnloadsTheRacesTrackData)
{
  // A "race" left a hull and some level memory above the marks its end saved.
  track_SaveMarks();
  const std::string hull = std::string(HISCORE_BOAT_MODELS[0]).substr(0, 7) + "HUP0";
  ASSERT_NE(obsys_Load(hull.c_str()), nullptr);
  auto* raceLevel = static_cast<uint8_t*>(level_Alloc(64 * 1024));
  ASSERT_NE(raceLevel, nullptr);
  // Browsing from the front end leaves them (its caller unloads): the scene loads above them.
  ASSERT_NO_FATAL_FAILURE(EnterAfterRace(0));
  EXPECT_NE(obsys_FindLoaded(hull.c_str()), nullptr);
  ASSERT_FALSE(FishSchools().empty());
  const auto* browsed = reinterpret_cast<uint8_t*>(FishSchools()[0]);
  hiscore_UnloadScene();
  // After a race they go first (with the browsed scene above them), and the scene loads into
  // the memory they held: the same load, the race's 64 KiB higher up.
  ASSERT_NO_FATAL_FAILURE(EnterAfterRace(1));
  EXPECT_EQ(obsys_FindLoaded(hull.c_str()), nullptr);
  ASSERT_FALSE(FishSchools().empty());
  EXPECT_EQ(reinterpret_cast<uint8_t*>(FishSchools()[0]) - browsed, 64 * 1024);
  EXPECT_EQ(hiscore_State.state, HISCORE_ENTRY);
}
TEST_F(HiscoreScene, TheSelectedLetterJumps)
{
  ASSERT_NO_FATAL_FAILURE(EnterAfterRace());
  for (int i = 0; i < 30; ++i)
    Update(0);
  // Two letters entered, then a third: that one jumps, not the end sign the cursor moves to.
  EnterLetters("AB");
  const int c = static_cast<int>(std::strchr(HISCORE_ALPHABET, 'C') - HISCORE_ALPHABET);
  MoveTo(c);
  for (int i = 0; i < 30; ++i)
    Update(0);
  float rest[HISCORE_ALPHABET_SIZE];
  for (int i = 0; i < HISCORE_ALPHABET_SIZE; ++i)
    rest[i] = letter_Get(i)->orient.pos[1];
  Update(0x2);
  ASSERT_EQ(hiscore_State.cursor, HISCORE_CURSOR_END);
  float highest[HISCORE_ALPHABET_SIZE] = {};
  for (int f = 0; f < 10; ++f)
  {
    Update(0);
    for (int i = 0; i < HISCORE_ALPHABET_SIZE; ++i)
      highest[i] = std::max(highest[i], letter_Get(i)->orient.pos[1] - rest[i]);
  }
  EXPECT_GT(highest[c], 3.0f);
  EXPECT_LT(highest[HISCORE_CURSOR_END], 0.5f);
  EXPECT_LT(highest[c + 1], 0.5f);
}
} // namespace
