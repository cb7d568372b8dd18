// ps2mesh.h -- mesh packets for vector unit 1, built once at load: a header (the DMA return, the
// clipped polygons' GIF tag template, MSCNT) and chunks of at most 51 vertices (tag, vertices,
// MSCNT); and the table of packet references through which mesh parts find their packets.
#pragma once

#include <cstdint>

constexpr uint32_t PS2MESH_CHUNK = 51;
constexpr uint32_t PKTREF_MAX = 5000;
// Bit 29 of a packet word: a mesh-part (or shadow) packet.
constexpr uint32_t PS2MESH_PART_BIT = 0x20000000;

// Packet modes: 0 textured strip, 1 textured list, 2 untextured list.
enum Ps2MeshMode
{
  PS2MESH_STRIP = 0,
  PS2MESH_LIST = 1,
  PS2MESH_UNTEXTURED = 2,
};

struct PlainVertex
{
  float x, y, z, s, t;
};
static_assert(sizeof(PlainVertex) == 20);

struct StripVertex
{
  float x, y, z;
  float nx, ny, nz;
  float s, t;
  uint8_t r, g, b, a;
};
static_assert(sizeof(StripVertex) == 36);

struct PacketRef
{
  uint32_t part; // address of the mesh part
  uint32_t word; // packet address | PS2MESH_PART_BIT
};

// The tables a mesh gives the part packet builder (addresses of its arrays): positions of six
// words (x, y, z first), (s, t) pairs, normal references of six words (the first 16-bit half
// the normal's index) and normals (x, y, z).
struct Ps2MeshTables
{
  uint32_t positions;
  uint32_t texCoords;
  uint32_t normalRefs;
  uint32_t normals;
};

// A triangle of a part: per corner the position, normal-reference and texture-coordinate
// indices.
struct Ps2MeshTriangle
{
  uint16_t corner[3][3];
};
static_assert(sizeof(Ps2MeshTriangle) == 18);

// A part: triangle count in the low half of the first word (the packet reference's index goes
// into the upper half), the triangles' address, the material's address (its sixth word the
// TmuTexture, 0 for none).
struct Ps2MeshPart
{
  uint32_t first;
  uint32_t triangles;
  uint32_t material;
};

struct Ps2PartList
{
  uint32_t count;
  Ps2MeshPart* parts;
};

// Where packets are built: the caller's buffer when set, else by the allocation mode (0 the
// general heap, 1 the mesh memory of the level); the shadow drawer's chunk centring.
extern void* ps2mesh_Buffer;
extern int ps2mesh_AllocMode;
extern int ps2mesh_CentreChunks;

// Clears the packet references and the back end's bins; once at boot.
void ps2mesh_Init();
// Packet address, or null when its memory cannot be had (or the mode is not 0 or 1).
void* ps2mesh_BuildPlainPackets(uint32_t count, const PlainVertex* v, uint32_t* sizeWords,
                                int mode);
void* ps2mesh_BuildStripPackets(uint32_t count, const StripVertex* v, uint32_t* sizeWords,
                                int mode);
uint32_t* ps2mesh_WritePlainChunk(uint32_t n, const PlainVertex* v, uint32_t* at, int mode);
uint32_t* ps2mesh_WriteStripChunk(uint32_t n, const StripVertex* v, uint32_t* at, int mode);
void ps2mesh_BuildPartPackets(const Ps2MeshTables* mesh, const Ps2PartList* parts);
// Size in words of a packet of count vertices.
uint32_t ps2mesh_PacketWords(uint32_t count);

// Null when the 5,000 references are in use (one warning).
PacketRef* pktref_Alloc();
int32_t pktref_IndexOf(const PacketRef* entry);
PacketRef* pktref_At(uint32_t index);
void pktref_Free(PacketRef* entry);
uint32_t pktref_Count();
// A mark above the count is refused with a warning.
void pktref_ReleaseTo(uint32_t mark);
