// r2_tools_test.cpp -- mkr2 and dumpr2 as programs: a manifest goes in, the listing shows the
// entries as the reader sees them, and a damaged signature makes dumpr2 fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// The shell sends both output streams to one scratch file, which is read back whole and then
// removed. The process id in its name keeps test processes running side by side apart, and calls
// within one process reuse the name in turn. A tool that did not exit normally gives -1, which
// matches neither of the exit codes expected below.
int RunTool(const std::string& command, std::string* output)
{
  const fs::path out = fs::temp_directory_path() / ("r2tools_" + std::to_string(getpid()));
  const int status = std::system((command + " >'" + out.string() + "' 2>&1").c_str());
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  *output = text.str();
  fs::remove(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BoatR2Tools, ManifestListedAndDamageRefused)
{
  // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
  char pattern[] = "/tmp/r2tools_XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  {
    std::ofstream m(dir / "world.txt");
    m << "# hull, mast, a texture and a gap\n"
         "GBOAT_HULL1 data zero:256 @8 TWOOD_PLANK@16 GBOAT_MAST1@200 GNOTTHERE__@20\n"
         "GBOAT_MAST1 data words:1,2,3,4\n"
         "_UNUSED____ unused\n"
         "TWOOD_PLANK texture 8x8x1:p16\n";
  }
  std::string out;
  ASSERT_EQ(RunTool(std::string(MKR2) + " " + (dir / "world.txt").string() + " " +
                        (dir / "world.r2").string(),
                    &out),
            0)
      << out;
  EXPECT_TRUE(fs::exists(dir / "TWOOD_PLANK.tps")) << "the picture beside the texture entry";
  // The directory starts at 0x200000 (2097152), which leaves about 100 KB for the directory and
  // records.
  EXPECT_LT(fs::file_size(dir / "world.r2"), 2200000u);
  ASSERT_EQ(RunTool(std::string(DUMPR2) + " " + (dir / "world.r2").string(), &out), 0) << out;
  EXPECT_NE(out.find("world.r2: 3 entries"), std::string::npos) << out;
  EXPECT_NE(out.find("    0 GBOAT_HULL1"), std::string::npos) << out;
  EXPECT_NE(out.find("@200 -> GBOAT_MAST1 (entry 1)"), std::string::npos) << out;
  EXPECT_NE(out.find("@20 -> GNOTTHERE__ (missing)"), std::string::npos) << out;
  EXPECT_NE(out.find("@8 -> own data"), std::string::npos) << out;
  // Fourth in the manifest but index 2, because the unused entry gets no index.
  EXPECT_NE(out.find("    2 TWOOD_PLANK"), std::string::npos) << out;

  {
    // Opening for both in and out keeps the contents. Byte 19 is the NUL after the 19-character
    // signature, so the message runs on past the X and the expected text stops there.
    std::fstream f(dir / "world.r2", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(19);
    f.put('X');
  }
  EXPECT_EQ(RunTool(std::string(DUMPR2) + " " + (dir / "world.r2").string(), &out), 1);
  EXPECT_NE(out.find(">>> Invalid R2 header signature: 'Tobiq Ferneld RulesX"), std::string::npos)
      << out;
  fs::remove_all(dir);
}
} // namespace
