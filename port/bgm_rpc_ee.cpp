// bgm_rpc_ee.cpp -- the music and archive driver's client on the main processor.
#include "port/bgm_rpc_ee.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/ee/sif.h"

namespace
{
using musicdrv::BgmPacket;

// Wraps the driver on the I/O processor in plain functions that pack their arguments into one
// shared packet, send it by SIF RPC and hand back the first word of the reply. eeBgmBind comes
// first: it allocates the buffers and connects, and while the client is unbound eeBgmCall sends
// nothing and returns 0. File data does not travel in the reply: the driver is given the address
// of a bounce buffer, and the bytes are copied out from there. All state sits in a single Client,
// so one packet must be sent before the next is built.
constexpr int32_t PIECE = 16384;
// The driver rounds each transfer up to 64 bytes: room behind the piece for that.
constexpr uint32_t BOUNCE_SIZE = PIECE + 64;
constexpr int BIND_TRIES = 10;
constexpr int BIND_SPIN = 10000;

struct Client
{
  bool bound = false;
  sceSifClientData rpc;
  uint8_t* receive = nullptr; // 64 bytes
  BgmPacket* send = nullptr;
  uint8_t* bounce = nullptr; // BOUNCE_SIZE, 64-byte aligned
  uint8_t* asyncBounce = nullptr;
  // The handle eeLinerRead uses: -1 before an open, after a close and after a reboot of the I/O
  // processor.
  int32_t liner = -1;
  bool direct = false;
};

Client& C()
{
  // Built on first use and never deleted, so the reboot hook can reach it at any time, even while
  // static objects are being destroyed.
  static Client& c = *new Client;
  return c;
}

// Clears the shared send buffer and returns it, so words a command does not set go out as 0. The
// buffer exists only after eeBgmBind has allocated it, and a second call wipes a packet not yet
// sent.
BgmPacket& Packet()
{
  *C().send = BgmPacket{};
  return *C().send;
}

// A string with its terminator behind the words before it; false (nothing written) when it
// does not fit: a cut name would name another file or sample.
bool PutString(BgmPacket& p, uint32_t from, const char* s)
{
  auto* bytes = reinterpret_cast<char*>(p.w);
  // The offset counts bytes, not words, and one byte is kept for the terminator. A null string is
  // given a length one past the room, so it is refused like a name that is too long.
  const size_t room = musicdrv::BGM_PACKET_SIZE - from - 1;
  const size_t n = s ? std::strlen(s) : room + 1;
  if (n > room)
  {
    std::printf("bgm: the name \"%.64s\" does not fit its packet; not sent\n", s ? s : "");
    return false;
  }
  std::memcpy(bytes + from, s, n);
  bytes[from + n] = 0;
  return true;
}

uint32_t EeAddr(const void* p)
{
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
} // namespace

int eeBgmBind()
{
  Client& c = C();
  if (c.bound)
    return 0;
  // The buffers outlive a reboot, so a later bind skips this block and the hook is added only
  // once.
  if (!c.receive)
  {
    c.receive = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, 64));
    c.send = static_cast<BgmPacket*>(console::ee::HeapAllocAligned(64, sizeof(BgmPacket)));
    c.bounce = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, BOUNCE_SIZE));
    c.asyncBounce = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, BOUNCE_SIZE));
    if (!c.receive || !c.send || !c.bounce || !c.asyncBounce)
      return 0;
    std::memset(c.receive, 0, 64);
    // A reboot of the I/O processor takes the driver with it: bind again after one.
    console::ee::AddIopRebootHook(
        [](void*)
        {
          // Only the connection and the open handle are lost. With bound cleared, calls return 0
          // until eeBgmBind runs again.
          C().bound = false;
          C().liner = -1;
        },
        nullptr);
  }
  // The driver may not have registered yet: bind again until its server shows, a bounded
  // number of times so a missing driver does not hang the program.
  for (int attempt = 0; attempt < BIND_TRIES; ++attempt)
  {
    // A negative result ends the attempt at once; a bind that went through but found no server is
    // tried again, up to ten times.
    if (sceSifBindRpc(&c.rpc, musicdrv::BGM_SID, 0) < 0)
    {
      std::printf("error: sceSifBindRpc \n");
      return 0;
    }
    // The pause gives the other processor time to register its server; volatile keeps the compiler
    // from removing the empty loop.
    volatile int spin = 0;
    while (spin < BIND_SPIN)
      spin = spin + 1;
    if (c.rpc.server)
    {
      c.bound = true;
      // 1 means newly bound. An earlier bind returns 0, the same as a failure, so the result alone
      // does not tell whether the driver is there.
      return 1;
    }
  }
  std::printf("error: sceSifBindRpc \n");
  return 0;
}

