// debris.cpp -- the parts a crash throws off a truck: the table of part meshes, the pool with
// its oldest part recycled, the burst, the upkeep and the fading draw.
#include "truck/sim/debris.h"

#include <algorithm>
#include <cstring>

#include "engine/mesh3d.h"
#include "truck/engine/flow.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/obsys.h"
#include "truck/engine/rbody.h"
#include "truck/engine/render_calls.h"
#include "truck/sim/gamecoll.h"
#include "truck/sim/obstruct.h"
#include "truck/sim/racer.h"
#include "truck/sim/racer_calls.h"

namespace
{
// The sounds are ours: the gear wheels share one, the shock absorbers and the muffler another.
constexpr uint32_t SOUND_FAN = 0x6a1c0e41u, SOUND_GEAR = 0x3d9b52a7u, SOUND_FLYWHEEL = 0x81f4c3d2u,
                   SOUND_RATTLE = 0x52e07b19u;
struct Kind
{
  const char* name;
  uint32_t sound;
};
// The throw cursor walks the loaded table in this order, so successive parts differ, with a gear
// wheel at every second entry.
constexpr Kind KINDS[DEBRIS_KINDS] = {
    {"GVXFANBLDHo", SOUND_FAN},    {"GVXGERWLAHo", SOUND_GEAR},   {"GVXFLYWHLHo", SOUND_FLYWHEEL},
    {"GVXGERWLBHo", SOUND_GEAR},   {"GVXLNGSHKHo", SOUND_RATTLE}, {"GVXGERWLCHo", SOUND_GEAR},
    {"GVXMUFFLRHo", SOUND_RATTLE}, {"GVXGERWLDHo", SOUND_GEAR},   {"GVXSHTSHKHo", SOUND_RATTLE}};
constexpr uint32_t SOUND_CATEGORY_PARTS = 6;
constexpr uint16_t COLLISION_PARTS = 29;
constexpr int OBSTRUCT_PARTS = 5;

struct Entry
{
  // An entry's index matches its place in KINDS only while no earlier mesh is missing.
  Mesh* mesh;
  uint32_t sound;
};

struct Pending
{
  // Held from the burst until the next debris_Update, so the racer must stay valid until then.
  RacerRecord* racer;
  int count;
};
constexpr int DEBRIS_PENDING = 16;

struct Module
{
  Pending queue[DEBRIS_PENDING];
  int pending;
  Entry table[DEBRIS_KINDS];
  int entries;
  int cursor;
  int loaded;
};
Module s_module;
// In the static image: the world objects' 32-bit pointers may hold them.
DebrisPart s_parts[DEBRIS_POOL];

void Release(DebrisPart* p)
{
  // The obstruction and the body stay in the record for its next part.
  worldob_Remove(&p->ob);
  p->live = 0;
}

// A free record is taken first; with all of them live, the one with the smallest birth is released
// and reused. The record is not marked live here, so a spawn that fails later leaves it free.
DebrisPart* TakeRecord()
{
  DebrisPart* oldest = nullptr;
  for (DebrisPart& p : s_parts)
  {
    if (!p.live)
      return &p;
    if (oldest == nullptr || p.birth < oldest->birth)
      oldest = &p;
  }
  Release(oldest);
  return oldest;
}
} // namespace

namespace
{
void LoadTable();
void debris_Throw(int count, RacerRecord* racer);
} // namespace

void debris_Reset()
{
  // The level heap the parts' bodies came from is gone with the last mode.
  for (DebrisPart& p : s_parts)
    p = DebrisPart{};
  // This also drops waiting bursts and clears the loaded flag, without which LoadTable would
  // return at once with an empty table.
  s_module = Module{};
  LoadTable();
}

namespace
{
void LoadTable()
{
  if (s_module.loaded)
    return;
  // Set before the loop, so the names are tried once even if no mesh is found.
  s_module.loaded = 1;
  for (const Kind& k : KINDS)
    if (obsys_Exists(k.name))
      if (auto* m = static_cast<Mesh*>(obsys_Load(k.name)))
        s_module.table[s_module.entries++] = Entry{m, k.sound};
}
} // namespace

