// cab_act.cpp -- the action and AST queues, the timer list and the tick.
#include "cabinet/kernel/cab_act.h"

#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/libc/cab_libc.h"

// Deferred work moves through linked lists of CabAction nodes. Interrupt code links nodes at a
// tail; CabActRun and CabAstRun take them from the head one at a time with interrupts off and call
// each routine with them on. Timers wait on a list of their own until CabTick finds them due and
// passes them to the action queue, so a timer's routine also runs from CabActRun. A node's queue
// word names the list it is on and keeps it from being linked twice.
int32_t g_cab_ast_level = -1;

namespace
{
CabQueueHead s_actions;
CabQueueHead s_asts[CAB_AST_LEVELS];
CabQueueHead s_timers; // head only: the list is kept in due order
uint32_t s_last_tick = 0;
bool s_ticked = false;
uint32_t s_clock_hz = 0, s_ticks_per_us = 0;
uint32_t s_tick_count = 0;
volatile uint32_t* s_tick_counter = nullptr;
CabTextOut s_text_out = nullptr;

// The action a queue runner unlinks, with interrupts masked by the caller.
CabAction* Unlink(CabQueueHead& q)
{
  CabAction* node = q.head.get();
  if (!node)
    return nullptr;
  q.head = node->next;
  // CabQueueInsert goes by the tail to see whether the queue is empty, so a stale tail would link
  // the next node behind one already gone.
  if (!q.head)
    q.tail = nullptr;
  node->next = nullptr;
  // With the queue word clear before the call, a routine can queue its own node again.
  node->queue = nullptr;
  return node;
}

// Microseconds of Count since the last tick (0 while the clock is not known).
uint32_t SinceTick()
{
  if (!s_ticked || !s_ticks_per_us)
    return 0;
  return (cab_cp0_r(CAB_CP0_COUNT) - s_last_tick) / s_ticks_per_us;
}

void CallRoutine(CabAction* node, uint32_t on, uint32_t off, const char* clobbered)
{
  const Fn32<void (*)(uint32_t)> check = node->routine;
  if (!check)
    return;
  CabIntLevelSet(on);
  // Interrupts are on by now and a handler may have overwritten the node, so the routine word must
  // still match the copy taken earlier.
  if (!(check == node->routine))
    CabFatal(clobbered);
  check.get()(node->param);
  CabFpuCheck();
  CabIntLevelSet(off);
}

// The leading digit is the row TestRoutine prints on: "2SECOND" puts SECOND on row 2.
const char* const TEST_NAMES[] = {"1FIRST", "2SECOND", "3THIRD", "4FOURTH"};
CabTimer s_test_timers[4];

void TestRoutine(uint32_t index)
{
  const char* name = index < 4 ? TEST_NAMES[index] : "0Expired";
  CabTextPrint(0, name[0] - '0', name + 1);
}
} // namespace

CabQueueHead* CabQueueInsert(CabQueueHead* head, CabAction* node)
{
  if (!head || !node)
    return nullptr;
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  CabQueueHead* result = nullptr;
  if (node->queue)
  {
    if (node->queue.get() != head)
      result = node->queue.get();
  }
  else
  {
    node->next = nullptr;
    node->queue = head;
    if (head->tail)
      head->tail->next = node;
    else
      head->head = node;
    head->tail = node;
  }
  CabIntLevelSet(level);
  return result;
}

void CabActQueue(CabAction* node)
{
  CabQueueInsert(&s_actions, node);
}

int CabAstQueue(CabAction* node, int level)
{
  if (level < 0)
    return 1;
  if (level >= CAB_AST_LEVELS)
    return 2;
  if (CabQueueInsert(&s_asts[level], node))
    return 3;
  // Outside interrupts and ASTs a software interrupt is raised, and CabAstRun runs as the
  // dispatcher leaves. Otherwise the end of the outermost interrupt, or the CabAstRun already
  // running, picks the node up.
  if (g_cab_exc.nesting == 0 && g_cab_ast_level < 0)
  {
    const uint32_t was = CabIntLevelSet(CAB_LEVEL_OFF);
    cab_cp0_w(CAB_CP0_CAUSE, cab_cp0_r(CAB_CP0_CAUSE) | CAB_CAUSE_IP1);
    CabIntLevelSet(was);
  }
  return 0;
}

void CabActRun(uint32_t off, uint32_t on)
{
  for (;;)
  {
    CabIntLevelSet(off);
    CabAction* node = Unlink(s_actions);
    if (!node)
      return;
    CallRoutine(node, on, off, "Act_q_rtn clobbered");
  }
}

void CabAstRun(uint32_t off, uint32_t on)
{
  for (;;)
  {
    CabIntLevelSet(off);
    CabAction* node = nullptr;
    int level = 0;
    for (; level < CAB_AST_LEVELS && !node; level++)
      node = Unlink(s_asts[level]);
    if (!node)
      return;
    const int32_t previous = g_cab_ast_level;
    // The search loop steps once more after its hit: a node from queue 0 leaves level at 1. While
    // the stored level is not negative, a nested interrupt starts no second CabAstRun.
    g_cab_ast_level = level - 1;
    CallRoutine(node, on, off, "Ast_q_rtn clobbered");
    g_cab_ast_level = previous;
  }
}

