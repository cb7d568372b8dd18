// link_test.cpp -- the link's messages on a fresh board: frames of other cabinets fed to the
// controller's receiver, what this cabinet sends read off its line; the filter, the queues,
// the acknowledgements, the event checks and the send errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "board/net/net_chip.h"
#include "cabinet/game/gattract.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/glink.h"
#include "cabinet/game/glinkev.h"
#include "cabinet/game/glinkrace.h"
#include "cabinet/game/gload.h"
#include "cabinet/game/gpace.h"
#include "cabinet/game/gselect.h"
#include "cabinet/game/gtourney.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/game/game.h"
#include "cabinet/net/net.h"
#include "tests/arcade/kernel/cab_fixture.h"

namespace
{
using namespace game;

alignas(8) uint8_t g_area[0x7800];
std::vector<std::vector<uint8_t>> g_line; // frames this cabinet put on the line
std::vector<std::vector<uint8_t>> g_handled;

const uint8_t OTHER[6] = {0x02, 0x4B, 0x56, 0x80, 0x00, 0x03};
const uint8_t ALL[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr uint8_t LOCAL = 2, SENDER = 3;

int32_t Keep(const uint8_t* m, uint32_t length)
{
  g_handled.emplace_back(m, m + length);
  return 0;
}

class Link : public CabKernel
{
protected:
  void SetUp() override
  {
    CabKernel::SetUp();
    InterruptsOn();
    g_line.clear();
    g_handled.clear();
    ASSERT_EQ(net_init(g_area, sizeof g_area, nullptr, 0), 2u);
    Chip().transmit = [](const uint8_t* f, size_t n) { g_line.emplace_back(f, f + n); };
    link_start(LOCAL);
    link_set_handler(LINK_EVENT, Keep);
    link_set_handler(LINK_CAR_STATE, Keep);
    Settle();
    g_line.clear(); // the start's ping
  }
  void TearDown() override
  {
    Chip().transmit = nullptr;
    net_stop();
    CabKernel::TearDown();
  }
  static board::NetChip& Chip() { return board::Current().net(); }
  static void Settle(int ms = 10)
  {
    for (int i = 0; i < ms; i++)
      WaitUs(1000);
  }
  // A frame from cabinet SENDER carrying `message` (its header's length set to `length`).
  static std::vector<uint8_t> Frame(std::vector<uint8_t> message, const uint8_t* to = ALL)
  {
    std::vector<uint8_t> f(16);
    std::memcpy(f.data(), to, 6);
    std::memcpy(f.data() + 6, OTHER, 6);
    f[12] = 0x55;
    f[13] = 0x8F;
    f.insert(f.end(), message.begin(), message.end());
    f.resize(std::max<size_t>(f.size(), 60)); // padded as the sender's chip pads
    return f;
  }
  static std::vector<uint8_t> Header(uint8_t cls, uint16_t length, uint32_t sim_id = 0,
                                     uint32_t slot = SENDER)
  {
    std::vector<uint8_t> m(16);
    m[0] = LINK_VERSION;
    m[1] = cls;
    std::memcpy(&m[2], &length, 2);
    std::memcpy(&m[4], &sim_id, 4);
    const uint32_t word = slot << 4;
    std::memcpy(&m[8], &word, 4);
    return m;
  }
  static std::vector<uint8_t> Event(std::vector<LinkPair> pairs, uint32_t sim_id = 0,
                                    int length_error = 0)
  {
    std::vector<uint8_t> m =
        Header(LINK_EVENT, uint16_t(40 + 8 * pairs.size() + length_error), sim_id);
    const uint16_t body[4] = {0xFFFF, 0xFFFF, LINK_NODE, SENDER};
    const uint32_t words[3] = {0x101, uint32_t(pairs.size()), 0};
    m.insert(m.end(), reinterpret_cast<const uint8_t*>(body),
             reinterpret_cast<const uint8_t*>(body) + 8);
    m.insert(m.end(), reinterpret_cast<const uint8_t*>(words),
             reinterpret_cast<const uint8_t*>(words) + 12);
    for (const LinkPair& p : pairs)
      m.insert(m.end(), reinterpret_cast<const uint8_t*>(&p),
               reinterpret_cast<const uint8_t*>(&p) + 8);
    m.resize(m.size() + 4 + size_t(length_error > 0 ? length_error : 0));
    return m;
  }
  static void Feed(const std::vector<uint8_t>& f) { Chip().Receive(f.data(), f.size()); }
  static int Acks()
  {
    int n = 0;
    for (const auto& f : g_line)
      n += f.size() >= 32 && f[16 + 1] == LINK_ACK;
    return n;
  }
};

TEST_F(Link, AcknowledgesEachMessageOnceAndNeverAnAcknowledgement)
{
  Feed(Frame(Event({{1, SENDER}, {2, 3}})));
  Settle();
  link_poll(false);
  ASSERT_EQ(g_handled.size(), 1u);
  ASSERT_EQ(Acks(), 1);
  const std::vector<uint8_t>& a = g_line[0];
  // To the sender's station, 36 bytes, addressed to its slot, from this one.
  EXPECT_EQ(0, std::memcmp(a.data(), OTHER, 6));
  uint16_t length, to, from;
  uint32_t word;
  std::memcpy(&length, &a[16 + 2], 2);
  std::memcpy(&to, &a[16 + 18], 2);
  std::memcpy(&from, &a[16 + 22], 2);
  std::memcpy(&word, &a[16 + 32], 4);
  EXPECT_EQ(length, 36);
  EXPECT_EQ(to, SENDER);
  EXPECT_EQ(from, LOCAL);
  EXPECT_EQ(word, uint32_t(SENDER) << 4);
  // An acknowledgement to this cabinet marks its sender heard and is not answered; one to
  // another slot is filtered.
  auto ack = [](uint16_t addressed)
  {
    std::vector<uint8_t> m = Header(LINK_ACK, 36);
    const uint16_t body[4] = {LINK_NODE, addressed, LINK_NODE, SENDER};
    const uint32_t words[3] = {3, 1, uint32_t(LOCAL) << 4};
    m.insert(m.end(), reinterpret_cast<const uint8_t*>(body),
             reinterpret_cast<const uint8_t*>(body) + 8);
    m.insert(m.end(), reinterpret_cast<const uint8_t*>(words),
             reinterpret_cast<const uint8_t*>(words) + 12);
    return m;
  };
  const uint32_t filtered = link_state().filtered;
  Feed(Frame(ack(LOCAL)));
  Feed(Frame(ack(5)));
  Settle();
  link_poll(false);
  EXPECT_EQ(Acks(), 1);
  EXPECT_TRUE(g_link.live_mask & 1u << SENDER);
  EXPECT_EQ(link_state().filtered, filtered + 1);
}

TEST_F(Link, FiltersWhatIsNotThisRacesOrNotWellFormed)
{
  link_set_sim_id(102);
  struct Case
  {
    const char* what;
    std::vector<uint8_t> message;
    bool taken;
  };
  std::vector<uint8_t> bad_version = Event({{1, SENDER}});
  bad_version[0] = 0x17;
  std::vector<uint8_t> class_32 = Event({{1, SENDER}});
  class_32[1] = 32;
  std::vector<uint8_t> too_long = Header(LINK_OBJECT, 33);
  too_long.resize(33);
  std::vector<uint8_t> past_frame = Event({{1, SENDER}});
  past_frame[2] = 160; // within the limit, more than the frame holds
  std::vector<uint8_t> own_car = Header(LINK_CAR_STATE, 40, 0, LOCAL);
  own_car.resize(40);
  const std::vector<Case> cases = {
      {"an event of this race", Event({{1, SENDER}}, 102), true},
      {"a broadcast event (sim id 0)", Event({{1, SENDER}}, 0), true},
      {"another race's event", Event({{1, SENDER}}, 101), false},
      {"version 0x17", bad_version, false},
      {"class 32", class_32, false},
      {"an object state over 32 bytes", too_long, false},
      {"a length past the frame", past_frame, false},
      {"this cabinet's own car state", own_car, false},
      {"ten pairs", Event(std::vector<LinkPair>(10, LinkPair{1, SENDER}), 102), true},
  };
  for (const Case& c : cases)
  {
    g_handled.clear();
    const uint32_t received = link_state().received;
    Feed(Frame(c.message));
    Settle();
    link_poll(false);
    link_poll(true);
    EXPECT_EQ(link_state().received - received, c.taken ? 1u : 0u) << c.what;
  }
}

TEST_F(Link, RejectsAnEventWholeByItsPairs)
{
  struct Case
  {
    const char* what;
    std::vector<uint8_t> message;
    bool handled;
  };
  const std::vector<Case> cases = {
      {"slot and track in range", Event({{1, 7}, {2, 3}, {6, 20}, {15, -2000}}), true},
      {"a track of 4", Event({{1, SENDER}, {2, 4}}), false},
      {"a tag of 23", Event({{1, SENDER}, {23, 0}}), false},
      {"a countdown of 21", Event({{1, SENDER}, {6, 21}}), false},
      {"a time below -2000", Event({{1, SENDER}, {15, -2001}}), false},
      {"laps 33 and a result kind 2", Event({{22, 33}, {9, 2}}), true},
      {"a length four bytes longer than its pairs", Event({{1, SENDER}}, 0, 4), false},
  };
  for (const Case& c : cases)
  {
    g_handled.clear();
    Feed(Frame(c.message));
    Settle();
    link_poll(false);
    EXPECT_EQ(g_handled.size(), c.handled ? 1u : 0u) << c.what;
  }
}

TEST_F(Link, SendsATagOf23AndRoutesEventsByType)
{
  const LinkPair pairs[2] = {{1, LOCAL}, {23, 5}};
  uint8_t group[6] = {0x03, 0x4B, 0x56, 0x00, 0x01, 0x04};
  link_set_group(group);
  link_set_sim_id(104);
  EXPECT_EQ(link_send_event(0x101, 2, pairs), 0);
  EXPECT_EQ(link_send_event(LINK_EV_RACE_A, 1, pairs), 0);
  EXPECT_EQ(link_send_event(LINK_EV_TOURNEY_B, 1, pairs), 0);
  Settle();
  ASSERT_EQ(g_line.size(), 3u);
  // A game event to the group with the race's sim id; the race start and the tournament's to
  // everyone with none.
  EXPECT_EQ(0, std::memcmp(g_line[0].data(), group, 6));
  EXPECT_EQ(g_line[0][17], LINK_EVENT);
  EXPECT_EQ(g_line[0][20], 104);
  EXPECT_EQ(g_line[0].size(), 16u + 40 + 16);
  EXPECT_EQ(0, std::memcmp(g_line[1].data(), ALL, 6));
  EXPECT_EQ(g_line[1][17], LINK_RACE_EVENT);
  EXPECT_EQ(g_line[1][20], 0);
  EXPECT_EQ(g_line[2][17], LINK_EVENT);
  EXPECT_EQ(0, std::memcmp(g_line[2].data(), ALL, 6));
  uint32_t tag;
  std::memcpy(&tag, &g_line[0][16 + 36 + 8], 4);
  EXPECT_EQ(tag, 23u);
}

TEST_F(Link, AFullTransmitRingIsASendErrorAndTheBuffersComeBack)
{
  const LinkPair pair = {1, LOCAL};
  const uint32_t free_before = net_free_buffers();
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  for (int i = 0; i < 5; i++)
    EXPECT_EQ(link_send_event(0x101, 1, &pair), 0) << i;
  CabIntLevelSet(level);
  EXPECT_EQ(link_state().send_errors, 1u);
  EXPECT_EQ(net_free_buffers(), free_before);
  Settle();
  EXPECT_EQ(g_line.size(), 4u);
}

TEST_F(Link, AQueueHolds255AndAcknowledgesTheOneItDrops)
{
  // The game's pool holds 112 buffers, fewer than the queue: a larger one here.
  alignas(8) static uint8_t big[300 * sizeof(NetBuf)];
  net_stop();
  ASSERT_EQ(net_init(big, sizeof big, nullptr, 0), 2u);
  link_start(LOCAL);
  link_set_handler(LINK_EVENT, Keep);
  // Frames a millisecond apart, so that each acknowledgement finds the transmit ring free.
  static std::vector<uint8_t> frame;
  frame = Frame(Event({{1, SENDER}}));
  board::Board& b = board::Current();
  for (int i = 0; i < 256; i++)
    b.Schedule(b.Now() + uint64_t(i + 1) * 1000000,
               [] { Chip().Receive(frame.data(), frame.size()); });
  Settle(300);
  EXPECT_EQ(link_state().received, 255u);
  EXPECT_EQ(Acks(), 256);
  link_poll(false);
  EXPECT_EQ(g_handled.size(), 255u);
  EXPECT_EQ(net_free_buffers(), 300u);
}

TEST_F(Link, TheLatestOnlyPollHandlesTheNewestStateOfEachCar)
{
  auto state = [](uint16_t car, uint8_t mark)
  {
    std::vector<uint8_t> m = Header(LINK_CAR_STATE, 40);
    m.resize(40);
    std::memcpy(&m[18], &car, 2);
    m[39] = mark;
    return m;
  };
  for (uint8_t mark = 1; mark <= 3; mark++)
    Feed(Frame(state(5, mark)));
  Feed(Frame(state(1, 9)));
  Feed(Frame(state(0x8001, 7))); // a moving object's: not a car
  Settle();
  link_poll(false);
  EXPECT_TRUE(g_handled.empty());
  link_poll(true);
  ASSERT_EQ(g_handled.size(), 2u);
  EXPECT_EQ(g_handled[0][18], 1);
  EXPECT_EQ(g_handled[1][18], 5);
  EXPECT_EQ(g_handled[1][39], 3);
  EXPECT_EQ(net_free_buffers(), sizeof g_area / sizeof(NetBuf));
}
} // namespace

// ---- the link's events ----

class LinkEvents : public Link
{
protected:
  void SetUp() override
  {
    Link::SetUp();
    // The game clock from 0, then the link started on it.
    eng::clock_stop();
    eng::clock_start();
    eng::TimerCalc(false);
    g_state = ATTRACT;
    link_start(LOCAL);
    Settle();
    g_line.clear();
  }
  void TearDown() override
  {
    eng::clock_stop();
    Link::TearDown();
  }
  // `ms` of game time, the simulation's negotiation stepped every 5 ms and the frame's poll
  // and ping every 16.
  static void Run(int ms)
  {
    for (int t = 0; t < ms; t += 5)
    {
      cab_io_w32(CAB_WATCHDOG, 0);
      WaitUs(5000);
      eng::TimerCalc(false);
      link_negotiate(2, 0);
      if (t % 16 < 5)
      {
        link_poll(false);
        link_ping(false);
      }
    }
  }
  static std::vector<uint8_t> Announce(uint32_t type, std::vector<LinkPair> pairs)
  {
    std::vector<uint8_t> m = Event(pairs);
    std::memcpy(&m[24], &type, 4);
    return m;
  }
  static void Channel(uint32_t channel)
  {
    Feed(Frame(Announce(LINK_EV_CHANNEL, {{1, SENDER}, {5, int32_t(channel)}, {5, 0xFF}})));
  }
};

TEST_F(LinkEvents, ACabinetAloneTakesAChannelAfterTryingIt)
{
  // Slot 2 first speaks (2 + 8) x 125 ms after the start.
  Run(1200);
  EXPECT_EQ(g_link.trying_channel, LINK_NONE);
  Run(100);
  EXPECT_NE(g_link.trying_channel, LINK_NONE);
  EXPECT_EQ(g_link.local_channel, LINK_NONE);
  const uint32_t tried = g_link.trying_channel;
  Run(2100);
  EXPECT_EQ(g_link.local_channel, tried);
  // Its announcements: event 0x112 of (slot, channel, join) every 250 ms or so.
  int announced = 0;
  for (const auto& f : g_line)
  {
    uint32_t type;
    std::memcpy(&type, &f[16 + 24], 4);
    announced += f[16 + 1] == LINK_RACE_EVENT && type == LINK_EV_CHANNEL;
  }
  // 3,400 ms less the 1,250 before the first.
  EXPECT_GE(announced, 8);
  EXPECT_LE(announced, 10);
}

TEST_F(LinkEvents, CabinetsPoweredTogetherTryChannelsOfTheirOwn)
{
  // Two cabinets from power-on, alike but for their slots: trying one channel in step, each
  // would take it while the other's announcement is on its way, then both leave it and
  // start over, in step again.
  uint32_t tried[2];
  for (int k = 0; k < 2; k++)
  {
    libc::srand(1);
    eng::clock_stop();
    eng::clock_start();
    eng::TimerCalc(false);
    link_start(uint8_t(LOCAL + k));
    Settle();
    Run((LOCAL + k + 8) * 125 + 100);
    tried[k] = g_link.trying_channel;
    ASSERT_NE(tried[k], LINK_NONE);
  }
  EXPECT_NE(tried[0], tried[1]);
}

TEST_F(LinkEvents, ACabinetLeavesAChannelAnotherAnnounces)
{
  Run(1300);
  const uint32_t tried = g_link.trying_channel;
  ASSERT_NE(tried, LINK_NONE);
  // Another cabinet announces the channel being tried: it is not taken, and the next try
  // avoids it while the other keeps announcing it.
  for (int i = 0; i < 12; i++)
  {
    Channel(tried);
    Run(250);
  }
  EXPECT_NE(g_link.local_channel, tried);
  Run(2200);
  ASSERT_NE(g_link.local_channel, LINK_NONE);
  const uint32_t mine = g_link.local_channel;
  EXPECT_NE(mine, tried);
  // With a channel of its own, another's announcement of it makes it start over.
  Channel(mine);
  Run(300);
  EXPECT_EQ(g_link.local_channel, LINK_NONE);
}

TEST_F(LinkEvents, PingsMakeASlotLiveUntilItIsSilentFor20Seconds)
{
  Feed(Frame(Announce(LINK_EV_PING, {{1, SENDER}, {20, SLOT_IDLE}, {11, 1250}})));
  Run(20);
  EXPECT_TRUE(g_link.live_mask & 1u << SENDER);
  EXPECT_EQ(g_link_slots[SENDER].state, uint32_t(SLOT_IDLE));
  EXPECT_FLOAT_EQ(g_link_slots[SENDER].version, 1.25f);
  // Without a version pair: 1.06.
  Feed(Frame(Announce(LINK_EV_PING, {{1, SENDER}, {20, SLOT_JOINING}})));
  Run(20);
  EXPECT_EQ(g_link_slots[SENDER].state, uint32_t(SLOT_JOINING));
  EXPECT_FLOAT_EQ(g_link_slots[SENDER].version, 1.06f);
  // This cabinet pings every 3 s.
  g_line.clear();
  Run(6100);
  int pings = 0;
  for (const auto& f : g_line)
  {
    uint32_t type;
    std::memcpy(&type, &f[16 + 24], 4);
    pings += type == LINK_EV_PING;
  }
  EXPECT_EQ(pings, 2);
  // Silent for 20 s in ATTRACT: removed. During a race nobody is.
  g_state = PLAYGAME;
  Run(14500);
  EXPECT_TRUE(g_link.live_mask & 1u << SENDER);
  g_state = ATTRACT;
  Run(100);
  EXPECT_FALSE(g_link.live_mask & 1u << SENDER);
  EXPECT_EQ(g_link_slots[SENDER].state, uint32_t(SLOT_INACTIVE));
}

// ---- a linked race's forming ----

class LinkRounds : public LinkEvents
{
protected:
  void SetUp() override
  {
    LinkEvents::SetUp();
    g_select = Select{};
    g_select.track = 1;
    g_select.shown = 5;
    g_select.flags = SLOT_START_FLAGS | SLOT_T;
    g_select.track_locked = 1;
    g_select.track_phase = 2;
    link_reset();
    link_rounds_clear();
    g_line.clear();
    g_state = TRKSEL;
  }
  // Event `type` of `pairs` after the slot pair, from cabinet `slot`.
  static std::vector<uint8_t> From(uint16_t slot, uint32_t type, std::vector<LinkPair> pairs)
  {
    pairs.insert(pairs.begin(), LinkPair{1, slot});
    std::vector<uint8_t> m = Event(pairs);
    const uint32_t word = uint32_t(slot) << 4;
    std::memcpy(&m[8], &word, 4);
    std::memcpy(&m[22], &slot, 2);
    std::memcpy(&m[24], &type, 4);
    return m;
  }
  // A track round's message: the slots heard, the round, the game mask.
  static void TrackRound(uint16_t slot, uint32_t heard, uint32_t round, uint32_t mask,
                         int32_t track = 1)
  {
    Feed(Frame(
        From(slot, LINK_EV_TRACK_ROUND,
             {{2, track}, {5, int32_t(heard)}, {5, int32_t(round)}, {5, int32_t(mask)}, {5, 7}})));
  }
  // Slots live, in the game and on track 1 with their track locked.
  static void InGame(uint32_t mask)
  {
    for (uint32_t i = 0; i < 8; i++)
      if (mask & 1u << i && i != LOCAL)
      {
        link_slot_set_state(i, SLOT_LOCKED);
        g_link_slots[i].track = 1;
        g_link_slots[i].flags = SLOT_START_FLAGS | SLOT_T;
      }
    g_link.game_mask = mask;
  }
  static std::vector<std::vector<uint8_t>> Sent(uint32_t type)
  {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& f : g_line)
    {
      uint32_t t;
      std::memcpy(&t, &f[16 + 24], 4);
      if (f[16 + 1] == LINK_EVENT || f[16 + 1] == LINK_RACE_EVENT)
        if (t == type)
          out.emplace_back(f.begin() + 16, f.end());
    }
    return out;
  }
};

