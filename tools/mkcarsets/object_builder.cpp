// object_builder.cpp -- ".odd"/".odi" pairs (see object_builder.h).
#include "tools/mkcarsets/object_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace carset
{
namespace
{
// Packs meshes into blocks of 32-bit words for the graphics hardware and writes the index that
// describes them. BuildObjects calls BuildMeshBlock for each mesh that isn't marked empty and
// joins the blocks in object order; the index holds counts, sizes, names and texture numbers in
// that same order, so the two outputs must be produced together. BoxMesh, RingMesh and GroundMesh
// generate simple shapes that can be fed in as meshes.
constexpr uint32_t BATCH = 51;
// A full batch in the long form: 8 words of head, 51 vertices of 16 words and 4 closing words make
// 828. The short form has 12 words a vertex, so it reaches 624 and is padded.
constexpr uint32_t CHUNK_WORDS = 828;
// GIF tag word 1: three registers (ST, RGBAQ, XYZF2) and the primitive (Gouraud, blended and
// fogged; textured unless the mesh has no texture).
constexpr uint32_t Prim(uint32_t type, bool textured)
{
  // Only the bracketed bits are shifted: a textured list gives 0x7B << 15, and the result is
  // 0x303DE000.
  return 0x30000000u | 0x6000u | (type | 0x8u | 0x20u | 0x40u | (textured ? 0x10u : 0u)) << 15;
}
constexpr uint32_t LIST = 3, STRIP = 4, FAN = 5;

// Stores the float's bit pattern, not its value converted to an integer: 1.0f goes in as
// 0x3F800000.
void Put(std::vector<uint32_t>& w, float f)
{
  uint32_t v;
  std::memcpy(&v, &f, 4);
  w.push_back(v);
}

// Writes groups of four words: position, colour, texture coordinates and, in the long form, the
// normal. Colours keep their 0 to 255 scale as floats. The number of groups must agree with
// perVertex in BuildMeshBlock.
void Vertex(std::vector<uint32_t>& w, const MeshVertex& v, bool shortForm)
{
  for (float p : v.pos)
    Put(w, p);
  Put(w, 1.0f);
  for (uint8_t c : v.colour)
    Put(w, float(c));
  Put(w, v.uv[0]);
  Put(w, v.uv[1]);
  Put(w, 1.0f);
  Put(w, 0.0f);
  if (shortForm)
    return;
  for (float n : v.normal)
    Put(w, n);
  Put(w, 1.0f);
}

} // namespace

Bytes BuildMeshBlock(const Mesh& mesh, bool shortForm)
{
  // The batches: a strip goes on in the next batch from its last two vertices.
  std::vector<std::vector<MeshVertex>> batches;
  const std::vector<MeshVertex>& v = mesh.vertices;
  if (mesh.strip)
    for (size_t at = 0; at + 2 < v.size() || (at == 0 && !v.empty());)
    {
      const size_t end = std::min(v.size(), at + BATCH);
      batches.emplace_back(v.begin() + long(at), v.begin() + long(end));
      if (end == v.size())
        break;
      // Repeating two vertices keeps the triangles that span the cut: 100 vertices become 0..50
      // and 49..99. Lists need no overlap, as 51 is a whole 17 triangles.
      at = end - 2;
    }
  else
    for (size_t at = 0; at < v.size(); at += BATCH)
      batches.emplace_back(v.begin() + long(at), v.begin() + long(std::min(v.size(), at + BATCH)));

  std::vector<uint32_t> w = {0, 0, 0x01000404, 0x6C018000};
  // The template tag: NLOOP 5 selects strips, 3 lists; its primitive heads the clipped fans.
  const bool textured = !mesh.texture.empty();
  w.insert(w.end(), {(mesh.strip ? 5u : 3u) | 0x8000u, Prim(FAN, textured), 0x412, 0});
  w.insert(w.end(), {0x17000000, 0, 0, 0});
  const uint32_t perVertex = shortForm ? 3 : 4;
  for (size_t b = 0; b < batches.size(); ++b)
  {
    const size_t start = w.size();
    const uint32_t n = uint32_t(batches[b].size());
    // The last word carries the number of four-word groups in bits 16 to 23; a full long batch has
    // 4 * 51 = 204, which still fits under the command byte.
    w.insert(w.end(),
             {0x01000404, 0x6C018000, n | 0x8000u, Prim(mesh.strip ? STRIP : LIST, textured), 0x412,
              0, 0x01000404, 0x6C008001u | (perVertex * n) << 16});
    for (const MeshVertex& x : batches[b])
      Vertex(w, x, shortForm);
    w.insert(w.end(), {0x17000000, 0, 0, 0});
    // Every chunk but the last fills its 828 words (VIF no-ops after a short batch).
    if (b + 1 < batches.size())
      w.resize(start + CHUNK_WORDS, 0);
  }
  // Filled in last, when the length is known, as four-word groups after the first. One long-form
  // triangle takes 12 + 8 + 48 + 4 = 72 words, so the count is 17.
  w[0] = uint32_t(w.size() / 4 - 1) | 0x60000000u; // ret
  Bytes out(w.size() * 4);
  std::memcpy(out.data(), w.data(), out.size());
  return out;
}

ObjectPair BuildObjects(const ObjectSet& set)
{
  ObjectPair pair;
  std::vector<uint32_t> counts, sizes;
  std::vector<int32_t> textures;
  std::vector<std::string> textureNames;
  std::map<std::string, int32_t> textureIndex;
  for (const Object& o : set.objects)
  {
    counts.push_back(uint32_t(o.meshes.size()));
    for (const Mesh& m : o.meshes)
    {
      // An empty mesh adds no data but still gets a size and a texture entry, which keeps both
      // lists in step with the mesh counts.
      if (m.empty)
        sizes.push_back(0);
      else
      {
        const Bytes block = BuildMeshBlock(m, set.shortForm);
        sizes.push_back(uint32_t(block.size() / 4));
        pair.odd.insert(pair.odd.end(), block.begin(), block.end());
      }
      int32_t t = -1;
      if (!m.texture.empty())
      {
        // Textures are numbered by first use: a, b, a gives 0, 1, 0 and two names. A mesh without
        // one keeps -1, written as 0xFFFFFFFF.
        auto [it, added] = textureIndex.emplace(m.texture, int32_t(textureNames.size()));
        if (added)
          textureNames.push_back(m.texture);
        t = it->second;
      }
      textures.push_back(t);
    }
  }
  Bytes& i = pair.odi;
  const auto word = [&](uint32_t x)
  {
    const size_t at = i.size();
    i.resize(at + 4);
    std::memcpy(i.data() + at, &x, 4);
  };
  // Names take exactly 16 bytes, cut or filled with zeros; one of 16 bytes or more has no closing
  // zero.
  const auto name = [&](const std::string& s)
  {
    const size_t at = i.size();
    i.resize(at + 16, 0);
    std::memcpy(i.data() + at, s.data(), std::min<size_t>(s.size(), 16));
  };
  word(uint32_t(counts.size()));
  word(uint32_t(sizes.size()));
  for (uint32_t c : counts)
    word(c);
  for (uint32_t s : sizes)
    word(s);
  for (const Object& o : set.objects)
    name(o.name);
  for (int32_t t : textures)
    word(uint32_t(t));
  word(uint32_t(textureNames.size()));
  for (const std::string& t : textureNames)
    name(t);
  return pair;
}

// The sizes are half extents, so the box is centred on the origin; six faces of two triangles give
// 36 vertices.
Mesh BoxMesh(float x, float y, float z, const uint8_t colour[4], const std::string& texture)
{
  Mesh m;
  m.texture = texture;
  const float h[3] = {x, y, z};
  // Each face: its axis, its sign; corners in an order that faces outwards.
  for (int axis = 0; axis < 3; ++axis)
    for (int sign = -1; sign <= 1; sign += 2)
    {
      const int a = (axis + 1) % 3, b = (axis + 2) % 3;
      float c[4][3];
      const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      const float sa[4] = {-1, 1, 1, -1}, sb[4] = {-1, -1, 1, 1};
      for (int k = 0; k < 4; ++k)
      {
        c[k][axis] = float(sign) * h[axis];
        // Multiplying by the sign mirrors the corner order on the negative face; without it that
        // face would wind inwards.
        c[k][a] = sa[k] * h[a] * float(sign);
        c[k][b] = sb[k] * h[b];
      }
      float n[3] = {0, 0, 0};
      n[axis] = float(sign);
      for (int k : {0, 1, 2, 0, 2, 3})
      {
        MeshVertex v;
        std::memcpy(v.pos, c[k], sizeof v.pos);
        std::memcpy(v.normal, n, sizeof n);
        v.uv[0] = uv[k][0];
        v.uv[1] = uv[k][1];
        std::memcpy(v.colour, colour, 4);
        m.vertices.push_back(v);
      }
    }
  return m;
}

// An open wall around the y axis, without caps. The last pair repeats the first position with u =
// 1, so the texture doesn't run backwards across the seam; 8 segments give 18 vertices. At least
// one segment is needed, since the angle is divided by the count.
Mesh RingMesh(float r, float h, int segments, const uint8_t colour[4], const std::string& texture)
{
  Mesh m;
  m.strip = true;
  m.texture = texture;
  for (int s = 0; s <= segments; ++s)
  {
    const float a = 6.2831853f * float(s) / float(segments);
    for (int top = 0; top < 2; ++top)
    {
      MeshVertex v;
      v.pos[0] = r * std::cos(a);
      v.pos[1] = top ? h : 0.0f;
      v.pos[2] = r * std::sin(a);
      v.normal[0] = std::cos(a);
      v.normal[1] = 0.0f;
      v.normal[2] = std::sin(a);
      v.uv[0] = float(s) / float(segments);
      v.uv[1] = float(top);
      std::memcpy(v.colour, colour, 4);
      m.vertices.push_back(v);
    }
  }
  return m;
}

Mesh GroundMesh(float s, const uint8_t colour[4], const std::string& texture)
{
  Mesh m;
  m.strip = true;
  m.texture = texture;
  // Zigzag order, as a strip needs: the second triangle reuses the middle two corners as the
  // square's diagonal.
  const float c[4][2] = {{-s, -s}, {-s, s}, {s, -s}, {s, s}};
  for (const auto& p : c)
  {
    MeshVertex v;
    v.pos[0] = p[0];
    v.pos[2] = p[1];
    v.uv[0] = p[0] > 0 ? 1.0f : 0.0f;
    v.uv[1] = p[1] > 0 ? 1.0f : 0.0f;
    std::memcpy(v.colour, colour, 4);
    m.vertices.push_back(v);
  }
  return m;
}
} // namespace carset
