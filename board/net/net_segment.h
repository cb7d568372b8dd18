// net_segment.h -- the ethernet segment the cabinets of one host share: each `board` process
// is one cabinet with a UDP socket on 127.0.0.1, port BOARD_NET_PORT + its number
// (BOARD_NET_ID, 0-7); every frame its controller sends goes to the other cabinets' ports
// (BOARD_NET_PEERS), one datagram a frame, and the receiving controller's filter decides.
// Without an id the cabinet is alone on its cable; BOARD_NET=off unplugs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "board/bus/board.h"

struct sockaddr_in;

namespace board
{
class NetChip;

constexpr int NET_CABINETS = 8;
constexpr uint64_t NET_POLL_NS = 500 * NS_PER_US;
// A sleeping cabinet reads a stream of frames in batches this far apart: each wake costs more
// than the frames it reads.
constexpr uint64_t NET_WAKE_HOLDOFF_NS = 2 * NS_PER_MS;
constexpr unsigned NET_RX_BATCH = 16, NET_RX_BUFFER = 2048;

class NetSegment
{
public:
  NetSegment(Board& board, NetChip& chip);
  ~NetSegment();
  NetSegment(const NetSegment&) = delete;
  NetSegment& operator=(const NetSegment&) = delete;

  // -1 when the cabinet is not on a segment.
  int Id() const { return m_id; }
  bool Joined() const { return m_fd >= 0; }

  struct Counts
  {
    uint64_t sent, received, dropped_size, dropped_stranger, lost, delayed;
  };
  const Counts& counts() const { return m_counts; }

  // Reads what the socket holds into the controller (the board's poll does it every
  // NET_POLL_NS of board time; tests call it too); the datagrams read.
  unsigned Poll();

private:
  void Send(const uint8_t* frame, size_t size);
  void Take(const sockaddr_in& from, const uint8_t* buffer, size_t size, int flags);
  void SendNow(const uint8_t* frame, size_t size);
  void SchedulePoll();
  bool Chance(int percent);

  Board& m_board;
  NetChip& m_chip;
  int m_id = -1;
  int m_fd = -1;
  uint16_t m_port = 0;
  uint32_t m_peers = 0; // bit k: cabinet k is sent to
  // BOARD_NET_FAULTS: a share of frames lost, and a share held back a while.
  int m_lose = 0, m_delay = 0;
  uint64_t m_delay_ns = 0;
  uint32_t m_random = 1;
  uint64_t m_last_read_ns = 0; // host time
  std::vector<uint8_t> m_rx = std::vector<uint8_t>(NET_RX_BATCH * NET_RX_BUFFER);
  Counts m_counts{};
};

// "0-7", "0,2,5" or a mix: the cabinets' bits; 0 when it is no list.
uint32_t NetPeerList(const std::string& text);
// "lose=P,delay=P:MS" (shares in percent); false with the reason when it is not that.
bool ParseNetFaults(const std::string& text, int& lose, int& delay, int& delay_ms,
                    std::string& why);
} // namespace board
