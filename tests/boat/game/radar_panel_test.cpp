// radar_panel_test.cpp -- the loaded radar: every track's map, mask, static and sprites from the
// data image's generated radar content, the window composed into the radar textures (cut at the
// map's edges, empty tiles black, rows as the panel shows them), the blips' colours, what a
// missing piece leaves, and the panel drawn through the render back end against golden pictures.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/glide.h"
#include "boat/engine/obsys.h"
#include "boat/engine/r2.h"
#include "boat/engine/rand.h"
#include "boat/engine/tmu.h"
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/game/hud.h"
#include "boat/game/radar.h"
#include "boat/sim/game.h"
#include "boat/sim/physboat.h"
#include "boat/sim/racer.h"
#include "console/base/settings.h"
#include "port/texture.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/boat/support/game_standin.h"
#include "tools/mkhudart/hud_art.h"
#include "tools/mkzelvodata/race_content.h"
#include "tools/mkzelvodata/radar_content.h"
#include "tools/mktps/picture_writer.h"

void lamp_On(uint32_t mask);
void lamp_Off(uint32_t mask);
void pause_Allow(int flag);
void lamp_On(uint32_t) {}
void lamp_Off(uint32_t) {}
void pause_Allow(int) {}

namespace
{
WorldOb s_obs[4];
PhysBoat s_craft;

// The generated radar content (with the HUD's art when asked; less the names left out) as the
// world file, each texture's ".tps" beside it.
void World(const std::vector<std::string>& leaveOut = {}, bool hud = false)
{
  meshtest::Start();
  boat_game::Reset();
  static const std::vector<r2build::Entry> radar = zelvoradar::Entries();
  std::vector<r2build::Entry> all = radar;
  const std::vector<r2build::Entry> art =
      hud ? hudart::HudEntries(leaveOut) : std::vector<r2build::Entry>{};
  all.insert(all.end(), art.begin(), art.end());
  std::vector<r2build::Entry> entries;
  for (const r2build::Entry& e : all)
  {
    bool keep = true;
    for (const std::string& name : leaveOut)
      keep = keep && e.name != name;
    if (keep)
      entries.push_back(std::move(e));
  }
  std::string error;
  ASSERT_TRUE(meshtest::WriteWorld("radartest.r2", entries, &error)) << error;
  const std::string root = console::GetSetting("CONSOLE_HOST_ROOT");
  for (const auto& [file, bytes] : zelvoradar::Tps(&error))
    pictools::WriteFile(root + "/ps2data/textures/" + file, bytes);
  if (hud)
    for (const auto& [file, bytes] : hudart::Tps(art, &error))
      pictools::WriteFile(root + "/ps2data/textures/" + file, bytes);
  ASSERT_EQ(error, "");
  file_Init();
  r2_Init();
  ASSERT_EQ(r2_Open("radartest.r2"), 1);
  obsys_Init();
  racer_InitAll();
  race_State = RaceState{};
  list_Init(&phys_State.list, offsetof(PhysBoat, link));
}

// The radar of a track loaded, with this machine's player in slot 0 at world (x, z).
bool Load(int track, float x = 0.0f, float z = 0.0f, int32_t heading = 0)
{
  track_Current = track;
  hud_LoadRadar();
  tex_ResolvePending();
  worldob_Init(&s_obs[0]);
  racer_Table[0].flags = RACER_FLAG_HUMAN | RACER_FLAG_LOCAL;
  racer_Table[0].worldOb = &s_obs[0];
  racer_Table[0].physBoat.yaw = heading;
  s_obs[0].racer = &racer_Table[0];
  s_obs[0].orient.pos[0] = x;
  s_obs[0].orient.pos[2] = z;
  racerList[0] = &racer_Table[0];
  racerCount = 1;
  return radar_On == 1;
}

// Another boat in slot i at world (x, z).
void Boat(uint32_t i, uint32_t flags, float x, float z, int32_t heading, uint32_t control = 0)
{
  worldob_Init(&s_obs[i]);
  racer_Table[i].flags = flags;
  racer_Table[i].worldOb = &s_obs[i];
  racer_Table[i].physBoat.yaw = heading;
  racer_Table[i].physBoat.controlFlags = control;
  s_obs[i].racer = &racer_Table[i];
  s_obs[i].orient.pos[0] = x;
  s_obs[i].orient.pos[2] = z;
  racerList[racerCount++] = &racer_Table[i];
}

const uint8_t* Texels(int buffer)
{
  return texGetEntry(radar_State.composition[buffer])->image + TEX_EMPTY_PIXELS_OFFSET;
}

// A map of tw x th tiles (empty ones listed) whose pixel at map (x, y) has palette index
// (x + 3 y) % 250 + 1, the palette entry i being (i, 255 - i, 7).
std::vector<int32_t> Map(int32_t tw, int32_t th, const std::vector<int>& empty = {})
{
  const int32_t n = tw * th;
  std::vector<int32_t> words(3 + 256 + static_cast<size_t>(n) * 257, 0);
  words[0] = n, words[1] = tw, words[2] = th;
  auto* palette = reinterpret_cast<uint8_t*>(&words[3]);
  for (int i = 0; i < 256; ++i)
    palette[4 * i] = static_cast<uint8_t>(i), palette[4 * i + 1] = static_cast<uint8_t>(255 - i),
                palette[4 * i + 2] = 7;
  auto* pixels = reinterpret_cast<uint8_t*>(&words[259 + static_cast<size_t>(n)]);
  for (int32_t k = 0; k < n; ++k)
  {
    bool gone = false;
    for (int e : empty)
      gone = gone || e == k;
    words[259 + static_cast<size_t>(k)] = gone ? -1 : k * 1024;
    const int tx = k % tw, ty = th - 1 - k / tw; // tile column, tile row from the top
    for (int r = 0; r < 32; ++r)                 // the tile's bottom row first
      for (int c = 0; c < 32; ++c)
      {
        const int x = tx * 32 + c, y = ty * 32 + 31 - r;
        pixels[k * 1024 + r * 32 + c] = static_cast<uint8_t>((x + 3 * y) % 250 + 1);
      }
  }
  return words;
}
} // namespace

