// sprite.h -- textured triangles and rectangles, flat rectangles, the preview picture and the
// full-screen background, written into the frame's packet on the 640 x 448 layout screen.
#pragma once

#include <cstdint>

struct SprVertex
{
  float x, y, z;    // layout-screen position
  float r, g, b, a; // colour and alpha, 0-255
  float s, t;       // texture coordinates, 0-1 over the texture
};
static_assert(sizeof(SprVertex) == 36);

// Where the movie player leaves the 128 x 128 preview picture (256-byte blocks).
constexpr uint32_t SPR_PREVIEW_BASE = 0x1A40;

// A triangle textured with texture textureIndex.
void sprDrawTexTriangle(int textureIndex, const SprVertex* a, const SprVertex* b,
                        const SprVertex* c);
// An axis-aligned textured rectangle from corner `from` to `to`, in from's colour.
void sprDrawTexSprite(int textureIndex, const SprVertex* from, const SprVertex* to);
// A flat alpha-blended rectangle in from's colour.
void sprDrawRect(const SprVertex* from, const SprVertex* to);
// A triangle textured with the preview picture in graphics memory.
void sprDrawVramImage(const SprVertex* a, const SprVertex* b, const SprVertex* c);
// Copies a full-screen 32-bit picture (64-byte aligned) straight into the draw buffer.
void sprUploadBackground(const void* pixels);
// Four floats as one quadword.
void sprSetRect(uint8_t* address, float f0, float f1, float f2, float f3);
