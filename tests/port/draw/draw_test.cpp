// draw_test.cpp -- menu drawing through the packet buffers, the 2D layer, the texture manager
// and the sprite routines, checked against golden pictures and register values.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/hw/gs.h"
#include "port/d2d_main.h"
#include "port/dmaPkt.h"
#include "port/sprite.h"
#include "port/texture.h"
#include "tests/port/draw/draw_fixture.h"
#include "tools/mktps/picture_writer.h"

namespace
{
namespace ee = console::ee;
namespace gs = console::hw::gs;
using drawtest::RunFrame;

// A test card: four coloured quadrants, a white diagonal and a transparent corner.
pictools::Picture TestCard(uint32_t w, uint32_t h)
{
  // Differently coloured quadrants make a flipped, turned or shifted texture show up in the golden
  // picture.
  pictools::Picture p{w, h, std::vector<uint32_t>(size_t{w} * h)};
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++)
    {
      uint32_t c = (x < w / 2) ? (y < h / 2 ? 0xFF2020E0u : 0xFF20E020u)
                               : (y < h / 2 ? 0xFFE02020u : 0xFF20E0E0u);
      // The order of the overrides matters: the corner comes last and wipes the first four
      // diagonal pixels, so the white line starts at (4, 4). On a 64 x 32 card it ends at (31,
      // 31), not in the far corner.
      if (x == y)
        c = 0xFFFFFFFFu;
      if (x < 4 && y < 4)
        c = 0x00000000u;
      p.pixels[size_t{y} * w + x] = c;
    }
  return p;
}

void WriteTps(const std::string& name, const pictools::Picture& p, bool p8, bool swap = false,
              bool translucent = false)
{
  std::vector<uint8_t> bytes;
  std::string error;
  // A fatal assertion leaves this helper only, not the calling test, so after a failed build no
  // file is written and the caller still goes on to load the name.
  ASSERT_TRUE(pictools::MakeTps(p, p8, swap, translucent, &bytes, &error)) << error;
  drawtest::WriteHostFile("ps2data/textures/" + name + ".tps", bytes);
}

SprVertex V(float x, float y, float s, float t, float r = 255, float g = 255, float b = 255,
            float a = 255)
{
  // Depth is fixed at 0. Texture coordinates are fractions of the texture, so 0 to 1 spans it
  // whole whatever its size.
  return SprVertex{x, y, 0, r, g, b, a, s, t};
}

void ExpectGolden(const std::string& name, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
  uint32_t fw = 0, fh = 0;
  const std::vector<uint32_t> frame = drawtest::Frame(&fw, &fh);
  // These stop the helper before Crop could index outside a frame that is smaller than expected.
  ASSERT_GE(fw, x + w);
  ASSERT_GE(fh, y + h);
  const std::string diff = drawtest::MatchGolden(name, w, h, drawtest::Crop(frame, fw, x, y, w, h));
  EXPECT_TRUE(diff.empty()) << diff;
}

// A pixel of the 32-bit draw surface.
uint32_t DrawPixel(int x, int y)
{
  // Reads GS memory through the device, so it sees drawing that has not been presented yet.
  // Surface bases count pages while ReadPixel takes blocks, 32 to a page: base 70 becomes block
  // 2240. The mask drops the alpha byte.
  const D2dSurface* s = d2dGetDrawSurface();
  return ee::GsDevice().Memory().ReadPixel(s->format, x, y, s->base * 32, s->bufferWidth) &
         0xFFFFFF;
}

class Draw : public ::testing::Test
{
protected:
  // Each test starts from the same screen and video memory layout, which is why page numbers such
  // as 210 can be written out below.
  void SetUp() override { drawtest::ResetScreen(); }
};

