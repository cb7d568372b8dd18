// The machine link and its transport between units in one process (an in-process network):
// the console's transport that never opens, boot-up checks, attract agreement, track merging,
// the seed exchange, lockstep races with their resend loop and drops, pings, motion sync and
// the checks on every field a message brings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "boat/game/gameseed.h"
#include "boat/game/link.h"
#include "boat/game/statemgr.h"
#include "tests/boat/game/link_testnet.h"

namespace
{
using link_testnet::Hub;
using link_testnet::Unit;

// The tests drive the link and its transport through contexts that are installed one at a time, so
// several machines can share a process and a thread. A Console has no network behind it, while a
// Hub holds units whose messages travel when it is pumped. The Link fixture takes hub units
// through introduction, attract, selection and seed exchange up to the race, and the tests then
// check module state, the lines the host logged and the messages on the wire. The clock belongs to
// the test, so timeouts come out at exact tick counts.
constexpr uint32_t OUR_ID = 0x777;

// A machine without a network: the console's.
struct Console
{
  NetlinkContext context{};
  link_testnet::Host host;
  uint32_t clock = 100;
  Console()
  {
    // The host points at this object's own clock and the context at its own host, so a copied
    // Console would still refer to the original.
    host.clock = &clock;
    context.host = &host;
    // The init calls work on the installed context, so this one has to be in place first; the
    // previous one is put back afterwards.
    NetlinkContext* previous = netlink_Use(&context);
    netlink_ModuleInit();
    netcomm_ModuleInit();
    netlink_Use(previous);
  }
};

// Runs f with c installed and then restores the context that was there before, so calls can nest.
// The result is stored before the restore, so f must return a value; that is why the lambdas end
// in a plain return 0.
template <typename F> auto On(NetlinkContext& c, F f)
{
  NetlinkContext* previous = netlink_Use(&c);
  auto r = f();
  netlink_Use(previous);
  return r;
}

TEST(LinkTransport, TheConsolesTransportNeverOpens)
{
  Console c;
  On(c.context,
     [&]
     {
       NetcommConfig config{0, 1234};
       EXPECT_EQ(netcomm_Open(&config, netlink_Receive), 0);
       EXPECT_EQ(config.networkId, 0u);
       const uint8_t message[24] = {};
       // A send returns 1 when the message was not sent and 0 when it was, the reverse of
       // netcomm_SetMulticast, where 1 is success.
       EXPECT_EQ(netcomm_Send(0, 0, message, 24), 1);
       EXPECT_EQ(netcomm_ProcessReceived(), 0);
       EXPECT_EQ(netcomm_SetMulticast(0), 1) << "leaving while not joined";
       EXPECT_EQ(netcomm_SetMulticast(1), 0) << "no group to join";
       // All three registrations fail, but just two log a line: unit 4 is outside 0..3 and unit 0
       // is our own number.
       EXPECT_EQ(netcomm_RegisterUnit(5, 1), 0);
       EXPECT_EQ(netcomm_RegisterUnit(5, 4), 0);
       EXPECT_EQ(netcomm_RegisterUnit(5, 0), 0);
       return 0;
     });
  EXPECT_EQ(c.host.lines, (std::vector<std::string>{
                              "NETCOMM: Error trying to register an invalid unit num\n",
                              "NETCOMM: Error trying to register a unit with our unit id\n"}));

  // The link: off by the operator's adjustment (status 1), else the open fails (status 6).
  struct
  {
    uint32_t off;
    uint32_t status;
  } const rows[] = {{1, NETLINK_OFF}, {0, NETLINK_OPEN_FAILED | NETLINK_CHECK_FAILED}};
  for (const auto& row : rows)
  {
    Console m;
    m.host.adjustments[1] = row.off;
    On(m.context,
       [&]
       {
         EXPECT_EQ(netlink_Init(), 0);
         EXPECT_EQ(netlink_Module().status, row.status);
         EXPECT_EQ(netlink_Send(NETLINK_HEREIAM, 0, 0), 1);
         EXPECT_EQ(netlink_GetGroupCount(), 1);
         EXPECT_EQ(netlink_GetLinkCount(), 0);
         // Status 3 is our own unit and 1 a unit that is not linked. Number 9 is out of range and
         // reads as not linked too.
         EXPECT_EQ(netlink_GetUnitStatus(0), 3);
         EXPECT_EQ(netlink_GetUnitStatus(2), 1);
         EXPECT_EQ(netlink_GetUnitStatus(9), 1);
         return 0;
       });
    // The streamed text is evaluated just when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(m.host.lines.empty()) << m.host.lines.front();
  }
}

TEST(LinkTransport, SendsByModeAndTheQueueKeepsWhatTheCallbackLeaves)
{
  Hub hub;
  Unit& a = hub.Add(0);
  Unit& b = hub.Add(1);
  hub.Boot();
  const uint8_t message[24] = {1, 0, 15, 0};
  hub.With(a,
           [&]
           {
             // The first argument picks the address form: 1 is a unit number, 2 the group, 3 a
             // network id, and 7 is no form at all. Four sends are refused, yet two lines are
             // logged; the three accepted ones make up the wire count below.
             EXPECT_EQ(netcomm_Send(1, 0, message, 24), 1) << "to our own unit";
             EXPECT_EQ(netcomm_Send(1, 4, message, 24), 1);
             EXPECT_EQ(netcomm_Send(2, 0, message, 24), 1) << "not in the group";
             EXPECT_EQ(netcomm_Send(7, 0, message, 24), 1);
             EXPECT_EQ(netcomm_Send(1, 1, message, 24), 0);
             EXPECT_EQ(netcomm_Send(3, b.id, message, 24), 0);
             EXPECT_EQ(netcomm_SetMulticast(1), 1);
             EXPECT_EQ(netcomm_Send(2, 0, message, 24), 0);
             return 0;
           });
  EXPECT_EQ(a.host.lines, (std::vector<std::string>{
                              "NETCOMM: Error, tried to send a msg to invalid unit num!\n",
                              "NETCOMM: Error, must be in multicast group to send msgs to it!\n"}));
  EXPECT_EQ(hub.wire.size(), 3u);
  // A callback that keeps its messages: they stay queued and are counted on every drain.
  static int calls;
  calls = 0;
  hub.With(b,
           [&]
           {
             // The callback's 0 leaves the message in the queue. It has no captures, so that it
             // converts to a plain function pointer, which is why the counter is static and reset
             // before use.
             netlink_Current().comm.callback = [](const void*, uint32_t, uint32_t)
             {
               ++calls;
               return 0;
             };
             EXPECT_EQ(netcomm_ProcessReceived(), 2);
             EXPECT_EQ(netcomm_ProcessReceived(), 2);
             return 0;
           });
  // Two messages seen on two drains make 4 calls. Both still hold a slot, so 28 more fill the
  // queue to 30.
  EXPECT_EQ(calls, 4);
  // The queue's 30 slots: the 31st message is dropped with its line; oversized ones too.
  for (int i = 0; i < 28; ++i)
    EXPECT_EQ(netcomm_Enqueue(&b.context, a.id, message, 24), 1);
  EXPECT_EQ(netcomm_Enqueue(&b.context, a.id, message, 24), 0);
  uint8_t big[600] = {};
  // The queue is still full here, yet the line names the size, so an oversized message is reported
  // as such whether or not there is room.
  EXPECT_EQ(netcomm_Enqueue(&b.context, a.id, big, sizeof(big)), 0);
  EXPECT_TRUE(b.host.Has("NETCOMM: Receive queue full")) << b.host.lines.size();
  EXPECT_TRUE(b.host.Has("NETCOMM: Dropped a received msg of 600 bytes"));
}

// Units booted, introduced and online, all on one link.
class Link : public testing::Test
{
protected:
  Hub hub;
  // Each unit's selected track when the front end was left.
  std::vector<int32_t> selected;

