// files_test.cpp -- streamed files, the two-slot file facility and linear load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "console/ee/fileio.h"
#include "console/ee/heap.h"
#include "port/di_rpc_ee.h"
#include "port/di_stream_ee.h"
#include "port/ps2File.h"
#include "port/ps2LinearLoad.h"
#include "port/rpc_ee.h"
#include "port/texture.h"
#include "tests/port/rpc/fake_server.h"
#include "tools/mkimg/img_builder.h"
#include "tools/mktps/picture_writer.h"

namespace
{
using fake_server::Bytes;
namespace fs = std::filesystem;

// The server and the client layers are started once for the whole suite, so files added by one
// test can still be there in the next. Tests therefore use their own file names, and only the
// request log is cleared in between.
class FilesTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    // The server has to run before the client side connects to it, and the image can be opened
    // only when both layers above are ready.
    fake_server::Start();
    eeRpcInit(0);
    diInit();
    ps2FileInit();
    ASSERT_GE(diOpenImage("host0:LOADER.IMG"), 0);
  }
  void SetUp() override { fake_server::ClearLog(); }

  // Reads the whole file through ps2File in pieces of the given sizes, in turn.
  static Bytes ReadAll(const char* name, const std::vector<int32_t>& pieces, int32_t* error)
  {
    const int slot = ps2FileOpen(name, 1);
    EXPECT_GE(slot, 0) << name;
    if (slot < 0)
      return {};
    const int32_t size = ps2FileGetSize(slot);
    // The spare 16 KB gives reads that run past the stated size somewhere to land, so the caller
    // sees a wrong length.
    Bytes out(static_cast<size_t>(size) + 16384);
    // As large as the biggest piece the patterns ask for, 65,536 bytes.
    auto* buf = static_cast<uint8_t*>(console::ee::HeapAlloc(65536));
    size_t at = 0;
    for (size_t i = 0;; ++i)
    {
      const int32_t want = pieces[i % pieces.size()];
      const int32_t got = ps2FileRead(slot, buf, want);
      std::memcpy(out.data() + at, buf, static_cast<size_t>(got));
      at += static_cast<size_t>(got);
      // A short read marks the end. When the size is an exact multiple of the pieces, one further
      // read returning 0 ends the loop.
      if (got < want)
        break;
    }
    out.resize(at);
    *error = 0;
    console::ee::HeapFree(buf);
    ps2FileClose(slot);
    return out;
  }
};

TEST_F(FilesTest, SeveralMegabytesStreamByteIdenticalAcrossBlockAndHalfSeams)
{
  // Packed (mostly inflated blocks, block headers falling anywhere in the halves), packed with
  // every block stored (noise does not shrink), and unpacked.
  std::mt19937 rng(7);
  // The odd 777 bytes make the file end inside a block. The fixed seed gives the same bytes on
  // every run.
  Bytes noise(3 * 1024 * 1024 + 777);
  for (uint8_t& b : noise)
    b = static_cast<uint8_t>(rng());
  const Bytes mixed = fake_server::Mixed(5 * 1024 * 1024 + 4321, 11);
  fake_server::AddFile("big\\mixed.bin", mixed, true);
  fake_server::AddFile("big\\noise.bin", noise, true);
  fake_server::AddFile("big\\plain.bin", mixed, false);
  // Blocks and buffer halves are 16,384 bytes. The patterns read exactly that much, wander across
  // the seams with odd sizes, stop one byte before a seam and step over it, and take several
  // blocks at once.
  const std::vector<std::vector<int32_t>> patterns = {
      {16384}, {1, 7, 4093, 16385, 8, 32768, 3}, {16383, 1, 2, 65536}};
  for (const auto& [name, data] : std::initializer_list<std::pair<const char*, const Bytes*>>{
           {"big\\mixed.bin", &mixed}, {"big\\noise.bin", &noise}, {"big\\plain.bin", &mixed}})
  {
    for (const auto& pieces : patterns)
    {
      SCOPED_TRACE(testing::Message() << name << " first piece " << pieces[0]);
      int32_t error = 0;
      const Bytes got = ReadAll(name, pieces, &error);
      ASSERT_EQ(got.size(), data->size()) << "reads stop at the file's size";
      EXPECT_TRUE(got == *data);
    }
  }
  for (int i = 0; i < DI_ASYNC_CHANNELS; ++i)
    EXPECT_EQ(diGetAsyncChannels()[i].inUse, 0u) << "every read channel is given back";
}

