// waterspray_fuzz.cpp -- fuzz target over spray meshes: the input describes a mesh object (its
// group count, a table of vertices, triangle lists with raw material ids and vertex indices,
// the vertex count word) and a few raw bytes written over the built entry; the entry is placed
// as the loader would (the mesh check first), its emitters built, then run for a dozen frames
// on a boat moving over flat water. Nothing may crash or read outside the records, and every
// emitter keeps to its limits.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/water.h"
#include "boat/sim/waterspray.h"
#include "tests/boat/sim/water_fuzz_setup.h"
#include "tests/support/boat/track_fixture.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkboatassets/spray_builder.h"
#include "tools/mkr2/r2_track.h"

namespace
{
using waterfuzz::Reader;

r2build::Entry Track()
{
  r2build::Track t;
  for (int i = 0; i < 2; ++i)
  {
    r2build::TrackEdge e;
    e.x = -200.0f;
    e.z = 400.0f * static_cast<float>(i);
    e.dx = 400.0f;
    e.dz = 0.0f;
    t.edges.push_back(e);
  }
  r2build::TrackSector s;
  s.nearEdge = 0;
  s.farEdge = 1;
  s.visible = {0};
  t.sectors.push_back(s);
  return r2build::TrackEntry("HSPRAYFUZZ_", t);
}

// Input layout: groups, vertex count (up to 24), the vertices (three signed bytes each, in
// eighths of a foot), list count (up to 4), then per list a material id word and a triangle
// count (up to 40) with three vertex-index bytes each; then the vertex-count word mode and up to
// four (offset, byte) patches of the entry.
std::vector<uint8_t> Seed(const std::vector<boatassets::SprayOutline>& outlines)
{
  const r2build::Mesh m = boatassets::SprayMesh(outlines);
  std::vector<uint8_t> out = {1, static_cast<uint8_t>(m.positions.size())};
  for (const auto& p : m.positions)
    for (float c : p)
      out.push_back(static_cast<uint8_t>(static_cast<int8_t>(std::lround(8.0f * c))));
  out.push_back(static_cast<uint8_t>(m.parts[0].groups.size()));
  for (const r2build::MeshGroup& g : m.parts[0].groups)
  {
    for (int k = 0; k < 4; ++k)
      out.push_back(static_cast<uint8_t>(g.id >> (8 * k)));
    out.push_back(static_cast<uint8_t>(g.triangles.size()));
    for (const auto& t : g.triangles)
      out.insert(out.end(), {static_cast<uint8_t>(t[0]), static_cast<uint8_t>(t[3]),
                             static_cast<uint8_t>(t[6])});
  }
  out.push_back(0); // the true vertex count
  out.push_back(0); // no patches
  return out;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        fuzz_seeds::Write("craft", Seed(boatassets::CraftSpray(boatassets::Shapes()[0])));
        fuzz_seeds::Write("two_bows",
                          Seed({{0, {{-8, -1, -4}, {0, -1, 9}, {8, -1, -4}}},
                                {0, {{-12, -1, -14}, {12, -1, -14}}},
                                {1, {{15, -1, -15}, {0, -1, -15.5f}, {-15, -1, -15}}}}));
      });
  boat_fakes::Init(2u << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Reader in{data, size};
  boat_fakes::Init(2u << 20);
  boat_fakes::ResetSim();
  sector_Init();
  water_Init();
  waterspray_Startup();

  r2build::Mesh m;
  m.pairs = {{0.0f, 0.0f}};
  m.colorNormals = {0};
  m.normals = {{0.0f, 1.0f, 0.0f}};
  m.colorWeights = {{1, 1, 1, 1}};
  const int groups = in.Byte() % 4;
  const int vertices = in.Byte() % 25;
  for (int i = 0; i < vertices; ++i)
  {
    std::array<float, 3> p{};
    for (float& c : p)
      c = static_cast<float>(static_cast<int8_t>(in.Byte())) / 8.0f;
    m.positions.push_back(p);
  }
  r2build::MeshPart part;
  const int lists = in.Byte() % 5;
  for (int l = 0; l < lists; ++l)
  {
    r2build::MeshGroup g;
    g.id = in.Word();
    const int tris = in.Byte() % 41;
    for (int t = 0; t < tris; ++t)
    {
      std::array<uint16_t, 9> tri{};
      for (int c = 0; c < 3; ++c)
        tri[3 * c] = in.Byte();
      g.triangles.push_back(tri);
    }
    part.groups.push_back(g);
  }
  for (int i = 0; i < groups; ++i)
    m.parts.push_back(part);
  r2build::Entry mesh = boatassets::SprayEntry("GFUZZSPRAY_", m);
  // The vertex count word: true, or any other.
  const uint8_t mode = in.Byte();
  if (mode & 1)
  {
    const uint32_t count = in.Word();
    std::memcpy(&mesh.data[8], &count, 4);
  }
  // Raw bytes over the data; the words the loader fills with addresses keep their references,
  // and the next-level link (byte 200, the loader's) stays clear.
  const int patches = in.Byte() % 5;
  for (int i = 0; i < patches; ++i)
  {
    const uint32_t at = in.Word() % static_cast<uint32_t>(mesh.data.size());
    const uint8_t value = in.Byte();
    bool reference = at >= 200 && at < 204;
    for (const r2build::Reference& r : mesh.refs)
      reference |= at >= r.place && at < r.place + 4;
    if (!reference)
      mesh.data[at] = value;
  }

  // Placed as the loader would, the mesh check first; the mesh lies at the low end's start.
  auto* low = static_cast<uint8_t*>(levelheap_GetEnd(0));
  TrackRecord* track = boat_fakes::PlaceWorld({mesh, Track()});
  if (!track)
    return 0;
  sector_LoadCache(track, 0);
  waterspray_Init(0);
  const uint8_t* object = low + 32;
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  if (!ob)
    return 0;
  worldob_Init(ob);
  ob->orient.pos[2] = 100.0f;
  ob->sphere[3] = 4.0f;
  ob->tws.sector = sector_Find(nullptr, 0.0f, 100.0f);
  const float eye[3] = {0.0f, 10.0f, 60.0f};
  waterspray_SetEye(eye);
  waterspray_AddMeshEmitters(object, static_cast<uint32_t>(mesh.data.size()), "GFUZZSPRAY_",
                             nullptr, ob, nullptr, nullptr);
  for (int i = 0; i < WATERSPRAY_EMITTERS; ++i)
  {
    const SprayEmitter* e = waterspray_Emitter(i);
    if (e->inUse && (e->pointCount > WATERSPRAY_POINTS || e->kind < 0 || e->kind > 1))
      std::abort();
  }
  // A dozen frames forward and turning: releases, particles in flight.
  for (int f = 0; f < 12; ++f)
  {
    ob->orient.pos[2] += 2.0f;
    ob->orient.pos[0] += 0.5f * static_cast<float>(f & 3);
    ob->tws.sector = sector_Find(ob->tws.sector.get(), ob->orient.pos[0], ob->orient.pos[2]);
    waterspray_Update();
    ++gameloop_FrameCounter;
  }
  if (waterspray_Live() > waterspray_Capacity())
    std::abort();
  return 0;
}
