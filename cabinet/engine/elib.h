// elib.h -- the engine's model and texture libraries: "objects.rom" (models, texture
// descriptors, names) and "textures.rom" (texel data) loaded into the arena, textures placed
// in and downloaded to the board's texture memory, models and textures found by name.
//
// A handle is (library slot << 12) | entry index. The file layout is docs/cabinet-data.md.
#pragma once

#include <cstdint>

namespace eng
{
constexpr int LIB_SLOTS = 32;     // the race's own above the select's and the base's
constexpr int LIB_ENTRIES = 4096; // what 12 bits of a handle hold
constexpr uint32_t LIB_HEADER_BYTES = 0x68, MODEL_BYTES = 140, TEXDESC_BYTES = 80;
constexpr uint32_t OBJ_ENTRY_BYTES = 24, TEXNAME_BYTES = 20, ATTACH_BYTES = 16;
constexpr uint32_t FONT_BYTES = 36, GLYPH_BYTES = 8;
constexpr uint32_t TEX_UNIT_BYTES = 0x400000, TEX_SEGMENT = 0x200000;
constexpr int NAME_BYTES = 16;

#pragma pack(push, 1)
struct LodEntry // 32 bytes
{
  float switch2;       // the squared distance from which this level is used
  uint32_t flags;      // bit 0 far (the cheap substitute), bit 1 lit
  uint32_t vertices;   // offset in the file of the 24-byte vertices
  uint16_t nvertices;  //
  uint16_t ntriangles; //
  uint32_t triangles;  // offset of the 8-byte triangles
  uint32_t normals;    // offset of one normal (3 floats) a vertex, 0 none
  uint32_t spare[2];
};
struct ModelRecord // 140 bytes
{
  float range;  // visibility range
  float radius; // bounding radius
  uint32_t nlods;
  LodEntry lod[4];
};
struct ModelVertex // 24 bytes
{
  float x, y, z, u, v;
  uint16_t link; // non-zero: a copy of the entry that many further on
  uint8_t intensity, spare;
};
struct ModelTriangle // 8 bytes
{
  uint16_t v[3];
  uint16_t texture; // the library's texture index, 0xFFFF none
};
struct TexDesc // 80 bytes
{
  uint8_t small_lod, large_lod, format, flags; // flags: bit 0 doubled, bit 7 texture unit 1
  uint16_t width, height;
  uint32_t texels;   // offset in "textures.rom"
  uint32_t bytes;    // the levels' bytes
  uint32_t mode;     // the unit's texture-mode register
  uint32_t base_reg; // its base register
  int32_t address;   // in the unit's memory; negative: no texture
  uint32_t lod_reg;  // its level-of-detail register
  uint32_t ncc[12];  // the colour table of formats 1 and 9, as the registers take it
};
struct FontRec // 36 bytes
{
  char name[16];
  uint32_t texture; // the sheet's index in the library
  uint32_t nglyphs;
  uint32_t glyphs; // offset of the glyph table, sorted by code
  uint16_t line_height, space;
  uint16_t width, height; // the sheet's, as the font was drawn
};
struct Glyph // 8 bytes
{
  uint8_t code, width;
  int8_t left, baseline;       // from the pen to the cell's left and top, in texels
  uint8_t x, y, height, spare; // the cell in the sheet
};
#pragma pack(pop)
static_assert(sizeof(FontRec) == FONT_BYTES && sizeof(Glyph) == GLYPH_BYTES);
static_assert(sizeof(LodEntry) == 32 && sizeof(ModelRecord) == MODEL_BYTES);
static_assert(sizeof(ModelVertex) == 24 && sizeof(ModelTriangle) == 8);
static_assert(sizeof(TexDesc) == TEXDESC_BYTES);

struct LibSlot
{
  uint8_t* base;
  uint32_t bytes;
  char prefix[28];
  uint8_t* objects; // 24-byte entries
  uint32_t nobjects;
  uint8_t* texnames; // 20-byte entries
  uint32_t ntextures;
  uint8_t* attach; // 16-byte entries
  uint32_t nattach;
  FontRec* fonts;
  uint32_t nfonts;
  ModelRecord* models;
  TexDesc* textures;
  uint32_t tex_address[2];  // where its textures start in each unit
  bool resident;            // textures kept in main memory, downloaded on demand
  const uint8_t* tex_image; // their texel file, when resident
  uint32_t tex_bytes;
};

// Drops every library, blit and the arena's contents; texture memory from 0.
void lib_reset();
// Loads "objects.rom" and, unless `defer_textures`, "textures.rom" from the folder `prefix`
// into the arena and downloads the textures; the slot, or -1 (with a message) when a file is
// refused. `slot` -1 takes a new slot.
int lib_load(const char* prefix, bool defer_textures, bool resident, int slot);
// The same, reading "objects.rom" in pieces of 0x20000 bytes, asking `abort` before each:
// -1 when it answered non-zero.
int lib_load_streamed(const char* prefix, int (*abort)());
// A library already in memory (the two files' bytes), checked as the loader checks them.
int lib_attach(const char* prefix, uint8_t* objects, uint32_t objects_bytes,
               const uint8_t* textures, uint32_t textures_bytes);
// Downloads `count` textures of `slot` from `first` again.
bool lib_download(int slot, uint32_t first, uint32_t count);
// Places a texture of `bytes` in unit `unit`: its address, or -1 when memory is full.
int32_t tex_place(int unit, uint32_t bytes);
uint32_t tex_next(int unit);
void tex_raise(int unit, uint32_t address);
uint32_t tex_waste();

void lib_mark();
void lib_release();
int lib_count();
const LibSlot* lib_slot(int slot);

// Modes of the look-ups: 0 silent, 1 a message, 2 fatal.
int32_t MBOX_FindObject(const char* name, int first, int last, int mode);
TexDesc* MBOX_FindTexture(const char* name, int first, int last, int mode, int32_t* handle);
const ModelRecord* model_record(int32_t handle);
// A font by name over all slots, with its sheet's texture handle; none when no slot has it.
const FontRec* font_find(const char* name, int32_t* texture);
const Glyph* font_glyphs(const FontRec* font);
// The name a texture handle's entry has in its library's table ("" when none).
void texture_name(int32_t handle, char out[NAME_BYTES + 1]);
const uint8_t* model_attach(int32_t handle);
const TexDesc* texture_desc(int32_t handle);
// The library a model handle belongs to, for its arrays' offsets.
const uint8_t* model_base(int32_t handle);
} // namespace eng
