// call_fuzz.cpp -- the port server's direct calls, each with its reply, in the build this target
// links (hub_d, zelvo_r or kesh_r): sequences of command words with arguments from the input,
// over an image of a few files on the host. Inputs whose first byte has bit 7 set are a music
// file (".mtt" records) instead (release builds): put in an image of its own, opened, primed,
// started, polled and stopped. The debug build stops on a broken client contract (a lookup with
// no image, an unknown word, a second music open, a music file that is not there or whose
// records do not fit): there the arguments keep to the contract, as its client does; the
// release builds get them raw.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/base/scheduler.h"
#include "iop/portserver/di_main.h"
#include "iop/portserver/iop_common.h"
#include "iop/portserver/rpc_iop.h"
#include "tests/portserver/di_support.h"
#include "tests/portserver/server_support.h"
#include "tests/support/fuzz_cpu.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkmtt/mtt_builder.h"

namespace
{
using ps_test::Args;

// A call as the client makes it, some time after the previous one: the server holds each
// request's sound commit until 64 us after the last, and on the virtual clock that wait is
// dozens of clock polls, while the client's sleep is one step of the clock.
std::vector<uint32_t> Request(uint32_t word, const Args& args = {}, int reply_bytes = 0)
{
  console::sched::Ee().Delay(64);
  return ps_test::Call(word, args, reply_bytes);
}

constexpr bool DEBUG_BUILD = PORTSERVER_DEBUG != 0;
constexpr bool KESH = PORTSERVER_BUILD == PORTSERVER_KESH;

const char* const FILES[] = {"loader/a.mtt", "loader/b.bin", "loader/c.bin", "loader/empty"};
const char* const IMAGES[] = {"host:FUZZ.IMG", "host:MUSIC.IMG", "host:none.img",
                              "cdrom0:\\X.IMG;1"};
const char* const PROFILES[] = {"host:fuzz.diprofile", "host:sub/p.diprofile"};
uint8_t* s_ee = nullptr; // where reads land
constexpr uint32_t EE_BYTES = 65536;
bool s_music_open = false;
int s_image = -1;        // index of IMAGES open now, -1 none
uint32_t s_requests = 0; // reads this input started, by request number

di_test::Bytes Tone(size_t frames)
{
  std::vector<int16_t> pcm(frames * 2);
  for (size_t i = 0; i < frames; ++i)
    pcm[2 * i] = pcm[2 * i + 1] =
        static_cast<int16_t>(8000.0 * std::sin(0.1 * static_cast<double>(i)));
  return mkmtt::BuildMttFromPcm(pcm.data(), frames, 2048);
}

// Input reading: bytes past the end read as 0.
struct Reader
{
  const uint8_t* p;
  size_t n, at = 0;
  uint8_t Byte() { return at < n ? p[at++] : 0; }
  uint32_t Word()
  {
    uint32_t w = 0;
    for (int i = 0; i < 4; i++)
      w |= static_cast<uint32_t>(Byte()) << (8 * i);
    return w;
  }
  bool More() const { return at < n; }
  // A name: mostly one of the open image's files, else raw bytes up to a zero (never in the
  // debug build, which stops on a music file that is not there).
  std::string Name()
  {
    const uint8_t b = Byte();
    if (s_image == 1)
      return "loader/f.mtt";
    if (DEBUG_BUILD || b < 0xC0)
      return FILES[b % 4];
    std::string s;
    while (More() && s.size() < 100)
    {
      const char c = static_cast<char>(Byte());
      if (!c)
        break;
      s += c;
    }
    return s;
  }
};

void OpenImage(int index)
{
  if (s_image == index)
    return;
  s_image = Request(0x80010002, Args().S(IMAGES[index]), 4)[0] != 0xFFFFFFFFu ? index : -1;
}

bool Loaded()
{
  return diGetState() == DI_STATE_LOADED;
}

void StopMusic()
{
  Request(0x8003000E);
  s_music_open = false;
}

// One command from the input; false when the input is used up.
bool Command(Reader& in)
{
  if (!in.More())
    return false;
  const uint8_t op = in.Byte();
  switch (op % 32)
  {
  case 0:
    Request(0x80000003);
    break;
  case 1:
    Request(0x80000004);
    break;
  case 2:
    Request(0x80000007, {}, 4 * RPC_STATUS_WORDS);
    break;
  case 3:
    Request(0x80010001, Args().W(in.Byte() & 1));
    break;
  case 4:
  {
    const int index = in.Byte() % 4;
    if (s_music_open)
      StopMusic();
    s_image = -2;
    OpenImage(index);
    break;
  }
  case 5:
    if (s_music_open)
      StopMusic();
    Request(0x80010003);
    s_image = -1;
    break;
  case 6:
  case 7:
  case 8:
    if (!DEBUG_BUILD || Loaded())
    {
      const uint32_t word = op % 32 == 6 ? 0x80010004 : op % 32 == 7 ? 0x80010005 : 0x80010013;
      Request(word, Args().S(in.Name()), word == 0x80010005 ? 20 : 4);
    }
    break;
  case 9:
  {
    // A read into main memory: the file, an offset and a size the server cuts to the file.
    const uint32_t file = in.Byte() % 8 - 2;
    uint32_t offset = in.Word() % 200000, size = in.Word() % EE_BYTES;
    if (DEBUG_BUILD)
    {
      offset &= ~15u;
      size &= ~15u;
    }
    const uint32_t request = Request(
        0x80010010, Args().W(file).W(ps_test::EeAddress(s_ee)).W(offset).W(size).W(in.Byte() & 1),
        4)[0];
    if (request < 32)
      s_requests |= 1u << request;
    break;
  }
  case 10:
    Request(0x80010011, Args().W(in.Byte() % 12), 8);
    break;
  case 11:
    Request(0x80010012, Args().W(in.Byte() % 12).W(in.Byte() & 1));
    break;
  case 12:
    Request(0x80010014);
    break;
  case 13:
    Request(0x80010020, Args().W((in.Word() % 8192) & (DEBUG_BUILD ? ~3u : ~0u)));
    break;
  case 14:
    Request(0x80010021, Args().S(PROFILES[in.Byte() & 1]));
    break;
  case 15:
    Request(0x80010022);
    break;
  case 16:
    if (!DEBUG_BUILD)
      Request(0x80030001,
              Args().W(in.Byte() % 4).W(in.Byte() % 4).W(in.Word() % 0x200000).W(in.Word() % 65536),
              4);
    break;
  case 17:
    Request(0x80030009);
    break;
  case 18:
    Request(0x8003000A);
    break;
  case 19:
    if (!DEBUG_BUILD || (Loaded() && !s_music_open))
    {
      // The debug build stops on a file whose records do not fit: there only the music file.
      const std::string name = DEBUG_BUILD ? (in.Byte(), std::string(FILES[0])) : in.Name();
      Request(0x8003000B,
              Args().S(name).W(in.Byte() & 1 ? 48000 : 22050).W(in.Byte() & 1).W(in.Byte() & 1));
      s_music_open = true;
    }
    break;
  case 20:
    Request(0x8003000C, {}, 4);
    break;
  case 21:
    Request(0x8003000D, Args().W(in.Word() & 0x3FFF));
    break;
  case 22:
    StopMusic();
    break;
  case 23:
    Request(0x8003000F);
    break;
  case 24:
    Request(0x80030010);
    break;
  case 25:
    if (!KESH)
      Request(0x80030011, Args().W(in.Word() & 0x3FFF));
    else
      Request(0x00030011, Args().W(in.Word() & 0x3FFF));
    break;
  case 26:
    Request(0x80030012, {}, 4);
    break;
  case 27:
    if (!DEBUG_BUILD)
      Request(0x80030020, Args().W(in.Word()).W(in.Word()).W(in.Word()).W(in.Word()));
    break;
  case 28:
    if (!KESH)
      Request(0x80030021, {}, 4);
    break;
  case 29:
    if (!KESH)
      Request(0x80030022, Args().W(in.Word()));
    break;
  case 30:
    if (!KESH)
      Request(0x80030023 + in.Byte() % 3);
    break;
  default:
    if (KESH)
      Request(0x00030005, Args().W(in.Byte() % 12).W(in.Word() & 0x7FFF).W(in.Word() & 0x7FFF));
    break;
  }
  return true;
}

// A music file of the input's bytes: its own image, opened with preloading or from the disc
// image, primed by status requests, started, played for a while and stopped.
void Music(const uint8_t* data, size_t size)
{
  if (s_music_open)
    StopMusic();
  ps_test::WriteHostFile(
      "MUSIC.IMG",
      di_test::BuildImage({di_test::File("loader/f.mtt", di_test::Bytes(data + 1, data + size))}));
  s_image = -2;
  OpenImage(1);
  if (s_image != 1)
    return;
  Request(0x8003000B, Args().S("loader/f.mtt").W(48000).W(data[0] & 1).W((data[0] >> 1) & 1));
  s_music_open = true;
  uint32_t status = 0;
  for (int i = 0; i < 8 && status == 0; ++i)
    status = Request(0x8003000C, {}, 4)[0];
  if (status == 1)
  {
    Request(0x8003000D, Args().W(0x3FFF));
    for (int i = 0; i < 4; ++i)
    {
      Request(0x80000007, {}, 4 * RPC_STATUS_WORDS);
      Request(0x80030012, {}, 4);
    }
  }
  StopMusic();
}

void WriteSeeds()
{
  const di_test::Bytes tone = Tone(28 * 200);
  fuzz_seeds::Write("music", {0x80}, tone.data(), tone.size());
  fuzz_seeds::Write("music_loop_preload", {0x83}, tone.data(), tone.size());
  // Open the image, look files up, read, poll, release; music open, prime, start, stop.
  const std::vector<uint8_t> calls = {4,    0,  0,  2,  6,  1,    7,    2,  9, 3,  0x10, 0, 0,  0,
                                      0x40, 0,  0,  0,  1,  10,   0,    11, 0, 1,  19,   0, 1,  1,
                                      0,    20, 20, 20, 21, 0xFF, 0x3F, 0,  0, 26, 25,   0, 1,  0,
                                      0,    22, 13, 0,  4,  0,    0,    14, 0, 15, 8,    2, 12, 5};
  fuzz_seeds::Write("calls", calls);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  // Before the server starts: its threads take this thread's CPU.
  fuzz_cpu::StayOnThisCpu();
  ps_test::StartServer(false);
  ps_test::WriteHostFile("FUZZ.IMG",
                         di_test::BuildImage({di_test::File(FILES[0], Tone(28 * 100)),
                                              di_test::File(FILES[1], di_test::Text(40000, 1)),
                                              di_test::File(FILES[2], di_test::Noise(5000, 2)),
                                              di_test::File(FILES[3], {})}));
  s_ee = ps_test::EeBuffer(EE_BYTES);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  // The debug build stops on a record header that does not fit the stream, by design: music
  // files of any content go to the release builds only.
  if ((data[0] & 0x80) && !DEBUG_BUILD)
  {
    Music(data, size);
    return 0;
  }
  Reader in{data + 1, size - 1};
  // At most eight calls an input: each goes through the server's threads and back (most of an
  // input's time), and eight open an image, look a file up, read, poll and release it.
  for (int i = 0; i < 8 && Command(in); i++)
  {
  }
  // Leave no read in flight and no music playing for the next input.
  for (uint32_t r = 0; r < 32; r++)
    if (s_requests & (1u << r))
      Request(0x80010012, Args().W(r).W(1));
  s_requests = 0;
  if (s_music_open)
    StopMusic();
  return 0;
}