// ---------------------------------------------------------------------------------------------
// Packet buffers
// ---------------------------------------------------------------------------------------------
TEST_F(Draw, TagsClosedEmptyDisappear)
{
  // The buffer may already hold something after the reset, so the checks use the difference from
  // this count.
  const uint32_t before = dmaPktCount();
  gsPktOpen();
  gsPktOpenGifTag();
  gsPktCloseGifTag();
  // Closing an empty tag and an empty packet has to take back the quadwords reserved for them,
  // which brings the count back to its start.
  gsPktClose();
  EXPECT_EQ(dmaPktCount(), before);
  gsPktOpen();
  gsPktOpenGifTag();
  gsPktWriteAD(g_gsPktPtr, gs::GS_TEXFLUSH, 0);
  // The write leaves the pointer where it was; the caller moves it on by the 16 bytes of one
  // quadword. Without this step the close would see an empty tag.
  g_gsPktPtr += 16;
  gsPktCloseGifTag();
  gsPktClose();
  // Three quadwords: the DMA tag with its VIF codes, the GIF tag, and the register write.
  EXPECT_EQ(dmaPktCount(), before + 3);
  uint64_t q[6];
  // The 48 bytes are those three quadwords. The last two values of q, the register write itself,
  // are copied but not compared.
  std::memcpy(q, static_cast<const uint8_t*>(dmaPktBuffer(dmaPktBuilding())) + before * 16, 48);
  EXPECT_EQ(q[0], 0x10000002u);                // cnt, two quadwords
  EXPECT_EQ(q[1], (0x51000000ull | 2) << 32);  // DIRECTHL 2
  EXPECT_EQ(q[2], 1 | 0x8000ull | 1ull << 60); // A+D, one loop, end of packet
  EXPECT_EQ(q[3], 0x0Eu);
}

TEST_F(Draw, BuffersCycleThroughTheirStates)
{
  // Sends off whatever the set-up left in the building buffer, so that the cycle below starts with
  // a newly begun one.
  dmaPktEnd();
  dmaPktKick();
  dmaPktBegin();
  const int first = dmaPktBuilding();
  dmaPktKick(); // nothing ready: nothing happens
  EXPECT_EQ(dmaPktState(first), DMA_PKT_BUILDING);
  dmaPktEnd();
  EXPECT_EQ(dmaPktState(first), DMA_PKT_READY);
  dmaPktKick();
  EXPECT_EQ(dmaPktState(first), DMA_PKT_SENT);
  // The first buffer still counts as sent, so building must go on in another one; reusing it could
  // overwrite data during its transfer.
  dmaPktBegin();
  const int second = dmaPktBuilding();
  EXPECT_NE(second, first);
  EXPECT_EQ(dmaPktState(first), DMA_PKT_SENT);
  dmaPktEnd();
  dmaPktKick(); // the transfer of the first is over: freed, the second sent
  EXPECT_EQ(dmaPktState(first), DMA_PKT_FREE);
  EXPECT_EQ(dmaPktState(second), DMA_PKT_SENT);
  dmaPktBegin();
  // Once freed, the first buffer is picked again, so the two alternate.
  EXPECT_EQ(dmaPktBuilding(), first);
}

TEST_F(Draw, AFrameThatWouldOverrunIsDroppedWhole)
{
  // The dropped and drawn counters run on from earlier tests, so only their change is checked.
  const uint32_t dropped = dmaPktDropped();
  const uint64_t pixels_before = ee::GsDevice().PixelsDrawn();
  const SprVertex a = V(0, 0, 0, 0), b = V(1, 1, 0, 0);
  gsPktBeginFrame(0);
  for (int i = 0; i < 4000; i++) // five quadwords each: past the 16,384 of the buffer
    sprDrawRect(&a, &b);
  // The loop asks for 4000 x 5 = 20,000 quadwords, yet the count stays at or below 16,383. The
  // overrun is noticed while writing, and the whole frame is given up when it is ended and kicked.
  EXPECT_LE(dmaPktCount(), DMA_PKT_BUFFER_QWC - 1);
  dmaPktEnd();
  dmaPktKick();
  EXPECT_EQ(dmaPktDropped(), dropped + 1);
  EXPECT_EQ(ee::GsDevice().PixelsDrawn(), pixels_before); // nothing of it was sent
  // Opens a building buffer again; RunFrame starts by writing into one and begins the next only at
  // its end.
  dmaPktBegin();
  // The next frame is whole again.
  RunFrame(true, [] {});
  EXPECT_EQ(dmaPktDropped(), dropped + 1);
  EXPECT_EQ(DrawPixel(320, 224), 55u << 16 | 49u << 8 | 40u); // the clear's dark slate
}

