// board_disk_bench.cpp -- the drive's 255-sector read through its registers on the real clock,
// as the driver moves it (32-bit reads of the data register, a status read an interrupt), with
// the drive's own rate set far above the host's so the host's cost is what is measured.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "board/bus/board.h"
#include "board/bus/cab_io.h"
#include "board/ide/ide_drive.h"
#include "console/base/settings.h"
#include "tests/support/board_fresh.h"

namespace
{
using namespace board;
constexpr uint32_t TF = 0xA0000000 | IDE_TASK_FILE;
constexpr uint32_t ALT = 0xA0000000 | IDE_CONTROL;

void BM_Read255Sectors(benchmark::State& state)
{
  namespace fs = std::filesystem;
  const fs::path image =
      fs::temp_directory_path() / ("board_disk_bench." + std::to_string(getpid()) + ".img");
  // Made sparse: 64 MB of nothing, read a new stretch each time, so the drive's read-ahead
  // never holds it already.
  constexpr uint32_t SECTORS = 64 * 2048;
  std::ofstream{image};
  fs::resize_file(image, uint64_t(SECTORS) * IDE_SECTOR);
  console::SetSetting("BOARD_DISK", image.string());
  console::SetSetting("BOARD_DISK_MBPS", "1000");
  boardfresh::Make("real", [] {});
  uint32_t lba = 0;
  for (auto _ : state)
  {
    lba = (lba + 255) % (SECTORS - 255);
    cab_io_w8(TF + IDE_HEAD, uint8_t(0x40 | lba >> 24));
    cab_io_w8(TF + IDE_LBA2, uint8_t(lba >> 16));
    cab_io_w8(TF + IDE_LBA1, uint8_t(lba >> 8));
    cab_io_w8(TF + IDE_LBA0, uint8_t(lba));
    cab_io_w8(TF + IDE_COUNT, 255);
    cab_io_w8(TF + IDE_STATUS, 0x20);
    for (int s = 0; s < 255; s++)
    {
      while (cab_io_r8(ALT) & IDE_ST_BSY)
      {
      }
      if (!(cab_io_r8(TF + IDE_STATUS) & IDE_ST_DRQ))
      {
        state.SkipWithError("the drive ended the read early");
        break;
      }
      for (uint32_t i = 0; i < IDE_SECTOR / 4; i++)
        benchmark::DoNotOptimize(cab_io_r32(TF + IDE_DATA));
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 255 * IDE_SECTOR);
  SetCurrent(nullptr);
  console::SetSetting("BOARD_DISK", "");
  fs::remove(image);
}
BENCHMARK(BM_Read255Sectors)->Unit(benchmark::kMillisecond);
} // namespace