  // Units are numbered from 0 in the order they are added, so a hub index is also a unit number.
  // All hellos are delivered before the first ONLINE goes out, so the units know each other by
  // then.
  void Units(int n)
  {
    for (int u = 0; u < n; ++u)
      hub.Add(static_cast<uint32_t>(u));
    hub.Boot();
    for (size_t i = 0; i < hub.Size(); ++i)
      hub.With(hub[i], [] { return netlink_Send(NETLINK_HEREIAM, 0, 0); });
    hub.Pump();
    for (size_t i = 0; i < hub.Size(); ++i)
      hub.With(hub[i], [] { return netlink_Send(NETLINK_ONLINE, 0, 0); });
    hub.Pump();
  }
  void Mode(int32_t mode)
  {
    for (size_t i = 0; i < hub.Size(); ++i)
      hub[i].host.mode = mode;
  }
  // Calls f(i) with unit i installed, so the netlink calls inside f act on that unit. The wrapper
  // returns 0 because Hub::With is given callables with a result.
  template <typename F> void Each(F f)
  {
    for (size_t i = 0; i < hub.Size(); ++i)
      hub.With(hub[i],
               [&]
               {
                 f(static_cast<int>(i));
                 return 0;
               });
  }
  LinkState& State(size_t i) { return hub[i].context.module.link; }
  NetlinkModule& Module(size_t i) { return hub[i].context.module; }

