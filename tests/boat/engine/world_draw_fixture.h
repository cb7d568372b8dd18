// world_draw_fixture.h -- a set-up track with terrain meshes for the world drawing's tests and
// benchmark: the back end and mesh module started, the track placed and set up, every sector
// given its own terrain meshes (untextured quads that never cull), and readers of the call
// packets a frame appended.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "boat/engine/mesh3d.h"
#include "boat/engine/sector.h"
#include "tools/mkr2/r2_track.h"

namespace worlddraw
{
// Back end, mesh module, lights, the sector, tripwire, object-id, world-light and object
// drawing modules and the simulation's stand-ins, with the camera at the origin looking +z.
void Start();
// Places and sets up the track with meshes[i] terrain meshes for sector i (own colour 0 of mesh
// k of sector i is (i + k / 10) / 100 in each component); null when the set-up refuses it.
TrackRecord* Load(const r2build::Track& track, const std::vector<int>& meshes);
// The same with a terrain of one's own: its parts taken in order, meshes[i] of them for sector
// i (its vertices in world coordinates).
TrackRecord* LoadWithTerrain(const r2build::Track& track, const r2build::Mesh& terrain,
                             const std::vector<int>& meshes,
                             const std::map<std::string, const void*>& textures);
// The terrain meshes of sector i.
MeshRecord* Meshes(uint32_t sector);

// A call packet the frame packet holds: its prepared packet, the model transform's image of Y
// and translation, and the object block's point-light count.
struct Call
{
  uint32_t packet;
  float yAxis[3];
  float translation[3];
  uint32_t pointLights;
};
// The frame packet's quadword count now, and the call packets from quadword `from`.
uint32_t Mark();
std::vector<Call> Calls(uint32_t from);
// The sector and mesh a terrain packet belongs to, as 100 x sector + mesh, or -1.
int TerrainOf(uint32_t packet);
} // namespace worlddraw
