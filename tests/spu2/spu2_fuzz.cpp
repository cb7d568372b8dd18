// spu2_fuzz.cpp -- fuzz target: register writes, transfers and mixing in any order through the
// sound library; the device must never read or write outside its memory or the caller's
// buffers, and keeps mixing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/hw/spu2.h"
#include "console/iop/libsd.h"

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // One device for the run, back to power-on with its memory cleared for each input: a new
  // device per input costs its 2 MiB of memory in page faults.
  static console::hw::spu2::Spu2& device = *new console::hw::spu2::Spu2;
  static const std::vector<uint8_t> zeros(console::hw::spu2::MEMORY_SIZE);
  device.Reset();
  device.WriteMemory(0, zeros.data(), console::hw::spu2::MEMORY_SIZE);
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
      if (bytes <= have)
        sd::VoiceTrans(channel, sd::TRANS_WRITE, in.data + in.pos, addr, bytes);
      else
        sd::VoiceTrans(channel, sd::TRANS_WRITE, source, addr, bytes);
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
