// mesh3d_fixture.h -- mesh objects for the mesh tests: builder entries placed in the level heap
// with their references filled, a front view, and draws observed material by material.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "boat/engine/mesh3d.h"
#include "tools/mkr2/r2_builder.h"

struct TmuTexture;

namespace meshtest
{
// Back end, screen mode 2 and its projection, the mesh module, lights and the colour slots.
void Start();
// A w x h texture by name in the texture tables.
TmuTexture* Texture(const char* name, uint32_t w, uint32_t h);
// A 2 x 2 quad at z = 0 facing -z: four vertices, pairs, colour records and one normal, one
// mesh with an untextured group of two triangles; spheres of radius 1.5.
r2build::Mesh Quad();
// A group of the quad's two triangles, textured by name (or untextured when empty).
r2build::MeshGroup Group(const std::string& texture);
// The entry's data in the level heap, 16-aligned, its references filled: internal ones with
// the data's address, named ones from `named` (0 when missing).
Mesh3dObject* Place(const r2build::Entry& entry, const std::map<std::string, const void*>& named);
// A zeroed object without meshes.
Mesh3dObject* Bare();
// The data size of an object Place made.
uint32_t Size(const Mesh3dObject* o);
MeshRecord* Mesh(const Mesh3dObject* o, uint32_t i);
MeshMaterialEntry* Entries(const Mesh3dObject* o, uint32_t mesh);
MaterialDesc* Material(const MeshMaterialEntry& e);
MeshTriangle* Triangle(const Mesh3dObject* o, uint32_t mesh, uint32_t tri);
// The camera at the origin looking along +z as the current view, the pipeline's queues empty.
void FrontView();
// Draws mesh 0 of o one material entry at a time (each from the reset render state): the
// colour constant handed over and the drawing layer's calls of each.
void DrawObserved(Mesh3dObject* o, std::vector<MeshColorConstant>* constants,
                  std::vector<std::vector<std::string>>* logs);
std::string Join(const std::vector<std::string>& lines);
// Writes a world data file under the host root; false (with the builder's error) when it fails.
bool WriteWorld(const std::string& file, const std::vector<r2build::Entry>& entries,
                std::string* error);
} // namespace meshtest