TEST_F(FilesTest, FileSizeIsTheUnpackedSizeAndASmallFileIsReadByThePrimingRead)
{
  const Bytes small = fake_server::Mixed(5000, 3);
  fake_server::AddFile("s\\small.bin", small, true);
  fake_server::AddFile("s\\empty.bin", {}, false);
  fake_server::ClearLog();
  const int slot = ps2FileOpen("s\\small.bin", 1);
  ASSERT_GE(slot, 0);
  // The size is that of the contents, not of the packed form in the image.
  EXPECT_EQ(ps2FileGetSize(slot), 5000);
  EXPECT_EQ(fake_server::Get().reads.size(), 1u) << "no second chunk for a file under 16 KB";
  Bytes got(6000);
  // Asking for more than is left returns what there is; the read at the end below gives 0, not an
  // error.
  EXPECT_EQ(ps2FileRead(slot, got.data(), 6000), 5000);
  EXPECT_TRUE(std::equal(small.begin(), small.end(), got.begin()));
  EXPECT_EQ(ps2FileRead(slot, got.data(), 10), 0);
  ps2FileClose(slot);

  // An empty file opens like any other, so a size of 0 must not be taken for a failed open.
  const int e = ps2FileOpen("s\\empty.bin", 1);
  ASSERT_GE(e, 0);
  EXPECT_EQ(ps2FileGetSize(e), 0);
  EXPECT_EQ(ps2FileRead(e, got.data(), 16), 0);
  ps2FileClose(e);
}

TEST_F(FilesTest, ReadEndingExactlyAtAHalfRefillsAtOnce)
{
  const Bytes data = fake_server::Mixed(100000, 4);
  // Stored unpacked, so that offsets in the request log are offsets in the file's contents.
  fake_server::AddFile("s\\seam.bin", data, false);
  const int ch = diStreamOpen("s\\seam.bin");
  ASSERT_GE(ch, 0);
  // Opening has already requested the first two chunks, bytes 0 to 32,767. Clearing the log leaves
  // just what the read below sets off.
  fake_server::ClearLog();
  Bytes got(16384);
  EXPECT_EQ(diStreamRead(ch, got.data(), 16384), 16384);
  EXPECT_EQ(fake_server::Get().reads.size(), 1u) << "the third chunk is requested at once";
  // The first half is empty after 16,384 bytes, so it is refilled with the chunk that follows the
  // two already requested.
  EXPECT_EQ(fake_server::Get().reads[0].offset, 32768);
  diStreamClose(ch);
}