int32_t eeBgmCall(int command, const BgmPacket* packet)
{
  Client& c = C();
  if (!c.bound)
    return 0;
  // A packet built elsewhere is copied into the 64-byte aligned send buffer; one from Packet() is
  // already there.
  if (packet && packet != c.send)
    *c.send = *packet;
  // Mode 0 with no end function makes the call wait for the driver. Without a packet no reply is
  // requested, and the word returned below is what an earlier call left behind, so such callers
  // ignore it.
  if (packet)
  {
    if (sceSifCallRpc(&c.rpc, command, 0, c.send, sizeof(BgmPacket), c.receive, 64, nullptr,
                      nullptr) < 0)
      return 0;
  }
  else if (sceSifCallRpc(&c.rpc, command, 0, c.send, sizeof(BgmPacket), nullptr, 0, nullptr,
                         nullptr) < 0)
    return 0;
  int32_t reply;
  std::memcpy(&reply, c.receive, 4);
  return reply;
}

int32_t eeBgmStartSystem()
{
  eeBgmBind();
  eeBgmCall(musicdrv::BGM_SPU2_INIT, nullptr);
  eeBgmCall(musicdrv::BGM_START_SYSTEM, nullptr);
  return 1;
}

namespace
{
// Puts the values in order from word 0 and leaves the rest 0: {buffer, voice} fills w[0] and w[1].
// The list must fit the packet.
int32_t Words(int command, std::initializer_list<int32_t> words)
{
  BgmPacket& p = Packet();
  size_t i = 0;
  for (int32_t w : words)
    p.w[i++] = static_cast<uint32_t>(w);
  return eeBgmCall(command, &p);
}

int32_t Row(int command, int32_t buffer, const char* name, int32_t dataSize, int32_t flags,
            int32_t rate, int32_t durationUs)
{
  BgmPacket& p = Packet();
  p.w[0] = static_cast<uint32_t>(buffer);
  p.w[1] = static_cast<uint32_t>(dataSize);
  p.w[2] = static_cast<uint32_t>(flags);
  p.w[3] = static_cast<uint32_t>(rate);
  p.w[4] = static_cast<uint32_t>(durationUs);
  // Five words of four bytes come first, so the name starts at byte 20. If it does not fit, the
  // filled words are abandoned and 0 is returned without a call.
  if (!PutString(p, 20, name))
    return 0;
  return eeBgmCall(command, &p);
}
} // namespace

int32_t eeBgmRowCreate(int32_t buffer, const char* name, int32_t dataSize, int32_t flags,
                       int32_t rate, int32_t durationUs)
{
  return Row(musicdrv::BGM_SAMPLE_CREATE, buffer, name, dataSize, flags, rate, durationUs);
}

int32_t eeBgmStreamRegister(int32_t buffer, const char* name, int32_t dataSize, int32_t flags,
                            int32_t rate, int32_t durationUs)
{
  return Row(musicdrv::BGM_STREAM_REGISTER, buffer, name, dataSize, flags, rate, durationUs);
}

int32_t eeBgmRowPlay(int32_t buffer, int32_t voice)
{
  return Words(musicdrv::BGM_ROW_SETUP, {buffer, voice});
}

