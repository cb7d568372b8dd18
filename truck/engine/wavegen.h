// wavegen.h -- wave-animated surfaces: two travelling sines of three types, the amplitude
// shaped across a surface (tapers at the edges, a bilinear form), a blend into a second type,
// and a mesh's heights rewritten each frame with its bounds kept valid.
#pragma once

#include <cstdint>

struct Mesh;
struct Orient;
struct WorldOb;

constexpr uint16_t WAVE_MESH_SPACE = 0x1;
constexpr uint16_t WAVE_TAPER_U = 0x2;
constexpr uint16_t WAVE_TAPER_V = 0x4;
constexpr uint16_t WAVE_HEIGHT_Z = 0x8;
constexpr uint16_t WAVE_BILINEAR = 0x8000;

struct WaveRecord
{
  uint16_t flags;
  uint16_t type;
  float amplitude;
  float amplitudeU; // at u = 1 (bilinear)
  float amplitudeV; // at v = 1 (bilinear)
  float frequency;
  float speed;
  uint16_t secondType;
  uint16_t transitionFrames;
  float transitionStep;
};
static_assert(sizeof(WaveRecord) == 32);

void wavegen_SetCurrent(WaveRecord* rec);
WaveRecord* wavegen_Current();
// The frame's parameters of a wave type from the current record and the frame counter.
void wavegen_Update(int type);
// 0 for any type but 0, 1 and 2.
float wavegen_GetHeight(int type, float x, float z, float amp);
// The previous strength; type 2's amplitude factor is 48 x s.
float wavegen_SetStrength(float s);

float wave_HeightAt(float x, float z, float u, float v, float w);
// orient may be null (heights in the mesh's own space).
void wave_AnimateMesh(WaveRecord* rec, Mesh* mesh, const Orient* orient);
// The object's current level of detail, then its local sphere from the mesh's.
void wave_AnimateObject(WaveRecord* rec, WorldOb* ob);
// A mesh without bound corners gets its positions' box as its eight corners (bit 0 of a
// corner's index picks x, bit 1 y, bit 2 z: 0, 1, 4, 5 the bottom) and the sphere round them.
void mesh_EnsureBox(Mesh* mesh);
// The bounding sphere from the box's corners (their mean, through the farthest) and, when
// asked, each triangle's circle in x-z about its centroid.
void mesh_UpdateBounds(Mesh* mesh, bool sphere, bool triangles);
