// strm_iop.cpp -- stream buffers, rings, stereo channels and groups; the music record parser
// that the reader's unit callback runs; the SPU2 half refills with their flag bytes.
#include "iop/portserver/strm_iop.h"

#include <atomic>
#include <cstring>
#include <new>

#include "console/iop/ram.h"
#include "console/iop/stdio.h"
#include "console/iop/sysmem.h"
#include "iop/portserver/adl_iop.h"
#include "iop/portserver/asd_iop.h"
#include "iop/portserver/iop_common.h"

namespace iop = console::iop;

namespace
{
constexpr const char* MODULE = "strm_iop";
constexpr uint32_t BLOCK = 16; // one ADPCM block

struct StrmBuffer
{
  uint8_t state;
  uint8_t phase; // 0 normal, 1 last data in the rings, 2 last data on the read side, 3 ended, 4
                 // acknowledged
  uint16_t rate;
  uint8_t preloaded;
  int32_t spuAddress;
  int32_t spuSize;
  uint32_t staging;
  int32_t iopSize;
  uint32_t data;
  int32_t dataSize;
  StrmRing readRing;
  StrmRing writeRing;
  std::atomic<int32_t> transfer; // cleared by the transfer thread
};

struct StrmChannel
{
  bool used;
  int left;
  int right;
  int32_t sideSize;
  int32_t side; // 0 left, 1 right, 2 both full
  int32_t written;
};

struct StrmGroup
{
  bool used;
  uint16_t channelCount;
  int channels[3];
  uint32_t source;
  uint32_t sourceSize;
  uint32_t delivered;
  int request;
  bool reading;
  bool stop;
  bool loop;
  int step; // priming step; 3 = primed
  bool preloaded;
  int32_t blockBytes; // -1: a header is expected
  int recordChannel;
  int32_t channelDelivered;
  uint8_t header[4];
  int headerCursor;
};

struct StrmState
{
  StrmBuffer buffers[STRM_BUFFERS];
  StrmChannel channels[STRM_CHANNELS];
  StrmGroup groups[STRM_GROUPS];
};

StrmState* s_strm = nullptr;

StrmState& S()
{
  if (!s_strm)
  {
    void* block = iop::AllocSysMemory(iop::ALLOC_FIRST, sizeof(StrmState), nullptr);
    s_strm = new (block) StrmState{};
  }
  return *s_strm;
}

StrmGroup* Group(int g)
{
  return g >= 0 && g < STRM_GROUPS && S().groups[g].used ? &S().groups[g] : nullptr;
}

uint8_t* Host(uint32_t addr, uint32_t size)
{
  return static_cast<uint8_t*>(iop::Translate(addr, size));
}

// Calls fn(buffer) for every buffer of the group.
template <typename F> void EachBuffer(const StrmGroup& g, F fn)
{
  for (int c = 0; c < g.channelCount; ++c)
  {
    const StrmChannel& ch = S().channels[g.channels[c]];
    fn(S().buffers[ch.left]);
    fn(S().buffers[ch.right]);
  }
}

uint32_t Room(const StrmRing& r)
{
  return r.end - r.cursor;
}

// The read ring's refill: it takes the full write ring's window, the write ring the other half.
void Swap(uint32_t, void* arg)
{
  StrmBuffer& b = *static_cast<StrmBuffer*>(arg);
  if (b.state == STRM_STOPPED || b.phase > 1 || b.writeRing.cursor != b.writeRing.end)
    return;
  b.readRing.begin = b.writeRing.begin;
  b.readRing.end = b.writeRing.end;
  b.readRing.cursor = b.readRing.begin;
  const uint32_t half = static_cast<uint32_t>(b.dataSize) / 2;
  const uint32_t other = b.writeRing.begin == b.data ? b.data + half : b.data;
  b.writeRing.begin = other;
  b.writeRing.end = other + half;
  b.writeRing.cursor = other;
  if (b.phase == 1)
    b.phase = 2;
}

// Reads up to n bytes of the read ring into dst; the ring swaps when it runs dry.
uint32_t ReadRing(StrmBuffer& b, uint8_t* dst, uint32_t n)
{
  uint32_t got = 0;
  while (got < n)
  {
    if (Room(b.readRing) == 0)
      b.readRing.refill(b.readRing.id, b.readRing.arg);
    const uint32_t avail = Room(b.readRing);
    if (avail == 0)
      break;
    const uint32_t k = avail < n - got ? avail : n - got;
    std::memcpy(dst + got, Host(b.readRing.cursor, k), k);
    b.readRing.cursor += k;
    got += k;
  }
  return got;
}

void CloseWriteRing(StrmBuffer& b)
{
  b.writeRing.end = b.writeRing.cursor;
}

// The channel's left side, then its right, as far as the rings take them.
uint32_t ChannelWrite(StrmChannel& ch, const uint8_t* src, uint32_t n)
{
  uint32_t taken = 0;
  while (n > 0 && ch.side < 2)
  {
    StrmRing& w = S().buffers[ch.side == 0 ? ch.left : ch.right].writeRing;
    const uint32_t need = static_cast<uint32_t>(ch.sideSize - ch.written);
    uint32_t k = Room(w);
    k = k < need ? k : need;
    k = k < n ? k : n;
    if (k == 0)
      break;
    std::memcpy(Host(w.cursor, k), src, k);
    w.cursor += k;
    src += k;
    n -= k;
    taken += k;
    ch.written += static_cast<int32_t>(k);
    if (ch.written == ch.sideSize)
    {
      ++ch.side;
      ch.written = 0;
    }
  }
  return taken;
}

// The last data is in the rings: each write ring closes where it stands.
void EndOfData(StrmGroup& g)
{
  EachBuffer(g,
             [](StrmBuffer& b)
             {
               CloseWriteRing(b);
               if (b.phase == 0)
                 b.phase = 1;
             });
  g.reading = false;
}

// A complete record header: false when it does not fit the stream.
bool StartRecord(StrmGroup& g)
{
  const uint32_t count = static_cast<uint32_t>(g.header[0]) | static_cast<uint32_t>(g.header[1])
                                                                  << 8;
  const uint32_t block = static_cast<uint32_t>(g.header[2]) | static_cast<uint32_t>(g.header[3])
                                                                  << 8;
  const StrmBuffer& first = S().buffers[S().channels[g.channels[0]].left];
  IOP_ASSERT(MODULE, count == g.channelCount && block > 0);
  // A side must fit one ring half, or the rings could never take it.
  if (count != g.channelCount || block == 0 || block % BLOCK != 0 ||
      block > static_cast<uint32_t>(first.dataSize) / 2)
    return false;
  g.blockBytes = static_cast<int32_t>(2 * block);
  g.recordChannel = 0;
  g.channelDelivered = 0;
  for (int c = 0; c < g.channelCount; ++c)
  {
    StrmChannel& ch = S().channels[g.channels[c]];
    ch.sideSize = static_cast<int32_t>(block);
    ch.side = 0;
    ch.written = 0;
    if (block > Room(S().buffers[ch.left].writeRing))
    {
      CloseWriteRing(S().buffers[ch.left]);
      CloseWriteRing(S().buffers[ch.right]);
    }
  }
  return true;
}

// The reader's unit callback: one piece of the music file.
int Unit(const uint8_t* src, uint32_t n, uint32_t pieceOffset, uint32_t* offset, void* user)
{
  StrmGroup& g = *static_cast<StrmGroup*>(user);
  if (g.stop)
  {
    g.reading = false;
    g.stop = false;
    return ADL_UNIT_COMPLETE;
  }
  const uint32_t end = g.source + g.sourceSize;
  n = pieceOffset >= end ? 0 : (n < end - pieceOffset ? n : end - pieceOffset);
  bool full = false;
  while (n > 0 && !full)
  {
    if (g.blockBytes < 0)
    {
      while (n > 0 && g.headerCursor < 4)
      {
        g.header[g.headerCursor++] = *src++;
        --n;
        ++g.delivered;
      }
      if (g.headerCursor < 4)
        break;
      g.headerCursor = 0;
      if (!StartRecord(g))
      {
        EndOfData(g);
        iop::Printf("disk=>iop: total=%d, end\n", static_cast<int>(g.delivered));
        return ADL_UNIT_COMPLETE;
      }
      continue;
    }
    StrmChannel& ch = S().channels[g.channels[g.recordChannel]];
    const uint32_t want = static_cast<uint32_t>(g.blockBytes - g.channelDelivered);
    const uint32_t k = n < want ? n : want;
    const uint32_t taken = ChannelWrite(ch, src, k);
    src += taken;
    n -= taken;
    g.delivered += taken;
    g.channelDelivered += static_cast<int32_t>(taken);
    if (g.channelDelivered == g.blockBytes)
    {
      g.channelDelivered = 0;
      if (++g.recordChannel == g.channelCount)
        g.blockBytes = -1;
    }
    full = taken < k;
  }
  if (g.delivered >= g.sourceSize)
  {
    IOP_ASSERT(MODULE, g.blockBytes < 0 && g.headerCursor == 0);
    // An empty file has nothing to loop over: going round again would read nothing for ever.
    if (g.loop && g.sourceSize > 0 && g.blockBytes < 0 && g.headerCursor == 0)
    {
      iop::Printf("disk=>iop: total=%d, looping\n", static_cast<int>(g.delivered));
      *offset = g.source;
      g.delivered = 0;
      return ADL_UNIT_CONTINUE;
    }
    EndOfData(g);
    iop::Printf("disk=>iop: total=%d, end\n", static_cast<int>(g.delivered));
    return ADL_UNIT_COMPLETE;
  }
  if (!full)
    return ADL_UNIT_CONTINUE;
  g.reading = false;
  *offset = g.source + g.delivered;
  iop::Printf("disk=>iop: total=%d\n", static_cast<int>(g.delivered));
  return ADL_UNIT_PAUSE;
}

// Preloaded data goes through the same parser, a block's worth at a time.
void FeedPreloaded(StrmGroup& g)
{
  if (g.delivered >= g.sourceSize)
  {
    g.reading = false; // all of it is in the rings already
    return;
  }
  for (;;)
  {
    const uint32_t at = g.source + g.delivered;
    const uint32_t left = g.sourceSize - g.delivered;
    const uint32_t n = left < STRM_RING_UNIT ? left : STRM_RING_UNIT;
    uint32_t offset = at;
    const uint8_t* src = Host(at, n);
    if (!src || Unit(src, n, at, &offset, &g) != ADL_UNIT_CONTINUE)
      return;
  }
}

void TransferDone(void* arg)
{
  static_cast<StrmBuffer*>(arg)->transfer = -1;
}

// Rewrites the flag byte of every 16-byte block of a half.
void RewriteFlags(uint8_t* p, uint32_t bytes, int half, bool final)
{
  const uint32_t blocks = bytes / BLOCK;
  for (uint32_t i = 0; i < blocks; ++i)
    p[i * BLOCK + 1] = 2;
  if (final)
  {
    for (uint32_t i = 0; i + 2 < blocks; ++i)
      p[i * BLOCK + 1] = 0;
    p[(blocks - 2) * BLOCK + 1] = 1;
    std::memset(p + (blocks - 1) * BLOCK, 0, BLOCK);
    p[(blocks - 1) * BLOCK + 1] = 7;
    return;
  }
  if (half == 0)
    p[1] = 6;
  else
    p[(blocks - 1) * BLOCK + 1] = 3;
}

bool FeedBuffer(StrmBuffer& b, int h)
{
  if (b.state == STRM_STOPPED || b.phase >= 3)
    return false;
  const uint32_t half = static_cast<uint32_t>(b.spuSize) / 2;
  uint8_t* staging = Host(b.staging, half);
  uint32_t n = half;
  bool final = false;
  if (b.state == STRM_HELD)
    std::memset(staging, 0, half);
  else
  {
    n = ReadRing(b, staging, half);
    if (n == 0)
    {
      if (b.phase == 2)
        b.phase = 3;
      return false;
    }
    final = b.phase == 2 && Room(b.readRing) == 0;
    if (final)
    {
      n &= ~(BLOCK - 1);
      IOP_ASSERT(MODULE, n > 0);
      if (n < 2 * BLOCK)
        n = 2 * BLOCK;
    }
    if (n < half)
      std::memset(staging + n, 0, half - n);
  }
  if (b.transfer >= 0)
    return false;
  RewriteFlags(staging, final ? n : half, h, final);
  b.transfer = 0;
  const int node = asdRequestTransfer(
      b.staging, 0, static_cast<uint32_t>(b.spuAddress) + static_cast<uint32_t>(h) * half, 0,
      static_cast<int32_t>(half), 0, 0, TransferDone, &b);
  if (node < 0)
    b.transfer = -1;
  return true;
}

int AllocBuffer(uint32_t spu_address, uint32_t spu_size, uint32_t iop, uint32_t iop_size,
                uint32_t rate, bool preloaded)
{
  for (int i = 0; i < STRM_BUFFERS; ++i)
  {
    StrmBuffer& b = S().buffers[i];
    if (b.state != STRM_FREE)
      continue;
    b.state = STRM_STOPPED;
    b.phase = 0;
    b.rate = static_cast<uint16_t>(rate);
    b.preloaded = preloaded;
    b.spuAddress = static_cast<int32_t>(spu_address);
    b.spuSize = static_cast<int32_t>(spu_size);
    b.staging = iop;
    b.iopSize = static_cast<int32_t>(iop_size);
    b.data = iop + spu_size / 2;
    b.dataSize = static_cast<int32_t>(iop_size - spu_size / 2);
    b.readRing = {0, b.data, b.data, b.data, Swap, &b};
    b.writeRing = {1, b.data, b.data, b.data, nullptr, nullptr};
    b.transfer = -1;
    return i;
  }
  return -1;
}
} // namespace