TEST_F(LinkRounds, ATimedOutTrackRoundTakesTheMaskMostHoldTiesToTheLarger)
{
  // LOCAL is slot 2; its own entry holds the game mask it starts the round with.
  struct Case
  {
    uint32_t game;                              // the local game mask
    std::vector<std::pair<int, uint32_t>> held; // (slot, the mask it announces)
    uint32_t chosen;
  } cases[] = {
      {0x07, {{0, 0x07}, {1, 0x03}}, 0x07},            // {0,1,2} twice beats {0,1}
      {0x07, {{0, 0x05}, {1, 0x06}}, 0x07},            // one each: the more slots
      {0x05, {{0, 0x07}}, 0x07},                       // the other's, of more slots
      {0x0F, {{0, 0x07}, {1, 0x07}, {3, 0x07}}, 0x07}, // slot 3 loses the round
      {0x0D, {{0, 0x0D}}, 0x05},                       // 3, silent all round, has left it
      {0x05, {}, 0x04},                                // so has 0: alone
  };
  for (const Case& c : cases)
  {
    InGame(c.game);
    EXPECT_FALSE(link_track_round(game_clock()));
    for (const auto& [slot, mask] : c.held)
      TrackRound(uint16_t(slot), mask, 0, mask);
    Run(20);
    // Nobody agrees with everybody: after 2 s a new round.
    Run(2000);
    EXPECT_FALSE(link_track_round(game_clock()));
    EXPECT_EQ(g_link.game_mask, c.chosen) << std::hex << c.game;
    EXPECT_EQ(g_link_race.round, 1u);
    for (uint32_t i = 0; i < 8; i++)
      if (c.game & ~c.chosen & 1u << i)
      {
        EXPECT_EQ(g_link_slots[i].state, uint32_t(SLOT_INACTIVE)) << i;
      }
    TearDown();
    SetUp();
  }
}

