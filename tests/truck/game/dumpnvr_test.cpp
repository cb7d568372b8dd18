// dumpnvr_test.cpp -- tools/dumpnvr on the saves the game's own code writes: a "klvrn.sav" of the
// six files (operator settings, audits and high scores, two copies each), one ".nvr", and the
// ones the readers refuse.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "port/handoff.h"
#include "tests/support/run_command.h"
#include "truck/game/audits.h"
#include "truck/game/highscore.h"
#include "truck/game/nvram2.h"
#include "truck/game/operator.h"
#include "truck/game/saveimage.h"

namespace
{
namespace fs = std::filesystem;

// What a run of the tool gave back; status is the exit code, or -1 if the tool did not exit by
// itself, for example on a signal.
struct Dump
{
  int status;
  std::string out;
};

Dump DumpFile(const fs::path& file)
{
  const runcmd::Result r = runcmd::RunCommand(std::string(DUMPNVR) + " " + file.string());
  return {WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1, r.out};
}

// The stream is a temporary, so the file is closed at the end of the statement and complete before
// the tool opens it.
void Write(const fs::path& path, const void* data, size_t size)
{
  std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), size);
}

class DumpNvr : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The process id keeps test processes that run at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("dumpnvr_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    nvram2_Reset();
    saveimage_Reset();
    std::memset(&g_handoffBlock, 0, sizeof g_handoffBlock);
    nvram2_ModuleInit();
    operator_RegisterTypes();
    audits_RegisterTypes();
    highscore_RegisterTypes();
    // No card is read here, so the image is marked built and valid by hand before the files are
    // loaded and written.
    SaveImage_bBuilt = 1;
    SaveImage_bValid = 1;
    // What a first start writes: every pair from its defaults.
    operator_Load();
    audits_Read();
    Audits_stRecord.stPlay.nRaces = 12;
    audits_Write();
    highscore_Read();
    // Packing comes last because it copies the files into the hand-off block; anything written
    // after it would be absent from save_.
    ASSERT_EQ(saveimage_Pack(), 1);
    // The save is the block from the option area on, without what lies before it, so its size is
    // 32768 less that offset.
    save_.resize(32768 - HANDOFF_OPTION_AREA);
    std::memcpy(save_.data(), reinterpret_cast<uint8_t*>(&g_handoffBlock) + HANDOFF_OPTION_AREA,
                save_.size());
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::vector<uint8_t> save_;
};

// Each of the three kinds is stored twice, which makes the six files.
TEST_F(DumpNvr, ASaveListsItsSixFilesAndTheirRecords)
{
  Write(dir_ / "klvrn.sav", save_.data(), save_.size());
  const Dump d = DumpFile(dir_ / "klvrn.sav");
  EXPECT_EQ(d.status, 0) << d.out;
  EXPECT_NE(d.out.find("6 file(s)"), std::string::npos) << d.out;
  for (const char* name :
       {"/Oper1.nvr", "/Oper2.nvr", "/audt1.nvr", "/audt2.nvr", "/HiSc1.nvr", "/HiSc2.nvr"})
    EXPECT_NE(d.out.find(name), std::string::npos) << name;
  for (const char* line :
       {"\"Oper\" version 3", "\"Audt\" version 1", "\"HiSc\" version 1",
        "\"Trak\" version 1, 19 record(s) of 124 bytes", "nTimeHundredths: 12859", "aInitials:"})
    EXPECT_NE(d.out.find(line), std::string::npos) << line << "\n" << d.out;
}

TEST_F(DumpNvr, RefusedSavesAndFilesExitOne)
{
  // A save whose checksum does not hold.
  std::vector<uint8_t> tampered = save_;
  // Flips a single bit, the smallest change the checksum has to catch.
  tampered[40] ^= 1;
  Write(dir_ / "tampered.sav", tampered.data(), tampered.size());
  Dump d = DumpFile(dir_ / "tampered.sav");
  EXPECT_EQ(d.status, 1);
  EXPECT_NE(d.out.find("CheckSum checking ERROR!"), std::string::npos) << d.out;
  // One file of the save, whole, then with a data byte changed.
  const int f = saveimage_Open("/BASLUS-37580/Oper1.nvr", SAVEIMAGE_READ);
  // The image still holds the files from SetUp, so one can be read straight from it. Handle 0 is
  // valid; only a negative one is a failure.
  ASSERT_GE(f, 0);
  std::vector<uint8_t> file(saveimage_Entry(f)->size);
  saveimage_Read(file.data(), static_cast<int>(file.size()), f);
  Write(dir_ / "Oper1.nvr", file.data(), file.size());
  d = DumpFile(dir_ / "Oper1.nvr");
  EXPECT_EQ(d.status, 0) << d.out;
  EXPECT_NE(d.out.find("\"Pric\" version 1"), std::string::npos) << d.out;
  // The same bytes were accepted just above, so the refusal can only come from this one bit.
  file[30] ^= 4;
  Write(dir_ / "bad.nvr", file.data(), file.size());
  d = DumpFile(dir_ / "bad.nvr");
  EXPECT_EQ(d.status, 1);
  EXPECT_NE(d.out.find("refused: the CRC does not match"), std::string::npos) << d.out;
}
} // namespace
