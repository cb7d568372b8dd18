// obj.cpp -- object sets (see obj.h).
#include "car/core/obj.h"
#include "car/core/objcheck.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "car/core/heap.h"
#include "car/core/mdraw.h"
#include "car/core/res.h"
#include "car/core/tex.h"
#include "console/base/lifecycle.h"
#include "port/ps2File.h"

// Loads a data set's objects into a free set, ties them to their users by name, edits their
// vertices in place and queues their meshes for drawing. obj_LoadSet has both files checked before
// it claims a set, and that set becomes g_objCurrentSet, on which obj_Link, obj_CheckLinked and
// obj_ResolveMaterials work. Their order matters because the material entries change type:
// obj_Link may read them as TexRecords, obj_ResolveMaterials replaces them with pictures, and
// obj_DrawViewDependent expects pictures. obj_FreeSet returns a set's heap blocks and clears its
// table entries.
ObjFileSet g_objFileSets[OBJ_FILE_SETS];
// Nonzero while the g_objSets entry of the same index is taken. Slots and sets are numbered apart:
// slot 40 may well hold set 0.
int32_t g_objSetUsed[OBJ_SETS];
ObjectSet g_objSets[OBJ_SETS];
ObjectSet* g_objCurrentSet = nullptr;

namespace
{
using console::ee::Ptr32;

int s_hook = 0; // set by obj_HookOn; nothing reads it

// The heap blocks of each set: the mesh data, objects, packet words, materials and names.
struct Blocks
{
  void* data;
  void* objects;
  void* words;
  void* materials;
  void* names;
};
// Indexed like g_objSets. An ObjectSet has only packet words into the mesh data, not its start, so
// obj_FreeSet needs this record to free it.
Blocks s_blocks[OBJ_SETS];

uint32_t Word(const uint8_t* p)
{
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Walks a mesh block's chunks: fn(chunk, vertex count) for each.
template <typename Fn> void EachChunk(uint8_t* block, Fn fn)
{
  const uint32_t chunks = obj_ChunkCount(block);
  for (uint32_t k = 0; k < chunks; ++k)
  {
    uint8_t* chunk = obj_GetChunk(block, static_cast<int>(k));
    // The count shares its word with the GIF tag's EOP bit, so 0x8033 gives 51 vertices.
    fn(chunk, Word(chunk + 8) & 0xFFF);
  }
}

// Every vertex of the first meshCount meshes of the object's form (four or three quadwords).
template <typename Fn> void EachVertex(ObjectRecord* object, bool full, Fn fn)
{
  if (!object)
    return;
  for (int i = 0; i < object->meshCount; ++i)
  {
    const uint32_t word = object->meshes[i];
    // Skips empty meshes and those of the other form, whose vertices have a different stride.
    if (!word || ((word & PKT_SHORT) != 0) == full)
      continue;
    EachChunk(obj_BlockOf(word),
              [&](uint8_t* chunk, uint32_t n)
              {
                // Vertex 2 starts 32 + 64 * 2 = 160 bytes into a full chunk, but 32 + 48 * 2 = 128
                // into a short one. The pointer leads into the loaded mesh data, so fn edits it in
                // place.
                for (uint32_t v = 0; v < n; ++v)
                  fn(i, reinterpret_cast<float*>(chunk + 32 + (full ? 64 : 48) * v));
              });
  }
}

// A name that fills all 16 bytes has no terminator of its own, hence the 17th byte here.
void NameOf(char (&out)[17], const char* name)
{
  std::memcpy(out, name, 16);
  out[16] = '\0';
}

// Takes the first object of that name without an owner, so objects that share a name are handed
// out one after another in file order. A null owner leaves the object free for the next call.
ObjectRecord* LinkExact(const char* name, void* owner)
{
  if (!g_objCurrentSet)
    return nullptr;
  for (int i = 0; i < g_objCurrentSet->count; ++i)
  {
    ObjectRecord& o = g_objCurrentSet->objects[i];
    char own[17];
    NameOf(own, o.name.get());
    if (!o.owner && std::strcmp(own, name) == 0)
    {
      o.owner = owner;
      return &o;
    }
  }
  return nullptr;
}

void Normalize(float* v)
{
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector has no direction and stays as it is, which avoids a division by zero.
  if (len > 0.0f)
    for (int c = 0; c < 3; ++c)
      v[c] /= len;
}
} // namespace

// Chunk 2 starts at 48 + 3312 * 2 = 6672 bytes. k is not checked here; callers keep it below
// obj_ChunkCount.
uint8_t* obj_GetChunk(uint8_t* meshBlock, int k)
{
  return meshBlock + OBJ_HEADER_BYTES + OBJ_CHUNK_BYTES * static_cast<uint32_t>(k);
}

// Points at the second quadword of a four-quadword vertex: vertices start 32 bytes into the chunk,
// and this adds 16 more. It does not fit the short form, whose stride is 48.
float* obj_GetVertex(uint8_t* chunk, int i)
{
  return reinterpret_cast<float*>(chunk + 48 + 64 * i);
}

// Clears the tables without freeing heap blocks; obj_FreeSet is what returns those, and it needs
// the slot still marked as loaded.
void obj_ResetTables()
{
  for (ObjFileSet& f : g_objFileSets)
    f = {};
  std::memset(g_objSetUsed, 0, sizeof g_objSetUsed);
  g_objCurrentSet = nullptr;
}

int obj_LoadSet(int slot, const char* name, int fileIndex)
{
  if (slot < 0 || slot >= OBJ_FILE_SETS)
    return 0;
  char path[64];
  std::snprintf(path, sizeof path, "ps2all\\%s.odd", name);
  const int odd = ps2FileOpen(path, 1);
  if (odd < 0)
    return 0;
  std::snprintf(path, sizeof path, "ps2all\\%s.odi", name);
  const int odi = ps2FileOpen(path, 1);
  if (odi < 0)
  {
    ps2FileClose(odd);
    return 0;
  }
  // Checked only once both files are open, so a missing file returns 0 even for a slot in use,
  // while a complete pair for such a slot stops the program.
  if (g_objFileSets[slot].loaded)
    console::StopProgram("obj: slot %d already holds an object set", slot);
  int set = -1;
  for (int i = 0; i < OBJ_SETS && set < 0; ++i)
    if (!g_objSetUsed[i])
      set = i;
  if (set < 0)
    console::StopProgram("obj: all %d object sets are in use", OBJ_SETS);

  const uint32_t oddBytes = static_cast<uint32_t>(ps2FileGetSize(odd));
  const uint32_t odiBytes = static_cast<uint32_t>(ps2FileGetSize(odi));
  // An empty file still asks for 16 bytes, so the request is never for zero.
  auto* data =
      static_cast<uint8_t*>(heap_Alloc(nullptr, static_cast<int>(oddBytes ? oddBytes : 16)));
  auto* index =
      static_cast<uint8_t*>(heap_Alloc(nullptr, static_cast<int>(odiBytes ? odiBytes : 16)));
  const auto close = [&]
  {
    ps2FileClose(odd);
    ps2FileClose(odi);
  };
  const auto refuse = [&](const char* why)
  {
    std::printf(">>> obj: %s refused: %s\n", name, why);
    heap_Free(index);
    heap_Free(data);
    return 0;
  };
  if (!data || !index)
  {
    close();
    return refuse("no heap block for its files");
  }
  const bool read =
      ps2FileRead(odd, data, static_cast<int32_t>(oddBytes)) == static_cast<int32_t>(oddBytes) &&
      ps2FileRead(odi, index, static_cast<int32_t>(odiBytes)) == static_cast<int32_t>(odiBytes);
  close();
  if (!read)
    return refuse("a file is shorter than its size");
  // Everything below relies on this check: counts that add up, texture indexes inside the list and
  // mesh sizes that fill the data exactly. No set has been claimed yet, so a refusal only has to
  // free the two file blocks.
  if (const char* why = obj_CheckFiles(index, odiBytes, data, oddBytes, fileIndex))
    return refuse(why);

  ObjIndex x;
  // The result needs no test, as obj_CheckFiles has just parsed the same bytes.
  obj_ParseIndex(index, odiBytes, x);
  ObjectSet& s = g_objSets[set];
  g_objSetUsed[set] = 1;
  g_objCurrentSet = &s;
  s.count = static_cast<int32_t>(x.n);
  const auto alloc = [](uint64_t bytes)
  { return heap_Alloc(nullptr, static_cast<int>(bytes ? bytes : 4)); };
  auto* objects = static_cast<ObjectRecord*>(alloc(sizeof(ObjectRecord) * uint64_t(x.n)));
  auto* words = static_cast<uint32_t*>(alloc(4ull * x.m));
  auto* materials = static_cast<Ptr32<void>*>(alloc(4ull * x.m));
  auto* names = static_cast<char*>(alloc(16ull * x.n + 4ull * x.m));
  if (!objects || !words || !materials || !names)
    console::StopProgram("heap: no block for the objects of %s", name);
  // Copies two neighbouring sections in one go: the 16-byte object names and, right behind them,
  // the texture index of each mesh. The records point into this copy because the index block is
  // freed below.
  std::memcpy(names, x.names, 16ull * x.n + 4ull * x.m);
  s.objects = objects;

  // The texture of each mesh by its name; the 77th name, when it is "BRI_LIGHTHOUSE_", takes
  // the last texture of that name.
  const bool shortForm = fileIndex >= OBJ_FIRST_SHORT && fileIndex <= OBJ_LAST_SHORT;
  const bool layered = fileIndex >= OBJ_FIRST_SHORT && fileIndex <= OBJ_LAST_LAYERED;
  uint32_t mesh = 0, offset = 0;
  for (uint32_t i = 0; i < x.n; ++i)
  {
    ObjectRecord& o = objects[i];
    const uint32_t count = Word(x.meshCounts + 4 * i);
    // Clears the owner and the layer pointers; LinkExact takes only objects whose owner is null.
    o = {};
    o.meshCount = static_cast<int32_t>(count);
    o.name = names + 16 * i;
    o.materials = materials + mesh;
    o.meshes = words + mesh;
    for (uint32_t k = 0; k < count; ++k, ++mesh)
    {
      const int32_t t = static_cast<int32_t>(Word(x.textures + 4 * mesh));
      TexRecord* texture = nullptr;
      // An index of -1 means the mesh has no texture, and its material stays null.
      if (t >= 0)
      {
        char texName[17];
        // Only 15 of the 16 bytes are compared, so names that differ in the last byte alone count
        // as the same texture.
        std::memcpy(texName, x.textureNames + 16 * t, 15);
        texName[15] = texName[16] = '\0';
        texture = t == 76 && std::strcmp(texName, "BRI_LIGHTHOUSE_") == 0
                      ? tex_FindLastByName(0, texName)
                      : tex_FindByName(0, texName);
      }
      materials[mesh] = texture;
      const uint32_t size = Word(x.meshSizes + 4 * mesh);
      words[mesh] = size ? obj_WordOf(data + offset) | (shortForm ? PKT_SHORT : 0) : 0;
      // Sizes are in 32-bit words, the offset in bytes. A mesh of size 0 gets packet word 0 and
      // takes no data.
      offset += 4 * size;
    }
    if (layered)
    {
      // With 9 meshes the count becomes 3: words 0-2 are the first layer, 3-5 the forward and 6-8
      // the backward one. Loops over meshCount therefore reach the first layer only.
      o.meshCount = static_cast<int32_t>(count / 3);
      o.forwardLayer = o.meshes.get() + count / 3;
      o.backwardLayer = o.meshes.get() + 2 * (count / 3);
    }
  }
  heap_Free(index);
  ObjFileSet& f = g_objFileSets[slot];
  f.loaded = 1;
  f.set = &s;
  s_blocks[set] = {data, objects, words, materials, names};
  return 1;
}

void obj_FreeSet(int slot)
{
  if (slot < 0 || slot >= OBJ_FILE_SETS || !g_objFileSets[slot].loaded)
    return;
  ObjectSet* s = g_objFileSets[slot].set.get();
  // The distance from the table's start is the set's index, shared by s_blocks and g_objSetUsed.
  const int set = static_cast<int>(s - g_objSets);
  Blocks& b = s_blocks[set];
  for (void* block : {b.names, b.materials, b.data, b.words, b.objects})
    heap_Free(block);
  b = {};
  s->count = 0;
  s->objects = nullptr;
  // No earlier set takes its place, so obj_Link finds nothing until another set is loaded.
  if (g_objCurrentSet == s)
    g_objCurrentSet = nullptr;
  g_objFileSets[slot] = {};
  g_objSetUsed[set] = 0;
}

// Tries the name, cut to 16 characters, then its variants until a free object matches. "CAR1_A1"
// is followed by "CAR1_A2" and then "CAR2_A2". Each round uses up one '1', so the search ends.
ObjectRecord* obj_Link(const char* name, void* owner)
{
  char tried[17];
  std::snprintf(tried, sizeof tried, "%s", name);
  for (;;)
  {
    if (ObjectRecord* o = LinkExact(tried, owner))
    {
      // Compares the variant that matched, not the name asked for. The flip negates a coordinate,
      // so a second one would undo it; an object that has an owner is not found here again.
      if (std::strcmp(tried, "TRACK2L25619") == 0 || std::strcmp(tried, "TRACK2L25655") == 0 ||
          std::strcmp(tried, "TRACK2L25633") == 0)
        obj_FlipBarrierU(o);
      return o;
    }
    // The next name variant: the last '1' that ends the name or comes before a '_' becomes '2'.
    int at = -1;
    for (int i = static_cast<int>(std::strlen(tried)) - 1; i >= 0 && at < 0; --i)
      if (tried[i] == '1' && (tried[i + 1] == '_' || tried[i + 1] == '\0'))
        at = i;
    if (at < 0)
    {
      // Prints the last variant tried, which can differ from the name passed in.
      std::printf("@@@@@@@@@@@@@@@@@object %s cannot be found!\n", tried);
      return nullptr;
    }
    tried[at] = '2';
  }
}

void obj_CheckLinked()
{
  if (!g_objCurrentSet)
    return;
  for (int i = 0; i < g_objCurrentSet->count; ++i)
  {
    const ObjectRecord& o = g_objCurrentSet->objects[i];
    if (!o.owner)
    {
      char own[17];
      NameOf(own, o.name.get());
      std::printf("obj %s has not linked!\n", own);
    }
  }
}

// Call it once per set, after linking: a second pass would read pictures as TexRecords. In a
// layered set only the first layer's entries are replaced.
void obj_ResolveMaterials()
{
  if (!g_objCurrentSet)
    return;
  for (int i = 0; i < g_objCurrentSet->count; ++i)
  {
    ObjectRecord& o = g_objCurrentSet->objects[i];
    for (int k = 0; k < o.meshCount; ++k)
      if (o.materials[k])
        o.materials[k] = static_cast<TexRecord*>(o.materials[k].get())->owner.get();
  }
}

// Scales around the object's origin, and only full-form meshes. Calls add up: two give a factor of
// 1.0201.
void obj_Inflate(ObjectRecord* object)
{
  EachVertex(object, true,
             [](int, float* v)
             {
               for (int c = 0; c < 3; ++c)
                 v[c] *= 1.01f;
             });
}

void obj_InflateRound(ObjectRecord* object)
{
  EachVertex(object, true,
             [](int, float* v)
             {
               // The direction runs from the point (0, -1, 0) to the vertex and is taken before
               // the position is scaled. A vertex at (0, 1, 0) gives (0, 1, 0), which bends a
               // normal of (1, 0, 0) to about (0.71, 0.71, 0).
               float d[3] = {v[0], v[1] + 1.0f, v[2]};
               Normalize(d);
               float* normal = v + 12;
               for (int c = 0; c < 3; ++c)
                 normal[c] += d[c];
               Normalize(normal);
               normal[3] = 1.0f;
               for (int c = 0; c < 3; ++c)
                 v[c] *= 1.01f;
             });
}

void obj_FlipBarrierU(ObjectRecord* object)
{
  // Only layered sets have a backward layer, and they are in the short form, hence the false
  // below.
  if (!object || !object->backwardLayer)
    return;
  EachVertex(object, false,
             [&](int mesh, float* v)
             {
               // Holds only before obj_ResolveMaterials, while the entries are still TexRecords.
               const auto* t = static_cast<const TexRecord*>(object->materials[mesh].get());
               char name[17];
               if (!t)
                 return;
               NameOf(name, t->name);
               if (std::strstr(name, "AL_BAR"))
                 v[8] = -v[8];
             });
}

void obj_Draw(ObjectRecord* object, PictureRecord* overridePicture, int clip)
{
  if (object)
    rend_DrawModel(object, overridePicture, clip);
}

void obj_DrawViewDependent(ObjectRecord* object, PictureRecord* overridePicture, int clip)
{
  if (!object)
    return;
  // One matrix serves all the object's meshes; without one nothing is queued.
  Matrix44* m = mdraw_NextMatrix();
  if (!m)
    return;
  for (int i = 0; i < object->meshCount; ++i)
  {
    const uint32_t p = object->meshes[i];
    TexRecord* t = nullptr;
    if (overridePicture)
    {
      // The override's texture replaces that of each mesh, so even a mesh without a material is
      // drawn.
      t = static_cast<TexRecord*>(overridePicture->texture.get());
      if (!t || !p)
        continue;
      if (tex_DrawFlags(t))
      {
        // Each transparent mesh moves the sort key on again.
        g_drawDepthKey += 150000.0f;
        rend_QueueObjectTransparent(m, t, p, MDRAW_VIEWDEP);
      }
      else
        rend_QueueByTexture(m, t, p, clip);
      continue;
    }
    // Needs obj_ResolveMaterials to have run, since the entry is read as a picture.
    const auto* material = static_cast<const PictureRecord*>(object->materials[i].get());
    if (!material || !p)
      continue;
    t = static_cast<TexRecord*>(material->texture.get());
    if (!t)
      continue;
    if (tex_DrawFlags(t))
      rend_QueueObjectTransparent(m, t, p, clip);
    else
      rend_QueueByTexture(m, t, p, clip);
  }
}

void obj_HookOn()
{
  s_hook = 1;
}

void obj_HookOff()
{
  s_hook = 0;
}