uint32_t strmBufferIopSize(uint32_t rate, bool preloaded, uint32_t spuSize)
{
  const uint32_t bytes = preloaded ? rate / 2 : rate * 2;
  return (bytes + STRM_RING_UNIT - 1) / STRM_RING_UNIT * STRM_RING_UNIT + spuSize / 2;
}

int strmGroupCreate(int channelCount, uint32_t spuAddress, uint32_t spuSize, uint32_t iopBuffer,
                    uint32_t iopSize, uint32_t rate, bool preloaded)
{
  IOP_ASSERT(MODULE, spuAddress % 64 == 0 && channelCount >= 1 && channelCount <= 3);
  if (channelCount < 1 || channelCount > 3 || spuAddress % 64 != 0)
    return -1;
  const uint32_t channel_spu = spuSize / static_cast<uint32_t>(channelCount);
  const uint32_t buffer_spu = channel_spu / 2;
  const uint32_t buffer_iop = iopSize / static_cast<uint32_t>(channelCount) / 2;
  IOP_ASSERT(MODULE, buffer_spu % 128 == 0);
  if (buffer_spu == 0 || buffer_spu % 128 != 0 || buffer_iop <= buffer_spu / 2 ||
      (buffer_iop - buffer_spu / 2) % STRM_RING_UNIT != 0)
    return -1;
  int g = -1;
  for (int i = 0; i < STRM_GROUPS && g < 0; ++i)
    if (!S().groups[i].used)
      g = i;
  IOP_ASSERT(MODULE, g >= 0);
  if (g < 0)
    return -1;
  StrmGroup& group = S().groups[g];
  group = StrmGroup{};
  group.request = -1;
  group.blockBytes = -1;
  group.preloaded = preloaded;
  for (int c = 0; c < channelCount; ++c)
  {
    int ch = -1;
    for (int i = 0; i < STRM_CHANNELS && ch < 0; ++i)
      if (!S().channels[i].used)
        ch = i;
    const uint32_t spu = spuAddress + static_cast<uint32_t>(c) * channel_spu;
    const uint32_t iop = iopBuffer + static_cast<uint32_t>(c) * 2 * buffer_iop;
    const int left = ch >= 0 ? AllocBuffer(spu, buffer_spu, iop, buffer_iop, rate, preloaded) : -1;
    const int right = left >= 0 ? AllocBuffer(spu + buffer_spu, buffer_spu, iop + buffer_iop,
                                              buffer_iop, rate, preloaded)
                                : -1;
    IOP_ASSERT(MODULE, right >= 0);
    if (right < 0)
    {
      if (left >= 0)
        S().buffers[left].state = STRM_FREE;
      group.used = true;
      group.channelCount = static_cast<uint16_t>(c);
      strmGroupDestroy(g);
      return -1;
    }
    S().channels[ch] = {true, left, right, 0, 0, 0};
    group.channels[c] = ch;
  }
  group.channelCount = static_cast<uint16_t>(channelCount);
  group.used = true;
  return g;
}

