// memcard_test.cpp -- the simulated memory cards through the card library: round trips over a
// power cycle, cluster accounting, listings, injected faults and bad requests.
#include "console/ee/mc.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace console;
using namespace console::hw;
namespace fs = std::filesystem;

std::vector<uint8_t> Pattern(size_t n, uint8_t seed)
{
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++)
    v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return v;
}

// "/" + name, built by appending (g++ 12 reports a false overlap for "literal" + string).
std::string Slash(const std::string& name)
{
  std::string path = "/";
  path += name;
  return path;
}

std::vector<uint8_t> HostBytes(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

class Card : public ::testing::Test
{
protected:
  fs::path root;
  uint64_t field = 0;
  int waits = 0;
  std::unique_ptr<MemoryCards> cards;
  std::unique_ptr<ee::CardLibrary> mc;

  void SetUp() override
  {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() /
           ("memcard_test_" + std::to_string(getpid()) + "_" + info->name());
    fs::remove_all(root);
    PowerOn();
  }
  void TearDown() override { fs::remove_all(root); }

  // A fresh console: new devices and library over the same folders.
  void PowerOn()
  {
    mc.reset();
    cards = std::make_unique<MemoryCards>(root);
    mc = std::make_unique<ee::CardLibrary>(*cards,
                                           [this]
                                           {
                                             waits++;
                                             cards->Update(++field);
                                           });
    mc->Init();
  }

  // Waits for the operation a call started; the call must have been accepted.
  int Done(int call, int expect_cmd = -1)
  {
    EXPECT_EQ(call, MC_CALL_OK);
    if (call != MC_CALL_OK)
      return call;
    int cmd = -1, result = 0;
    EXPECT_EQ(mc->Sync(0, &cmd, &result), MC_SYNC_FINISHED);
    if (expect_cmd >= 0)
    {
      EXPECT_EQ(cmd, expect_cmd);
    }
    return result;
  }

  int Info(int port, int slot, int* type = nullptr, int* free = nullptr, int* format = nullptr)
  {
    static int t, f, fm;
    const int r = Done(mc->GetInfo(port, slot, &t, &f, &fm), MC_FUNC_GET_INFO);
    if (type)
      *type = t;
    if (free)
      *free = f;
    if (format)
      *format = fm;
    return r;
  }
  int FreeNow(int port = 0, int slot = 0)
  {
    int free = -1;
    Info(port, slot, nullptr, &free);
    return free;
  }
  int Open(const char* name, int mode, int port = 0, int slot = 0)
  {
    return Done(mc->Open(port, slot, name, mode), MC_FUNC_OPEN);
  }
  int Close(int fd) { return Done(mc->Close(fd), MC_FUNC_CLOSE); }
  // Writes in 1 KiB pieces as the programs do; the first failing piece's result, else 0.
  int WriteAll(int fd, const std::vector<uint8_t>& data)
  {
    for (size_t off = 0; off < data.size(); off += 1024)
    {
      const int n = static_cast<int>(std::min<size_t>(1024, data.size() - off));
      const int r = Done(mc->Write(fd, data.data() + off, n), MC_FUNC_WRITE);
      if (r != n)
        return r;
    }
    return 0;
  }
  int WriteFile(const char* name, const std::vector<uint8_t>& data)
  {
    const int fd = Open(name, MC_OPEN_WRITE | MC_OPEN_CREATE);
    if (fd < 0)
      return fd;
    const int w = WriteAll(fd, data);
    const int c = Close(fd);
    return w ? w : c;
  }
  std::vector<uint8_t> ReadFile(const char* name, size_t ask)
  {
    const int fd = Open(name, MC_OPEN_READ);
    EXPECT_GE(fd, 0) << name;
    std::vector<uint8_t> out(ask);
    size_t got = 0;
    while (got < ask)
    {
      const int n = static_cast<int>(std::min<size_t>(1024, ask - got));
      const int r = Done(mc->Read(fd, out.data() + got, n), MC_FUNC_READ);
      EXPECT_GE(r, 0);
      if (r <= 0)
        break;
      got += static_cast<size_t>(r);
      if (r < n)
        break; // a short piece is the end of the file
    }
    out.resize(got);
    Close(fd);
    return out;
  }
  std::vector<McDirEntry> List(const char* name, int max = 32, int mode = 0)
  {
    static McDirEntry table[64];
    const int n = Done(mc->GetDir(0, 0, name, mode, max, table), MC_FUNC_GET_DIR);
    if (n < 0)
      return {};
    return std::vector<McDirEntry>(table, table + n);
  }
  std::string Names(const std::vector<McDirEntry>& entries)
  {
    std::string s;
    for (const McDirEntry& e : entries)
      s += std::string(s.empty() ? "" : " ") + e.name;
    return s;
  }
};

TEST_F(Card, RoundTripSurvivesPowerCycle)
{
  int type = 0, free = 0, format = 0;
  EXPECT_EQ(Info(0, 0, &type, &free, &format), MC_RES_CHANGED_CARD); // first sight: new card
  EXPECT_EQ(type, CARD_TYPE_CONSOLE);
  EXPECT_EQ(format, 1);
  EXPECT_EQ(free, 8000);
  EXPECT_EQ(Info(0, 0), MC_RES_OK); // the same card

  const auto marker = std::vector<uint8_t>{'V', 'E', 'X', 'L', 'O', 'R', 'I', 'N', 0};
  const auto save = Pattern(81664, 3);
  const auto icon = Pattern(964, 9);
  ASSERT_EQ(Done(mc->Mkdir(0, 0, "BASLUS-37580"), MC_FUNC_MKDIR), 0);
  EXPECT_EQ(Done(mc->Mkdir(0, 0, "/BASLUS-37580")), MC_RES_NO_ENTRY); // exists
  ASSERT_EQ(WriteFile("/BASLUS-37580/BASLUS-37580", marker), 0);
  ASSERT_EQ(WriteFile("BASLUS-37580/kesh.sav", save), 0);
  ASSERT_EQ(Done(mc->Chdir(0, 0, "/BASLUS-37580", nullptr), MC_FUNC_CHDIR), 0);
  ASSERT_EQ(WriteFile("icon.sys", icon), 0); // relative to the current directory

  PowerOn();
  EXPECT_EQ(Info(0, 0), MC_RES_CHANGED_CARD); // a new console has not seen the card yet
  EXPECT_EQ(ReadFile("/BASLUS-37580/BASLUS-37580", 9), marker);
  EXPECT_EQ(ReadFile("/BASLUS-37580/kesh.sav", 81664), save);
  EXPECT_EQ(ReadFile("/BASLUS-37580/icon.sys", 2000), icon); // shorter than asked: what exists
  // The folder holds the card's files as they are.
  EXPECT_EQ(HostBytes(cards->SlotFolder(0, 0) / "BASLUS-37580" / "kesh.sav"), save);
  // After the power cycle the current directory is the root again.
  EXPECT_EQ(Open("icon.sys", MC_OPEN_READ), MC_RES_NO_ENTRY);
  EXPECT_EQ(Info(1, 0), MC_RES_CHANGED_CARD); // slot 2 has its own blank card
  EXPECT_TRUE(fs::is_directory(root / "slot2"));
}

TEST_F(Card, FreeSpaceFollowsClusterArithmetic)
{
  // Each step and the free clusters after it: a file takes its size in whole 1 KiB clusters,
  // a directory one cluster per two entries counting "." and "..".
  EXPECT_EQ(FreeNow(), 8000);
  ASSERT_EQ(Done(mc->Mkdir(0, 0, "/D")), 0);
  EXPECT_EQ(FreeNow(), 8000 - 1 /* root: 3 entries */ - 1 /* D: 2 entries */);
  int fd = Open("/D/a", MC_OPEN_CREATE | MC_OPEN_WRITE);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(FreeNow(), 7998 - 1); // D: 3 entries, 2 clusters; an empty file takes none
  struct Step
  {
    int bytes;
    int free;
  };
  const Step steps[] = {{1, 7996}, {1023, 7996}, {1, 7995}, {4096, 7991}, {0, 7991}};
  for (const Step& s : steps)
  {
    const auto data = Pattern(static_cast<size_t>(s.bytes), 1);
    EXPECT_EQ(Done(mc->Write(fd, data.data(), s.bytes)), s.bytes);
    EXPECT_EQ(FreeNow(), s.free) << "after " << s.bytes;
  }
  // Overwriting inside the file takes nothing more.
  ASSERT_EQ(Done(mc->Seek(fd, 0, 0), MC_FUNC_SEEK), 0);
  const auto over = Pattern(2048, 5);
  EXPECT_EQ(Done(mc->Write(fd, over.data(), 2048)), 2048);
  EXPECT_EQ(FreeNow(), 7991);
  Close(fd);
  ASSERT_EQ(Done(mc->Open(0, 0, "/D/b", MC_OPEN_CREATE)), 1); // third entry: D stays 2 clusters
  Close(1);
  EXPECT_EQ(FreeNow(), 7991);
  EXPECT_EQ(Done(mc->Delete(0, 0, "/D/a"), MC_FUNC_DELETE), 0);
  EXPECT_EQ(Done(mc->Delete(0, 0, "/D/b")), 0);
  EXPECT_EQ(Done(mc->Delete(0, 0, "/D")), 0);
  EXPECT_EQ(FreeNow(), 8000);
}

TEST_F(Card, FreeSpaceKeptByTheCardMatchesAWalkOfItsFolder)
{
  // The card keeps its count as its operations change the folder; a new console over the same
  // folders counts it again from the files. After each step of a random sequence of folders,
  // files written anywhere in them, deletes, formats and a card pulled in the middle of a write
  // (and put back, with a file the host added meanwhile), both counts must agree.
  auto walked = [this] { return MemoryCards(root).FreeClusters(0, 0); };
  const char* const dirs[] = {"/A", "/A/B", "/C", "/A/B/D"};
  const char* const files[] = {"/A/f1", "/A/f2", "/A/f3", "/A/B/g", "/C/h", "/k", "/A/B/D/m"};
  std::mt19937 rng(54);
  const auto data = Pattern(6000, 3);
  int pulls = 0;
  for (int step = 0; step < 300; step++)
  {
    SCOPED_TRACE(step);
    const unsigned what = rng() % 10;
    if (what < 2)
      Done(mc->Mkdir(0, 0, dirs[rng() % 4]));
    else if (what < 6)
    {
      const int fd = Open(files[rng() % 7], MC_OPEN_RDWR | MC_OPEN_CREATE);
      if (fd >= 0)
      {
        const int end = Done(mc->Seek(fd, 0, 2));
        Done(mc->Seek(fd, end > 0 ? static_cast<int>(rng() % (end + 1)) : 0, 0));
        if (rng() % 6 == 0)
        {
          CardFaults f;
          f.pull_at = 1; // this write: half of it reaches the card
          cards->SetFaults(0, 0, f);
          pulls++;
        }
        Done(mc->Write(fd, data.data(), static_cast<int>(rng() % data.size())));
        Close(fd);
      }
    }
    else if (what < 9)
      Done(mc->Delete(0, 0, rng() % 2 ? files[rng() % 7] : dirs[rng() % 4]));
    else if (rng() % 8 == 0)
      Done(mc->Format(0, 0));
    else
      cards->Pull(0, 0);
    if (!cards->IsInserted(0, 0))
    {
      EXPECT_EQ(cards->FreeClusters(0, 0), 0);
      // While it is out, the host puts a file on it.
      std::ofstream(cards->SlotFolder(0, 0) / ("out" + std::to_string(pulls)))
          << std::string(1500, 'h');
      cards->SetFaults(0, 0, CardFaults{});
      cards->Insert(0, 0);
    }
    ASSERT_EQ(cards->FreeClusters(0, 0), walked());
  }
  EXPECT_GT(pulls, 5);
  EXPECT_LT(FreeNow(), 8000);

  // Folders deeper than a card path reaches: their entry counts in the folder above, nothing
  // in them does.
  const std::string name31(31, 'd');
  ASSERT_EQ(Done(mc->Format(0, 0)), 0);
  for (int depth = 1; depth <= 33; depth++) // "/" + 31 characters a level: 1,024 at level 32
  {
    SCOPED_TRACE(depth);
    ASSERT_EQ(Done(mc->Mkdir(0, 0, name31.c_str())), 0);
    ASSERT_EQ(Done(mc->Chdir(0, 0, name31.c_str(), nullptr)), 0);
    ASSERT_EQ(WriteFile("f", Pattern(1500, 4)), 0);
    ASSERT_EQ(cards->FreeClusters(0, 0), walked());
  }
  for (int depth = 33; depth >= 1; depth--)
  {
    SCOPED_TRACE(depth);
    ASSERT_EQ(Done(mc->Delete(0, 0, "f")), 0);
    ASSERT_EQ(Done(mc->Chdir(0, 0, "..", nullptr)), 0);
    ASSERT_EQ(Done(mc->Delete(0, 0, name31.c_str())), 0);
    ASSERT_EQ(cards->FreeClusters(0, 0), walked());
  }
  EXPECT_EQ(FreeNow(), 8000);
}

TEST_F(Card, GetDirListsWhatWasWritten)
{
  ASSERT_EQ(Done(mc->Open(0, 0, "/T", MC_OPEN_MKDIR)), 0); // make-directory as an open
  ASSERT_EQ(WriteFile("/T/option.sav", Pattern(256, 1)), 0);
  ASSERT_EQ(WriteFile("/T/kesh.sav", Pattern(3000, 2)), 0);
  ASSERT_EQ(WriteFile("/T/icon.sys", Pattern(964, 3)), 0);
  ASSERT_EQ(Done(mc->Mkdir(0, 0, "/T/sub")), 0);

  const auto all = List("/T/*");
  EXPECT_EQ(Names(all), ". .. icon.sys kesh.sav option.sav sub");
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0].attr & MC_ATTR_SUBDIR, MC_ATTR_SUBDIR);
  EXPECT_EQ(all[0].size, 6u); // entries of T, "." and ".." included
  EXPECT_EQ(all[3].size, 3000u);
  EXPECT_EQ(all[3].attr, MC_ATTR_EXISTS | MC_ATTR_CLOSED | MC_ATTR_FILE | 7);
  EXPECT_EQ(all[5].attr, MC_ATTR_EXISTS | MC_ATTR_SUBDIR | 7);
  EXPECT_GE(all[3].created.year, 2000);
  EXPECT_GE(all[3].modified.month, 1);

  EXPECT_EQ(Names(List("/T/*.sav")), "kesh.sav option.sav");
  EXPECT_EQ(Names(List("/T/?esh.*")), "kesh.sav");
  const auto self = List("T"); // without a wildcard: the entry itself
  ASSERT_EQ(self.size(), 1u);
  EXPECT_EQ(std::string(self[0].name), "T");
  EXPECT_NE(self[0].attr & MC_ATTR_SUBDIR, 0);
  // A listing in pieces: mode 0 starts, other modes go on.
  EXPECT_EQ(Names(List("/T/*", 4)), ". .. icon.sys kesh.sav");
  EXPECT_EQ(Names(List("/T/*", 4, 1)), "option.sav sub");
  EXPECT_EQ(Names(List("/T/*", 4, 1)), "");
  EXPECT_EQ(Names(List("/*")), "T"); // the root lists no "." and ".."
  static McDirEntry table[4];
  EXPECT_EQ(Done(mc->GetDir(0, 0, "/NOPE/*", 0, 4, table)), MC_RES_NO_ENTRY);
}

