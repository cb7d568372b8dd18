// esect_test.cpp -- the error-sector log on a disk of memory: the header's checks, text sector
// 0's 500 bytes, the ring's turn at 125 sectors, characters that are not text, and messages
// raised while a line is written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cabinet/engine/emsg.h"
#include "cabinet/engine/esect.h"

namespace
{
constexpr uint32_t DISK_SECTORS = 1000, AREA = DISK_SECTORS - eng::ESECT_AREA;
std::vector<uint8_t> s_disk(DISK_SECTORS * 512);
int s_writes = 0;

const eng::ESectIo MEMORY = {
    [](uint32_t lsn, void* buffer)
    {
      std::memcpy(buffer, &s_disk[lsn * 512], 512);
      return 0;
    },
    [](uint32_t lsn, const void* buffer)
    {
      std::memcpy(&s_disk[lsn * 512], buffer, 512);
      s_writes++;
      return 0;
    },
    [] { return DISK_SECTORS; },
    [] { return 0x50; },
};

eng::ESectHeader Header()
{
  eng::ESectHeader h;
  std::memcpy(&h, &s_disk[AREA * 512], sizeof h);
  return h;
}
void SetHeader(const eng::ESectHeader& h)
{
  std::memcpy(&s_disk[AREA * 512], &h, sizeof h);
}
// Text sector k's bytes, from its start (after the header in sector 0).
std::string Text(uint32_t k, size_t n)
{
  const size_t at = (AREA + k) * 512 + (k ? 0 : 12);
  return std::string(reinterpret_cast<const char*>(&s_disk[at]), n);
}

class ErrorLog : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::fill(s_disk.begin(), s_disk.end(), 0);
    eng::esect_set_io(&MEMORY);
    eng::esect_reset();
    eng::msg_quiet(false);
    eng::esect_on();
  }
  void TearDown() override
  {
    eng::msg_set_sink(nullptr);
    eng::esect_set_io(nullptr);
  }
  static std::string Newest() { return eng::msg_line(eng::msg_newest()); }
};

TEST_F(ErrorLog, ABlankDiskIsInitialisedAndTheLineLogged)
{
  eng::msg(4, "hello");
  const eng::ESectHeader h = Header();
  EXPECT_EQ(h.magic1, 0xFEEB);
  EXPECT_EQ(h.magic2, 0xFACE);
  EXPECT_EQ(h.magic3, 0xC0EDBEEFu);
  EXPECT_EQ(h.first, 0);
  EXPECT_EQ(h.used, 1);
  // The re-initialising message's ring lines (fresh when the log restarted), then the line.
  const std::string text = Text(0, h.bytes);
  EXPECT_EQ(text.rfind("GENERIC ERR: CheckESectorsHdr: (Re)Init'ing ErrorSectors: eflag", 0), 0u)
      << text;
  EXPECT_EQ(text.substr(text.size() - 6), "hello\n");
  // A valid header now: the next line follows without a restart.
  eng::msg(4, "again");
  EXPECT_EQ(Text(0, Header().bytes), text + "again\n");
  EXPECT_EQ(eng::esect_state(), 1);
}

