// The sky: its window and pieces by yaw, pitch and roll, the brightness zones, the switches and
// the tunnel, the tiles' loading, and pictures of the generated panorama drawn through the
// render back end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/file.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/obsys.h"
#include "boat/engine/r2.h"
#include "boat/engine/tmu.h"
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/game/sky.h"
#include "boat/sim/racer.h"
#include "console/base/settings.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tools/mkskyart/sky_art.h"
#include "tools/mktps/picture_writer.h"

// Checks the sky through its global state. One helper writes generated tiles to a world file and
// loads them through the engine; another fakes a loaded sky without textures, enough for geometry
// and brightness. Both leave their result in sky_State, and a test then calls sky_SetViewAngles,
// which cuts the window into pieces and moves the brightness on, before it reads either. Picture
// tests go on through sky_SetFade, sky_DrawBackdrop and grBufferSwap, in that order, and read the
// frame back.
void lamp_On(uint32_t mask);
void lamp_Off(uint32_t mask);
void pause_Allow(int flag);
void lamp_On(uint32_t) {}
void lamp_Off(uint32_t) {}
void pause_Allow(int) {}

namespace
{
WorldOb s_boat0, s_boat1;

// The sky of a track loaded from a world file of the generated tiles (less the names left out);
// true when it is on.
bool LoadSky(int track, const std::vector<std::string>& leaveOut = {})
{
  meshtest::Start();
  std::vector<r2build::Entry> entries;
  for (r2build::Entry& e : skyart::AllEntries())
  {
    bool keep = true;
    for (const std::string& name : leaveOut)
      keep = keep && e.name != name;
    if (keep)
      entries.push_back(std::move(e));
  }
  std::string error;
  // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
  // returning bool can't do.
  EXPECT_TRUE(meshtest::WriteWorld("skytest.r2", entries, &error)) << error;
  const std::string root = console::GetSetting("CONSOLE_HOST_ROOT");
  for (const auto& [file, bytes] : r2build::TpsFiles(entries, &error))
    pictools::WriteFile(root + "/ps2data/textures/" + file, bytes);
  EXPECT_EQ(error, "");
  // The world and texture files must be on disk by now, since r2_Open reads the world by name.
  file_Init();
  r2_Init();
  EXPECT_EQ(r2_Open("skytest.r2"), 1);
  obsys_Init();
  racer_InitAll();
  worldob_Init(&s_boat0);
  worldob_Init(&s_boat1);
  s_boat0.racer = &racer_Table[0];
  // Racer 3, not racer 0, so that the two boats' zone crossings can be told apart.
  s_boat1.racer = &racer_Table[3];
  sky_Init();
  sky_ViewPlayer = 0;
  // The track reaches the loader through this global, so it is set first; the argument of sky_Load
  // is 0 for every track.
  track_Current = track;
  sky_Load(0);
  tex_ResolvePending();
  return sky_State.loaded == 1;
}

// The window without textures: track 0's record over a 640 x 448 projection.
void Window()
{
  worldob_Init(&s_boat0);
  worldob_Init(&s_boat1);
  s_boat0.racer = &racer_Table[0];
  s_boat1.racer = &racer_Table[3];
  sky_Init();
  // Both players start at level 0, fully dark. A test that looks at brightness fills in its own
  // record afterwards.
  std::memset(sky_Players, 0, sizeof(sky_Players));
  gfx_Projection.halfWidth = 320.0f;
  gfx_Projection.halfHeight = 224.0f;
  track_Current = 0;
  sky_Prepare(-175.0f, 5.0f);
  // Set by hand because no tiles are loaded; with it at 0 sky_SetViewAngles gives no pieces.
  sky_State.loaded = 1;
}

// Extent of the pieces in panorama texels, y growing downwards.
struct Box
{
  float minX, maxX, minY, maxY;
};

Box Bounds()
{
  // Starts inside out so that the first vertex replaces all four limits; with no pieces it stays
  // that way, minimum above maximum.
  Box b{1e30f, -1e30f, 1e30f, -1e30f};
  for (int i = 0; i < sky_State.pieceCount; ++i)
    for (const SkyVertex& v : sky_State.pieces[i].v)
    {
      b.minX = std::fmin(b.minX, v.u);
      b.maxX = std::fmax(b.maxX, v.u);
      b.minY = std::fmin(b.minY, v.v);
      b.maxY = std::fmax(b.maxY, v.v);
    }
  return b;
}
} // namespace

