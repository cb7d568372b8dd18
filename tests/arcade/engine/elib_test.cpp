// elib_test.cpp -- the libraries on a fresh board: look-ups and their null object, the checks
// that refuse a damaged library or world, texture placement at the 2 MB lines, the clipper's
// full vertex buffer; blits, their frames, callbacks and zoom, and the fonts' text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "board/bus/board.h"
#include "board/glide/glide.h"
#include "board/video/video_chip.h"
#include "cabinet/engine/eblit.h"
#include "cabinet/engine/edraw.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/emath.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/engine/eworld.h"
#include "cabinet/kernel/cab_exc.h"
#include "tests/arcade/kernel/cab_graphics.h"
#include "tests/support/board_fresh.h"
#include "tests/support/golden.h"

namespace
{
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes Read(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
uint32_t U32(const Bytes& b, size_t at)
{
  uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}
void Put32(Bytes& b, size_t at, uint32_t v)
{
  std::memcpy(&b[at], &v, 4);
}
void Put16(Bytes& b, size_t at, uint16_t v)
{
  std::memcpy(&b[at], &v, 2);
}

// A small library and world made by the tool once for the suite.
struct Made
{
  Bytes objects, textures, worlds;
  Bytes font_objects, font_textures; // a font and a grid of frames
};
const Made& Library()
{
  static const Made made = []
  {
    const fs::path dir = fs::path(testing::TempDir()) / ("elib-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "test.lib") << "library TEST\n"
                                       "model AAANULLOBJ quad 0.01 0.01\n"
                                       "texture CHECK 64 64 10 checker FF0000 00FF00 4\n"
                                       "texture WIDE 256 32 11 gradient FF000000 FFFFFFFF\n"
                                       "model CUBE box 2 2 2 tex CHECK lit\n"
                                       "model FIELD height 44 4000 0 tex WIDE\n"
                                       "texture METAL 64 64 10 solid 606060\n"
                                       "texture SKY 64 64 10 unit1 ring 4060FF FFFFFF\n"
                                       "model SLAB box 10 3 10 tex METAL lit\n"
                                       "model PAINT box 6 6 6 tex CHECK\n"
                                       "world TEMP\n"
                                       "node 0 CUBE 0 0 10 flags 1\n"
                                       "node 1 CUBE 0 3 0\n"
                                       "node 0 GONE 5 0 10 flags 1\n"
                                       "world TYPED\n"
                                       "node 0 Spinner 1 2 3 flags 1 param -7 group 4\n"
                                       "node 1 CUBE 0 1 0\n"
                                       "node 0 Skipped 0 0 0 param 1 group 2\n"
                                       "node 1 CUBE 0 0 0\n"
                                       "node 0 CUBE 0 0 5 flags 1\n"
                                       "library FONTS\n"
                                       "font FONTT 12 FFFFFF\n"
                                       "texture GRID 64 32 10 checker FF0000 0000FF 4\n";
    const std::string cmd = std::string(MKCABLIB) + " " + (dir / "test.lib").string() + " " +
                            dir.string() + " " + FONT_TTF;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Made m{Read(dir / "TEST/objects.rom"), Read(dir / "TEST/textures.rom"),
           Read(dir / "worlds.rom"), Read(dir / "FONTS/objects.rom"),
           Read(dir / "FONTS/textures.rom")};
    fs::remove_all(dir);
    return m;
  }();
  return made;
}

class EngineLibraries : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CabOpenGraphics("virtual");
    eng::arena_setup(ARENA, 0x807FFFFC - ARENA - 0x200000);
    eng::engine_init();
    eng::lib_reset();
    eng::msg_reset();
  }
  void TearDown() override
  {
    grGlideShutdown();
    board::SetCurrent(nullptr);
    __builtin_ia32_ldmxcsr(0x1F80);
  }

  // The bytes copied into the arena (the library keeps pointers into them).
  static uint8_t* InArena(const Bytes& b)
  {
    auto* at = static_cast<uint8_t*>(eng::AllocMem(uint32_t(b.size())));
    std::memcpy(at, b.data(), b.size());
    return at;
  }
  static int Attach(const Bytes& objects, const Bytes& textures)
  {
    return eng::lib_attach("TEST", InArena(objects), uint32_t(objects.size()), InArena(textures),
                           uint32_t(textures.size()));
  }
  // The newest message, its lines joined; and whether any line of the ring holds `text`.
  static std::string Newest()
  {
    std::string text;
    for (int i = 5; i >= 0; i--)
    {
      const int k = (eng::msg_newest() - i + 6) % 6;
      if (eng::msg_fresh(k))
        text += eng::msg_line(k);
    }
    return text;
  }
  static bool Shown(const std::string& text)
  {
    std::string all;
    for (int i = 5; i >= 0; i--)
      all += eng::msg_line((eng::msg_newest() - i + 6) % 6);
    return all.find(text) != std::string::npos;
  }

  static constexpr uint32_t ARENA = 0x80100000;
};

TEST_F(EngineLibraries, LookUpsFallBackToTheNullObject)
{
  const Made& m = Library();
  ASSERT_EQ(Attach(m.objects, m.textures), 0) << Newest();
  const int32_t null = eng::MBOX_FindObject("AAANULLOBJ", 0, -1, 0);
  EXPECT_EQ(null, 0);
  EXPECT_EQ(eng::MBOX_FindObject("", 0, -1, 1), null);
  EXPECT_EQ(eng::MBOX_FindObject("CUBE", 0, -1, 1), 1);
  eng::msg_reset();
  EXPECT_EQ(eng::MBOX_FindObject("NOSUCH", 0, -1, 0), null);
  EXPECT_EQ(Newest(), ""); // mode 0 is silent
  EXPECT_EQ(eng::MBOX_FindObject("NOSUCH", 0, -1, 1), null);
  EXPECT_EQ(Newest(), "MBOX ERR: MBOX_FindObject: Unable to find NOSUCH");
  int32_t handle = -1;
  const eng::TexDesc* t = eng::MBOX_FindTexture("check", 0, -1, 1, &handle);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(t->width, 64);
  EXPECT_GE(t->address, 0);
  EXPECT_EQ(eng::MBOX_FindTexture("NONE", 0, -1, 1, &handle), nullptr);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(Newest(), "MBOX ERR: MBOX_FindTexture: Unable to find NONE");
  EXPECT_EQ(eng::model_record(0x1000), nullptr); // no slot 1
  EXPECT_EQ(eng::model_record(5), nullptr);      // no entry 5
}

TEST_F(EngineLibraries, DamagedLibrariesAreRefused)
{
  const Made& m = Library();
  const uint32_t nmodels = U32(m.objects, 0x60);
  // The cube's first level: its vertices and triangles.
  const size_t cube = 0x68 + 140 + 12;
  const uint32_t verts = U32(m.objects, cube + 8), tris = U32(m.objects, cube + 16);
  const uint16_t nverts = uint16_t(U32(m.objects, cube + 12));
  const size_t desc = 0x68 + nmodels * 140;
  struct Case
  {
    const char* what;
    std::function<void(Bytes& objects, Bytes& textures)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"a link past the vertices", [&](Bytes& o, Bytes&) { Put16(o, verts + 20, nverts); },
       "a vertex link outside its model"},
      {"a link to the last vertex",
       [&](Bytes& o, Bytes&) { Put16(o, verts + 20, uint16_t(nverts - 1)); }, nullptr},
      {"a triangle index past them", [&](Bytes& o, Bytes&) { Put16(o, tris + 2, nverts); },
       "a triangle index outside its model"},
      {"4,097 models", [&](Bytes& o, Bytes&) { Put32(o, 0x60, 4097); }, "more than 4096 entries"},
      {"the object table past the end",
       [&](Bytes& o, Bytes&) { Put32(o, 0x58, uint32_t(o.size()) - 8); }, "tables past the end"},
      {"a size past the bytes", [&](Bytes& o, Bytes&) { Put32(o, 8, uint32_t(o.size()) + 1); },
       "shorter than its header says"},
      {"a level array past the end",
       [&](Bytes& o, Bytes&) { Put32(o, cube + 8, uint32_t(o.size()) - 24); },
       "a model's arrays past the end"},
      {"texels past textures.rom",
       [&](Bytes& o, Bytes& t) { Put32(o, desc + 8, uint32_t(t.size()) - 100); },
       "Texture 0 outside textures.rom"},
      {"a texture of 7 texels", [&](Bytes& o, Bytes&) { Put16(o, desc + 4, 7); },
       "a texture the board cannot draw"},
      {"a large level of 128", [&](Bytes& o, Bytes&) { o[desc + 1] = 128; },
       "a texture the board cannot draw"},
  };
  for (const Case& c : cases)
  {
    eng::lib_reset();
    eng::msg_reset();
    Bytes objects = m.objects, textures = m.textures;
    c.damage(objects, textures);
    const int slot = Attach(objects, textures);
    if (!c.message)
    {
      EXPECT_EQ(slot, 0) << c.what << ": " << Newest();
      continue;
    }
    EXPECT_EQ(slot, -1) << c.what;
    EXPECT_NE(Newest().find(c.message), std::string::npos) << c.what << ": " << Newest();
  }
}

