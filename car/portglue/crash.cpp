// crash.cpp -- the crash screen's walk, map lookup and text.
#include "car/portglue/crash.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
bool Valid(uint32_t address, uint32_t start, uint32_t limit)
{
  return address >= start && address % 4 == 0 && address < limit;
}

// An immediate of the stack pointer's add or the return address's load: unsigned, its two low
// bits cleared.
uint32_t Offset(uint32_t word)
{
  return (word & 0xFFFF) & ~3u;
}

void Append(std::string* result, const char* text)
{
  const size_t room = CRASH_RESULT_BYTES - 1 - std::min(result->size(), CRASH_RESULT_BYTES - 1);
  result->append(text, std::min(std::strlen(text), room));
}

// The position of the line "# .main" in the map image, or nullptr.
const char* MainSection(const char* map, size_t size)
{
  static const char KEY[] = "# .main";
  const size_t n = sizeof KEY - 1;
  for (size_t at = 0; at + n <= size; ++at)
    if ((at == 0 || map[at - 1] == '\n') && std::memcmp(map + at, KEY, n) == 0)
      return map + at;
  return nullptr;
}

// A hexadecimal field of a line: [from, from + width), at most that many digits; false when a
// character of it is no digit or the line ends before it.
bool Hex(const char* line, size_t length, size_t from, size_t width, uint32_t* value)
{
  if (length < from + width)
    return false;
  char digits[9] = {};
  std::memcpy(digits, line + from, std::min<size_t>(width, 8));
  char* end = nullptr;
  *value = static_cast<uint32_t>(std::strtoul(digits, &end, 16));
  return end != digits;
}

// The name part of a hit: the line from column 28 (nothing when it is shorter), its first
// parenthesised group taken out (the first "(" a blank, the text from the second "(" moved
// behind it); without a second "(" it stays as it is.
std::string Name(const char* line, size_t length)
{
  std::string name = length > 28 ? std::string(line + 28, length - 28) : std::string();
  const size_t first = name.find('(');
  const size_t second = first == std::string::npos ? first : name.find('(', first + 1);
  if (second != std::string::npos)
  {
    name[first] = ' ';
    name.erase(first + 1, second - first - 1);
  }
  return name;
}
} // namespace

bool crash_IsCodeAddress(uint32_t address, uint32_t limit)
{
  return Valid(address, CRASH_PROGRAM_START, limit);
}

void crash_WalkStack(char* text, uint32_t sp, uint32_t ra, uint32_t pc, const CrashMemory& memory)
{
  text[0] = 0;
  const auto code = [&](uint32_t a) { return Valid(a, memory.codeStart, memory.codeLimit); };
  const auto read = [&](uint32_t a, uint32_t* w) { return memory.read(memory.context, a, w); };
  if (!code(pc))
    pc = ra;
  size_t used = 0;
  for (int entry = 0; entry < CRASH_BACKTRACE_ENTRIES; ++entry)
  {
    const char separator = entry == 5 || entry == 11 ? '\n' : ' ';
    std::snprintf(text + used, CRASH_BACKTRACE_BYTES - used, "%08x%c", entry == 0 ? pc : pc - 8,
                  separator);
    used += 9;
    uint32_t at = pc, word = 0;
    bool returns = false;
    while (code(at) && read(at, &word))
    {
      if (word == CRASH_RETURN_JUMP)
      {
        returns = true;
        break;
      }
      if (word >> 16 == 0x27BD)
        sp += Offset(word);
      else if (word >> 16 == 0xDFBF)
      {
        const uint32_t slot = sp + Offset(word);
        if (!Valid(slot, memory.codeStart, memory.stackLimit) || !read(slot, &ra))
          return;
      }
      at += 4;
    }
    if (!returns || !code(ra))
      return;
    // The return jump's delay slot may give the frame back.
    if (read(at + 4, &word) && word >> 16 == 0x27BD)
      sp += Offset(word);
    pc = ra;
    ra = 0;
  }
}

