// truck_mesh.cpp -- meshes in the truck racer's mesh layout (see truck_mesh.h).
#include "tools/mktruckdata/truck_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace truckmesh
{
namespace
{
// Offsets of the layout's words (truck/engine/mesh3d.h).
constexpr uint32_t MESH_BYTES = 0xdc, PART_BYTES = 196, GROUP_BYTES = 12, TRIANGLE_BYTES = 48;
// RECORD_BYTES is the stride of two pools, the positions and the vertex records, which happen to
// lay out their 24 bytes differently.
constexpr uint32_t MATERIAL_BYTES = 44, RECORD_BYTES = 24;

// Places in the object are byte offsets and not pointers, because Take grows the vector and may
// move its storage. The Put methods copy into bytes that a Take or Layout's own resize has already
// made; they do not grow anything.
struct Writer
{
  r2build::Bytes* b;
  std::vector<r2build::Reference>* refs;
  void Put32(uint32_t at, uint32_t v) { std::memcpy(&(*b)[at], &v, 4); }
  void PutF(uint32_t at, float v) { std::memcpy(&(*b)[at], &v, 4); }
  void Put16(uint32_t at, uint16_t v) { std::memcpy(&(*b)[at], &v, 2); }
  // A pointer to the object's own byte `to` (0 count: a null pointer).
  void Own(uint32_t at, uint32_t to, bool present)
  {
    // The word holds the target's offset, and the reference with an empty name marks it as a
    // pointer into this same object. An absent target gets neither, so the word stays 0.
    Put32(at, present ? to : 0);
    if (present)
      refs->push_back({"", at});
  }
  void Named(uint32_t at, const std::string& name)
  {
    // The word stays 0 and the reference carries the other object's name. An empty name records no
    // reference, which leaves a null pointer.
    Put32(at, 0);
    if (!name.empty())
      refs->push_back({name, at});
  }
  uint32_t Take(uint32_t n)
  {
    // The new bytes are zero, so fields that no later Put writes read as 0. Taking 0 bytes returns
    // the current end, which is also where the next block starts; that is why Own is told
    // separately whether its target is present.
    const auto at = static_cast<uint32_t>(b->size());
    b->resize(b->size() + n, 0);
    return at;
  }
};

// Fills 20 bytes: the centre at 0, the radius at 12 and a zero word at 16. The mesh header and
// each part share this form.
void Bounds(Writer& w, uint32_t at, const float* centre, float radius)
{
  for (int i = 0; i < 3; ++i)
    w.PutF(at + 4 * static_cast<uint32_t>(i), centre[i]);
  w.PutF(at + 12, radius);
  w.Put32(at + 16, 0);
}

// The sphere round a set of positions: their box's centre and the farthest one.
void Sphere(const MeshSpec& m, const std::vector<uint16_t>& used, float* centre, float* radius)
{
  // The box starts inside out, so the first position sets both its ends.
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (uint16_t i : used)
  {
    const float p[3] = {m.positions[i].x, m.positions[i].y, m.positions[i].z};
    for (int k = 0; k < 3; ++k)
      lo[k] = std::fmin(lo[k], p[k]), hi[k] = std::fmax(hi[k], p[k]);
  }
  if (used.empty())
  {
    centre[0] = centre[1] = centre[2] = 0;
    *radius = 0;
    return;
  }
  for (int k = 0; k < 3; ++k)
    centre[k] = (lo[k] + hi[k]) / 2;
  // A second pass is needed because the centre is known only once the box is complete. For
  // (0,0,0), (4,0,0) and (0,2,0) the centre is (2,1,0) and the squared radius 5. The sphere holds
  // the positions but need not be the smallest that does.
  float r2 = 0;
  for (uint16_t i : used)
  {
    const float d[3] = {m.positions[i].x - centre[0], m.positions[i].y - centre[1],
                        m.positions[i].z - centre[2]};
    r2 = std::fmax(r2, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  }
  *radius = std::sqrt(r2);
}
// The collision data (truck/engine/worldcoll.h's MeshCollision): the vertex count, the
// polygon count, the positions and an 80-byte polygon a triangle, facing as it is wound.
void Collision(Writer& w, const MeshSpec& m, uint32_t word, uint8_t cls)
{
  // Only the position index of each corner is kept; parts and groups are flattened in their own
  // order, so a collision polygon's number is its triangle's number in the mesh.
  std::vector<std::array<uint16_t, 3>> tris;
  for (const PartSpec& p : m.parts)
    for (const GroupSpec& g : p.groups)
      for (const Triangle& t : g.triangles)
        tris.push_back({t[0][0], t[1][0], t[2][0]});
  const auto count = static_cast<uint32_t>(m.positions.size());
  // The three blocks are taken before anything is written, so their offsets are final: a 16-byte
  // head, 12 bytes a position, 80 bytes a triangle.
  const uint32_t head = w.Take(16);
  const uint32_t vertices = w.Take(12 * count);
  const uint32_t polygons = w.Take(80 * static_cast<uint32_t>(tris.size()));
  w.Own(word, head, true);
  w.Put32(head, count);
  w.Put32(head + 4, static_cast<uint32_t>(tris.size()));
  w.Own(head + 8, vertices, count != 0);
  w.Own(head + 12, polygons, !tris.empty());
  auto at = [&](uint16_t i) {
    return std::array<float, 3>{m.positions[i].x, m.positions[i].y, m.positions[i].z};
  };
  for (uint32_t i = 0; i < count; ++i)
  {
    const auto p = at(static_cast<uint16_t>(i));
    for (uint32_t k = 0; k < 3; ++k)
      w.PutF(vertices + 12 * i + 4 * k, p[k]);
  }
  for (uint32_t i = 0; i < tris.size(); ++i)
  {
    const auto a = at(tris[i][0]), b = at(tris[i][1]), c = at(tris[i][2]);
    const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    std::array<float, 3> n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                           e1[0] * e2[1] - e1[1] * e2[0]};
    // A triangle without area has a cross product of length 0; it gets a zero normal instead of a
    // division by zero.
    const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (float& x : n)
      x = l > 0 ? x / l : 0;
    // The address into the vector is formed anew for each polygon and used at once. Nothing in
    // this loop may call Take, which could move the storage.
    mktrucktrack::WriteCollPolygon(&(*w.b)[polygons + 80 * i], {a, b, c}, tris[i], n, cls);
  }
}
} // namespace

// Appends the mesh to the object with its header at `at`: first it reserves the fixed pools, then
// fills the header and the optional blocks, then walks the parts. `at` should be the object's end
// or beyond it, since the resize below sets the size to exactly the header's end.
void Layout(const MeshSpec& m, uint32_t at, r2build::Bytes* bytes,
            std::vector<r2build::Reference>* refs)
{
  if (bytes->size() < at)
    bytes->resize(at, 0);
  bytes->resize(at + MESH_BYTES, 0);
  Writer w{bytes, refs};
  // Groups and triangles are nested in the spec but lie in one flat array each, so their totals
  // are needed before space can be taken.
  uint32_t groupCount = 0, triangleCount = 0;
  for (const PartSpec& p : m.parts)
  {
    groupCount += static_cast<uint32_t>(p.groups.size());
    for (const GroupSpec& g : p.groups)
      triangleCount += static_cast<uint32_t>(g.triangles.size());
  }
  const auto count = [](const auto& v) { return static_cast<uint32_t>(v.size()); };
  // The order of these calls is the order of the pools in the object. With every pool's offset
  // known here, the header, parts and groups can point ahead to data written later.
  const uint32_t parts = w.Take(PART_BYTES * count(m.parts));
  const uint32_t groups = w.Take(GROUP_BYTES * groupCount);
  const uint32_t triangles = w.Take(TRIANGLE_BYTES * triangleCount);
  const uint32_t materials = w.Take(MATERIAL_BYTES * count(m.materials));
  const uint32_t positions = w.Take(RECORD_BYTES * count(m.positions));
  const uint32_t coords = w.Take(8 * count(m.coords));
  const uint32_t vertices = w.Take(RECORD_BYTES * count(m.vertices));
  const uint32_t normals = w.Take(12 * count(m.normals));
  const uint32_t lights = w.Take(mktrucktrack::LIGHT_DEF_BYTES * count(m.lights));
  w.Put32(at, m.flags);
  // The eight counts fill 4 to 0x23, and the pointers at 0x28 to 0x47 follow in the same order.
  // The lights come ninth in both runs, with their count at 0x24 and their pointer at 0x48.
  const uint32_t counts[8] = {count(m.parts),     groupCount,         triangleCount,
                              count(m.materials), count(m.positions), count(m.coords),
                              count(m.vertices),  count(m.normals)};
  for (uint32_t i = 0; i < 8; ++i)
    w.Put32(at + 4 + 4 * i, counts[i]);
  w.Own(at + 0x28, parts, !m.parts.empty());
  w.Own(at + 0x2c, groups, groupCount != 0);
  w.Own(at + 0x30, triangles, triangleCount != 0);
  w.Own(at + 0x34, materials, !m.materials.empty());
  w.Own(at + 0x38, positions, !m.positions.empty());
  w.Own(at + 0x3c, coords, !m.coords.empty());
  w.Own(at + 0x40, vertices, !m.vertices.empty());
  w.Own(at + 0x44, normals, !m.normals.empty());
  w.Put32(at + 0x24, count(m.lights));
  w.Own(at + 0x48, lights, !m.lights.empty());
  for (uint32_t i = 0; i < m.lights.size(); ++i)
    mktrucktrack::WriteLight(&(*bytes)[lights + mktrucktrack::LIGHT_DEF_BYTES * i], m.lights[i]);
  // The index has 16 bits, as the corners' indices do, so a mesh must hold at most 65535 positions
  // for this loop to end.
  std::vector<uint16_t> all;
  for (uint16_t i = 0; i < m.positions.size(); ++i)
    all.push_back(i);
  float centre[3], radius;
  Sphere(m, all, centre, &radius);
  Bounds(w, at + 0x4c, centre, radius);
  // A negative class means no collision data and leaves the pointer at 0xc8 null; class 0 does get
  // a block.
  if (m.collisionClass >= 0)
    Collision(w, m, at + 0xc8, static_cast<uint8_t>(m.collisionClass));
  if (!m.extraData.empty())
  {
    // Only the words and a pointer to them are written. Their number is stored nowhere in the
    // header, so a reader has to learn the length from the words themselves.
    const uint32_t extra = w.Take(4 * count(m.extraData));
    for (uint32_t i = 0; i < m.extraData.size(); ++i)
      w.Put32(extra + 4 * i, m.extraData[i]);
    w.Own(at + 0xcc, extra, true);
  }
  if (!m.spheres.empty())
  {
    // A count and the entries: flags, id, radius, centre.
    const uint32_t table = w.Take(8 + 20 * count(m.spheres));
    // The table's first 8 bytes are the count and a pointer to the entries just behind it. Two
    // spheres take 48 bytes, with entries at 8 and 28; each entry's flags at its start stay 0.
    w.Put32(table, count(m.spheres));
    w.Own(table + 4, table + 8, true);
    for (uint32_t i = 0; i < m.spheres.size(); ++i)
    {
      const uint32_t e = table + 8 + 20 * i;
      w.Put16(e + 2, m.spheres[i].id);
      w.PutF(e + 4, m.spheres[i].radius);
      for (uint32_t k = 0; k < 3; ++k)
        w.PutF(e + 8 + 4 * k, m.spheres[i].centre[k]);
    }
    w.Own(at + 0xc0, table, true);
  }
  w.PutF(at + 0xd4, m.lodDistance2);
  w.Named(at + 0xd8, m.nextLevel);
  // These cursors run on across parts and are not reset. The loops visit groups and triangles in
  // the order they were counted, so each part finds its own run: if part 0 has two groups, part
  // 1's start 24 bytes into the pool.
  uint32_t g = groups, t = triangles;
  for (uint32_t pi = 0; pi < m.parts.size(); ++pi)
  {
    const PartSpec& p = m.parts[pi];
    const uint32_t pa = parts + PART_BYTES * pi;
    w.Put16(pa, p.id);
    w.Put32(pa + 4, count(p.groups));
    w.Own(pa + 8, g, !p.groups.empty());
    // Positions shared by several triangles appear more than once, which does not change the
    // sphere.
    std::vector<uint16_t> used;
    for (const GroupSpec& gs : p.groups)
      for (const Triangle& tri : gs.triangles)
        for (const auto& c : tri)
          used.push_back(c[0]);
    float pc[3], pr;
    Sphere(m, used, pc, &pr);
    // A radius above 0 in the spec replaces the computed sphere together with its centre;
    // otherwise the part's own triangles decide it.
    if (p.radius > 0)
    {
      std::memcpy(pc, p.centre, sizeof(pc));
      pr = p.radius;
    }
    Bounds(w, pa + 12, pc, pr);
    // Four type words come first, then four colours of three floats. The last ends at 0x94 + 48 =
    // 196, exactly PART_BYTES, so a change to either run must keep to that size.
    for (uint32_t k = 0; k < 4; ++k)
    {
      w.Put32(pa + 0x84 + 4 * k, p.bakedType[k]);
      for (uint32_t c = 0; c < 3; ++c)
        w.PutF(pa + 0x94 + 12 * k + 4 * c, p.bakedColor[k][c]);
    }
    for (const GroupSpec& gs : p.groups)
    {
      // The count has 16 bits, so a group can describe at most 65535 triangles.
      w.Put16(g, static_cast<uint16_t>(gs.triangles.size()));
      w.Own(g + 4, t, !gs.triangles.empty());
      // The index becomes a direct pointer to the material, marked present without a check, so it
      // must be below the number of materials in the spec.
      w.Own(g + 8, materials + MATERIAL_BYTES * gs.material, true);
      for (const Triangle& tri : gs.triangles)
      {
        // A corner is three indices: position, vertex record and texture coordinate. The face
        // normal below comes from the positions and the winding alone, not from the normals pool,
        // so swapping two corners turns it round.
        const auto& p0 = m.positions[tri[0][0]];
        const auto& p1 = m.positions[tri[1][0]];
        const auto& p2 = m.positions[tri[2][0]];
        const float e1[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        const float e2[3] = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                      e1[0] * e2[1] - e1[1] * e2[0]};
        const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (uint32_t k = 0; k < 3; ++k)
          w.PutF(t + 4 * k, l > 0 ? n[k] / l : 0);
        // The corners' bounding circle in x-z (the shadows' first test): about the centroid.
        const float cx = (p0.x + p1.x + p2.x) / 3.0f, cz = (p0.z + p1.z + p2.z) / 3.0f;
        // Height is ignored. For corners at (0,0), (6,0) and (0,3) in x-z the centre is (2,1), the
        // squared distances are 5, 17 and 8, and the radius is the root of 17, about 4.12.
        float r2 = 0;
        for (const auto* c : {&p0, &p1, &p2})
          r2 = std::max(r2, (c->x - cx) * (c->x - cx) + (c->z - cz) * (c->z - cz));
        w.PutF(t + 12, cx);
        w.PutF(t + 16, cz);
        w.PutF(t + 20, std::sqrt(r2));
        // The nine indices lie corner by corner from 28 to 45. The word at 24 and the last two
        // bytes of the triangle stay 0.
        for (uint32_t c = 0; c < 3; ++c)
          for (uint32_t k = 0; k < 3; ++k)
            w.Put16(t + 28 + 6 * c + 2 * k, tri[c][k]);
        t += TRIANGLE_BYTES;
      }
      g += GROUP_BYTES;
    }
  }
  for (uint32_t i = 0; i < m.materials.size(); ++i)
  {
    const MaterialSpec& s = m.materials[i];
    const uint32_t a = materials + MATERIAL_BYTES * i;
    w.Put16(a, s.mode);
    // A coordCount of 0 stands for the mesh's whole coordinate pool, and firstCoord is then
    // ignored and written as 0.
    const uint32_t n = s.coordCount ? s.coordCount : count(m.coords);
    w.Put16(a + 2, static_cast<uint16_t>(s.coordCount ? s.firstCoord : 0));
    w.Put32(a + 4, n);
    w.PutF(a + 0xc, s.gloss);
    w.PutF(a + 0x10, s.specular);
    w.Named(a + 0x14, s.texture);
    for (uint32_t k = 0; k < 4; ++k)
      w.PutF(a + 0x18 + 4 * k, s.color[k]);
  }
  for (uint32_t i = 0; i < m.positions.size(); ++i)
  {
    const uint32_t a = positions + RECORD_BYTES * i;
    w.PutF(a, m.positions[i].x);
    w.PutF(a + 4, m.positions[i].y);
    w.PutF(a + 8, m.positions[i].z);
    // The colour word closes the 24-byte record; bytes 12 to 19 between the position and it stay
    // 0.
    w.Put32(a + 20, m.positions[i].colorWord);
  }
  for (uint32_t i = 0; i < m.coords.size(); ++i)
  {
    w.PutF(coords + 8 * i, m.coords[i][0]);
    w.PutF(coords + 8 * i + 4, m.coords[i][1]);
  }
  for (uint32_t i = 0; i < m.vertices.size(); ++i)
  {
    const uint32_t a = vertices + RECORD_BYTES * i;
    // The normal's index takes the first two bytes and the four weights start at 8, leaving 2 to 7
    // at 0.
    w.Put16(a, m.vertices[i].normal);
    for (uint32_t k = 0; k < 4; ++k)
      w.PutF(a + 8 + 4 * k, m.vertices[i].weight[k]);
  }
  for (uint32_t i = 0; i < m.normals.size(); ++i)
    for (uint32_t k = 0; k < 3; ++k)
      w.PutF(normals + 12 * i + 4 * k, m.normals[i][k]);
}

r2build::Entry MeshEntry(const std::string& name, const MeshSpec& spec)
{
  r2build::Entry e;
  e.name = name;
  // Laid out at 0, so the offsets stored in the pointers count from the start of the entry's data.
  Layout(spec, 0, &e.data, &e.refs);
  return e;
}

// Builds the box from half sizes about a centre. Each face has four positions of its own, 24 in
// all, so that its vertex records can carry the face's flat normal and edges stay sharp.
MeshSpec Box(float cx, float cy, float cz, float hx, float hy, float hz, float repeat,
             const MaterialSpec& material)
{
  static const float CORNER[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                     {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  // Each face lists its corners so that the cross product of its first two edges points outwards,
  // matching its row in NORMAL, as long as the half sizes are positive. Layout derives face and
  // collision normals from this winding, so a reordered row would turn that face inwards.
  static const int FACE[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 4, 7, 3},
                                 {1, 2, 6, 5}, {3, 7, 6, 2}, {0, 1, 5, 4}};
  static const float NORMAL[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0},
                                     {1, 0, 0},  {0, 1, 0}, {0, -1, 0}};
  MeshSpec m;
  m.materials.push_back(material);
  m.coords = {{0, 0}, {0, repeat}, {repeat, repeat}, {repeat, 0}};
  PartSpec part;
  GroupSpec group;
  for (int f = 0; f < 6; ++f)
  {
    m.normals.push_back({NORMAL[f][0], NORMAL[f][1], NORMAL[f][2]});
    // Taken before the face's corners are added. Face 2, for example, starts at 8 and its
    // triangles use positions 8, 9, 10 and 8, 10, 11.
    const auto base = static_cast<uint16_t>(m.positions.size());
    const auto rec = static_cast<uint16_t>(m.vertices.size());
    for (int k = 0; k < 4; ++k)
    {
      const float* c = CORNER[FACE[f][k]];
      m.positions.push_back({cx + hx * c[0], cy + hy * c[1], cz + hz * c[2]});
      m.vertices.push_back({static_cast<uint16_t>(f), {}});
    }
    auto corner = [&](int k) -> std::array<uint16_t, 3>
    {
      // Position and record are the face's own, but the texture coordinate is one of just four
      // that the six faces share.
      return {static_cast<uint16_t>(base + k), static_cast<uint16_t>(rec + k),
              static_cast<uint16_t>(k)};
    };
    group.triangles.push_back({corner(0), corner(1), corner(2)});
    group.triangles.push_back({corner(0), corner(2), corner(3)});
  }
  part.groups.push_back(group);
  m.parts.push_back(part);
  return m;
}

// Builds a flat grid at y 0, centred on the origin. With hx 10 and 2 cells the columns stand at x
// -10, 0 and 10, giving 9 positions and 8 triangles.
MeshSpec Surface(float hx, float hz, int cells, float repeat, const MaterialSpec& material)
{
  MeshSpec m;
  m.materials.push_back(material);
  m.normals.push_back({0, 1, 0});
  // Anything below 1 becomes a single cell, which also keeps the divisions below from dividing by
  // zero.
  const int n = cells < 1 ? 1 : cells;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
    {
      const float u = static_cast<float>(i) / static_cast<float>(n);
      const float v = static_cast<float>(j) / static_cast<float>(n);
      m.positions.push_back({-hx + 2 * hx * u, 0, -hz + 2 * hz * v});
      m.vertices.push_back({0, {}});
      m.coords.push_back({repeat * u, repeat * v});
    }
  PartSpec part;
  GroupSpec group;
  auto at = [&](int i, int j) -> std::array<uint16_t, 3>
  {
    // Position, record and coordinate are added together for each grid point, so one number serves
    // for the three. It has 16 bits and Layout takes at most 65535 positions, which limits the
    // grid to 254 cells a side.
    const auto k = static_cast<uint16_t>(j * (n + 1) + i);
    return {k, k, k};
  };
  // Wound so that the normal of each triangle points up.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
    {
      // With 2 cells, the first cell gives the triangles 0, 3, 4 and 0, 4, 1.
      group.triangles.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
      group.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
    }
  part.groups.push_back(group);
  m.parts.push_back(part);
  return m;
}

// Appends the pieces' pools one after another and shifts the indices to match; equal materials are
// not merged. Flags, lights, spheres, collision class, extra data and next level are not carried
// over, so a caller sets them on the result.
MeshSpec Join(const std::vector<MeshSpec>& pieces, const std::vector<uint16_t>& ids)
{
  MeshSpec m;
  for (size_t k = 0; k < pieces.size(); ++k)
  {
    const MeshSpec& piece = pieces[k];
    // The pool sizes must be read before the piece is appended, as they are what its indices move
    // by. For the second of two Box meshes they are 1 material, 24 positions, 24 records, 4
    // coordinates and 6 normals, so its corner 0, 0, 0 becomes 24, 24, 4.
    const auto materials = static_cast<uint32_t>(m.materials.size());
    const auto positions = static_cast<uint16_t>(m.positions.size());
    const auto records = static_cast<uint16_t>(m.vertices.size());
    const auto coords = static_cast<uint16_t>(m.coords.size());
    const auto normals = static_cast<uint16_t>(m.normals.size());
    m.materials.insert(m.materials.end(), piece.materials.begin(), piece.materials.end());
    m.positions.insert(m.positions.end(), piece.positions.begin(), piece.positions.end());
    m.coords.insert(m.coords.end(), piece.coords.begin(), piece.coords.end());
    m.normals.insert(m.normals.end(), piece.normals.begin(), piece.normals.end());
    for (VertexSpec v : piece.vertices)
    {
      v.normal = static_cast<uint16_t>(v.normal + normals);
      m.vertices.push_back(v);
    }
    for (PartSpec part : piece.parts)
    {
      // The id belongs to the piece, so a piece with several parts gives them the same one. Pieces
      // beyond the end of the list keep their parts' own ids.
      part.id = k < ids.size() ? ids[k] : part.id;
      for (GroupSpec& g : part.groups)
      {
        g.material += materials;
        for (Triangle& t : g.triangles)
          for (auto& c : t)
          {
            c[0] = static_cast<uint16_t>(c[0] + positions);
            c[1] = static_cast<uint16_t>(c[1] + records);
            c[2] = static_cast<uint16_t>(c[2] + coords);
          }
      }
      m.parts.push_back(part);
    }
  }
  return m;
}
} // namespace truckmesh