TEST(BoatRadarLoad, EveryTrackMapLoadsFromTheGeneratedContent)
{
  World();
  for (int t = 0; t < TRACK_COUNT; ++t)
  {
    EXPECT_EQ(zelvoradar::LETTERS[t], track_Table[t].waterLetters[0]) << t;
    EXPECT_EQ(zelvoradar::ORIGINS[t][0], radar_Origins[t][0]) << t;
    EXPECT_EQ(zelvoradar::ORIGINS[t][1], radar_Origins[t][1]) << t;
    const ObjectMark mark = obsys_GetMark();
    testing::internal::CaptureStdout();
    // This machine's boat on the course's first line.
    const boattrack::Course course =
        zelvodata::RaceCourse(zelvodata::RaceTracks()[static_cast<size_t>(t)]);
    ASSERT_TRUE(Load(t, course.lines[0].x, course.lines[0].z)) << t;
    const std::string out = testing::internal::GetCapturedStdout();
    char name[12];
    radar_MapName(t, name);
    EXPECT_NE(out.find(std::string("Loaded radar map '") + name + "' of size: "), std::string::npos)
        << out;
    const RadarMap& m = radar_State.map;
    EXPECT_GT(m.width, radar_Origins[t][0]) << t;
    EXPECT_GT(m.height, radar_Origins[t][1]) << t;
    EXPECT_EQ(radar_State.composition[0] != radar_State.composition[1], true);
    // The mask's alpha is in both composition textures: opaque (127) in the middle, clear in
    // the corners.
    for (int b = 0; b < 2; ++b)
    {
      EXPECT_EQ(Texels(b)[4 * (64 * 128 + 64) + 3], 127) << t;
      EXPECT_EQ(Texels(b)[3], 0) << t;
    }
    // The start line lies on water in the track's map frame, where the map holds it: the
    // origins of the game and the content agree (track 9's origin frame holds its course only
    // because the content moves that course into it).
    hud_UpdateRadar(0, 0);
    const uint8_t* centre = Texels(0) + 4 * (64 * 128 + 64);
    EXPECT_GT(centre[2], centre[0]) << "water is blue, track " << t;
    EXPECT_EQ(radar_State.texture->portIndex, radar_State.composition[0]);
    hud_UpdateRadar(0, 0);
    EXPECT_EQ(radar_State.texture->portIndex, radar_State.composition[1])
        << "the buffers alternate";
    obsys_Release(mark);
  }
}

