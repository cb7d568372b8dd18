// board.h -- the arcade board stand-in: board time and its events, the processor's control
// registers and interrupt levels, the bus and its device windows, tracing and the reset.
//
// One Board serves the calls of cab_io.h (the current one); tests make fresh ones. Everything
// runs on the image's thread: device events run at poll points, interrupts are taken there.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "board/bus/cab_io.h"

namespace board
{
class Device;
class SysCtl;
class BoardRegs;
class Controls;
class VideoTiming;
class VideoChip;
class SoundProcessor;
class IdeDrive;
class Uart;
class BoardController;
class NetChip;
class NetSegment;

constexpr uint32_t RAM_BASE = 0x80000000;
constexpr uint32_t RAM_UNCACHED_BASE = 0xA0000000;
constexpr uint32_t RAM_SIZE = 8u << 20;
constexpr uint64_t NS_PER_COUNT = 20; // Count and the system controller's timers: 50 MHz
constexpr uint64_t NS_PER_US = 1000;
constexpr uint64_t NS_PER_MS = 1000000;
constexpr uint64_t NEVER = ~uint64_t(0);

// Status and Cause bits.
constexpr uint32_t SR_IE = 0x1, SR_EXL = 0x2, SR_ERL = 0x4;
constexpr uint32_t SR_RESET = 0x00400004; // BEV and ERL, as the processor leaves reset
constexpr uint32_t CAUSE_BD = 0x80000000;
constexpr uint32_t CAUSE_SOFT = 0x300; // IP0, IP1
constexpr uint32_t EXC_INT = 0, EXC_ADEL = 4, EXC_ADES = 5, EXC_DBE = 7;
constexpr uint32_t GENERAL_VECTOR_SLOT = 3; // the stub at 0x180

// Interrupt levels the board's sources drive (IP2-IP7; IP0 and IP1 are Cause's own bits).
enum Level : int
{
  LEVEL_SYSCTL = 2,
  LEVEL_BOARD = 3,
  LEVEL_IDE = 4,
  LEVEL_VSYNC = 5,
  LEVEL_NET = 6,
  LEVEL_7 = 7,
};

// BOARD_TRACE categories.
enum TraceKind : uint32_t
{
  TRACE_LAMPS = 0x1,
  TRACE_LATCHES = 0x2,
  TRACE_METER = 0x4,
  TRACE_WATCHDOG = 0x8,
  TRACE_BRAM = 0x10, // stores refused without the unlock
  TRACE_RESET = 0x20,
  TRACE_BUS = 0x40,     // unknown and misaligned accesses
  TRACE_REGS = 0x80,    // writes to read-only and reads of write-only registers
  TRACE_VIDEO = 0x100,  // the video chip's unknown registers, refused swaps and writes
  TRACE_SOUND = 0x200,  // the sound processor's words and refusals
  TRACE_DISK = 0x400,   // the drive's refused accesses and failed commands
  TRACE_SERIAL = 0x800, // the serial port's lost characters
  TRACE_CLOCK = 0x1000, // the board controller's commands and clock
  TRACE_NET = 0x2000,   // frames to and from the ethernet segment
};

enum class ResetKind
{
  Requested, // the image's jump to the boot entry
  Watchdog,
};

class Board
{
public:
  // Reads its settings (clock, watchdog, trace, faults, battery, switches and map).
  Board();
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  // ---- time ----
  bool IsVirtual() const { return m_virtual; }
  // Board time in nanoseconds since reset; on the real clock it follows the wall, moving at
  // most 100 ms from one reading to the next.
  uint64_t Now();
  // The board time of the last reading (the real clock is read at every 64th poll point and at
  // each Now()), without reading the host's clock again.
  uint64_t LastNow() const { return m_now; }
  using EventId = uint64_t;
  // Whether an idle board on the real clock must wake for an event at its wall time. One only
  // the image sees (a timer's interrupt) may be run late, board time held back to its own
  // time, once the board wakes for the next event that must.
  enum class Wake
  {
    OnTime,
    Deferrable,
  };
  // Runs fn at board time `at` (at a poll point at or after it). Events of one time run in the
  // order they were scheduled.
  EventId Schedule(uint64_t at, std::function<void()> fn, Wake wake = Wake::OnTime);
  void Cancel(EventId id);
  // A register read whose value changes at board time `at` without an event (a line counter):
  // a poll streak sleeps no further.
  void HintChangeAt(uint64_t at) { m_hint = at < m_hint ? at : m_hint; }
  // A host descriptor an idle board on the real clock wakes for (the segment's socket): input
  // on it runs `ready` as an event at the time it came; the watch resumes `holdoff_ns` after
  // that has run, so a stream of input wakes the board in batches. -1 stops it.
  void WatchInput(int fd, std::function<void()> ready, uint64_t holdoff_ns = 0);
  // The watched descriptor was read outside the watch (a poll of a board awake for other
  // events): the hold-off starts again, so a board reading its input anyway is not woken for
  // more of the same stream.
  void InputRead();
  // Host time at which a sleep watching the descriptor last ended with nothing to read (0:
  // none yet): a read just after it would find the descriptor empty.
  uint64_t InputQuietAt() const { return m_watch_quiet; }
  // The watch saw input and its event, still to run, reads it.
  bool InputPending() const { return m_watch_fd >= 0 && !m_watch_armed; }
  uint64_t NextEventTime() const;
  // Board time held back behind the wall by deferred events, caught up by the image's waits.
  uint64_t Lag() const { return m_lag; }
  // The host's sleeps on the real clock since reset: what an idle board costs.
  uint64_t Sleeps() const { return m_sleeps; }

