// local_link.cpp -- Unix-domain datagram sockets between unit processes.
#include "console/base/local_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/base/settings.h"

namespace console
{
namespace
{
// Passes datagrams between processes over Unix sockets named by a shared list of paths.
// ConfiguredPaths splits the setting, Open binds this unit's path, and a peer's number is its
// index in the list for both Send and Receive, so units need the same order. Address builds the
// socket address for binding and sending.
bool Address(const std::string& path, sockaddr_un* out)
{
  std::memset(out, 0, sizeof(*out));
  out->sun_family = AF_UNIX;
  // A path filling sun_path is refused, as the cleared buffer must keep a zero after it.
  if (path.empty() || path.size() >= sizeof(out->sun_path))
    return false;
  std::memcpy(out->sun_path, path.data(), path.size());
  return true;
}
} // namespace

std::vector<std::string> LocalLink::ConfiguredPaths()
{
  std::vector<std::string> paths;
  const std::string setting = GetSetting("CONSOLE_LINK");
  size_t start = 0;
  // The "<=" lets a trailing comma yield a last empty entry. Empty entries keep later units'
  // numbers: "a,,b" makes b unit 2.
  while (start <= setting.size() && !setting.empty())
  {
    const size_t comma = setting.find(',', start);
    const size_t end = comma == std::string::npos ? setting.size() : comma;
    paths.push_back(setting.substr(start, end - start));
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  return paths;
}

std::unique_ptr<LocalLink> LocalLink::Open(const std::vector<std::string>& paths, size_t self,
                                           std::string* error)
{
  sockaddr_un address;
  if (self >= paths.size() || !Address(paths[self], &address))
  {
    *error = self >= paths.size() ? "no path for this unit" : "bad socket path";
    return nullptr;
  }
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0)
  {
    *error = std::strerror(errno);
    return nullptr;
  }
  // bind fails if the path already exists, so the old file goes first.
  unlink(paths[self].c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
  {
    *error = std::strerror(errno);
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<LocalLink>(new LocalLink(paths, self, fd));
}

LocalLink::LocalLink(std::vector<std::string> paths, size_t self, int fd)
    : m_paths(std::move(paths)), m_self(self), m_fd(fd)
{
}

LocalLink::~LocalLink()
{
  close(m_fd);
  unlink(m_paths[m_self].c_str());
}

bool LocalLink::Send(size_t peer, const void* data, size_t size)
{
  sockaddr_un address;
  if (peer >= m_paths.size() || !Address(m_paths[peer], &address))
    return false;
  const ssize_t sent = sendto(m_fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL,
                              reinterpret_cast<sockaddr*>(&address), sizeof(address));
  return sent == static_cast<ssize_t>(size);
}

bool LocalLink::Receive(void* buffer, size_t capacity, Received* out)
{
  sockaddr_un from;
  socklen_t length = sizeof(from);
  std::memset(&from, 0, sizeof(from));
  // MSG_TRUNC makes the result the datagram's full length, which may exceed capacity.
  const ssize_t got = recvfrom(m_fd, buffer, capacity, MSG_DONTWAIT | MSG_TRUNC,
                               reinterpret_cast<sockaddr*>(&from), &length);
  if (got < 0)
    return false;
  *out = Received{};
  out->size = static_cast<size_t>(got);
  const size_t pathBytes =
      length > offsetof(sockaddr_un, sun_path) ? length - offsetof(sockaddr_un, sun_path) : 0;
  // The path need not end with a zero, so the returned length bounds the search; an unnamed sender
  // gives an empty string.
  out->from.assign(from.sun_path, strnlen(from.sun_path, pathBytes));
  // Our own path is skipped, so a datagram from ourselves keeps peer -1.
  for (size_t i = 0; i < m_paths.size(); ++i)
    if (i != m_self && !out->from.empty() && m_paths[i] == out->from)
      out->peer = static_cast<int>(i);
  return true;
}

bool LocalLink::Wait(int milliseconds)
{
  pollfd p{m_fd, POLLIN, 0};
  // A poll error counts as no datagram, and a negative time waits without limit.
  return poll(&p, 1, milliseconds) > 0;
}
} // namespace console
