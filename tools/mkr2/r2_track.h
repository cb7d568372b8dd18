// r2_track.h -- boat racer tracks ('H' entries) for the world data file builder: starts,
// sectors between cross lines, links with tripwire ids, visible lists, colour, light and fog
// settings, collision polygons with their vertices and per-sector lists, terrain light
// templates; and the loop fixture the engine's tests drive round.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkr2/r2_builder.h"

namespace r2build
{
struct TrackEdge
{
  float x = 0, z = 0;   // a point of the cross line
  float dx = 1, dz = 0; // direction along it
  float height = 0;
  uint32_t flat = 0; // 1: the sector after it is flat at its far edge's height
  uint32_t flags = 0;
  int fog = -1; // index into Track::fogs
};

struct TrackSector
{
  int nearEdge = 0, farEdge = 0;
  float outer[4] = {0, 1, 0, 1};   // corners 0, 3 along near; 1, 2 along far
  float outline[4] = {0, 1, 0, 1}; // the same for the outline
  std::vector<int> visible;        // sector indices
  uint32_t colorSource = 1;
  float colorIntensity = 1;
  float color[3] = {1, 1, 1};       // blue, green, red
  int light = -1;                   // index into Track::lights
  std::vector<uint16_t> polys;      // collision polygon indices
  float mirror = 0;                 // not 0: its meshes are also drawn mirrored in the water
  int meshFirst = 0, meshCount = 0; // its terrain meshes: parts of Track::terrain
};

struct TrackLink
{
  int a = 0, b = 0;
  std::array<uint32_t, 4> tripwires{};
};

struct TrackLightDef
{
  float direction[3] = {0, -1, 0};
  float color[3] = {1, 1, 1};
  float intensity = 1;
  uint8_t flags = 0;
  uint8_t colorSource = 1;
};

struct TrackFog
{
  float red = 0, green = 0, blue = 0;
  std::array<uint8_t, 64> table{};
};

struct TrackPoly
{
  std::array<uint16_t, 3> vert{};
  uint8_t surface = 0;
};

// A light template of the terrain mesh (64 bytes as a mesh stores it).
struct TrackLightTemplate
{
  float position[3] = {};
  float direction[3] = {0, -1, 0};
  float range = 100;
  float falloff = 1;
  float color[3] = {1, 1, 1};
  float intensity = 1;
  uint8_t flags = 0;
  uint8_t type = 0;
};

// A track object record (64 bytes): placement, record flags, object id, physics, the mesh by
// entry name and the collision overrides and identifier name.
struct TrackObject
{
  float position[3] = {};
  uint16_t angles[3] = {}; // first, second, third (stored at 14, 12, 16)
  uint16_t flags = 0;
  uint16_t obClass = 0, obSubtype = 0;
  float scale = 1, mass = 1, rigParameter = 0;
  std::string mesh; // entry name ('G'), or empty: no mesh
  uint32_t instanceFlags = 0;
  int32_t hitsWorld = -1, weight = -1;
  std::string identifier; // up to 11 characters
};

struct TrackStartRecord
{
  float x = 0, y = 0, z = 0;
  uint32_t heading = 0; // stored as 16 bits
};

struct Track
{
  std::vector<TrackStartRecord> starts;
  std::vector<TrackEdge> edges;
  std::vector<TrackSector> sectors;
  std::vector<TrackLink> links;
  std::vector<TrackLightDef> lights;
  std::vector<TrackFog> fogs;
  std::vector<std::array<float, 3>> vertices;
  std::vector<TrackPoly> polys; // plane, projection axis and area computed by the builder
  std::vector<TrackLightTemplate> templates;
  std::vector<TrackObject> objects;
  std::vector<std::array<uint32_t, 11>> waterfalls; // 44-byte records as words
  std::vector<std::array<uint32_t, 19>> effects;    // 76-byte records as words
  // The terrain mesh (world coordinates, object flag 1). Without parts the record carries only
  // a mesh header holding the light templates; with parts the whole mesh follows the record
  // and the templates become its light templates.
  Mesh terrain;
};

// Byte offsets of the track record: words 81-86 counts, 94-99 sectors, edges, links, objects,
// waterfalls, effects, 100-104 collision polygons, vertices and per-sector lists, the terrain
// mesh at 460.
constexpr uint32_t TRACK_RECORD_BYTES = 460;
constexpr uint32_t TRACK_SECTOR_BYTES = 212;
constexpr uint32_t TRACK_EDGE_BYTES = 68;
constexpr uint32_t TRACK_LINK_BYTES = 36;
constexpr uint32_t TRACK_POLY_BYTES = 32;
constexpr uint32_t TRACK_OBJECT_BYTES = 64;

// The 'H' entry of a track; every pointer is an internal reference but the objects' meshes,
// which are references by name.
Entry TrackEntry(const std::string& name, const Track& track);

// The loop fixture: six sectors round a ring (radial cross lines every 60 degrees, from radius
// 400 to 800, sector k from angle 60k), linked 0 -> 1 -> ... -> 5 -> 0. Tripwires: 5 -> 0 ids 1
// and 6 (checkpoint 0, finish), 0 -> 1 id 10 (once, racer flag), 1 -> 2 id 2, 2 -> 3 id 3,
// 3 -> 4 id 9, 4 -> 5 id 4. Edge heights 0, 0, 10, 0, 5, 0: sector 1 rises from 0 to 10, sector 2
// falls back, sector 3 is flat at its far edge's height 5 (its near edge carries the flat flag),
// sector 4 falls from 5 to 0. Edge 2 has a fog record; sector 5 has its own light definition. Each
// sector sees itself and its two neighbours. Three track objects (two BUOYMEDI buoys by the start
// line, a floating BOATJUNK raft in sector 2) with the mesh "GBUOY______". Walls (surface 12) along
// both rims, from y -20 to 40; one terrain light template of range 320 at radius 600 in the middle
// of sector 1 (it reaches sectors 0 and 2 too).
Track LoopTrack();
} // namespace r2build
