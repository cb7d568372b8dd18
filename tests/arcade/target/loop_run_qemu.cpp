// loop_run_qemu.cpp -- the loop's full-throttle run on the board's processor: the road file
// on standard input, the CSV on standard output, under the image's floating-point mode.
#include <cstdint>

#include "cabinet/libc/cab_libc.h"
#include "cabinet/sim/road.h"
#include "tests/arcade/sim/loop_run.h"
#include "tests/arcade/target/qemu_sys.h"

extern "C" int cab_target_main();

namespace
{
uint32_t s_road_words[0x20000]; // 512 KB, 4-byte aligned as the game holds it
}

int cab_target_main()
{
  // Toward zero with denormals flushed, as the image's start sets it; no traps, which the
  // emulator would only end the program on.
  __asm__ volatile("ctc1 %0, $31" : : "r"(0x01000001) : "memory");
  size_t size = 0;
  for (long n;
       size < sizeof s_road_words && (n = QemuRead(0, reinterpret_cast<char*>(s_road_words) + size,
                                                   sizeof s_road_words - size)) > 0;)
    size += size_t(n);
  sim::Road road{};
  const char* why = "roaddat.rom: not read";
  if (size == sizeof s_road_words || !sim::road_prepare(road, s_road_words, size, &why))
  {
    QemuWrite(why, libc::strlen(why));
    QemuWrite("\n", 1);
    QemuExit(1);
  }
  LoopRunCsv(
      road, [](const char* text, size_t n, void*) { QemuWrite(text, n); }, nullptr);
  QemuExit(0);
}