TEST_F(Card, HostEntriesThatLeadOutsideTheFolderAreDamagedAndLeftAlone)
{
  // A folder beside the card with a file the card must never read or write.
  const fs::path outside = root / "outside";
  fs::create_directories(outside / "deep");
  std::ofstream(outside / "secret") << "host data";
  ASSERT_EQ(Done(mc->Mkdir(0, 0, "/T")), 0);
  ASSERT_EQ(WriteFile("/T/good.sav", Pattern(100, 1)), 0);
  const fs::path title = cards->SlotFolder(0, 0) / "T";
  const int free = FreeNow();

  // In place of files and folders of the card: links out (to a file, to a folder, to the host's
  // root), a link that loops, a hard link, a pipe; a name no card can have.
  fs::create_symlink(outside / "secret", title / "option.sav");
  fs::create_directory_symlink(outside, title / "sub");
  fs::create_directory_symlink("/", title / "root");
  fs::create_symlink("loop", title / "loop");
  fs::create_hard_link(outside / "secret", title / "hard.sav");
  ASSERT_EQ(mkfifo((title / "pipe").c_str(), 0644), 0);
  fs::create_directory(title / std::string(40, 'n'));

  // Listings and the free count see only the card's own entries; nothing under them is walked.
  EXPECT_EQ(Names(List("/T/*")), ". .. good.sav");
  EXPECT_EQ(FreeNow(), free);
  // None of them opens, for reading or writing, nor is passed through, made over or deleted.
  for (const char* name : {"/T/option.sav", "/T/root", "/T/loop", "/T/hard.sav", "/T/pipe"})
  {
    EXPECT_LT(Open(name, MC_OPEN_READ), 0) << name;
    EXPECT_LT(Open(name, MC_OPEN_WRITE | MC_OPEN_CREATE), 0) << name;
    EXPECT_LT(Done(mc->Mkdir(0, 0, name)), 0) << name;
    EXPECT_EQ(Done(mc->Delete(0, 0, name)), MC_RES_NO_ENTRY) << name;
  }
  EXPECT_LT(Open("/T/sub/deep", MC_OPEN_WRITE | MC_OPEN_CREATE), 0);
  EXPECT_LT(Open("/T/root/etc/passwd", MC_OPEN_READ), 0);
  EXPECT_EQ(Done(mc->Chdir(0, 0, "/T/sub", nullptr)), MC_RES_NO_ENTRY);
  static McDirEntry table[4];
  EXPECT_EQ(Done(mc->GetDir(0, 0, "/T/root/*", 0, 4, table)), MC_RES_NO_ENTRY);
  EXPECT_EQ(ReadFile("/T/good.sav", 200), Pattern(100, 1));

  // The card's own metadata file as a link: the card keeps working and writes nothing through.
  const fs::path meta = cards->SlotFolder(0, 0) / "console-memory-card-metadata.txt";
  fs::remove(meta);
  fs::create_symlink(outside / "secret", meta);
  ASSERT_EQ(WriteFile("/T/new.sav", Pattern(10, 2)), 0);
  PowerOn();
  EXPECT_EQ(ReadFile("/T/new.sav", 20), Pattern(10, 2));
  EXPECT_EQ(HostBytes(outside / "secret"),
            std::vector<uint8_t>({'h', 'o', 's', 't', ' ', 'd', 'a', 't', 'a'}));
  EXPECT_TRUE(fs::is_empty(outside / "deep"));

  // A slot folder that is a link holds no card; a format leaves the links where they are.
  fs::create_directory_symlink(outside, cards->SlotFolder(1, 0));
  PowerOn();
  EXPECT_EQ(Info(1, 0), MC_RES_NO_CARD);
  EXPECT_EQ(Done(mc->Format(0, 0)), 0);
  EXPECT_TRUE(fs::is_symlink(meta));
  EXPECT_TRUE(fs::exists(outside / "secret"));
}