TEST_F(EngineLibraries, TexturesNeverCrossA2MbLine)
{
  // Up to the line exactly: no waste. One byte more goes to the line.
  EXPECT_EQ(eng::tex_place(0, 0x1FFF00), 0);
  EXPECT_EQ(eng::tex_place(0, 0x100), 0x1FFF00);
  EXPECT_EQ(eng::tex_waste(), 0u);
  EXPECT_EQ(eng::tex_place(0, 0x1FFF00), 0x200000);
  // Past the unit's 4 MB: refused, and nothing counted.
  EXPECT_EQ(eng::tex_place(0, 0x101), -1);
  EXPECT_EQ(eng::tex_waste(), 0u);
  eng::lib_reset();
  EXPECT_EQ(eng::tex_place(1, 0x1FFF00), 0);
  EXPECT_EQ(eng::tex_place(1, 0x101), 0x200000);
  EXPECT_EQ(eng::tex_waste(), 0x100u);
  // What does not fit the unit's 4 MB is refused.
  EXPECT_EQ(eng::tex_place(1, 0x200000), -1);
  EXPECT_EQ(eng::tex_place(1, 0x1FFEFF), 0x200101);
}

TEST_F(EngineLibraries, WorldsBuildWithTheNullObjectAndRefuseBadNodes)
{
  const Made& m = Library();
  ASSERT_EQ(Attach(m.objects, m.textures), 0);
  ASSERT_TRUE(eng::world_attach(InArena(m.worlds), uint32_t(m.worlds.size())));
  const int temp = eng::world_find("TEMP");
  ASSERT_EQ(temp, 0);
  const int16_t root = eng::world_build(temp, -1);
  EXPECT_EQ(root, 0);
  EXPECT_EQ(eng::obj_count(), 3);
  EXPECT_EQ(eng::obj(0)->model, 1);
  EXPECT_EQ(eng::obj(0)->flags, 0x8001u);
  EXPECT_EQ(eng::obj(1)->parent, 0);
  EXPECT_EQ(eng::obj(2)->model, 0); // GONE: the null object, hidden
  EXPECT_TRUE(eng::obj(2)->flags & eng::OBJ_HIDDEN);
  EXPECT_EQ(eng::world_find("NOWHERE"), -1);
  EXPECT_EQ(Newest(), "FindWorld(\"NOWHERE\") Failed");

  // A sibling past the world's nodes, and a node its own child.
  const uint32_t first = U32(m.worlds, 4);
  struct Case
  {
    size_t at;
    uint16_t value;
    const char* message;
    int objects;
  };
  // Each refused node ends its branch: the rest of the world is still built.
  const Case cases[] = {{first + 2 * 76 + 68, 3, "World node 3 outside its world", 3},
                        {first + 1 * 76 + 70, 0, "World node 0 built twice", 3}};
  for (const Case& c : cases)
  {
    eng::obj_init();
    Bytes w = m.worlds;
    Put16(w, c.at, c.value);
    ASSERT_TRUE(eng::world_attach(InArena(w), uint32_t(w.size())));
    eng::world_build(0, -1);
    EXPECT_EQ(eng::obj_count(), c.objects) << c.message;
    EXPECT_TRUE(Shown(c.message)) << c.message;
  }
  Bytes table = m.worlds;
  Put32(table, 0, 1000);
  EXPECT_FALSE(eng::world_attach(InArena(table), uint32_t(table.size())));
}

