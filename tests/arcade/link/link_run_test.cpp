// link_run_test.cpp -- linked `cabinet_game`s under `board` on one ethernet segment, on the real
// clock so that they run at once: what each one's log (the developers' log switch, DIAG7, held)
// shows of the link, read from its frames (the attract pages draw over the log).
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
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

// A first port of `count` free UDP ports on the loopback: every board binds its own, base + its
// number, and other tests' boards run beside these.
int FreePorts(int count)
{
  for (int attempt = 0; attempt < 200; attempt++)
  {
    const int base =
        30000 + int((unsigned(getpid()) * 7919u + unsigned(attempt) * 104729u) % 3000u) * 8;
    std::vector<int> fds;
    bool ok = true;
    for (int k = 0; k < count && ok; k++)
    {
      const int fd = socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(uint16_t(base + k));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ok = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
      if (fd >= 0)
        fds.push_back(fd);
    }
    for (int fd : fds)
      close(fd);
    if (ok)
      return base;
  }
  return 0;
}

// The text of every tenth picture of cabinet `id` of `count` on the segment of `port`, its car
// colour (the link's slot) `slot`, played by `script`; `bound` false when its port was taken
// meanwhile (the run is then worth nothing).
std::string Cabinet(int id, int count, int slot, const std::string& port, int retraces,
                    const std::string& script = "", bool* bound = nullptr)
{
  const fs::path dir = fs::path(testing::TempDir()) /
                       ("link-run-" + std::to_string(id) + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string disk = (dir / "disk.img").string();
  fs::copy_file(std::string(DISCS) + "/cabinet_game.img", disk);
  // The game options with the car colour in bits 7-9 (and the tournament set-up page off).
  char record[16];
  std::snprintf(record, sizeof record, "0x%08X", 0x20011C24u | unsigned(slot) << 7);
  EXPECT_EQ(boardrun::RunCommand(std::string(MKCABBRAM) + " " + (dir / "cab.bram").string() +
                                 " --counter 0x17=" + record)
                .status,
            0);
  boardrun::Run r;
  r.image = GAME_BIN;
  r.disk = disk;
  r.retraces = retraces;
  r.script = script;
  r.env = "CONSOLE_CLOCK=real BOARD_DIAG_SWITCHES=0x80 BOARD_BRAM=" + (dir / "cab.bram").string() +
          " BOARD_NET_PEERS=0-" + std::to_string(count - 1) + " BOARD_NET_PORT=" + port +
          " BOARD_NET_ID=" + std::to_string(id);
  const fs::path shots = dir / "shots";
  r.env = "CONSOLE_SCREENSHOTS=" + shots.string() + " CONSOLE_SCREENSHOT_EVERY=10 " + r.env;
  const boardrun::Result run = boardrun::Start(r);
  std::vector<fs::path> pictures;
  for (const fs::directory_entry& e : fs::directory_iterator(shots))
    if (e.path().extension() == ".png")
      pictures.push_back(e.path());
  std::sort(pictures.begin(), pictures.end()); // in the order shown
  std::string text;
  for (const fs::path& p : pictures)
  {
    uint32_t w, h;
    std::vector<uint32_t> pixels;
    if (golden::ReadPng(p.string(), w, h, pixels))
      text += cabtext::Screen(pixels, w, h);
  }
  EXPECT_FALSE(text.empty()) << run.out;
  if (bound)
    *bound = run.out.find("cannot bind") == std::string::npos;
  fs::remove_all(dir);
  return text;
}

// The channel each slot last announced (event 0x112) in the frames heard on `port` until
// `done`; -1 for a slot never heard with one. The screen's log is no witness here: an attract
// page may draw over the very line that says which channel was taken.
void Listen(int port, const std::atomic<bool>& done, int (&channel)[8])
{
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
  const timeval wait = {0, 100000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  uint8_t f[1600];
  while (!done)
  {
    const ssize_t n = recv(fd, f, sizeof f, 0);
    // The message after the frame's 16 bytes of header: kind 22 (a race event), the slot at
    // 22, the type at 24, the pairs' values from 40, eight bytes apart.
    if (n < 16 + 52 || f[16 + 1] != 22)
      continue;
    uint16_t slot;
    uint32_t type;
    int32_t value;
    std::memcpy(&slot, &f[16 + 22], 2);
    std::memcpy(&type, &f[16 + 24], 4);
    std::memcpy(&value, &f[16 + 48], 4);
    if (type == 0x112 && slot < 8 && value != 0xFF)
      channel[slot] = value;
  }
  close(fd);
}

TEST(LinkRun, TwoCabinetsTakeChannelsOfTheirOwn)
{
  // A third station on the segment only listens.
  const int base = FreePorts(3);
  const std::string port = std::to_string(base);
  std::atomic<bool> done = false;
  int channel[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  std::thread listener([&] { Listen(base + 2, done, channel); });
  std::string shots[2];
  std::thread cabinets[2];
  for (int id = 0; id < 2; id++)
    // The wheel check's 360 frames, then ten seconds of attract.
    cabinets[id] = std::thread([&, id] { shots[id] = Cabinet(id, 3, id + 3, port, 960); });
  for (std::thread& t : cabinets)
    t.join();
  done = true;
  listener.join();
  // Each hears the other: no second cabinet of its own colour.
  for (int id = 0; id < 2; id++)
    EXPECT_EQ(shots[id].find("multiple"), std::string::npos) << shots[id];
  EXPECT_NE(channel[3], -1);
  EXPECT_NE(channel[4], -1);
  EXPECT_NE(channel[3], channel[4]);
}

std::string Press(int at, const char* button, int frames = 6)
{
  return std::to_string(at) + " 0 press " + button + "\n" + std::to_string(at + frames) +
         " 0 release " + button + "\n";
}

// Three coins at `at` (a credit), VIEW1 starts with the wheel hard left, the gas locks the
// first track, then the first car and the automatic whenever the rounds let the car select
// begin (a press too early in it, or after the lock, does nothing).
std::string Play(int at)
{
  std::string s = Press(at, "SELECT") + Press(at + 20, "SELECT") + Press(at + 40, "SELECT") +
                  std::to_string(at + 90) + " 0 stick left 0 128\n" + Press(at + 100, "SQUARE") +
                  Press(at + 230, "UP");
  for (int k = 0; k < 6; k++)
    s += Press(at + 330 + 60 * k, "UP");
  return s + std::to_string(at + 700) + " 0 stick left 128 128\n";
}

TEST(LinkRun, TwoCabinetsAgreeOnTheTrackAndTheCarsAndCountDownTogether)
{
  std::string shots[2];
  bool bound[2] = {true, true};
  for (int attempt = 0; attempt < 3; attempt++)
  {
    const std::string port = std::to_string(FreePorts(2));
    std::thread cabinets[2];
    for (int id = 0; id < 2; id++)
      // The second starts a second later: it joins the first's track select. The first holds
      // the gas in the race.
      cabinets[id] = std::thread(
          [&, id]
          {
            shots[id] = Cabinet(id, 2, id + 3, port, 2100,
                                Play(700 + 60 * id) + (id ? "" : "1600 0 press UP\n"), &bound[id]);
          });
    for (std::thread& t : cabinets)
      t.join();
    if (bound[0] && bound[1])
      break;
  }
  ASSERT_TRUE(bound[0] && bound[1]) << "no free ports";
  // What the logs show, read from pictures whose select rooms hide a row now and then: each
  // line in one cabinet's log or the other's.
  const std::string both = shots[0] + shots[1];
  for (const char* what : {"4-Yellow T Negotiate", "3-Purple T Negotiate", "4-Yellow R Negotiate",
                           "3-Purple R Negotiate", "Sim Manager is 3-Purple",
                           "COUNTDOWN -> PREPLAY2", "PREPLAY2 -> PLAYGAME"})
    EXPECT_NE(both.find(what), std::string::npos) << what << "\n" << both;
  // The grid the lower slot dealt reached the other unchanged.
  std::string lists[2];
  for (int id = 0; id < 2; id++)
  {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        shots[id], m,
        std::regex("Sim ID = ([0-9]+), drone_list = ([0-9a-f]{8}), pole_list: ([0-9a-f]{8})")))
        << shots[id];
    lists[id] = m[1].str() + " " + m[2].str() + " " + m[3].str();
  }
  EXPECT_EQ(lists[0], lists[1]);
  // The race's sim id is its manager's channel's (the last it took).
  const std::regex got("Got one: ([0-9]+)");
  int channel = -1;
  for (std::sregex_iterator i(shots[0].begin(), shots[0].end(), got), end; i != end; ++i)
    channel = std::stoi((*i)[1]);
  EXPECT_EQ(lists[0].substr(0, 3), std::to_string(100 + channel));
  // Each follows the other's car and the drones the other drives by their car states.
  for (const char* what : {"Following 4-Yellow", "Following 1-Green"})
    EXPECT_NE(shots[0].find(what), std::string::npos) << what << "\n" << shots[0];
  for (const char* what : {"Following 3-Purple", "Following 0-Red"})
    EXPECT_NE(shots[1].find(what), std::string::npos) << what << "\n" << shots[1];
  // The follower counted down by the manager's numbers.
  EXPECT_NE(shots[1].find("3-Purple Countdown gstate = COUNTDOWN, num 1"), std::string::npos);
}
} // namespace
