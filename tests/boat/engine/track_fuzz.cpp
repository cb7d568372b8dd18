// track_fuzz.cpp -- fuzz target over 'H' track records: the input patches the loop fixture's
// entry (words at any place, pointers inside it, counts, a shorter entry), then the track is
// set up; when accepted, its object, waterfall and effect records are instanced, a boat is put
// on a start, and objects move through it (membership, crossings, tripwires) and one
// collision pass runs. Nothing may be written outside the level heap, whose neighbours are
// guarded. Built twice: over the loop fixture, and (TRACK_FUZZ_DEMO) over the demo track,
// placed with the object meshes it names so that its records instance real meshes; the demo
// track is ten times the loop's bytes and objects, and its inputs took ten times as long.
//
// Input: byte 0 the number of patches (mod 32; bit 7, demo track: patches may land in its terrain
// mesh, else they keep to the rest of the entry), byte 1 the size cut (0: none, else the entry
// keeps size x n / 256 bytes), then 8 bytes per patch {u32 place, u32 value} (place mod size,
// 4-byte aligned; bit 0 of the place's top byte: the value is added to the word instead of
// replacing it), then 12 bytes per moving object step {f32 x, f32 z, f32 radius} (at most 64
// steps, 32 on the demo track).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "boat/engine/coll.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/objectid.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "boat/engine/tripwire.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/sim/racer.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/sim_fakes.h"
#include "tests/support/boat/track_fixture.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkboatdata/boat_demo.h"
#include "tools/mkr2/r2_track.h"

