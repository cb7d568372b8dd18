// link_run_test.cpp -- linked `cabinet_game`s under `board` on one ethernet segment, on the real
// clock so that they run at once: what each one's log (the developers' log switch, DIAG7, held)
// shows of the link, read from its frames (the attract pages draw over the log).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/board_run.h"
#include "tests/support/cab_text.h"
#include "tests/support/golden.h"

namespace
{
namespace fs = std::filesystem;

// The text of every tenth picture of cabinet `id` of `count` on the segment of `port`, its car
// colour (the link's slot) `slot`.
std::string Cabinet(int id, int count, int slot, const std::string& port, int retraces)
{
  const fs::path dir = fs::path(testing::TempDir()) /
                       ("link-run-" + std::to_string(id) + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string disk = (dir / "disk.img").string();
  fs::copy_file(std::string(DISCS) + "/cabinet_game.img", disk);
  // The game options with the car colour in bits 7-9.
  char record[16];
  std::snprintf(record, sizeof record, "0x%08X", 0x20011C26u | unsigned(slot) << 7);
  EXPECT_EQ(boardrun::RunCommand(std::string(MKCABBRAM) + " " + (dir / "cab.bram").string() +
                                 " --counter 0x17=" + record)
                .status,
            0);
  boardrun::Run r;
  r.image = GAME_BIN;
  r.disk = disk;
  r.retraces = retraces;
  r.env = "CONSOLE_CLOCK=real BOARD_DIAG_SWITCHES=0x80 BOARD_BRAM=" + (dir / "cab.bram").string() +
          " BOARD_NET_PEERS=0-" + std::to_string(count - 1) + " BOARD_NET_PORT=" + port +
          " BOARD_NET_ID=" + std::to_string(id);
  const fs::path shots = dir / "shots";
  r.env = "CONSOLE_SCREENSHOTS=" + shots.string() + " CONSOLE_SCREENSHOT_EVERY=10 " + r.env;
  const boardrun::Result run = boardrun::Start(r);
  std::string text;
  for (const fs::directory_entry& e : fs::directory_iterator(shots))
  {
    uint32_t w, h;
    std::vector<uint32_t> pixels;
    if (e.path().extension() == ".png" && golden::ReadPng(e.path().string(), w, h, pixels))
      text += cabtext::Screen(pixels, w, h);
  }
  EXPECT_FALSE(text.empty()) << run.out;
  fs::remove_all(dir);
  return text;
}

TEST(LinkRun, TwoCabinetsTakeChannelsOfTheirOwn)
{
  const std::string port = std::to_string(24000 + (getpid() % 1000) * 8);
  std::string shots[2];
  std::thread cabinets[2];
  for (int id = 0; id < 2; id++)
    // The wheel check's 360 frames, then ten seconds of attract.
    cabinets[id] = std::thread([&, id] { shots[id] = Cabinet(id, 2, id + 3, port, 960); });
  for (std::thread& t : cabinets)
    t.join();
  int channel[2] = {-1, -1};
  for (int id = 0; id < 2; id++)
  {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(shots[id], m, std::regex("Got one: ([0-9]+)"))) << shots[id];
    channel[id] = std::stoi(m[1]);
    // Each hears the other: no second cabinet of its own colour.
    EXPECT_EQ(shots[id].find("multiple"), std::string::npos) << shots[id];
  }
  EXPECT_NE(channel[0], channel[1]);
}
} // namespace
