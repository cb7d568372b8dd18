// gdf_builder.cpp -- packed archives built in memory.
#include "tools/mkgdf/gdf_builder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "iop/musicdrv/gdf_format.h"

namespace mkgdf
{
namespace fs = std::filesystem;
using musicdrv::GDF_BLOCK_SIZE;

std::string ArchiveName(const std::string& path)
{
  std::string name = path;
  std::replace(name.begin(), name.end(), '/', '\\');
  while (!name.empty() && name[0] == '\\')
    name.erase(0, 1);
  musicdrv::cdfNormalizePath(name.data());
  return name;
}

Bytes Build(const std::vector<Input>& inputs)
{
  Bytes out;
  std::vector<musicdrv::GdfDirEntry> dir;
  for (const Input& in : inputs)
  {
    const std::string name = ArchiveName(in.name);
    if (name.size() >= musicdrv::GDF_NAME_SIZE)
      return {};
    musicdrv::GdfDirEntry e{};
    std::memcpy(e.name, name.c_str(), name.size() + 1);
    e.hash = musicdrv::gdfHashName(e.name);
    e.size = static_cast<uint32_t>(in.bytes.size());
    const uint64_t at = out.size();
    e.firstBlock = static_cast<uint32_t>(at / GDF_BLOCK_SIZE);
    e.blockOffset = static_cast<uint32_t>(at % GDF_BLOCK_SIZE);
    e.lastBlock = e.size ? static_cast<uint32_t>((at + e.size - 1) / GDF_BLOCK_SIZE) : e.firstBlock;
    out.insert(out.end(), in.bytes.begin(), in.bytes.end());
    dir.push_back(e);
  }
  const uint32_t data = static_cast<uint32_t>(out.size());
  const uint32_t blocks = (data + GDF_BLOCK_SIZE - 1) / GDF_BLOCK_SIZE;
  std::vector<musicdrv::GdfBlockRecord> table(blocks + 1);
  for (uint32_t k = 0; k <= blocks; ++k)
    table[k] = {k, std::min(k * GDF_BLOCK_SIZE, data)};
  musicdrv::GdfTrailer t{};
  t.blockSize = GDF_BLOCK_SIZE;
  t.entryCount = static_cast<uint32_t>(dir.size());
  t.dirSize = static_cast<uint32_t>(dir.size() * sizeof(musicdrv::GdfDirEntry));
  t.tableSize = static_cast<uint32_t>(table.size() * sizeof(musicdrv::GdfBlockRecord));
  const auto append = [&out](const void* p, size_t n)
  {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  append(table.data(), t.tableSize);
  append(dir.data(), t.dirSize);
  append(&t, sizeof(t));
  return out;
}

std::vector<Input> ReadFolder(const std::string& folder)
{
  std::vector<Input> inputs;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
  {
    if (!entry.is_regular_file())
      continue;
    std::ifstream f(entry.path(), std::ios::binary);
    Input in;
    in.name = fs::relative(entry.path(), folder).generic_string();
    in.bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    inputs.push_back(std::move(in));
  }
  std::sort(inputs.begin(), inputs.end(),
            [](const Input& a, const Input& b) { return a.name < b.name; });
  return inputs;
}
} // namespace mkgdf
