// packet_fuzz.cpp -- fuzzes the driver's command handling with packets of any content and
// size: rows, records, handles, sizes and names straight from the input, over a mounted
// archive with a sample bank and a streamed bank and a live sound processor. Any crash or
// sanitizer report is a failure; so is a reply word that goes missing.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/base/scheduler.h"
#include "console/ee/memory.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "iop/musicdrv/bgm_main.h"
#include "iop/musicdrv/bgm_packet.h"
#include "iop/musicdrv/gdf_main.h"
#include "tests/musicdrv/musicdrv_support.h"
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
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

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
  // Let the row thread run a pass over whatever the packets left.
  console::sched::Iop().Delay(10000);
  return 0;
}
