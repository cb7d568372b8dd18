// Which folders a product file may include from: never tests/ (a program built from a test's
// support would ship stand-ins), and a board's folder only from inside that board. What boards
// share lives in voruzid/common, voruzid/ClassicBoard (the graphics processor and 3D pipeline of
// the polygon driving board and the tube racer's) and the processors' own folders.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
namespace fs = std::filesystem;

// Folders that hold no product code.
const std::set<std::string> NOT_PRODUCT = {"tests", "bench", "scripts", "docs"};

// The boards: each a folder whose files only it includes.
const std::vector<std::string> BOARDS = {"voruzid/Kelvrin_Unit/", "voruzid/Plovzek_Unit/",
                                         "voruzid/Scorvale_Unit/", "voruzid/Tarnvelo_Unit/",
                                         "board/"};

// Includes still to be moved off, each {including folder, included folder}: the turning
// tables' recorder loads its pad through the tests' track loader until the game's own loader
// lands.
const std::vector<std::pair<std::string, std::string>> PENDING = {
    {"tools/mkturntables/", "tests/"}};

// Includes of a guarded folder that are the design, each {including folder, included path}:
// the arcade image calls its board through cab_io.h alone, and the tool that writes battery
// RAM files runs the image's records on a board of its own.
const std::vector<std::pair<std::string, std::string>> SEAMS = {
    {"cabinet/", "board/bus/cab_io.h"},
    {"cabinet/", "board/glide/"}, // the graphics library the image links, built for both
    {"tools/mkcabbram/", "board/"},
};

bool StartsWith(const std::string& s, const std::string& prefix)
{
  return s.rfind(prefix, 0) == 0;
}

struct Include
{
  std::string file; // relative to the root
  int line;
  std::string target;
};

// The path an #include line names, or "" for any other line.
std::string IncludedPath(const std::string& line)
{
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#')
    return "";
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0)
    return "";
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || (line[i] != '"' && line[i] != '<'))
    return "";
  const size_t end = line.find(line[i] == '"' ? '"' : '>', i + 1);
  return end == std::string::npos ? "" : line.substr(i + 1, end - i - 1);
}

std::vector<Include> ProductIncludes(const fs::path& root)
{
  static const std::set<std::string> sources = {".h", ".hpp", ".c", ".cc", ".cpp", ".inc"};
  std::vector<Include> found;
  for (const fs::directory_entry& top : fs::directory_iterator(root))
  {
    const std::string name = top.path().filename().string();
    if (!top.is_directory() || name[0] == '.' || NOT_PRODUCT.count(name) ||
        StartsWith(name, "build"))
      continue;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(top.path()))
    {
      if (!e.is_regular_file() || !sources.count(e.path().extension().string()))
        continue;
      std::ifstream in(e.path());
      std::string text;
      for (int line = 1; std::getline(in, text); ++line)
        if (const std::string target = IncludedPath(text); !target.empty())
          found.push_back({e.path().lexically_relative(root).generic_string(), line, target});
    }
  }
  return found;
}

// The folder of a path that the rules guard ("tests/" or a board's), or "".
std::string GuardedFolder(const std::string& path)
{
  if (StartsWith(path, "tests/"))
    return "tests/";
  for (const std::string& b : BOARDS)
    if (StartsWith(path, b))
      return b;
  return "";
}

bool Pending(const Include& inc, const std::string& folder)
{
  for (const auto& [from, to] : PENDING)
    if (StartsWith(inc.file, from) && folder == to)
      return true;
  for (const auto& [from, to] : SEAMS)
    if (StartsWith(inc.file, from) && StartsWith(inc.target, to))
      return true;
  return false;
}

// Every include of a guarded folder from outside it, as "file:line includes target".
std::vector<std::string> Violations(const std::vector<Include>& includes)
{
  std::vector<std::string> bad;
  for (const Include& inc : includes)
  {
    const std::string folder = GuardedFolder(inc.target);
    if (!folder.empty() && !StartsWith(inc.file, folder) && !Pending(inc, folder))
      bad.push_back(inc.file + ":" + std::to_string(inc.line) + " includes " + inc.target);
  }
  return bad;
}

TEST(TreeIncludes, ProductFilesKeepToTheirFolders)
{
  ASSERT_TRUE(fs::exists("CMakeLists.txt") && fs::exists("tests")) << "run from the project root";
  const std::vector<Include> includes = ProductIncludes(".");
  ASSERT_FALSE(includes.empty());
  for (const std::string& v : Violations(includes))
    ADD_FAILURE() << v;
}

// A pending entry that no include needs any more is taken out, so the list only shrinks.
TEST(TreeIncludes, PendingEntriesAreStillNeeded)
{
  const std::vector<Include> includes = ProductIncludes(".");
  for (const auto& [from, to] : PENDING)
  {
    bool used = false;
    for (const Include& inc : includes)
      used |= StartsWith(inc.file, from) && StartsWith(inc.target, to);
    EXPECT_TRUE(used) << "nothing in " << from << " includes " << to << " now: drop the entry";
  }
}

// The check itself over a small tree: a framework file reaching into a board and into tests/,
// a board reaching into another, the arcade image past its board's calls, beside includes
// that are allowed.
TEST(TreeIncludes, FindsIncludesOutOfBounds)
{
  const fs::path root = fs::path(testing::TempDir()) / "tree_include_test";
  fs::remove_all(root);
  const auto write = [&](const std::string& file, const std::string& text)
  {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
  };
  write("framework/source/fw.cpp", "#include \"voruzid/common/MachineAssert.h\"\n"
                                   "#include \"voruzid/Scorvale_Unit/include/Scorvale_Unit.h\"\n"
                                   "  # include <tests/support/fuzz_seeds.h>\n");
  write("voruzid/Kelvrin_Unit/source/k.cpp", "#include \"voruzid/Kelvrin_Unit/include/k.h\"\n"
                                             "#include \"voruzid/Z80/include/Z80Processor.h\"\n"
                                             "#include \"board/glide.h\"\n");
  write("cabinet/kernel/w.h", "#include \"board/bus/cab_io.h\"\n"
                              "#include \"board/bus/board.h\"\n");
  write("tests/kelvrin/t.cpp", "#include \"voruzid/Kelvrin_Unit/include/k.h\"\n"
                               "#include \"tests/support/fuzz_seeds.h\"\n");
  write("build/x.cpp", "#include \"tests/support/fuzz_seeds.h\"\n");
  std::vector<std::string> bad = Violations(ProductIncludes(root));
  std::sort(bad.begin(), bad.end());
  EXPECT_EQ(bad,
            (std::vector<std::string>{
                "cabinet/kernel/w.h:2 includes board/bus/board.h",
                "framework/source/fw.cpp:2 includes voruzid/Scorvale_Unit/include/Scorvale_Unit.h",
                "framework/source/fw.cpp:3 includes tests/support/fuzz_seeds.h",
                "voruzid/Kelvrin_Unit/source/k.cpp:3 includes board/glide.h"}));
  fs::remove_all(root);
}
} // namespace
