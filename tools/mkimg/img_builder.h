// img_builder.h -- builds disk images (".IMG") from a list of files: the section table, the
// directory entries, the names, the hash table and the file data, packed or not.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace mkimg
{
// One file or folder of the image.
struct Input
{
  std::string path;      // image path, '/' or '\\' between folders; upper-cased in the image
  bool folder = false;   // an (empty) folder; folders on the way to a file are implied
  std::string host_path; // where the bytes are read from; empty: bytes below
  std::vector<uint8_t> bytes;
};

struct Options
{
  bool pack = false;        // store every non-empty file as packed blocks
  bool flat = false;        // files are looked up by their file name alone
  bool ext_folders = false; // with flat: a file lies in a folder named after its extension
};

// Writes the image to out (seekable). Entries follow the root depth first, in name order;
// each file starts on a 2,048-byte boundary. False with *error on a bad or duplicate name (as
// the image would spell it), a name of 80 or more characters, an unreadable file, or an image
// of 4 GiB or more.
bool BuildImage(const std::vector<Input>& inputs, const Options& options, std::ostream& out,
                std::string* error);

// The files and folders under root as inputs (paths relative to root), in name order.
std::vector<Input> ScanFolder(const std::filesystem::path& root, std::string* error);

// Packs bytes into blocks {stored length, unpacked length, data padded to 4}: raw DEFLATE where
// that is shorter, the bytes as they are otherwise.
std::vector<uint8_t> PackBytes(const std::vector<uint8_t>& bytes);
} // namespace mkimg
