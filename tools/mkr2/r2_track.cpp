// r2_track.cpp -- track entries and the loop fixture.
#include "tools/mkr2/r2_track.h"

#include <cmath>
#include <cstring>

namespace r2build
{
namespace
{
// Copies n raw bytes in host byte order, with no bounds check and without growing d. The vector
// must already reach at + n, which TrackEntry ensures by sizing its data once before the first
// write.
void Put(Bytes& d, uint32_t at, const void* v, size_t n)
{
  std::memcpy(&d[at], v, n);
}
void PutU(Bytes& d, uint32_t at, uint32_t v)
{
  Put(d, at, &v, 4);
}
void PutF(Bytes& d, uint32_t at, float v)
{
  Put(d, at, &v, 4);
}
// Rounds up to a multiple of 4: 5 and 7 become 8, while 8 stays 8.
uint32_t Align4(uint32_t v)
{
  return (v + 3) & ~3u;
}
} // namespace

// Works in two passes: first every block gets its offset from the counts, then the zeroed buffer
// is filled block by block. Pointers are stored as byte offsets from the start of this entry's
// data and listed in refs. Indices held by the track (edges, sectors, links, lights, fogs) are
// turned into such offsets unchecked, so apart from polygon vertices they must be valid.
Entry TrackEntry(const std::string& name, const Track& t)
{
  Entry e;
  e.name = name;
  const uint32_t nS = static_cast<uint32_t>(t.sectors.size());
  const uint32_t nE = static_cast<uint32_t>(t.edges.size());
  const uint32_t nL = static_cast<uint32_t>(t.links.size());
  // Layout: record, terrain mesh header, sectors, edges, links, light definitions, fogs,
  // vertices, polygons, per-sector polygon lists, light templates, then the variable lists.
  const uint32_t mesh = TRACK_RECORD_BYTES;
  // A whole terrain mesh: its entry laid at the mesh's place, the templates as its lights.
  const bool wholeMesh = !t.terrain.parts.empty();
  Entry terrain;
  if (wholeMesh)
  {
    Mesh m = t.terrain;
    // Lights the terrain brings itself win; the track's templates are copied in only when it has
    // none, so the two sets are never mixed.
    if (m.lights.empty())
      for (const TrackLightTemplate& l : t.templates)
      {
        MeshLight ml;
        std::memcpy(ml.position, l.position, sizeof ml.position);
        std::memcpy(ml.direction, l.direction, sizeof ml.direction);
        ml.range = l.range;
        ml.falloff = l.falloff;
        std::memcpy(ml.color, l.color, sizeof ml.color);
        ml.intensity = l.intensity;
        ml.flags = l.flags;
        ml.type = l.type;
        m.lights.push_back(ml);
      }
    // The name stays empty because just the data and references of this entry are used; they are
    // merged into the track's own entry below.
    terrain = MeshEntry("", m);
  }
  // Rounding up keeps the sectors and everything after them on 4-byte boundaries. Without parts,
  // room is kept for a bare mesh header alone.
  const uint32_t meshBytes =
      wholeMesh ? Align4(static_cast<uint32_t>(terrain.data.size())) : MESH_HEADER_BYTES;
  // Zero for a whole mesh, since its lights already travel inside the mesh data; otherwise the
  // templates would be written a second time.
  const uint32_t templateCount = wholeMesh ? 0 : static_cast<uint32_t>(t.templates.size());
  // From here each block starts where the one before ends. The sizes must agree with the strides
  // used in the writing loops: a light definition, for example, is 36 bytes here, in the sector's
  // light pointer and in the loop that writes the lights.
  const uint32_t sectors = mesh + meshBytes;
  const uint32_t edges = sectors + TRACK_SECTOR_BYTES * nS;
  const uint32_t links = edges + TRACK_EDGE_BYTES * nE;
  const uint32_t lights = links + TRACK_LINK_BYTES * nL;
  const uint32_t fogs = lights + 36 * static_cast<uint32_t>(t.lights.size());
  const uint32_t verts = fogs + 76 * static_cast<uint32_t>(t.fogs.size());
  const uint32_t polys = verts + 12 * static_cast<uint32_t>(t.vertices.size());
  const uint32_t lists = polys + TRACK_POLY_BYTES * static_cast<uint32_t>(t.polys.size());
  // Reserves 8 bytes per sector, a polygon count and a pointer to the index list, even when the
  // track has no polygons.
  const uint32_t templates = lists + 8 * nS;
  const uint32_t objects = templates + 64 * templateCount;
  const uint32_t waterfalls =
      objects + TRACK_OBJECT_BYTES * static_cast<uint32_t>(t.objects.size());
  const uint32_t effects = waterfalls + 44 * static_cast<uint32_t>(t.waterfalls.size());
  // Start of the variable lists; it moves on as each sector's lists are placed and ends up as the
  // size of the whole entry.
  uint32_t tail = effects + 76 * static_cast<uint32_t>(t.effects.size());
  // Arrive and leave lists from the links.
  std::vector<std::vector<int>> arrive(nS), leave(nS);
  // Link i leaves sector a and arrives in sector b, so it lands in one list of each. With links 0
  // to 1 and 1 to 2, sector 1 gets arrive {0} and leave {1}.
  for (uint32_t i = 0; i < nL; ++i)
  {
    leave[static_cast<size_t>(t.links[i].a)].push_back(static_cast<int>(i));
    arrive[static_cast<size_t>(t.links[i].b)].push_back(static_cast<int>(i));
  }
  std::vector<uint32_t> visAt(nS), arrAt(nS), leaveAt(nS), polyAt(nS);
  for (uint32_t i = 0; i < nS; ++i)
  {
    visAt[i] = tail;
    tail += 4 * static_cast<uint32_t>(t.sectors[i].visible.size());
    arrAt[i] = tail;
    tail += 4 * static_cast<uint32_t>(arrive[i].size());
    leaveAt[i] = tail;
    tail += 4 * static_cast<uint32_t>(leave[i].size());
    polyAt[i] = tail;
    // Polygon indices take 2 bytes while the other lists hold 4-byte pointers, so the end is
    // rounded up: three indices use 6 bytes and the next sector's lists start after 8.
    tail = Align4(tail + 2 * static_cast<uint32_t>(t.sectors[i].polys.size()));
  }
  Bytes& d = e.data;
  // This is the final size; nothing below grows the buffer. Starting from zeros also gives every
  // field, count or pointer that is skipped later the value 0.
  d.assign(tail, 0);
  // Stores the target's offset and records the place under an empty name, which marks it as a
  // pointer into the entry's own data. Writing the word with PutU alone would leave a plain number
  // that nobody knows to treat as a pointer.
  auto pointer = [&](uint32_t place, uint32_t target)
  {
    PutU(d, place, target);
    e.refs.push_back({"", place});
  };
  // Record.
  PutU(d, 0, static_cast<uint32_t>(t.starts.size()));
  // There is room for 16 start records: 16 x 20 bytes from byte 4 end at 324, exactly where word
  // 81, the sector count, begins. A seventeenth would run into the counts.
  for (size_t i = 0; i < t.starts.size() && i < 16; ++i)
  {
    const uint32_t at = 4 + 20 * static_cast<uint32_t>(i);
    PutF(d, at + 4, t.starts[i].x);
    PutF(d, at + 8, t.starts[i].y);
    PutF(d, at + 12, t.starts[i].z);
    const uint16_t heading = static_cast<uint16_t>(t.starts[i].heading);
    Put(d, at + 16, &heading, 2);
  }
  PutU(d, 81 * 4, nS);
  PutU(d, 82 * 4, nE);
  PutU(d, 83 * 4, nL);
  // An empty array gets neither an offset nor a reference, so its pointer word stays 0 instead of
  // pointing at the block that follows. The other arrays of the record are handled the same way.
  if (nS)
    pointer(94 * 4, sectors);
  if (nE)
    pointer(95 * 4, edges);
  if (nL)
    pointer(96 * 4, links);
  PutU(d, 84 * 4, static_cast<uint32_t>(t.objects.size()));
  PutU(d, 85 * 4, static_cast<uint32_t>(t.waterfalls.size()));
  PutU(d, 86 * 4, static_cast<uint32_t>(t.effects.size()));
  if (!t.objects.empty())
    pointer(97 * 4, objects);
  if (!t.waterfalls.empty())
    pointer(98 * 4, waterfalls);
  if (!t.effects.empty())
    pointer(99 * 4, effects);
  for (size_t i = 0; i < t.objects.size(); ++i)
  {
    const TrackObject& o = t.objects[i];
    const uint32_t at = objects + TRACK_OBJECT_BYTES * static_cast<uint32_t>(i);
    Put(d, at, o.position, 12);
    // The angles are not stored in index order: angles[1] comes first at 12, then angles[0] at 14
    // and angles[2] at 16.
    Put(d, at + 14, &o.angles[0], 2);
    Put(d, at + 12, &o.angles[1], 2);
    Put(d, at + 16, &o.angles[2], 2);
    Put(d, at + 18, &o.flags, 2);
    Put(d, at + 20, &o.obClass, 2);
    Put(d, at + 22, &o.obSubtype, 2);
    PutF(d, at + 24, o.scale);
    PutF(d, at + 28, o.mass);
    PutF(d, at + 32, o.rigParameter);
    // A mesh is a reference to another entry by name, so the word itself stays 0 here and just its
    // place is recorded.
    if (!o.mesh.empty())
      e.refs.push_back({o.mesh, at + 36});
    PutU(d, at + 40, o.instanceFlags);
    Put(d, at + 44, &o.hitsWorld, 4);
    Put(d, at + 48, &o.weight, 4);
    // At most 11 characters are kept; strncpy fills a shorter identifier up with zeros, so
    // "BOATJUNK" is followed by three.
    std::strncpy(reinterpret_cast<char*>(&d[at + 52]), o.identifier.c_str(), 11);
  }
  for (size_t i = 0; i < t.waterfalls.size(); ++i)
    Put(d, waterfalls + 44 * static_cast<uint32_t>(i), t.waterfalls[i].data(), 44);
  for (size_t i = 0; i < t.effects.size(); ++i)
    Put(d, effects + 76 * static_cast<uint32_t>(i), t.effects[i].data(), 76);
  PutU(d, 100 * 4, static_cast<uint32_t>(t.polys.size()));
  if (!t.polys.empty())
    pointer(101 * 4, polys);
  PutU(d, 102 * 4, static_cast<uint32_t>(t.vertices.size()));
  if (!t.vertices.empty())
    pointer(103 * 4, verts);
  if (!t.polys.empty() && nS)
    pointer(104 * 4, lists);
  if (wholeMesh)
  {
    std::memcpy(&d[mesh], terrain.data.data(), terrain.data.size());
    for (const Reference& r : terrain.refs)
    {
      // Internal pointers of the mesh count from the mesh's own start, so the mesh's offset in the
      // track is added: a stored 208 becomes mesh + 208. A named reference has no offset to
      // correct; for both kinds the place moves by the same amount.
      if (r.name.empty())
      {
        uint32_t w;
        std::memcpy(&w, &d[mesh + r.place], 4);
        PutU(d, mesh + r.place, w + mesh);
      }
      e.refs.push_back({r.name, mesh + r.place});
    }
  }
  else
  {
    // Terrain mesh header: template count (word 9) and array (word 18), bounding sphere.
    PutU(d, mesh + 36, templateCount);
    if (templateCount)
      pointer(mesh + 72, templates);
    PutF(d, mesh + 88, 1.0f);
  }
  // Sectors.
  for (uint32_t i = 0; i < nS; ++i)
  {
    const TrackSector& s = t.sectors[i];
    const uint32_t at = sectors + TRACK_SECTOR_BYTES * i;
    // Both edge pointers are written unconditionally, so a sector needs valid near and far edge
    // indices.
    pointer(at, edges + TRACK_EDGE_BYTES * static_cast<uint32_t>(s.nearEdge));
    pointer(at + 4, edges + TRACK_EDGE_BYTES * static_cast<uint32_t>(s.farEdge));
    for (int k = 0; k < 4; ++k)
    {
      PutF(d, at + 32 + 4 * static_cast<uint32_t>(k), s.outer[k]);
      PutF(d, at + 48 + 4 * static_cast<uint32_t>(k), s.outline[k]);
    }
    PutU(d, at + 25 * 4, static_cast<uint32_t>(s.visible.size()));
    if (!s.visible.empty())
      pointer(at + 24 * 4, visAt[i]);
    // The list holds pointers, not indices, so every slot is a reference of its own in addition to
    // the one that leads to the list.
    for (size_t k = 0; k < s.visible.size(); ++k)
      pointer(visAt[i] + 4 * static_cast<uint32_t>(k),
              sectors + TRACK_SECTOR_BYTES * static_cast<uint32_t>(s.visible[k]));
    PutU(d, at + 32 * 4, static_cast<uint32_t>(arrive[i].size()));
    if (!arrive[i].empty())
      pointer(at + 33 * 4, arrAt[i]);
    for (size_t k = 0; k < arrive[i].size(); ++k)
      pointer(arrAt[i] + 4 * static_cast<uint32_t>(k),
              links + TRACK_LINK_BYTES * static_cast<uint32_t>(arrive[i][k]));
    PutU(d, at + 34 * 4, static_cast<uint32_t>(leave[i].size()));
    if (!leave[i].empty())
      pointer(at + 35 * 4, leaveAt[i]);
    for (size_t k = 0; k < leave[i].size(); ++k)
      pointer(leaveAt[i] + 4 * static_cast<uint32_t>(k),
              links + TRACK_LINK_BYTES * static_cast<uint32_t>(leave[i][k]));
    PutF(d, at + 19 * 4, s.mirror);
    if (s.meshCount > 0)
    {
      PutU(d, at + 20 * 4, static_cast<uint32_t>(s.meshCount));
      // meshFirst counts the terrain's parts, whose 224-byte meshes follow the mesh header:
      // meshFirst 2 gives mesh + 208 + 448. A positive meshCount therefore needs a terrain with
      // parts.
      pointer(at + 21 * 4, mesh + MESH_HEADER_BYTES + 224 * static_cast<uint32_t>(s.meshFirst));
    }
    PutU(d, at + 41 * 4, s.colorSource);
    PutF(d, at + 42 * 4, s.colorIntensity);
    for (int k = 0; k < 3; ++k)
      PutF(d, at + (43 + static_cast<uint32_t>(k)) * 4, s.color[k]);
    // A negative index means no light; count and pointer then both stay 0.
    if (s.light >= 0)
    {
      PutU(d, at + 48 * 4, 1);
      pointer(at + 49 * 4, lights + 36 * static_cast<uint32_t>(s.light));
    }
    // Per-sector collision polygons.
    if (!t.polys.empty())
    {
      PutU(d, lists + 8 * i, static_cast<uint32_t>(s.polys.size()));
      if (!s.polys.empty())
        pointer(lists + 8 * i + 4, polyAt[i]);
      // Here the list holds plain 16-bit polygon numbers, so just the list's address needs a
      // reference.
      for (size_t k = 0; k < s.polys.size(); ++k)
      {
        const uint16_t v = s.polys[k];
        Put(d, polyAt[i] + 2 * static_cast<uint32_t>(k), &v, 2);
      }
    }
  }
  for (uint32_t i = 0; i < nE; ++i)
  {
    const TrackEdge& g = t.edges[i];
    const uint32_t at = edges + TRACK_EDGE_BYTES * i;
    PutF(d, at, g.x);
    PutF(d, at + 4, g.z);
    PutF(d, at + 8, g.dx);
    PutF(d, at + 12, g.dz);
    PutU(d, at + 20, g.flat);
    PutF(d, at + 24, g.height);
    PutU(d, at + 60, g.flags);
    // A negative fog index leaves the pointer word at 0, meaning no fog on this edge.
    if (g.fog >= 0)
      pointer(at + 64, fogs + 76 * static_cast<uint32_t>(g.fog));
  }
  for (uint32_t i = 0; i < nL; ++i)
  {
    const uint32_t at = links + TRACK_LINK_BYTES * i;
    pointer(at, sectors + TRACK_SECTOR_BYTES * static_cast<uint32_t>(t.links[i].a));
    pointer(at + 4, sectors + TRACK_SECTOR_BYTES * static_cast<uint32_t>(t.links[i].b));
    for (int k = 0; k < 4; ++k)
      PutU(d, at + 20 + 4 * static_cast<uint32_t>(k), t.links[i].tripwires[static_cast<size_t>(k)]);
  }
  for (size_t i = 0; i < t.lights.size(); ++i)
  {
    const TrackLightDef& l = t.lights[i];
    const uint32_t at = lights + 36 * static_cast<uint32_t>(i);
    Put(d, at, l.direction, 12);
    Put(d, at + 12, l.color, 12);
    PutF(d, at + 24, l.intensity);
    d[at + 32] = l.flags;
    d[at + 33] = l.colorSource;
  }
  for (size_t i = 0; i < t.fogs.size(); ++i)
  {
    const TrackFog& f = t.fogs[i];
    const uint32_t at = fogs + 76 * static_cast<uint32_t>(i);
    PutF(d, at, f.red);
    PutF(d, at + 4, f.green);
    PutF(d, at + 8, f.blue);
    // The table's 64 bytes after three floats fill the 76 bytes of a fog record.
    Put(d, at + 12, f.table.data(), 64);
  }
  for (size_t i = 0; i < t.vertices.size(); ++i)
    Put(d, verts + 12 * static_cast<uint32_t>(i), t.vertices[i].data(), 12);
  // Derives from the three corners what the record stores beside them: unit normal, plane
  // distance, projection axis and the inverse of the projected cross product. The winding decides
  // which way the normal points, so swapping two corners flips the polygon's front side.
  for (size_t i = 0; i < t.polys.size(); ++i)
  {
    const TrackPoly& p = t.polys[i];
    const uint32_t at = polys + TRACK_POLY_BYTES * static_cast<uint32_t>(i);
    // A polygon naming a vertex the track lacks (a broken track for tests) gets a zero plane.
    const std::array<float, 3> none{};
    auto vertex = [&](int k) -> const std::array<float, 3>&
    {
      return p.vert[static_cast<size_t>(k)] < t.vertices.size()
                 ? t.vertices[p.vert[static_cast<size_t>(k)]]
                 : none;
    };
    const auto& a = vertex(0);
    const auto& b = vertex(1);
    const auto& c = vertex(2);
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // The cross product of the two sides leaving corner 0. For the first wall of LoopTrack, u is
    // (0, 60, 0) and v about (-200, 0, 346.4), giving (20785, 0, 12000), or (0.866, 0, 0.5) once
    // normalized.
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (float& x : n)
      x = len > 0 ? x / len : 0;
    // Chosen so that normal times point plus plane is 0 on the triangle: for that wall, with
    // corner 0 at x 400 and z 0, it is about -346.4.
    const float plane = -(n[0] * a[0] + n[1] * a[1] + n[2] * a[2]);
    // The plane the triangle is largest in: drop the normal's largest component.
    uint8_t axis = 0;
    // On a tie y wins, so a zero normal also gets axis 1; z has to be strictly larger than x.
    if (std::fabs(n[1]) >= std::fabs(n[0]) && std::fabs(n[1]) >= std::fabs(n[2]))
      axis = 1;
    else if (std::fabs(n[2]) > std::fabs(n[0]))
      axis = 2;
    // The two remaining coordinates in ascending order: y and z for axis 0, x and z for axis 1, x
    // and y for axis 2. Their cross product equals the unnormalized normal component of the
    // dropped axis, with the sign reversed for axis 1.
    const int iu = axis == 0 ? 1 : 0, iv = axis == 2 ? 1 : 2;
    const float cross = u[iu] * v[iv] - u[iv] * v[iu];
    PutF(d, at + 4, n[0]);
    PutF(d, at + 8, n[1]);
    PutF(d, at + 12, n[2]);
    PutF(d, at + 16, plane);
    // The inverse is stored, with 0 standing for a triangle that has no area in the projection.
    PutF(d, at + 20, cross != 0 ? 1.0f / cross : 0.0f);
    d[at + 24] = axis;
    d[at + 25] = p.surface;
    Put(d, at + 26, p.vert.data(), 6);
  }
  for (size_t i = 0; i < templateCount; ++i)
  {
    const TrackLightTemplate& l = t.templates[i];
    const uint32_t at = templates + 64 * static_cast<uint32_t>(i);
    Put(d, at, l.position, 12);
    Put(d, at + 12, l.direction, 12);
    PutF(d, at + 24, l.range);
    PutF(d, at + 28, l.falloff);
    Put(d, at + 32, l.color, 12);
    PutF(d, at + 44, l.intensity);
    d[at + 52] = l.flags;
    d[at + 53] = l.type;
    // The same value a MeshLight's colorMode starts with, so templates written here match those
    // that go through a whole mesh.
    d[at + 54] = 1;
  }
  return e;
}

// Builds a closed ring of six sectors around the origin between radii 400 and 800, with edges
// every 60 degrees. Some edges and sectors differ on purpose in height, flatness, fog, colour or
// light, so one small track covers several cases of TrackEntry. The terrain gets no parts, so the
// light template is written by TrackEntry itself.
Track LoopTrack()
{
  Track t;
  constexpr int N = 6;
  constexpr float R_IN = 400, R_OUT = 800;
  const float heights[N] = {0, 0, 10, 0, 5, 0};
  for (int k = 0; k < N; ++k)
  {
    const double a = k * (2 * M_PI / N);
    TrackEdge e;
    e.dx = static_cast<float>(std::cos(a));
    e.dz = static_cast<float>(std::sin(a));
    e.height = heights[k];
    e.flat = k == 3 ? 1 : 0;
    t.edges.push_back(e);
  }
  t.fogs.push_back({0.5f, 0.5f, 0.5f, {}});
  t.edges[2].fog = 0;
  t.lights.push_back({});
  t.lights.push_back({{0, -1, 0}, {1, 0.5f, 0.5f}, 1, 0, 1});
  for (int k = 0; k < N; ++k)
  {
    TrackSector s;
    s.nearEdge = k;
    // The modulo closes the ring: sector 5 ends at edge 0.
    s.farEdge = (k + 1) % N;
    const float outline[4] = {R_IN, R_OUT, R_IN, R_OUT};
    // The outer limits lie 50 beyond the outline on both sides, 350 and 850.
    const float outer[4] = {R_IN - 50, R_OUT + 50, R_IN - 50, R_OUT + 50};
    std::memcpy(s.outline, outline, sizeof(outline));
    std::memcpy(s.outer, outer, sizeof(outer));
    // The sector itself, the next and the previous one; adding N keeps the last index from going
    // negative, so sector 0 sees {0, 1, 5}.
    s.visible = {k, (k + 1) % N, (k + N - 1) % N};
    s.color[0] = k == 4 ? 0.5f : 1.0f; // sector 4 blends towards a different colour
    s.light = k == 5 ? 1 : 0;
    t.sectors.push_back(s);
  }
  const std::array<uint32_t, 4> wires[N] = {{10, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0},
                                            {9, 0, 0, 0},  {4, 0, 0, 0}, {1, 6, 0, 0}};
  for (int k = 0; k < N; ++k)
    t.links.push_back({k, (k + 1) % N, wires[k]});
  // Walls along both rims: per edge a bottom and a top vertex on each rim.
  for (int k = 0; k < N; ++k)
    for (float r : {R_IN, R_OUT})
      for (float y : {-20.0f, 40.0f})
        t.vertices.push_back(
            {t.edges[static_cast<size_t>(k)].dx * r, y, t.edges[static_cast<size_t>(k)].dz * r});
  // Mirrors the order of the loops above: four vertices per edge, inner rim first, bottom before
  // top. Vertex (1, 1, 0) is 6, the bottom of the outer rim at edge 1. The modulo lets the last
  // sector's j = 6 return to edge 0. Reordering those loops would break every wall.
  auto vertex = [](int edge, int rim, int top)
  { return static_cast<uint16_t>(4 * (edge % N) + 2 * rim + top); };
  for (int k = 0; k < N; ++k)
  {
    const int j = k + 1;
    // Inner rim faces outwards, outer rim inwards (front side towards the water).
    const uint16_t p = static_cast<uint16_t>(t.polys.size());
    t.polys.push_back({{vertex(k, 0, 0), vertex(k, 0, 1), vertex(j, 0, 0)}, 12});
    t.polys.push_back({{vertex(j, 0, 0), vertex(k, 0, 1), vertex(j, 0, 1)}, 12});
    t.polys.push_back({{vertex(k, 1, 0), vertex(j, 1, 0), vertex(k, 1, 1)}, 12});
    t.polys.push_back({{vertex(j, 1, 0), vertex(j, 1, 1), vertex(k, 1, 1)}, 12});
    t.sectors[static_cast<size_t>(k)].polys = {p, static_cast<uint16_t>(p + 1),
                                               static_cast<uint16_t>(p + 2),
                                               static_cast<uint16_t>(p + 3)};
  }
  TrackLightTemplate light;
  light.position[0] = 0.0f;
  light.position[1] = 30.0f;
  // Radius 600 is halfway between the rims, and the +z direction lies at 90 degrees, the middle of
  // sector 1.
  light.position[2] = 600.0f;
  light.range = 320.0f;
  t.templates.push_back(light);
  t.starts.push_back({600, 0, 20, 0});
  // Two buoys on the start line and a junk raft in sector 2, all with the mesh "GBUOY______".
  for (int i = 0; i < 3; ++i)
  {
    TrackObject o;
    // Angles in radians: 0.05 lies just past edge 0, and 2.6 is about 149 degrees, between edge 2
    // at 120 and edge 3 at 180.
    const float a = i < 2 ? 0.05f : 2.6f;
    const float r = i == 1 ? 700.0f : 500.0f;
    o.position[0] = r * std::cos(a);
    o.position[2] = r * std::sin(a);
    o.flags = i == 2 ? 0x8 : 0;
    o.mesh = "GBUOY______";
    o.identifier = i == 2 ? "BOATJUNK" : "BUOYMEDI";
    t.objects.push_back(o);
  }
  return t;
}
} // namespace r2build
