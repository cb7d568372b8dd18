// mov_loader.cpp -- the movie loader: prefetch ring over an asynchronous disk-image channel.
#include "port/mov_loader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/ee/memory.h"
#include "port/di_rpc_ee.h"
#include "port/ps2Helper.h"

namespace
{
namespace ee = console::ee;

#ifdef NDEBUG
constexpr bool CHECKED_BUILD = false;
#else
constexpr bool CHECKED_BUILD = true;
#endif

#define MOV_LDR_ASSERT(condition) Check((condition), #condition, __LINE__)

void Check(bool ok, const char* text, int line)
{
  // With NDEBUG defined a failed check passes silently, so the code after the checks still handles
  // a closed channel, bad read arguments and an empty load itself.
  if (!CHECKED_BUILD || ok)
    return;
  std::printf("assert failed: %s, %s[%d]\n", text, "mov_loader", line);
  ps2Stop("a check of the movie loader failed");
}

// Zero counts as an open channel, so the handle has to start at -1.
MovLdrInfo s_movLdrInfo = {-1, 0, nullptr, 0, nullptr, nullptr, 0, 0, 0, 0};

uint8_t* Uncached(uint8_t* p)
{
  return ee::HostPtr<uint8_t>(ee::UncachedAccelAddr(ee::AddrOf(p)));
}
} // namespace

int movLdrOpen(const char* name, uint8_t* buf, int prefetch_size)
{
  MovLdrInfo& s = s_movLdrInfo;
  // 1.
  // The conditions' text is the message, spaced as it is printed.
  // clang-format off
  MOV_LDR_ASSERT(s_movLdrInfo._hAsync == -1);
  MOV_LDR_ASSERT(prefetch_size % (16<<10) == 0);
  // clang-format on
  // 2.
  int32_t size = 0;
  const int32_t file = diSearchFile(name, &size, nullptr, nullptr, nullptr);
  if (file < 0 || size == 0)
    return 0;
  // 3.
  std::memset(&s, 0, sizeof(s));
  // The memset has just left 0 in the handle, which would read as open. A failed open stores a
  // negative value here, so later loads and reads do nothing.
  s._hAsync = diOpenAsyncRead(file);
  if (s._hAsync < 0)
    return 0;
  // 4.
  s._nFileSize = size;
  // The ring memory stays the caller's and must outlive the channel, since loads write straight
  // into it.
  s._pBuff = buf;
  s._nBuffSize = prefetch_size;
  s._pWrite = s._pRead = buf;
  return 1;
}

void movLdrLoadNext(int maxSize)
{
  MovLdrInfo& s = s_movLdrInfo;
  if (s._hAsync < 0)
    return;
  // 1.
  if (s._nLoading == 0 && s._nPrefetchedSize < s._nBuffSize)
  {
    // Equal pointers mean an empty ring here, because a full one was ruled out above. The
    // remainder is then 0 and becomes the whole ring below.
    long size_to_load = (s._pRead - s._pWrite) % s._nBuffSize;
    if (size_to_load <= 0)
      size_to_load += s._nBuffSize;
    if (maxSize < 0)
      maxSize = MOV_LDR_MAX_LOAD;
    if (size_to_load > maxSize)
      size_to_load = maxSize;
    // One load never wraps. With a ring of 1,048,576, read at 262,144 and write at 786,432,
    // 524,288 bytes are free but only 262,144 are loaded; the next load starts at the ring's
    // beginning.
    const long to_end = s._pBuff + s._nBuffSize - s._pWrite;
    if (size_to_load > to_end)
      size_to_load = to_end;
    MOV_LDR_ASSERT(size_to_load > 0);
    if (size_to_load <= 0)
      return;
    s._nLoading = static_cast<int32_t>(size_to_load);
    diStartAsyncRead(s._hAsync, s._pWrite, s._nFileOffset, s._nLoading > 64 ? s._nLoading : 64, 0);
  }
  // 2.
  int32_t bytes = 0;
  if (s._nLoading > 0 && diPollAsyncRead(s._hAsync, &bytes))
  {
    // Position and counts move only once the load has finished, so a reader never sees bytes still
    // in flight.
    s._pWrite += s._nLoading;
    if (s._pWrite >= s._pBuff + s._nBuffSize)
      s._pWrite = s._pBuff;
    s._nFileOffset += s._nLoading;
    s._nPrefetchedSize += s._nLoading;
    s._nLoading = 0;
  }
}

int movLdrRead(uint8_t* buf, int size)
{
  MovLdrInfo& s = s_movLdrInfo;
  // 1.
  // clang-format off
  MOV_LDR_ASSERT(s_movLdrInfo._hAsync>=0);
  MOV_LDR_ASSERT(buf && size>0);
  MOV_LDR_ASSERT(size % 64 == 0);
  MOV_LDR_ASSERT(s_movLdrInfo._nPrefetchedSize>=0);
  // clang-format on
  if (s._hAsync < 0 || !buf || size <= 0)
    return 0;
  // 2.
  movLdrLoadNext(-1);
  // 3.
  if (s._nPrefetchedSize == 0)
    return 0;
  // 4. Past the file's end the request is topped up with zeros.
  const int remaining = s._nFileSize - s._nReadSize;
  int bytes = size;
  if (remaining < size)
  {
    // With 1,000 bytes left and 2,048 asked for, 1,048 zeros go in at offset 1,000. This happens
    // before the prefetch test, so a call returning 0 may already have changed the buffer's tail.
    std::memset(buf + remaining, 0, static_cast<size_t>(size - remaining));
    bytes = remaining;
    if (remaining == 0)
      return size;
  }
  // 5.
  if (s._nPrefetchedSize < bytes)
    return 0;
  // 6.
  const int to_end = static_cast<int>(s._pBuff + s._nBuffSize - s._pRead);
  const int first = bytes < to_end ? bytes : to_end;
  std::memcpy(buf, Uncached(s._pRead), static_cast<size_t>(first));
  if (first < bytes)
    std::memcpy(buf + first, Uncached(s._pBuff), static_cast<size_t>(bytes - first));
  s._pRead += bytes;
  if (s._pRead >= s._pBuff + s._nBuffSize)
    s._pRead -= s._nBuffSize;
  s._nPrefetchedSize -= bytes;
  // Counts file bytes without the zero padding, so it stops exactly at the file size.
  s._nReadSize += bytes;
  return size;
}

void movLdrClose()
{
  if (s_movLdrInfo._hAsync >= 0)
    diCloseAsyncRead(s_movLdrInfo._hAsync, 1);
  s_movLdrInfo._hAsync = -1;
}

const MovLdrInfo* movLdrInfo()
{
  return &s_movLdrInfo;
}
