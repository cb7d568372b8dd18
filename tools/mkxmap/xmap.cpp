// xmap.cpp -- the linker's map read for the functions of ".text".
#include "tools/mkxmap/xmap.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <vector>

namespace
{
// Turns a linker map into address, size and name lines for the code in the ".text" output section.
// FromLinkMap reads the map line by line, holding one open input section at a time; Place fills in
// its range and object, and the symbol lines after it are collected until the next section or
// heading makes Flush write them out. A symbol has no size in the map, so Flush takes it from
// where the next one starts.
struct Symbol
{
  uint64_t start;
  std::string name;
};

struct Section
{
  uint64_t start = 0, size = 0;
  std::string object;
  std::vector<Symbol> symbols;
};

// "car/core/libcar_game.a(main.cpp.o)" -> "main.cpp.o"; "dir/x.o" -> "x.o".
std::string ObjectName(const std::string& path)
{
  const size_t open = path.rfind('(');
  // An archive member: the text between the brackets, so both brackets are left out of the length.
  if (open != std::string::npos && path.back() == ')')
    return path.substr(open + 1, path.size() - open - 2);
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "0x... 0x... object" after the section name: false when the text holds no two numbers.
bool Place(const std::string& text, Section* s)
{
  std::istringstream in(text);
  std::string start, size;
  if (!(in >> start >> size) || start.rfind("0x", 0) != 0 || size.rfind("0x", 0) != 0)
    return false;
  s->start = std::stoull(start, nullptr, 16);
  s->size = std::stoull(size, nullptr, 16);
  std::getline(in >> std::ws, s->object);
  return true;
}

void Write(std::string* out, uint64_t start, uint64_t size, const std::string& name)
{
  // The limit also keeps both numbers to eight digits, so the line head fits its buffer.
  if (size == 0 || start + size > 0xFFFFFFFFull)
    return; // empty, or past the columns' eight digits
  char head[40];
  std::snprintf(head, sizeof head, "  %08" PRIx64 "   %08" PRIx64 " .text ", start, size);
  *out += head + name + "\r\n";
}

void Flush(std::string* out, Section& s)
{
  const std::string object = ObjectName(s.object);
  // Code without symbols still gets one line for its whole range, named by its object alone.
  if (s.symbols.empty())
    Write(out, s.start, s.size, "(" + object + ")");
  for (size_t i = 0; i < s.symbols.size(); ++i)
  {
    const uint64_t end = i + 1 < s.symbols.size() ? s.symbols[i + 1].start : s.start + s.size;
    // Of several names at one address only the last is written. Symbols at 0x1000, 0x1000 and
    // 0x1020 in a section ending at 0x1050 give sizes 0 (dropped), 0x20 and 0x30.
    if (end > s.symbols[i].start)
      Write(out, s.symbols[i].start, end - s.symbols[i].start,
            s.symbols[i].name + " (" + object + ")");
  }
  // Place doesn't touch the symbols, so without this they would carry over into the next section.
  s = Section{};
}
} // namespace

std::string xmap::FromLinkMap(const std::string& linkMap)
{
  std::string out = "# .main\r\n";
  std::istringstream in(linkMap);
  std::string line;
  bool inText = false, open = false, pending = false; // pending: a section name wrapped
  Section section;
  while (std::getline(in, line))
  {
    // A blank line ending in CR LF would otherwise look like a heading in column one and end
    // ".text".
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty() && line[0] != ' ')
    {
      // An output section: only ".text" is read.
      if (open)
        Flush(&out, section);
      open = pending = false;
      inText = line.rfind(".text", 0) == 0 && (line.size() == 5 || line[5] == ' ');
      continue;
    }
    if (!inText)
      continue;
    if (line.rfind(" .text", 0) == 0)
    {
      if (open)
        Flush(&out, section);
      // The search starts past the leading space; no later space means the name stands alone and
      // its numbers follow on the next line.
      const size_t name = line.find(' ', 1);
      open = name != std::string::npos && Place(line.substr(name), &section);
      pending = !open;
      continue;
    }
    if (pending)
    {
      open = Place(line, &section);
      pending = false;
      continue;
    }
    if (!open || line.rfind(" *fill*", 0) == 0)
      continue;
    // A symbol: "   0x...   name".
    std::istringstream fields(line);
    std::string address;
    if (!(fields >> address) || address.rfind("0x", 0) != 0)
      continue;
    std::string name;
    std::getline(fields >> std::ws, name);
    if (name.empty() || name.find('=') != std::string::npos)
      continue; // an assignment, not a function
    section.symbols.push_back({std::stoull(address, nullptr, 16), name});
  }
  if (open)
    Flush(&out, section);
  return out;
}
