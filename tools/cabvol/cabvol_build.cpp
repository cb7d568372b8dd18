// cabvol_build.cpp -- the manifest reader and the volume's layout: file numbers in manifest
// order, each copy of a file taken from its own third of the disk, the free map last.
#include "tools/cabvol/cabvol_build.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "tools/cabvol/cabvol_format.h"

namespace cabvol
{
namespace fs = std::filesystem;

namespace
{
// The time stamp every header carries, so two builds give the same bytes.
constexpr uint32_t BUILD_TIME = 946684800; // 2000-01-01 00:00:00 UTC
// The bytes of a folder's "." and ".." records, which every folder begins with.
constexpr uint32_t DOT_RECORDS = 2 * DIR_HEADER + 3;

// Strips carriage returns along with blanks, so a manifest with CRLF line ends reads the same. A
// string of nothing but blanks gives "".
std::string Trim(const std::string& s)
{
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos)
    return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Appends to `out` without clearing it. For example, the four characters a\nb give the three bytes
// 61 0A 62. On a bad escape it returns false and leaves in `out` what was decoded so far.
bool Unescape(const std::string& text, std::vector<uint8_t>& out)
{
  for (size_t i = 0; i < text.size(); i++)
  {
    char c = text[i];
    if (c == '\\')
    {
      // Steps onto the character after the backslash; a backslash at the very end has nothing to
      // escape and fails.
      if (++i == text.size())
        return false;
      switch (text[i])
      {
      case 'n':
        c = '\n';
        break;
      case 'r':
        c = '\r';
        break;
      case 't':
        c = '\t';
        break;
      case '\\':
        c = '\\';
        break;
      default:
        return false;
      }
    }
    out.push_back(uint8_t(c));
  }
  return true;
}

// A volume path: '/'-separated names of 1-256 bytes, none "." or "..".
bool CleanVolumePath(std::string path, std::string& clean)
{
  // Leading slashes are dropped, so "/a/b" and "a/b" name the same file. The root itself cannot be
  // named: "/" becomes empty and fails.
  while (!path.empty() && path.front() == '/')
    path.erase(path.begin());
  if (path.empty())
    return false;
  std::stringstream parts(path);
  std::string part;
  clean.clear();
  while (std::getline(parts, part, '/'))
  {
    // An empty part comes from a doubled slash, as in "a//b".
    if (part.empty() || part == "." || part == ".." || part.size() > MAX_NAME ||
        part.find('\0') != std::string::npos)
      return false;
    clean += (clean.empty() ? "" : "/") + part;
  }
  // getline yields no empty last part for "a/", so the loop accepts it and the closing slash must
  // be refused here. `clean` is already filled by then; use it only when the result is true.
  return path.back() != '/';
}

// A source inside the manifest's folder: relative, and no ".." anywhere in it.
bool InsideFolder(const std::string& source)
{
  const fs::path p(source);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory())
    return false;
  // Looks at whole path parts, so "a/../b" is refused while a name such as "a..b" passes.
  for (const fs::path& part : p)
    if (part == "..")
      return false;
  return true;
}

bool ParseSize(const std::string& text, uint64_t& size)
{
  // Twelve characters are enough for 0xFFFFFFFF and too few to overflow 64 bits, so strtoull
  // cannot saturate on a long number.
  if (text.empty() || text.size() > 12)
    return false;
  char* end = nullptr;
  // Base 0 takes decimal, 0x hex and leading-zero octal: "010" is 8. A value of "-1" wraps to a
  // huge number and fails the range check below.
  size = std::strtoull(text.c_str(), &end, 0);
  return *end == 0 && size <= 0xFFFFFFFFu;
}
} // namespace