TEST_F(FilesTest, TwoSlotsAtMostAndAClosedSlotIsFreeAgain)
{
  fake_server::AddFile("s\\one.bin", fake_server::Mixed(100, 5), false);
  const int a = ps2FileOpen("s\\one.bin", 1);
  const int b = ps2FileOpen("s\\one.bin", 1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  ps2FileClose(a);
  // The lowest free slot is handed out, so 0 comes back although 1 is still open.
  EXPECT_EQ(ps2FileOpen("s\\one.bin", 1), 0);
  ps2FileClose(0);
  ps2FileClose(1);
  // Both slots are free at this point, so the -1 can only be due to the missing name.
  EXPECT_EQ(ps2FileOpen("s\\nothere.bin", 1), -1);
}

// A packed file whose second block breaks the format: the first block is delivered, then the
// read comes up short and the channel reports the error.
TEST_F(FilesTest, DamagedBlocksAreRefusedNotDelivered)
{
  const Bytes data = fake_server::Mixed(40000, 6);
  Bytes packed = mkimg::PackBytes(data);
  uint32_t first;
  std::memcpy(&first, packed.data(), 4);
  // A block is two words, the stored and the unpacked size, then its data padded to a multiple of
  // four. A first block of 5001 stored bytes puts the second at 8 + 5004 = 5012.
  const size_t second = 8 + ((first + 3) & ~3u);
  struct Case
  {
    const char* what;
    uint32_t stored, unpacked; // 0: keep
    bool corruptData;
  };
  for (const Case& c :
       {Case{"stored over 16,384", 20000, 0, false}, Case{"unpacked over 16,384", 0, 17000, false},
        Case{"bad deflate data", 0, 0, true}})
  {
    SCOPED_TRACE(c.what);
    // Starts again from the good bytes, so each case carries one fault only.
    Bytes bad = packed;
    if (c.stored)
      std::memcpy(bad.data() + second, &c.stored, 4);
    if (c.unpacked)
      std::memcpy(bad.data() + second + 4, &c.unpacked, 4);
    // Skips the second block's 8-byte header and overwrites the first 32 bytes of its data, so the
    // sizes stay valid and only inflating can fail.
    if (c.corruptData)
      std::fill(bad.begin() + static_cast<long>(second) + 8,
                bad.begin() + static_cast<long>(second) + 40, 0xFF);
    // Added empty and then filled in by hand, because the server would otherwise pack or store
    // good contents. The size stays the unpacked 40,000 and the flag marks the file as packed.
    fake_server::AddFile("s\\bad.bin", {}, false);
    fake_server::File& f = fake_server::Get().files.back();
    ASSERT_EQ(f.name, "s\\bad.bin");
    f.stored = bad;
    f.size = static_cast<int32_t>(data.size());
    f.flags = 1;
    const int ch = diStreamOpen("s\\bad.bin");
    ASSERT_GE(ch, 0);
    Bytes got(40000);
    testing::internal::CaptureStdout();
    const int32_t n = diStreamRead(ch, got.data(), 40000);
    const std::string out = testing::internal::GetCapturedStdout();
    // Of the 40,000 bytes asked for, the first block's 16,384 arrive; nothing of the damaged block
    // is counted.
    EXPECT_EQ(n, 16384) << "only the good first block";
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 16384, data.begin()));
    EXPECT_EQ(diStreamGetError(ch), 1);
    EXPECT_NE(out.find("diStreamReadPacked"), std::string::npos) << out;
    // The error sticks: later reads return 0 and don't try the blocks behind the bad one.
    EXPECT_EQ(diStreamRead(ch, got.data(), 100), 0);
    diStreamClose(ch);
  }
}

TEST_F(FilesTest, FourStreamsReadInterleaved)
{
  Bytes data[4];
  int ch[4];
  for (int i = 0; i < 4; ++i)
  {
    data[i] = fake_server::Mixed(50000 + 1000 * static_cast<size_t>(i), 30 + i);
    const std::string name = "s\\four" + std::to_string(i) + ".bin";
    // Packed and plain files alternate, so both ways of reading are in progress side by side.
    fake_server::AddFile(name, data[i], i % 2 == 0);
    ch[i] = diStreamOpen(name.c_str());
    // Channels are given out in order from 0, which also shows that earlier tests have closed
    // theirs.
    ASSERT_EQ(ch[i], i);
  }
  Bytes got[4];
  uint8_t buf[5000];
  // Twelve rounds of 4999 bytes make 59,988, enough for the longest file of 53,000; streams that
  // end sooner return 0 in the last rounds.
  for (int round = 0; round < 12; ++round)
    for (int i = 0; i < 4; ++i)
    {
      const int32_t n = diStreamRead(ch[i], buf, 4999);
      got[i].insert(got[i].end(), buf, buf + n);
    }
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_TRUE(got[i] == data[i]) << "stream " << i;
    diStreamClose(ch[i]);
  }
}

TEST_F(FilesTest, PictureLoaderReadsHeaderAndDataFromTheHost)
{
  // A 64-byte header whose word 1 is the data size, then the data.
  Bytes file(64 + 3000);
  for (size_t i = 0; i < file.size(); ++i)
    file[i] = static_cast<uint8_t>(i * 7 + 1);
  const uint32_t size = 3000;
  // Written after the fill pattern, which would otherwise overwrite the size the loader relies on.
  std::memcpy(file.data() + 4, &size, 4);
  const fs::path path = "d2d_load_test.x16";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
  }
  uint8_t header[28];
  // The filler makes header bytes that the loader leaves untouched stand out, here and in the
  // failing load below.
  std::memset(header, 0xAA, sizeof(header));
  void* data = d2dLoadFile(path.c_str(), header);
  fs::remove(path);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 64, 0u);
  // The caller gets the first 28 bytes of the 64-byte header; the data still starts at offset 64.
  EXPECT_EQ(std::memcmp(header, file.data(), 28), 0);
  EXPECT_EQ(std::memcmp(data, file.data() + 64, 3000), 0);
  console::ee::HeapFree(data);

  std::memset(header, 0xAA, sizeof(header));
  EXPECT_EQ(d2dLoadFile("d2d_missing.x16", header), nullptr);
  for (uint8_t b : header)
    EXPECT_EQ(b, 0) << "a failed load leaves the header all zero";
}

