// probe_run_test.cpp -- the engine probe (`cabinet_probe`) under `board`, headless on the
// virtual clock, on the game disk the build lays out: its world's pictures against goldens
// in tests/arcade/engine/golden, and its statistics and message lines read back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/board_run.h"
#include "tests/support/cab_shot.h"
#include "tests/support/cab_text.h"
#include "tests/support/golden.h"

namespace
{
namespace fs = std::filesystem;
using boardrun::ExpectInOrder;
using cabshot::Has;
using cabshot::Shot;

// The power-up wheel check before a linked game ends about here; the probe's movie (32
// frames) runs from about 50 retraces later.
constexpr int GAME = 825;

// The disk's last 126 sectors after a run: the error log's area.
std::vector<uint8_t> s_log_area;

Shot Fly(const std::string& name, int retraces, const std::string& script = "")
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
  r.env = "BOARD_BRAM=" + bram;
  Shot s = cabshot::Take(r, dir / "shots");
  std::ifstream in(disk, std::ios::binary | std::ios::ate);
  const std::streamoff size = in.tellg();
  s_log_area.assign(126 * 512, 0);
  in.seekg(size - std::streamoff(s_log_area.size()));
  in.read(reinterpret_cast<char*>(s_log_area.data()), std::streamsize(s_log_area.size()));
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
  // Every object of the world but the far tower's far level is in view; the model that is
  // not in the library was built with the null object, which is hidden.
  EXPECT_TRUE(Has(s, "AO:017 VO:017")) << s.text;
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

TEST(EngineProbe, FliesOnThroughTheWorld)
{
  // Further on: the glass, the compressed formats and the reflecting slab, the tower at its
  // near level.
  const Shot s = Fly("on", GAME + 280);
  EXPECT_TRUE(Has(s, "AO:")) << s.text;
  ExpectGolden(s, "world_on");
}
} // namespace