int32_t eeBgmRowStart(int32_t voice, int32_t plays)
{
  return Words(musicdrv::BGM_ROW_START, {voice, plays});
}

int32_t eeBgmRowStop(int32_t voice)
{
  return Words(musicdrv::BGM_ROW_STOP, {voice});
}

int32_t eeBgmRowIsActive(int32_t voice)
{
  return Words(musicdrv::BGM_ROW_ACTIVE, {voice});
}

int32_t eeBgmRowSetRateVolume(int32_t voice, int32_t ignored, int32_t rate, uint32_t volumeWord)
{
  return Words(musicdrv::BGM_RATE_VOLUME, {voice, ignored, rate, static_cast<int32_t>(volumeWord)});
}

int32_t eeBgmLoadBank(int32_t row, int32_t kind, const char* name)
{
  BgmPacket& p = Packet();
  p.w[0] = static_cast<uint32_t>(row);
  p.w[1] = static_cast<uint32_t>(kind);
  if (!PutString(p, 8, name))
    return 0;
  return eeBgmCall(musicdrv::BGM_BANK_LOAD, &p);
}

int32_t eeBgmUnloadBank(int32_t row, const char* name)
{
  BgmPacket& p = Packet();
  p.w[0] = static_cast<uint32_t>(row);
  if (!PutString(p, 4, name))
    return 0;
  return eeBgmCall(musicdrv::BGM_BANK_UNLOAD, &p);
}

int32_t eeBgmPauseAll(int32_t kind, int32_t ignored)
{
  return Words(musicdrv::BGM_PAUSE, {kind, ignored});
}

int32_t eeBgmResumeAll(int32_t kind, int32_t ignored)
{
  return Words(musicdrv::BGM_RESUME, {kind, ignored});
}

int32_t eeGdfInit(uint32_t flags, uint32_t entries)
{
  eeBgmBind();
  BgmPacket& p = Packet();
  p.w[0] = flags;
  p.w[1] = entries;
  return eeBgmCall(musicdrv::GDF_CMD_INIT, &p);
}

int32_t eeGdfOpen(const char* path, uint32_t mode)
{
  // Three kinds of result: -1 when unbound, 0 when the path does not fit, otherwise the driver's
  // answer.
  if (!C().bound)
    return -1;
  BgmPacket& p = Packet();
  p.w[0] = mode;
  if (!PutString(p, 4, path))
    return 0;
  return eeBgmCall(musicdrv::GDF_CMD_OPEN, &p);
}

namespace
{
int32_t ReadCmd(uint8_t* bounce, int32_t count, int32_t handle, uint32_t mode)
{
  count = std::clamp(count, 0, PIECE);
  // The driver writes to memory behind the data cache. Flushing first keeps an old cached line
  // from being written back over the new data or read in its place.
  console::ee::SyncDCache(bounce, bounce + BOUNCE_SIZE);
  BgmPacket& p = Packet();
  p.w[0] = static_cast<uint32_t>(handle);
  p.w[1] = EeAddr(bounce);
  p.w[2] = 1;
  p.w[3] = static_cast<uint32_t>(count);
  p.w[4] = mode;
  return eeBgmCall(musicdrv::GDF_CMD_READ, &p);
}
} // namespace

int32_t eeGdfReadCmd(int32_t count, int32_t handle, uint32_t mode)
{
  // Returns only the driver's answer; the data stays in the shared bounce buffer until the next
  // read overwrites it.
  return C().bound ? ReadCmd(C().bounce, count, handle, mode) : 0;
}

