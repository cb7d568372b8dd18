// texture.h -- the texture manager: a table of 512 textures loaded from ".tps" files whose
// palette and image are ready-made GS upload packets, bound into the frame's chain by DMA
// reference tags and selected with the texture registers.
#pragma once

#include <cstdint>

#include "port/port_program.h"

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
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
// The boat racer's flags: alpha-tested (TEX_ALPHA), depth writes off, clamped coordinates,
// reverse blending.
constexpr uint16_t TEX_NO_DEPTH_WRITE = 0x8;
constexpr uint16_t TEX_CLAMPED = 0x20;
constexpr uint16_t TEX_REVERSE_BLEND = 0x80;
constexpr int TEX_NAME_SIZE = 16;
#else
constexpr uint16_t TEX_SKY = 0x8 | 0x20;
constexpr uint16_t TEX_BO11 = 0x40;
constexpr uint16_t TEX_BLEND_OVER = 0x100;
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
// The truck racer's build: TEX_ALPHA also keeps a translucent texture out of the deferred list.
constexpr int TEX_NAME_SIZE = 16;
#else
constexpr int TEX_NAME_SIZE = 32;
#endif
#endif

struct TextureEntry
{
  char name[TEX_NAME_SIZE];
  uint16_t width;
  uint16_t height;
  uint16_t format;
  uint16_t flags;
  uint8_t* image;   // image upload block, or nullptr
  uint8_t* palette; // palette upload block, or nullptr
  uint8_t loaded;   // set before the file is read, so it stays set when the file is missing
  uint8_t resident; // left alone by texFreeFrom (the program's own pictures); texFree clears it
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
// Takes the first free entry for name (shorter than TEX_NAME_SIZE characters) and loads its
// file; the index. A full table or a long name stops the program (the boat racer's build
// refuses it with a message and returns -1).
int texLoad(const char* name);
// The entry at index 0-511 (the boat racer's build answers an index outside the table, such as
// a pending load's marker, with an entry that has no blocks and draws nothing, after one
// warning).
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
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
// Writes the texture registers, blending, clamp, alpha test and depth writes for the entry into
// the frame; returns the height size code.
int texSelect(int translucent, TextureEntry* entry);
#else
// Writes the texture registers and blending for the entry into the frame.
void texSelect(int translucent, TextureEntry* entry);
#endif
// Forgets the entry bound last (once per frame, through dmaPktClearFlag).
void texForgetBound();

#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
// The truck racer's build: set while the draw batches' opaque pass runs; texBind then selects
// textures without blending, and remembers the state it bound under with the entry.
extern int texOpaquePass;
// The flags its name lists give (header words aside).
uint16_t texNameFlags(const char* name);
// Frees an entry's block and marks it free; every entry from the index on that is not
// resident; marks a loaded entry resident (kept by texFreeFrom).
void texFree(int index);
void texFreeFrom(int index);
void texKeep(int index);
#endif

// Checks a ".tps" file's blocks (palette then image, as they follow the header) against its
// header and the graphics memory they upload into; true when they may be bound.
bool texCheckBlocks(const TpsHeader& header, const uint8_t* blocks, uint32_t bytes);

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
// ---------------------------------------------------------------------------------------------
// The boat racer's build: flags from its name lists, selection state, pictures made in memory,
// freeing and the development viewer.
// ---------------------------------------------------------------------------------------------
// Set while only opaque drawing is wanted (the mesh pipeline's opaque flush and the render
// state's alpha-combine function 0): translucent textures then select without texture alpha.
extern int texOpaqueOnly;
// Set by the water drawing around its draw: selections use the water blend.
extern int texWaterFlag;
// The viewer: on/off and the step (+1, -1, 0) the pad read sets.
extern int texViewerOn;
extern int texViewerStep;

// Where the pixels of a picture made by texCreateEmpty start inside its image block.
constexpr uint32_t TEX_EMPTY_PIXELS_OFFSET = 128;

// The flags the name gives (header words aside): alpha test, depth writes, clamp, blend.
uint16_t texNameFlags(const char* name);
// Claims the first free entry for a w x h 32-bit picture made in memory (pixels zero); its
// index, or -1 with a message when the table is full.
int texCreateEmpty(int width, int height);
// Frees the entry's block and marks it free (indices outside 0-511 are refused).
void texFree(int index);
// Frees every entry from the index on that is not resident.
void texFreeFrom(int index);
// Makes a loaded entry resident: kept by texFreeFrom until texFree frees it.
void texKeep(int index);
// Frees an entry's block without touching the entry (entries kept outside the table).
void texFreePixels(TextureEntry* entry);
// The next loaded entry in the step's direction from the viewer's cursor, or nullptr.
TextureEntry* texNextLoaded(int step);
// Draws the viewer's quad into the frame when the viewer is on.
void texViewerDraw();
// Allows (1) or forbids (0) depth writes for the following selections.
void ps2draw_EnableDepthWrite(int flag);
// The selection state to power-on (texInit calls it).
void texResetSelection();
#endif
