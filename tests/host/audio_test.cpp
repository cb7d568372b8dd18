// audio_test.cpp -- headless audio: the WAV file is complete after every write, at flush, at
// shutdown and when the process is replaced; the next program continues it.
#include "console/base/lifecycle.h"
#include "console/base/settings.h"
#include "console/host/backend.h"
#include "tests/host/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace console::host;

namespace
{
uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at)
{
  return uint16_t(b[at] | b[at + 1] << 8);
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Checks the file is a 48 kHz 16-bit stereo WAV whose sizes match its length; returns its
// samples.
std::vector<int16_t> ReadWav(const std::string& path)
{
  const std::vector<uint8_t> b = ReadAll(path);
  EXPECT_GE(b.size(), 44u);
  if (b.size() < 44)
    return {};
  EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
  EXPECT_EQ(Le32(b, 4), b.size() - 8) << "RIFF size";
  EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(Le32(b, 16), 16u);
  EXPECT_EQ(Le16(b, 20), 1u) << "PCM";
  EXPECT_EQ(Le16(b, 22), 2u) << "channels";
  EXPECT_EQ(Le32(b, 24), 48000u) << "sample rate";
  EXPECT_EQ(Le32(b, 28), 48000u * 4) << "byte rate";
  EXPECT_EQ(Le16(b, 32), 4u) << "block align";
  EXPECT_EQ(Le16(b, 34), 16u) << "bits";
  EXPECT_EQ(std::memcmp(b.data() + 36, "data", 4), 0);
  EXPECT_EQ(Le32(b, 40), b.size() - 44) << "data size";
  std::vector<int16_t> samples((b.size() - 44) / 2);
  if (!samples.empty())
    std::memcpy(samples.data(), b.data() + 44, samples.size() * 2);
  return samples;
}

// `frames` stereo frames numbered from `first`: left = n, right = -n.
std::vector<int16_t> Samples(int first, int frames)
{
  std::vector<int16_t> s;
  for (int n = first; n < first + frames; ++n)
  {
    s.push_back(int16_t(n));
    s.push_back(int16_t(-n));
  }
  return s;
}

void Queue(const std::vector<int16_t>& s)
{
  QueueAudio(s.data(), s.size() / 2);
}

class HeadlessAudio : public ::testing::Test
{
protected:
  void SetUp() override
  {
    unsetenv("CONSOLE_WAV_CONTINUE");
    console::SetSetting("CONSOLE_AUDIO", "headless");
    console::SetSetting("CONSOLE_WAV", m_wav);
  }
  void TearDown() override { ShutdownBackends(); }

  TempDir m_dir;
  std::string m_wav = m_dir.Path("out.wav");
};
} // namespace

TEST_F(HeadlessAudio, HeaderIsRightAfterEveryWriteFlushAndShutdown)
{
  InitBackends();
  EXPECT_TRUE(ReadWav(m_wav).empty()) << "a valid empty WAV from the start";

  std::vector<int16_t> all;
  for (const auto& chunk : {Samples(0, 800), Samples(800, 801), Samples(1601, 1)})
  {
    Queue(chunk);
    all.insert(all.end(), chunk.begin(), chunk.end());
    EXPECT_EQ(ReadWav(m_wav), all);
  }
  FlushBackends();
  EXPECT_EQ(ReadWav(m_wav), all);
  ShutdownBackends();
  EXPECT_EQ(ReadWav(m_wav), all);
  EXPECT_EQ(getenv("CONSOLE_WAV_CONTINUE"), nullptr) << "the run is over";
}

TEST_F(HeadlessAudio, NextProgramContinuesTheFile)
{
  // The first program runs the shutdown hooks and is replaced by another, as program loading
  // does (exec: no exit handlers run).
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
  {
    Queue(Samples(0, 1000));
    console::RunShutdownHooks();
    execl("/bin/sh", "sh", "-c", "test \"$CONSOLE_WAV_CONTINUE\" = \"$CONSOLE_WAV\"",
          static_cast<char*>(nullptr));
    _exit(99);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the next program is told to continue the WAV";
  EXPECT_EQ(ReadWav(m_wav), Samples(0, 1000));

  // The next program, as it starts with the environment it was given.
  console::SetSetting("CONSOLE_WAV_CONTINUE", m_wav);
  Queue(Samples(1000, 500));
  ShutdownBackends();
  EXPECT_EQ(ReadWav(m_wav), Samples(0, 1500));

  // A new run replaces the file.
  Queue(Samples(7, 3));
  ShutdownBackends();
  EXPECT_EQ(ReadWav(m_wav), Samples(7, 3));
}

// At exit the backends shut down before the console's clock stops, and the clock may mix one
// more field then: that sound is dropped, it must not start the WAV afresh.
namespace
{
void LateSound()
{
  Queue(Samples(5000, 800));
}
} // namespace

TEST_F(HeadlessAudio, SoundAfterTheExitTimeShutdownIsDropped)
{
  // The child runs this test afresh, so the backends' exit handler is registered after
  // LateSound's and runs before it, as in a program whose clock started first.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("HOST_AUDIO_TEST_EXIT_WAV", m_wav.c_str(), 0); // the child keeps its parent's
  const std::string wav = getenv("HOST_AUDIO_TEST_EXIT_WAV");
  EXPECT_EXIT(
      {
        console::SetSetting("CONSOLE_WAV", wav);
        std::atexit(LateSound);
        Queue(Samples(0, 1000));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  unsetenv("HOST_AUDIO_TEST_EXIT_WAV");
  EXPECT_EQ(ReadWav(wav), Samples(0, 1000));
}

TEST_F(HeadlessAudio, FlushBeforeOpeningMakesNoFile)
{
  FlushBackends();
  EXPECT_FALSE(std::filesystem::exists(m_wav));
}

TEST_F(HeadlessAudio, ContinuingReplacesWhatIsNotOurWav)
{
  struct Case
  {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"text", "not a wav file at all, and long enough to hold a header of 44 bytes"},
      {"short", "RIFF"},
      {"empty", ""},
  };
  for (const Case& c : cases)
  {
    std::ofstream(m_wav, std::ios::binary) << c.bytes;
    console::SetSetting("CONSOLE_WAV_CONTINUE", m_wav);
    Queue(Samples(5, 10));
    ShutdownBackends();
    EXPECT_EQ(ReadWav(m_wav), Samples(5, 10)) << c.name;
  }
}

TEST_F(HeadlessAudio, ContinuingDropsATornSampleFrame)
{
  InitBackends();
  Queue(Samples(0, 10));
  FlushBackends();
  { // a program killed mid-write leaves half a frame beyond the header's size
    std::ofstream(m_wav, std::ios::binary | std::ios::app) << "xy";
  }
  ShutdownBackends();
  console::SetSetting("CONSOLE_WAV_CONTINUE", m_wav);
  Queue(Samples(10, 2));
  ShutdownBackends();
  EXPECT_EQ(ReadWav(m_wav), Samples(0, 12));
}

TEST_F(HeadlessAudio, UnwritablePathIsReportedNotFatal)
{
  console::SetSetting("CONSOLE_WAV", m_dir.Path("missing/out.wav"));
  testing::internal::CaptureStderr();
  Queue(Samples(0, 10));
  ShutdownBackends();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("missing/out.wav"), std::string::npos) << log;
}
