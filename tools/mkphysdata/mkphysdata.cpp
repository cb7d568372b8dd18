// mkphysdata.cpp -- writes a world file of physics data objects from a text file of SELECT_BOAT
// sections, or prints a built-in record:
//   mkphysdata [--format N] [--extra-count N] [--truncate N] TEXT OUT.r2
//   mkphysdata --dump CRAFT
// The switches write malformed objects for tests: another format code, an entry count larger
// than the entries, the last N bytes cut off.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/mkphysdata/physdata_builder.h"

namespace
{
int Usage()
{
  std::fprintf(stderr, "usage: mkphysdata [--format N] [--extra-count N] [--truncate N] TEXT "
                       "OUT.r2\n       mkphysdata --dump CRAFT\n");
  return 2;
}
} // namespace

int main(int argc, char** argv)
{
  physbuild::Damage damage;
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2)
  {
    const std::string option = argv[i];
    const long value = std::strtol(argv[i + 1], nullptr, 0);
    if (option == "--dump")
    {
      const std::string text = physbuild::DumpRecord(argv[i + 1]);
      if (text.empty())
      {
        std::fprintf(stderr, "mkphysdata: no built-in record named '%s'\n", argv[i + 1]);
        return 1;
      }
      std::fputs(text.c_str(), stdout);
      return 0;
    }
    if (option == "--format")
      damage.format = static_cast<int32_t>(value);
    else if (option == "--extra-count")
      damage.extraCount = static_cast<uint32_t>(value);
    else if (option == "--truncate")
      damage.truncate = static_cast<uint32_t>(value);
    else
      return Usage();
  }
  if (argc - i != 2)
    return Usage();
  std::ifstream in(argv[i]);
  if (!in)
  {
    std::fprintf(stderr, "mkphysdata: cannot read %s\n", argv[i]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<physbuild::File> files;
  std::string error;
  if (!physbuild::ParseText(text.str(), &files, &error))
  {
    std::fprintf(stderr, "mkphysdata: %s: %s\n", argv[i], error.c_str());
    return 1;
  }
  if (!r2build::Write(argv[i + 1], physbuild::Entries(files, damage), {}, &error))
  {
    std::fprintf(stderr, "mkphysdata: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
