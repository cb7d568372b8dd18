// mc.h -- the main processor's memory-card library: card information, files, directories,
// format, and the one operation in flight that a synchronisation waits for or polls.
//
// Serves sceMcGetInfo, sceMcGetDir, sceMcSync and the card calls below. Each call starts an
// operation and returns 0 (accepted) or a negative refusal; sceMcSync then reports the
// operation's command number and result (hw/memcard.h lists both). Ports 0-1, slots 0-3
// (slots 1-3 through a multitap).
#pragma once

#include "console/hw/memcard.h"

#include <functional>

namespace console::ee
{
using hw::McDateTime;
using hw::McDirEntry;

class CardLibrary
{
public:
  // wait_field runs while a waiting synchronisation finds the operation unfinished (the
  // process-wide library waits for the next vertical blank); poll runs when a polling one does,
  // so that a program looping on it lets time pass (the process-wide library polls the clock).
  CardLibrary(hw::MemoryCards& cards, std::function<void()> wait_field,
              std::function<void()> poll = nullptr);

  int Init(); // 0
  int GetInfo(int port, int slot, int* type, int* free, int* format);
  int Open(int port, int slot, const char* name, int mode);
  int Close(int fd);
  int Seek(int fd, int offset, int origin);
  int Read(int fd, void* buffer, int size);
  int Write(int fd, const void* buffer, int size);
  int Flush(int fd);
  int Mkdir(int port, int slot, const char* name);
  int Chdir(int port, int slot, const char* name, char* old_dir); // old_dir: 1024 bytes or null
  int GetDir(int port, int slot, const char* name, int mode, int max, McDirEntry* table);
  int Delete(int port, int slot, const char* name);
  // new_name is a name in name's directory; a file of that name is replaced (hw/memcard.h).
  int Rename(int port, int slot, const char* name, const char* new_name);
  int Format(int port, int slot);
  int Unformat(int port, int slot);
  // mode 0 waits for the operation, 1 polls. MC_SYNC_IDLE (-1), MC_SYNC_RUNNING (0, polling
  // only) or MC_SYNC_FINISHED (1) with *cmd and *result.
  int Sync(int mode, int* cmd, int* result);

private:
  bool Ready(const char* call) const;

  hw::MemoryCards& m_cards;
  std::function<void()> m_wait_field;
  std::function<void()> m_poll;
  bool m_initialised = false;
};

// The process-wide library over hw::ProcessMemoryCards().
CardLibrary& ProcessCardLibrary();

int McInit();
int McOpen(int port, int slot, const char* name, int mode);
int McClose(int fd);
int McSeek(int fd, int offset, int origin);
int McRead(int fd, void* buffer, int size);
int McWrite(int fd, const void* buffer, int size);
int McFlush(int fd);
int McMkdir(int port, int slot, const char* name);
int McChdir(int port, int slot, const char* name, char* old_dir);
int McDelete(int port, int slot, const char* name);
int McRename(int port, int slot, const char* name, const char* new_name);
int McFormat(int port, int slot);
int McUnformat(int port, int slot);
} // namespace console::ee

extern "C"
{
  int sceMcGetInfo(int port, int slot, int* type, int* free, int* format);
  int sceMcGetDir(int port, int slot, const char* name, unsigned mode, int max,
                  console::hw::McDirEntry* table);
  int sceMcSync(int mode, int* cmd, int* result);
}