TEST(BoatSky, TileNames)
{
  // Eleven characters and the terminator.
  char name[12];
  sky_TileName('G', 0, 0, true, name);
  EXPECT_STREQ(name, "TGTSKY__A11");
  // Tile 4 is the upper row's middle one. Reuse takes off a row of three, 4 - 3 = 1, and the digit
  // counts from 1, which gives 2.
  sky_TileName('G', 0, 4, true, name);
  EXPECT_STREQ(name, "TGTSKY__A12") << "reusing: the upper row names the lower row's tiles";
  // Without reuse tile 5 keeps its own number, 5 + 1 = 6, and set 1 turns the letter A into B.
  sky_TileName('L', 1, 5, false, name);
  EXPECT_STREQ(name, "TLTSKY__B16");
}

TEST(BoatSky, RecordsByTrack)
{
  const float offsets[13] = {5, 3.5f, -14.4f, 14, 14, 16, 31, 7.0588f, 7, -45, 14, 7.0588f, 3.5f};
  for (int t = 0; t < 13; ++t)
  {
    const SkyRecord& r = sky_Records[t];
    // Kind 2 marks the tracks with two skies; their second set also reuses its lower row, as
    // reuse[1] shows.
    EXPECT_EQ(r.kind, (t == 0 || t == 3 || t == 5) ? 2u : 1u) << t;
    // Track 9 is the one whose first set has upper tiles of its own.
    EXPECT_EQ(r.reuse[0], t == 9 ? 0 : 1) << t;
    EXPECT_EQ(r.reuse[1], r.kind == 2 ? 1 : 0) << t;
    EXPECT_EQ(r.darkUpper[0], (t == 2 || t == 10 || t == 11) ? 1 : 0) << t;
    EXPECT_EQ(r.darkUpper[1], 0) << t;
    EXPECT_EQ(r.baseHeight, -175.0f);
    EXPECT_FLOAT_EQ(r.heightOffset, offsets[t]) << t;
  }
}

TEST(BoatSky, PiecesByViewAngle)
{
  struct Case
  {
    const char* what;
    // 65536 units make a full turn, so 16384 is a quarter.
    int yaw, pitch, roll;
    int pieces;
    bool oneRow; // every piece wholly above or below y = 256
  };
  const Case cases[] = {
      {"level: four columns across y = 256", 0, 0, 0, 8, false},
      {"pitched up: the window wholly in the upper row", 0, 12000, 0, 4, true},
      {"pitched down: the window wholly in the lower row", 0, -12000, 0, 4, true},
      {"a half turn of yaw", 32768, 0, 0, 8, false},
      {"a quarter turn of roll", 0, 0, 16384, 6, false},
  };
  for (const Case& c : cases)
  {
    Window();
    sky_SetViewAngles(c.yaw, c.pitch, c.roll);
    EXPECT_EQ(sky_State.pieceCount, c.pieces) << c.what;
    for (int i = 0; i < sky_State.pieceCount; ++i)
    {
      const SkyPiece& p = sky_State.pieces[i];
      // Vertices 0 and 1 are the ends of a piece's left edge and vertex 2 lies on its right edge,
      // so this is the middle height.
      const float midY = 0.5f * (p.v[0].v + p.v[1].v);
      // Tiles 0 to 2 form the lower row and 3 to 5 the upper one.
      EXPECT_EQ(p.tile >= 3, midY < 256.0f) << c.what << " piece " << i;
      if (c.oneRow)
      {
        EXPECT_EQ(p.tile >= 3, c.pitch > 0) << c.what;
      }
      EXPECT_LE(p.v[2].u - p.v[0].u, 256.0f) << c.what;
    }
  }
}

TEST(BoatSky, LevelWindowPlacesItsTopLeftAtTheOrigin)
{
  Window();
  sky_SetViewAngles(0, 0, 0);
  // x = 256 +- 320, y = 256 + 5 +- 224.
  const Box b = Bounds();
  EXPECT_FLOAT_EQ(b.minX, -64.0f);
  EXPECT_FLOAT_EQ(b.maxX, 576.0f);
  EXPECT_FLOAT_EQ(b.minY, 37.0f);
  EXPECT_FLOAT_EQ(b.maxY, 485.0f);
  // The offset is the negated top left corner: 0 - (-64) = 64 and 0 - 37 = -37.
  EXPECT_FLOAT_EQ(sky_State.screenOffset[0], 64.0f);
  EXPECT_FLOAT_EQ(sky_State.screenOffset[1], -37.0f);
  const SkyVertex& first = sky_State.pieces[0].v[0];
  EXPECT_FLOAT_EQ(first.x + sky_State.screenOffset[0], 0.0f);
  EXPECT_FLOAT_EQ(first.y + sky_State.screenOffset[1], 0.0f);
  // Column [-64, 0] wraps to the panorama's right column: tiles 5 above and 2 below.
  EXPECT_EQ(sky_State.pieces[0].tile, 5);
  // Pieces run column by column, the upper one first. The cuts at 0, 256 and 512 give panorama
  // columns 2, 0, 1, 2, so piece 7, the last lower one, shows tile 2 again.
  EXPECT_EQ(sky_State.pieces[1].tile, 2);
  EXPECT_EQ(sky_State.pieces[2].tile, 3);
  EXPECT_EQ(sky_State.pieces[3].tile, 0);
  EXPECT_EQ(sky_State.pieces[7].tile, 2);
}

