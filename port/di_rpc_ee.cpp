// di_rpc_ee.cpp -- the disk-image client and its asynchronous read channels.
#include "port/di_rpc_ee.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "port/di_stream_ee.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"

namespace
{
constexpr const char* MODULE = "di_rpc_ee";

struct DiClient
{
  uint16_t initialised = 0;
  uint16_t reserved = 0;
  int32_t image = -1;
  DiAsyncChannel channel[DI_ASYNC_CHANNELS];
};

DiClient s_di;
alignas(64) uint8_t s_bounce[64];

void PutWord(uint8_t* at, uint32_t value)
{
  std::memcpy(at, &value, 4);
}

int32_t ReplyWord(const void* reply, int index)
{
  int32_t value;
  std::memcpy(&value, static_cast<const uint8_t*>(reply) + 4 * index, 4);
  return value;
}

// A name longer than the send buffer can hold is cut there (the server then finds nothing).
void PutString(RpcMarshal& m, const char* text)
{
  const size_t n = strnlen(text, RPC_BUFFER_BYTES - 1);
  std::memcpy(m.args, text, n);
  m.args[n] = 0;
  m.sendSize = static_cast<int32_t>(n + 1);
}

void PutWords(RpcMarshal& m, va_list* args, int count)
{
  for (int i = 0; i < count; ++i)
    PutWord(m.args + 4 * i, va_arg(*args, uint32_t));
  m.sendSize = 4 * count;
}

uint32_t EeAddr(const void* p)
{
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

void FreeChannel(DiAsyncChannel& c)
{
  c = {0, -1, -1, 0};
}

// Channel checks shared by poll and close: false for a channel the call ignores.
bool ChannelTaken(int channel)
{
  if (channel < 0)
    return false;
  PORT_RPC_CHECK(MODULE, channel < DI_ASYNC_CHANNELS);
  if (channel >= DI_ASYNC_CHANNELS || !s_di.channel[channel].inUse)
    return false;
  PORT_RPC_CHECK(MODULE, s_di.channel[channel].file >= 0);
  return true;
}
} // namespace

void diRpcSendCommand(RpcMarshal& m, va_list* args)
{
  switch (m.command)
  {
  case DI_CMD_VERBOSE:
  case DI_CMD_PROFILE_SIZE:
    PutWords(m, args, 1);
    break;
  case DI_CMD_OPEN_IMAGE:
  case DI_CMD_FIND:
    PutString(m, va_arg(*args, const char*));
    m.recvSize = 4;
    break;
  case DI_CMD_SEARCH:
    PutString(m, va_arg(*args, const char*));
    m.recvSize = 20;
    break;
  case DI_CMD_CACHE_FILE:
  case DI_CMD_PROFILE_FILE:
    PutString(m, va_arg(*args, const char*));
    break;
  case DI_CMD_CLOSE_IMAGE:
  case DI_CMD_CACHE_DROP:
  case DI_CMD_PROFILE_DUMP:
    break;
  case DI_CMD_READ:
    PutWords(m, args, 5);
    m.recvSize = 4;
    break;
  case DI_CMD_POLL:
    PutWords(m, args, 1);
    m.recvSize = 8;
    break;
  case DI_CMD_RELEASE:
    PutWords(m, args, 2);
    break;
  default:
    std::printf("diRpcSendCommand: unknown command = 0x%x\n", m.command);
    PORT_RPC_CHECK(MODULE, false);
    break;
  }
}

void diInit()
{
  if (s_di.initialised)
    return;
  for (DiAsyncChannel& c : s_di.channel)
    FreeChannel(c);
  s_di.image = -1;
  s_di.reserved = 0;
  s_di.initialised = 1;
  diStreamInit();
}

bool diIsImageOpen()
{
  return s_di.initialised && s_di.image >= 0;
}

int32_t diOpenImage(const char* path)
{
  const void* reply = eeRpcSendCommand(DI_CMD_OPEN_IMAGE, path);
  s_di.image = reply ? ReplyWord(reply, 0) : -1;
  return s_di.image;
}

int32_t diSearchFile(const char* name, int32_t* size, int32_t* offset, int32_t* storedSize,
                     uint32_t* flags)
{
  ps2SetDataFile(name);
  const void* reply = eeRpcSendCommand(DI_CMD_SEARCH, name);
  const int32_t id = reply ? ReplyWord(reply, 0) : -1;
  if (id < 0)
  {
    std::printf("diSearchFile: %s is not found!\n", name);
    return -1;
  }
  if (size)
    *size = ReplyWord(reply, 1);
  if (offset)
    *offset = ReplyWord(reply, 2);
  if (storedSize)
    *storedSize = ReplyWord(reply, 3);
  if (flags)
    *flags = static_cast<uint32_t>(ReplyWord(reply, 4));
  return id;
}

int diOpenAsyncRead(int32_t file)
{
  if (file < 0)
    return -1;
  for (int i = 0; i < DI_ASYNC_CHANNELS; ++i)
  {
    DiAsyncChannel& c = s_di.channel[i];
    if (c.inUse == 0)
    {
      c.file = file;
      c.inUse = 1;
      c.size = 0;
      return i;
    }
  }
  std::printf("diOpenAsyncRead: no more async channel\n");
  PORT_RPC_CHECK(MODULE, false);
  return -1;
}

int diStartAsyncRead(int channel, void* eeDst, int32_t offset, int32_t size, int priority)
{
  if (channel < 0)
    return 0;
  PORT_RPC_CHECK(MODULE, channel < DI_ASYNC_CHANNELS);
  if (channel >= DI_ASYNC_CHANNELS || !s_di.channel[channel].inUse)
    return 0;
  DiAsyncChannel& c = s_di.channel[channel];
  PORT_RPC_CHECK(MODULE, c.file >= 0);
  PORT_RPC_CHECK(MODULE, (EeAddr(eeDst) & 15) == 0);
  PORT_RPC_CHECK(MODULE, (offset & 3) == 0);
  PORT_RPC_CHECK(MODULE, priority >= 0 && priority <= 255);
  if (size & 15)
  {
    std::printf("diStartAsyncRead: size not aligned 0x%x\n", size);
    PORT_RPC_CHECK(MODULE, false);
    size &= ~15;
  }
  if (c.request >= 0)
  {
    std::printf("diStartAsyncRead: wait on previous loading\n");
    eeRpcSendCommand(DI_CMD_RELEASE, static_cast<uint32_t>(c.request), 1u);
    c.request = -1;
  }
  const void* reply = eeRpcSendCommand(DI_CMD_READ, static_cast<uint32_t>(c.file), EeAddr(eeDst),
                                       static_cast<uint32_t>(offset), static_cast<uint32_t>(size),
                                       static_cast<uint32_t>(priority));
  const int32_t request = reply ? ReplyWord(reply, 0) : -1;
  PORT_RPC_CHECK(MODULE, !reply || request >= 0); // a failed call is reported, not stopped on
  c.request = request;
  c.size = size;
  return request >= 0 ? 1 : 0;
}

int diPollAsyncRead(int channel, int32_t* bytes)
{
  if (bytes)
    *bytes = 0;
  if (!ChannelTaken(channel))
    return 1;
  DiAsyncChannel& c = s_di.channel[channel];
  if (c.request < 0)
    return 1;
  const void* reply = eeRpcSendCommand(DI_CMD_POLL, static_cast<uint32_t>(c.request));
  if (!reply)
  {
    // The server could not be asked: the read is over, and nothing is reported delivered.
    c.request = -1;
    return 1;
  }
  const int32_t done = ReplyWord(reply, 0);
  if (done)
  {
    c.request = -1;
    if (bytes)
      *bytes = c.size;
  }
  return done;
}

int diCloseAsyncRead(int channel, int wait)
{
  if (!ChannelTaken(channel))
    return 1;
  DiAsyncChannel& c = s_di.channel[channel];
  bool reached = true;
  if (c.request >= 0)
    reached = eeRpcSendCommand(DI_CMD_RELEASE, static_cast<uint32_t>(c.request),
                               static_cast<uint32_t>(wait)) != nullptr;
  FreeChannel(c);
  return reached ? 1 : 0;
}

int32_t diReadSync(int32_t handle, void* destination, int32_t offset, int32_t size)
{
  return diReadSyncInto(handle, destination, size, offset, size);
}

int32_t diReadSyncInto(int32_t handle, void* destination, int32_t room, int32_t offset,
                       int32_t size)
{
  if (size <= 0)
    return 0;
  const int channel = diOpenAsyncRead(handle);
  if (channel < 0)
    return 0;
  const uint32_t failures = eeRpcGetFailureCount();
  auto* out = static_cast<uint8_t*>(destination);
  auto read = [&](void* to, int32_t from, int32_t n)
  {
    if (!diStartAsyncRead(channel, to, from, n, 0))
      return false;
    while (!diPollAsyncRead(channel, nullptr))
    {
    }
    return eeRpcGetFailureCount() == failures;
  };
  // The server delivers whole 16-byte units to 16-byte boundaries: an unaligned destination
  // takes everything through the bounce buffer.
  const int64_t whole = (int64_t{size} + 63) & ~int64_t{63};
  const int32_t straight = (EeAddr(out) & 15) ? 0
                           : whole <= room    ? static_cast<int32_t>(whole)
                                              : (size & ~63);
  // The request's bytes past size are the image's: what the destination held there goes back.
  uint8_t kept[64];
  const auto past = static_cast<size_t>(std::max(0, straight - size));
  std::memcpy(kept, out + size, past);
  bool ok = straight == 0 || read(out, offset, straight);
  std::memcpy(out + size, kept, past);
  for (int32_t at = straight; ok && at < size; at += 64)
  {
    ok = read(s_bounce, offset + at, 64);
    std::memcpy(out + at, s_bounce, static_cast<size_t>(std::min<int32_t>(64, size - at)));
  }
  diCloseAsyncRead(channel, 1);
  return ok ? size : 0;
}

void diProfileSetSize(int32_t size)
{
  eeRpcSendCommand(DI_CMD_PROFILE_SIZE, static_cast<uint32_t>(size));
}

void diProfileSetFile(const char* path)
{
  eeRpcSendCommand(DI_CMD_PROFILE_FILE, path);
}

void diProfileDump()
{
  eeRpcSendCommand(DI_CMD_PROFILE_DUMP);
}

const DiAsyncChannel* diGetAsyncChannels()
{
  return s_di.channel;
}
