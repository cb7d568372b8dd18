// local_link.h -- datagrams between processes on this host over Unix-domain sockets: the network
// under the link between machines in test runs, each unit a process bound to its own path.
//
// CONSOLE_LINK lists every unit's path, unit 0 first. A unit binds its own; whatever arrives
// from a path not on the list is handed up as from peer -1, so that the caller drops it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace console
{
class LocalLink
{
public:
  // The paths of CONSOLE_LINK (empty when unset).
  static std::vector<std::string> ConfiguredPaths();
  // Binds paths[self] (a file left by an earlier run is replaced); nullptr and the reason
  // when it cannot.
  static std::unique_ptr<LocalLink> Open(const std::vector<std::string>& paths, size_t self,
                                         std::string* error);
  ~LocalLink(); // closes and removes our path
  LocalLink(const LocalLink&) = delete;
  LocalLink& operator=(const LocalLink&) = delete;

  size_t Peers() const { return m_paths.size(); }
  // One datagram to a peer without waiting; false when it did not go out (the peer is not
  // bound, gone, or its queue is full).
  bool Send(size_t peer, const void* data, size_t size);

  struct Received
  {
    int peer = -1;    // index into the paths; -1 from elsewhere
    std::string from; // the sender's path ("" unnamed)
    size_t size = 0;  // the datagram's whole size, also when it was larger than the buffer
  };
  // Takes one waiting datagram into the buffer (at most capacity bytes); false when none waits.
  bool Receive(void* buffer, size_t capacity, Received* out);
  // Blocks until a datagram waits or milliseconds pass; true when one waits.
  bool Wait(int milliseconds);

private:
  LocalLink(std::vector<std::string> paths, size_t self, int fd);
  std::vector<std::string> m_paths;
  size_t m_self;
  int m_fd;
};
} // namespace console
