// mktruckphys -- writes the trucks' physics data objects from a text table (truck_phys.h), each
// as OUTDIR/NAME, the object's data:
//   mktruckphys TABLE OUTDIR
//   mktruckphys --table          prints the built-in table
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/mkrecord/record_text.h"
#include "tools/mktruckphys/truck_phys.h"

int main(int argc, char** argv)
{
  if (argc == 2 && std::strcmp(argv[1], "--table") == 0)
  {
    std::fputs(truckphys::Table().c_str(), stdout);
    return 0;
  }
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: mktruckphys TABLE OUTDIR\n       mktruckphys --table\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream table;
  table << in.rdbuf();
  std::string error;
  const auto texts = truckphys::PhysicsTexts(table.str(), &error);
  if (texts.empty())
  {
    std::fprintf(stderr, "mktruckphys: %s: %s\n", argv[1],
                 error.empty() ? "no trucks" : error.c_str());
    return 1;
  }
  for (const auto& [name, text] : texts)
  {
    const mkrecord::Bytes data = mkrecord::Parse(text, &error);
    std::ofstream out(std::string(argv[2]) + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    if (data.empty() || !out)
    {
      std::fprintf(stderr, "mktruckphys: %s: %s\n", name.c_str(), error.c_str());
      return 1;
    }
  }
  return 0;
}
