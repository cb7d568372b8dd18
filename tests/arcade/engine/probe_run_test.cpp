// probe_run_test.cpp -- the engine probe (`cabinet_probe`) under `board`, headless on the
// virtual clock, on the game disk the build lays out: its world's pictures against goldens
// in tests/arcade/engine/golden, and its statistics and message lines read back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/board_run.h"
#include "tools/cabvol/cabvol_read.h"
#include "tests/support/cab_shot.h"
#include "tests/support/cab_text.h"
#include "tests/support/golden.h"

namespace
{
namespace fs = std::filesystem;
using boardrun::ExpectInOrder;
using cabshot::Has;
using cabshot::Shot;

// The power-up wheel check before a linked game ends about 825; the probe's movie (32 frames)
// runs from about 50 retraces after GAME, once the libraries, the worlds and the road are in.
constexpr int GAME = 865;

// The disk's last 126 sectors after a run: the error log's area.
std::vector<uint8_t> s_log_area;

// What a test reads of the disk after its run (while the copy is still there).
using DiskCheck = std::function<void(const std::string& disk)>;

Shot Fly(const std::string& name, int retraces, const std::string& script = "",
         const DiskCheck& check = {}, const std::string& env = "")
{
  const fs::path dir =
      fs::path(testing::TempDir()) / ("probe-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string disk = (dir / "disk.img").string(), bram = (dir / "cab.bram").string();
  fs::copy_file(std::string(DISCS) + "/cabinet.img", disk);
  boardrun::Run r;
  r.image = PROBE_BIN;
  r.disk = disk;
  r.retraces = retraces;
  r.script = script;
  // A blank battery RAM: no control is calibrated, so each reads 0 until it moves.
  r.env = "BOARD_BRAM=" + bram + " " + env;
  Shot s = cabshot::Take(r, dir / "shots");
  std::ifstream in(disk, std::ios::binary | std::ios::ate);
  const std::streamoff size = in.tellg();
  s_log_area.assign(126 * 512, 0);
  in.seekg(size - std::streamoff(s_log_area.size()));
  in.read(reinterpret_cast<char*>(s_log_area.data()), std::streamsize(s_log_area.size()));
  if (check)
    check(disk);
  fs::remove_all(dir);
  return s;
}

// The statistics rows blanked: their timings move with the engine's code.
void ExpectGolden(Shot s, const std::string& name)
{
  const std::vector<std::string> rows = cabtext::Rows(s.pixels, s.w, s.h);
  for (size_t r = 0; r < rows.size(); r++)
    if (rows[r].find("AO:") != std::string::npos || rows[r].find("XFM:") != std::string::npos)
      for (uint32_t y = uint32_t(8 * r); y < 8 * r + 8; y++)
        for (uint32_t x = 0; x < s.w; x++)
          s.pixels[size_t(y) * s.w + x] = 0xFF000000;
  EXPECT_EQ(golden::MatchGoldenPng("tests/arcade/engine/golden/" + name + ".png", s.w, s.h,
                                   s.pixels, {.alpha = false}),
            "")
      << s.text;
}

TEST(EngineProbe, WorldStatisticsAndMessageLine)
{
  const Shot s = Fly("world", GAME + 105);
  // The chase camera behind the red car at the loop's start, the blue car ahead in its lane;
  // the model that is not in the library was built with the null object, which is hidden.
  EXPECT_TRUE(Has(s, "MPH   0 GEAR 1")) << s.text;
  EXPECT_TRUE(Has(s, "XFM:")) << s.text;
  EXPECT_TRUE(Has(s, "MBOX ERR: MBOX_FindObject: Unable to find NOSUCHMODEL")) << s.text;
  EXPECT_TRUE(Has(s, "FindWorld(\"NOWHERE\") Failed")) << s.text;
  EXPECT_TRUE(Has(s, "ENGINE PROBE RUNNING")) << s.text;
  ExpectGolden(s, "world");

  // The same lines went to the disk's error log: a header the blank area was re-initialised
  // to, then the ring's fresh lines and each message after, one a line, in text sector 0
  // after the 12-byte header.
  ASSERT_EQ(s_log_area.size(), 126u * 512);
  const uint8_t* h = s_log_area.data();
  uint16_t magic1, bytes, magic2;
  uint32_t magic3;
  std::memcpy(&magic1, h, 2);
  std::memcpy(&bytes, h + 4, 2);
  std::memcpy(&magic2, h + 6, 2);
  std::memcpy(&magic3, h + 8, 4);
  EXPECT_EQ(magic1, 0xFEEB);
  EXPECT_EQ(magic2, 0xFACE);
  EXPECT_EQ(magic3, 0xC0EDBEEFu);
  EXPECT_EQ(h[2], 0); // the first text sector
  EXPECT_EQ(h[3], 1); // sectors used
  ASSERT_LE(bytes, 500);
  const std::string log(reinterpret_cast<const char*>(h + 12), bytes);
  ExpectInOrder(log, {"MBOX ERR: MBOX_FindObject: Unable to find NOSUCHMODEL\n",
                      "FindWorld(\"NOWHERE\") Failed\n", "ENGINE PROBE RUNNING\n"});
  EXPECT_EQ(log.back(), '\n');
}

TEST(EngineProbe, PlaysItsMovieOnOneScreenBlit)
{
  // A frame of the movie over the whole screen, the world and the 2D layer under it.
  const Shot s = Fly("movie", GAME + 70);
  ExpectGolden(s, "movie");
}

TEST(EngineProbe, TheAbortSwitchStopsTheMoviesStreamedLoad)
{
  // The movie's library streams in after the other two; the abort switch held through it
  // stops it before its first piece, so its textures are missing. The lines are in the log.
  Fly("abort", GAME + 60,
      std::to_string(GAME - 45) + " 0 press CROSS\n" + std::to_string(GAME + 75) +
          " 0 release CROSS\n");
  const std::string log(s_log_area.begin(), s_log_area.end());
  ExpectInOrder(
      log, {"The movie did not load\n", "MBOX ERR: MBOX_FindTexture: Unable to find MOVIE0\n"});
}

// A file of the volume as its first copy holds it, or empty when the volume has no such file.
std::vector<uint8_t> VolumeFile(const std::string& disk, const std::string& path)
{
  cabvol::FileDisk d;
  std::string error;
  if (!d.Open(disk, error))
    return {};
  const cabvol::VolumeReport r = cabvol::ReadVolume(d);
  for (const cabvol::FileInfo& f : r.files)
    if (f.path == path)
    {
      std::vector<uint8_t> bytes;
      std::vector<uint8_t> sector(cabvol::SECTOR);
      for (const cabvol::Extent& e : f.sets[0])
        for (uint32_t k = 0; k < e.count && bytes.size() < f.size; k++)
        {
          if (!d.Read(uint64_t(e.lba) + k, sector.data()))
            return {};
          bytes.insert(bytes.end(), sector.begin(), sector.end());
        }
      bytes.resize(std::min<size_t>(bytes.size(), f.size));
      return bytes;
    }
  return {};
}

// Dumped pictures (512 x 384 16-bit pixels each, top line first) laid out `columns` wide as
// one picture, 0xAABBGGRR.
std::vector<uint32_t> Tiles(const std::vector<uint8_t>& file, int first, int count, int columns)
{
  constexpr int W = 512, H = 384;
  const int rows = (count + columns - 1) / columns, width = W * columns;
  std::vector<uint32_t> out(size_t(width) * H * size_t(rows), 0xFF000000);
  for (int t = 0; t < count; t++)
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
      {
        const size_t at = size_t(first + t) * 0x60000 + (size_t(y) * W + size_t(x)) * 2;
        const uint32_t p = uint32_t(file[at]) | uint32_t(file[at + 1]) << 8;
        auto c = [](uint32_t v) { return (v & 31) << 3 | (v & 31) >> 2; };
        out[(size_t(t / columns * H + y)) * size_t(width) + size_t(t % columns * W + x)] =
            0xFF000000 | c(p) << 16 | c(p >> 5) << 8 | c(p >> 10);
      }
  return out;
}

bool Blank(const std::vector<uint8_t>& file, int picture)
{
  const auto from = file.begin() + picture * 0x60000;
  return std::all_of(from, from + 0x60000, [](uint8_t b) { return b == 0; });
}

TEST(EngineProbe, DumpsTheSceneInTilesAndAMovieOfFrames)
{
  // View 1 dumps the scene as 2 x 3 tiles of twice and three times the scale; view 2 starts
  // the movie, a frame written as each draw ends (the disk takes some 30 retraces a frame).
  std::vector<uint8_t> high, movie;
  const Shot s = Fly("dumps", GAME + 400,
                     cabshot::Press(GAME + 100, "SQUARE") + cabshot::Press(GAME + 250, "TRIANGLE"),
                     [&](const std::string& disk)
                     {
                       high = VolumeFile(disk, "/screendump/screendump_high.rom");
                       movie = VolumeFile(disk, "/screendump/moviedump.rom");
                     });
  ASSERT_EQ(high.size(), 6u * 0x60000);
  ASSERT_EQ(movie.size(), 101u * 0x60000);
  for (int t = 0; t < 6; t++)
    EXPECT_FALSE(Blank(high, t)) << "tile " << t;
  EXPECT_EQ(golden::MatchGoldenPng("tests/arcade/engine/golden/screendump_high.png", 1024, 1152,
                                   Tiles(high, 0, 6, 2), {.alpha = false}),
            "");
  // The first frames, each the whole picture with the text layer; the rest not yet.
  EXPECT_FALSE(Blank(movie, 0));
  EXPECT_FALSE(Blank(movie, 1));
  EXPECT_TRUE(Blank(movie, 20));
  EXPECT_TRUE(Has(s, "Write frame ")) << s.text;
}

TEST(EngineProbe, DrivesRoundTheLoop)
{
  // The gas held from the movie's end: up through the gears along the first straight.
  const Shot s = Fly("on", GAME + 280, std::to_string(GAME + 90) + " 0 press UP\n");
  EXPECT_TRUE(Has(s, "AO:")) << s.text;
  EXPECT_FALSE(Has(s, "MPH   0")) << s.text;
  EXPECT_FALSE(Has(s, "GEAR 0")) << s.text;
  ExpectGolden(s, "world_on");
}

// The track buttons are on the second pad, plugged in from the start.
std::string Track(int frame, const std::string& button)
{
  return "0 1 plug\n" + cabshot::Press(frame, button, 1);
}

TEST(EngineProbe, OverTheJumpTheCarFliesAndLands)
{
  // TRACK2 puts the car before the jump; at full throttle it leaves the crest in second gear,
  // its wheels without contact (surface 6), and comes down on the road again in third.
  const std::string script =
      Track(GAME + 60, "RIGHT") + std::to_string(GAME + 67) + " 0 press UP\n";
  const Shot air = Fly("jump-air", GAME + 300, script);
  EXPECT_TRUE(Has(air, "SURF 6")) << air.text;
  ExpectGolden(air, "jump_air");
  const Shot landed = Fly("jump-land", GAME + 345, script);
  EXPECT_TRUE(Has(landed, "GEAR 3")) << landed.text;
  EXPECT_TRUE(Has(landed, "SURF 0")) << landed.text;
  EXPECT_FALSE(Has(landed, "CRASH")) << landed.text;
  EXPECT_FALSE(Has(landed, "RESET")) << landed.text;
  ExpectGolden(landed, "jump_land");
}

TEST(EngineProbe, AGlancingWallIsScrapedAndAHardHitCrashesAndFliesBack)
{
  // Turned a little left at speed, the car runs into the left wall and along it, not crashed.
  const std::string gas = std::to_string(GAME + 47) + " 0 press UP\n";
  const Shot scrape = Fly("wall", GAME + 281,
                          gas + std::to_string(GAME + 230) + " 0 press LEFT\n" +
                              std::to_string(GAME + 246) + " 0 release LEFT\n");
  EXPECT_FALSE(Has(scrape, "CRASH")) << scrape.text;
  EXPECT_FALSE(Has(scrape, "RESET")) << scrape.text;
  ExpectGolden(scrape, "wall_scrape");
  // Turned hard right, it hits the right wall and crashes: here it is in its flight back to
  // the grid slot (no checkpoint passed yet).
  const Shot crash = Fly("crash", GAME + 231,
                         gas + std::to_string(GAME + 150) + " 0 press RIGHT\n" +
                             std::to_string(GAME + 175) + " 0 release RIGHT\n");
  EXPECT_TRUE(Has(crash, "RESET")) << crash.text;
  ExpectGolden(crash, "crash_flight");
}

TEST(EngineProbe, TheResetButtonFliesBackToTheGridAndBlinks)
{
  // MUSIC is the reset button: before the first checkpoint the car goes back to its grid slot
  // at once, standing, the camera cut to it; this frame of its blinking hides it.
  const Shot s = Fly("reset", GAME + 170,
                     std::to_string(GAME + 90) + " 0 press UP\n" + std::to_string(GAME + 135) +
                         " 0 release UP\n" + cabshot::Press(GAME + 135, "R3"));
  EXPECT_TRUE(Has(s, "MPH   0")) << s.text;
  EXPECT_TRUE(Has(s, "CHECKPOINTS 0 BLINK")) << s.text;
  ExpectGolden(s, "reset_blink");
}

TEST(EngineProbe, TurnedRoundItShowsTheWrongWayArrow)
{
  // REVERSE puts the car at the start against the path: half a second on, the arrow points
  // back the way the path runs, and the player's car is not reset for it.
  const Shot s =
      Fly("wrong", GAME + 180,
          cabshot::Press(GAME + 40, "CIRCLE") + std::to_string(GAME + 47) + " 0 press UP\n");
  EXPECT_TRUE(Has(s, "WRONG WAY")) << s.text;
  EXPECT_FALSE(Has(s, "RESET")) << s.text;
  ExpectGolden(s, "wrong_way");
}

TEST(EngineProbe, TheDeveloperSwitchTurnsCollisionsOff)
{
  // DIAG10 is the game's debug switch 0x4000000.
  const Shot s = Fly("diag", GAME + 75, "", {}, "BOARD_DIAG_SWITCHES=0x400");
  EXPECT_TRUE(Has(s, "COLLISION:OFF")) << s.text;
  EXPECT_TRUE(Has(s, "CATCHUP:FULL")) << s.text;
  const Shot plain = Fly("nodiag", GAME + 75);
  EXPECT_FALSE(Has(plain, "COLLISION:OFF")) << plain.text;
}
} // namespace