TEST(BoatSky, HalfTurnOfYawShiftsByAPanoramaAndShowsTheSamePicture)
{
  Window();
  sky_SetViewAngles(0, 0, 0);
  // A copy, because the next sky_SetViewAngles overwrites the table.
  std::vector<SkyPiece> level(sky_State.pieces, sky_State.pieces + sky_State.pieceCount);
  Window();
  sky_SetViewAngles(32768, 0, 0);
  ASSERT_EQ(sky_State.pieceCount, static_cast<int>(level.size()));
  EXPECT_FLOAT_EQ(sky_State.centre[0] - 256.0f, 768.01172f) << "16384 x 0.046875715";
  for (int i = 0; i < sky_State.pieceCount; ++i)
  {
    EXPECT_EQ(sky_State.pieces[i].tile, level[i].tile) << i;
    // The extra 0.01 texel moves the cuts by as much; the pieces' widths stay within it.
    EXPECT_NEAR(sky_State.pieces[i].v[2].u - sky_State.pieces[i].v[0].u,
                level[i].v[2].u - level[i].v[0].u, 0.02f)
        << i;
  }
  // A negative yaw wraps into 0..65535 halves: three panoramas on, the same picture again.
  Window();
  sky_SetViewAngles(-32768, 0, 0);
  // -32768 halves to -16384, which wraps to 49152; times the scale that is about 2304.04 texels,
  // or 3 x 768 and a little.
  EXPECT_FLOAT_EQ(sky_State.centre[0] - 256.0f, 49152.0f * SKY_YAW_TEXELS);
  EXPECT_EQ(sky_State.pieces[0].tile, level[0].tile);
}

TEST(BoatSky, RolledWindowsNeedUpToTwelvePiecesAndNoMore)
{
  // 25 to 45 degrees widen the box past 768 texels: five columns of two rows where the cuts
  // fall unluckily, which depends on the yaw.
  int most = 0, mostDegrees = 0;
  for (int degrees = 0; degrees <= 90; degrees += 5)
    for (int yaw = 0; yaw < 65536; yaw += 1024)
    {
      Window();
      // Whole-number division: 35 degrees gives 6371.
      sky_SetViewAngles(yaw, 0, degrees * 65536 / 360);
      const Box b = Bounds();
      // Strictly greater, so mostDegrees keeps the smallest roll that reached the maximum.
      if (sky_State.pieceCount > most)
      {
        most = sky_State.pieceCount;
        mostDegrees = degrees;
      }
      ASSERT_LE(sky_State.pieceCount, SKY_MAX_PIECES) << degrees;
      // The pieces cover the whole box: per row, the widths add up to its width.
      float width = 0;
      for (int i = 0; i < sky_State.pieceCount; ++i)
        if (sky_State.pieces[i].v[0].v == b.minY)
          width += sky_State.pieces[i].v[2].u - sky_State.pieces[i].v[0].u;
      ASSERT_NEAR(width, b.maxX - b.minX, 0.01f) << degrees << " " << yaw;
    }
  // The box is 640 cos + 448 sin wide: about 755 at 20 degrees, 769 at 25, 781 at 35, 769 at 45
  // and 755 at 50. Five columns need more than 768, and two rows of them make ten pieces.
  EXPECT_EQ(most, 10);
  EXPECT_GE(mostDegrees, 25);
  EXPECT_LE(mostDegrees, 45);
  // A window wider than the table: the pieces stop at twelve.
  Window();
  // 4000 texels touch at least sixteen columns, over thirty pieces in two rows, far beyond the
  // table.
  gfx_Projection.halfWidth = 2000.0f;
  sky_SetTrackHeight();
  sky_SetViewAngles(0, 0, 0);
  EXPECT_EQ(sky_State.pieceCount, SKY_MAX_PIECES);
}

