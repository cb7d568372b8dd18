// cabvol_read.cpp -- the volume's reader: the mount's steps, then every copy's checks.
#include "tools/cabvol/cabvol_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace cabvol
{
bool MemoryDisk::Read(uint64_t lba, uint8_t* sector)
{
  if (lba >= m_sectors)
    return false;
  std::memcpy(sector, m_bytes + lba * SECTOR, SECTOR);
  return true;
}

FileDisk::~FileDisk()
{
  if (m_fd >= 0)
    close(m_fd);
}

bool FileDisk::Open(const std::string& path, std::string& error)
{
  m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st
  {
  };
  // The size is looked at only for a regular file, since st_size says nothing dependable about a
  // device or a pipe. On failure the descriptor stays in m_fd for the destructor to close.
  if (m_fd < 0 || fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
    error = "cannot read the volume " + path;
  else if (st.st_size == 0 || st.st_size % SECTOR != 0)
    error = "the volume " + path + " is " + std::to_string(st.st_size) +
            " bytes, not a whole number of 512-byte sectors";
  else
  {
    m_sectors = uint64_t(st.st_size) / SECTOR;
    return true;
  }
  return false;
}

bool FileDisk::Read(uint64_t lba, uint8_t* sector)
{
  // The range test comes first, so the offset is computed only for a sector inside the file. A
  // short read counts as a failure, and pread leaves no file position to keep track of.
  return lba < m_sectors && pread(m_fd, sector, SECTOR, off_t(lba * SECTOR)) == ssize_t(SECTOR);
}

namespace
{
std::string Hex(uint64_t v)
{
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
  return text;
}

// One pass over a volume, driven by Run. Findings go to the report in two grades: a refusal means
// the mount's own steps cannot go on, a problem is a fault that the walk gets past. The later
// checks work from the file table that Run fills, so their order matters.
class Reader
{
public:
  Reader(Disk& disk, uint64_t budget, VolumeReport& r) : m_disk(disk), m_budget(budget), m_r(r) {}
  void Run();

private:
  bool Sector(uint64_t lba, uint8_t* out);
  bool FindHome(std::array<uint32_t, COPIES>& index);
  bool ValidLbas(const std::array<uint32_t, COPIES>& lbas) const;
  void ReadHeader(FileInfo& f, uint32_t magic);
  bool ReadCopy(const FileInfo& f, int c, std::vector<uint8_t>& out);
  bool ReadWhole(const FileInfo& f, std::vector<uint8_t>& out, const char* what);
  void ParseDirectory(const FileInfo& dir, const std::vector<uint8_t>& bytes);
  void ParseFreeMap(const std::vector<uint8_t>& bytes);
  void WalkTree();
  void CheckCopies();
  void CheckChecksums();
  void CheckPlaces();
  std::string Name(const FileInfo& f) const;

  Disk& m_disk;
  // Bytes that may still be read. The steps share this one allowance, so whatever the mount's
  // steps use is gone for the copy checks.
  uint64_t m_budget;
  VolumeReport& m_r;
  std::vector<uint8_t> m_index;
  // The second value of a record is generation << 24 | fid, the same layout as a checksum list
  // word.
  std::map<uint32_t, std::vector<std::pair<std::string, uint32_t>>> m_dirs; // fid -> records
  std::map<uint32_t, std::vector<uint8_t>> m_contents; // the first good copy, when kept
};

std::string Reader::Name(const FileInfo& f) const
{
  if (!f.path.empty())
    return f.path;
  return f.fid == FID_INDEX      ? "(index)"
         : f.fid == FID_FREE_MAP ? "(free map)"
                                 : "file " + std::to_string(f.fid);
}

// The Reader's reads go through here. A sector past the drive fails without cost. Otherwise 512
// bytes are charged before the read, so a failing read uses up budget too. Once less than a
// sector's worth is left, budget_spent is set, which lets callers tell a stop from a bad sector.
bool Reader::Sector(uint64_t lba, uint8_t* out)
{
  if (lba >= m_r.sectors)
    return false;
  if (m_budget < SECTOR)
  {
    m_r.budget_spent = true;
    return false;
  }
  m_budget -= SECTOR;
  return m_disk.Read(lba, out);
}

bool Reader::FindHome(std::array<uint32_t, COPIES>& index)
{
  uint8_t s[SECTOR];
  // A valid block has the magic and 128 words that add up to 0 modulo 2^32. The lambda leaves the
  // sector in s, and the next call overwrites it, so the index LBAs must be copied out right after
  // a success.
  auto good = [&](uint64_t lba)
  { return Sector(lba, s) && Get32(s) == HOME_MAGIC && WordSum(s, SECTOR) == 0; };
  // The loop goes on after the first good copy so that the state of the other two is reported as
  // well; only the first good one supplies the index LBAs.
  for (int k = 0; k < COPIES; k++)
  {
    const uint64_t lba = HomeBlockLba(m_r.sectors, k);
    m_r.home_lba[size_t(k)] = lba;
    m_r.home_good[size_t(k)] = good(lba);
    if (!m_r.home_good[size_t(k)])
      m_r.problems.push_back("home block " + std::to_string(k) + " at " + std::to_string(lba) +
                             " is not valid");
    else if (m_r.home_used < 0)
    {
      m_r.home_used = int64_t(lba);
      for (int c = 0; c < COPIES; c++)
        index[size_t(c)] = Get32(s + HOME_INDEX_LBAS + 4 * c);
    }
  }
  // None where it should be: the mount's scan of every 256th sector.
  for (uint64_t lba = 1; m_r.home_used < 0 && lba < m_r.sectors && !m_r.budget_spent; lba += 256)
    if (good(lba))
    {
      m_r.home_used = int64_t(lba);
      for (int c = 0; c < COPIES; c++)
        index[size_t(c)] = Get32(s + HOME_INDEX_LBAS + 4 * c);
    }
  if (m_r.home_used < 0)
  {
    m_r.refusals.push_back("no valid home block");
    return false;
  }
  return true;
}

// All three LBAs must be usable. One bad word rejects the whole entry: {0, 500, 900} counts as
// unused even though two of its headers might be readable.
bool Reader::ValidLbas(const std::array<uint32_t, COPIES>& lbas) const
{
  for (const uint32_t lba : lbas)
    if (lba == 0 || lba >= m_r.sectors || (lba & UNUSED_LBA))
      return false;
  return true;
}

// Fills f from the first header copy that reads with the right magic. Later copies are only tested
// for their magic, not compared with the first. f.header stays negative when none is good, and
// callers must check that before they use the size, type or sets.
void Reader::ReadHeader(FileInfo& f, uint32_t magic)
{
  uint8_t s[SECTOR];
  for (int c = 0; c < COPIES; c++)
  {
    f.header_good[size_t(c)] = Sector(f.header_lba[size_t(c)], s) && Get32(s) == magic;
    if (!f.header_good[size_t(c)] || f.header >= 0)
      continue;
    f.header = c;
    f.size = Get32(s + HDR_SIZE);
    f.allocated = Get32(s + HDR_ALLOCATED);
    f.generation = s[HDR_GENERATION];
    f.type = s[HDR_TYPE];
    f.time = Get32(s + HDR_TIME);
    for (int set = 0; set < COPIES; set++)
    {
      std::vector<Extent>& extents = f.sets[size_t(set)];
      bool bad = false;
      for (int e = 0; e < EXTENTS; e++)
      {
        // The three sets follow one another, 160 bytes each: set 1, pointer 2 is at 0x18 + 160 +
        // 16 = byte 200. The last pointer ends at byte 504, inside the sector.
        const uint8_t* p = s + HDR_SETS + SET_BYTES * uint32_t(set) + 8 * uint32_t(e);
        const Extent x{Get32(p), Get32(p + 4)};
        // A zero LBA ends the set; pointers after it are not looked at.
        if (x.lba == 0)
          break;
        // The sum is made in 64 bits because lba 0xFFFFFFFF with count 1 would wrap to 0 in 32
        // bits and pass. On a drive of 1024 sectors, lba 1000 with count 24 is accepted and count
        // 25 is not.
        if (x.count == 0 || uint64_t(x.lba) + x.count > m_r.sectors)
          bad = true;
        extents.push_back(x);
      }
      // One bad extent discards the whole set, since the file's bytes after it could not be
      // placed. The empty set makes ReadCopy fail, and set_beyond keeps the reason for CheckCopies
      // to report once paths are known.
      if (bad)
      {
        f.set_beyond[size_t(set)] = true;
        extents.clear();
      }
    }
  }
}

// Reads one copy by joining its extents in order. False for an empty set, a size larger than the
// extents hold, or a failed sector; out may then hold part of a copy and must not be used.
bool Reader::ReadCopy(const FileInfo& f, int c, std::vector<uint8_t>& out)
{
  const std::vector<Extent>& set = f.sets[size_t(c)];
  uint64_t room = 0;
  for (const Extent& e : set)
    room += uint64_t(e.count) * SECTOR;
  // Tested before the resize, so a size from the header cannot ask for more memory than the
  // extents cover.
  if (set.empty() || f.size > room)
    return false;
  out.resize(f.size);
  size_t at = 0;
  uint8_t s[SECTOR];
  for (const Extent& e : set)
    for (uint32_t i = 0; i < e.count && at < out.size(); i++)
    {
      if (!Sector(uint64_t(e.lba) + i, s))
        return false;
      // The last sector is cut to the file's size: 1300 bytes in extents of 2 and 4 sectors take
      // 512 + 512 + 276 bytes, and the remaining three sectors are not read.
      const size_t n = std::min<size_t>(SECTOR, out.size() - at);
      std::memcpy(out.data() + at, s, n);
      at += n;
    }
  return true;
}

// The mount's whole read: sets 0, 1, 2 until one reads (for the index, until its first words
// are its own header LBAs).
bool Reader::ReadWhole(const FileInfo& f, std::vector<uint8_t>& out, const char* what)
{
  for (int c = 0; c < COPIES; c++)
  {
    if (!ReadCopy(f, c, out))
      continue;
    // Entry 0 of the index describes the index itself, so its first 12 bytes must repeat the LBAs
    // from the home block. This catches a copy that reads without error but holds other data. The
    // size test must come first, as the words are read straight from the buffer.
    if (f.fid == FID_INDEX &&
        (out.size() < INDEX_ENTRY || Get32(&out[0]) != f.header_lba[0] ||
         Get32(&out[4]) != f.header_lba[1] || Get32(&out[8]) != f.header_lba[2]))
    {
      m_r.problems.push_back("(index): copy " + std::to_string(c) +
                             " does not begin with its header LBAs");
      continue;
    }
    // Falling back to a later copy is only a problem; it becomes a refusal when none of the three
    // is usable.
    if (c > 0)
      m_r.problems.push_back(Name(f) + ": the mount reads copy " + std::to_string(c));
    return true;
  }
  m_r.refusals.push_back(Name(f) + ": no copy of the " + what + " reads");
  return false;
}

// Splits a folder's bytes into records, which are packed without padding: a 5-letter name takes 5
// + 5 = 10 bytes. Nothing is checked against the index here, because files with higher numbers
// have not been read yet; WalkTree does that.
void Reader::ParseDirectory(const FileInfo& dir, const std::vector<uint8_t>& bytes)
{
  auto& records = m_dirs[dir.fid];
  size_t pos = 0;
  while (pos + DIR_HEADER <= bytes.size())
  {
    const uint32_t fid = Get24(&bytes[pos]);
    // File number 0 is the index and cannot be named in a folder, so it marks the end of the
    // records.
    if (fid == 0)
      break;
    const uint32_t len = bytes[pos + 4] ? bytes[pos + 4] : MAX_NAME;
    // Without this test a name length near the end of the folder would read past the buffer.
    // Records gathered before it are kept.
    if (pos + DIR_HEADER + len > bytes.size())
    {
      m_r.problems.push_back(Name(dir) + ": the record at byte " + std::to_string(pos) +
                             " runs past the folder's end");
      break;
    }
    records.emplace_back(std::string(reinterpret_cast<const char*>(&bytes[pos + DIR_HEADER]), len),
                         fid | uint32_t(bytes[pos + 3]) << 24);
    pos += DIR_HEADER + len;
  }
}

void Reader::ParseFreeMap(const std::vector<uint8_t>& bytes)
{
  uint64_t end = 0;
  for (size_t pos = 0; pos + FREE_ENTRY <= bytes.size(); pos += FREE_ENTRY)
  {
    const Extent e{Get32(&bytes[pos]), Get32(&bytes[pos + 4])};
    // The list ends at a zero LBA or at an extent that starts before the previous one's end. After
    // {100, 50}, an extent at 150 is taken and one at 149 ends the list.
    if (e.lba == 0 || e.lba < end)
      break;
    if (uint64_t(e.lba) + e.count > m_r.sectors)
      m_r.problems.push_back("(free map): the extent at " + std::to_string(e.lba) +
                             " runs past the drive");
    m_r.free_map.push_back(e);
    m_r.free_sectors += e.count;
    end = uint64_t(e.lba) + e.count;
  }
}

// From the root down: each name given its path, each folder walked once, at most 31 deep.
void Reader::WalkTree()
{
  struct Level
  {
    uint32_t fid;
    std::string path;
    int depth;
  };
  std::vector<Level> todo = {{FID_ROOT, "", 0}};
  // A folder enters this set when it is queued, so a folder that names one of its own parents
  // cannot make the walk go round forever.
  std::set<uint32_t> walked = {FID_ROOT};
  m_r.files[FID_ROOT].path = "/";
  while (!todo.empty())
  {
    // Copied, not referenced: the pop_back here and the push_back below would leave a reference
    // into the vector dangling.
    const Level at = todo.back();
    todo.pop_back();
    const FileInfo& dir = m_r.files[at.fid];
    for (const auto& [name, word] : m_dirs[at.fid])
    {
      if (name == "." || name == "..")
        continue;
      const uint32_t fid = word & MAX_FID;
      const std::string path = at.path + "/" + name;
      // The order of the tests matters: the range check guards the two lookups after it. A failed
      // record is skipped, so its file gets no path from it.
      if (fid >= m_r.files.size() || !m_r.files[fid].used || m_r.files[fid].header < 0)
      {
        m_r.problems.push_back(Name(dir) + ": " + path + " names file " + std::to_string(fid) +
                               ", which the index does not hold");
        continue;
      }
      FileInfo& f = m_r.files[fid];
      // A generation mismatch means that the record was made for another use of this file number,
      // so neither the path nor the folder's contents are followed from it.
      if (f.generation != word >> 24)
      {
        m_r.problems.push_back(path + ": generation " + std::to_string(word >> 24) +
                               " in its folder, " + std::to_string(f.generation) +
                               " in its header");
        continue;
      }
      // A file named more than once keeps the first path the walk meets. The root already has "/",
      // so a record naming it does not rename it.
      if (f.path.empty())
        f.path = path;
      if (f.type == TYPE_DIRECTORY && walked.insert(fid).second)
      {
        // The root is at depth 0, so a folder at depth 31 is still walked and one at depth 32 is
        // reported and left out.
        if (at.depth + 1 > MAX_DEPTH)
          m_r.problems.push_back(path + ": more than 31 folders deep");
        else
          todo.push_back({fid, path, at.depth + 1});
      }
    }
  }
}

// Every copy of every file read whole: the copies must be the same bytes.
void Reader::CheckCopies()
{
  // What the headers showed, now that the files have their names.
  for (const FileInfo& f : m_r.files)
    for (int c = 0; f.used && c < COPIES; c++)
    {
      if (!f.header_good[size_t(c)])
        m_r.problems.push_back(Name(f) + ": header copy " + std::to_string(c) + " at " +
                               std::to_string(f.header_lba[size_t(c)]) + " is not valid");
      if (f.set_beyond[size_t(c)])
        m_r.problems.push_back(Name(f) + ": copy " + std::to_string(c) +
                               " has an extent beyond the drive");
    }
  std::vector<uint8_t> bytes;
  for (FileInfo& f : m_r.files)
  {
    if (!f.used || f.header < 0)
      continue;
    int first = -1;
    for (int c = 0; c < COPIES; c++)
    {
      // ReadCopy returns false for an empty set, so an empty file without extents is settled here
      // before it could be reported as unreadable.
      if (f.sets[size_t(c)].empty() && f.size == 0)
      {
        f.copy_read[size_t(c)] = true; // an empty file has nothing to read
        continue;
      }
      if (!ReadCopy(f, c, bytes))
      {
        // A spent budget is no fault of this copy, so the pass ends without blaming it. Files not
        // reached keep copy_read unset, and CheckChecksums does not compare their sums.
        if (m_r.budget_spent)
          return;
        m_r.problems.push_back(Name(f) + ": copy " + std::to_string(c) + " cannot be read");
        continue;
      }
      f.copy_read[size_t(c)] = true;
      f.sums[size_t(c)] = WordSum(bytes.data(), bytes.size());
      // The first copy that reads becomes the reference for the later ones, so a difference shows
      // that two copies disagree, not which of them is right.
      if (first < 0)
      {
        first = c;
        m_contents[f.fid] = bytes;
      }
      else if (bytes != m_contents[f.fid])
        m_r.problems.push_back(Name(f) + ": copy " + std::to_string(c) + " differs from copy " +
                               std::to_string(first));
    }
    // Only the checksum list needs its bytes kept.
    if (f.path != std::string("/") + CHECKSUMS_PATH)
      m_contents.erase(f.fid);
  }
}

// Compares the sums that CheckCopies stored with the list, without reading the disk again. It
// needs that pass to have run first, both for the sums and for the kept bytes of the list.
void Reader::CheckChecksums()
{
  const auto list =
      std::find_if(m_r.files.begin(), m_r.files.end(),
                   [](const FileInfo& f) { return f.path == std::string("/") + CHECKSUMS_PATH; });
  if (list == m_r.files.end() || !m_contents.count(list->fid))
  {
    m_r.problems.push_back(std::string("no readable /") + CHECKSUMS_PATH);
    return;
  }
  const std::vector<uint8_t>& bytes = m_contents[list->fid];
  m_r.checksums_listed = int(bytes.size() / CHECKSUM_ENTRY);
  for (size_t pos = 0; pos + CHECKSUM_ENTRY <= bytes.size(); pos += CHECKSUM_ENTRY)
  {
    const uint32_t word = Get32(&bytes[pos]), sum = Get32(&bytes[pos + 4]);
    const uint32_t fid = word & MAX_FID;
    // The entry must match the file's generation as well as its number, so a sum recorded for an
    // earlier use of the number is not applied to the present file.
    if (fid >= m_r.files.size() || !m_r.files[fid].used || m_r.files[fid].header < 0 ||
        m_r.files[fid].generation != word >> 24)
    {
      m_r.problems.push_back("checksum list: " + Hex(word) + " names no file");
      continue;
    }
    const FileInfo& f = m_r.files[fid];
    bool all = true;
    // Copies that could not be read are passed over, as they have no sum to compare.
    for (int c = 0; c < COPIES; c++)
      if (f.copy_read[size_t(c)] && f.sums[size_t(c)] != sum)
      {
        all = false;
        m_r.problems.push_back(Name(f) + ": copy " + std::to_string(c) + "'s checksum is " +
                               Hex(f.sums[size_t(c)]) + ", the list says " + Hex(sum));
      }
    m_r.checksums_matched += all;
  }
}

// Headers, data and free extents on the drive: none in the error log, none over another.
void Reader::CheckPlaces()
{
  struct Place
  {
    uint64_t first, end;
    std::string what;
  };
  std::vector<Place> places;
  for (int k = 0; k < COPIES; k++)
    if (m_r.home_good[size_t(k)])
      places.push_back({m_r.home_lba[size_t(k)], m_r.home_lba[size_t(k)] + 1,
                        "home block " + std::to_string(k)});
  for (const FileInfo& f : m_r.files)
  {
    if (!f.used || f.header < 0)
      continue;
    for (int c = 0; c < COPIES; c++)
    {
      if (f.header_good[size_t(c)])
        places.push_back({f.header_lba[size_t(c)], f.header_lba[size_t(c)] + 1uLL,
                          Name(f) + " header " + std::to_string(c)});
      for (const Extent& e : f.sets[size_t(c)])
        places.push_back(
            {e.lba, uint64_t(e.lba) + e.count, Name(f) + " copy " + std::to_string(c)});
    }
  }
  for (const Extent& e : m_r.free_map)
    places.push_back({e.lba, uint64_t(e.lba) + e.count, "free space"});
  // Places are half-open, first to end, so one ending exactly at this sector is still outside the
  // log. With 10000 sectors the log starts at 9874.
  const uint64_t log = ErrorLogStart(m_r.sectors);
  std::sort(places.begin(), places.end(),
            [](const Place& a, const Place& b) { return a.first < b.first; });
  // After the sort a single sweep is enough, provided that end and last follow the place reaching
  // furthest, not the one just before. With 100-200, 110-120 and 150-160, the third is compared
  // with the first and its overlap is found. The pointer stays valid because places no longer
  // changes.
  uint64_t end = 0;
  const Place* last = nullptr;
  int overlaps = 0;
  for (const Place& p : places)
  {
    if (p.end > log)
      m_r.problems.push_back(p.what + " lies in the error log's sectors (from " +
                             std::to_string(log) + ")");
    // Reported a few times at most: a hostile volume may overlap everywhere.
    if (last && p.first < end && ++overlaps <= 8)
      m_r.problems.push_back(p.what + " at " + std::to_string(p.first) + " overlaps " + last->what);
    if (p.end > end)
    {
      end = p.end;
      last = &p;
    }
  }
}

// Follows the mount's order: home block, index, each file's header, with the free map and folders
// read on the way. A refusal in these steps returns at once, and the tree and copy checks are then
// not run.
void Reader::Run()
{
  m_r.sectors = m_disk.Sectors();
  if (!FindHome(m_r.index_lba))
    return;
  // File 0, the index, from the home block; the others from it.
  FileInfo index;
  index.fid = FID_INDEX;
  index.used = true;
  index.header_lba = m_r.index_lba;
  if (!ValidLbas(index.header_lba))
  {
    m_r.refusals.push_back("the home block's index LBAs are not on the drive");
    return;
  }
  ReadHeader(index, INDEX_MAGIC);
  if (index.header < 0)
  {
    m_r.refusals.push_back("(index): no header copy reads");
    return;
  }
  if (!ReadWhole(index, m_index, "index"))
    return;
  const size_t count = std::min<size_t>(m_index.size() / INDEX_ENTRY, MAX_FID + 1);
  // At least three entries, so the free map and root can be looked up even when the index is too
  // short to hold them. The table is not resized after this, which keeps the references into it
  // valid.
  m_r.files.resize(std::max<size_t>(count, FID_ROOT + 1));
  m_r.files[FID_INDEX] = index;
  for (uint32_t fid = 1; fid < m_r.files.size(); fid++)
  {
    FileInfo& f = m_r.files[fid];
    f.fid = fid;
    if (fid < count)
      for (int c = 0; c < COPIES; c++)
        f.header_lba[size_t(c)] = Get32(&m_index[fid * INDEX_ENTRY + 4 * uint32_t(c)]);
    f.used = ValidLbas(f.header_lba);
    if (!f.used)
    {
      // Other entries may be unused, but the volume cannot be used without its free map and root.
      if (fid <= FID_ROOT)
      {
        m_r.refusals.push_back(Name(f) + ": its index entry is unused");
        return;
      }
      continue;
    }
    ReadHeader(f, FILE_MAGIC);
    // Tested before the header, so that a read stopped by the budget is not reported as a file
    // with no valid header.
    if (m_r.budget_spent)
      break;
    if (f.header < 0)
    {
      m_r.refusals.push_back(Name(f) + ": no header copy reads");
      return;
    }
    std::vector<uint8_t> bytes;
    if (fid == FID_FREE_MAP || f.type == TYPE_DIRECTORY)
    {
      if (!ReadWhole(f, bytes, fid == FID_FREE_MAP ? "free map" : "folder"))
        return;
      if (fid == FID_FREE_MAP)
        ParseFreeMap(bytes);
      else
        ParseDirectory(f, bytes);
    }
  }
  if (m_r.files[FID_ROOT].type != TYPE_DIRECTORY)
    m_r.problems.push_back("file 2, the root, is not a folder");
  // The order is required: WalkTree gives the paths that CheckCopies uses to keep the checksum
  // list, and CheckChecksums needs that list and the sums.
  WalkTree();
  CheckCopies();
  CheckChecksums();
  CheckPlaces();
}
} // namespace

VolumeReport ReadVolume(Disk& disk, uint64_t budget)
{
  VolumeReport report;
  // Zero picks a default of eight times the drive's bytes, but at least 64 MiB: a 4 MiB volume
  // gets 64 MiB, a 1 GiB one 8 GiB. A limit is needed because many files can point at the same
  // sectors, so the drive's size alone does not bound the reading.
  if (budget == 0)
    budget = std::max<uint64_t>(disk.Sectors() * SECTOR * 8, 64u << 20);
  Reader reader(disk, budget, report);
  reader.Run();
  if (report.budget_spent)
    report.refusals.push_back("the checks stopped: more reads than the drive would take");
  return report;
}
} // namespace cabvol
