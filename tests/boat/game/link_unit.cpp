// link_unit.cpp -- one linked machine as a process, for the link's tests between processes:
// the program's link over the local-socket network (CONSOLE_LINK), on the real clock, driven
// a step at a time by commands on stdin. Each step runs the state manager's part of it, then
// pumps the link (the frame loop's receive) until the step's messages from every other unit
// have been taken, and answers "done <step> key=value ..." (or "fail <step> <why>") on stdout.
// The link's lines go to stderr.
//
// Usage: boat_game_link_unit UNIT TRACKS   (TRACKS: each unit's track, e.g. "1,10,-1")
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "boat/game/gameseed.h"
#include "boat/game/link.h"
#include "boat/game/statemgr.h"
#include "console/base/local_link.h"
#include "tests/boat/game/link_testnet.h"

namespace
{
// The unit's host on the real clock: ticks of 1/60 s since the start.
class RealHost : public link_testnet::Host
{
public:
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  uint32_t Ticks() override
  {
    const auto t = std::chrono::steady_clock::now() - start;
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(t).count() *
                                 60 / 1000000);
  }
  // A pass of a wait gives the processor up for a moment, as the console's field wait does.
  void Idle() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
  // As the game does at the end of each frame's receive: our racer takes player 0's controls
  // (the next message's "previous" ones).
  void CopyPlayer0ToLocal() override
  {
    ++copies;
    std::memcpy(racerControls[adjustments[0] % NETLINK_UNITS], player0, 28);
  }
  void Print(const char* line) override
  {
    lines.emplace_back(line);
    std::fputs(line, stderr);
  }
};

RealHost g_host;
int g_unit = 0;
int g_units = 0;
std::vector<int> g_tracks;
uint32_t g_frame = 0;

NetlinkModule& M()
{
  return netlink_Module();
}
LinkState& L()
{
  return netlink_Module().link;
}
uint32_t All()
{
  return (1u << g_units) - 1;
}

// The frame loop's receive until done() holds; false after a generous time on the real clock.
bool Until(const std::function<bool()>& done)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  for (;;)
  {
    netlink_ReceiveGameMsgs(1);
    if (done())
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    g_host.Idle();
  }
}

int Others()
{
  return g_units - 1;
}

