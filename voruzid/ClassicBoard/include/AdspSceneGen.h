// AdspSceneGen.h -- 3D content of our own for the pipeline's data ROM ("tarndsp.rom", 128K
// little-endian words): object headers from word 0 (9 words each), models from word 256 (cubes,
// a wedge, a road strip of sixteen stretches, an image sign, the simulation road's record and
// wall blocks, a roadside tree, two cars, grass), and the projection factors r(z) on page 1 from a
// focal length of 512 (a point at x = z / 2 lands on the screen's edge, 256 from its middle). Used
// by the ROM set's maker, the tests, the fuzz target and the benchmark; same inputs, same words.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tarn_scene
{
constexpr int ROM_WORDS = 0x20000;
constexpr int FOCAL = 512;
constexpr uint32_t FIRST_MODEL_WORD = 256;

// Object header indices (object record word 0).
enum Header : int
{
  CUBE = 0, // shaded faces; far away the flat-coloured cube
  WEDGE = 1,
  ROAD = 2,
  SIGN = 3,     // an image polygon in image slot 1
  BIG_CUBE = 4, // shaded, 2.5 times the cube
  LOOP_A = 5,   // one record of the simulation's road loop (320 along z, 1600 across x), light
  LOOP_B = 6,   // and dark, alternating
  WALL = 7,     // a wall record: a block 200 across, 150 high
  TREE = 8,     // scenery beside the loop: a brown trunk under a shaded green crown
  CAR_A = 9,    // the other cars: a shaded body (pink, cyan) under a flat cabin
  CAR_B = 10,
  GROUND = 11, // grass: one flat square 60,000 across just under the road
};
constexpr int HEADERS = 12;

// r(z): scales x z-relative: up to z = 512 by 64, beyond by 32768 (the projection's two shifts).
inline int16_t Projection(int z)
{
  if (z <= 0)
    return 32767;
  const double r = z <= 512 ? FOCAL * 64.0 / z : FOCAL * 32768.0 / z;
  return static_cast<int16_t>(std::min(32767L, std::lround(r)));
}

struct Vec
{
  int x, y, z;
};
struct Face
{
  std::vector<int> v; // vertex numbers from 0
  int group;
};
struct Group
{
  int colour; // bits 0-5 of the header
  int type;   // 1 image polygons
};

class Builder
{
public:
  std::vector<uint16_t> rom = std::vector<uint16_t>(ROM_WORDS, 0);
  uint32_t next = FIRST_MODEL_WORD;

  Builder()
  {
    for (int z = 0; z < 0x10000; z++)
      rom[0x10000 + z] = static_cast<uint16_t>(Projection(z));
  }

  // A model: vertices in world units (the view space is half their scale, as the culling's view
  // positions are), each face's normal from
  // its winding (clockwise seen from outside: the side the fill takes as front), the faces of a
  // group in one stream. Returns the model's word index.
  uint32_t Model(const std::vector<Vec>& vertices, const std::vector<Face>& faces,
                 const std::vector<Group>& groups)
  {
    const uint32_t model = next;
    const int nv = static_cast<int>(vertices.size()), nn = static_cast<int>(faces.size());
    Put(0);
    Put(static_cast<uint16_t>(nv));
    Put(static_cast<uint16_t>(nn));
    for (const Vec& v : vertices)
    {
      Put(static_cast<uint16_t>(v.x));
      Put(static_cast<uint16_t>(v.y));
      Put(static_cast<uint16_t>(v.z));
    }
    for (const Face& f : faces)
    {
      const Vec &a = vertices[f.v[0]], &b = vertices[f.v[1]], &c = vertices[f.v[2]];
      const double e1[3] = {double(b.x - a.x), double(b.y - a.y), double(b.z - a.z)};
      const double e2[3] = {double(c.x - b.x), double(c.y - b.y), double(c.z - b.z)};
      double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                     e1[0] * e2[1] - e1[1] * e2[0]};
      const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      for (double& x : n)
        Put(static_cast<uint16_t>(std::lround(16384.0 * x / len)));
    }
    const uint32_t tablePosition = next + 1;
    Put(static_cast<uint16_t>(tablePosition));
    const uint32_t table = next;
    next += 2 * static_cast<uint32_t>(groups.size()) + 2;
    for (size_t g = 0; g < groups.size(); g++)
    {
      int count = 0;
      const uint32_t stream = next;
      for (size_t f = 0; f < faces.size(); f++)
      {
        if (faces[f].group != static_cast<int>(g))
          continue;
        count++;
        Put(static_cast<uint16_t>(nv + 1 + static_cast<int>(f)));
        for (int v : faces[f].v)
          Put(static_cast<uint16_t>(v + 1));
        Put(0xFFFF);
      }
      rom[table + 2 * g] = static_cast<uint16_t>(stream);
      rom[table + 2 * g + 1] =
          static_cast<uint16_t>(groups[g].colour | (count & 63) << 6 | groups[g].type << 12);
    }
    return model;
  }

  void Header(int index, int radius, int32_t detail, int32_t far, uint32_t modelA, uint32_t modelB)
  {
    const int at = 9 * index;
    rom[at] = static_cast<uint16_t>(radius);
    const uint32_t values[4] = {static_cast<uint32_t>(detail), static_cast<uint32_t>(far),
                                2 * modelA, 2 * modelB};
    for (int i = 0; i < 4; i++)
    {
      rom[at + 1 + 2 * i] = static_cast<uint16_t>(values[i] >> 16);
      rom[at + 2 + 2 * i] = static_cast<uint16_t>(values[i]);
    }
  }

private:
  void Put(uint16_t w) { rom[next++] = w; }
};

