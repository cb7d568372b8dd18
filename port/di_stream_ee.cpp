// di_stream_ee.cpp -- streamed files of the disk image: read-ahead halves and packed blocks.
#include "port/di_stream_ee.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "port/di_rpc_ee.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#include "port/unzip.h"

namespace
{
constexpr const char* MODULE = "di_stream_ee";
constexpr uint32_t PACKED_FLAG = 1;
constexpr int32_t HALF_BYTES = 2 * DI_STREAM_CHUNK;
// The boat and car racers' readers take halves of whatever buffer they are given (the whole
// 64 KB working buffer of an unpacked file, so 32 KB chunks), and read a file that fits that
// buffer with one request at open: each request is a round trip to the I/O processor, and
// their texture, object, bank and stream files are read front to back and whole.
constexpr bool WIDE_READS = PORT_PROGRAM == PORT_PROGRAM_ZELVO || PORT_PROGRAM == PORT_PROGRAM_KESH;

DiStreamChannel s_channel[DI_STREAM_CHANNELS];

uint8_t* Align64(uint8_t* p)
{
  return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t{63});
}

bool Aligned64(const uint8_t* p)
{
  return (reinterpret_cast<uintptr_t>(p) & 63) == 0;
}

void ReaderFail(DiStreamReader* r)
{
  if (!r->failed)
    std::printf("diStreamRead: read of file 0x%x at %d failed\n", r->file, r->nextOffset);
  r->failed = 1;
  diStreamRingSet(&r->ring, r->ring.end, 0);
}

// Starts a read of up to want bytes from nextOffset into half h (rounded up to 64 bytes).
void StartRead(DiStreamReader* r, int h, int32_t want)
{
  const int32_t n = std::min(want, r->fileSize - r->nextOffset);
  if (n <= 0 || r->failed)
    return;
  const int channel = diOpenAsyncRead(r->file);
  PORT_RPC_CHECK(MODULE, channel >= 0);
  const int32_t rounded = (n + 63) & ~63;
  if (channel < 0 || !diStartAsyncRead(channel, r->half[h], r->nextOffset, rounded, 0))
  {
    diCloseAsyncRead(channel, 0);
    r->failed = 1;
    return;
  }
  r->request[h] = channel;
  r->nextOffset += rounded;
}

void diStreamStartChunk(DiStreamReader* r, int h)
{
  StartRead(r, h, r->chunk);
}

void diStreamFinishChunk(DiStreamReader* r, int h)
{
  if (r->request[h] < 0)
    return;
  if (!diCloseAsyncRead(r->request[h], 1))
    r->failed = 1;
  r->request[h] = -1;
}

void diStreamFinishAll(DiStreamReader* r)
{
  diStreamFinishChunk(r, 0);
  diStreamFinishChunk(r, 1);
}

void diStreamPrime(DiStreamReader* r)
{
  if (WIDE_READS && ((r->fileSize + 63) & ~63) <= 2 * r->chunk)
  {
    // The whole file in one request, one window over it; nothing is left for a refill.
    StartRead(r, 0, r->fileSize);
    diStreamFinishChunk(r, 0);
    r->current = 0;
    r->consumed = r->fileSize;
    diStreamRingSet(&r->ring, r->half[0], r->failed ? 0 : r->fileSize);
    if (r->failed)
      ReaderFail(r);
    return;
  }
  diStreamStartChunk(r, 0);
  diStreamFinishChunk(r, 0);
  diStreamStartChunk(r, 1);
  r->current = 0;
  diStreamRingSet(&r->ring, r->half[0], r->chunk);
  if (r->failed)
    ReaderFail(r);
}

