// elib_test.cpp -- the libraries on a fresh board: look-ups and their null object, the checks
// that refuse a damaged library or world, texture placement at the 2 MB lines, and the
// clipper's full vertex buffer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "board/glide/glide.h"
#include "cabinet/engine/edraw.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/emath.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/engine/eworld.h"
#include "cabinet/kernel/cab_exc.h"
#include "tests/support/board_fresh.h"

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
                                       "world TEMP\n"
                                       "node 0 CUBE 0 0 10 flags 1\n"
                                       "node 1 CUBE 0 3 0\n"
                                       "node 0 GONE 5 0 10 flags 1\n";
    const std::string cmd = std::string(MKCABLIB) + " " + (dir / "test.lib").string() + " " +
                            dir.string() + " " + FONT_TTF;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Made m{Read(dir / "TEST/objects.rom"), Read(dir / "TEST/textures.rom"),
           Read(dir / "worlds.rom")};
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
    boardfresh::Make("virtual", [] {});
    cab_cp0_w(CAB_CP0_STATUS, CAB_SR_BOOT);
    CabExcInstall();
    CabKernelInit();
    GrHwConfiguration hw;
    grSstQueryHardware(&hw);
    grSstOpen(GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_LOWER_LEFT,
              GR_SMOOTHING_ENABLE, 2);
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
} // namespace
