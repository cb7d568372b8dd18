// record_text.cpp -- the text form of record streams.
#include "tools/mkrecord/record_text.h"

#include <cstring>
#include <sstream>

namespace mkrecord
{
namespace
{
struct Kind
{
  const char* word;
  uint8_t kind;
  int values;
};
constexpr Kind KINDS[] = {{"str", 0, 0},  {"one", 1, 1},  {"one2", 2, 1}, {"two", 3, 2},
                          {"vec3", 4, 3}, {"mtx3", 5, 9}, {"mtx4", 6, 16}};

void Append32(Bytes& b, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void AppendString(Bytes& b, const std::string& s)
{
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

bool Value(const std::string& text, uint32_t* out)
{
  char* end = nullptr;
  if (text.find_first_of(".eE") != std::string::npos && text.find("0x") != 0)
  {
    const float f = std::strtof(text.c_str(), &end);
    std::memcpy(out, &f, 4);
  }
  else
    *out = static_cast<uint32_t>(std::strtoll(text.c_str(), &end, 0));
  return end && *end == 0 && !text.empty();
}
} // namespace

Bytes Parse(const std::string& text, std::string* error)
{
  Bytes items;
  uint32_t count = 0;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line))
  {
    ++number;
    std::istringstream words(line);
    std::string name, kindWord;
    if (!(words >> name) || name[0] == '#')
      continue;
    auto fail = [&](const std::string& why)
    {
      *error = "line " + std::to_string(number) + ": " + why;
      return Bytes{};
    };
    if (!(words >> kindWord))
      return fail("no kind or key");
    if (name == "BEGIN_RECORD")
    {
      AppendString(items, name);
      items.push_back(0);
      AppendString(items, kindWord);
      ++count;
      continue;
    }
    const Kind* kind = nullptr;
    for (const Kind& k : KINDS)
      if (kindWord == k.word)
        kind = &k;
    if (!kind)
      return fail("unknown kind '" + kindWord + "'");
    AppendString(items, name);
    items.push_back(kind->kind);
    if (kind->kind == 0)
    {
      std::string rest;
      std::getline(words >> std::ws, rest);
      AppendString(items, rest);
    }
    for (int i = 0; i < kind->values; ++i)
    {
      std::string v;
      uint32_t bits;
      if (!(words >> v) || !Value(v, &bits))
        return fail("value " + std::to_string(i + 1) + " of " + name + " is missing or no number");
      Append32(items, bits);
    }
    ++count;
  }
  Bytes out;
  Append32(out, 0);
  Append32(out, count);
  out.insert(out.end(), items.begin(), items.end());
  out.resize((out.size() + 3) & ~size_t{3}, 0);
  return out;
}
} // namespace mkrecord
