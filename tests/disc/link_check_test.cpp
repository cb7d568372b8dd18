// link_check_test.cpp -- every program the demo disc carries links only finished modules: no
// weak definition of one of our functions or variables (a stand-in that a real module would
// have to outvote), and nothing defined in tests/support. Read with nm and the debug lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Probe programs that still link stand-ins until their game replaces them.
const std::set<std::string> kProbes = {};

struct Program
{
  std::string discPath, file;
};

std::vector<Program> DemoPrograms()
{
  std::vector<Program> out;
  std::ifstream in(std::string(LINK_CHECK_DISCS) + "/demo.manifest");
  std::string line;
  while (std::getline(in, line))
  {
    const size_t space = line.find(' ');
    if (space == std::string::npos || line[0] == '#')
      continue;
    const std::string path = line.substr(0, space);
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".ELF") == 0)
      out.push_back({path, line.substr(space + 1)});
  }
  return out;
}

struct Report
{
  bool lineInfo = false; // some symbol carried a source line: the check can tell
  std::vector<std::string> faults;
};

bool EndsWith(const std::string& s, const char* tail)
{
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// "ADDRESS TYPE NAME<tab>FILE:LINE" lines of nm -l -C.
Report Check(const std::string& file)
{
  Report report;
  const std::string command = "nm -l -C --defined-only '" + file + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
  {
    report.faults.push_back("nm could not run");
    return report;
  }
  std::string text;
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    text.append(buffer, got);
  if (pclose(pipe) != 0)
    report.faults.push_back("nm failed on " + file);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
  {
    const size_t tab = line.rfind('\t');
    if (tab == std::string::npos || line.size() < 20)
      continue;
    std::string where = line.substr(tab + 1);
    where = where.substr(0, where.rfind(':'));
    report.lineInfo = true;
    const size_t first = line.find(' ');
    const char type = line[first + 1];
    const std::string name = line.substr(first + 3, tab - first - 3);
    if (where.rfind("/usr/", 0) == 0)
      continue;
    if (where.find("/tests/support/") != std::string::npos)
    {
      report.faults.push_back("defined in tests/support: " + name + " (" + where + ")");
      continue;
    }
    // Weak by nature: inline and template code (members, headers) and the type records.
    if ((type != 'W' && type != 'V') || name.find("::") != std::string::npos ||
        name.rfind("typeinfo", 0) == 0 || name.rfind("vtable", 0) == 0 ||
        name.rfind("guard variable", 0) == 0 || EndsWith(where, ".h") || EndsWith(where, ".hpp"))
      continue;
    report.faults.push_back("weak definition: " + name + " (" + where + ")");
  }
  return report;
}

// A program built with one weak stand-in and one tests/support definition put back.
TEST(LinkCheck, FindsAStandInPutBack)
{
  const Report r = Check(LINK_CHECK_FIXTURE);
  if (!r.lineInfo)
    GTEST_SKIP() << "the build carries no debug lines: nothing to tell weak stand-ins by";
  bool weak = false, support = false;
  for (const std::string& f : r.faults)
  {
    weak |= f.find("weak definition: race_LocalPlace()") != std::string::npos;
    support |= f.find("defined in tests/support: ") != std::string::npos;
  }
  EXPECT_TRUE(weak) << "the weak race_LocalPlace was not reported";
  EXPECT_TRUE(support) << "the tests/support definitions were not reported";
}

TEST(LinkCheck, DemoDiscProgramsLinkNoStandIns)
{
  const std::vector<Program> programs = DemoPrograms();
  ASSERT_FALSE(programs.empty()) << "no programs in " << LINK_CHECK_DISCS << "/demo.manifest";
  std::vector<std::future<Report>> reports;
  for (const Program& p : programs)
    reports.push_back(std::async(std::launch::async, Check, p.file));
  bool anyLines = false;
  for (size_t i = 0; i < programs.size(); ++i)
  {
    const Report r = reports[i].get();
    anyLines |= r.lineInfo;
    if (kProbes.count(programs[i].discPath))
      continue;
    for (const std::string& f : r.faults)
      ADD_FAILURE() << programs[i].discPath << ": " << f;
  }
  if (!anyLines)
    GTEST_SKIP() << "the build carries no debug lines: nothing to tell weak stand-ins by";
}
} // namespace