// The reader ring's callback: hand over the other half once its read has landed, and start
// the next chunk into the half just used up.
void diStreamRefill(void* arg)
{
  auto* r = static_cast<DiStreamReader*>(arg);
  const int32_t n = std::min(r->chunk, r->fileSize - r->consumed);
  if (n <= 0 || r->failed)
    return;
  diStreamStartChunk(r, r->current);
  r->current ^= 1;
  diStreamFinishChunk(r, r->current);
  diStreamRingSet(&r->ring, r->half[r->current], r->chunk);
  r->consumed += n;
  if (r->failed)
    ReaderFail(r);
}

void diStreamSetup(DiStreamReader* r, uint8_t* buffer, int32_t bufferSize, int32_t file,
                   int32_t fileSize)
{
  PORT_RPC_CHECK(MODULE, Aligned64(buffer) && bufferSize >= HALF_BYTES);
  const int32_t chunk = WIDE_READS ? (bufferSize / 2) & ~63 : DI_STREAM_CHUNK;
  r->half[0] = buffer;
  r->half[1] = buffer + chunk;
  r->request[0] = r->request[1] = -1;
  r->current = 0;
  r->chunk = chunk;
  r->nextOffset = 0;
  r->consumed = 0;
  r->file = file;
  r->fileSize = fileSize;
  r->failed = 0;
  diStreamRingInit(&r->ring, buffer, diStreamRefill, r);
  diStreamPrime(r);
}

// The car racer reads its texture and object sets in a few large reads: through the ring each
// would cost a round trip to the I/O processor per chunk, so a read of more than two chunks
// into an aligned buffer takes what the ring holds, then the rest in one request straight
// from the file at `at` (the stream's position), and the reader starts again after it unless
// the file ends there.
constexpr bool DIRECT_READS = PORT_PROGRAM == PORT_PROGRAM_KESH;

int32_t diStreamRingReadPlain(DiStreamReader* r, void* destination, int32_t count, int32_t at)
{
  auto* out = static_cast<uint8_t*>(destination);
  const auto held = static_cast<int32_t>(r->ring.end - r->ring.read);
  const int32_t direct = count - held;
  const uintptr_t to = reinterpret_cast<uintptr_t>(out) + static_cast<uintptr_t>(held);
  // The server writes only 16-byte units of main memory or the program's image.
  if (!DIRECT_READS || r->failed || direct <= 2 * r->chunk || (to & 15) != 0 ||
      to + static_cast<uintptr_t>(direct) > UINT32_MAX ||
      !console::ee::Translate(static_cast<uint32_t>(to), static_cast<uint32_t>(direct)))
    return diStreamRingRead(&r->ring, destination, count);
  std::memcpy(out, r->ring.read, static_cast<size_t>(held));
  diStreamFinishAll(r); // the read-ahead is dropped: its bytes come in the direct read
  const int32_t from = at + held;
  if (diReadSync(r->file, out + held, from, direct) != direct)
  {
    ReaderFail(r);
    return held;
  }
  r->nextOffset = from + direct;
  r->consumed = r->nextOffset;
  r->current = 0;
  if (r->nextOffset >= r->fileSize)
    diStreamRingSet(&r->ring, r->half[0], 0); // the file is read to its end
  else
  {
    diStreamStartChunk(r, 0);
    diStreamFinishChunk(r, 0);
    diStreamStartChunk(r, 1);
    diStreamRingSet(&r->ring, r->half[0], r->chunk);
    if (r->failed)
      ReaderFail(r);
  }
  return count;
}

void PackedFail(DiStreamChannel* c, const char* what, uint32_t stored, uint32_t unpacked)
{
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  const char* name = "a stream"; // the car racer's channels keep no name
#else
  const char* name = c->name;
#endif
  if (!c->error)
    std::printf("diStreamReadPacked: %s in %s after %d bytes (stored %u, unpacked %u)\n", what,
                name, c->produced, stored, unpacked);
  c->error = 1;
  diStreamRingSet(&c->outRing, c->unpackedOut, 0);
}

int32_t diStreamInflate(DiStreamChannel* c, int32_t stored)
{
  return unzipBuffer(c->packedIn, stored, c->unpackedOut, c->blockMax);
}