TEST(BoatSky, BrightnessZonesStepAndConvergeToTheirLimits)
{
  Window();
  SkyBrightness& p = sky_Players[0];
  p = SkyBrightness{1.0f, 1.0f, 0, 0, {1, 1, 1}, 0, 0xFF000000u};
  // Darkening again and again: 0.67 of the level each time, never below 0.05.
  for (int crossing = 0; crossing < 12; ++crossing)
  {
    const float before = p.level;
    sky_OnDarken(&s_boat0, 0, 1);
    if (before > SKY_DARKEST)
    {
      EXPECT_FLOAT_EQ(p.target, std::fmax(SKY_DARKEST, before * 0.67f)) << crossing;
      EXPECT_EQ(p.direction, -1);
    }
    // Each sky_SetViewAngles call counts as one frame of the fade; the 100 extra calls leave room
    // for rounding in the step.
    for (int frame = 0; frame < 1300 && p.direction != 0; ++frame)
      sky_SetViewAngles(0, 0, 0);
    EXPECT_EQ(p.direction, 0) << crossing << ": 1200 frames reach the target";
    EXPECT_GE(p.level, SKY_DARKEST);
  }
  EXPECT_FLOAT_EQ(p.level, SKY_DARKEST);
  // 255 x 0.05 = 12.75, cut to 12, or 0x0C.
  EXPECT_EQ(p.tint & 0xFFFFFFu, 0x0C0C0Cu) << "int(255 x 0.05) per colour";
  EXPECT_EQ(p.tint >> 24, 0xFFu) << "the alpha byte stays";
  sky_OnDarken(&s_boat0, 0, 1);
  EXPECT_EQ(p.direction, 0) << "at 0.05 a darkening zone does nothing";
  // Brightening by 1.33 up to 1.
  sky_OnBrighten(&s_boat0, 0, 1);
  EXPECT_FLOAT_EQ(p.target, SKY_DARKEST * 1.33f);
  EXPECT_FLOAT_EQ(p.step, (p.target - p.level) / 1200.0f);
  // 0.9 x 1.33 = 1.197, so the upper limit has to cut in.
  p.level = 0.9f;
  sky_OnBrighten(&s_boat0, 0, 1);
  EXPECT_FLOAT_EQ(p.target, 1.0f);
  // The other racer's crossings move player 1's record only.
  const float level0 = p.level;
  sky_OnDarken(&s_boat1, 0, 1);
  EXPECT_EQ(p.level, level0);
  EXPECT_EQ(sky_Players[1].direction, 0) << "player 1 starts at level 0: nothing to darken";
}

TEST(BoatSky, SwitchesOnlyOnTwoSkyTracksWithSetB)
{
  struct Case
  {
    int track;
    int setBMissing;
    int set;
    int expectSet;
  };
  // In turn: a switch that works, set B missing, a track with one sky, and a switch to set 0.
  const Case cases[] = {{0, 0, 1, 1}, {0, 1, 1, 0}, {1, 0, 1, 0}, {3, 0, 0, 0}};
  for (const Case& c : cases)
  {
    Window();
    track_Current = c.track;
    sky_State.setBMissing = c.setBMissing;
    // Caught halfway through darkening, so that a successful switch must visibly reset level,
    // direction and colour while keeping the alpha of 0x80.
    sky_Players[0] = SkyBrightness{0.3f, 0.2f, -1, -0.001f, {1, 1, 1}, 0, 0x80000000u};
    sky_OnSwitch(&s_boat0, c.set, 1);
    EXPECT_EQ(sky_Players[0].set, c.expectSet) << c.track << " " << c.setBMissing;
    if (c.expectSet != 0)
    {
      EXPECT_EQ(sky_Players[0].level, 1.0f);
      EXPECT_EQ(sky_Players[0].direction, 0);
      EXPECT_EQ(sky_Players[0].tint, 0x80FFFFFFu);
    }
  }
}

