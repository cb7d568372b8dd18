// animation_fuzz.cpp -- fuzz target over the two animated classes' inputs. The first byte picks
// one: a generic animation's data object (directory, tracks and keys as they come), built over
// a two-part mesh, posed at frames before, inside and past its keys and advanced; or a card's
// instance bits (flag word, the field behind its class type, the set's frame count), two
// records of it in one group stepped through many frames. Nothing may be read outside the
// object, the set or the pose buffer.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/fuzz_target.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_main.h"
#include "tests/truck/engine/mesh_fixture.h"
#include "tools/mktruckdata/truck_world.h"
#include "truck/engine/actsys.h"
#include "truck/engine/cardanim.h"
#include "truck/engine/genanim.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/mtx4.h"
#include "truck/engine/obsys.h"
#include "truck/engine/tmu.h"
#include "truck/engine/worldob.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
alignas(16) uint8_t g_heap[1 << 20];
TmuTexture g_frames[36];
Ptr32<TmuTexture> g_frameList[36];
CardTextureSet g_set;
WorldOb g_obs[2];
R2Instance g_instances[2];

void WriteSeeds()
{
  using truckworld::AnimData;
  auto tagged = [](uint8_t kind, truckworld::Bytes b)
  {
    b.insert(b.begin(), kind);
    return b;
  };
  fuzz_seeds::Write("sign", tagged(0, AnimData({{2,
                                                 {},
                                                 {{0, 66, {0, 0, 0}},
                                                  {66, 133, {0, 21845, 0}},
                                                  {133, 199, {0, 43690, 0}},
                                                  {199, 199, {0, 65535, 0}}}}})));
  fuzz_seeds::Write(
      "tree",
      tagged(0,
             AnimData({{2,
                        {{0, 99, {0, 0, 0}, {0, 0.01f, 0}}, {100, 199, {0, 1, 0}, {0, -0.01f, 0}}},
                        {{0, 100, {0, 0, -1800}}, {100, 199, {0, 0, 1800}}}},
                       {1, {{5, 3, {1, 2, 3}, {0, 0, 0}}}, {}}})));
  // Cards: flag word, field, frame count.
  auto card = [&](uint32_t word, uint16_t field, uint8_t count)
  {
    truckworld::Bytes b(7);
    std::memcpy(b.data(), &word, 4);
    std::memcpy(b.data() + 4, &field, 2);
    b[6] = count;
    return tagged(1, b);
  };
  fuzz_seeds::Write("card_back_and_forth",
                    card(1u << 31 | 7u << 22 | 1u << 16 | 3u << 11 | 2, 6, 5));
  fuzz_seeds::Write("card_fade", card(1u << 30 | 15 | 4u << 9 | 3u << 13 | 1u << 21, 0, 0));
}

void Animation(const uint8_t* data, size_t size)
{
  truckmesh::MaterialSpec plain;
  plain.mode = 0;
  Mesh* mesh = truck_test::PrepareMesh(truckmesh::Join({truckmesh::Box(0, 1, 0, 1, 1, 1, 1, plain),
                                                        truckmesh::Box(0, 4, 0, 1, 1, 1, 1, plain)},
                                                       {1, 2}))
                   .mesh;
  auto* bytes = static_cast<uint8_t*>(level_Alloc(static_cast<uint32_t>(size) + 4));
  if (mesh == nullptr || bytes == nullptr)
    return;
  std::memcpy(bytes, data, size);
  GenAnimRecord* r = genanim_BuildRecord(bytes, static_cast<uint32_t>(size), mesh, "XFUZZED_P0");
  if (r == nullptr)
    return;
  for (float t : {-5.0f, 0.0f, 50.5f, 150.0f, 199.0f, 250.0f})
    for (uint32_t i = 0; i < r->trackCount; ++i)
      genanim_EvaluatePose(r, r->tracks[i].get(), mesh, t, genanim_PoseBuffer());
  genanim_SetRate(r, 7.5f);
  r->loopCount = 2;
  for (int i = 0; i < 100; ++i)
    genanim_Advance(r);
}

void Cards(const uint8_t* data, size_t size)
{
  if (size < 7)
    return;
  cardanim_ModuleInit();
  g_set.count = data[6] % 37;
  for (uint32_t k = 0; k < 36; ++k)
    g_frameList[k] = &g_frames[k];
  g_set.textures = g_frameList;
  for (int i = 0; i < 2; ++i)
  {
    g_instances[i] = R2Instance{};
    std::memcpy(&g_instances[i].value, data, 4);
    std::memcpy(&g_instances[i].argument, data + 4, 2);
    worldob_Init(&g_obs[i]);
    cardanim_CreateWithSet(&g_obs[i], &g_instances[i], &g_set);
  }
  for (int f = 0; f < 400; ++f)
    for (WorldOb& ob : g_obs)
    {
      if (ob.record.get() == nullptr)
        continue;
      if (g_instances[0].value & CARD_FADE)
        cardanim_StepFade(static_cast<CardFadeAnim*>(ob.record.get()));
      else if (g_set.count != 0)
      {
        auto* a = static_cast<CardFrameAnim*>(ob.record.get());
        // What the draw takes for the frame: only an index inside the set.
        if (cardanim_StepFrame(a) && a->current >= 0 &&
            static_cast<uint32_t>(a->current) < g_set.count)
          (void)g_set.textures.get()[a->current].get()->name[0];
      }
    }
}
} // namespace

int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1 || size > (1u << 16))
    return 0;
  levelheap_Init(g_heap, sizeof(g_heap), 0);
  truck_support::InitMeshMemory(1u << 20);
  // The object system's marks count words from its base: without it a packet build's release
  // lands at the heap address cut to the mark's width.
  obsys_Init();
  genanim_ModuleReset();
  if (data[0] & 1)
    Cards(data + 1, size - 1);
  else
    Animation(data + 1, size - 1);
  truck_support::TakeDebugLog();
  return 0;
}