// Appends the entries in manifest order, which later decides the file numbers. It stops at the
// first bad line, with the file and line in `error`; the entries read before it stay in the
// vector.
bool ReadManifest(const std::string& manifest, std::vector<ManifestEntry>& entries,
                  std::string& error)
{
  std::ifstream in(manifest);
  if (!in)
  {
    error = "cannot read the manifest " + manifest;
    return false;
  }
  const fs::path folder = fs::path(manifest).parent_path();
  std::string raw;
  int line = 0;
  while (std::getline(in, raw))
  {
    // Counted before blank and comment lines are skipped, so the number in a message is the one an
    // editor shows.
    line++;
    const std::string text = Trim(raw);
    if (text.empty() || text[0] == '#')
      continue;
    const std::string where = manifest + ":" + std::to_string(line) + ": ";
    ManifestEntry e;
    e.line = line;
    // Tested before the line is split, since this word stands alone with no source after it.
    if (text == "@unused")
    {
      e.kind = ManifestEntry::Unused;
      entries.push_back(std::move(e));
      continue;
    }
    // The first blank ends the volume path, so a volume path cannot hold blanks. The source is the
    // whole rest of the line and can.
    const size_t space = text.find_first_of(" \t");
    if (space == std::string::npos)
    {
      error = where + "expected \"VOLPATH SOURCE\" or \"@unused\"";
      return false;
    }
    if (!CleanVolumePath(text.substr(0, space), e.path))
    {
      error = where + "\"" + text.substr(0, space) +
              "\" is not a volume path (names of 1-256 bytes, no \".\" or \"..\")";
      return false;
    }
    const std::string source = Trim(text.substr(space));
    // The text has already been trimmed, so blanks at its end are lost; a closing tab has to be
    // written as \t.
    if (source.rfind("@text:", 0) == 0)
    {
      if (!Unescape(source.substr(6), e.bytes))
      {
        error = where + "a bad escape in the text (use \\n \\r \\t \\\\)";
        return false;
      }
    }
    else if (source == "@empty")
    {
    }
    else if (source.rfind("@alloc:", 0) == 0)
    {
      // Only the size is kept. No bytes are attached to such an entry, and the builder later lays
      // out sectors for it without writing them.
      e.kind = ManifestEntry::Alloc;
      if (!ParseSize(source.substr(7), e.size))
      {
        error = where + "\"" + source + "\" is not @alloc:SIZE (bytes, at most 0xFFFFFFFF)";
        return false;
      }
    }
    else if (!InsideFolder(source))
    {
      error = where + "\"" + source + "\" leaves the manifest's folder";
      return false;
    }
    else
    {
      // Sources are taken from the manifest's own folder, not from the directory the tool is run
      // in.
      const fs::path file = folder / source;
      std::ifstream src(file, std::ios::binary);
      if (!src)
      {
        error = where + "cannot read " + file.string();
        return false;
      }
      e.bytes.assign(std::istreambuf_iterator<char>(src), {});
      // A file's size is stored in the volume as 32 bits, so a larger source could not be
      // described.
      if (e.bytes.size() > 0xFFFFFFFFu)
      {
        error = where + file.string() + " is 4 GB or more";
        return false;
      }
    }
    entries.push_back(std::move(e));
  }
  return true;
}

// Reads "home=K" and "index=K", "header=PATH:K", "data=PATH:K" and "dir=PATH:K", "sum=PATH", and
// "listsize=BYTES", where K is a copy from 0 to 2. On false, `damage` may be partly filled.
bool ParseDamage(const std::string& text, Damage& damage)
{
  static const std::pair<const char*, Damage::Kind> KINDS[] = {
      {"home", Damage::Home},        {"header", Damage::Header}, {"data", Damage::Data},
      {"index", Damage::Index},      {"dir", Damage::Directory}, {"sum", Damage::Sum},
      {"listsize", Damage::ListSize}};
  const size_t eq = text.find('=');
  if (eq == std::string::npos)
    return false;
  const std::string key = text.substr(0, eq), arg = text.substr(eq + 1);
  const auto kind = std::find_if(std::begin(KINDS), std::end(KINDS),
                                 [&](const auto& k) { return key == k.first; });
  if (kind == std::end(KINDS))
    return false;
  damage = {kind->second};
  // No copy number here: the sum is changed in the list's contents, which all three copies share.
  if (damage.kind == Damage::Sum)
    return CleanVolumePath(arg, damage.path);
  if (damage.kind == Damage::ListSize)
  {
    char* end = nullptr;
    const unsigned long bytes = std::strtoul(arg.c_str(), &end, 0);
    // The narrowing loses nothing for an accepted value, because the next line refuses anything
    // above 0x1000000.
    damage.bytes = uint32_t(bytes);
    return !arg.empty() && !*end && bytes > 0 && bytes <= 0x1000000 && bytes % 8 == 0;
  }
  std::string copy = arg;
  if (damage.kind != Damage::Home && damage.kind != Damage::Index)
  {
    // The last colon splits off the copy, so a path may hold colons itself: "data=a:b:1" is copy 1
    // of "a:b".
    const size_t colon = arg.rfind(':');
    if (colon == std::string::npos || !CleanVolumePath(arg.substr(0, colon), damage.path))
      return false;
    copy = arg.substr(colon + 1);
  }
  if (copy.size() != 1 || copy[0] < '0' || copy[0] > '2')
    return false;
  damage.copy = copy[0] - '0';
  return true;
}

