// msg_test.cpp -- the message tables over message files of our own read through the stand-in
// port server's image: the first load and the switch to the language in the same slot, the
// forced console wording, padded number tables, and files whose counts, offsets and strings do
// not hold together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "car/core/heap.h"
#include "car/core/res.h"
#include "car/visuals/msg.h"
#include "console/ee/heap.h"
#include "car/probe/standins/standins.h"
#include "port/di_rpc_ee.h"
#include "port/rpc_ee.h"
#include "tests/port/rpc/fake_server.h"
#include "tools/mkcarsets/set_builder.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// A message file: the six tables (strings for 1, 3 and 6, numbers for 2, 4 and 5), then the
// strings. `said` overrides a table's count; `offsets` replaces string offsets by index.
struct File
{
  std::vector<std::string> messages, entries, strings;
  std::vector<uint16_t> sections, lists, listEntries;
  int said[6] = {-1, -1, -1, -1, -1, -1};
  std::vector<std::pair<int, uint32_t>> messageOffsets;
  bool cutLastString = false; // the file ends inside the last string
};

void Put(Bytes& b, size_t at, uint32_t v, int n)
{
  for (int i = 0; i < n; i++)
    b[at + size_t(i)] = static_cast<uint8_t>(v >> (8 * i));
}

Bytes Build(const File& f)
{
  Bytes b;
  std::vector<std::pair<size_t, const std::string*>> slots;
  const auto head = [&](int table, size_t n)
  {
    b.resize(b.size() + 4, 0);
    Put(b, b.size() - 4, f.said[table] >= 0 ? uint32_t(f.said[table]) : uint32_t(n), 2);
  };
  const auto offsets = [&](int table, const std::vector<std::string>& ss)
  {
    head(table, ss.size());
    for (const std::string& s : ss)
    {
      slots.push_back({b.size(), &s});
      b.resize(b.size() + 4, 0);
    }
  };
  const auto numbers = [&](int table, const std::vector<uint16_t>& v)
  {
    head(table, v.size());
    const size_t at = b.size();
    b.resize(at + 2 * ((v.size() + 1) & ~size_t{1}), 0xEE); // padding shows as 0xEEEE
    for (size_t i = 0; i < v.size(); i++)
      Put(b, at + 2 * i, v[i], 2);
  };
  offsets(0, f.messages);
  numbers(1, f.sections);
  offsets(2, f.entries);
  numbers(3, f.lists);
  numbers(4, f.listEntries);
  offsets(5, f.strings);
  for (auto [at, s] : slots)
  {
    Put(b, at, uint32_t(b.size()), 4);
    b.insert(b.end(), s->begin(), s->end());
    b.push_back(0);
  }
  for (auto [m, offset] : f.messageOffsets)
    Put(b, 4 + 4 * size_t(m), offset, 4);
  if (f.cutLastString)
    b.pop_back();
  return b;
}

File Language(const std::string& name)
{
  File f;
  for (int m = 0; m < 240; m++)
    f.messages.push_back(name + " " + std::to_string(m));
  f.sections = {0, 2, 5}; // three sections: an odd count, padded
  for (int k = 0; k < 190; k++)
    f.entries.push_back(name + " entry " + std::to_string(k));
  f.lists = {0, 2, 3};
  f.listEntries = {4, 3, 2, 1, 0};
  for (int k = 0; k < 5; k++)
    f.strings.push_back(name + " string " + std::to_string(k));
  return f;
}

std::string S(const uint8_t* s)
{
  return reinterpret_cast<const char*>(s);
}

void AddFile(int index, const Bytes& bytes)
{
  fake_server::AddFile(std::string("ps2all\\") + g_gameFileTable.name[index], bytes, false);
}

const char* const NAMES[6] = {"english", "spanish", "italian", "german", "dutch", "french"};

class Messages : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    standins::Calls().clear(); // the flow's neighbours are the game's stand-ins
    fake_server::Start();
    console::ee::InitHeap();
    heap_Init(500, 250);
    eeRpcInit(0);
    diInit();
    for (int i = 0; i < RES_FILE_COUNT; ++i)
      AddFile(i, carset::Empty());
    for (int l = 0; l < 6; l++)
      AddFile(l, Build(Language(NAMES[l])));
    ASSERT_GE(diOpenImage("host0:KESH.IMG"), 0);
  }
  static size_t Reads() { return fake_server::Get().reads.size(); }
};

