// xmap_test.cpp -- the crash screen's map from a linker's map: the functions of ".text" with
// their sizes, wrapped section names, sections without functions, what is left out; and the
// car racer's own map, in which the crash lookup finds one of its functions.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "car/portglue/crash.h"
#include "tools/mkxmap/xmap.h"

namespace
{
// Each entry exercises one rule that the expected text below relies on. A function's size runs to
// the next symbol or to the end of its object's part: game_Init() gets 0x402010 - 0x402000 = 0x10,
// and game_Frame(int) gets 0x402040 - 0x402010 = 0x30, so the fill after it is not counted. The
// PROVIDE line sits in a part of size 0 and must not come out as a function.
const char LINK_MAP[] = "Memory Configuration\n"
                        "\n"
                        ".init           0x0000000000401000       0x17\n"
                        " .init          0x0000000000401000        0x4 crti.o\n"
                        "                0x0000000000401000                _init\n"
                        "\n"
                        ".text           0x0000000000402000     0x1000\n"
                        " .text          0x0000000000402000       0x40 dir/libgame.a(main.cpp.o)\n"
                        "                0x0000000000402000                game_Init()\n"
                        "                0x0000000000402010                game_Frame(int)\n"
                        " *fill*         0x0000000000402040       0x10 \n"
                        " .text._ZN3fooEv\n"
                        "                0x0000000000402050       0x20 dir/foo.cpp.o\n"
                        "                0x0000000000402050                foo()\n"
                        " .text          0x0000000000402070       0x30 dir/plain.o\n"
                        " .text          0x00000000004020a0        0x0 dir/empty.o\n"
                        "                0x00000000004020a0                PROVIDE (__etext = .)\n"
                        "\n"
                        ".fini           0x0000000000403000        0x9\n"
                        "                0x0000000000403000                _fini\n";

TEST(CrashMapWriter, ListsTheFunctionsOfText)
{
  // The part from plain.o names no function, so it keeps one line with the file name alone and the
  // whole part's size.
  EXPECT_EQ(xmap::FromLinkMap(LINK_MAP),
            "# .main\r\n"
            "  00402000   00000010 .text game_Init() (main.cpp.o)\r\n"
            "  00402010   00000030 .text game_Frame(int) (main.cpp.o)\r\n"
            "  00402050   00000020 .text foo() (foo.cpp.o)\r\n"
            "  00402070   00000030 .text (plain.o)\r\n");
}

// The lookup reads the writer's columns: the name without its parameter list.
TEST(CrashMapWriter, TheLookupFindsTheWrittenFunctions)
{
  const std::string xma = xmap::FromLinkMap(LINK_MAP);
  std::string result;
  // 402018 is no function's start; it falls in game_Frame's range 402010 to 40203f. The result
  // lists the addresses in the reverse of the order given.
  crash_Backtrace("00402018 00402070 ", xma.data(), xma.size(), &result);
  EXPECT_EQ(result, "402070 (plain.o)\n402018 game_Frame (main.cpp.o)\n");
}

TEST(CrashMapWriter, TheCarRacersMapNamesItsMainLoop)
{
  // Binary mode keeps the "\r\n" that the key below ends with on every platform.
  std::ifstream in(KESH_XMA, std::ios::binary);
  const std::string xma((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that can't be opened also reads as an empty string, so this stops the test with the
  // path in the message.
  ASSERT_FALSE(xma.empty()) << KESH_XMA;
  const std::string key = " .text game_MainLoop() (main.cpp.o)\r\n";
  const size_t at = xma.find(key);
  ASSERT_NE(at, std::string::npos);
  // A line starts with two spaces, eight address digits, three spaces and eight size digits, so
  // the key begins at column 21 and at - 19 is column 2, the first address digit.
  const std::string start = xma.substr(at - 19, 8);
  char backtrace[16];
  // Eight bytes past the start makes the lookup search the function's range, not just match its
  // first address. Eight digits, the space and the terminator take 10 of the 16 bytes.
  std::snprintf(backtrace, sizeof backtrace, "%08lx ", std::stoul(start, nullptr, 16) + 8);
  std::string result;
  crash_Backtrace(backtrace, xma.data(), xma.size(), &result);
  EXPECT_NE(result.find(" game_MainLoop (main.cpp.o)\n"), std::string::npos) << result;
  EXPECT_LT(xma.size(), CRASH_MAP_ROOM) << "the whole map fits the crash screen's room";
}
} // namespace
