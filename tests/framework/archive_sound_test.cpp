// archive_sound_test.cpp -- samples and streams read from the game's resource archive: a raw
// entry as 16-bit mono at 7,120 samples/s, a WAV-format entry with the directory's format, and
// a stream through the archive's asynchronous reads, mixed into the output.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "framework/source/MC_CSound.h"
#include "framework/source/MC_Sound.h"
#include "framework/source/platfile.h"
#include "framework/source/resfile.h"

namespace fs = std::filesystem;

namespace
{
// The game's sound object, its entries at the archive's top level.
class ArchiveSound final : public MC::Sound65
{
public:
  void LoadSoundTable() override {}
  const char* GetSoundDirectory() override { return ""; }
};

uintptr_t Name(const char* text)
{
  return reinterpret_cast<uintptr_t>(text);
}

std::vector<int16_t> Constant(size_t n, int16_t v)
{
  return std::vector<int16_t>(n, v);
}

void WriteSamples(const fs::path& p, const std::vector<int16_t>& s)
{
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  for (int16_t v : s)
  {
    const char b[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
    out.write(b, 2);
  }
}

class ArchiveSoundTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    console::ee::InitKernel();
    m_root = fs::temp_directory_path() / ("archive-sound-" + std::to_string(getpid()));
    fs::remove_all(m_root);
    WriteSamples(m_root / "in/beep.raw", Constant(7120, 1000));   // one second
    WriteSamples(m_root / "in/tone.wav", Constant(12000, -2000)); // half a second at 24 kHz
    m_music.resize(70000);
    for (size_t i = 0; i < m_music.size(); i++)
      m_music[i] = int16_t(i % 20000 + 1);
    WriteSamples(m_root / "in/music.wav", m_music);
    fs::create_directories(m_root / "host/classic");
    // The raw entry's directory numbers are wrong on purpose: raw entries ignore them.
    const std::string cmd = std::string(MKSR_BIN) +
                            " --info beep.raw=2,44100,8 --info tone.wav=1,24000,16"
                            " --info music.wav=1,48000,16 " +
                            (m_root / "host/classic/snd.sr").string() + " " +
                            (m_root / "in").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    console::SetSetting("CONSOLE_HOST_ROOT", (m_root / "host").string());
    SetMediaMode(MEDIA_HOST);
    ASSERT_EQ(LoadResFile("snd.sr"), 3);
    MC::SetSampleLoader(nullptr);
    MC::SetStreamSource(nullptr);
    MC::DFSound_ResetEvents();
    MC::DFSound_Init();
  }
  void TearDown() override
  {
    m_channel.Release();
    MC::Sound65::ReleaseAllSamples();
    MC::DFSound_ResetEvents();
    MC::DFSound_Deinit();
    UnloadResFile();
    fs::remove_all(m_root);
  }
  // Mixes frames of 800 samples at 48 kHz; returns the left output.
  std::vector<int16_t> Mix(int frames)
  {
    std::vector<int16_t> out, l(800), r(800);
    for (int f = 0; f < frames; f++)
    {
      MC::DFSound_Mix(l.data(), r.data(), 800, 1);
      out.insert(out.end(), l.begin(), l.end());
    }
    return out;
  }
  static size_t CountOf(const std::vector<int16_t>& out, int16_t v)
  {
    size_t n = 0;
    for (int16_t s : out)
      n += s == v;
    return n;
  }

  fs::path m_root;
  std::vector<int16_t> m_music;
  MC::CSound m_channel;
};

TEST_F(ArchiveSoundTest, RawAndWavEntriesPlayWithTheirFormats)
{
  struct Case
  {
    const char* name;
    bool raw;
    int16_t level;
    size_t output_samples; // at 48 kHz, with the mixer's 24.8 step (rate x 256 / 48,000)
  };
  const Case cases[] = {
      {"beep.raw", true, 1000, 7120 * 256 / 37}, // one second at 7,120/s (step 37)
      {"tone.wav", false, -2000, 24000},         // half a second at 24,000/s (step 128)
  };
  for (const Case& c : cases)
  {
    ASSERT_TRUE(c.raw ? m_channel.LoadRaw(c.name) : m_channel.LoadWav(c.name)) << c.name;
    ASSERT_TRUE(m_channel.PlayOnceFromStart()) << c.name;
    const std::vector<int16_t> out = Mix(80);
    const size_t n = CountOf(out, c.level);
    EXPECT_NEAR(double(n), double(c.output_samples), 4.0) << c.name;
    EXPECT_FALSE(m_channel.IsPlaying()) << c.name;
    m_channel.Release();
  }
  EXPECT_FALSE(m_channel.LoadWav("missing.wav"));
  EXPECT_FALSE(m_channel.LoadWav("beep.raw")) << "8-bit by its directory entry: refused";
}

TEST_F(ArchiveSoundTest, StreamReadsTheArchive)
{
  ASSERT_TRUE(m_channel.Stream("music.wav", false));
  const std::vector<int16_t> out = Mix(120);
  size_t start = 0;
  while (start < out.size() && out[start] == 0)
    start++;
  ASSERT_LT(start, size_t(4800));
  ASSERT_GE(out.size(), start + m_music.size());
  for (size_t i = 0; i < m_music.size(); i++)
    ASSERT_EQ(out[start + i], m_music[i]) << "sample " << i;
  EXPECT_FALSE(m_channel.IsStreaming());
}

// Sound calls of a game's table play the archive's entries: preloaded raw and WAV samples, and
// music streamed from the archive.
TEST_F(ArchiveSoundTest, SoundCallsPlayArchiveEntries)
{
  static const MC::SoundCallRecord table[] = {{1, Name("beep.raw"), MC::SC_PLAY_ONCE_RAW, 0, 0},
                                              {2, Name("tone.wav"), MC::SC_PLAY_ONCE_WAV, 0, 0},
                                              {3, Name("music.wav"), MC::SC_MUSIC_ONCE, 0, 0},
                                              {0xFFFFFFFFu, 0, 0, 0, 0}};
  ArchiveSound sound;
  sound.SetSoundTable(table);
  ASSERT_TRUE(MC::Sound65::Channel(1).HasBuffer()) << "the raw entry was preloaded";
  ASSERT_TRUE(MC::Sound65::Channel(2).HasBuffer()) << "the WAV entry was preloaded";
  sound.SoundCall(1);
  EXPECT_GT(CountOf(Mix(80), 1000), size_t(48000));
  sound.SoundCall(2);
  EXPECT_GT(CountOf(Mix(40), -2000), size_t(23000));
  sound.SoundCall(3);
  const std::vector<int16_t> out = Mix(120);
  size_t start = 0;
  while (start < out.size() && out[start] == 0)
    start++;
  ASSERT_GE(out.size(), start + 1000);
  size_t same = 0;
  for (size_t i = 0; i < 1000; i++)
    same += out[start + i] == m_music[i];
  EXPECT_EQ(same, size_t(1000)) << "the stream's first samples";
}
} // namespace
