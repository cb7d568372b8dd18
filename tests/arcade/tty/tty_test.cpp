// tty_test.cpp -- "tty0" through queued I/O and the standard streams, its receive ring, the
// settings table, and the monitor's ranges and records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/uart/uart.h"
#include "cabinet/tty/tty.h"
#include "tests/arcade/kernel/cab_fixture.h"

namespace
{
class Tty : public CabKernel
{
protected:
  void SetUp() override
  {
    CabKernel::SetUp();
    tty_init(0);
    InterruptsOn();
  }
  // Until the port has sent `n` characters (at 9600 baud, about a millisecond each).
  static const std::string& SentAfter(size_t n)
  {
    for (int i = 0; i < 1000 && board::Current().uart().Sent().size() < n; i++)
      WaitUs(1000);
    return board::Current().uart().Sent();
  }
};

TEST_F(Tty, LineFeedsGoOutAfterACarriageReturn)
{
  struct Case
  {
    std::string text, sent;
  } cases[] = {
      {"A\nB", "A\r\nB"},
      {"A\r\nB", "A\r\nB"}, // a CR already there is not doubled
      {"\n\n", "\r\n\r\n"},
      {"\n\r", "\r\n\r"},
  };
  // After the 0 tty_init writes to the data register.
  size_t before = SentAfter(1).size();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.sent);
    // Descriptor 1, the standard output, is the port's now.
    EXPECT_EQ(libc::write(1, c.text.data(), int32_t(c.text.size())), int(c.text.size()));
    EXPECT_EQ(SentAfter(before + c.sent.size()).substr(before), c.sent);
    before += c.sent.size();
  }
}

TEST_F(Tty, SeventeenthCharacterWhileSixteenWaitIsDroppedAndCounted)
{
  board::Current().uart().Send("ABCDEFGHIJKLMNOPQ");
  WaitUs(30000);
  EXPECT_EQ(tty_state()->ring_count, TTY_RING);
  EXPECT_TRUE(tty_state()->overflow);
  EXPECT_EQ(tty_state()->lost, 1u);
  EXPECT_EQ(board::Current().uart().Overruns(), 0u); // the driver lost it, not the port
  char got[20] = {};
  EXPECT_EQ(libc::read(0, got, 16), 16);
  EXPECT_EQ(std::string(got), "ABCDEFGHIJKLMNOP");
  // With the ring empty, a waiting reader takes the characters straight from the port.
  board::Current().uart().Send("xy");
  char more[3] = {};
  EXPECT_EQ(libc::read(0, more, 2), 2);
  EXPECT_EQ(std::string(more), "xy");
}

TEST_F(Tty, RequestsOfNothingAndTheSettingsBlock)
{
  QioIOQ* q = qio_getioq();
  ASSERT_NE(q, nullptr);
  q->file = 1;
  EXPECT_EQ(qio_write(q, "", 0), 0);
  EXPECT_EQ(q->iostatus, QIO_CLOSED);
  EXPECT_EQ(q->iocount, 0u);
  // Descriptor 0 is read-only: no writes through it.
  q->file = 0;
  qio_write(q, "A", 1);
  EXPECT_EQ(q->iostatus, QIO_NOTWRITE);

  libc::write(1, "hi", 2);
  TtySettings block{};
  q->file = 1;
  qio_ioctl(q, TTY_IOCTL_GET, &block);
  EXPECT_EQ(q->iostatus, QIO_SUCC);
  EXPECT_EQ(block.magic, TTY_SETTINGS_MAGIC);
  EXPECT_EQ(block.settings, TTY_SETTINGS_DEFAULT);
  EXPECT_EQ(block.sent, 2u);
  EXPECT_EQ(cab_io_r32(0xB6000018) & 0xFFFF, tty_control(TTY_SETTINGS_DEFAULT));
  block.settings = 0xFF00;
  qio_ioctl(q, TTY_IOCTL_SET, &block);
  while (!q->iostatus)
    CabIdle();
  EXPECT_EQ(q->iostatus, QIO_SUCC);
  EXPECT_EQ(cab_io_r32(0xB6000018) & 0xFFFF, 0xB880u);
  qio_ioctl(q, 3, &block);
  EXPECT_EQ(q->iostatus, QIO_INVARG);
  qio_freeioq(q);
}

TEST(TtyControl, SettingsMapThroughTheTable)
{
  struct Case
  {
    uint32_t settings, control;
  } cases[] = {
      {0x35, 0x4635}, {0xFF00, 0xB880}, {0x0000, 0x4600}, {0x4300, 0x0000}, {0x007F, 0x467F},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tty_control(c.settings), c.control) << std::hex << c.settings;
}

TEST(Monitor, RangesFromTheCommandLine)
{
  struct Case
  {
    const char* line;
    bool ok;
    uint32_t start, end;
  } cases[] = {
      {"0 1F", true, 0, 0x1F},
      {"1f", true, 0x1F, 0x1F}, // the start alone: one byte
      {"-5 10", true, 0, 0x10},
      {"100,1FF", true, 0x100, 0x1FF},
      // The command allows ends to 0x20000; the battery RAM ends at 0x7FFF.
      {"0 20000", true, 0, 0x7FFF},
      {"7FF0 FFFFFFFFFF", true, 0x7FF0, 0x7FFF},
      {"20 10", true, 0x20, 0x1F}, // nothing to dump
      {"zz", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.line);
    uint32_t start = 0, end = 0;
    ASSERT_EQ(mon_range(c.line, &start, &end), c.ok);
    if (!c.ok)
      continue;
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
}

TEST(Monitor, RecordsCarryTheirLengthChecksumAndAddress)
{
  // The termination record's digits: 0 + 7 + 8 + 1 + 0.
  EXPECT_EQ(mon_checksum("0781010", 7), 0x10u);
  // Letters and the four marks have values of their own.
  EXPECT_EQ(mon_checksum("00000$%._az", 11), 36u + 37 + 38 + 39 + 40 + 65);
  // By hand: after the '%', 0 + 9 + 6 + 1 + 0 + 10 + 11 = 0x25; and 0 + 14 + 6 + 4 + 7 +
  // 15 x 3 + 0 + 0 + 15 x 2 = 0x6A.
  struct Case
  {
    uint32_t address;
    std::vector<uint8_t> bytes;
    std::string record;
  } cases[] = {
      {0, {0xAB}, "%0962510AB\r\n"},
      {0x7FFF, {0x00, 0xFF}, "%0E66A47FFF00FF\r\n"},
  };
  for (Case& c : cases)
  {
    char out[96];
    const int n = mon_record(c.address, c.bytes.data(), int(c.bytes.size()), out);
    EXPECT_EQ(std::string(out, size_t(n)), c.record);
  }
  // 32 bytes, the most a record holds: 71 characters after the '%'.
  uint8_t full[32] = {};
  char out[96];
  EXPECT_EQ(mon_record(0, full, 32, out), 1 + 71 + 2);
  EXPECT_EQ(std::string(out, 3), "%47");
}
} // namespace
