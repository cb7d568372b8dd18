// track_standin.cpp -- the track loader's part until the game flow lands.
#include <cstring>

#include "tests/support/truck/truck_track.h"
#include "truck/engine/level.h"
#include "truck/engine/sector.h"

namespace truck_support
{
namespace
{
std::vector<std::string> s_fired;
}

void* LoadTrack(const std::vector<uint8_t>& bytes)
{
  void* mark = level_GetMark();
  void* object = level_Alloc(static_cast<uint32_t>(bytes.size()));
  if (object == nullptr)
    return nullptr;
  if (!bytes.empty())
    std::memcpy(object, bytes.data(), bytes.size());
  if (!sector_LoadCache(object, static_cast<uint32_t>(bytes.size())))
  {
    level_Release(mark);
    return nullptr;
  }
  return object;
}

void tripwire_Dispatch(SectorConnection* connection, int forward)
{
  const TripwireData* data = connection->tripwires.get();
  const uint8_t* entries = reinterpret_cast<const uint8_t*>(data) + 4;
  for (uint32_t i = 0; i < data->count; ++i)
  {
    uint32_t id;
    std::memcpy(&id, entries + 16 * i, 4);
    s_fired.push_back("tripwire " + std::to_string(id) + " " + std::to_string(forward));
  }
}

std::vector<std::string> TakeTripwires()
{
  std::vector<std::string> out;
  out.swap(s_fired);
  return out;
}
} // namespace truck_support
