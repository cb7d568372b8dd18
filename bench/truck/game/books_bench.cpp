// books_bench.cpp -- a race end's bookkeeping in the truck racer, on the real clock: the race's
// start and end counted into the audits, a result inserted into a race table, "audt1.nvr",
// "audt2.nvr", "HiSc1.nvr" and "HiSc2.nvr" written into the save image beside the operator's two
// files, and the image packed into the hand-off block and checked back.
#include <benchmark/benchmark.h>

#include <cstring>

#include "port/handoff.h"
#include "truck/game/audits.h"
#include "truck/game/gamesetup.h"
#include "truck/game/highscore.h"
#include "truck/game/nvram2.h"
#include "truck/game/operator.h"
#include "truck/game/saveimage.h"

namespace
{
void RaceEnd(benchmark::State& state)
{
  nvram2_Reset();
  saveimage_Reset();
  std::memset(&g_handoffBlock, 0, sizeof g_handoffBlock);
  nvram2_ModuleInit();
  operator_RegisterTypes();
  audits_RegisterTypes();
  highscore_RegisterTypes();
  SaveImage_bBuilt = 1;
  SaveImage_bValid = 1;
  operator_Load();
  audits_Read();
  highscore_Read();
  GameSetup game{};
  game.track = 4;
  game.racerCount = 8;
  game.racers[0].tagFlags = RACERTAG_HUMAN | RACERTAG_LOCAL;
  game.racers[0].truck = 2;
  int time = 20000;
  for (auto _ : state)
  {
    // The image is unpacked again from the block, as after every upload.
    audits_RecordStartedGame(&game, 0, 0, 0);
    audits_AddDistance(1234.5f);
    HighScoreEntry entry{--time, 2, {'B', 'E', 'N'}};
    const int slot = highscore_InsertRace(&entry, game.track);
    audits_RecordRace(0, 0, -1, slot);
    audits_Write();
    highscore_Write();
    benchmark::DoNotOptimize(saveimage_Pack());
  }
  state.counters["packed_bytes"] = static_cast<double>(g_handoffBlock.size);
}
BENCHMARK(RaceEnd)->Unit(benchmark::kMicrosecond);
} // namespace