// outRing's callback: the next packed block into unpackedOut. A block that breaks the format
// ends the stream with an error instead of handing out bytes that are not the file's.
void diStreamReadPacked(void* arg)
{
  auto* c = static_cast<DiStreamChannel*>(arg);
  if (c->total - c->produced <= 0 || c->error)
    return;
  uint8_t header[8];
  if (diStreamRingRead(&c->reader.ring, header, 8) != 8)
    return PackedFail(c, "block header cut short", 0, 0);
  uint32_t stored, unpacked;
  std::memcpy(&stored, header, 4);
  std::memcpy(&unpacked, header + 4, 4);
  const uint32_t padded = (stored + 3) & ~3u;
  const auto max = static_cast<uint32_t>(c->blockMax);
  if (stored > max || padded > max || unpacked > max || unpacked == 0 ||
      unpacked > static_cast<uint32_t>(c->total - c->produced))
    return PackedFail(c, "bad block lengths", stored, unpacked);
  if (stored != unpacked)
  {
    const auto want = static_cast<int32_t>(padded);
    if (diStreamRingRead(&c->reader.ring, c->packedIn, want) != want)
      return PackedFail(c, "block cut short", stored, unpacked);
    if (diStreamInflate(c, static_cast<int32_t>(stored)) != static_cast<int32_t>(unpacked))
      return PackedFail(c, "block does not inflate", stored, unpacked);
  }
  else
  {
    PORT_RPC_CHECK(MODULE, (stored & 3) == 0);
    if (stored & 3)
      return PackedFail(c, "stored block not a multiple of 4", stored, unpacked);
    const auto want = static_cast<int32_t>(stored);
    if (diStreamRingRead(&c->reader.ring, c->unpackedOut, want) != want)
      return PackedFail(c, "block cut short", stored, unpacked);
  }
  diStreamRingSet(&c->outRing, c->unpackedOut, static_cast<int32_t>(unpacked));
  c->produced += static_cast<int32_t>(unpacked);
}

void diStreamOpenChannel(DiStreamChannel* c, uint8_t* buffer, int32_t size)
{
  c->packed = (c->flags & PACKED_FLAG) ? 1 : 0;
  PORT_RPC_CHECK(MODULE, Aligned64(buffer) && size >= (c->packed ? DI_STREAM_BUFFER : HALF_BYTES));
  c->position = 0;
  c->error = 0;
  c->produced = 0;
  c->blockMax = DI_STREAM_CHUNK;
  uint8_t* readerBuffer = buffer;
  int32_t readerSize = size;
  if (c->packed)
  {
    c->packedIn = buffer;
    c->unpackedOut = buffer + DI_STREAM_CHUNK;
    c->total = c->size;
    readerBuffer = buffer + HALF_BYTES;
    readerSize = HALF_BYTES;
  }
  diStreamRingInit(&c->outRing, buffer + DI_STREAM_CHUNK, diStreamReadPacked, c);
  diStreamSetup(&c->reader, readerBuffer, readerSize, c->handle, c->storedSize);
}

// A channel's working buffer: the boat racer's build takes it from the game's allocator (which
// aligns to 64 bytes and stops the program when it is out of memory), the car racer's from its
// game heap at each open, the others from the system heap.
uint8_t* AllocBuffer()
{
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO || PORT_PROGRAM == PORT_PROGRAM_KESH
  return static_cast<uint8_t*>(ps2Malloc(DI_STREAM_BUFFER + 63, "di_stream_ee"));
#else
  return static_cast<uint8_t*>(console::ee::HeapAlloc(DI_STREAM_BUFFER + 63));
#endif
}

bool ValidChannel(int channel)
{
  PORT_RPC_CHECK(MODULE, channel >= 0 && channel < DI_STREAM_CHANNELS);
  return channel >= 0 && channel < DI_STREAM_CHANNELS && s_channel[channel].handle >= 0;
}
} // namespace

