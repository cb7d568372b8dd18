// crash_test.cpp -- the crash screen's pure parts: the stack walk over a small code image and
// stack, the link map's lookup of the walk's addresses, the map's lines and reading size, and
// the screen's text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "car/portglue/crash.h"

namespace
{
constexpr uint32_t JR_RA = 0x03E00008, NOP = 0;
constexpr uint32_t STACK = 0x7F0000;

uint32_t LoadRa(uint32_t offset) // ld ra, offset(sp)
{
  return 0xDFBF0000 | offset;
}
uint32_t AddSp(uint32_t offset) // addiu sp, sp, offset
{
  return 0x27BD0000 | offset;
}

// Code words and stack words by address; anything else reads as nothing.
struct Image
{
  std::map<uint32_t, uint32_t> words;
  void Code(uint32_t at, std::vector<uint32_t> code)
  {
    for (uint32_t w : code)
    {
      words[at] = w;
      at += 4;
    }
  }
  CrashMemory Memory() const
  {
    return {[](const void* context, uint32_t address, uint32_t* word)
            {
              const auto& w = static_cast<const Image*>(context)->words;
              const auto it = w.find(address);
              if (it == w.end())
                return false;
              *word = it->second;
              return true;
            },
            this, CRASH_PROGRAM_START, CRASH_PROGRAM_START + 0x200, CRASH_STACK_LIMIT};
  }
};

// A leaf at 0x100000; a caller that called it from 0x100040 and reloads its return address from
// 8(sp); an outer caller that called that from 0x100080, reloads 0 and gives 32 bytes back in its
// delay slot; a recursion at 0x100100 that reloads from 0(sp) and gives 8 bytes back, before
// or in its delay slot.
Image Program(bool delaySlot)
{
  Image image;
  image.Code(0x100000, {NOP, NOP, JR_RA, NOP});
  image.Code(0x100040, {NOP, NOP, LoadRa(8), AddSp(16), JR_RA, NOP});
  image.Code(0x100080, {NOP, NOP, LoadRa(0), JR_RA, AddSp(32)});
  if (delaySlot)
    image.Code(0x100100, {NOP, NOP, LoadRa(0), JR_RA, AddSp(8)});
  else
    image.Code(0x100100, {NOP, NOP, LoadRa(0), AddSp(8), JR_RA, NOP});
  return image;
}

std::string Walk(const Image& image, uint32_t sp, uint32_t ra, uint32_t pc)
{
  char text[CRASH_BACKTRACE_BYTES];
  std::memset(text, 'x', sizeof text);
  crash_WalkStack(text, sp, ra, pc, image.Memory());
  return text;
}

TEST(CrashWalk, FollowsTheCallersUpTheStack)
{
  struct Case
  {
    const char* what;
    uint32_t sp, ra, pc;
    std::map<uint32_t, uint32_t> stack;
    std::string text;
  };
  const Case cases[] = {
      // The leaf saves nothing: its caller is the return address register.
      {"a leaf",
       STACK,
       0x100048,
       0x100004,
       {{STACK + 8, 0x100088}, {STACK + 16, 0}},
       "00100004 00100040 00100080 "},
      // A counter that is no code address: the walk starts from the return address.
      {"no counter",
       STACK,
       0x100048,
       0x10,
       {{STACK + 8, 0x100088}, {STACK + 16, 0}},
       "00100048 00100080 "},
      {"a stack past its limit", 0x9000000, 0x100048, 0x100004, {}, "00100004 00100040 "},
      {"an unreadable slot", STACK, 0x100048, 0x100004, {}, "00100004 00100040 "},
      // No return jump before the code ends.
      {"code that runs out", STACK, 0x100048, 0x1001F0, {}, "001001f0 "},
      {"a return address that is no code", STACK, 0x103, 0x100004, {}, "00100004 "},
  };
  for (const Case& c : cases)
  {
    Image image = Program(false);
    for (const auto& [at, word] : c.stack)
      image.words[at] = word;
    EXPECT_EQ(Walk(image, c.sp, c.ra, c.pc), c.text) << c.what;
  }
}

// A recursion deeper than the list: 17 entries, line feeds after the 6th and the 12th; the frame
// given back in the return jump's delay slot moves the next reload on.
TEST(CrashWalk, KeepsSeventeenEntriesAndReadsTheDelaySlot)
{
  Image deep = Program(false);
  for (uint32_t i = 0; i < 40; ++i)
    deep.words[STACK + 8 * i] = 0x100108;
  std::string want = "00100104 ";
  for (int entry = 1; entry < 17; ++entry)
    want += std::string("00100100") + (entry == 5 || entry == 11 ? "\n" : " ");
  EXPECT_EQ(Walk(deep, STACK, 0, 0x100104), want);

  Image slot = Program(true);
  slot.words[STACK] = 0x100108;
  slot.words[STACK + 8] = 0;
  EXPECT_EQ(Walk(slot, STACK, 0, 0x100104), "00100104 00100100 ");
}

TEST(CrashWalk, CodeAddresses)
{
  struct Case
  {
    uint32_t address, limit;
    bool code;
  };
  const Case cases[] = {{0xFFFFC, CRASH_CODE_LIMIT, false},   {0x100000, CRASH_CODE_LIMIT, true},
                        {0x100002, CRASH_CODE_LIMIT, false},  {0x1FFFFFC, CRASH_CODE_LIMIT, true},
                        {0x2000000, CRASH_CODE_LIMIT, false}, {0x7FFFFFC, CRASH_STACK_LIMIT, true},
                        {0x8000000, CRASH_STACK_LIMIT, false}};
  for (const Case& c : cases)
    EXPECT_EQ(crash_IsCodeAddress(c.address, c.limit), c.code) << std::hex << c.address;
}

// A map code line: the start in columns 2-9, the size in 13-20, the name from 28.
std::string Line(uint32_t start, uint32_t size, const char* section, const char* name)
{
  char line[300];
  std::snprintf(line, sizeof line, "  %08x   %08x %-6s%s\r\n", start, size, section, name);
  return line;
}

std::string Lookup(const std::string& backtrace, const std::string& map)
{
  std::string result;
  crash_Backtrace(backtrace.c_str(), map.data(), map.size(), &result);
  return result;
}

const std::string MAP =
    "Archive member included\r\n" + Line(0x100000, 0x1000, ".text", "early (x.o)") + "# .main\r\n" +
    Line(0x100000, 0x200, ".text", "func_a(int) (a.o)") + " 00100200 single blank, skipped\r\n" +
    Line(0x100300, 0x10, ".text", "plain_name") + "  00100400   00000010 .text\r\n" +
    Line(0x100500, 0x20, ".text", "vu_code (vu.o)") +
    Line(0x200000, 0x100, ".data", "table (d.o)") +
    Line(0x300000, 0x100, ".text", "after_data (e.o)");

TEST(CrashMap, ResolvesEachAddressOutermostFirst)
{
  struct Case
  {
    const char* what;
    std::string backtrace, map, result;
  };
  const Case cases[] = {
      {"the range's ends", "00100000 001001fc 00100200 ", MAP,
       "0x00100200 unknown address\n1001fc func_a (a.o)\n100000 func_a (a.o)\n"},
      {"a name without parentheses", "00100304 ", MAP, "100304 plain_name\n"},
      {"a line that ends before the name", "00100400 ", MAP, "100400 \n"},
      {"a line after the code lines' end", "00300000 ", MAP, "0x00300000 unknown address\n"},
      {"a map without \"# .main\"", "00100000 ", MAP.substr(MAP.find("# .main") + 9),
       "0x00100000 unknown address\n"},
      {"a map of bare line feeds", "00100000 ", "# .main\n" + Line(0x100000, 0x200, ".text", "f\n"),
       "0x00100000 unknown address\n"},
      {"no backtrace", "", MAP, "backtrace error\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Lookup(c.backtrace, c.map), c.result) << c.what;
}

int s_misses = 0;

TEST(CrashMap, EachLineThatMissesMovesTheProgress)
{
  s_misses = 0;
  std::string result;
  // 0x100304: past func_a's line (the one before is no code line), then plain_name.
  crash_Backtrace("00100304 ", MAP.data(), MAP.size(), &result, [] { ++s_misses; });
  EXPECT_EQ(result, "100304 plain_name\n");
  EXPECT_EQ(s_misses, 1);
}

TEST(CrashFrames, HostFramesAreWrittenAsTheWalkWritesItsEntries)
{
  struct Case
  {
    const char* what;
    uint64_t pc;
    std::vector<uint64_t> frames;
    std::string text;
  };
  const Case cases[] = {
      {"the counter, then each call",
       0x400123,
       {0x400201, 0x500001},
       "00400123 00400200 00500000 "},
      {"the chain ends at an address outside the program",
       0x400123,
       {0x400201, 0x7F0000001234, 0x400301},
       "00400123 00400200 "},
      {"a fault outside the program takes its first caller in it",
       0x7F0000000010,
       {0x7F0000000020, 0x400201, 0x400301},
       "00400200 00400300 "},
      {"below the program's start", 0xFFFFF, {0x400201}, "00400200 "},
      {"nothing of the program", 0x7F0000000010, {0x7F0000000020}, ""},
      {"no frames", 0x1FFFFFF, {}, "01ffffff "},
  };
  for (const Case& c : cases)
  {
    char text[CRASH_BACKTRACE_BYTES];
    crash_FramesText(text, c.pc, c.frames.data(), static_cast<int>(c.frames.size()));
    EXPECT_EQ(std::string(text), c.text) << c.what;
  }
  // Seventeen entries at most, with the walk's line feeds after the 6th and the 12th.
  std::vector<uint64_t> deep(40, 0x400011);
  char text[CRASH_BACKTRACE_BYTES];
  crash_FramesText(text, 0x400010, deep.data(), static_cast<int>(deep.size()));
  std::string expected = "00400010 ";
  for (int entry = 1; entry < 17; ++entry)
    expected += std::string("00400010") + (entry == 5 || entry == 11 ? '\n' : ' ');
  EXPECT_EQ(std::string(text), expected);
}

TEST(CrashMap, LinesAreCutAndTheWholeFileIsRead)
{
  const std::string map = "short\r\n" + std::string(300, 'a') + "\r\nno end";
  const char* cursor = map.data();
  char line[CRASH_MAP_LINE_BYTES];
  ASSERT_NE(crash_ReadMapLine(&cursor, map.data() + map.size(), line), nullptr);
  EXPECT_STREQ(line, "short");
  ASSERT_NE(crash_ReadMapLine(&cursor, map.data() + map.size(), line), nullptr);
  EXPECT_EQ(std::string(line), std::string(255, 'a'));
  EXPECT_EQ(crash_ReadMapLine(&cursor, map.data() + map.size(), line), nullptr)
      << "a last line without its pair is no line";

  struct Case
  {
    size_t fileSize, room, read;
    bool cut;
  };
  const Case cases[] = {{10000, CRASH_MAP_ROOM, 10000, false},
                        {4095, CRASH_MAP_ROOM, 4095, false},
                        {CRASH_MAP_ROOM + 1, CRASH_MAP_ROOM, CRASH_MAP_ROOM, true}};
  for (const Case& c : cases)
  {
    bool cut = !c.cut;
    EXPECT_EQ(crash_MapReadSize(c.fileSize, c.room, &cut), c.read) << c.fileSize;
    EXPECT_EQ(cut, c.cut) << c.fileSize;
  }
}

TEST(CrashScreen, MarksAreBlankedAndLinesCutToForty)
{
  EXPECT_EQ(crash_ScreenText("a&b*c~d\te\n\n" + std::string(50, 'x') + "\n"),
            "a b c d e\n\n" + std::string(40, 'x') + "\n");
}
} // namespace
