// memcard_fuzz.cpp -- random sequences of memory-card operations, faults, pulls and multitap
// changes against one card folder; every result must be one the card library documents.
#include "console/hw/memcard.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fuzz_seeds.h"

namespace
{
using namespace console::hw;
namespace fs = std::filesystem;

// Each process gets its own folder through its pid, so fuzzers running side by side don't delete
// each other's cards.
const fs::path& Root()
{
  // Never destroyed, so the exit handler that removes the folder can still use it.
  static const fs::path* root = []
  {
    auto* p =
        new fs::path(fs::temp_directory_path() / ("memcard_fuzz_" + std::to_string(getpid())));
    // The handler takes the path from Root() again because a captureless lambda is what converts
    // to the plain function pointer atexit needs. By exit the static is already set, so that call
    // just returns it.
    std::atexit(
        []
        {
          std::error_code ec;
          // The error_code overload keeps a failed removal from throwing out of an exit handler.
          fs::remove_all(Root(), ec);
        });
    return p;
  }();
  return *root;
}

// Must stay above NAMES, which stores its c_str(): globals in one file are initialised in order,
// and the string has to outlive that pointer.
const std::string LONG_NAME = "/" + std::string(32, 'L');
// Seeds and saved inputs pick a name by its index here, so inserting or reordering entries changes
// what they do. Add new names at the end; even that changes the modulus for bytes of 16 and up.
const char* const NAMES[] = {
    "/A", "/A/f1", "/A/f2", "f3", "/A/B",    "/A/B/g",          "..",        "/../x", "/A/*",
    "*",  "/A/?1", "/",     "",   "A/../f4", LONG_NAME.c_str(), "A/B/../f5",
};
constexpr int NAME_COUNT = sizeof NAMES / sizeof NAMES[0];

// Get-info has its own short list, so a code such as MC_RES_FULL fails there though other commands
// may return it. For those, zero or more passes as it stands, and the caller checks counts
// further.
bool Documented(int cmd, int r)
{
  if (cmd == MC_FUNC_GET_INFO)
    return r == MC_RES_OK || r == MC_RES_CHANGED_CARD || r == MC_RES_NO_FORMAT ||
           r == MC_RES_NO_CARD;
  if (r >= 0)
    return true;
  switch (r)
  {
  case MC_RES_CHANGED_CARD:
  case MC_RES_NO_FORMAT:
  case MC_RES_FULL:
  case MC_RES_NO_ENTRY:
  case MC_RES_DENIED:
  case MC_RES_NOT_EMPTY:
  case MC_RES_TOO_MANY_OPEN:
  case MC_RES_BAD_NAME:
  case MC_RES_INVALID:
  case MC_RES_NO_CARD:
  case MC_RES_WRONG_TYPE:
    return true;
  default:
    return false;
  }
}

// Aborting is what makes libFuzzer treat the input as a crash and save it; value is printed to
// help tell failures apart.
void Check(bool ok, const char* what, int value)
{
  if (!ok)
  {
    std::fprintf(stderr, "memcard_fuzz: %s (%d)\n", what, value);
    std::abort();
  }
}
} // namespace

