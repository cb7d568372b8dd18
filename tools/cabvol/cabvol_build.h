// cabvol_build.h -- lays out an arcade disk volume from a manifest (tools/mkcabvol): three
// copies of every header and file, the index, the free map, the directories and the
// checksum list, with the error log's sectors left free.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cabvol
{
// One manifest line.
struct ManifestEntry
{
  enum Kind
  {
    Bytes,  // a host file, "@text:" or "@empty"
    Alloc,  // "@alloc:SIZE": SIZE bytes the image writes, laid out and left zero
    Unused, // "@unused": a file number left free, as a deleted file leaves it
  } kind = Bytes;
  std::string path; // volume path without a leading '/'
  std::vector<uint8_t> bytes;
  uint64_t size = 0; // Alloc
  int line = 0;
};

// Reads MANIFEST: lines "VOLPATH SOURCE" (a host file relative to the manifest's folder, never
// leaving it; "@text:CONTENT" with \n \r \t \\ escapes; "@empty"; "@alloc:SIZE") or "@unused";
// '#' starts a comment line. False with the reason (file and line) when it cannot be used.
bool ReadManifest(const std::string& manifest, std::vector<ManifestEntry>& entries,
                  std::string& error);

// A deliberate fault written after the volume, for the reader's and the mount's tests.
struct Damage
{
  enum Kind
  {
    Home,      // home-block copy `copy`: its sum no longer 0
    Header,    // header copy `copy` of `path`: a wrong magic
    Data,      // a data sector of copy `copy` of `path`
    Index,     // the index's first word in copy `copy`
    Directory, // the first named record of folder `path`'s copy `copy` names file 0xFFFFFF
    Sum,       // the checksum list's entry for `path` is wrong (in every copy of the list)
    ListSize,  // the checksum list padded with entries for no file to `bytes` bytes
  } kind;
  int copy = 0;
  std::string path;
  uint32_t bytes = 0;
};
// "home=K", "header=PATH:C", "data=PATH:C", "index=C", "dir=PATH:C", "sum=PATH",
// "listsize=BYTES".
bool ParseDamage(const std::string& text, Damage& damage);

struct BuildOptions
{
  uint64_t sectors = 0; // 0: enough for the content, with room to spare
  std::vector<Damage> damage;
  // The checksum list's bytes as they are, in place of the sums (tests of its reader).
  std::optional<std::vector<uint8_t>> list;
};

// Writes the volume to `out` (made afresh, sparse where nothing is written). False with the
// reason when the manifest's content does not fit or a damage names nothing.
bool BuildVolume(const std::vector<ManifestEntry>& entries, const BuildOptions& options,
                 const std::string& out, std::string& error);
} // namespace cabvol
