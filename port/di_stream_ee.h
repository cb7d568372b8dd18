// di_stream_ee.h -- streamed files of the disk image: four channels that read a file front to
// back through two 16 KB halves (one being read while the other is filled) and undo the
// image's packed blocks on the fly. Main thread; callers are the file layer and the loading
// effect.
#pragma once

#include <cstdint>

#include "port/port_program.h"

constexpr int DI_STREAM_CHANNELS = 4;
constexpr int32_t DI_STREAM_CHUNK = 16384;     // one half, and the largest packed block
constexpr int32_t DI_STREAM_BUFFER = 65536;    // a channel's working buffer
constexpr uint32_t DI_STREAM_TAG = 0x12345678; // written when the table is set up

// A window of bytes a reader copies out of, refilled by refill(arg) when it runs dry.
struct DiStreamRing
{
  uint8_t* start;
  uint8_t* end;
  uint8_t* read;
  void (*refill)(void* arg);
  void* arg;
};

// The double buffer over a file's stored bytes.
struct DiStreamReader
{
  uint8_t* half[2];
  int32_t request[2]; // asynchronous channel of the read pending into each half, -1 none
  int32_t current;    // the half the ring is on
  int32_t nextOffset; // file offset of the next chunk to request
  int32_t chunk;      // 16,384 (the boat racer: half the buffer the reader was given)
  int32_t file;
  int32_t fileSize; // stored bytes of the file
  int32_t consumed; // stored bytes handed to the ring by refills
  DiStreamRing ring;
  int32_t failed; // a chunk could not be read: the ring stays empty from then on
};

struct DiStreamChannel
{
  int32_t handle;     // file id, -1 when the channel is free
  int32_t size;       // unpacked size
  int32_t storedSize; // bytes in the image
  uint32_t flags;     // bit 0: stored packed
#if PORT_PROGRAM != PORT_PROGRAM_KESH
  uint32_t tag;
#endif
  uint8_t* buffer; // 65,536 + 63 bytes; used from its first 64-byte boundary
#if PORT_PROGRAM != PORT_PROGRAM_KESH
  char name[256];
#endif
  int32_t produced; // packed: unpacked bytes delivered so far
  int32_t total;    // packed: the unpacked size
  int32_t packed;
  uint8_t* packedIn;    // packed: a block's stored bytes
  uint8_t* unpackedOut; // packed: a block's unpacked bytes
  int32_t blockMax;     // 16,384
  DiStreamRing outRing;
  DiStreamReader reader;
  int32_t position; // bytes handed to the caller; reads stop at size
  int32_t error;    // a block was refused or could not be unpacked
};

// Sets up the four channels (free, working buffer, tag). Called by diInit. The car racer's
// build keeps no name and no tag, takes each working buffer from its game heap at every open
// and gives it back at close, and raises the game's g_diStreamSearching while it searches the
// image's directory.
void diStreamInit();
// Opens name of the image: the channel 0-3, or -1 when the name is not in the image or no
// channel is free. The first 16 KB are on hand and the next on their way when it returns.
int diStreamOpen(const char* name);
// Copies up to count bytes, never past the file's unpacked size. Fewer than asked before the
// end means the stream failed: a packed block whose stored or unpacked length passes 16,384,
// that does not inflate to its stated length, or a read the server did not deliver
// (diStreamGetError says so, and the failure is printed once).
int32_t diStreamRead(int channel, void* destination, int32_t count);
int32_t diStreamGetSize(int channel);
// Non-zero once the channel's stream has failed.
int32_t diStreamGetError(int channel);
// Waits for the channel's pending reads and frees it; the working buffer stays for reuse.
void diStreamClose(int channel);

// The ring primitives (exposed for the tests of their seams).
void diStreamRingInit(DiStreamRing* ring, uint8_t* base, void (*refill)(void*), void* arg);
void diStreamRingSet(DiStreamRing* ring, uint8_t* start, int32_t size);
int32_t diStreamRingRead(DiStreamRing* ring, void* destination, int32_t count);