TEST(DrawScale, LayoutScreenMapsToTheRealOne)
{
  // This test stands outside the fixture, so it picks both screen sizes itself and puts the 640 x
  // 448 one back at the end.
  drawtest::ResetScreen(false);
  EXPECT_EQ(ps2ScaleX(640), 640);
  EXPECT_EQ(ps2ScaleY(448), 448);
  drawtest::ResetScreen(true);
  EXPECT_EQ(ps2ScaleX(640), 512);
  EXPECT_EQ(ps2ScaleY(448), 512);
  EXPECT_EQ(ps2ScaleY(224), 256);
  drawtest::ResetScreen(false);
}

// ---------------------------------------------------------------------------------------------
// 2D layer
// ---------------------------------------------------------------------------------------------
TEST_F(Draw, FrameBufferLayouts)
{
  // Bases count pages of 8 KB. A 16-bit 640 x 448 display buffer takes 640 x 448 x 2 / 8192 = 70
  // pages and the 32-bit draw buffer behind it 140, so free memory starts at 210.
  EXPECT_EQ(d2dGetDisplaySurface()->base, 0);
  EXPECT_EQ(d2dGetDrawSurface()->base, 70);
  EXPECT_EQ(d2dVramBase(), 210);
  // With both buffers in 32 bits each takes 140 pages, hence 140 and 280.
  d2dInitBuffers32();
  EXPECT_EQ(d2dGetDrawSurface()->base, 140);
  EXPECT_EQ(d2dVramBase(), 280);
  drawtest::ResetScreen(true);
  // On the PAL screen the 16-bit buffer takes 512 x 512 x 2 / 8192 = 64 pages and the 32-bit one
  // 128, which add up to 192.
  EXPECT_EQ(d2dGetDrawSurface()->base, 64);
  EXPECT_EQ(d2dVramBase(), 192);
  EXPECT_EQ(d2dScreenWidth(), 512);
}

TEST_F(Draw, SurfacesStopBeforeTheHandoffBlock)
{
  D2dSurface s;
  // From page 210: two 640 x 448 32-bit surfaces (140 pages each), one 640 x 64 16-bit one
  // (10 pages) to 500, and one of 2 pages that ends exactly where the hand-off block starts.
  EXPECT_EQ(d2dAllocSurface(&s, 640, 448, 32, 0), 1);
  EXPECT_EQ(d2dAllocSurface(&s, 640, 448, 32, 0), 1);
  EXPECT_EQ(d2dAllocSurface(&s, 640, 64, 16, 0), 1);
  EXPECT_EQ(d2dVramNext(), 500);
  // Ten more pages would reach 510, past the limit of 502. The refusal must leave the next free
  // page at 500, or the two-page surface below would no longer fit.
  EXPECT_EQ(d2dAllocSurface(&s, 640, 64, 16, 0), 0);
  EXPECT_EQ(d2dVramNext(), 500);
  EXPECT_EQ(d2dAllocSurface(&s, 64, 128, 16, 1), 1);
  EXPECT_EQ(s.base, 500);
  EXPECT_EQ(s.alpha, 1);
  EXPECT_EQ(d2dVramNext(), D2D_VRAM_LIMIT);
  // At the limit even a single page, 64 x 64 x 2 = 8192 bytes, is refused.
  EXPECT_EQ(d2dAllocSurface(&s, 64, 64, 16, 0), 0);
  d2dResetVram();
  // The reset goes back to the first page behind the frame buffers, not to page 0, so it leaves
  // the screen alone.
  EXPECT_EQ(d2dVramNext(), 210);
}

TEST_F(Draw, ClearKeepsTheHandoffBlock)
{
  // 256 x 320 pixels of one byte each. From 0x3EC000, which is page 502, these ten pages reach the
  // end of the 4 MB of GS memory.
  std::vector<uint8_t> block(81920);
  for (size_t i = 0; i < block.size(); i++)
    block[i] = static_cast<uint8_t>(i * 13 + 1);
  auto* src = static_cast<uint8_t*>(ee::HeapAllocAligned(64, block.size()));
  auto* dst = static_cast<uint8_t*>(ee::HeapAllocAligned(64, block.size()));
  std::memcpy(src, block.data(), block.size());
  ee::GsImageTransfer t;
  // The transfer takes its address in blocks of 256 bytes and its buffer width in units of 64
  // pixels, so 4 means 256 pixels.
  sceGsSetDefLoadImage(&t, 0x3EC000 / 256, 4, gs::PSMT8, 0, 0, 256, 320);
  sceGsExecLoadImage(&t, src);
  // The clear runs between upload and read-back, so one that reached into the block would show as
  // a difference in the comparison.
  d2dClearVram();
  ee::GsSetDefStoreImage(&t, 0x3EC000 / 256, 4, gs::PSMT8, 0, 0, 256, 320);
  sceGsExecStoreImage(&t, dst);
  EXPECT_EQ(std::memcmp(dst, block.data(), block.size()), 0);
  ee::HeapFree(src);
  ee::HeapFree(dst);
}

