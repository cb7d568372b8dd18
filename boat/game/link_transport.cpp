// link_transport.cpp -- the link's transport: addressing, the 30-slot receive queue and its
// drain. Without a network (the console) it never opens: sends fail and nothing arrives.
// Test runs between unit processes set CONSOLE_LINK and get the local-socket network.
#include "boat/game/link.h"

#include <cstring>
#include <memory>

#include "console/base/local_link.h"

namespace
{
// Each datagram: how it was addressed, then the message. The receiver applies the addressing
// (the multicast group is whoever joined it).
struct Frame
{
  // Selects how destination is read: 0 is everyone, 1 a unit number, 2 the multicast group and 3 a
  // network id.
  uint32_t mode;
  uint32_t destination;
};
constexpr uint32_t FRAME_BYTES = sizeof(Frame);
// Unit 3 gets id 0x4c03. The base keeps ids nonzero, which matters because netlink_ReceiveGameMsg
// ignores a sender whose id is 0.
constexpr uint32_t NETWORK_ID_BASE = 0x4c00;

// Sends each message as one datagram per addressed peer, and filters again on arrival by the frame
// in front of the message.
class LocalNetwork final : public NetcommNetwork
{
public:
  int Open(uint32_t unit, uint32_t* networkId) override
  {
    std::string error;
    m_link = console::LocalLink::Open(console::LocalLink::ConfiguredPaths(), unit, &error);
    if (!m_link)
    {
      netlink_Printf("NETCOMM: Cannot open unit %u's socket: %s\n", unit, error.c_str());
      return 0;
    }
    m_unit = unit;
    m_multicast = false;
    *networkId = IdOf(unit);
    return 1;
  }
  void Close() override { m_link.reset(); }
  int Register(uint32_t networkId, uint32_t unit) override
  {
    // Keeps no record: it only confirms that the link is open, the unit is a configured peer and
    // the id is the one derived from its number.
    return m_link && unit < m_link->Peers() && networkId == IdOf(unit);
  }
  int SetMulticast(int join) override
  {
    // Joining is only a local flag. Senders pass group messages to every peer, and Poll drops them
    // here while the flag is off.
    m_multicast = join != 0;
    return 1;
  }
  void Deliver(int mode, uint32_t destination, const void* message, uint32_t size) override
  {
    // The size test protects the fixed buffer below; such a message is dropped without a print.
    if (!m_link || size > NETCOMM_SLOT_BYTES)
      return;
    uint8_t bytes[FRAME_BYTES + NETCOMM_SLOT_BYTES];
    const Frame frame{static_cast<uint32_t>(mode), destination};
    std::memcpy(bytes, &frame, FRAME_BYTES);
    std::memcpy(bytes + FRAME_BYTES, message, size);
    for (size_t peer = 0; peer < m_link->Peers(); ++peer)
    {
      // Never sends to ourselves. With four peers, unit 1 sends a group message to 0, 2 and 3.
      const bool addressed =
          peer != m_unit && (mode == 0 || mode == 2 || (mode == 1 && peer == destination) ||
                             (mode == 3 && IdOf(peer) == destination));
      if (addressed)
        m_link->Send(peer, bytes, FRAME_BYTES + size);
    }
  }
  void Poll() override
  {
    // One byte more than the largest message shows an oversized one (its whole size is given).
    uint8_t bytes[FRAME_BYTES + NETCOMM_SLOT_BYTES + 1];
    console::LocalLink::Received got;
    while (m_link && m_link->Receive(bytes, sizeof(bytes), &got))
    {
      if (got.peer < 0)
      {
        netlink_Printf("NETLINK: Dropped a datagram from \"%s\", not a unit's socket\n",
                       got.from.c_str());
        continue;
      }
      // The frame takes 8 bytes, so a datagram needs at least 9 to carry any message.
      if (got.size <= FRAME_BYTES)
      {
        netlink_Printf("NETLINK: Dropped a datagram of %zu bytes from unit %d\n", got.size,
                       got.peer);
        continue;
      }
      Frame frame;
      std::memcpy(&frame, bytes, FRAME_BYTES);
      const bool ours = frame.mode == 0 || (frame.mode == 1 && frame.destination == m_unit) ||
                        (frame.mode == 2 && m_multicast) ||
                        (frame.mode == 3 && frame.destination == IdOf(m_unit));
      // The size passed on may exceed a slot, but netcomm_Enqueue checks it before copying.
      if (ours)
        netcomm_Enqueue(&netlink_Current(), IdOf(static_cast<uint32_t>(got.peer)),
                        bytes + FRAME_BYTES, static_cast<uint32_t>(got.size - FRAME_BYTES));
    }
  }

private:
  static uint32_t IdOf(size_t unit) { return NETWORK_ID_BASE + static_cast<uint32_t>(unit); }
  std::unique_ptr<console::LocalLink> m_link;
  uint32_t m_unit = 0;
  bool m_multicast = false;
};

NetcommState& Comm()
{
  return netlink_Current().comm;
}

NetcommNetwork* Network()
{
  return netlink_Current().network;
}
} // namespace

NetcommNetwork* netcomm_LocalNetwork()
{
  static LocalNetwork network;
  // Null when no paths are configured, which leaves the context without a network.
  return console::LocalLink::ConfiguredPaths().empty() ? nullptr : &network;
}