void strmGroupDestroy(int group)
{
  StrmGroup* g = Group(group);
  if (!g)
    return;
  for (int c = 0; c < g->channelCount; ++c)
  {
    StrmChannel& ch = S().channels[g->channels[c]];
    IOP_ASSERT(MODULE, S().buffers[ch.left].state == STRM_STOPPED &&
                           S().buffers[ch.right].state == STRM_STOPPED);
    S().buffers[ch.left].state = STRM_FREE;
    S().buffers[ch.right].state = STRM_FREE;
    ch.used = false;
  }
  g->used = false;
}

void strmGroupSetSource(int group, uint32_t source, uint32_t size)
{
  if (StrmGroup* g = Group(group))
  {
    g->source = source;
    g->sourceSize = size;
  }
}

bool strmGroupStartReading(int group, bool loop)
{
  StrmGroup* g = Group(group);
  if (!g)
    return false;
  g->blockBytes = -1;
  g->headerCursor = 0;
  g->delivered = 0;
  g->reading = true;
  g->stop = false;
  g->loop = loop;
  g->step = 0;
  EachBuffer(*g,
             [](StrmBuffer& b)
             {
               b.state = STRM_PRIMED;
               b.phase = 0;
               const uint32_t half = static_cast<uint32_t>(b.dataSize) / 2;
               b.writeRing.begin = b.data;
               b.writeRing.end = b.data + half;
               b.writeRing.cursor = b.data;
               b.readRing.begin = b.readRing.end = b.readRing.cursor = b.data + half;
             });
  if (g->preloaded)
  {
    FeedPreloaded(*g);
    return true;
  }
  g->request = adlPrepare(0, g->source, static_cast<int32_t>(STRM_RING_UNIT), nullptr, Unit,
                          ADL_MODE_COPY, 0, g, 0);
  adlSubmit(g->request, 0);
  return true;
}