TEST_F(Draw, BlitSet)
{
  // A 64 x 64 picture from a ".x16": colour ramps, the left half with the alpha bit.
  pictools::Picture p{64, 64, std::vector<uint32_t>(64 * 64)};
  // Red rises by 4 per column and green by 4 per row, both up to 252, so a shifted or mirrored
  // blit changes the golden picture.
  for (uint32_t y = 0; y < 64; y++)
    for (uint32_t x = 0; x < 64; x++)
      p.pixels[y * 64 + x] = (x < 32 ? 0xFF000000u : 0u) | (x * 4) | (y * 4) << 8 | 0x80u << 16;
  const std::vector<uint8_t> file = pictools::MakeX16(p, true);
  X16Header header;
  std::memcpy(&header, file.data(), sizeof(header));
  // Checked before the copy below, which relies on the header's byte count lying within the file.
  ASSERT_TRUE(d2dX16Valid(header, static_cast<uint32_t>(file.size())));
  auto* pixels = static_cast<uint8_t*>(d2dMalloc(header.bytes));
  std::memcpy(pixels, file.data() + X16_HEADER_SIZE, header.bytes);
  D2dSurface picture;
  ASSERT_EQ(d2dAllocSurface(&picture, 64, 64, 16, header.flags & 1), 1);
  d2dLoadSurface(&picture, pixels);
  // The pixels can go at once: after the load the picture is drawn from its surface in GS memory.
  d2dFree(pixels);

  d2dFillDrawRect(0, 0, 640, 448, 0, 0, 64, 1.0f);
  d2dFillDrawRect(16, 16, 96, 64, 255, 255, 255, 0.5f); // blends at 64 / 128
  // Half of white over (0, 0, 64): red and green give 255 x 64 / 128 = 127, or 0x7F, and blue
  // gives 64 + 191 x 64 / 128 = 159, or 0x9F.
  EXPECT_EQ(DrawPixel(20, 20), 0x9F7F7Fu);
  d2dDrawAlpha(&picture, 128, 16, 64, 64, 1.0f);
  d2dDrawAlpha(&picture, 208, 16, 128, 64, 0.5f);
  d2dDrawSubRectAlpha(&picture, 16, 16, 32, 32, 16, 96, 96, 96, 1.0f);
  D2dDrawParams flat{200, 40, 40, 128, 0, 0, 0, 1};
  // Without a source surface the rectangle is filled with the flat colour of the parameters.
  d2dDrawSprite(d2dGetDrawSurface(), 128, 96, 48, 48, nullptr, 0, 0, 0, 0, &flat);
  // The blits went to the draw surface, while the golden check reads what the display circuits
  // show, so the frame has to be presented first.
  d2dPresent(0);
  ExpectGolden("blit_set", 0, 0, 352, 200);
}

