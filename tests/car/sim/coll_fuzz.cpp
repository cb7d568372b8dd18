// coll_fuzz.cpp -- fuzz target over collision files: a 2-byte length, that many bytes of queries
// (13 bytes each: a kind and six 16-bit coordinates in eighths), then the file, copied to a
// buffer of its own length. The file goes through the check and the mapping; a refused one
// leaves an empty world. Then each query runs: segments with a margin, the camera clip, the
// ground search, cell lookups from any node, the curved surface frames of any section, the
// object edits, a car's body box moved into the world and its wheels' ground from cells cached
// at any node. Nothing may be read outside the file and every walk must end.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "car/sim/carcontact.h"
#include "car/sim/cartype.h"
#include "car/sim/collquery.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkcartrack/coll_builder.h"

namespace
{
constexpr size_t QUERY_BYTES = 13;

int16_t Word(const uint8_t* p)
{
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

float Coord(const uint8_t* p)
{
  return static_cast<float>(Word(p)) / 8.0f;
}

// A car placed at a, heading along x or z, its corners coming from b / 64 away.
CarState* PlacedCar(const Vec3& a, const Vec3& b, bool turned)
{
  static CarState car;
  car = {};
  car.respawnSequence = -1;
  car.posePosition = a;
  car.poseOrientation =
      turned ? Matrix33{{0, 0, -1, 0, 1, 0, 1, 0, 0}} : Matrix33{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  car_SetupType(&car);
  car.tickRate = 60;
  for (Vec3& p : car.previousCornerPoint)
    p = {p.x - b.x / 64, p.y - b.y / 64, p.z - b.z / 64};
  return &car;
}

void Query(const uint8_t* q)
{
  const uint8_t kind = q[0];
  Vec3 a = {Coord(q + 1), Coord(q + 3), Coord(q + 5)};
  Vec3 b = {Coord(q + 7), Coord(q + 9), Coord(q + 11)};
  Matrix33 frame = {};
  switch (kind % 8)
  {
  case 0:
    coll_QuerySegment(&a, &b, &frame, float(kind >> 3) * 0.25f, kind >> 7, (kind >> 3) & 15);
    break;
  case 1:
    coll_CameraClip(&a, &b);
    break;
  case 2:
  {
    Vec3 ground;
    coll_FindGround(&a, &ground, &frame);
    break;
  }
  case 3:
    if (g_collHeader)
    {
      int quadrant;
      CollNode* hint = &g_collNodes[uint16_t(Word(q + 7)) % g_collHeader->nodeCount];
      if (CollNode* cell = coll_FindCell(hint, Word(q + 1), Word(q + 5), &quadrant))
      {
        uint16_t out[COLL_CELL_MAX];
        const int n = coll_CellCandidates(cell, quadrant, uint16_t(Word(q + 9)), out);
        for (int i = 0; i < n; i++)
        {
          Vec3 local, pts[COLL_MAX_POINTS];
          float ceiling = 250.0f;
          uint16_t section;
          coll_DecodePolygon(&g_collPolygons[out[i]], pts, &frame, &section);
          coll_TestPolygonBelow(&g_collPolygons[out[i]], &a, &b, &local, &ceiling, &section, &frame,
                                -20.0f);
        }
      }
    }
    break;
  case 4:
    if (g_collHeader && g_collHeader->sectionCount)
    {
      Vec3 out = {};
      const int section = uint16_t(Word(q + 7)) % g_collHeader->sectionCount;
      if (kind & 8)
        coll_TubeSurfaceFrame(section, &a, &out, &frame, 250.0f);
      else
        coll_SmoothSurfaceFrame(section, &a, &out, &frame);
    }
    break;
  case 6:
    coll_CarBodyContact(PlacedCar(a, b, kind & 8));
    break;
  case 7:
  {
    CarState* car = PlacedCar(a, b, kind & 8);
    if (g_collHeader)
      car->cellCache[0] = &g_collNodes[uint16_t(Word(q + 7)) % g_collHeader->nodeCount];
    Vec3 local;
    for (int i = 0; i < 4; i++)
      coll_WheelGroundContact(car, &car->wheelPoint[i], &local, &car->wheelContact[i],
                              &car->groundFrame[i], i);
    break;
  }
  default:
    if (g_collHeader)
    {
      const uint16_t id = uint16_t(Word(q + 7));
      const Matrix33 turn = {{0, 0, -1, 0, 1, 0, 1, 0, 0}};
      switch (kind >> 3 & 3)
      {
      case 0:
        coll_DisableObjectPolygons(id);
        break;
      case 1:
        coll_ResetObjectPolygons(id);
        break;
      case 2:
        coll_RotateObjectPolygons(id, &a, &turn, &turn);
        break;
      default:
        b = {b.x / 64, b.y / 64, b.z / 64};
        coll_TranslateObjectPoints(id, &b);
        break;
      }
    }
    break;
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      []
      {
        // Generated road sets with queries along and across their rings.
        for (int track : {0, 10, 18})
        {
          const std::vector<uint8_t> file = cartrack::BuildRoad(track);
          const int16_t r = static_cast<int16_t>(cartrack::RingRadius(track) * 8);
          std::vector<uint8_t> head = {0, 0};
          for (uint8_t kind = 0; kind < 12; kind++)
          {
            const int16_t words[6] = {int16_t(r - 40 * kind),  40, int16_t(8 * kind), r, -80,
                                      int16_t(200 + 30 * kind)};
            head.push_back(uint8_t(kind * 9));
            for (int16_t w : words)
            {
              head.push_back(uint8_t(w));
              head.push_back(uint8_t(uint16_t(w) >> 8));
            }
          }
          // Cars on the contact course: at its wall, dropped on its floor, over its crash tile.
          const int16_t course[4][6] = {{272, 13, 0, 64, 0, 0},
                                        {-192, 36, 192, 0, -64, 0},
                                        {64, 2, 192, 0, -8, 0},
                                        {-256, 40, -256, 0, -64, 0}};
          for (int k = 0; k < 4; k++)
          {
            head.push_back(uint8_t(6 + (k & 1) + 8 * (k >> 1)));
            for (int16_t w : course[k])
            {
              head.push_back(uint8_t(w));
              head.push_back(uint8_t(uint16_t(w) >> 8));
            }
          }
          const size_t queries = head.size() - 2;
          head[0] = uint8_t(queries);
          head[1] = uint8_t(queries >> 8);
          fuzz_seeds::Write("track" + std::to_string(track), head, file.data(), file.size());
        }
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2)
    return 0;
  const size_t queryBytes = std::min<size_t>(data[0] | data[1] << 8, size - 2);
  const uint8_t* queries = data + 2;
  // The file alone in its buffer, so that a read past it is one past the allocation.
  std::vector<uint8_t> file(data + 2 + queryBytes, data + size);
  file.shrink_to_fit();
  g_collisionData = file.empty() ? nullptr : file.data();
  g_collisionBytes = static_cast<uint32_t>(file.size());
  coll_MapData();
  for (size_t at = 0; at + QUERY_BYTES <= queryBytes; at += QUERY_BYTES)
    Query(queries + at);
  coll_Unmap();
  g_collisionData = nullptr;
  return 0;
}