TEST_F(LinkRounds, ARoundAgreesWhenEveryoneHeardTheSameGameAndABehindOneCatchesUp)
{
  InGame(0x0C);
  EXPECT_FALSE(link_track_round(game_clock()));
  // Slot 3 is four rounds on: this cabinet starts a new round at once, at its number.
  TrackRound(3, 0x08, 4, 0x0C);
  Run(20);
  EXPECT_FALSE(link_track_round(game_clock()));
  EXPECT_EQ(g_link_race.round, 4u);
  EXPECT_EQ(g_select.track_phase, 2);
  // Its round 4 heard both: agreed, though this cabinet's timer has not run out, once this
  // cabinet too has a channel.
  TrackRound(3, 0x0C, 4, 0x0C);
  Run(20);
  g_link.local_channel = LINK_NONE;
  EXPECT_FALSE(link_track_round(game_clock()));
  g_link.local_channel = 4;
  Run(200);
  EXPECT_TRUE(link_track_round(game_clock()));
  EXPECT_EQ(g_select.track_phase, 3);
  Run(20);
  const std::vector<std::vector<uint8_t>> sent = Sent(LINK_EV_TRACK_ROUND);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(link_event_value(sent.back().data(), 3), 4) << "the local round";
  EXPECT_EQ(link_event_value(sent.back().data(), 4), 0x0C) << "the game mask";
}