// ---------------------------------------------------------------------------------------------
// Textures and sprites
// ---------------------------------------------------------------------------------------------
TEST_F(Draw, TexturedSpritesFromTps)
{
  // One file for each storage form: direct colour, palette, turned by a quarter, and translucent.
  WriteTps("card32", TestCard(32, 32), false);
  WriteTps("card8", TestCard(64, 32), true);
  WriteTps("cardswap", TestCard(32, 64), false, true);
  WriteTps("cardglass", TestCard(32, 32), false, false, true);
  const int c32 = texLoad("card32");
  const int c8 = texLoad("card8");
  const int cs = texLoad("cardswap");
  const int cg = texLoad("cardglass");
  EXPECT_EQ(texGetEntry(cs)->flags & TEX_SWAPPED, TEX_SWAPPED);
  EXPECT_EQ(texGetEntry(cs)->width, 32); // stored turned, exchanged back at load
  EXPECT_EQ(texGetEntry(cs)->height, 64);
  EXPECT_EQ(texGetEntry(cg)->flags & TEX_TRANSLUCENT, TEX_TRANSLUCENT);
  RunFrame(true,
           [&]
           {
             // A sprite is given by two opposite corners. The 32 x 32 card covers 64 x 64 pixels
             // here, and the calls below use other stretches, up to four times in width alone for
             // the turned card.
             SprVertex a = V(200, 150, 0, 0), b = V(264, 214, 1, 1);
             sprDrawTexSprite(c32, &a, &b);
             a = V(280, 150, 0, 0), b = V(408, 214, 1, 1);
             sprDrawTexSprite(c8, &a, &b);
             a = V(200, 230, 0, 0), b = V(328, 294, 1, 1);
             sprDrawTexSprite(cs, &a, &b);
             a = V(340, 230, 0, 0, 255, 255, 255, 128), b = V(404, 294, 1, 1);
             sprDrawTexSprite(cg, &a, &b);
             // The right angle sits at the texture's origin, so the triangle shows the half of the
             // card on the near side of the line from (1, 0) to (0, 1).
             SprVertex t0 = V(420, 150, 0, 0), t1 = V(480, 150, 1, 0), t2 = V(420, 214, 0, 1);
             sprDrawTexTriangle(c32, &t0, &t1, &t2);
           });
  // The rectangle takes in all five shapes, which span 200 to 480 across and 150 to 294 down, with
  // a margin that would show stray pixels.
  ExpectGolden("tex_sprites", 192, 144, 296, 160);
}

// A sprite drawn after a perspective triangle, which leaves its own Q behind in the GS, samples
// its texture as one drawn alone.
TEST_F(Draw, ASpriteSamplesWithItsOwnQ)
{
  WriteTps("card32", TestCard(32, 32), false);
  const int c = texLoad("card32");
  // Draws the same sprite with or without a leftover Q and returns the area around it; a staleQ of
  // 0 means that nothing is sent beforehand.
  auto draw = [&](float staleQ)
  {
    RunFrame(true,
             [&]
             {
               if (staleQ != 0)
               {
                 // A packed ST alone: NLOOP 1, end of packet, one register (ST).
                 gsPktOpen();
                 gsPktWrite4(g_gsPktPtr, 0x8001, 0x10000000, 0x2, 0);
                 g_gsPktPtr += 16;
                 // Used here as a plain writer of four floats: S, T, Q and an unused one. A packed
                 // ST write takes Q from its third word, and that Q stays in effect for what
                 // follows.
                 sprSetRect(g_gsPktPtr, 0.5f, 0.5f, staleQ, 0.0f);
                 g_gsPktPtr += 16;
                 gsPktClose();
               }
               SprVertex a = V(200, 150, 0, 0), b = V(264, 214, 1, 1);
               sprDrawTexSprite(c, &a, &b);
             });
    uint32_t fw = 0, fh = 0;
    const std::vector<uint32_t> frame = drawtest::Frame(&fw, &fh);
    return drawtest::Crop(frame, fw, 192, 144, 80, 80);
  };
  const std::vector<uint32_t> alone = draw(0);
  // One small negative Q and one above 1. The result is compared with the undisturbed drawing
  // pixel by pixel, so no golden picture is needed.
  for (float q : {-0.0045f, 3.5f})
    EXPECT_EQ(draw(q), alone) << "after a Q of " << q;
}

TEST_F(Draw, BindSendsATextureOncePerFrame)
{
  WriteTps("card32", TestCard(32, 32), false);
  const int c = texLoad("card32");
  gsPktBeginFrame(0);
  const uint32_t start = dmaPktCount();
  texBind(texGetEntry(c));
  const uint32_t once = dmaPktCount() - start;
  // The eight are a DMA tag, a GIF tag and the six register writes; with the two references a
  // first bind costs ten quadwords.
  EXPECT_EQ(once, 2 + 8u); // two reference tags, the selection piece of six settings
  texBind(texGetEntry(c));
  // The texture is already uploaded and selected in this frame, so binding it again adds nothing.
  EXPECT_EQ(dmaPktCount() - start, once);
  dmaPktEnd();
  dmaPktKick();
  dmaPktBegin();
  dmaPktClearFlag();
  gsPktBeginFrame(0);
  const uint32_t next = dmaPktCount();
  texBind(texGetEntry(c));
  // A new frame must not rely on the last one's upload, so the full ten quadwords are sent again.
  EXPECT_EQ(dmaPktCount() - next, once);
  dmaPktEnd();
  dmaPktKick();
  dmaPktBegin();
  // The image goes to its fixed place as 32-bit colour.
  const TextureEntry* e = texGetEntry(c);
  EXPECT_EQ(e->palette, nullptr);
  uint32_t w9;
  // Byte 36 is the upper half of the transfer's destination register: its low 14 bits hold the
  // target block and its top byte the pixel format, where 0 is 32-bit colour.
  std::memcpy(&w9, e->image + 36, 4);
  EXPECT_EQ(w9 & 0x3FFF, TEX_IMAGE_BASE);
  EXPECT_EQ(w9 >> 24, 0u);
}

