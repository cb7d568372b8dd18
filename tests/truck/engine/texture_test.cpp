// texture_test.cpp -- the texture manager (the 2 MB rule, unit choice, binds, finds, releases
// and its limits) and the Glide-style immediate path (texture coordinates, colours, depth,
// skipped triangles, the menu pictures and the frame-buffer lock).
#include <string>

#include "console/ee/memory.h"

#include "tests/truck/engine/draw_fixture.h"
#include "truck/engine/glide.h"

namespace
{
using namespace truck_test;

// Describes the board first and then runs tex_Init, so the manager starts again from the new
// address ranges. Each pair is a unit's first and last address; the second pair matters only with
// two units.
void Describe(uint32_t first0, uint32_t last0, uint32_t first1 = 0, uint32_t last1 = 0,
              int units = 2)
{
  const uint32_t first[2] = {first0, first1}, last[2] = {last0, last1};
  tmu_SetBoard(units, first, last);
  tex_Init();
}

TEST_F(TruckDraw, TheTwoMegabyteRuleMovesOnlyWhatWouldCrossIt)
{
  Describe(0, 0x400000, 0, 0x400000);
  struct Case
  {
    uint32_t fill, size, start, next;
    bool warned;
  } cases[] = {
      {0x1FF000, 0x2000, 0x200000, 0x202000, true},  // 4096 bytes wasted
      {0x1FE000, 0x2001, 0x200000, 0x202001, true},  // would end at 0x200001
      {0x1FE000, 0x2000, 0x1FE000, 0x200000, false}, // ends exactly at 2 MB
      {0x200000, 0x1000, 0x200000, 0x201000, false},
  };
  // First row: 0x1FF000 + 0x2000 ends at 0x201000, past the line at 0x200000, so the load moves up
  // to the line and 0x1000 = 4096 bytes are lost. Ending exactly on the line, as in the third row,
  // is no crossing.
  for (const Case& c : cases)
  {
    tex_Init();
    TmuTexture* filler = tex_NewEntry("TFILL_____A", 0, 0, 3, 0, nullptr, nullptr, 8, 8);
    // The filler is placed in the empty unit with the fill as its size, so the next free address
    // is exactly c.fill.
    tmu_Place(filler, c.fill - 0 /* from 0 */, 0, 3);
    // Drops whatever the filler logged, so a warning found below belongs to the second load.
    truck_support::TakeDebugLog();
    TmuTexture* t = tex_NewEntry("TMOVE_____A", 0, 0, 3, 0, nullptr, nullptr, 8, 8);
    tmu_Place(t, c.size, 0, 3);
    EXPECT_EQ(t->placement[0].start, c.start) << std::hex << c.fill << " + " << c.size;
    // Free space is counted from the new next address, so bytes skipped at the boundary count as
    // used: the first row leaves 0x400000 - 0x202000.
    EXPECT_EQ(tmu_BytesFree(0), 0x400000 - int64_t{c.next}) << std::hex << c.fill;
    const std::string log = truck_support::TakeDebugLog();
    EXPECT_EQ(log.find("2MB texture boundary crossed in TMU 0") != std::string::npos, c.warned)
        << log;
    if (c.warned && c.fill == 0x1FF000)
    {
      EXPECT_NE(log.find("4096 bytes wasted"), std::string::npos) << log;
    }
  }
}

TEST_F(TruckDraw, UnitChoiceByWasteAndRoomAndTheAllZeroBoard)
{
  // Unit 0 full to 0x1FFF00 (a 0x200-byte load wastes 0x100 there), unit 1 at 0x10000.
  Describe(0, 0x300000, 0, 0x300000);
  TmuTexInfo info{0, 0, 3, 0, 0, -1};
  static const uint32_t pixels[4] = {};
  EXPECT_EQ(tmu_ChooseUnit(&info, -1), 0) << "equal waste and equal room: unit 0";
  TmuTexture* a = tex_NewEntry("TA________A", 0, 0, 3, 0, nullptr, nullptr, 8, 8);
  // Unit 0 now has 0x200000 bytes left against 0x300000 in unit 1. Neither would waste anything on
  // this load, so room decides.
  tmu_Place(a, 0x100000, 0, 3);
  EXPECT_EQ(tmu_ChooseUnit(&info, -1), 1) << "unit 1 has more room at no waste";
  EXPECT_EQ(tmu_PlaceAddress(&info, 3, 0), 0x100000);
  // With -1 the manager picks a unit; a unit named by the caller is kept if the load fits, even
  // though the other has more room.
  EXPECT_EQ(tmu_ChooseUnit(&info, 0), 0) << "a given unit that fits";
  Describe(0, 0x1000, 0, 0, 1);
  TmuTexture* b = tex_NewEntry("TB________A", 0, 0, 3, 0, nullptr, nullptr, 8, 8);
  // One byte more than the unit's 0x1000 leaves the next address past its end. From then on both a
  // named unit and a free choice answer -1.
  tmu_Place(b, 0x1001, 0, 3);
  EXPECT_EQ(tmu_ChooseUnit(&info, 0), -1) << "past the unit's last address";
  EXPECT_EQ(tmu_ChooseUnit(&info, -1), -1) << "one unit, no room";

  // This program's board: no unit described; loads at 0 in any unit, unit -1 in the port table.
  tmu_SetBoard(0, nullptr, nullptr);
  tex_Init();
  TmuTexture* u1 = tex_LoadTexture("TROAD_DIRAA", 64, 64, 0, pixels, 1, nullptr);
  ASSERT_NE(u1, nullptr);
  EXPECT_EQ(u1->unit, 1);
  EXPECT_EQ(u1->placement[1].start, 0u);
  TmuTexture* any = tex_LoadTexture("TROAD_MUDBA", 32, 32, 0, pixels, -1, nullptr);
  ASSERT_NE(any, nullptr) << "unit -1 with no unit described still loads";
  EXPECT_GE(any->info.portIndex, 0);
  EXPECT_NE(texGetEntry(any->info.portIndex)->image, nullptr);
  TmuTexture* both = tex_LoadTextureBoth("TSKY_CLOUKA", 64, 32, 0, pixels, nullptr);
  ASSERT_NE(both, nullptr);
  // Unit 2 is the mark for a texture loaded into both units.
  EXPECT_EQ(both->unit, 2);
}

TEST_F(TruckDraw, BindFindReleaseAndTheLimits)
{
  TmuTexture* dirt = Load("TROAD_DIRAA", 64, 64);
  TmuTexture* mud = Load("TROAD_MUDBA", 32, 32);
  ASSERT_TRUE(dirt && mud);
  EXPECT_EQ(tex_Bind(dirt), 0);
  truck_support::TakeDebugLog();
  EXPECT_EQ(tex_Bind(dirt), 0) << "the current texture returns its stored mode";
  EXPECT_EQ(truck_support::TakeDebugLog(), "") << "and calls nothing";
  EXPECT_EQ(tex_Bind(nullptr), 0);
  EXPECT_EQ(tex_Find("troad_mudba"), mud) << "names compare without case";
  EXPECT_EQ(tex_Find("TROAD_NONEA"), nullptr);

  // A release to the first entry keeps its port slot and frees the second's.
  const int mudSlot = mud->info.portIndex;
  const uint32_t placeholder = 1; // tex_Init's "tdummyTex10"
  // The count includes tex_Init's placeholder, so the entries are placeholder, dirt, mud.
  // Releasing to 2 keeps the first two and drops mud.
  tex_ReleaseTo(placeholder + 1, nullptr);
  EXPECT_EQ(tex_Count(), placeholder + 1);
  EXPECT_EQ(tex_Find("TROAD_MUDBA"), nullptr);
  EXPECT_EQ(texGetEntry(mudSlot)->loaded, 0) << "its port slot is free";
  EXPECT_NE(texGetEntry(dirt->info.portIndex)->image, nullptr) << "the kept one's is not";
  EXPECT_EQ(tex_GetCurrent(), dirt);
  // Zero drops the placeholder as well, which leaves the whole pool free for the fill loop below.
  tex_ReleaseTo(0, nullptr);
  EXPECT_EQ(tex_Count(), 0u);
  EXPECT_EQ(tex_GetCurrent(), nullptr);
  for (int i = 0; i < TEX_ENTRIES; ++i)
    ASSERT_EQ(texGetEntry(i)->loaded, 0) << "every port slot is free: " << i;
  truck_support::TakeDebugLog();
  tex_ReleaseTo(5, nullptr);
  EXPECT_NE(truck_support::TakeDebugLog().find("above the count"), std::string::npos);

  // The pool's 350 entries: the 351st is refused with one warning.
  for (uint32_t i = 0; i < TMU_MAX_TEXTURES; ++i)
    ASSERT_NE(tex_NewEntry("TFILL_____A", 0, 0, 3, 0, nullptr, nullptr, 8, 8), nullptr) << i;
  EXPECT_EQ(tex_NewEntry("TOVER_____A", 0, 0, 3, 0, nullptr, nullptr, 8, 8), nullptr);
  // The loader runs into the same full pool and must also return null, without adding a second
  // warning to the log read next.
  EXPECT_EQ(tex_LoadTexture("TOVER_____A", 8, 8, 0, nullptr, 0, nullptr), nullptr);
  const std::string log = truck_support::TakeDebugLog();
  EXPECT_NE(log.find("texture pool full (350 entries)"), std::string::npos) << log;
  // The second search starts one character past the first match, so finding nothing proves the
  // warning came once.
  EXPECT_EQ(log.find("pool full", log.find("pool full") + 1), std::string::npos) << "once";
  tex_ReleaseTo(0, nullptr);
}

TEST_F(TruckDraw, ClampCombineAndCachedUnitState)
{
  Describe(0, 0x100000, 0, 0x100000);
  TmuTexture* t = tex_NewEntry("TA________A", 0, 0, 3, 0, nullptr, nullptr, 8, 8);
  t->unit = 2;
  // Describe runs tex_Init, which may log calls of its own; they are dropped so that the exact
  // compares below see just tex_SetClamp's.
  truck_support::TakeDebugLog();
  tex_SetClamp(t, 1, 0);
  EXPECT_EQ(truck_support::TakeDebugLog(), "grTexClampMode\ngrTexClampMode\n") << "both units";
  // 5 selects the same clamping as 1, so the remembered index matches and neither unit is set
  // again.
  tex_SetClamp(t, 5, 0);
  EXPECT_EQ(truck_support::TakeDebugLog(), "") << "the same clamp index";
  tex_SetCombine(0, 1, 0, 1, 0, 0, 0);
  EXPECT_EQ(truck_support::TakeDebugLog(), "") << "tex_Init's combine is remembered";
  tex_SetCombineIfTwoUnits(3, 8, 3, 8, 0, 0);
  EXPECT_EQ(truck_support::TakeDebugLog(), "grTexCombine\n");
  EXPECT_EQ(tex_Bind(t), 0) << "a both-units texture binds as unit 0";
  // Binding the current texture returns its stored mode without looking at the unit, so the state
  // is reset before the changed unit can show in the result.
  t->unit = 3;
  tex_ResetState();
  EXPECT_EQ(tex_Bind(t), 3);
}

// ---- the immediate path ----

struct Piece
{
  uint32_t tagLow, tagHigh;
  float s[3], t[3];
  uint32_t rgba[3][4];
  uint32_t x[3], y[3], z[3];
};

// The last GIF piece of n vertices from quadword `from` on.
Piece LastPiece(uint32_t from, int n = 3)
{
  // Four words make one quadword. The walk goes from tag to tag, since data words could look like
  // a tag if they were scanned one by one.
  const std::vector<uint32_t> w = PacketWords(from);
  Piece p{};
  size_t at = 0, last = w.size();
  while (at + 4 <= w.size())
  {
    // The low 16 bits of a DMA tag count the quadwords that follow, and bits 28-30 hold its id; id
    // 1 has its data right behind it.
    const uint32_t qwc = w[at] & 0xFFFF, id = (w[at] >> 28) & 7;
    if (id != 1)
    {
      at += id == 5 ? 4 * 29 : 4; // a call upload, or a reference tag (its data lies elsewhere)
      continue;
    }
    // A match is one GIF tag plus three quadwords a vertex: 10 for a triangle, 7 for a sprite. The
    // low 15 bits of the GIF tag must repeat the vertex count. Later matches replace earlier ones,
    // so the last piece wins.
    if (qwc == static_cast<uint32_t>(1 + 3 * n) && (w[at + 4] & 0x7FFF) == static_cast<uint32_t>(n))
      last = at;
    at += 4 * (1 + qwc);
  }
  // With no match, last is still the size of the packet, so this bound fails and the zeroed piece
  // is returned. The 2 covers the DMA tag and the GIF tag.
  if (last + 4 * (2 + 3 * n) > w.size())
    return p;
  const uint32_t* q = w.data() + last + 4;
  p.tagLow = q[0];
  p.tagHigh = q[1];
  for (int i = 0; i < n; ++i)
  {
    // Each vertex is 12 words: texture coordinates at 0, colour at 4, position at 8. The depth
    // sits four bits up in its word.
    const uint32_t* v = q + 4 + 12 * i;
    p.s[i] = AsFloat(v[0]);
    p.t[i] = AsFloat(v[1]);
    for (int c = 0; c < 4; ++c)
      p.rgba[i][c] = v[4 + c];
    p.x[i] = v[8];
    p.y[i] = v[9];
    p.z[i] = v[10] >> 4;
  }
  return p;
}

// One value fills all four colour channels, and oow is 1 so that perspective does not change the
// texture coordinates the tests expect.
GrVertex V(float x, float y, float s, float t, float c = 255.0f, float z = 1000.0f)
{
  GrVertex v{};
  v.x = x, v.y = y, v.z = z;
  v.r = v.g = v.b = v.a = c;
  v.s0 = s, v.t0 = t;
  v.oow = 1.0f;
  return v;
}

TEST_F(TruckDraw, ImmediateTrianglesMapCoordinatesColoursAndDepth)
{
  TmuTexture* square = Load("TROAD_DIRAA", 64, 64);
  ASSERT_NE(square, nullptr);
  tex_Bind(square);
  const GrVertex a = V(256, 200, 300, 0), b = V(306, 200, 310, 0), c = V(256, 100, 320, 10);
  // Marks the packet position before drawing, so LastPiece cannot pick up a piece from an earlier
  // draw.
  uint32_t from = dmaPktCount();
  grDrawTriangle(&a, &b, &c);
  Piece p = LastPiece(from);
  EXPECT_EQ(p.tagLow, 0x8003u);
  EXPECT_EQ(p.tagHigh, 0x3009C000u) << "opaque texture: no blending";
  // Coordinates run 256 to the picture and whole repeats are dropped: 300 - 256 = 44, and 44 / 256
  // = 0.171875. Likewise 310 gives 54 / 256 and 320 gives 64 / 256.
  EXPECT_FLOAT_EQ(p.s[0], 0.171875f);
  EXPECT_FLOAT_EQ(p.s[1], 0.2109375f);
  EXPECT_FLOAT_EQ(p.s[2], 0.25f);
  for (uint32_t ch : p.rgba[0])
    EXPECT_EQ(ch, 127u) << "255 reaches the GS as 127";
  // Positions carry four fraction bits, hence the 16, and 2048 is the centre. x is (x - 256) x
  // 1.25 and y is (200 - y) x 1.12, each cut to a whole number: 306 gives 62.5, so 62.
  EXPECT_EQ(p.x[0], 2048u * 16) << "the arcade centre is the drawing area's";
  EXPECT_EQ(p.x[1], (2048u + 62) * 16) << "trunc(1.25 x 50)";
  EXPECT_EQ(p.y[2], (2048u + 112) * 16) << "trunc(1.12 x 100), y turned over";
  EXPECT_EQ(p.z[0], 1000u);

  // Black stays black in the world path and turns white in the screen path, in front.
  const GrVertex k0 = V(0, 0, 0, 0, 0), k1 = V(10, 0, 0, 0, 0), k2 = V(0, 10, 0, 0, 0);
  from = dmaPktCount();
  ps2draw_Triangle(&k0, &k1, &k2);
  EXPECT_EQ(LastPiece(from).rgba[0][0], 0u);
  from = dmaPktCount();
  ps2draw_ScreenTriangle(&k0, &k1, &k2);
  p = LastPiece(from);
  EXPECT_EQ(p.rgba[0][0], 127u);
  EXPECT_EQ(p.rgba[0][3], 0u) << "alpha is left as it is";
  // The screen path replaces the vertex depth of 1000 with a fixed one near the top of 24 bits,
  // which puts the triangle in front.
  EXPECT_EQ(p.z[1], 16777000u);
  EXPECT_EQ(grTexTextureMemRequired(3, &square->info), 0u);
}

TEST_F(TruckDraw, TrianglesWithoutAPictureOrASideAreSkipped)
{
  TmuTexture* ok = Load("TROAD_DIRAA", 64, 64);
  TmuTexture* missing = tex_LoadTexture("TNOPICTUREA", 64, 64, 0, &ok->info, 0, nullptr);
  ASSERT_NE(missing, nullptr) << "the entry exists; its picture does not";
  TmuTexture* flat = tex_LoadTexture("TROAD_MUDBA", 32, 32, 0, &ok->info, 0, nullptr);
  flat->width = 0;
  TmuTexture* none = tex_NewEntry("TNODATA___A", 5, 5, 3, 0, nullptr, nullptr, 8, 8);
  const GrVertex a = V(0, 0, 0, 0), b = V(10, 0, 10, 0), c = V(0, 10, 0, 10);
  for (TmuTexture* t : {missing, flat, none})
  {
    // Each texture is bound from a reset state, so nothing remembered from the one before can
    // decide whether the triangle is drawn.
    tex_ResetState();
    tex_Bind(t);
    const uint32_t from = dmaPktCount();
    grDrawTriangle(&a, &b, &c);
    EXPECT_EQ(dmaPktCount(), from) << t->name << ": nothing reaches the packet";
  }
  truck_support::TakeDebugLog();
}

TEST_F(TruckDraw, MenuPicturesAndSprites)
{
  TmuTexture* bar = Load("opbar", 256, 64);
  ASSERT_NE(bar, nullptr);
  TextureEntry* e = texGetEntry(bar->info.portIndex);
  ps2draw_Pictures.opbar = e;
  ps2draw_Menu.line = 2;
  uint32_t from = dmaPktCount();
  ps2draw_MenuBar(255);
  // The bar is two triangles and this is the second. Its middle corner has y = 189: 1.12 x 11 =
  // 12.32, cut to 12 above the centre.
  Piece p = LastPiece(from);
  // Differs from the opaque triangle's tag in one bit, 0x200000, the one that turns blending on.
  EXPECT_EQ(p.tagHigh, 0x3029C000u) << "opbar is translucent by name: blended";
  // The second triangle (0, 2, 3): corners (70, 221), (440, 189), (70, 189) of line 2.
  EXPECT_EQ(p.y[1], static_cast<uint32_t>(2048 + static_cast<int>(1.12f * (200.0f - 189.0f))) * 16);
  EXPECT_FLOAT_EQ(p.s[1], 1.0f) << "s 256 of a picture taken as 256 x 256";
  EXPECT_FLOAT_EQ(p.t[1], 1.0f);
  EXPECT_EQ(p.rgba[0][3], 64u) << "alpha 128";
  EXPECT_EQ(ps2draw_Menu.active, 0) << "the flag is set only while it draws";

  // ps2draw_MenuBar sets this flag for its own drawing and clears it; a sprite drawn directly
  // needs the flag and the picture set by hand, and the flag put back afterwards.
  ps2draw_Menu.active = 1;
  ps2draw_Menu.entry = e;
  const GrVertex a = V(0, 448, 0, 0), b = V(640, 0, 256, 256);
  from = dmaPktCount();
  ps2draw_ScreenSprite(&a, &b);
  p = LastPiece(from, 2);
  ps2draw_Menu.active = 0;
  EXPECT_EQ(p.tagHigh, 0x302B4000u);
  // Sprite corners are already in 640 x 448 pixels, so the 1.25 and 1.12 factors do not apply: 0 -
  // 320 and 640 - 320 across, and 224 - 448 = -224 down the side, with y turned over.
  EXPECT_EQ(p.x[0], (2048u - 320) * 16);
  EXPECT_EQ(p.y[0], (2048u - 224) * 16);
  EXPECT_EQ(p.x[1], (2048u + 320) * 16);
}

TEST_F(TruckDraw, TheFrameBufferLockHasARealBuffer)
{
  GrLfbInfo info{};
  ASSERT_EQ(grLfbLock(1, 1, 2, 1, 0, &info), 1);
  ASSERT_NE(info.lfbPtr, 0u);
  EXPECT_EQ(info.strideInBytes, 1280u);
  // lfbPtr is a 32-bit console address, so it must be translated before the test can write through
  // it.
  auto* px = console::ee::HostPtr<uint16_t>(info.lfbPtr);
  // Column 10 of row 20. The 1280-byte stride is 640 pixels of two bytes, so a row is 640 elements
  // of this pointer.
  px[10 + 20 * 640] = 0x7C00;
  const uint32_t from = dmaPktCount();
  // The unlock does the drawing, so the pixel has to be written before it.
  grLfbUnlock(1, 1);
  EXPECT_GT(dmaPktCount(), from) << "the written pixel is drawn";
  EXPECT_EQ(px[10 + 20 * 640], 0) << "and the buffer cleared for the next lock";
}
} // namespace
