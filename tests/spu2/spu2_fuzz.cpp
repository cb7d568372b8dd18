// spu2_fuzz.cpp -- fuzz target: register writes, transfers and mixing in any order through the
// sound library; the device must never read or write outside its memory or the caller's
// buffers, and keeps mixing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
namespace sd = console::iop::sd;

struct Reader
{
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  bool More() const { return pos < size; }
  uint32_t Take(int bytes)
  {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
      v |= static_cast<uint32_t>(pos < size ? data[pos++] : 0) << (8 * i);
    return v;
  }
};

// Mostly well-formed entries (so the voice engine gets exercised), sometimes raw words.
uint16_t Entry(Reader& in, uint16_t first_reg, uint16_t regs, uint16_t kind)
{
  const uint32_t raw = in.Take(3);
  if ((raw & 0xF) == 0)
    return static_cast<uint16_t>(raw >> 4);
  const int core = (raw >> 4) & 1;
  const int voice = static_cast<int>((raw >> 5) % 24);
  const uint16_t reg = static_cast<uint16_t>((first_reg + (raw >> 10) % regs) << 8);
  return static_cast<uint16_t>(reg | kind | (kind == 0x80 ? 0 : voice << 1) | core);
}
// Inputs as the target reads them: an operation byte, then its fields little-endian.
struct Script
{
  std::vector<uint8_t> bytes;
  Script& Op(uint8_t op) { return Put(op, 1); }
  Script& Put(uint32_t v, int n)
  {
    for (int i = 0; i < n; i++)
      bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  // A well-formed entry: register `reg` places after the operation's first, of a core's voice.
  Script& Entry(uint32_t reg, uint32_t core = 0, uint32_t voice = 0)
  {
    return Put(1u | core << 4 | voice << 5 | reg << 10, 3);
  }
  Script& VoiceParam(uint32_t reg, uint16_t v, uint32_t voice = 0)
  {
    return Op(0).Entry(reg, 0, voice).Put(v, 2);
  }
  Script& CoreParam(uint32_t reg, uint16_t v, uint32_t core = 0)
  {
    return Op(1).Entry(reg, core).Put(v, 2);
  }
  Script& Switch(uint32_t reg, uint32_t mask, uint32_t core = 0)
  {
    return Op(2).Entry(reg, core).Put(mask, 3);
  }
  Script& Mix(uint16_t frames) { return Op(9).Put(frames, 2); }
};

void WriteSeeds()
{
  // Voices 0 and 1 of core 0 set up over uploaded data, keyed on, mixed, keyed off, mixed.
  Script v;
  v.Op(5).Put(0, 1).Put(0x5000, 3).Put(0x0800, 2); // from the static source: more than the input
  v.Op(3).Entry(0, 0, 0).Put(0x5000, 3).Op(3).Entry(1, 0, 0).Put(0x5400, 3);
  v.Op(3).Entry(0, 0, 1).Put(0x5200, 3);
  for (uint32_t voice = 0; voice < 2; voice++)
    v.VoiceParam(0, 0x3FFF, voice)
        .VoiceParam(1, 0x3FFF, voice)
        .VoiceParam(2, 0x1000, voice)
        .VoiceParam(3, 0x00FF, voice)
        .VoiceParam(4, 0x1FC0, voice);
  v.CoreParam(1, 0x3FFF).CoreParam(2, 0x3FFF).Switch(5, 0xFFFFFF).Switch(7, 0xFFFFFF);
  v.Switch(2, 0x3).Mix(256).Mix(511).Switch(3, 0x1).Mix(300).Switch(0, 0x2).Mix(64);
  fuzz_seeds::Write("voices_play", v.bytes);
  // The effect area set, the effect on with depths, both cores' attributes, noise.
  Script e;
  e.Op(4).Put(0, 1).Put(0, 1).Put(0x1F0000, 3).Op(4).Put(1, 1).Put(0, 1).Put(0x1FFFFF, 3);
  e.Op(8).Put(5, 2).Put(0x3000, 2).Put(0x3000, 2).Put(0, 1).Op(7).Put(2, 1).Put(1, 1);
  e.CoreParam(3, 0x2000).CoreParam(4, 0x2000).Switch(1, 0x1);
  e.VoiceParam(2, 0x0800).VoiceParam(0, 0x2000).Switch(2, 0x1).Mix(512).Mix(512);
  e.Op(8).Put(0x105, 2).Put(0, 2).Put(0, 2).Put(1, 1).Op(7).Put(6, 1).Put(1, 1).Mix(100);
  fuzz_seeds::Write("effect", e.bytes);
  // Block transfers: a looping input stream on core 0, a one-shot on core 1, stopped.
  Script b;
  b.Op(6).Put(0, 1).Put(0x10, 1).Put(2, 1).Put(0x400, 3).Put(1, 1).Mix(512).Mix(512);
  b.Op(6).Put(1, 1).Put(0x00, 1).Put(1, 1).Put(0x800, 3).Put(0, 1).Mix(200);
  b.CoreParam(7, 0x3FFF)
      .CoreParam(8, 0x3FFF)
      .Op(6)
      .Put(0, 1)
      .Put(0x02, 1)
      .Put(0, 1)
      .Put(0, 3)
      .Put(0, 1)
      .Mix(10);
  fuzz_seeds::Write("block_transfers", b.bytes);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // One device for the run, back to power-on with its memory cleared for each input: a new
  // device per input costs its 2 MiB of memory in page faults. Only what the last input wrote
  // is cleared (clearing all of it cost more than the rest of an input): its voice transfers
  // and the block transfers' input areas, the only writers of sound memory.
  namespace spu2 = console::hw::spu2;
  static spu2::Spu2& device = *new spu2::Spu2;
  static const std::vector<uint8_t> zeros(spu2::MEMORY_SIZE);
  static std::vector<std::pair<uint32_t, uint32_t>> written = {{0, spu2::MEMORY_SIZE}};
  device.Reset();
  for (const auto& [at, bytes] : written)
    device.WriteMemory(at, zeros.data(), bytes);
  written.assign({{spu2::INPUT_AREA, spu2::NUM_CORES * spu2::INPUT_AREA_SIZE}});
  sd::Attach(&device);
  sd::Init(0);
  static uint8_t source[65536];
  static int16_t out[2 * 512];
  Reader in{data, size};
  while (in.More())
  {
    switch (in.Take(1) % 10)
    {
    case 0:
    {
      const uint16_t entry = Entry(in, 0, 8, 0);
      sd::SetParam(entry, static_cast<uint16_t>(in.Take(2)));
      break;
    }
    case 1:
    {
      const uint16_t entry = Entry(in, 0x08, 11, 0x80);
      sd::SetParam(entry, static_cast<uint16_t>(in.Take(2)));
      break;
    }
    case 2:
    {
      const uint16_t entry = Entry(in, 0x13, 9, 0);
      sd::SetSwitch(static_cast<uint16_t>(entry & 0xFF01), in.Take(3));
      break;
    }
    case 3:
    {
      const uint16_t entry = Entry(in, 0x20, 3, 0x40);
      sd::SetAddr(entry, in.Take(3) & 0x3FFFFF);
      break;
    }
    case 4:
      sd::SetAddr(static_cast<uint16_t>(((0x1C + in.Take(1) % 4) << 8) | (in.Take(1) & 1)),
                  in.Take(3) & 0x3FFFFF);
      break;
    case 5:
    {
      // Voice transfer of fuzz bytes (or the static source) anywhere, any size.
      const int channel = static_cast<int>(in.Take(1) % 3);
      const uint32_t addr = in.Take(3) & 0x3FFFFF;
      const uint32_t bytes = in.Take(2);
      const size_t have = in.size - in.pos;
      const void* from = bytes <= have ? static_cast<const void*>(in.data + in.pos) : source;
      if (sd::VoiceTrans(channel, sd::TRANS_WRITE, from, addr, bytes) == sd::OK)
        written.emplace_back(addr, bytes);
      break;
    }
    case 6:
    {
      const int channel = static_cast<int>(in.Take(1) % 2);
      const uint16_t mode = static_cast<uint16_t>(in.Take(1) & 0x13);
      const uint32_t bytes = (in.Take(1) % 65) * 1024;
      const uint32_t base = static_cast<uint32_t>(in.Take(3)) << 3;
      const uint32_t start = base + (in.Take(1) % 64) * 1024;
      sd::BlockTrans(channel, mode, base, bytes, start);
      break;
    }
    case 7:
      sd::SetCoreAttr(static_cast<uint16_t>(in.Take(1) & 0x07), static_cast<uint16_t>(in.Take(1)));
      break;
    case 8:
    {
      sd::EffectAttr attr;
      attr.mode = static_cast<uint16_t>(in.Take(2));
      attr.depth_l = static_cast<int16_t>(in.Take(2));
      attr.depth_r = static_cast<int16_t>(in.Take(2));
      sd::SetEffectAttr(static_cast<int>(in.Take(1) % 3), attr);
      break;
    }
    default:
      device.Mix(out, 1 + in.Take(2) % 512);
      break;
    }
  }
  device.Mix(out, 256);
  sd::Attach(nullptr);
  return 0;
}
