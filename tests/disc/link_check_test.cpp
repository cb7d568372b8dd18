// link_check_test.cpp -- every program the demo disc carries links only finished modules: no
// weak definition of one of our functions or variables (a stand-in that a real module would
// have to outvote), and nothing defined in tests/support. Read with nm and the debug lines. No
// product library leans on a weak reference to one of our functions either (a hook a program
// may leave out): each entry it calls is one it links.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Probe programs that still link stand-ins until their game replaces them.
const std::set<std::string> kProbes = {"KLVRN_VX.ELF"};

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

// nm's output; a failure to run it is noted among the faults.
std::string RunNm(const std::string& arguments, std::vector<std::string>* faults)
{
  const std::string command = "nm " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
  {
    faults->push_back("nm could not run");
    return {};
  }
  std::string text;
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    text.append(buffer, got);
  if (pclose(pipe) != 0)
    faults->push_back("nm failed: " + arguments);
  return text;
}

// Unresolved weak references ("w NAME" lines of nm -C) to C++ functions: ours, as the runtime's
// own weak hooks are C names without a parameter list.
void WeakReferences(const std::string& file, std::vector<std::string>* faults)
{
  std::istringstream lines(RunNm("-C --undefined-only '" + file + "'", faults));
  std::string line, member;
  while (std::getline(lines, line))
  {
    if (!line.empty() && line.back() == ':')
    {
      member = " in " + line.substr(0, line.size() - 1);
      continue;
    }
    const size_t w = line.find(" w ");
    if (w == std::string::npos || line.find_first_not_of(' ') != w + 1)
      continue;
    const std::string name = line.substr(w + 3);
    if (name.find('(') != std::string::npos && name.rfind("std::", 0) != 0)
      faults->push_back("weak reference: " + name + member);
  }
}

// "ADDRESS TYPE NAME<tab>FILE:LINE" lines of nm -l -C.
Report Check(const std::string& file)
{
  Report report;
  const std::string text = RunNm("-l -C --defined-only '" + file + "'", &report.faults);
  WeakReferences(file, &report.faults);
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
  bool weak = false, support = false, hook = false;
  for (const std::string& f : r.faults)
  {
    weak |= f.find("weak definition: race_LocalPlace()") != std::string::npos;
    support |= f.find("defined in tests/support: ") != std::string::npos;
    hook |= f.find("weak reference: hovercraft_Init()") != std::string::npos;
  }
  EXPECT_TRUE(weak) << "the weak race_LocalPlace was not reported";
  EXPECT_TRUE(support) << "the tests/support definitions were not reported";
  EXPECT_TRUE(hook) << "the weak reference to hovercraft_Init was not reported";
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

// The product's libraries under the build tree (the tools, tests, benchmarks and probes, which
// may lean on stand-ins, left out).
TEST(LinkCheck, ProductLibrariesTakeNoWeakReferences)
{
  namespace fs = std::filesystem;
  const char* kProduct[] = {"board",     "boat", "cabinet",  "car",  "console", "engine",
                            "framework", "iop",  "launcher", "port", "truck",   "voruzid"};
  std::vector<fs::path> libraries;
  for (const char* top : kProduct)
  {
    const fs::path root = fs::path(LINK_CHECK_BUILD) / top;
    if (!fs::is_directory(root))
      continue;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
      if (e.path().extension() == ".a" && e.path().string().find("/probe/") == std::string::npos)
        libraries.push_back(e.path());
  }
  std::vector<std::future<std::vector<std::string>>> reports;
  for (const fs::path& p : libraries)
    reports.push_back(std::async(std::launch::async,
                                 [p]
                                 {
                                   std::vector<std::string> faults;
                                   WeakReferences(p.string(), &faults);
                                   return faults;
                                 }));
  for (size_t i = 0; i < libraries.size(); ++i)
    for (const std::string& f : reports[i].get())
      ADD_FAILURE() << fs::relative(libraries[i], LINK_CHECK_BUILD).string() << ": " << f;
  if (libraries.empty())
    GTEST_SKIP() << "no product library built under " << LINK_CHECK_BUILD;
}
} // namespace