void diStreamRingInit(DiStreamRing* ring, uint8_t* base, void (*refill)(void*), void* arg)
{
  *ring = {base, base, base, refill, arg};
}

void diStreamRingSet(DiStreamRing* ring, uint8_t* start, int32_t size)
{
  ring->start = start;
  ring->end = start + size;
  ring->read = start;
}

int32_t diStreamRingRead(DiStreamRing* ring, void* destination, int32_t count)
{
  auto* out = static_cast<uint8_t*>(destination);
  int32_t copied = 0;
  while (count > 0)
  {
    if (count < ring->end - ring->read)
    {
      std::memcpy(out, ring->read, static_cast<size_t>(count));
      ring->read += count;
      return copied + count;
    }
    // Take what is left; a read that ends exactly at the end refills at once.
    const auto left = static_cast<int32_t>(ring->end - ring->read);
    if (left > 0)
    {
      std::memcpy(out, ring->read, static_cast<size_t>(left));
      out += left;
      count -= left;
      copied += left;
    }
    ring->read = ring->end;
    if (ring->refill)
      ring->refill(ring->arg);
    if (ring->read == ring->end)
      break;
  }
  return copied;
}

void diStreamInit()
{
  for (DiStreamChannel& c : s_channel)
  {
    std::memset(&c, 0, sizeof(c));
    c.handle = -1;
#if PORT_PROGRAM != PORT_PROGRAM_KESH
    c.tag = DI_STREAM_TAG;
    c.buffer = AllocBuffer();
#endif
  }
}

int diStreamOpen(const char* name)
{
  int index = -1;
  for (int i = 0; i < DI_STREAM_CHANNELS && index < 0; ++i)
    if (s_channel[i].handle < 0)
      index = i;
  PORT_RPC_CHECK(MODULE, index >= 0);
  if (index < 0)
    return -1;
  DiStreamChannel& c = s_channel[index];
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  g_diStreamSearching = 1;
#endif
  const int32_t handle = diSearchFile(name, &c.size, nullptr, &c.storedSize, &c.flags);
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  g_diStreamSearching = 0;
#endif
  if (handle < 0)
    return -1;
  if (!c.buffer)
    c.buffer = AllocBuffer();
  // The car racer's heap answers null when full: the stream does not open.
  PORT_RPC_CHECK(MODULE, c.buffer != nullptr);
  if (!c.buffer)
    return -1;
  c.handle = handle;
#if PORT_PROGRAM != PORT_PROGRAM_KESH
  std::snprintf(c.name, sizeof(c.name), "%s", name);
#endif
  diStreamOpenChannel(&c, Align64(c.buffer), DI_STREAM_BUFFER);
  return index;
}

int32_t diStreamRead(int channel, void* destination, int32_t count)
{
  if (!ValidChannel(channel) || count <= 0)
    return 0;
  DiStreamChannel& c = s_channel[channel];
  count = std::min(count, c.size - c.position);
  if (count <= 0)
    return 0;
  const int32_t got = c.packed ? diStreamRingRead(&c.outRing, destination, count)
                               : diStreamRingReadPlain(&c.reader, destination, count, c.position);
  if (c.reader.failed)
    c.error = 1;
  c.position += got;
  return got;
}

int32_t diStreamGetSize(int channel)
{
  return ValidChannel(channel) ? s_channel[channel].size : 0;
}

int32_t diStreamGetError(int channel)
{
  return ValidChannel(channel) ? s_channel[channel].error : 0;
}

void diStreamClose(int channel)
{
  if (!ValidChannel(channel))
    return;
  DiStreamChannel& c = s_channel[channel];
  diStreamFinishAll(&c.reader);
  c.handle = -1;
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  heap_Free(c.buffer); // the reads into it have landed
  c.buffer = nullptr;
#else
  c.name[0] = 0;
#endif
}