TEST_F(ErrorLog, EachBadHeaderFieldRestartsTheLog)
{
  eng::esect_reset(); // the checks alone, the log off
  const eng::ESectHeader good = {0xFEEB, 3, 4, 10, 0xFACE, 0xC0EDBEEF};
  struct Case
  {
    eng::ESectHeader h;
    const char* named;
  };
  eng::ESectHeader m1 = good, m2 = good, m3 = good, first = good, used0 = good, used126 = good,
                   bytes = good, first510 = good, last510 = good;
  m1.magic1 = 0xFEEC;
  m2.magic2 = 0;
  m3.magic3 = 1;
  first.first = 125;
  used0.used = 0;
  used126.used = 126;
  bytes.bytes = 513;
  first510 = {0xFEEB, 0, 1, 510, 0xFACE, 0xC0EDBEEF};  // current sector 0 holds 500
  last510 = {0xFEEB, 124, 2, 510, 0xFACE, 0xC0EDBEEF}; // current sector (124 + 1) mod 125 = 0
  const Case cases[] = {
      {m1, "eflag1 65260"},     {m2, "eflag2    0"},         {m3, "eflag3    1"},
      {first, "firstsect 125"}, {used0, "numsectused 0"},    {used126, "numsectused 126"},
      {bytes, "numsectused 4"}, {first510, "numsectused 1"}, {last510, "numsectused 2"}};
  for (const Case& c : cases)
  {
    SetHeader(c.h);
    eng::ESectHeader read;
    EXPECT_EQ(eng::CheckESectorsHdr(&read), 1) << c.named;
    EXPECT_NE(
        std::string(eng::msg_line((eng::msg_newest() + 5) % 6)).append(Newest()).find(c.named),
        std::string::npos)
        << c.named << ": " << Newest();
  }
  SetHeader(good);
  eng::ESectHeader read;
  EXPECT_EQ(eng::CheckESectorsHdr(&read), 0);
  eng::ESectHeader ok510 = {0xFEEB, 10, 2, 510, 0xFACE, 0xC0EDBEEF}; // sector 11 holds 512
  SetHeader(ok510);
  EXPECT_EQ(eng::CheckESectorsHdr(&read), 0);
}

TEST_F(ErrorLog, Sector0Holds500AndTheRingTurnsAt125)
{
  eng::ESectHeader h = {0xFEEB, 0, 1, 0, 0xFACE, 0xC0EDBEEF};
  uint8_t sector[512];
  uint32_t cached = 0xFFFFFFFF;
  for (int i = 0; i < 500; i++)
    eng::esectputc('a', sector, &cached, &h);
  EXPECT_EQ(h.used, 1);
  EXPECT_EQ(h.bytes, 500);
  eng::esectputc('b', sector, &cached, &h);
  EXPECT_EQ(h.used, 2);
  EXPECT_EQ(h.bytes, 1);
  EXPECT_EQ(sector[0], 'b'); // text sector 1 at offset 0
  EXPECT_EQ(Text(0, 500), std::string(500, 'a'));
  // On to the ring's last sector, then one sector more: the first moves on, 125 stay used.
  h = {0xFEEB, 0, 125, 512, 0xFACE, 0xC0EDBEEF};
  cached = 0xFFFFFFFF;
  eng::esectputc('c', sector, &cached, &h);
  EXPECT_EQ(h.used, 125);
  EXPECT_EQ(h.first, 1);
  EXPECT_EQ(h.bytes, 1);
  EXPECT_EQ(cached, 0u); // (1 + 125 - 1) mod 125: text sector 0 again
  h = {0xFEEB, 124, 125, 512, 0xFACE, 0xC0EDBEEF};
  eng::esectputc('d', sector, &cached, &h);
  EXPECT_EQ(h.first, 0);
}

TEST_F(ErrorLog, BadCharactersAndMessagesRaisedWhileLogging)
{
  eng::msg(4, "start");
  const uint16_t before = Header().bytes;
  eng::msg(4, "tab\there");
  EXPECT_EQ(Text(0, Header().bytes).substr(before), "tab<<BAD CHAR:  9>>here\n");
  // A bad header makes the log raise a message of its own while it writes: shown, and the
  // line it was writing logged once.
  eng::ESectHeader h = Header();
  h.magic2 = 7;
  SetHeader(h);
  eng::msg(4, "after");
  const std::string shown =
      std::string(eng::msg_line((eng::msg_newest() + 5) % 6)) + eng::msg_line(eng::msg_newest());
  EXPECT_NE(shown.find("eflag2    7"), std::string::npos) << shown;
  const std::string text = Text(0, Header().bytes);
  EXPECT_EQ(text.find("after\n"), text.rfind("after\n"));
  EXPECT_NE(text.find("after\n"), std::string::npos);
  EXPECT_EQ(eng::esect_state(), 1);
  // Off: nothing is written.
  eng::esect_reset();
  const int writes = s_writes;
  eng::msg(4, "unlogged");
  EXPECT_EQ(s_writes, writes);
}
} // namespace
