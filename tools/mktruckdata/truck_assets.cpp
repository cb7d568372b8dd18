// truck_assets.cpp -- the trucks' turning tables and flame frames.
#include "tools/mktruckdata/truck_assets.h"

#include <cctype>

#include "tools/mkrecord/record_text.h"
#include "tools/mkturntables/recorded_tables.h"
#include "tools/mktruckdata/truck_mesh.h"
#include "tools/mktruckdata/truck_world.h"

namespace truckassets
{
namespace
{
void Put32(r2build::Bytes& b, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

} // namespace

const char* const BODY_MESHES[16] = {"gvvnewravp0", "gvvoutlawp0", "gvvgenerap0", "gvvthrashp0",
                                     "gvv_sptoyp0", "gvv__sub_p0", "gvvchieftp0", "gvv_semi_p0",
                                     "gvvprzza_p0", "gvvimprzzp0", "gvv_bug__p0", "gvvbugcarp0",
                                     "GVVKODIAKP0", "GVVPATROTP0", "GVVBRIGADP0", "GVV_rall1P0"};

const char* const SOUNDS[16] = {"dvshyenaa10", "dvsoutlaw10", "dvsgenera10", "dvsthrash10",
                                "dvs_sptoy10", "dvs__sub_10", "dvschieft10", "dvs_bado_10",
                                "dvsprzza_10", "dvsimprzz10", "dvs_bug__10", "dvsbugcar10",
                                "dvskodiak10", "dvspatrot10", "dvsbrigad10", "dvs_rall110"};

std::string SoundsText(int truck)
{
  std::string text;
  const auto header = [&text](int category, int count, int flags)
  {
    text += "BEGIN_RECORD NO_KEY\nWHAT one 1\nCATEGORY one " + std::to_string(category) +
            "\nFLAGS one " + std::to_string(flags) + "\nNUMBER one " + std::to_string(count) + "\n";
  };
  const auto entry = [&text, truck](int category, int index, const char* argument, int volume)
  {
    text += "BEGIN_RECORD NO_KEY\nWHAT one 2\nCATEGORY one " + std::to_string(category) +
            "\nNUMBER one " + std::to_string(index) + "\nSAMPLE_ID one " +
            std::to_string(0x10000 + 256 * truck + 16 * category + index) + "\nARGUMENT one " +
            argument + "\nVOLUME one " + std::to_string(volume) +
            "\nPITCH one 64\nPRIORITY one 5\nPAN one 64\n";
  };
  // Four engine layers (the racer sounds cross-fade them in pairs), the nitro as the third of
  // its category, and the bump table by the suspension's rise in a frame.
  header(0, 4, 1);
  entry(0, 0, "0.0", 90);
  entry(0, 1, "0.33", 100);
  entry(0, 2, "0.67", 110);
  entry(0, 3, "1.0", 120);
  header(1, 3, 0);
  entry(1, 0, "0.0", 120);
  entry(1, 1, "0.0", 120);
  entry(1, 2, "0.0", 160);
  header(2, 1, 0);
  entry(2, 0, "0.0", 80);
  header(3, 2, 2);
  entry(3, 0, "0.05", 70);
  entry(3, 1, "0.2", 127);
  header(4, 1, 0);
  entry(4, 0, "0.0", 60);
  return text;
}

std::string FlameFrame(int k)
{
  static const char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string name = FLAME_TEMPLATE;
  name[9] = static_cast<char>('0' + k / 12);
  name[10] = DIGITS[k];
  return name;
}

std::string CarriedFrame(const char* base, int k)
{
  static const char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string name = base;
  name.back() = DIGITS[k];
  return name;
}

r2build::Bytes TurningTable(int truck)
{
  uint32_t words = 0;
  const uint32_t* table = turnrec::RecordedTable(truck, &words);
  if (table == nullptr)
    return {};
  r2build::Bytes b;
  for (uint32_t i = 0; i < words; ++i)
    Put32(b, table[i]);
  return b;
}

namespace
{
std::string Upper(std::string name)
{
  for (char& c : name)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}
} // namespace

void Add(std::vector<r2build::Entry>* world, std::vector<mkgdf::Input>* /*pictures*/)
{
  for (int t = 0; t < 16; ++t)
  {
    std::string error;
    world->push_back({Upper(SOUNDS[t]), mkrecord::Parse(SoundsText(t), &error), {}});
  }
  for (int t = 0; t < 16; ++t)
  {
    if (t == NO_DRONE[0] || t == NO_DRONE[1])
      continue;
    // The world's names are upper case, as the object system asks for them.
    std::string name = BODY_MESHES[t];
    name.replace(0, 3, "XVD");
    world->push_back({Upper(name), TurningTable(t), {}});
  }
  // A flat card of the flame texture streaming back from the body's tail (z -8, the bodies of
  // truck_body.cpp), its tongue longer and narrower frame by frame in each group; the three
  // groups side by side, as three pipes.
  truckmesh::MaterialSpec flame;
  flame.texture = "TPFLAME_0AA";
  for (int k = 0; k < 36; ++k)
  {
    const float u = static_cast<float>(k % 12) / 11.0f;
    const float x = 1.5f * static_cast<float>(k / 12 - 1);
    world->push_back(truckmesh::MeshEntry(
        FlameFrame(k),
        truckmesh::Box(x, 3.0f, -8.2f - (0.6f + u), 0.35f - 0.1f * u, 0.02f, 0.6f + u, 1, flame)));
  }
  // Its exhaust flame: a tongue of the flame texture about its own axis, its tip toward -z, which
  // the flame module stretches and widens.
  std::string exhaust = FLAME_TEMPLATE;
  exhaust.replace(9, 2, "EX");
  world->push_back(
      truckmesh::MeshEntry(exhaust, truckmesh::Box(0, 0, -1.8f, 0.6f, 0.6f, 1.8f, 1, flame)));
  // The items a carrier shows over its truck, in the racer tags' colours (the tags are the
  // world's): the flag's cloth a little further round each of its twelve frames, and the bomb,
  // a block of its own.
  truckmesh::MaterialSpec cloth;
  cloth.texture = TAG_TEXTURES[1];
  for (int k = 0; k < FLAG_FRAMES; ++k)
  {
    const float wave = 0.15f * static_cast<float>(k);
    world->push_back(truckmesh::MeshEntry(
        CarriedFrame(FLAG_TEMPLATE, k),
        truckmesh::Join({truckmesh::Box(0, 3, 0, 0.1f, 3, 0.1f, 1, cloth),
                         truckmesh::Box(1.2f, 5, wave, 1.1f, 0.8f, 0.05f, 1, cloth)},
                        {0, 1})));
  }
  truckmesh::MaterialSpec bomb;
  bomb.color[0] = bomb.color[1] = bomb.color[2] = 0.2f;
  world->push_back(truckmesh::MeshEntry(BOMB_TEMPLATE, truckmesh::Box(0, 1, 0, 1, 1, 1, 1, bomb)));
}
} // namespace truckassets