TEST_F(LinkRounds, AnEventShortOfThePairsItsTypeReadsIsDropped)
{
  InGame(0x0C);
  link_track_round(game_clock());
  Feed(Frame(From(3, LINK_EV_TRACK_ROUND, {{2, 1}, {5, 0x0C}, {5, 0}})));
  Run(20);
  EXPECT_FALSE(g_link_race.entry[3].filled);
  TrackRound(3, 0x0C, 0, 0x0C);
  Run(20);
  EXPECT_TRUE(g_link_race.entry[3].filled);
}

TEST_F(LinkRounds, TheSimManagerDealsDronesAheadOfTheCabinetsAndStartsTheRaceForAll)
{
  // LOCAL (2) and 3 race: 2 is the lowest slot, the manager.
  g_state = CARSEL;
  g_select.car_phase = 3;
  g_select.locked = 1;
  g_select.flags = SLOT_START_FLAGS | SLOT_T | SLOT_C;
  InGame(0x0C);
  g_link_slots[3].flags = SLOT_A | SLOT_T | SLOT_C | SLOT_D;
  g_link_slots[3].model = 6;
  ASSERT_TRUE(link_grid_step(game_clock()));
  EXPECT_EQ(g_link.manager, uint32_t(LOCAL));
  const LinkRace& r = g_link_race;
  // Drones in the six other slots, owned in turn by 2 and 3; every one placed before 6.
  for (uint32_t i = 0; i < 8; i++)
  {
    const uint32_t owner = r.owners >> (4 * i) & 0xF, place = r.poles >> (4 * i) & 0xF;
    if (i == 2 || i == 3)
    {
      EXPECT_EQ(owner, 8 + i);
      EXPECT_GE(place, 6u) << i;
    }
    else
    {
      EXPECT_EQ(owner, (i == 0 || i == 4 || i == 6) ? 2u : 3u) << i;
      EXPECT_LT(place, 6u) << i;
    }
  }
  // The flags: ANDed (K is this cabinet's only, D both's: ORed) with bit 7.
  EXPECT_EQ(r.flags_word & 0x83, 0x83u);
  // The race's cars: this one's first, then the others in slot order.
  EXPECT_EQ(r.cars, 8);
  EXPECT_EQ(g_car_slots[0].kind, CAR_HUMAN);
  EXPECT_EQ(g_car_slots[0].model, 5);
  EXPECT_EQ(g_car_slots[3].kind, CAR_HUMAN) << "slot 3, after 0 and 1";
  EXPECT_EQ(g_car_slots[3].model, 6);
  EXPECT_EQ(g_car_slots[1].kind, CAR_DRONE);
  EXPECT_EQ(g_car_slots[1].owner, 2);
  // The race start goes at once and every 200 ms while the race forms (the game step's).
  for (int ms = 0; ms < 450; ms += 10)
  {
    Run(10);
    link_race_frame();
  }
  const std::vector<std::vector<uint8_t>> starts = Sent(LINK_EV_START);
  ASSERT_GE(starts.size(), 3u);
  EXPECT_EQ(starts[0][1], LINK_RACE_EVENT);
  EXPECT_EQ(uint32_t(link_event_value(starts[0].data(), 4)), r.owners);
  EXPECT_EQ(uint32_t(link_event_value(starts[0].data(), 5)), r.poles);
}

