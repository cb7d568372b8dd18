// obj.h -- object sets: a data set's 3D objects from its ".odd" (prebuilt VU1 mesh packets) and
// ".odi" (objects, their meshes' sizes and texture names), linked to the models that use them.
//
// Main thread only. Linking, resolving and checking work on the set loaded last.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

// A packet word: the mesh block's offset in main memory in bits 0-27, flags above.
constexpr uint32_t PKT_ADDR_MASK = 0x0FFFFFFF;
constexpr uint32_t PKT_CLIPPED = 0x10000000;
constexpr uint32_t PKT_SHORT = 0x20000000;
constexpr uint32_t PKT_VIEWDEP = 0x40000000;

struct ObjectRecord
{
  int32_t meshCount; // a track set's: the meshes of one layer
  console::ee::Ptr32<char> name;
  // Per mesh: the TexRecord of its texture, after obj_ResolveMaterials the picture linked to it.
  console::ee::Ptr32<console::ee::Ptr32<void>> materials;
  console::ee::Ptr32<uint32_t> meshes; // packet words, 0 for a mesh of size 0
  console::ee::Ptr32<void> owner;
  console::ee::Ptr32<uint32_t> forwardLayer;
  console::ee::Ptr32<uint32_t> backwardLayer;
};
static_assert(sizeof(ObjectRecord) == 28);

struct ObjectSet
{
  int32_t count;
  console::ee::Ptr32<ObjectRecord> objects;
};

constexpr int OBJ_FILE_SETS = 315;
constexpr int OBJ_SETS = 500;
// Mesh blocks: a 48-byte header, then chunks of 3312 bytes (828 words), each a batch of at most
// 51 four-quadword or 68 three-quadword vertices starting 32 bytes in.
constexpr uint32_t OBJ_HEADER_BYTES = 48;
constexpr uint32_t OBJ_CHUNK_BYTES = 3312;
constexpr uint32_t OBJ_CHUNK_WORDS = 828;
constexpr uint32_t OBJ_VERTS_FULL = 51;
constexpr uint32_t OBJ_VERTS_SHORT = 68;
// The file indexes whose sets are in the short form (233-251) and in three layers (233-250).
constexpr int OBJ_FIRST_SHORT = 233, OBJ_LAST_SHORT = 251, OBJ_LAST_LAYERED = 250;

struct ObjFileSet
{
  int8_t loaded;
  console::ee::Ptr32<ObjectSet> set;
};
extern ObjFileSet g_objFileSets[OBJ_FILE_SETS];
extern int32_t g_objSetUsed[OBJ_SETS];
extern ObjectSet g_objSets[OBJ_SETS];
extern ObjectSet* g_objCurrentSet;

// The address of a packet word's block, and the packet word of a block.
inline uint8_t* obj_BlockOf(uint32_t word)
{
  return word ? console::ee::HostPtr<uint8_t>(console::ee::RAM_BASE | (word & PKT_ADDR_MASK))
              : nullptr;
}
inline uint32_t obj_WordOf(const void* block)
{
  return console::ee::AddrOf(block) & PKT_ADDR_MASK;
}

void obj_ResetTables();
// 1 loaded; 0 when a file is missing or the pair is refused (">>> obj: NAME refused: REASON").
int obj_LoadSet(int slot, const char* name, int fileIndex);
void obj_FreeSet(int slot);
ObjectRecord* obj_Link(const char* name, void* owner);
void obj_CheckLinked();
void obj_ResolveMaterials();
void obj_Inflate(ObjectRecord* object);
void obj_InflateRound(ObjectRecord* object);
void obj_FlipBarrierU(ObjectRecord* object);
uint8_t* obj_GetChunk(uint8_t* meshBlock, int k);
float* obj_GetVertex(uint8_t* chunk, int i);
// Chunks of a mesh block, from its return tag's quadword count.
uint32_t obj_ChunkCount(const uint8_t* meshBlock);
// An object drawn through the model drawer, and its meshes queued for the view-dependent
// texture path; clip: -1 clipping needed, 0 not.
struct PictureRecord;
void obj_Draw(ObjectRecord* object, PictureRecord* overridePicture, int clip);
void obj_DrawViewDependent(ObjectRecord* object, PictureRecord* overridePicture, int clip);
void obj_HookOn();
void obj_HookOff();
// The one check of a ".odi"/".odd" pair the loader and the data tools share: 0 when sound,
// else the reason. The file index says whether the meshes are in the short form and in layers.
const char* obj_CheckFiles(const uint8_t* odi, uint32_t odiBytes, const uint8_t* odd,
                           uint32_t oddBytes, int fileIndex);
