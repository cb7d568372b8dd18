// llstream_test.cpp -- loading phases through the engine's file reader: recorded with "-sle",
// replayed from the disk image to the same bytes after the image's files changed; suspended
// reads outside the stream; a stream left open, a replay that runs short, a missing stream.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "boat/engine/file.h"
#include "boat/game/llstream.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/ps2LinearLoad.h"
#include "port/rpc_ee.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/port/rpc/fake_server.h"

namespace
{
using r2test::Folder;
using Bytes = std::vector<uint8_t>;

// One read of a phase: the file, the bytes asked, and whether linear load is suspended for it.
struct Step
{
  const char* file;
  int32_t count;
  bool suspended;
};

// A phase like a level load: headers, then bodies, and a save-card read in the middle.
const std::vector<Step> PHASE = {
    {"track.dat", 64, false}, {"boat.dat", 16, false},   {"track.dat", 5000, false},
    {"card.dat", 300, true},  {"boat.dat", 7000, false}, {"track.dat", 3, false},
};

class LinearLoadPhase : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    Folder();
    fake_server::Start();
    eeRpcInit(0);
    diInit();
    ps2FileInit();
    ASSERT_GE(diOpenImage("host0:ZELVO.IMG"), 0);
  }

  void SetUp() override
  {
    r2test::Reset();
    Files(1);
  }

  void TearDown() override
  {
    llClose();
    llSetMode(0);
  }

  // The phase's files in the image, their content following salt.
  static void Files(uint32_t salt)
  {
    fake_server::AddFile("track.dat", fake_server::Mixed(9000, salt), false);
    fake_server::AddFile("boat.dat", fake_server::Mixed(8000, salt + 100), true);
    fake_server::AddFile("card.dat", fake_server::Mixed(400, salt + 200), false);
  }

  // Runs the phase's reads through the file layer: each read's bytes and its count.
  static std::vector<Bytes> Run(const std::vector<Step>& steps)
  {
    std::vector<Bytes> out;
    for (const Step& s : steps)
    {
      if (s.suspended)
        llSuspend();
      FileRecord* f = file_Open(s.file);
      EXPECT_NE(f, nullptr) << s.file;
      Bytes b(static_cast<size_t>(s.count));
      const int32_t got = f ? file_Read(b.data(), 1, s.count, f) : 0;
      b.resize(static_cast<size_t>(std::max(0, got)));
      out.push_back(b);
      if (s.suspended)
        llResume();
    }
    for (const char* name : {"track.dat", "boat.dat", "card.dat"})
      if (FileRecord* f = file_Open(name))
        file_Close(f);
    return out;
  }

  static Bytes HostFile(const std::string& name)
  {
    std::ifstream in(Folder() / name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
  }

  // Records the phase into "phase.lin" and puts the stream into the image.
  static std::vector<Bytes> Record()
  {
    llSetMode(1);
    llOpen("phase.lin");
    EXPECT_GE(s_ll._fd, 0);
    std::vector<Bytes> read = Run(PHASE);
    llClose();
    fake_server::AddFile("lins\\phase.lin", HostFile("phase.lin"), false);
    return read;
  }
};

TEST_F(LinearLoadPhase, RecordedPhaseReplaysTheSameBytesAndSuspendedReadsStayOutside)
{
  const std::vector<Bytes> recorded = Record();
  // The stream holds the phase's reads in order, the suspended one left out.
  Bytes expected;
  for (size_t i = 0; i < PHASE.size(); ++i)
    if (!PHASE[i].suspended)
      expected.insert(expected.end(), recorded[i].begin(), recorded[i].end());
  EXPECT_EQ(HostFile("phase.lin"), expected);
  EXPECT_EQ(s_ll._fd, -1);

  // Every file of the image changes; the replay still loads what was recorded, and the
  // suspended read takes its bytes from the changed file without moving the stream on.
  Files(7);
  r2test::Reset();
  llSetMode(2);
  llOpen("phase.lin");
  ASSERT_GE(s_ll._fd, 0);
  EXPECT_TRUE(llTexturePending());
  const std::vector<Bytes> replayed = Run(PHASE);
  llClose();
  EXPECT_FALSE(llTexturePending());
  EXPECT_EQ(s_ll._fd, -1);
  for (size_t i = 0; i < PHASE.size(); ++i)
  {
    if (PHASE[i].suspended)
    {
      const Bytes now = fake_server::Mixed(400, 207);
      EXPECT_EQ(replayed[i], Bytes(now.begin(), now.begin() + PHASE[i].count));
      EXPECT_NE(replayed[i], recorded[i]);
    }
    else
    {
      EXPECT_EQ(replayed[i], recorded[i]) << "read " << i;
    }
  }

  // Off: every call is a no-op and the changed files are read.
  llSetMode(0);
  std::filesystem::remove(Folder() / "phase.lin");
  llOpen("phase.lin");
  EXPECT_EQ(s_ll._fd, -1);
  EXPECT_FALSE(llTexturePending());
  EXPECT_NE(Run(PHASE), recorded);
  llClose();
  EXPECT_FALSE(std::filesystem::exists(Folder() / "phase.lin"));
}