TEST_F(LinkRounds, AnotherCabinetsRaceStartAndCountdownAreFollowed)
{
  // Slot 1 is the manager of a race of 1 and LOCAL.
  g_state = CARSEL;
  g_select.car_phase = 3;
  InGame(0x06);
  link_slot_set_state(1, SLOT_BUSY);
  g_link_slots[1].channel = 9;
  EXPECT_FALSE(link_grid_step(game_clock()));
  // Another track's start is not this race's.
  // Owners: 0 and 5-7 nobody's, 1 and 2 the cabinets', 3 a drone of LOCAL, 4 one of 1. Places:
  // 3, 4, 1, then LOCAL.
  const int32_t owners = int32_t(0xFED12A98), poles = int32_t(0xFFF1032F);
  Feed(Frame(From(1, LINK_EV_START, {{2, 2}, {6, 3}, {5, 0x83}, {13, owners}, {14, poles}})));
  Run(20);
  EXPECT_FALSE(g_link.race_started);
  Feed(Frame(From(1, LINK_EV_START, {{2, 1}, {6, 3}, {5, 0x83}, {13, owners}, {14, poles}})));
  Run(20);
  ASSERT_TRUE(link_grid_step(game_clock()));
  EXPECT_EQ(g_link.manager, 1u);
  EXPECT_EQ(link_state().sim_id, 109u) << "the manager's channel";
  EXPECT_TRUE(g_race_catchup);
  // Cars: LOCAL's, then 1 the manager's, 3 and 4 the drones.
  EXPECT_EQ(g_link_race.cars, 4);
  EXPECT_EQ(link_car_of_slot(1), 1u);
  EXPECT_EQ(link_car_of_slot(3), 2u);
  EXPECT_EQ(g_car_slots[2].owner, LOCAL);
  EXPECT_EQ(link_car_of_slot(0), 0xFFu);
  EXPECT_EQ(link_grid_place(0), 3) << "LOCAL's place";
  EXPECT_EQ(link_grid_place(2), 0);
  // The countdown: the manager's number shown, the local timer cut to it.
  g_state = COUNTDOWN;
  g_link.race_phase = 2;
  link_countdown_begin();
  timer_set(4000);
  Feed(Frame(From(1, LINK_EV_COUNTDOWN, {{2, 1}, {6, 1}})));
  Run(20);
  EXPECT_EQ(link_countdown(timer_remaining()), 1);
  EXPECT_LE(timer_remaining(), 1999);
}

