// fsys_bench.cpp -- the disk volume on the real clock, the drive at its default rate (8 MB/s
// of board time): the mount of a volume of 500 files in 10 folders, RdFile of a 4 MB file
// against the drive's set rate and against 4 MB read from "rd0" alone in the same iteration,
// and the disk test's file-system check of the game disk against the drive's set rate.
// Goal: RdFile and the check at least 0.8 of the drive's own rate ("ratio").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "board/bus/ram.h"
#include "board/devices/board_regs.h"
#include "cabinet/disk/hd.h"
#include "cabinet/fsys/fsys.h"
#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/selftest/st_disk.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/video/txt.h"
#include "tests/arcade/kernel/cab_start.h"
#include "tests/support/board_fresh.h"

namespace
{
constexpr uint32_t BIG = 4 << 20;

// A fresh board on the real clock with `volume` as its disk, the kernel, the records and the
// drive started.
void Boot(const char* volume = FSYS_BENCH_VOLUME)
{
  console::SetSetting("BOARD_DISK", volume);
  boardfresh::Make("real", [] {});
  static uint8_t* bram = board::MapBram();
  std::memset(bram, 0, board::BRAM_LANES);
  board::Current().regs().AttachBram(bram);
  CabStartKernel();
  CabVecSet(CAB_VEC_FRAME_WAIT, CabFrameByCount);
  CabIntLevelSet(CAB_LEVEL_ON);
  ee_init();
  fsys_install();
  hd_init();
}

void BM_Mount500Files(benchmark::State& state)
{
  for (auto _ : state)
  {
    state.PauseTiming();
    Boot();
    state.ResumeTiming();
    if (fsys_mount("/rd0", "/d0") != FSYS_MOUNT_SUCC)
      state.SkipWithError("the bench volume did not mount");
  }
  state.counters["files"] = double(fsys_volume()->count);
  cab_cp0_w(CAB_CP0_STATUS, CAB_SR_BOOT);
}
BENCHMARK(BM_Mount500Files)->Unit(benchmark::kMillisecond)->Iterations(5);

// `bytes` from `lba` of "rd0" through the driver alone: the rate the drive gives a request.
void RawRead(int fd, uint32_t lba, void* buffer, uint32_t bytes)
{
  QioIOQ* q = qio_getioq();
  q->file = fd;
  q->timeout = 5000000;
  qio_readwpos(q, lba, buffer, int32_t(bytes));
  while (!q->iostatus)
    CabIdle();
  qio_freeioq(q);
}

void BM_RdFile4MBAgainstTheDrive(benchmark::State& state)
{
  Boot();
  if (fsys_mount("/rd0", "/d0") != FSYS_MOUNT_SUCC)
  {
    state.SkipWithError("the bench volume did not mount");
    return;
  }
  uint32_t word = 0;
  fsys_lookup("/big.rom", &word);
  const FsysFile& big = fsys_volume()->files[word & 0xFFFFFF];
  static std::vector<uint8_t> buffer(BIG);
  const int raw = libc::open("/rd0", 0);
  double drive_s = 0, file_s = 0;
  for (auto _ : state)
  {
    // Copy 1 or 2 for the raw read (RdFile reads copy 0), so neither finds the other's
    // sectors in the drive's read-ahead.
    const auto& set = big.sets[1 + state.iterations() % 2].list[0];
    const auto t0 = std::chrono::steady_clock::now();
    RawRead(raw, set.lba, buffer.data(), BIG);
    const auto t1 = std::chrono::steady_clock::now();
    if (RdFile("", "big.rom", BIG, buffer.data()) != int(BIG))
      state.SkipWithError("RdFile read short");
    const auto t2 = std::chrono::steady_clock::now();
    drive_s += std::chrono::duration<double>(t1 - t0).count();
    file_s += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = double(state.iterations());
  // The drive's rate as set (BOARD_DISK_MBPS, 8 MB/s of board time, which the real clock
  // keeps to the wall), what "rd0" alone gets of it, and RdFile's share of each.
  state.counters["rd0_MBps"] = n * BIG / drive_s / 1e6;
  state.counters["rdfile_MBps"] = n * BIG / file_s / 1e6;
  state.counters["ratio"] = n * BIG / file_s / 8e6;
  state.counters["ratio_rd0"] = drive_s / file_s;
  libc::close(raw);
  cab_cp0_w(CAB_CP0_STATUS, CAB_SR_BOOT);
}
BENCHMARK(BM_RdFile4MBAgainstTheDrive)->Unit(benchmark::kMillisecond)->Iterations(4);

// The check's frame waits also step the switches; REVERSE is held once the verdict is up (rows
// 23-25 are the verdict's alone), which ends the check's last wait.
uint32_t ReverseAtTheVerdict(int which)
{
  for (int row = 23; which == 1 && row <= 25; row++)
    for (int column = 0; column < TXT_COLUMNS; column++)
      if (txt_shown(column, row))
        return SW_REVERSE;
  return 0;
}

void FrameWithSwitches(int n)
{
  CabFrameByCount(n);
  sw_service();
}

void BM_FsysCheckOfTheGameDisk(benchmark::State& state)
{
  Boot(FSYS_CHECK_VOLUME);
  CabVecSet(CAB_VEC_FRAME_WAIT, FrameWithSwitches);
  sw_hook_set(ReverseAtTheVerdict);
  if (fsys_mount("/rd0", "/d0") != FSYS_MOUNT_SUCC)
  {
    state.SkipWithError("the game disk did not mount");
    return;
  }
  // Every copy of every file is read whole.
  double bytes = 0;
  const FsysVolume* v = fsys_volume();
  for (uint32_t f = 0; f < v->count; f++)
    for (const auto& set : v->files[f].sets)
      bytes += v->files[f].valid && set.count ? v->files[f].size : 0;
  double seconds = 0;
  for (auto _ : state)
  {
    txt_clear();
    sw_flush();
    const auto t0 = std::chrono::steady_clock::now();
    if (fsys_check(0) != 0)
      state.SkipWithError("the check did not start");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!txt_shown(26, 24)) // "Filesystem is A-OK"
      state.SkipWithError("the game disk is not A-OK");
  }
  const double n = double(state.iterations());
  state.counters["MB"] = bytes / 1e6;
  state.counters["check_MBps"] = n * bytes / seconds / 1e6;
  state.counters["ratio"] = n * bytes / seconds / 8e6;
  sw_hook_set(nullptr);
  cab_cp0_w(CAB_CP0_STATUS, CAB_SR_BOOT);
}
BENCHMARK(BM_FsysCheckOfTheGameDisk)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
