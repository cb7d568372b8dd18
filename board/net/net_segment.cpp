// net_segment.cpp -- the cabinets' segment over loopback UDP.
#include "board/net/net_segment.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "board/net/net_chip.h"
#include "console/base/settings.h"

namespace board
{
namespace
{
bool Number(const std::string& text, int low, int high, int& out)
{
  if (text.empty() || text.size() > 6)
    return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end || v < low || v > high)
    return false;
  out = int(v);
  return true;
}

sockaddr_in Loopback(uint16_t port)
{
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}
} // namespace

uint32_t NetPeerList(const std::string& text)
{
  uint32_t bits = 0;
  size_t at = 0;
  while (at <= text.size())
  {
    const size_t comma = text.find(',', at);
    const std::string item = text.substr(at, comma == std::string::npos ? comma : comma - at);
    const size_t dash = item.find('-');
    int a = 0, b = 0;
    if (dash == std::string::npos ? !Number(item, 0, NET_CABINETS - 1, a)
                                  : !Number(item.substr(0, dash), 0, NET_CABINETS - 1, a) ||
                                        !Number(item.substr(dash + 1), 0, NET_CABINETS - 1, b))
      return 0;
    if (dash == std::string::npos)
      b = a;
    for (int k = a; k <= b; k++)
      bits |= 1u << k;
    if (comma == std::string::npos)
      break;
    at = comma + 1;
  }
  return bits;
}

bool ParseNetFaults(const std::string& text, int& lose, int& delay, int& delay_ms, std::string& why)
{
  lose = delay = delay_ms = 0;
  size_t at = 0;
  while (at < text.size())
  {
    const size_t comma = text.find(',', at);
    const std::string item = text.substr(at, comma == std::string::npos ? comma : comma - at);
    at = comma == std::string::npos ? text.size() : comma + 1;
    const size_t colon = item.find(':');
    if (item.rfind("lose=", 0) == 0 && Number(item.substr(5), 0, 100, lose))
      continue;
    if (item.rfind("delay=", 0) == 0 && colon != std::string::npos &&
        Number(item.substr(6, colon - 6), 0, 100, delay) &&
        Number(item.substr(colon + 1), 0, 10000, delay_ms))
      continue;
    why = "\"" + item + "\" is not lose=PERCENT or delay=PERCENT:MS";
    return false;
  }
  return true;
}

NetSegment::NetSegment(Board& board, NetChip& chip) : m_board(board), m_chip(chip)
{
  if (console::GetSetting("BOARD_NET") == "off")
  {
    m_chip.SetLink(false);
    return;
  }
  const std::string id = console::GetSetting("BOARD_NET_ID");
  if (id.empty() || !Number(id, 0, NET_CABINETS - 1, m_id))
  {
    m_id = -1;
    return; // alone on its cable: the link is up, frames reach nobody
  }
  std::string why;
  int delay_ms = 0;
  ParseNetFaults(console::GetSetting("BOARD_NET_FAULTS"), m_lose, m_delay, delay_ms, why);
  m_delay_ns = uint64_t(delay_ms) * NS_PER_MS;
  m_random = 0x9E3779B9u * uint32_t(m_id + 1);
  m_peers = NetPeerList(console::GetSetting("BOARD_NET_PEERS")) & ~(1u << m_id);
  m_port = uint16_t(console::GetSettingInt("BOARD_NET_PORT"));
  const uint16_t own = uint16_t(m_port + m_id);
  m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(own);
  if (m_fd < 0 || bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
  {
    std::fprintf(stderr, "board: ethernet: cannot bind 127.0.0.1 port %u (%s); unplugged\n",
                 unsigned(own), std::strerror(errno));
    if (m_fd >= 0)
      close(m_fd);
    m_fd = -1;
    m_chip.SetLink(false);
    return;
  }
  m_chip.transmit = [this](const uint8_t* frame, size_t size) { Send(frame, size); };
  SchedulePoll();
}

NetSegment::~NetSegment()
{
  m_chip.transmit = nullptr;
  if (m_fd >= 0)
    close(m_fd);
}

bool NetSegment::Chance(int percent)
{
  // A fixed sequence per cabinet, so that a test's losses come out the same every run.
  m_random ^= m_random << 13;
  m_random ^= m_random >> 17;
  m_random ^= m_random << 5;
  return percent > 0 && int(m_random % 100) < percent;
}

void NetSegment::Send(const uint8_t* frame, size_t size)
{
  if (Chance(m_lose))
  {
    m_counts.lost++;
    return;
  }
  std::vector<uint8_t> copy(frame, frame + size);
  if (Chance(m_delay))
  {
    m_counts.delayed++;
    m_board.Schedule(m_board.Now() + m_delay_ns, [this, copy] { SendNow(copy); });
    return;
  }
  SendNow(copy);
}

void NetSegment::SendNow(const std::vector<uint8_t>& frame)
{
  for (int k = 0; k < NET_CABINETS; k++)
    if (m_peers & (1u << k))
    {
      const sockaddr_in to = Loopback(uint16_t(m_port + k));
      // A cabinet that is not running loses the frame, as a cable without a listener would.
      (void)sendto(m_fd, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to);
    }
  m_counts.sent++;
}

void NetSegment::SchedulePoll()
{
  m_board.Schedule(m_board.Now() + NET_POLL_NS,
                   [this]
                   {
                     Poll();
                     SchedulePoll();
                   });
}

void NetSegment::Poll()
{
  if (m_fd < 0)
    return;
  uint8_t buffer[2048];
  for (;;)
  {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n =
        recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0)
      return;
    // Datagrams are hostile: from outside the segment, or no whole frame, they are dropped.
    const uint16_t port = ntohs(from.sin_port);
    if (from.sin_family != AF_INET || from.sin_addr.s_addr != htonl(INADDR_LOOPBACK) ||
        port < m_port || port >= m_port + NET_CABINETS || port == m_port + m_id)
    {
      m_counts.dropped_stranger++;
      continue;
    }
    if (size_t(n) < NET_HEADER || size_t(n) > NET_FRAME_MAX)
    {
      m_counts.dropped_size++;
      continue;
    }
    m_counts.received++;
    m_chip.Receive(buffer, size_t(n));
  }
}
} // namespace board
