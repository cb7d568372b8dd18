// tools_test.cpp -- dumpr2's truck mode on the generated world file (patched sizes, the check
// value, refused headers, names found ignoring case) and mkrecord's text form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/mkrecord/record_text.h"
#include "tools/mktruckdata/truck_world.h"
#include "tools/mktrucktrack/track_builder.h"

namespace
{
namespace fs = std::filesystem;

// Runs the command through the shell, so blanks split arguments. Stderr is folded into stdout
// because the tests look for messages in the returned text, whichever stream they were printed on.
std::string RunTool(const std::string& command, int* status)
{
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  char buf[4096];
  size_t n;
  // The pipe is read to its end before it is closed; closing early could kill a tool that is still
  // writing and change its status.
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
    out.append(buf, n);
  *status = WEXITSTATUS(pclose(p));
  return out;
}

// The stream is a temporary that closes at the end of its statement, so the bytes are on disk
// before a tool opens the path. The process id keeps parallel runs apart, and the caller removes
// the file.
fs::path Write(const std::string& name, const mkgdf::Bytes& bytes)
{
  const fs::path path = fs::temp_directory_path() / (name + std::to_string(getpid()));
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(TruckTools, Dumpr2ShowsPatchedSizesAndTheCheckValue)
{
  std::string error;
  const std::vector<mkgdf::Input> files = truckworld::DemoArchive(&error);
  ASSERT_FALSE(files.empty()) << error;
  // Points into files, which must therefore outlive it.
  const mkgdf::Input* world = nullptr;
  for (const mkgdf::Input& f : files)
    if (f.name == "gd3.r2")
      world = &f;
  ASSERT_NE(world, nullptr);
  const fs::path path = Write("gd3.r2.", world->bytes);
  int status = 0;
  // The name goes in lower case while the listing is expected in upper case, which exercises the
  // search ignoring case.
  std::string out =
      RunTool(std::string(DUMPR2) + " --truck " + path.string() + " hmttunnelh0", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("HMTTUNNELH0 "), std::string::npos) << out;
  // The demo track, a patched entry: its size with the 36 bytes its piece file adds.
  const std::vector<truckworld::Entry> demo = truckworld::DemoWorld(nullptr);
  const auto track = std::find_if(
      demo.begin(), demo.end(), [](const truckworld::Entry& e) { return e.name == "HMTTUNNELH0"; });
  ASSERT_NE(track, demo.end());
  char size[96];
  // The size is right-aligned in eight columns, so the spacing has to match the tool's listing
  // exactly.
  std::snprintf(size, sizeof(size), "size %8zu refs %zu (+36 from r2piece\\HMTTUNNELH0)",
                track->data.size(), track->refs.size());
  EXPECT_NE(out.find(size), std::string::npos) << out;
  char check[64];
  std::snprintf(check, sizeof(check), "check value 0x%08X",
                truckworld::CheckValue(truckworld::DemoWorld(nullptr)));
  EXPECT_NE(out.find(check), std::string::npos) << out;
  EXPECT_NE(out.find("hmttunnelh0: found"), std::string::npos) << out;

  struct Case
  {
    size_t at;
    uint8_t value;
    const char* message;
  };
  // Byte 19 comes just after the 19 characters quoted in the message, so the text still reads
  // whole and the file is refused all the same. Byte 20 is the low byte of the header size, so 137
  // is reported as it stands.
  const Case cases[] = {{19, 'X', ">>> Invalid R2 header signature: 'Tobiq Ferneld Rules'"},
                        {20, 137, ">>> Unsupported R2 header size: 137"}};
  for (const Case& c : cases)
  {
    // A fresh copy each round, so that the first case's damage cannot hide the second's message.
    mkgdf::Bytes bad = world->bytes;
    bad[c.at] = c.value;
    const fs::path badPath = Write("bad.r2.", bad);
    out = RunTool(std::string(DUMPR2) + " --truck " + badPath.string(), &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    fs::remove(badPath);
  }
  fs::remove(path);
}

TEST(TruckTools, MkrecordWritesTheStream)
{
  const std::string text = "BEGIN_RECORD NO_KEY\nNAME str a b\nV vec3 1 -2 0.5\n";
  const fs::path in = fs::temp_directory_path() / ("rec" + std::to_string(getpid()) + ".txt");
  std::ofstream(in) << text;
  const fs::path out = in.string() + ".bin";
  int status = 0;
  RunTool(std::string(MKRECORD) + " " + in.string() + " " + out.string(), &status);
  ASSERT_EQ(status, 0);
  std::ifstream got(out, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const mkgdf::Bytes bytes((std::istreambuf_iterator<char>(got)), std::istreambuf_iterator<char>());
  std::string error;
  // Parsing the same text in this process gives the expected bytes, so the comparison covers the
  // tool's reading and writing of files.
  const mkrecord::Bytes want = mkrecord::Parse(text, &error);
  EXPECT_EQ(bytes, want);
  ASSERT_GE(want.size(), 8u);
  EXPECT_EQ(want[4], 3) << "three items";
  RunTool(std::string(MKRECORD) + " " + in.string() + ".none " + out.string(), &status);
  // Reopening truncates the earlier text; vec3 now has two of its three values.
  std::ofstream(in) << "NAME vec3 1 2\n";
  RunTool(std::string(MKRECORD) + " " + in.string() + " " + out.string(), &status);
  EXPECT_EQ(status, 1) << "a value missing";
  fs::remove(in);
  fs::remove(out);
}
} // namespace

namespace
{
TEST(TruckTools, MktrucktrackWritesTheLoopAndItsTopView)
{
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string track = (dir / ("loop" + std::to_string(getpid()) + ".bin")).string();
  const std::string svg = (dir / ("loop" + std::to_string(getpid()) + ".svg")).string();
  int status = -1;
  const std::string out =
      RunTool(std::string(MKTRUCKTRACK) + " " + track + " --svg " + svg, &status);
  ASSERT_EQ(status, 0) << out;
  std::ifstream in(track, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // The tool built its track in another process, so equality also shows that nothing in the bytes
  // varies from run to run.
  EXPECT_EQ(bytes, mktrucktrack::Build(mktrucktrack::LoopFixture())) << "deterministic";
  std::ifstream top(svg);
  const std::string text((std::istreambuf_iterator<char>(top)), {});
  size_t polygons = 0;
  // Stepping one past each match keeps the search from finding the same polygon again.
  for (size_t at = text.find("<polygon"); at != std::string::npos;
       at = text.find("<polygon", at + 1))
    ++polygons;
  EXPECT_EQ(polygons, 24u);
  EXPECT_NE(text.find("stroke=\"grey\""), std::string::npos) << "the crossing without tripwires";
  // With no arguments the output must start with the usage text, hence position 0, and the exit
  // code is 2.
  EXPECT_EQ(RunTool(MKTRUCKTRACK, &status).find("usage"), 0u);
  EXPECT_EQ(status, 2);
  std::filesystem::remove(track);
  std::filesystem::remove(svg);
}
} // namespace
