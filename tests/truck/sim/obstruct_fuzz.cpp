// obstruct_fuzz.cpp -- fuzz target over a track obstruction's instance words: the input's first
// 14 bytes are the class argument (u16, its low byte the type), the game-collision type it
// names (u16), the instance flags (u16), the mass and the scale (floats); each byte after them
// is one frame: a kick to the body (its direction and size), then the world update and the
// collision pass over a flat pad of the loop fixture. No words may make the creation, the
// ground response, the righting or the contacts read or write outside their records, or
// convert a value out of range.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/actsys.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/rbody.h"
#include "truck/engine/sector.h"
#include "truck/engine/tws.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/gamecoll.h"
#include "truck/sim/obstruct.h"
#include "truck/sim/physcoll.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
uint8_t g_heap[1 << 21];
Mesh g_mesh;
WorldOb g_ob;
R2Instance g_instance;
bool g_loaded = false;

constexpr size_t HEADER = 14;
constexpr int FRAMES = 120;

void Load()
{
  mktrucktrack::Track t = mktrucktrack::LoopFixture();
  t.slabs = {{{{{260, 0, -120}, {260, 0, -10}, {340, 0, -10}, {340, 0, -120}}}, 0, 0}};
  t.collisionCell = 10.0f;
  sector_UnloadCache();
  levelheap_Init(g_heap, sizeof(g_heap), 0);
  worldcoll_ModuleReset();
  g_loaded = truck_support::LoadTrack(mktrucktrack::Build(t)) != nullptr;
  rbody_InitPool();
  gameloop_SetTickRate(2);
  // A 1.5 by 2.5 by 1.5 ft block standing on its base.
  g_mesh = Mesh{};
  g_mesh.bounds.centre[1] = 1.25f;
  g_mesh.bounds.radius = 1.6f;
  g_mesh.bounds.cornerCount = 8;
  for (int c = 0; c < 8; ++c)
  {
    g_mesh.bounds.corners[c][0] = (c & 1) ? 0.75f : -0.75f;
    g_mesh.bounds.corners[c][1] = (c & 2) ? 2.5f : 0.0f;
    g_mesh.bounds.corners[c][2] = (c & 4) ? 0.75f : -0.75f;
  }
}

void WriteSeeds()
{
  struct Seed
  {
    uint16_t argument, gameColl, flags;
    float mass, scale;
    std::vector<uint8_t> frames;
  };
  const Seed seeds[] = {
      // A cone kicked over, then left to settle.
      {3, 25, 0x4, 10.0f, 1.0f, {0x9f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      // A barrel kicked up and kicked again in the air, with the kick-up flag.
      {5, 24, 0xc, 40.0f, 1.5f, {0x7f, 0x00, 0xf3, 0x00, 0x00, 0x00}},
      // A bad type, a racer's type, no mass, a zero scale.
      {7, 20, 0x4, 0.0f, 0.0f, {0x55, 0x55}},
      {0x1ff, 31, 0x4, -5.0f, 3.0f, {0x11, 0x22, 0x33}},
  };
  int i = 0;
  for (const Seed& s : seeds)
  {
    std::vector<uint8_t> in(HEADER);
    std::memcpy(in.data(), &s.argument, 2);
    std::memcpy(in.data() + 2, &s.gameColl, 2);
    std::memcpy(in.data() + 4, &s.flags, 2);
    std::memcpy(in.data() + 6, &s.mass, 4);
    std::memcpy(in.data() + 10, &s.scale, 4);
    in.insert(in.end(), s.frames.begin(), s.frames.end());
    fuzz_seeds::Write("instance" + std::to_string(i++), in.data(), in.size());
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < HEADER || size > HEADER + FRAMES)
    return 0;
  if (!g_loaded)
    Load();
  float mass, scale;
  std::memcpy(&mass, data + 6, 4);
  std::memcpy(&scale, data + 10, 4);
  void* mark = level_GetMark();
  gamecoll_ModuleReset();
  gamecoll_SetHandlers();
  physcoll_ModuleReset();
  gameloop_ResetFrameTiming();
  tws_Clear(&g_ob.membership);
  worldob_Init(&g_ob);
  g_instance = R2Instance{};
  std::memcpy(&g_instance.argument, data, 2);
  std::memcpy(&g_instance.gameColl, data + 2, 2);
  std::memcpy(&g_instance.flags, data + 4, 2);
  g_instance.mass = mass, g_instance.scale = scale;
  g_ob.mesh = &g_mesh;
  g_ob.scale = scale;
  std::memcpy(g_ob.localSphere, g_mesh.bounds.centre, 12);
  g_ob.localSphere[3] = g_mesh.bounds.radius;
  g_ob.orient.pos[0] = 300.0f, g_ob.orient.pos[1] = 0.5f, g_ob.orient.pos[2] = -60.0f;
  worldob_UpdateBounds(&g_ob, 1);
  obstruct_Init(&g_ob, &g_instance);
  if (g_ob.record && gamecoll_InitObject(&g_ob, &g_instance, 0) != nullptr)
    for (size_t f = HEADER; f < size; ++f)
    {
      const uint8_t b = data[f];
      if (RigidBody* rb = g_ob.body.get(); rb != nullptr && b != 0)
      {
        // Direction from the low five bits round the compass and up, size from the top three.
        const float a = static_cast<float>(b & 7) * 0.785398f;
        const float up = static_cast<float>((b >> 3) & 3) * 0.5f;
        const float s = 40.0f * static_cast<float>(b >> 5);
        rb->LinearVelocity_WS[0] += s * std::cos(a);
        rb->LinearVelocity_WS[1] += s * up;
        rb->LinearVelocity_WS[2] += s * std::sin(a);
        rb->AngularMomentum_WS[0] += 0.1f * s * rb->Mass;
        obstruct_SetAwake(&g_ob, 1);
      }
      gameloop_AdvanceFrame(1, 0);
      obstruct_Work(&g_ob);
      objcoll_Update();
    }
  objcoll_RemoveAll();
  tws_Clear(&g_ob.membership);
  g_ob.collision = nullptr;
  level_Release(mark);
  worldcoll_ClearHits();
  truck_support::TakeDebugLog();
  return 0;
}
