// iop_kernel_test.cpp -- I/O-processor threads and vertical blanks, module loading and reboot,
// and the CD/DVD driver over a disc folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "console/base/scheduler.h"
#include "console/base/settings.h"
#include "console/ee/sif.h"
#include "console/iop/cdvdman.h"
#include "console/iop/intrman.h"
#include "console/iop/ioman.h"
#include "console/iop/kerror.h"
#include "console/iop/loadcore.h"
#include "console/iop/modload.h"
#include "console/iop/ram.h"
#include "console/iop/reboot.h"
#include "console/iop/sysmem.h"
#include "console/iop/thbase.h"
#include "console/iop/thsemap.h"
#include "console/iop/vblank.h"
#include "tests/iop/echo/echo_server.h"
#include "tests/iop/iop_fixture.h"

namespace
{
using namespace iop_test;
namespace iop = console::iop;
namespace sched = console::sched;
namespace fs = std::filesystem;

// ---- priorities and the vertical blank ----

std::atomic<uint64_t> g_busy_calls{0};
std::atomic<uint64_t> g_calls_at_blank{0};
std::atomic<uint64_t> g_calls_seen_by_high{0};
std::atomic<bool> g_high_ran{false};
int g_wake_sema = 0;

int BlankHandler(void*)
{
  if (g_busy_calls == 0)
    return 1; // a field of the console clock before the busy thread runs
  g_calls_at_blank = g_busy_calls.load();
  iop::iSignalSema(g_wake_sema);
  return 1;
}

TEST(IopKernel, ThreadWokenByVblankPreemptsBusyLowerPriorityThreadAtItsNextCall)
{
  // Fresh counts, so the test also holds when repeated in one process.
  g_busy_calls = 0;
  g_calls_at_blank = 0;
  g_calls_seen_by_high = 0;
  g_high_ran = false;
  InitConsole();
  MakeDisc("prio");
  RebootWithImage();
  RunOnIop(
      []
      {
        iop::SemaParam sp;
        sp.initial = 0;
        sp.max = 1;
        g_wake_sema = iop::CreateSema(sp);
        ASSERT_GT(g_wake_sema, 0);
        ASSERT_EQ(iop::RegisterVblankHandler(iop::VB_START, 100, BlankHandler, nullptr), 0);
        EXPECT_EQ(iop::RegisterVblankHandler(iop::VB_START, 100, BlankHandler, nullptr),
                  iop::KE_FOUND_HANDLER);

        iop::ThreadParam high;
        high.priority = 17;
        high.entry = [](void*)
        {
          iop::WaitSema(g_wake_sema);
          g_calls_seen_by_high = g_busy_calls.load();
          g_high_ran = true;
        };
        iop::ThreadParam busy;
        busy.priority = 19;
        busy.entry = [](void*)
        {
          iop::SysClock clock;
          while (!g_high_ran)
          {
            g_busy_calls++;
            iop::GetSystemTime(&clock); // a kernel call: the switch point
          }
        };
        const int h = iop::CreateThread(high);
        const int b = iop::CreateThread(busy);
        // The blank comes while the busy thread runs.
        console::sched::Clock& clock = console::sched::Clock::Get();
        clock.Schedule(clock.NowNanos() + 2000000, [] { iop::OnVBlankStart(); });
        ASSERT_EQ(iop::StartThread(h, nullptr), 0);
        ASSERT_EQ(iop::StartThread(b, nullptr), 0);
        // This thread (priority 30) waits for both to finish their work.
        while (!g_high_ran)
          iop::DelayThread(1000);
        EXPECT_EQ(iop::ReleaseVblankHandler(iop::VB_START, BlankHandler), 0);
        EXPECT_EQ(iop::ReleaseVblankHandler(iop::VB_START, BlankHandler), iop::KE_NOTFOUND_HANDLER);
      },
      30);
  EXPECT_TRUE(g_high_ran);
  EXPECT_GT(g_calls_at_blank.load(), 0u);
  // The high thread ran at the busy thread's next kernel call after the blank: on the virtual
  // clock inside the very call during which the blank came; on the real clock the blank may
  // land between a call and the next count.
  EXPECT_GE(g_calls_seen_by_high.load(), g_calls_at_blank.load());
  EXPECT_LE(g_calls_seen_by_high.load(), g_calls_at_blank.load() + 1);
}

TEST(IopKernel, VerticalBlanksOfTheConsoleClockReachIopWaiters)
{
  InitConsole();
  sceSifInitRpc(0); // attaches the I/O processor to the field clock
  RunOnIop(
      []
      {
        const uint64_t before = iop::VblankCount();
        EXPECT_EQ(iop::WaitVblankStart(), 0);
        EXPECT_EQ(iop::WaitVblankEnd(), 0);
        EXPECT_EQ(iop::WaitVblankStart(), 0);
        EXPECT_GE(iop::VblankCount(), before + 2);
      });
}

TEST(IopKernel, SemaphoresInterruptsAndTheSystemClock)
{
  InitConsole();
  RunOnIop(
      []
      {
        iop::SemaParam sp;
        sp.initial = 1;
        sp.max = 1;
        const int s = iop::CreateSema(sp);
        EXPECT_EQ(iop::SignalSema(s), iop::KE_SEMA_OVF);
        EXPECT_EQ(iop::PollSema(s), 0);
        EXPECT_EQ(iop::PollSema(s), iop::KE_SEMA_ZERO);
        iop::SemaStatus st;
        EXPECT_EQ(iop::ReferSemaStatus(s, &st), 0);
        EXPECT_EQ(st.max, 1);
        EXPECT_EQ(iop::DeleteSema(s), 0);
        EXPECT_EQ(iop::WaitSema(s), iop::KE_UNKNOWN_SEMID);
        sp.initial = 2;
        EXPECT_LT(iop::CreateSema(sp), 0);

        // An SPU2 interrupt raised while interrupts are suspended is delivered at resume.
        static std::atomic<int> s_hits;
        s_hits = 0;
        ASSERT_EQ(iop::RegisterIntrHandler(
                      iop::IRQ_SPU2, 1,
                      [](void*)
                      {
                        s_hits++;
                        return 1;
                      },
                      nullptr),
                  0);
        ASSERT_EQ(iop::EnableIntr(iop::IRQ_SPU2), 0);
        int state = 0;
        ASSERT_EQ(iop::CpuSuspendIntr(&state), 0);
        int again = 0;
        EXPECT_EQ(iop::CpuSuspendIntr(&again), iop::KE_CPUDI);
        iop::RaiseIntr(iop::IRQ_SPU2);
        iop::DelayThread(1000);
        EXPECT_EQ(s_hits.load(), 0);
        iop::CpuResumeIntr(state);
        iop::DelayThread(1000);
        EXPECT_EQ(s_hits.load(), 1);
        EXPECT_EQ(iop::RegisterIntrHandler(
                      iop::IRQ_SPU2, 1, [](void*) { return 1; }, nullptr),
                  iop::KE_FOUND_HANDLER);
        EXPECT_EQ(iop::RegisterIntrHandler(
                      99, 1, [](void*) { return 1; }, nullptr),
                  iop::KE_ILLEGAL_INTRCODE);
        EXPECT_EQ(iop::ReleaseIntrHandler(iop::IRQ_SPU2), 0);

        // The system clock in seconds and microseconds moves with delays.
        iop::SysClock a, b;
        iop::GetSystemTime(&a);
        EXPECT_EQ(iop::DelayThread(1500000), 0);
        iop::GetSystemTime(&b);
        uint32_t sa, ua, sb, ub;
        iop::SysClock2USec(&a, &sa, &ua);
        iop::SysClock2USec(&b, &sb, &ub);
        EXPECT_LT(ua, 1000000u);
        const uint64_t elapsed = (uint64_t{sb} * 1000000 + ub) - (uint64_t{sa} * 1000000 + ua);
        EXPECT_GE(elapsed, 1500000u);
        EXPECT_LT(elapsed, 1600000u);
      });
}

// ---- a device whose work is done when it starts ----

std::atomic<int> g_at_once_hits{0};
std::atomic<int> g_at_once_context{-1};
std::atomic<int> g_at_once_wait{0};
std::atomic<bool> g_at_once_woken{false};
int g_at_once_sema = 0;

int AtOnceHandler(void*)
{
  g_at_once_context = iop::QueryIntrContext();
  g_at_once_wait = iop::WaitSema(g_at_once_sema); // a handler may not block
  iop::iSignalSema(g_at_once_sema);
  g_at_once_hits++;
  return 1;
}

TEST(IopIntr, ALineRaisedAtOnceRunsItsHandlerBeforeTheRaiseReturnsOnlyOnTheRealClock)
{
  InitConsole();
  MakeDisc("atonce");
  RebootWithImage();
  const bool real = !console::sched::Clock::Get().IsVirtual();
  RunOnIop(
      [real]
      {
        g_at_once_hits = 0;
        g_at_once_woken = false;
        iop::SemaParam sp;
        sp.initial = 0;
        sp.max = 1;
        g_at_once_sema = iop::CreateSema(sp);
        ASSERT_GT(g_at_once_sema, 0);
        ASSERT_EQ(iop::RegisterIntrHandler(iop::IRQ_DMA_SPU2_CORE1, 1, AtOnceHandler, nullptr), 0);
        ASSERT_EQ(iop::EnableIntr(iop::IRQ_DMA_SPU2_CORE1), 0);
        // A thread above this one waits for what the handler signals.
        iop::ThreadParam high;
        high.priority = 17;
        high.entry = [](void*)
        {
          iop::WaitSema(g_at_once_sema);
          g_at_once_woken = true;
        };
        const int h = iop::CreateThread(high);
        ASSERT_EQ(iop::StartThread(h, nullptr), 0); // runs at once and waits

        iop::RaiseIntrAtOnce(iop::IRQ_DMA_SPU2_CORE1);
        // On the real clock the handler ran in interrupt context, and the thread it woke took
        // the processor as the raise returned; the virtual clock keeps the event for later.
        EXPECT_EQ(g_at_once_hits.load(), real ? 1 : 0);
        EXPECT_EQ(g_at_once_woken.load(), real);
        iop::DelayThread(1000);
        EXPECT_EQ(g_at_once_hits.load(), 1);
        EXPECT_TRUE(g_at_once_woken.load());
        EXPECT_EQ(g_at_once_context.load(), 1);
        EXPECT_EQ(g_at_once_wait.load(), iop::KE_ILLEGAL_CONTEXT);

        // Suspended interrupts hold the line on either clock until they resume.
        int state = 0;
        ASSERT_EQ(iop::CpuSuspendIntr(&state), 0);
        iop::RaiseIntrAtOnce(iop::IRQ_DMA_SPU2_CORE1);
        iop::DelayThread(1000);
        EXPECT_EQ(g_at_once_hits.load(), 1);
        iop::CpuResumeIntr(state);
        iop::DelayThread(1000);
        EXPECT_EQ(g_at_once_hits.load(), 2);
        EXPECT_EQ(iop::PollSema(g_at_once_sema), 0); // nobody waited this time

        EXPECT_EQ(iop::ReleaseIntrHandler(iop::IRQ_DMA_SPU2_CORE1), 0);
        iop::DeleteSema(g_at_once_sema);
      });
}

// ---- modules and reboot ----

TEST(IopModules, DeletedModuleFileMakesLoadingRetryWithItsMessage)
{
  InitConsole();
  const fs::path folder = MakeDisc("retry");
  RebootWithImage();
  fs::remove(folder / "MODULES2" / "ECHO.IRX");
  InsertDisc(folder);
  const char* path = ECHO_PATH;
  int tries = 0;
  int result;
  testing::internal::CaptureStdout();
  while ((result = sceSifLoadModule(path, 0, nullptr)) < 0)
  {
    std::printf("Can't load irx: %s\n", path);
    if (++tries == 3)
      break;
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, iop::LOAD_ERROR_NO_FILE);
  EXPECT_EQ(tries, 3);
  EXPECT_NE(out.find("Can't load irx: cdrom0:\\MODULES2\\ECHO.IRX;1"), std::string::npos);
  EXPECT_FALSE(iop::IsModuleLoaded("echo"));

  // A missing update image refuses the reboot the same way.
  EXPECT_EQ(sceSifRebootIop("cdrom0:\\MODULES2\\IOPRP300.IMG;1"), 0);
}

TEST(IopModules, BadModulesGiveClearErrors)
{
  InitConsole();
  MakeDisc("bad");
  RebootWithImage();
  const uint32_t free_before = iop::QueryTotalFreeMemSize();
  EXPECT_EQ(sceSifLoadModule("cdrom0:\\MODULES2\\BROKEN.IRX;1", 0, nullptr),
            iop::LOAD_ERROR_BAD_FILE);
  EXPECT_EQ(sceSifLoadModule("cdrom0:\\MODULES2\\CUT.IRX;1", 0, nullptr), iop::LOAD_ERROR_BAD_FILE);
  EXPECT_EQ(sceSifLoadModule("cdrom0:\\MODULES2\\NOSUCH.IRX;1", 0, nullptr),
            iop::LOAD_ERROR_NO_FILE);
  EXPECT_EQ(sceSifLoadModule("nodevice:x.irx", 0, nullptr), iop::LOAD_ERROR_NO_FILE);
  // An entry that fails leaves nothing resident and gives its memory back.
  const char args[] = "-fail";
  const char* const argv[] = {args};
  int result = -1;
  EXPECT_EQ(iop::LoadStartModule(ECHO_PATH, 1, argv, &result), 0);
  EXPECT_EQ(result, iop::NO_RESIDENT_END);
  EXPECT_EQ(sceSifLoadModule(ECHO_PATH, sizeof(args), args), 0);
  EXPECT_FALSE(iop::IsModuleLoaded("ECHO"));
  EXPECT_EQ(iop::QueryTotalFreeMemSize(), free_before);
}

int g_reboot_hooks = 0;

TEST(IopModules, RebootDropsEveryModuleAndItsMemory)
{
  InitConsole();
  MakeDisc("reboot");
  static bool s_hooked = false;
  if (!s_hooked)
    console::ee::AddIopRebootHook([](void*) { g_reboot_hooks++; }, nullptr);
  s_hooked = true;
  const int hooks_before = g_reboot_hooks;
  RebootWithImage();
  EXPECT_EQ(g_reboot_hooks, hooks_before + 1);
  const uint32_t fresh = iop::QueryTotalFreeMemSize();
  ASSERT_EQ(iop::ListModules().size(), 1u);
  EXPECT_EQ(iop::ListModules()[0].name, "IOPRP280");

  EXPECT_GT(sceSifLoadModule("cdrom0:\\MODULES2\\SIO2MAN.IRX;1", 0, nullptr), 0);
  EXPECT_GT(sceSifLoadModule("cdrom0:\\modules2\\padman.irx;1", 0, nullptr), 0);
  EXPECT_GT(sceSifLoadModule(ECHO_PATH, 0, nullptr), 0);
  EXPECT_TRUE(iop::IsModuleLoaded("sio2man"));
  EXPECT_TRUE(iop::IsModuleLoaded("PADMAN.IRX"));
  EXPECT_TRUE(iop::IsModuleLoaded("echo"));
  EXPECT_EQ(iop::ListModules().size(), 4u);
  // The figures a console shows with its platform modules in: about 1.4 MiB free.
  const uint32_t loaded = iop::QueryTotalFreeMemSize();
  EXPECT_LT(loaded, fresh);
  EXPECT_GT(loaded, 1300u * 1024);
  EXPECT_LT(loaded, 1600u * 1024);

  sceSifClientData client;
  ASSERT_EQ(sceSifBindRpc(&client, echo::ECHO_SID, 0), 0);
  ASSERT_NE(client.server, nullptr);

  RebootWithImage();
  EXPECT_EQ(iop::ListModules().size(), 1u);
  EXPECT_FALSE(iop::IsModuleLoaded("echo"));
  EXPECT_EQ(iop::QueryTotalFreeMemSize(), fresh);
  // The old binding is stale; the service is gone until the module is loaded again.
  EXPECT_EQ(sceSifCallRpc(&client, 1, 0, nullptr, 0, nullptr, 0, nullptr, nullptr), SIF_RPCE_STALE);
  EXPECT_EQ(sceSifBindRpc(&client, echo::ECHO_SID, SIF_RPC_M_NOWAIT), 0);
  EXPECT_EQ(client.server, nullptr);
  EXPECT_GT(sceSifLoadModule(ECHO_PATH, 0, nullptr), 0);
  EXPECT_EQ(sceSifBindRpc(&client, echo::ECHO_SID, 0), 0);
  EXPECT_NE(client.server, nullptr);
}

// A thread that holds the I/O processor when it reboots runs its own code on until its next
// kernel call, which a reboot cannot stop. That call must leave the new threads alone: it used
// to hand the processor on as though the caller still owned it, so a thread of the new
// modules that held it lost it, and a thread it then readied never ran.
TEST(IopModules, AThreadRunningAtTheRebootLeavesTheNewThreadsAlone)
{
  InitConsole();
  MakeDisc("running");
  RebootWithImage();
  static std::atomic<bool> s_old_running, s_new_started, s_old_gone, s_readied_ran;
  s_old_running = s_new_started = s_old_gone = s_readied_ran = false;
  auto wait_for = [](const std::atomic<bool>& flag, int ms)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!flag && std::chrono::steady_clock::now() < end)
      std::this_thread::yield();
  };
  sched::Cpu& cpu = sched::Iop();
  // Holds the processor in its own code (no kernel call) across the reboot, then sleeps.
  const int old_thread = cpu.CreateThread(
      [&](void*)
      {
        struct Gone
        {
          ~Gone() { s_old_gone = true; }
        } gone;
        s_old_running = true;
        wait_for(s_new_started, 100);
        cpu.Sleep();
      },
      20, "old");
  ASSERT_GT(old_thread, 0);
  ASSERT_EQ(cpu.StartThread(old_thread, nullptr), 0);
  wait_for(s_old_running, 10000);
  ASSERT_TRUE(s_old_running);
  RebootWithImage();

  // A new thread holds the processor while the old one makes its call, then readies a thread
  // of lower priority and ends: that one must run next.
  const int readied = cpu.CreateThread([&](void*) { s_readied_ran = true; }, 30, "readied");
  const int first = cpu.CreateThread(
      [&](void*)
      {
        s_new_started = true;
        wait_for(s_old_gone, 10000);
        cpu.StartThread(readied, nullptr);
      },
      10, "first");
  ASSERT_GT(readied, 0);
  ASSERT_GT(first, 0);
  ASSERT_EQ(cpu.StartThread(first, nullptr), 0);
  wait_for(s_readied_ran, 5000);
  EXPECT_TRUE(s_old_gone);
  EXPECT_TRUE(s_readied_ran) << "the thread readied after the old thread's call never ran";
  cpu.DeleteWhenDormant(first);
  cpu.DeleteWhenDormant(readied);
}

