// sprite.cpp -- sprite, triangle, rectangle and background drawing into the frame's packet.
#include "port/sprite.h"

#include <cstring>

#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/hw/gs_regs.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/texture.h"

namespace
{
namespace ee = console::ee;
namespace gs = console::hw::gs;

uint32_t ToBits(float f)
{
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

uint32_t GsX(float x)
{
  return static_cast<uint32_t>((ps2ScaleX(static_cast<int>(x - 320)) + 2048) * 16);
}

uint32_t GsY(float y)
{
  return static_cast<uint32_t>((ps2ScaleY(static_cast<int>(y - 224)) + 2048) * 16);
}

void WriteXyz(const SprVertex& v)
{
  gsPktWrite4(g_gsPktPtr, GsX(v.x), GsY(v.y), static_cast<uint32_t>(v.z), 0);
  g_gsPktPtr += 16;
}

void WriteSt(float s, float t)
{
  sprSetRect(g_gsPktPtr, s, t, 1.0f, 0.0f);
  g_gsPktPtr += 16;
}

// Textured colours are halved so that 255 modulates as 1.0.
void WriteTexColour(const SprVertex& v)
{
  gsPktWrite4(g_gsPktPtr, static_cast<uint32_t>(static_cast<int>(v.r) / 2),
              static_cast<uint32_t>(static_cast<int>(v.g) / 2),
              static_cast<uint32_t>(static_cast<int>(v.b) / 2),
              static_cast<uint32_t>(static_cast<int>(v.a) / 2));
  g_gsPktPtr += 16;
}

void WriteTag(uint64_t lo, uint64_t hi)
{
  if (gsPktFits(g_gsPktPtr))
  {
    std::memcpy(g_gsPktPtr, &lo, 8);
    std::memcpy(g_gsPktPtr + 8, &hi, 8);
  }
  g_gsPktPtr += 16;
}

// Opens the piece with the frame's test and depth settings in their own GIF packet.
void Prologue()
{
  gsPktOpen();
  gsPktOpenGifTag();
  gsPktWriteAD(g_gsPktPtr, gs::GS_TEST_1, 0x30000);
  g_gsPktPtr += 16;
  gsPktWriteAD(g_gsPktPtr, gs::GS_ZBUF_1,
               static_cast<uint64_t>(gsPktDepthPage()) | uint64_t{gs::PSMZ24} << 24 |
                   uint64_t{1} << 32);
  g_gsPktPtr += 16;
  gsPktCloseGifTag();
}

TextureEntry* Bind(int textureIndex)
{
  TextureEntry* entry = texGetEntry(textureIndex);
  texBind(entry);
  return entry;
}

void TriangleVertices(const SprVertex* v[3], bool swapped)
{
  for (int i = 0; i < 3; i++)
  {
    if (swapped && i > 0)
      WriteSt(v[i]->t, v[i]->s);
    else
      WriteSt(v[i]->s, v[i]->t);
    WriteTexColour(*v[i]);
    WriteXyz(*v[i]);
  }
}
} // namespace

void sprSetRect(uint8_t* address, float f0, float f1, float f2, float f3)
{
  gsPktWrite4(address, ToBits(f0), ToBits(f1), ToBits(f2), ToBits(f3));
}

void sprDrawTexTriangle(int textureIndex, const SprVertex* a, const SprVertex* b,
                        const SprVertex* c)
{
  const TextureEntry* entry = Bind(textureIndex);
  Prologue();
  const bool blended = entry->flags & TEX_TRANSLUCENT;
  WriteTag(blended ? 0x3029C00000008003ull : 0x3009C00000008003ull, 0x412);
  const SprVertex* v[3] = {a, b, c};
  TriangleVertices(v, entry->flags & TEX_SWAPPED);
  gsPktClose();
}

void sprDrawTexSprite(int textureIndex, const SprVertex* from, const SprVertex* to)
{
  const TextureEntry* entry = Bind(textureIndex);
  Prologue();
  const bool blended = entry->flags & TEX_TRANSLUCENT;
  // ST before RGBAQ: a packed RGBAQ takes the Q of the last packed ST, which after a
  // perspective triangle is that triangle's and would scatter the sprite's texels.
  WriteTag(blended ? 0x502B400000008001ull : 0x500B400000008001ull, 0x42412);
  WriteSt(from->s, from->t);
  WriteTexColour(*from);
  WriteXyz(*from);
  if (entry->flags & TEX_SWAPPED)
    WriteSt(to->t, to->s);
  else
    WriteSt(to->s, to->t);
  WriteXyz(*to);
  gsPktClose();
}

void sprDrawRect(const SprVertex* from, const SprVertex* to)
{
  Prologue();
  WriteTag(0x3023400000008001ull, 0x441);
  gsPktWrite4(g_gsPktPtr, static_cast<uint32_t>(from->r), static_cast<uint32_t>(from->g),
              static_cast<uint32_t>(from->b), static_cast<uint32_t>(static_cast<int>(from->a) / 2));
  g_gsPktPtr += 16;
  WriteXyz(*from);
  WriteXyz(*to);
  gsPktClose();
}

void sprDrawVramImage(const SprVertex* a, const SprVertex* b, const SprVertex* c)
{
  gsPktOpen();
  gsPktOpenGifTag();
  gsPktWriteAD(g_gsPktPtr, gs::GS_TEX1_1, 0x60);
  g_gsPktPtr += 16;
  gsPktWriteAD(g_gsPktPtr, gs::GS_TEX0_1, 0x9DC009A40ull);
  g_gsPktPtr += 16;
  gsPktCloseGifTag();
  WriteTag(0x3009C00000008003ull, 0x412);
  const SprVertex* v[3] = {a, b, c};
  TriangleVertices(v, false);
  gsPktClose();
}

void sprUploadBackground(const void* pixels)
{
  const int w = GSettings.width;
  const int h = GSettings.height;
  const int pages = ((w + 63) / 64) * ((h + 31) / 32);
  const int draw_block = pages / 2 * 32;
  const auto* src = static_cast<const uint8_t*>(pixels);
  ee::GsImageTransfer transfer;
  for (int band = 0; band < 4; band++)
  {
    const int rows = band < 3 ? 128 : h - 384;
    if (rows <= 0)
      break;
    sceGsSyncPath(0, 0);
    FlushCache(0);
    sceGsSetDefLoadImage(&transfer, static_cast<short>(draw_block + (w / 64) * 128 * band),
                         static_cast<short>(w / 64), gs::PSMCT32, 0, 0, static_cast<short>(w),
                         static_cast<short>(rows));
    sceGsExecLoadImage(&transfer, src + static_cast<size_t>(w) * 512 * band);
  }
  sceGsSyncPath(0, 0);
}
