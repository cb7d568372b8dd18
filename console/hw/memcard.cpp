// memcard.cpp -- the simulated memory cards: slot folders, cluster accounting, the one pending
// operation, faults.
#include "console/hw/memcard.h"

#include "console/base/log.h"
#include "console/base/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <ctime>
#include <random>
#include <sstream>

static_assert(std::endian::native == std::endian::little, "card records are little-endian");

namespace console::hw
{
namespace fs = std::filesystem;

namespace
{
// The metadata file's name is longer than any card name, so no program can clash with it.
constexpr const char* METADATA_NAME = "console-memory-card-metadata.txt";
static_assert(std::char_traits<char>::length(METADATA_NAME) > CARD_NAME_MAX);
constexpr const char* METADATA_MAGIC = "console memory card 1";

int64_t Clusters(int64_t bytes)
{
  return (bytes + CARD_CLUSTER_SIZE - 1) / CARD_CLUSTER_SIZE;
}

// Clusters of a directory holding n entries besides "." and "..".
int64_t DirClusters(int64_t n)
{
  return (n + 2 + CARD_ENTRIES_PER_CLUSTER - 1) / CARD_ENTRIES_PER_CLUSTER;
}

bool WildMatch(const char* pattern, const char* text)
{
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*text)
  {
    if (*pattern == '?' || *pattern == *text)
    {
      pattern++;
      text++;
    }
    else if (*pattern == '*')
    {
      star = pattern++;
      resume = text;
    }
    else if (star)
    {
      pattern = star + 1;
      text = ++resume;
    }
    else
      return false;
  }
  while (*pattern == '*')
    pattern++;
  return *pattern == 0;
}

bool HasWildcard(const std::string& s)
{
  return s.find_first_of("*?") != std::string::npos;
}

std::string JoinPath(const std::vector<std::string>& parts)
{
  if (parts.empty())
    return "/";
  std::string out;
  for (const std::string& p : parts)
    out += "/" + p;
  return out;
}

std::vector<std::string> SplitCardPath(const std::string& card_path)
{
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(card_path);
  while (std::getline(in, part, '/'))
    if (!part.empty())
      parts.push_back(part);
  return parts;
}

std::string ParentPath(const std::string& card_path)
{
  std::vector<std::string> parts = SplitCardPath(card_path);
  if (!parts.empty())
    parts.pop_back();
  return JoinPath(parts);
}

McDateTime ToCardTime(int64_t seconds)
{
  const time_t t = static_cast<time_t>(seconds);
  struct tm tm_utc = {};
  gmtime_r(&t, &tm_utc);
  McDateTime d = {};
  d.sec = static_cast<uint8_t>(tm_utc.tm_sec);
  d.min = static_cast<uint8_t>(tm_utc.tm_min);
  d.hour = static_cast<uint8_t>(tm_utc.tm_hour);
  d.day = static_cast<uint8_t>(tm_utc.tm_mday);
  d.month = static_cast<uint8_t>(tm_utc.tm_mon + 1);
  d.year = static_cast<uint16_t>(tm_utc.tm_year + 1900);
  return d;
}

// What a host entry is to the card. The card's folder holds only plain files and folders of
// its own: anything that could lead outside it or is no card file (a symbolic link, a device,
// a pipe, a file with other names elsewhere) is a damaged entry, never followed.
enum class Kind
{
  NONE,
  FILE,
  DIR,
  DAMAGED,
};

struct HostEntry
{
  Kind kind = Kind::NONE;
  int64_t size = 0;
  int64_t modified = 0;
  const char* why = ""; // for a damaged entry
};

HostEntry Inspect(const fs::path& p)
{
  HostEntry e;
  struct stat st = {};
  if (::lstat(p.c_str(), &st) != 0)
    return e;
  e.size = static_cast<int64_t>(st.st_size);
  e.modified = static_cast<int64_t>(st.st_mtime);
  if (S_ISDIR(st.st_mode))
    e.kind = Kind::DIR;
  else if (S_ISREG(st.st_mode) && st.st_nlink <= 1)
    e.kind = Kind::FILE;
  else
  {
    e.kind = Kind::DAMAGED;
    e.why = S_ISLNK(st.st_mode)   ? "a symbolic link"
            : S_ISREG(st.st_mode) ? "a file with other names on the host (a hard link)"
                                  : "not a plain file or folder";
  }
  return e;
}

// Says once per host path that an entry is left out as damaged.
void ReportDamaged(const fs::path& p, const char* why)
{
  static std::mutex s_mutex;
  static std::set<std::string> s_reported;
  std::lock_guard lock(s_mutex);
  if (s_reported.insert(p.string()).second)
    Log("memory card: \"%s\" is %s: a damaged entry, neither read nor written", p.c_str(), why);
}

// The host entry of a card path under folder. A damaged entry on the way makes the whole path
// damaged; a file on the way makes it absent.
HostEntry Lookup(const fs::path& folder, const std::string& card_path, fs::path& host)
{
  host = folder;
  const std::vector<std::string> parts = SplitCardPath(card_path);
  HostEntry e;
  e.kind = Kind::DIR;
  for (size_t i = 0; i < parts.size(); i++)
  {
    host /= parts[i];
    e = Inspect(host);
    if (e.kind == Kind::DAMAGED)
    {
      ReportDamaged(host, e.why);
      return e;
    }
    if (i + 1 < parts.size() && e.kind != Kind::DIR)
      return HostEntry{};
  }
  return e;
}

// A card file's bytes: opened without following a link (and without waiting on a pipe), so a
// name swapped for one since it was looked at still leads nowhere.
int OpenCardFile(const fs::path& p, int flags)
{
  return ::open(p.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
}

bool ReadWhole(const fs::path& p, std::string& text)
{
  const int fd = OpenCardFile(p, O_RDONLY);
  if (fd < 0)
    return false;
  struct stat st = {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (1 << 20))
  {
    ::close(fd);
    return false;
  }
  text.resize(static_cast<size_t>(st.st_size));
  const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
  ::close(fd);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return true;
}

int64_t Now()
{
  return static_cast<int64_t>(std::time(nullptr));
}

uint64_t NewCardId()
{
  // One device for the process: opening it is a few system calls per card mounted.
  static std::mutex s_mutex;
  static std::random_device& rd = *new std::random_device;
  std::lock_guard lock(s_mutex);
  const uint64_t id = (static_cast<uint64_t>(rd()) << 32) ^ rd() ^ static_cast<uint64_t>(Now());
  return id ? id : 1;
}

// Children of a host folder that the card can hold, sorted by name: the metadata file, damaged
// entries and names no card can have (longer than a card name) are left out.
std::vector<std::string> Children(const fs::path& dir)
{
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
  {
    const std::string name = e.path().filename().string();
    if (name == METADATA_NAME)
      continue;
    const HostEntry entry = Inspect(e.path());
    if (entry.kind == Kind::DAMAGED)
      ReportDamaged(e.path(), entry.why);
    else if (name.size() > CARD_NAME_MAX)
      ReportDamaged(e.path(), "named longer than a card name");
    else if (entry.kind != Kind::NONE)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Clusters under dir, whose card path has path_length characters; folders nested deeper than a
// card path can reach are not the card's.
int64_t UsedClusters(const fs::path& dir, size_t path_length)
{
  int64_t used = 0;
  const std::vector<std::string> names = Children(dir);
  used += DirClusters(static_cast<int64_t>(names.size()));
  for (const std::string& name : names)
  {
    const fs::path p = dir / name;
    const HostEntry e = Inspect(p);
    if (e.kind == Kind::DIR && path_length + 1 + name.size() <= CARD_PATH_MAX)
      used += UsedClusters(p, path_length + 1 + name.size());
    else if (e.kind == Kind::FILE)
      used += Clusters(e.size);
  }
  return used;
}

// Whether the walk above counts the entries of the directory at card_path.
bool Counted(const std::string& card_path)
{
  return card_path == "/" || card_path.size() <= CARD_PATH_MAX;
}

bool ParseNumber(std::string_view s, uint64_t& out)
{
  if (s.empty())
    return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Faults from the settings
// ---------------------------------------------------------------------------------------------
int ParseCardFaults(const std::string& text, CardFaults faults[CARD_PORTS][CARD_SLOTS])
{
  int taken = 0;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ','))
  {
    const size_t eq = item.find('=');
    const std::string key = item.substr(0, eq);
    if (key.rfind("card", 0) != 0)
      continue;
    const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
    const std::string where = key.substr(4);
    uint64_t port = 0, slot = 0;
    const size_t dot = where.find('.');
    const bool where_ok =
        ParseNumber(std::string_view(where).substr(0, dot), port) &&
        (dot == std::string::npos || ParseNumber(std::string_view(where).substr(dot + 1), slot)) &&
        port < CARD_PORTS && slot < CARD_SLOTS;
    const size_t colon = value.find(':');
    const std::string name = value.substr(0, colon);
    uint64_t n = 0;
    const bool has_n =
        colon != std::string::npos && ParseNumber(std::string_view(value).substr(colon + 1), n);
    if (!where_ok)
    {
      Log("CONSOLE_FAULTS: \"%s\": card faults take card0, card1 or cardP.S (port 0-1, slot 0-3)",
          item.c_str());
      continue;
    }
    CardFaults& f = faults[port][slot];
    if (name == "none" && colon == std::string::npos)
      f.no_card = true;
    else if (name == "unformatted" && colon == std::string::npos)
      f.unformatted = true;
    else if (name == "wrong-type" && colon == std::string::npos)
      f.wrong_type = true;
    else if (name == "full" && has_n)
      f.free_clusters = static_cast<int64_t>(n);
    else if (name == "pull" && has_n && n > 0)
      f.pull_at = static_cast<uint32_t>(n);
    else if (name == "swap" && has_n && n > 0)
      f.swap_at = static_cast<uint32_t>(n);
    else if (name == "refuse" && has_n && n > 0)
      f.refuse_at = static_cast<uint32_t>(n);
    else if (name == "slow" && has_n)
      f.slow_fields = static_cast<uint32_t>(n);
    else
    {
      Log("CONSOLE_FAULTS: \"%s\": unknown card fault (none, unformatted, wrong-type, full:N, "
          "pull:N, swap:N, refuse:N, slow:N)",
          item.c_str());
      continue;
    }
    taken++;
  }
  return taken;
}

// ---------------------------------------------------------------------------------------------
// Slots, mounting and metadata
// ---------------------------------------------------------------------------------------------
MemoryCards::MemoryCards(fs::path root) : m_root(std::move(root)) {}

bool MemoryCards::ValidSlot(int port, int slot)
{
  return port >= 0 && port < CARD_PORTS && slot >= 0 && slot < CARD_SLOTS;
}

fs::path MemoryCards::SlotFolder(int port, int slot) const
{
  std::string name = "slot" + std::to_string(port + 1);
  if (slot > 0)
    name += std::string("-") + static_cast<char>('A' + slot);
  return m_root / name;
}

MemoryCards::Card& MemoryCards::CardAt(int port, int slot)
{
  Card& card = m_cards[port][slot];
  if (!card.mounted)
  {
    card.mounted = true;
    Mount(card, port, slot, slot == 0);
  }
  return card;
}

void MemoryCards::Mount(Card& card, int port, int slot, bool create)
{
  fs::path folder = SlotFolder(port, slot);
  if (card.swapped)
    folder += "-swap";
  card.folder = folder;
  card.cwd = "/";
  card.dir_cursor = 0;
  card.created.clear();
  card.unclosed.clear();
  card.extra_used = 0;
  card.used = -1;
  std::error_code ec;
  const HostEntry at = Inspect(folder);
  if (at.kind == Kind::DAMAGED || at.kind == Kind::FILE)
  {
    Log("memory card %d.%d: \"%s\" is %s, not a card's folder; the slot stays empty", port, slot,
        folder.c_str(), at.kind == Kind::FILE ? "a file" : at.why);
    card.inserted = false;
    return;
  }
  if (at.kind == Kind::NONE)
  {
    if (!create)
    {
      card.inserted = false;
      return;
    }
    fs::create_directories(folder, ec);
    if (ec)
    {
      Log("memory card %d.%d: cannot create \"%s\": %s; the slot stays empty", port, slot,
          folder.c_str(), ec.message().c_str());
      card.inserted = false;
      return;
    }
  }
  card.inserted = !card.faults.no_card;
  LoadMetadata(card);
  if (card.faults.free_clusters >= 0)
    card.extra_used = std::max<int64_t>(0, FreeLocked(card) - card.faults.free_clusters);
}

void MemoryCards::LoadMetadata(Card& card)
{
  card.formatted = true;
  card.type = CARD_TYPE_CONSOLE;
  card.id = 0;
  std::string text;
  const fs::path meta = card.folder / METADATA_NAME;
  if (Inspect(meta).kind == Kind::DAMAGED)
    ReportDamaged(meta, Inspect(meta).why);
  else if (!ReadWhole(meta, text))
    text.clear();
  std::istringstream in(text);
  std::string line;
  if (std::getline(in, line) && line == METADATA_MAGIC)
  {
    while (std::getline(in, line))
    {
      const size_t sp = line.find(' ');
      const std::string key = line.substr(0, sp);
      const std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
      uint64_t n = 0;
      if (key == "formatted" && ParseNumber(rest, n))
        card.formatted = n != 0;
      else if (key == "type" && ParseNumber(rest, n))
        card.type = static_cast<int>(n);
      else if (key == "id" && ParseNumber(rest, n))
        card.id = n;
      else if (key == "created")
      {
        const size_t sp2 = rest.find(' ');
        if (sp2 != std::string::npos && ParseNumber(std::string_view(rest).substr(0, sp2), n))
          card.created[rest.substr(sp2 + 1)] = static_cast<int64_t>(n);
      }
      else if (key == "unclosed")
        card.unclosed.insert(rest);
      // "free" is written for people reading the file; the card counts its clusters itself.
    }
  }
  if (card.id == 0)
  {
    card.id = NewCardId();
    SaveMetadata(card);
  }
}

void MemoryCards::SaveMetadata(Card& card)
{
  if (!card.inserted)
    return;
  std::ostringstream out;
  out << METADATA_MAGIC << "\n";
  out << "formatted " << (card.formatted ? 1 : 0) << "\n";
  out << "type " << card.type << "\n";
  out << "id " << card.id << "\n";
  out << "free " << FreeLocked(card) << "\n";
  for (const auto& [path, t] : card.created)
    out << "created " << t << " " << path << "\n";
  for (const std::string& path : card.unclosed)
    out << "unclosed " << path << "\n";
  const fs::path meta = card.folder / METADATA_NAME;
  const std::string text = out.str();
  const int fd = OpenCardFile(meta, O_WRONLY | O_CREAT | O_TRUNC);
  const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  if (fd >= 0)
    ::close(fd);
  if (!ok)
    Log("memory card: cannot write \"%s\"", meta.c_str());
}

void MemoryCards::PullLocked(int port, int slot)
{
  Card& card = CardAt(port, slot);
  card.inserted = false;
  card.generation++;
  card.used = -1; // the folder may change on the host while the card is out
}

void MemoryCards::InsertLocked(int port, int slot, bool swap)
{
  Card& card = m_cards[port][slot];
  card.mounted = true;
  card.swapped = swap;
  card.faults.no_card = false;
  Mount(card, port, slot, true);
  card.generation++;
}

void MemoryCards::Update(uint64_t field)
{
  std::lock_guard lock(m_mutex);
  m_field = field;
}

void MemoryCards::SetMultitap(int port, bool attached)
{
  std::lock_guard lock(m_mutex);
  if (port < 0 || port >= CARD_PORTS || m_multitap[port] == attached)
    return;
  m_multitap[port] = attached;
  for (int slot = 1; slot < CARD_SLOTS; slot++)
    m_cards[port][slot].generation++;
}

void MemoryCards::SetFaults(int port, int slot, const CardFaults& faults)
{
  std::lock_guard lock(m_mutex);
  if (!ValidSlot(port, slot))
    return;
  Card& card = CardAt(port, slot);
  card.faults = faults;
  card.ops = 0;
  if (faults.no_card && card.inserted)
    PullLocked(port, slot);
  card.extra_used = 0;
  if (faults.free_clusters >= 0)
    card.extra_used = std::max<int64_t>(0, FreeLocked(card) - faults.free_clusters);
}

void MemoryCards::Pull(int port, int slot)
{
  std::lock_guard lock(m_mutex);
  if (ValidSlot(port, slot))
    PullLocked(port, slot);
}

void MemoryCards::Insert(int port, int slot)
{
  std::lock_guard lock(m_mutex);
  if (ValidSlot(port, slot))
    InsertLocked(port, slot, false);
}

bool MemoryCards::IsInserted(int port, int slot)
{
  std::lock_guard lock(m_mutex);
  return ValidSlot(port, slot) && CardAt(port, slot).inserted;
}

int64_t MemoryCards::FreeClusters(int port, int slot)
{
  std::lock_guard lock(m_mutex);
  return ValidSlot(port, slot) ? FreeLocked(CardAt(port, slot)) : 0;
}

int64_t MemoryCards::FreeLocked(Card& card)
{
  if (!card.inserted || !card.formatted || card.faults.unformatted)
    return 0;
  if (card.used < 0)
    card.used = UsedClusters(card.folder, 0);
  const int64_t free =
      static_cast<int64_t>(CARD_CLUSTERS - CARD_SYSTEM_CLUSTERS) - card.used - card.extra_used;
  return std::max<int64_t>(0, free);
}

void MemoryCards::AddUsed(Card& card, int64_t clusters)
{
  if (card.used >= 0)
    card.used += clusters;
}

// Whether operations other than get-info and format can use the card: 0, or why not.
int MemoryCards::CardError(int port, int slot)
{
  Card& card = CardAt(port, slot);
  if ((slot > 0 && !m_multitap[port]) || !card.inserted)
    return MC_RES_NO_CARD;
  if (card.faults.wrong_type || card.type != CARD_TYPE_CONSOLE)
    return MC_RES_WRONG_TYPE;
  if (!card.formatted || card.faults.unformatted)
    return MC_RES_NO_FORMAT;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------------------------
// A card path ("/DIR/FILE") for name, taken from the slot's current directory. The last part
// may keep wildcards when listing.
int MemoryCards::ResolvePath(int port, int slot, const char* name, bool allow_wildcard,
                             std::string& card_path)
{
  const std::string text = name;
  if (text.empty())
  {
    Log("memory card %d.%d: empty path", port, slot);
    return MC_RES_BAD_NAME;
  }
  if (text.size() > CARD_PATH_MAX)
  {
    Log("memory card %d.%d: path of %zu characters (at most %zu)", port, slot, text.size(),
        CARD_PATH_MAX);
    return MC_RES_BAD_NAME;
  }
  std::vector<std::string> parts;
  if (text[0] != '/')
    parts = SplitCardPath(CardAt(port, slot).cwd);
  const std::vector<std::string> given = SplitCardPath(text);
  for (size_t i = 0; i < given.size(); i++)
  {
    const std::string& part = given[i];
    const bool last = i + 1 == given.size();
    if (part == ".")
      continue;
    if (part == "..")
    {
      if (parts.empty())
      {
        Log("memory card %d.%d: \"%s\" leads outside the card", port, slot, name);
        return MC_RES_BAD_NAME;
      }
      parts.pop_back();
      continue;
    }
    if (part.size() > CARD_NAME_MAX)
    {
      Log("memory card %d.%d: \"%s\": the name \"%s\" is longer than %zu characters", port, slot,
          name, part.c_str(), CARD_NAME_MAX);
      return MC_RES_BAD_NAME;
    }
    if (std::any_of(part.begin(), part.end(), [](char ch) { return ch >= 0 && ch < 0x20; }))
    {
      Log("memory card %d.%d: \"%s\": control characters in a name", port, slot, name);
      return MC_RES_BAD_NAME;
    }
    if (HasWildcard(part) && !(allow_wildcard && last))
    {
      Log("memory card %d.%d: \"%s\": wildcards only in the last part of a listing", port, slot,
          name);
      return MC_RES_BAD_NAME;
    }
    parts.push_back(part);
  }
  card_path = JoinPath(parts);
  return 0;
}

McDirEntry MemoryCards::MakeEntry(Card& card, const std::string& card_path, const std::string& name)
{
  McDirEntry e = {};
  fs::path host;
  const HostEntry at = Lookup(card.folder, card_path, host);
  const int64_t modified = at.modified;
  const auto it = card.created.find(card_path);
  e.created = ToCardTime(it != card.created.end() ? it->second : modified);
  e.modified = ToCardTime(modified);
  const uint16_t rwx = MC_ATTR_READABLE | MC_ATTR_WRITEABLE | MC_ATTR_EXECUTABLE;
  if (at.kind == Kind::DIR)
  {
    e.size = static_cast<uint32_t>(Children(host).size() + 2);
    e.attr = MC_ATTR_EXISTS | MC_ATTR_SUBDIR | rwx;
  }
  else
  {
    e.size = static_cast<uint32_t>(at.size);
    e.attr = MC_ATTR_EXISTS | MC_ATTR_FILE | rwx;
    if (!card.unclosed.count(card_path))
      e.attr |= MC_ATTR_CLOSED;
  }
  std::strncpy(e.name, name.c_str(), sizeof e.name - 1);
  return e;
}

void MemoryCards::EraseCard(Card& card)
{
  std::error_code ec;
  for (const std::string& name : Children(card.folder))
    fs::remove_all(card.folder / name, ec);
  card.created.clear();
  card.unclosed.clear();
  card.extra_used = 0;
  card.used = -1;
  card.cwd = "/";
  card.dir_cursor = 0;
}

// ---------------------------------------------------------------------------------------------
// Starting and completing operations
// ---------------------------------------------------------------------------------------------
int MemoryCards::Begin(int port, int slot, int cmd, std::function<int()> run)
{
  if (m_pending.active)
    return MC_CALL_BUSY;
  uint32_t ordinal = 0;
  uint64_t due = m_field;
  if (port >= 0)
  {
    Card& card = CardAt(port, slot);
    ordinal = ++card.ops;
    if (card.faults.refuse_at == ordinal)
      return MC_CALL_BUSY;
    due += card.faults.slow_fields;
  }
  m_pending.active = true;
  m_pending.cmd = cmd;
  m_pending.port = port;
  m_pending.slot = slot;
  m_pending.ordinal = ordinal;
  m_pending.due = due;
  m_pending.run = std::move(run);
  return MC_CALL_OK;
}

int MemoryCards::BeginFd(int fd, int cmd, std::function<int(OpenFile&, Card&)> run)
{
  const auto it = m_files.find(fd);
  const int port = it == m_files.end() ? -1 : it->second.port;
  const int slot = it == m_files.end() ? -1 : it->second.slot;
  return Begin(port, slot, cmd,
               [this, fd, cmd, run = std::move(run)]() -> int
               {
                 const auto f = m_files.find(fd);
                 if (f == m_files.end())
                 {
                   Log("memory card: descriptor %d is not open", fd);
                   return MC_RES_INVALID;
                 }
                 OpenFile& file = f->second;
                 Card& card = CardAt(file.port, file.slot);
                 int r = CardError(file.port, file.slot);
                 if (r == 0 && file.generation != card.generation)
                   r = MC_RES_CHANGED_CARD;
                 if (r == 0)
                   return run(file, card);
                 // A close always gives the descriptor back, even when its card is gone.
                 if (cmd == MC_FUNC_CLOSE)
                   m_files.erase(fd);
                 return r;
               });
}

int MemoryCards::Poll(int* cmd, int* result)
{
  std::lock_guard lock(m_mutex);
  if (!m_pending.active)
    return MC_SYNC_IDLE;
  if (m_field < m_pending.due)
    return MC_SYNC_RUNNING;
  Pending p = std::move(m_pending);
  m_pending = Pending{};
  if (p.port >= 0)
  {
    Card& card = CardAt(p.port, p.slot);
    if (card.faults.swap_at == p.ordinal)
      InsertLocked(p.port, p.slot, !card.swapped);
    if (card.faults.pull_at == p.ordinal)
    {
      if (p.cmd == MC_FUNC_WRITE)
        m_pull_during_write = true; // the write below leaves its file half done, then pulls
      else
        PullLocked(p.port, p.slot);
    }
  }
  const int r = p.run();
  m_pull_during_write = false;
  if (cmd)
    *cmd = p.cmd;
  if (result)
    *result = r;
  return MC_SYNC_FINISHED;
}

// ---------------------------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------------------------
int MemoryCards::StartGetInfo(int port, int slot, int* type, int* free, int* format)
{
  std::lock_guard lock(m_mutex);
  if (!ValidSlot(port, slot))
  {
    Log("memory card: get-info for port %d slot %d (ports 0-1, slots 0-3)", port, slot);
    return MC_CALL_INVALID;
  }
  return Begin(port, slot, MC_FUNC_GET_INFO,
               [=, this] { return DoGetInfo(port, slot, type, free, format); });
}

int MemoryCards::DoGetInfo(int port, int slot, int* type, int* free, int* format)
{
  Card& card = CardAt(port, slot);
  int t = CARD_TYPE_NONE, fr = 0, fm = 0, r = MC_RES_NO_CARD;
  if ((slot == 0 || m_multitap[port]) && card.inserted)
  {
    t = card.faults.wrong_type ? CARD_TYPE_OLD : card.type;
    fm = card.formatted && !card.faults.unformatted ? 1 : 0;
    fr = static_cast<int>(FreeLocked(card));
    const bool same = card.seen_generation == card.generation && card.seen_id == card.id;
    card.seen_generation = card.generation;
    card.seen_id = card.id;
    r = same ? MC_RES_OK : fm ? MC_RES_CHANGED_CARD : MC_RES_NO_FORMAT;
  }
  if (type)
    *type = t;
  if (free)
    *free = fr;
  if (format)
    *format = fm;
  return r;
}

int MemoryCards::StartOpen(int port, int slot, const char* name, int mode)
{
  std::lock_guard lock(m_mutex);
  if (!ValidSlot(port, slot) || !name)
  {
    Log("memory card: open on port %d slot %d%s", port, slot, name ? "" : " without a name");
    return MC_CALL_INVALID;
  }
  return Begin(port, slot, MC_FUNC_OPEN,
               [=, this, text = std::string(name)]() -> int
               {
                 std::string path;
                 if (const int e = CardError(port, slot))
                   return e;
                 if (const int e = ResolvePath(port, slot, text.c_str(), false, path))
                   return e;
                 return DoOpen(port, slot, path, mode);
               });
}

int MemoryCards::DoOpen(int port, int slot, const std::string& path, int mode)
{
  if (mode & MC_OPEN_MKDIR)
    return DoMkdir(port, slot, path);
  Card& card = CardAt(port, slot);
  fs::path host;
  const HostEntry at = Lookup(card.folder, path, host);
  if (path == "/" || at.kind == Kind::DIR || at.kind == Kind::DAMAGED)
    return MC_RES_DENIED;
  if (m_files.size() >= CARD_MAX_OPEN_FILES)
    return MC_RES_TOO_MANY_OPEN;
  if (at.kind == Kind::NONE)
  {
    if (!(mode & MC_OPEN_CREATE))
      return MC_RES_NO_ENTRY;
    fs::path parent;
    if (Lookup(card.folder, ParentPath(path), parent).kind != Kind::DIR)
      return MC_RES_NO_ENTRY;
    const int64_t n = static_cast<int64_t>(Children(parent).size());
    if (DirClusters(n + 1) - DirClusters(n) > FreeLocked(card))
      return MC_RES_FULL;
    const int fd = OpenCardFile(host, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0)
    {
      Log("memory card %d.%d: cannot create \"%s\" on the host", port, slot, host.c_str());
      return MC_RES_DENIED;
    }
    ::close(fd);
    if (Counted(ParentPath(path)))
      AddUsed(card, DirClusters(n + 1) - DirClusters(n));
    card.created[path] = Now();
    SaveMetadata(card);
  }
  int access = mode & MC_OPEN_RDWR;
  if (mode & MC_OPEN_CREATE)
    access |= MC_OPEN_WRITE;
  if (access == 0)
    access = MC_OPEN_READ;
  int fd = 1;
  while (m_files.count(fd))
    fd++;
  OpenFile f;
  f.port = port;
  f.slot = slot;
  f.generation = card.generation;
  f.path = path;
  f.mode = access;
  m_files[fd] = f;
  return fd;
}

int MemoryCards::StartMkdir(int port, int slot, const char* name)
{
  std::lock_guard lock(m_mutex);
  if (!ValidSlot(port, slot) || !name)
  {
    Log("memory card: make-directory on port %d slot %d%s", port, slot,
        name ? "" : " without a name");
    return MC_CALL_INVALID;
  }
  return Begin(port, slot, MC_FUNC_MKDIR,
               [=, this, text = std::string(name)]() -> int
               {
                 std::string path;
                 if (const int e = CardError(port, slot))
                   return e;
                 if (const int e = ResolvePath(port, slot, text.c_str(), false, path))
                   return e;
                 return DoMkdir(port, slot, path);
               });
}

int MemoryCards::DoMkdir(int port, int slot, const std::string& path)
{
  Card& card = CardAt(port, slot);
  fs::path host, parent;
  std::error_code ec;
  if (path == "/" || Lookup(card.folder, path, host).kind != Kind::NONE)
    return MC_RES_NO_ENTRY;
  if (Lookup(card.folder, ParentPath(path), parent).kind != Kind::DIR)
    return MC_RES_NO_ENTRY;
  const int64_t n = static_cast<int64_t>(Children(parent).size());
  if (DirClusters(n + 1) - DirClusters(n) + DirClusters(0) > FreeLocked(card))
    return MC_RES_FULL;
  if (!fs::create_directory(host, ec))
  {
    Log("memory card %d.%d: cannot make \"%s\" on the host", port, slot, host.c_str());
    return MC_RES_DENIED;
  }
  if (Counted(ParentPath(path)))
    AddUsed(card, DirClusters(n + 1) - DirClusters(n) + (Counted(path) ? DirClusters(0) : 0));
  card.created[path] = Now();
  SaveMetadata(card);
  return MC_RES_OK;
}

int MemoryCards::StartClose(int fd)
{
  std::lock_guard lock(m_mutex);
  return BeginFd(fd, MC_FUNC_CLOSE,
                 [this, fd](OpenFile& f, Card& card)
                 {
                   if (f.written)
                   {
                     card.unclosed.erase(f.path);
                     SaveMetadata(card);
                   }
                   m_files.erase(fd);
                   return static_cast<int>(MC_RES_OK);
                 });
}

int MemoryCards::StartSeek(int fd, int offset, int origin)
{
  std::lock_guard lock(m_mutex);
  return BeginFd(
      fd, MC_FUNC_SEEK,
      [this, offset, origin](OpenFile& f, Card& card) -> int
      {
        fs::path host;
        const int64_t size = Lookup(card.folder, f.path, host).size;
        const int64_t base = origin == 0 ? 0 : origin == 1 ? f.pos : origin == 2 ? size : -1;
        const int64_t pos = base + offset;
        if (base < 0 || pos < 0 || pos > size)
        {
          Log("memory card: seek to %d from %d in \"%s\" (%lld bytes)", offset, origin,
              f.path.c_str(), static_cast<long long>(size));
          return MC_RES_INVALID;
        }
        f.pos = pos;
        return static_cast<int>(pos);
      });
}

int MemoryCards::StartRead(int fd, void* buffer, int size)
{
  std::lock_guard lock(m_mutex);
  if ((!buffer && size > 0) || size < 0)
  {
    Log("memory card: read of %d bytes%s", size, buffer ? "" : " without a buffer");
    return MC_CALL_INVALID;
  }
  return BeginFd(fd, MC_FUNC_READ,
                 [this, buffer, size](OpenFile& f, Card& card)
                 { return DoRead(f, card, static_cast<uint8_t*>(buffer), size); });
}

int MemoryCards::DoRead(OpenFile& f, Card& card, uint8_t* data, int size)
{
  if (!(f.mode & MC_OPEN_READ))
    return MC_RES_DENIED;
  fs::path host;
  if (Lookup(card.folder, f.path, host).kind != Kind::FILE)
    return MC_RES_NO_ENTRY;
  const int fd = OpenCardFile(host, O_RDONLY);
  if (fd < 0)
    return MC_RES_NO_ENTRY;
  int64_t got = 0;
  while (got < size)
  {
    const ssize_t n = ::pread(fd, data + got, static_cast<size_t>(size - got), f.pos + got);
    if (n <= 0)
      break;
    got += n;
  }
  ::close(fd);
  f.pos += got;
  return static_cast<int>(got);
}

int MemoryCards::StartWrite(int fd, const void* buffer, int size)
{
  std::lock_guard lock(m_mutex);
  if ((!buffer && size > 0) || size < 0)
  {
    Log("memory card: write of %d bytes%s", size, buffer ? "" : " without a buffer");
    return MC_CALL_INVALID;
  }
  return BeginFd(
      fd, MC_FUNC_WRITE,
      [this, buffer, size](OpenFile& f, Card& card)
      { return DoWrite(f, card, static_cast<const uint8_t*>(buffer), size, m_pull_during_write); });
}

// A pulled card has written whole 512-byte pages of the first half; the rest never arrives.
int MemoryCards::DoWrite(OpenFile& f, Card& card, const uint8_t* data, int size, bool pulled)
{
  if (!(f.mode & MC_OPEN_WRITE))
    return MC_RES_DENIED;
  fs::path host;
  const HostEntry at = Lookup(card.folder, f.path, host);
  if (at.kind != Kind::FILE)
    return MC_RES_NO_ENTRY;
  const int64_t old_size = at.size;
  const int64_t new_size = std::max<int64_t>(old_size, f.pos + size);
  if (Clusters(new_size) - Clusters(old_size) > FreeLocked(card))
    return MC_RES_FULL;
  const int n = pulled ? (size / 2) & ~511 : size;
  const int fd = OpenCardFile(host, O_WRONLY);
  int64_t put = 0;
  while (fd >= 0 && put < n)
  {
    const ssize_t w = ::pwrite(fd, data + put, static_cast<size_t>(n - put), f.pos + put);
    if (w <= 0)
      break;
    put += w;
  }
  if (fd >= 0)
    ::close(fd);
  const HostEntry now = Inspect(host);
  if (now.kind != Kind::FILE)
    card.used = -1;
  else if (Counted(ParentPath(f.path)))
    AddUsed(card, Clusters(now.size) - Clusters(old_size));
  if (put < n)
  {
    Log("memory card: the host refused a write to \"%s\"", host.c_str());
    return MC_RES_DENIED;
  }
  f.pos += n;
  if (!f.written || !card.unclosed.count(f.path))
  {
    f.written = true;
    card.unclosed.insert(f.path);
    SaveMetadata(card);
  }
  if (pulled)
  {
    PullLocked(f.port, f.slot);
    return MC_RES_NO_CARD;
  }
  return size;
}

int MemoryCards::StartFlush(int fd)
{
  std::lock_guard lock(m_mutex);
  // Writes reach the folder when they complete; a flush only checks the descriptor.
  return BeginFd(fd, MC_FUNC_FLUSH, [](OpenFile&, Card&) { return static_cast<int>(MC_RES_OK); });
}

int MemoryCards::StartChdir(int port, int slot, const char* name, char* old_dir)
{
  std::lock_guard lock(m_mutex);
  if (!ValidSlot(port, slot) || !name)
  {
    Log("memory card: change-directory on port %d slot %d%s", port, slot,
        name ? "" : " without a name");
    return MC_CALL_INVALID;
  }
  return Begin(port, slot, MC_FUNC_CHDIR,
               [=, this, text = std::string(name)]() -> int
               {
                 std::string path;
                 if (const int e = CardError(port, slot))
                   return e;
                 if (const int e = ResolvePath(port, slot, text.c_str(), false, path))
                   return e;
                 Card& card = CardAt(port, slot);
                 fs::path host;
                 if (Lookup(card.folder, path, host).kind != Kind::DIR)
                   return MC_RES_NO_ENTRY;
                 if (old_dir)
                 {
                   std::strncpy(old_dir, card.cwd.c_str(), CARD_PATH_MAX);
                   old_dir[CARD_PATH_MAX] = 0;
                 }
                 card.cwd = path;
                 return MC_RES_OK;
               });
}

int MemoryCards::StartGetDir(int port, int slot, const char* name, int mode, int max,
                             McDirEntry* table)
{
  std::lock_guard lock(m_mutex);
  if (!ValidSlot(port, slot) || !name || max < 0 || (!table && max > 0))
  {
    Log("memory card: listing on port %d slot %d with %d entries%s", port, slot, max,
        name && (table || max == 0) ? "" : " without a name or a table");
    return MC_CALL_INVALID;
  }
  return Begin(port, slot, MC_FUNC_GET_DIR,
               [=, this, text = std::string(name)]() -> int
               {
                 std::string path;
                 if (const int e = CardError(port, slot))
                   return e;
                 if (const int e = ResolvePath(port, slot, text.c_str(), true, path))
                   return e;
                 return DoGetDir(port, slot, path, mode, max, table);
               });
}

int MemoryCards::DoGetDir(int port, int slot, const std::string& pattern_path, int mode, int max,
                          McDirEntry* table)
{
  Card& card = CardAt(port, slot);
  std::vector<std::string> parts = SplitCardPath(pattern_path);
  if (parts.empty())
    return 0; // the root has no entry of its own
  const std::string pattern = parts.back();
  parts.pop_back();
  const std::string dir = JoinPath(parts);
  fs::path host_dir;
  if (Lookup(card.folder, dir, host_dir).kind != Kind::DIR)
    return MC_RES_NO_ENTRY;

  // Every entry of the directory in listing order, with the card path it describes.
  std::vector<std::pair<std::string, std::string>> entries;
  if (!parts.empty())
  {
    entries.emplace_back(".", dir);
    std::vector<std::string> up = parts;
    up.pop_back();
    entries.emplace_back("..", JoinPath(up));
  }
  for (const std::string& child : Children(host_dir))
    entries.emplace_back(child, dir == "/" ? "/" + child : dir + "/" + child);

  if (mode == 0)
    card.dir_cursor = 0;
  int n = 0;
  size_t matched = 0;
  for (const auto& [name, path] : entries)
  {
    if (!WildMatch(pattern.c_str(), name.c_str()))
      continue;
    if (matched++ < card.dir_cursor)
      continue;
    if (n >= max)
      break;
    table[n++] = MakeEntry(card, path, name);
  }
  card.dir_cursor += static_cast<size_t>(n);
  return n;
}

int MemoryCards::StartDelete(int port, int slot, const char* name)
{
  std::lock_guard lock(m_mutex);
  if (!ValidSlot(port, slot) || !name)
  {
    Log("memory card: delete on port %d slot %d%s", port, slot, name ? "" : " without a name");
    return MC_CALL_INVALID;
  }
  return Begin(port, slot, MC_FUNC_DELETE,
               [=, this, text = std::string(name)]() -> int
               {
                 std::string path;
                 if (const int e = CardError(port, slot))
                   return e;
                 if (const int e = ResolvePath(port, slot, text.c_str(), false, path))
                   return e;
                 return DoDelete(port, slot, path);
               });
}

int MemoryCards::DoDelete(int port, int slot, const std::string& path)
{
  Card& card = CardAt(port, slot);
  if (path == "/")
    return MC_RES_DENIED;
  fs::path host;
  const HostEntry at = Lookup(card.folder, path, host);
  std::error_code ec;
  if (at.kind == Kind::NONE || at.kind == Kind::DAMAGED)
    return MC_RES_NO_ENTRY;
  for (const auto& [fd, f] : m_files)
    if (f.port == port && f.slot == slot && f.generation == card.generation && f.path == path)
      return MC_RES_DENIED;
  if (at.kind == Kind::DIR && !Children(host).empty())
    return MC_RES_NOT_EMPTY;
  fs::path parent;
  Lookup(card.folder, ParentPath(path), parent);
  const int64_t n = static_cast<int64_t>(Children(parent).size());
  if (!fs::remove(host, ec))
  {
    Log("memory card %d.%d: cannot remove \"%s\" on the host", port, slot, host.c_str());
    return MC_RES_DENIED;
  }
  if (Counted(ParentPath(path)))
    AddUsed(card, DirClusters(n - 1) - DirClusters(n) -
                      (at.kind == Kind::FILE ? Clusters(at.size)
                       : Counted(path)       ? DirClusters(0)
                                             : 0));
  card.created.erase(path);
  card.unclosed.erase(path);
  if (card.cwd == path || card.cwd.rfind(path + "/", 0) == 0)
    card.cwd = "/";
  SaveMetadata(card);
  return MC_RES_OK;
}

int MemoryCards::StartRename(int port, int slot, const char* name, const char* new_name)
{
  std::lock_guard lock(m_mutex);
  if (!ValidSlot(port, slot) || !name || !new_name)
  {
    Log("memory card: rename on port %d slot %d without a name", port, slot);
    return MC_CALL_INVALID;
  }
  return Begin(
      port, slot, MC_FUNC_RENAME,
      [=, this, text = std::string(name), to = std::string(new_name)]() -> int
      {
        std::string path;
        if (const int e = CardError(port, slot))
          return e;
        if (const int e = ResolvePath(port, slot, text.c_str(), false, path))
          return e;
        if (to.empty() || to == "." || to == ".." || to.find('/') != std::string::npos ||
            to.size() > CARD_NAME_MAX || HasWildcard(to) ||
            std::any_of(to.begin(), to.end(), [](char ch) { return ch >= 0 && ch < 0x20; }))
        {
          Log("memory card %d.%d: \"%s\" is no name to rename to", port, slot, to.c_str());
          return MC_RES_BAD_NAME;
        }
        return DoRename(port, slot, path, to);
      });
}

// The host's rename replaces the target in one step, as the card's directory entry does.
int MemoryCards::DoRename(int port, int slot, const std::string& path, const std::string& to)
{
  Card& card = CardAt(port, slot);
  if (path == "/")
    return MC_RES_DENIED;
  const std::string parent_path = ParentPath(path);
  const std::string target = parent_path == "/" ? "/" + to : parent_path + "/" + to;
  fs::path host, host_target;
  const HostEntry at = Lookup(card.folder, path, host);
  const HostEntry there = Lookup(card.folder, target, host_target);
  if (at.kind == Kind::NONE)
    return MC_RES_NO_ENTRY;
  if (at.kind != Kind::FILE || (there.kind != Kind::NONE && there.kind != Kind::FILE))
    return MC_RES_DENIED;
  if (target == path)
    return MC_RES_OK;
  for (const auto& [fd, f] : m_files)
    if (f.port == port && f.slot == slot && f.generation == card.generation &&
        (f.path == path || f.path == target))
      return MC_RES_DENIED;
  fs::path parent;
  Lookup(card.folder, parent_path, parent);
  const int64_t n = static_cast<int64_t>(Children(parent).size());
  if (::rename(host.c_str(), host_target.c_str()) != 0)
  {
    Log("memory card %d.%d: cannot rename \"%s\" on the host", port, slot, host.c_str());
    return MC_RES_DENIED;
  }
  if (there.kind == Kind::FILE && Counted(parent_path))
    AddUsed(card, DirClusters(n - 1) - DirClusters(n) - Clusters(there.size));
  const auto created = card.created.find(path);
  if (created != card.created.end())
  {
    card.created[target] = created->second;
    card.created.erase(path);
  }
  card.unclosed.erase(target);
  if (card.unclosed.erase(path))
    card.unclosed.insert(target);
  SaveMetadata(card);
  return MC_RES_OK;
}

int MemoryCards::StartFormat(int port, int slot)
{
  std::lock_guard lock(m_mutex);
  if (!ValidSlot(port, slot))
  {
    Log("memory card: format on port %d slot %d (ports 0-1, slots 0-3)", port, slot);
    return MC_CALL_INVALID;
  }
  return Begin(port, slot, MC_FUNC_FORMAT,
               [=, this]() -> int
               {
                 const int e = CardError(port, slot);
                 if (e == MC_RES_NO_CARD || e == MC_RES_WRONG_TYPE)
                   return e;
                 Card& card = CardAt(port, slot);
                 EraseCard(card);
                 card.formatted = true;
                 card.faults.unformatted = false;
                 SaveMetadata(card);
                 return MC_RES_OK;
               });
}

int MemoryCards::StartUnformat(int port, int slot)
{
  std::lock_guard lock(m_mutex);
  if (!ValidSlot(port, slot))
  {
    Log("memory card: unformat on port %d slot %d (ports 0-1, slots 0-3)", port, slot);
    return MC_CALL_INVALID;
  }
  return Begin(port, slot, MC_FUNC_UNFORMAT,
               [=, this]() -> int
               {
                 const int e = CardError(port, slot);
                 if (e == MC_RES_NO_CARD || e == MC_RES_WRONG_TYPE)
                   return e;
                 Card& card = CardAt(port, slot);
                 EraseCard(card);
                 card.formatted = false;
                 SaveMetadata(card);
                 return MC_RES_OK;
               });
}

MemoryCards& ProcessMemoryCards()
{
  // Never destroyed: the field hook may still run while the process exits.
  static MemoryCards* cards = []
  {
    auto* c = new MemoryCards(GetSetting("CONSOLE_MEMCARD_DIR"));
    CardFaults faults[CARD_PORTS][CARD_SLOTS];
    ParseCardFaults(GetSetting("CONSOLE_FAULTS"), faults);
    for (int p = 0; p < CARD_PORTS; p++)
      for (int s = 0; s < CARD_SLOTS; s++)
        if (!(faults[p][s] == CardFaults{}))
          c->SetFaults(p, s, faults[p][s]);
    return c;
  }();
  return *cards;
}
} // namespace console::hw
