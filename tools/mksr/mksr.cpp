// mksr.cpp -- builds a resource archive (".sr") from the files of a folder.
//
//   mksr [--align N] [--info NAME=CHANNELS,RATE,BITS]... OUT.sr FOLDER
//
// Entries are the folder's regular files (not recursive) in name order, named by their file
// names. The directory is text: a header line "count record-size data-base", then one
// fixed-size record per entry "offset size channels rate bits name ", padded with blanks and
// ended by a line feed. Entry data follows at data base + offset, each aligned to N bytes
// (default 2048, one disc sector, so whole-sector entries can be read without a copy).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
struct Info
{
  unsigned channels = 0, rate = 0, bits = 0;
};

int Usage()
{
  std::fprintf(stderr, "usage: mksr [--align N] [--info NAME=CH,RATE,BITS]... OUT.sr FOLDER\n");
  return 2;
}

uint64_t AlignUp(uint64_t v, uint64_t a)
{
  return (v + a - 1) / a * a;
}
} // namespace

int main(int argc, char** argv)
{
  uint64_t align = 2048;
  std::map<std::string, Info> infos;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; i++)
  {
    const std::string a = argv[i];
    if (a == "--align" && i + 1 < argc)
      align = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--info" && i + 1 < argc)
    {
      const std::string spec = argv[++i];
      const size_t eq = spec.find('=');
      Info info;
      if (eq == std::string::npos || std::sscanf(spec.c_str() + eq + 1, "%u,%u,%u", &info.channels,
                                                 &info.rate, &info.bits) != 3)
        return Usage();
      infos[spec.substr(0, eq)] = info;
    }
    else if (!a.empty() && a[0] == '-')
      return Usage();
    else
      positional.push_back(a);
  }
  if (positional.size() != 2 || align == 0)
    return Usage();

  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(positional[1], ec))
    if (e.is_regular_file())
      files.push_back(e.path());
  if (ec)
  {
    std::fprintf(stderr, "mksr: cannot read %s: %s\n", positional[1].c_str(), ec.message().c_str());
    return 1;
  }
  std::sort(files.begin(), files.end());

  // Records: five right-aligned numbers (34 characters), a blank, the name, a blank, padding.
  size_t longest = 1;
  for (const auto& f : files)
  {
    const std::string name = f.filename().string();
    if (name.find(' ') != std::string::npos)
    {
      std::fprintf(stderr, "mksr: %s: names may not hold blanks\n", name.c_str());
      return 1;
    }
    longest = std::max(longest, name.size());
  }
  const size_t record_size = AlignUp(34 + 1 + longest + 2, 16);
  char header[64];
  const int header_len =
      std::snprintf(header, sizeof header, "%zu %zu %10u\n", files.size(), record_size, 0u);
  const uint64_t base = AlignUp(header_len + files.size() * record_size, align);
  std::snprintf(header, sizeof header, "%zu %zu %10llu\n", files.size(), record_size,
                static_cast<unsigned long long>(base));

  std::string out(header);
  std::vector<std::vector<char>> contents;
  uint64_t offset = 0;
  std::vector<uint64_t> offsets;
  for (const auto& f : files)
  {
    std::ifstream in(f, std::ios::binary);
    contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    offsets.push_back(offset);
    offset = AlignUp(offset + contents.back().size(), align);
  }
  if (base + offset > 0xFFFFFFFFull)
  {
    std::fprintf(stderr, "mksr: archive would exceed 4 GiB\n");
    return 1;
  }
  for (size_t i = 0; i < files.size(); i++)
  {
    const std::string name = files[i].filename().string();
    const Info info = infos.count(name) ? infos[name] : Info{};
    char rec[96];
    std::snprintf(rec, sizeof rec, "%10llu %10zu %2u %6u %2u ",
                  static_cast<unsigned long long>(offsets[i]), contents[i].size(), info.channels,
                  info.rate, info.bits);
    std::string record = rec + name + " ";
    record.resize(record_size - 1, ' ');
    record += '\n';
    out += record;
  }
  out.resize(base, '\0');
  for (size_t i = 0; i < files.size(); i++)
  {
    out.resize(base + offsets[i], '\0');
    out.append(contents[i].data(), contents[i].size());
  }
  std::ofstream o(positional[0], std::ios::binary | std::ios::trunc);
  o.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!o)
  {
    std::fprintf(stderr, "mksr: cannot write %s\n", positional[0].c_str());
    return 1;
  }
  return 0;
}
