// server_support.h -- the port server run in process for tests: started once per process on
// the I/O processor, driven from the test's main-processor thread through its RPC service,
// with the sound processor attached and a host folder for "host:" files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace console::hw::spu2
{
class Spu2;
}

namespace ps_test
{
using Bytes = std::vector<uint8_t>;

// Argument bytes as a client packs them: words little-endian, strings with their zero, no
// padding.
class Args
{
public:
  Args& W(uint32_t word);
  Args& S(const std::string& text);
  Args& Raw(const Bytes& bytes);
  const Bytes& bytes() const { return m_bytes; }

private:
  Bytes m_bytes;
};

// Starts the server once (later calls do nothing): the host folder, the sound device, the
// server's module start, the bind and the init command (from the disc or the host).
void StartServer(bool fromDisc);

// The host folder "host:" paths resolve in, and the disc folder in the drive.
std::filesystem::path HostFolder();
std::filesystem::path DiscFolder();
// Writes a file into a folder; for the disc folder the disc is opened again.
void WriteHostFile(const std::string& name, const Bytes& bytes);
void WriteDiscFile(const std::string& name, const Bytes& bytes);

// A synchronous command: sends the arguments (rounded up to 16 bytes, as the client does) and
// returns reply_bytes of the reply as words.
std::vector<uint32_t> Call(uint32_t word, const Args& args = {}, int reply_bytes = 0);
// Sends bytes as an RpcBatch (function 0x80000005), exactly as given.
void SendBatch(const Bytes& bytes);

// The sound processor the server drives.
console::hw::spu2::Spu2& Spu();

// Main-memory buffers for reads (64-byte aligned, never freed while the process runs).
uint8_t* EeBuffer(uint32_t size);
uint32_t EeAddress(const void* p);
} // namespace ps_test
