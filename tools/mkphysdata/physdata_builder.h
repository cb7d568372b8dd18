// physdata_builder.h -- builds the physics data objects of a world file from text: sections
// opened by SELECT_BOAT "craft" under a DIFFICULTY digit, one "KEYWORD value" line each (a
// number: a float entry; "text": a string entry). Each object is named by the craft's data-file
// name with the difficulty digit last; sections of the same object follow each other in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkr2/r2_builder.h"

namespace physbuild
{
struct Item
{
  std::string keyword;
  int type = 1;     // 0 string, 1 float, anything else written as given
  std::string text; // type 0
  float number = 0; // type 1
};

struct File
{
  std::string objectName; // 11 characters
  std::vector<Item> items;
};

// Malformed output for tests: another format code, a count past the entries, bytes cut off
// (before the padding).
struct Damage
{
  int32_t format = 1;
  uint32_t extraCount = 0;
  uint32_t truncate = 0;
};

// The objects of a text; false with a message naming the line on an error.
bool ParseText(const std::string& text, std::vector<File>* out, std::string* error);
// The object's bytes: format code, entry count, entries, zeros to a whole word.
r2build::Bytes Encode(const File& file, const Damage& damage = {});
std::vector<r2build::Entry> Entries(const std::vector<File>& files, const Damage& damage = {});
// A built-in record in the text form (every keyword with its default); empty when unknown.
std::string DumpRecord(const std::string& craft);
} // namespace physbuild