TEST_F(Card, InjectedFaultsGiveTheResultCodes)
{
  struct Case
  {
    const char* what;
    CardFaults faults;
    int info;   // get-info result
    int type;   // card type it reports
    int format; // formatted flag it reports
    int open;   // opening an existing file
  };
  CardFaults none, unformatted, wrong, full;
  none.no_card = true;
  unformatted.unformatted = true;
  wrong.wrong_type = true;
  full.free_clusters = 150;
  const Case cases[] = {
      {"healthy", CardFaults{}, MC_RES_CHANGED_CARD, 2, 1, 1},
      {"no card", none, MC_RES_NO_CARD, 0, 0, MC_RES_NO_CARD},
      {"unformatted", unformatted, MC_RES_NO_FORMAT, 2, 0, MC_RES_NO_FORMAT},
      {"wrong type", wrong, MC_RES_CHANGED_CARD, 1, 1, MC_RES_WRONG_TYPE},
      {"full", full, MC_RES_CHANGED_CARD, 2, 1, 1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    PowerOn();
    cards->Insert(0, 0);
    ASSERT_EQ(WriteFile("/f", Pattern(10, 1)), 0);
    cards->SetFaults(0, 0, c.faults);
    int type = -1, free = -1, format = -1;
    EXPECT_EQ(Info(0, 0, &type, &free, &format), c.info);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(format, c.format);
    const int fd = Open("/f", MC_OPEN_READ);
    EXPECT_EQ(fd, c.open);
    if (fd >= 0)
      Close(fd);
    if (c.faults.free_clusters >= 0)
    {
      EXPECT_EQ(free, 150);
      EXPECT_EQ(WriteFile("/big", Pattern(149 * 1024, 2)), 0);
      EXPECT_EQ(FreeNow(), 1);
      EXPECT_EQ(WriteFile("/big2", Pattern(2048, 3)), MC_RES_FULL);
    }
    else if (c.format == 0 && c.type != 0)
    {
      EXPECT_EQ(free, 0);
      // Formatting makes it a blank formatted card: the same card, 8000 clusters free.
      EXPECT_EQ(Done(mc->Format(0, 0), MC_FUNC_FORMAT), 0);
      EXPECT_EQ(Info(0, 0, &type, &free, &format), MC_RES_OK);
      EXPECT_EQ(format, 1);
      EXPECT_EQ(free, 8000);
      EXPECT_EQ(Open("/f", MC_OPEN_READ), MC_RES_NO_ENTRY);
    }
  }
}

TEST_F(Card, RefusedAndSlowOperations)
{
  int cmd = 0, result = 0;
  EXPECT_EQ(mc->Sync(1, &cmd, &result), MC_SYNC_IDLE); // nothing in progress
  CardFaults f;
  f.refuse_at = 2;
  f.slow_fields = 3;
  cards->SetFaults(0, 0, f);
  int type, free, format;
  ASSERT_EQ(mc->GetInfo(0, 0, &type, &free, &format), MC_CALL_OK);
  EXPECT_EQ(mc->GetInfo(0, 0, &type, &free, &format), MC_CALL_BUSY); // one at a time
  for (int i = 0; i < 3; i++)
  {
    EXPECT_EQ(mc->Sync(1, &cmd, &result), MC_SYNC_RUNNING);
    cards->Update(++field);
  }
  EXPECT_EQ(mc->Sync(1, &cmd, &result), MC_SYNC_FINISHED);
  EXPECT_EQ(cmd, MC_FUNC_GET_INFO);
  EXPECT_EQ(result, MC_RES_CHANGED_CARD);
  EXPECT_EQ(mc->Sync(1, &cmd, &result), MC_SYNC_IDLE); // reported once

  EXPECT_EQ(mc->GetInfo(0, 0, &type, &free, &format), MC_CALL_BUSY); // the refused second call
  waits = 0;
  EXPECT_EQ(Done(mc->GetInfo(0, 0, &type, &free, &format)), MC_RES_OK);
  EXPECT_EQ(waits, 3); // a waiting synchronisation waited for the fields to pass
}

TEST_F(Card, PulledDuringWriteLeavesOnlyThatFilePartlyWritten)
{
  const auto other = Pattern(5000, 7);
  ASSERT_EQ(WriteFile("/keep.sav", other), 0);
  ASSERT_EQ(Info(0, 0), MC_RES_CHANGED_CARD);
  const int fd = Open("/new.sav", MC_OPEN_CREATE | MC_OPEN_WRITE);
  ASSERT_GE(fd, 0);
  const auto data = Pattern(4096, 1);
  CardFaults f;
  f.pull_at = 3; // the third write from now
  cards->SetFaults(0, 0, f);
  EXPECT_EQ(Done(mc->Write(fd, data.data(), 1024)), 1024);
  EXPECT_EQ(Done(mc->Write(fd, data.data() + 1024, 1024)), 1024);
  EXPECT_EQ(Done(mc->Write(fd, data.data() + 2048, 1024)), MC_RES_NO_CARD);
  EXPECT_EQ(Done(mc->Write(fd, data.data() + 3072, 1024)), MC_RES_NO_CARD);
  EXPECT_FALSE(cards->IsInserted(0, 0));
  EXPECT_EQ(Info(0, 0), MC_RES_NO_CARD);
  EXPECT_EQ(Close(fd), MC_RES_NO_CARD); // the descriptor is given back all the same

  // The card as it was left: two pieces and half of the third.
  const auto on_host = HostBytes(cards->SlotFolder(0, 0) / "new.sav");
  EXPECT_EQ(on_host, std::vector<uint8_t>(data.begin(), data.begin() + 2048 + 512));

  cards->Insert(0, 0);
  EXPECT_TRUE(cards->IsInserted(0, 0));
  EXPECT_EQ(Info(0, 0), MC_RES_CHANGED_CARD); // back in: seen as a new card
  EXPECT_EQ(ReadFile("/keep.sav", 5000), other);
  const auto listed = List("/*");
  ASSERT_EQ(Names(listed), "keep.sav new.sav");
  EXPECT_NE(listed[0].attr & MC_ATTR_CLOSED, 0);
  EXPECT_EQ(listed[1].attr & MC_ATTR_CLOSED, 0); // never closed after its last write
  EXPECT_EQ(listed[1].size, 2560u);
  PowerOn(); // the mark is kept on the card
  EXPECT_EQ(List("/*")[1].attr & MC_ATTR_CLOSED, 0);
}

// A rename puts a file in another's place in one step: the replaced file's clusters come back,
// the moved file keeps its closed mark, and a pull during the rename leaves both as they were.
TEST_F(Card, RenameReplacesInOneStep)
{
  ASSERT_EQ(Done(mc->Mkdir(0, 0, "/DIR")), 0);
  ASSERT_EQ(WriteFile("/DIR/save", Pattern(5000, 1)), 0);
  ASSERT_EQ(WriteFile("/DIR/save.new", Pattern(3000, 2)), 0);
  const int before = FreeNow();
  EXPECT_EQ(Done(mc->Rename(0, 0, "/DIR/save.new", "save"), MC_FUNC_RENAME), 0);
  EXPECT_EQ(ReadFile("/DIR/save", 6000), Pattern(3000, 2));
  EXPECT_EQ(Names(List("/DIR/*")), ". .. save");
  EXPECT_EQ(FreeNow(), before + 5);
  EXPECT_NE(List("/DIR/save")[0].attr & MC_ATTR_CLOSED, 0);

  // Refusals: a missing file, an open one, a directory in the way, a path for a name.
  EXPECT_EQ(Done(mc->Rename(0, 0, "/DIR/none", "save")), MC_RES_NO_ENTRY);
  ASSERT_EQ(Done(mc->Mkdir(0, 0, "/DIR/sub")), 0);
  EXPECT_EQ(Done(mc->Rename(0, 0, "/DIR/save", "sub")), MC_RES_DENIED);
  EXPECT_EQ(Done(mc->Rename(0, 0, "/DIR/save", "../save")), MC_RES_BAD_NAME);
  const int fd = Open("/DIR/save", MC_OPEN_READ);
  EXPECT_EQ(Done(mc->Rename(0, 0, "/DIR/save", "other")), MC_RES_DENIED);
  Close(fd);

  ASSERT_EQ(WriteFile("/DIR/save.new", Pattern(2000, 3)), 0);
  CardFaults f;
  f.pull_at = 1;
  cards->SetFaults(0, 0, f);
  EXPECT_EQ(Done(mc->Rename(0, 0, "/DIR/save.new", "save")), MC_RES_NO_CARD);
  cards->SetFaults(0, 0, {});
  cards->Insert(0, 0);
  EXPECT_EQ(ReadFile("/DIR/save", 6000), Pattern(3000, 2));
  EXPECT_EQ(ReadFile("/DIR/save.new", 6000), Pattern(2000, 3));
}

TEST_F(Card, SwappedCardIsANewCard)
{
  ASSERT_EQ(WriteFile("/mine", Pattern(10, 1)), 0);
  ASSERT_EQ(Info(0, 0), MC_RES_CHANGED_CARD);
  const int fd = Open("/mine", MC_OPEN_READ);
  ASSERT_GE(fd, 0);
  CardFaults f;
  f.swap_at = 2;
  cards->SetFaults(0, 0, f);
  EXPECT_EQ(Info(0, 0), MC_RES_OK);
  EXPECT_EQ(Info(0, 0), MC_RES_CHANGED_CARD); // another card is in the slot now
  uint8_t buf[10];
  EXPECT_EQ(Done(mc->Read(fd, buf, 10)), MC_RES_CHANGED_CARD);
  EXPECT_EQ(Open("/mine", MC_OPEN_READ), MC_RES_NO_ENTRY);
  EXPECT_TRUE(fs::is_directory(root / "slot1-swap"));
}

TEST_F(Card, MultitapSlotsNeedAMultitapAndAFolder)
{
  EXPECT_EQ(Info(0, 1), MC_RES_NO_CARD);
  cards->SetMultitap(0, true);
  EXPECT_EQ(Info(0, 1), MC_RES_NO_CARD); // no folder: no card in slot B
  cards->Insert(0, 1);
  EXPECT_EQ(Info(0, 1), MC_RES_CHANGED_CARD);
  EXPECT_TRUE(fs::is_directory(root / "slot1-B"));
  ASSERT_EQ(Done(mc->Mkdir(0, 1, "/B")), 0);
  cards->SetMultitap(0, false);
  EXPECT_EQ(Info(0, 1), MC_RES_NO_CARD);
  EXPECT_EQ(Done(mc->Mkdir(0, 1, "/C")), MC_RES_NO_CARD);
}

TEST_F(Card, BadRequestsGiveClearErrors)
{
  const std::string name31(31, 'n'), name32(32, 'n');
  struct Case
  {
    std::string path;
    int mode;
    int result;
  };
  const Case cases[] = {
      {"/../x", MC_OPEN_CREATE, MC_RES_BAD_NAME},
      {"..", MC_OPEN_READ, MC_RES_BAD_NAME},
      {"a/../../b", MC_OPEN_CREATE, MC_RES_BAD_NAME},
      {Slash(name32), MC_OPEN_CREATE, MC_RES_BAD_NAME},
      {Slash(std::string(1100, 'x')), MC_OPEN_CREATE, MC_RES_BAD_NAME},
      {"", MC_OPEN_READ, MC_RES_BAD_NAME},
      {"/a*", MC_OPEN_CREATE, MC_RES_BAD_NAME},
      {"/line\nbreak", MC_OPEN_CREATE, MC_RES_BAD_NAME},
      {"/nothere", MC_OPEN_READ, MC_RES_NO_ENTRY},
      {"/nodir/x", MC_OPEN_CREATE, MC_RES_NO_ENTRY},
      {"/", MC_OPEN_READ, MC_RES_DENIED},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Open(c.path.c_str(), c.mode), c.result) << c.path.substr(0, 40);
  EXPECT_EQ(Done(mc->Delete(0, 0, "/../etc")), MC_RES_BAD_NAME);
  EXPECT_EQ(Done(mc->Chdir(0, 0, "../..", nullptr)), MC_RES_BAD_NAME);
  EXPECT_FALSE(fs::exists(root / "x"));

  // A name of 31 characters is fine.
  const int fd = Open(Slash(name31).c_str(), MC_OPEN_CREATE | MC_OPEN_WRITE);
  ASSERT_GE(fd, 0);
  uint8_t buf[64] = {};
  EXPECT_EQ(Done(mc->Write(fd, buf, 20)), 20);
  EXPECT_EQ(Done(mc->Read(fd, buf, 4)), MC_RES_DENIED); // opened for writing only
  EXPECT_EQ(Done(mc->Seek(fd, 21, 0)), MC_RES_INVALID); // past the end
  EXPECT_EQ(Done(mc->Seek(fd, -1, 0)), MC_RES_INVALID);
  EXPECT_EQ(Done(mc->Seek(fd, -5, 2)), 15);
  EXPECT_EQ(Done(mc->Delete(0, 0, Slash(name31).c_str())), MC_RES_DENIED); // still open
  Close(fd);
  const int rfd = Open(Slash(name31).c_str(), MC_OPEN_READ);
  EXPECT_EQ(Done(mc->Read(rfd, buf, 64)), 20); // reads stop at the end
  EXPECT_EQ(Done(mc->Read(rfd, buf, 64)), 0);
  EXPECT_EQ(Done(mc->Write(rfd, buf, 1)), MC_RES_DENIED);
  Close(rfd);
  EXPECT_EQ(Done(mc->Read(rfd, buf, 4)), MC_RES_INVALID); // closed descriptor
  EXPECT_EQ(Done(mc->Close(999)), MC_RES_INVALID);

  ASSERT_EQ(Done(mc->Mkdir(0, 0, "/D")), 0);
  ASSERT_EQ(Done(mc->Mkdir(0, 0, "/D/E")), 0);
  EXPECT_EQ(Done(mc->Delete(0, 0, "/D")), MC_RES_NOT_EMPTY);
  EXPECT_EQ(Open("/D", MC_OPEN_READ), MC_RES_DENIED); // a directory is not a file
  EXPECT_EQ(Done(mc->Chdir(0, 0, "/D/nope", nullptr)), MC_RES_NO_ENTRY);
  char old_dir[1024] = {};
  EXPECT_EQ(Done(mc->Chdir(0, 0, "/D/E", old_dir)), 0);
  EXPECT_STREQ(old_dir, "/");
  EXPECT_EQ(Done(mc->Chdir(0, 0, "..", old_dir)), 0);
  EXPECT_STREQ(old_dir, "/D/E");

  // Calls that are refused outright.
  int t, f, fm;
  EXPECT_EQ(mc->GetInfo(2, 0, &t, &f, &fm), MC_CALL_INVALID);
  EXPECT_EQ(mc->GetInfo(0, 4, &t, &f, &fm), MC_CALL_INVALID);
  EXPECT_EQ(mc->Open(-1, 0, "/x", MC_OPEN_READ), MC_CALL_INVALID);
  EXPECT_EQ(mc->Open(0, 0, nullptr, MC_OPEN_READ), MC_CALL_INVALID);
  EXPECT_EQ(mc->Read(1, nullptr, 10), MC_CALL_INVALID);
  EXPECT_EQ(mc->Write(1, buf, -1), MC_CALL_INVALID);
  EXPECT_EQ(mc->GetDir(0, 0, "/*", 0, -1, nullptr), MC_CALL_INVALID);
  MemoryCards other(root / "other");
  ee::CardLibrary uninitialised(other, nullptr);
  EXPECT_EQ(uninitialised.GetInfo(0, 0, &t, &f, &fm), MC_CALL_INVALID);

  // Too many open files.
  std::vector<int> fds;
  for (int i = 0; i < CARD_MAX_OPEN_FILES; i++)
  {
    std::string name = "/m";
    name += std::to_string(i);
    fds.push_back(Open(name.c_str(), MC_OPEN_CREATE));
    ASSERT_GE(fds.back(), 0);
  }
  EXPECT_EQ(Open("/one-more", MC_OPEN_CREATE), MC_RES_TOO_MANY_OPEN);
  for (int fd_ : fds)
    Close(fd_);
}

TEST(CardFaultSettings, ParsesCardEntriesAndSkipsOthers)
{
  CardFaults f[CARD_PORTS][CARD_SLOTS];
  EXPECT_EQ(ParseCardFaults("disc-read-error=120,card0=unformatted,card1=pull:3,card0.2=full:150,"
                            "card1.3=slow:4,card0=refuse:2,card1=swap:5,card0.1=none,"
                            "card1.1=wrong-type",
                            f),
            8);
  EXPECT_TRUE(f[0][0].unformatted);
  EXPECT_EQ(f[0][0].refuse_at, 2u);
  EXPECT_EQ(f[1][0].pull_at, 3u);
  EXPECT_EQ(f[1][0].swap_at, 5u);
  EXPECT_EQ(f[0][2].free_clusters, 150);
  EXPECT_EQ(f[1][3].slow_fields, 4u);
  EXPECT_TRUE(f[0][1].no_card);
  EXPECT_TRUE(f[1][1].wrong_type);
  CardFaults g[CARD_PORTS][CARD_SLOTS];
  EXPECT_EQ(
      ParseCardFaults("card2=none,card0.4=none,card0=pull,card0=pull:0,card0=melt,cardx=none", g),
      0);
  EXPECT_EQ(g[0][0], CardFaults{});
}
} // namespace
