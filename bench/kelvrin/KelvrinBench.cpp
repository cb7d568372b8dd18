// The off-road board's frame: the scan-line scheduler (each line in 70-cycle slices, master
// and slave in turn) against the same cycles given as one Execute per processor per line, and
// the renderer. Both processors run busy loops (the master on its RAM and switch port, the
// slave drawing through the video ports), so every slice does real work; a second pair runs
// the generated game as it starts (both processors mostly halted), where the calls alone count.
//
//   build/release/bench/kelvrin/kelvrin_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "framework/source/platfile.h"
#include "framework/source/resfile.h"
#include "tests/kelvrin/kelvrin_fake_framework.h"
#include "voruzid/Kelvrin_Unit/include/GameKelvrin.h"
#include "voruzid/Kelvrin_Unit/include/Kelvrin_Unit.h"
#include "framework/source/MC_Sound.h"
#include <vector>
#include "voruzid/common/MachineAssert.h"

namespace
{
namespace fs = std::filesystem;

// Master: add a counter into 64 bytes of RAM, read the switches, again (LD HL,0xE100; LD B,64;
// LD A,(HL); ADD A,B; LD (HL),A; INC HL; DJNZ -6; IN A,(0xC0); JR -15).
const uint8_t kMasterLoop[] = {0x21, 0x00, 0xE1, 0x06, 0x40, 0x7E, 0x80, 0x77,
                               0x23, 0x10, 0xFA, 0xDB, 0xC0, 0x18, 0xF1};
// Slave: the line to the video address, 32 transparent pair bytes, again (LD A,(0xF802);
// LD (0xF800),A; LD B,32; OUT (0x1B),A; INC A; DJNZ -5; JR -15).
const uint8_t kSlaveLoop[] = {0x3A, 0x02, 0xF8, 0x32, 0x00, 0xF8, 0x06, 0x20,
                              0xD3, 0x1B, 0x3C, 0x10, 0xFB, 0x18, 0xF1};

void IgnoreReport(const char*, const char*, bool*, const char*, int) {}

struct Bench
{
  kelvrintest::FakeFramework fw;
  std::unique_ptr<Kelvrin_Unit> board;
  bool ok = false;

  explicit Bench(bool busy)
  {
    static bool kernel = false;
    if (!kernel)
    {
      console::ee::InitKernel();
      kernel = true;
    }
    SetMachineAssertHandler(&IgnoreReport);
    const std::string dir = KELVRIN_CONTENT_DIR;
    const fs::path root =
        fs::temp_directory_path() / ("kelvrin-bench-" + std::to_string(::getpid()));
    if (dir.empty() || !fs::exists(fs::path(dir) / "kelvrin.sr"))
      return;
    fs::create_directories(root / "classic");
    fs::copy_file(fs::path(dir) / "kelvrin.sr", root / "classic/kelvrin.sr",
                  fs::copy_options::overwrite_existing);
    console::SetSetting("CONSOLE_HOST_ROOT", root.string());
    SetMediaMode(MEDIA_HOST);
    gFramework = &fw;
    board = std::make_unique<Kelvrin_Unit>();
    board->Load(0);
    UnloadResFile();
    fs::remove_all(root);
    if (busy)
    {
      std::memcpy(board->m_Master.m_AddressSpace.PageTable()[0], kMasterLoop, sizeof kMasterLoop);
      std::memcpy(board->m_Slave.m_AddressSpace.PageTable()[0], kSlaveLoop, sizeof kSlaveLoop);
      board->m_Master.Reset();
      board->m_Slave.Reset();
    }
    ok = true;
  }
};

// The frame as the board runs it.
void RunSliced(Kelvrin_Unit& u)
{
  u.RunFrame();
}

// The same frame with each line's 390 cycles given in one Execute per processor.
void RunWhole(Kelvrin_Unit& u)
{
  u.UpdateInputs();
  u.UpdatePlayerStates();
  auto line = [&u](int n)
  {
    u.SlaveMemoryWrite(0xF802, static_cast<uint32_t>(n));
    *u.m_Slave.m_AddressSpace.GetPointer(0xF802) = static_cast<uint8_t>(n);
    u.m_nCurrentCPU = Kelvrin_Unit::s_nCurrentCPU = 0;
    u.m_Master.Execute(Kelvrin_Unit::kLineCycles, false, 0x38, 0, false);
    u.m_nCurrentCPU = Kelvrin_Unit::s_nCurrentCPU = 1;
    u.m_Slave.Execute(Kelvrin_Unit::kLineCycles, false, 0x38, 0, false);
  };
  for (int n = 0; n < 240; ++n)
  {
    line(n);
    std::memcpy(u.m_DisplayCopy + n * 256, u.m_Bitmap + n * 256, 256);
  }
  u.m_nStatusByte &= static_cast<uint8_t>(~2);
  u.m_Master.Execute(10, true, 0x38, 0, false);
  for (int n = 240; n < 256; ++n)
    line(n);
  u.m_nStatusByte |= 2;
}

template <void (*kRun)(Kelvrin_Unit&)> void BM_Frame(benchmark::State& state)
{
  Bench b(state.range(0) != 0);
  if (!b.ok)
  {
    state.SkipWithError("no generated archive (configure with z80asm installed)");
    return;
  }
  for (auto _ : state)
    kRun(*b.board);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  gFramework = nullptr;
}
BENCHMARK(BM_Frame<RunSliced>)->Name("Frame/sliced")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame<RunWhole>)
    ->Name("Frame/whole_lines")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);

