// di_rpc_ee.h -- the disk-image client: open the image, look files up, and read parts of files
// into main memory through ten asynchronous channels; the disk-image command group's
// marshaller. Main thread (and the loading effect through the streams), never two at once.
#pragma once

#include <cstdint>

constexpr uint32_t DI_CMD_VERBOSE = 0x80010001;
constexpr uint32_t DI_CMD_OPEN_IMAGE = 0x80010002;
constexpr uint32_t DI_CMD_CLOSE_IMAGE = 0x80010003;
constexpr uint32_t DI_CMD_FIND = 0x80010004;
constexpr uint32_t DI_CMD_SEARCH = 0x80010005;
constexpr uint32_t DI_CMD_READ = 0x80010010;
constexpr uint32_t DI_CMD_POLL = 0x80010011;
constexpr uint32_t DI_CMD_RELEASE = 0x80010012;
constexpr uint32_t DI_CMD_CACHE_FILE = 0x80010013;
constexpr uint32_t DI_CMD_CACHE_DROP = 0x80010014;
constexpr uint32_t DI_CMD_PROFILE_SIZE = 0x80010020;
constexpr uint32_t DI_CMD_PROFILE_FILE = 0x80010021;
constexpr uint32_t DI_CMD_PROFILE_DUMP = 0x80010022;

constexpr int DI_ASYNC_CHANNELS = 10;
// The request id the server gives a read it answered from its file cache at once.
constexpr int32_t DI_CACHED_REQUEST = 10;

struct DiAsyncChannel
{
  uint32_t inUse;  // 0 free, 1 taken
  int32_t file;    // file id read, -1 when free
  int32_t request; // server request of the read in flight, -1 when none
  int32_t size;    // bytes of the read in flight, reported by the poll when it ends
};
static_assert(sizeof(DiAsyncChannel) == 16);

// Once: every channel free, no image; then starts the streamed-file layer. Platform start-up.
void diInit();
// True once initialised with an image open.
bool diIsImageOpen();
// Opens the disk image at path; the handle (-1 on failure) is kept.
int32_t diOpenImage(const char* path);
// The file id of name (-1, with "diSearchFile: %s is not found!\n", when it is not in the
// image); each non-null output gets unpacked size, image offset, stored size and flags.
int32_t diSearchFile(const char* name, int32_t* size, int32_t* offset, int32_t* storedSize,
                     uint32_t* flags);

// Takes the lowest free channel for file: 0-9, or -1 ("diOpenAsyncRead: no more async
// channel\n") when none is free or file is negative.
int diOpenAsyncRead(int32_t file);
// Starts a read of size bytes (a multiple of 16; rounded down otherwise) from a file offset
// (a multiple of 4, of 16 across 16 KB blocks) to main-memory eeDst (a multiple of 16) with
// priority 0-255. A read still in flight on the channel is waited for first. 1 when started.
int diStartAsyncRead(int channel, void* eeDst, int32_t offset, int32_t size, int priority);
// 1 when the channel has no read in flight (bytes = the finished read's size), else 0. A poll
// the platform fails ends the read with bytes 0.
int diPollAsyncRead(int channel, int32_t* bytes);
// Ends the channel's read (waiting for it when wait is non-zero, dropping it otherwise) and
// frees the channel. 0 when the server could not be reached, else 1.
int diCloseAsyncRead(int channel, int wait);

// Reads size bytes of a file from a byte offset into main memory and waits: whole 64-byte
// units straight to the destination, the rest through a 64-byte bounce buffer. The bytes read
// (size), or 0 when no channel could be taken or the read failed.
int32_t diReadSync(int32_t handle, void* destination, int32_t offset, int32_t size);
// diReadSync into a destination of room bytes: when room holds size rounded up to 64, the
// tail comes in the same request as the rest and the bytes it lands past size are put back, so
// a file of an odd size costs two round trips to the I/O processor fewer.
int32_t diReadSyncInto(int32_t handle, void* destination, int32_t room, int32_t offset,
                       int32_t size);

// The server's read profile: buffer size, host file, write out and close.
void diProfileSetSize(int32_t size);
void diProfileSetFile(const char* path);
void diProfileDump();

// The client's channel table (tests look at it).
const DiAsyncChannel* diGetAsyncChannels();