TEST(IopModules, ModuleLoadsFromAnImageDisc)
{
  InitConsole();
  if (std::system("command -v xorriso >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xorriso is not installed: image discs are not checked";
  const fs::path folder = MakeDisc("iso");
  const fs::path image = folder.string() + ".iso";
  const std::string cmd = "xorriso -as mkisofs -quiet --norock -iso-level 3 -l -V TEST -o '" +
                          image.string() + "' '" + folder.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ASSERT_TRUE(InsertDisc(image)->IsImage());
  RebootWithImage();
  ASSERT_GT(sceSifLoadModule(ECHO_PATH, 0, nullptr), 0);
  sceSifClientData client;
  ASSERT_EQ(sceSifBindRpc(&client, echo::ECHO_SID, 0), 0);
  EXPECT_NE(client.server, nullptr);
  EXPECT_EQ(sceSifCallRpc(&client, echo::ECHO_FN_ECHO, 0, nullptr, 0, nullptr, 0, nullptr, nullptr),
            0);
  fs::remove(image);
}

TEST(IopMemory, AllocatorFiguresAndBadFrees)
{
  iop::ResetSysMemory();
  const uint32_t total = iop::QueryTotalFreeMemSize();
  EXPECT_EQ(total, iop::RAM_SIZE - iop::KERNEL_RESIDENT_SIZE);
  EXPECT_EQ(iop::QueryMaxFreeMemSize(), total);
  void* a = iop::AllocSysMemory(iop::ALLOC_FIRST, 1000, nullptr);
  void* b = iop::AllocSysMemory(iop::ALLOC_LAST, 5000, nullptr);
  void* c = iop::AllocSysMemory(iop::ALLOC_FIRST, 256, nullptr);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(iop::AddrOf(a), iop::KERNEL_RESIDENT_SIZE);
  EXPECT_EQ(iop::AddrOf(b), iop::RAM_SIZE - 5120);
  EXPECT_EQ(iop::AddrOf(a) % iop::SYSMEM_ALIGN, 0u);
  EXPECT_EQ(iop::QueryTotalFreeMemSize(), total - 1024 - 5120 - 256);
  ASSERT_EQ(iop::FreeSysMemory(a), 0);
  // A hole of 1 KiB below c: the largest block is still above c.
  EXPECT_EQ(iop::QueryMaxFreeMemSize(), total - 1024 - 5120 - 256);
  EXPECT_EQ(iop::FreeSysMemory(a), -1);
  int host = 0;
  EXPECT_EQ(iop::FreeSysMemory(&host), -1);
  EXPECT_EQ(iop::AllocSysMemory(iop::ALLOC_FIRST, iop::RAM_SIZE, nullptr), nullptr);
  EXPECT_EQ(iop::AllocSysMemory(iop::ALLOC_FIRST, 0, nullptr), nullptr);
  void* at = iop::AllocSysMemory(iop::ALLOC_ADDRESS, 512, iop::RamBase() + 0x100000);
  EXPECT_EQ(iop::AddrOf(at), 0x100000u);
  EXPECT_EQ(iop::AllocSysMemory(iop::ALLOC_ADDRESS, 512, iop::RamBase() + 0x100000), nullptr);
  EXPECT_EQ(iop::Translate(iop::RAM_SIZE - 4, 8), nullptr);
  EXPECT_EQ(iop::AddrOf(&host), iop::BAD_ADDR);
  iop::ResetSysMemory();
  EXPECT_EQ(iop::QueryTotalFreeMemSize(), total);
}

TEST(IopFiles, HostDevicesShareOneRootAndStayInside)
{
  const fs::path root = fs::temp_directory_path() / ("iop_host_" + std::to_string(getpid()));
  fs::create_directories(root / "sub");
  console::SetSetting("CONSOLE_HOST_ROOT", root.string());
  const int w = iop::IoOpen("host0:sub\\prof.txt", iop::IO_WRONLY | iop::IO_CREAT | iop::IO_TRUNC);
  ASSERT_GE(w, 0);
  EXPECT_EQ(iop::IoWrite(w, "BEGIN: 1\r\n", 10), 10);
  EXPECT_EQ(iop::IoClose(w), 0);
  for (const char* path : {"host:sub/prof.txt", "host1:sub\\prof.txt"})
  {
    const int r = iop::IoOpen(path, iop::IO_RDONLY);
    ASSERT_GE(r, 0) << path;
    char text[16] = {};
    EXPECT_EQ(iop::IoLseek(r, 0, iop::IO_SEEK_END), 10);
    EXPECT_EQ(iop::IoLseek(r, 7, iop::IO_SEEK_SET), 7);
    EXPECT_EQ(iop::IoRead(r, text, sizeof(text)), 3);
    EXPECT_STREQ(text, "1\r\n");
    EXPECT_EQ(iop::IoLseek(r, 0, 7), iop::IO_EINVAL);
    EXPECT_EQ(iop::IoClose(r), 0);
  }
  EXPECT_EQ(iop::IoOpen("host0:../escape.txt", iop::IO_RDONLY), iop::IO_ENOENT);
  EXPECT_EQ(iop::IoOpen("host0:missing.txt", iop::IO_RDONLY), iop::IO_ENOENT);
  EXPECT_EQ(iop::IoOpen("floppy:a.txt", iop::IO_RDONLY), iop::IO_ENODEV);
  EXPECT_EQ(iop::IoRead(77, nullptr, 0), iop::IO_EBADF);
  fs::remove_all(root);
}

// ---- the CD/DVD driver ----

constexpr size_t DATA_BYTES = (3u << 20) + 1234;
std::atomic<int> g_callbacks{0};

TEST(IopCdvd, SectorReadsOfAMultiMegabyteFileMatchEveryByte)
{
  g_callbacks = 0;
  InitConsole();
  MakeDisc("read", DATA_BYTES);
  RebootWithImage();
  RunOnIop(
      []
      {
        ASSERT_EQ(iop::sceCdInit(iop::SCECdINIT), 1);
        EXPECT_EQ(iop::sceCdDiskReady(0), iop::SCECdComplete);
        iop::sceCdlFILE file;
        ASSERT_EQ(iop::sceCdSearchFile(&file, "\\DATA.BIN;1"), 1);
        ASSERT_EQ(file.size, DATA_BYTES);
        EXPECT_EQ(iop::sceCdSearchFile(&file, "\\NOSUCH.BIN;1"), 0);
        ASSERT_EQ(iop::sceCdSearchFile(&file, "\\data.bin;1"), 1);
        iop::sceCdCallback(
            [](int reason)
            {
              if (reason == iop::SCECdFuncRead)
                g_callbacks++;
            });
        constexpr uint32_t CHUNK = 8;
        auto* buf =
            static_cast<uint8_t*>(iop::AllocSysMemory(iop::ALLOC_FIRST, CHUNK * 2048, nullptr));
        ASSERT_NE(buf, nullptr);
        iop::sceCdRMode mode{255, 0, 0, 0};
        const uint32_t sectors = (file.size + 2047) / 2048;
        size_t mismatches = 0, reads = 0;
        for (uint32_t s = 0; s < sectors; s += CHUNK)
        {
          const uint32_t n = std::min(CHUNK, sectors - s);
          ASSERT_EQ(iop::sceCdRead(file.lsn + s, n, buf, &mode), 1);
          if (console::sched::Clock::Get().IsVirtual()) // the read cannot have finished yet
          {
            EXPECT_EQ(iop::sceCdRead(file.lsn + s, n, buf, &mode), 0) << "a second read while busy";
          }
          iop::sceCdSync(0);
          ASSERT_EQ(iop::sceCdGetError(), iop::SCECdErNO);
          ++reads;
          for (uint32_t i = 0; i < n * 2048; ++i)
          {
            const size_t off = size_t{s} * 2048 + i;
            if (off < DATA_BYTES && buf[i] != PatternByte(off))
              ++mismatches;
          }
        }
        EXPECT_EQ(mismatches, 0u);
        EXPECT_EQ(static_cast<size_t>(g_callbacks.load()), reads);
        iop::sceCdCallback(nullptr);

        // The same bytes through file I/O on "cdrom0:", with a seek into the middle.
        const int fd = iop::IoOpen("cdrom0:\\DATA.BIN;1", iop::IO_RDONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(iop::IoLseek(fd, 0, iop::IO_SEEK_END), static_cast<int>(DATA_BYTES));
        EXPECT_EQ(iop::IoLseek(fd, 1000001, iop::IO_SEEK_SET), 1000001);
        EXPECT_EQ(iop::IoRead(fd, buf, 5000), 5000);
        for (int i = 0; i < 5000; ++i)
          if (buf[i] != PatternByte(1000001 + static_cast<size_t>(i)))
            ++mismatches;
        EXPECT_EQ(mismatches, 0u);
        EXPECT_EQ(iop::IoWrite(fd, buf, 16), iop::IO_EACCES);
        EXPECT_EQ(iop::IoClose(fd), 0);
        EXPECT_EQ(iop::IoClose(fd), iop::IO_EBADF);
        EXPECT_EQ(iop::IoOpen("cdrom0:\\DATA.BIN;1", iop::IO_WRONLY), iop::IO_EACCES);
        iop::FreeSysMemory(buf);
      });
}

TEST(IopCdvd, InjectedErrorsSurfaceAsTheDriveCodes)
{
  InitConsole();
  MakeDisc("errors", 64 * 1024);
  RebootWithImage();
  const auto disc = console::hw::CurrentDisc();
  RunOnIop(
      [&]
      {
        iop::sceCdlFILE file;
        ASSERT_EQ(iop::sceCdSearchFile(&file, "\\DATA.BIN;1"), 1);
        auto* buf = static_cast<uint8_t*>(iop::AllocSysMemory(iop::ALLOC_FIRST, 8 * 2048, nullptr));
        iop::sceCdRMode mode{255, 0, 0, 0};
        struct Case
        {
          int code;
        };
        for (const Case c : {Case{iop::SCECdErREAD}, Case{iop::SCECdErTRAY}})
        {
          disc->InjectReadError(c.code, 1);
          ASSERT_EQ(iop::sceCdRead(file.lsn, 8, buf, &mode), 1);
          iop::sceCdSync(0);
          EXPECT_EQ(iop::sceCdGetError(), c.code);
          // The retry goes through.
          ASSERT_EQ(iop::sceCdRead(file.lsn, 8, buf, &mode), 1);
          iop::sceCdSync(0);
          EXPECT_EQ(iop::sceCdGetError(), iop::SCECdErNO);
        }
        disc->InjectNotReady(3);
        for (int i = 0; i < 3; ++i)
          EXPECT_EQ(iop::sceCdDiskReady(1), iop::SCECdNotReady);
        EXPECT_EQ(iop::sceCdDiskReady(1), iop::SCECdComplete);

        disc->SetNoDisc(true);
        EXPECT_EQ(iop::sceCdGetDiskType(), iop::SCECdNODISC);
        EXPECT_EQ(iop::sceCdRead(file.lsn, 8, buf, &mode), 0);
        EXPECT_EQ(iop::sceCdGetError(), iop::SCECdErNODISC);
        disc->SetNoDisc(false);

        disc->SetType(console::hw::DISC_TYPE_CD);
        EXPECT_EQ(iop::sceCdGetDiskType(), iop::SCECdPS2CD);
        disc->SetType(console::hw::DISC_TYPE_DVD);
        EXPECT_EQ(iop::sceCdGetDiskType(), iop::SCECdPS2DVD);

        // A buffer outside I/O-processor RAM is refused.
        uint8_t host[2048];
        EXPECT_EQ(iop::sceCdRead(file.lsn, 1, host, &mode), 0);
        EXPECT_EQ(iop::sceCdGetError(), iop::SCECdErBUFFER);

        // Streaming reads continue from where the previous one ended.
        ASSERT_EQ(iop::sceCdStInit(64, 8, buf), 1);
        ASSERT_EQ(iop::sceCdStStart(file.lsn + 1, &mode), 1);
        uint32_t err = 0;
        EXPECT_EQ(iop::sceCdStRead(2, buf, 0, &err), 2);
        EXPECT_EQ(iop::sceCdStRead(1, buf + 4096, 0, &err), 1);
        EXPECT_EQ(err, 0u);
        EXPECT_EQ(buf[4096], PatternByte(3 * 2048));
        EXPECT_EQ(iop::sceCdStStop(), 1);
        iop::FreeSysMemory(buf);
      });
}

// A read the host serves at once (no added latency) is complete when the real clock's
// sceCdRead returns; on the virtual clock, or with latency, it completes later on the clock.
// Either way the callback comes once and the bytes and the error are the same.
TEST(IopCdvd, AReadCompletesWhenAcceptedOnlyOnTheRealClockWithoutLatency)
{
  InitConsole();
  MakeDisc("latency", 64 * 1024);
  RebootWithImage();
  const auto disc = console::hw::CurrentDisc();
  const bool real = !console::sched::Clock::Get().IsVirtual();
  RunOnIop(
      [&]
      {
        iop::sceCdlFILE file;
        ASSERT_EQ(iop::sceCdSearchFile(&file, "\\DATA.BIN;1"), 1);
        auto* buf = static_cast<uint8_t*>(iop::AllocSysMemory(iop::ALLOC_FIRST, 8 * 2048, nullptr));
        ASSERT_NE(buf, nullptr);
        iop::sceCdRMode mode{255, 0, 0, 0};
        g_callbacks = 0;
        iop::sceCdCallback(
            [](int reason)
            {
              if (reason == iop::SCECdFuncRead)
                g_callbacks++;
            });
        struct Case
        {
          uint32_t latency_us;
          int injected; // drive code of an injected fault, 0 none
          // (the latency is long enough that a busy host cannot pass it between two checks)
          bool at_once;
        };
        const Case cases[] = {{0, 0, real}, {0, iop::SCECdErREAD, real}, {200000, 0, false}};
        for (const Case& c : cases)
        {
          disc->SetLatencyUs(c.latency_us);
          if (c.injected)
            disc->InjectReadError(c.injected, 1);
          std::memset(buf, 0xEE, 8 * 2048);
          const int before = g_callbacks;
          ASSERT_EQ(iop::sceCdRead(file.lsn + 1, 8, buf, &mode), 1);
          EXPECT_EQ(g_callbacks - before, c.at_once ? 1 : 0) << c.latency_us << " us";
          EXPECT_EQ(iop::sceCdSync(1) == 0, c.at_once) << c.latency_us << " us";
          iop::sceCdSync(0);
          EXPECT_EQ(g_callbacks - before, 1);
          EXPECT_EQ(iop::sceCdGetError(), c.injected ? c.injected : iop::SCECdErNO);
          size_t mismatches = 0;
          for (uint32_t i = 0; i < 8 * 2048; ++i)
            if (buf[i] != (c.injected ? 0xEE : PatternByte(2048 + i)))
              ++mismatches;
          EXPECT_EQ(mismatches, 0u) << c.latency_us << " us, fault " << c.injected;
        }
        disc->SetLatencyUs(0);
        iop::sceCdCallback(nullptr);
        iop::FreeSysMemory(buf);
      });
}
} // namespace
