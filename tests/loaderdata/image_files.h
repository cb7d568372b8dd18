// image_files.h -- the files of a disk image as dumpimg lists them (the image loaded and every
// name searched as the port server does), with their bytes read from the image.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace loaderdata_test
{
using Bytes = std::vector<uint8_t>;

struct ImageFile
{
  uint32_t size = 0;
  bool packed = false;
  Bytes bytes; // stored bytes
};

// Full names ("\\LOADER\\DEMO.PSS") to files; *status is dumpimg's exit status.
inline std::map<std::string, ImageFile> ReadImageFiles(const std::string& image, int* status)
{
  std::map<std::string, ImageFile> files;
  std::ifstream in(image, std::ios::binary);
  const Bytes all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FILE* pipe = popen((std::string(DUMPIMG) + " " + image).c_str(), "r");
  if (!pipe)
  {
    *status = -1;
    return files;
  }
  char line[1024];
  while (std::fgets(line, sizeof line, pipe))
  {
    std::istringstream fields(line);
    std::string id, bucket, kind, packed, name;
    uint64_t size = 0, stored = 0, offset = 0;
    if (!(fields >> id >> bucket >> kind >> size >> stored >> offset >> packed >> name) ||
        kind != "file")
      continue;
    ImageFile f;
    f.size = static_cast<uint32_t>(size);
    f.packed = packed == "packed";
    if (offset + stored <= all.size())
      f.bytes.assign(all.begin() + static_cast<long>(offset),
                     all.begin() + static_cast<long>(offset + stored));
    files[name] = std::move(f);
  }
  const int raw = pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return files;
}
} // namespace loaderdata_test
