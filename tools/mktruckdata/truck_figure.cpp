// truck_figure.cpp -- figure model files and the demo track's trees.
#include "tools/mktruckdata/truck_figure.h"

#include <cstring>

namespace truckfigure
{
namespace
{
struct Out
{
  std::vector<uint8_t> bytes;
  void Word(uint32_t w)
  {
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    std::memcpy(&bytes[at], &w, 4);
  }
  void Float(float f)
  {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    Word(w);
  }
  void Floats(const float* f, size_t n)
  {
    for (size_t i = 0; i < n; ++i)
      Float(f[i]);
  }
};

void PutNode(Out& o, const Node& n)
{
  o.Word(n.mesh);
  o.Word(n.flags);
  o.Floats(n.offset.data(), 3);
  o.Floats(n.angles.data(), 3);
  o.Floats(n.meshOffset.data(), 3);
  o.Floats(n.meshScale.data(), 3);
  o.Floats(n.stiffness.data(), 3);
  o.Word(static_cast<uint32_t>(n.children.size()));
  for (const Node& c : n.children)
    PutNode(o, c);
}

Polygon Tri(uint32_t a, uint32_t b, uint32_t c, std::array<float, 6> st,
            std::array<float, 3> normal, uint32_t texture)
{
  return {{a, b, c}, st, normal, texture};
}
} // namespace

std::vector<uint8_t> Build(const Figure& f)
{
  Out o;
  o.Word(f.magic);
  o.Word(0);
  o.Word(static_cast<uint32_t>(f.textures.size()));
  for (const std::string& name : f.textures)
  {
    char field[12] = {};
    std::memcpy(field, name.data(), name.size() < 12 ? name.size() : 12);
    for (int k = 0; k < 12; k += 4)
    {
      uint32_t w;
      std::memcpy(&w, field + k, 4);
      o.Word(w);
    }
  }
  o.Word(static_cast<uint32_t>(f.meshes.size()));
  for (const Mesh& m : f.meshes)
  {
    for (int k = 0; k < 10; ++k)
      o.Word(0);
    o.Word(static_cast<uint32_t>(m.vertices.size()));
    for (const auto& v : m.vertices)
      o.Floats(v.data(), 3);
    o.Word(static_cast<uint32_t>(m.polygons.size()));
    for (const Polygon& p : m.polygons)
    {
      for (uint32_t i : p.index)
        o.Word(i);
      o.Floats(p.st.data(), 6);
      o.Floats(p.normal.data(), 3);
      for (int k = 0; k < 3; ++k)
        o.Word(0); // 48..59
      o.Word(0);   // the texture pointer at run time
      o.Word(p.texture);
      for (int k = 0; k < 7; ++k)
        o.Word(0); // the turned normal, the lit colour, a spare word
    }
  }
  o.Word(static_cast<uint32_t>(f.trees.size()));
  for (const Tree& t : f.trees)
  {
    for (int k = 0; k < 10; ++k)
      o.Word(0);
    o.Floats(t.reference.data(), 3);
    o.Floats(&t.radius, 1);
    PutNode(o, t.root);
  }
  return o.bytes;
}

Figure DemoTrees()
{
  Figure f;
  f.textures = {"TROAD_MUDBA", "TFLAG_PALCA"};
  // Mesh 0: a trunk, a three-sided prism 1 ft across and 10 ft tall.
  Mesh trunk;
  trunk.vertices = {{-0.5f, 0, -0.3f},  {0.5f, 0, -0.3f},  {0, 0, 0.6f},
                    {-0.5f, 10, -0.3f}, {0.5f, 10, -0.3f}, {0, 10, 0.6f}};
  const std::array<float, 3> sides[3] = {{0, 0, -1}, {0.87f, 0, 0.5f}, {-0.87f, 0, 0.5f}};
  for (uint32_t k = 0; k < 3; ++k)
  {
    const uint32_t a = k, b = (k + 1) % 3;
    trunk.polygons.push_back(Tri(a, b, b + 3, {0, 0, 16, 0, 16, 32}, sides[k], 0));
    trunk.polygons.push_back(Tri(a, b + 3, a + 3, {0, 0, 16, 32, 0, 32}, sides[k], 0));
  }
  // Mesh 1: the crown, a flat quad 16 ft wide from x = 0 (it turns to the camera).
  Mesh crown;
  crown.vertices = {{0, 0, 0}, {16, 0, 0}, {16, 14, 0}, {0, 14, 0}};
  crown.polygons = {Tri(0, 1, 2, {0, 16, 16, 16, 16, 0}, {0, 0, -1}, 1),
                    Tri(0, 2, 3, {0, 16, 16, 0, 0, 0}, {0, 0, -1}, 1)};
  // Mesh 2: a shrub's leaf, bent out of its plane (z 0 and 3).
  Mesh leaf;
  leaf.vertices = {{0, 0, 0}, {9, 0, 3}, {9, 6, 3}, {0, 6, 0}, {4.5f, 9, 1.5f}};
  leaf.polygons = {Tri(0, 1, 2, {0, 16, 16, 16, 16, 0}, {-0.3f, 0, -0.95f}, 1),
                   Tri(0, 2, 3, {0, 16, 16, 0, 0, 0}, {-0.3f, 0, -0.95f}, 1),
                   Tri(3, 2, 4, {0, 0, 16, 0, 8, 8}, {0, 0.4f, -0.9f}, 1)};
  f.meshes = {trunk, crown, leaf};

  Tree tall;
  tall.reference = {0, 20, 0};
  tall.radius = 22.0f; // a truck's body among its lower boughs
  tall.root.mesh = 0;
  tall.root.stiffness = {0.9f, 1.0f, 0.9f}; // the trunk gives a little, the crown more
  Node top{1, 1};
  top.offset = {0, 17, 0};
  top.stiffness = {0.6f, 1.0f, 0.6f};
  Node bough{0};
  bough.offset = {0, 9, 0};
  bough.stiffness = {0.7f, 1.0f, 0.7f};
  bough.angles = {0, 0, 10000}; // leaning out about z
  bough.meshScale = {0.5f, 0.4f, 0.5f};
  tall.root.children = {top, bough};
  Tree shrub;
  shrub.reference = {0, 5, 0};
  shrub.radius = 8.0f;
  shrub.root.mesh = 2;
  shrub.root.stiffness = {0.5f, 1.0f, 0.5f};
  shrub.root.flags = 1; // not flat: drawn as modelled
  Node second{2};
  second.angles = {0, 20000, 0}; // a quarter turn and more about y
  shrub.root.children = {second};
  f.trees = {tall, shrub};
  return f;
}
} // namespace truckfigure
