// The machine link between unit processes over local sockets. In this process: the program's
// machine on the socket network, fed datagrams by hand (addressing, senders, sizes). Between
// processes, on the real clock: three units
// (boat_game_link_unit) boot, agree on attract stages, merge their track choices and seeds and
// race in lockstep; a unit killed in a race is dropped by the others, who race on. Each step
// waits for every unit's answer, with generous time for a loaded machine.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "boat/game/link.h"
#include "tests/boat/game/link_testnet.h"

namespace
{
constexpr auto STEP_TIME = std::chrono::seconds(60);

// One unit process: commands on its stdin, answers from its stdout, the link's lines in a log.
class UnitProcess
{
public:
  UnitProcess(int unit, const std::string& tracks, const std::string& log) : m_log(log)
  {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
      return;
    m_pid = fork();
    if (m_pid == 0)
    {
      dup2(in[0], 0);
      dup2(out[1], 1);
      const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0)
        dup2(err, 2);
      close(in[1]);
      close(out[0]);
      const std::string number = std::to_string(unit);
      execl(LINK_UNIT_PROGRAM, LINK_UNIT_PROGRAM, number.c_str(), tracks.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
  }
  ~UnitProcess()
  {
    if (m_in >= 0)
      close(m_in);
    if (m_pid > 0)
    {
      // Its stdin closed, a unit finishes on its own; one that hangs is ended.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      int status = 0;
      while (waitpid(m_pid, &status, WNOHANG) == 0)
      {
        if (std::chrono::steady_clock::now() > deadline)
        {
          kill(m_pid, SIGKILL);
          waitpid(m_pid, &status, 0);
          break;
        }
        poll(nullptr, 0, 10);
      }
    }
    if (m_out >= 0)
      close(m_out);
  }
  void Send(const std::string& command)
  {
    const std::string line = command + "\n";
    ASSERT_EQ(write(m_in, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  // The next line it answers; "" when none comes in time or it ended.
  std::string Answer()
  {
    const auto deadline = std::chrono::steady_clock::now() + STEP_TIME;
    for (;;)
    {
      const size_t newline = m_buffered.find('\n');
      if (newline != std::string::npos)
      {
        std::string line = m_buffered.substr(0, newline);
        m_buffered.erase(0, newline + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        return "";
      pollfd p{m_out, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
        continue;
      char bytes[512];
      const ssize_t got = read(m_out, bytes, sizeof(bytes));
      if (got <= 0)
        return "";
      m_buffered.append(bytes, static_cast<size_t>(got));
    }
  }
  void Kill()
  {
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
  }
  std::string Log() const
  {
    std::ifstream f(m_log);
    std::stringstream s;
    s << f.rdbuf();
    const std::string all = s.str();
    return all.size() > 4000 ? all.substr(all.size() - 4000) : all;
  }

private:
  std::string m_log;
  pid_t m_pid = -1;
  int m_in = -1, m_out = -1;
  std::string m_buffered;
};

// The answer's key=value fields.
std::map<std::string, std::string> Fields(const std::string& answer)
{
  std::map<std::string, std::string> fields;
  std::istringstream s(answer);
  for (std::string word; s >> word;)
  {
    const size_t eq = word.find('=');
    if (eq != std::string::npos)
      fields[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return fields;
}

class LinkedUnits : public testing::Test
{
protected:
  std::string dir;
  std::vector<std::unique_ptr<UnitProcess>> units;

  void SetUp() override
  {
    char pattern[] = "/tmp/linkunits.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override
  {
    units.clear();
    std::system(("rm -rf " + dir).c_str());
  }
  std::string Path(int unit) const { return dir + "/unit" + std::to_string(unit); }

  // Units 0..n-1 started and their sockets bound.
  void Start(int n, const std::string& tracks)
  {
    std::string link;
    for (int u = 0; u < n; ++u)
      link += (u ? "," : "") + Path(u);
    setenv("CONSOLE_LINK", link.c_str(), 1);
    for (int u = 0; u < n; ++u)
      units.push_back(std::make_unique<UnitProcess>(u, tracks, dir + "/log" + std::to_string(u)));
    unsetenv("CONSOLE_LINK");
    for (int u = 0; u < n; ++u)
      ASSERT_EQ(units[u]->Answer(), "ready open=1 status=0") << units[u]->Log();
  }

  // A step on the units given (all when empty): every one answers before any goes on.
  std::vector<std::map<std::string, std::string>> Step(const std::string& command,
                                                       std::vector<int> which = {})
  {
    if (which.empty())
      for (size_t u = 0; u < units.size(); ++u)
        which.push_back(static_cast<int>(u));
    for (int u : which)
      units[u]->Send(command);
    std::vector<std::map<std::string, std::string>> answers(units.size());
    const std::string name = command.substr(0, command.find(' '));
    for (int u : which)
    {
      const std::string answer = units[u]->Answer();
      EXPECT_TRUE(answer.starts_with("done " + name))
          << "unit " << u << " on " << command << ": \"" << answer << "\"\n"
          << units[u]->Log();
      answers[u] = Fields(answer);
    }
    return answers;
  }

  // Boot to the race: hello, online, attract and its sync, selection, the seed exchange.
  void ToRace(const std::string& track)
  {
    Step("hello");
    for (const auto& a : Step("online"))
    {
      EXPECT_EQ(a.at("link"), "7");
      EXPECT_EQ(a.at("status"), "0");
    }
    for (const auto& a : Step("attract"))
      EXPECT_EQ(a.at("group"), "3");
    for (const auto& a : Step("sync"))
      EXPECT_EQ(a.at("count"), "3");
    for (const auto& a : Step("select"))
      EXPECT_EQ(a.at("track"), track);
    Step("boat");
    Step("groupsize");
    for (const auto& a : Step("seed"))
      EXPECT_EQ(a.at("mask"), "7");
    for (const auto& a : Step("go"))
    {
      EXPECT_EQ(a.at("track"), track);
      EXPECT_EQ(a.at("racers"), "3");
      EXPECT_EQ(a.at("boats"), "0:3,1:4,2:5") << "each unit's boat, the same on every unit";
      EXPECT_EQ(a.at("destination"), "4") << "the multicast group";
    }
  }
};

TEST_F(LinkedUnits, ThreeUnitsBootAgreeMergeAndRaceInLockstep)
{
  Start(3, "1,10,-1");
  if (HasFatalFailure())
    return;
  // A datagram from a socket that is no unit's is dropped, and the link goes on.
  {
    const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un stray{};
    stray.sun_family = AF_UNIX;
    const std::string strayPath = dir + "/stray";
    std::strncpy(stray.sun_path, strayPath.c_str(), sizeof(stray.sun_path) - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&stray), sizeof(stray)), 0);
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    std::strncpy(to.sun_path, Path(0).c_str(), sizeof(to.sun_path) - 1);
    const uint8_t message[32] = {};
    ASSERT_EQ(sendto(fd, message, sizeof(message), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
              32);
    close(fd);
  }
  // Tracks 1 and 10 and none: track 10 wins everywhere (its priority is the higher).
  ToRace("10");
  const auto strays = Step("lines NETLINK: Dropped a datagram from \"" + dir + "/stray\"");
  EXPECT_EQ(strays[0].at("count"), "1");
  EXPECT_EQ(strays[1].at("count"), "0");

  for (const auto& a : Step("race 30"))
  {
    EXPECT_EQ(a.at("frame"), "30");
    EXPECT_EQ(a.at("wrong"), "0") << "every frame shows the others' controls of that frame";
    EXPECT_EQ(a.at("group"), "7");
    EXPECT_EQ(a.at("status"), "0");
  }
}

TEST_F(LinkedUnits, AKilledUnitIsDroppedAfter94TicksAndAtMostSevenResends)
{
  Start(3, "4,4,4");
  if (HasFatalFailure())
    return;
  ToRace("4");
  for (const auto& a : Step("race 5"))
    EXPECT_EQ(a.at("wrong"), "0");
  units[2]->Kill();
  const auto after = Step("race 5", {0, 1});
  int kicked = 0;
  for (int u = 0; u < 2; ++u)
  {
    const auto& a = after[u];
    EXPECT_EQ(a.at("frame"), "10");
    EXPECT_EQ(a.at("wrong"), "0") << "the two left race on together";
    EXPECT_EQ(a.at("group"), "3");
    EXPECT_EQ(a.at("link"), "3");
    EXPECT_EQ(a.at("unit2"), "2") << "dropped";
    EXPECT_EQ(a.at("drops"), "1");
    // Each waits for unit 2 itself, or hears the other's error first.
    const int own = std::stoi(a.at("kicked"));
    const int heard = std::stoi(a.at("heard"));
    EXPECT_EQ(own + heard >= 1, true) << u;
    if (own)
    {
      ++kicked;
      EXPECT_EQ(a.at("resends"), "7") << "12 ticks apart, all before the 94th";
      EXPECT_GE(std::stoi(a.at("longest")), 94) << "the wait for a silent unit";
    }
    else
      EXPECT_LE(std::stoi(a.at("resends")), 7);
  }
  EXPECT_GE(kicked, 1);
}

// A socket bound at a path (or none: unnamed), to play a unit or a stranger.
struct RawSocket
{
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  explicit RawSocket(const std::string& path = "")
  {
    if (path.empty())
      return;
    const sockaddr_un a = Address(path);
    bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a));
  }
  ~RawSocket() { close(fd); }
  static sockaddr_un Address(const std::string& path)
  {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
    return a;
  }
  void SendTo(const std::string& path, const std::vector<uint8_t>& bytes) const
  {
    const sockaddr_un a = Address(path);
    ASSERT_EQ(
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof(a)),
        static_cast<ssize_t>(bytes.size()));
  }
  // The next datagram waiting, or none.
  std::vector<uint8_t> Take() const
  {
    uint8_t bytes[1024];
    const ssize_t got = recv(fd, bytes, sizeof(bytes), 0);
    return got < 0 ? std::vector<uint8_t>{} : std::vector<uint8_t>(bytes, bytes + got);
  }
};

// A datagram as the network frames it: mode, destination, then the message.
std::vector<uint8_t> Framed(uint32_t mode, uint32_t destination, std::vector<uint8_t> message)
{
  std::vector<uint8_t> bytes(8);
  std::memcpy(bytes.data(), &mode, 4);
  std::memcpy(bytes.data() + 4, &destination, 4);
  bytes.insert(bytes.end(), message.begin(), message.end());
  return bytes;
}

std::vector<uint8_t> Ping(uint16_t unit)
{
  NetlinkControlMsg m{};
  m.header = {unit, NETLINK_PING, 0x4c00u + unit};
  const auto* b = reinterpret_cast<const uint8_t*>(&m);
  return std::vector<uint8_t>(b, b + sizeof(m));
}

TEST_F(LinkedUnits, TheProgramsMachineOnTheSocketNetwork)
{
  link_testnet::Host host;
  uint32_t clock = 100;
  host.clock = &clock;
  NetlinkContext* previous = netlink_Use(nullptr);
  NetlinkContext& program = netlink_Current();
  program.host = &host;
  struct Restore
  {
    NetlinkContext* previous;
    ~Restore()
    {
      netlink_Reset();
      netcomm_SetNetwork(nullptr);
      netlink_Current().host = nullptr;
      netlink_Use(previous);
    }
  } restore{previous};

  // Without the setting the program's machine has no network: the open fails (status 6).
  unsetenv("CONSOLE_LINK");
  netlink_ModuleInit();
  netcomm_ModuleInit();
  EXPECT_EQ(program.network, nullptr);
  EXPECT_EQ(netlink_Init(), 0);
  EXPECT_EQ(netlink_Module().status, NETLINK_OPEN_FAILED | NETLINK_CHECK_FAILED);

  setenv("CONSOLE_LINK", (Path(0) + "," + Path(1)).c_str(), 1);
  netlink_ModuleInit();
  netcomm_ModuleInit();
  ASSERT_NE(program.network, nullptr);
  const int opened = netlink_Init();
  unsetenv("CONSOLE_LINK");
  ASSERT_EQ(opened, 1);
  EXPECT_EQ(netlink_Module().link.networkIds[0], 0x4c00u);
  EXPECT_EQ(netcomm_RegisterUnit(0x4c01, 1), 1);
  EXPECT_EQ(netcomm_RegisterUnit(0x9999, 1), 0) << "not unit 1's id";

  RawSocket unit1(Path(1)), stranger(dir + "/stray"), unnamed;
  // Sends: framed with their addressing, to unit 1 (the only other unit).
  const std::vector<uint8_t> ping = Ping(0);
  EXPECT_EQ(netcomm_Send(1, 1, ping.data(), 24), 0);
  EXPECT_EQ(unit1.Take(), Framed(1, 1, ping));
  EXPECT_EQ(netcomm_Send(3, 0x4c01, ping.data(), 24), 0);
  EXPECT_EQ(unit1.Take(), Framed(3, 0x4c01, ping));
  EXPECT_EQ(netcomm_Send(3, 0x4c07, ping.data(), 24), 0);
  EXPECT_EQ(unit1.Take(), std::vector<uint8_t>{}) << "no unit has that id";

  // Receives: what is addressed to us is queued (and taken by the link), the rest is not.
  const std::vector<uint8_t> from1 = Ping(1);
  std::vector<uint8_t> big(600, 0);
  const std::string stray =
      "NETLINK: Dropped a datagram from \"" + dir + "/stray\", not a unit's socket\n";
  struct
  {
    const RawSocket* from;
    std::vector<uint8_t> bytes;
    bool join; // the multicast group first
    int queued;
    std::string line; // "" none
  } const rows[] = {
      {&unit1, Framed(0, 0, from1), false, 1, ""},
      {&unit1, Framed(1, 0, from1), false, 1, ""},
      {&unit1, Framed(1, 1, from1), false, 0, ""},
      {&unit1, Framed(3, 0x4c00, from1), false, 1, ""},
      {&unit1, Framed(3, 0x4c01, from1), false, 0, ""},
      {&unit1, Framed(2, 0, from1), false, 0, ""},
      {&unit1, Framed(2, 0, from1), true, 1, ""},
      {&unit1, {1, 2, 3, 4}, false, 0, "NETLINK: Dropped a datagram of 4 bytes from unit 1\n"},
      {&unit1, Framed(0, 0, {}), false, 0, "NETLINK: Dropped a datagram of 8 bytes from unit 1\n"},
      {&unit1, Framed(0, 0, big), false, 0, "NETCOMM: Dropped a received msg of 600 bytes\n"},
      {&stranger, Framed(0, 0, from1), false, 0, stray},
      {&unnamed, Framed(0, 0, from1), false, 0,
       "NETLINK: Dropped a datagram from \"\", not a unit's socket\n"},
  };
  for (const auto& row : rows)
  {
    if (row.join)
      netcomm_SetMulticast(1);
    host.lines.clear();
    row.from->SendTo(Path(0), row.bytes);
    EXPECT_EQ(netcomm_ProcessReceived(), row.queued) << row.bytes.size() << " " << row.line;
    EXPECT_EQ(host.lines,
              row.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.line});
  }
}
} // namespace
