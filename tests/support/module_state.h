// module_state.h -- a copy of the static data of named object files (their .data and .bss, as
// the program's link map places them) and of memory blocks, put back on demand. Fuzz targets
// that load a course once take it after the load and put it back before every input, in place
// of loading again: the modules' own state, anonymous namespaces included, without a hook in
// the code under test. The target links with a map beside it (console_link_map, which names it
// to the program as MODULE_STATE_MAP).
#pragma once

#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace module_state
{
namespace detail
{
// A sanitizer-blind copy: the ranges hold the address sanitizer's red zones between globals,
// which memcpy (intercepted) would report.
[[gnu::no_sanitize_address]] inline void Copy(void* to, const void* from, size_t n)
{
#if defined(__x86_64__)
  asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(n) : : "memory");
#else
  auto* d = static_cast<volatile uint8_t*>(to);
  const auto* s = static_cast<const volatile uint8_t*>(from);
  for (size_t i = 0; i < n; ++i)
    d[i] = s[i];
#endif
}

[[gnu::no_sanitize_address]] inline bool Differ(const uint8_t* a, const uint8_t* b, size_t n)
{
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i])
      return true;
  return false;
}

inline int MainBias(dl_phdr_info* info, size_t, void* out)
{
  *static_cast<uintptr_t*>(out) = info->dlpi_addr;
  return 1; // the program itself comes first
}

inline bool EndsWith(const std::string& s, const std::string& tail)
{
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace detail

struct StaticData
{
  std::string object; // as the map names it: "path/lib.a(name.cpp.o)" or "path/name.cpp.o"
  uint8_t* at;
  size_t size;
};

// The writable static data (.data and .bss) of every object file of the program in `map` (its
// link map), the toolchain's own libraries left out.
inline std::vector<StaticData> ReadMap(const char* map)
{
  uintptr_t bias = 0;
  dl_iterate_phdr(detail::MainBias, &bias);
  std::ifstream in(map);
  if (!in)
  {
    std::fprintf(stderr, "module_state: no link map %s\n", map);
    std::abort();
  }
  std::vector<StaticData> out;
  std::string line, pending;
  // The sections the link dropped come first, at address 0.
  while (std::getline(in, line) && line.rfind("Linker script and memory map", 0) != 0)
  {
  }
  while (std::getline(in, line))
  {
    // ld writes a long section name on a line of its own, its address on the next.
    if (!pending.empty())
    {
      line = pending + line;
      pending.clear();
    }
    if (line.size() < 2 || line[0] != ' ' || line[1] != '.')
      continue;
    std::istringstream words(line);
    std::string section, at, size, object;
    words >> section >> at >> size >> object;
    if (at.empty())
    {
      pending = line;
      continue;
    }
    const bool data = section == ".data" || section.rfind(".data.", 0) == 0;
    const bool bss = section == ".bss" || section.rfind(".bss.", 0) == 0;
    if ((!data && !bss) || section.rfind(".data.rel.ro", 0) == 0 || at.rfind("0x", 0) != 0 ||
        object.empty() || object[0] == '/')
      continue;
    const size_t n = std::strtoull(size.c_str(), nullptr, 16);
    if (n)
      out.push_back(
          {object, reinterpret_cast<uint8_t*>(std::strtoull(at.c_str(), nullptr, 16) + bias), n});
  }
  return out;
}

// Whether the map's object name is the object file `name` ("obsys.cpp.o").
inline bool IsObject(const std::string& object, const std::string& name)
{
  return detail::EndsWith(object, "(" + name + ")") || detail::EndsWith(object, "/" + name);
}

// Every library module's static data as it is now; Changed lists the modules whose data differs
// later (the ones a step wrote).
class Watch
{
public:
  explicit Watch(const char* map) : m_data(ReadMap(map))
  {
    for (const StaticData& d : m_data)
    {
      m_copies.emplace_back(d.size);
      detail::Copy(m_copies.back().data(), d.at, d.size);
    }
  }

  std::vector<std::string> Changed() const
  {
    std::vector<std::string> out;
    for (size_t i = 0; i < m_data.size(); ++i)
    {
      const StaticData& d = m_data[i];
      // Library modules only: the program's own objects are the harness.
      const bool library = d.object.find('(') != std::string::npos;
      if (library && detail::Differ(d.at, m_copies[i].data(), d.size) &&
          (out.empty() || out.back() != d.object))
        out.push_back(d.object);
    }
    return out;
  }

private:
  std::vector<StaticData> m_data;
  std::vector<std::vector<uint8_t>> m_copies;
};

class Snapshot
{
public:
  // The writable static data of every object file named (as "obsys.cpp.o"; a name that is
  // missing from the map stops the program: the snapshot would silently leave it out).
  void AddObjects(const char* map, const std::vector<std::string>& objects)
  {
    std::vector<bool> found(objects.size());
    for (const StaticData& d : ReadMap(map))
      for (size_t i = 0; i < objects.size(); ++i)
        if (IsObject(d.object, objects[i]))
        {
          AddMemory(d.at, d.size);
          found[i] = true;
        }
    for (size_t i = 0; i < objects.size(); ++i)
      if (!found[i])
        Fail("no static data in the link map for", objects[i].c_str());
  }

  // A block of memory as it is now.
  void AddMemory(void* at, size_t size)
  {
    Range r{static_cast<uint8_t*>(at), std::vector<uint8_t>(size)};
    detail::Copy(r.copy.data(), r.at, size);
    m_ranges.push_back(std::move(r));
  }

  // Every range back to what it held when added.
  void Restore() const
  {
    for (const Range& r : m_ranges)
      detail::Copy(r.at, r.copy.data(), r.copy.size());
  }

  size_t Bytes() const
  {
    size_t n = 0;
    for (const Range& r : m_ranges)
      n += r.copy.size();
    return n;
  }

private:
  struct Range
  {
    uint8_t* at;
    std::vector<uint8_t> copy;
  };

  [[noreturn]] static void Fail(const char* what, const char* name)
  {
    std::fprintf(stderr, "module_state: %s %s\n", what, name);
    std::abort();
  }

  std::vector<Range> m_ranges;
};
} // namespace module_state
