// memcard.h -- the simulated memory cards: two card slots (and a multitap's four per port),
// each card a host folder with an 8 MB card's capacity in 1 KiB clusters, its operations run
// one at a time and completed when the card library synchronises, and injectable faults.
//
// The card library (console/ee/mc.h) drives it. A card's files are the folder's files; its
// format flag, identity and bookkeeping live in a small metadata file inside the folder.
// The card counts its used clusters from the folder when it is mounted (inserted, swapped,
// after a format) and keeps the count as its own operations change the folder: a folder
// changed on the host behind an inserted card counts from the card's next insertion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace console::hw
{
constexpr int CARD_PORTS = 2;
constexpr int CARD_SLOTS = 4;

// Capacity: 8 MiB in 1 KiB clusters. The file system's own blocks (superblock, allocation
// tables, spare blocks) take CARD_SYSTEM_CLUSTERS; a directory takes one cluster per two
// entries, its "." and ".." included; a file takes its size rounded up to whole clusters.
// So an empty formatted card has 8192 - 191 - 1 (the root directory) = 8000 clusters free.
constexpr uint32_t CARD_CLUSTER_SIZE = 1024;
constexpr uint32_t CARD_CLUSTERS = 8192;
constexpr uint32_t CARD_SYSTEM_CLUSTERS = 191;
constexpr uint32_t CARD_ENTRIES_PER_CLUSTER = 2;
constexpr uint32_t CARD_EMPTY_FREE_CLUSTERS = CARD_CLUSTERS - CARD_SYSTEM_CLUSTERS - 1;

constexpr int CARD_TYPE_NONE = 0;
constexpr int CARD_TYPE_OLD = 1;     // a card of the previous console generation
constexpr int CARD_TYPE_CONSOLE = 2; // this console's memory card

constexpr size_t CARD_NAME_MAX = 31;   // characters of one file or directory name
constexpr size_t CARD_PATH_MAX = 1023; // characters of a whole path
constexpr int CARD_MAX_OPEN_FILES = 16;

// Command numbers a synchronisation reports for the operation that finished.
enum CardCommand : int
{
  MC_FUNC_NONE = 0,
  MC_FUNC_GET_INFO = 0x01,
  MC_FUNC_OPEN = 0x02,
  MC_FUNC_CLOSE = 0x03,
  MC_FUNC_SEEK = 0x04,
  MC_FUNC_READ = 0x05,
  MC_FUNC_WRITE = 0x06,
  MC_FUNC_FLUSH = 0x0A,
  MC_FUNC_MKDIR = 0x0B,
  MC_FUNC_CHDIR = 0x0C,
  MC_FUNC_GET_DIR = 0x0D,
  MC_FUNC_DELETE = 0x0F,
  MC_FUNC_FORMAT = 0x10,
  MC_FUNC_UNFORMAT = 0x11,
  MC_FUNC_RENAME = 0x12,
};

// Results of finished operations: non-negative on success (a descriptor, a byte count, a
// position, an entry count), else one of these.
enum CardResult : int
{
  MC_RES_OK = 0,
  MC_RES_CHANGED_CARD = -1, // get-info: a new, formatted card; file calls: the card changed
  MC_RES_NO_FORMAT = -2,    // get-info: a new, unformatted card; other calls: not formatted
  MC_RES_FULL = -3,         // no free cluster left
  MC_RES_NO_ENTRY = -4,     // no such file or directory; make-directory: it already exists
  MC_RES_DENIED = -5,       // not allowed: wrong access mode, open file, directory as file
  MC_RES_NOT_EMPTY = -6,    // delete of a directory that still holds entries
  MC_RES_TOO_MANY_OPEN = -7,
  MC_RES_BAD_NAME = -8,    // a name over CARD_NAME_MAX, a path leaving the card, a wildcard
  MC_RES_INVALID = -9,     // unknown descriptor, bad seek, negative size
  MC_RES_NO_CARD = -11,    // no card in the slot (or it was pulled during the operation)
  MC_RES_WRONG_TYPE = -12, // not a memory card of this console
};

// What a call that starts an operation returns.
enum CardCall : int
{
  MC_CALL_OK = 0,
  MC_CALL_BUSY = -1,    // another operation is still to be synchronised, or the card refused
  MC_CALL_INVALID = -2, // invalid port or slot, or a missing argument
};

// What a synchronisation answers.
enum CardSync : int
{
  MC_SYNC_IDLE = -1,    // nothing in progress
  MC_SYNC_RUNNING = 0,  // the operation has not finished yet (polling only)
  MC_SYNC_FINISHED = 1, // finished: its command and result are given
};

// Open modes.
constexpr int MC_OPEN_READ = 0x0001;
constexpr int MC_OPEN_WRITE = 0x0002;
constexpr int MC_OPEN_RDWR = 0x0003;
constexpr int MC_OPEN_MKDIR = 0x0040;  // makes the directory instead (result 0 or -4)
constexpr int MC_OPEN_CREATE = 0x0200; // creates the file when missing; implies write access

// Attribute bits of a directory entry.
constexpr uint16_t MC_ATTR_READABLE = 0x0001;
constexpr uint16_t MC_ATTR_WRITEABLE = 0x0002;
constexpr uint16_t MC_ATTR_EXECUTABLE = 0x0004;
constexpr uint16_t MC_ATTR_FILE = 0x0010;
constexpr uint16_t MC_ATTR_SUBDIR = 0x0020;
constexpr uint16_t MC_ATTR_CLOSED = 0x0080; // the file was closed after its last write
constexpr uint16_t MC_ATTR_EXISTS = 0x8000;

// A date as the card stores it.
struct McDateTime
{
  uint8_t reserved;
  uint8_t sec;
  uint8_t min;
  uint8_t hour;
  uint8_t day;
  uint8_t month;
  uint16_t year;
};
static_assert(sizeof(McDateTime) == 8);

// One directory entry as a listing returns it: 64 bytes, little-endian.
struct McDirEntry
{
  McDateTime created;
  McDateTime modified;
  uint32_t size; // file: bytes; directory: entries, "." and ".." included
  uint16_t attr; // MC_ATTR_*
  uint16_t reserved1;
  uint32_t reserved2[2];
  char name[32]; // NUL-terminated
};
static_assert(sizeof(McDirEntry) == 64);
static_assert(offsetof(McDirEntry, modified) == 8);
static_assert(offsetof(McDirEntry, size) == 16);
static_assert(offsetof(McDirEntry, attr) == 20);
static_assert(offsetof(McDirEntry, name) == 32);

// Faults a test (or CONSOLE_FAULTS) sets on one slot. Operations are numbered per slot from 1
// in the order they are started, refused ones included.
struct CardFaults
{
  bool no_card = false;       // the slot is empty
  bool unformatted = false;   // the card answers as unformatted (until formatted)
  bool wrong_type = false;    // the card is not this console's memory card
  int64_t free_clusters = -1; // >= 0: the card has only this many clusters free
  uint32_t pull_at = 0;       // the card is pulled during operation N (a write half done)
  uint32_t swap_at = 0;       // another card is in the slot when operation N runs
  uint32_t refuse_at = 0;     // the call that would start operation N is refused
  uint32_t slow_fields = 0;   // each operation finishes this many fields after it started
  bool operator==(const CardFaults&) const = default;
};

// Parses the card entries of a CONSOLE_FAULTS text ("card0=unformatted,card1.2=pull:3,...";
// keys cardP or cardP.S, values none, unformatted, wrong-type, full:N, pull:N, swap:N,
// refuse:N, slow:N). Other keys are left to their devices; bad card entries are reported on
// the console log and skipped. Returns how many card entries were taken.
int ParseCardFaults(const std::string& text, CardFaults faults[CARD_PORTS][CARD_SLOTS]);

class MemoryCards
{
public:
  // Cards live in folders under root: "slot1", "slot2" for the console's slots (created as
  // blank formatted cards when missing) and "slot1-B" .. "slot2-D" for a multitap's other
  // slots (a card is there when the folder exists). A swapped-in card is the slot's folder
  // with "-swap" appended.
  explicit MemoryCards(std::filesystem::path root);

  // Once per field: slow operations become due.
  void Update(uint64_t field);
  // Multitap slots 1-3 of a port hold cards only while a multitap is attached there.
  void SetMultitap(int port, bool attached);

  // --- operations (each returns a CardCall; the result comes with the synchronisation) ------
  // Results written at completion: card type, free clusters, formatted flag. Result 0 same
  // card as the last get-info of this slot (the identity it saw, never out of the slot since),
  // -1 new formatted card, -2 new unformatted card, -11 no card.
  int StartGetInfo(int port, int slot, int* type, int* free, int* format);
  int StartOpen(int port, int slot, const char* name, int mode); // result: descriptor
  int StartClose(int fd);
  int StartSeek(int fd, int offset, int origin);        // origin 0 start, 1 current, 2 end
  int StartRead(int fd, void* buffer, int size);        // result: bytes read (short at the end)
  int StartWrite(int fd, const void* buffer, int size); // the bytes are taken at completion
  int StartFlush(int fd);
  int StartMkdir(int port, int slot, const char* name);
  // old_dir, when given, receives the previous directory (CARD_PATH_MAX + 1 bytes).
  int StartChdir(int port, int slot, const char* name, char* old_dir);
  // Lists the entries of name's directory that match its last part ('*' and '?' wildcards;
  // without one, the entry itself); mode 0 starts the listing, other modes continue it.
  int StartGetDir(int port, int slot, const char* name, int mode, int max, McDirEntry* table);
  int StartDelete(int port, int slot, const char* name);
  // Gives name's file new_name (a name, not a path: it stays in its directory). A file already
  // called new_name is replaced in the same step, so the directory holds one or the other at
  // every moment. Result 0, -4 (no such file), -5 (either is open, a directory or damaged), -8.
  int StartRename(int port, int slot, const char* name, const char* new_name);
  int StartFormat(int port, int slot);
  int StartUnformat(int port, int slot);

  // Completes the pending operation when it is due: MC_SYNC_*; cmd and result are set when it
  // finished. Host work (the folder's files) happens here.
  int Poll(int* cmd, int* result);

  // --- test API -------------------------------------------------------------------------------
  void SetFaults(int port, int slot, const CardFaults& faults);
  void Pull(int port, int slot);
  void Insert(int port, int slot);
  bool IsInserted(int port, int slot);
  std::filesystem::path SlotFolder(int port, int slot) const;
  // Free clusters as the card counts them now (0 without a formatted card).
  int64_t FreeClusters(int port, int slot);

private:
  struct Card
  {
    bool mounted = false;
    bool inserted = false;
    bool swapped = false;
    std::filesystem::path folder;
    bool formatted = true;
    int type = CARD_TYPE_CONSOLE;
    uint64_t id = 0;
    std::map<std::string, int64_t> created; // card path -> creation time (seconds)
    std::set<std::string> unclosed;         // files written and not closed since
    int64_t extra_used = 0;                 // clusters held back by a "full" fault
    int64_t used = -1; // clusters the card's entries take, kept as they change; -1: count again
    uint64_t generation = 0;          // changes with every pull, insert and swap
    uint64_t seen_generation = ~0ull; // generation of the last get-info
    uint64_t seen_id = 0;             // identity of the card the last get-info saw
    std::string cwd = "/";
    size_t dir_cursor = 0;
    CardFaults faults;
    uint32_t ops = 0;
  };
  struct OpenFile
  {
    int port = 0;
    int slot = 0;
    uint64_t generation = 0;
    std::string path; // card path
    int mode = 0;
    int64_t pos = 0;
    bool written = false;
  };
  struct Pending
  {
    bool active = false;
    int cmd = MC_FUNC_NONE;
    int port = -1;
    int slot = -1;
    uint32_t ordinal = 0;
    uint64_t due = 0;
    std::function<int()> run;
  };

  static bool ValidSlot(int port, int slot);
  Card& CardAt(int port, int slot);
  void Mount(Card& card, int port, int slot, bool create);
  void LoadMetadata(Card& card);
  void SaveMetadata(Card& card);
  void PullLocked(int port, int slot);
  void InsertLocked(int port, int slot, bool swap);
  int Begin(int port, int slot, int cmd, std::function<int()> run);
  int BeginFd(int fd, int cmd, std::function<int(OpenFile&, Card&)> run);
  int CardError(int port, int slot);
  int64_t FreeLocked(Card& card);
  void AddUsed(Card& card, int64_t clusters);
  int ResolvePath(int port, int slot, const char* name, bool allow_wildcard,
                  std::string& card_path);
  McDirEntry MakeEntry(Card& card, const std::string& card_path, const std::string& name);
  void EraseCard(Card& card);

  int DoGetInfo(int port, int slot, int* type, int* free, int* format);
  int DoOpen(int port, int slot, const std::string& path, int mode);
  int DoMkdir(int port, int slot, const std::string& path);
  int DoGetDir(int port, int slot, const std::string& pattern, int mode, int max,
               McDirEntry* table);
  int DoDelete(int port, int slot, const std::string& path);
  int DoRename(int port, int slot, const std::string& path, const std::string& to);
  int DoWrite(OpenFile& f, Card& card, const uint8_t* data, int size, bool pulled);
  int DoRead(OpenFile& f, Card& card, uint8_t* data, int size);

  mutable std::mutex m_mutex;
  std::filesystem::path m_root;
  Card m_cards[CARD_PORTS][CARD_SLOTS];
  bool m_multitap[CARD_PORTS] = {};
  std::map<int, OpenFile> m_files;
  int m_next_fd = 1;
  Pending m_pending;
  bool m_pull_during_write = false; // set while a write runs that the card is pulled during
  uint64_t m_field = 0;
};

// The cards of this process: folders under CONSOLE_MEMCARD_DIR, faults from CONSOLE_FAULTS.
MemoryCards& ProcessMemoryCards();
} // namespace console::hw
