// mkturntables -- records the drones' turning tables from the trucks' physics and writes them as
// a C++ source the truck world builder compiles in.
//   mkturntables OUT.cpp       the tables of the 16 truck types
//   mkturntables --print T     truck T's table as text: block, sample, x, z, frames
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/mkturntables/turn_recorder.h"

namespace
{
// Runs a turnrec::Recorder and turns its byte tables into either a text listing or C++ source.
// Both paths call Start first, since it loads the pad and physics data that Table drives on, and
// take an empty table as failure with the reason in `error`. The source is gathered whole in a
// string before the output is opened, so a failed recording leaves an existing file untouched.
float Float(const std::vector<uint8_t>& b, size_t at)
{
  float f;
  std::memcpy(&f, b.data() + at, sizeof(f));
  return f;
}

int Print(int truck)
{
  turnrec::Recorder r;
  std::string error;
  if (!r.Start(&error))
    return std::fprintf(stderr, "mkturntables: %s\n", error.c_str()), 1;
  const std::vector<uint8_t> b = r.Table(truck, &error);
  if (b.empty())
    return std::fprintf(stderr, "mkturntables: %s\n", error.c_str()), 1;
  // The four header words fill the first 16 bytes, then each sample takes three floats, 12 bytes.
  // With 60 samples a block, n = 61 prints as block 1, sample 1.
  for (size_t at = 16, n = 0; at + 12 <= b.size(); at += 12, ++n)
    std::printf("%zu %zu %.2f %.2f %.2f\n", n / turnrec::SAMPLES, n % turnrec::SAMPLES,
                static_cast<double>(Float(b, at)), static_cast<double>(Float(b, at + 4)),
                static_cast<double>(Float(b, at + 8)));
  return 0;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc == 3 && std::strcmp(argv[1], "--print") == 0)
    return Print(std::atoi(argv[2]));
  if (argc != 2)
    return std::fprintf(stderr, "usage: mkturntables OUT.cpp | --print T\n"), 2;
  turnrec::Recorder r;
  std::string error;
  if (!r.Start(&error))
    return std::fprintf(stderr, "mkturntables: %s\n", error.c_str()), 1;
  std::string out =
      "// Written by mkturntables: the trucks' turning tables, driven on a flat pad.\n"
      "#include \"tools/mkturntables/recorded_tables.h\"\n\nnamespace turnrec\n{\n"
      "namespace\n{\n";
  // Collected apart from `out` because the TABLES rows name the arrays, which must be defined
  // above them.
  std::string index;
  for (int t = 0; t < 16; ++t)
  {
    const std::vector<uint8_t> b = r.Table(t, &error);
    if (b.empty())
      return std::fprintf(stderr, "mkturntables: %s\n", error.c_str()), 1;
    // A full table is 16 + 4 * 4 * 60 * 12 = 11536 bytes, so 2884 words.
    const size_t words = b.size() / 4;
    out += "const uint32_t TABLE_" + std::to_string(t) + "[" + std::to_string(words) + "] = {";
    for (size_t i = 0; i < words; ++i)
    {
      uint32_t w;
      std::memcpy(&w, b.data() + 4 * i, 4);
      char hex[16];
      // The longest piece, a line break, two spaces and ten characters of number, needs 14 bytes
      // with its terminator.
      std::snprintf(hex, sizeof(hex), "%s0x%08x", i % 8 == 0 ? "\n  " : " ", w);
      out += hex;
      out += ",";
    }
    out += "\n};\n";
    index += "  {TABLE_" + std::to_string(t) + ", " + std::to_string(words) + "},\n";
  }
  out += "struct Entry\n{\n  const uint32_t* words;\n  uint32_t count;\n};\n"
         "const Entry TABLES[16] = {\n" +
         index +
         "};\n} // namespace\n\nconst uint32_t* RecordedTable(int truck, uint32_t* words)\n{\n"
         "  if (truck < 0 || truck >= 16)\n    return nullptr;\n"
         "  *words = TABLES[truck].count;\n  return TABLES[truck].words;\n}\n"
         "} // namespace turnrec\n";
  // fclose is checked too, because buffered data may fail to reach the disk only then.
  FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size() ||
      std::fclose(f) != 0)
    return std::fprintf(stderr, "mkturntables: cannot write %s\n", argv[1]), 1;
  return 0;
}