TEST_F(Draw, NameFlagsAndTwoLoadsOfOneName)
{
  WriteTps("defaultfont", TestCard(32, 32), false);
  WriteTps("BIGSKYLINE", TestCard(32, 32), false);
  const int a = texLoad("defaultfont");
  const int b = texLoad("defaultfont");
  // Loading a name twice makes a second entry; there is no sharing by name.
  EXPECT_NE(a, b);
  // Both files were written without the swapped or translucent option, so the flags here come from
  // the name alone. Comparing for equality also shows that no other flag is set.
  EXPECT_EQ(texGetEntry(a)->flags, TEX_BLEND_OVER);
  EXPECT_EQ(texGetEntry(texLoad("BIGSKYLINE"))->flags, TEX_SKY);
}

// Damaged files leave the texture missing: nothing is read outside the file or uploaded
// outside the texture's place.
TEST_F(Draw, DamagedTpsLeavesTheTextureMissing)
{
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(pictools::MakeTps(TestCard(64, 64), true, false, false, &good, &error));
  struct Case
  {
    const char* name;
    void (*damage)(std::vector<uint8_t>&);
  };
  // The edits follow the file layout: the width is at byte 0, the palette's byte count at 16, and
  // the blocks start at 28. Setting byte 19 to 0x40 makes the palette count at least 0x40000000,
  // far past the end of the file.
  const Case cases[] = {
      {"truncated", [](std::vector<uint8_t>& f) { f.resize(f.size() - 100); }},
      {"header_only", [](std::vector<uint8_t>& f) { f.resize(20); }},
      {"palette_count_past_file", [](std::vector<uint8_t>& f) { f[16 + 3] = 0x40; }},
      {"part_count", [](std::vector<uint8_t>& f) { f[28] = 9; }},
      {"image_count",
       [](std::vector<uint8_t>& f)
       {
         // The image block follows the palette, so the palette's length is needed to find it.
         // Flipping one bit, unlike storing a constant, is sure to change the value.
         const uint32_t pal = f[16] | f[17] << 8;
         f[28 + pal + 6 * 16] ^= 1;
       }},
      {"size_not_power_of_two", [](std::vector<uint8_t>& f) { f[0] = 48; }},
  };
  for (const Case& c : cases)
  {
    // Each case damages its own copy, so the faults don't add up.
    std::vector<uint8_t> file = good;
    c.damage(file);
    drawtest::WriteHostFile(std::string("ps2data/textures/") + c.name + ".tps", file);
    const TextureEntry* e = texGetEntry(texLoad(c.name));
    // The entry counts as loaded even though nothing usable was found; a missing texture is told
    // by its null image.
    EXPECT_TRUE(e->loaded) << c.name;
    EXPECT_EQ(e->image, nullptr) << c.name;
    EXPECT_EQ(e->palette, nullptr) << c.name;
  }
  // The capture spans both the load and the bind, so the message may come from either. Binding
  // must also cope with an entry that has no image.
  testing::internal::CaptureStdout();
  gsPktBeginFrame(0);
  texBind(texGetEntry(texLoad("not_there")));
  dmaPktEnd();
  dmaPktKick();
  dmaPktBegin();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("texture missing:not_there\n"),
            std::string::npos);
}

