// controller.cpp -- the board controller's handshake, its commands and the clock.
#include "board/devices/controller.h"

#include <ctime>

#include "board/host/board_settings.h"
#include "console/base/settings.h"

namespace board
{
namespace
{
// The controller answers a strobe, and its release, after this long.
constexpr uint64_t ANSWER_NS = 50 * NS_PER_US;
// A command left unfinished this long is dropped: the next nibble begins a new one.
constexpr uint64_t COMMAND_TIMEOUT_NS = 100 * NS_PER_MS;
constexpr uint32_t CMD_READ_FIRST = 2, CMD_READ_SECOND = 3, CMD_WRITE = 4;
// The date the virtual clock starts from, so that runs repeat.
constexpr char FIXED_DATE[] = "2000-01-01 00:00:00";

// Packs 0 to 99 into two decimal digits: 45 gives 4 << 4 | 5 = 0x45. The range is not checked and
// 100 would give 0xA0, so callers reduce the value first.
uint8_t Bcd(int v)
{
  return uint8_t((v / 10) << 4 | (v % 10));
}

// A BCD byte's value, or -1 when a digit is not one.
int FromBcd(uint8_t b)
{
  return (b >> 4) > 9 || (b & 0xF) > 9 ? -1 : (b >> 4) * 10 + (b & 0xF);
}

// Counts days on a year that begins in March, which puts the leap day last, where it shifts no
// other month. 2000-03-01 gives era 5 and day 0 of it: 5 * 146097 - 719468 = 11017 days after
// 1970-01-01.
int64_t DaysFromCivil(int64_t y, int m, int d)
{
  y -= m <= 2;
  // Integer division rounds toward zero, so a negative year is moved down by 399 first to land in
  // the era below: -1 gives -400 / 400 = -1.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Months count from March as 0, and (153 * month + 2) / 5 is the number of days before each:
  // April gives 155 / 5 = 31.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The month indexes DAYS, so it must be 1 to 12; both callers test it earlier in the same
// condition.
int DaysInMonth(int year, int month)
{
  static const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : DAYS[month - 1];
}
} // namespace

int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second)
{
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

ClockBytes ClockFromSeconds(int64_t seconds)
{
  int64_t days = seconds / 86400, rest = seconds % 86400;
  // Before 1970 the remainder is negative. Second -1 gives day 0 and rest -1, which becomes day -1
  // and 86399, that is 23:59:59.
  if (rest < 0)
  {
    rest += 86400;
    days--;
  }
  // Civil from days (the inverse of DaysFromCivil).
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The leap days are taken out of the day number before dividing by 365, so the last day of a
  // leap year does not spill into the next year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = int(doy - (153 * mp + 2) / 5 + 1);
  const int m = int(mp < 10 ? mp + 3 : mp - 9);
  const int64_t y = yoe + era * 400 + (m <= 2);
  // 1970-01-01 was a Thursday.
  const int dow = int(((days % 7) + 7 + 3) % 7) + 1;
  // The year keeps two digits only; ClockText and SetClock get the century back from them.
  return {Bcd(int(rest % 60)),
          Bcd(int(rest / 60 % 60)),
          Bcd(int(rest / 3600)),
          uint8_t(dow),
          Bcd(d),
          Bcd(m),
          Bcd(int(((y % 100) + 100) % 100))};
}

bool ParseClockText(const std::string& text, int64_t& seconds)
{
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char end = 0;
  // The trailing %c makes sscanf return 7 when text follows the seconds, so exactly 6 means a
  // whole match. 1960 to 2059 are the years that two digits can tell apart here. On failure the
  // caller's seconds stay as they were.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &end) != 6 ||
      y < 1960 || y > 2059 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 ||
      mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0)
    return false;
  seconds = CivilSeconds(y, mo, d, h, mi, s);
  return true;
}

std::string ClockText(int64_t seconds)
{
  const ClockBytes b = ClockFromSeconds(seconds);
  // BCD bytes sort as their decimal values do, so the raw compare works: 0x59 is 2059 and 0x60 is
  // 1960.
  const int year = FromBcd(b[6]) + (b[6] < 0x60 ? 2000 : 1900);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02X-%02X %02X:%02X:%02X", year, b[5], b[4], b[2], b[1],
                b[0]);
  return text;
}

BoardController::BoardController(Board& board) : m_board(board)
{
  std::vector<Fault> faults;
  std::string why;
  ParseFaults(console::GetSetting("BOARD_FAULTS"), faults, why);
  for (const Fault& f : faults)
  {
    m_mute |= f.kind == Fault::ClockMute;
    m_wrong_echo |= f.kind == Fault::ClockEcho;
  }
  const std::string rtc = console::GetSetting("BOARD_RTC");
  // A valid date in the setting wins. Other text fails the parse without touching the base; unless
  // it is "host", or empty on a real clock, the fixed date follows.
  if (!ParseClockText(rtc, m_base_seconds))
  {
    if (rtc == "host" || (rtc.empty() && !board.IsVirtual()))
    {
      // The host's local time, as a clock on the wall shows it.
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      // The zone offset is added because the clock's seconds carry no time zone.
      m_base_seconds = int64_t(now) + local.tm_gmtoff;
    }
    else
      ParseClockText(FIXED_DATE, m_base_seconds);
  }
  m_base_ns = board.Now();
}

