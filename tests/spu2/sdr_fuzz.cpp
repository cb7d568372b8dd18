// sdr_fuzz.cpp -- the remote sound server's requests as they arrive from the main processor:
// commands (the known ones mostly, now and then any number) with five argument words from the
// input, served on a sound processor with a source area in I/O-processor memory. Entries,
// modes, addresses and sizes that do not fit are refused with an error, never acted on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "console/iop/ram.h"
#include "console/iop/sdrdrv.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
namespace sdr = console::iop::sdr;
namespace sd = console::iop::sd;

constexpr uint32_t COMMANDS[] = {
    sdr::CMD_INIT,        sdr::CMD_SET_PARAM,   sdr::CMD_SET_SWITCH,        sdr::CMD_SET_ADDR,
    sdr::CMD_VOICE_TRANS, sdr::CMD_BLOCK_TRANS, sdr::CMD_BLOCK_TRANS_STATUS};
constexpr uint32_t IOP_SOURCE = 0x100000; // I/O-processor bytes the transfers may name
constexpr uint32_t SOURCE_BYTES = 0x10000;

// One request: a selector byte, then the five words (bytes past the end read as 0). Odd
// selectors aim the addresses at the source area and keep sizes small, as a game does.
struct Request
{
  uint8_t selector;
  uint32_t words[5];
};
constexpr size_t REQUEST_BYTES = 21;

void WriteSeeds()
{
  auto put = [](std::vector<uint8_t>& out, uint8_t selector, std::initializer_list<uint32_t> w)
  {
    out.push_back(selector);
    for (uint32_t v : w)
      for (int i = 0; i < 4; i++)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    for (size_t i = w.size(); i < 5; i++)
      out.insert(out.end(), 4, 0);
  };
  std::vector<uint8_t> seed;
  put(seed, 0 * 2, {0});
  put(seed, 4 * 2 + 1, {0, 0, IOP_SOURCE, 0x5000, 4096});        // a voice's sample
  put(seed, 3 * 2, {0x2041, 0x5000});                            // its start address
  put(seed, 1 * 2, {0x0201, 0x1000});                            // pitch
  put(seed, 1 * 2, {0x0001, 0x3FFF});                            // volume
  put(seed, 2 * 2, {0x1501, 1});                                 // key on
  put(seed, 5 * 2 + 1, {0, 0x10, IOP_SOURCE, 4096, IOP_SOURCE}); // sound input, looped
  put(seed, 6 * 2, {0, 0});
  fuzz_seeds::Write("requests", seed);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  uint8_t* source = static_cast<uint8_t*>(console::iop::Translate(IOP_SOURCE, SOURCE_BYTES));
  for (uint32_t i = 0; i < SOURCE_BYTES; i++)
    source[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static console::hw::spu2::Spu2& device = *new console::hw::spu2::Spu2;
  static const std::vector<uint8_t> zeros(console::hw::spu2::MEMORY_SIZE);
  device.Reset();
  device.WriteMemory(0, zeros.data(), console::hw::spu2::MEMORY_SIZE);
  sd::Attach(&device);
  sd::Init(0);
  static int16_t out[2 * 256];
  for (size_t at = 0; at < size && at < 64 * REQUEST_BYTES; at += REQUEST_BYTES)
  {
    Request r{data[at], {}};
    std::memset(r.words, 0, sizeof r.words);
    std::memcpy(r.words, data + at + 1, std::min(size - at - 1, sizeof r.words));
    const uint8_t kind = r.selector >> 1;
    const uint32_t command = kind < 7 * 16 ? COMMANDS[kind % 7] : 0x8000u + kind;
    if (r.selector & 1)
    {
      r.words[2] = IOP_SOURCE + (r.words[2] % SOURCE_BYTES);
      r.words[3] %= 0x200000;
      r.words[4] %= SOURCE_BYTES;
    }
    sdr::SdrRequest request;
    std::memcpy(request.args, r.words, sizeof request.args);
    (void)sdr::Serve(command, request);
    if ((at / REQUEST_BYTES) % 8 == 7)
      device.Mix(out, 256);
  }
  device.Mix(out, 256);
  sd::Attach(nullptr);
  return 0;
}
