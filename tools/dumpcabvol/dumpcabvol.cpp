// dumpcabvol.cpp -- lists an arcade disk volume as a reader of our own sees it: the home
// blocks, every file with its generation, copies and extents, the free map, and the checks
// (copies alike, the checksum list, the error log's sectors free).
//
//   dumpcabvol IMG
//
// Exit status 0 when the image's mount would take the volume (problems it would not notice
// are listed), 1 when it would refuse it, 2 on a bad command line or an unreadable file.
#include <cstdio>
#include <string>

#include "tools/cabvol/cabvol_read.h"

namespace
{
void PrintFile(const cabvol::FileInfo& f)
{
  const char* type = f.type == cabvol::TYPE_DIRECTORY ? "folder" : "file";
  std::printf("%6u  gen %3u  %-6s  %10u bytes  %6u sectors  %s\n", f.fid, f.generation, type,
              f.size, f.allocated,
              f.path.empty() ? (f.fid == cabvol::FID_INDEX      ? "(index)"
                                : f.fid == cabvol::FID_FREE_MAP ? "(free map)"
                                                                : "(no name)")
                             : f.path.c_str());
  for (int c = 0; c < cabvol::COPIES; c++)
  {
    std::printf("          copy %d: header %u%s, extents", c, f.header_lba[size_t(c)],
                f.header_good[size_t(c)] ? "" : " (bad)");
    if (f.sets[size_t(c)].empty())
      std::printf(" none");
    for (const cabvol::Extent& e : f.sets[size_t(c)])
      std::printf(" %u+%u", e.lba, e.count);
    if (f.copy_read[size_t(c)])
      std::printf(", sum 0x%08x", f.sums[size_t(c)]);
    std::printf("\n");
  }
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2 || argv[1][0] == '-')
  {
    std::fputs("usage: dumpcabvol IMG\n", stderr);
    return 2;
  }
  cabvol::FileDisk disk;
  std::string error;
  if (!disk.Open(argv[1], error))
  {
    std::fprintf(stderr, "dumpcabvol: %s\n", error.c_str());
    return 2;
  }
  const cabvol::VolumeReport r = cabvol::ReadVolume(disk);
  std::printf("volume %s: %llu sectors, the error log from %llu\n", argv[1],
              static_cast<unsigned long long>(r.sectors),
              static_cast<unsigned long long>(cabvol::ErrorLogStart(r.sectors)));
  for (int k = 0; k < cabvol::COPIES; k++)
    std::printf("home block %d at %llu: %s\n", k,
                static_cast<unsigned long long>(r.home_lba[size_t(k)]),
                r.home_good[size_t(k)] ? "sum 0" : "not valid");
  if (r.home_used >= 0)
    std::printf("the mount takes the home block at %lld: index headers %u %u %u\n",
                static_cast<long long>(r.home_used), r.index_lba[0], r.index_lba[1],
                r.index_lba[2]);
  size_t used = 0;
  for (const cabvol::FileInfo& f : r.files)
    used += f.used;
  std::printf("files: %zu numbers, %zu used, %zu unused\n", r.files.size(), used,
              r.files.size() - used);
  for (const cabvol::FileInfo& f : r.files)
    if (f.used)
      PrintFile(f);
  std::printf("free map: %zu extents, %llu sectors free\n", r.free_map.size(),
              static_cast<unsigned long long>(r.free_sectors));
  if (r.checksums_listed >= 0)
    std::printf("checksums: %d files listed, %d match in every copy\n", r.checksums_listed,
                r.checksums_matched);
  for (const std::string& p : r.problems)
    std::printf("problem: %s\n", p.c_str());
  for (const std::string& p : r.refusals)
    std::printf("the mount refuses: %s\n", p.c_str());
  std::printf("%s\n", !r.Mountable()       ? "NOT MOUNTABLE"
                      : r.problems.empty() ? "OK"
                                           : "MOUNTABLE, WITH PROBLEMS");
  return r.Mountable() ? 0 : 1;
}
