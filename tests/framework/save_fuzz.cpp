// save_fuzz.cpp -- arbitrary save files and persistent blocks: the word checksum, verification
// and every accessor of a block that arrived from another program stay inside the block.
#include "framework/source/MemoryCard.h"
#include "framework/source/PersistentData.h"
#include "framework/source/ps2/CrossLaunchBlock.h"

#include "console/ee/mc.h"
#include "console/hw/memcard.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/fuzz_seeds.h"

namespace
{
// A folder of this run's own (runs side by side never share cards), removed at exit.
const std::filesystem::path& CardFolder()
{
  static const std::filesystem::path* folder = []
  {
    auto* p = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                        ("fwsave_fuzz_" + std::to_string(getpid())));
    std::atexit(
        []
        {
          std::error_code ec;
          std::filesystem::remove_all(CardFolder(), ec);
        });
    return p;
  }();
  return *folder;
}

MemoryCardStorage& Storage()
{
  static console::hw::MemoryCards cards(CardFolder());
  static console::ee::CardLibrary library(cards, [] {});
  static MemoryCardStorage storage(library);
  return storage;
}

// A block with scores, settings and labels as the framework writes them: once signed and staged
// as a save, once sealed as the hand-off carries it.
void WriteSeeds()
{
  CrossLaunchBlock block(PD_BLOCK_SIZE);
  block.Reset();
  cPersistentDataManager pd;
  pd.LoadGameInfoFromStorage(block.GetPayload());
  // As the frame loop does at every start, the saved size is stored after the attach.
  const uint32_t saved = uint32_t(pd.GetDataSize());
  std::memcpy(block.GetPayload() + PD_SAVED_SIZE, &saved, 4);
  pd.SetScoreEntry(4, 1, "DRIVER", 3, 12345, 0);
  pd.SetScoreEntry(0, 0, "ACE", 0, 777, 0);
  pd.SetScoreEntry(3, 5, "TUBE", 19, 4242, 0);
  pd.SetScoreEntry(4, 2, "HOME", 5, 99999, 1);
  pd.SetNewScoreEntry(4, 0, "NEW", 1, 99, 0);
  pd.SetControlLabel(1, 2, "GAS");
  pd.SetAutoSave(1);
  MemoryCardStorage& storage = Storage();
  storage.SignAndStage({block.GetPayload(), PD_SAVED_BYTES});
  fuzz_seeds::Write("signed_save", storage.Staging(), CARD_STAGING_SIZE);
  block.Seal();
  fuzz_seeds::Write("sealed_block", block.GetBuffer(), block.GetAllocatedSize());
  block.Reset();
  pd.LoadGameInfoFromStorage(block.GetPayload());
  std::memcpy(block.GetPayload() + PD_SAVED_SIZE, &saved, 4);
  block.Seal();
  fuzz_seeds::Write("sealed_fresh_block", block.GetBuffer(), block.GetAllocatedSize());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  MemoryCardStorage& storage = Storage();

  // As a save file: checksum, then verification against a fresh block.
  static CrossLaunchBlock live(PD_BLOCK_SIZE);
  live.Reset();
  cPersistentDataManager pd;
  pd.LoadGameInfoFromStorage(live.GetPayload());
  const size_t n = size < CARD_STAGING_SIZE ? size : CARD_STAGING_SIZE;
  std::memset(storage.Staging(), 0, CARD_STAGING_SIZE);
  std::memcpy(storage.Staging(), data, n);
  (void)SaveWordChecksum(storage.Staging(), CARD_STAGING_SIZE / 4);
  storage.VerifyAndAccept({live.GetPayload(), PD_SAVED_BYTES});

  // As a persistent block from the hand-off image: every accessor over its fields.
  std::memcpy(live.GetBuffer(), data,
              size < live.GetAllocatedSize() ? size : live.GetAllocatedSize());
  (void)live.IsValid();
  pd.LoadGameInfoFromStorage(live.GetPayload());
  const int game = size > 0 ? data[0] % 7 - 1 : 0;
  const int board = size > 1 ? data[1] % 8 - 1 : 0;
  const int position = size > 2 ? data[2] % 60 - 1 : 0;
  const int type = size > 3 ? data[3] % 6 - 1 : 0;
  char* name = nullptr;
  uint32_t score = 0, flags = 0;
  if (pd.GetScoreEntry(game, board, &name, position, &score, type, &flags) && name)
    (void)name[0];
  pd.SetScoreEntry(game, board, "FUZZ", position, score + 1, type);
  pd.SetNewScoreEntry(game, board, "Z", position, 3, type);
  (void)pd.GetNewScore(game, board, type);
  (void)pd.FindUnreportedScore(game, board, type);
  (void)pd.GetScoreBoardType(game);
  (void)pd.GetSafeRect(game);
  (void)pd.AreContinuesAllowed();
  pd.ClearGameScores(game);
  pd.ClearScores(type, type);
  pd.SetControlLabel(board, position, "LABEL");
  return 0;
}
