// cab_kernel_test.cpp -- the kernel's queues, timers, dispatch, status texts and queued I/O on
// a fresh board.
#include <string>
#include <vector>

#include "cabinet/kernel/cab_status.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/libc/cab_libc.h"
#include "tests/arcade/kernel/cab_fixture.h"

namespace
{
// Log appends here in call order. It outlives a single test, so each test that compares it clears
// it first.
std::vector<std::string> g_log;

void Log(uint32_t param)
{
  g_log.push_back("routine " + std::to_string(param));
}

// The kernel's records keep 32-bit addresses: what it links lives in static storage, as the
// image's own records do.
CabTimer g_a, g_b, g_t;
CabAction g_act, g_ast_node;
QioMutex g_mutex;

// Zeroing the whole timer also drops the queue links an earlier test may have left in this static
// node, so it must not be on a list when this is called. The routine logs `param`, which is how
// the tests tell the nodes apart.
CabTimer& MakeTimer(CabTimer& t, uint32_t delta, uint32_t param)
{
  t = {};
  t.action.routine = Log;
  t.action.param = param;
  t.delta = delta;
  return t;
}

using Timers = CabKernel;

// The list stores each delta relative to the node before it. Starting b (1000) after a (3000) puts
// b in front and leaves a with 3000 - 1000 = 2000, so a tick has only the head to count down.
TEST_F(Timers, SameTickDeltasExpireInOrderAndListRelative)
{
  g_log.clear();
  CabTimer &a = MakeTimer(g_a, 3000, 3000), &b = MakeTimer(g_b, 1000, 1000);
  ASSERT_EQ(CabTimerStart(&a), 0);
  ASSERT_EQ(CabTimerStart(&b), 0);
  EXPECT_EQ(b.delta, 1000u);
  EXPECT_EQ(a.delta, 2000u);
  EXPECT_EQ(b.action.next.get(), &a.action);
  // Started twice: refused, nothing changes.
  EXPECT_EQ(CabTimerStart(&a), -1);
  EXPECT_EQ(a.delta, 2000u);
  InterruptsOn();
  WaitUs(5000);
  EXPECT_EQ(g_log, (std::vector<std::string>{"routine 1000", "routine 3000"}));
  // Expiry has already unlinked a, and cancelling a timer that is not on the list gives -1.
  EXPECT_EQ(CabTimerCancel(&a), -1);
}

// Interrupts stay off here, so the two direct CabTick calls are the only ticks and the elapsed
// time is known.
TEST_F(Timers, TickCarriesTheOvershootIntoTheNextNode)
{
  g_log.clear();
  // The clock rate is pinned so that CabTick turns counts into microseconds at a known rate.
  // WaitUs takes 50 counts per microsecond, so 2500 us is 125000 counts.
  CabClockSet(100000000);
  CabTick(0); // the last tick is now
  CabTimer &a = MakeTimer(g_a, 1000, 1), &b = MakeTimer(g_b, 5000, 2);
  CabTimerStart(&a);
  CabTimerStart(&b);
  WaitUs(2500);
  CabTick(0);
  // a expired with 1500 to spare, which b's delta loses (the accesses between cost a few
  // microseconds of board time).
  EXPECT_NEAR(double(a.delta), 1500, 10);
  // b was stored as 5000 - 1000 = 4000 behind a. Taking off the 1500 that a did not use leaves
  // 2500.
  EXPECT_NEAR(double(b.delta), 2500, 10);
  // An expired timer is only moved to the action queue. Its routine does not run until CabActRun.
  EXPECT_TRUE(bool(a.action.queue));
  // b leaves the list before the runner lets interrupts in, so only a's routine can reach the log.
  CabTimerCancel(&b);
  CabActRun(cab_cp0_r(CAB_CP0_STATUS), cab_cp0_r(CAB_CP0_STATUS) | CAB_LEVEL_ON);
  EXPECT_EQ(g_log, (std::vector<std::string>{"routine 1"}));
}

// b is stored as 2000 behind a, so removing a must add its 1000 back or b would expire too early.
TEST_F(Timers, CancelGivesItsDeltaToTheNext)
{
  CabTimer &a = MakeTimer(g_a, 1000, 1), &b = MakeTimer(g_b, 3000, 2);
  CabTimerStart(&a);
  CabTimerStart(&b);
  EXPECT_EQ(CabTimerCancel(&a), 0);
  EXPECT_EQ(b.delta, 3000u);
  EXPECT_EQ(CabTimerCancel(&a), -1);
  EXPECT_EQ(CabTimerCancel(&b), 0);
}

TEST_F(Timers, QueueingRules)
{
  CabAction& act = g_act;
  act = {};
  act.routine = Log;
  CabActQueue(&act);
  CabQueueHead* on = act.queue.get();
  ASSERT_NE(on, nullptr);
  // Already on the action queue: 0 and not linked twice.
  CabActQueue(&act);
  EXPECT_EQ(act.queue.get(), on);
  EXPECT_EQ(act.next.get(), nullptr);
  // The level decides before the link does: act is queued in all three calls, yet 1 and -1 get
  // codes of their own. Only level 0, which is accepted for a free action, gets as far as the 3
  // for one already linked.
  EXPECT_EQ(CabAstQueue(&act, 0), 3);
  EXPECT_EQ(CabAstQueue(&act, 1), 2);
  EXPECT_EQ(CabAstQueue(&act, -1), 1);
  EXPECT_EQ(CabQueueInsert(nullptr, &act), nullptr);
  g_log.clear();
  CabActRun(cab_cp0_r(CAB_CP0_STATUS), cab_cp0_r(CAB_CP0_STATUS) | CAB_LEVEL_ON);
  EXPECT_EQ(g_log.size(), 1u);
  // The runner clears the link when it takes the action off, which is what allows it to be queued
  // again.
  EXPECT_FALSE(bool(act.queue));
}

CabAction g_victim;
// Removes itself from the tick vector, so it acts on one tick only. Other tests use it merely as a
// non-null vector value.
void Clobber()
{
  g_victim.routine = Log;
  CabVecSet(CAB_VEC_TICK, nullptr);
}
// Does nothing. It only has to be a different routine from the Log that Clobber puts in its place.
void Victim(uint32_t) {}

using TimersDeathTest = CabKernel;
TEST_F(TimersDeathTest, ClobberedRoutineStops)
{
  // The tick callback changes the action's routine between its unlinking and its call: the
  // runner lowers the level, the tick comes in first.
  EXPECT_EXIT(
      {
        g_victim = {};
        g_victim.routine = Victim;
        CabVecSet(CAB_VEC_TICK, Clobber);
        CabActQueue(&g_victim);
        WaitUs(1500); // the tick's cause is pending, its level masked
        CabActRun(CAB_SR_BOOT, CAB_SR_BOOT | CAB_LEVEL_ON);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(STOPPED), "stopped: Act_q_rtn clobbered");
}

// The expected reason ends at "sixty-", whose hyphen is the 62nd character. Cause is reduced to
// 0x200 before the stop, so reading exactly 0x200 back shows that saving register 31 in the word
// before it did not spill over.
TEST_F(TimersDeathTest, FatalKeepsOneWordPerRegisterInsideTheRecord)
{
  // Register 31 lands at 0x800004F0 and leaves Cause (0x800004F4) to Cause.
  EXPECT_EXIT(
      {
        // Only the test's own level in Cause: the system controller's causes go.
        cab_io_w32(CAB_SC_INT_CAUSE, 0);
        cab_cp0_w(CAB_CP0_CAUSE, CAB_CAUSE_IP1);
        CabFatal("a message longer than the record keeps, which is cut at sixty-two characters");
      },
      ::testing::ExitedWithCode(STOPPED),
      "stopped: a message longer than the record keeps, which is cut at sixty-, ra set, "
      "cause 0x200");
}

using Dispatch = CabKernel;

// Nesting seen by a tick that came in during ActionRoutine. The test expects 2: the tick that ran
// the action, and the one on top of it.
uint32_t g_nested_depth = 0;
bool g_in_action = false;
std::vector<std::string> g_order;

// Ticks outside the action are ignored, since they would overwrite the depth with their own.
void TickSeen()
{
  if (g_in_action)
    g_nested_depth = uint32_t(g_cab_exc.nesting);
}

// Logs nesting 0 because an AST runs only after the last interrupt level is left, unlike an
// action, which runs at nesting 1.
void AstRoutine(uint32_t)
{
  g_order.push_back("ast nesting " + std::to_string(g_cab_exc.nesting) + " level " +
                    std::to_string(g_cab_ast_level));
}
CabAction g_ast;

void ActionRoutine(uint32_t)
{
  g_order.push_back("action nesting " + std::to_string(g_cab_exc.nesting));
  g_ast = {};
  g_ast.routine = AstRoutine;
  // Queued from inside the action, the AST has to wait. Its entry must come after "action done"
  // even though an interrupt is taken and left in between.
  EXPECT_EQ(CabAstQueue(&g_ast, 0), 0);
  // Interrupts are on in an action: the next tick nests.
  g_in_action = true;
  const uint32_t ticks = g_cab_exc.interrupts;
  // Spins until another interrupt has been counted. CabIdle lets board time pass, and with
  // interrupts off the loop would not end.
  while (g_cab_exc.interrupts == ticks)
    CabIdle();
  g_in_action = false;
  g_order.push_back("action done");
}

TEST_F(Dispatch, NestedInterruptInAnActionThenAstWhenTheLastLevelIsLeft)
{
  g_order.clear();
  g_nested_depth = 0;
  CabVecSet(CAB_VEC_TICK, TickSeen);
  CabTimer& t = g_t;
  t = {};
  t.action.routine = ActionRoutine;
  // The smallest delta, so the first tick after interrupts go on expires it.
  t.delta = 1;
  CabTimerStart(&t);
  InterruptsOn();
  WaitUs(5000);
  EXPECT_EQ(g_nested_depth, 2u);
  EXPECT_EQ(g_order,
            (std::vector<std::string>{"action nesting 1", "action done", "ast nesting 0 level 0"}));
  CabVecSet(CAB_VEC_TICK, nullptr);
}

TEST_F(Dispatch, LevelWithoutHandlerIsMaskedOnce)
{
  // Level 7 without its handler: Count reaching Compare is taken once, then masked.
  CabVecSet(CAB_VEC_LEVEL0 + 7 - 1, nullptr);
  const uint32_t before = g_cab_exc.interrupts;
  cab_io_w32(CAB_SC_INT_MASK, 0); // no ticks
  // 500 counts are 10 us, well inside the 100 us wait below.
  cab_cp0_w(CAB_CP0_COMPARE, cab_cp0_r(CAB_CP0_COUNT) + 500);
  InterruptsOn();
  WaitUs(100);
  // 0x8000 is level 7's mask bit in Status. The dispatcher clears it because nothing acknowledges
  // the cause, which would otherwise interrupt again at once.
  EXPECT_EQ(cab_cp0_r(CAB_CP0_STATUS) & 0x8000, 0u);
  EXPECT_EQ(g_cab_exc.interrupts - before, 1u);
  // A second, longer wait shows that the masked level stays quiet.
  WaitUs(1000);
  EXPECT_EQ(g_cab_exc.interrupts - before, 1u);
}

// The counterpart of the test above: with the level's handler in place, the pending bit in Cause
// is cleared and the mask bit in Status stays set.
TEST_F(Dispatch, CountCompareOnLevel7IsAcknowledged)
{
  cab_cp0_w(CAB_CP0_COMPARE, cab_cp0_r(CAB_CP0_COUNT) + 500);
  InterruptsOn();
  WaitUs(100);
  EXPECT_EQ(cab_cp0_r(CAB_CP0_CAUSE) & 0x8000, 0u);
  EXPECT_NE(cab_cp0_r(CAB_CP0_STATUS) & 0x8000, 0u);
}

CabExceptionFrame g_other_frame;
uint32_t g_pre_seen = 0;
void PreHook(CabExceptionFrame* frame)
{
  g_pre_seen = uint32_t(frame->cause);
}
// Returns a frame other than the one it was given, which the dispatcher must refuse, since this
// one holds no saved registers to resume from.
CabExceptionFrame* PostHook(CabExceptionFrame*)
{
  return &g_other_frame;
}

TEST_F(Dispatch, HooksSeeTheFrameAndAnotherFrameIsRefused)
{
  CabVecSet(CAB_VEC_PRE_HOOK, PreHook);
  CabVecSet(CAB_VEC_POST_HOOK, PostHook);
  // The refusal is reported on stderr, so the capture must start before interrupts go on.
  testing::internal::CaptureStderr();
  InterruptsOn();
  WaitUs(1500); // a tick
  const std::string err = testing::internal::GetCapturedStderr();
  CabVecSet(CAB_VEC_PRE_HOOK, nullptr);
  CabVecSet(CAB_VEC_POST_HOOK, nullptr);
  EXPECT_NE(g_pre_seen & 0x400, 0u); // level 2 pending, code 0
  EXPECT_NE(err.find("post-hook's other frame is refused"), std::string::npos) << err;
  // The interrupted call went on: interrupts are still on.
  EXPECT_EQ(cab_cp0_r(CAB_CP0_STATUS) & 1, 1u);
  EXPECT_GT(CabExcTime(1), 0u);
  EXPECT_EQ(CabExcTime(0), 0u);
}

TEST_F(Dispatch, VectorsAndNames)
{
  // Index 41 is outside the table: setting it has no effect and reading it gives null.
  EXPECT_EQ(CabVecSet(41, Clobber), nullptr);
  EXPECT_EQ(CabVecGet(41), nullptr);
  EXPECT_EQ(CabVecSet(CAB_VEC_SPARE, Clobber), nullptr);
  // CabVecSet returns the previous entry, so this one call both clears the vector and proves that
  // the line before had stored it.
  EXPECT_EQ(CabVecSet(CAB_VEC_SPARE, nullptr), reinterpret_cast<CabVecFn>(Clobber));
  EXPECT_STREQ(CabExcName(20), "Undefined exception");
  EXPECT_STREQ(CabExcName(7), "Bus error on D fetch");
  EXPECT_STREQ(CabFpTrapName(3), "FP Divide by zero");
  // The vertical sync's vector enables its source.
  CabVecSet(CAB_VEC_VSYNC, Clobber);
  EXPECT_NE(cab_io_r32(CAB_INT_ENABLE) & 0x80, 0u);
  CabVecSet(CAB_VEC_VSYNC, nullptr);
  // No game linked: the default block.
  EXPECT_EQ(CabGameInfoGet()->option_arg, 0x700u);
  EXPECT_EQ(CabGameInfoGet()->entry.get(), st_nogame);
}

// RAM is 0x800000 bytes, so a block may end exactly at its limit. 0x807FFFFC + 8 runs four bytes
// past it, and 0xFFFFFFF0 + 0x20 wraps round to 0x10, which a plain comparison of end addresses
// would miss.
TEST_F(Dispatch, AddressCheck)
{
  EXPECT_EQ(CabAddrCheck(0x80000000, 0x800000), 0);
  EXPECT_EQ(CabAddrCheck(0xA07FFFFC, 4), 0);
  EXPECT_EQ(CabAddrCheck(0x807FFFFC, 8), -1);
  EXPECT_EQ(CabAddrCheck(0xFFFFFFF0, 0x20), -1);
  EXPECT_EQ(CabAddrCheck(0x00400000, 4), -1); // unmapped: no TLB on the host
}

// Count is moved back by whole Compare periods and their number returned: 3500 against 1000 is 3
// periods. The result is at least 1, even when Count has not reached Compare.
TEST_F(Dispatch, TimerCatchUpCountsPeriods)
{
  cab_cp0_w(CAB_CP0_COMPARE, 1000);
  cab_cp0_w(CAB_CP0_COUNT, 1500);
  EXPECT_EQ(CabTimerCatchUp(), 1u);
  // Only an upper bound is checked, because Count goes on running after it is set back to about
  // 500.
  EXPECT_LT(cab_cp0_r(CAB_CP0_COUNT), 1000u);
  cab_cp0_w(CAB_CP0_COUNT, 500); // short of Compare: untouched
  EXPECT_EQ(CabTimerCatchUp(), 1u);
  cab_cp0_w(CAB_CP0_COUNT, 3500);
  EXPECT_EQ(CabTimerCatchUp(), 3u);
}

std::vector<std::string> g_text;
// Keeps the row and drops the column, so an entry reads like "24:text".
void TextOut(int, int row, const char* text)
{
  g_text.push_back(std::to_string(row) + ":" + text);
}

using VideoTiming = CabKernel;

TEST_F(VideoTiming, MeasuresTheBoardAndRunsFramesOnTheVerticalSync)
{
  g_text.clear();
  CabTextOutSet(TextOut);
  InterruptsOn();
  CabVideoTimingInit();
  const CabVideoTiming* vt = CabVideoTimingGet();
  EXPECT_EQ(vt->poll_mode, 0);
  EXPECT_EQ(vt->lines_per_frame, 416u);
  EXPECT_EQ(vt->frames_per_second, 60u);
  EXPECT_EQ(vt->frame_start_line, 384u);
  EXPECT_EQ(CabClockHz(), 100000000u);
  // Text is written only when a measurement goes wrong, so an empty log means none did.
  EXPECT_TRUE(g_text.empty());
  const uint32_t frames = vt->frames;
  CabFrameWait(9);
  EXPECT_NEAR(double(vt->frames - frames), 10, 1);
  // Takes the callback out again, so that later output does not land in g_text.
  CabTextOutSet(nullptr);
}

TEST_F(VideoTiming, WithoutVsyncInterruptsTheTickPollsTheLine)
{
  g_text.clear();
  CabTextOutSet(TextOut);
  CabIntLevelSet(CAB_LEVEL_ON & ~0x2000u); // level 5 masked: no vertical-sync interrupt
  CabVideoTimingInit();
  const CabVideoTiming* vt = CabVideoTimingGet();
  EXPECT_EQ(vt->poll_mode, 1);
  // Must be an ASSERT, as front() on an empty vector is undefined.
  ASSERT_FALSE(g_text.empty());
  EXPECT_EQ(g_text.front(), "24:No VSYNC interrupts detected");
  // The tick's poller drives the frame service from the line counter.
  const uint32_t frames = vt->frames;
  // Half a second at 60 frames per second is 30 frames.
  WaitUs(500000);
  EXPECT_NEAR(double(vt->frames - frames), 30, 2);
  CabTextOutSet(nullptr);
}

TEST(CabStatus, Texts)
{
  struct Case
  {
    uint32_t code;
    const char* text;
  };
  // Bits 8 and 9 choose the severity (0 error, 1 fyi, 3 warning), the bits above them the facility
  // and the low byte the message. 0x3500 is thus HDIO, fyi, message 0. An unknown status is
  // printed with its severity bits cleared, so 0x7FF0 shows as 0x7CF0.
  const Case cases[] = {
      {0x3409, "HDIO error, device timeout on hard disk"},
      {0x3500, "HDIO fyi, function completed successfully"},
      {0x4007, "SOCKET error, address is not available"},
      {0x3C04, "ETH error, timeout on ethernet device"},
      {0x7FF0, "??? warning, Unknown status of 0x00007CF0"},
      {0x340B, "HDIO error, file opened \"write only\""},
      {0x0408, "FSYSIO error, ran of of DIR structs"},
      {0x0000, "??? error, Unknown status of 0x00000000"},
  };
  for (const Case& c : cases)
  {
    char text[128];
    EXPECT_EQ(CabStatusText(c.code, text, sizeof text), int(strlen(c.text)));
    EXPECT_STREQ(text, c.text) << std::hex << c.code;
  }
  char small[10];
  // Returns the length actually stored, 9 characters plus the terminator in 10 bytes, and not the
  // full length as snprintf would.
  EXPECT_EQ(CabStatusText(0x3409, small, sizeof small), 9);
  EXPECT_STREQ(small, "HDIO erro");
  EXPECT_EQ(CabStatusText(0x3409, nullptr, 10), 0);
  EXPECT_EQ(CabStatusText(0x3409, small, 0), 0);
}

using Qio = CabKernel;

// The call's return value says whether the request was accepted, and `iostatus` how it ended. End
// of file therefore returns 0 with 0x300C in the block, while a stale descriptor is refused by the
// call itself.
TEST_F(Qio, NullReadsEndOfFileAndWritesEverything)
{
  QioIOQ* q = qio_getioq();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->file, -1);
  ASSERT_EQ(qio_open(q, "/null", 2), 0);
  // Kept before the close, so the old value can be put back afterwards.
  const int fd = q->file;
  char buffer[16];
  EXPECT_EQ(qio_read(q, buffer, 16), 0);
  EXPECT_EQ(q->iostatus, 0x300Cu);
  EXPECT_EQ(q->iocount, 0u);
  EXPECT_EQ(qio_write(q, buffer, 16), 0);
  EXPECT_EQ(q->iostatus, 0x0500u);
  EXPECT_EQ(q->iocount, 16u);
  EXPECT_EQ(qio_close(q), 0);
  EXPECT_EQ(q->iostatus, 0x3100u);
  // The descriptor's generation moved on: the old value is stale.
  q->file = fd;
  EXPECT_EQ(qio_read(q, buffer, 16), 0x300B);
  EXPECT_EQ(qio_freeioq(q), 0);
  QioIOQ stranger{};
  // A block that did not come from qio_getioq is refused with 1.
  EXPECT_EQ(qio_freeioq(&stranger), 1);
}

// The wrappers return a failed request's status negated, so a result below zero is an error and
// any other a count or descriptor.
TEST_F(Qio, DescriptorCalls)
{
  char buffer[8];
  EXPECT_EQ(libc::write(1, "hello", 5), 5);
  EXPECT_EQ(libc::read(0, buffer, 8), -0x300C);
  EXPECT_EQ(libc::write(0, "x", 1), -0x300E);
  EXPECT_EQ(libc::read(1, buffer, 1), -0x300D);
  EXPECT_EQ(libc::isatty(1), 1);
  EXPECT_EQ(libc::fstat(1, nullptr), -0x3001);
  EXPECT_EQ(libc::fstat(1, reinterpret_cast<QioStat*>(buffer)), -0x3004);
  const int fd = libc::open("/null", 0);
  EXPECT_EQ(fd, 3);
  EXPECT_EQ(libc::close(fd), 0);
  EXPECT_EQ(libc::close(fd), -0x300B);
  // The low six bits are the table entry and the generation sits above them: 1 * 64 + 3 = 67. A
  // descriptor kept from before the close cannot match the reopened entry.
  EXPECT_EQ(libc::open("/null", 0), 64 + 3); // the same entry, its next generation
  EXPECT_EQ(libc::open("nope", 0), -0x3001);
}

int g_rd0_opened = 0;
std::string g_rd0_rest;
// Completes the request before returning, so the open that called it already has its result.
// `rest` is copied into a string, to be compared after the call.
int Rd0Open(QioIOQ* ioq, const char* rest)
{
  g_rd0_opened++;
  g_rd0_rest = rest;
  ioq->iostatus = 0x3000;
  qio_complete(ioq);
  return 0;
}
const QioDevOps RD0_OPS = {.open = Rd0Open};
const QioDevice RD0 = {"rd0", 3, &RD0_OPS, nullptr};

TEST_F(Qio, DeviceNamesMatchWholeComponents)
{
  ASSERT_EQ(qio_install_device(&RD0), 0);
  EXPECT_EQ(qio_install_device(&RD0), -0x3010);
  g_rd0_opened = 0;
  EXPECT_GE(libc::open("/rd0/file", 0), 0);
  EXPECT_EQ(g_rd0_rest, "file");
  EXPECT_GE(libc::open("/rd0", 0), 0);
  EXPECT_EQ(g_rd0_rest, "");
  EXPECT_EQ(g_rd0_opened, 2);
  // "rd0x" is not "rd0", and without a disk volume nothing takes it.
  EXPECT_EQ(libc::open("/rd0x", 0), -0x3008);
  EXPECT_EQ(g_rd0_opened, 2);
}

TEST_F(Qio, BusyBlockIsRefusedAndLeftAlone)
{
  QioIOQ* q = qio_getioq();
  // With a completion routine set, finishing the open queues the block for an AST, and it stays
  // busy until that has run.
  q->complete = +[](QioIOQ*) {};
  ASSERT_EQ(qio_open(q, "/null", 0), 0);
  // Interrupts off: the completion waits on the AST queue, the block busy.
  ASSERT_TRUE(bool(q->aq.queue));
  EXPECT_EQ(qio_read(q, nullptr, 1), 0x3007);
  // Still the status of the open: the refused read must not overwrite a result its owner has yet
  // to see.
  EXPECT_EQ(q->iostatus, 0x3000u);
  InterruptsOn();
  WaitUs(10);
  EXPECT_FALSE(bool(q->aq.queue));
  qio_freeioq(q);
}

std::vector<std::string> g_mutex_log;
int g_in_ast_read = 0;
// Routines receive a 32-bit board address, which CabAt turns back into a pointer. `user[0]` tells
// the two blocks apart.
void Owner(uint32_t ioq)
{
  g_mutex_log.push_back("owner " + std::to_string(CabAt<QioIOQ>(ioq)->user[0]));
}
void ReadInAst(uint32_t)
{
  char c;
  g_in_ast_read = libc::read(0, &c, 1);
}

// Getting the mutex returns 0 both for the owner and for a block that has to wait. Owner is called
// through an AST, so nothing is logged until interrupts go on, and b's turn comes only when a
// frees the mutex.
TEST_F(Qio, MutexOwnersRunAtAstLevelInTurn)
{
  QioMutex& m = g_mutex;
  m = {};
  QioIOQ* a = qio_getioq();
  QioIOQ* b = qio_getioq();
  a->user[0] = 1;
  b->user[0] = 2;
  g_mutex_log.clear();
  EXPECT_EQ(qio_getmutex(&m, Owner, a), 0);
  EXPECT_EQ(qio_getmutex(&m, Owner, a), 0x2C04);
  EXPECT_EQ(qio_getmutex(&m, Owner, b), 0);
  // b is only waiting, and only the owner may free.
  EXPECT_EQ(qio_freemutex(&m, b), 0x2C08);
  InterruptsOn();
  WaitUs(10);
  EXPECT_EQ(g_mutex_log, (std::vector<std::string>{"owner 1"}));
  EXPECT_EQ(qio_freemutex(&m, a), 0);
  WaitUs(10);
  EXPECT_EQ(g_mutex_log, (std::vector<std::string>{"owner 1", "owner 2"}));
  EXPECT_EQ(qio_freemutex(&m, b), 0);
  EXPECT_EQ(qio_freemutex(&m, b), 0x2C09);
  EXPECT_EQ(qio_getmutex(nullptr, Owner, a), 0x2C01);
  qio_freeioq(a);
  qio_freeioq(b);
}

TEST_F(Qio, WrapperRefusesInsideAnAst)
{
  CabAction& ast = g_ast_node;
  ast = {};
  ast.routine = ReadInAst;
  // Starts at 0, so the -0x3003 below shows both that the routine ran and that its read was
  // refused.
  g_in_ast_read = 0;
  InterruptsOn();
  ASSERT_EQ(CabAstQueue(&ast, 0), 0);
  WaitUs(10);
  EXPECT_EQ(g_in_ast_read, -0x3003);
}

TEST_F(Qio, PoolRunsDry)
{
  // The device layer's heap is fixed: what does not fit fails with ENOMEM.
  EXPECT_EQ(qio_sysmalloc(QIO_SYSPOOL_SIZE + 1), nullptr);
  EXPECT_EQ(libc::g_errno, libc::ERR_NOMEM);
}
} // namespace
