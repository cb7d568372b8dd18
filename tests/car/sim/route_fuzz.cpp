// route_fuzz.cpp -- fuzz target over route blocks: two flags (a race restart, a second load of
// the same block), a 2-byte length, that many bytes of walks (5 bytes each: a kind and two
// 16-bit arguments), then the block, copied to a buffer of its own length. The block goes
// through the check; one that passes is reset and loaded (twice when asked, the second time as
// converted), then each walk runs: next and previous nodes on any line, the next path node,
// distances along the main path, the route of a node, start nodes recomputed, and points
// mapped, advanced, stepped back and counted to a route. Nothing may
// be read outside the block and every walk must end.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "car/core/race.h"
#include "car/core/track.h"
#include "car/sim/pathmap.h"
#include "car/sim/route.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkcartrack/route_builder.h"

namespace
{
constexpr size_t WALK_BYTES = 5;

int16_t Word(const uint8_t* p)
{
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

void Walk(const uint8_t* w)
{
  const int16_t a = Word(w + 1), b = Word(w + 3);
  // A path and one of its nodes, for the mapping and moving.
  const int anyPath = uint16_t(b) % (g_branchPathCount + 1) - 1;
  const int anyNode =
      uint16_t(a) % (anyPath < 0 ? g_mainPointCount : g_branchPaths[anyPath].pointCount);
  int32_t outPath = 0, outNode = 0;
  switch (w[0] % 10)
  {
  case 0:
  {
    const int16_t line = static_cast<int16_t>(uint16_t(b) % ROUTE_LINES);
    const int16_t node = static_cast<int16_t>(uint16_t(a) % g_routeLines[line].count);
    route_PrevNode(route_NextNode(node, line), line);
    break;
  }
  case 1:
  {
    // A path and one of its nodes.
    const int path = uint16_t(b) % (g_branchPathCount + 1) - 1;
    const int count = path < 0 ? g_mainPointCount : g_branchPaths[path].pointCount;
    int32_t p = path, n = uint16_t(a) % count;
    for (int i = 0; i < 64 && n >= 0; i++)
    {
      const int32_t from = p;
      route_NextPathNode(from, n, &p, &n);
    }
    break;
  }
  case 2:
    route_MainDistance(uint16_t(a) % g_mainPointCount, uint16_t(b) % g_mainPointCount);
    break;
  case 3:
  {
    const int path = uint16_t(b) % (g_branchPathCount + 1) - 1;
    const int count = path < 0 ? g_mainPointCount : g_branchPaths[path].pointCount;
    int32_t route;
    route_FindRouteOfNode(path, uint16_t(a) % count, &route, 0);
    break;
  }
  case 4:
    route_ComputeStartNodes(static_cast<int16_t>(uint16_t(a) % 6 - 1));
    break;
  case 5:
    route_NextRoute(static_cast<int16_t>(uint16_t(a) % g_routes.header.routeCount));
    break;
  case 6:
    path_Find(anyPath, anyNode, &outPath, &outNode, w[0] >> 7);
    break;
  case 7:
    path_Advance(w[0] >> 7, w[0] >> 7 ? anyPath : uint16_t(b) % ROUTE_LINES,
                 w[0] >> 7 ? anyNode : uint16_t(a) % g_routeLines[uint16_t(b) % ROUTE_LINES].count,
                 w[0] >> 4 & 7, &outPath, &outNode);
    break;
  case 8:
    path_StepBack(anyPath, anyNode, uint16_t(a) % 200, &outPath, &outNode);
    break;
  default:
    path_NodesToRoute(1, anyPath, anyNode,
                      static_cast<int16_t>(uint16_t(a >> 8) % g_routes.header.routeCount));
    break;
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      []
      {
        // Generated path sets, forward and backward, with walks of every kind.
        for (int set : {0, 4, 18, 19 + 2})
        {
          const std::vector<uint8_t> block = cartrack::BuildRoutes(set % 19, set >= 19);
          std::vector<uint8_t> head = {uint8_t(set & 1), uint8_t(set == 4), 0, 0};
          for (uint8_t kind = 0; kind < 20; kind++)
            for (uint8_t byte :
                 {kind, uint8_t(kind * 37), uint8_t(kind), uint8_t(kind * 5), uint8_t(0)})
              head.push_back(byte);
          const size_t walks = head.size() - 4;
          head[2] = uint8_t(walks);
          head[3] = uint8_t(walks >> 8);
          fuzz_seeds::Write("set" + std::to_string(set), head, block.data(), block.size());
        }
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 4)
    return 0;
  const uint8_t restart = data[0] & 1, twice = data[1] & 1;
  const size_t walkBytes = std::min<size_t>(data[2] | data[3] << 8, size - 4);
  const uint8_t* walks = data + 4;
  // The block alone in its buffer, so that a read past it is one past the allocation.
  std::vector<uint8_t> block(data + 4 + walkBytes, data + size);
  block.shrink_to_fit();
  if (route_CheckData(block.data(), uint32_t(block.size())))
    return 0;
  g_routeData = block.data();
  route_NewBlock();
  g_raceRestart = restart;
  route_Reset();
  route_Load();
  if (twice)
  {
    route_Reset();
    route_Load();
  }
  for (size_t at = 0; at + WALK_BYTES <= walkBytes; at += WALK_BYTES)
    Walk(walks + at);
  g_routeData = nullptr;
  g_raceRestart = 0;
  return 0;
}
