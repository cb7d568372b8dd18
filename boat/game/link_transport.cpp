// link_transport.cpp -- the link's transport: addressing, the 30-slot receive queue and its
// drain. Without a network (the console) it never opens: sends fail and nothing arrives.
#include "boat/game/link.h"

#include <cstring>

namespace
{
NetcommState& Comm()
{
  return netlink_Current().comm;
}

NetcommNetwork* Network()
{
  return netlink_Current().network;
}
} // namespace

int netcomm_ModuleInit()
{
  netcomm_Reset();
  return 1;
}

void netcomm_Reset()
{
  NetcommState& c = Comm();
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
  if (!c.enabled || !Network() || !Network()->Register(networkId, unit))
    return 0;
  c.addressing[unit] = networkId;
  return 1;
}

int netcomm_SetMulticast(int join)
{
  NetcommState& c = Comm();
  const uint32_t want = join ? 1u : 0u;
  if (want == c.multicast)
    return 1;
  const int result = c.enabled && Network() ? Network()->SetMulticast(join) : 0;
  if (result == 1)
    c.multicast = want;
  return result;
}

int netcomm_Send(int mode, uint32_t destination, const void* message, uint32_t size)
{
  NetcommState& c = Comm();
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
  int held = 0;
  for (NetcommSlot& slot : c.queue)
  {
    if (!slot.used)
      continue;
    ++held;
    // The callback may reset the transport (a unit going to its error state).
    const uint32_t size = slot.used;
    if (c.callback && c.callback(slot.message, slot.sender, size))
      slot.used = 0;
    if (!c.enabled)
      break;
  }
  return held;
}

int netcomm_Enqueue(NetlinkContext* to, uint32_t sender, const void* message, uint32_t size)
{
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