// Reads in pieces that fit the bounce buffer: 40000 bytes go as 16384, 16384 and 7232. The result
// is the number of bytes copied, which may be less than count.
int32_t eeGdfRead(int32_t handle, void* buffer, int32_t count, uint32_t mode)
{
  Client& c = C();
  if (!c.bound || count <= 0)
    return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  while (done < count)
  {
    const int32_t piece = std::min(count - done, PIECE);
    const int32_t got = ReadCmd(c.bounce, piece, handle, mode);
    // A negative answer counts as 0 bytes and one that is too large as the piece, so the copy
    // stays inside both buffers. A short piece ends the loop.
    const int32_t used = std::clamp(got, 0, piece);
    if (got != piece)
      std::printf("**Warnning** : Read less data, hope:%d, act :%d !\n", piece, got);
    // Only the bytes the driver delivered are copied, and the count says how many they were.
    std::memcpy(out + done, c.bounce, static_cast<size_t>(used));
    done += used;
    if (used < piece)
      break;
  }
  return done;
}

int32_t eeGdfReadAsync(int32_t handle, int32_t count)
{
  Client& c = C();
  // An asynchronous read is a single piece, so a larger count is refused rather than split. Its
  // own buffer lets eeGdfRead run meanwhile without overwriting the data.
  if (!c.bound || count <= 0 || count > PIECE)
    return -1;
  return ReadCmd(c.asyncBounce, count, handle, 0x10);
}

int32_t eeGdfAsyncDone(int32_t slot)
{
  BgmPacket& p = Packet();
  p.w[0] = static_cast<uint32_t>(slot);
  return eeBgmCall(musicdrv::GDF_CMD_SLOT_FREE, &p);
}

void eeGdfAsyncTake(void* buffer, int32_t count)
{
  // Copies without waiting or checking: the transfer must have finished, and the data must be
  // taken before the next eeGdfReadAsync reuses the buffer.
  std::memcpy(buffer, C().asyncBounce, static_cast<size_t>(std::clamp(count, 0, PIECE)));
}

int32_t eeGdfSeek(int32_t handle, int32_t offset, int32_t origin)
{
  BgmPacket& p = Packet();
  p.w[0] = static_cast<uint32_t>(handle);
  // A negative offset keeps its bit pattern: -4 travels as 0xFFFFFFFC.
  p.w[1] = static_cast<uint32_t>(offset);
  p.w[2] = static_cast<uint32_t>(origin);
  return eeBgmCall(musicdrv::GDF_CMD_SEEK, &p);
}

int32_t eeGdfTell(int32_t handle)
{
  BgmPacket& p = Packet();
  p.w[0] = static_cast<uint32_t>(handle);
  return eeBgmCall(musicdrv::GDF_CMD_TELL, &p);
}

int32_t eeGdfClose(int32_t handle)
{
  BgmPacket& p = Packet();
  p.w[0] = static_cast<uint32_t>(handle);
  return eeBgmCall(musicdrv::GDF_CMD_CLOSE, &p);
}

int32_t eeLinerEnable(uint32_t value)
{
  BgmPacket& p = Packet();
  p.w[0] = value;
  return eeBgmCall(musicdrv::LINER_CMD_ENABLE, &p);
}

int32_t eeLinerOpen(const char* name, uint32_t mode)
{
  BgmPacket& p = Packet();
  p.w[0] = mode;
  if (!PutString(p, 4, name))
  {
    C().liner = 0;
    return 0;
  }
  const int32_t h = eeBgmCall(musicdrv::LINER_CMD_OPEN, &p);
  // One handle is remembered, so a second open replaces the first for eeLinerRead and
  // eeLinerClose.
  C().liner = h;
  return h;
}

int32_t eeLinerRead(void* buffer, int32_t count)
{
  return eeGdfRead(C().liner, buffer, count, 0x20);
}

int32_t eeLinerClose()
{
  // The close command carries no handle, and the result is 1 whatever the driver did.
  eeBgmCall(musicdrv::LINER_CMD_CLOSE, nullptr);
  C().liner = -1;
  return 1;
}

void sysfile_BeginDirect()
{
  // A flag, not a count: a nested begin prints the message and goes on, and the first
  // sysfile_EndDirect clears it for both.
  if (C().direct)
    std::printf("error:Some file have opened!");
  C().direct = true;
}

void sysfile_EndDirect()
{
  C().direct = false;
}

bool sysfile_IsDirect()
{
  return C().direct;
}