int64_t BoardController::ClockNow()
{
  return m_base_seconds + int64_t((m_board.Now() - m_base_ns) / 1000000000u);
}

void BoardController::Answer(uint32_t byte)
{
  // A mute controller still takes its commands and changes state; only the status never shows it.
  if (m_mute)
    return;
  m_board.Schedule(m_board.Now() + ANSWER_NS, [this, byte] { m_status = CTL_ANSWERED | byte; });
}

void BoardController::Command(uint32_t value)
{
  const bool strobe = value & CTL_STROBE;
  const bool was = m_strobe;
  m_strobe = strobe;
  if (!strobe)
  {
    // Released: the answer goes, the byte stays.
    if (was && !m_mute)
      m_board.Schedule(m_board.Now() + ANSWER_NS, [this] { m_status &= ~CTL_ANSWERED; });
    return;
  }
  // Only the strobe's rising edge counts, so writing the strobe again without a release neither
  // repeats a nibble nor skips a byte.
  if (was)
    return; // still held
  const uint64_t now = m_board.Now();
  // The timeout is tested when the next strobe comes, not by an event, so a stale state lasts
  // until then.
  if (m_state != State::Idle && now - m_last_strobe > COMMAND_TIMEOUT_NS)
  {
    m_board.Trace(TRACE_CLOCK, "controller: an unfinished command dropped");
    m_state = State::Idle;
  }
  m_last_strobe = now;
  if (m_state == State::Reading)
  {
    // While reading, the nibble sent is ignored: each strobe fetches one byte, and the seventh
    // returns to Idle.
    Answer(m_out[m_out_next]);
    if (++m_out_next == m_out.size())
      m_state = State::Idle;
    return;
  }
  const uint32_t n = value & 0xF;
  // The echo is the nibble with bit 7 set: 4 answers 0x84, or 0x85 with the echo fault. Ignored
  // nibbles are echoed too.
  Answer((m_wrong_echo ? (n + 1) & 0xF : n) | 0x80);
  Nibble(n);
}

void BoardController::Nibble(uint32_t n)
{
  switch (m_state)
  {
  case State::Idle:
    if (n == CMD_READ_FIRST)
      m_state = State::ReadSecond;
    else if (n == CMD_WRITE)
    {
      m_state = State::Writing;
      m_in_count = 0;
    }
    else
      m_board.Trace(TRACE_CLOCK, "controller: command nibble %u ignored", n);
    break;
  case State::ReadSecond:
    // Idle is set first, so anything but 3 abandons the read, and that nibble is not tried as a
    // new command.
    m_state = State::Idle;
    if (n == CMD_READ_SECOND)
    {
      // All seven bytes are taken at once, so a minute that turns between strobes cannot mix two
      // times.
      m_out = ClockFromSeconds(ClockNow());
      m_out_next = 0;
      m_state = State::Reading;
      m_board.Trace(TRACE_CLOCK, "controller: clock read, %s", ClockText(ClockNow()).c_str());
    }
    break;
  case State::Writing:
    // The index stays in range because the write command zeroes it and the 14th nibble leaves this
    // state.
    m_in[m_in_count++] = uint8_t(n);
    if (m_in_count == m_in.size())
    {
      m_state = State::Idle;
      SetClock(m_in);
    }
    break;
  case State::Reading:
    break;
  }
}

void BoardController::SetClock(const std::array<uint8_t, 14>& nibbles)
{
  ClockBytes b{};
  // The low nibble comes first: 5 then 4 makes 0x45.
  for (size_t i = 0; i < b.size(); i++)
    b[i] = uint8_t(nibbles[2 * i] | nibbles[2 * i + 1] << 4);
  const int year = FromBcd(b[6]);
  const int full = year + (b[6] < 0x60 ? 2000 : 1900);
  // The masks drop the bits above the digits, so 0xD9 as a minute reads as 59.
  const int second = FromBcd(b[0] & 0x7F), minute = FromBcd(b[1] & 0x7F),
            hour = FromBcd(b[2] & 0x3F), date = FromBcd(b[4] & 0x3F), month = FromBcd(b[5] & 0x3F);
  // A bad digit comes back as -1 and fails the lower bounds. The month is tested before
  // DaysInMonth uses it as an index.
  if (year < 0 || second < 0 || second > 59 || minute < 0 || minute > 59 || hour < 0 || hour > 23 ||
      month < 1 || month > 12 || date < 1 || date > DaysInMonth(full, month))
  {
    m_board.Trace(TRACE_CLOCK,
                  "controller: clock write of no date (%02X %02X %02X %02X-%02X-%02X) "
                  "ignored",
                  b[2], b[1], b[0], b[6], b[5], b[4]);
    return;
  }
  // The day of the week follows the date.
  m_base_seconds = CivilSeconds(full, month, date, hour, minute, second);
  // Both halves of the base move together; with the old board time, ClockNow would add the time
  // already elapsed to the new date.
  m_base_ns = m_board.Now();
  m_board.Trace(TRACE_CLOCK, "controller: clock set to %s", ClockText(m_base_seconds).c_str());
}
} // namespace board