void strmGroupContinueReading(int group)
{
  StrmGroup* g = Group(group);
  if (!g || g->reading)
    return;
  g->reading = true;
  if (g->preloaded)
    FeedPreloaded(*g);
  else
    adlResume(g->request, 0, 0);
}

int strmGroupPrime(int group)
{
  StrmGroup* g = Group(group);
  if (!g)
    return 1;
  bool primed = false;
  EachBuffer(*g, [&](StrmBuffer& b) { primed = primed || b.state == STRM_PRIMED; });
  if (!primed || g->step == 3)
    return 1;
  switch (g->step)
  {
  case 0:
  {
    if (g->reading)
      return 0;
    const int fed = strmGroupFeed(group, 0);
    IOP_ASSERT(MODULE, fed > 0);
    (void)fed;
    if (strmGroupWriteRoom(group))
      strmGroupContinueReading(group);
    g->step = 1;
    return 0;
  }
  case 1:
    strmGroupFeed(group, 1);
    g->step = 2;
    return 0;
  default:
  {
    bool flight = false;
    EachBuffer(*g, [&](StrmBuffer& b) { flight = flight || b.transfer >= 0; });
    if (flight)
      return 0;
    g->step = 3;
    return 1;
  }
  }
}

int strmGroupFeed(int group, int half)
{
  StrmGroup* g = Group(group);
  int fed = 0;
  if (g)
    EachBuffer(*g, [&](StrmBuffer& b) { fed += FeedBuffer(b, half) ? 1 : 0; });
  return fed;
}

