// figure_fuzz.cpp -- fuzz target over figure model files: the input is the file's bytes (counts,
// indices, vertex counts and child counts as they come). A file the loader takes is
// transformed and drawn at instances naming every tree, a copy tree and trees past the
// model's; nothing may be read outside the file or the model.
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
#include "tools/mktruckdata/truck_figure.h"
#include "truck/engine/figure.h"
#include "truck/engine/gfx.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/view.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
alignas(16) uint8_t g_heap[2 << 20];
View g_view;
FigureInstance g_instances[4];

void WriteSeeds()
{
  fuzz_seeds::Write("demo_trees", truckfigure::Build(truckfigure::DemoTrees()));
  truckfigure::Figure one;
  one.textures = {"TNONE_____A"};
  one.meshes = {
      {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}, {0, 0, 1, 0, 0, 1}, {0, 0, -1}, 0}}}};
  one.trees = {{{0, 0, 0}, {0, 1}}};
  fuzz_seeds::Write("one_billboard", truckfigure::Build(one));
}

} // namespace

int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 18))
    return 0;
  truck_support::InitFrame();
  dmaPktEnd();
  dmaPktBegin();
  levelheap_Init(g_heap, sizeof(g_heap), 0);
  figure_ModuleInit();
  mstack_Init();
  gfx_SetProjection(16384, 100000.0f);
  truck_support::LookAt(&g_view, 0, 0, 0, 0, 0, 10);
  mesh3d_ResetLightWindow();
  const std::vector<uint8_t> file(data, data + size);
  if (figure_Load(file.data(), static_cast<uint32_t>(size)))
  {
    figure_Update(nullptr);
    const float at[4][3] = {{0, -2, 20}, {-30, 0, 25}, {5, 40, 10}, {0, 0, -5}};
    for (uint16_t i = 0; i < 4; ++i)
    {
      std::memcpy(g_instances[i].position, at[i], 12);
      g_instances[i].flags = i == 1 ? FIGURE_INSTANCE_COPY : 0;
      g_instances[i].tree = i == 3 ? 0xFFFF : i;
      g_instances[i].copyTree = 1;
    }
    figure_DrawInstances(4, g_instances);
  }
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
  return 0;
}
