// board_regs.h -- the board's own registers at 0xB4000000-0xB7FFFFFF: lamps, watchdog, board
// control and interrupt registers (levels 3, 5, 6 and 7), the output latches, the coin meter
// and the battery RAM with its write unlock. The cabinet's inputs are Controls'.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "board/bus/board.h"
#include "board/bus/mmio.h"
#include "board/host/board_settings.h"

namespace board
{
enum BoardReg : uint32_t
{
  BR_CONVERTER = 0x14000000,  // analog converter (Controls)
  BR_COLD_START = 0x14000068, // written 0x60 at a cold start
  BR_DIAG = 0x16000000,       // Controls
  BR_MISC = 0x16000004,
  BR_INPUTS = 0x16000008,
  BR_EXTEND = 0x1600000C,
  BR_COIN_METER = 0x1600001C,  // bit 0 drives the meter's coil; a rising edge counts one
  BR_LATCHES = 0x16000034,     // write: bits 8-10 latch, 0-7 data, bit 11 strobes it
  BR_INT_STATUS = 0x16000038,  // level 3 sources pending
  BR_INT_ENABLE = 0x1600003C,  // and the sources let through (bit 0x01 the reset release)
  BR_BRAM = 0x16100000,        // 32,768 lanes, one a word
  BR_BRAM_UNLOCK = 0x17000000, // 0 lets the next battery RAM store through
  BR_WATCHDOG = 0x17100000,    // any write restarts it
  BR_QUIET = 0x17200000,
  BR_INT_SOURCES = 0x17300000, // 0x02 network (level 6), 0x40 level 7, 0x80 vertical sync (5)
  BR_INT_CONFIG = 0x17400000,
  BR_INT_PENDING = 0x17500000, // the same bits, pending
  BR_BATTERY = 0x17600000,     // bit 0x200 set: the battery is weak
  BR_VSYNC_ACK = 0x17700000,   // any write clears the pending vertical sync
  BR_IDE_BRACKET = 0x17800000,
  BR_LAMPS = 0x17900000,    // bits 0-2: the board's three lamps
  BR_IDENTITY = 0x17A00000, // read only: the cabinet's number on its segment (BOARD_NET_ID)
  BR_CONTROL = 0x17F00000,  // bit 1 lets the sound processor run, bit 3 the graphics chip
};

constexpr uint32_t SOURCE_NET = 0x02, SOURCE_7 = 0x40, SOURCE_VSYNC = 0x80;
constexpr uint32_t BATTERY_WEAK = 0x200;
constexpr uint32_t CONTROL_SOUND = 0x02, CONTROL_GRAPHICS = 0x08;
constexpr uint32_t LATCH_STROBE = 0x800;
constexpr uint32_t LATCH_FORCE = 0, LATCH_LAMPS_LOW = 4, LATCH_LAMPS_HIGH = 5;

class BoardRegs
{
public:
  explicit BoardRegs(Board& board);

  // The battery RAM's bytes (the board maps them; until then a blank of its own).
  void AttachBram(uint8_t* lanes);
  const uint8_t* Bram() const { return m_bram; }
  // Level 3 sources (sound processor, serial port) set and clear their status bits.
  void SetBoardSource(uint32_t bits, bool on);
  void SetVsync();
  void SetNetPending(bool on);
  uint32_t Latch(uint32_t n) const { return m_latches[n & 7]; }
  uint32_t MeterCount() const { return m_meter_count; }
  uint32_t Lamps() const { return m_lamps; }

private:
  class BramDevice final : public Device
  {
  public:
    explicit BramDevice(BoardRegs& regs) : m_regs(regs) {}
    bool Read(uint32_t addr, uint32_t& value) override;
    bool Write(uint32_t addr, uint32_t value, uint32_t lanes) override;

  private:
    BoardRegs& m_regs;
  };

  void UpdateLevels();
  void WatchdogRestart();
  void WatchdogCheck();
  void WriteLatch(uint32_t value);

  Board& m_board;
  RegisterTable m_table;
  BramDevice m_bram_device;
  std::array<uint8_t, 32768> m_blank{};
  uint8_t* m_bram = m_blank.data();
  std::vector<Fault> m_faults;
  bool m_unlocked = false;

  uint32_t m_cold_start = 0, m_quiet = 0, m_int_config = 0, m_ide_bracket = 0;
  uint32_t m_control = CONTROL_GRAPHICS; // the chip runs as the boot ROM leaves it
  uint32_t m_lamps = 0, m_int_status = 0, m_int_enable = 0, m_sources = 0, m_pending = 0;
  uint32_t m_battery = 0, m_meter = 0, m_meter_count = 0;
  std::array<uint32_t, 8> m_latches{};
  uint64_t m_watchdog_ns = 0, m_watchdog_deadline = 0;
};
} // namespace board
