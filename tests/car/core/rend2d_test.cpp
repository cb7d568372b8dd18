// rend2d_test.cpp -- 2D drawing over the headless GS: both element passes, fills, pictures
// turned, translucent and blended both ways, a palette texture and label strips, as pictures
// and word for word.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/inst.h"
#include "car/core/pkt.h"
#include "car/core/rend2d.h"
#include "car/core/res.h"
#include "car/core/tex.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/hw/gs_regs.h"
#include "tests/car/core/frame_fixture.h"
#include "tools/mkcarsets/set_builder.h"

namespace
{
namespace fs = std::filesystem;
namespace gs = console::hw::gs;

template <typename T> T* New()
{
  auto* p = static_cast<T*>(heap_Alloc(nullptr, sizeof(T)));
  *p = {};
  return p;
}

// A UI picture loaded from the ".tps" the set tools write, and a picture record drawing it.
PictureRecord* Picture(const carset::Texture& t, uint32_t pictureFlags = 0)
{
  const carset::Bytes bytes = carset::BuildPicture(t);
  std::ofstream(fs::path(cartest::HostRoot()) / "PS2TEX" / "pm" / (t.name + ".tps"),
                std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  auto* tex = New<TexRecord>();
  std::strncpy(tex->name, t.name.c_str(), 15);
  tex_LoadPicture(tex);
  auto* p = New<PictureRecord>();
  std::strncpy(p->name, t.name.c_str(), 15);
  p->width = static_cast<uint16_t>(t.width);
  p->height = static_cast<uint16_t>(t.height);
  p->paletteIndex = -1;
  p->pictureFlags = pictureFlags;
  p->texture = tex;
  return p;
}

class CarRend2D : public ::testing::Test
{
protected:
  void SetUp() override
  {
    cartest::StartFrame();
    inst_ResetTables();
    g_drawCentreX = 320;
    g_drawCentreY = 224;
  }
  void TearDown() override { inst_ResetTables(); }
};

TEST_F(CarRend2D, ElementPassesDrawPicturesAndFills)
{
  // A grey ground, then the pictures over it. A fill's palette word points at its colour.
  static const uint8_t grey[4] = {0x60, 0x60, 0x60, 0xFF}, blue[4] = {0, 0, 0xE0, 0xFF},
                       green[4] = {0, 0xC0, 0, 0xFF};
  const auto at = [](const uint8_t* c) { return console::ee::AddrOf(c); };
  const int ground = sprite_Create(0, nullptr, at(grey), 0, 0, 640, 448);
  sprite_SetSourceRect(ground, 0, 0, 0, 0);
  // A bare fill with 0x10 is filled in the second pass; without it in the first.
  const int half = sprite_Create(0, nullptr, at(blue), 20, 20, 120, 60);
  sprite_SetLook(half, 0, 128, 0xFFFF);
  sprite_EnableFill(half);
  const int opaque = sprite_Create(0, nullptr, at(green), 20, 70, 120, 30);
  sprite_EnableFill(opaque);

  PictureRecord* reversed = Picture({"glow", 64, 64, 0, false, true}, 1);
  PictureRecord* normal = Picture({"opback", 64, 64, 0, false, true}, 1);
  PictureRecord* turned = Picture({"turned", 32, 64, 0, true});
  PictureRecord* indexed = Picture({"palette8", 64, 32, 27});
  EXPECT_TRUE(static_cast<TexRecord*>(reversed->texture.get())->flags & TEXF_REVERSED);
  EXPECT_FALSE(static_cast<TexRecord*>(normal->texture.get())->flags & TEXF_REVERSED);

  struct Place
  {
    PictureRecord* picture;
    int x, y;
    uint16_t flags;
  };
  for (const Place& p : {Place{reversed, 100, 40, 0}, Place{normal, 150, 40, 0},
                         Place{turned, 200, 40, 0x2}, Place{indexed, 240, 40, 0},
                         Place{indexed, 240, 80, 0x4 | 0x8}, Place{turned, 200, 110, 0x4000}})
  {
    const int e = sprite_Create(0, p.picture, 0, p.x, p.y, p.picture->width, p.picture->height);
    g_sprites[e].flags = p.flags;
  }
  // An element that runs off the right edge is clipped there; one of width 0 draws nothing.
  sprite_Create(0, indexed, 0, 300, 180, 64, 32);
  sprite_Create(0, indexed, 0, 10, 180, 0, 32);
  const int hidden = sprite_Create(0, indexed, 0, 10, 150, 64, 32);
  sprite_SetLook(hidden, 1, -1, 0xFFFF);

  uint64_t from = g_pktUsed;
  rend_Draw2DBackElements();
  EXPECT_NE(cartest::LastWrite(gs::GS_ALPHA_1, from), -1) << "the ground fills in pass one";
  from = g_pktUsed;
  rend_Draw2DElements();
  cartest::PresentFrame();
  uint32_t w, h;
  const auto pixels = cartest::DrawBuffer(&w, &h);
  EXPECT_EQ(cartest::MatchPng("elements", w, h, pixels), "");
  EXPECT_EQ(pixels[5 * 640 + 5], 0xFF606060u) << "the ground";
}

TEST_F(CarRend2D, FillsBlendOnlyBelowFullAlpha)
{
  struct Case
  {
    int alpha;
    int64_t blend;
    uint64_t prim;
    uint64_t rgbaHi;
  };
  for (const Case& c : {Case{255, 0x7F00000048, 6, 0x30 | uint64_t{127} << 32},
                        Case{128, 0x7F00000044, 0x46, 0x30 | uint64_t{64} << 32}})
  {
    const uint64_t from = g_pktUsed;
    rend_FillRect(10, 10, 50, 40, 0x10, 0x20, 0x30, c.alpha, 500.0f);
    EXPECT_EQ(cartest::LastWrite(gs::GS_ALPHA_1, from), c.blend) << c.alpha;
    const auto q = cartest::Quads(from);
    // DMA tag, A+D tag, three writes, the sprite tag, its colour and corners, A+D tag, two.
    ASSERT_EQ(q.size(), 12u);
    EXPECT_EQ((q[5].first >> 47) & 0x7FF, c.prim);
    EXPECT_EQ(q[6].second, c.rgbaHi) << "alpha halved";
    EXPECT_EQ(q[7].second, uint64_t{100} << 4) << "depth less 400";
    EXPECT_EQ(q[7].first, uint64_t((2048 - 310) * 16) | uint64_t((2048 - 214) * 16) << 32);
    EXPECT_EQ(cartest::LastWrite(gs::GS_TEST_1, from), 0x50000);
  }
}

TEST_F(CarRend2D, PicturesAndStrips)
{
  PictureRecord* glow = Picture({"strip", 32, 32, 0, false, true}, 1);
  auto* tex = static_cast<TexRecord*>(glow->texture.get());

  // A two-corner picture with black corners draws untinted.
  PictureCorner c0{}, c1{};
  c0.x = 400;
  c0.y = 300;
  c1.x = 464;
  c1.y = 236;
  c1.u = 1;
  c1.v = 1;
  c0.alpha = c1.alpha = 255;
  uint64_t from = g_pktUsed;
  rend_DrawPicture(tex, &c0, &c1);
  auto q = cartest::Quads(from);
  ASSERT_GE(q.size(), 8u);
  const size_t sprite = q.size() - 8; // its DMA tag, GIF tag and two corners of three
  EXPECT_EQ((q[sprite + 1].first >> 47) & 0x7FF, 0x56u) << "translucent texture, blended";
  EXPECT_EQ(q[sprite + 3].first, uint64_t{127} | uint64_t{127} << 32) << "black becomes white";

  // Three vertices in the order 0, 1, 3, 2: vertices 0, 1 and 2; count and DIRECT size 10.
  StripVertex v[3] = {};
  const float xy[3][2] = {{300, 300}, {360, 320}, {330, 380}};
  for (int i = 0; i < 3; ++i)
  {
    v[i].screenX = xy[i][0];
    v[i].screenY = xy[i][1];
    v[i].depth = 1.0f;
    v[i].u = i == 1 ? 1.0f : 0.0f;
    v[i].v = i == 2 ? 1.0f : 0.0f;
    v[i].c[0] = 255;
    v[i].c[1] = static_cast<uint8_t>(80 * i);
    v[i].c[2] = 255;
    v[i].c[3] = 255;
  }
  const int order[4] = {0, 1, 3, 2};
  tex_Use(tex);
  from = g_pktUsed;
  uint8_t work[128];
  EXPECT_EQ(rend_DrawStrip(glow, work, v, 3, order), work + 96);
  EXPECT_EQ(cartest::MatchText("strip_3.txt", cartest::Dump(from, g_pktUsed)), "");
  q = cartest::Quads(from);
  EXPECT_EQ(q[0].first & 0xFFFF, 10u);
  EXPECT_EQ(q[0].second >> 32, 0x5000000Au);
  EXPECT_EQ(q[1].first & 0x7FFF, 3u);
  EXPECT_EQ(rend_DrawStrip(nullptr, work, v, 3, order), nullptr);

  // A strip reaching past the view's edges: its vertices clamp to the drawing space and the
  // scissor cuts it at the screen.
  StripVertex big[4] = {};
  const float far[4][2] = {{-5000, 20}, {600, -900}, {700, 440}, {100, 9000}};
  for (int i = 0; i < 4; ++i)
  {
    big[i].screenX = far[i][0];
    big[i].screenY = far[i][1];
    big[i].depth = 0.5f;
    big[i].u = (i & 1) ? 1.0f : 0.0f;
    big[i].v = (i & 2) ? 1.0f : 0.0f;
    big[i].c[0] = big[i].c[1] = big[i].c[2] = 255;
    big[i].c[3] = 128;
  }
  const int quad[4] = {0, 1, 3, 2};
  rend_DrawStrip(glow, work, big, 4, quad);
  cartest::PresentFrame();
  uint32_t w, h;
  EXPECT_EQ(cartest::MatchPng("strips", w, h, cartest::DrawBuffer(&w, &h)), "");
}

// A strip is written in place: it asks for room before it begins, and the frame goes on in the
// other buffer when that room is not there; a strip longer than the room it asked for that
// then runs out is dropped whole.
TEST_F(CarRend2D, AStripThatDoesNotFitGoesOnOrIsDropped)
{
  struct Case
  {
    const char* what;
    uint64_t free; // quadwords left before the end tag's
    int vertices;
    bool continued;
    uint64_t used; // quadwords counted after the strip, in the buffer then current
  };
  const Case cases[] = {
      {"four vertices in five quadwords", 5, 4, true, 2 + 12},
      {"a long strip past its room", PKT_PACKET_ROOM_QWC + 5, 100, false, 0},
  };
  PictureRecord* glow = Picture({"tight", 16, 16});
  for (const Case& c : cases)
  {
    tex_Use(static_cast<TexRecord*>(glow->texture.get()));
    const uint64_t opened = g_pktUsed;
    pkt_Reserve(PKT_BUFFER_QWC - 1 - g_pktUsed - c.free);
    // What the frame holds is sent when it goes on: cnt tags of 0 quadwords.
    std::memset(g_pktBase.get() + 16 * opened, 0, 16 * (g_pktUsed - opened));
    for (uint64_t q = opened; q < g_pktUsed; ++q)
      g_pktBase.get()[16 * q + 3] = 0x10;
    const uint64_t before = g_pktUsed;
    const int first = g_pktCurrent;
    std::vector<StripVertex> v(static_cast<size_t>(c.vertices));
    testing::internal::CaptureStdout();
    rend_BeginStrip(glow);
    for (const StripVertex& one : v)
      rend_EmitStripVertex(&one);
    rend_CloseStrip();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_pktCurrent != first, c.continued) << c.what;
    EXPECT_EQ(g_pktUsed, c.continued ? c.used : before) << c.what;
    if (c.continued)
    {
      uint64_t end;
      std::memcpy(&end, g_pktBuffers[first].get() + 16 * before, 8);
      EXPECT_EQ(end, PKT_TAG_END) << c.what << ": the part sent ends where it was filled";
    }
    pkt_Close();
    uint64_t end;
    std::memcpy(&end, g_pktBase.get() + 16 * (g_pktUsed - 1), 8);
    EXPECT_EQ(end, PKT_TAG_END) << c.what << ": the end tag in its place";
    pkt_Kick();
    console::ee::DmaWait(console::ee::DMA_VIF1);
    pkt_Kick();
    gs_StartFrame();
  }
}
} // namespace
