// crash.h -- the crash screen's pure parts: the walk up the stack from a fault, read off the
// code, the lookup of its addresses in the link map ("KESH.XMA", CRLF lines under "# .main"),
// and the screen's text. The exception hook, the map file's reading and the console screen
// around them are the program's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t CRASH_PROGRAM_START = 0x100000; // the program's first code address
constexpr uint32_t CRASH_CODE_LIMIT = 0x2000000;   // the end of the 32 MB main memory
constexpr uint32_t CRASH_STACK_LIMIT = 0x8000000;
constexpr int CRASH_BACKTRACE_ENTRIES = 17;
constexpr size_t CRASH_BACKTRACE_BYTES = 512;
constexpr size_t CRASH_RESULT_BYTES = 393216;
// Room for the map image behind the result text, up to the end of main memory; the image ends
// in four zero bytes.
constexpr size_t CRASH_MAP_ROOM = 17825792;
constexpr size_t CRASH_MAP_LINE_BYTES = 256;
constexpr uint32_t CRASH_RETURN_JUMP = 0x03E00008; // jr ra

// What the walk reads: words of memory by address (false: nothing readable there) and the
// ranges a code address and a stack slot must lie in (at least start, a multiple of 4 and below
// the limit). The console's are CRASH_PROGRAM_START with CRASH_CODE_LIMIT and CRASH_STACK_LIMIT.
struct CrashMemory
{
  bool (*read)(const void* context, uint32_t address, uint32_t* word);
  const void* context;
  uint32_t codeStart;
  uint32_t codeLimit;
  uint32_t stackLimit;
};

// At least CRASH_PROGRAM_START, a multiple of 4 and below limit.
bool crash_IsCodeAddress(uint32_t address, uint32_t limit);

// Fills text (CRASH_BACKTRACE_BYTES) with up to 17 entries of "%08x" and a separator (a line
// feed after the 6th and the 12th, else a blank): the program counter (the return address when
// the counter is no code address), then each caller's call instruction (its return address - 8).
// Each function is read forward to its return jump, taking the stack adjustments and the return
// address's reload from the stack on the way; the walk ends at an address that is no code or a
// stack slot that is not valid.
void crash_WalkStack(char* text, uint32_t sp, uint32_t ra, uint32_t pc, const CrashMemory& memory);

// The next CRLF-ended line of [*cursor, end) into line (CRASH_MAP_LINE_BYTES; longer lines are
// cut), the cursor moved behind the pair; nullptr when no pair is left.
const char* crash_ReadMapLine(const char** cursor, const char* end, char* line);

// The bytes of a map file of fileSize to read into room bytes: the whole file (its last part
// under 4,096 bytes too) when it fits, else room with *cut set.
size_t crash_MapReadSize(size_t fileSize, size_t room, bool* cut);

// Appends to result (kept under CRASH_RESULT_BYTES) one line per backtrace entry, the outermost
// caller first: "%06x NAME\n" with the map's code line covering the address (".text" or
// ".vutext" lines under "# .main": start in columns 2-9, size in 13-20, the name from column 28
// with its first parenthesised group taken out), else "0x%08x unknown address\n"; for an empty
// backtrace "backtrace error\n".
// onMiss, when given, runs for each code line that does not cover the address looked up.
void crash_Backtrace(const char* backtrace, const char* map, size_t mapSize, std::string* result,
                     void (*onMiss)() = nullptr);

// The walk's text over a host's frame chain (the code is the host's, not readable by the walk):
// pc, then each return address - 1 (inside its call), up to the first that is no code address
// (at least CRASH_PROGRAM_START and below CRASH_CODE_LIMIT, of any alignment).
void crash_FramesText(char* text, uint64_t pc, const uint64_t* frames, int count);

// The screen's text of a result: "&", "*", "~" and tabs as blanks, each line cut to 40
// characters (the console prints it in pieces of 20 on one line).
std::string crash_ScreenText(const std::string& result);
