// drones_fuzz.cpp -- fuzz target over the drone list: the input's first two bytes say which
// trucks' turning tables the world holds (their data the next bytes), the next three the phase
// limit, target rating and texture budget, then up to twelve slots (a byte each: 0xff a drone
// slot, other values a human's truck, out of range among them). The roster's reset reads the
// tables' presence; the list must leave every slot a truck (or -1 with no human to fall back
// on) and a paint scheme the truck has.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/truck/sim/sim_fuzz.h"
#include "truck/sim/trucks.h"

namespace
{
std::string TableName(int truck)
{
  std::string s = trucks_Info[truck].bodyMesh;
  s.replace(0, 3, "XVD");
  for (char& c : s)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return s;
}

void WriteSeeds()
{
  // All but trucks 7 and 14; the default settings; a human on Outlaw and seven drones.
  const uint8_t all[] = {0x7f, 0xbf, 4, 128, 17, 1, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  fuzz_seeds::Write("outlaw_and_seven", all, sizeof(all));
  // Only truck 12; no texture budget; out-of-range slots.
  const uint8_t one[] = {0x00, 0x10, 1, 255, 0, 200, 0xff, 16, 0xff, 0xfe};
  fuzz_seeds::Write("one_truck_no_budget", one, sizeof(one));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 5 || size > 64)
    return 0;
  const unsigned mask = data[0] | data[1] << 8;
  std::vector<truckworld::Entry> entries;
  for (int t = 0; t < TRUCKS_COUNT; ++t)
    if (mask & (1u << t))
    {
      truckworld::Entry e;
      e.name = TableName(t);
      e.data.assign(data, data + std::min(size, static_cast<size_t>(4 + t % 4)));
      e.data.resize(16, 0);
      entries.push_back(e);
    }
  if (entries.empty())
  {
    // The world needs an entry: one no truck's table is named after.
    truckworld::Entry e;
    e.name = "XVDNOTRUCK0"; // entry names are 11 characters
    e.data.resize(16, 0);
    entries.push_back(e);
  }
  sim_fuzz::Open(entries);
  trucks_ModuleReset();
  trucks_SetPhaseLimit(data[2] % 13);
  trucks_SetTargetRating(data[3]);
  trucks_SetTextureBudget(static_cast<float>(data[4]) * 0.25f);
  std::vector<int16_t> trucks, schemes;
  bool human = false;
  for (size_t i = 5; i < size && trucks.size() < 12; ++i)
  {
    // 0xff a drone slot; 0x80-0xfe a truck number below -1; the rest 0-127 (16 and up out of
    // range).
    const int16_t v = data[i] == 0xff   ? -1
                      : data[i] >= 0x80 ? static_cast<int16_t>(-2 - (data[i] & 0x7f))
                                        : data[i];
    human = human || (v >= 0);
    trucks.push_back(v);
  }
  if (trucks.empty())
    return 0;
  schemes.resize(trucks.size(), 0);
  trucks_GenerateDroneList(trucks.data(), schemes.data(), static_cast<int>(trucks.size()));
  for (size_t i = 0; i < trucks.size(); ++i)
  {
    const int t = trucks[i];
    if (t == -1 && !human)
      continue;
    if (t < 0 || t >= TRUCKS_COUNT)
      std::abort();
    const int count = trucks_Info[t].paintSchemes;
    if (schemes[i] < 0 || (count > 0 && schemes[i] >= count))
      std::abort();
  }
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
  return 0;
}