DebrisPart* debris_SpawnPart(int kind, const float* position, const float* velocity,
                             const float* spin)
{
  LoadTable();
  if (kind < 0 || kind >= s_module.entries)
    return nullptr;
  DebrisPart* p = TakeRecord();
  // The two pointers are saved across the wipe of the world object, so a recycled record reuses
  // them instead of creating new ones.
  const Ptr32<ObstructData> obstruct = p->obstruct;
  const Ptr32<RigidBody> body = p->ob.body;
  p->ob = WorldOb{};
  worldob_InitWithMesh(&p->ob, s_module.table[kind].mesh);
  p->ob.scale = DEBRIS_SCALE;
  // Scaled along with the mesh, and only after the mesh set-up, so that the sphere fits the
  // enlarged part.
  p->ob.localSphere[3] *= DEBRIS_SCALE;
  p->ob.draw = reinterpret_cast<void*>(&debris_Draw);
  p->ob.owner = p;
  p->ob.body = body;
  p->ob.record = obstruct.get();
  std::memcpy(p->ob.orient.pos, position, sizeof(p->ob.orient.pos));
  std::memset(p->rest, 0, sizeof(p->rest));
  p->up[0] = 0.0f, p->up[1] = 1.0f, p->up[2] = 0.0f;
  if (!p->obstruct)
  {
    p->obstruct = Obstruct_Create(&p->ob, OBSTRUCT_PARTS, 1000.0f, 300.0f);
    p->ob.record = p->obstruct.get();
  }
  if (!p->obstruct || gamecoll_InitById(COLLISION_PARTS, &p->ob, 1) == nullptr)
    return nullptr;
  // A recycled record skips Obstruct_Create, so its mass and the other values are given here.
  obstruct_SetPhysicsInfo(&p->ob, OBSTRUCT_PARTS, 1000.0f, 300.0f);
  rbody_SetVelocities(p->ob.body.get(), velocity, spin);
  // Set last, so a part whose collision failed is never counted, drawn from the pool as the
  // oldest, or expired.
  p->live = 1;
  return p;
}

namespace
{
void debris_Throw(int count, RacerRecord* racer)
{
  // This also keeps the modulo below from dividing by zero.
  if (s_module.entries == 0)
    return;
  WorldOb* truck = racer->truck.get();
  const float* v = racer->physics->body.LinearVelocity_WS;
  // The part keeps 95 percent of the truck's horizontal speed and gains 120 upwards: (200, 0, 100)
  // gives (190, 120, 95).
  const float velocity[3] = {0.95f * v[0], v[1] + 120.0f, 0.95f * v[2]};
  const float spin[3] = {4.0f, 20.0f, 3.0f};
  // More than the pool holds would only recycle parts of the same burst.
  const int n = std::min(count, DEBRIS_POOL);
  for (int i = 0; i < n; ++i)
  {
    const int kind = s_module.cursor;
    // The cursor lives on between bursts, so single-part bursts also go through the kinds in turn;
    // with nine entries, 8 is followed by 0.
    s_module.cursor = (s_module.cursor + 1) % s_module.entries;
    DebrisPart* p = debris_SpawnPart(kind, truck->orient.pos, velocity, spin);
    if (p == nullptr)
      break;
    sound_SetCategory(SOUND_CATEGORY_PARTS);
    sound_Spawn(s_module.table[kind].sound, 255, 128, 240, 1, nullptr);
    sound_ResetSpawnDefaults();
    p->ob.membership.sector = truck->membership.sector;
    worldob_Add(&p->ob, nullptr);
    obstruct_Start(&p->ob);
    obstruct_SetIgnored(&p->ob, truck);
    // debris_SpawnPart leaves birth alone; fading, expiry and recycling all rely on this value.
    p->birth = frame_GetCounter();
  }
}

} // namespace

void debris_Burst(int count, RacerRecord* racer)
{
  // Asked for in the collision pass, whose level heap goes back at its end: the upkeep throws
  // the parts, before the next pass.
  if (s_module.pending < DEBRIS_PENDING)
    s_module.queue[s_module.pending++] = Pending{racer, count};
}

void debris_Update()
{
  for (int i = 0; i < s_module.pending; ++i)
    debris_Throw(s_module.queue[i].count, s_module.queue[i].racer);
  s_module.pending = 0;
  // Read after the throws, so new parts have age 0. The unsigned subtraction stays right when the
  // counter wraps: from 0xfffffff0 to 0x10 is 32 frames.
  const uint32_t now = frame_GetCounter();
  for (DebrisPart& p : s_parts)
    if (p.live && now - p.birth >= DEBRIS_LIFE)
      Release(&p);
}

void debris_RemoveAll()
{
  for (DebrisPart& p : s_parts)
    if (p.live)
      Release(&p);
}

float debris_Alpha(uint32_t age)
{
  if (age <= DEBRIS_FADE_FROM)
    return 1.0f;
  // Age 1030 gives 0.5 and age 1060 gives 0, one frame before debris_Update removes the part at
  // 1061.
  return std::max(0.0f, 1.0f - static_cast<float>(age - DEBRIS_FADE_FROM) / 60.0f);
}

void debris_Draw(WorldOb* ob)
{
  const auto* p = static_cast<const DebrisPart*>(ob->owner.get());
  if (p == nullptr || ob->mesh.get() == nullptr)
    return;
  const uint32_t age = frame_GetCounter() - p->birth;
  if (age > DEBRIS_FADE_FROM)
    mesh3d_SetAlpha(debris_Alpha(age));
  mesh3d_DrawLod(ob->mesh.get(), 15, 1, 0);
}

int debris_LiveCount()
{
  int n = 0;
  for (const DebrisPart& p : s_parts)
    n += p.live ? 1 : 0;
  return n;
}

int debris_KindCount()
{
  // Loads the table if need be, so the count is right even before the first spawn.
  LoadTable();
  return s_module.entries;
}
