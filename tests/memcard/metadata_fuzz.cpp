// metadata_fuzz.cpp -- a card folder whose metadata file holds anything: the card mounts with
// it, answers get-info and directory listings with documented results, writes a file (which
// writes the metadata again) and mounts again from what it wrote.
#include "console/hw/memcard.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/fuzz_seeds.h"

namespace
{
using namespace console::hw;
namespace fs = std::filesystem;

fs::path s_root;

void Check(bool ok, const char* what, int value)
{
  if (!ok)
  {
    std::fprintf(stderr, "metadata_fuzz: %s (%d)\n", what, value);
    std::abort();
  }
}

// Completes one operation: its result, or 1 when it was refused at the call.
int Run(MemoryCards& cards, int call, uint64_t& field)
{
  if (call != MC_CALL_OK)
    return 1;
  int cmd = 0, result = 0, r = MC_SYNC_RUNNING;
  for (int wait = 0; wait < 8 && r == MC_SYNC_RUNNING; wait++)
  {
    r = cards.Poll(&cmd, &result);
    if (r == MC_SYNC_RUNNING)
      cards.Update(++field);
  }
  Check(r == MC_SYNC_FINISHED, "operation never finished", r);
  return result;
}

void Exercise(MemoryCards& cards)
{
  uint64_t field = 0;
  int type = 0, free = 0, format = 0;
  const int info = Run(cards, cards.StartGetInfo(0, 0, &type, &free, &format), field);
  Check(info == MC_RES_OK || info == MC_RES_CHANGED_CARD || info == MC_RES_NO_FORMAT ||
            info == MC_RES_NO_CARD,
        "get-info result", info);
  Check(free >= 0 && free <= static_cast<int>(CARD_EMPTY_FREE_CLUSTERS), "free clusters", free);
  static McDirEntry table[8];
  for (const char* pattern : {"/*", "/SAVE/*"})
  {
    const int n = Run(cards, cards.StartGetDir(0, 0, pattern, 0, 8, table), field);
    for (int i = 0; i < n && i < 8; i++)
      Check(std::memchr(table[i].name, 0, sizeof table[i].name) != nullptr, "listed name", i);
  }
  const int fd =
      Run(cards, cards.StartOpen(0, 0, "/SAVE/new", MC_OPEN_RDWR | MC_OPEN_CREATE), field);
  if (fd >= 0)
  {
    static const char bytes[100] = "save";
    Run(cards, cards.StartWrite(fd, bytes, sizeof bytes), field);
    Run(cards, cards.StartClose(fd), field);
  }
}

const char* const SEED = "console memory card 1\nformatted 1\ntype 2\nid 12345\nfree 8000\n"
                         "created 1700000000 /SAVE/data\nunclosed /SAVE/data\n";
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        fuzz_seeds::Write("metadata", SEED, std::strlen(SEED));
        const std::string other = "console memory card 1\nformatted 0\ntype 9\nid 0\n";
        fuzz_seeds::Write("unformatted", other.data(), other.size());
      });
  s_root = fs::temp_directory_path() / ("metadata_fuzz_" + std::to_string(getpid()));
  std::atexit([] { fs::remove_all(s_root); });
  fs::create_directories(s_root / "slot1/SAVE");
  std::ofstream(s_root / "slot1/SAVE/data") << "data";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // What the card can have changed: the file it makes and its metadata (written below).
  std::error_code ec;
  fs::remove(s_root / "slot1/SAVE/new", ec);
  std::ofstream(s_root / "slot1/console-memory-card-metadata.txt", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  {
    MemoryCards cards(s_root);
    Exercise(cards);
  }
  // Mounted again from the metadata the card wrote: it must read back as a card.
  MemoryCards again(s_root);
  uint64_t field = 0;
  int type = 0, free = 0, format = 0;
  const int info = Run(again, again.StartGetInfo(0, 0, &type, &free, &format), field);
  Check(info == MC_RES_CHANGED_CARD || info == MC_RES_NO_FORMAT, "get-info after a rewrite", info);
  return 0;
}
