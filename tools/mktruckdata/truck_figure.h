// truck_figure.h -- figure model files (truck/engine/figure.h): textures by name, meshes of up
// to six vertices with 96-byte polygons, and trees of 18-word nodes written depth first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace truckfigure
{
struct Polygon
{
  std::array<uint32_t, 3> index;
  std::array<float, 6> st; // (s, t) per corner, in texels
  std::array<float, 3> normal;
  uint32_t texture;
};

struct Mesh
{
  std::vector<std::array<float, 3>> vertices;
  std::vector<Polygon> polygons;
};

struct Node
{
  uint32_t mesh;
  uint32_t flags = 0; // 1: faces the camera
  std::array<float, 3> offset{};
  std::array<float, 3> angles{}; // 65536 to the turn
  std::array<float, 3> meshOffset{}, meshScale{1, 1, 1}, stiffness{1, 1, 1};
  std::vector<Node> children;
};

struct Tree
{
  std::array<float, 3> reference{};
  Node root;
  float radius = 0; // about the reference: where a truck knocks the tree
};

struct Figure
{
  std::vector<std::string> textures;
  std::vector<Mesh> meshes;
  std::vector<Tree> trees;
  uint32_t magic = 21871;
};

std::vector<uint8_t> Build(const Figure& f);
// The demo track's model: tree 0 a trunk with a crown that faces the camera and a bent bough,
// tree 1 a shrub whose leaf is not flat (so it keeps its own shape).
Figure DemoTrees();
} // namespace truckfigure
