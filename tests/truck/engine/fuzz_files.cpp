// fuzz_files.cpp -- two file slots over files in memory, with the truck build's queries.
#include "tests/truck/engine/fuzz_files.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <strings.h>

#include "port/ps2File.h"

namespace
{
// A null `bytes` marks a free slot. The pointer refers to a vector in s_files and does not own it.
struct Open
{
  const std::vector<uint8_t>* bytes = nullptr;
  size_t at = 0;
};
std::map<std::string, std::vector<uint8_t>> s_files;
Open s_open[PS2_FILE_SLOTS];

// Names match regardless of ASCII case: 'A' (65) + 32 is 'a' (97).
std::string Key(const std::string& name)
{
  std::string k = name;
  for (char& c : k)
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return k;
}

// Null for an index out of range as well as for a closed slot, so callers need one check only.
Open* Slot(int slot)
{
  return slot >= 0 && slot < PS2_FILE_SLOTS && s_open[slot].bytes ? &s_open[slot] : nullptr;
}
} // namespace

namespace fuzz_files
{
void Clear()
{
  // The slots must be reset along with the map, since they point into it.
  s_files.clear();
  for (Open& o : s_open)
    o = Open{};
}

void Put(const std::string& name, std::vector<uint8_t> bytes)
{
  s_files[Key(name)] = std::move(bytes);
}
} // namespace fuzz_files

void ps2FileInit()
{
  for (Open& o : s_open)
    o = Open{};
}

// -1 means either an unknown name or no free slot. A file opened twice has a separate position in
// each slot.
int ps2FileOpen(const char* name, int)
{
  const auto f = s_files.find(Key(name));
  if (f == s_files.end())
    return -1;
  for (int i = 0; i < PS2_FILE_SLOTS; ++i)
    if (!s_open[i].bytes)
    {
      s_open[i] = Open{&f->second, 0};
      return i;
    }
  return -1;
}

int32_t ps2FileRead(int slot, void* buffer, int32_t count)
{
  Open* o = Slot(slot);
  if (!o || count <= 0)
    return 0;
  // Reads stop at the end: at 8 of 10 bytes, asking for 4 gives 2, and the next read gives 0.
  const size_t n = std::min(static_cast<size_t>(count), o->bytes->size() - o->at);
  std::memcpy(buffer, o->bytes->data() + o->at, n);
  o->at += n;
  return static_cast<int32_t>(n);
}

void ps2FileClose(int slot)
{
  if (Open* o = Slot(slot))
    *o = Open{};
}

bool sysfile_ShortCut()
{
  return false;
}

bool sysfile_Recording()
{
  return false;
}

int32_t sysfile_Seek(int slot, int32_t offset, int32_t whence)
{
  Open* o = Slot(slot);
  if (!o)
    return -1;
  // Any whence other than 0 or 1 counts from the end. The sum is 64-bit so it cannot overflow, and
  // a refused seek leaves the position alone.
  const int64_t base = whence == 0 ? 0 : whence == 1 ? int64_t(o->at) : int64_t(o->bytes->size());
  const int64_t to = base + offset;
  if (to < 0 || to > int64_t(o->bytes->size()))
    return -1;
  o->at = static_cast<size_t>(to);
  return static_cast<int32_t>(to);
}

int32_t sysfile_Tell(int slot)
{
  Open* o = Slot(slot);
  return o ? static_cast<int32_t>(o->at) : -1;
}

int32_t sysfile_GetSize(int slot)
{
  Open* o = Slot(slot);
  return o ? static_cast<int32_t>(o->bytes->size()) : -1;
}

int32_t ps2FileGetSize(int slot)
{
  return sysfile_GetSize(slot);
}

// The texture manager's pictures come through ps2FileOpen; the 2D layer's files are none.
void* d2dLoadFile(const char*, void*)
{
  return nullptr;
}