  // ---- processor ----
  uint32_t Cp0Read(uint32_t reg, uint32_t pc);
  void Cp0Write(uint32_t reg, uint32_t value, uint32_t pc);
  // A source drives interrupt level `level` (2-7).
  void SetLevel(int level, bool on);
  // Enters the exception entry with Cause code `code` (BadVAddr too when `bad` is set).
  void Raise(uint32_t code, uint32_t pc, bool bad = false, uint32_t badvaddr = 0);
  CabExceptionEntry SetEntry(CabExceptionEntry entry);
  void Idle(uint32_t pc);
  void WaitCount(uint32_t count, uint32_t pc);
  uint32_t Count();

  // ---- bus ----
  // A device answers physical addresses [base, base + size); windows added later are looked
  // up first, so a device may sit inside a larger one.
  void AddWindow(uint32_t base, uint32_t size, Device* device);
  // One access of the image at `addr` (size 1, 2 or 4): a poll point.
  uint32_t Access(uint32_t addr, int size, bool write, uint32_t value, uint32_t pc);
  // An access of the board's own processor (board/cpu) at physical `phys` outside RAM (size 1,
  // 2 or 4, aligned): no poll and no exception; false when nothing decodes it. Its time comes
  // from Tick.
  bool ProcessorAccess(uint32_t phys, int size, bool write, uint32_t& value);
  // From now on board time is what the processor's Tick says, not the host's clock: on the
  // real clock a processor ahead of the wall waits for it.
  void UseProcessorTime();
  // The processor ran for `ns` of board time and is at `pc`: due events run.
  void Tick(uint64_t ns, uint32_t pc);
  // The processor waits on the board (its idle hint): the board time it may let pass, up to
  // the next event, as the host build's CabIdle does.
  uint64_t IdleSpan() const;
  // It let `ns` pass idle: as Tick, and held to the wall at once on the real clock.
  void Idled(uint64_t ns, uint32_t pc);
  // IP2-IP7 as the sources drive them, as Cause bits.
  uint32_t Lines() const { return IpBits(); }
  // A bus master's word access (DMA): no poll, no exception; false when not decoded.
  bool MasterRead(uint32_t addr, uint32_t& value);
  bool MasterWrite(uint32_t addr, uint32_t value);

  // ---- reset ----
  // Replaces the image by a fresh one (the run's counts, RAM and battery RAM go on). Tests
  // install their own handler, which may return.
  std::function<void(ResetKind kind, uint32_t error_epc)> reset_handler;
  void Reset(ResetKind kind, uint32_t error_epc);

