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

class Snapshot
{
public:
  // The writable static data of every object file named (as "obsys.cpp.o"; a name that is
  // missing from the map stops the program: the snapshot would silently leave it out).
  void AddObjects(const char* map, const std::vector<std::string>& objects)
  {
    uintptr_t bias = 0;
    dl_iterate_phdr(detail::MainBias, &bias);
    std::ifstream in(map);
    if (!in)
      Fail("no link map", map);
    std::vector<bool> found(objects.size());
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
      if ((!data && !bss) || section.rfind(".data.rel.ro", 0) == 0 || at.rfind("0x", 0) != 0)
        continue;
      for (size_t i = 0; i < objects.size(); ++i)
        if (detail::EndsWith(object, "(" + objects[i] + ")") || detail::EndsWith(object, "/" + objects[i]))
        {
          const size_t n = std::strtoull(size.c_str(), nullptr, 16);
          if (n)
            AddMemory(reinterpret_cast<void*>(std::strtoull(at.c_str(), nullptr, 16) + bias), n);
          found[i] = true;
        }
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
