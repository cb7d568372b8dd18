// net_floor_bench.cpp -- what the host's kernel alone charges for the segment's traffic, with
// no board: eight processes on loopback UDP ports, each sending 200 frames of 180 bytes a
// second to the seven others as the segment does (one datagram a frame a peer, one call for
// the peers) and reading what comes, on the real clock. The CPU a process is the floor under
// link_run.sh's figure for the same load.
//
//  net_floor_bench [SECONDS]     (default 10; NET_FLOOR_PORT sets the first port, 47160)
//
// Three ways, one after the other:
//  segment   the segment's timing: a retrace's frames 165 us apart (a 180-byte frame's time on
//            the line), the socket watched in sleeps, read on a wake, then held off 2 ms
//  batched   the same datagrams with the fewest wakes: a retrace's frames in one call, the
//            socket read once a retrace (frames late by up to a retrace: not the segment)
//  hot       one process sends and drains the same datagrams in a loop: the kernel's cost a
//            datagram with no wake and warm caches
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr int CABINETS = 8, RATE = 200, FRAME = 180, BATCH = 16, BUFFER = 2048;
constexpr uint64_t RETRACE_NS = 1000000000ull / 60, SPACING_NS = 165000, HOLDOFF_NS = 2000000;

uint64_t Ns()
{
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
}

timespec Spec(uint64_t ns)
{
  return {time_t(ns / 1000000000ull), long(ns % 1000000000ull)};
}

void SleepTo(uint64_t at)
{
  const timespec t = Spec(at);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR)
  {
  }
}

