// tools_test.cpp -- mkgdf, dumpgdf and mkbgs as programs: an archive built from a folder lists
// every file with its hash, a damaged one is reported, and a bank built from WAV files holds
// the encoded samples and the table the driver reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "iop/musicdrv/gdf_format.h"
#include "tests/musicdrv/musicdrv_support.h"
#include "tools/mkbgs/bgs_builder.h"

namespace
{
namespace fs = std::filesystem;
using musicdrv_test::Bytes;

Bytes ReadAll(const fs::path& p)
{
  std::ifstream f(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& p, const Bytes& b)
{
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Runs a command line; its exit status and what it printed.
int RunTool(const std::string& command, std::string* out)
{
  FILE* p = popen(command.c_str(), "r");
  char buf[4096];
  size_t n;
  out->clear();
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
    out->append(buf, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ToolsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_dir = fs::temp_directory_path() / ("musicdrv_tools_" + std::to_string(getpid()));
    fs::remove_all(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  fs::path m_dir;
};

TEST_F(ToolsTest, ArchiveFromAFolderListsEveryFileAndDamageIsReported)
{
  WriteAll(m_dir / "in" / "PS2AUD" / "Tone.BGS", musicdrv_test::Noise(40000, 1));
  WriteAll(m_dir / "in" / "cddata" / "l0.lin", musicdrv_test::Noise(10, 2));
  WriteAll(m_dir / "in" / "top.bin", {});
  const fs::path gdf = m_dir / "A.GDF";
  std::string out;
  ASSERT_EQ(RunTool(std::string(MKGDF) + " " + (m_dir / "in").string() + " " + gdf.string(), &out),
            0)
      << out;
  const Bytes archive = ReadAll(gdf);
  EXPECT_EQ(archive, mkgdf::Build(mkgdf::ReadFolder((m_dir / "in").string())));
  ASSERT_EQ(RunTool(std::string(DUMPGDF) + " " + gdf.string(), &out), 0) << out;
  char hash[16];
  std::snprintf(hash, sizeof(hash), "%08X", musicdrv::gdfHashName("ps2aud\\tone.bgs"));
  EXPECT_NE(out.find(hash), std::string::npos) << out;
  for (const char* name : {"ps2aud\\tone.bgs", "cddata\\l0.lin", "top.bin", "2 blocks, 3 entries"})
    EXPECT_NE(out.find(name), std::string::npos) << name << "\n" << out;

  Bytes damaged = archive;
  const uint32_t bad = 7;
  std::memcpy(damaged.data() + damaged.size() - 48 + 28, &bad, 4); // entry count
  WriteAll(m_dir / "B.GDF", damaged);
  EXPECT_EQ(RunTool(std::string(DUMPGDF) + " " + (m_dir / "B.GDF").string() + " 2>&1", &out), 1);
  EXPECT_NE(out.find("trailer sizes do not fit"), std::string::npos) << out;
}

TEST_F(ToolsTest, BankFromWavFilesHoldsItsSamplesAndTable)
{
  // A mono WAV of 1,000 samples at 22,050 Hz.
  std::vector<int16_t> pcm(1000);
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>((i * 131) % 30000 - 15000);
  Bytes wav(44 + pcm.size() * 2);
  const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(wav.data() + at, &v, 4); };
  const auto put16 = [&](size_t at, uint16_t v) { std::memcpy(wav.data() + at, &v, 2); };
  std::memcpy(wav.data(), "RIFF", 4);
  put32(4, static_cast<uint32_t>(wav.size() - 8));
  std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, 22050);
  put32(28, 44100);
  put16(32, 2);
  put16(34, 16);
  std::memcpy(wav.data() + 36, "data", 4);
  put32(40, static_cast<uint32_t>(pcm.size() * 2));
  std::memcpy(wav.data() + 44, pcm.data(), pcm.size() * 2);
  WriteAll(m_dir / "a.wav", wav);
  std::string out;
  ASSERT_EQ(RunTool(std::string(MKBGS) + " " + (m_dir / "x.bgs").string() + " " +
                        (m_dir / "a.wav").string() + " " + (m_dir / "a.wav").string(),
                    &out),
            0)
      << out;
  const Bytes sample = mkbgs::EncodeSample(pcm.data(), pcm.size(), 1);
  EXPECT_NE(out.find(std::to_string(sample.size()) + " bytes, 22050 Hz, 1 channel"),
            std::string::npos)
      << out;
  const Bytes bank = ReadAll(m_dir / "x.bgs");
  ASSERT_EQ(bank.size(), 2 * sample.size() + mkbgs::TABLE_SIZE);
  EXPECT_TRUE(std::equal(sample.begin(), sample.end(), bank.begin()));
  uint32_t n, part0, part1;
  const size_t table = bank.size() - mkbgs::TABLE_SIZE;
  std::memcpy(&n, bank.data() + table + 120, 4);
  ASSERT_GE(n & 0xFFFF, 2u);
  const size_t first = table + 120 - 16 * (n & 0xFFFF);
  std::memcpy(&part0, bank.data() + first + 12, 4);
  std::memcpy(&part1, bank.data() + first + 28, 4);
  EXPECT_EQ(part0, 2 * sample.size());
  EXPECT_EQ(part1, 0u);
  ASSERT_EQ(RunTool(std::string(MKBGS) + " --stream " + (m_dir / "s.bgs").string() + " " +
                        (m_dir / "a.wav").string(),
                    &out),
            0);
  EXPECT_EQ(ReadAll(m_dir / "s.bgs").size(), mkbgs::STREAM_PIECE);
  EXPECT_NE(RunTool(std::string(MKBGS) + " " + (m_dir / "y.bgs").string() + " " +
                        (m_dir / "none.wav").string() + " 2>&1",
                    &out),
            0);
}
} // namespace