// ---------------------------------------------------------------------------------------------
// Linear load
// ---------------------------------------------------------------------------------------------
// A loader that takes part, modelled on the texture manager's file wrappers.
Bytes LoadLikeALoader(const char* name, const std::vector<int32_t>& reads)
{
  // In a replay no file is opened, and the 0 is just a placeholder that is neither read from nor
  // closed.
  const int slot = llIsPlaying() ? 0 : ps2FileOpen(name, 1);
  Bytes out;
  auto* buf = static_cast<uint8_t*>(console::ee::HeapAlloc(65536));
  for (int32_t n : reads)
  {
    int32_t got;
    // A replay has no names or positions to go by, so the bytes fit only if loaders ask for the
    // same sizes in the same order as when recording.
    if (llIsPlaying())
      got = llTransfer(buf, n);
    else
    {
      got = ps2FileRead(slot, buf, n);
      // Records the count really read, not the one asked for, so a short read adds no filler to
      // the recording.
      if (llIsRecording())
        llTransfer(buf, got);
    }
    out.insert(out.end(), buf, buf + got);
  }
  console::ee::HeapFree(buf);
  if (!llIsPlaying())
    ps2FileClose(slot);
  return out;
}

TEST_F(FilesTest, LinRecordedOnOneRunReplaysOnTheNext)
{
  namespace ee = console::ee;
  const Bytes a = fake_server::Mixed(30000, 21), b = fake_server::Mixed(70000, 22);
  fake_server::AddFile("tex\\a.tps", a, true);
  fake_server::AddFile("tex\\b.tps", b, false);
  // The pieces add up to the whole files: 64 + 20,000 + 9,936 = 30,000 and 64 + 50,000 + 19,936 =
  // 70,000.
  const std::vector<int32_t> readsA = {64, 20000, 9936}, readsB = {64, 50000, 19936};

  // Off: loaders read their files, nothing is written.
  EXPECT_EQ(LoadLikeALoader("tex\\a.tps", readsA), a);

  // Recording run.
  const fs::path lin = fs::path("phase_test.lin");
  // Mode 1 records and mode 2 replays. The descriptor changes its meaning with it: a host file
  // while recording, a slot of the file facility while replaying.
  s_ll.mode = 1;
  s_ll._fd = ee::FioOpen(("host0:" + lin.string()).c_str(),
                         ee::FIO_WRONLY | ee::FIO_CREAT | ee::FIO_TRUNC);
  ASSERT_GE(s_ll._fd, 0);
  s_ll.suspended = 0;
  EXPECT_EQ(LoadLikeALoader("tex\\a.tps", readsA), a);
  s_ll.suspended = 1;
  EXPECT_EQ(LoadLikeALoader("tex\\a.tps", {100}), Bytes(a.begin(), a.begin() + 100))
      << "suspended reads are not recorded";
  s_ll.suspended = 0;
  EXPECT_EQ(LoadLikeALoader("tex\\b.tps", readsB), b);
  ee::FioClose(s_ll._fd);
  s_ll._fd = -1;
  // Exactly 100,000 bytes: the 100 read while suspended are missing, and no names or lengths are
  // stored between the files.
  EXPECT_EQ(fs::file_size(lin), a.size() + b.size());

  // The next run finds the phase's file inside the image, and the loaders' own files gone.
  std::ifstream in(lin, std::ios::binary);
  const Bytes recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(lin);
  fake_server::AddFile("lins\\phase_test.lin", recorded, true);
  // With the originals gone, the right bytes can only have come from the recording.
  fake_server::RemoveFile("tex\\a.tps");
  fake_server::RemoveFile("tex\\b.tps");
  s_ll.mode = 2;
  s_ll._fd = ps2FileOpen("lins\\phase_test.lin", 1);
  ASSERT_GE(s_ll._fd, 0);
  EXPECT_EQ(LoadLikeALoader("tex\\a.tps", readsA), a);
  EXPECT_EQ(LoadLikeALoader("tex\\b.tps", readsB), b);
  ps2FileClose(s_ll._fd);
  // This state is shared by the whole program, so leaving it set would make later tests replay
  // instead of reading their files.
  s_ll = {0, -1, 0};
  EXPECT_FALSE(llIsPlaying());
  EXPECT_FALSE(llIsRecording());
}