sockaddr_in Loopback(int port)
{
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

double CpuSeconds(const rusage& u)
{
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Frames of retrace r, so that a second holds RATE.
int FramesOf(uint64_t r)
{
  return int((r + 1) * RATE / 60 - r * RATE / 60);
}

struct Socket
{
  int fd = -1;
  std::vector<sockaddr_in> peers;
  std::vector<uint8_t> rx = std::vector<uint8_t>(BATCH * BUFFER);
  uint8_t frame[FRAME] = {};

  // One call sends `frames` copies of the frame to every peer.
  void Send(int frames)
  {
    std::vector<mmsghdr> m(peers.size() * size_t(frames));
    iovec data = {frame, FRAME};
    for (size_t i = 0; i < m.size(); i++)
    {
      m[i].msg_hdr.msg_name = &peers[i % peers.size()];
      m[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
      m[i].msg_hdr.msg_iov = &data;
      m[i].msg_hdr.msg_iovlen = 1;
    }
    for (size_t done = 0; done < m.size();)
    {
      const int r = sendmmsg(fd, m.data() + done, unsigned(m.size() - done), 0);
      done += r > 0 ? size_t(r) : 1;
    }
  }
  // Reads every waiting datagram; how many.
  uint64_t Drain()
  {
    uint64_t n = 0;
    for (;;)
    {
      mmsghdr m[BATCH] = {};
      iovec data[BATCH];
      sockaddr_in from[BATCH];
      for (int i = 0; i < BATCH; i++)
      {
        data[i] = {&rx[size_t(i) * BUFFER], BUFFER};
        m[i].msg_hdr.msg_name = &from[i];
        m[i].msg_hdr.msg_namelen = sizeof from[i];
        m[i].msg_hdr.msg_iov = &data[i];
        m[i].msg_hdr.msg_iovlen = 1;
      }
      const int got = recvmmsg(fd, m, BATCH, 0, nullptr);
      if (got <= 0)
        return n;
      n += uint64_t(got);
      if (got < BATCH)
        return n;
    }
  }
};

bool Open(Socket& s, int port, int me)
{
  s.fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const sockaddr_in own = Loopback(port + me);
  if (s.fd < 0 || bind(s.fd, reinterpret_cast<const sockaddr*>(&own), sizeof own) != 0)
  {
    std::fprintf(stderr, "net_floor_bench: cannot bind 127.0.0.1 port %d\n", port + me);
    return false;
  }
  const int big = 1 << 22; // room for what the hot loop queues before it drains
  setsockopt(s.fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
  for (int k = 0; k < CABINETS; k++)
    if (k != me)
      s.peers.push_back(Loopback(port + k));
  return true;
}

struct Result
{
  double cpu, heard, switches; // a second
};

// One cabinet's process: `segment` timing or `batched`, from `start` for `seconds`.
Result Cabinet(Socket& s, bool segment, uint64_t start, double seconds, int me)
{
  const uint64_t end = start + uint64_t(seconds * 1e9);
  const uint64_t phase = uint64_t(me) * RETRACE_NS / CABINETS; // cabinets start apart
  uint64_t retrace = 0, heard = 0, after = 0;
  int sent = 0;
  auto next_send = [&]
  { return start + phase + retrace * RETRACE_NS + uint64_t(sent + 1) * SPACING_NS; };
  SleepTo(start);
  rusage u0;
  getrusage(RUSAGE_SELF, &u0);
  for (;;)
  {
    const uint64_t now = Ns();
    if (now >= end)
      break;
    const uint64_t due = next_send();
    if (now >= due)
    {
      if (!segment)
      {
        s.Send(FramesOf(retrace));
        heard += s.Drain();
        retrace++;
        continue;
      }
      s.Send(1);
      if (++sent >= FramesOf(retrace))
      {
        sent = 0;
        retrace++;
      }
      continue;
    }
    const uint64_t wake = due < end ? due : end;
    if (!segment || now < after)
    {
      SleepTo(segment && after < wake ? after : wake);
      continue;
    }
    pollfd p = {s.fd, POLLIN, 0};
    const timespec left = Spec(wake - now);
    if (ppoll(&p, 1, &left, nullptr) > 0)
    {
      heard += s.Drain();
      after = Ns() + HOLDOFF_NS;
    }
  }
  rusage u1;
  getrusage(RUSAGE_SELF, &u1);
  return {(CpuSeconds(u1) - CpuSeconds(u0)) / seconds, double(heard) / seconds,
          double(u1.ru_nvcsw - u0.ru_nvcsw) / seconds};
}

double Load()
{
  double l = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r"))
  {
    if (std::fscanf(f, "%lf", &l) != 1)
      l = 0;
    std::fclose(f);
  }
  return l;
}

// Eight processes; their mean, or false when one failed.
bool Segment(bool segment, int port, double seconds, Result& mean)
{
  int pipes[CABINETS][2];
  pid_t pids[CABINETS];
  const uint64_t start = Ns() + 200000000ull; // every process bound and waiting
  for (int k = 0; k < CABINETS; k++)
  {
    if (pipe(pipes[k]) != 0)
      return false;
    pids[k] = fork();
    if (pids[k] == 0)
    {
      Socket s;
      Result r{};
      const bool ok = Open(s, port, k);
      if (ok)
        r = Cabinet(s, segment, start, seconds, k);
      const ssize_t w = write(pipes[k][1], &r, sizeof r);
      _exit(ok && w == ssize_t(sizeof r) ? 0 : 1);
    }
    close(pipes[k][1]);
  }
  bool ok = true;
  mean = {};
  for (int k = 0; k < CABINETS; k++)
  {
    Result r{};
    ok = read(pipes[k][0], &r, sizeof r) == ssize_t(sizeof r) && ok;
    close(pipes[k][0]);
    int status = 0;
    waitpid(pids[k], &status, 0);
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    mean.cpu += r.cpu / CABINETS;
    mean.heard += r.heard / CABINETS;
    mean.switches += r.switches / CABINETS;
  }
  return ok;
}

// The kernel's cost a datagram, sent and read, with no wake: rounds of one frame to seven
// sockets of this process, then each drained.
bool Hot(int port, double& send_us, double& read_us)
{
  std::vector<Socket> s(CABINETS);
  for (int k = 0; k < CABINETS; k++)
    if (!Open(s[size_t(k)], port, k))
      return false;
  constexpr int ROUNDS = 100000, BLOCK = 100;
  double send_s = 0, read_s = 0;
  rusage u;
  for (int r = 0; r < ROUNDS; r += BLOCK)
  {
    getrusage(RUSAGE_SELF, &u);
    const double t0 = CpuSeconds(u);
    for (int i = 0; i < BLOCK; i++)
      s[0].Send(1);
    getrusage(RUSAGE_SELF, &u);
    const double t1 = CpuSeconds(u);
    for (int k = 1; k < CABINETS; k++)
      s[size_t(k)].Drain();
    getrusage(RUSAGE_SELF, &u);
    send_s += t1 - t0;
    read_s += CpuSeconds(u) - t1;
  }
  const double datagrams = double(ROUNDS) * (CABINETS - 1);
  send_us = send_s / datagrams * 1e6;
  read_us = read_s / datagrams * 1e6;
  for (Socket& k : s)
    close(k.fd);
  return true;
}
} // namespace

int main(int argc, char** argv)
{
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  const char* p = std::getenv("NET_FLOOR_PORT");
  const int port = p && *p ? std::atoi(p) : 47160;
  if (seconds <= 0 || port < 1024 || port > 65535 - CABINETS)
  {
    std::fprintf(stderr, "net_floor_bench: [SECONDS] with NET_FLOOR_PORT 1024-65527\n");
    return 2;
  }
  const int peers = CABINETS - 1;
  std::printf("%d processes, %d frames of %d bytes a second each to %d peers: %d datagrams a "
              "second out and in\n",
              CABINETS, RATE, FRAME, peers, RATE * peers);
  for (const bool segment : {true, false})
  {
    const double before = Load();
    Result r{};
    if (!Segment(segment, port, seconds, r))
      return 1;
    std::printf("%-8s load %5.2f-%5.2f: %.3f%% of a core a process, %.0f datagrams heard and "
                "%.0f sleeps a second\n",
                segment ? "segment" : "batched", before, Load(), 100 * r.cpu, r.heard, r.switches);
  }
  double send_us = 0, read_us = 0;
  const double before = Load();
  if (!Hot(port, send_us, read_us))
    return 1;
  std::printf("hot      load %5.2f-%5.2f: %.2f us to send a datagram, %.2f us to read it: "
              "%.3f%% of a core for %d out and in a second\n",
              before, Load(), send_us, read_us, (send_us + read_us) * RATE * peers * 1e-4,
              RATE * peers);
  return 0;
}