// The tournament's events: the set-up every cabinet applies, the start messages TRACK1-3 and
// JOIN send and what they do to a tournament cabinet waiting in attract.
class LinkTourney : public LinkRounds
{
protected:
  void SetUp() override
  {
    LinkRounds::SetUp();
    g_state = ATTRACT;
    tourney_defaults(gTourney);
    tourney_save();
    g_tourney_pending_join = 0;
    g_line.clear();
  }
  void TearDown() override
  {
    tourney_defaults(gTourney);
    tourney_refresh();
    g_tournament = {};
    LinkRounds::TearDown();
  }
  // The 0x10E messages sent: (start track, start value) each.
  static std::vector<std::pair<int32_t, int32_t>> Starts()
  {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const auto& m : Sent(LINK_EV_TOURNEY_START))
    {
      int32_t track, start;
      std::memcpy(&track, &m[36 + 8 + 4], 4);
      std::memcpy(&start, &m[36 + 16 + 4], 4);
      out.emplace_back(track, start);
    }
    return out;
  }
  // Frames of the sender with `level` held (its edges against the frame before).
  void Hold(uint32_t level, int frames = 3)
  {
    for (int i = 0; i < frames; i++)
    {
      tourney_sender(level, level & ~last_);
      last_ = level;
    }
    Settle();
  }
  uint32_t last_ = 0;
};

