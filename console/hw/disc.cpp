// disc.cpp -- disc folders and ISO 9660 images: directory, sector reads, faults, extraction.
#include "console/hw/disc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "console/base/log.h"
#include "console/base/settings.h"

namespace console::hw
{
namespace fs = std::filesystem;

namespace
{
// ---- ISO 9660 records (fields at fixed offsets; multi-byte ones little-endian, then big) ----
constexpr uint32_t PVD_SECTOR = 16;
constexpr size_t PVD_TYPE = 0;            // 1: primary volume descriptor
constexpr size_t PVD_ID = 1;              // "CD001"
constexpr size_t PVD_VERSION = 6;         // 1
constexpr size_t PVD_VOLUME_SECTORS = 80; // both-endian u32
constexpr size_t PVD_BLOCK_SIZE = 128;    // both-endian u16
constexpr size_t PVD_ROOT_RECORD = 156;   // directory record of the root, 34 bytes
constexpr size_t DIR_LENGTH = 0;          // u8: record length
constexpr size_t DIR_EXTENT = 2;          // both-endian u32: first sector
constexpr size_t DIR_SIZE = 10;           // both-endian u32: bytes
constexpr size_t DIR_FLAGS = 25;          // u8: bit 1 directory, bit 7 more extents follow
constexpr size_t DIR_NAME_LENGTH = 32;    // u8
constexpr size_t DIR_NAME = 33;           // name bytes
constexpr size_t DIR_MIN_LENGTH = 34;
constexpr uint8_t DIR_FLAG_DIRECTORY = 0x02;
constexpr uint8_t DIR_FLAG_MULTI_EXTENT = 0x80;
static_assert(PVD_ROOT_RECORD + DIR_MIN_LENGTH <= 190, "root record inside the descriptor");

// Limits that keep a damaged image from costing unbounded time or memory.
constexpr size_t MAX_FILES = 1u << 20;
// The starting folder is depth 0, so folders down to depth 32 are listed and one at depth 33 fails
// the open. Both the folder walk and the image walk use it.
constexpr int MAX_DEPTH = 32;
constexpr uint32_t MAX_DIRECTORY_BYTES = 16u << 20;
constexpr size_t MAX_OPEN_FILES = 32; // host files a folder disc keeps open

uint16_t Le16(const uint8_t* p)
{
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint16_t Be16(const uint8_t* p)
{
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint32_t Le32(const uint8_t* p)
{
  // Each byte is widened before its shift: p[3] << 24 in plain int could run into the sign bit.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t Be32(const uint8_t* p)
{
  return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}

// A both-endian field: the two halves must agree.
bool Both16(const uint8_t* p, uint16_t* out)
{
  *out = Le16(p);
  // The big-endian copy follows the little-endian one, so 2048 is stored as 00 08 08 00. *out is
  // set even when the halves differ, so a caller must test the result first.
  return *out == Be16(p + 2);
}
bool Both32(const uint8_t* p, uint32_t* out)
{
  *out = Le32(p);
  return *out == Be32(p + 4);
}

// ASCII letters alone, whatever the locale; bytes above 0x7F pass through unchanged, so keys come
// out the same on each host.
char Upper(char c)
{
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Returns true at end of file too, with *got below size; false means a read error, with errno set
// and *got untouched. A caller that needs all the bytes must compare *got itself.
bool ReadFull(int fd, void* dst, size_t size, uint64_t offset, size_t* got)
{
  size_t done = 0;
  while (done < size)
  {
    // pread takes its own offset and leaves the descriptor's position alone, so threads can share
    // one descriptor without a lock.
    const ssize_t n = pread(fd, static_cast<uint8_t*>(dst) + done, size - done,
                            static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return false;
    if (n == 0)
      break;
    done += static_cast<size_t>(n);
  }
  *got = done;
  return true;
}

bool WriteFull(int fd, const void* src, size_t size)
{
  size_t done = 0;
  while (done < size)
  {
    const ssize_t n = write(fd, static_cast<const uint8_t*>(src) + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    // A write that takes nothing counts as failure; otherwise the loop could spin for ever.
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// 64-bit FNV-1a. The result names the extraction folder, so a change here makes HostPath extract
// everything afresh.
uint64_t Fnv1a(std::string_view text, uint64_t h = 0xcbf29ce484222325ull)
{
  for (char c : text)
    h = (h ^ static_cast<uint8_t>(c)) * 0x100000001b3ull;
  return h;
}

bool ParseUint(std::string_view text, uint32_t* out)
{
  // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum; the check after the
  // loop refuses 4294967296 and up. Signs and blanks are refused as non-digits.
  if (text.empty() || text.size() > 10)
    return false;
  uint64_t v = 0;
  for (char c : text)
  {
    if (c < '0' || c > '9')
      return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFull)
    return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

std::string_view Trim(std::string_view s)
{
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}
} // namespace

// Makes the key that files are compared by: "\data\readme.;1" becomes "DATA/README". Index keys
// and looked-up names must both pass through here, or lookups miss.
std::string NormaliseDiscName(std::string_view name)
{
  std::string out;
  out.reserve(name.size());
  for (char c : name)
  {
    const char d = c == '\\' ? '/' : Upper(c);
    if (d == '/' && (out.empty() || out.back() == '/'))
      continue; // leading or doubled separators
    out += d;
  }
  // A version suffix is cut when nothing but digits follows the last ';' and no separator comes
  // after it. "A;1" and a bare "A;" both give "A", while "A;B" stays whole.
  const size_t semi = out.rfind(';');
  if (semi != std::string::npos && out.find('/', semi) == std::string::npos &&
      std::all_of(out.begin() + static_cast<long>(semi) + 1, out.end(),
                  [](char c) { return c >= '0' && c <= '9'; }))
    out.resize(semi);
  // Runs after the version is cut, because the dot of "README.;1" becomes the last character only
  // then.
  while (!out.empty() && (out.back() == '.' || out.back() == '/'))
    out.pop_back();
  return out;
}

// Fields above the mutex are filled while Open runs and not changed afterwards, which is why
// readers use them without locking. Code that alters them later would need a lock in Find, Files
// and the read paths.
struct Disc::Impl
{
  std::string source;
  // Also tells the two kinds apart: -1 is a folder disc, anything else an open image.
  int image_fd = -1;
  uint32_t sector_count = 0;
  std::vector<DiscFile> files;         // sector order
  // Runs parallel to files, as do host_paths for a folder and extracted for an image: the same
  // index means the same file in each, so none may be sorted or trimmed alone.
  std::vector<std::string> keys;       // normalised path of each file
  std::vector<uint32_t> by_key;        // indices into files, sorted by key
  std::vector<uint32_t> by_sector;     // indices of files holding data, by first sector
  std::vector<std::string> host_paths; // folder disc: the host file of each entry

  mutable std::mutex mutex; // guards everything below
  struct Fault
  {
    int code;
    // Reads this fault will still fail; the entry is erased when it reaches 0.
    uint32_t count;
    uint32_t lsn;
  };
  std::vector<Fault> faults;
  // How many more IsReady calls answer false. ReadSectors fails while it is above 0 but does not
  // count it down.
  uint32_t not_ready = 0;
  bool no_disc = false;
  int type = DISC_TYPE_DVD;
  // Stored for whoever asks through LatencyUs; ReadSectors does not wait by it.
  uint32_t latency_us = 0;
  // Folder disc: descriptors of the files read last, most recent at the back. A reader holds
  // its file while it reads, so the cache may drop it meanwhile.
  struct HostFile
  {
    int fd = -1;
    // Runs when the last holder lets go, be that the cache or a reader still in ReadFolderSectors,
    // so a descriptor is not closed in the middle of a read.
    ~HostFile()
    {
      if (fd >= 0)
        close(fd);
    }
  };
  std::vector<std::pair<uint32_t, std::shared_ptr<HostFile>>> open_files;
  std::vector<std::string> extracted; // image: extracted host path per file

  ~Impl()
  {
    if (image_fd >= 0)
      close(image_fd);
  }

  bool OpenFolder(const std::string& path, std::string* error);
  bool OpenImage(const std::string& path, std::string* error);
  bool WalkImageDirectory(uint32_t extent, uint32_t size, const std::string& prefix, int depth,
                          std::set<uint32_t>& seen, std::string* error);
  void BuildIndex();
  int TakeFault(uint32_t lsn, uint32_t count);
  std::shared_ptr<HostFile> FolderFile(uint32_t index);
  bool ReadFolderSectors(uint32_t lsn, uint32_t count, uint8_t* dst);
};

// ---- folder discs ----

bool Disc::Impl::OpenFolder(const std::string& path, std::string* error)
{
  struct Entry
  {
    std::string key;
    std::string disc_path;
    std::string host_path;
    uint64_t size;
  };
  std::vector<Entry> entries;
  std::error_code ec;
  // Directory symbolic links are followed; the depth limit ends a loop of them.
  auto walk = [&](auto& self, const fs::path& dir, const std::string& prefix, int depth) -> bool
  {
    if (depth > MAX_DEPTH)
    {
      *error = "folder disc " + path + ": folders nested deeper than " + std::to_string(MAX_DEPTH) +
               " at " + dir.string();
      return false;
    }
    fs::directory_iterator it(dir, ec), end;
    if (ec)
    {
      *error = "folder disc " + path + ": cannot list " + dir.string() + ": " + ec.message();
      return false;
    }
    for (; it != end; it.increment(ec))
    {
      const std::string name = it->path().filename().string();
      const std::string disc_path = prefix + name;
      // status follows symbolic links, so a linked file counts as a regular one. Sockets, devices
      // and dangling links match neither branch and are left out.
      const fs::file_status st = fs::status(it->path(), ec);
      if (fs::is_directory(st))
      {
        if (!self(self, it->path(), disc_path + "/", depth + 1))
          return false;
      }
      else if (fs::is_regular_file(st))
      {
        const uint64_t size = fs::file_size(it->path(), ec);
        if (ec || size > 0xFFFFFFFFull)
        {
          *error = "folder disc " + path + ": " + disc_path + " is larger than 4 GiB";
          return false;
        }
        entries.push_back({NormaliseDiscName(disc_path), disc_path, it->path().string(), size});
      }
    }
    return true;
  };
  if (!walk(walk, fs::path(path), "", 0))
    return false;

  // Equal keys end up side by side, which the duplicate test below relies on. Among them the path
  // decides, and capitals sort first: "A.TXT" is kept over "a.txt".
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b)
            { return a.key != b.key ? a.key < b.key : a.disc_path < b.disc_path; });
  // Sectors below this belong to no file and read as zeros.
  uint64_t next = FOLDER_SYSTEM_SECTORS;
  for (const Entry& e : entries)
  {
    if (!files.empty() && keys.back() == e.key)
    {
      Log("disc: %s: %s differs from %s only in case; the disc keeps the first", path.c_str(),
          e.disc_path.c_str(), files.back().path.c_str());
      continue;
    }
    files.push_back({e.disc_path, static_cast<uint32_t>(next), static_cast<uint32_t>(e.size)});
    keys.push_back(e.key);
    host_paths.push_back(e.host_path);
    // Rounds up to whole sectors: 2049 bytes take two. An empty file takes none and so shares its
    // first sector number with the file after it.
    next += (e.size + SECTOR_SIZE - 1) / SECTOR_SIZE;
    if (next > 0xFFFFFFFFull)
    {
      *error = "folder disc " + path + ": more than 2^32 sectors";
      return false;
    }
  }
  sector_count = static_cast<uint32_t>(next);
  return true;
}

// Returns the open file of an entry, from the cache or newly opened. The result is not null, but
// its fd is -1 when opening failed, with errno telling why.
std::shared_ptr<Disc::Impl::HostFile> Disc::Impl::FolderFile(uint32_t index)
{
  std::lock_guard lock(mutex);
  for (auto it = open_files.begin(); it != open_files.end(); ++it)
    if (it->first == index)
    {
      // Moves the hit to the back and keeps the order of the rest: a hit on B in A, B, C leaves A,
      // C, B. The front is therefore the one used longest ago, and the one dropped when the cache
      // is full.
      std::rotate(it, it + 1, open_files.end());
      return open_files.back().second;
    }
  auto file = std::make_shared<HostFile>();
  file->fd = open(host_paths[index].c_str(), O_RDONLY | O_CLOEXEC);
  // A failed open is not cached, so the next read tries again.
  if (file->fd < 0)
    return file;
  if (open_files.size() >= MAX_OPEN_FILES)
    open_files.erase(open_files.begin());
  open_files.emplace_back(index, file);
  return file;
}

// Builds the sectors from whichever host files overlap them. The caller has checked the range; on
// failure dst may be partly filled, which is why ReadSectors passes a scratch buffer.
bool Disc::Impl::ReadFolderSectors(uint32_t lsn, uint32_t count, uint8_t* dst)
{
  // Everything no file covers must read as zero: the system sectors, the tail of a file's last
  // sector, and the missing end of a host file that has shrunk since the disc was opened.
  std::memset(dst, 0, size_t(count) * SECTOR_SIZE);
  const uint64_t first = lsn, last = uint64_t(lsn) + count; // [first, last)
  // The first file that ends after the first sector.
  auto it = std::upper_bound(by_sector.begin(), by_sector.end(), first,
                             [&](uint64_t s, uint32_t i) { return s < files[i].lsn; });
  // The search finds the first file starting after the wanted sector, and the one before it may
  // reach into the range. With files at sectors 100 and 103, a read of 102 finds 103 and steps
  // back to 100.
  if (it != by_sector.begin())
    --it;
  for (; it != by_sector.end() && files[*it].lsn < last; ++it)
  {
    const DiscFile& f = files[*it];
    // The overlap is worked out in disc bytes. For a 5000-byte file at sector 100 and a read of
    // sector 102, lo is 208896 and hi is 209800: 904 bytes, from offset 4096 in the file.
    const uint64_t begin = uint64_t(f.lsn) * SECTOR_SIZE, end = begin + f.size;
    const uint64_t lo = std::max(begin, first * SECTOR_SIZE);
    const uint64_t hi = std::min(end, last * SECTOR_SIZE);
    if (lo >= hi)
      continue;
    const std::shared_ptr<HostFile> file = FolderFile(*it);
    size_t got = 0;
    if (file->fd < 0 ||
        !ReadFull(file->fd, dst + (lo - first * SECTOR_SIZE), hi - lo, lo - begin, &got))
    {
      Log("disc: cannot read %s: %s", host_paths[*it].c_str(), std::strerror(errno));
      return false;
    }
  }
  return true;
}

// ---- ISO 9660 images ----

bool Disc::Impl::OpenImage(const std::string& path, std::string* error)
{
  image_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (image_fd < 0)
  {
    *error = "disc image " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st
  {
  };
  fstat(image_fd, &st);
  // Rounds down: a partial sector at the end of the image does not count towards the volume.
  const uint64_t image_sectors = static_cast<uint64_t>(st.st_size) / SECTOR_SIZE;

  uint8_t pvd[SECTOR_SIZE];
  size_t got = 0;
  if (!ReadFull(image_fd, pvd, SECTOR_SIZE, uint64_t(PVD_SECTOR) * SECTOR_SIZE, &got) ||
      got != SECTOR_SIZE)
  {
    *error = "disc image " + path + ": too short for a volume descriptor at sector 16";
    return false;
  }
  const std::string bad = "disc image " + path + ": bad primary volume descriptor at sector 16: ";
  if (pvd[PVD_TYPE] != 1 || std::memcmp(pvd + PVD_ID, "CD001", 5) != 0 || pvd[PVD_VERSION] != 1)
  {
    *error = bad + "no \"CD001\" descriptor of type 1";
    return false;
  }
  uint32_t volume_sectors = 0;
  uint16_t block_size = 0;
  if (!Both32(pvd + PVD_VOLUME_SECTORS, &volume_sectors) ||
      !Both16(pvd + PVD_BLOCK_SIZE, &block_size))
  {
    *error = bad + "its two byte orders disagree";
    return false;
  }
  if (block_size != SECTOR_SIZE)
  {
    *error = bad + "block size " + std::to_string(block_size) + ", not 2048";
    return false;
  }
  // The volume must at least hold its own descriptor, and may not claim more than the image has;
  // trailing data after the volume is accepted.
  if (volume_sectors <= PVD_SECTOR || volume_sectors > image_sectors)
  {
    *error = bad + "volume of " + std::to_string(volume_sectors) + " sectors in an image of " +
             std::to_string(image_sectors);
    return false;
  }
  // Must be set before the walk, which checks each extent against it.
  sector_count = volume_sectors;

  const uint8_t* root = pvd + PVD_ROOT_RECORD;
  uint32_t root_extent = 0, root_size = 0;
  if (root[DIR_LENGTH] < DIR_MIN_LENGTH || !Both32(root + DIR_EXTENT, &root_extent) ||
      !Both32(root + DIR_SIZE, &root_size) || !(root[DIR_FLAGS] & DIR_FLAG_DIRECTORY))
  {
    *error = bad + "bad root directory record";
    return false;
  }
  std::set<uint32_t> seen;
  if (!WalkImageDirectory(root_extent, root_size, "", 0, seen, error))
  {
    *error = "disc image " + path + ": " + *error;
    return false;
  }
  // Records come in directory order, but BuildIndex needs sector order. The keys are made after
  // this sort so that they line up with the files.
  std::sort(files.begin(), files.end(),
            [](const DiscFile& a, const DiscFile& b)
            { return a.lsn != b.lsn ? a.lsn < b.lsn : a.path < b.path; });
  for (const DiscFile& f : files)
    keys.push_back(NormaliseDiscName(f.path));
  extracted.resize(files.size());
  return true;
}

// Adds the files of one directory, then descends into its subdirectories. prefix is empty for the
// root and otherwise ends in "/", so a path is simply prefix + name.
bool Disc::Impl::WalkImageDirectory(uint32_t extent, uint32_t size, const std::string& prefix,
                                    int depth, std::set<uint32_t>& seen, std::string* error)
{
  const std::string where = prefix.empty() ? "/" : prefix;
  if (depth > MAX_DEPTH)
  {
    *error = "directories nested deeper than " + std::to_string(MAX_DEPTH) + " at " + where;
    return false;
  }
  // The set is shared by the whole walk, so a directory sector met a second time is refused. This
  // ends a tree that points back into itself before the depth limit would.
  if (!seen.insert(extent).second)
  {
    *error = "directory " + where + " loops back to sector " + std::to_string(extent);
    return false;
  }
  const uint64_t sectors = (uint64_t(size) + SECTOR_SIZE - 1) / SECTOR_SIZE;
  // sectors is 64 bits wide, so the sum cannot wrap round and slip under sector_count. The test
  // also comes before the buffer is allocated from a size the image supplies.
  if (size > MAX_DIRECTORY_BYTES || extent + sectors > sector_count)
  {
    *error = "directory " + where + " lies outside the volume";
    return false;
  }
  std::vector<uint8_t> data(sectors * SECTOR_SIZE);
  size_t got = 0;
  if (!ReadFull(image_fd, data.data(), data.size(), uint64_t(extent) * SECTOR_SIZE, &got) ||
      got != data.size())
  {
    *error = "cannot read directory " + where;
    return false;
  }
  struct Child
  {
    std::string path;
    uint32_t extent, size;
  };
  std::vector<Child> children;
  size_t pos = 0;
  while (pos < size)
  {
    // First byte of the next sector: for pos 2000 it is 2048, for pos 2048 it is 4096.
    const size_t sector_end = (pos / SECTOR_SIZE + 1) * SECTOR_SIZE;
    const uint8_t* rec = data.data() + pos;
    const size_t len = rec[DIR_LENGTH];
    if (len == 0) // records never cross a sector: the rest of this one is padding
    {
      pos = sector_end;
      continue;
    }
    uint32_t rec_extent = 0, rec_size = 0;
    // The order matters: the length and sector tests come first, so the name length and extent
    // fields are read only once they are known to lie inside the buffer.
    if (len < DIR_MIN_LENGTH || pos + len > sector_end ||
        DIR_NAME + size_t(rec[DIR_NAME_LENGTH]) > len || rec[DIR_NAME_LENGTH] == 0 ||
        !Both32(rec + DIR_EXTENT, &rec_extent) || !Both32(rec + DIR_SIZE, &rec_size))
    {
      *error = "bad directory record in " + where + " at byte " + std::to_string(pos);
      return false;
    }
    pos += len;
    const std::string_view raw(reinterpret_cast<const char*>(rec + DIR_NAME), rec[DIR_NAME_LENGTH]);
    if (raw.size() == 1 && (raw[0] == 0 || raw[0] == 1))
      continue; // the folder itself and its parent
    std::string name(raw);
    // Version and trailing dot go, as in "README.;1", but unlike in the key the letter case stays:
    // this is the path shown to users of Files.
    if (const size_t semi = name.rfind(';'); semi != std::string::npos)
      name.resize(semi);
    if (!name.empty() && name.back() == '.')
      name.pop_back();
    // A name becomes one part of a path. A '/' inside it would add a folder level, and a zero byte
    // would cut the path short when passed to the host.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
    {
      *error = "bad file name in " + where;
      return false;
    }
    const uint8_t flags = rec[DIR_FLAGS];
    if (flags & DIR_FLAG_MULTI_EXTENT)
    {
      *error = prefix + name + " has several extents (files over 4 GiB are not supported)";
      return false;
    }
    if (flags & DIR_FLAG_DIRECTORY)
    {
      children.push_back({prefix + name + "/", rec_extent, rec_size});
      continue;
    }
    // An empty file owns no sectors, so its extent is not checked. For others the size is rounded
    // up to sectors: 2049 bytes at the volume's last sector are refused.
    if (rec_size > 0 &&
        uint64_t(rec_extent) + (uint64_t(rec_size) + SECTOR_SIZE - 1) / SECTOR_SIZE > sector_count)
    {
      *error = "file " + prefix + name + " lies outside the volume";
      return false;
    }
    if (files.size() >= MAX_FILES)
    {
      *error = "more than " + std::to_string(MAX_FILES) + " files";
      return false;
    }
    files.push_back({prefix + name, rec_extent, rec_size});
  }
  for (const Child& c : children)
    if (!WalkImageDirectory(c.extent, c.size, c.path, depth + 1, seen, error))
      return false;
  return true;
}

// ---- both kinds ----

void Disc::Impl::BuildIndex()
{
  by_key.resize(files.size());
  for (uint32_t i = 0; i < files.size(); ++i)
    by_key[i] = i;
  // Equal keys keep their order in files, so a lookup, which takes the first match, gets the one
  // at the lowest sector.
  std::stable_sort(by_key.begin(), by_key.end(),
                   [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  // Going through files in order leaves by_sector sorted by first sector, as the search in
  // ReadFolderSectors requires. Empty files are left out because they share a sector number with
  // another file.
  for (uint32_t i = 0; i < files.size(); ++i)
    if (files[i].size > 0)
      by_sector.push_back(i);
}

// The caller holds the mutex. Takes one use from the first fault that matches, in the order they
// were injected, so a read uses up at most one.
int Disc::Impl::TakeFault(uint32_t lsn, uint32_t count)
{
  for (auto it = faults.begin(); it != faults.end(); ++it)
  {
    // A fault at sector 20 hits a read of 8 sectors from 16, as 4 < 8, but not one of 4. Testing
    // for a lower sector first keeps the unsigned subtraction from wrapping.
    if (it->lsn != ANY_SECTOR && (it->lsn < lsn || it->lsn - lsn >= count))
      continue;
    const int code = it->code;
    if (--it->count == 0)
      faults.erase(it);
    return code;
  }
  return DISC_OK;
}

Disc::Disc() : m_impl(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, as the unique_ptr needs in order to delete it.
Disc::~Disc() = default;

// Returns null on any failure, with the reason in *error; error itself may be null. A half-opened
// disc is destroyed on the way out, which closes its image.
std::unique_ptr<Disc> Disc::Open(const std::string& path, std::string* error)
{
  std::string local_error;
  if (!error)
    error = &local_error;
  std::unique_ptr<Disc> disc(new Disc());
  Impl& d = *disc->m_impl;
  d.source = path;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (path.empty() || !fs::exists(st))
  {
    *error = "disc " + (path.empty() ? std::string("\"\"") : path) + ": no such folder or image";
    return nullptr;
  }
  if (!(fs::is_directory(st) ? d.OpenFolder(path, error) : d.OpenImage(path, error)))
    return nullptr;
  d.BuildIndex();

  std::string type = GetSetting("CONSOLE_DISC_TYPE");
  std::transform(type.begin(), type.end(), type.begin(), Upper);
  if (type == "CD")
    d.type = DISC_TYPE_CD;
  else if (type == "DVD")
    d.type = DISC_TYPE_DVD;
  else
  {
    *error = "CONSOLE_DISC_TYPE=" + type + ": not cd or dvd";
    return nullptr;
  }
  // Negative settings become 0 and oversized ones the largest 32-bit value, so the cast cannot
  // wrap.
  d.latency_us = static_cast<uint32_t>(
      std::clamp<int64_t>(GetSettingInt("CONSOLE_DISC_LATENCY_US"), 0, 0xFFFFFFFF));
  if (!disc->ApplyFaults(GetSetting("CONSOLE_FAULTS"), error))
    return nullptr;
  return disc;
}

const std::string& Disc::Source() const
{
  return m_impl->source;
}

bool Disc::IsImage() const
{
  return m_impl->image_fd >= 0;
}

// The reference stays valid as long as the Disc does, since the list does not change after
// opening.
const std::vector<DiscFile>& Disc::Files() const
{
  return m_impl->files;
}

uint32_t Disc::SectorCount() const
{
  return m_impl->sector_count;
}

// Binary search over the sorted key index. Letter case, slash direction and version do not matter:
// "data\a.bin;1" finds "DATA/A.BIN".
std::optional<DiscFile> Disc::Find(std::string_view name) const
{
  const Impl& d = *m_impl;
  const std::string key = NormaliseDiscName(name);
  auto it = std::lower_bound(d.by_key.begin(), d.by_key.end(), key,
                             [&](uint32_t i, const std::string& k) { return d.keys[i] < k; });
  if (it == d.by_key.end() || d.keys[*it] != key)
    return std::nullopt;
  return d.files[*it];
}

// The checks run in a fixed order: no disc, not ready, range, then injected faults. A read refused
// earlier therefore does not use up a fault. The lock is dropped before any file is read, so slow
// reads do not hold up other threads.
int Disc::ReadSectors(uint32_t lsn, uint32_t count, void* dst)
{
  Impl& d = *m_impl;
  {
    std::lock_guard lock(d.mutex);
    if (d.no_disc)
      return DISC_ERROR_NO_DISC;
    if (d.not_ready > 0)
      return DISC_ERROR_NOT_READY;
    if (uint64_t(lsn) + count > d.sector_count)
      return DISC_ERROR_RANGE;
    if (const int fault = d.TakeFault(lsn, count); fault != DISC_OK)
      return fault;
  }
  // Comes after the checks, so a read of no sectors still reports a missing disc or a bad
  // position.
  if (count == 0)
    return DISC_OK;
  // Read into a scratch buffer so that a failed read leaves dst unchanged. Up to 64 KiB it is
  // kept per thread: reads mostly come block by block, and a fresh buffer would be allocated
  // and zeroed each time.
  constexpr size_t KEEP_SCRATCH = 64 * 1024;
  thread_local std::vector<uint8_t> kept;
  std::vector<uint8_t> large;
  const size_t bytes = size_t(count) * SECTOR_SIZE;
  // 64 KiB is 32 sectors; a longer read uses the local buffer, which is freed on return, so one
  // big read does not leave each thread holding that much memory.
  std::vector<uint8_t>& buffer = bytes <= KEEP_SCRATCH ? kept : large;
  buffer.resize(bytes);
  if (d.image_fd >= 0)
  {
    size_t got = 0;
    if (!ReadFull(d.image_fd, buffer.data(), buffer.size(), uint64_t(lsn) * SECTOR_SIZE, &got))
    {
      Log("disc: cannot read %s: %s", d.source.c_str(), std::strerror(errno));
      return DISC_ERROR_READ;
    }
    // The kept buffer still holds bytes of an earlier read; without this they would show up where
    // the image ends early.
    std::memset(buffer.data() + got, 0, buffer.size() - got);
  }
  else if (!d.ReadFolderSectors(lsn, count, buffer.data()))
    return DISC_ERROR_READ;
  std::memcpy(dst, buffer.data(), buffer.size());
  return DISC_OK;
}

// Changes state: each call uses up one injected not-ready answer. After InjectNotReady(2), two
// calls return false and the third true. With no disc set, nothing is counted down.
bool Disc::IsReady()
{
  std::lock_guard lock(m_impl->mutex);
  if (m_impl->no_disc)
    return false;
  if (m_impl->not_ready > 0)
  {
    --m_impl->not_ready;
    return false;
  }
  return true;
}

int Disc::Type() const
{
  std::lock_guard lock(m_impl->mutex);
  return m_impl->no_disc ? DISC_TYPE_NONE : m_impl->type;
}

void Disc::SetType(int type)
{
  std::lock_guard lock(m_impl->mutex);
  m_impl->type = type;
}

uint32_t Disc::LatencyUs() const
{
  std::lock_guard lock(m_impl->mutex);
  return m_impl->latency_us;
}

void Disc::SetLatencyUs(uint32_t us)
{
  std::lock_guard lock(m_impl->mutex);
  m_impl->latency_us = us;
}

// Gives a path that host code can open. A folder disc has one already; a file in an image is
// copied out on first use and the path remembered. Returns "" on failure.
std::string Disc::HostPath(const DiscFile& file, std::string* error)
{
  std::string local_error;
  if (!error)
    error = &local_error;
  Impl& d = *m_impl;
  const std::string key = NormaliseDiscName(file.path);
  auto it = std::lower_bound(d.by_key.begin(), d.by_key.end(), key,
                             [&](uint32_t i, const std::string& k) { return d.keys[i] < k; });
  if (it == d.by_key.end() || d.keys[*it] != key)
  {
    *error = "disc " + d.source + ": no file " + file.path;
    return "";
  }
  const uint32_t index = *it;
  if (d.image_fd < 0)
    return d.host_paths[index];
  {
    // Held just for the look-up, not during the copy. Two threads may thus extract the same file
    // at once; each writes its own part file, and the later rename replaces the earlier.
    std::lock_guard lock(d.mutex);
    if (!d.extracted[index].empty())
      return d.extracted[index];
  }

  // One cache folder per image version, so later programs of the same run find their files.
  const DiscFile& f = d.files[index];
  struct stat st
  {
  };
  fstat(d.image_fd, &st);
  std::error_code ec;
  const std::string image = fs::weakly_canonical(d.source, ec).string();
  // Path, size and modification time go into the tag, so an image that is rebuilt or moved gets a
  // new folder instead of the old one's files.
  const uint64_t tag =
      Fnv1a(image + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) +
            "." + std::to_string(st.st_mtim.tv_nsec));
  const std::string tmp = GetEnvironment("TMPDIR");
  // Sixteen hex digits and the terminating zero.
  char tag_text[17];
  std::snprintf(tag_text, sizeof tag_text, "%016llx", static_cast<unsigned long long>(tag));
  const fs::path dir = fs::path(tmp.empty() ? "/tmp" : tmp) /
                       ("console-disc-" + std::to_string(getuid())) / tag_text;
  // The folder is flat, so "A/B" becomes "A_B". The sector number in front keeps it apart from a
  // real "A_B" stored at another sector.
  std::string base = f.path;
  std::replace(base.begin(), base.end(), '/', '_');
  const fs::path out = dir / (std::to_string(f.lsn) + "-" + base);

  // A copy of the right size is used again. When there is none, file_size sets ec and the file is
  // extracted.
  if (fs::file_size(out, ec) != f.size || ec)
  {
    fs::create_directories(dir, ec);
    static std::atomic<uint32_t> s_serial{0};
    // The process id and the counter make the name differ between processes and between threads of
    // one process.
    const fs::path part =
        out.string() + ".part" + std::to_string(getpid()) + "-" + std::to_string(s_serial++);
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    if (fd < 0)
    {
      *error = "cannot extract " + f.path + " to " + part.string() + ": " + std::strerror(errno);
      return "";
    }
    bool ok = true;
    std::vector<uint8_t> chunk(1u << 20);
    for (uint64_t done = 0; ok && done < f.size;)
    {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), f.size - done));
      size_t got = 0;
      // A short read counts as failure here, and nothing is written then: the copy must be
      // complete, not padded with zeros as in ReadSectors.
      ok = ReadFull(d.image_fd, chunk.data(), n, uint64_t(f.lsn) * SECTOR_SIZE + done, &got) &&
           got == n && WriteFull(fd, chunk.data(), n);
      done += n;
    }
    // close stands first so that it runs even after a failed copy; its own result counts too,
    // since a delayed write error can surface there.
    ok = close(fd) == 0 && ok;
    // The part file lies in the same folder, so the rename is atomic: other programs see either no
    // file or a whole one under the final name.
    if (!ok || rename(part.c_str(), out.c_str()) != 0)
    {
      unlink(part.c_str());
      *error = "cannot extract " + f.path + " to " + out.string();
      return "";
    }
  }
  std::lock_guard lock(d.mutex);
  d.extracted[index] = out.string();
  return d.extracted[index];
}

void Disc::InjectReadError(int code, uint32_t count, uint32_t lsn)
{
  // A fault stored with count 0 would wrap round in TakeFault's decrement and fail about four
  // thousand million reads.
  if (count == 0)
    return;
  std::lock_guard lock(m_impl->mutex);
  m_impl->faults.push_back({code, count, lsn});
}

void Disc::InjectNotReady(uint32_t queries)
{
  std::lock_guard lock(m_impl->mutex);
  m_impl->not_ready = queries;
}

void Disc::SetNoDisc(bool no_disc)
{
  std::lock_guard lock(m_impl->mutex);
  m_impl->no_disc = no_disc;
}

// Drops the injected conditions; type and latency are settings and stay.
void Disc::ClearFaults()
{
  std::lock_guard lock(m_impl->mutex);
  m_impl->faults.clear();
  m_impl->not_ready = 0;
  m_impl->no_disc = false;
}

// Reads a comma-separated list such as "disc-read-error=300, disc-not-ready=2": one failed read
// touching sector 300, and two not-ready answers. Entries ahead of a bad one have already taken
// effect when it returns false. Each injection locks the mutex, so the caller must not hold it.
bool Disc::ApplyFaults(std::string_view faults, std::string* error)
{
  while (!faults.empty())
  {
    const size_t comma = faults.find(',');
    const std::string_view entry = Trim(faults.substr(0, comma));
    faults = comma == std::string_view::npos ? std::string_view() : faults.substr(comma + 1);
    // The list may hold entries for others; whatever lacks this prefix is skipped without an
    // error, as are empty entries.
    if (entry.substr(0, 5) != "disc-")
      continue;
    const size_t eq = entry.find('=');
    const std::string_view key = entry.substr(0, eq);
    uint32_t value = 0;
    const bool has_value =
        eq != std::string_view::npos && ParseUint(Trim(entry.substr(eq + 1)), &value);
    // Takes no value: "disc-none=1" falls through to the error.
    if (key == "disc-none" && eq == std::string_view::npos)
      SetNoDisc(true);
    else if (key == "disc-read-error" && has_value)
      InjectReadError(DISC_ERROR_READ, 1, value);
    else if (key == "disc-read-errors" && has_value)
      InjectReadError(DISC_ERROR_READ, value);
    else if (key == "disc-tray-errors" && has_value)
      InjectReadError(DISC_ERROR_TRAY, value);
    else if (key == "disc-not-ready" && has_value)
      InjectNotReady(value);
    else
    {
      if (error)
        *error = "CONSOLE_FAULTS: bad disc fault \"" + std::string(entry) +
                 "\" (disc-read-error=LSN, disc-read-errors=N, disc-tray-errors=N, "
                 "disc-not-ready=N, disc-none)";
      return false;
    }
  }
  return true;
}

// ---- the drive ----

namespace
{
std::mutex s_drive_mutex;
std::shared_ptr<Disc> s_drive_disc;
// Says that the drive's content is settled, which may also mean empty; a null disc alone cannot
// tell "not tried yet" from "no disc".
bool s_drive_loaded = false;
} // namespace

// Opens the disc named by CONSOLE_DISC on first use. The lock is held during the open, so threads
// that ask at the same time wait and get the same disc.
std::shared_ptr<Disc> CurrentDisc()
{
  std::lock_guard lock(s_drive_mutex);
  if (!s_drive_loaded)
  {
    // Set before the attempt, so a path that fails is logged once and not retried on each call;
    // ReloadCurrentDisc allows another try.
    s_drive_loaded = true;
    const std::string path = GetSetting("CONSOLE_DISC");
    if (!path.empty())
    {
      std::string error;
      s_drive_disc = Disc::Open(path, &error);
      if (!s_drive_disc)
        Log("disc: %s", error.c_str());
    }
  }
  return s_drive_disc;
}

// Overrides the setting: a null disc leaves the drive empty, and CONSOLE_DISC is not consulted
// until a reload. Whoever still holds the previous disc can go on reading it.
void SetCurrentDisc(std::shared_ptr<Disc> disc)
{
  std::lock_guard lock(s_drive_mutex);
  s_drive_loaded = true;
  s_drive_disc = std::move(disc);
}
// Opens nothing itself; the next CurrentDisc call reads the setting again.
void ReloadCurrentDisc()
{
  std::lock_guard lock(s_drive_mutex);
  s_drive_loaded = false;
  s_drive_disc.reset();
}
} // namespace console::hw
