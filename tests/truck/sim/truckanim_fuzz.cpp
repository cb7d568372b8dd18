// truckanim_fuzz.cpp -- fuzz target over a truck's animation data object and its body's mud
// block: the input's first two bytes are the animation data's length (0: the body has none),
// those bytes the data, the rest the words of the body mesh's extra-data list (where the mud
// coordinates are looked for). Truck 0's first level is built over them with the mud and tyre
// textures; every wheel is posed at suspensions across its range, the axles between them, the
// wheels measured and mud thrown at the body. Nothing may be read or written outside the
// objects and the records.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/truck/sim/sim_fuzz.h"
#include "tools/mktruckdata/truck_body.h"
#include "truck/engine/level.h"
#include "truck/engine/worldob.h"
#include "truck/sim/truckanim.h"

namespace
{
std::string Upper(const char* s)
{
  std::string u(s, 11);
  for (char& c : u)
    c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return u;
}

std::vector<uint8_t> Seed(const r2build::Bytes& anim, const std::vector<uint32_t>& extra)
{
  std::vector<uint8_t> in = {static_cast<uint8_t>(anim.size()),
                             static_cast<uint8_t>(anim.size() >> 8)};
  in.insert(in.end(), anim.begin(), anim.end());
  for (uint32_t w : extra)
    for (int i = 0; i < 4; ++i)
      in.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return in;
}

void WriteSeeds()
{
  const truckmesh::MeshSpec m = truckbody::Level(0, 0, "");
  fuzz_seeds::Write("level_p", Seed(truckbody::LevelAnimData(0), m.extraData));
  fuzz_seeds::Write("level_x", Seed(truckbody::LevelAnimData(4), {2, 0x10002000, 7, 0}));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2 || size > 16384)
    return 0;
  const size_t length = data[0] | data[1] << 8;
  if (2 + length > size)
    return 0;
  char name[12];
  truckanim_BodyName(0, 0, name);
  truckmesh::MeshSpec body = truckbody::Level(0, 0, "");
  body.extraData.clear();
  for (size_t at = 2 + length; at + 4 <= size; at += 4)
  {
    uint32_t w;
    std::memcpy(&w, data + at, 4);
    body.extraData.push_back(w);
  }
  std::vector<truckworld::Entry> entries = {truckmesh::MeshEntry(Upper(name), body)};
  truckanim_AnimDataName(0, 0, name);
  truckworld::Entry anim;
  anim.name = Upper(name);
  anim.data.assign(data + 2, data + 2 + length);
  while (anim.data.size() % 4)
    anim.data.push_back(0);
  // The archive has no empty entries: no data is a body without its animation object.
  if (!anim.data.empty())
    entries.push_back(anim);
  std::vector<mkgdf::Input> pictures;
  uint32_t seed = 1;
  for (const char* t : {"TVV___MUD20", "TVVTIRMONB0", "TVVTIRMONL1"})
    entries.push_back(truckworld::TextureEntry(t, 16, 16, 0, seed++, &pictures));
  sim_fuzz::Open(entries, std::move(pictures));
  truckanim_ModuleReset();
  static WorldOb* ob = nullptr;
  ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  if (ob == nullptr || truckanim_LoadTruckMesh(0, 0, ob, 0) != ob || ob->mesh.get() == nullptr)
    return 0;
  auto* mesh = static_cast<Mesh*>(ob->mesh.get());
  auto* records = static_cast<Ptr32<TruckAnimRecord>*>(level_AllocClear(4));
  if (records == nullptr)
    return 0;
  truckanim_LoadTextures(0, records, mesh);
  TruckAnimRecord* r = records->get();
  float centres[4][3], m[16];
  for (float suspension : {-1.0f, -0.37f, 0.0f, 0.5f, 1.0f})
  {
    truckanim_ResetPartSlots(mesh);
    for (int k = 0; k < 4; ++k)
      truckanim_PoseWheel(r, k, 0x1800, 0x9000, mesh, centres[k], m, suspension);
    truckanim_PoseAxles(r, centres[0], centres[1], centres[2], centres[3], mesh);
  }
  for (int track = -3; track <= 600; track += 100)
    truckanim_PosePart(r, track, mesh, nullptr, 42.0f);
  TruckWheelGeometry g;
  truckanim_MeasureWheels(r, &g, mesh);
  const float point[3] = {0, 2, 15}, direction[3] = {0, -0.5f, -20};
  truckanim_AddMud(ob, r, point, direction, 2.0f, 1.0f, 10.0f);
  truckanim_AddMud(ob, r, point, direction, -2.0f, 0.5f, 10.0f);
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
  return 0;
}