  // ---- trace ----
  bool Tracing(uint32_t kind) const { return (m_trace & kind) != 0; }
  void Trace(uint32_t kind, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  void SetTrace(uint32_t kinds) { m_trace = kinds; }

  // ---- devices ----
  SysCtl& sysctl() { return *m_sysctl; }
  BoardRegs& regs() { return *m_regs; }
  Controls& controls() { return *m_controls; }
  VideoTiming& video() { return *m_video; }
  VideoChip& chip() { return *m_chip; }
  SoundProcessor& sound() { return *m_sound; }
  IdeDrive& drive() { return *m_drive; }
  Uart& uart() { return *m_uart; }
  BoardController& controller() { return *m_controller; }
  NetChip& net() { return *m_net; }
  NetSegment& net_segment() { return *m_segment; }
  // Retraces since reset; the frame limit counts them across resets.
  uint64_t Retraces() const { return m_retraces; }
  // Retraces of the whole run, across resets.
  uint64_t RunRetraces() const { return m_run_fields + m_retraces; }
  // The retrace handler's share of the board's work: the frame limit and input.
  void OnRetrace();
  // Where the image last was (its last poll point), for the watchdog's ErrorEPC.
  uint32_t LastPc() const { return m_last_pc; }

private:
  struct Event
  {
    uint64_t at;
    uint64_t seq;
    std::function<void()> fn;
    Wake wake;
  };
  struct Window
  {
    uint32_t base, size;
    Device* device;
  };

  void Advance();
  void SyncReal();
  void RunDue();
  void CheckInterrupts(uint32_t pc);
  void Enter(uint32_t pc);
  void SleepUntil(uint64_t at);
  void SleepWatching(uint64_t wall);
  bool CatchUp(uint64_t at);
  uint64_t NextWakeTime() const;
  void StreakPoll();
  void ScheduleCompare();
  Device* Decode(uint32_t phys);
  uint32_t IpBits() const { return uint32_t(m_levels) << 8; }

  // Time. m_now is board time at the last reading; on the real clock m_wall is the wall then.
  bool m_virtual = true;
  bool m_processor_time = false;
  uint64_t m_wall_base = 0; // board time when the processor's time began
  uint64_t m_now = 0;
  uint64_t m_wall = 0;
  uint64_t m_lag = 0; // board time behind the real one, from deferred events
  uint64_t m_sleeps = 0;
  int m_watch_fd = -1;
  bool m_watch_armed = false;
  uint64_t m_watch_holdoff = 0, m_watch_after = 0, m_watch_quiet = 0; // host ns
  std::function<void()> m_watch_ready;
  int m_poll_countdown = 1;
  int m_streak = 0;
  uint64_t m_hint = NEVER;
  std::vector<Event> m_events; // heap by (at, seq)
  std::vector<EventId> m_cancelled;
  uint64_t m_seq = 0;
  uint64_t m_next_due = NEVER;
  bool m_running_events = false;

  // Processor.
  uint32_t m_status = SR_RESET;
  uint32_t m_cause = 0; // code, BD, IP0/IP1 and the Compare timer's IP7; sources in m_levels
  uint8_t m_levels = 0; // IP2-IP7 as driven by the sources (bits 2-7)
  uint32_t m_epc = 0, m_error_epc = 0, m_badvaddr = 0;
  uint32_t m_compare = 0, m_config = 0x000004B3;
  int64_t m_count_base = 0; // board time at which Count was 0
  EventId m_compare_event = 0;
  CabExceptionEntry m_entry = nullptr;
  int m_depth = 0;
  uint32_t m_last_pc = 0;

  std::vector<Window> m_windows;
  uint32_t m_decoded_addr = 0; // the word Decode found last, and its device
  Device* m_decoded = nullptr;
  uint32_t m_trace = 0;
  uint64_t m_retraces = 0;
  uint64_t m_run_fields = 0;
  uint64_t m_frame_limit = 0;

  std::unique_ptr<SysCtl> m_sysctl;
  std::unique_ptr<BoardRegs> m_regs;
  std::unique_ptr<Controls> m_controls;
  std::unique_ptr<VideoTiming> m_video;
  std::unique_ptr<VideoChip> m_chip;
  std::unique_ptr<SoundProcessor> m_sound;
  std::unique_ptr<IdeDrive> m_drive;
  std::unique_ptr<Uart> m_uart;
  std::unique_ptr<BoardController> m_controller;
  std::unique_ptr<NetChip> m_net;
  std::unique_ptr<NetSegment> m_segment;
};

// The board cab_io.h serves; made on first use. Tests replace it with a fresh one.
namespace detail
{
extern Board* g_current; // every cab_io.h call looks it up: kept inline
Board& MakeCurrent();
} // namespace detail
inline Board& Current()
{
  return detail::g_current ? *detail::g_current : detail::MakeCurrent();
}
void SetCurrent(std::unique_ptr<Board> board);
} // namespace board