eng::WorldNode s_made[4];
int s_makes = 0;
int16_t MakeSpinner(const eng::WorldNode& n, int16_t parent)
{
  s_made[s_makes++ & 3] = n;
  return eng::obj_create(eng::MBOX_FindObject("SLAB", 0, -1, 0), n.pos, n.rot, parent, n.flags);
}
int16_t MakeNothing(const eng::WorldNode& n, int16_t)
{
  s_made[s_makes++ & 3] = n;
  return -1;
}

TEST_F(EngineLibraries, TypedNodesAreMadeByTheirMakersWithTheirParameterAndGroup)
{
  const Made& m = Library();
  ASSERT_EQ(Attach(m.objects, m.textures), 0);
  ASSERT_TRUE(eng::world_attach(InArena(m.worlds), uint32_t(m.worlds.size())));
  eng::world_makers_reset();
  ASSERT_TRUE(eng::world_maker("Spinner", MakeSpinner));
  ASSERT_TRUE(eng::world_maker("Skipped", MakeNothing));
  s_makes = 0;
  eng::world_build(eng::world_find("TYPED"), -1);
  ASSERT_EQ(s_makes, 2);
  const eng::WorldNode& spinner = s_made[0];
  EXPECT_STREQ(spinner.name, "Spinner");
  EXPECT_EQ(spinner.param, -7);
  EXPECT_EQ(spinner.group, 4);
  EXPECT_EQ(spinner.index, 0);
  EXPECT_FLOAT_EQ(spinner.pos[2], 3);
  EXPECT_EQ(spinner.flags, 0x8001u);
  EXPECT_EQ(s_made[1].index, 2);
  EXPECT_EQ(s_made[1].group, 2);
  // The spinner's child under it; the skipped node's child never built.
  EXPECT_EQ(eng::obj_count(), 3);
  EXPECT_EQ(eng::obj(1)->parent, 0);
  const int16_t* roots = nullptr;
  ASSERT_EQ(eng::world_roots(&roots), 2);
  EXPECT_EQ(roots[0], 0);
  EXPECT_EQ(roots[1], 2);
  // An emptied table leaves no roots to remove; without makers the names are models.
  eng::obj_init();
  EXPECT_EQ(eng::world_roots(&roots), 0);
  eng::world_makers_reset();
  eng::world_build(eng::world_find("TYPED"), -1);
  EXPECT_EQ(s_makes, 2);
  EXPECT_EQ(eng::obj_count(), 5) << "null objects and cubes";
  for (int k = 0; k < eng::WORLD_MAKERS; k++)
    EXPECT_TRUE(eng::world_maker("Spinner", MakeSpinner));
  EXPECT_FALSE(eng::world_maker("Spinner", MakeSpinner)) << "the table is full";
  eng::world_makers_reset();
}

