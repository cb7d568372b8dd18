// Link messages through the transport: the input's first byte picks the receiving unit's mode,
// then records of {size (2 bytes, little-endian), bytes} arrive from a linked unit's network id
// and are drained, with a race frame after each. Whatever they hold, the link's masks name
// units 0..3 only, its counts match its masks and the selected track stays -1..12.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boat/game/link.h"
#include "boat/game/statemgr.h"
#include "tests/boat/game/link_testnet.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
// The fuzz target links two units over the test network, then feeds the first one arbitrary
// messages that carry the second one's id. The seed writer builds inputs in the same layout as the
// parser reads: a mode byte, then records with a size in front. After each record the receiving
// unit drains its queue and runs a race frame, and its link state is then checked; a broken rule
// aborts, which the fuzzer records as a crash.
constexpr int32_t MODES[] = {STATEMGR_ATTRACT, STATEMGR_FRONTEND, STATEMGR_GAMESEED, STATEMGR_RACE,
                             STATEMGR_LINKWAIT};

// The message goes in as its raw memory image, so T must be trivially copyable and its size must
// fit the two-byte prefix.
template <typename T> void Add(std::vector<uint8_t>* input, const T& message)
{
  const auto size = static_cast<uint16_t>(sizeof(T));
  input->push_back(static_cast<uint8_t>(size & 0xff));
  input->push_back(static_cast<uint8_t>(size >> 8));
  const auto* p = reinterpret_cast<const uint8_t*>(&message);
  input->insert(input->end(), p, p + sizeof(T));
}

NetlinkControlMsg Control(uint16_t type, uint32_t payload)
{
  NetlinkControlMsg m{};
  m.header = {1, type, 0x5002};
  m.payload = payload;
  m.checkA = 0x10001;
  m.checkB = 0xabcd;
  return m;
}

// Bits 0 to 3 stand for the units, so any bit outside 0xf names a unit that does not exist. A
// selected track of -1 means none is chosen.
void Check(const NetlinkModule& m)
{
  const LinkState& l = m.link;
  if ((l.linkMask | l.knownMask | l.groupMask | m.selectMask) & ~0xfu)
    std::abort();
  if (l.linkCount != __builtin_popcount(l.linkMask) ||
      l.groupCount != __builtin_popcount(l.groupMask))
    std::abort();
  if (m.selectedTrack < -1 || m.selectedTrack > 12)
    std::abort();
  if (m.framesToRun < 1 || m.framesToRun > NETLINK_MAX_FRAMES)
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      []
      {
        for (uint8_t mode = 0; mode < 5; ++mode)
        {
          std::vector<uint8_t> in{mode};
          // The upper half of this payload is the track, here 10, which is within range.
          Add(&in, Control(NETLINK_SEED, (10u << 16) | 2));
          Add(&in, Control(NETLINK_ATTRACT_ENTER, 0));
          Add(&in, Control(NETLINK_SELECT_ENTER, 2));
          Add(&in, Control(NETLINK_SELECT_BOAT, 2));
          Add(&in, Control(NETLINK_GAMESEED_GROUPSIZE, 3));
          NetlinkSeedMsg s{};
          s.header = {1, NETLINK_GAMESEED, 0x5002};
          s.track = 3;
          s.boat = 5;
          Add(&in, s);
          Add(&in, Control(NETLINK_GAMESEED_GO, 2));
          NetlinkGameMsg g{};
          g.header = {1, NETLINK_GAMEMSG, 0x5002};
          g.frame = 1;
          g.framesToRun = 1;
          Add(&in, g);
          Add(&in, Control(NETLINK_ERROR, (1u << 16) | 3));
          Add(&in, Control(NETLINK_RELINK, 0x5002));
          fuzz_seeds::Write("mode" + std::to_string(mode), in);
        }
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1)
    return 0;
  link_testnet::Hub hub;
  link_testnet::Unit& ours = hub.Add(0);
  link_testnet::Unit& theirs = hub.Add(1);
  hub.Boot();
  for (link_testnet::Unit* u : {&ours, &theirs})
    hub.With(*u, [] { return netlink_Send(NETLINK_HEREIAM, 0, 0); });
  hub.Pump();
  for (link_testnet::Unit* u : {&ours, &theirs})
    hub.With(*u, [] { return netlink_Send(NETLINK_ONLINE, 0, 0); });
  hub.Pump();
  theirs.silent = true;
  theirs.open = false;
  // The mode changes after the introduction, so the linking above does not depend on the input. A
  // first byte of 7 picks index 2, the game seed mode.
  ours.host.mode = MODES[data[0] % 5];
  if (ours.host.mode == STATEMGR_RACE)
    hub.With(ours, [] { return netlink_UpdateGroup(1, 1); });
  size_t at = 1;
  int records = 0;
  // The offset stays at or below size, so the subtraction below cannot wrap. The cap of 64 records
  // bounds the time one input can take.
  while (at + 2 <= size && records < 64)
  {
    const uint32_t n = data[at] | (static_cast<uint32_t>(data[at + 1]) << 8);
    at += 2;
    // A record that claims more than is left is cut to the rest, possibly to nothing, and still
    // delivered.
    const uint32_t take = static_cast<uint32_t>(n < size - at ? n : size - at);
    // The copy is exactly as long as the message, so a read past its end leaves the buffer instead
    // of landing in the next record.
    std::vector<uint8_t> bytes(data + at, data + at + take);
    at += take;
    ++records;
    netcomm_Enqueue(&ours.context, theirs.id, bytes.data(), take);
    hub.With(ours,
             []
             {
               netcomm_ProcessReceived();
               netlink_SendGameMsg();
               return netlink_ReceiveGameMsgs(1);
             });
    // Checking after each record stops at the first one that breaks a rule.
    Check(ours.context.module);
  }
  return 0;
}
