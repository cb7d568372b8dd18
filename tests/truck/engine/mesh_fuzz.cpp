// mesh_fuzz.cpp -- fuzz target over truck mesh objects: the input is the object's bytes, its
// pointer words taken as offsets into the object as the object system's own references are
// (counts, indices, links and materials as they come). The renderer checks it at preparation
// and, when it takes it, builds its packets, draws it with point lights, spot and negative
// lights in the window and lights points by it. Nothing may be read outside the object.
#include <cstdint>
#include <cstring>
#include <vector>

#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/fuzz_target.h"
#include "tests/support/truck/truck_disc.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_main.h"
#include "tests/support/truck/truck_view.h"
#include "tests/truck/engine/mesh_fixture.h"
#include "tools/mktruckdata/truck_mesh.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/light.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/obsys.h"
#include "truck/engine/view.h"
#include "truck/engine/xlucent.h"

namespace
{
namespace ee = console::ee;

// In the static image: the records hold 32-bit addresses.
alignas(16) uint8_t g_heap[4 << 20];
Light g_lights[4];
View g_view;

std::vector<uint8_t> Seed(const truckmesh::MeshSpec& spec)
{
  r2build::Bytes bytes;
  std::vector<r2build::Reference> refs;
  truckmesh::Layout(spec, 0, &bytes, &refs);
  return bytes;
}

void WriteSeeds()
{
  truckmesh::MaterialSpec plain;
  plain.mode = 0;
  fuzz_seeds::Write("box", Seed(truckmesh::Box(0, 0, 40, 4, 4, 4, 1, plain)));
  truckmesh::MaterialSpec glass = plain;
  glass.mode = MAT_TRANSLUCENT | MAT_NO_DYNAMIC;
  glass.color[3] = 0.5f;
  truckmesh::MeshSpec two = truckmesh::Box(0, 0, 40, 4, 4, 4, 2, glass);
  two.parts.push_back(two.parts[0]);
  two.parts[1].bakedType[0] = 1;
  two.parts[1].bakedType[1] = 36;
  two.positions[0].colorWord = 0x81FF8040u;
  two.lights.push_back({{0, 0, 1}, {1, 1, 1}, {0, 2, 0}, 1.0f, 8.0f, 0, 0x10});
  fuzz_seeds::Write("glass_two_parts", Seed(two));
}

} // namespace

int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 20))
    return 0;
  truck_support::InitFrame();
  dmaPktEnd();
  dmaPktBegin();
  levelheap_Init(g_heap, sizeof(g_heap), 0);
  truck_support::InitMeshMemory(4u << 20);
  obsys_Init(); // the packet builds' marks count from its base
  mstack_Init();
  mesh3d_Init();
  light_ModuleInit();
  gfx_SetProjection(16384, 100000.0f);
  truck_support::LookAt(&g_view, 0, 0, 0, 0, 0, 10);
  xlucent_Reset();
  auto* object = static_cast<uint8_t*>(level_Alloc(static_cast<uint32_t>(size) + 4));
  if (!object)
    return 0;
  if (size)
    std::memcpy(object, data, size);
  const auto bytes = static_cast<uint32_t>(size);
  truck_test::RelocateFuzzMesh(object, bytes);
  if (mesh3d_PrepareMesh(object, object, bytes))
  {
    auto* mesh = reinterpret_cast<Mesh*>(object);
    light_InitPoint(&g_lights[0], 0, 5, 30, 50, 1);
    light_InitSpot(&g_lights[1], 0, 20, 40, 0, 1, 0, 60, 0);
    light_InitDirectional(&g_lights[2], 0, 1, -1);
    light_InitPoint(&g_lights[3], 2, 0, 38, 10, 0);
    g_lights[3].flags |= 0x04 | 0x10;
    light_SetColorMode(&g_lights[0], 14);
    for (Light& l : g_lights)
      mesh3d_AddLight(&l);
    for (int frame = 0; frame < 2; ++frame)
    {
      gameloop_AdvanceFrame(1, 0);
      light_AnimateAll();
      mesh3d_SetMaterialFlags(static_cast<uint16_t>(frame ? MAT_FLAT : 0), 0.7f, 1.0f);
      mesh3d_DrawObjectLODs(mesh, 15, nullptr, 0);
      mesh3d_DrawMeshCulledFx(mesh, 0, nullptr);
    }
    xlucent_Draw();
    const float point[3] = {0, 0, 40}, normal[3] = {0, 0, -1};
    float out[4];
    mesh3d_LightPoint(point, out);
    mesh3d_LightPointUnitNormal(point, normal, out, 1);
    mesh3d_ResetLightWindow();
  }
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
  return 0;
}