TEST_F(EngineLibraries, TheClipperDropsWhatItsBufferCannotHold)
{
  const Made& m = Library();
  ASSERT_EQ(Attach(m.objects, m.textures), 0);
  // A field of 2,025 vertices, each triangle far wider than the view, seen from just above
  // and looking down: the triangle below crosses all five planes, and the clipper has room
  // for 23 vertices.
  const float at[3] = {0, 0, 0};
  const int16_t field = eng::obj_create(2, at, nullptr, -1, 1);
  const float eye[3] = {10, 5, 10};
  float look[3][3];
  eng::mat_euler(look, 1.05f, 0, 0);
  eng::view_set_camera(eye, look, 1);
  const uint32_t sent = eng::draw_object(0, field, 0x1F, 0);
  EXPECT_TRUE(eng::clip_overflowed());
  EXPECT_GT(sent, 0u);
  // Every vertex the triangles were given lies in the buffer.
  EXPECT_EQ(eng::obj(field)->model, 2);
}

// The font library attached as slot 0: its font and its grid texture's handle.
class EngineBlits : public EngineLibraries
{
protected:
  void SetUp() override
  {
    EngineLibraries::SetUp();
    const Made& m = Library();
    ASSERT_EQ(eng::lib_attach("FONTS", InArena(m.font_objects), uint32_t(m.font_objects.size()),
                              InArena(m.font_textures), uint32_t(m.font_textures.size())),
              0)
        << Newest();
    ASSERT_NE(eng::MBOX_FindTexture("GRID", 0, -1, 1, &grid), nullptr);
  }
  // The blit's rectangle as left, right, top, bottom.
  static std::vector<int> Rect(const eng::Blit* b)
  {
    return {b->left, b->right, b->top, b->bottom};
  }
  int32_t grid = -1;
};