// ---- layout ----

namespace
{
// One file number of the volume. Its place in Builder::m_files equals `fid`, and the code indexes
// by that, so entries must not be removed or reordered.
struct File
{
  uint32_t fid = 0;
  uint8_t generation = 1;
  uint8_t type = TYPE_FILE;
  // False for an "@unused" number: it keeps its row in the index but gets no header and no
  // sectors.
  bool used = true;
  bool sparse = false; // preallocated: nothing written
  bool listed = true;  // has a checksum entry
  std::string path;
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  // The sector of the header, one for each copy.
  std::array<uint32_t, COPIES> header{};
  // The data extents of each copy, in file order. A file of size 0 leaves them empty.
  std::array<std::vector<Extent>, COPIES> sets;
  // A directory's records: name and file number.
  std::vector<std::pair<std::string, uint32_t>> records;
  // Rounds up: one byte takes a whole sector, zero bytes take none.
  uint32_t Sectors() const { return (size + SECTOR - 1) / SECTOR; }
};

// Free sectors as extents {first -> count}, taken from a copy's cursor on.
class Space
{
public:
  // The range is half open: `end` itself is not free.
  Space(uint64_t first, uint64_t end) { m_free[first] = end - first; }
  // Takes one sector out of the free space and splits the extent around it. With {1 -> 99},
  // reserving 50 leaves {1 -> 49} and {51 -> 49}. A sector that is not free is ignored.
  void Reserve(uint64_t lba)
  {
    auto it = m_free.upper_bound(lba);
    if (it == m_free.begin())
      return;
    --it;
    const uint64_t first = it->first, count = it->second;
    if (lba >= first + count)
      return;
    m_free.erase(it);
    if (lba > first)
      m_free[first] = lba - first;
    if (lba + 1 < first + count)
      m_free[lba + 1] = first + count - lba - 1;
  }
  // `n` sectors from `cursor` on (wrapping to the start), in at most `max_extents` extents.
  bool Take(uint64_t& cursor, uint64_t n, size_t max_extents, std::vector<Extent>& out)
  {
    // On failure the sectors already taken are not given back and `cursor` has moved. The callers
    // give up the whole build then, so this does no harm there.
    out.clear();
    bool wrapped = false;
    while (n > 0)
    {
      // Finds the first extent that starts after the cursor, then steps back if the one before it
      // still reaches past the cursor. The cursor may so lie inside an extent or in a gap.
      auto it = m_free.upper_bound(cursor);
      if (it != m_free.begin() && std::prev(it)->first + std::prev(it)->second > cursor)
        --it;
      if (it == m_free.end())
      {
        // One wrap is allowed. Running off the end a second time means that the free space cannot
        // supply the rest.
        if (wrapped || m_free.empty())
          return false;
        wrapped = true;
        cursor = 0;
        continue;
      }
      if (out.size() == max_extents)
        return false;
      const uint64_t first = std::max(cursor, it->first);
      const uint64_t end = it->first + it->second;
      const uint64_t take = std::min(n, end - first);
      // Copied before the erase, which makes `it` invalid. With {1 -> 99}, cursor 50 and n = 10,
      // the parts put back are {1 -> 49} and {60 -> 40}.
      const uint64_t ext_first = it->first, ext_count = it->second;
      m_free.erase(it);
      if (first > ext_first)
        m_free[ext_first] = first - ext_first;
      if (first + take < ext_first + ext_count)
        m_free[first + take] = ext_first + ext_count - first - take;
      // A piece that begins where the last one ended lengthens it instead of adding an extent.
      if (!out.empty() && out.back().lba + out.back().count == first)
        out.back().count += uint32_t(take);
      else
        out.push_back({uint32_t(first), uint32_t(take)});
      n -= take;
      // The next take goes on from here, which is what puts a file's data right behind its header
      // where there is room.
      cursor = first + take;
    }
    return true;
  }
  size_t Extents() const { return m_free.size(); }
  const std::map<uint64_t, uint64_t>& Free() const { return m_free; }

private:
  std::map<uint64_t, uint64_t> m_free;
};

// Builds one volume in memory and writes it out. The order is fixed: AddFiles settles numbers and
// sizes, Allocate gives them sectors and fills the contents that depend on those, and Write puts
// it all in the image and applies the damage last.
class Builder
{
public:
  Builder(const std::vector<ManifestEntry>& entries, const BuildOptions& options)
      : m_entries(entries), m_options(options)
  {
  }
  bool Run(const std::string& out, std::string& error);

private:
  bool AddFiles(std::string& error);
  uint32_t Directory(const std::string& path);
  uint32_t NewFile(const std::string& path, uint8_t type);
  void FillDirectories();
  bool Allocate(uint64_t sectors, std::string& error);
  bool AllocateFile(File& f, Space& space, std::array<uint64_t, COPIES>& cursor,
                    std::string& error);
  void FillIndexAndFreeMap(const Space& space);
  void FillChecksums();
  std::vector<uint8_t> Header(const File& f) const;
  std::vector<uint8_t> Home(int k) const;
  bool Write(const std::string& out, std::string& error);
  bool ApplyDamage(int fd, std::string& error);
  uint64_t DefaultSectors() const;
  const File* Find(const std::string& path) const;

