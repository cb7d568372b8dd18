// set_tools_test.cpp -- mkcarset writes a set from a manifest; dumpcarset lists it as the linker
// sees it and refuses cut and hostile sets with the linker's messages.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace
{
namespace fs = std::filesystem;

// Runs the two command-line tools as child processes and judges them by exit status and printed
// text. A set is written from a manifest, listed, then damaged one field at a time and listed
// again, which must fail with a matching message. Everything happens in one folder under the
// temporary directory, removed at the end.
struct ToolRun
{
  int status;
  std::string out;
};

// Standard error is folded into the output, so refusals are found whichever stream carries them.
// The status is -1 when the command could not be started or did not exit normally, which no test
// takes for a tool's own answer.
ToolRun Exec(const std::string& command)
{
  ToolRun r{-1, {}};
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p)
    return r;
  std::array<char, 512> buf;
  while (fgets(buf.data(), buf.size(), p))
    r.out += buf.data();
  // The output is read to its end first; closing the pipe earlier could stop a child that is still
  // writing.
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::vector<char> Read(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& p, const std::vector<char>& bytes)
{
  std::ofstream(p, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(CarSetTools, ManifestToSetAndBackAndRefusals)
{
  const fs::path dir = fs::temp_directory_path() / "car_set_tools_test";
  fs::create_directories(dir);
  std::ofstream(dir / "set.txt") << "# a small track set\n"
                                    "model WHEEL 0.5 2\nmodel BODY 2 1\n"
                                    "picture road 256 128\nplhd 2\n"
                                    "placement TREE1 1 2 3\nworld\n";
  // Both paths are macros that the build has to define.
  const std::string mk = MKCARSET, dump = DUMPCARSET;
  ASSERT_EQ(Exec(mk + " " + (dir / "set.txt").string() + " " + (dir / "set.lzs").string()).status,
            0);
  const ToolRun listed = Exec(dump + " -track " + (dir / "set.lzs").string());
  EXPECT_EQ(listed.status, 0) << listed.out;
  for (const char* want :
       {"chunk OBHD", "model BODY: 1 levels", "model WHEEL: 2 levels", "chunk TXHD", "picture road",
        "chunk PLHD", "chunk PTHD", "placement TREE1", "chunk WHDR"})
    EXPECT_NE(listed.out.find(want), std::string::npos) << want << "\n" << listed.out;
  EXPECT_LT(listed.out.find("BODY"), listed.out.find("WHEEL")) << "models sorted by name";

  const std::vector<char> good = Read(dir / "set.lzs");
  struct Case
  {
    const char* what;
    std::vector<char> bytes;
    const char* message;
  };
  // 24 bytes keep the header with the index offset, but not the index it points to.
  std::vector<char> levels = good, cut(good.begin(), good.begin() + 24);
  levels[16 + 22] = 9; // the first model's level count
  std::vector<char> entries = good;
  // Byte 5 is the second byte of the little-endian entry count, so this adds 0x7f00, or 32,512
  // entries.
  entries[5] = 0x7f;
  const Case cases[] = {{"cut", cut, "the chunk index lies outside the block"},
                        {"levels", levels, "level count is outside 0-4"},
                        {"entries", entries, "the chunk index lies outside the block"},
                        {"empty", {}, "shorter than its index header"}};
  for (const Case& c : cases)
  {
    Write(dir / "bad.lzs", c.bytes);
    const ToolRun r = Exec(dump + " " + (dir / "bad.lzs").string());
    // The status must be exactly 1: a tool that crashed on the damaged set would not pass as
    // having refused it.
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find(">>> res: "), std::string::npos) << c.what << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.what << r.out;
  }
  // The name has 20 characters, more than the 16 bytes a set keeps for one.
  std::ofstream(dir / "bad.txt") << "model TOO_LONG_A_NAME_HERE 1 1\n";
  EXPECT_EQ(Exec(mk + " " + (dir / "bad.txt").string() + " " + (dir / "x.lzs").string()).status, 1);
  fs::remove_all(dir);
}
} // namespace
