// bgs_fuzz.cpp -- a sample bank (".bgs") of any content loaded by the driver from a mounted
// archive: the table at its end, the two parts read by the row thread, then samples created
// from it, set up on a row, played a little and the bank unloaded. The first byte chooses a
// sample bank or a streamed one and the sample sizes; the rest is the file. Each input starts
// from a freshly initialised sound system, so nothing carries over.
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
#include "iop/musicdrv/bgm_sound.h"
#include "iop/musicdrv/gdf_local.h"
#include "iop/musicdrv/gdf_main.h"
#include "tests/musicdrv/musicdrv_support.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkbgs/bgs_builder.h"

namespace
{
using namespace musicdrv;

std::vector<int16_t> Pcm(size_t frames, int channels)
{
  std::vector<int16_t> pcm(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>((i * 97) % 20000 - 10000);
  return pcm;
}

void WriteSeeds()
{
  const auto mono = Pcm(2000, 1), stereo = Pcm(1500, 2);
  const auto a = mkbgs::EncodeSample(mono.data(), 2000, 1);
  const auto b = mkbgs::EncodeSample(stereo.data(), 1500, 2);
  std::vector<uint8_t> bank = mkbgs::BuildSampleBank({a, b}, {a});
  fuzz_seeds::Write("samples", {0x00}, bank.data(), bank.size());
  bank = mkbgs::BuildSampleBank({a});
  fuzz_seeds::Write("one_part", {0x10}, bank.data(), bank.size());
  const auto s = mkbgs::EncodeStream(mono.data(), 2000, 1);
  bank = mkbgs::BuildStreamBank({s, s});
  fuzz_seeds::Write("streamed", {0x01}, bank.data(), bank.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  console::ee::InitMemory();
  console::sched::Iop().AdoptCurrentThread(1, "fuzz");
  console::iop::sd::Attach(new console::hw::spu2::Spu2);
  bgmStart(0, nullptr);
  gdfQueueInit(16, 0x40);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  const uint8_t mode = data[0] & 1;
  const musicdrv_test::Bytes archive =
      mkgdf::Build({{"ps2aud\\f.bgs", musicdrv_test::Bytes(data + 1, data + size)}});
  bgmDispatch(BGM_SPU2_INIT, nullptr, 0);
  bgmDispatch(BGM_START_SYSTEM, nullptr, 0);
  if (gdfMountMemory("cdrom0:", archive.data(), static_cast<uint32_t>(archive.size())) &&
      bgmBankLoad(0, mode, "f") == 0)
  {
    console::sched::Iop().Delay(10000); // the row thread reads the parts
    if (mode == 0)
    {
      // Samples of sizes the first byte picks, mono and stereo, as the game creates them.
      static const uint32_t sizes[] = {16, 32, 1024, 4096, 48, 65536, 160, 2048};
      for (uint32_t r = 0; r < 4; ++r)
      {
        const uint32_t flags = (data[0] >> (r + 1)) & 1 ? ROW_STEREO : 0;
        const uint32_t bytes = sizes[((data[0] >> 4) + r) & 7] * (flags ? 2 : 1);
        if (bgmSampleCreate(r, bytes, flags, 22050, 100, "f") == 0 && bgmRowSetup(r, r) == 0)
          bgmRowStart(r, 0);
      }
    }
    else
    {
      for (uint32_t r = 0; r < 2; ++r)
        if (bgmStreamRegister(r, 4096, 0, 22050, 100, "f") == 0 && bgmStreamSetup(r, r, 0) == 0)
          bgmStreamStart(r, 0);
    }
    console::sched::Iop().Delay(10000);
    bgmRowStop(BGM_ROW_ALL);
    bgmBankUnload(mode ? 0 : BGM_BANK_BY_NAME, "f");
  }
  gdfDropArchives();
  return 0;
}
