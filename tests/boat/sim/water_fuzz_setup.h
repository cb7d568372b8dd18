// water_fuzz_setup.h -- what the water, water-drawing and spray fuzz targets share: the input
// reader, and a track of sectors in a row whose edges, visible lists, links and raw water words
// come from the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "boat/engine/sector.h"
#include "tests/support/fuzz_bytes.h"
#include "tools/mkr2/r2_track.h"

namespace waterfuzz
{
// The input reader, with the water targets' own values.
struct Reader : fuzz_bytes::Reader
{
  Reader(const uint8_t* bytes, size_t count) : fuzz_bytes::Reader{bytes, count} {}
  uint32_t Word() { return Word32(); }
  float Small() { return Signed(4.0f); }
  // Mostly modest values, now and then any bit pattern.
  uint32_t FloatBits()
  {
    const uint8_t kind = Byte();
    if (kind < 200)
    {
      const float f =
          static_cast<float>(static_cast<int8_t>(Byte())) * static_cast<float>(kind % 17);
      uint32_t w;
      std::memcpy(&w, &f, 4);
      return w;
    }
    return Word();
  }
};

// n sectors in a row between n + 1 edges across the course (from x -100, 200 long, 100 apart
// along z), each edge finished by `edge` (in, index, edge) from the input; then each sector's
// visible list and the links, from the input.
template <typename EdgeFn> r2build::Track Row(Reader& in, int n, EdgeFn edge)
{
  r2build::Track t;
  for (int i = 0; i <= n; ++i)
  {
    r2build::TrackEdge e;
    e.x = -100;
    e.z = 100.0f * static_cast<float>(i);
    e.dx = 200;
    e.dz = 0;
    edge(in, i, e);
    t.edges.push_back(e);
  }
  for (int i = 0; i < n; ++i)
  {
    r2build::TrackSector s;
    s.nearEdge = i;
    s.farEdge = i + 1;
    const int visible = in.Byte() % (n + 3);
    for (int k = 0; k < visible; ++k)
      s.visible.push_back(in.Byte() % n);
    t.sectors.push_back(s);
  }
  const int links = in.Byte() % (2 * n + 1);
  for (int l = 0; l < links; ++l)
    t.links.push_back({in.Byte() % n, in.Byte() % n, {}});
  return t;
}

// The raw water words of the placed track: each edge's type (word 4) and words 7-14 (current,
// waves, span, waterfall flags) by `edgeWord` (in, word), then each sector's amplitude and
// opacity (words 2-3) by `sectorWord` (in).
template <typename EdgeWordFn, typename SectorWordFn>
void WriteWater(TrackRecord* track, int n, Reader& in, EdgeWordFn edgeWord, SectorWordFn sectorWord)
{
  for (int e = 0; e <= n; ++e)
  {
    auto* w = reinterpret_cast<uint32_t*>(&track->edges.get()[e]);
    w[4] = edgeWord(in, 4);
    for (int k = 7; k <= 14; ++k)
      w[k] = edgeWord(in, k);
  }
  for (int i = 0; i < n; ++i)
  {
    auto* w = reinterpret_cast<uint32_t*>(&track->sectors.get()[i]);
    w[2] = sectorWord(in);
    w[3] = sectorWord(in);
  }
}
} // namespace waterfuzz