TEST_F(LinkTourney, ASetUpIsAppliedByEveryCabinetAndEndsThePageOfOneItPutsIn)
{
  timer_set(20000);
  // Slots 3 and 5, track 2, car 4, Quick; 12 laps on track 1.
  const uint32_t flags = 2u << 1 | 2u << 3 | 4u << 6 | 3u << 10 | 3u << 12 | 3u << 14 | 0x28u << 16;
  Feed(Frame(From(SENDER, LINK_EV_TOURNEY, {{18, int32_t(flags)}, {19, 12}, {19, 0}, {19, 0}})));
  Run(20);
  EXPECT_EQ(gTourney.cabinet_mask, 0x28u);
  EXPECT_EQ(gTourney.track, 2);
  EXPECT_EQ(gTourney.car, 4);
  EXPECT_EQ(gTourney.laps[0], 12);
  EXPECT_FALSE(g_tournament.on) << "slot 2 is not in it";
  EXPECT_GT(timer_remaining(), 10000);
  // Putting this cabinet in ends its attract page at once.
  Feed(Frame(From(SENDER, LINK_EV_TOURNEY,
                  {{18, int32_t(flags | 0x04u << 16)}, {19, 0}, {19, 0}, {19, 0}})));
  Run(20);
  EXPECT_TRUE(g_tournament.on);
  EXPECT_TRUE(g_tournament.quick);
  EXPECT_LE(timer_remaining(), 0);
  // A set-up short of its laps is dropped whole.
  Feed(Frame(From(SENDER, LINK_EV_TOURNEY, {{18, 0}, {19, 0}})));
  Run(20);
  EXPECT_EQ(gTourney.cabinet_mask, 0x2Cu);
}

TEST_F(LinkTourney, TrackButtonsSendTheStartTrackOnEachChangeAndJoinOnlyWithoutJoinModeAny)
{
  using Starts_ = std::vector<std::pair<int32_t, int32_t>>;
  // Nothing before the first press.
  Hold(0);
  EXPECT_TRUE(Starts().empty());
  // TRACK2 pressed and let go: start track 1, then 0.
  Hold(BTN_TRACK1 << 1);
  Hold(0);
  EXPECT_EQ(Starts(), (Starts_{{1, 0}, {0, 0}}));
  // JOIN with join mode Any sends nothing.
  g_line.clear();
  Hold(BTN_JOIN);
  Hold(0);
  EXPECT_TRUE(Starts().empty());
  gTourney.join_mode = JOIN_REMOTE;
  Hold(BTN_TRACK1 << 2 | BTN_JOIN, 1);
  EXPECT_EQ(Starts(), (Starts_{{2, 1}})) << "JOIN NOW";
  // Broadcast, whatever the game's group.
  EXPECT_EQ(0, std::memcmp(g_line.back().data(), ALL, 6));
}

