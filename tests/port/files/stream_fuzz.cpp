// stream_fuzz.cpp -- a streamed file of the disk image whose stored bytes are the input: the
// first word is the unpacked size the directory gives, the first byte's low bit says packed;
// the rest is what lies in the image. Read front to back in pieces the input chooses: no read
// passes the file's size or the caller's buffer, and a refused block ends the stream.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/ee/heap.h"
#include "port/di_rpc_ee.h"
#include "port/di_stream_ee.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#include "tests/port/rpc/fake_server.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkimg/img_builder.h"

// The game's side of the boat racer's helpers: the streams' working buffers come from its
// allocator.
void llSetMode(int) {}
void* mem_Alloc(uint32_t size)
{
  return console::ee::HeapAllocAligned(64, size);
}

namespace
{
constexpr int32_t MAX_SIZE = 1 << 20;
uint8_t* s_buffer = nullptr;

// The input for a file of `stored` bytes in the image that unpacks to `size`.
std::vector<uint8_t> Input(bool packed, uint32_t size, const std::vector<uint8_t>& stored)
{
  std::vector<uint8_t> in(4);
  const uint32_t word = (size << 1) | (packed ? 1 : 0);
  std::memcpy(in.data(), &word, 4);
  in.insert(in.end(), stored.begin(), stored.end());
  return in;
}

void WriteSeeds()
{
  std::vector<uint8_t> text(40000), noise(20000);
  for (size_t i = 0; i < text.size(); i++)
    text[i] = static_cast<uint8_t>("streamed file of the image "[i % 27] + (i / 997) % 3);
  uint32_t x = 12345;
  for (uint8_t& b : noise)
    b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
  fuzz_seeds::Write("packed_text", Input(true, 40000, mkimg::PackBytes(text)));
  fuzz_seeds::Write("packed_noise", Input(true, 20000, mkimg::PackBytes(noise)));
  fuzz_seeds::Write("packed_small",
                    Input(true, 300, mkimg::PackBytes({text.begin(), text.begin() + 300})));
  fuzz_seeds::Write("stored", Input(false, 20000, noise));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  fake_server::Start();
  eeRpcInit(0);
  diInit();
  diOpenImage("host0:FUZZ.IMG");
  s_buffer = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, 65536 + 64));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 4)
    return 0;
  uint32_t word;
  std::memcpy(&word, data, 4);
  const bool packed = word & 1;
  const int32_t unpacked = static_cast<int32_t>(std::min<uint32_t>(word >> 1, MAX_SIZE));
  {
    fake_server::Server& s = fake_server::Get();
    std::lock_guard g(s.lock);
    s.files.clear();
    s.files.push_back(
        {"f\\fuzz.bin", fake_server::Bytes(data + 4, data + size), unpacked, packed ? 1u : 0u});
  }
  const int ch = diStreamOpen("f\\fuzz.bin");
  if (ch < 0)
    return 0;
  if (diStreamGetSize(ch) != unpacked)
    __builtin_trap();
  // Piece sizes from the packed word's spare bits: small, odd and whole-half reads.
  static const int32_t pieces[] = {1, 7, 4093, 16384, 16385, 65536, 100, 32768};
  int32_t total = 0;
  for (int i = 0; i < 200; i++)
  {
    const int32_t want = pieces[(static_cast<uint32_t>(i) + data[1]) % 8];
    std::memset(s_buffer + want, 0xA5, 64);
    const int32_t got = diStreamRead(ch, s_buffer, want);
    if (got < 0 || got > want || s_buffer[want] != 0xA5)
      __builtin_trap();
    total += got;
    if (total > unpacked)
      __builtin_trap();
    if (got < want)
      break;
  }
  diStreamClose(ch);
  fake_server::Get().reads.clear();
  fake_server::ClearLog();
  return 0;
}