TEST_F(Messages, TheFirstLoadFollowsTheLanguageInTheSameSlot)
{
  g_language = 0;
  msg_Init();
  const int slot = g_msg.slot;
  ASSERT_GE(slot, 0);
  EXPECT_EQ(res_GetFileIndex(slot), 0) << "file 5 was replaced by the language's file";
  EXPECT_EQ(g_msg.language, 0);
  EXPECT_EQ(S(msg_Get(120)), "english 120");
  EXPECT_EQ(S(msg_Get(119)), "THIS MEMORY CARD (PS2) IS CORRUPTED.");
  // Later calls do nothing; the same language again reads nothing.
  const size_t reads = Reads();
  msg_Init();
  msg_SyncLanguage();
  EXPECT_EQ(Reads(), reads);

  g_language = 3;
  msg_SyncLanguage();
  EXPECT_EQ(g_msg.slot, slot);
  EXPECT_EQ(res_GetFileIndex(slot), 3);
  EXPECT_EQ(S(msg_Get(119)), "THIS MEMORY CARD (PS2) IS CORRUPTED.");
  EXPECT_EQ(S(msg_Get(120)), "german 120");
  EXPECT_EQ(S(msg_Get(38)), "PRESS THE    BUTTON TO CHANGE CONTROLS");
  EXPECT_EQ(S(msg_SectionEntry(0, 183)), "MEMORY CARD") << "counted from the start of table 3";
  // Padded number tables: table 3 follows the three sections' padding.
  EXPECT_EQ(S(msg_SectionEntry(1, 1)), "german entry 3");
  EXPECT_EQ(S(msg_SectionEntry(2, 0)), "german entry 5");
  EXPECT_EQ(S(msg_ListString(1, 0)), "german string 2");
  EXPECT_EQ(S(msg_ListString(2, 1)), "german string 0");
  EXPECT_EQ(S(msg_Get(9999)), "");
  EXPECT_EQ(S(msg_SectionEntry(3, 0)), "") << "no such section";
}

TEST_F(Messages, FilesThatDoNotHoldTogether)
{
  g_language = 0;
  msg_Init();
  struct Case
  {
    const char* what;
    File file;
  };
  std::vector<Case> cases;
  File f = Language("bad");
  f.messageOffsets = {{7, 0xFFFFFF00u}};
  cases.push_back({"an offset outside the file", f});
  f = Language("bad");
  f.messages.resize(10);
  f.entries.resize(20);
  cases.push_back({"tables shorter than the forced entries", f});
  f = Language("bad");
  f.said[5] = 60000;
  f.cutLastString = true;
  cases.push_back({"a count past the file and a string without its end", f});
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const Bytes bytes = Build(c.file);
    AddFile(4, bytes);
    g_language = 4;
    msg_SyncLanguage();
    ASSERT_EQ(g_msg.language, 4);
    EXPECT_EQ(S(msg_Get(234)), "GHOST SAVED ON MEMORY CARD %s");
    EXPECT_EQ(S(msg_SectionEntry(0, 183)), "MEMORY CARD");
    EXPECT_LE(size_t(g_msg.counts[5]) * 4, bytes.size()) << "counts kept inside the file";
    if (c.file.messageOffsets.size())
    {
      EXPECT_EQ(S(msg_Get(7)), "");
      EXPECT_EQ(S(msg_Get(6)), "bad 6");
    }
    if (c.file.messages.size() == 10)
    {
      EXPECT_EQ(S(msg_Get(9)), "bad 9");
      EXPECT_EQ(S(msg_Get(10)), "");
    }
    if (c.file.cutLastString)
    {
      EXPECT_EQ(S(msg_ListString(0, 0)), "") << "list string 4 has no end in the file";
    }
    g_language = 0;
    msg_SyncLanguage();
  }
}
} // namespace