  // Held by reference, so the entries and options must outlive the builder.
  const std::vector<ManifestEntry>& m_entries;
  const BuildOptions& m_options;
  // Grows while files are added, which can move its elements: keep file numbers, not references,
  // across a call to NewFile.
  std::vector<File> m_files;
  std::map<std::string, uint32_t> m_by_path; // "" is the root
  uint32_t m_checksums = 0;
  uint64_t m_sectors = 0;
};

// Calls Directory for the parent, which calls back here when the folder is new. "a/b/c" thus
// creates "a", then "a/b", then the file. The root, "", must already be there for the recursion to
// end.
uint32_t Builder::NewFile(const std::string& path, uint8_t type)
{
  // The folders first, so that a folder's number comes before its files'.
  uint32_t parent = FID_ROOT;
  std::string name;
  if (!path.empty())
  {
    const size_t slash = path.rfind('/');
    parent = Directory(slash == std::string::npos ? "" : path.substr(0, slash));
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    name = path.substr(slash + 1);
  }
  File f;
  // Read after the parent folders were added; taken earlier, the number could be one of theirs.
  f.fid = uint32_t(m_files.size());
  // Generations vary, as a volume's rebuilt files leave them, so that readers must match them.
  f.generation = uint8_t(1 + f.fid % 3);
  f.type = type;
  f.path = path;
  // Kept aside because `f` is moved away on the next line.
  const uint32_t fid = f.fid;
  m_files.push_back(std::move(f));
  m_by_path[path] = fid;
  if (!path.empty())
    m_files[parent].records.emplace_back(name, fid);
  return fid;
}

uint32_t Builder::Directory(const std::string& path)
{
  const auto it = m_by_path.find(path);
  if (it != m_by_path.end())
    return it->second;
  return NewFile(path, TYPE_DIRECTORY);
}

bool Builder::AddFiles(std::string& error)
{
  // These two go in first, so they get numbers 0 and 1. They are not put in m_by_path, so no
  // volume path leads to them.
  for (const char* name : {"(index)", "(free map)"})
  {
    m_files.push_back({});
    m_files.back().fid = uint32_t(m_files.size() - 1);
    m_files.back().generation = 1;
    m_files.back().path = name;
  }
  // The root must exist before the first manifest entry, since NewFile hangs each top-level name
  // on it.
  NewFile("", TYPE_DIRECTORY);
  for (const ManifestEntry& e : m_entries)
  {
    if (e.kind == ManifestEntry::Unused)
    {
      // Uses up a file number without a path, so the entries after it move up by one.
      m_files.push_back({});
      m_files.back().fid = uint32_t(m_files.size() - 1);
      m_files.back().used = false;
      continue;
    }
    const std::string where = "/" + e.path + " (manifest line " + std::to_string(e.line) + ")";
    if (e.path == CHECKSUMS_PATH)
    {
      error = where + " is the volume's own checksum list";
      return false;
    }
    // Catches a folder too, if an earlier entry's path created it: after "a/b", a file "a" is
    // refused.
    if (m_by_path.count(e.path))
    {
      error = where + " is named twice (or is a folder)";
      return false;
    }
    // No file may stand where a folder must.
    for (size_t slash = e.path.find('/'); slash != std::string::npos;
         slash = e.path.find('/', slash + 1))
    {
      // Tries each leading folder in turn: for "a/b/c" first "a", then "a/b".
      const auto it = m_by_path.find(e.path.substr(0, slash));
      if (it != m_by_path.end() && m_files[it->second].type != TYPE_DIRECTORY)
      {
        error = where + ": /" + e.path.substr(0, slash) + " is a file, not a folder";
        return false;
      }
    }
    const uint32_t fid = NewFile(e.path, TYPE_FILE);
    // Taken after NewFile has returned, and valid until the next file is added.
    File& f = m_files[fid];
    if (e.kind == ManifestEntry::Alloc)
    {
      f.size = uint32_t(e.size);
      f.sparse = true;
      f.listed = false; // the image writes it: no sum holds
    }
    else
    {
      f.bytes = e.bytes;
      f.size = uint32_t(f.bytes.size());
    }
  }
  if (m_files.size() + 2 > MAX_FID)
  {
    error = "more than " + std::to_string(MAX_FID - 2) + " files";
    return false;
  }
  // Added after all manifest entries, so the list takes no number ahead of theirs.
  m_checksums = NewFile(CHECKSUMS_PATH, TYPE_FILE);
  m_files[m_checksums].listed = false; // its own sum cannot be in it
  size_t listed = 0;
  // Counted after the list's own NewFile, so that a folder created for it is included. Sizes are
  // needed now for the layout; the sums themselves come later, in FillChecksums.
  for (const File& f : m_files)
    listed += f.used && f.listed;
  m_files[m_checksums].size = uint32_t(listed * CHECKSUM_ENTRY);
  // This can only enlarge the list. A size below what the entries need has no effect.
  for (const Damage& d : m_options.damage)
    if (d.kind == Damage::ListSize && d.bytes > m_files[m_checksums].size)
      m_files[m_checksums].size = d.bytes;
  // A list given by the caller sets the size outright, over both values above.
  if (m_options.list)
    m_files[m_checksums].size = uint32_t(m_options.list->size());
  // Unused numbers count too, as a file's row is found by its number. No file may be added after
  // this line, or the index would be too short.
  m_files[FID_INDEX].size = uint32_t(m_files.size() * INDEX_ENTRY);
  FillDirectories();
  return true;
}

void Builder::FillDirectories()
{
  for (File& f : m_files)
  {
    if (f.type != TYPE_DIRECTORY || !f.used)
      continue;
    const size_t slash = f.path.rfind('/');
    // The root is its own parent. For the others `at` cannot fail, because NewFile created the
    // parent folder first.
    const uint32_t parent =
        f.fid == FID_ROOT ? FID_ROOT
                          : m_by_path.at(slash == std::string::npos ? "" : f.path.substr(0, slash));
    std::vector<std::pair<std::string, uint32_t>> records = {{".", f.fid}, {"..", parent}};
    records.insert(records.end(), f.records.begin(), f.records.end());
    f.bytes.clear();
    for (const auto& [name, fid] : records)
    {
      const uint8_t gen = m_files[fid].generation;
      // The file number is stored in three bytes, lowest first: 0x012345 becomes 45 23 01. The
      // length has one byte, so a name of MAX_NAME bytes is stored as 0.
      const uint8_t head[DIR_HEADER] = {uint8_t(fid), uint8_t(fid >> 8), uint8_t(fid >> 16), gen,
                                        uint8_t(name.size() == MAX_NAME ? 0 : name.size())};
      f.bytes.insert(f.bytes.end(), head, head + DIR_HEADER);
      f.bytes.insert(f.bytes.end(), name.begin(), name.end());
    }
    // The record with file number 0 ends the directory.
    f.bytes.insert(f.bytes.end(), DIR_HEADER, 0);
    f.size = uint32_t(f.bytes.size());
  }
}

uint64_t Builder::DefaultSectors() const
{
  uint64_t need = 0;
  // One header sector plus the data for each used file. The free map has no size yet and counts
  // here as its header alone, hence the separate allowance below.
  for (const File& f : m_files)
    need += f.used ? 1 + f.Sectors() : 0;
  // Three copies, the free map, room to spare, the home blocks' sectors and the error log,
  // rounded up to 1 MB.
  const uint64_t sectors = 3 * need + 3 * 8 + need / 8 + 768 + ERROR_LOG_SECTORS;
  // For example, 2049 sectors become 4096, while 2048 stay as they are.
  return (sectors + 2047) / 2048 * 2048;
}

// Takes a header sector and then the data for each copy, each from that copy's own cursor. A copy
// leaves its third only when the space from there on runs out.
bool Builder::AllocateFile(File& f, Space& space, std::array<uint64_t, COPIES>& cursor,
                           std::string& error)
{
  for (int c = 0; c < COPIES; c++)
  {
    std::vector<Extent> header;
    // The header is always a single sector. An empty file skips the second take and keeps an empty
    // set.
    if (!space.Take(cursor[c], 1, 1, header) ||
        (f.Sectors() > 0 && !space.Take(cursor[c], f.Sectors(), EXTENTS, f.sets[c])))
    {
      error = (f.path.empty() ? std::string("the root folder") : "/" + f.path) +
              " does not fit the volume of " + std::to_string(m_sectors) + " sectors";
      return false;
    }
    f.header[c] = header[0].lba;
  }
  return true;
}

bool Builder::Allocate(uint64_t sectors, std::string& error)
{
  m_sectors = sectors;
  // Sector 0 and everything from the error log on are kept out of the free space.
  Space space(1, ErrorLogStart(sectors));
  std::array<uint64_t, COPIES> cursor{};
  // All home blocks are reserved before the first file is placed, so no copy can run over
  // another's. Each cursor starts right behind its home block.
  for (int k = 0; k < COPIES; k++)
  {
    space.Reserve(HomeBlockLba(sectors, k));
    cursor[size_t(k)] = HomeBlockLba(sectors, k) + 1;
  }
  // The free map waits until last, because its size depends on how many free extents the other
  // files leave.
  for (File& f : m_files)
    if (f.used && f.fid != FID_FREE_MAP && !AllocateFile(f, space, cursor, error))
      return false;
  // Each of the free map's three takes splits at most one free extent; one more entry ends it.
  File& map = m_files[FID_FREE_MAP];
  // The size has to be fixed before the map's own sectors are taken. With 3 free extents left it
  // is 7 entries; those not needed stay zero.
  map.size = uint32_t((space.Extents() + COPIES + 1) * FREE_ENTRY);
  if (!AllocateFile(map, space, cursor, error))
    return false;
  // Runs after the last take, so the map does not list its own sectors as free. The checksums
  // follow, since they cover the finished index and free map.
  FillIndexAndFreeMap(space);
  FillChecksums();
  return true;
}

void Builder::FillIndexAndFreeMap(const Space& space)
{
  std::vector<uint8_t>& index = m_files[FID_INDEX].bytes;
  // Rows of unused numbers keep these zeros.
  index.assign(m_files[FID_INDEX].size, 0);
  for (const File& f : m_files)
    if (f.used)
      for (int c = 0; c < COPIES; c++)
        Put32(&index[f.fid * INDEX_ENTRY + 4 * uint32_t(c)], f.header[size_t(c)]);
  File& map = m_files[FID_FREE_MAP];
  map.bytes.assign(map.size, 0);
  size_t i = 0;
  // std::map keeps its keys sorted, so the entries come out in rising sector order.
  for (const auto& [first, count] : space.Free())
  {
    Put32(&map.bytes[i], uint32_t(first));
    Put32(&map.bytes[i + 4], uint32_t(count));
    i += FREE_ENTRY;
  }
}

void Builder::FillChecksums()
{
  File& list = m_files[m_checksums];
  list.bytes.clear();
  // A caller's list is stored as it is; no sums are computed, so the Sum damage below does not
  // touch it.
  if (m_options.list)
  {
    list.bytes = *m_options.list;
    return;
  }
  for (const File& f : m_files)
  {
    if (!f.used || !f.listed)
      continue;
    uint8_t entry[CHECKSUM_ENTRY];
    Put32(entry, FileWord(f.fid, f.generation));
    uint32_t sum = WordSum(f.bytes.data(), f.bytes.size());
    // Inverts the stored sum and leaves the file's bytes alone, so the mismatch comes from the
    // list.
    for (const Damage& d : m_options.damage)
      if (d.kind == Damage::Sum && d.path == f.path)
        sum = ~sum;
    Put32(entry + 4, sum);
    list.bytes.insert(list.bytes.end(), entry, entry + CHECKSUM_ENTRY);
  }
  // Padding entries name file word 0, which no file has (generations start at 1).
  list.bytes.resize(list.size, 0);
}

// The same header is written for every copy and holds the extents of all three, so one readable
// header is enough to find each copy's data. Extent slots not in use stay zero.
std::vector<uint8_t> Builder::Header(const File& f) const
{
  std::vector<uint8_t> h(SECTOR, 0);
  Put32(&h[0], f.fid == FID_INDEX ? INDEX_MAGIC : FILE_MAGIC);
  Put32(&h[HDR_SIZE], f.size);
  Put32(&h[HDR_ALLOCATED], f.Sectors());
  h[HDR_GENERATION] = f.generation;
  h[HDR_TYPE] = f.type;
  Put32(&h[HDR_TIME], BUILD_TIME);
  for (int c = 0; c < COPIES; c++)
    for (size_t e = 0; e < f.sets[size_t(c)].size(); e++)
    {
      uint8_t* p = &h[HDR_SETS + SET_BYTES * uint32_t(c) + 8 * e];
      Put32(p, f.sets[size_t(c)][e].lba);
      Put32(p + 4, f.sets[size_t(c)][e].count);
    }
  return h;
}

std::vector<uint8_t> Builder::Home(int k) const
{
  std::vector<uint8_t> h(SECTOR, 0);
  Put32(&h[0], HOME_MAGIC);
  Put32(&h[HOME_SECTORS], uint32_t(m_sectors));
  Put32(&h[HOME_FILES], uint32_t(m_files.size()));
  Put32(&h[HOME_COPY], uint32_t(k));
  for (int c = 0; c < COPIES; c++)
    Put32(&h[HOME_INDEX_LBAS + 4 * uint32_t(c)], m_files[FID_INDEX].header[size_t(c)]);
  // The negated sum of the other fields, computed while this field is still zero. It has to stay
  // the last one written, as a later change would make it stale.
  Put32(&h[HOME_FIXUP], 0u - WordSum(h.data(), SECTOR));
  return h;
}

bool Builder::Write(const std::string& out, std::string& error)
{
  // Opened for reading as well, because ApplyDamage reads bytes back before it inverts them.
  const int fd = open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
  {
    error = "cannot write " + out + ": " + std::strerror(errno);
    return false;
  }
  // Sets the full size on a file just emptied, so sectors that are not written read as zeros.
  // Preallocated files and the tails of last sectors rely on this.
  bool ok = ftruncate(fd, off_t(m_sectors * SECTOR)) == 0;
  // Once a write has failed or come up short, `ok` stays false and later calls do nothing.
  auto put = [&](uint64_t lba, const uint8_t* p, size_t n)
  { ok = ok && pwrite(fd, p, n, off_t(lba * SECTOR)) == ssize_t(n); };
  for (int k = 0; k < COPIES; k++)
    put(HomeBlockLba(m_sectors, k), Home(k).data(), SECTOR);
  for (const File& f : m_files)
  {
    if (!f.used)
      continue;
    const std::vector<uint8_t> header = Header(f);
    for (int c = 0; c < COPIES; c++)
    {
      put(f.header[size_t(c)], header.data(), SECTOR);
      // The header above still records size and extents; just the data is left out.
      if (f.sparse)
        continue;
      size_t at = 0;
      for (const Extent& e : f.sets[size_t(c)])
      {
        // The last extent usually holds more room than bytes remain, so the write is cut to what
        // is left.
        const size_t n = std::min<size_t>(f.bytes.size() - at, size_t(e.count) * SECTOR);
        put(e.lba, f.bytes.data() + at, n);
        at += n;
      }
    }
  }
  // Must follow all the other writes, which would otherwise overwrite the damage.
  ok = ok && ApplyDamage(fd, error);
  // close comes first in the test so that the descriptor is released even when something failed
  // before.
  if (close(fd) != 0 || !ok)
  {
    // Keeps a more exact message that ApplyDamage may have set.
    if (error.empty())
      error = "writing " + out + " failed: " + std::strerror(errno);
    return false;
  }
  return true;
}

// Gives null for an unknown path. The index and the free map cannot be found this way.
const File* Builder::Find(const std::string& path) const
{
  const auto it = m_by_path.find(path);
  return it == m_by_path.end() ? nullptr : &m_files[it->second];
}

bool Builder::ApplyDamage(int fd, std::string& error)
{
  for (const Damage& d : m_options.damage)
  {
    if (d.kind == Damage::ListSize)
      continue;
    // The index is reached by number as it has no path, and a home block belongs to no file.
    const File* f = d.kind == Damage::Index  ? &m_files[FID_INDEX]
                    : d.kind == Damage::Home ? nullptr
                                             : Find(d.path);
    if (d.kind != Damage::Home && !f)
    {
      error = "the damage names /" + d.path + ", which the volume does not hold";
      return false;
    }
    const size_t c = size_t(d.copy);
    uint64_t at = 0;
    uint8_t flip = 0xFF;
    switch (d.kind)
    {
    case Damage::Home:
      // Hits the copy number and not the start of the block, so the magic stays intact while the
      // contents no longer fit the block's sum.
      at = HomeBlockLba(m_sectors, d.copy) * SECTOR + HOME_COPY;
      break;
    case Damage::Header:
      // The first byte of the header belongs to its magic.
      at = uint64_t(f->header[c]) * SECTOR;
      break;
    case Damage::Data:
    case Damage::Index:
      // An empty file has no first extent to aim at.
      if (f->sets[c].empty())
      {
        error = "the damage names /" + d.path + ", which has no data";
        return false;
      }
      at = uint64_t(f->sets[c][0].lba) * SECTOR;
      break;
    case Damage::Sum:
    case Damage::ListSize:
      // Skipped only after the lookup above, so a sum damage that names an unknown path still
      // fails.
      continue; // laid out with the list
    case Damage::Directory:
      if (f->type != TYPE_DIRECTORY)
      {
        error = "the damage names /" + d.path + ", which is not a folder";
        return false;
      }
      // Past the "." and ".." records, to the first name a lookup can reach.
      at = uint64_t(f->sets[c][0].lba) * SECTOR + (f->records.empty() ? 0 : DOT_RECORDS);
      break;
    }
    uint8_t bytes[3];
    if (d.kind == Damage::Directory)
    {
      // The record's file number, beyond every index.
      std::memset(bytes, 0xFF, 3);
      // Sets all three number bytes, giving 0xFFFFFF, where the other kinds invert a single byte.
      if (pwrite(fd, bytes, 3, off_t(at)) != 3)
        return false;
      continue;
    }
    if (pread(fd, bytes, 1, off_t(at)) != 1)
      return false;
    // Inverting always changes the byte, whatever it held: 0x00 becomes 0xFF and 0x2F becomes
    // 0xD0.
    bytes[0] ^= flip;
    if (pwrite(fd, bytes, 1, off_t(at)) != 1)
      return false;
  }
  return true;
}

bool Builder::Run(const std::string& out, std::string& error)
{
  if (!AddFiles(error))
    return false;
  // Zero asks for a size worked out from the files, which is why AddFiles has to run first.
  const uint64_t sectors = m_options.sectors ? m_options.sectors : DefaultSectors();
  if (sectors > MAX_SECTORS || sectors < 3 * 256 + ERROR_LOG_SECTORS)
  {
    error = "a volume of " + std::to_string(sectors) + " sectors: it must have " +
            std::to_string(3 * 256 + ERROR_LOG_SECTORS) + " to " + std::to_string(MAX_SECTORS);
    return false;
  }
  return Allocate(sectors, error) && Write(out, error);
}
} // namespace

// On failure it returns false with the reason in `error`. A failure while writing leaves the
// partly written image in place.
bool BuildVolume(const std::vector<ManifestEntry>& entries, const BuildOptions& options,
                 const std::string& out, std::string& error)
{
  Builder builder(entries, options);
  return builder.Run(out, error);
}
} // namespace cabvol