int CabTimerStart(CabTimer* timer)
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  bool queued = bool(timer->action.queue);
  for (CabAction* n = s_timers.head.get(); n && !queued; n = n->next.get())
    queued = n == &timer->action;
  if (queued)
  {
    CabIntLevelSet(level);
    return -1;
  }
  // The first delta counts from the last tick, so time passed since then is added. A 500 us timer
  // started 300 us after a tick is held as 800.
  uint32_t delta = timer->delta + SinceTick();
  CabAction* prev = nullptr;
  CabAction* cur = s_timers.head.get();
  // With timers due at 100 and 300 (deltas 100 and 200), a new 250 passes the first, keeps 150 and
  // cuts the second to 50. Equal due times stay in starting order.
  while (cur && delta >= reinterpret_cast<CabTimer*>(cur)->delta)
  {
    delta -= reinterpret_cast<CabTimer*>(cur)->delta;
    prev = cur;
    cur = cur->next.get();
  }
  if (cur)
    reinterpret_cast<CabTimer*>(cur)->delta -= delta;
  timer->delta = delta;
  timer->action.next = cur;
  if (prev)
    prev->next = &timer->action;
  else
    s_timers.head = &timer->action;
  timer->action.queue = &s_timers;
  CabIntLevelSet(level);
  return 0;
}

// Searches the timer list alone: a timer that CabTick has already moved to the action queue gives
// -1 and its routine still runs.
int CabTimerCancel(CabTimer* timer)
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  CabAction* prev = nullptr;
  CabAction* cur = s_timers.head.get();
  while (cur && cur != &timer->action)
  {
    prev = cur;
    cur = cur->next.get();
  }
  int result = -1;
  if (cur)
  {
    // The next timer takes over the removed delta, so it and those behind it keep their due times.
    CabAction* next = cur->next.get();
    if (next)
      reinterpret_cast<CabTimer*>(next)->delta += timer->delta;
    if (prev)
      prev->next = next;
    else
      s_timers.head = next;
    cur->next = nullptr;
    cur->queue = nullptr;
    result = 0;
  }
  CabIntLevelSet(level);
  return result;
}

void CabTick(uint32_t)
{
  s_tick_count++;
  const uint32_t now = cab_cp0_r(CAB_CP0_COUNT);
  uint32_t elapsed = 1000;
  if (s_ticked && s_ticks_per_us)
  {
    // The part of a microsecond left over counts toward the next tick, so the timers keep
    // to Count instead of losing the remainder at every tick.
    elapsed = (now - s_last_tick) / s_ticks_per_us;
    s_last_tick += elapsed * s_ticks_per_us;
  }
  else
    s_last_tick = now;
  s_ticked = true;
  while (CabAction* first = s_timers.head.get())
  {
    CabTimer* t = reinterpret_cast<CabTimer*>(first);
    if (t->delta > elapsed)
    {
      t->delta -= elapsed;
      break;
    }
    s_timers.head = first->next;
    first->next = nullptr;
    first->queue = nullptr;
    elapsed -= t->delta;
    // An expired timer's delta is left holding its lateness: due at 800 with 1000 elapsed, it
    // reads 200.
    t->delta = elapsed;
    CabActQueue(first);
  }
  if (s_tick_counter)
    *s_tick_counter = *s_tick_counter + 1;
  if (const CabVecFn f = CabVecGet(CAB_VEC_TICK2))
    f();
  if (const CabVecFn f = CabVecGet(CAB_VEC_TICK))
    f();
}

void CabTickInterrupt()
{
  if (!(cab_io_r32(CAB_SC_INT_CAUSE) & 0x800))
    return;
  cab_io_w32(CAB_SC_INT_CAUSE, ~0x800u);
  CabTick(0);
}

void CabClockSet(uint32_t hz)
{
  s_clock_hz = hz;
  // Count is taken to advance at half the processor clock: 200 MHz gives 100. Below 2 MHz this is
  // 0, which counts as an unknown clock, and each tick is then taken as 1000 us.
  s_ticks_per_us = hz / 2000000;
}

uint32_t CabClockHz()
{
  return s_clock_hz;
}

void CabTickCounterSet(volatile uint32_t* counter)
{
  s_tick_counter = counter;
}

void CabTextOutSet(CabTextOut out)
{
  s_text_out = out;
}

void CabTextPrint(int column, int row, const char* text)
{
  if (s_text_out)
    s_text_out(column, row, text);
  else
    libc::printf("%d,%d: %s\n", column, row, text);
}

int CabTimerShow(int column, int row, int min_rows)
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  struct Line
  {
    uint32_t due, routine, param;
  } lines[48];
  int shown = 0;
  uint32_t due = 0;
  for (CabAction* n = s_timers.head.get(); n && shown < 48; n = n->next.get())
  {
    due += reinterpret_cast<CabTimer*>(n)->delta;
    lines[shown++] = {due, n->routine.addr(), n->param};
  }
  // The list is copied with interrupts off and printed after they are restored, so slow output
  // does not hold them off.
  CabIntLevelSet(level);
  char text[64];
  for (int i = 0; i < shown || i < min_rows; i++)
  {
    // Due time prints as units of 2^20 us, then the rest in hex: 0x300000 shows as 3.00000.
    if (i < shown)
      libc::snprintf(text, sizeof text, "%4u.%05X %08X %08X", lines[i].due >> 20,
                     lines[i].due & 0xFFFFF, lines[i].routine, lines[i].param);
    else
      text[0] = 0;
    CabTextPrint(column, row + i, text);
  }
  return shown;
}

void CabTimerTest()
{
  for (uint32_t i = 0; i < 4; i++)
  {
    CabTimer& t = s_test_timers[i];
    CabTimerCancel(&t);
    t = {};
    t.action.routine = TestRoutine;
    t.action.param = i;
    t.delta = 0x100000 + 0x200000 * i;
    CabTimerStart(&t);
  }
}