bool strmGroupAllEnded(int group)
{
  StrmGroup* g = Group(group);
  bool all = g != nullptr;
  if (g)
    EachBuffer(*g, [&](StrmBuffer& b) { all = all && b.phase > 2; });
  return all;
}

bool strmGroupAnyEnded(int group)
{
  StrmGroup* g = Group(group);
  bool any = false;
  if (g)
    EachBuffer(*g, [&](StrmBuffer& b) { any = any || b.phase > 2; });
  return any;
}

bool strmGroupAllStopped(int group)
{
  StrmGroup* g = Group(group);
  bool all = true;
  if (g)
    EachBuffer(*g, [&](StrmBuffer& b) { all = all && b.state == STRM_STOPPED; });
  return all;
}

bool strmGroupWriteRoom(int group)
{
  StrmGroup* g = Group(group);
  bool room = false;
  if (g)
    EachBuffer(*g, [&](StrmBuffer& b) { room = room || Room(b.writeRing) > 0; });
  return room;
}

void strmGroupSetState(int group, uint8_t state)
{
  if (StrmGroup* g = Group(group))
    EachBuffer(*g,
               [state](StrmBuffer& b)
               {
                 if (b.state != STRM_STOPPED)
                   b.state = state;
               });
}

void strmGroupAcknowledgeEnd(int group)
{
  if (StrmGroup* g = Group(group))
    EachBuffer(*g,
               [](StrmBuffer& b)
               {
                 IOP_ASSERT(MODULE, b.phase == 3 || b.phase == 4);
                 b.phase = 4;
                 b.state = STRM_STOPPED;
               });
}

void strmGroupStop(int group)
{
  StrmGroup* g = Group(group);
  if (!g)
    return;
  if (g->request >= 0)
    adlRelease(g->request);
  g->request = -1;
  g->reading = false;
  EachBuffer(*g, [](StrmBuffer& b) { b.state = STRM_STOPPED; });
}

uint32_t strmGroupVoiceBuffer(int group, int side)
{
  StrmGroup* g = Group(group);
  if (!g)
    return 0;
  const StrmChannel& ch = S().channels[g->channels[0]];
  return static_cast<uint32_t>(S().buffers[side == 0 ? ch.left : ch.right].spuAddress);
}

void strmReset()
{
  StrmState& s = S();
  for (StrmBuffer& b : s.buffers)
  {
    b.state = STRM_FREE;
    b.transfer = -1;
  }
  for (StrmChannel& c : s.channels)
    c.used = false;
  for (StrmGroup& g : s.groups)
    g.used = false;
}