  // Attract agreement, selection and the seed exchange up to the go, as the state manager
  // drives them. Tracks chosen: unit i chooses tracks[i] and boat 3 + i.
  void ToRace(const std::vector<int32_t>& tracks)
  {
    Mode(STATEMGR_ATTRACT);
    Each([](int) { netlink_Send(NETLINK_ATTRACT_ENTER, 0, 0); });
    hub.Pump();
    Mode(STATEMGR_FRONTEND);
    // The choice is stored before SELECT_ENTER is sent, so the tracks can be merged while the
    // messages go round.
    Each([&](int i) { netlink_Module().selectedTrack = tracks[i]; });
    Each([](int) { netlink_Send(NETLINK_SELECT_ENTER, 0, 0); });
    hub.Pump();
    // The merged choice has to be read now: by the end of the seed exchange selectedTrack is back
    // at -1.
    selected.clear();
    for (size_t i = 0; i < hub.Size(); ++i)
      selected.push_back(Module(i).selectedTrack);
    Mode(STATEMGR_GAMESEED);
    Each(
        [&](int i)
        {
          // The seed carries the unit's own choice and not the track agreed in the selection, so
          // the merge of the seeds has to reach the same track by itself.
          hub[i].host.ourSeed.track = tracks[i];
          hub[i].host.ourSeed.boat = 3 + i;
          netlink_ResetGroup(0);
          netlink_PrepareGameSeed();
          netlink_LockGroup(0);
        });
    Each([](int) { netlink_Send(NETLINK_SELECT_BOAT, 0, 0); });
    hub.Pump();
    Each(
        [](int)
        {
          // Messages bring in the other units, so each unit adds its own bit and count here. With
          // three units that gives 1 + 2 = 3.
          SeedTable& s = netlink_Current().host->Seeds();
          s.groupSizeMask = static_cast<uint16_t>(s.groupSizeMask | netlink_GetOurMask());
          ++s.groupSizeCount;
          netlink_LockGroup(1);
        });
    Each([](int) { netlink_Send(NETLINK_GAMESEED_GROUPSIZE, 0, 0); });
    hub.Pump();
    // Every unit joins the group's multicast before the first seed goes out (a seed sent
    // earlier is resent by the seed sequence).
    Each([](int) { netlink_ElectMaster(); });
    Each([](int) { netlink_SendGameSeed(); });
    hub.Pump();
    Each(
        [](int)
        {
          // The same self-count as for the group size: a unit adds itself before its GO tells the
          // others.
          SeedTable& s = netlink_Current().host->Seeds();
          s.goMask = static_cast<uint16_t>(s.goMask | netlink_GetOurMask());
          ++s.goCount;
          netlink_ElectMaster();
          netlink_Send(NETLINK_GAMESEED_GO, 2, 2);
        });
    hub.Pump();
    Mode(STATEMGR_RACE);
  }

