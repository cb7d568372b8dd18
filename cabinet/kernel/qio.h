// qio.h -- queued I/O: request blocks, devices and descriptors, the asynchronous operations,
// the synchronous descriptor calls of the C library, and mutexes.
//
// Serves every driver and the foreground code: qio_init, qio_install_device, qio_getioq,
// qio_freeioq, qio_open ... qio_query, qio_complete, qio_getmutex, qio_freemutex,
// qio_sysmalloc; libc::open, close, lseek, read, write, fstat, isatty.
#pragma once

#include <cstdint>

#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/cab_word.h"

struct QioIOQ;
struct QioDevice;
using QioComplete = void (*)(QioIOQ* ioq);

// A request block (108 bytes, from the request pool).
struct QioIOQ
{
  Ptr32<void> pool;   // the pool that owns the block
  Ptr32<QioIOQ> next; // free-list bookkeeping
  Ptr32<QioIOQ> prev;
  int32_t file;               // descriptor (-1 before an open)
  uint32_t timeout;           // microseconds, for drivers that time out
  uint32_t iostatus;          // 0 while running, then the final status
  uint32_t iocount;           // bytes moved, or the operation's value
  Fn32<QioComplete> complete; // run at AST level when done; none: the caller polls
  uint32_t user[4];
  CabAction aq;       // completion and mutex node; queued = busy
  uint8_t driver[44]; // the serving driver's own
};
static_assert(sizeof(QioIOQ) == 108);

// The 60-byte block fstat fills.
struct QioStat
{
  uint32_t words[15];
};
static_assert(sizeof(QioStat) == 60);

// What qio_openspc opens: a path and mode, kept with the descriptor for the driver.
struct QioOpenSpec
{
  const char* path;
  int mode;
};

// A device's operations by slot; an empty slot is not supported (0x3004). Each returns 0
// when started (completion follows) or the final status.
struct QioDevOps
{
  int (*lseek)(QioIOQ*, int32_t offset, int whence);                          // 0
  int (*read)(QioIOQ*, void* buffer, int32_t count);                          // 1
  int (*write)(QioIOQ*, const void* buffer, int32_t count);                   // 2
  int (*ioctl)(QioIOQ*, uint32_t command, void* argument);                    // 3
  int (*open)(QioIOQ*, const char* remainder);                                // 4
  int (*close)(QioIOQ*);                                                      // 5
  int (*remove)(QioIOQ*, const char* remainder);                              // 6: delete
  void* driver7[3];                                                           // 7-9
  int (*rename)(QioIOQ*, const char* from, const char* to);                   // 10
  void* driver11[2];                                                          // 11-12
  int (*fstat)(QioIOQ*, QioStat* stat);                                       // 13
  void* driver14;                                                             // 14
  int (*query)(QioIOQ*);                                                      // 15
  int (*readwpos)(QioIOQ*, uint32_t pos, void* buffer, int32_t count);        // 16
  int (*writewpos)(QioIOQ*, uint32_t pos, const void* buffer, int32_t count); // 17
};

struct QioDevice
{
  const char* name; // without the leading '/'
  int name_len;
  const QioDevOps* ops;
  void* priv;
};

// A descriptor's entry.
struct QioFile
{
  uint8_t access; // bit 0 readable, bit 1 writable
  uint16_t gen;   // in steps of 64: the descriptor's bits above the index
  uint32_t size;  // for the end-of-file test
  const QioDevice* dev;
  uint32_t driver;         // the driver's word
  uint32_t pos;            // byte position, for drivers that keep one
  uint32_t flags;          // the open's mode, which the driver may make its own flags
  const QioOpenSpec* spec; // set before the driver's open runs (null for qio_open)
  int8_t next_free;
};

struct QioMutex
{
  Ptr32<CabAction> owner, head, tail;
};

constexpr int QIO_FILES = 64, QIO_DEVICES = 8;
constexpr uint32_t QIO_SYSPOOL_SIZE = 0x26000;

// Queued I/O's status codes.
enum : uint32_t
{
  QIO_SUCC = 0x3000,
  QIO_INVARG = 0x3001,
  QIO_FATAL = 0x3002,
  QIO_NOTATAST = 0x3003,
  QIO_NOTSUPP = 0x3004,
  QIO_NOIOQ = 0x3005,
  QIO_NOMEM = 0x3006,
  QIO_BUSY = 0x3007,
  QIO_NOSUCHDEV = 0x3008,
  QIO_NOFD = 0x3009,
  QIO_NOFILE = 0x300A,
  QIO_NOTOPEN = 0x300B,
  QIO_EOF = 0x300C,
  QIO_NOTREAD = 0x300D,
  QIO_NOTWRITE = 0x300E,
  QIO_RENAMEDEV = 0x300F,
  QIO_DEVINST = 0x3010,
  QIO_DEVFULL = 0x3011,
  QIO_CLOSED = 0x3100, // success with a remark
  MUTEX_SUCC = 0x2C00,
  MUTEX_INVARG = 0x2C01,
  MUTEX_FATAL = 0x2C02,
  MUTEX_CLAIMED = 0x2C04,
  MUTEX_NOTOWNER = 0x2C08,
  MUTEX_NONE = 0x2C09,
};

// Builds the descriptors, installs "null" and opens "/null" as descriptors 0 (read), 1 and 2
// (write).
void qio_init();
int qio_install_device(const QioDevice* device);
QioIOQ* qio_getioq();
int qio_freeioq(QioIOQ* ioq);
// The device layer's heap: null (error number 12) when it is used up.
void* qio_sysmalloc(uint32_t size);

int qio_open(QioIOQ* ioq, const char* path, int mode);
int qio_openspc(QioIOQ* ioq, const QioOpenSpec* spec);
int qio_delete(QioIOQ* ioq, const char* path);
int qio_rename(QioIOQ* ioq, const char* from, const char* to);
int qio_read(QioIOQ* ioq, void* buffer, int32_t count);
int qio_write(QioIOQ* ioq, const void* buffer, int32_t count);
int qio_readwpos(QioIOQ* ioq, uint32_t pos, void* buffer, int32_t count);
int qio_writewpos(QioIOQ* ioq, uint32_t pos, const void* buffer, int32_t count);
int qio_ioctl(QioIOQ* ioq, uint32_t command, void* argument);
int qio_lseek(QioIOQ* ioq, int32_t offset, int whence);
int qio_fstat(QioIOQ* ioq, QioStat* stat);
int qio_query(QioIOQ* ioq);
int qio_close(QioIOQ* ioq);
// For drivers: the operation is done (iostatus set); runs the completion routine at AST level.
void qio_complete(QioIOQ* ioq);
// The descriptor's entry, or null when `fd` is not open.
QioFile* qio_fd2file(int fd);

// The mutex routine gets the request block's address.
using QioMutexFn = void (*)(uint32_t ioq);
int qio_getmutex(QioMutex* mutex, QioMutexFn routine, QioIOQ* ioq);
int qio_freemutex(QioMutex* mutex, QioIOQ* ioq);

namespace libc
{
// The foreground's descriptor calls: -status on failure (and the error number set); inside
// an AST they refuse with -0x3003.
int open(const char* path, int mode);
int close(int fd);
int lseek(int fd, int32_t offset, int whence);
int read(int fd, void* buffer, int32_t count);
int write(int fd, const void* buffer, int32_t count);
int fstat(int fd, QioStat* stat);
int isatty(int fd);
} // namespace libc
