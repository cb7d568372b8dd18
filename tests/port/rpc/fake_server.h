// fake_server.h -- a small stand-in for the port server, registered in-process on the I/O
// processor, for the main-processor clients' tests: the system group (batches, status), the
// disk-image group over an in-memory image with deferred reads, and the sound group on a
// sound processor the test owns. Every command it receives is logged.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace console::hw::spu2
{
class Spu2;
}

namespace fake_server
{
using Bytes = std::vector<uint8_t>;

struct File
{
  std::string name; // as looked up (case-insensitive, '\\' or '/')
  Bytes stored;     // the bytes in the image
  int32_t size;     // unpacked size
  uint32_t flags;   // bit 0 packed
};

struct Command
{
  uint32_t word;
  Bytes args;     // the bytes the server consumed
  bool batched;   // came inside an RpcBatch
  uint32_t batch; // index of the RPC request that carried it
};

struct Read
{
  int32_t file;
  uint32_t eeDst;
  int32_t offset;
  int32_t size;
};

struct Server
{
  std::mutex lock;
  std::vector<File> files;
  std::vector<Command> log;
  std::vector<Read> reads; // every read request, in order
  uint32_t requests = 0;   // RPC requests served
  int pollsUntilDone = 2;  // a read reports done at this many polls (a wait lands it)
  // Music stream.
  int statusPollsUntilReady = 3; // < 0: never ready
  int statusPolls = 0;
  int atEnd = 0;
  bool streamOpen = false;
  std::vector<std::pair<uint64_t, int>> volumes; // (console microseconds, volume)
  console::hw::spu2::Spu2* spu = nullptr;
};

// The server's state (created on first use).
Server& Get();
// Joins the test thread to the main processor, maps main memory, starts the heap, reboots
// the I/O processor with a stand-in image and registers the fake service. Once per process.
void Start();
// Adds or replaces a file of the image.
void AddFile(const std::string& name, const Bytes& bytes, bool packed);
void RemoveFile(const std::string& name);
// Commands of the log with this word.
std::vector<Command> Commands(uint32_t word);
void ClearLog();

// size bytes of a repeatable mix of text-like runs and noise.
Bytes Mixed(size_t size, uint32_t seed);
} // namespace fake_server
