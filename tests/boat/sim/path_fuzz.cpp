// path_fuzz.cpp -- fuzz target over path records: up to ten sectors with edges, flags and links
// (null, any sector, or one of four branch lists, so cycles, null edges and lists pointing
// anywhere come up) taken from the input, measured with and without a finish line; when the
// path is accepted, every query (sector search with hints, fractions, lanes, look-ahead, turns,
// recovery) runs over it. Nothing may crash, hang or read outside the records.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boat/sim/game.h"
#include "boat/sim/path.h"
#include "boat/sim/racer.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/fuzz_bytes.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
// Each input refills these static tables from its bytes in a fixed order: sectors, edges, branch
// lists, finish line, then queries. The path is then repaired and measured, and the eight query
// rounds run only if measuring left pathSectors set. The code under test keeps pointers into the
// tables, so they live outside the fuzz function.
constexpr int MAX_SECTORS = 10;
constexpr int MAX_EDGES = 2 * MAX_SECTORS + 2;
PathSector g_sectors[MAX_SECTORS];
PathEdge g_edges[MAX_EDGES];
PathBranchList g_lists[4];
uint8_t g_masks[4][3];
console::ee::Ptr32<PathSector> g_listSectors[4][3];
RacerRecord g_racer;

using fuzz_bytes::Reader;

