// sound_probe.cpp -- a main-processor program that plays through the remote sound library, for
// the program-level sound tests. It reboots the I/O processor, loads LIBSD and SDRDRV, and then:
//   -tone    uploads a looping 1 kHz ADPCM tone and keys it on at pitch 0x0800 (500 Hz);
//   -stream  streams a known ramp through core 0's input by a looping block transfer from
//            I/O-processor memory, refilling each half of the buffer once the other plays;
//   -bad     sends commands with bad addresses, sizes, channels and numbers, printing results.
// It prints what it did and waits for vertical blanks until the frame limit ends it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/ee/sdr.h"
#include "console/ee/sif.h"
#include "tools/spu2adpcm/adpcm_encode.h"

using namespace console::ee;
namespace sdr = console::ee::sdr;

namespace
{
constexpr const char* IMAGE = "cdrom0:\\MODULES2\\IOPRP280.IMG;1";

// Sound-library entry words: voice parameters (voice << 1 | core), core parameters, switches.
constexpr uint32_t VoiceEntry(int core, int voice, uint32_t reg)
{
  return reg | static_cast<uint32_t>(voice << 1) | static_cast<uint32_t>(core);
}
constexpr uint32_t PITCH = 0x0200, VOLL = 0x0000, VOLR = 0x0100, ADSR1 = 0x0300, ADSR2 = 0x0400;
constexpr uint32_t SSA = 0x2040, KON = 0x1500, BVOLL = 0x0F80, BVOLR = 0x1080;

unsigned long long Field()
{
  return static_cast<unsigned long long>(VBlankCount());
}

bool Boot()
{
  sceSifInitRpc(0);
  while (!sceSifRebootIop(IMAGE))
    std::printf("sound_probe: can't reboot with %s\n", IMAGE);
  while (!sceSifSyncIop())
    ;
  sceSifInitRpc(0);
  for (const char* module : {"cdrom0:\\MODULES2\\LIBSD.IRX;1", "cdrom0:\\MODULES2\\SDRDRV.IRX;1"})
    if (sceSifLoadModule(module, 0, nullptr) < 0)
    {
      std::printf("sound_probe: can't load %s\n", module);
      return false;
    }
  if (sceSdRemoteInit() != 0)
    return false;
  sceSdRemote(1, sdr::REMOTE_INIT, 0);
  sceSifInitIopHeap();
  return true;
}

// Copies bytes from main memory into I/O-processor memory.
void Upload(uint32_t iop, const void* data, uint32_t size)
{
  void* buffer = HeapAllocAligned(64, (size + 15) & ~15u);
  std::memcpy(buffer, data, size);
  IopWrite(iop, buffer, size);
  HeapFree(buffer);
}

void Tone()
{
  // 3,360 samples: whole 48-sample periods in whole 28-sample blocks, so the loop is seamless.
  std::vector<int16_t> pcm(3360);
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::lround(12000.0 * std::sin(2 * M_PI * i / 48.0)));
  const std::vector<uint8_t> adpcm = tools::adpcm::Encode(pcm.data(), pcm.size(), true);
  const auto size = static_cast<uint32_t>(adpcm.size());
  const auto iop = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sceSifAllocIopHeap(size)));
  Upload(iop, adpcm.data(), size);
  std::printf("sound_probe: upload %d\n",
              sceSdRemote(5, sdr::REMOTE_VOICE_TRANS, 1, 0, iop, 0x10000, size));
  sceSdRemote(2, sdr::REMOTE_SET_ADDR, VoiceEntry(1, 0, SSA), 0x10000);
  sceSdRemote(2, sdr::REMOTE_SET_PARAM, VoiceEntry(1, 0, PITCH), 0x0800);
  sceSdRemote(2, sdr::REMOTE_SET_PARAM, VoiceEntry(1, 0, VOLL), 0x3FFF);
  sceSdRemote(2, sdr::REMOTE_SET_PARAM, VoiceEntry(1, 0, VOLR), 0x3FFF);
  sceSdRemote(2, sdr::REMOTE_SET_PARAM, VoiceEntry(1, 0, ADSR1), 0x000F);
  sceSdRemote(2, sdr::REMOTE_SET_PARAM, VoiceEntry(1, 0, ADSR2), 0x0000);
  sceSdRemote(2, sdr::REMOTE_SET_SWITCH, KON | 1, 1);
  std::printf("sound_probe: tone keyed at field %llu\n", Field());
}

// The ramp the stream carries: sample n, left and right.
int16_t RampValue(long n)
{
  return static_cast<int16_t>((n * 37) % 20000 - 10000);
}

constexpr uint32_t STREAM_SIZE = 24576, HALF = STREAM_SIZE / 2;