namespace
{
// Steps as the target reads them: operation, slot, name, descriptor, size, then the extras of
// faults, directory listings and multitaps.
enum Op : uint8_t
{
  INFO = 0,
  OPEN_NEW = 1,
  OPEN_READ = 2,
  CLOSE = 3,
  SEEK = 4,
  READ = 5,
  WRITE = 6,
  MKDIR = 8,
  CHDIR = 9,
  GETDIR = 10,
  DELETE = 11,
  FORMAT = 12,
  UNFORMAT = 13,
  FLUSH = 14,
  FAULTS = 15,
  PULL = 16,
  INSERT = 17,
  MULTITAP = 18,
  UPDATE = 19
};
// The five fixed bytes must keep the order in which the target reads them. extra must hold exactly
// what the operation goes on to read: one byte for SEEK, GETDIR and MULTITAP, two or three for
// FAULTS. One too many or too few shifts every later step of the seed.
std::vector<uint8_t> Step(uint8_t op, uint8_t name = 0, uint8_t fd = 1, uint8_t size = 0x10,
                          std::vector<uint8_t> extra = {}, uint8_t slot = 0)
{
  std::vector<uint8_t> s = {op, slot, name, fd, size};
  s.insert(s.end(), extra.begin(), extra.end());
  return s;
}

std::vector<uint8_t> Steps(std::initializer_list<std::vector<uint8_t>> steps)
{
  std::vector<uint8_t> out;
  for (const auto& s : steps)
    out.insert(out.end(), s.begin(), s.end());
  return out;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      []
      {
        // A save written and read back, listed and deleted (names: 0 "/A", 1 "/A/f1", 8 "/A/*").
        fuzz_seeds::Write(
            "save_and_load",
            Steps({Step(INFO), Step(FORMAT), Step(INFO), Step(MKDIR, 0), Step(OPEN_NEW, 1),
                   Step(WRITE, 1, 1, 0x40), Step(FLUSH), Step(CLOSE), Step(OPEN_READ, 1, 2),
                   Step(SEEK, 1, 2, 0x07, {0}), Step(READ, 1, 2, 0x40), Step(CLOSE, 1, 2),
                   Step(GETDIR, 8, 1, 0, {0}), Step(DELETE, 1), Step(GETDIR, 8, 1, 0, {1}),
                   Step(DELETE, 0), Step(INFO)}));
        // The card pulled in the middle of a write, then put back; another card swapped in.
        fuzz_seeds::Write("pulled_while_writing",
                          Steps({Step(FORMAT), Step(MKDIR, 0), Step(OPEN_NEW, 1),
                                 Step(FAULTS, 0, 1, 0, {0x01, 0}), Step(WRITE, 1, 1, 0xB0),
                                 Step(UPDATE), Step(INSERT), Step(INFO), Step(OPEN_READ, 1, 2),
                                 Step(READ, 1, 2, 0xB0), Step(PULL), Step(INFO), Step(INSERT),
                                 Step(FAULTS, 0, 1, 0, {0x04, 1, 2}), Step(INFO), Step(INFO)}));
        // Folders in folders, relative names after a change of folder, a full card, the second
        // slot behind a multitap, an unformat.
        fuzz_seeds::Write(
            "folders_and_slots",
            Steps({Step(FORMAT), Step(MKDIR, 0), Step(CHDIR, 0), Step(MKDIR, 4), Step(OPEN_NEW, 3),
                   Step(OPEN_NEW, 5, 1, 0, {}), Step(WRITE, 3, 2, 0x20), Step(CLOSE, 0, 2),
                   Step(GETDIR, 9, 1, 0, {0}), Step(DELETE, 4), Step(MULTITAP, 0, 1, 0, {1}),
                   Step(INFO, 0, 1, 0, {}, 2), Step(FORMAT, 0, 1, 0, {}, 2),
                   Step(MKDIR, 0, 1, 0, {}, 2), Step(FAULTS, 0, 1, 0, {0x00, 1, 0}),
                   Step(OPEN_NEW, 2), Step(WRITE, 2, 3, 0xFF), Step(UNFORMAT), Step(INFO)}));
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Starting from an empty folder and a new MemoryCards keeps cards left by one input from
  // changing the result of the next.
  std::error_code ec;
  fs::remove_all(Root(), ec);
  MemoryCards cards(Root());
  uint64_t field = 0;
  static uint8_t buffer[3000];
  static McDirEntry table[8];
  int type = 0, free = 0, format = 0;
  size_t at = 0;
  // Reads past the end give 0, so a step cut short still runs, with zeros for its missing fields.
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };

  for (int steps = 0; at < size && steps < 64; steps++)
  {
    const int op = next() % 20;
    // Slot 1 needs a byte that leaves 2 when divided by 3, which is why the seeds pass 2 for it; 0
    // and 1 both mean slot 0.
    const int slot = next() % 3 == 2 ? 1 : 0;
    const char* name = NAMES[next() % NAME_COUNT];
    const int fd = next() % 5;
    // Sizes are multiples of 16 until the modulus wraps them: 0x40 gives 1024, 0xFF gives 4080 -
    // 3000 = 1080. The result stays below 3000, the size of buffer, so change both together.
    const int n = (next() << 4) % 3000;
    int call = MC_CALL_OK;
    switch (op)
    {
    case 0:
      call = cards.StartGetInfo(0, slot, &type, &free, &format);
      break;
    case 1:
      call = cards.StartOpen(0, slot, name, MC_OPEN_RDWR | MC_OPEN_CREATE);
      break;
    case 2:
      call = cards.StartOpen(0, slot, name, MC_OPEN_READ);
      break;
    case 3:
      call = cards.StartClose(fd);
      break;
    case 4:
      // Taking off 100 lets offsets go negative: size byte 0 seeks to -100, while the seed's 0x07
      // gives 112 - 100 = 12.
      call = cards.StartSeek(fd, n - 100, next() % 3);
      break;
    case 5:
      call = cards.StartRead(fd, buffer, n);
      break;
    case 6:
    case 7:
      call = cards.StartWrite(fd, buffer, n);
      break;
    case 8:
      call = cards.StartMkdir(0, slot, name);
      break;
    case 9:
      call = cards.StartChdir(0, slot, name, nullptr);
      break;
    case 10:
      // The 8 is the length of table and must follow it.
      call = cards.StartGetDir(0, slot, name, next() % 2, 8, table);
      break;
    case 11:
      call = cards.StartDelete(0, slot, name);
      break;
    case 12:
      call = cards.StartFormat(0, slot);
      break;
    case 13:
      call = cards.StartUnformat(0, slot);
      break;
    case 14:
      call = cards.StartFlush(fd);
      break;
    case 15:
    {
      CardFaults f;
      // Two bits each for pull, swap and refuse, then one each for the last two flags. 0x01 sets
      // pull_at to 1 and 0x04 sets swap_at to 1.
      const uint8_t b = next();
      f.pull_at = b & 3;
      f.swap_at = (b >> 2) & 3;
      f.refuse_at = (b >> 4) & 3;
      f.slow_fields = (b >> 6) & 1;
      f.unformatted = (b >> 7) & 1;
      // The third byte is read only when this one is odd; otherwise free_clusters keeps its
      // default. The seed's {0x00, 1, 0} sets it to 0 for the full card.
      if (next() & 1)
        f.free_clusters = next() * 4;
      cards.SetFaults(0, slot, f);
      // Steps that start no operation skip the polling below, as they have no call result to
      // check.
      continue;
    }
    case 16:
      cards.Pull(0, slot);
      continue;
    case 17:
      cards.Insert(0, slot);
      continue;
    case 18:
      cards.SetMultitap(0, next() & 1);
      continue;
    default:
      // field is shared with the polling loop, so the number passed to Update keeps rising
      // whichever of the two advances it.
      cards.Update(++field);
      continue;
    }
    Check(call == MC_CALL_OK || call == MC_CALL_BUSY, "unexpected call result", call);
    int cmd = 0, result = 0, r = MC_SYNC_RUNNING;
    // Four polls with an update after each one still running: an operation has to finish within
    // three updates, even with slow_fields set, or the next check aborts.
    for (int wait = 0; wait < 4 && r == MC_SYNC_RUNNING; wait++)
    {
      r = cards.Poll(&cmd, &result);
      if (r == MC_SYNC_RUNNING)
        cards.Update(++field);
    }
    Check(r != MC_SYNC_RUNNING, "operation never finished", op);
    // Nothing finished, so cmd and result carry no outcome to judge.
    if (r != MC_SYNC_FINISHED)
      continue;
    Check(Documented(cmd, result), "undocumented result", result);
    // The checks go by the cmd that Poll reports, not by op, since the result belongs to that
    // command.
    if (cmd == MC_FUNC_GET_INFO)
      Check(free >= 0 && free <= static_cast<int>(CARD_EMPTY_FREE_CLUSTERS), "free clusters", free);
    if (cmd == MC_FUNC_GET_DIR && result > 0)
      for (int i = 0; i < result; i++)
        Check(std::memchr(table[i].name, 0, sizeof table[i].name) != nullptr &&
                  std::strlen(table[i].name) <= CARD_NAME_MAX,
              "listed name", i);
    if (cmd == MC_FUNC_READ && result >= 0)
      Check(result <= n, "read more than asked", result);
  }
  const int64_t left = cards.FreeClusters(0, 0);
  // The range is tested on the 64-bit value; the cast to int affects just the printed number.
  Check(left >= 0 && left <= CARD_EMPTY_FREE_CLUSTERS, "free clusters at the end",
        static_cast<int>(left));
  return 0;
}