// Turns one byte into a link: 0 is null, 0x80 and up picks a list by its low two bits and sets
// listFlag, and 0x7F gives an edge's address. Other values wrap over the sectors in use, so with n
// = 5 both 1 and 6 mean sector 0.
uint32_t Link(uint8_t v, int n, uint32_t* flags, uint32_t listFlag)
{
  if (v == 0)
    return 0;
  if (v >= 0x80)
  {
    *flags |= listFlag;
    return console::ee::AddrOf(&g_lists[v & 3]);
  }
  if (v == 0x7F) // somewhere that is no sector
    return console::ee::AddrOf(&g_edges[1]);
  return console::ee::AddrOf(&g_sectors[(v - 1) % n]);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        // A straight run of four sectors, and a fork of two branches merging again.
        std::vector<uint8_t> straight = {3, 0};
        // Each row is flags, prev, next, entry edge, exit edge. Links are one-based, so {0, 1, 3,
        // 1, 2} is sector 1, linked back to sector 0 and on to sector 2, between edges 1 and 2.
        const uint8_t rows[4][5] = {
            {0, 0, 2, 0, 1}, {0, 1, 3, 1, 2}, {0, 2, 4, 2, 3}, {0, 3, 0, 3, 4}};
        for (const auto& r : rows)
          straight.insert(straight.end(), r, r + 5);
        for (int e = 0; e < 5; ++e)
          straight.insert(straight.end(), {0xFB, static_cast<uint8_t>(10 * e), 0, 100, 10, 80});
        fuzz_seeds::Write("straight", straight);
        std::vector<uint8_t> fork = {4, 1};
        const uint8_t frows[5][5] = {{0, 0, 2, 0, 1},
                                     {1, 1, 0x80, 1, 2},
                                     {8, 2, 5, 2, 3},
                                     {8, 2, 5, 4, 5},
                                     {2, 0x81, 0, 3, 6}};
        for (const auto& r : frows)
          fork.insert(fork.end(), r, r + 5);
        for (int e = 0; e < 7; ++e)
          fork.insert(fork.end(), {0xFB, static_cast<uint8_t>(10 * e), 0, 100, 10, 80});
        fork.insert(fork.end(), {2, 3, 4, 1, 6, 0, 2, 3, 4, 0, 0, 0});
        fuzz_seeds::Write("fork", fork);
      });
  boat_fakes::Init(1u << 20);
  boat_game::Reset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Reader in{data, size};
  // 1 to 10, never 0, because n is the divisor wherever a byte picks a sector.
  const int n = 1 + in.Byte() % MAX_SECTORS;
  const uint8_t options = in.Byte();
  // Clearing keeps one input's records out of the next, so a result depends on its own bytes
  // alone. Edges the input doesn't reach stay all zero.
  std::memset(static_cast<void*>(g_sectors), 0, sizeof(g_sectors));
  std::memset(g_edges, 0, sizeof(g_edges));
  std::memset(static_cast<void*>(g_lists), 0, sizeof(g_lists));
  for (int i = 0; i < n; ++i)
  {
    PathSector& s = g_sectors[i];
    const uint8_t f = in.Byte();
    s.flags = (f & 0xB) | (static_cast<uint32_t>(f & 0x70) << 12);
    // The list flags are cleared here and set only by Link, so a flag always agrees with the kind
    // of link stored. This has to come before the two Link calls.
    s.flags &= ~(PATH_NEXT_LIST | PATH_PREV_LIST);
    s.prev = Link(in.Byte(), n, &s.flags, PATH_PREV_LIST);
    s.next = Link(in.Byte(), n, &s.flags, PATH_NEXT_LIST);
    const uint8_t entry = in.Byte(), exit = in.Byte();
    // 0xFF gives a null edge; other bytes wrap over all 22 edges, so entry and exit may be the
    // same one.
    s.entry = entry == 0xFF ? nullptr : &g_edges[entry % MAX_EDGES];
    s.exit = exit == 0xFF ? nullptr : &g_edges[exit % MAX_EDGES];
  }
  for (int e = 0; e < MAX_EDGES && in.Left(); ++e)
  {
    PathEdge& edge = g_edges[e];
    edge.x = in.Signed(10.0f);
    edge.z = in.Signed(10.0f);
    const uint8_t a = in.Byte();
    edge.acrossX = (a & 1) ? 0.0f : 1.0f;
    edge.acrossZ = (a & 1) ? 1.0f : 0.0f;
    edge.width = static_cast<float>(in.Byte());
    // The band isn't fitted to the edge: a width of 10 can come with an offset of 49.
    edge.bandOffset = static_cast<float>(in.Byte() % 50);
    edge.bandWidth = static_cast<float>(in.Byte() % 100);
    edge.channelWidth = edge.width;
  }
  for (int l = 0; l < 4; ++l)
  {
    // At most 3, the length of the mask and sector arrays; 0 makes an empty list.
    g_lists[l].count = in.Byte() % 4;
    for (int k = 0; k < 3; ++k)
    {
      g_listSectors[l][k] = &g_sectors[in.Byte() % n];
      g_masks[l][k] = in.Byte();
    }
    g_lists[l].masks = g_masks[l];
    g_lists[l].sectors = g_listSectors[l];
  }
  race_State.looped = options & 1;
  // Bit 1 also selects the finish line below, so a run with one has 2 or 4 laps.
  race_State.laps = 1 + (options >> 1) % 4;
  race_State.phase = 3;
  path_Reset();
  path_ComputeHeadings(g_edges, MAX_EDGES);
  path_RepairLinks(g_sectors, static_cast<uint32_t>(n));
  // Read even when unused, so the query bytes start at the same place either way.
  const float finish[5] = {in.Signed(10.0f), in.Signed(10.0f), 1, 0, 100};
  path_FindTrackEnd(g_sectors, static_cast<uint32_t>(n), (options & 2) ? finish : nullptr);
  if (!pathSectors)
    return 0;
  (void)path_GetEndDistance();
  (void)path_GetFinishDistance();
  for (int q = 0; q < 8; ++q)
  {
    const float x = in.Signed(10.0f), z = in.Signed(10.0f);
    // The hint needn't be near the point. If the search finds nothing, the queries below use this
    // unrelated sector.
    PathSector* hint = &g_sectors[in.Byte() % n];
    PathSector* found = nullptr;
    if (path_FindSector(&found, x, z, hint))
      hint = found;
    const uint32_t style = in.Byte() | (static_cast<uint32_t>(in.Byte() & 3) << 8);
    const float fraction = pathsector_GetFraction(hint, x, z);
    (void)pathsector_GetLateral(hint, x, z);
    float out[2], narrowest;
    path_GetDirectionAt(hint, fraction, out);
    path_GetSectorDirection(hint, out);
    path_GetLanePointAhead(out, hint, fraction, style, in.Signed(10.0f) * 10.0f, 0.5f);
    (void)path_GetTurnAhead(&narrowest, hint, fraction, style, in.Signed(10.0f) * 10.0f,
                            in.Signed(10.0f) * 10.0f);
    (void)path_GetNextSector(hint, style);
    PathTracker t{};
    const float point[3] = {x, 0, z};
    path_InitTracker(hint, point, &t);
    // A fresh record each round, so nothing carries over from the previous recovery.
    g_racer = RacerRecord{};
    g_racer.physBoat.path.sector = hint;
    g_racer.droneControl.routeStyle = style;
    PathSector* back = nullptr;
    float at[3];
    (void)path_FindRecovery(&g_racer, &back, at);
  }
  return 0;
}
