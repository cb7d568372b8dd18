// figure.h -- the track's figure model: small textured meshes in node trees (a world-file
// object named "F..."), transformed once a frame and drawn at every visible sector's instances
// as lit, clipped triangles through the Glide-style layer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/ee/memory.h"
#include "engine/xform.h"

using console::ee::Ptr32;

struct TmuTexture;

constexpr uint32_t FIGURE_MAGIC = 21871;
constexpr uint32_t FIGURE_MESH_VERTICES = 6;
constexpr uint32_t FIGURE_TEXTURE_NAME_BYTES = 12;
constexpr uint32_t FIGURE_POLYGON_BYTES = 96;
constexpr uint32_t FIGURE_NODE_WORDS = 18;
constexpr uint32_t FIGURE_NODE_BILLBOARD = 1;
constexpr uint16_t FIGURE_INSTANCE_COPY = 1;
// A tree deeper than this is refused: the walks recurse.
constexpr int FIGURE_NODE_DEPTH = 32;

// As in the file, the texture resolved at load and the run-time words after it.
struct FigurePolygon
{
  uint32_t index[3];
  float st[3][2];
  float normal[3];
  uint32_t spare48[3];
  Ptr32<TmuTexture> texture;
  uint32_t textureIndex;
  float turnedNormal[3];
  float colour[3];
  uint32_t spare92;
};
static_assert(sizeof(FigurePolygon) == FIGURE_POLYGON_BYTES);
static_assert(offsetof(FigurePolygon, normal) == 36 && offsetof(FigurePolygon, texture) == 60);
static_assert(offsetof(FigurePolygon, turnedNormal) == 68 && offsetof(FigurePolygon, colour) == 80);

struct FigureMesh
{
  float vertices[FIGURE_MESH_VERTICES][3];
  uint32_t vertexCount;
  Ptr32<FigurePolygon> polygons;
  uint32_t polygonCount;
  uint32_t header[10]; // the file's, not read here
};

struct FigureNode
{
  uint32_t mesh;
  uint32_t flags;
  float offset[3];
  float restAngles[3];
  float meshOffset[3];
  float meshScale[3];
  float stiffness[3];
  uint32_t childCount;
  Ptr32<FigureNode> firstChild, nextSibling;
  float angles[3];          // current; the sway animates them
  float angularVelocity[3]; // the sway's
  uint32_t hasQuad;         // a flat billboard mesh
  float quadHeight, quadHalfWidth;
  float view[FIGURE_MESH_VERTICES][3];  // the view's rotation only: instances add their place
  float world[FIGURE_MESH_VERTICES][3]; // tree space, for lighting
};

struct FigureTree
{
  uint32_t header[10];
  float reference[3];
  uint32_t word;
  Ptr32<FigureNode> root;
  float turnedReference[3];
  uint32_t useCount, flags; // the sway's
  float push[3];
};

struct FigureModel
{
  Ptr32<FigureTree> trees;
  uint32_t treeCount;
  Ptr32<FigureMesh> meshes;
  uint32_t meshCount;
};
static_assert(sizeof(FigureModel) == 16);

// 20 bytes in the sector data.
struct FigureInstance
{
  float position[3];
  uint16_t flags; // FIGURE_INSTANCE_COPY: draw the copy tree
  uint16_t tree;
  uint16_t copyTree;
  uint16_t releaseCountdown;
};
static_assert(sizeof(FigureInstance) == 20);

int figure_ModuleInit();
// The file's bytes: the built model, made current, or 0 (a refused file leaves no current
// model but for a wrong magic, which keeps it).
FigureModel* figure_Load(const void* data, uint32_t bytes);
// Every tree of model (the current one when null); 0 when there is none.
int figure_Update(FigureModel* model);
// A sector's instances; 0 when no model is loaded.
int figure_DrawInstances(uint32_t count, const FigureInstance* instances);

FigureModel* figure_Current();
// The level heap's high end moved up to highEnd: a model that lay below it is forgotten.
void figure_HeapReleased(const void* highEnd);
void figure_SetAllocHook(void* (*alloc)(uint32_t bytes));
void figure_SetMeshHook(FigureMesh* (*mesh)(uint32_t index));
// Nodes transformed and triangles sent this frame (figure_Update starts the frame).
uint32_t figure_NodeCount();
uint32_t figure_TriangleCount();
