// mkphysdata_test.cpp -- the physics data tool as a program: a dump parses back into a file of
// every keyword, files are written, and bad input is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// The exit code and the combined output of one run. The status is -1 when the tool could not be
// started or did not exit normally.
struct ToolRun
{
  int status;
  std::string out;
};

ToolRun Tool(const std::string& args)
{
  // Standard error is joined to standard output, so refusal messages can be checked in out. The
  // arguments pass through the shell, so names with spaces need quotes.
  const std::string command = std::string(MKPHYSDATA) + " " + args + " 2>&1";
  std::FILE* p = popen(command.c_str(), "r");
  ToolRun r{-1, ""};
  if (!p)
    return r;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), p)) > 0)
    r.out.append(buffer, n);
  const int status = pclose(p);
  // pclose returns a wait status, and the exit code may be read from it only after a normal exit.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

fs::path Folder()
{
  // Made once, on the first call. The process id in the name keeps test runs at the same time
  // apart.
  static const fs::path folder = []
  {
    fs::path f = fs::temp_directory_path() / ("boat_mkphysdata_" + std::to_string(getpid()));
    fs::create_directories(f);
    return f;
  }();
  return folder;
}

void WriteText(const fs::path& path, const std::string& text)
{
  std::ofstream(path) << text;
}
} // namespace

TEST(BoatMkPhysData, DumpWriteAndRefusals)
{
  const ToolRun dump = Tool("--dump 'der izuriv'");
  ASSERT_EQ(dump.status, 0) << dump.out;
  // rfind with position 0 can match only at the start, so this is a prefix check. The mass
  // distribution has nine significant digits, enough to read the same float back.
  EXPECT_EQ(
      dump.out.rfind("# Der Izuriv: water collision GBBCUTTWCH0, shadow TBBCUTTSH00, "
                     "spray GBBCUTTSEP0, data file PBBCUTTHUP0, sounds 290 291 292 293\n"
                     "SELECT_BOAT \"Der Izuriv\"\nMASS 10000\nMASS_DISTRIBUTION 0.400000006\n",
                     0),
      0u)
      << dump.out;
  EXPECT_NE(dump.out.find("\nSHADOW_OFFSET_X 124\n"), std::string::npos);
  EXPECT_NE(dump.out.find("\nFORWARD_DRIVE_RECOVERY_SECS -1\n"), std::string::npos);
  // The dump is a file the tool takes back.
  WriteText(Folder() / "dump.txt", dump.out);
  const ToolRun write = Tool((Folder() / "dump.txt").string() + " " + (Folder() / "d.r2").string());
  EXPECT_EQ(write.status, 0) << write.out;
  EXPECT_GT(fs::file_size(Folder() / "d.r2"), 2u << 20);

  // Exit code 1 means refused input; running with no arguments gives 2.
  EXPECT_EQ(Tool("--dump Nobody").status, 1);
  WriteText(Folder() / "bad1.txt", "MASS 3\n");
  const ToolRun bad1 = Tool((Folder() / "bad1.txt").string() + " " + (Folder() / "x.r2").string());
  EXPECT_EQ(bad1.status, 1);
  EXPECT_NE(bad1.out.find("line 1: MASS before any SELECT_BOAT"), std::string::npos) << bad1.out;
  WriteText(Folder() / "bad2.txt", "SELECT_BOAT \"Corvale\"\nMASS heavy\n");
  EXPECT_EQ(Tool((Folder() / "bad2.txt").string() + " " + (Folder() / "x.r2").string()).status, 1);
  WriteText(Folder() / "bad3.txt", "DIFFICULTY 12\n");
  EXPECT_EQ(Tool((Folder() / "bad3.txt").string() + " " + (Folder() / "x.r2").string()).status, 1);
  EXPECT_EQ(Tool("").status, 2);
  // With an error code passed in, a failed removal does not throw.
  std::error_code ec;
  fs::remove_all(Folder(), ec);
}
