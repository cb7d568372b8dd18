// stream.cpp -- the stream service's ring, fill step and reader.
#include "truck/game/stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/ee/kernel.h"
#include "port/ps2Helper.h"
#include "truck/engine/file.h"
#include "truck/game/dsound.h"
#include "truck/game/event.h"

namespace
{
// Passes one attached file through a byte ring in which equal read and write positions mean empty.
// stream_Attach sets the ring and counters, stream_Service adds the file's next piece at the write
// position, and stream_Read copies bytes out at the read position and signals space. The state is
// one static Stream whose semaphore stream_Init creates, so stream_Init has to run before a fill
// or a read takes the lock.
constexpr uint32_t PIECE = 65536;

struct Stream
{
  bool initialised = false, active = false, running = false;
  FileSlot* file = nullptr;
  int fillEvent = -1, spaceEvent = -1;
  int lock = -1;
  uint8_t* ring = nullptr;
  // Positions run from start to End(); write may rest on End() until the next fill wraps it.
  uint32_t length = 0, start = 0, read = 0, write = 0;
  int64_t bytesRead = 0, bytesLeft = 0;
  int64_t seek = -1;
};

Stream& S()
{
  static Stream s;
  return s;
}

uint32_t End()
{
  return S().start + S().length;
}

class Locked
{
public:
  Locked() { console::ee::WaitSema(S().lock); }
  ~Locked() { console::ee::SignalSema(S().lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

[[noreturn]] void Fatal(const char* message)
{
  std::printf("%s", message);
  std::fflush(stdout);
  ps2Stop(message);
}
} // namespace

int stream_Init()
{
  Stream& s = S();
  // Locked waits on this semaphore, so it has to exist first; the checks here keep a repeated call
  // from creating things twice.
  if (s.lock < 0)
    s.lock = dsound_CreateSemaphore();
  {
    Locked hold;
    s.active = s.file != nullptr && s.bytesLeft > 0;
    if (s.fillEvent < 0)
      s.fillEvent = event_Create(0, 1, 0, "stream_fill");
    if (s.spaceEvent < 0)
      s.spaceEvent = event_Create(0, 1, 0, "stream_space");
    if (s.fillEvent < 0 || s.spaceEvent < 0)
      Fatal("stream_eventHandle == 0 in stream!\n");
    s.initialised = true;
  }
  if (s.active)
  {
    stream_Service();
    return 1;
  }
  event_Reset(s.spaceEvent);
  s.running = true;
  if (s.seek >= 0 && s.file)
  {
    file_Seek(s.file, static_cast<int32_t>(s.seek), 0);
    s.seek = -1;
  }
  return 1;
}

int stream_CheckIdle()
{
  Stream& s = S();
  if (s.file)
    Fatal("stream_file != 0 in stream!\n");
  if (!s.initialised || !s.running || s.active || s.fillEvent < 0 || s.spaceEvent < 0)
    return 0;
  s.seek = -1;
  return 1;
}

int32_t stream_Available()
{
  const Stream& s = S();
  if (!s.initialised)
    return STREAM_NOT_STARTED;
  if (s.read == s.write)
    return 0;
  if (s.read < s.write)
    return static_cast<int32_t>(s.write - s.read);
  // Wrapped: in a ring of 100 with read 80 and write 30, 20 + 30 = 50 bytes are ready.
  return static_cast<int32_t>((End() - s.read) + (s.write - s.start));
}

int32_t stream_Read(void* destination, int32_t count)
{
  Stream& s = S();
  if (!s.initialised)
    return STREAM_NOT_STARTED;
  const int32_t available = stream_Available();
  if (available <= 0 || count <= 0)
    return 0;
  // Under four bytes are served only once the file is wholly in the ring, as its tail; larger
  // requests round down, 10 to 8.
  if (count < 4)
  {
    if (s.bytesLeft > 0)
      return 0;
  }
  else
    count &= ~3;
  count = std::min(count, available);
  uint32_t read, write;
  {
    Locked hold;
    read = s.read;
    write = s.write;
  }
  auto* out = static_cast<uint8_t*>(destination);
  uint32_t rest = static_cast<uint32_t>(count);
  // Wrapped data may take two copies: ring of 100, read 90, write 30, 24 asked gives 10 bytes,
  // then 14 from the start.
  if (write < read)
  {
    const uint32_t first = End() - read;
    if (first < rest)
    {
      // A null destination skips the bytes: the position still moves.
      if (out)
      {
        std::memcpy(out, s.ring + (read - s.start), first);
        out += first;
      }
      read = s.start;
      s.bytesRead += first;
      rest -= first;
    }
  }
  if (out)
    std::memcpy(out, s.ring + (read - s.start), rest);
  read += rest;
  s.bytesRead += rest;
  {
    // read moves only after the copy, so a fill cannot take the room while its bytes are still
    // being copied.
    Locked hold;
    s.read = read;
    event_Set(s.spaceEvent);
  }
  return count;
}

int64_t stream_BytesLeft()
{
  return S().initialised ? S().bytesLeft : STREAM_NOT_STARTED;
}

int64_t stream_BytesRead()
{
  return S().initialised ? S().bytesRead : STREAM_NOT_STARTED;
}

int stream_Service()
{
  Stream& s = S();
  if (s.bytesLeft <= 0)
    Fatal("stream_bytesLeft == 0 in stream!\n");
  uint32_t write;
  uint32_t room;
  {
    Locked hold;
    // With read at start, wrapping write would make a full ring look empty.
    if (s.write == End())
    {
      if (s.read == s.start)
        return -1;
      s.write = s.start;
    }
    write = s.write;
    // Behind read, one byte stays free so write never catches up with it: read 50 and write 20
    // leave 29, cut to 28 below.
    const int64_t free = s.write < s.read ? static_cast<int64_t>(s.read) - s.write - 1
                                          : static_cast<int64_t>(End()) - s.write;
    if (free <= 0)
    {
      event_Reset(s.spaceEvent);
      return -1;
    }
    room = static_cast<uint32_t>(free);
    if (room >= 4)
      room &= ~3u;
    else if (s.bytesLeft >= 4)
    {
      event_Reset(s.spaceEvent);
      return -2;
    }
  }
  const auto piece = static_cast<uint32_t>(std::min<int64_t>({room, PIECE, s.bytesLeft}));
  // A short read leaves the rest of the piece as the ring held it: the counters follow the
  // file, not the bytes delivered, as the reader asks only for what the file holds.
  file_Read(s.ring + (write - s.start), 1, piece, s.file);
  // write moves only once the piece is in place, so the reader is never offered bytes not yet
  // read.
  Locked hold;
  s.bytesLeft -= piece;
  s.write += piece;
  if (s.bytesLeft <= 0)
    s.active = false;
  return 0;
}

int stream_Stop()
{
  Stream& s = S();
  if (!s.initialised)
    return STREAM_NOT_STARTED;
  if (s.running)
    return 0;
  // The fill step and the reader share the main thread: one signal is all it can wait for.
  s.active = false;
  event_Set(s.spaceEvent);
  return 0;
}

int stream_Close()
{
  const int r = stream_Stop();
  Stream& s = S();
  // The file is closed even when stream_Stop answers STREAM_NOT_STARTED.
  if (s.file)
    file_Close(s.file);
  s.file = nullptr;
  return r;
}

void stream_Shutdown()
{
  stream_Close();
}

void stream_Attach(FileSlot* file, uint8_t* ring, uint32_t length, int64_t bytes, int64_t seek)
{
  Stream& s = S();
  s.file = file;
  s.ring = ring;
  s.length = length;
  s.start = 0;
  s.read = s.write = 0;
  s.bytesRead = 0;
  s.bytesLeft = bytes;
  s.seek = seek;
  s.active = file != nullptr && bytes > 0;
}