// Fills one half of the stream buffer with the next 3,072 samples in 1,024-byte blocks (256
// left samples, then the same 256 right ones).
void FillHalf(uint32_t iop, int half, long* next)
{
  static int16_t* block = static_cast<int16_t*>(HeapAllocAligned(64, HALF));
  for (uint32_t chunk = 0; chunk < HALF / 1024; ++chunk, *next += 256)
    for (int i = 0; i < 256; ++i)
    {
      block[chunk * 512 + i] = RampValue(*next + i);
      block[chunk * 512 + 256 + i] = static_cast<int16_t>(-RampValue(*next + i));
    }
  IopWrite(iop + static_cast<uint32_t>(half) * HALF, block, HALF);
}

void Stream()
{
  const auto iop =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sceSifAllocIopHeap(STREAM_SIZE)));
  long next = 0;
  FillHalf(iop, 0, &next);
  FillHalf(iop, 1, &next);
  sceSdRemote(2, sdr::REMOTE_SET_PARAM, BVOLL, 0x7FFF);
  sceSdRemote(2, sdr::REMOTE_SET_PARAM, BVOLR, 0x7FFF);
  std::printf("sound_probe: stream started %d at field %llu\n",
              sceSdRemote(5, sdr::REMOTE_BLOCK_TRANS, 0, 0x13, iop, STREAM_SIZE, iop), Field());
  int refill = 0; // the half to write once the other one plays
  for (;;)
  {
    WaitVBlankStart();
    const auto status = static_cast<uint32_t>(sceSdRemote(1, sdr::REMOTE_BLOCK_TRANS_STATUS, 0));
    const int playing = static_cast<int>((status >> 24) & 1);
    std::printf("sound_probe: position %u half %d\n", (status & 0xFFFFFF) - iop, playing);
    if (playing != refill)
    {
      FillHalf(iop, refill, &next);
      refill ^= 1;
    }
  }
}

void Bad()
{
  const auto iop = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sceSifAllocIopHeap(4096)));
  struct Call
  {
    const char* what;
    int count, command;
    uint32_t a[5];
  } calls[] = {
      {"voice source outside IOP memory",
       5,
       sdr::REMOTE_VOICE_TRANS,
       {1, 0, 0x300000, 0x10000, 64}},
      {"voice source past the end", 5, sdr::REMOTE_VOICE_TRANS, {1, 0, 0x1FFFF0, 0x10000, 64}},
      {"voice destination outside sound memory",
       5,
       sdr::REMOTE_VOICE_TRANS,
       {1, 0, iop, 0x200000, 64}},
      {"voice transfer unaligned", 5, sdr::REMOTE_VOICE_TRANS, {1, 0, iop, 0x10001, 64}},
      {"voice transfer channel 7", 5, sdr::REMOTE_VOICE_TRANS, {7, 0, iop, 0x10000, 64}},
      {"block buffer outside IOP memory",
       5,
       sdr::REMOTE_BLOCK_TRANS,
       {0, 0x13, 0xFFFFF000, 4096, 0xFFFFF000}},
      {"block size not whole blocks", 5, sdr::REMOTE_BLOCK_TRANS, {0, 0x13, iop, 1000, iop}},
      {"block start outside the buffer",
       5,
       sdr::REMOTE_BLOCK_TRANS,
       {0, 0x13, iop, 4096, iop + 4096}},
      {"block mode too wide", 5, sdr::REMOTE_BLOCK_TRANS, {0, 0x10013, iop, 4096, iop}},
      {"parameter entry too wide", 2, sdr::REMOTE_SET_PARAM, {0x10200, 0x1000}},
      {"parameter of voice 24", 2, sdr::REMOTE_SET_PARAM, {VoiceEntry(0, 24, PITCH), 0x1000}},
      {"unknown command", 1, 0x8999, {0}},
  };
  for (const Call& c : calls)
    std::printf("sound_probe: %s -> %d\n", c.what,
                sceSdRemote(c.count, c.command, c.a[0], c.a[1], c.a[2], c.a[3], c.a[4]));
  std::printf("sound_probe: block status %d\n", sceSdRemote(1, sdr::REMOTE_BLOCK_TRANS_STATUS, 0));
  std::printf("sound_probe: done\n");
}
} // namespace

int main(int argc, char** argv)
{
  InitKernel();
  const char* mode = argc > 1 ? argv[1] : "-tone";
  if (!Boot())
    return 1;
  std::printf("sound_probe: ready at field %llu\n", Field());
  if (std::strcmp(mode, "-stream") == 0)
    Stream();
  else if (std::strcmp(mode, "-bad") == 0)
    Bad();
  else
    Tone();
  std::fflush(stdout);
  for (;;)
    WaitVBlankStart();
}