// Both forms frame by frame in turn, on two boards running the same programs, so that the
// machine's load (it is shared) weighs on both alike: the cost of each and their ratio.
void BM_SlicedOverWhole(benchmark::State& state)
{
  Bench sliced(state.range(0) != 0), whole(state.range(0) != 0);
  if (!sliced.ok || !whole.ok)
  {
    state.SkipWithError("no generated archive (configure with z80asm installed)");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double slicedNs = 0, wholeNs = 0;
  for (auto _ : state)
  {
    Kelvrin_Unit::s_pKelvrinUnit = sliced.board.get();
    const auto t0 = Clock::now();
    RunSliced(*sliced.board);
    const auto t1 = Clock::now();
    Kelvrin_Unit::s_pKelvrinUnit = whole.board.get();
    RunWhole(*whole.board);
    const auto t2 = Clock::now();
    slicedNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    wholeNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["sliced_us"] = slicedNs / n / 1000.0;
  state.counters["whole_us"] = wholeNs / n / 1000.0;
  state.counters["ratio"] = wholeNs > 0 ? slicedNs / wholeNs : 0.0;
  gFramework = nullptr;
}
BENCHMARK(BM_SlicedOverWhole)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A full redraw of the 1,200 tiles (the scroll moves every frame in the games).
void BM_RenderFull(benchmark::State& state)
{
  Bench b(false);
  if (!b.ok)
  {
    state.SkipWithError("no generated archive (configure with z80asm installed)");
    return;
  }
  uint16_t scroll = 0;
  for (auto _ : state)
  {
    b.board->m_nScrollX = scroll += 8;
    b.board->Render();
  }
  gFramework = nullptr;
}
BENCHMARK(BM_RenderFull)->Unit(benchmark::kMicrosecond);

// The game of variant range(0) through its Game as the framework calls it each frame: RunFrame,
// Render, MixSound of 800 samples (48 kHz at 60 frames a second). The archive stays loaded,
// since the streamed calls read it. Player 1 joins a race and holds the pedal, steering left
// and right by turns; a race ends every few seconds and the next one starts, with its sounds.
void BM_GameFrame(benchmark::State& state)
{
  static bool kernel = false;
  if (!kernel)
  {
    console::ee::InitKernel();
    kernel = true;
  }
  SetMachineAssertHandler(&IgnoreReport);
  const bool track = state.range(0) != 0;
  const std::string archive = track ? "kelvrint.sr" : "kelvrin.sr";
  const std::string dir = KELVRIN_CONTENT_DIR;
  if (dir.empty() || !fs::exists(fs::path(dir) / archive))
  {
    state.SkipWithError("no generated archive (configure with z80asm installed)");
    return;
  }
  const fs::path root =
      fs::temp_directory_path() / ("kelvrin-bench-game-" + std::to_string(::getpid()));
  fs::create_directories(root / "classic");
  fs::copy_file(fs::path(dir) / archive, root / "classic" / archive,
                fs::copy_options::overwrite_existing);
  console::SetSetting("CONSOLE_HOST_ROOT", root.string());
  SetMediaMode(MEDIA_HOST);
  kelvrintest::FakeFramework fw;
  gFramework = &fw;
  gGame = nullptr;
  CreateGame(track ? "kelvrint" : "kelvrin");
  auto* game = static_cast<GameKelvrin*>(gGame);
  game->Init();
  std::vector<int16_t> left(800), right(800);
  int frame = 0;
  for (auto _ : state)
  {
    const uint32_t steer = (frame / 30) % 2 ? 0x100 : 0x200;
    fw.SetPad(0, 0x2000000 | steer | (frame % 200 == 0 ? 0x10 : 0));
    ++frame;
    game->RunFrame();
    game->Render();
    game->MixSound(left.data(), right.data(), 800, 1);
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["races"] = game->m_Unit.m_Master.m_AddressSpace.ReadByte(0xE07E);
  delete game;
  gGame = nullptr;
  MC::Sound65::ReleaseAllSamples();
  UnloadResFile();
  fs::remove_all(root);
  gFramework = nullptr;
}
BENCHMARK(BM_GameFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
