// texture.h -- the texture manager: a table of 512 textures loaded from ".tps" files whose
// palette and image are ready-made GS upload packets, bound into the frame's chain by DMA
// reference tags and selected with the texture registers.
#pragma once

#include <cstdint>

constexpr int TEX_ENTRIES = 512;
// Where every bound texture goes in graphics memory (in 256-byte blocks). The palette is the
// last 1 KB, inside the hand-off block's bytes, so the block is read back before any bind.
constexpr uint32_t TEX_PALETTE_BASE = 0x3FFC;
constexpr uint32_t TEX_IMAGE_BASE = 0x2BC0;
// The image must end before the hand-off block (byte 0x3EC000); the palette holds 256 colours.
constexpr uint32_t TEX_IMAGE_ROOM = 0x3EC000 - TEX_IMAGE_BASE * 256;
constexpr uint32_t TEX_PALETTE_ROOM = 1024;

// Flags.
constexpr uint16_t TEX_TRANSLUCENT = 0x1;
constexpr uint16_t TEX_SWAPPED = 0x2;
constexpr uint16_t TEX_ALPHA = 0x4;
constexpr uint16_t TEX_SKY = 0x8 | 0x20;
constexpr uint16_t TEX_BO11 = 0x40;
constexpr uint16_t TEX_BLEND_OVER = 0x100;

struct TextureEntry
{
  char name[32];
  uint16_t width;
  uint16_t height;
  uint16_t format;
  uint16_t flags;
  uint8_t* image;   // image upload block, or nullptr
  uint8_t* palette; // palette upload block, or nullptr
  uint8_t loaded;   // set before the file is read, so it stays set when the file is missing
};

// The first 28 bytes of a ".tps" file.
struct TpsHeader
{
  uint32_t width;
  uint32_t height;
  uint32_t format;
  uint32_t swap;
  uint32_t paletteBytes;
  uint32_t imageBytes;
  uint32_t translucent;
};
static_assert(sizeof(TpsHeader) == 28);

// Clears the table. Called once by the start-up.
void texInit();
// Takes the first free entry for name (shorter than 32 characters) and loads its file; the
// index. A full table or a long name stops the program.
int texLoad(const char* name);
// The entry at index 0-511.
TextureEntry* texGetEntry(int index);
// Makes the entry the texture of the next primitives of the frame (sends it unless it was the
// one bound last this frame).
void texBind(TextureEntry* entry);
// Reads "ps2data\\textures\\NAME.tps" into the entry; a file that fails the checks leaves the
// entry loaded without blocks ("texture missing" when bound).
void texLoadTps(TextureEntry* entry);
// The file wrappers the loader reads through.
int texOpenFile(const char* path);
int texReadFile(int fd, void* buffer, int size);
void texCloseFile(int fd);
// Exponent of a size 8 .. 1024 (3 .. 10); other sizes stop the program.
int texSizeCode(int size);
// Writes the texture registers and blending for the entry into the frame.
void texSelect(int translucent, TextureEntry* entry);
// Forgets the entry bound last (once per frame, through dmaPktClearFlag).
void texForgetBound();

// Checks a ".tps" file's blocks (palette then image, as they follow the header) against its
// header and the graphics memory they upload into; true when they may be bound.
bool texCheckBlocks(const TpsHeader& header, const uint8_t* blocks, uint32_t bytes);