TEST(BoatRadarLoad, AnyMissingPieceLeavesTheRadarOff)
{
  for (const char* missing :
       {"RGWRADA_A90", "THWHUD_MP60", "THWHUD_SA50", "GHWRADAPLH0", "GHWRADAFRH0"})
  {
    World({missing});
    radar_Static = RadarStatic{};
    radar_Static.level = 0.25f;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Load(0)) << missing;
    testing::internal::GetCapturedStdout();
    // No texture slot is left claimed by a half-made radar.
    EXPECT_EQ(radar_State.composition[0], RADAR_NO_TEXTURE) << missing;
    hud_UpdateRadar(0, 0);
    const float tint[5] = {1, 1, 1, 1, 0};
    hud_DrawRadarPanel(tint);
    hud_OnRadarBurst(&s_obs[0], 0, 1);
    EXPECT_EQ(radar_Static.mode, 0) << missing;
  }
  // A map object that does not fit its size is refused like a missing one.
  World();
  r2build::Entry bad = zelvoradar::MapEntry(0);
  bad.data[0] = 0xFF, bad.data[1] = 0xFF, bad.data[2] = 0x0F; // the tile count past the object
  std::vector<r2build::Entry> entries = zelvoradar::Entries();
  entries[0] = bad; // track 0's map comes first
  std::string error;
  ASSERT_TRUE(meshtest::WriteWorld("radarbad.r2", entries, &error)) << error;
  ASSERT_EQ(r2_Open("radarbad.r2"), 1);
  obsys_Init();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(Load(0));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("does not fit its size"),
            std::string::npos);
}

TEST(BoatRadarLoad, TheHudLoadsUpdatesAndDropsTheRadar)
{
  // Loaded with the HUD, it composes a frame each HUD update.
  World({}, true);
  track_Current = 3;
  game_Adjustments[2] = 0;
  hud_Init();
  testing::internal::CaptureStdout();
  hud_Load();
  const std::string loaded = testing::internal::GetCapturedStdout();
  tex_ResolvePending();
  ASSERT_EQ(hud_State.hudOn, 1) << loaded;
  ASSERT_EQ(radar_On, 1);
  ASSERT_TRUE(Load(3)) << "placing the player";
  hud_Reset();
  const int32_t before = radar_State.texture->portIndex;
  hud_Update(0, 0, 1.0f);
  EXPECT_NE(radar_State.texture->portIndex, before);
  EXPECT_EQ(radar_State.panel[0], RADAR_PANEL_X);
  hud_Update(2.03f, -1.0f, 1.0f);
  EXPECT_EQ(radar_State.panel[0], 195.0f) << "193 + 2.03 snapped to 1/16";
  EXPECT_EQ(radar_State.panel[1], 134.0f);
  // A HUD load failing after the radar (the lighter backdrop asked for and missing) releases
  // the radar's heap with its own: the radar is off, not drawing from freed memory.
  World({"THWHUD_BL21"}, true);
  game_Adjustments[2] = 1;
  hud_Init();
  testing::internal::CaptureStdout();
  hud_Load();
  const std::string out = testing::internal::GetCapturedStdout();
  game_Adjustments[2] = 0;
  EXPECT_NE(out.find("Loaded radar map 'RPWRADA_A90'"), std::string::npos) << out;
  EXPECT_EQ(hud_State.hudOn, 0);
  EXPECT_EQ(radar_On, 0);
  EXPECT_EQ(radar_State.texture, nullptr);
  hud_Update(0, 0, 1.0f);
}

