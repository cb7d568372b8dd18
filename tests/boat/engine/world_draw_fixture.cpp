// world_draw_fixture.cpp -- a set-up track with terrain meshes for the world drawing.
#include "tests/boat/engine/world_draw_fixture.h"

#include <cstring>
#include <map>

#include "boat/engine/coll.h"
#include "boat/engine/flow.h"
#include "boat/engine/objectid.h"
#include "boat/engine/tripwire.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "console/ee/memory.h"
#include "port/dmaPkt.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/support/boat/sim_fakes.h"
#include "tests/support/boat/track_fixture.h"

namespace worlddraw
{
namespace ee = console::ee;

namespace
{
// Filled by TerrainOf on its first lookup after a load and cleared by each load, since packet
// addresses belong to one placed mesh.
std::map<uint32_t, int> s_terrain; // packet -> 100 x sector + mesh
std::vector<uint32_t> s_first;     // first terrain mesh of each sector
std::vector<int> s_counts;
Mesh3dObject* s_meshes;
} // namespace

void Start()
{
  meshtest::Start();
  meshtest::FrontView();
  boat_fakes::ResetSim();
  sector_Init();
  coll_Init();
  worldcoll_InitList();
  tripwire_Init();
  objectid_Init();
  worldlight_InitHook();
  worldob_InitDraw();
  mesh3d_ResetLightRange();
  s_terrain.clear();
  s_first.clear();
  s_counts.clear();
  s_meshes = nullptr;
}

// meshes holds the number of terrain meshes for each sector, taken one after the other from
// terrainMesh's parts. Returns null if the track cannot be placed or its sector cache does not
// load.
TrackRecord* LoadWithTerrain(const r2build::Track& track, const r2build::Mesh& terrainMesh,
                             const std::vector<int>& meshes,
                             const std::map<std::string, const void*>& textures)
{
  TrackRecord* t = boat_fakes::PlaceTrack(r2build::TrackEntry("HTRACK_____", track));
  if (!t)
    return nullptr;
  s_counts = meshes;
  s_first.clear();
  s_terrain.clear();
  // A running sum: counts of 2, 0 and 3 give first meshes 0, 2 and 2.
  uint32_t next = 0;
  for (int n : meshes)
  {
    s_first.push_back(next);
    next += static_cast<uint32_t>(n);
  }
  if (!terrainMesh.parts.empty())
  {
    s_meshes = meshtest::Place(r2build::MeshEntry("GTERRAIN___", terrainMesh), textures);
    // The track's terrain header takes the mesh object's arrays; its light templates stay.
    auto* terrain =
        reinterpret_cast<Mesh3dObject*>(reinterpret_cast<uint8_t*>(t) + TRACK_MESH_OFFSET);
    const uint32_t templateCount = terrain->templateCount, templates = terrain->templates;
    // Copies the header only, so the track and s_meshes share the same arrays afterwards. It also
    // overwrites the two template fields, which is why they are saved before and put back after.
    std::memcpy(static_cast<void*>(terrain), s_meshes, sizeof(Mesh3dObject));
    terrain->templateCount = templateCount;
    terrain->templates = templates;
    Sector* sectors = t->sectors.get();
    for (size_t i = 0; i < meshes.size() && i < t->sectorCount; ++i)
    {
      sectors[i].meshCount = static_cast<uint32_t>(meshes[i]);
      // The address is a plain number, so the mesh index is scaled to bytes by hand. A sector
      // without meshes gets 0.
      sectors[i].meshes = meshes[i] ? terrain->meshes + s_first[i] * sizeof(MeshRecord) : 0;
    }
  }
  if (!sector_LoadCache(t, 0))
    return nullptr;
  return t;
}

TrackRecord* Load(const r2build::Track& track, const std::vector<int>& meshes)
{
  // One part per sector mesh, a quad that never culls (its sphere holds the whole track and the
  // camera).
  r2build::Mesh m = meshtest::Quad();
  m.flags = MESH3D_WORLD_COORDS;
  m.parts.clear();
  m.sphere[3] = 100000.0f;
  for (size_t i = 0; i < meshes.size(); ++i)
    for (int k = 0; k < meshes[i]; ++k)
    {
      r2build::MeshPart part;
      part.sphere[3] = 100000.0f;
      part.groups = {meshtest::Group("")};
      // Gives each mesh its own colour: mesh 3 of sector 2 gets (2 + 0.3) / 100 = 0.023. It stays
      // unique as long as a sector has at most 10 meshes.
      const float c = (static_cast<float>(i) + static_cast<float>(k) / 10.0f) / 100.0f;
      part.ownColors[0][0] = part.ownColors[0][1] = part.ownColors[0][2] = c;
      m.parts.push_back(part);
    }
  return LoadWithTerrain(track, m, meshes, {});
}

MeshRecord* Meshes(uint32_t sector)
{
  return ee::HostPtr<MeshRecord>(sector_Sectors[sector].meshes);
}

// Take the mark before drawing and pass it to Calls to see only what was added since. Both refer
// to the buffer being built, so the mark is no use once another buffer is current.
uint32_t Mark()
{
  return dmaPktCount();
}

std::vector<Call> Calls(uint32_t from)
{
  std::vector<Call> out;
  const auto* base = static_cast<const uint32_t*>(dmaPktBuffer(dmaPktBuilding()));
  const uint32_t end = dmaPktCount();
  // The limit of 16 quadwords covers the furthest word read below, w[60], which lies in the
  // sixteenth.
  for (uint32_t q = from; q + 16 <= end; ++q)
  {
    const uint32_t* w = base + 4 * q;
    // A DMA call tag with 28 quadwords of data; its second word is the address of the called
    // packet.
    if (w[0] != (28u | 5u << 28))
      continue;
    Call c;
    c.packet = w[1];
    std::memcpy(c.yAxis, w + 4 + 4, 12);
    std::memcpy(c.translation, w + 4 + 12, 12);
    c.pointLights = w[4 + 56];
    out.push_back(c);
    // Together with the loop's own step this passes the tag and its 28 quadwords, so data that
    // happens to look like a tag is not taken for a call.
    q += 28;
  }
  return out;
}

// Returns 100 x sector + mesh, so mesh 1 of sector 2 is 201, or -1 for a packet that is not
// terrain. The table is built from the loaded sectors, so a track has to be loaded first.
int TerrainOf(uint32_t packet)
{
  if (s_terrain.empty())
    for (size_t i = 0; i < s_counts.size() && i < sector_Count; ++i)
      for (int k = 0; k < s_counts[i]; ++k)
      {
        const MeshRecord& m = Meshes(static_cast<uint32_t>(i))[k];
        const auto* e = ee::HostPtr<MeshMaterialEntry>(m.entries);
        // A mesh has one packet per material entry and they all map to the same number. Entries
        // without a packet are skipped, and the unlit flag is masked off so that the key equals
        // the address in the call tag.
        for (uint32_t j = 0; j < m.entryCount; ++j)
          if (e[j].packet)
            s_terrain[ee::DmaAddr(e[j].packet & ~PS2MESH_UNLIT)] = static_cast<int>(100 * i) + k;
      }
  const auto it = s_terrain.find(packet);
  return it == s_terrain.end() ? -1 : it->second;
}
} // namespace worlddraw