// A box of half sizes (a, b, c); faces in groups 0, 1, 2 by axis (x, y, z).
inline std::vector<Vec> BoxVertices(int a, int b, int c)
{
  return {{-a, b, -c}, {a, b, -c}, {a, -b, -c}, {-a, -b, -c},
          {-a, b, c},  {a, b, c},  {a, -b, c},  {-a, -b, c}};
}
inline std::vector<Face> BoxFaces()
{
  return {{{0, 1, 2, 3}, 2}, {{5, 4, 7, 6}, 2}, {{1, 5, 6, 2}, 0},
          {{4, 0, 3, 7}, 0}, {{4, 5, 1, 0}, 1}, {{3, 2, 6, 7}, 1}};
}

// A box of half sizes `half` centred at `at` added to a model's vertices and faces, its faces in
// one group.
inline void AddBox(std::vector<Vec>& vertices, std::vector<Face>& faces, Vec half, Vec at,
                   int group)
{
  const int first = static_cast<int>(vertices.size());
  for (const Vec& v : BoxVertices(half.x, half.y, half.z))
    vertices.push_back({v.x + at.x, v.y + at.y, v.z + at.z});
  for (Face f : BoxFaces())
  {
    for (int& v : f.v)
      v += first;
    f.group = group;
    faces.push_back(f);
  }
}