TEST(BoatRadarPicture, NoMapIsDrawnBeforeAWindowWasComposed)
{
  // The player's racer has no boat object yet: nothing is composed, and the panel shows no map
  // (the quad would show whatever texture was bound before: here the static's, drawn off the
  // screen first).
  World();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(Load(0));
  testing::internal::GetCapturedStdout();
  racer_Table[0].worldOb = nullptr;
  hud_UpdateRadar(0, 0);
  EXPECT_EQ(radar_State.texture->portIndex, RADAR_NO_TEXTURE);
  const float tint[5] = {1, 1, 1, 1, 0};
  gameloop_FrameCounter = 0; // the dot off
  hud_DrawRadarStatic(-2000.0f, -2000.0f, 1.0f);
  hud_DrawRadarPanel(tint);
  grBufferSwap(1);
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> pixels = backtest::Frame(&w, &h);
  // The panel's centre: (193, 135) from the screen's centre at the HUD's scales.
  int lit = 0;
  for (uint32_t y = 40; y < 110; ++y)
    for (uint32_t x = 520; x < 600; ++x)
      lit += (pixels[y * w + x] & 0xFFFFFFu) != 0 ? 1 : 0;
  EXPECT_EQ(lit, 0);
}

TEST(BoatRadarCompose, WindowsCutAtTheMapEdgesFillOnlyWhatLiesInside)
{
  std::vector<int32_t> words = Map(8, 8, {9});
  RadarMap map{};
  ASSERT_TRUE(radar_ParseMap(words.data(), words.size() * 4, &map));
  struct Case
  {
    const char* what;
    int mx, my; // the boat's map pixel; heading 0: the window's top-left is (mx - 64, my - 74)
  };
  const Case cases[] = {
      {"inside, off the grid", 140, 138},
      {"beyond the left edge", 20, 138},
      {"beyond the top edge", 128, 46},
      {"beyond the left and top edges", 30, 40},
      {"beyond the right and bottom edges", 250, 230},
      {"over the empty tile (1, 6)", 60, 260 - 64},
  };
  const float s = 1.0f / RADAR_MAP_SCALE;
  for (const Case& c : cases)
  {
    RadarWindow w{};
    float centre[2];
    hud_ComputeRadarTiles(map, (static_cast<float>(c.mx) + 0.5f) * s,
                          (255.5f - static_cast<float>(c.my)) * s, 0, 0.0f, 256.0f, &w, centre);
    ASSERT_EQ(w.empty, 0) << c.what;
    std::vector<uint8_t> texels(128 * 128 * 4, 0xAB);
    radar_ComposeWindow(map, w, texels.data());
    for (int row = 0; row < 128; ++row) // texture row 0 is the panel's bottom
      for (int col = 0; col < 128; ++col)
      {
        const int x = w.left + col, y = w.top + 127 - row;
        const uint8_t* t = &texels[4 * (row * 128 + col)];
        const bool inside = x >= 0 && x < 256 && y >= 0 && y < 256;
        const bool empty = inside && x / 32 == 1 && y / 32 == 6;
        const int index = (x + 3 * y) % 250 + 1;
        const int want[3] = {!inside ? 0xAB : (empty ? 0 : index),
                             !inside ? 0xAB : (empty ? 0 : 255 - index),
                             !inside ? 0xAB : (empty ? 0 : 7)};
        ASSERT_EQ(t[0], want[0]) << c.what << " texel " << col << "," << row;
        ASSERT_EQ(t[1], want[1]) << c.what << " texel " << col << "," << row;
        ASSERT_EQ(t[2], want[2]) << c.what << " texel " << col << "," << row;
        ASSERT_EQ(t[3], 0xAB) << "alpha kept";
      }
  }
  // Wholly off the map: one black piece, alpha kept.
  RadarWindow w{};
  float centre[2];
  hud_ComputeRadarTiles(map, -600.0f * s, 100.0f * s, 0, 0.0f, 256.0f, &w, centre);
  ASSERT_EQ(w.empty, 1);
  std::vector<uint8_t> texels(128 * 128 * 4, 0xAB);
  radar_ComposeWindow(map, w, texels.data());
  for (size_t k = 0; k < texels.size(); k += 4)
    ASSERT_TRUE(texels[k] == 0 && texels[k + 1] == 0 && texels[k + 2] == 0 && texels[k + 3] == 0xAB)
        << k;
}

