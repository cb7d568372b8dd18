// packet_fuzz.cpp -- fuzzes the driver's command handling with packets of any content and
// size: rows, records, handles, sizes and names straight from the input, over a mounted
// archive with a sample bank and a streamed bank and a live sound processor. Any crash or
// sanitizer report is a failure; so is a reply word that goes missing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/base/scheduler.h"
#include "console/ee/memory.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "iop/musicdrv/bgm_main.h"
#include "iop/musicdrv/bgm_packet.h"
#include "iop/musicdrv/gdf_main.h"
#include "tests/musicdrv/musicdrv_support.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkbgs/bgs_builder.h"

namespace
{
using namespace musicdrv;

// Every command but the archive set-up (which mounts from the disc; the archive is mounted
// here already), plus a few numbers that are no command.
const int COMMANDS[] = {0x10,  0x20,  0x30,  0x40,  0x50,  0x60,  0x70,  0x80,  0x90,  0xB0,
                        0x110, 0x120, 0x130, 0x140, 0x150, 0x160, 0x170, 0x180, 0x190, 0x1B0,
                        0x410, 0x420, 0x430, 0x440, 0x450, 0x460, 0x502, 0x503, 0x504, 0x505,
                        0x506, 0x507, 0x508, 0x509, 0x50A, 0x601, 0x602, 0x603, 0x604, 0x999};
constexpr uint32_t EE_SCRATCH = 0x10800000;
console::hw::spu2::Spu2* g_spu = nullptr;
musicdrv_test::Bytes* g_archive = nullptr;

// One request as the target reads it: the command's place in COMMANDS, the packet's size, the
// packet's words with a name at byte `name_at`.
void Put(std::vector<uint8_t>& input, int command, std::initializer_list<uint32_t> words,
         const char* name = nullptr, size_t name_at = 0)
{
  size_t index = 0;
  while (COMMANDS[index] != command)
    index++;
  BgmPacket p{};
  size_t i = 0;
  for (uint32_t w : words)
    p.w[i++] = w;
  size_t bytes = i * 4;
  if (name)
  {
    std::memcpy(reinterpret_cast<char*>(p.w) + name_at, name, std::strlen(name) + 1);
    bytes = std::max(bytes, name_at + std::strlen(name) + 1);
  }
  bytes = (bytes + 3) / 4 * 4;
  input.push_back(static_cast<uint8_t>(index));
  input.push_back(static_cast<uint8_t>(bytes));
  const auto* b = reinterpret_cast<const uint8_t*>(p.w);
  input.insert(input.end(), b, b + bytes);
}

void WriteSeeds(uint32_t sample_size, uint32_t stream_size)
{
  // A bank sample made, set on a row, started, checked and stopped, the bank unloaded.
  std::vector<uint8_t> v;
  Put(v, BGM_BANK_LOAD, {1000, 0}, "a", 8);
  Put(v, BGM_SAMPLE_CREATE, {0, sample_size, 0, 48000, 250000}, "a", 20);
  Put(v, BGM_ROW_SETUP, {0, 3});
  Put(v, BGM_ROW_START, {3, 1});
  Put(v, BGM_RATE_VOLUME, {3, 4096, 0x3FFF, 0x3FFF});
  Put(v, BGM_ROW_ACTIVE, {3});
  Put(v, BGM_ROW_STOP, {3});
  Put(v, BGM_ROW_RELEASE, {3});
  Put(v, BGM_BANK_UNLOAD, {BGM_BANK_BY_NAME}, "a", 8);
  fuzz_seeds::Write("bank_sample_row", v);
  // A streamed row played three times, paused and resumed, stopped.
  v.clear();
  Put(v, BGM_BANK_LOAD, {2000, 1}, "s", 8);
  Put(v, BGM_STREAM_REGISTER, {10, stream_size, 0, 48000, 597333}, "s", 20);
  Put(v, BGM_STREAM_SETUP, {10, 5, 0});
  Put(v, BGM_ROW_START, {5, 3});
  Put(v, BGM_STREAM_PLAYING, {5});
  Put(v, BGM_PAUSE, {5, 5});
  Put(v, BGM_RESUME, {5, 5});
  Put(v, BGM_STREAM_RATE_VOLUME, {5, 4096, 0x2000, 0x2000});
  Put(v, BGM_STREAM_STOP, {5});
  Put(v, BGM_ROW_STOP, {BGM_ROW_ALL});
  fuzz_seeds::Write("stream_row", v);
  // Files of the archive read, sought and closed; the linear reader over its file.
  v.clear();
  Put(v, GDF_CMD_OPEN, {0}, "cddata\\x.lin", 4);
  Put(v, GDF_CMD_READ, {0, 0, 1, 2048, 0});
  Put(v, GDF_CMD_SEEK, {0, 100, 0});
  Put(v, GDF_CMD_TELL, {0});
  Put(v, GDF_CMD_QUEUE_COUNT, {});
  Put(v, GDF_CMD_KICK, {});
  Put(v, GDF_CMD_SLOT_FREE, {0});
  Put(v, GDF_CMD_CLOSE, {0});
  Put(v, LINER_CMD_ENABLE, {1});
  Put(v, LINER_CMD_OPEN, {0}, "cddata\\x.lin", 4);
  Put(v, LINER_CMD_READ, {0, 4096});
  Put(v, LINER_CMD_CLOSE, {});
  fuzz_seeds::Write("files", v);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  console::ee::InitMemory();
  console::sched::Iop().AdoptCurrentThread(1, "fuzz");
  g_spu = new console::hw::spu2::Spu2;
  console::iop::sd::Attach(g_spu);
  std::vector<int16_t> pcm(4000);
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>((i * 97) % 20000 - 10000);
  const auto sample = mkbgs::EncodeSample(pcm.data(), pcm.size(), 1);
  const auto stream = mkbgs::EncodeStream(pcm.data(), pcm.size(), 1);
  fuzz_seeds::WriteIfAsked(
      [&]
      { WriteSeeds(static_cast<uint32_t>(sample.size()), static_cast<uint32_t>(stream.size())); });
  g_archive = new musicdrv_test::Bytes(mkgdf::Build({
      {"ps2aud\\a.bgs", mkbgs::BuildSampleBank({sample, sample}, {sample})},
      {"ps2aud\\s.bgs", mkbgs::BuildStreamBank({stream, stream})},
      {"cddata\\x.lin", musicdrv_test::Noise(5000, 4)},
  }));
  bgmStart(0, nullptr);
  gdfMountMemory("cdrom0:", g_archive->data(), static_cast<uint32_t>(g_archive->size()));
  gdfQueueInit(16, 0x40);
  bgmDispatch(BGM_SPU2_INIT, nullptr, 0);
  bgmDispatch(BGM_START_SYSTEM, nullptr, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Each request: a command byte, a size byte, then that many bytes of packet.
  size_t at = 0;
  while (at + 2 <= size)
  {
    const int command = COMMANDS[data[at] % (sizeof(COMMANDS) / sizeof(COMMANDS[0]))];
    const size_t n = std::min<size_t>(data[at + 1] % 80, size - at - 2);
    BgmPacket p{};
    std::memcpy(p.w, data + at + 2, std::min<size_t>(n, sizeof(p)));
    // Keep the bank loads and the sample records pointing at names that exist now and then.
    if (command == BGM_BANK_LOAD && (p.w[0] & 1))
      std::memcpy(reinterpret_cast<char*>(p.w) + 8, (p.w[1] & 1) ? "s" : "a", 2);
    // Reads to main memory land in a scratch part of it, never in the fuzzer's own image.
    if (command == GDF_CMD_READ)
      p.w[1] = EE_SCRATCH + (p.w[1] & 0xFFFF0);
    if (command == LINER_CMD_READ)
      p.w[0] = EE_SCRATCH + (p.w[0] & 0xFFFF0);
    if (!bgmDispatch(command, p.w, static_cast<int>(n)))
      std::abort();
    at += 2 + n;
  }
  // Let the row thread run a few passes over whatever the packets left: a row started here
  // can be keyed on, play out and end or go round again.
  console::sched::Iop().Delay(30000);
  return 0;
}
