// ps2draw.h -- 2D drawing outside the mesh pipeline: the full-screen picture blit into the
// Glide-style layer's staging frame, and the primitive writers that put one small GS primitive
// straight into the frame's packet.
#pragma once

#include <cstdint>

struct ScreenVertex;
struct TextureEntry;
struct TmuTexture;

// Drawing state.
extern uint32_t ps2draw_ConstantColor; // ARGB of the spray, line, particle, radar and sky writers
extern uint32_t ps2draw_DepthCounter;  // 2D depth of the sprite writers; 65035 at every present
extern float ps2draw_ScaleX, ps2draw_ScaleY; // video-mode scales
extern uint32_t ps2draw_SpriteColor; // ARGB of the menu-sprite and sprite writers (mesh sprites)
extern int ps2draw_DepthWrites; // 0: the sprite writers leave the depth buffer alone (grDepthMask)
constexpr float PS2DRAW_FAR_DEPTH = 16777000.0f;

// Picture formats of gfx_BlitImage's flags.
constexpr uint32_t PICTURE_32BIT = 0x4;
constexpr uint32_t PICTURE_16BIT = 0x2;

// Clipped copy of a w x h picture at (x, y) into the staging frame (16-bit 1-5-5-5 pictures
// converted, placed for the real screen and stored bottom-up).
void gfx_BlitImage(const void* pixels, uint32_t flags, int32_t w, int32_t h, int32_t x, int32_t y);

// A picture record (flags in word 1, width in word 2, height in word 3, pixels from word 5)
// blitted at (x, y) under its own render state: push, reset, both combines (3, 8, 1, 1, 0), pop.
void gfx_DrawPicture(const uint32_t* picture, int32_t x, int32_t y);

void ps2draw_PauseQuads(TextureEntry* entry, const ScreenVertex* a, const ScreenVertex* b);
void ps2draw_SprayQuads(const ScreenVertex* v);
void ps2draw_Line(const ScreenVertex* a, const ScreenVertex* b);
void ps2draw_Particles(const ScreenVertex* v);
void ps2draw_Waterfall(const ScreenVertex* v);
void ps2draw_MenuSprite(ScreenVertex* v);
void ps2draw_Sprite(const ScreenVertex* v);
void ps2draw_Radar(const ScreenVertex* v);
void ps2draw_Sky(int count, const ScreenVertex* v);
void ps2draw_TextGlyphs(const TmuTexture* texture, int count, const ScreenVertex* v,
                        uint32_t color);
void ps2draw_SetConstantColor(uint32_t argb);
void ps2view_SetVideoMode(int pal);