TEST_F(LinearLoadPhase, OpeningAStreamClosesTheOneStillOpen)
{
  llSetMode(1);
  llOpen("first.lin");
  const std::vector<Bytes> first = Run({{"track.dat", 100, false}});
  llOpen("second.lin");
  ASSERT_GE(s_ll._fd, 0);
  EXPECT_STREQ(llStreamName(), "second.lin");
  const std::vector<Bytes> second = Run({{"boat.dat", 50, false}});
  llClose();
  EXPECT_EQ(HostFile("first.lin"), first[0]);
  EXPECT_EQ(HostFile("second.lin"), second[0]);
}

TEST_F(LinearLoadPhase, ShortReplayEndsTheReplayAndTheFilesAreRead)
{
  // A recording of fewer bytes than this run's phase reads.
  const Bytes lin = fake_server::Mixed(100, 55);
  fake_server::AddFile("lins\\short.lin", lin, false);
  llSetMode(2);
  llOpen("short.lin");
  ASSERT_GE(s_ll._fd, 0);
  testing::internal::CaptureStdout();
  const std::vector<Bytes> got = Run({{"track.dat", 64, false}, {"track.dat", 64, false}});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "lin short.lin ran short: 36 of 64 bytes, reading the files\n");
  EXPECT_EQ(got[0], Bytes(lin.begin(), lin.begin() + 64));
  EXPECT_EQ(got[1], Bytes(lin.begin() + 64, lin.end()));
  EXPECT_EQ(s_ll._fd, -1);
  EXPECT_FALSE(llIsPlaying());
  // The phase goes on from its files; its close still resolves the pending textures.
  EXPECT_TRUE(llTexturePending());
  const Bytes track = fake_server::Mixed(9000, 1);
  const std::vector<Bytes> after = Run({{"track.dat", 10, false}});
  EXPECT_EQ(after[0], Bytes(track.begin(), track.begin() + 10));
  llClose();
  EXPECT_FALSE(llTexturePending());
}

TEST_F(LinearLoadPhase, MissingStreamIsReportedAndThePhaseReadsItsFiles)
{
  const Bytes track = fake_server::Mixed(9000, 1);
  for (int mode : {2, 1})
  {
    SCOPED_TRACE(mode);
    llSetMode(mode);
    testing::internal::CaptureStdout();
    // Replaying: not in the image. Recording: a host folder that does not exist.
    llOpen(mode == 2 ? "absent.lin" : "no_such_dir/x.lin");
    const std::string out = testing::internal::GetCapturedStdout();
    // The port layer's own line about the image may come first.
    const std::string line = std::string("failed to open lin: ") +
                             (mode == 2 ? "absent.lin" : "no_such_dir/x.lin") + "\n";
    EXPECT_TRUE(out.size() >= line.size() &&
                out.compare(out.size() - line.size(), line.size(), line) == 0)
        << out;
    EXPECT_EQ(s_ll._fd, -1);
    EXPECT_FALSE(llIsPlaying() || llIsRecording());
    EXPECT_EQ(Run({{"track.dat", 32, false}})[0], Bytes(track.begin(), track.begin() + 32));
    llClose();
  }
}
} // namespace
