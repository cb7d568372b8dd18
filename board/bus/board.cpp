// board.cpp -- board time, events, the processor's control registers and exceptions, the bus,
// and the calls of cab_io.h.
#include "board/bus/board.h"

#include <poll.h>
#include <time.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/bus/mmio.h"
#include "board/bus/ram.h"
#include "board/devices/board_regs.h"
#include "board/devices/controller.h"
#include "board/devices/controls.h"
#include "board/devices/sysctl.h"
#include "board/ide/ide_drive.h"
#include "board/devices/video_timing.h"
#include "board/host/board_settings.h"
#include "board/host/session.h"
#include "board/net/net_chip.h"
#include "board/net/net_segment.h"
#include "board/sound/sound_proc.h"
#include "board/uart/uart.h"
#include "board/video/video_chip.h"
#include "console/base/lifecycle.h"
#include "console/base/log.h"
#include "console/base/settings.h"

namespace board
{
namespace
{
// On the real clock the wall is read at every 64th poll point (a reading costs more than the
// rest of a poll) and at every read of a register that tells the time.
constexpr int POLLS_PER_READING = 64;
// A stalled host (a debugger, a loaded machine) moves board time by this much at most, so it
// fires no watchdog.
constexpr uint64_t MAX_STEP_NS = 100 * NS_PER_MS;
// An idle board sleeps past deferrable events for at most this long (a little over a frame),
// so a board with no other event still runs its timers in bursts of a frame.
constexpr uint64_t MAX_DEFER_NS = 20 * NS_PER_MS;
// Reads in a row with nothing happening: a busy-wait, which sleeps until something can change.
constexpr int POLL_STREAK = 200;
// Exceptions inside exceptions: an image that faults in its own entry.
constexpr int MAX_DEPTH = 32;
constexpr uint32_t PRID = 0x00000B22;
// The only Config bits a write can change; the others keep their reset value. Writing 0xFFFFFFFF
// over 0x4B3 leaves 0x4BF.
constexpr uint32_t CONFIG_WRITABLE = 0x3F;
// Two sources share this bit: the Compare match latches it in m_cause, and LEVEL_7 reaches it
// through IpBits (1 << 7 << 8). A write to Compare clears only the latched one.
constexpr uint32_t CAUSE_IP7 = 0x8000;

// The monotonic clock is also the one the sleeps name, so a sum of these readings can serve as an
// absolute deadline.
uint64_t WallNs()
{
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

// Inverted on purpose: the std heap functions keep the greatest element in front, so "later is
// less" puts the earliest event there. With equal times the lower seq wins, which keeps scheduling
// order.
bool Later(const auto& a, const auto& b)
{
  return a.at != b.at ? a.at > b.at : a.seq > b.seq;
}

// The slot itself is never deleted, so no static destructor tears the board down at program exit.
std::unique_ptr<Board>& CurrentSlot()
{
  static auto* s_board = new std::unique_ptr<Board>;
  return *s_board;
}

// The caller of a cab_io.h call: the image's code address (the executable is not position
// independent and sits low), which EPC and ErrorEPC report.
#define CALLER_PC() uint32_t(reinterpret_cast<uintptr_t>(__builtin_return_address(0)))
} // namespace

Board::Board()
{
  RegisterBoardSettings();
  m_virtual = console::GetSetting("CONSOLE_CLOCK") == "virtual";
  m_trace = TraceKinds(console::GetSetting("BOARD_TRACE"));
  const int64_t limit = console::GetSettingInt("CONSOLE_FRAME_LIMIT");
  m_frame_limit = limit > 0 ? uint64_t(limit) : 0;
  // This count and ErrorEPC are what Reset stored in the settings before the image was replaced.
  const int64_t fields = console::GetSettingInt("CONSOLE_RUN_FIELDS");
  m_run_fields = fields > 0 ? uint64_t(fields) : 0;
  m_error_epc = uint32_t(console::GetSettingInt("BOARD_ERROR_EPC"));
  m_wall = WallNs();
  reset_handler = ExecReset;
  // Each device receives a board that is still being built: the pointers of devices made further
  // down are null, so a constructor must not reach for them. The segment takes *m_net and
  // therefore has to come after it.
  m_sysctl = std::make_unique<SysCtl>(*this);
  m_video = std::make_unique<VideoTiming>(*this);
  m_chip = std::make_unique<VideoChip>(*this);
  m_controls = std::make_unique<Controls>(*this);
  m_regs = std::make_unique<BoardRegs>(*this);
  m_sound = std::make_unique<SoundProcessor>(*this);
  m_drive = std::make_unique<IdeDrive>(*this);
  m_uart = std::make_unique<Uart>(*this);
  m_controller = std::make_unique<BoardController>(*this);
  m_net = std::make_unique<NetChip>(*this);
  m_segment = std::make_unique<NetSegment>(*this, *m_net);
}

// Defined here, where the device classes are complete; the header only declares them, and
// unique_ptr cannot delete an incomplete type.
Board::~Board() = default;

// ---- time ----

void Board::SyncReal()
{
  // m_wall takes the full reading even when the step is capped, so the excess is dropped and not
  // made up later: after a stall of 250 ms board time moves 100 ms and the other 150 ms are gone.
  const uint64_t wall = WallNs();
  m_now += std::min(wall - m_wall, MAX_STEP_NS);
  m_wall = wall;
}

uint64_t Board::Now()
{
  if (!m_virtual && !m_processor_time)
    SyncReal();
  return m_now;
}

void Board::Advance()
{
  // On the virtual clock each poll costs exactly 1 us, so time there depends on what the image
  // does and not on the host's speed.
  if (m_virtual)
    m_now += NS_PER_US;
  else if (--m_poll_countdown <= 0)
  {
    m_poll_countdown = POLLS_PER_READING;
    SyncReal();
  }
}

Board::Board::EventId Board::Schedule(uint64_t at, std::function<void()> fn, Wake wake)
{
  // The sequence number doubles as the event's id. It is incremented first, so ids start at 1 and
  // 0 can stand for "no event", which Cancel ignores.
  m_events.push_back({at, ++m_seq, std::move(fn), wake});
  std::push_heap(m_events.begin(), m_events.end(), Later<Event, Event>);
  // Poll points compare only m_next_due with the time, so it must never be later than the front of
  // the heap. A time already past is allowed and runs at the next poll.
  m_next_due = std::min(m_next_due, at);
  return m_seq;
}

void Board::Cancel(EventId id)
{
  // The event stays in the heap until its time comes, and RunDue then drops it together with this
  // entry. An id must be forgotten once its event has run, as ScheduleCompare's event does, or the
  // entry would stay here unmatched.
  if (id)
    m_cancelled.push_back(id);
}

uint64_t Board::NextEventTime() const
{
  return m_events.empty() ? NEVER : m_events.front().at;
}

uint64_t Board::NextWakeTime() const
{
  // A cancelled event still in the heap only wakes the board early.
  uint64_t at = NEVER;
  for (const Event& e : m_events)
    if (e.wake == Wake::OnTime)
      at = std::min(at, e.at);
  return at;
}

void Board::RunDue()
{
  // An event that reaches a poll point itself would come back here; the outer loop picks up
  // whatever has become due meanwhile.
  if (m_running_events)
    return;
  m_running_events = true;
  while (!m_events.empty() && m_events.front().at <= m_now)
  {
    std::pop_heap(m_events.begin(), m_events.end(), Later<Event, Event>);
    // Taken out of the heap before it is called, because fn may Schedule and so reallocate
    // m_events.
    Event e = std::move(m_events.back());
    m_events.pop_back();
    const auto c = std::find(m_cancelled.begin(), m_cancelled.end(), e.seq);
    if (c != m_cancelled.end())
    {
      m_cancelled.erase(c);
      continue;
    }
    e.fn();
  }
  // Schedule only ever lowers m_next_due, so it is raised again here from what is left. The streak
  // and hint restart too, since an event may have changed the register being polled.
  m_next_due = NextEventTime();
  m_running_events = false;
  m_streak = 0;
  m_hint = NEVER;
}

// Spends held-back time in place of a sleep; `at` must not be before m_now. With `at` 5 ms ahead
// and a lag of 3 ms, time moves 3 ms and false leaves 2 ms to sleep; with a lag of 8 ms it returns
// true and 3 ms of lag remain.
bool Board::CatchUp(uint64_t at)
{
  const uint64_t d = std::min(at - m_now, m_lag);
  m_now += d;
  m_lag -= d;
  return m_now >= at;
}

void Board::SleepUntil(uint64_t at)
{
  // On the host's clock this reading also refreshes m_wall, from which the deadline below is
  // counted.
  const uint64_t now = Now();
  if (at <= now || CatchUp(at))
    return;
  // SyncReal credits no more than this for one sleep, so a longer one would lose board time. A
  // caller can thus return before `at` and has to check again, as WaitCount's loop does.
  const uint64_t step = std::min(at - m_now, MAX_STEP_NS);
  const uint64_t wall = m_wall + step;
  const timespec t = {time_t(wall / 1000000000u), long(wall % 1000000000u)};
  m_sleeps++;
  if (m_watch_fd >= 0 && m_watch_armed)
    SleepWatching(wall);
  else
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR)
    {
    }
  SyncReal();
}

void Board::WatchInput(int fd, std::function<void()> ready, uint64_t holdoff_ns)
{
  // Replaces any earlier watch. Clearing m_watch_after lets the next sleep poll the descriptor at
  // once, without a hold-off.
  m_watch_fd = fd;
  m_watch_armed = fd >= 0;
  m_watch_ready = std::move(ready);
  m_watch_holdoff = holdoff_ns;
  m_watch_after = m_watch_quiet = 0;
}

void Board::InputRead()
{
  if (m_watch_fd >= 0 && !m_virtual)
    m_watch_after = WallNs() + m_watch_holdoff;
}

void Board::SleepWatching(uint64_t wall)
{
  pollfd p = {m_watch_fd, POLLIN, 0};
  for (;;)
  {
    const uint64_t now = WallNs();
    if (now >= wall)
      return;
    // In the hold-off the descriptor is not polled at all, so arriving input gathers until
    // m_watch_after. An interrupted sleep needs no handling, as the loop reads the clock again.
    if (now < m_watch_after)
    {
      const uint64_t until = std::min(wall, m_watch_after);
      const timespec t = {time_t(until / 1000000000u), long(until % 1000000000u)};
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
      continue;
    }
    const timespec left = {time_t((wall - now) / 1000000000u), long((wall - now) % 1000000000u)};
    const int r = ppoll(&p, 1, &left, nullptr);
    if (r < 0 && errno == EINTR)
      continue;
    // A full timeout proves the descriptor was empty at this moment, which InputQuietAt reports.
    if (r == 0)
      m_watch_quiet = WallNs();
    if (r > 0)
    {
      // Disarmed until the event has read the input, or the board would wake for it again.
      m_watch_armed = false;
      // Brings m_now up to the moment of waking, so the event carries the time the input came and
      // not the time the sleep began.
      SyncReal();
      Schedule(m_now,
               [this]
               {
                 // Stays off if the watch was stopped while this event was waiting. The hold-off
                 // is set before the callback, so an InputRead made from it has the last word.
                 m_watch_armed = m_watch_fd >= 0;
                 m_watch_after = WallNs() + m_watch_holdoff;
                 if (m_watch_ready)
                   m_watch_ready();
               });
    }
    return;
  }
}

void Board::StreakPoll()
{
  if (++m_streak < POLL_STREAK)
    return;
  // Sleeps to the next event or the hinted register change, whichever is first; with neither,
  // nothing could end the wait and the image keeps polling. The event itself runs at the next
  // poll, which finds m_now past m_next_due.
  const uint64_t until = std::min(NextEventTime(), m_hint);
  m_streak = 0;
  m_hint = NEVER;
  if (until != NEVER)
    SleepUntil(until);
}

// ---- processor ----

uint32_t Board::Count()
{
  // Signed, because the base lies before time 0 when Count was set to more than has elapsed. The
  // cast gives the register's 32-bit wrap, about every 86 s at 20 ns a count.
  return uint32_t((int64_t(Now()) - m_count_base) / int64_t(NS_PER_COUNT));
}

void Board::ScheduleCompare()
{
  Cancel(m_compare_event);
  const uint64_t now = Now();
  const uint64_t counted = uint64_t((int64_t(now) - m_count_base) / int64_t(NS_PER_COUNT));
  // The distance is taken modulo 2^32, so a Compare below Count waits for the wrap: Count
  // 0xFFFFFFF0 and Compare 0x10 give 0x20 counts, or 640 ns.
  uint64_t ahead = uint32_t(m_compare - uint32_t(counted));
  // Equal values mean the match is a full wrap away. Without this the event, which reschedules
  // itself just when the two are equal, would be due again at once and RunDue would not end.
  if (ahead == 0)
    ahead = uint64_t(1) << 32;
  const uint64_t at = uint64_t(m_count_base + int64_t((counted + ahead) * NS_PER_COUNT));
  m_compare_event = Schedule(at,
                             [this]
                             {
                               // Already out of the heap, so its id must not reach the Cancel in
                               // ScheduleCompare.
                               m_compare_event = 0;
                               m_cause |= CAUSE_IP7;
                               ScheduleCompare();
                             });
}

uint32_t Board::Cp0Read(uint32_t reg, uint32_t pc)
{
  m_last_pc = pc;
  uint32_t value = 0;
  switch (reg)
  {
  case CAB_CP0_BADVADDR:
    value = m_badvaddr;
    break;
  case CAB_CP0_COUNT:
    // Loops read Count to pass time: it costs a poll, and a streak of such reads never sleeps.
    Advance();
    if (m_now >= m_next_due)
      RunDue();
    value = Count();
    // A hint of "now" makes SleepUntil return at once should a streak end on it.
    HintChangeAt(m_now);
    break;
  case CAB_CP0_COMPARE:
    value = m_compare;
    break;
  case CAB_CP0_STATUS:
    value = m_status;
    break;
  case CAB_CP0_CAUSE:
    // Source levels are merged in on reading and never stored in m_cause, so a source that drops
    // its line clears its bit by itself.
    value = m_cause | IpBits();
    break;
  case CAB_CP0_EPC:
    value = m_epc;
    break;
  case CAB_CP0_PRID:
    value = PRID;
    break;
  case CAB_CP0_CONFIG:
    value = m_config;
    break;
  case CAB_CP0_ERROREPC:
    value = m_error_epc;
    break;
  default:
    Trace(TRACE_BUS, "read of coprocessor-0 register %u gives 0", reg);
    break;
  }
  CheckInterrupts(pc);
  return value;
}

void Board::Cp0Write(uint32_t reg, uint32_t value, uint32_t pc)
{
  m_last_pc = pc;
  switch (reg)
  {
  case CAB_CP0_COUNT:
    // Moves the base so that Count reads `value` from now on: at 1000 ns a write of 100 gives a
    // base of -1000, and (1000 + 1000) / 20 is 100. The match time moves with it, hence the
    // rescheduling.
    m_count_base = int64_t(Now()) - int64_t(uint64_t(value) * NS_PER_COUNT);
    ScheduleCompare();
    break;
  case CAB_CP0_COMPARE:
    m_compare = value;
    // Writing Compare, even with the same value, is how the image acknowledges the timer
    // interrupt.
    m_cause &= ~CAUSE_IP7;
    ScheduleCompare();
    break;
  case CAB_CP0_STATUS:
    m_status = value;
    break;
  case CAB_CP0_CAUSE:
    // Only the two software interrupt bits can be written; the code, BD and IP7 stay.
    m_cause = (m_cause & ~CAUSE_SOFT) | (value & CAUSE_SOFT);
    break;
  case CAB_CP0_EPC:
    m_epc = value;
    break;
  case CAB_CP0_CONFIG:
    m_config = (m_config & ~CONFIG_WRITABLE) | (value & CONFIG_WRITABLE);
    break;
  case CAB_CP0_ERROREPC:
    m_error_epc = value;
    break;
  default:
    Trace(TRACE_BUS, "write of 0x%08x to coprocessor-0 register %u ignored", value, reg);
  }
  // A write that unmasks a pending interrupt has it taken here, before the image goes on.
  CheckInterrupts(pc);
}

// Only records the line; the interrupt is taken at the next CheckInterrupts. Level 3 becomes bit
// 0x08 here and 0x800 in Cause.
void Board::SetLevel(int level, bool on)
{
  const uint8_t bit = uint8_t(1u << level);
  m_levels = on ? (m_levels | bit) : (m_levels & ~bit);
}

// With a null entry interrupts stay pending, while Raise stops the program.
CabExceptionEntry Board::SetEntry(CabExceptionEntry entry)
{
  const CabExceptionEntry old = m_entry;
  m_entry = entry;
  return old;
}

void Board::Enter(uint32_t pc)
{
  // An exception inside another keeps the outer EPC, as the processor does while EXL is set.
  if (!(m_status & SR_EXL))
  {
    m_epc = pc;
    m_cause &= ~CAUSE_BD;
  }
  m_status |= SR_EXL;
  if (++m_depth > MAX_DEPTH)
    console::StopProgram("board: exceptions nested %d deep (the exception entry faults)",
                         MAX_DEPTH);
  // The entry is an ordinary call and its return stands for ERET. EPC is not consulted afterwards:
  // the image continues behind the call that got here, whatever the handler wrote to it.
  m_entry(GENERAL_VECTOR_SLOT);
  m_depth--;
  // ERET.
  if (m_status & SR_ERL)
    m_status &= ~SR_ERL;
  else
    m_status &= ~SR_EXL;
}

void Board::Raise(uint32_t code, uint32_t pc, bool bad, uint32_t badvaddr)
{
  if (bad)
    m_badvaddr = badvaddr;
  if (!m_entry)
    console::StopProgram("board: exception %u at 0x%08x (BadVAddr 0x%08x) with no exception entry",
                         code, pc, m_badvaddr);
  // The code sits in bits 2 to 6, so EXC_ADES (5) is stored as 0x14; pending bits are kept.
  m_cause = (m_cause & ~0x7Cu) | ((code & 0x1F) << 2);
  Enter(pc);
}

void Board::CheckInterrupts(uint32_t pc)
{
  // Needs IE set with EXL and ERL clear; ERL is set at reset, so nothing is taken until the image
  // writes Status. It loops to serve further pending sources, which means a handler has to quiet
  // or mask its source or it is entered again.
  while ((m_status & (SR_IE | SR_EXL | SR_ERL)) == SR_IE &&
         ((m_cause | IpBits()) & m_status & 0xFF00) && m_entry)
  {
    m_cause &= ~0x7Cu; // code 0: interrupt
    m_streak = 0;
    Enter(pc);
  }
}

void Board::Idle(uint32_t pc)
{
  m_last_pc = pc;
  const uint64_t next = NextEventTime();
  // The virtual clock jumps straight to the next event, or by 1 ms when there is none.
  if (m_virtual)
    m_now = next == NEVER ? m_now + NS_PER_MS : std::max(m_now, next);
  else if (next == NEVER)
    SleepUntil(Now() + NS_PER_MS);
  else if (next > Now() && !CatchUp(next))
  {
    // Nothing but deferrable events before the next one that must be on time: sleep until
    // then, and run the deferred ones at their own board times, as the virtual clock does.
    // What the image sees (tick counts, Count at each tick, their order against the retrace
    // and input) is as if the board had woken for each.
    const uint64_t wake = std::min(NextWakeTime(), m_now + MAX_DEFER_NS);
    SleepUntil(std::max(wake, next));
    // Example: now 0, a deferrable tick at 3 ms, the next on-time event at 16 ms. The board sleeps
    // to 16, steps back to 3 and notes 13 ms of lag. A tick at 6 ms then takes 3 ms from the lag
    // through CatchUp, without a sleep.
    if (m_now > next)
    {
      m_lag += m_now - next;
      m_now = next;
    }
  }
  RunDue();
  CheckInterrupts(pc);
}

void Board::WaitCount(uint32_t count, uint32_t pc)
{
  m_last_pc = pc;
  for (;;)
  {
    // The signed difference copes with the wrap, but a target more than 2^31 counts ahead (about
    // 43 s) is taken as already passed.
    const int32_t left = int32_t(count - Count());
    if (left <= 0)
      break;
    // Stops at each event on the way, so events and their interrupts run during the wait and not
    // after it.
    const uint64_t at = std::min(NextEventTime(), m_now + uint64_t(left) * NS_PER_COUNT);
    if (m_virtual)
      m_now = std::max(m_now, at);
    else
      SleepUntil(at);
    RunDue();
    CheckInterrupts(pc);
  }
  CheckInterrupts(pc);
}

// ---- bus ----

void Board::AddWindow(uint32_t base, uint32_t size, Device* device)
{
  m_windows.insert(m_windows.begin(), {base, size, device});
  // The new window may cover the remembered address, so the cached answer is dropped.
  m_decoded = nullptr;
}

Device* Board::Decode(uint32_t phys)
{
  // A driver's loops read one register many times over (a data port, a status bit).
  if (phys == m_decoded_addr && m_decoded)
    return m_decoded;
  // Unsigned subtraction makes one comparison do for both ends: an address below the base wraps to
  // a huge number. Devices see the full physical address, not an offset.
  for (const Window& w : m_windows)
    if (phys - w.base < w.size)
    {
      m_decoded_addr = phys;
      m_decoded = w.device;
      return w.device;
    }
  return nullptr;
}

uint32_t Board::Access(uint32_t addr, int size, bool write, uint32_t value, uint32_t pc)
{
  m_last_pc = pc;
  // Time moves and due events run before the access, so the register read reflects them.
  Advance();
  if (m_now >= m_next_due)
    RunDue();
  uint32_t result = 0;
  if (addr & uint32_t(size - 1))
  {
    Trace(TRACE_BUS, "misaligned %d-byte %s at 0x%08x", size, write ? "write" : "read", addr);
    Raise(write ? EXC_ADES : EXC_ADEL, pc, true, addr);
  }
  else if ((addr & 0xC0000000) == 0x80000000 && (addr & 0x1FFFFFFF) < RAM_SIZE)
  {
    // Cached and uncached addresses differ only in bit 29, which the mask removes, so both reach
    // the same bytes in the host's mapping at RAM_UNCACHED_BASE.
    void* p = reinterpret_cast<void*>(uintptr_t(RAM_UNCACHED_BASE | (addr & 0x1FFFFFFF)));
    if (write)
      std::memcpy(p, &value, size_t(size));
    else
      std::memcpy(&result, p, size_t(size));
  }
  else
  {
    // Devices work on whole words with a mask of the bytes concerned: a byte at offset 2 has shift
    // 16 and lanes 0x00FF0000. Size 4 is set apart because a shift by 32 is undefined.
    const uint32_t phys = addr & 0x1FFFFFFF, word = phys & ~3u;
    const uint32_t shift = (addr & 3) * 8;
    const uint32_t lanes = size == 4 ? ~0u : ((1u << (8 * size)) - 1) << shift;
    Device* device = (addr & 0xC0000000) == 0x80000000 ? Decode(word) : nullptr;
    uint32_t v = 0;
    const bool ok = device && (write ? device->Write(word, value << shift, lanes)
                                     : device->ReadLanes(word, lanes, v));
    // A device that refuses the access ends in the same bus error as an address without one. When
    // the handler returns, a failed read gives 0.
    if (!ok)
    {
      Trace(TRACE_BUS, "bus error: %d-byte %s at 0x%08x decodes to nothing", size,
            write ? "write" : "read", addr);
      Raise(EXC_DBE, pc, true, addr);
    }
    else if (!write)
      result = (v & lanes) >> shift;
  }
  if (write)
    m_streak = 0;
  else if (!m_virtual)
    StreakPoll();
  // The result is already fetched, so a handler run here cannot alter what this read returns.
  CheckInterrupts(pc);
  return result;
}

// On false from an undecoded address or a refused read, `value` is left as it was; raising the
// exception is up to the caller.
bool Board::ProcessorAccess(uint32_t phys, int size, bool write, uint32_t& value)
{
  const uint32_t word = phys & ~3u, shift = (phys & 3) * 8;
  const uint32_t lanes = size == 4 ? ~0u : ((1u << (8 * size)) - 1) << shift;
  Device* device = Decode(word);
  if (!device)
  {
    Trace(TRACE_BUS, "bus error: %d-byte %s at 0x%08x decodes to nothing", size,
          write ? "write" : "read", phys);
    return false;
  }
  if (write)
    return device->Write(word, value << shift, lanes);
  uint32_t v = 0;
  if (!device->ReadLanes(word, lanes, v))
    return false;
  value = (v & lanes) >> shift;
  return true;
}

void Board::UseProcessorTime()
{
  m_processor_time = true;
  // m_wall changes its meaning here: from the last reading to a fixed origin paired with
  // m_wall_base. Tick's comparison holds only while SyncReal, which moves m_wall, is not called.
  m_wall = WallNs();
  m_wall_base = m_now;
}

void Board::Tick(uint64_t ns, uint32_t pc)
{
  m_last_pc = pc;
  m_now += ns;
  if (!m_virtual && --m_poll_countdown <= 0)
  {
    // Held to the wall: a processor ahead of it waits.
    m_poll_countdown = POLLS_PER_READING;
    const uint64_t wall = WallNs() - m_wall, board = m_now - m_wall_base;
    // Up to 1 ms ahead is let pass, to avoid tiny sleeps. With 12 ms of board time against 10 ms
    // of wall it sleeps 2 ms; a processor behind the wall is not pushed forward.
    if (board > wall + NS_PER_MS)
    {
      const uint64_t d = board - wall;
      const timespec t = {time_t(d / 1000000000u), long(d % 1000000000u)};
      nanosleep(&t, nullptr);
      m_sleeps++;
    }
  }
  if (m_now >= m_next_due)
    RunDue();
}

// 0 means an event is already due; with no events at all it allows 1 ms, as Idle does.
uint64_t Board::IdleSpan() const
{
  const uint64_t next = NextEventTime();
  if (next == NEVER)
    return NS_PER_MS;
  return next > m_now ? next - m_now : 0;
}

void Board::Idled(uint64_t ns, uint32_t pc)
{
  // Makes Tick's countdown reach zero at once, so the wall is checked now and not up to 64 ticks
  // later.
  m_poll_countdown = 1;
  Tick(ns, pc);
}

bool Board::MasterRead(uint32_t addr, uint32_t& value)
{
  // Drops the segment bits, so a master may pass a physical, cached or uncached address alike.
  const uint32_t phys = addr & 0x1FFFFFFF;
  if (phys < RAM_SIZE)
  {
    std::memcpy(&value, reinterpret_cast<void*>(uintptr_t(RAM_UNCACHED_BASE | phys)), 4);
    return true;
  }
  Device* d = Decode(phys & ~3u);
  return d && d->Read(phys & ~3u, value);
}

bool Board::MasterWrite(uint32_t addr, uint32_t value)
{
  const uint32_t phys = addr & 0x1FFFFFFF;
  if (phys < RAM_SIZE)
  {
    std::memcpy(reinterpret_cast<void*>(uintptr_t(RAM_UNCACHED_BASE | phys)), &value, 4);
    return true;
  }
  Device* d = Decode(phys & ~3u);
  return d && d->Write(phys & ~3u, value, ~0u);
}

// ---- reset, trace, retrace ----

void Board::Reset(ResetKind kind, uint32_t error_epc)
{
  Trace(TRACE_RESET, "reset (%s), ErrorEPC 0x%08x",
        kind == ResetKind::Watchdog ? "watchdog" : "requested", error_epc);
  // A requested reset keeps the ErrorEPC from before.
  if (kind == ResetKind::Watchdog)
    m_error_epc = error_epc;
  // The next board counts its own retraces from 0 and adds this: 600 carried over and 250 here are
  // stored as 850. All of it must be stored before the handler, which need not return.
  console::SetSetting("CONSOLE_RUN_FIELDS", std::to_string(m_run_fields + m_retraces));
  console::SetSetting("BOARD_ERROR_EPC", std::to_string(m_error_epc));
  // The clock is the controller's, which a reset of the processor leaves running.
  console::SetSetting("BOARD_RTC", ClockText(m_controller->ClockNow()));
  reset_handler(kind, m_error_epc);
}

void Board::Trace(uint32_t kind, const char* fmt, ...)
{
  if (!Tracing(kind))
    return;
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  std::fprintf(stderr, "board: retrace %llu: %s\n", static_cast<unsigned long long>(m_retraces),
               text);
}

void Board::OnRetrace()
{
  m_retraces++;
  // The limit covers the whole run: with 1000 set and 900 carried over, the 100th retrace of this
  // board ends it.
  if (m_frame_limit && m_run_fields + m_retraces >= m_frame_limit)
  {
    std::fflush(stdout);
    std::fprintf(stderr, "board: frame limit of %llu retraces reached\n",
                 static_cast<unsigned long long>(m_frame_limit));
    // _Exit skips exit handlers and stream flushing, so both are done by hand here.
    console::RunShutdownHooks();
    std::fflush(nullptr);
    std::_Exit(0);
  }
  m_controls->OnRetrace(m_retraces);
  m_uart->OnRetrace(RunRetraces());
}

Board* detail::g_current = nullptr;

Board& detail::MakeCurrent()
{
  std::unique_ptr<Board>& slot = CurrentSlot();
  // The slot is filled only after the constructor is done, so code run by it must use the board
  // reference it was given; a call of Current() would start building another board.
  if (!slot)
    slot = std::make_unique<Board>();
  g_current = slot.get();
  return *slot;
}

void SetCurrent(std::unique_ptr<Board> board)
{
  // Looked up afresh once the old board is gone.
  detail::g_current = nullptr;
  // The old board is destroyed in this assignment, with g_current null, so a Current() call from
  // its destructors looks in the slot, which already holds the new one. Passing null makes the
  // next Current() build a fresh board.
  CurrentSlot() = std::move(board);
  detail::g_current = CurrentSlot().get();
}
} // namespace board