int netcomm_ModuleInit()
{
  netcomm_Reset();
  // Switches to the default context just long enough to learn its address, then restores the
  // caller's. Only that context gets the local network, and only if it has none yet; others keep
  // what they were given.
  NetlinkContext* previous = netlink_Use(nullptr);
  NetlinkContext* program = &netlink_Current();
  netlink_Use(previous);
  if (&netlink_Current() == program && !Network())
    netcomm_SetNetwork(netcomm_LocalNetwork());
  return 1;
}

void netcomm_Reset()
{
  NetcommState& c = Comm();
  // The network must be closed before the wipe, because the enabled flag that shows it is open is
  // erased too. Queued messages, the callback and registered ids go as well; the network pointer
  // lives outside this state and survives.
  if (c.enabled && Network())
    Network()->Close();
  std::memset(&c, 0, sizeof(c));
}

void netcomm_SetNetwork(NetcommNetwork* network)
{
  netlink_Current().network = network;
}

int netcomm_Open(NetcommConfig* config, NetcommReceive callback)
{
  NetcommState& c = Comm();
  c.multicast = 0;
  // Zeroed up front so that a failed open leaves no old id behind.
  config->networkId = 0;
  uint32_t id = 0;
  if (!Network() || !Network()->Open(config->unit, &id))
    return 0;
  c.enabled = 1;
  c.unit = config->unit;
  c.callback = callback;
  config->networkId = id;
  return 1;
}

int netcomm_RegisterUnit(uint32_t networkId, uint32_t unit)
{
  NetcommState& c = Comm();
  if (unit >= NETLINK_UNITS)
  {
    netlink_Printf("NETCOMM: Error trying to register an invalid unit num\n");
    return 0;
  }
  if (unit == c.unit)
  {
    netlink_Printf("NETCOMM: Error trying to register a unit with our unit id\n");
    return 0;
  }
  // The id is recorded only once the network accepts it.
  if (!c.enabled || !Network() || !Network()->Register(networkId, unit))
    return 0;
  c.addressing[unit] = networkId;
  return 1;
}

int netcomm_SetMulticast(int join)
{
  NetcommState& c = Comm();
  const uint32_t want = join ? 1u : 0u;
  // Asking for the state we are already in succeeds without reaching the network, even when the
  // transport is closed.
  if (want == c.multicast)
    return 1;
  const int result = c.enabled && Network() ? Network()->SetMulticast(join) : 0;
  // The flag follows the network's answer, so after a failed join netcomm_Send still refuses group
  // messages.
  if (result == 1)
    c.multicast = want;
  return result;
}

int netcomm_Send(int mode, uint32_t destination, const void* message, uint32_t size)
{
  NetcommState& c = Comm();
  // Here 0 is success and 1 a refusal, the reverse of the open and register calls. A 0 means the
  // message was accepted, not that it arrived.
  if (!c.enabled)
    return 1;
  switch (mode)
  {
  case 3:
    break;
  case 2:
    if (!c.multicast)
    {
      netlink_Printf("NETCOMM: Error, must be in multicast group to send msgs to it!\n");
      return 1;
    }
    break;
  case 1:
    if (destination == c.unit)
      return 1;
    if (destination >= NETLINK_UNITS)
    {
      netlink_Printf("NETCOMM: Error, tried to send a msg to invalid unit num!\n");
      return 1;
    }
    break;
  case 0:
    break;
  default:
    return 1;
  }
  if (Network())
    Network()->Deliver(mode, destination, message, size);
  return 0;
}

int netcomm_ProcessReceived()
{
  NetcommState& c = Comm();
  if (!c.enabled)
    return 0;
  if (Network())
    Network()->Poll();
  int held = 0;
  // Slots are visited in queue order, which need not be arrival order: a new message can fill a
  // freed slot ahead of an older one still held.
  for (NetcommSlot& slot : c.queue)
  {
    if (!slot.used)
      continue;
    ++held;
    // The callback may reset the transport (a unit going to its error state).
    const uint32_t size = slot.used;
    // A nonzero answer frees the slot; with 0, or without a callback, the message stays for the
    // next pass.
    if (c.callback && c.callback(slot.message, slot.sender, size))
      slot.used = 0;
    // After a reset the queue has been wiped, so the walk stops.
    if (!c.enabled)
      break;
  }
  // Counts the occupied slots visited, including those just freed.
  return held;
}

int netcomm_Enqueue(NetlinkContext* to, uint32_t sender, const void* message, uint32_t size)
{
  // Makes the receiving context current so that Comm() finds its queue. Every path must reach the
  // restoring call at the end, so do not add an early return.
  NetlinkContext* previous = netlink_Use(to);
  int queued = 0;
  NetcommState& c = Comm();
  if (!c.enabled)
    ;
  else if (size == 0 || size > NETCOMM_SLOT_BYTES)
    netlink_Printf("NETCOMM: Dropped a received msg of %u bytes\n", size);
  else
  {
    for (NetcommSlot& slot : c.queue)
    {
      if (slot.used)
        continue;
      std::memcpy(slot.message, message, size);
      slot.sender = sender;
      // The size doubles as the in-use mark, which is why an empty message cannot be queued.
      slot.used = size;
      queued = 1;
      break;
    }
    if (!queued)
      netlink_Printf("NETCOMM: Receive queue full, dropped a msg\n");
  }
  netlink_Use(previous);
  return queued;
}