TEST(BoatSky, TunnelStopsTheSkyAndItsBrightness)
{
  struct Case
  {
    int wire, forward, tunnel;
  };
  // The two wires act in opposite senses: forward over wire 0 or backward over wire 1 enters the
  // tunnel, the other two crossings leave it.
  for (const Case& c : {Case{0, 1, 1}, Case{0, 0, 0}, Case{1, 1, 0}, Case{1, 0, 1}})
  {
    // Starting from the opposite value makes a crossing that changes nothing fail.
    sky_State.tunnel = 1 - c.tunnel;
    sky_OnTunnel(&s_boat0, c.wire, c.forward);
    EXPECT_EQ(sky_State.tunnel, c.tunnel) << c.wire << " " << c.forward;
  }
  Window();
  // A fade under way: one more frame would take the level to 0.49 if the tunnel did not hold it.
  sky_Players[0] = SkyBrightness{0.5f, 0.3f, -1, -0.01f, {1, 1, 1}, 0, 0};
  sky_OnTunnel(&s_boat0, 0, 1);
  sky_SetViewAngles(0, 0, 0);
  EXPECT_EQ(sky_Players[0].level, 0.5f);
  EXPECT_EQ(sky_State.pieceCount, 0);
}

TEST(BoatSky, AMissingTileInEitherSetLeavesTheSkyOff)
{
  ASSERT_TRUE(LoadSky(0));
  EXPECT_EQ(sky_State.setBMissing, 0);
  EXPECT_NE(sky_State.tiles[1][5], nullptr);
  ASSERT_TRUE(LoadSky(1));
  // A track with one sky still loads; setBMissing is then 1 and only blocks switching.
  EXPECT_EQ(sky_State.setBMissing, 1) << "one sky";
  EXPECT_EQ(sky_State.tiles[1][0], nullptr);
  EXPECT_FALSE(LoadSky(0, {"TGTSKY__A12"}));
  EXPECT_FALSE(LoadSky(0, {"TGTSKY__B13"}));
  // Set A's first tile was in the world file, yet a failed load leaves no pointer to it.
  EXPECT_EQ(sky_State.tiles[0][0], nullptr);
  sky_SetViewAngles(0, 0, 0);
  EXPECT_EQ(sky_State.pieceCount, 0);
}

TEST(BoatSky, UnloadedWithItsMemoryTheSkyStaysOffUntilLoadedAgain)
{
  ASSERT_TRUE(LoadSky(0));
  sky_SetViewAngles(0, 0, 0);
  // Proves there were pieces before the unload, so that the zero below means something.
  ASSERT_GT(sky_State.pieceCount, 0);
  // The tiles' memory goes back (a race's end): nothing may bind them after.
  sky_Unload();
  EXPECT_EQ(sky_State.loaded, 0);
  EXPECT_EQ(sky_State.setBMissing, 1);
  for (const auto& set : sky_State.tiles)
    for (const TmuTexture* t : set)
      EXPECT_EQ(t, nullptr);
  sky_SetViewAngles(0, 0, 0);
  EXPECT_EQ(sky_State.pieceCount, 0);
  // Drawn, the screen is only cleared: one colour throughout.
  sky_SetFade(1.0f);
  sky_DrawBackdrop();
  grBufferSwap(1);
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> pixels = backtest::Frame(&w, &h);
  // Must stop here when empty, as the loop compares with pixels[0].
  ASSERT_FALSE(pixels.empty());
  for (uint32_t p : pixels)
    ASSERT_EQ(p, pixels[0]);
  // The next race's load turns it on again.
  EXPECT_TRUE(LoadSky(0));
}

TEST(BoatSkyPicture, PanoramaByYawPitchAndRoll)
{
  struct Case
  {
    const char* name;
    int track;
    int yaw, pitch, roll;
    float level;
  };
  // Track 9 draws an upper row of its own, and track 2 has the dark upper row, here at the lowest
  // level. Roll 6372 is about 35 degrees, where the window is widest.
  const Case cases[] = {
      {"sky_level", 0, 0, 0, 0, 1.0f},
      {"sky_yaw_pitch_up", 0, 12000, 3000, 0, 1.0f},
      {"sky_roll_35", 0, 0, 0, 6372, 1.0f},
      {"sky_yaw_pitch_down_roll_left", 9, 40000, -2500, -4000, 1.0f},
      {"sky_dark_upper_row_darkened", 2, 5000, 0, 0, SKY_DARKEST},
  };
  for (const Case& c : cases)
  {
    ASSERT_TRUE(LoadSky(c.track)) << c.name;
    // Set after LoadSky, which initialises the sky, and before sky_SetViewAngles, which works from
    // the level.
    sky_Players[0].level = c.level;
    sky_SetViewAngles(c.yaw, c.pitch, c.roll);
    sky_SetFade(1.0f);
    sky_DrawBackdrop();
    grBufferSwap(1);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> pixels = backtest::Frame(&w, &h);
    // MatchGolden returns an empty string for a match, so a failure prints its message.
    EXPECT_EQ(backtest::MatchGolden(c.name, w, h, pixels), "") << c.name;
  }
}