  // One race frame on every unit: each sends its game message (the end of the frame), then
  // each receives the others' (the start of the next).
  void RaceFrame()
  {
    // All sends come before the first receive. A unit that received first would sit in the resend
    // loop, waiting for a message not yet sent.
    Each([](int) { netlink_SendGameMsg(); });
    Each([](int) { netlink_ReceiveGameMsgs(1); });
  }
};

TEST_F(Link, ThreeUnitsBootAgreeMergeAndRaceInLockstep)
{
  Units(3);
  for (size_t i = 0; i < 3; ++i)
  {
    // The mask and the count include the unit itself: bits 0, 1 and 2 give 0x7.
    EXPECT_EQ(State(i).linkMask, 0x7) << i;
    EXPECT_EQ(State(i).linkCount, 3) << i;
    EXPECT_EQ(Module(i).status, 0u) << i;
    EXPECT_TRUE(hub[i].host.Has("NETLINK: Sent ONLINE, we are now online!\n"));
  }

  // Attract: every unit enters and the others answer; the groups hold all three, and a stage
  // waits until all three syncs are counted.
  Mode(STATEMGR_ATTRACT);
  Each([](int) { netlink_Send(NETLINK_ATTRACT_ENTER, 0, 0); });
  hub.Pump();
  for (size_t i = 0; i < 3; ++i)
  {
    EXPECT_EQ(State(i).groupCount, 3) << i;
    EXPECT_EQ(Module(i).attractEntered, 1) << i;
  }
  Each(
      [](int)
      {
        // Each unit counts its own sync by hand, and the two that arrive from the others bring it
        // to 3.
        ++netlink_Module().attractCount;
        netlink_Send(NETLINK_ATTRACT_SYNC, 0, 0);
      });
  hub.Pump();
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(Module(i).attractCount, 3) << i;
  EXPECT_TRUE(hub[2].host.Has("NETLINK: Recd AttractSync, sync count = 3!\n"));

  // Selection: tracks 1 and 10 and none; everyone ends with track 10 (priority 1 beats 2).
  ToRace({1, 10, -1});
  for (size_t i = 0; i < 3; ++i)
  {
    EXPECT_EQ(selected[i], 10) << i;
    EXPECT_EQ(Module(i).selectedTrack, -1) << "nobody left in the selection";
    const SeedTable& s = hub[i].host.seeds;
    EXPECT_EQ(State(i).groupCount, 3) << i;
    EXPECT_EQ(s.groupSizeCount, 3) << i;
    EXPECT_EQ(s.mask, 0x7) << i;
    EXPECT_EQ(s.units, 3) << i;
    EXPECT_EQ(s.goCount, 3) << i;
    EXPECT_EQ(Module(i).destination, NETLINK_TO_GROUP) << i;
  }
  // The same merged set-up on every machine.
  MergedSetup merged[3];
  // Each machine merges its own seed table. Equal results are what let the races run in step
  // without exchanging the merged set-up.
  for (size_t i = 0; i < 3; ++i)
    gameseed_Merge(hub[i].host.seeds, &merged[i]);
  for (size_t i = 0; i < 3; ++i)
  {
    EXPECT_EQ(merged[i].track, 10) << i;
    ASSERT_EQ(merged[i].racerCount, 3) << i;
    for (int r = 0; r < 3; ++r)
      EXPECT_EQ(merged[i].racers[r].boat, 3 + merged[i].racers[r].unit);
  }

  // Lockstep: every frame each unit takes the others' controls of that frame.
  for (int f = 1; f <= 20; ++f)
  {
    // The value tells both sender and frame. In frame 5 unit 2 sends 25, so a late control would
    // show as 24 and one from unit 1 as 15.
    for (size_t i = 0; i < 3; ++i)
      hub[i].host.player0[0] = static_cast<uint8_t>(10 * i + f);
    RaceFrame();
    for (size_t i = 0; i < 3; ++i)
      for (size_t j = 0; j < 3; ++j)
      {
        // A unit's own controls do not come by message; they are copied from player 0, which the
        // host counts as 20 copies below.
        if (i == j)
          continue;
        EXPECT_EQ(hub[i].host.racerControls[j][0], 10 * j + f) << i << " " << j << " " << f;
      }
  }
  for (size_t i = 0; i < 3; ++i)
  {
    EXPECT_EQ(Module(i).raceFrame, 20u);
    EXPECT_EQ(hub[i].host.Count("NETLINK: Had to resend"), 0) << i;
    EXPECT_EQ(hub[i].host.copies, 20) << i;
  }
}

TEST_F(Link, ASilentUnitIsDroppedAfter94TicksAndSevenResends)
{
  Units(3);
  ToRace({4, 4, 4});
  // One complete frame runs first, so the silence starts in the middle of a race that was in step.
  RaceFrame();
  hub[2].silent = true;
  const uint32_t before = hub.clock;
  hub.With(hub[0],
           []
           {
             netlink_SendGameMsg();
             return 0;
           });
  // Unit 1 sends too, so unit 0 waits for unit 2 alone.
  hub.With(hub[1],
           []
           {
             netlink_SendGameMsg();
             return 0;
           });
  hub.With(hub[0], [] { return netlink_ReceiveGameMsgs(1); });
  // Unit 0 resends at ticks 12, 24 and so on up to 84, which makes 7. The eighth would fall on
  // tick 96, after the wait ends at 94.
  EXPECT_EQ(hub.clock - before, 94u);
  const auto& lines = hub[0].host;
  EXPECT_EQ(lines.Count("NETLINK: Had to resend the game msg, could spell trouble!\n"), 7);
  EXPECT_TRUE(lines.Has("NETLINK: Did not recieve unit 2 game msg in time, kicking him off the "
                        "link!\n"));
  EXPECT_TRUE(lines.Has("NETLINK: Sent ERROR, error code = 3\n"));
  EXPECT_EQ(State(0).groupCount, 2);
  EXPECT_EQ(State(0).linkMask, 0x3);
  EXPECT_NE(Module(0).status & NETLINK_UNIT_DROPPED, 0u);
  // Status 2 marks a unit that was dropped, as against 1 for one that was not linked.
  EXPECT_EQ(hub.With(hub[0], [] { return netlink_GetUnitStatus(2); }), 2);
  EXPECT_EQ(hub[0].host.drops, 1);
  // Unit 1 hears the error and drops unit 2 too; both race on together.
  hub.With(hub[1], [] { return netlink_ReceiveGameMsgs(1); });
  EXPECT_TRUE(hub[1].host.Has("NETLINK: error msg received, from unit 0, kicking unit 2 off the "
                              "link\n"));
  EXPECT_EQ(State(1).groupMask, 0x3);
  const uint32_t later = hub.clock;
  for (int f = 0; f < 3; ++f)
  {
    hub.With(hub[0],
             []
             {
               netlink_SendGameMsg();
               return 0;
             });
    hub.With(hub[1],
             []
             {
               netlink_SendGameMsg();
               return 0;
             });
    hub.With(hub[0], [] { return netlink_ReceiveGameMsgs(1); });
    hub.With(hub[1], [] { return netlink_ReceiveGameMsgs(1); });
  }
  // The group is down to units 0 and 1, whose messages are already sent at each receive, so the
  // clock stands still.
  EXPECT_EQ(hub.clock, later) << "no more waiting";
  // Resends are 12 ticks apart from unit + 12: at most 7 fit before the 94th tick.
  int resends = 0;
  for (const auto& w : hub.wire)
    resends += w.type == NETLINK_GAMEMSG && w.unit == 0;
  // Unit 0's game messages: one in the full frame, one in the frame unit 2 missed, 7 resends and
  // three in the frames after the drop.
  EXPECT_EQ(resends, 1 + 1 + 7 + 3);
}

TEST_F(Link, AUnitWithoutPingsIsDroppedAfter1300Ticks)
{
  Units(3);
  Mode(STATEMGR_ATTRACT);
  hub[2].silent = true;
  const uint32_t start = hub.clock;
  uint32_t droppedAt = 0;
  // The loop covers at most 2000 ticks. If the unit is not dropped, droppedAt stays 0 and the
  // lower bound below fails.
  for (int step = 0; step < 200 && !droppedAt; ++step)
  {
    hub.clock += 10;
    Each(
        [&](int i)
        {
          if (i < 2)
            netlink_ReceiveGameMsgs(1);
        });
    if (!(State(0).linkMask & 0x4))
      droppedAt = hub.clock - start;
  }
  EXPECT_GE(droppedAt, 1300u);
  // The clock moves in steps of 10, so the drop can be seen up to one step after the limit.
  EXPECT_LE(droppedAt, 1310u);
  EXPECT_TRUE(hub[0].host.Has("NETLINK: Error, unit 2 has not pinged us in time\n"));
  // Code 2 goes with missing pings, where code 3 went with a missing game message.
  EXPECT_TRUE(hub[0].host.Has("NETLINK: Sent ERROR, error code = 2\n"));
  EXPECT_EQ(State(0).linkMask & 0x2, 0x2) << "unit 1 pings every 500 ticks";
  // With a ping every 500 ticks, two are due by tick 1000, before the drop ends the loop.
  EXPECT_GE(hub.Sent(NETLINK_PING, 1), 2);
}

TEST_F(Link, MotionSyncReportsEachUnitOncePerRace)
{
  Units(2);
  ToRace({4, 4});
  // Unit 1's own state and unit 0's copy of it: the velocity and the position differ.
  NetlinkSnapshot s{};
  s.motion.mass = 2.0f;
  s.motion.linearVelocity[0] = 10.0f;
  s.orient[0] = 5.0f;
  // Index 1 is the racer of unit 1 on both hosts. Unit 0 holds 10.0 and unit 1 holds 10.5, which
  // the report prints as mine and his.
  hub[0].host.snapshots[1] = s;
  s.motion.linearVelocity[0] = 10.5f;
  s.orient[0] = 5.0f + 1e-6f;
  s.racerFlags[3] = 1;
  hub[1].host.snapshots[1] = s;
  // Both frames find the same difference, but the second adds no report, so the counts below stay
  // at 1.
  RaceFrame();
  RaceFrame();
  const auto& h = hub[0].host;
  EXPECT_EQ(h.Count("NETLINK: OUT OF SYNC"), 1);
  EXPECT_TRUE(h.Has("NETLINK: OUT OF SYNC WITH UNIT 1, AT FRAME 1, MOTION ERROR 164352\n"))
      << (h.lines.empty() ? "" : h.lines.back());
  EXPECT_TRUE(h.Has("   NETLINK: LinearVelocity_WS:\n  mine: 10.0000000000, 0.0000000000, "
                    "0.0000000000\n   his: 10.5000000000, 0.0000000000, 0.0000000000\n"));
  EXPECT_TRUE(h.Has("   NETLINK: Pos:\n"));
  EXPECT_TRUE(h.Has("   NETLINK: Phys Flags are out of whack!\n"));
  EXPECT_EQ(h.outOfSync, std::vector<int>{1});
  EXPECT_EQ(h.syncReports, 1);
  // Neither host was given a snapshot for unit 0, so both hold equal defaults and unit 1 finds
  // nothing to report.
  EXPECT_EQ(hub[1].host.Count("NETLINK: OUT OF SYNC"), 0) << "unit 0 is as unit 1 sees it";

  // The comparison: a ratio within 1e-5 when both are non-zero, else a difference.
  struct
  {
    float a, b;
    bool same;
  } const rows[] = {{1.0f, 1.000009f, true}, {1.0f, 1.00002f, false}, {0.0f, 9e-6f, true},
                    {0.0f, 2e-5f, false},    {-3.0f, 3.0f, false},    {1e-9f, 2e-9f, false}};
  // 1e-9 against 2e-9 differs by far less than 1e-5 but its ratio is far from 1, so it fails.
  // Against zero no ratio exists, so 9e-6 passes and 2e-5 does not. Opposite signs give a ratio of
  // -1.
  for (const auto& r : rows)
    EXPECT_EQ(netlink_CompareMotion(&r.a, &r.b, 1), r.same) << r.a << " " << r.b;
}

TEST_F(Link, AMessageForTheNextFrameCountsWithItsSecondControls)
{
  Units(2);
  ToRace({4, 4});
  NetlinkGameMsg g{};
  g.header = {1, NETLINK_GAMEMSG, hub[1].id};
  // The race is about to enter frame 1, so this message is one frame ahead. It carries 22 for
  // frame 2 and 11 for the frame before, and unit 1 sends nothing else.
  g.frame = 2;
  g.controls[0] = 22;
  g.previous[0] = 11;
  g.framesToRun = 1;
  netcomm_Enqueue(&hub[0].context, hub[1].id, &g, sizeof(g));
  hub.With(hub[0],
           []
           {
             netlink_SendGameMsg();
             return netlink_ReceiveGameMsgs(1);
           });
  // Frame 1 takes the earlier controls and the message stays queued, since frame 2 still needs it.
  EXPECT_EQ(hub[0].host.racerControls[1][0], 11);
  hub.With(hub[0],
           []
           {
             netlink_SendGameMsg();
             return netlink_ReceiveGameMsgs(1);
           });
  EXPECT_EQ(hub[0].host.racerControls[1][0], 22);
  EXPECT_EQ(hub.With(hub[0], [] { return netcomm_ProcessReceived(); }), 0) << "taken";
  EXPECT_EQ(hub[0].host.Count("NETLINK: Had to resend"), 0);
  // An old one is thrown away; a frames-to-run value is a loop count and stays within 1..4.
  g.frame = 1;
  netcomm_Enqueue(&hub[0].context, hub[1].id, &g, sizeof(g));
  g.frame = 3;
  g.framesToRun = 1 << 30;
  netcomm_Enqueue(&hub[0].context, hub[1].id, &g, sizeof(g));
  const int frames = hub.With(hub[0],
                              []
                              {
                                netlink_SendGameMsg();
                                netlink_ReceiveGameMsgs(1);
                                // The result is the value stored by the call before, so a second
                                // call is needed to see what the message's frames-to-run became.
                                return netlink_ReceiveGameMsgs(1);
                              });
  EXPECT_TRUE(hub[0].host.Has("NETLINK: we have an old game msg, throw it away\n"));
  EXPECT_EQ(frames, NETLINK_MAX_FRAMES);
}

TEST_F(Link, HellosCheckTheProgramTheWorldAndTheUnitNumber)
{
  struct
  {
    uint32_t unit, checkA, checkB;
    // The receiver's status collects a bit per mismatch on top of the common 4: 0x10 for a unit
    // number equal to its own, 0x08 for checkA and 0x40 for checkB. The last row has all three,
    // 0x5c.
    uint32_t status;
  } const rows[] = {{1, 0x10001, 0xabcd, 0},
                    {0, 0x10001, 0xabcd, 0x14},
                    {1, 0x10001, 0x9999, 0x44},
                    {1, 0x20001, 0xabcd, 0x0c},
                    {0, 0x20001, 0x9999, 0x5c}};
  for (const auto& row : rows)
  {
    Hub h;
    Unit& a = h.Add(0);
    Unit& b = h.Add(row.unit);
    b.host.checkA = row.checkA;
    b.host.checkB = row.checkB;
    h.Boot();
    h.With(b, [] { return netlink_Send(NETLINK_HEREIAM, 0, 0); });
    h.Pump(1);
    EXPECT_EQ(a.context.module.status, row.status) << row.unit << " " << row.checkA;
    // The sender's id is entered in the table just when its hello passes the checks.
    EXPECT_EQ(a.context.module.link.networkIds[row.unit] == b.id, row.status == 0);
  }
}

TEST_F(Link, MessagesWithFieldsOutOfRangeAreDropped)
{
  Units(2);
  Mode(STATEMGR_FRONTEND);
  // Track 4 is there to be watched: a rejected message must leave it alone.
  hub[0].context.module.selectedTrack = 4;
  auto control = [&](uint16_t unit, uint16_t type, uint32_t payload)
  {
    NetlinkControlMsg m{};
    m.header = {unit, type, hub[1].id};
    m.payload = payload;
    return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&m),
                                reinterpret_cast<uint8_t*>(&m) + sizeof(m));
  };
  auto seed = [&](int16_t track, int16_t boat)
  {
    NetlinkSeedMsg m{};
    m.header = {1, NETLINK_GAMESEED, hub[1].id};
    m.track = track;
    m.boat = boat;
    return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&m),
                                reinterpret_cast<uint8_t*>(&m) + sizeof(m));
  };
  // The fields of the short seed are in range, so its length is the one thing wrong with it. The
  // long control message is built the same way.
  std::vector<uint8_t> shortSeed = seed(3, 3);
  shortSeed.resize(100);
  std::vector<uint8_t> longControl = control(1, NETLINK_PING, 0);
  longControl.resize(484);
  struct
  {
    std::vector<uint8_t> bytes;
    const char* line;
  } const rows[] = {
      {shortSeed, "NETLINK: Dropped a type 19 msg of 100 bytes\n"},
      {longControl, "NETLINK: Dropped a type 15 msg of 484 bytes\n"},
      {control(4, NETLINK_SELECT_TRACK, 1), "NETLINK: Dropped a msg from invalid unit 4\n"},
      {control(1, NETLINK_SEED, (13u << 16) | 2),
       "NETLINK: Dropped a type 3 msg with invalid track 13\n"},
      {control(1, NETLINK_SELECT_TRACK, static_cast<uint32_t>(-2)),
       "NETLINK: Dropped a type 10 msg with invalid track -2\n"},
      {control(1, NETLINK_ERROR, (7u << 16) | 3),
       "NETLINK: Dropped an error msg naming invalid unit 7\n"},
      {seed(14, 3), "NETLINK: Dropped a type 19 msg with invalid track 14\n"},
      {seed(3, 13), "NETLINK: Dropped a type 19 msg with invalid boat 13\n"},
      {seed(3, -1), "NETLINK: Dropped a type 19 msg with invalid boat -1\n"},
  };
  for (const auto& row : rows)
  {
    hub[0].host.lines.clear();
    netcomm_Enqueue(&hub[0].context, hub[1].id, row.bytes.data(),
                    static_cast<uint32_t>(row.bytes.size()));
    // A dropped message is still taken from the queue, so it counts as 1 here and cannot hold up
    // the next row.
    EXPECT_EQ(hub.With(hub[0], [] { return netcomm_ProcessReceived(); }), 1);
    EXPECT_EQ(hub[0].host.lines, std::vector<std::string>{row.line});
    // Apart from the logged line nothing may change: the chosen track and the mask of both units
    // stay as they were.
    EXPECT_EQ(hub[0].context.module.selectedTrack, 4);
    EXPECT_EQ(hub[0].context.module.link.linkMask, 0x3);
  }
  // In range: track 1 replaces track 4 (priority 2 before 3).
  const auto ok = control(1, NETLINK_SELECT_TRACK, 1);
  netcomm_Enqueue(&hub[0].context, hub[1].id, ok.data(), static_cast<uint32_t>(ok.size()));
  hub.With(hub[0], [] { return netcomm_ProcessReceived(); });
  EXPECT_EQ(hub[0].context.module.selectedTrack, 1);
}