TEST(BoatRadarPanel, BlipColoursByBoat)
{
  struct Case
  {
    const char* what;
    uint32_t flags, control, frame;
    bool shown;
    float r, g, b;
  };
  const Case cases[] = {
      {"computer boat", 0, 0, 4, true, 0, 1, 0},
      {"human of another machine", RACER_FLAG_HUMAN, 0, 4, true, 1, 0, 0},
      {"human with the human physics flag, frame 4 of 8", RACER_FLAG_HUMAN, PHYS_CTRL_HUMAN, 12,
       true, 1, 1, 1},
      {"human with the human physics flag, frame 3 of 8", RACER_FLAG_HUMAN, PHYS_CTRL_HUMAN, 11,
       true, 1, 0, 0},
      {"this machine's player", RACER_FLAG_HUMAN | RACER_FLAG_LOCAL, 0, 4, false, 0, 0, 0},
      {"this machine's second player", RACER_FLAG_LOCAL, 0, 4, false, 0, 0, 0},
  };
  for (const Case& c : cases)
  {
    RacerRecord r{};
    r.flags = c.flags;
    r.physBoat.controlFlags = c.control;
    float rgb[3] = {-1, -1, -1};
    ASSERT_EQ(radar_BlipColour(r, c.frame, rgb), c.shown) << c.what;
    if (!c.shown)
      continue;
    EXPECT_EQ(rgb[0], c.r) << c.what;
    EXPECT_EQ(rgb[1], c.g) << c.what;
    EXPECT_EQ(rgb[2], c.b) << c.what;
  }
  // The map quad's corner greys follow the angle round the four levels.
  EXPECT_FLOAT_EQ(radar_CornerGrey(0, 0), 100.0f);
  EXPECT_FLOAT_EQ(radar_CornerGrey(0, 3), 255.0f);
  EXPECT_FLOAT_EQ(radar_CornerGrey(16384, 0), 0.0f);
  EXPECT_NEAR(radar_CornerGrey(8192, 0), 50.0f, 0.01f);
}

TEST(BoatRadarPicture, PanelWithBlipsStaticAndFrame)
{
  struct Case
  {
    const char* name;
    int track;
    float x, z;
    int32_t heading;
    float level; // static
    uint32_t frame;
  };
  // Line 5 of track 0's course.
  const boattrack::CrossLine on = zelvodata::RaceCourse(zelvodata::RaceTracks()[0]).lines[5];
  const Case cases[] = {
      // On track 0's course, pointing up the course: the dot blinks on (frame bit 3), a computer
      // boat ahead, a linked human beside, a craft behind, a boat beyond the blip radius.
      {"radar_panel_course", 0, on.x, on.z, 0, 0.0f, 8},
      // On a loop, turned 45 degrees, a third static, the dot off.
      {"radar_panel_turned_static", 10, 0.0f, 600.0f, 8192, 0.3f, 3},
      // 30 pixels from track 5's map's left edge (the temple course lies far to the right): the
      // window is cut there.
      {"radar_panel_left_edge", 5, 0.0f, 2500.0f, 0, 0.0f, 8},
  };
  for (const Case& c : cases)
  {
    World();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Load(c.track, c.x, c.z, c.heading)) << c.name;
    testing::internal::GetCapturedStdout();
    Boat(1, 0, c.x + 30.0f, c.z + 400.0f, 4096);
    Boat(2, RACER_FLAG_HUMAN, c.x - 60.0f, c.z + 100.0f, -2000);
    Boat(3, 0, c.x, c.z + 1700.0f, 0); // 62 map pixels from the centre: no blip
    static WorldOb craftOb;
    worldob_Init(&craftOb);
    craftOb.orient.pos[0] = c.x + 50.0f;
    craftOb.orient.pos[2] = c.z - 300.0f;
    s_craft = PhysBoat{};
    s_craft.useKind = 4;
    s_craft.worldOb = &craftOb;
    s_craft.yaw = 16384;
    list_AddTail(&phys_State.list, &s_craft);
    radar_Static.level = c.level;
    gameloop_FrameCounter = c.frame;
    rand_Seed(); // the static's jitter and flicker draw from the game's generator
    hud_UpdateRadar(0, 0);
    const float tint[5] = {0.9f, 0.95f, 1.0f, 1.0f, 0.0f};
    hud_DrawRadarPanel(tint);
    grBufferSwap(1);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> pixels = backtest::Frame(&w, &h);
    EXPECT_EQ(backtest::MatchGolden(c.name, w, h, pixels), "") << c.name;
  }
}
