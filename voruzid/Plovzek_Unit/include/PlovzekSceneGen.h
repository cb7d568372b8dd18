// PlovzekSceneGen.h -- 3D content of our own for the tube racer's pipeline ROM ("plovdsp.rom",
// 0x30000 little-endian words): the model directory from word 0 (kind << 14 | data position / 4),
// the models from word 256 on multiples of 4 (a tube segment of twelve inward faces, a six-sided
// far segment, a block and a flat far block), and r(z) on page 1 from a focal length of 512. Used
// by the ROM set's maker, the tests, the fuzz target and the benchmark; same inputs, same words.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "voruzid/ClassicBoard/include/AdspSceneGen.h"

namespace plov_scene
{
constexpr int ROM_WORDS = 0x30000;

// Model numbers (object record words 0 and 1).
enum Model : int
{
  SEGMENT = 0,     // 12 faces around the z axis, seen from inside, 2 colours alternating
  FAR_SEGMENT = 1, // 6 faces, flat colours
  BLOCK = 2,       // an obstacle: shaded faces, the sign on its front and back
  FAR_BLOCK = 3,   // flat
};
constexpr int MODELS = 4;
// Tube geometry in world units: the segment's radius and length.
constexpr int TUBE_RADIUS = 600;
constexpr int SEGMENT_LENGTH = 500;

// A ring of `sides` faces from z = 0 to z = length around the z axis, each face's winding
// clockwise as seen from the axis (the inside is the front).
inline void Ring(int sides, int radius, int length, std::vector<tarn_scene::Vec>& v,
                 std::vector<tarn_scene::Face>& f)
{
  for (int k = 0; k < sides; k++)
  {
    const double a = 2.0 * M_PI * (k + 0.5) / sides;
    const int x = static_cast<int>(std::lround(radius * std::cos(a)));
    const int y = static_cast<int>(std::lround(radius * std::sin(a)));
    v.push_back({x, y, 0});
    v.push_back({x, y, length});
  }
  for (int k = 0; k < sides; k++)
  {
    const int n = (k + 1) % sides;
    f.push_back({{2 * k, 2 * k + 1, 2 * n + 1, 2 * n}, k & 1});
  }
}

inline std::vector<uint16_t> Rom()
{
  tarn_scene::Builder b;
  b.rom.resize(ROM_WORDS, 0);
  const auto model = [&b](const std::vector<tarn_scene::Vec>& v,
                          const std::vector<tarn_scene::Face>& f,
                          const std::vector<tarn_scene::Group>& g)
  {
    b.next = (b.next + 3) & ~3u;
    return b.Model(v, f, g);
  };
  uint32_t at[MODELS];
  {
    std::vector<tarn_scene::Vec> v;
    std::vector<tarn_scene::Face> f;
    Ring(12, TUBE_RADIUS, SEGMENT_LENGTH, v, f);
    // Shaded values 1 and 3: colour words 32 and 64 on, plus the shade.
    at[SEGMENT] = model(v, f, {{1, 0}, {3, 0}});
  }
  {
    std::vector<tarn_scene::Vec> v;
    std::vector<tarn_scene::Face> f;
    Ring(6, TUBE_RADIUS, SEGMENT_LENGTH, v, f);
    // Flat values 37 and 38: colour words 5 and 6.
    at[FAR_SEGMENT] = model(v, f, {{37, 0}, {38, 0}});
  }
  // Its two faces across the tube are image polygons of image slot 1, the sign.
  at[BLOCK] = model(tarn_scene::BoxVertices(120, 120, 120), tarn_scene::BoxFaces(),
                    {{5, 0}, {7, 0}, {1, 1}});
  at[FAR_BLOCK] = model(tarn_scene::BoxVertices(120, 120, 120), tarn_scene::BoxFaces(),
                        {{40, 0}, {41, 0}, {42, 0}});
  for (int m = 0; m < MODELS; m++)
    b.rom[static_cast<size_t>(m)] = static_cast<uint16_t>(at[m] / 4);
  return b.rom;
}
} // namespace plov_scene
