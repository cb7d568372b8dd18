// deform_fuzz.cpp -- fuzz target over the body deformation of a truck mesh object: the input is
// the object's bytes (pointer words as offsets into it, as the mesh target takes them). A mesh
// the renderer takes gets its dent records for two levels, a table of dents (at a corner, in
// its middle, glancing, far off, and strengths from none to huge), then is drawn swapped in,
// packets built again where a dent asks, and swapped out. Nothing may be read outside the
// object, and the shared mesh must be byte for byte as it was after every swap.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "port/dmaPkt.h"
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
#include "truck/sim/deform.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
alignas(16) uint8_t g_heap[4 << 20];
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
  // A body and a wheel, and a subdivided ground patch whose vertices are shared by four cells.
  fuzz_seeds::Write("body_and_wheel",
                    Seed(truckmesh::Join({truckmesh::Box(0, 2.6f, 0.5f, 3.4f, 1.4f, 8.5f, 1, plain),
                                          truckmesh::Box(-4, 0, 7, 0.75f, 2, 2, 1, plain)},
                                         {5096, 0})));
  fuzz_seeds::Write("grid", Seed(truckmesh::Surface(4, 4, 4, 1, plain)));
}

// Every byte the swap may touch: positions, normals, triangles, parts and groups.
std::vector<uint8_t> Shared(const Mesh* m)
{
  std::vector<uint8_t> out;
  auto add = [&out](const void* p, size_t n)
  {
    if (p == nullptr)
      return;
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  add(m->positions.get(), sizeof(PositionRecord) * m->positionCount);
  add(m->normals.get(), 12u * m->normalCount);
  for (uint32_t p = 0; p < m->partCount; ++p)
  {
    const MeshPart& part = m->parts[p];
    // A draw marks the part drawn in its frame: that is the draw's, not the swap's.
    MeshPart record = part;
    record.drawnFrame = 0;
    add(&record, sizeof(record));
    for (uint32_t g = 0; g < part.groupCount; ++g)
    {
      // The draws build the shared mesh's own packets: their references may change.
      MeshGroup group = part.groups[g];
      group.packetRef = 0;
      add(&group, sizeof(group));
      add(part.groups[g].triangles.get(), sizeof(MeshTriangle) * part.groups[g].triangleCount);
    }
  }
  return out;
}

// Whether the tables the check reads lie apart from each other and from the mesh's other
// tables: in an object whose tables overlap, what a draw writes into one (a vertex's stamp, a
// part's drawn frame, a group's packet) shows through another, which is the draw's doing.
bool TablesApart(const Mesh* m)
{
  std::vector<std::pair<uintptr_t, uintptr_t>> spans;
  auto add = [&spans](const void* p, size_t n)
  {
    if (p != nullptr && n != 0)
      spans.emplace_back(reinterpret_cast<uintptr_t>(p), reinterpret_cast<uintptr_t>(p) + n);
  };
  add(m, sizeof(Mesh));
  add(m->positions.get(), sizeof(PositionRecord) * m->positionCount);
  add(m->normals.get(), 12u * m->normalCount);
  add(m->vertices.get(), sizeof(VertexRecord) * m->vertexCount);
  add(m->parts.get(), sizeof(MeshPart) * m->partCount);
  for (uint32_t p = 0; p < m->partCount; ++p)
  {
    const MeshPart& part = m->parts[p];
    add(part.groups.get(), sizeof(MeshGroup) * part.groupCount);
    for (uint32_t g = 0; g < part.groupCount; ++g)
      add(part.groups[g].triangles.get(), sizeof(MeshTriangle) * part.groups[g].triangleCount);
  }
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second)
      return false;
  return true;
}

void Check(const std::vector<uint8_t>& before, const Mesh* m)
{
  if (TablesApart(m) && Shared(m) != before)
    std::abort(); // a swap left the shared mesh changed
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
  obsys_Init();
  mstack_Init();
  mesh3d_Init();
  light_ModuleInit();
  gfx_SetProjection(16384, 100000.0f);
  truck_support::LookAt(&g_view, 0, 10, -30, 0, 0, 0);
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
    Ptr32<void> list = nullptr;
    deform_InitTruck(mesh, &list, 2);
    const std::vector<uint8_t> shared = Shared(mesh);
    const struct
    {
      float point[3], direction[3], strength;
    } dents[] = {
        {{-3.4f, 4, 9}, {1, 0, -1}, 2},   {{0, 2.6f, 9}, {0, 0, -1}, 50},
        {{3, 1, 0}, {-1, 0.2f, 0}, 0.5f}, {{0, 0, 0}, {0, 1, 0}, 1e30f},
        {{1e6f, 0, 0}, {1, 0, 0}, 4},     {{0, 0, 0}, {0, 0, 0}, 1},
        {{1, 1, 1}, {0, -1, 0}, NAN},
    };
    for (int frame = 0; frame < 3; ++frame)
    {
      for (const auto& d : dents)
        deform_Apply(mesh, list.get(), d.point, d.direction, d.strength);
      gameloop_AdvanceFrame(1, 0);
      const uint32_t rebuild = deform_SwapIn(mesh, list.get());
      for (uint32_t p = 0; p < mesh->partCount; ++p)
      {
        MeshPart* part = &mesh->parts[p];
        if (p < 32 && (rebuild & (1u << p)))
        {
          mesh3d_DrawPartRebuilt(mesh, part, 15);
          deform_Rebuilt(list.get(), mesh, p);
        }
        else
          mesh3d_DrawPartLit(mesh, part, 15, nullptr);
      }
      deform_SwapOut(mesh, list.get());
      Check(shared, mesh);
    }
    xlucent_Draw();
  }
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
  return 0;
}
