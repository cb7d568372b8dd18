// img_builder.cpp -- lays out disk images: section table, entries, names, hash table, data.
#include "tools/mkimg/img_builder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "iop/portserver/di_format.h"
#include "iop/portserver/di_hash.h"

namespace mkimg
{
namespace
{
struct Node
{
  std::string name; // as in the image (upper case)
  std::string full; // ancestors below the root and the name, joined by '\\'
  bool folder = true;
  int input = -1;                      // the input holding a file's bytes
  std::map<std::string, int> children; // name -> node, in name order
  int parent = -1;
  uint32_t index = 0;
};

std::string Upper(std::string s)
{
  for (char& c : s)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::vector<std::string> Split(const std::string& path)
{
  std::vector<std::string> parts;
  std::string part;
  for (const char c : path)
  {
    if (c == '/' || c == '\\')
    {
      if (!part.empty())
        parts.push_back(part);
      part.clear();
    }
    else
    {
      part += c;
    }
  }
  if (!part.empty())
    parts.push_back(part);
  return parts;
}

// The folders and name under which the search looks a file up.
std::vector<std::string> ImageParts(const Input& input, const Options& options)
{
  std::vector<std::string> parts = Split(Upper(input.path));
  if (!options.flat || parts.empty())
    return parts;
  const std::string name = parts.back();
  const size_t dot = name.rfind('.');
  if (options.ext_folders && dot != std::string::npos && dot + 1 < name.size())
    return {name.substr(dot + 1), name};
  return {name};
}

class Tree
{
public:
  Tree() { m_nodes.emplace_back(); }

  bool Add(const std::vector<std::string>& parts, bool folder, int input, std::string* error)
  {
    int at = 0;
    for (size_t i = 0; i < parts.size(); ++i)
    {
      const bool last = i + 1 == parts.size();
      const bool is_folder = !last || folder;
      const std::string& part = parts[i];
      if (part == "." || part == "..")
      {
        *error = "bad name: " + part;
        return false;
      }
      const auto found = m_nodes[at].children.find(part);
      if (found != m_nodes[at].children.end())
      {
        Node& node = m_nodes[found->second];
        if (!node.folder || !is_folder)
        {
          *error = "duplicate name in the image: " + node.full;
          return false;
        }
        at = found->second;
        continue;
      }
      Node node;
      node.name = part;
      node.full = at == 0 ? part : m_nodes[at].full + "\\" + part;
      node.folder = is_folder;
      node.input = last && !folder ? input : -1;
      node.parent = at;
      if (node.full.size() >= DI_NAME_LIMIT)
      {
        *error = "name of 80 or more characters: " + node.full;
        return false;
      }
      const int id = static_cast<int>(m_nodes.size());
      m_nodes[at].children.emplace(part, id);
      m_nodes.push_back(std::move(node));
      at = id;
    }
    return true;
  }

  // Entry order: the root, then every folder followed by its contents, in name order.
  std::vector<int> Order()
  {
    std::vector<int> order;
    Visit(0, order);
    for (size_t i = 0; i < order.size(); ++i)
      m_nodes[order[i]].index = static_cast<uint32_t>(i);
    return order;
  }

  const Node& operator[](int id) const { return m_nodes[id]; }

private:
  void Visit(int id, std::vector<int>& order)
  {
    order.push_back(id);
    for (const auto& child : m_nodes[id].children)
      Visit(child.second, order);
  }

  std::vector<Node> m_nodes;
};

uint32_t Align(uint64_t v, uint32_t to)
{
  return static_cast<uint32_t>((v + to - 1) / to * to);
}

bool ReadInput(const Input& input, std::vector<uint8_t>* bytes, std::string* error)
{
  if (input.host_path.empty())
  {
    *bytes = input.bytes;
    return true;
  }
  std::ifstream in(input.host_path, std::ios::binary);
  if (!in)
  {
    *error = "cannot read " + input.host_path;
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad())
  {
    *error = "cannot read " + input.host_path;
    return false;
  }
  return true;
}

void PutWord(std::vector<uint8_t>& b, size_t at, uint32_t w)
{
  std::memcpy(b.data() + at, &w, sizeof(w));
}

// One compressor a thread, reset for each block: its 400 KB of tables set up afresh for every
// 16 KB block cost more than the compression of the fake server's small files.
struct Deflater
{
  z_stream z{};
  bool ready = deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) == Z_OK;
  ~Deflater()
  {
    if (ready)
      deflateEnd(&z);
  }
};

// Raw DEFLATE of one block at the best level; empty when zlib fails.
std::vector<uint8_t> Deflate(const uint8_t* data, uint32_t size)
{
  thread_local Deflater d;
  if (!d.ready || deflateReset(&d.z) != Z_OK)
    return {};
  z_stream& z = d.z;
  std::vector<uint8_t> out(deflateBound(&z, size));
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = size;
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  return result == Z_STREAM_END ? out : std::vector<uint8_t>{};
}

void AppendBlock(std::vector<uint8_t>& out, const uint8_t* data, uint32_t stored, uint32_t unpacked)
{
  const DiPackBlock block{stored, unpacked};
  const auto* head = reinterpret_cast<const uint8_t*>(&block);
  out.insert(out.end(), head, head + sizeof(block));
  out.insert(out.end(), data, data + stored);
  out.resize(out.size() + (Align(stored, 4) - stored), 0);
}

// A block whose DEFLATE form is not used must hold a multiple of 4 bytes; a short last block
// that does not shrink is split into such a part and a DEFLATE tail of 1-3 bytes (which never
// codes to its own length).
void PackBlock(std::vector<uint8_t>& out, const uint8_t* data, uint32_t size)
{
  const std::vector<uint8_t> packed = Deflate(data, size);
  const bool usable =
      !packed.empty() && packed.size() != size && Align(packed.size(), 4) <= DI_PACK_BLOCK_MAX;
  if (usable && (packed.size() < size || size % 4 != 0))
  {
    AppendBlock(out, packed.data(), static_cast<uint32_t>(packed.size()), size);
    return;
  }
  const uint32_t whole = size / 4 * 4;
  if (whole > 0)
    AppendBlock(out, data, whole, whole);
  if (whole < size)
    PackBlock(out, data + whole, size - whole);
}
} // namespace

std::vector<uint8_t> PackBytes(const std::vector<uint8_t>& bytes)
{
  std::vector<uint8_t> out;
  for (size_t at = 0; at < bytes.size(); at += DI_PACK_BLOCK_MAX)
  {
    const auto n = static_cast<uint32_t>(std::min<size_t>(DI_PACK_BLOCK_MAX, bytes.size() - at));
    PackBlock(out, bytes.data() + at, n);
  }
  return out;
}

bool BuildImage(const std::vector<Input>& inputs, const Options& options, std::ostream& out,
                std::string* error)
{
  Tree tree;
  for (size_t i = 0; i < inputs.size(); ++i)
  {
    if (inputs[i].folder && options.flat)
      continue; // a flat image has no folders of its own
    const std::vector<std::string> parts = ImageParts(inputs[i], options);
    if (parts.empty())
    {
      *error = "empty name: \"" + inputs[i].path + "\"";
      return false;
    }
    if (!tree.Add(parts, inputs[i].folder, static_cast<int>(i), error))
      return false;
  }
  const std::vector<int> order = tree.Order();
  const auto count = static_cast<uint32_t>(order.size());
  constexpr uint32_t ENTRY = sizeof(DiImageEntry);

  // Names: the root's empty name first, then each entry's in entry order.
  std::vector<uint8_t> names(1, 0);
  std::vector<uint32_t> name_at(count, 0);
  for (uint32_t i = 1; i < count; ++i)
  {
    name_at[i] = static_cast<uint32_t>(names.size());
    const std::string& name = tree[order[i]].name;
    names.insert(names.end(), name.begin(), name.end());
    names.push_back(0);
  }

  DiImageHeader words{};
  words.entryCount = count;
  words.entries = DI_HEADER_START;
  words.entriesEnd = DI_HEADER_START + count * ENTRY;
  words.names = words.entriesEnd;
  words.namesEnd = words.names + static_cast<uint32_t>(names.size());
  words.flat = options.flat ? 1 : 0;
  words.extFolder = options.flat && options.ext_folders ? 1 : 0;
  words.hashTable = Align(words.namesEnd, 16);
  words.headerEnd = words.hashTable + DI_HASH_TABLE_BYTES;
  const uint32_t header_size = words.headerEnd - DI_HEADER_START;

  std::vector<uint8_t> header(header_size, 0);
  std::memcpy(header.data() + (words.names - DI_HEADER_START), names.data(), names.size());
  std::vector<DiImageEntry> entries(count);
  for (uint32_t i = 0; i < count; ++i)
  {
    const Node& node = tree[order[i]];
    DiImageEntry& e = entries[i];
    e.name = name_at[i];
    e.folder = node.folder ? 1 : 0;
    if (!node.children.empty())
      e.child = tree[node.children.begin()->second].index * ENTRY;
    if (i > 0)
    {
      const Node& parent = tree[node.parent];
      e.parent = parent.index * ENTRY;
      auto sibling = parent.children.find(node.name);
      if (++sibling != parent.children.end())
        e.next = tree[sibling->second].index * ENTRY;
    }
  }

  // Hash chains: each entry but the root in its bucket, in entry order.
  std::vector<uint32_t> bucket_head(DI_HASH_BUCKETS, DI_HASH_EMPTY);
  std::vector<uint32_t> bucket_tail(DI_HASH_BUCKETS, 0);
  for (uint32_t i = 1; i < count; ++i)
  {
    const std::string& full = tree[order[i]].full;
    const uint32_t b = diHashName(full.data(), static_cast<uint32_t>(full.size()));
    if (bucket_head[b] == DI_HASH_EMPTY)
      bucket_head[b] = i * ENTRY;
    else
      entries[bucket_tail[b]].hashNext = i * ENTRY;
    bucket_tail[b] = i;
  }

  // File data after the header, each file on a sector boundary.
  const uint32_t data_start = Align(words.headerEnd, DI_SECTOR_SIZE);
  out.seekp(0);
  const std::vector<char> zeros(data_start, 0);
  out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  uint64_t at = data_start;
  for (uint32_t i = 1; i < count; ++i)
  {
    const Node& node = tree[order[i]];
    if (node.folder)
      continue;
    std::vector<uint8_t> bytes;
    if (!ReadInput(inputs[static_cast<size_t>(node.input)], &bytes, error))
      return false;
    DiImageEntry& e = entries[i];
    e.size = static_cast<uint32_t>(bytes.size());
    if (options.pack && !bytes.empty())
    {
      bytes = PackBytes(bytes);
      e.flags |= DI_FLAG_PACKED;
    }
    e.storedSize = static_cast<uint32_t>(bytes.size());
    const uint64_t end = Align(at + bytes.size(), DI_SECTOR_SIZE);
    if (end > UINT32_MAX || bytes.size() > UINT32_MAX)
    {
      *error = "image of 4 GiB or more";
      return false;
    }
    e.offset = static_cast<uint32_t>(at);
    bytes.resize(end - at, 0);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    at = end;
  }

  std::memcpy(header.data(), entries.data(), count * ENTRY);
  for (uint32_t b = 0; b < DI_HASH_BUCKETS; ++b)
    PutWord(header, words.hashTable - DI_HEADER_START + b * 4, bucket_head[b]);
  std::vector<uint8_t> sector(DI_SECTOR_SIZE, 0);
  std::memcpy(sector.data(), &words, sizeof(words));
  out.seekp(0);
  out.write(reinterpret_cast<const char*>(sector.data()),
            static_cast<std::streamsize>(sector.size()));
  out.write(reinterpret_cast<const char*>(header.data()),
            static_cast<std::streamsize>(header.size()));
  out.flush();
  if (!out)
  {
    *error = "cannot write the image";
    return false;
  }
  return true;
}

std::vector<Input> ScanFolder(const std::filesystem::path& root, std::string* error)
{
  namespace fs = std::filesystem;
  std::vector<Input> inputs;
  std::error_code ec;
  if (!fs::is_directory(root, ec))
  {
    *error = "not a folder: " + root.string();
    return {};
  }
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
  {
    Input input;
    input.path = fs::relative(it->path(), root, ec).generic_string();
    if (it->is_directory(ec))
    {
      input.folder = true;
    }
    else if (it->is_regular_file(ec))
    {
      input.host_path = it->path().string();
    }
    else
    {
      *error = "neither file nor folder: " + it->path().string();
      return {};
    }
    if (input.path.find('\\') != std::string::npos)
    {
      *error = "a backslash in a name: " + it->path().string();
      return {};
    }
    inputs.push_back(std::move(input));
  }
  if (ec)
  {
    *error = "cannot list " + root.string() + ": " + ec.message();
    return {};
  }
  std::sort(inputs.begin(), inputs.end(),
            [](const Input& a, const Input& b) { return a.path < b.path; });
  return inputs;
}
} // namespace mkimg
