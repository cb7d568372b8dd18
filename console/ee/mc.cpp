// mc.cpp -- the memory-card library: calls start operations on the simulated cards, the
// synchronisation completes them.
#include "console/ee/mc.h"

#include "console/base/log.h"

namespace console::ee
{
// Forwards each card call to the matching Start function of the MemoryCards object, but only after
// Init has set the flag that Ready tests. Before that the call is logged and refused with
// MC_CALL_INVALID, and the cards are not touched. Sync skips that test and asks the cards
// directly. The cards are held by reference, so they must outlive the library.
CardLibrary::CardLibrary(hw::MemoryCards& cards, std::function<void()> wait_field,
                         std::function<void()> poll)
    : m_cards(cards), m_wait_field(std::move(wait_field)), m_poll(std::move(poll))
{
}

bool CardLibrary::Ready(const char* call) const
{
  if (!m_initialised)
    Log("memory card: %s before the card library was initialised", call);
  return m_initialised;
}

// Sets only the flag, so a second call changes nothing and leaves an operation in flight alone.
int CardLibrary::Init()
{
  m_initialised = true;
  return 0;
}

// StartGetInfo is evaluated only when Ready returns true, so a refused call leaves type, free and
// format unwritten.
int CardLibrary::GetInfo(int port, int slot, int* type, int* free, int* format)
{
  return Ready("get-info") ? m_cards.StartGetInfo(port, slot, type, free, format)
                           : hw::MC_CALL_INVALID;
}

int CardLibrary::Open(int port, int slot, const char* name, int mode)
{
  return Ready("open") ? m_cards.StartOpen(port, slot, name, mode) : hw::MC_CALL_INVALID;
}

int CardLibrary::Close(int fd)
{
  return Ready("close") ? m_cards.StartClose(fd) : hw::MC_CALL_INVALID;
}

int CardLibrary::Seek(int fd, int offset, int origin)
{
  return Ready("seek") ? m_cards.StartSeek(fd, offset, origin) : hw::MC_CALL_INVALID;
}

int CardLibrary::Read(int fd, void* buffer, int size)
{
  return Ready("read") ? m_cards.StartRead(fd, buffer, size) : hw::MC_CALL_INVALID;
}

int CardLibrary::Write(int fd, const void* buffer, int size)
{
  return Ready("write") ? m_cards.StartWrite(fd, buffer, size) : hw::MC_CALL_INVALID;
}

int CardLibrary::Flush(int fd)
{
  return Ready("flush") ? m_cards.StartFlush(fd) : hw::MC_CALL_INVALID;
}

int CardLibrary::Mkdir(int port, int slot, const char* name)
{
  return Ready("make-directory") ? m_cards.StartMkdir(port, slot, name) : hw::MC_CALL_INVALID;
}

int CardLibrary::Chdir(int port, int slot, const char* name, char* old_dir)
{
  return Ready("change-directory") ? m_cards.StartChdir(port, slot, name, old_dir)
                                   : hw::MC_CALL_INVALID;
}

int CardLibrary::GetDir(int port, int slot, const char* name, int mode, int max, McDirEntry* table)
{
  return Ready("listing") ? m_cards.StartGetDir(port, slot, name, mode, max, table)
                          : hw::MC_CALL_INVALID;
}

int CardLibrary::Delete(int port, int slot, const char* name)
{
  return Ready("delete") ? m_cards.StartDelete(port, slot, name) : hw::MC_CALL_INVALID;
}

int CardLibrary::Rename(int port, int slot, const char* name, const char* new_name)
{
  return Ready("rename") ? m_cards.StartRename(port, slot, name, new_name) : hw::MC_CALL_INVALID;
}

int CardLibrary::Format(int port, int slot)
{
  return Ready("format") ? m_cards.StartFormat(port, slot) : hw::MC_CALL_INVALID;
}

int CardLibrary::Unformat(int port, int slot)
{
  return Ready("unformat") ? m_cards.StartUnformat(port, slot) : hw::MC_CALL_INVALID;
}

// Idle and finished come back at once in either mode; the mode matters only while the cards report
// MC_SYNC_RUNNING.
int CardLibrary::Sync(int mode, int* cmd, int* result)
{
  for (;;)
  {
    const int r = m_cards.Poll(cmd, result);
    if (r != hw::MC_SYNC_RUNNING)
      return r;
    // Mode 0 without a wait_field is treated as a poll, since looping here with nothing to let
    // time pass could spin forever.
    if (mode != 0 || !m_wait_field)
    {
      // Runs after the cards were asked, so any progress it allows shows only in the next Sync.
      if (m_poll)
        m_poll();
      return r;
    }
    m_wait_field();
  }
}
} // namespace console::ee