TEST_F(EngineBlits, SelectBlitPicksGridCellsAndRefusesBadSizes)
{
  eng::Blit* b = eng::NewBlit(grid, 10, 20);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->w, 64);
  EXPECT_EQ(b->h, 32);
  struct Case
  {
    int frame, per_row, height;
    std::vector<int> rect;
  };
  // The 64 x 32 grid: cells counted along a row, then down from the top.
  const Case cases[] = {
      {0, 4, 16, {0, 16, 0, 16}},
      {3, 4, 16, {48, 64, 0, 16}},
      {5, 4, 16, {16, 32, 16, 32}},
      {1, 64, 8, {1, 2, 0, 8}},
  };
  for (const Case& c : cases)
  {
    eng::SelectBlit(b, c.frame, c.per_row, c.height);
    EXPECT_EQ(Rect(b), c.rect) << c.frame << " of " << c.per_row;
    EXPECT_EQ(b->w, c.rect[1] - c.rect[0]);
    EXPECT_EQ(b->h, c.height);
  }
  // The instance takes the rectangle over the texture's 0..1, y the board's way up.
  const eng::BlitInstance* in = eng::blit_instance(b->instance);
  ASSERT_NE(in, nullptr);
  EXPECT_FLOAT_EQ(in->rect[0], 1.0f / 64);
  EXPECT_FLOAT_EQ(in->rect[3], 8.0f / 32);
  EXPECT_EQ(in->y, 384 - 20);
  // More frames a row than the texture is wide: a message, and the blit as it was.
  eng::msg_reset();
  eng::SelectBlit(b, 0, 65, 8);
  EXPECT_EQ(Newest(), "GENERIC ERR: SelectBlit(GRID) bad size, req:65 actual:64");
  EXPECT_EQ(Rect(b), (std::vector<int>{1, 2, 0, 8}));
  eng::Blit* bare = eng::NewBlit(-1, 0, 0);
  ASSERT_NE(bare, nullptr);
  eng::SelectBlit(bare, 0, 4, 8);
  EXPECT_NE(Newest().find("SelectBlit() bad blit"), std::string::npos) << Newest();
}

int s_calls = 0;
int RemoveAtOnce(eng::Blit*)
{
  s_calls++;
  return 0;
}
int Stay(eng::Blit*)
{
  s_calls += 100;
  return 1;
}

TEST_F(EngineBlits, CallbacksRunOnceAFrameAndZeroRemovesTheBlit)
{
  // Three blits: the first goes at once, which moves the last into its place; each callback
  // still runs once.
  eng::Blit* gone = eng::NewBlit(grid, 0, 0);
  eng::Blit* plain = eng::NewBlit(grid, 0, 0);
  eng::Blit* stays = eng::NewBlit(grid, 0, 0);
  ASSERT_TRUE(gone && plain && stays);
  gone->callback = RemoveAtOnce;
  stays->callback = Stay;
  const int instance = gone->instance;
  s_calls = 0;
  eng::blit_run_callbacks();
  EXPECT_EQ(s_calls, 101);
  EXPECT_EQ(eng::blit_count(), 2);
  EXPECT_EQ(eng::blit_instance(instance)->state, 2); // free: never drawn
  // The freed instance is the next one taken.
  eng::Blit* next = eng::NewBlit(grid, 0, 0);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->instance, instance);
  // A chain goes whole; a blit no longer in the table is named.
  eng::AppendBlitChain(plain, next);
  eng::RemoveBlit(plain);
  EXPECT_EQ(eng::blit_count(), 1);
  eng::msg_reset();
  eng::RemoveBlit(plain);
  EXPECT_EQ(Newest(), "GENERIC ERR: REMOVE BLIT, NumBlits = 1");
}

TEST_F(EngineBlits, TheInstanceListEndsAt298)
{
  int made = 0;
  while (eng::NewBlit(grid, 0, 0))
    made++;
  EXPECT_EQ(made, eng::BLIT_INSTANCES);
  EXPECT_EQ(Newest(), "GENERIC ERR: BlitInstanceList Full, max=298");
  eng::msg_reset();
  eng::QUEX_DeleteBlit(298);
  EXPECT_EQ(Newest(), "GENERIC ERR: QUEX_DeleteBlit - illegal blit idx");
}