const char* crash_ReadMapLine(const char** cursor, const char* end, char* line)
{
  const char* from = *cursor;
  for (const char* p = from; p + 1 < end; ++p)
    if (p[0] == '\r' && p[1] == '\n')
    {
      const size_t n = std::min<size_t>(static_cast<size_t>(p - from), CRASH_MAP_LINE_BYTES - 1);
      std::memcpy(line, from, n);
      line[n] = 0;
      *cursor = p + 2;
      return line;
    }
  return nullptr;
}

size_t crash_MapReadSize(size_t fileSize, size_t room, bool* cut)
{
  *cut = fileSize > room;
  return *cut ? room : fileSize;
}

void crash_Backtrace(const char* backtrace, const char* map, size_t mapSize, std::string* result,
                     void (*onMiss)())
{
  const size_t length = backtrace ? std::strlen(backtrace) : 0;
  if (length < 9)
  {
    Append(result, "backtrace error\n");
    return;
  }
  const char* main = MainSection(map, mapSize);
  const char* end = map + mapSize;
  char line[CRASH_MAP_LINE_BYTES];
  char out[CRASH_MAP_LINE_BYTES + 32];
  for (size_t entry = length / 9; entry-- > 0;)
  {
    char digits[9] = {};
    std::memcpy(digits, backtrace + 9 * entry, 8);
    const auto address = static_cast<uint32_t>(std::strtoul(digits, nullptr, 16));
    bool found = false;
    const char* cursor = main;
    while (main && !found && crash_ReadMapLine(&cursor, end, line))
    {
      if (line[0] != ' ' || line[1] != ' ')
        continue;
      if (!std::strstr(line, ".text") && !std::strstr(line, ".vutext"))
        break;
      const size_t n = std::strlen(line);
      uint32_t start = 0, size = 0;
      if (!Hex(line, n, 2, 8, &start) || !Hex(line, n, 13, 8, &size))
        continue;
      if (address >= start && uint64_t{address} < uint64_t{start} + size)
      {
        std::snprintf(out, sizeof out, "%06x %s\n", address, Name(line, n).c_str());
        Append(result, out);
        found = true;
      }
      else if (onMiss)
        onMiss();
    }
    if (!found)
    {
      std::snprintf(out, sizeof out, "0x%08x unknown address\n", address);
      Append(result, out);
    }
  }
}

std::string crash_ScreenText(const std::string& result)
{
  std::string shown;
  size_t from = 0;
  while (from < result.size())
  {
    size_t to = result.find('\n', from);
    if (to == std::string::npos)
      to = result.size();
    std::string line = result.substr(from, std::min<size_t>(to - from, 40));
    for (char& c : line)
      if (c == '&' || c == '*' || c == '~' || c == '\t')
        c = ' ';
    shown += line + "\n";
    from = to + 1;
  }
  return shown;
}

void crash_FramesText(char* text, uint64_t pc, const uint64_t* frames, int count)
{
  text[0] = 0;
  const auto code = [](uint64_t a) { return a >= CRASH_PROGRAM_START && a < CRASH_CODE_LIMIT; };
  int next = 0;
  uint64_t address = pc;
  if (!code(pc))
  {
    // A fault in code outside the program (a host library it called): its first caller in
    // the program stands in for the counter, as the walk takes the return address.
    while (next < count && !code(frames[next]))
      ++next;
    if (next == count)
      return;
    address = frames[next++] - 1;
  }
  size_t used = 0;
  for (int entry = 0; entry < CRASH_BACKTRACE_ENTRIES; ++entry)
  {
    const char separator = entry == 5 || entry == 11 ? '\n' : ' ';
    std::snprintf(text + used, CRASH_BACKTRACE_BYTES - used, "%08x%c",
                  static_cast<uint32_t>(address), separator);
    used += 9;
    if (next >= count || !code(frames[next]))
      return;
    // A return address is the instruction behind the call: one byte back is inside it.
    address = frames[next++] - 1;
  }
}
