// llstream_fuzz.cpp -- a phase replayed from a ".lin" of any content, truncated or recorded by
// another run: the file reader never delivers more than asked, a short read ends the replay and
// the reads after it come from the files. The first byte picks the phase's read sizes; the
// rest is the stream.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "boat/engine/file.h"
#include "boat/game/llstream.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/ps2LinearLoad.h"
#include "port/rpc_ee.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/port/rpc/fake_server.h"
#include "tests/support/fuzz_cpu.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
const int32_t SIZES[] = {1, 3, 16, 64, 257, 4096, 70000};

void WriteSeeds()
{
  const fake_server::Bytes whole = fake_server::Mixed(4500, 3);
  fuzz_seeds::Write("whole", {0x35}, whole.data(), whole.size());
  fuzz_seeds::Write("truncated", {0x35}, whole.data(), 700);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  r2test::Folder();
  // Every read is a call to the stand-in server's thread: before it starts.
  fuzz_cpu::StayOnThisCpu();
  fake_server::Start();
  eeRpcInit(0);
  diInit();
  ps2FileInit();
  diOpenImage("host0:FUZZ.IMG");
  fake_server::AddFile("data.bin", fake_server::Mixed(80000, 9), false);
  r2test::Reset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  fake_server::AddFile("lins\\fuzz.lin", fake_server::Bytes(data + 1, data + size),
                       (data[0] & 0x80) != 0);
  llSetMode(2);
  llOpen("fuzz.lin");
  FileRecord* f = file_Open("data.bin");
  if (!f)
    __builtin_trap();
  static std::vector<uint8_t> buffer(70000);
  bool ended = false;
  for (int i = 0; i < 6; ++i)
  {
    const int32_t want = SIZES[(data[0] + i * 5) % 7];
    const bool playing = llIsPlaying();
    const int32_t got = file_Read(buffer.data(), 1, want, f);
    if (got > want || (ended && playing))
      __builtin_trap();
    // A short replay read leaves the stream closed.
    if (playing && got < want && s_ll._fd >= 0)
      __builtin_trap();
    ended = ended || (playing && got < want);
  }
  file_Close(f);
  llClose();
  llSetMode(0);
  if (s_ll._fd != -1)
    __builtin_trap();
  fake_server::ClearLog();
  fake_server::Get().reads.clear();
  return 0;
}
