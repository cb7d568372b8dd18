// track_fixture.h -- puts a built 'H' entry into the level heap as the object loader would
// (a loaded-object header, the data, internal references turned into addresses), for tests,
// the fuzz target and the benchmark that need a track without a world data file.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "boat/engine/coll.h"
#include "boat/engine/flow.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/objectid.h"
#include "boat/engine/obsys.h"
#include "boat/engine/sector.h"
#include "boat/engine/tripwire.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "console/base/fuzz_mark.h"
#include "console/ee/memory.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/place_track.h"
#include "tests/support/boat/sim_fakes.h"
#include "tools/mkr2/r2_builder.h"

namespace boat_fakes
{
// The meshes of a world as PlaceWorld left them, set up, for calls that change only the track.
struct PlacedMeshes
{
  uint8_t* start = nullptr; // the level heap's low end before them
  std::vector<uint8_t> bytes;
  // The track's terrain mesh, bytes TRACK_MESH_OFFSET to terrainEnd of the track (0: set it up
  // at every call), as set up. The caller sets sameTerrain for a call whose track holds those
  // bytes as the first such call had them: its terrain then gets the set-up bytes back.
  uint32_t terrainEnd = 0;
  bool sameTerrain = false;
  uint8_t* terrainAt = nullptr;
  std::vector<uint8_t> terrain;
  uint32_t reuses = 0;
  // The caller's cut of the track: its first trackBytes bytes are placed, without the references
  // past them, as a shorter entry would be (0: all of it).
  uint32_t trackBytes = 0;
  // Each placed mesh by name, and the track's references as resolved: the places of its
  // internal ones and its named ones' places and words. The track entry's references must stay
  // the same from call to call (its bytes may change).
  std::map<std::string, uint8_t*> placed;
  const r2build::Reference* refsOf = nullptr;
  size_t refCount = 0;
  std::vector<uint32_t> innerPlaces, linkPlaces, linkWords;
};

// The kept track's references inside its first `bytes` bytes: the data's own address added to
// the internal ones, the named ones' words stored. Plain stores over thousands of references
// per call, which the fuzz build leaves without coverage hooks.
FUZZ_NO_HOOKS inline void FillTrackReferences(uint8_t* data, uint32_t bytes,
                                              const PlacedMeshes& kept)
{
  const uint32_t base = console::ee::AddrOf(data);
  for (const uint32_t at : kept.innerPlaces)
    if (uint64_t(at) + 4 <= bytes)
    {
      uint32_t w;
      std::memcpy(&w, data + at, 4);
      w += base;
      std::memcpy(data + at, &w, 4);
    }
  for (size_t k = 0; k < kept.linkPlaces.size(); ++k)
    if (uint64_t(kept.linkPlaces[k]) + 4 <= bytes)
      std::memcpy(data + kept.linkPlaces[k], &kept.linkWords[k], 4);
}

// Resolves the track's references for FillTrackReferences: the named ones by the kept meshes'
// names and the track's own, placed at `data`.
inline void ResolveTrackReferences(PlacedMeshes& kept, const r2build::Entry& track,
                                   const uint8_t* data)
{
  kept.refsOf = track.refs.data();
  kept.refCount = track.refs.size();
  kept.innerPlaces.clear();
  kept.linkPlaces.clear();
  kept.linkWords.clear();
  for (const r2build::Reference& r : track.refs)
    if (r.name.empty())
      kept.innerPlaces.push_back(r.place);
    else
    {
      auto it = kept.placed.find(r.name);
      const uint8_t* to = r.name == track.name      ? data
                          : it != kept.placed.end() ? it->second
                                                    : nullptr;
      kept.linkPlaces.push_back(r.place);
      kept.linkWords.push_back(to ? console::ee::AddrOf(to) : 0);
    }
}

// The track's first `size` bytes in the level heap behind a loaded-object header, as the loader
// puts an entry of that size; no references filled. Null when the heap is short.
inline uint8_t* PlaceEntryBytes(const r2build::Entry& e, uint32_t size)
{
  if (levelheap_BytesFree() < size + 64)
    return nullptr;
  auto* header = static_cast<LoadedObjectHeader*>(levelheap_Alloc(32 + size, 0));
  std::memset(static_cast<void*>(header), 0, sizeof(*header));
  header->kind = static_cast<uint8_t>(e.name[0]);
  header->kindSize = (uint32_t(uint8_t(e.name[0])) << 24) | (size & 0x00FFFFFF);
  auto* data = reinterpret_cast<uint8_t*>(header + 1);
  std::memcpy(data, e.data.data(), size);
  return data;
}

// Sets up the placed track's terrain mesh (its bytes from TRACK_MESH_OFFSET), or with `kept`
// and its sameTerrain gives it the bytes its set-up made the first time.
inline void SetUpTrackTerrain(uint8_t* track, uint32_t trackSize, const std::string& name,
                              PlacedMeshes* kept)
{
  if (trackSize <= TRACK_MESH_OFFSET)
    return;
  uint8_t* mesh = track + TRACK_MESH_OFFSET;
  const bool keepTerrain = kept && kept->sameTerrain && kept->terrainEnd > TRACK_MESH_OFFSET &&
                           kept->terrainEnd <= trackSize;
  const uint32_t terrainBytes = keepTerrain ? kept->terrainEnd - TRACK_MESH_OFFSET : 0;
  if (keepTerrain && kept->terrainAt == mesh && kept->terrain.size() == terrainBytes)
  {
    if (kept->reuses++ < 16 || kept->reuses % 1024 == 0)
    {
      // The first few times and now and then, set it up all the same and compare: the bytes
      // kept must be what the set-up makes of them, whatever follows the mesh.
      mesh3d_SetupLODs(mesh, name.c_str(), trackSize - TRACK_MESH_OFFSET);
      if (std::memcmp(mesh, kept->terrain.data(), terrainBytes) != 0)
        __builtin_trap();
    }
    else
      std::memcpy(mesh, kept->terrain.data(), terrainBytes);
    if (!mesh3d_IsSetUp(mesh))
      mesh3d_SetupLODs(mesh, name.c_str(), trackSize - TRACK_MESH_OFFSET);
  }
  else
  {
    mesh3d_SetupLODs(mesh, name.c_str(), trackSize - TRACK_MESH_OFFSET);
    if (keepTerrain)
    {
      kept->terrainAt = mesh;
      kept->terrain.assign(mesh, mesh + terrainBytes);
    }
  }
}

// Places the mesh entries ('G') and then the track entry ('H', the first one) of a world's
// entries in the level heap's low end as the loader would, with references by name between them
// filled (textures, which this does not load, read as none) and every mesh set up (coarser
// levels first, packets deferred), the track's terrain mesh too. The track, or null when the heap
// is short. With `kept`, the meshes are placed and set up once: later calls whose level heap starts
// at the same place copy their bytes back (the set-up record of each still holds) and place, link
// and set up only the track. Every mesh of the entries must be the same from call to call.
inline TrackRecord* PlaceWorld(const std::vector<r2build::Entry>& entries,
                               PlacedMeshes* kept = nullptr)
{
  const r2build::Entry* trackEntry = nullptr;
  for (const r2build::Entry& e : entries)
    if (e.name[0] == 'H')
    {
      trackEntry = &e;
      break;
    }
  const uint32_t trackSize =
      !trackEntry ? 0
      : kept && kept->trackBytes
          ? std::min<uint32_t>(kept->trackBytes, static_cast<uint32_t>(trackEntry->data.size()))
          : static_cast<uint32_t>(trackEntry->data.size());
  auto* start = static_cast<uint8_t*>(levelheap_GetEnd(0));
  if (kept && kept->start == start && !kept->bytes.empty() &&
      levelheap_BytesFree() >= kept->bytes.size() + 64)
  {
    std::memcpy(start, kept->bytes.data(), kept->bytes.size());
    levelheap_SetEnd(start + kept->bytes.size(), 0);
    uint8_t* track = trackEntry ? PlaceEntryBytes(*trackEntry, trackSize) : nullptr;
    if (!track)
      return nullptr;
    if (kept->refsOf != trackEntry->refs.data() || kept->refCount != trackEntry->refs.size())
      ResolveTrackReferences(*kept, *trackEntry, track);
    FillTrackReferences(track, trackSize, *kept);
    // As the track loader does: no packets while setting up.
    const int deferred = mesh3d_SetPacketDeferral(1);
    SetUpTrackTerrain(track, trackSize, trackEntry->name, kept);
    mesh3d_SetPacketDeferral(deferred);
    return reinterpret_cast<TrackRecord*>(track);
  }
  std::map<std::string, uint8_t*> placed;
  std::map<std::string, uint32_t> sizes;
  auto place = [&](const r2build::Entry& e, uint32_t size) -> uint8_t*
  {
    uint8_t* data = PlaceEntryBytes(e, size);
    if (!data)
      return nullptr;
    for (const r2build::Reference& r : e.refs)
      if (r.name.empty() && r.place + 4 <= size)
      {
        uint32_t w;
        std::memcpy(&w, data + r.place, 4);
        w += console::ee::AddrOf(data);
        std::memcpy(data + r.place, &w, 4);
      }
    placed[e.name] = data;
    sizes[e.name] = size;
    return data;
  };
  auto link = [&](const r2build::Entry& e)
  {
    uint8_t* data = placed[e.name];
    for (const r2build::Reference& r : e.refs)
      if (!r.name.empty() && r.place + 4 <= sizes[e.name])
      {
        auto it = placed.find(r.name);
        const uint32_t w = it != placed.end() ? console::ee::AddrOf(it->second) : 0;
        std::memcpy(data + r.place, &w, 4);
      }
  };
  std::vector<const r2build::Entry*> meshes;
  for (const r2build::Entry& e : entries)
    if (e.name[0] == 'G')
      meshes.push_back(&e);
  for (const r2build::Entry* e : meshes)
    if (!place(*e, static_cast<uint32_t>(e->data.size())))
      return nullptr;
  auto* meshesEnd = static_cast<uint8_t*>(levelheap_GetEnd(0));
  if (!trackEntry || !place(*trackEntry, trackSize))
    return nullptr;
  for (const r2build::Entry* e : meshes)
    link(*e);
  link(*trackEntry);
  // As the track loader does: no packets while setting up (the fixture gives no mesh memory back).
  const int deferred = mesh3d_SetPacketDeferral(1);
  std::map<std::string, bool> ready;
  for (size_t pass = 0; pass < meshes.size(); ++pass)
    for (const r2build::Entry* e : meshes)
    {
      if (ready[e->name])
        continue;
      uint32_t next;
      std::memcpy(&next, placed[e->name] + 200, 4);
      bool waits = false;
      for (const r2build::Entry* n : meshes)
        waits |= !ready[n->name] && next == console::ee::AddrOf(placed[n->name]);
      if (waits)
        continue;
      mesh3d_SetupLODs(placed[e->name], e->name.c_str(), sizes[e->name]);
      ready[e->name] = true;
    }
  if (kept)
  {
    kept->start = start;
    kept->bytes.assign(start, meshesEnd);
    kept->placed.clear();
    kept->refsOf = nullptr;
    for (const r2build::Entry* e : meshes)
      kept->placed[e->name] = placed[e->name];
  }
  uint8_t* track = placed[trackEntry->name];
  SetUpTrackTerrain(track, trackSize, trackEntry->name, kept);
  mesh3d_SetPacketDeferral(deferred);
  return reinterpret_cast<TrackRecord*>(track);
}

// A fresh engine for collision work: the fakes with a level heap of heapSize, the sector, pool,
// tripwire, object-id and light modules, and the world pass with the game's pair filter and
// responses over a surface table where surfaces 1-9 are water.
inline void StartCollisionEngine(uint32_t heapSize)
{
  static uint8_t surfaces[256];
  Init(heapSize);
  ResetSim();
  sector_Init();
  coll_Init();
  worldcoll_InitList();
  tripwire_Init();
  objectid_Init();
  worldlight_InitHook();
  for (int i = 0; i < 256; ++i)
    surfaces[i] = i >= 1 && i <= 9 ? 1 : 0;
  worldcoll_Init(gamecoll_PairFilter, gamecoll_CollideObjects, gamecoll_CollideWorld, surfaces,
                 256);
}
} // namespace boat_fakes
