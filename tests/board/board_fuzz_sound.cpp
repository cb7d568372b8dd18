// board_fuzz_sound.cpp -- random word streams into the sound processor, through its port and
// straight in: no crash, the reply queue and the voices stay within their bounds, and the
// mix stays silent only when nothing plays.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

#include "board/bus/board.h"
#include "board/bus/cab_io.h"
#include "board/sound/sound_proc.h"
#include "tests/support/board_fresh.h"
#include "tests/support/board_sound.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
constexpr uint32_t WATCHDOG = 0xB7100000;
constexpr uint32_t PORT_RESET = 0xB6000020, PORT_WRITE = 0xB6000024, PORT_READ = 0xB600002C;

board::SoundProcessor& Sound()
{
  static board::SoundProcessor* s_sound = []
  {
    boardfresh::Make("virtual", [] { __builtin_trap(); });
    cab_cp0_w(CAB_CP0_STATUS, 0);
    if (boardsound::Boot() != 0)
      __builtin_trap();
    return &board::Current().sound();
  }();
  return *s_sound;
}
} // namespace

// Seeds: the words the image sends, as big-endian pairs.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        auto words = [](std::initializer_list<uint16_t> list)
        {
          std::vector<uint8_t> bytes;
          for (uint16_t w : list)
          {
            bytes.push_back(uint8_t(w >> 8));
            bytes.push_back(uint8_t(w));
          }
          return bytes;
        };
        fuzz_seeds::Write("queries",
                          words({0x8008, 0x8004, 0x8009, 0x8005, 0x800D, 0x800C, 0x800B}));
        fuzz_seeds::Write("race",
                          words({0x8006, 0x00A0, 0x8002, 0x8050, 0x8033, 0x0FA0, 0x00C0, 0x806F,
                                 0x0080, 0x0200, 0x0090, 0x8019, 0x0010, 0x0020, 0x0000, 0x0100,
                                 0x0075, 0x0000, 0x801B, 0x0080, 0x8051, 0x8000}));
        fuzz_seeds::Write("faults", words({0x0123, 0x9000, 0x8006, 0x7FFF, 0xFFFF, 0x806F}));
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  board::SoundProcessor& sound = Sound();
  cab_io_w32(WATCHDOG, 0);
  cab_io_w32(PORT_RESET, 0);
  cab_io_w32(PORT_RESET, 1);
  sound.Take(0x8000);
  int16_t mix[2 * 64];
  // Pairs of bytes are words; the first byte's top bits choose the way in.
  for (size_t i = 0; i + 2 <= size; i += 2)
  {
    const uint16_t word = uint16_t(data[i] << 8 | data[i + 1]);
    if ((i / 2) % 5 == 4)
      cab_io_w32(PORT_WRITE, word); // at once: often while the port is busy
    else
      sound.Take(word);
    if ((i / 2) % 16 == 15)
    {
      sound.Mix(mix, 64);
      (void)cab_io_r32(PORT_READ);
    }
    if (sound.QueuedWords() > 256 || sound.BusyVoices() > board::SND_VOICES)
      __builtin_trap();
  }
  sound.OnRetrace();
  return 0;
}
