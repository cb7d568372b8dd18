// truck_assets.cpp -- the trucks' turning tables and flame frames.
#include "tools/mktruckdata/truck_assets.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "tools/mktruckdata/truck_mesh.h"

namespace truckassets
{
namespace
{
void Put32(r2build::Bytes& b, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutFloat(r2build::Bytes& b, float f)
{
  uint32_t v;
  static_assert(sizeof(v) == sizeof(f));
  std::memcpy(&v, &f, sizeof(v));
  Put32(b, v);
}

constexpr uint32_t DEGREES = 10, LEVELS = 4, CLASSES = 4;
} // namespace

const char* const BODY_MESHES[16] = {"gvvnewravp0", "gvvoutlawp0", "gvvgenerap0", "gvvthrashp0",
                                     "gvv_sptoyp0", "gvv__sub_p0", "gvvchieftp0", "gvv_semi_p0",
                                     "gvvprzza_p0", "gvvimprzzp0", "gvv_bug__p0", "gvvbugcarp0",
                                     "GVVKODIAKP0", "GVVPATROTP0", "GVVBRIGADP0", "GVV_rall1P0"};

std::string FlameFrame(int k)
{
  static const char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string name = FLAME_TEMPLATE;
  name[9] = static_cast<char>('0' + k / 12);
  name[10] = DIGITS[k];
  return name;
}

r2build::Bytes TurningTable(int truck)
{
  r2build::Bytes b;
  Put32(b, DEGREES);
  Put32(b, LEVELS);
  Put32(b, CLASSES);
  Put32(b, 0);
  const uint32_t samples = 180 / DEGREES;
  for (uint32_t block = 0; block < CLASSES + LEVELS - 1; ++block)
  {
    // Faster blocks turn wider; trucks differ a little.
    const float speed = 80.0f + 60.0f * static_cast<float>(block);
    const float radius = (40.0f + 0.8f * static_cast<float>(truck)) * (1.0f + 0.6f * block);
    for (uint32_t n = 0; n < samples; ++n)
    {
      const float a = static_cast<float>((n + 1) * DEGREES) * 3.14159265f / 180.0f;
      PutFloat(b, radius * (1.0f - std::cos(a)));
      PutFloat(b, radius * std::sin(a));
      PutFloat(b, radius * a / speed * 30.0f);
    }
  }
  return b;
}

void Add(std::vector<r2build::Entry>* world)
{
  for (int t = 0; t < 16; ++t)
  {
    if (t == NO_DRONE[0] || t == NO_DRONE[1])
      continue;
    // The world's names are upper case, as the object system asks for them.
    std::string name = BODY_MESHES[t];
    name.replace(0, 3, "XVD");
    for (char& c : name)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    world->push_back({name, TurningTable(t), {}});
  }
  // A flat card of the flame texture, its tongue longer and narrower frame by frame in each
  // group.
  truckmesh::MaterialSpec flame;
  flame.texture = "TPFLAME_0AA";
  for (int k = 0; k < 36; ++k)
  {
    const float u = static_cast<float>(k % 12) / 11.0f;
    world->push_back(
        truckmesh::MeshEntry(FlameFrame(k), truckmesh::Box(0, 0, 0.6f + u, 0.35f - 0.1f * u, 0.02f,
                                                           0.6f + u, 1, flame)));
  }
}
} // namespace truckassets
