// link_testnet.cpp -- the in-process network of the link's tests.
#include "tests/boat/game/link_testnet.h"

#include <cstring>

namespace link_testnet
{
void Host::Player0Controls(uint8_t out[28])
{
  std::memcpy(out, player0, 28);
}

void Host::LocalRacerControls(uint8_t out[28])
{
  // The modulo wraps a unit number past the table, so adjustment 0 equal to NETLINK_UNITS reads
  // slot 0.
  std::memcpy(out, racerControls[adjustments[0] % NETLINK_UNITS], 28);
}

void Host::SetRacerControls(int unit, const uint8_t controls[28])
{
  if (unit >= 0 && unit < NETLINK_UNITS)
    std::memcpy(racerControls[unit], controls, 28);
}

void Host::ClearRacerControls(int unit)
{
  if (unit >= 0 && unit < NETLINK_UNITS)
    std::memset(racerControls[unit], 0, 28);
}

void Host::Snapshot(int unit, NetlinkSnapshot* out)
{
  *out = unit >= 0 && unit < NETLINK_UNITS ? snapshots[unit] : NetlinkSnapshot{};
}

void Host::Idle()
{
  *clock += hub->idleStep;
}

int Host::Count(const std::string& start) const
{
  int n = 0;
  for (const std::string& l : lines)
    n += l.starts_with(start);
  return n;
}

bool Host::Has(const std::string& text) const
{
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos)
      return true;
  return false;
}

int Unit::Open(uint32_t unitNumber, uint32_t* networkId)
{
  open = true;
  unit = unitNumber;
  *networkId = id;
  return 1;
}

void Unit::Deliver(int mode, uint32_t destination, const void* message, uint32_t size)
{
  NetlinkHeader h{};
  // Copied out, so the message needs no alignment, but it must hold at least a whole header.
  std::memcpy(&h, message, sizeof(h));
  hub->wire.push_back({static_cast<int>(h.unit), h.type, mode, destination, size});
  // The wire log is already written here, so Sent still counts what a silent unit sends.
  if (silent)
    return;
  for (auto& to : hub->m_units)
  {
    // A sender never hears itself, even in mode 0, and a closed unit misses the message for good.
    if (to.get() == this || !to->open)
      continue;
    // Mode 0 reaches everyone, 1 matches the number given to Open, 2 needs SetMulticast, 3 matches
    // the hub's id.
    const bool addressed = mode == 0 || (mode == 1 && to->unit == destination) ||
                           (mode == 2 && to->multicast) || (mode == 3 && to->id == destination);
    if (addressed)
      netcomm_Enqueue(&to->context, id, message, size);
  }
}

// The vector holds pointers, so the returned reference survives later additions. Ids run from
// 0x5001.
Unit& Hub::Add(uint32_t unitNumber)
{
  m_units.push_back(std::make_unique<Unit>());
  Unit& u = *m_units.back();
  u.hub = this;
  u.id = ++m_nextId;
  u.host.adjustments[0] = unitNumber;
  u.host.clock = &clock;
  u.host.hub = this;
  u.context.host = &u.host;
  u.context.network = &u;
  return u;
}

Unit& Hub::AddProgram()
{
  // Selecting null exposes the program's own context; the caller's is put back at once. Only the
  // network is attached below, so the context keeps its host.
  NetlinkContext* previous = netlink_Use(nullptr);
  NetlinkContext* program = &netlink_Current();
  netlink_Use(previous);
  m_units.push_back(std::make_unique<Unit>(program));
  Unit& u = *m_units.back();
  u.hub = this;
  u.id = ++m_nextId;
  u.context.network = &u;
  m_program = &u;
  return u;
}

void Hub::Boot()
{
  for (auto& u : m_units)
    if (u.get() != m_program)
      With(*u,
           [&]
           {
             netlink_ModuleInit();
             netcomm_ModuleInit();
             return netlink_Init();
           });
}

void Hub::Pump(int rounds)
{
  // A reply to a unit that has already had its turn waits for the next round: unit 1 answers unit
  // 0 in round one, and unit 0 takes it in round two.
  for (int r = 0; r < rounds; ++r)
    for (auto& u : m_units)
      With(*u, [] { return netcomm_ProcessReceived(); });
}

int Hub::Sent(int type, int unit) const
{
  int n = 0;
  // Each match adds 1; any negative unit matches all senders.
  for (const Wire& w : wire)
    n += w.type == type && (unit < 0 || w.unit == unit);
  return n;
}
} // namespace link_testnet