TEST_F(LinkTourney, AStartMessageWakesATournamentCabinetInAttractOnly)
{
  struct Case
  {
    uint32_t mask; // the tournament's cabinets
    int32_t state, start;
    bool pending, ends;
  } cases[] = {
      {0x04, ATTRACT, 1, true, true},
      {0x04, ATTRACT, 0, false, true},
      {0x08, ATTRACT, 1, false, false},
      {0x04, TRKSEL, 1, false, false},
  };
  for (const Case& c : cases)
  {
    gTourney.cabinet_mask = c.mask;
    tourney_refresh();
    g_tourney_pending_join = 0;
    g_state = c.state;
    timer_set(20000);
    Feed(Frame(From(SENDER, LINK_EV_TOURNEY_START, {{2, 2}, {11, c.start}})));
    Run(20);
    EXPECT_EQ(g_tourney_start_track, 2);
    EXPECT_EQ(bool(g_tourney_pending_join), c.pending) << c.mask << " " << c.state;
    EXPECT_EQ(timer_remaining() <= 0, c.ends) << c.mask << " " << c.state;
  }
}

TEST_F(LinkRounds, InAttractAnotherCabinetsGameMovesThePageOnAndItsTimerShortensIt)
{
  g_state = ATTRACT;
  g_attract.advance = false;
  Feed(Frame(From(SENDER, LINK_EV_PLAY, {{2, 1}, {5, 0xC3}, {5, 0}})));
  Run(20);
  EXPECT_TRUE(g_attract.advance);
  EXPECT_TRUE(g_link.forming) << "the join page follows";
  // The timer: taken when shorter and the page has 501 ms or more left.
  struct Case
  {
    int32_t left, sent;
    bool taken;
  } cases[] = {{20000, 3000, true}, {2000, 3000, false}, {400, 100, false}, {9000, 0, true}};
  for (const Case& c : cases)
  {
    timer_set(c.left);
    Feed(Frame(From(SENDER, LINK_EV_TIMER, {{15, c.sent}})));
    Run(20);
    if (c.taken)
      EXPECT_LE(timer_remaining(), c.sent) << c.left << " " << c.sent;
    else
      EXPECT_GT(timer_remaining(), c.left - 100) << c.left << " " << c.sent;
  }
}

TEST_F(LinkRounds, TheRaceSendsTheFinishesAndForcedCheckpointsOfTheCarsDrivenHereOnly)
{
  g_demo = 0;
  g_link.race_started = 1;
  g_link_race.solo = false;
  g_link_race.cars = 3;
  g_link_race.car_slot[0] = LOCAL;
  g_link_race.car_slot[1] = 5; // a drone driven here
  g_link_race.car_slot[2] = 0xFF;
  race_send_finish(1, 61234, 11, 0);
  race_send_finish(LOCAL_CAR, 0, 9, 1);
  race_send_checkpoint(LOCAL_CAR, 0x20104, 1);
  race_send_finish(2, 1, 11, 0); // no slot: nothing
  Settle();
  auto pairs = [](const std::vector<uint8_t>& m)
  {
    std::vector<std::pair<uint32_t, int32_t>> out;
    for (size_t at = 36; at + 8 <= m.size() && out.size() < 4; at += 8)
    {
      uint32_t tag;
      int32_t value;
      std::memcpy(&tag, &m[at], 4);
      std::memcpy(&value, &m[at + 4], 4);
      out.emplace_back(tag, value);
    }
    return out;
  };
  using Pairs = std::vector<std::pair<uint32_t, int32_t>>;
  const auto finishes = Sent(LINK_EV_FINISH);
  ASSERT_EQ(finishes.size(), 2u);
  EXPECT_EQ(pairs(finishes[0]), (Pairs{{1, LOCAL}, {16, 5}, {8, 61234}, {11, 0}}));
  EXPECT_EQ(pairs(finishes[1]), (Pairs{{1, LOCAL}, {16, LOCAL}, {8, 0}, {9, 1}}));
  const auto checks = Sent(LINK_EV_CHECKPOINT);
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(pairs(checks[0]), (Pairs{{1, LOCAL}, {3, LOCAL}, {10, 0x20104}, {11, 1}}));
  // Alone, or in a demo, nothing goes out.
  g_line.clear();
  g_link_race.solo = true;
  race_send_finish(1, 61234, 11, 0);
  g_link_race.solo = false;
  g_demo = 1;
  race_send_checkpoint(LOCAL_CAR, 0, 1);
  g_demo = 0;
  Settle();
  EXPECT_TRUE(Sent(LINK_EV_FINISH).empty() && Sent(LINK_EV_CHECKPOINT).empty());
  g_link.race_started = 0;
}
