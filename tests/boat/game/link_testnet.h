// link_testnet.h -- a network for the machine link's tests: machines in one process, each a
// link context with its own host (mode, adjustments, seeds, racers, clock), joined by a hub
// that carries every message to the addressed machines' receive queues and logs it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "boat/game/link.h"

namespace link_testnet
{
// One message on the wire.
struct Wire
{
  int unit; // sender's unit
  int type;
  int mode;
  uint32_t destination;
  uint32_t size;
};

class Hub;

// A unit's host: what the game would give the link, kept per machine.
class Host : public NetlinkHost
{
public:
  int32_t mode = 0;
  uint32_t adjustments[86] = {};
  SeedTable seeds{};
  uint32_t checkA = 0x10001, checkB = 0xabcd;
  GameSeed ourSeed{};
  uint8_t player0[28] = {};
  uint8_t racerControls[NETLINK_UNITS][28] = {};
  NetlinkSnapshot snapshots[NETLINK_UNITS]{};
  std::vector<std::string> lines;
  std::vector<int> outOfSync;
  int syncReports = 0;
  int drops = 0;
  int copies = 0;
  uint32_t* clock = nullptr; // the hub's tick count
  Hub* hub = nullptr;

  int32_t Mode() override { return mode; }
  uint32_t Adjustment(int index) override
  {
    return index >= 0 && index < 86 ? adjustments[index] : 0;
  }
  SeedTable& Seeds() override { return seeds; }
  uint32_t CheckA() override { return checkA; }
  uint32_t CheckB() override { return checkB; }
  void FillSeed(GameSeed* seed) override { *seed = ourSeed; }
  void Player0Controls(uint8_t out[28]) override;
  void LocalRacerControls(uint8_t out[28]) override;
  void SetRacerControls(int unit, const uint8_t controls[28]) override;
  void ClearRacerControls(int unit) override;
  void CopyPlayer0ToLocal() override { ++copies; }
  void Snapshot(int unit, NetlinkSnapshot* out) override;
  void ShowOutOfSync(int unit) override { outOfSync.push_back(unit); }
  void CountSyncReport() override { ++syncReports; }
  void CountDrop() override { ++drops; }
  void Print(const char* line) override { lines.emplace_back(line); }
  uint32_t Ticks() override { return *clock; }
  void Idle() override;

  // Lines that start with the text.
  int Count(const std::string& start) const;
  bool Has(const std::string& text) const;
};

// A machine: its context and host, attached to the hub.
struct Unit : NetcommNetwork
{
  // Its own context, or the one given (the program's).
  explicit Unit(NetlinkContext* given = nullptr) : context(given ? *given : own) {}
  NetlinkContext own{};
  NetlinkContext& context;
  Host host;
  Hub* hub = nullptr;
  uint32_t unit = 0;
  uint32_t id = 0;
  bool open = false;
  bool multicast = false;
  bool silent = false; // nothing it sends arrives

  int Open(uint32_t unitNumber, uint32_t* networkId) override;
  void Close() override { open = false; }
  int Register(uint32_t, uint32_t) override { return 1; }
  int SetMulticast(int join) override
  {
    multicast = join != 0;
    return 1;
  }
  void Deliver(int mode, uint32_t destination, const void* message, uint32_t size) override;
};

class Hub
{
public:
  // Units made current one after another run with the link's functions.
  Unit& Add(uint32_t unitNumber);
  // The program's own machine (its context and the game's host) on the hub; its unit number
  // is the game's adjustment 0.
  Unit& AddProgram();
  Unit& operator[](size_t i) { return *m_units[i]; }
  size_t Size() const { return m_units.size(); }
  // Runs f with the unit's context current.
  template <typename F> auto With(Unit& u, F f)
  {
    NetlinkContext* previous = netlink_Use(&u.context);
    struct Restore
    {
      NetlinkContext* p;
      ~Restore() { netlink_Use(p); }
    } restore{previous};
    return f();
  }
  // Every unit but the program's: netlink_ModuleInit, netcomm_ModuleInit, netlink_Init.
  void Boot();
  // Every unit drains its queue once (netcomm_ProcessReceived), rounds times.
  void Pump(int rounds = 3);
  // The clock: ticks of 1/60 s.
  uint32_t clock = 1000;
  // Idle passes advance the clock by this (the waits' ticks).
  uint32_t idleStep = 1;
  std::vector<Wire> wire;
  // Wire messages of a type (from a unit, or any when -1).
  int Sent(int type, int unit = -1) const;

private:
  std::vector<std::unique_ptr<Unit>> m_units;
  uint32_t m_nextId = 0x5000;
  Unit* m_program = nullptr;
  friend struct Unit;
};
} // namespace link_testnet