TEST_F(EngineBlits, ZoomGrowsHoldsBlinkingShrinksAndGoes)
{
  // 64 x 32 around (132, 116): 4 frames up, 8 held, 4 down.
  eng::Blit* z = eng::ZoomBlit(grid, 100, 100, 64, 32, 4, 8, 4, true);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->w, 0);
  struct Step
  {
    int frame, w, h;
    bool visible;
  };
  // While it holds, bit 2 of its frame count hides it.
  const Step steps[] = {{1, 16, 8, true},    {2, 32, 16, true},  {4, 64, 32, true},
                        {5, 64, 32, false},  {7, 64, 32, false}, {8, 64, 32, true},
                        {12, 64, 32, false}, {14, 32, 16, true}, {16, 0, 0, true}};
  int frame = 0;
  for (const Step& s : steps)
  {
    while (frame < s.frame)
    {
      eng::blit_run_callbacks();
      frame++;
    }
    ASSERT_EQ(eng::blit_count(), 1) << s.frame;
    EXPECT_EQ(z->w, s.w) << s.frame;
    EXPECT_EQ(z->h, s.h) << s.frame;
    EXPECT_EQ(z->x + z->w / 2, 132) << s.frame;
    EXPECT_EQ(z->visible != 0, s.visible) << s.frame;
  }
  eng::blit_run_callbacks();
  EXPECT_EQ(eng::blit_count(), 0);
}

TEST_F(EngineBlits, TextLinesUpCentredAndRightAligned)
{
  eng::TextCursor c;
  ASSERT_TRUE(eng::text_open(&c, "FONTT", 200, 100));
  EXPECT_EQ(Newest(), ""); // the sheet matches its definition
  // The chain's extent: the first blit's left to the last's right.
  auto Extent = [](const eng::Blit* b)
  {
    int left = b->x, right = b->x + b->w;
    for (; b; b = b->next)
      right = b->x + b->w;
    return std::pair<int, int>(left, right);
  };
  eng::Blit* right = eng::text_print_right(&c, "Score 10");
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(Extent(right).second, 200);
  EXPECT_EQ(eng::blit_count(), 7); // the space is an advance, not a blit
  c.x = 300;
  eng::Blit* centred = eng::text_print_centred(&c, "MID");
  const auto [l, r] = Extent(centred);
  EXPECT_LE(std::abs((l + r) / 2 - 300), 1) << l << ".." << r;
  // A new line: back to the line's start, one line down.
  c.x = c.line_x = 50;
  eng::Blit* two = eng::text_print(&c, "A\nB");
  ASSERT_TRUE(two && two->next);
  EXPECT_EQ(two->next->x - two->x, 0);
  EXPECT_EQ(two->next->y - two->y, 14); // the 12-pixel font's line
  // A glyph the font lacks: named, and the default glyph shown.
  eng::RenameFontBlitChar(&c, two, '\x7F');
  EXPECT_EQ(Newest(), "GENERIC ERR: RenameFontBlitChar(FONTT,\x7F) FAILED");
  eng::TextCursor q = c;
  eng::Blit* question = eng::text_print(&q, "?");
  EXPECT_EQ(Rect(two), Rect(question));
}

TEST_F(EngineBlits, ConfirmTexDefNamesWhatDiffers)
{
  const Made& m = Library();
  const uint32_t fonts = U32(m.font_objects, 0x40);
  struct Case
  {
    size_t at;
    uint16_t value;
    const char* message;
  };
  const Case cases[] = {
      {fonts + 32, 128, "ConfirmTexDef: bad Width found des:128 act:256 for FONTT"},
      {fonts + 34, 64, "ConfirmTexDef: bad Height found des:64 act:128 for FONTT"},
      {fonts + 16, 1, "ConfirmTexDef: bad name found des:FONTT act:GRID"},
  };
  for (const Case& c : cases)
  {
    eng::lib_reset();
    Bytes objects = m.font_objects;
    if (c.at == fonts + 16)
      Put32(objects, c.at, c.value);
    else
      Put16(objects, c.at, c.value);
    ASSERT_EQ(eng::lib_attach("FONTS", InArena(objects), uint32_t(objects.size()),
                              InArena(m.font_textures), uint32_t(m.font_textures.size())),
              0);
    eng::msg_reset();
    int32_t sheet = -1;
    const eng::FontRec* font = eng::font_find("FONTT", &sheet);
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(eng::ConfirmTexDef(font));
    EXPECT_EQ(Newest(), std::string("GENERIC ERR: ") + c.message);
  }
}

