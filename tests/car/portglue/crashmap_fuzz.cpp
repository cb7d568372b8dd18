// crashmap_fuzz.cpp -- fuzz target over link maps: the input is a map image searched for the
// addresses of a fixed backtrace (covering the program's first bytes, a high address and zero),
// then read line by line to its end, and the result shaped into the screen's text. Lines
// without their CRLF, longer than the line buffer, shorter than their columns or without
// parentheses must all stay inside their buffers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "car/portglue/crash.h"
#include "tests/support/fuzz_seeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      []
      {
        const std::string main = "# .main\r\n"
                                 "  00100000   00000200 .text func_a(int) (a.o)\r\n"
                                 "  00100200   00000010 .text plain\r\n"
                                 "  00100300   00000010 .text\r\n"
                                 "  00200000   00000100 .data table (d.o)\r\n";
        fuzz_seeds::Write("map", main.data(), main.size());
        const std::string lf = "# .main\n  00100000   00000200 .text f (a.o)\n";
        fuzz_seeds::Write("no_crlf", lf.data(), lf.size());
        const std::string longLine =
            "# .main\r\n  00100000   00000200 .text " + std::string(300, '(') + "\r\n";
        fuzz_seeds::Write("long_line", longLine.data(), longLine.size());
        const std::string noMain = "  00100000   00000200 .text f (a.o)\r\n";
        fuzz_seeds::Write("no_main", noMain.data(), noMain.size());
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // The map in a block of its own size, so that a read past it is seen.
  std::vector<char> map(data, data + size);
  const char backtrace[] = "00100000 001001fc 7ffffffc 00000000 ";
  std::string result;
  crash_Backtrace(backtrace, map.data(), map.size(), &result);
  if (result.size() >= CRASH_RESULT_BYTES)
  {
    std::fprintf(stderr, "crash map fuzz: the result outgrew its room\n");
    std::abort();
  }
  const char* cursor = map.data();
  char line[CRASH_MAP_LINE_BYTES];
  while (crash_ReadMapLine(&cursor, map.data() + map.size(), line))
    if (std::string(line).size() >= CRASH_MAP_LINE_BYTES)
      std::abort();
  crash_ScreenText(result);
  return 0;
}