TEST_F(Draw, X16ByteCountMustMatchItsSize)
{
  pictools::Picture p{16, 8, std::vector<uint32_t>(16 * 8, 0xFFFFFFFF)};
  const std::vector<uint8_t> file = pictools::MakeX16(p, false);
  X16Header h;
  std::memcpy(&h, file.data(), sizeof(h));
  EXPECT_TRUE(d2dX16Valid(h, static_cast<uint32_t>(file.size())));
  EXPECT_FALSE(d2dX16Valid(h, static_cast<uint32_t>(file.size() - 1)));
  X16Header more = h;
  // The file is taken as two bytes longer too, so header and file agree; what fails is the size,
  // since 16 x 8 pixels of two bytes make 256, not 258.
  more.bytes += 2;
  EXPECT_FALSE(d2dX16Valid(more, static_cast<uint32_t>(file.size() + 2)));
  X16Header wide = h;
  wide.width = 4096;
  // The file size is only a number to the check, so a huge one can be claimed without building
  // such a file. It rules out refusal for a short file.
  EXPECT_FALSE(d2dX16Valid(wide, 1u << 30));
}

// Text in a glyph table of blocky capitals, drawn glyph by glyph as textured rectangles.
TEST_F(Draw, TextLine)
{
  static const char* GLYPHS[4][7] = {
      {"X...X", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"},
      {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"},
      {"X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"},
      {".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."},
  };
  const char* order = "HELO";
  // Eight cells of 8 x 8 pixels, of which the first four are used. The letters are 5 x 7, so the
  // clear rest of a cell separates neighbours.
  pictools::Picture font{64, 8, std::vector<uint32_t>(64 * 8, 0)};
  for (int g = 0; g < 4; g++)
    for (int y = 0; y < 7; y++)
      for (int x = 0; x < 5; x++)
        if (GLYPHS[g][y][x] == 'X')
          font.pixels[size_t(y) * 64 + g * 8 + x] = 0xFFFFFFFF;
  WriteTps("defaultfont", font, true);
  const int f = texLoad("defaultfont");
  RunFrame(true,
           [&]
           {
             float x = 240;
             for (const char* c = "HELLO HOLE"; *c; c++, x += 16)
             {
               const char* at = std::strchr(order, *c);
               // A space draws nothing, but the loop still moves x on by 16, which leaves the gap.
               if (*c == ' ' || !at)
                 continue;
               // L is the third letter of the order, so its cell runs from 2 x 8 / 64 = 0.25 to
               // 0.375.
               const float s0 = static_cast<float>(at - order) * 8 / 64.0f;
               SprVertex a = V(x, 200, s0, 0, 255, 220, 120), b = V(x + 16, 216, s0 + 8 / 64.0f, 1);
               sprDrawTexSprite(f, &a, &b);
             }
           });
  // Ten characters of 16 pixels span 240 to 400, with 8 pixels of margin on either side.
  ExpectGolden("text_line", 232, 192, 176, 32);
}

TEST_F(Draw, BackgroundBands)
{
  const int w = 640, h = 448;
  auto* picture = static_cast<uint32_t*>(ee::HeapAllocAligned(64, size_t(w) * h * 4));
  // Blue steps up every 128 lines through 40, 100, 160 and 220, red follows the line number and
  // green the column, so a misplaced part of the upload gives wrong values.
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      picture[y * w + x] = 0xFF000000u | uint32_t(y / 128 * 60 + 40) << 16 |
                           uint32_t((x * 255) / w) << 8 | uint32_t(y & 0xFF);
  RunFrame(false, [&] { sprUploadBackground(picture); });
  EXPECT_EQ(DrawPixel(0, 127), 0x28007Fu);
  EXPECT_EQ(DrawPixel(0, 128), 0x640080u);
  // The last pixel proves that the final, shorter band arrived: blue 3 x 60 + 40 = 220 (0xDC),
  // green 639 x 255 / 640 = 254 (0xFE), red 447 - 256 = 191 (0xBF).
  EXPECT_EQ(DrawPixel(639, 447), 0xDCFEBFu);
  ee::HeapFree(picture);
  uint32_t fw = 0, fh = 0;
  const std::vector<uint32_t> frame = drawtest::Frame(&fw, &fh);
  std::vector<uint32_t> small;
  // Takes every fourth pixel both ways, which keeps the golden picture at a sixteenth of the
  // frame's pixels.
  for (uint32_t y = 0; y < fh; y += 4)
    for (uint32_t x = 0; x < fw; x += 4)
      small.push_back(frame[y * fw + x]);
  const std::string diff = drawtest::MatchGolden("background_bands", fw / 4, fh / 4, small);
  EXPECT_TRUE(diff.empty()) << diff;
}
} // namespace