// The ROM's words; `models` receives each header's first model.
inline std::vector<uint16_t> Rom(std::array<uint32_t, HEADERS>* models = nullptr)
{
  Builder b;
  // Shaded colour values 1, 3 and 5 take palette ramps 32.., 64.., 96..; flat values (31 and
  // more) take entry value - 32: 52-59 are entries 20-27.
  const uint32_t cube = b.Model(BoxVertices(100, 100, 100), BoxFaces(), {{1, 0}, {3, 0}, {5, 0}});
  const uint32_t flatCube =
      b.Model(BoxVertices(100, 100, 100), BoxFaces(), {{52, 0}, {53, 0}, {54, 0}});
  const uint32_t bigCube =
      b.Model(BoxVertices(250, 250, 250), BoxFaces(), {{5, 0}, {1, 0}, {3, 0}});
  // A wedge along z: a triangle at each end, its slope facing -z and up.
  const std::vector<Vec> wedge = {{-150, -80, -150}, {150, -80, -150}, {150, -80, 150},
                                  {-150, -80, 150},  {-150, 80, 150},  {150, 80, 150}};
  const std::vector<Face> wedgeFaces = {
      {{4, 5, 1, 0}, 0}, {{0, 1, 2, 3}, 1}, {{5, 4, 3, 2}, 1}, {{1, 5, 2}, 2}, {{4, 0, 3}, 2}};
  const uint32_t wedgeModel = b.Model(wedge, wedgeFaces, {{55, 0}, {56, 0}, {57, 0}});
  // The road: sixteen 500-long stretches on y = 0 from z = -500, in two alternating colours,
  // the far ones first in their streams (each record then goes in at the depth list's near end).
  std::vector<Vec> road;
  for (int k = 0; k <= 16; k++)
  {
    road.push_back({-300, 0, -500 + 500 * k});
    road.push_back({300, 0, -500 + 500 * k});
  }
  std::vector<Face> roadFaces;
  for (int k = 15; k >= 0; k--)
    roadFaces.push_back({{2 * k + 2, 2 * k + 3, 2 * k + 1, 2 * k}, k & 1});
  const uint32_t roadModel = b.Model(road, roadFaces, {{58, 0}, {59, 0}});
  // The sign: one image polygon facing -z, top left first.
  const uint32_t sign = b.Model({{-120, 60, 0}, {120, 60, 0}, {120, -60, 0}, {-120, -60, 0}},
                                {{{0, 1, 2, 3}, 0}}, {{1, 1}});
  // A record of the road loop the simulation drives on, facing up; and a wall block on y 0..150.
  const std::vector<Vec> record = {{-800, 0, -162}, {800, 0, -162}, {-800, 0, 162}, {800, 0, 162}};
  const uint32_t loopA = b.Model(record, {{{2, 3, 1, 0}, 0}}, {{58, 0}});
  const uint32_t loopB = b.Model(record, {{{2, 3, 1, 0}, 0}}, {{59, 0}});
  std::vector<Vec> wall = BoxVertices(100, 75, 162);
  for (Vec& v : wall)
    v.y += 75;
  const uint32_t wallModel = b.Model(wall, BoxFaces(), {{55, 0}, {56, 0}, {57, 0}});
  // A tree standing on y = 0: a trunk 80 across and 400 high, a crown 360 across from 300 to 900.
  std::vector<Vec> tree;
  std::vector<Face> treeFaces;
  AddBox(tree, treeFaces, {40, 200, 40}, {0, 200, 0}, 0);
  AddBox(tree, treeFaces, {180, 300, 180}, {0, 600, 0}, 1);
  const uint32_t treeModel = b.Model(tree, treeFaces, {{57, 0}, {5, 0}});
  // A car along z: a body 260 across, 560 long and 90 high, a cabin on it a little behind its
  // middle.
  std::vector<Vec> car;
  std::vector<Face> carFaces;
  AddBox(car, carFaces, {130, 45, 280}, {0, 45, 0}, 0);
  AddBox(car, carFaces, {110, 40, 120}, {0, 130, -40}, 1);
  const uint32_t carA = b.Model(car, carFaces, {{3, 0}, {53, 0}});
  const uint32_t carB = b.Model(car, carFaces, {{1, 0}, {57, 0}});
  const std::vector<Vec> grass = {
      {-30000, -4, -30000}, {30000, -4, -30000}, {-30000, -4, 30000}, {30000, -4, 30000}};
  const uint32_t ground = b.Model(grass, {{{2, 3, 1, 0}, 0}}, {{52, 0}});
  b.Header(CUBE, 175, 3000, 20000, cube, flatCube);
  b.Header(WEDGE, 230, 20000, 20000, wedgeModel, wedgeModel);
  b.Header(ROAD, 7600, 0x7FFFFFFF, 0x7FFFFFFF, roadModel, roadModel);
  b.Header(SIGN, 140, 20000, 20000, sign, sign);
  b.Header(BIG_CUBE, 435, 20000, 30000, bigCube, bigCube);
  b.Header(LOOP_A, 820, 0x7FFFFFFF, 30000, loopA, loopA);
  b.Header(LOOP_B, 820, 0x7FFFFFFF, 30000, loopB, loopB);
  b.Header(WALL, 270, 0x7FFFFFFF, 30000, wallModel, wallModel);
  b.Header(TREE, 700, 0x7FFFFFFF, 30000, treeModel, treeModel);
  b.Header(CAR_A, 360, 0x7FFFFFFF, 30000, carA, carA);
  b.Header(CAR_B, 360, 0x7FFFFFFF, 30000, carB, carB);
  b.Header(GROUND, 32767, 0x7FFFFFFF, 0x7FFFFFFF, ground, ground);
  if (models)
    *models = {cube,  wedgeModel, roadModel, sign, bigCube, loopA,
               loopB, wallModel,  treeModel, carA, carB,    ground};
  return b.rom;
}
} // namespace tarn_scene