// One step; its report (without "done <step>"), or false.
bool Step(const std::string& step, std::istringstream& args, std::ostringstream& out)
{
  RealHost& h = g_host;
  if (step == "hello")
  {
    netlink_Send(NETLINK_HEREIAM, 0, 0);
    return Until([&] { return h.Count("NETLINK: Recd HereIAm from") >= Others(); });
  }
  if (step == "online")
  {
    netlink_Send(NETLINK_ONLINE, 0, 0);
    const bool ok = Until([&] { return L().linkMask == All(); });
    out << " link=" << int(L().linkMask) << " count=" << int(L().linkCount)
        << " status=" << M().status;
    return ok;
  }
  if (step == "attract")
  {
    h.mode = STATEMGR_ATTRACT;
    netlink_Send(NETLINK_ATTRACT_ENTER, 0, 0);
    const bool ok = Until(
        [&]
        {
          return L().groupCount == g_units && h.Count("NETLINK: Recd AttractEnter") >= Others() &&
                 h.Count("NETLINK: Recd AttractReply") >= Others();
        });
    out << " group=" << int(L().groupCount) << " entered=" << int(M().attractEntered);
    return ok;
  }
  if (step == "sync")
  {
    ++M().attractCount;
    netlink_Send(NETLINK_ATTRACT_SYNC, 0, 0);
    const bool ok = Until([&] { return M().attractCount >= g_units; });
    out << " count=" << M().attractCount;
    return ok;
  }
  if (step == "select")
  {
    h.mode = STATEMGR_FRONTEND;
    M().selectedTrack = g_tracks[g_unit];
    netlink_Send(NETLINK_SELECT_ENTER, 0, 0);
    int choosing = 0;
    for (int u = 0; u < g_units; ++u)
      choosing += u != g_unit && g_tracks[u] >= 0;
    const bool ok = Until(
        [&]
        {
          return h.Count("NETLINK: Recd SelectEnter") >= Others() &&
                 h.Count("NETLINK: Recd SelectTrack") >= choosing;
        });
    out << " track=" << M().selectedTrack;
    return ok;
  }
  if (step == "boat")
  {
    h.mode = STATEMGR_GAMESEED;
    h.ourSeed.track = g_tracks[g_unit];
    h.ourSeed.boat = 3 + g_unit;
    netlink_ResetGroup(0);
    netlink_PrepareGameSeed();
    netlink_LockGroup(0);
    netlink_Send(NETLINK_SELECT_BOAT, 0, 0);
    return Until(
        [&]
        {
          return L().groupCount == g_units && h.Count("NETLINK: Recd SelectBoat") >= Others() &&
                 h.Count("NETLINK: Recd GameseedJoin") >= Others();
        });
  }
  if (step == "groupsize")
  {
    SeedTable& s = h.seeds;
    s.groupSizeMask = static_cast<uint16_t>(s.groupSizeMask | netlink_GetOurMask());
    ++s.groupSizeCount;
    netlink_LockGroup(1);
    netlink_Send(NETLINK_GAMESEED_GROUPSIZE, 0, 0);
    return Until([&] { return s.groupSizeCount >= g_units; });
  }
  if (step == "seed")
  {
    netlink_ElectMaster();
    netlink_SendGameSeed();
    const bool ok = Until([&] { return h.seeds.units >= g_units; });
    out << " mask=" << h.seeds.mask;
    return ok;
  }
  if (step == "go")
  {
    SeedTable& s = h.seeds;
    s.goMask = static_cast<uint16_t>(s.goMask | netlink_GetOurMask());
    ++s.goCount;
    netlink_ElectMaster();
    netlink_Send(NETLINK_GAMESEED_GO, 2, 2);
    const bool ok = Until([&] { return s.goCount >= g_units; });
    MergedSetup merged;
    gameseed_Merge(s, &merged);
    out << " track=" << merged.track << " racers=" << merged.racerCount << " boats=";
    for (int r = 0; r < merged.racerCount; ++r)
      out << (r ? "," : "") << merged.racers[r].unit << ":" << merged.racers[r].boat;
    out << " destination=" << M().destination;
    h.mode = STATEMGR_RACE;
    return ok;
  }
  if (step == "race")
  {
    // Frames in lockstep: each frame's controls are 10 * unit + frame, and every other racer
    // in the group must show its unit's of this frame once the frame's receive returns.
    int frames = 0;
    args >> frames;
    int wrong = 0;
    uint32_t longest = 0;
    for (int i = 0; i < frames; ++i)
    {
      ++g_frame;
      h.player0[0] = static_cast<uint8_t>(10 * g_unit + g_frame);
      netlink_SendGameMsg();
      const uint32_t before = h.Ticks();
      netlink_ReceiveGameMsgs(1);
      longest = std::max(longest, h.Ticks() - before);
      for (int u = 0; u < g_units; ++u)
        if (u != g_unit && (L().groupMask & (1u << u)) &&
            h.racerControls[u][0] != static_cast<uint8_t>(10 * u + g_frame))
          ++wrong;
    }
    out << " frame=" << M().raceFrame << " wrong=" << wrong << " longest=" << longest
        << " group=" << L().groupMask << " link=" << int(L().linkMask) << " status=" << M().status
        << " resends=" << h.Count("NETLINK: Had to resend the game msg")
        << " kicked=" << h.Count("NETLINK: Did not recieve unit 2 game msg in time")
        << " heard=" << h.Count("NETLINK: error msg received, from unit")
        << " unit2=" << netlink_GetUnitStatus(2) << " drops=" << h.drops;
    return true;
  }
  if (step == "lines")
  {
    std::string start;
    std::getline(args >> std::ws, start);
    out << " count=" << h.Count(start);
    return true;
  }
  out << " unknown step";
  return false;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc < 3)
  {
    std::fprintf(stderr, "usage: %s UNIT TRACKS\n", argv[0]);
    return 2;
  }
  g_unit = std::atoi(argv[1]);
  g_units = static_cast<int>(console::LocalLink::ConfiguredPaths().size());
  std::istringstream tracks(argv[2]);
  for (std::string t; std::getline(tracks, t, ',');)
    g_tracks.push_back(std::atoi(t.c_str()));
  if (g_units < 2 || g_units > NETLINK_UNITS || static_cast<int>(g_tracks.size()) != g_units)
  {
    std::fprintf(stderr, "CONSOLE_LINK and TRACKS must name 2 to 4 units alike\n");
    return 2;
  }
  g_host.adjustments[0] = static_cast<uint32_t>(g_unit);
  g_host.adjustments[1] = 0;
  netlink_Current().host = &g_host;
  netlink_ModuleInit();
  netcomm_ModuleInit();
  const int opened = netlink_Init();
  std::printf("ready open=%d status=%u\n", opened, M().status);
  std::fflush(stdout);
  if (!opened)
    return 1;
  for (std::string line; std::getline(std::cin, line);)
  {
    std::istringstream args(line);
    std::string step;
    args >> step;
    if (step == "quit")
      break;
    std::ostringstream out;
    const bool ok = Step(step, args, out);
    std::printf("%s %s%s\n", ok ? "done" : "fail", step.c_str(), out.str().c_str());
    std::fflush(stdout);
  }
  netlink_Reset();
  return 0;
}
