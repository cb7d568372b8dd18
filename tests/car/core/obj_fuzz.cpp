// obj_fuzz.cpp -- fuzz target over object pairs: byte 0 picks the set's row (a car set, a
// layered track set or the obstacle set: the long form, the layers and the short form), byte 1
// how the objects are drawn, then a 4-byte length of the ".odi", the ".odi" and the ".odd".
// What obj_LoadSet keeps is linked by its objects' names, its materials resolved to the pictures
// of a texture set loaded beside it, and every object drawn (plainly, clipped, view-dependent,
// through the track list) into a frame sent through DMA, VIF1 and the microprogram to the GS
// stand-in. The heap blocks beside the loads carry a pattern and the chain must stay whole.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/mdraw.h"
#include "car/core/obj.h"
#include "car/core/race.h"
#include "car/core/res.h"
#include "car/core/tex.h"
#include "car/core/view.h"
#include "car/core/vu1.h"
#include "car/core/vu1prog.h"
#include "tests/car/core/frame_fixture.h"
#include "tests/support/car/heap_check.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkcarsets/object_builder.h"
#include "tools/mkcarsets/set_builder.h"
#include "tools/mkkeshdata/kesh_content.h"

namespace
{
namespace fs = std::filesystem;
constexpr uint32_t GUARD = 4096;
constexpr int SLOT = 5;
constexpr int ROWS[3] = {RES_FIRST_CAR, RES_FIRST_TRACK + 2, RES_FIRST_TRACK + 18};

void Write(const fs::path& path, const uint8_t* data, size_t size)
{
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The texture names the seeds' meshes use: a plain one and a translucent one (drawn through the
// depth-sorted lists), each owned by a picture as a linked set's are.
const std::vector<carset::Texture> TEXTURES = {{"T0", 16, 16}, {"T1", 16, 16, 0, false, true}};

void Send()
{
  g_vblankTarget = 0; // no pacing between inputs
  cartest::PresentFrame();
}

void DrawAll(uint8_t how)
{
  Matrix33 rows{};
  rows.at(0, 0) = rows.at(1, 1) = rows.at(2, 2) = 1.0f;
  const Vec3 eye{0, 0, -300};
  rend_SetupViewCamera(&rows, &eye);
  view_SetupRaceViews(1);
  g_viewports[0].farZ = 4000.0f;
  rend_SetupViewVU1(&g_viewports[0]);
  g_trackSetDraw = how & 1;
  g_trackBackward = (how >> 1) & 1;
  const ObjectSet* set = g_objFileSets[SLOT].set.get();
  PictureRecord* picture = g_texFileSets[SLOT].set->entries[0].owner.get();
  for (int i = 0; set && i < set->count; ++i)
  {
    ObjectRecord* o = &set->objects[i];
    obj_Draw(o, nullptr, (how & 4) ? -1 : 0);
    if (how & 8)
      obj_DrawViewDependent(o, picture, -1);
  }
  rend_FlushBucketStage();
  rend_DrawBucketList();
  rend_DrawTrackList();
  rend_DrawObjectList();
  rend_ResetDrawLists();
  g_trackSetDraw = 0;
  g_trackBackward = 0;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      []
      {
        // Each row's generated objects, their textures renamed to the two the target loads.
        for (int k = 0; k < 3; ++k)
        {
          carset::ObjectSet objects = kesh_content::SetObjects(ROWS[k]);
          int n = 0;
          for (carset::Object& o : objects.objects)
            for (carset::Mesh& m : o.meshes)
              if (!m.texture.empty())
                m.texture = n++ % 3 ? "T0" : "T1";
          const carset::ObjectPair pair = carset::BuildObjects(objects);
          std::vector<uint8_t> head{uint8_t(k), uint8_t(k == 0 ? 0 : 5 + k)};
          const uint32_t length = static_cast<uint32_t>(pair.odi.size());
          for (int i = 0; i < 4; ++i)
            head.push_back(static_cast<uint8_t>(length >> (8 * i)));
          std::vector<uint8_t> body = pair.odi;
          body.insert(body.end(), pair.odd.begin(), pair.odd.end());
          fuzz_seeds::Write("row" + std::to_string(ROWS[k]), head, body.data(), body.size());
        }
      });
  cartest::StartFrame();
  vu1prog_Upload();
  rend_Init();
  const carset::TexturePair pair = carset::BuildTextures(TEXTURES);
  const fs::path dir = fs::path(cartest::HostRoot()) / "ps2all";
  Write(dir / "fuzz.tdi", pair.tdi.data(), pair.tdi.size());
  Write(dir / "fuzz.tdd", pair.tdd.data(), pair.tdd.size());
  tex_LoadSet(SLOT, "fuzz");
  const TexSet& set = *g_texFileSets[SLOT].set;
  for (int i = 0; i < set.count; ++i)
  {
    auto* picture = static_cast<PictureRecord*>(heap_Alloc(nullptr, sizeof(PictureRecord)));
    *picture = {};
    std::snprintf(picture->name, sizeof picture->name, "%s", set.entries[i].name);
    picture->texture = &set.entries[i];
    set.entries[i].owner = picture;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 6 || size > (1u << 21))
    return 0;
  const int row = ROWS[data[0] % 3];
  const uint8_t how = data[1];
  uint32_t odi = 0;
  std::memcpy(&odi, data + 2, 4);
  odi = std::min<uint32_t>(odi, static_cast<uint32_t>(size - 6));
  const fs::path dir = fs::path(cartest::HostRoot()) / "ps2all";
  Write(dir / "fuzz.odi", data + 6, odi);
  Write(dir / "fuzz.odd", data + 6 + odi, size - 6 - odi);

  void* below = heap_Alloc(nullptr, GUARD);
  std::memset(below, 0xA5, GUARD);
  g_texCurrentSet = static_cast<int32_t>(g_texFileSets[SLOT].set.get() - g_texSets);
  const int loaded = obj_LoadSet(SLOT, "fuzz", row);
  void* above = heap_Alloc(nullptr, GUARD);
  std::memset(above, 0x5A, GUARD);
  if (loaded)
  {
    // Linked by name as the models of a set link them, each name once.
    const ObjectSet* set = g_objFileSets[SLOT].set.get();
    for (int i = 0; i < set->count; ++i)
    {
      char name[17] = {};
      if (const char* n = set->objects[i].name.get())
        std::memcpy(name, n, 16);
      obj_Link(name, above);
    }
    obj_CheckLinked();
    obj_ResolveMaterials();
    DrawAll(how);
  }
  Send();
  car_test::AbortIfGuardChanged("obj fuzz", below, 0xA5, GUARD, "lower");
  car_test::AbortIfGuardChanged("obj fuzz", above, 0x5A, GUARD, "upper");
  obj_FreeSet(SLOT);
  Send();
  heap_Free(below);
  heap_Free(above);
  const std::string broken = car_test::CheckHeapChain(g_mainHeap);
  if (!broken.empty())
  {
    std::fprintf(stderr, "obj fuzz: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
