// controller.h -- the board controller: the nibble handshake on 0xB6000030 (write: a nibble
// with the strobe 0x10, then 0) and 0xB6000034 (read: bit 8 answered, bits 0-7 its byte), and
// the real-time clock behind it. Commands 2 then 3 read the clock's seven BCD bytes, 4 writes
// them. The clock runs on board time from BOARD_RTC: a fixed date on the virtual clock, the
// host's on the real one, or the date the setting gives; a reset carries it on.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "board/bus/board.h"

namespace board
{
constexpr uint32_t BR_CONTROLLER_COMMAND = 0x16000030;
constexpr uint32_t CTL_STROBE = 0x10, CTL_ANSWERED = 0x100;
// The clock's bytes: seconds, minutes, hours, day of week (1 Monday ... 7 Sunday), date,
// month, year (two digits), each packed BCD.
using ClockBytes = std::array<uint8_t, 7>;

// Seconds since 1970-01-01 00:00:00 of a civil date and time (no time zone), and back.
int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second);
ClockBytes ClockFromSeconds(int64_t seconds);
// "YYYY-MM-DD HH:MM:SS" (BOARD_RTC's form) to seconds; false when it is not a date.
bool ParseClockText(const std::string& text, int64_t& seconds);
std::string ClockText(int64_t seconds);

class BoardController
{
public:
  explicit BoardController(Board& board);

  void Command(uint32_t value);
  uint32_t Status() const { return m_status; }
  // The clock now, in seconds since 1970 of its own date.
  int64_t ClockNow();

private:
  enum class State
  {
    Idle,       // a command nibble next
    ReadSecond, // 2 came: 3 reads the clock
    Reading,    // the clock's bytes go out, one a strobe
    Writing,    // 14 nibbles come in, each byte's low nibble first
  };
  void Answer(uint32_t byte);
  void Nibble(uint32_t n);
  void SetClock(const std::array<uint8_t, 14>& nibbles);

  Board& m_board;
  bool m_mute = false, m_wrong_echo = false;
  bool m_strobe = false;
  uint32_t m_status = 0;
  State m_state = State::Idle;
  uint64_t m_last_strobe = 0;
  ClockBytes m_out{};
  size_t m_out_next = 0;
  std::array<uint8_t, 14> m_in{};
  size_t m_in_count = 0;
  int64_t m_base_seconds = 0; // the clock at board time m_base_ns
  uint64_t m_base_ns = 0;
};
} // namespace board