TEST_F(Link, StandaloneCallsKeepOnlyTheFrameBookkeeping)
{
  Console c;
  c.host.adjustments[1] = 1;
  c.host.mode = STATEMGR_RACE;
  On(c.context,
     [&]
     {
       netlink_Init();
       // The call returns the stored value and then keeps its argument for the next one: 3 goes in
       // here and comes back from the call with 2.
       EXPECT_EQ(netlink_ReceiveGameMsgs(3), 1) << "1 at start";
       netlink_SendGameMsg();
       EXPECT_EQ(netlink_ReceiveGameMsgs(2), 3) << "the value given on the previous frame";
       netlink_SendGameMsg();
       EXPECT_EQ(netlink_Module().raceFrame, 2u);
       // Sending the game seed starts the race count over, so raceFrame falls from 2 to 0 even
       // without a link.
       EXPECT_EQ(netlink_SendGameSeed(), 1);
       EXPECT_EQ(netlink_Module().raceFrame, 0u);
       EXPECT_EQ(netcomm_ProcessReceived(), 0);
       return 0;
     });
  EXPECT_EQ(c.host.copies, 2) << "player 0's controls into the local racer every frame";
  EXPECT_EQ(c.host.Count("NETLINK: Sent"), 0);
  // Our own seed is still entered in the table, as bit 0 for unit 0, so a race can be set up
  // alone.
  EXPECT_EQ(c.host.seeds.mask, 0x1);
}
} // namespace
