// memcard_fuzz.cpp -- random sequences of memory-card operations, faults, pulls and multitap
// changes against one card folder; every result must be one the card library documents.
#include "console/hw/memcard.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
using namespace console::hw;
namespace fs = std::filesystem;

const fs::path& Root()
{
  // Never destroyed, so the exit handler that removes the folder can still use it.
  static const fs::path* root = []
  {
    auto* p =
        new fs::path(fs::temp_directory_path() / ("memcard_fuzz_" + std::to_string(getpid())));
    std::atexit(
        []
        {
          std::error_code ec;
          fs::remove_all(Root(), ec);
        });
    return p;
  }();
  return *root;
}

const std::string LONG_NAME = "/" + std::string(32, 'L');
const char* const NAMES[] = {
    "/A", "/A/f1", "/A/f2", "f3", "/A/B",    "/A/B/g",          "..",        "/../x", "/A/*",
    "*",  "/A/?1", "/",     "",   "A/../f4", LONG_NAME.c_str(), "A/B/../f5",
};
constexpr int NAME_COUNT = sizeof NAMES / sizeof NAMES[0];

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

void Check(bool ok, const char* what, int value)
{
  if (!ok)
  {
    std::fprintf(stderr, "memcard_fuzz: %s (%d)\n", what, value);
    std::abort();
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::error_code ec;
  fs::remove_all(Root(), ec);
  MemoryCards cards(Root());
  uint64_t field = 0;
  static uint8_t buffer[3000];
  static McDirEntry table[8];
  int type = 0, free = 0, format = 0;
  size_t at = 0;
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };

  for (int steps = 0; at < size && steps < 64; steps++)
  {
    const int op = next() % 20;
    const int slot = next() % 3 == 2 ? 1 : 0;
    const char* name = NAMES[next() % NAME_COUNT];
    const int fd = next() % 5;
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
      const uint8_t b = next();
      f.pull_at = b & 3;
      f.swap_at = (b >> 2) & 3;
      f.refuse_at = (b >> 4) & 3;
      f.slow_fields = (b >> 6) & 1;
      f.unformatted = (b >> 7) & 1;
      if (next() & 1)
        f.free_clusters = next() * 4;
      cards.SetFaults(0, slot, f);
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
      cards.Update(++field);
      continue;
    }
    Check(call == MC_CALL_OK || call == MC_CALL_BUSY, "unexpected call result", call);
    int cmd = 0, result = 0, r = MC_SYNC_RUNNING;
    for (int wait = 0; wait < 4 && r == MC_SYNC_RUNNING; wait++)
    {
      r = cards.Poll(&cmd, &result);
      if (r == MC_SYNC_RUNNING)
        cards.Update(++field);
    }
    Check(r != MC_SYNC_RUNNING, "operation never finished", op);
    if (r != MC_SYNC_FINISHED)
      continue;
    Check(Documented(cmd, result), "undocumented result", result);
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
  Check(left >= 0 && left <= CARD_EMPTY_FREE_CLUSTERS, "free clusters at the end",
        static_cast<int>(left));
  return 0;
}
