// batch_fuzz.cpp -- fuzzes the port server's batch walker: batches of known command words with
// arguments of any length and content, unknown words and missing terminators, sent to the
// server running in process. Errors are expected; a crash or a hang is the failure.
#include <cstdint>
#include <cstring>

#include "iop/portserver/rpc_iop.h"
#include "tests/portserver/server_support.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
// Words the walker may meet. The copy to main memory (0x80000009) writes wherever it is told
// to, as it should, so it is left out: the harness's own memory is not the server's to guard.
constexpr uint32_t WORDS[] = {
    0x00030002, 0x00030003, 0x00030004, 0x00030006, 0x00030007, 0x00030008, 0x80030001, 0x80030009,
    0x8003000A, 0x8003000B, 0x8003000C, 0x8003000D, 0x8003000E, 0x8003000F, 0x80030010, 0x80030011,
    0x80030012, 0x80030021, 0x80030022, 0x80030023, 0x80010001, 0x80010002, 0x80010003, 0x80010004,
    0x80010005, 0x80010010, 0x80010011, 0x80010012, 0x80010013, 0x80010014, 0x80010020, 0x80000003,
    0x80000004, 0x80000007, 0x00000006, 0x00030077, 0x00050001, 0x80000001};
constexpr uint32_t COPY_TO_EE = 0x80000009;

// One entry as the target reads it: the word's selector, the argument length, the arguments.
ps_test::Bytes Entry(const ps_test::Args& record)
{
  const ps_test::Bytes& b = record.bytes();
  uint32_t word;
  std::memcpy(&word, b.data(), 4);
  uint8_t selector = 0;
  while (WORDS[selector] != word)
    selector++;
  ps_test::Bytes e = {selector, static_cast<uint8_t>(b.size() - 4)};
  e.insert(e.end(), b.begin() + 4, b.end());
  return e;
}

void Seed(const char* name, std::initializer_list<ps_test::Args> records)
{
  ps_test::Bytes input;
  for (const ps_test::Args& r : records)
  {
    const ps_test::Bytes e = Entry(r);
    input.insert(input.end(), e.begin(), e.end());
  }
  const ps_test::Bytes end = Entry(ps_test::Args().W(RPC_BATCH_END));
  input.insert(input.end(), end.begin(), end.end());
  fuzz_seeds::Write(name, input);
}

void WriteSeeds()
{
  using ps_test::Args;
  const Args play = Args().W(0x00030002).W(0).W(5).W(0x9100).W(0x1000).W(0x3FFF).W(0x3FFF).W(0);
  const Args play1 = Args().W(0x00030002).W(1).W(3).W(0x9200).W(0x800).W(0x2000).W(0x1000).W(1);
  const Args off = Args().W(0x00030004).W(0).W(5);
  Seed("voices", {play, play1, off, Args().W(0x00030008).W(1).W(0).W(3).W(9)});
  Seed("voice_records",
       {play, Args().W(0x00030003).W(0).W(4).W(0x800).W(1).W(1), off,
        Args().W(0x00030006).W(0).W(1).W(7).W(7).W(0x9100).W(0x9200).W(0x1000).W(1).W(1).W(0),
        Args().W(0x00030007).W(0).W(1).W(7).W(7).W(0x1000).W(1).W(1),
        Args().W(0x00030008).W(0).W(1).W(7).W(7)});
  Seed("music", {Args().W(0x8003000B).S("loader\\a.mtt").W(44100).W(1).W(0), Args().W(0x8003000C),
                 Args().W(0x8003000D), Args().W(0x80030012), Args().W(0x8003000E)});
  Seed("unaligned_string", {Args().W(0x8003000B).S("ab").W(44100).W(0).W(0), off});
  Seed("files", {Args().W(0x80010004).S("cdrom0:\\data.img"), Args().W(0x80010010).W(0).W(0x800),
                 Args().W(0x80010002), Args().W(0x80010005), Args().W(0x80000003).W(0), play});
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  ps_test::StartServer(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Each entry: a selector byte (the word), a length byte, then that many argument bytes.
  ps_test::Bytes batch;
  size_t at = 0;
  while (at + 2 <= size && batch.size() < 4096)
  {
    const uint8_t selector = data[at];
    const size_t length = data[at + 1] % 48;
    at += 2;
    const uint32_t word = selector < sizeof(WORDS) / 4 * 6 ? WORDS[selector % (sizeof(WORDS) / 4)]
                                                           : 0x00030000u | selector;
    for (int i = 0; i < 4; ++i)
      batch.push_back(static_cast<uint8_t>(word >> (8 * i)));
    for (size_t i = 0; i < length && at < size; ++i)
      batch.push_back(data[at++]);
  }
  if (batch.size() > 4096)
    batch.resize(4096);
  // No copy to main memory anywhere, at any alignment the walker might land on.
  for (size_t i = 0; i + 4 <= batch.size(); ++i)
  {
    uint32_t w;
    std::memcpy(&w, batch.data() + i, 4);
    if (w == COPY_TO_EE)
      batch[i] ^= 1;
  }
  ps_test::SendBatch(batch);
  return 0;
}