namespace
{
#ifndef TRACK_FUZZ_DEMO
#define TRACK_FUZZ_DEMO 0
#endif
constexpr bool DEMO = TRACK_FUZZ_DEMO != 0;
// Steps an input may take. Every step moves the crossers anywhere and updates every object,
// so a few dozen reach what more would; the demo track's steps cost ten times the loop's.
constexpr int STEPS = DEMO ? 32 : 64;
r2build::Entry g_base;
// The demo world without its textures: the track first, then the meshes.
std::vector<r2build::Entry> g_demo;
boat_fakes::PlacedMeshes g_meshes;

uint32_t Get32(const uint8_t* p)
{
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

float GetF(const uint8_t* p)
{
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

template <typename T> T* Make()
{
  if (levelheap_BytesFree() < sizeof(T) + 64)
    return nullptr;
  void* p = levelheap_Alloc(sizeof(T), 0);
  std::memset(p, 0, sizeof(T));
  return static_cast<T*>(p);
}

void Append32(std::vector<uint8_t>& v, uint32_t w)
{
  for (int i = 0; i < 4; ++i)
    v.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

void AppendF(std::vector<uint8_t>& v, float f)
{
  uint32_t w;
  std::memcpy(&w, &f, 4);
  Append32(v, w);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  if (!DEMO)
    g_base = r2build::TrackEntry("HLOOP______", r2build::LoopTrack());
  else
    for (r2build::Entry& e : boatdemo::Entries())
      if (e.name[0] != 'T')
        g_demo.push_back(std::move(e));
  if (DEMO)
    g_meshes.terrainEnd = Get32(&g_demo[0].data[94 * 4]); // the sectors follow the terrain mesh
  if (DEMO)
    fuzz_seeds::WriteIfAsked(
        [&]
        {
          // The demo loop: a lap at the water's middle in 20-degree steps (over three or four
          // sectors each, so the crossings take the path search too), and one with its object,
          // waterfall and effect records patched (record 0 floating, with physics and of class 14;
          // more waterfalls and effects than it has).
          std::vector<uint8_t> demo = {0, 0};
          for (int a = 0; a <= 380; a += 20)
          {
            const double r = a * 3.14159265358979 / 180;
            AppendF(demo, boatdemo::CentreRadius(r) * static_cast<float>(std::cos(r)));
            AppendF(demo, boatdemo::CentreRadius(r) * static_cast<float>(std::sin(r)));
            AppendF(demo, 20);
          }
          fuzz_seeds::Write("demo-lap", demo);
          const std::vector<uint8_t>& track = g_demo[0].data;
          const uint32_t objects = Get32(&track[97 * 4]);
          std::vector<uint8_t> records = {4, 0};
          Append32(records, objects + 16);
          Append32(records, 0x00180000);
          Append32(records, objects + 20);
          Append32(records, 0x0001000E);
          Append32(records, 85 * 4);
          Append32(records, 5);
          Append32(records, 86 * 4);
          Append32(records, 3);
          records.insert(records.end(), demo.begin() + 2, demo.end());
          fuzz_seeds::Write("demo-records", records);
          // Two words of the terrain mesh: its mesh count cut to one, its material count raised.
          std::vector<uint8_t> terrain = {0x80 | 2, 0};
          Append32(terrain, TRACK_MESH_OFFSET + 1 * 4);
          Append32(terrain, 1);
          Append32(terrain, 0x01000000 + TRACK_MESH_OFFSET + 4 * 4);
          Append32(terrain, 3);
          terrain.insert(terrain.end(), demo.begin() + 2, demo.end());
          fuzz_seeds::Write("demo-terrain", terrain);
        });
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        // A lap in 20-degree steps, untouched and with a few patches.
        std::vector<uint8_t> lap = {0, 0};
        for (int a = 0; a <= 400; a += 20)
        {
          AppendF(lap, 600 * std::cos(a * 3.14159265f / 180));
          AppendF(lap, 600 * std::sin(a * 3.14159265f / 180));
          AppendF(lap, 30);
        }
        fuzz_seeds::Write("lap", lap);
        std::vector<uint8_t> patched = {2, 0};
        Append32(patched, 96 * 4 + 0x01000000); // add to the links pointer
        Append32(patched, 36);
        Append32(patched, 100 * 4); // polygon count
        Append32(patched, 30);
        patched.insert(patched.end(), lap.begin() + 2, lap.end());
        fuzz_seeds::Write("patched", patched);
        std::vector<uint8_t> cut = {0, 200};
        cut.insert(cut.end(), lap.begin() + 2, lap.end());
        fuzz_seeds::Write("cut", cut);
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2)
    return 0;
  // The stand-ins' log is emptied at the input's end, not at the next one's start: an input
  // that ends with more heap blocks than it began with costs libFuzzer a second run and a scan
  // of the whole heap.
  struct LogFreedAtEnd
  {
    ~LogFreedAtEnd() { boat_fakes::SimLog().clear(); }
  } const log;
  boat_fakes::StartCollisionEngine(DEMO ? 4u << 20 : 1u << 20);
  boat_fakes::SetSimQuiet(true); // nothing reads the stand-ins' log here
  r2build::Entry& e = DEMO ? g_demo[0] : g_base;
  // The entry is put back after the placement: the patched words one by one (copying the
  // whole entry twice was a tenth of an input). A cut entry keeps the patched one's first bytes
  // and the references inside them: the demo's placing takes the count, the loop's a copy
  // placed in the entry's stead.
  std::vector<std::pair<uint32_t, uint32_t>> undo; // place, word before
  const uint32_t patches = data[0] % 32;
  size_t at = 2;
  const uint32_t full = static_cast<uint32_t>(e.data.size());
  // The demo's patches land in its terrain mesh only when byte 0 asks (bit 7).
  const uint32_t terrain = DEMO && !(data[0] & 0x80) ? g_meshes.terrainEnd - TRACK_MESH_OFFSET : 0;
  for (uint32_t i = 0; i < patches && at + 8 <= size; ++i, at += 8)
  {
    const uint32_t where = Get32(data + at);
    uint32_t place = ((where & 0x00FFFFFF) % (full - terrain)) & ~3u;
    if (place >= TRACK_MESH_OFFSET)
      place += terrain;
    const uint32_t before = Get32(&e.data[place]);
    uint32_t w = Get32(data + at + 4);
    if (where & 0x01000000)
      w += before;
    undo.emplace_back(place, before);
    std::memcpy(&e.data[place], &w, 4);
  }
  const uint32_t bytes =
      data[1]
          ? static_cast<uint32_t>(std::max<size_t>(4, (size_t(full) * data[1] / 256) & ~size_t(3)))
          : full;
  static r2build::Entry cut;
  if (data[1] && !DEMO)
  {
    cut.name = e.name;
    cut.data.assign(e.data.begin(), e.data.begin() + bytes);
    cut.refs.clear();
    for (const auto& r : e.refs)
      if (r.place + 4 <= bytes)
        cut.refs.push_back(r);
    std::swap(e, cut);
  }
  // The demo's meshes are set up once and later inputs get their bytes back (only the track is
  // patched); so does the track's terrain mesh when no patch lands in it or cuts it (its set-up
  // checks were a quarter of an input).
  g_meshes.trackBytes = bytes;
  g_meshes.sameTerrain = bytes >= g_meshes.terrainEnd;
  for (const auto& [place, before] : undo)
    g_meshes.sameTerrain &= place < TRACK_MESH_OFFSET || place >= g_meshes.terrainEnd;
  TrackRecord* track = DEMO ? boat_fakes::PlaceWorld(g_demo, &g_meshes) : boat_fakes::PlaceTrack(e);
  if (data[1] && !DEMO)
    std::swap(e, cut);
  for (auto it = undo.rbegin(); it != undo.rend(); ++it)
    std::memcpy(&e.data[it->first], &it->second, 4);
  if (!track)
    return 0;
  if (sector_LoadCache(track, 0))
  {
    // Two crossers (one with a racer record and a body, one plain) follow the steps.
    static RacerRecord* racer;
    racer = Make<RacerRecord>();
    WorldOb* obs[2] = {Make<WorldOb>(), Make<WorldOb>()};
    CollHit* store = Make<CollHit>(); // 40 bytes: room for one sphere
    float* sphere = store ? store->point : nullptr;
    CollSphereList* list = Make<CollSphereList>();
    if (racer && obs[0] && obs[1] && sphere && list)
    {
      racer->flags = RACER_HUMAN | RACER_LOCAL;
      sphere[0] = 10;
      list->count = 1;
      list->spheres = sphere;
      for (WorldOb* ob : obs)
      {
        worldob_Init(ob);
        ob->flags = WORLDOB_TRIPWIRES | WORLDOB_KEEP_OFF_TRACK;
        ob->sphere[3] = 10;
        ob->collisionId = 35;
      }
      obs[0]->racer = racer;
      racer->worldOb = obs[0];
      if (RigidBody* body = Make<RigidBody>())
      {
        const float inv[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        rbody_Init(body, &obs[0]->orient, inv, 0, 1, 0);
        obs[0]->body = body;
      }
      for (WorldOb* ob : obs)
      {
        worldob_Add(ob);
        gamecoll_AddForId(ob == obs[0] ? 110u : 96u, ob, ob == obs[0] ? &racer->physBoat : nullptr,
                          ob == obs[0] ? racer : nullptr, list);
      }
      // The track's records as a race start instances them.
      track_LoadObjects(DEMO ? objectid_Dispatch : nullptr);
      track_AddWaterfalls();
      track_StartEffects();
      racer->gridPosition = data[0];
      track_PlaceAtStart(racer, static_cast<int8_t>(data[1]), data[0] & 1);
      int k = 0;
      for (; at + 12 <= size && k < STEPS; at += 12, ++k)
      {
        WorldOb* ob = obs[k & 1];
        const float x = GetF(data + at), z = GetF(data + at + 4), r = GetF(data + at + 8);
        if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(r) || std::fabs(x) > 1e6f ||
            std::fabs(z) > 1e6f)
          continue;
        ob->orient.pos[0] = x;
        ob->orient.pos[2] = z;
        ob->sphere[3] = std::fmin(std::fabs(r), 2000.0f);
        worldob_UpdateBounds(ob, k & 2);
        ++gameloop_FrameCounter;
        worldcoll_Update();
        worldob_UpdateAll(1);
      }
    }
    sector_UnloadCache();
  }
  if (!boat_fakes::GuardsIntact())
  {
    std::fprintf(stderr, "track_fuzz: a write outside the level heap\n");
    std::abort();
  }
  return 0;
}