// ---- cab_io.h ----

uint8_t cab_io_r8(uint32_t addr)
{
  // CALLER_PC has to be expanded in the cab_io.h function itself: one call deeper, the return
  // address would lie in this file and not in the image.
  return uint8_t(board::Current().Access(addr, 1, false, 0, CALLER_PC()));
}
uint16_t cab_io_r16(uint32_t addr)
{
  return uint16_t(board::Current().Access(addr, 2, false, 0, CALLER_PC()));
}
uint32_t cab_io_r32(uint32_t addr)
{
  return board::Current().Access(addr, 4, false, 0, CALLER_PC());
}
void cab_io_w8(uint32_t addr, uint8_t value)
{
  board::Current().Access(addr, 1, true, value, CALLER_PC());
}
void cab_io_w16(uint32_t addr, uint16_t value)
{
  board::Current().Access(addr, 2, true, value, CALLER_PC());
}
void cab_io_w32(uint32_t addr, uint32_t value)
{
  board::Current().Access(addr, 4, true, value, CALLER_PC());
}
uint32_t cab_cp0_r(uint32_t reg)
{
  return board::Current().Cp0Read(reg, CALLER_PC());
}
void cab_cp0_w(uint32_t reg, uint32_t value)
{
  board::Current().Cp0Write(reg, value, CALLER_PC());
}
void CabIdle()
{
  board::Current().Idle(CALLER_PC());
}
void cab_wait_count(uint32_t count)
{
  board::Current().WaitCount(count, CALLER_PC());
}
CabExceptionEntry cab_exception_set(CabExceptionEntry entry)
{
  return board::Current().SetEntry(entry);
}
void cab_exception_raise(uint32_t code)
{
  board::Current().Raise(code, CALLER_PC());
}
