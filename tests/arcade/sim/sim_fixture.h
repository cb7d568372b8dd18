// sim_fixture.h -- the simulation suites' road files: held 4-byte aligned as the game holds
// them, prepared, and the generated tracks read from the build's content.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cabinet/sim/road.h"

struct LoadedRoad
{
  std::vector<uint32_t> words;
  sim::Road road{};
  bool ok = false;
  const char* why = "";

  explicit LoadedRoad(const std::vector<uint8_t>& bytes) : words((bytes.size() + 3) / 4 + 1)
  {
    std::memcpy(words.data(), bytes.data(), bytes.size());
    ok = sim::road_prepare(road, words.data(), bytes.size(), &why);
  }
};

// Header count i: nodes, polygons, vertices, sections, list entries.
inline int32_t Count(const std::vector<uint8_t>& bytes, int i)
{
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + 4 + 4 * i, 4);
  return v;
}

inline std::vector<uint8_t> ReadContent(const std::string& name)
{
  std::ifstream in(std::string(CONTENT) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
