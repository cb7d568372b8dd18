// d2d_mem.h -- the 2D layer's graphics memory: surface records, a bump allocator of pages
// after the frame buffers (never into the hand-off block), clearing, 16-bit picture uploads,
// ".x16" picture checks and the layer's heap wrappers.
#pragma once

#include <cstddef>
#include <cstdint>

struct D2dSurface;

constexpr int D2D_VRAM_PAGES = 512;
// The hand-off block starts at byte 0x3EC000, page 502: no surface may reach into it.
constexpr int D2D_VRAM_LIMIT = 0x3EC000 / 8192;

// Fills the record at basePage; the first page after it. Depths other than 16, 24 and 32 stop.
int d2dInitSurface(D2dSurface* surface, int basePage, int width, int height, int depth);
// Places a surface at the next free page: 1, or 0 when it would reach the hand-off block
// (nothing changes then).
int d2dAllocSurface(D2dSurface* surface, int width, int height, int depth, int alpha);
// Frees every allocated surface at once.
void d2dResetVram();
// The first page after the frame buffers (set by each frame-buffer set-up) and the next free.
void d2dSetVramBase(int page);
int d2dVramBase();
int d2dVramNext();
// Zeroes the first 2 MB of graphics memory; the upper half with the hand-off block is kept.
void d2dClearVram();
// Uploads 16-bit pixels (64-byte aligned) into a 16-bit surface.
void d2dLoadSurface(const D2dSurface* surface, const void* pixels);
void d2dUploadImage(const D2dSurface* surface, const void* pixels, int bytesPerPixel);

// The first 28 bytes of a ".x16" picture's 64-byte header.
struct X16Header
{
  uint16_t width;
  uint16_t height;
  uint32_t bytes; // pixel bytes after the 64-byte header
  uint8_t flags;  // bit 0: the picture has alpha
  uint8_t unused[19];
};
static_assert(sizeof(X16Header) == 28);
constexpr uint32_t X16_HEADER_SIZE = 64;
// True when a ".x16" file of fileSize bytes holds the width x height x 2 pixel bytes its
// header promises (and its surface fits graphics memory's page count).
bool d2dX16Valid(const X16Header& header, uint32_t fileSize);

// A 64-byte-aligned block of the system heap, or nullptr; the wrappers the layer uses.
void* d2dMalloc(size_t size);
void d2dFree(void* p);
void d2dMemset(void* p, int value, size_t size);
void d2dMemcpy(void* dst, const void* src, size_t size);
