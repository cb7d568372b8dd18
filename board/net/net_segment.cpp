// net_segment.cpp -- the cabinets' segment over loopback UDP.
#include "board/net/net_segment.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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

uint64_t HostNs()
{
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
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
  // A sleeping board wakes when frames come rather than for each poll, and for a stream of
  // them at most every NET_WAKE_HOLDOFF_NS.
  m_board.WatchInput(
      m_fd, [this] { Poll(); }, NET_WAKE_HOLDOFF_NS);
  SchedulePoll();
}

NetSegment::~NetSegment()
{
  m_chip.transmit = nullptr;
  if (m_fd >= 0)
  {
    m_board.WatchInput(-1, nullptr);
    close(m_fd);
  }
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
  if (Chance(m_delay))
  {
    m_counts.delayed++;
    m_board.Schedule(m_board.Now() + m_delay_ns,
                     [this, copy = std::vector<uint8_t>(frame, frame + size)]
                     { SendNow(copy.data(), copy.size()); });
    return;
  }
  SendNow(frame, size);
}

void NetSegment::SendNow(const uint8_t* frame, size_t size)
{
  // One call for every peer: the syscalls, not the copies, are what a busy segment costs.
  sockaddr_in to[NET_CABINETS];
  iovec data = {const_cast<uint8_t*>(frame), size};
  mmsghdr messages[NET_CABINETS] = {};
  unsigned n = 0;
  for (int k = 0; k < NET_CABINETS; k++)
    if (m_peers & (1u << k))
    {
      to[n] = Loopback(uint16_t(m_port + k));
      messages[n].msg_hdr.msg_name = &to[n];
      messages[n].msg_hdr.msg_namelen = sizeof to[n];
      messages[n].msg_hdr.msg_iov = &data;
      messages[n].msg_hdr.msg_iovlen = 1;
      n++;
    }
  // A cabinet that is not running loses the frame, as a cable without a listener would; a
  // refused send stops the call, so the rest go on in another.
  for (unsigned done = 0; done < n;)
  {
    const int r = sendmmsg(m_fd, messages + done, n - done, 0);
    done += r > 0 ? unsigned(r) : 1;
  }
  m_counts.sent++;
  m_board.Trace(TRACE_NET, "net: cabinet %d sent a frame of %zu bytes", m_id, size);
}

void NetSegment::SchedulePoll()
{
  // On the real clock the poll is for a busy board; an idle one wakes for the socket.
  m_board.Schedule(
      m_board.Now() + NET_POLL_NS,
      [this]
      {
        // Run late after a sleep, a stretch of polls meets one socket the wake already read;
        // a sleep that watched the socket to its end has just found it empty; and a wake for
        // frames reads them at the time they came.
        if (m_board.IsVirtual() ||
            (!m_board.InputPending() &&
             HostNs() - std::max(m_last_read_ns, m_board.InputQuietAt()) >= NET_POLL_NS))
        {
          if (Poll() > 0)
            m_board.InputRead(); // a stream: the watch holds off as after its own read
        }
        SchedulePoll();
      },
      m_board.IsVirtual() ? Board::Wake::OnTime : Board::Wake::Deferrable);
}

unsigned NetSegment::Poll()
{
  unsigned read = 0;
  if (m_fd < 0)
    return read;
  m_last_read_ns = HostNs();
  // Up to a burst of datagrams a call: each cabinet sends its frames of a retrace together.
  constexpr unsigned BATCH = NET_RX_BATCH;
  sockaddr_in senders[BATCH];
  iovec data[BATCH];
  mmsghdr messages[BATCH];
  for (;;)
  {
    for (unsigned i = 0; i < BATCH; i++)
    {
      data[i] = {&m_rx[i * NET_RX_BUFFER], NET_RX_BUFFER};
      messages[i] = {};
      messages[i].msg_hdr.msg_name = &senders[i];
      messages[i].msg_hdr.msg_namelen = sizeof senders[i];
      messages[i].msg_hdr.msg_iov = &data[i];
      messages[i].msg_hdr.msg_iovlen = 1;
    }
    const int got = recvmmsg(m_fd, messages, BATCH, 0, nullptr);
    if (got <= 0)
      return read;
    for (int i = 0; i < got; i++)
      Take(senders[i], &m_rx[unsigned(i) * NET_RX_BUFFER], messages[i].msg_len,
           messages[i].msg_hdr.msg_flags);
    read += unsigned(got);
    if (got < int(BATCH))
      return read;
  }
}

void NetSegment::Take(const sockaddr_in& from, const uint8_t* buffer, size_t n, int flags)
{
  // Datagrams are hostile: from outside the segment, or no whole frame, they are dropped.
  const uint16_t port = ntohs(from.sin_port);
  if (from.sin_family != AF_INET || from.sin_addr.s_addr != htonl(INADDR_LOOPBACK) ||
      port < m_port || port >= m_port + NET_CABINETS || port == m_port + m_id)
  {
    m_counts.dropped_stranger++;
    m_board.Trace(TRACE_NET, "net: a datagram from port %u outside the segment (dropped)", port);
    return;
  }
  // One longer than the buffer comes cut and flagged: too long all the same.
  if (n < NET_HEADER || n > NET_FRAME_MAX || (flags & MSG_TRUNC))
  {
    m_counts.dropped_size++;
    m_board.Trace(TRACE_NET, "net: a datagram of %zu bytes is no frame (dropped)", n);
    return;
  }
  m_counts.received++;
  m_board.Trace(TRACE_NET, "net: cabinet %d heard a frame of %zu bytes from cabinet %d", m_id, n,
                int(port - m_port));
  m_chip.Receive(buffer, n);
}
} // namespace board