// The texture manager's own wrappers: its textures come from the image, a recording run
// appends each whole file, and a replay builds the same entries with the files gone.
TEST_F(FilesTest, TexturesComeFromTheImageAndTakePartInLinearLoad)
{
  namespace ee = console::ee;
  struct Made
  {
    const char* name;
    bool p8;
    Bytes file;
  } made[] = {{"ll_indexed", true, {}}, {"ll_direct", false, {}}};
  for (Made& m : made)
  {
    pictools::Picture picture{32, 16, std::vector<uint32_t>(32 * 16)};
    // At most seven colours occur, so the same picture also fits a palette. The largest term, 6 x
    // 0x203040 = 0xC12180, stays below the alpha byte.
    for (size_t i = 0; i < picture.pixels.size(); i++)
      picture.pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u % 7 * 0x203040);
    std::string error;
    ASSERT_TRUE(pictools::MakeTps(picture, m.p8, false, false, &m.file, &error)) << error;
    fake_server::AddFile(std::string("ps2data\\textures\\") + m.name + ".tps", m.file, m.p8);
  }
  // The blocks as loaded, palette then image, with the addresses the manager patched in.
  const auto blocks = [](int index, const Bytes& file)
  {
    const TextureEntry* e = texGetEntry(index);
    TpsHeader h;
    // The block lengths come from the original file's header, so this still works when the file is
    // no longer in the image.
    std::memcpy(&h, file.data(), sizeof(h));
    Bytes out;
    if (e->palette)
      out.insert(out.end(), e->palette, e->palette + h.paletteBytes);
    if (e->image)
      out.insert(out.end(), e->image, e->image + h.imageBytes);
    return out;
  };

  // Emptying the table before each of the three passes makes the textures load in the same order
  // into the same state, which the comparison of patched addresses depends on.
  texInit();
  Bytes off[2];
  for (int i = 0; i < 2; i++)
  {
    const int index = texLoad(made[i].name);
    ASSERT_NE(texGetEntry(index)->image, nullptr) << made[i].name << " from the image";
    EXPECT_EQ(texGetEntry(index)->width, 32);
    off[i] = blocks(index, made[i].file);
    // Palette and image together are the whole file apart from its header, so nothing was left
    // out.
    EXPECT_EQ(off[i].size(), made[i].file.size() - sizeof(TpsHeader));
  }

  const fs::path lin = fs::path("textures_test.lin");
  s_ll.mode = 1;
  s_ll._fd = ee::FioOpen(("host0:" + lin.string()).c_str(),
                         ee::FIO_WRONLY | ee::FIO_CREAT | ee::FIO_TRUNC);
  ASSERT_GE(s_ll._fd, 0);
  texInit();
  for (const Made& m : made)
    texLoad(m.name);
  ee::FioClose(s_ll._fd);
  s_ll = {0, -1, 0};
  std::ifstream in(lin, std::ios::binary);
  const Bytes recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(lin);
  Bytes both = made[0].file;
  both.insert(both.end(), made[1].file.begin(), made[1].file.end());
  // The recording holds the complete files, headers included, one after the other in load order.
  EXPECT_EQ(recorded, both);

  fake_server::AddFile("lins\\textures_test.lin", recorded, true);
  for (const Made& m : made)
    fake_server::RemoveFile(std::string("ps2data\\textures\\") + m.name + ".tps");
  s_ll.mode = 2;
  s_ll._fd = ps2FileOpen("lins\\textures_test.lin", 1);
  ASSERT_GE(s_ll._fd, 0);
  texInit();
  for (int i = 0; i < 2; i++)
  {
    const int index = texLoad(made[i].name);
    // Compared with the blocks of the ordinary load, not with the file, since the manager has
    // changed addresses inside them.
    EXPECT_EQ(blocks(index, made[i].file), off[i]) << made[i].name << " replayed";
  }
  ps2FileClose(s_ll._fd);
  s_ll = {0, -1, 0};
  // Without the phase the files are gone: the entry stays without blocks.
  texInit();
  // Shows that the replay really did without the files: with linear load off, the same name finds
  // nothing.
  EXPECT_EQ(texGetEntry(texLoad(made[0].name))->image, nullptr);
}
} // namespace