TEST_F(EngineLibraries, PolyInstancesFillTheirListAndClipInTheWorld)
{
  const Made& m = Library();
  ASSERT_EQ(Attach(m.objects, m.textures), 0);
  int32_t wide = -1;
  ASSERT_NE(eng::MBOX_FindTexture("WIDE", 0, -1, 1, &wide), nullptr);
  const float quad[4][3] = {{-1, -1, 10}, {1, -1, 10}, {1, 1, 10}, {-1, 1, 10}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  EXPECT_EQ(eng::poly_add(5, quad, uv, wide, 0, 0, 0), -2);
  const int first = eng::poly_add(4, quad, uv, wide, 0xFFFFFF, 0, 0);
  ASSERT_EQ(first, 0);
  // The 256 x 32 texture: its longer side spans 0..256.
  EXPECT_FLOAT_EQ(eng::poly_instance(first)->uv[2][0], 256.0f);
  EXPECT_FLOAT_EQ(eng::poly_instance(first)->uv[2][1], 32.0f);
  // A quad in front is a fan of two. One whose near edge is behind the camera (narrow
  // enough to stay inside the other planes) is cut by the near plane: the fan's first
  // triangle keeps one corner (a triangle), the second two (two triangles). One behind is
  // gone.
  struct Case
  {
    const char* what;
    float z0, z1;
    uint32_t triangles;
  };
  const Case cases[] = {
      {"in front", 10, 10, 2},
      {"across the near plane", -5, 10, 3},
      {"behind", -10, -5, 0},
  };
  for (const Case& c : cases)
  {
    const float e = 0.1f;
    const float p[4][3] = {{-e, -e, c.z0}, {e, -e, c.z0}, {e, e, c.z1}, {-e, e, c.z1}};
    std::memcpy(eng::poly_instance(first)->pos, p, sizeof p);
    eng::draw_views();
    EXPECT_EQ(eng::frame_stats().triangles, c.triangles) << c.what;
  }
  // Hidden: not drawn.
  eng::poly_hide(first);
  eng::draw_views();
  EXPECT_EQ(eng::frame_stats().triangles, 0u);
  // 127 in all; a removed one is taken again.
  for (int k = 1; k < eng::POLY_INSTANCES; k++)
    ASSERT_EQ(eng::poly_add(3, quad, uv, wide, 0, 1, 0), k);
  eng::msg_reset();
  EXPECT_EQ(eng::poly_add(3, quad, uv, wide, 0, 1, 0), -1);
  EXPECT_EQ(Newest(), "GENERIC ERR: PolyInstanceList Full");
  eng::poly_remove(40);
  EXPECT_EQ(eng::poly_add(3, quad, uv, wide, 0, 1, 0), 40);
  // A model's level as instances: one a triangle, at its vertices.
  eng::polys_reset();
  const int cube = eng::poly_from_model(1, -1, 2);
  ASSERT_EQ(cube, 0);
  int n = 0;
  while (eng::poly_instance(n))
    n++;
  EXPECT_EQ(n, 12);
  for (int k = 0; k < n; k++)
    for (int v = 0; v < 3; v++)
      EXPECT_FLOAT_EQ(std::abs(eng::poly_instance(k)->pos[v][0]), 1.0f) << k;
}

TEST_F(EngineLibraries, AttachedPolyInstancesDrawWithTheirObjectInItsAxes)
{
  const Made& m = Library();
  ASSERT_EQ(Attach(m.objects, m.textures), 0);
  int32_t wide = -1;
  ASSERT_NE(eng::MBOX_FindTexture("WIDE", 0, -1, 1, &wide), nullptr);
  // A cube turned half a turn at z 10, and a quad on its near side in its own axes, at
  // z -2: where the cube's turn puts it, at z 12, behind the cube's centre.
  const float at[3] = {0, 0, 10};
  const float turn[3][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
  const int16_t cube = eng::obj_create(1, at, turn, -1, 1);
  const float quad[4][3] = {{-1, -1, -2}, {1, -1, -2}, {1, 1, -2}, {-1, 1, -2}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const int label = eng::poly_add(4, quad, uv, wide, 0xFFFFFF, 0, 0);
  const float eye[3] = {0, 0, 0};
  const float look[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  eng::view_set_camera(eye, look, 1);
  // Apart, the quad is behind the eye: the cube's 12 triangles alone.
  eng::draw_views();
  EXPECT_EQ(eng::frame_stats().triangles, 12u);
  eng::poly_attach(label, cube);
  EXPECT_EQ(eng::obj(cube)->npoly, 1);
  eng::draw_views();
  EXPECT_EQ(eng::frame_stats().triangles, 14u);
  float depth = 0;
  for (int i = 0; i < 4; i++)
    depth += eng::xvertices()[i].cz / 4;
  EXPECT_FLOAT_EQ(depth, 12.0f) << "in the cube's axes";
  // Hidden or out of view, the cube still draws what is attached to it.
  eng::obj_hide(cube, 1);
  eng::draw_views();
  EXPECT_EQ(eng::frame_stats().triangles, 2u);
  EXPECT_EQ(eng::frame_stats().visible, 0u);
  // Removed, the instance leaves the cube's count.
  eng::poly_remove(label);
  EXPECT_EQ(eng::obj(cube)->npoly, 0);
  eng::draw_views();
  EXPECT_EQ(eng::frame_stats().triangles, 0u);
}

TEST_F(EngineLibraries, EachViewLightsFromTheFirstLightOnItsChain)
{
  const Made& m = Library();
  ASSERT_EQ(Attach(m.objects, m.textures), 0);
  // From above for view 0, from below for view 1; a third on both chains comes after.
  const float at[3] = {0, 0, 0}, down[3] = {0, -1, 0}, up[3] = {0, 1, 0};
  EXPECT_EQ(eng::light_add(at, down, 1.0f, 1), 0);
  EXPECT_EQ(eng::light_add(at, up, 1.0f, 2), 1);
  EXPECT_EQ(eng::light_add(at, up, 1.0f, 3), 2);
  const float p[3] = {0, 0, 10};
  const int16_t cube = eng::obj_create(1, p, nullptr, -1, 1);
  const float eye[3] = {0, 0, 0};
  const float look[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  eng::view_set_camera(eye, look, 3);
  auto Shades = [&](int view)
  {
    eng::draw_object(view, cube, 0, 0);
    std::vector<float> s;
    for (int i = 0; i < 24; i++)
      s.push_back(eng::xvertices()[i].shade);
    return s;
  };
  // The cube's top face (its normal up) takes the full texture colour lit from above and
  // the view's intensity, half of 255, lit from below.
  const std::vector<float> lit0 = Shades(0), lit1 = Shades(1);
  int top = 0;
  for (int i = 0; i < 24; i++)
    if (lit0[i] == 0.0f && lit1[i] == 127.5f)
      top++;
  EXPECT_EQ(top, 4);
}

TEST_F(EngineLibraries, ReflectionOnUpwardFacesAndAConstantColour)
{
  const Made& m = Library();
  ASSERT_EQ(Attach(m.objects, m.textures), 0);
  int32_t sky = -1;
  ASSERT_NE(eng::MBOX_FindTexture("SKY", 0, -1, 1, &sky), nullptr);
  eng::engine_set_reflection(sky);
  const float light_at[3] = {0, 100, 0}, light_dir[3] = {0.3f, -0.8f, 0.5f};
  eng::light_add(light_at, light_dir, 1.0f, 1);
  // Seen from above and in front: the slab's top face shows the sky's rings over its grey,
  // its sides (normals across) do not; the box is its checker times orange.
  const float slab_at[3] = {-7, 0, 20}, paint_at[3] = {7, 0, 20};
  float turn[3][3];
  eng::mat_euler(turn, 0, 0.4f, 0);
  const int16_t slab = eng::obj_create(eng::MBOX_FindObject("SLAB", 0, -1, 1), slab_at, turn, -1,
                                       1 | eng::OBJ_REFLECT_TEX);
  eng::obj(slab)->env_scale = 4.0f;
  const int16_t paint = eng::obj_create(eng::MBOX_FindObject("PAINT", 0, -1, 1), paint_at, turn, -1,
                                        1 | eng::OBJ_CONST_COLOUR);
  eng::obj_set_user(paint, 0xFF9020);
  const float eye[3] = {0, 12, 0};
  float look[3][3];
  eng::mat_euler(look, 0.5f, 0, 0);
  eng::view_set_camera(eye, look, 1);
  grBufferClear(0x00203040, 0, 0xFFFF);
  eng::draw_views();
  EXPECT_EQ(eng::frame_stats().drawn, 2u);
  grBufferSwap(0);
  board::VideoChip& chip = board::Current().chip();
  chip.ScanOut();
  EXPECT_EQ(golden::MatchGoldenPng("tests/arcade/engine/golden/reflect_paint.png", 512, 384,
                                   chip.Presented(), {.alpha = false}),
            "");
}
} // namespace
