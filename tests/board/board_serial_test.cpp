// board_serial_test.cpp -- the serial port and the board controller's clock driven through
// their registers as the image's drivers drive them, on the virtual clock; the board's setting
// files read with a bound.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "board/bus/board.h"
#include "board/bus/cab_io.h"
#include "board/devices/board_regs.h"
#include "board/devices/controller.h"
#include "board/uart/uart.h"
#include "console/base/settings.h"
#include "tests/support/board_fresh.h"

namespace
{
using namespace board;

constexpr uint32_t K1 = 0xA0000000;
constexpr uint32_t DATA = K1 | UART_DATA;
constexpr uint32_t STATUS = K1 | BR_INT_STATUS, ENABLE = K1 | BR_INT_ENABLE;
constexpr uint32_t COMMAND = K1 | BR_CONTROLLER_COMMAND, ANSWER = K1 | BR_LATCHES;
constexpr uint32_t CAUSE_IP3 = 0x100u << LEVEL_BOARD;

class SerialTest : public ::testing::Test
{
protected:
  void TearDown() override
  {
    SetCurrent(nullptr);
    for (const char* name : {"BOARD_UART", "BOARD_UART_IN", "BOARD_UART_OUT", "BOARD_RTC",
                             "BOARD_FAULTS", "BOARD_UART_FD", "BOARD_UART_OUT_FD", "BOARD_MAP"})
      console::SetSetting(name, "");
    console::SetSetting("BOARD_UART", "off");
  }
  static Board& Start()
  {
    return boardfresh::Make("virtual", [] {});
  }
  // Waits (board time passing) until `done`, at most `ns`.
  template <typename Fn> static bool WaitFor(Fn done, uint64_t ns)
  {
    const uint64_t until = Current().Now() + ns;
    while (!done())
    {
      if (Current().Now() > until)
        return false;
      CabIdle();
    }
    return true;
  }
  static bool TxReady() { return cab_io_r32(STATUS) & SOURCE_UART_TX; }
};

TEST_F(SerialTest, CharactersGoOutAtTheBaudRateWithTheTransmitInterrupt)
{
  Start();
  EXPECT_TRUE(TxReady());
  cab_io_w32(ENABLE, SOURCE_UART_TX | 1);
  EXPECT_TRUE(cab_cp0_r(CAB_CP0_CAUSE) & CAUSE_IP3); // pending while the transmitter is free
  const uint64_t start = Current().Now();
  for (const char c : std::string("ABC"))
  {
    cab_io_w16(DATA, uint16_t(c));
    EXPECT_FALSE(TxReady());
    EXPECT_FALSE(cab_cp0_r(CAB_CP0_CAUSE) & CAUSE_IP3);
    // A second character while the first is on the line is lost.
    if (c == 'B')
      cab_io_w16(DATA, 'x');
    ASSERT_TRUE(WaitFor(TxReady, 2 * UART_CHAR_NS));
  }
  const uint64_t took = Current().Now() - start;
  EXPECT_EQ(Current().uart().Sent(), "ABC");
  // Three characters of ten bits at 9600 baud: 3.125 ms, within a poll or two of each.
  EXPECT_GE(took, 3 * UART_CHAR_NS);
  EXPECT_LE(took, 3 * UART_CHAR_NS + 20 * NS_PER_US);
}

TEST_F(SerialTest, CharactersComeInAtTheBaudRateIntoASixteenCharacterFifo)
{
  Start();
  cab_io_w32(ENABLE, SOURCE_UART_RX | 1);
  EXPECT_EQ(cab_io_r16(DATA) & UART_RX_VALID, 0);
  const uint64_t start = Current().Now();
  Current().uart().Send("hi");
  ASSERT_TRUE(WaitFor([] { return cab_io_r32(STATUS) & SOURCE_UART_RX; }, 2 * UART_CHAR_NS));
  EXPECT_GE(Current().Now() - start, UART_CHAR_NS);
  EXPECT_TRUE(cab_cp0_r(CAB_CP0_CAUSE) & CAUSE_IP3);
  EXPECT_EQ(cab_io_r16(DATA), UART_RX_VALID | 'h');
  EXPECT_EQ(cab_io_r16(DATA) & UART_RX_VALID, 0); // 'i' is still on the line
  ASSERT_TRUE(WaitFor([] { return cab_io_r32(STATUS) & SOURCE_UART_RX; }, 2 * UART_CHAR_NS));
  EXPECT_EQ(cab_io_r16(DATA), UART_RX_VALID | 'i');
  EXPECT_FALSE(cab_io_r32(STATUS) & SOURCE_UART_RX);

  // Twenty characters unread: sixteen wait, four are lost and counted.
  Current().uart().Send("abcdefghijklmnopqrst");
  CabIdle();
  while (Current().NextEventTime() != NEVER && Current().Now() < start + 30 * UART_CHAR_NS)
    CabIdle();
  EXPECT_EQ(Current().uart().Overruns(), 4u);
  std::string got;
  while (const uint16_t v = cab_io_r16(DATA))
    got += char(v & 0xFF);
  EXPECT_EQ(got, "abcdefghijklmnop");
}

TEST_F(SerialTest, FilesCarryTheLineAtTheirRetraces)
{
  const std::string dir =
      std::filesystem::temp_directory_path() / ("board_serial_test." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/in.txt") << "# dumps\n3 0 1F\nbad line\n5 +E\n";
  console::SetSetting("BOARD_UART_IN", dir + "/in.txt");
  console::SetSetting("BOARD_UART_OUT", dir + "/out.txt");
  Start();
  std::string got;
  while (Current().Retraces() < 10)
  {
    CabIdle();
    if (const uint16_t v = cab_io_r16(DATA); v & UART_RX_VALID)
    {
      got += char(v & 0xFF);
      // The line arrived no earlier than its retrace.
      EXPECT_GE(Current().Retraces(), got.size() <= 5 ? 3u : 5u) << got;
    }
  }
  EXPECT_EQ(got, "0 1F\r+E\r");
  for (const char c : std::string("ok\r\n"))
  {
    cab_io_w8(DATA, uint8_t(c));
    ASSERT_TRUE(WaitFor(TxReady, 2 * UART_CHAR_NS));
  }
  SetCurrent(nullptr);
  std::ifstream out(dir + "/out.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(out), {}), "ok\r\n");
  std::filesystem::remove_all(dir);
}

// A setting naming a device that never ends (or a file too large to be a script or a map) is
// refused at once, with its reason: read whole, it would fill the host's memory.
TEST_F(SerialTest, SettingFilesThatNeverEndAreRefused)
{
  const struct
  {
    const char* setting;
    const char* message;
  } cases[] = {
      {"BOARD_UART_IN", "board: serial input /dev/zero is larger than 16777216 bytes"},
      {"BOARD_MAP", "board: map /dev/zero is larger than 1048576 bytes; the default map stays"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.setting);
    console::SetSetting(c.setting, "/dev/zero");
    testing::internal::CaptureStderr();
    Start();
    while (Current().Retraces() < 4)
    {
      CabIdle();
      EXPECT_FALSE(cab_io_r16(DATA) & UART_RX_VALID);
    }
    SetCurrent(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    console::SetSetting(c.setting, "");
  }
}

TEST_F(SerialTest, APseudoTerminalIsTheFarEnd)
{
  console::SetSetting("BOARD_UART", "pty");
  Start();
  const std::string name = Current().uart().PtyName();
  if (name.empty())
    GTEST_SKIP() << "this machine gives no pseudo-terminal (posix_openpt failed)";
  const int far = open(name.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(far, 0) << name;
  termios modes{};
  tcgetattr(far, &modes);
  cfmakeraw(&modes);
  tcsetattr(far, TCSANOW, &modes);
  ASSERT_EQ(write(far, "go", 2), 2);
  std::string got;
  for (int i = 0; i < 2000 && got.size() < 2; i++)
  {
    CabIdle();
    if (const uint16_t v = cab_io_r16(DATA); v & UART_RX_VALID)
      got += char(v & 0xFF);
  }
  EXPECT_EQ(got, "go");
  cab_io_w8(DATA, 'Z');
  ASSERT_TRUE(WaitFor(TxReady, 2 * UART_CHAR_NS));
  char back = 0;
  EXPECT_EQ(read(far, &back, 1), 1);
  EXPECT_EQ(back, 'Z');
  close(far);
}

// ---- the board controller ----

// The driver's nibble: the strobe, the answer within 10 frames, the release, the answer gone.
uint32_t SendNibble(uint32_t n)
{
  cab_io_w32(COMMAND, (n & 0xF) | CTL_STROBE);
  const uint64_t until = Current().Now() + 10 * 16667 * NS_PER_US;
  while (!(cab_io_r32(ANSWER) & CTL_ANSWERED))
    if (Current().Now() > until)
      return 0x81;
    else
      CabIdle();
  const uint32_t answer = cab_io_r32(ANSWER) & 0xFF;
  cab_io_w32(COMMAND, 0);
  while (cab_io_r32(ANSWER) & CTL_ANSWERED)
    CabIdle();
  return answer == ((n & 0xF) | 0x80) ? 0 : 0x82;
}

uint8_t ReadByte()
{
  cab_io_w32(COMMAND, CTL_STROBE);
  while (!(cab_io_r32(ANSWER) & CTL_ANSWERED))
    CabIdle();
  const uint8_t b = uint8_t(cab_io_r32(ANSWER));
  cab_io_w32(COMMAND, 0);
  while (cab_io_r32(ANSWER) & CTL_ANSWERED)
    CabIdle();
  return b;
}

ClockBytes ReadClock()
{
  ClockBytes b{};
  EXPECT_EQ(SendNibble(2), 0u);
  EXPECT_EQ(SendNibble(3), 0u);
  for (uint8_t& v : b)
    v = ReadByte();
  return b;
}

TEST_F(SerialTest, TheControllerEchoesEachNibbleAndReadsAndWritesTheClock)
{
  console::SetSetting("BOARD_RTC", "1997-12-31 23:59:58");
  Start();
  for (uint32_t n : {0u, 5u, 0xFu})
    EXPECT_EQ(SendNibble(n), 0u) << n;
  // Seconds, minutes, hours, day (Wednesday 3), date, month, year; a second later, 1998.
  EXPECT_EQ(ReadClock(), (ClockBytes{0x58, 0x59, 0x23, 3, 0x31, 0x12, 0x97}));
  const uint64_t at = Current().Now();
  while (Current().Now() < at + 2 * 1000 * NS_PER_MS)
    CabIdle();
  EXPECT_EQ(ReadClock(), (ClockBytes{0x00, 0x00, 0x00, 4, 0x01, 0x01, 0x98}));

  // Command 4 and seven bytes, each low nibble first: 2005-02-28 13:45:30, a Monday.
  EXPECT_EQ(SendNibble(4), 0u);
  for (const uint8_t b : {0x30, 0x45, 0x13, 0x01, 0x28, 0x02, 0x05})
  {
    EXPECT_EQ(SendNibble(b & 0xF), 0u);
    EXPECT_EQ(SendNibble(b >> 4), 0u);
  }
  EXPECT_EQ(ReadClock(), (ClockBytes{0x30, 0x45, 0x13, 1, 0x28, 0x02, 0x05}));
  // A write of no date (month 0x13) leaves the clock alone.
  EXPECT_EQ(SendNibble(4), 0u);
  for (const uint8_t b : {0x00, 0x00, 0x00, 0x01, 0x01, 0x13, 0x05})
  {
    SendNibble(b & 0xF);
    SendNibble(b >> 4);
  }
  EXPECT_EQ(ReadClock()[5], 0x02);
  EXPECT_EQ(ClockText(Current().controller().ClockNow()).substr(0, 10), "2005-02-28");
}

TEST_F(SerialTest, TheClockIsFixedOnTheVirtualClockAndCarriedAcrossAReset)
{
  Start();
  EXPECT_EQ(ReadClock(), (ClockBytes{0x00, 0x00, 0x00, 6, 0x01, 0x01, 0x00})); // a Saturday
  std::string carried;
  Current().reset_handler = [&](ResetKind, uint32_t)
  { carried = console::GetSetting("BOARD_RTC"); };
  Current().Reset(ResetKind::Requested, 0);
  EXPECT_EQ(carried, "2000-01-01 00:00:00");
}

TEST_F(SerialTest, AFaultyControllerIsMuteOrEchoesWrongly)
{
  console::SetSetting("BOARD_FAULTS", "clock-echo");
  Start();
  EXPECT_EQ(SendNibble(2), 0x82u);
  SetCurrent(nullptr);
  console::SetSetting("BOARD_FAULTS", "clock-mute");
  Start();
  EXPECT_EQ(SendNibble(2), 0x81u);
}

TEST(ClockText, BcdDatesRoundTrip)
{
  int64_t s = 0;
  ASSERT_TRUE(ParseClockText("2000-02-29 12:34:56", s));
  EXPECT_EQ(ClockText(s), "2000-02-29 12:34:56");
  EXPECT_EQ(ClockFromSeconds(s)[3], 2); // a Tuesday
  for (const char* bad : {"2001-02-29 00:00:00", "2000-13-01 00:00:00", "2000-01-01 24:00:00",
                          "2000-01-01", "2000-01-01 00:00:00x", "1959-12-31 23:59:59"})
    EXPECT_FALSE(ParseClockText(bad, s)) << bad;
}
} // namespace
