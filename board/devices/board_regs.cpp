// board_regs.cpp -- the board's register table, its interrupt levels, the watchdog and the
// battery RAM.
#include "board/devices/board_regs.h"

#include "board/sound/sound_proc.h"
#include "board/video/video_chip.h"

#include "board/bus/ram.h"
#include "board/devices/controller.h"
#include "board/devices/controls.h"
#include "console/base/settings.h"

namespace board
{
// Fills the register table with handlers that hold `this` and a reference to the controls, so both
// must outlive the table's use. The sound processor, controller and video chip are looked up
// through the board on each access instead.
BoardRegs::BoardRegs(Board& board) : m_board(board), m_table(board, "board"), m_bram_device(*this)
{
  // The cast comes before the multiplication, so the product is 64 bits wide. A zero period would
  // make the deadline equal to the current time and expire at once.
  m_watchdog_ns = uint64_t(console::GetSettingInt("BOARD_WATCHDOG_MS")) * NS_PER_MS;
  if (m_watchdog_ns == 0) // refused by the settings check before a run starts
    m_watchdog_ns = 1000 * NS_PER_MS;
  std::string why;
  ParseFaults(console::GetSetting("BOARD_FAULTS"), m_faults, why);
  if (console::GetSetting("BOARD_BATTERY") == "weak")
    m_battery = BATTERY_WEAK;

  Controls& controls = board.controls();
  // A write picks the input by its low 8 bits; a read returns the converter's result.
  m_table.Add({BR_CONVERTER, "converter", [&controls] { return controls.ConverterResult(); },
               [&controls](uint32_t v, uint32_t) { controls.ConverterSelect(v & 0xFF); }});
  m_table.AddStorage(BR_COLD_START, "cold-start word", &m_cold_start);
  // The sound processor's loader shares DIAG (its status while it boots) and takes its lists
  // at DIAG, INPUTS and EXTEND.
  m_table.Add({BR_DIAG, "DIAG",
               [this, &controls] { return m_board.sound().BoardStatus(controls.Diag()); },
               [this](uint32_t v, uint32_t) { m_board.sound().BootWord(SND_BOOT_POSTAMBLE, v); }});
  m_table.AddReadOnly(BR_MISC, "MISC", [&controls] { return controls.Misc(); });
  m_table.Add({BR_INPUTS, "INPUTS", [&controls] { return controls.Inputs(); },
               [this](uint32_t v, uint32_t) { m_board.sound().BootWord(SND_BOOT_BLOCK, v); }});
  m_table.Add({BR_EXTEND, "EXTEND", [] { return 0xFFFFu; },
               [this](uint32_t v, uint32_t) { m_board.sound().BootWord(SND_BOOT_PREAMBLE, v); }});
  m_table.Add({BR_COIN_METER, "coin meter", [this] { return m_meter; },
               [this](uint32_t v, uint32_t lanes)
               {
                 const uint32_t old = m_meter;
                 m_meter = MergeLanes(m_meter, v, lanes);
                 // Only bit 0 going from 0 to 1 counts. From 0, full-width writes of 1, 1, 0, 1
                 // add two to the count, as the repeated 1 is no new edge.
                 if ((m_meter & 1) && !(old & 1))
                 {
                   m_meter_count++;
                   m_board.Trace(TRACE_METER, "coin meter %u", m_meter_count);
                 }
               }});
  // The board controller's handshake: its command register, and its answer read where the
  // output latches are written.
  m_table.AddWriteOnly(BR_CONTROLLER_COMMAND, "controller command",
                       [this](uint32_t v, uint32_t) { m_board.controller().Command(v); });
  m_table.Add({BR_LATCHES, "output latches and controller answer",
               [this] { return m_board.controller().Status(); },
               [this](uint32_t v, uint32_t) { WriteLatch(v); }});
  m_table.AddReadOnly(BR_INT_STATUS, "interrupt status", [this] { return m_int_status; });
  // A read adds the sound processor's enable bits to the stored word, but UpdateLevels tests the
  // stored word alone.
  m_table.Add({BR_INT_ENABLE, "interrupt enable",
               [this] { return m_int_enable | m_board.sound().EnableBits(); },
               [this](uint32_t v, uint32_t lanes)
               {
                 m_int_enable = MergeLanes(m_int_enable, v, lanes);
                 UpdateLevels();
               }});
  // Writing 0 opens the battery RAM for one store; any other value closes it again.
  m_table.AddWriteOnly(BR_BRAM_UNLOCK, "battery RAM unlock",
                       [this](uint32_t v, uint32_t) { m_unlocked = v == 0; });
  m_table.AddWriteOnly(BR_WATCHDOG, "watchdog", [this](uint32_t, uint32_t) { WatchdogRestart(); });
  m_table.AddStorage(BR_QUIET, "board word", &m_quiet);
  // This word masks m_pending, so a write can raise or drop a level at once for a request that is
  // already waiting.
  m_table.Add({BR_INT_SOURCES, "interrupt sources", [this] { return m_sources; },
               [this](uint32_t v, uint32_t lanes)
               {
                 m_sources = MergeLanes(m_sources, v, lanes);
                 UpdateLevels();
               }});
  m_table.AddStorage(BR_INT_CONFIG, "interrupt configuration", &m_int_config);
  m_table.AddReadOnly(BR_INT_PENDING, "interrupts pending", [this] { return m_pending; });
  // As a board's serial number would: read once, the same for the whole run.
  const uint32_t identity = uint32_t(console::GetSettingInt("BOARD_NET_ID"));
  m_table.AddReadOnly(BR_IDENTITY, "identity", [identity] { return identity; });
  m_table.AddStorage(BR_BATTERY, "battery", &m_battery, ~BATTERY_WEAK);
  m_table.AddWriteOnly(BR_VSYNC_ACK, "vertical sync acknowledge",
                       [this](uint32_t, uint32_t)
                       {
                         m_pending &= ~SOURCE_VSYNC;
                         UpdateLevels();
                       });
  m_table.AddStorage(BR_IDE_BRACKET, "disk bracket", &m_ide_bracket);
  m_table.Add({BR_LAMPS, "lamps", [this] { return m_lamps; },
               [this](uint32_t v, uint32_t lanes)
               {
                 const uint32_t old = m_lamps;
                 m_lamps = MergeLanes(m_lamps, v, lanes);
                 // Only the low three lamps are traced. Going from 1 to 9 changes bit 3 alone, so
                 // nothing is logged.
                 if ((old ^ m_lamps) & 7)
                   m_board.Trace(TRACE_LAMPS, "lamps %u%u%u", m_lamps & 1, (m_lamps >> 1) & 1,
                                 (m_lamps >> 2) & 1);
               }});
  m_table.Add({BR_CONTROL, "board control", [this] { return m_control; },
               [this](uint32_t v, uint32_t lanes)
               {
                 m_control = MergeLanes(m_control, v, lanes);
                 m_board.Trace(TRACE_LATCHES, "board control 0x%02x", m_control);
                 m_board.chip().SetRunning(m_control & CONTROL_GRAPHICS);
                 m_board.sound().SetRunning(m_control & CONTROL_SOUND);
               }});
  board.AddWindow(0x14000000, 0x04000000, &m_table);
  // Each battery RAM byte takes a whole 32-bit word of address space, hence four addresses per
  // lane.
  board.AddWindow(BR_BRAM, BRAM_LANES * 4, &m_bram_device);
  // The watchdog runs from reset.
  WatchdogRestart();
}

// Keeps the pointer without copying, so the caller's buffer must stay alive and hold BRAM_LANES
// bytes. Null selects the internal blank buffer, so m_bram can be read without a check.
void BoardRegs::AttachBram(uint8_t* lanes)
{
  m_bram = lanes ? lanes : m_blank.data();
}

// Works out all four levels afresh from the stored words, so whatever changes one of those words
// must call this afterwards. m_int_enable gates only LEVEL_BOARD; the other three depend on
// m_pending and m_sources.
void BoardRegs::UpdateLevels()
{
  m_board.SetLevel(LEVEL_BOARD, (m_int_status & m_int_enable) != 0);
  m_board.SetLevel(LEVEL_VSYNC, (m_pending & m_sources & SOURCE_VSYNC) != 0);
  m_board.SetLevel(LEVEL_NET, (m_pending & m_sources & SOURCE_NET) != 0);
  m_board.SetLevel(LEVEL_7, (m_pending & m_sources & SOURCE_7) != 0);
}

void BoardRegs::SetBoardSource(uint32_t bits, bool on)
{
  m_int_status = on ? (m_int_status | bits) : (m_int_status & ~bits);
  UpdateLevels();
}

// The request stays latched until the acknowledge register is written, so a second sync before
// then merges with the first. It is latched even while masked, and raises its level once its
// source bit is set.
void BoardRegs::SetVsync()
{
  m_pending |= SOURCE_VSYNC;
  UpdateLevels();
}

// Follows the caller's state both ways; no register write here clears it.
void BoardRegs::SetNetPending(bool on)
{
  m_pending = on ? (m_pending | SOURCE_NET) : (m_pending & ~SOURCE_NET);
  UpdateLevels();
}

// ---- watchdog ----

void BoardRegs::WatchdogRestart()
{
  // A nonzero deadline also means that a check event is outstanding, so a restart only moves the
  // deadline and events do not pile up.
  const bool armed = m_watchdog_deadline != 0;
  m_watchdog_deadline = m_board.Now() + m_watchdog_ns;
  // One event stands for the latest restart: it looks again when it comes.
  if (!armed)
    m_board.Schedule(m_watchdog_deadline, [this] { WatchdogCheck(); });
}

// With a 1000 ms period started at 0 and restarted at 400, the event at 1000 finds the deadline at
// 1400 and schedules itself again for then.
void BoardRegs::WatchdogCheck()
{
  if (m_board.Now() < m_watchdog_deadline)
  {
    m_board.Schedule(m_watchdog_deadline, [this] { WatchdogCheck(); });
    return;
  }
  // Cleared before the reset so that the next WatchdogRestart schedules a new event. Left nonzero,
  // it would look armed with no event to come.
  m_watchdog_deadline = 0;
  m_board.Trace(TRACE_WATCHDOG, "watchdog not restarted for %llu ms: reset",
                static_cast<unsigned long long>(m_watchdog_ns / NS_PER_MS));
  m_board.Reset(ResetKind::Watchdog, m_board.LastPc());
}

// ---- output latches ----

void BoardRegs::WriteLatch(uint32_t value)
{
  if (!(value & LATCH_STROBE))
    return;
  // Bits 8-10 choose the latch and the low byte is its data: 0x312, strobe aside, puts 0x12 in
  // latch 3.
  const uint32_t n = (value >> 8) & 7, data = value & 0xFF;
  // Repeats of the same data are dropped, except for the force latch, where each strobed write
  // reaches the controls.
  if (m_latches[n] == data && n != LATCH_FORCE)
    return;
  m_latches[n] = data;
  m_board.Trace(TRACE_LATCHES, "latch %u = 0x%02x", n, data);
  // The force byte is signed: 0xFF becomes -1 and 0x80 becomes -128.
  if (n == LATCH_FORCE)
    m_board.controls().SetForce(int8_t(data));
  else if (n == LATCH_LAMPS_LOW || n == LATCH_LAMPS_HIGH)
    m_board.Trace(TRACE_LAMPS, "cabinet lamps 0x%03x",
                  (m_latches[LATCH_LAMPS_HIGH] & 3) << 8 | (m_latches[LATCH_LAMPS_LOW] & 0xF8));
}

// ---- battery RAM ----

bool BoardRegs::BramDevice::Read(uint32_t addr, uint32_t& value)
{
  const uint32_t lane = (addr - BR_BRAM) / 4;
  // A stuck-lane fault replaces only the value read; the stored byte is untouched. If several
  // faults name the same lane, the last one wins.
  value = m_regs.m_bram[lane];
  for (const Fault& f : m_regs.m_faults)
    if (f.kind == Fault::BramStuck && f.where == lane)
      value = f.value;
  return true;
}

bool BoardRegs::BramDevice::Write(uint32_t addr, uint32_t value, uint32_t lanes)
{
  const uint32_t lane = (addr - BR_BRAM) / 4;
  // A store that misses the low byte returns before the lock is looked at, so it does not use up
  // an unlock.
  if (!(lanes & 0xFF))
    return true; // the word's other bytes hold nothing
  if (!m_regs.m_unlocked)
  {
    m_regs.m_board.Trace(TRACE_BRAM,
                         "battery RAM store of 0x%02x at lane 0x%04x without the "
                         "unlock ignored",
                         value & 0xFF, lane);
    return true;
  }
  // Each unlock covers one stored byte, so writing four lanes takes four unlocks.
  m_regs.m_unlocked = false;
  m_regs.m_bram[lane] = uint8_t(value);
  return true;
}
} // namespace board
