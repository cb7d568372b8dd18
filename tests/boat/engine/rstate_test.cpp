// rstate_test.cpp -- the render-state stack and fog, seen in the drawing layer's call log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/fog.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/ps2draw.h"
#include "boat/engine/rstate.h"
#include "boat/engine/tmu.h"
#include "console/ee/heap.h"
#include "port/texture.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/support/boat/flow_fakes.h"

namespace
{
using Calls = std::vector<std::string>;

// Alternates black and white texels, all with alpha 0x80: (0, 0) gives 0x80000000 and (1, 0) gives
// 0x80FFFFFF.
uint32_t Texel(uint32_t x, uint32_t y)
{
  return (x + y) % 2 ? 0x80FFFFFFu : 0x80000000u;
}

TmuTexture* MakeTexture(const char* name)
{
  // Static, so the pointer handed to the download stays valid after the return; textures made here
  // share these 16 words.
  static uint32_t data[16];
  backtest::WriteTexture(name, 32, 32, Texel);
  return tex_DownloadKind2(name, 32, 32, 0, data, nullptr, -1);
}

// A screen, the defaults issued and the log on and empty.
void Start()
{
  backtest::Reset();
  gfx_InitScreenState();
  gfx_OpenScreen(2);
  gfx_FullScreenClip();
  gfx_Init();
  // A table-driven test calls this again with the log still on, so the set-up above may be logged
  // too. The clear that follows is what leaves the list empty, and it has to stay last.
  glide_LogOn(true);
  glide_Log().clear();
}

// Turns the log off when the test's scope ends, including the early return of a failed ASSERT, so
// logging does not carry over into the next test.
struct LogOff
{
  ~LogOff() { glide_LogOn(false); }
};
} // namespace

TEST(BoatRenderState, OpeningAScreenIssuesEveryDefaultAndHoldsOneLevel)
{
  // Start() is not used here because it opens the screen before turning the log on, and the
  // opening is the very thing to be logged.
  backtest::Reset();
  gfx_InitScreenState();
  LogOff off;
  glide_LogOn(true);
  glide_Log().clear();
  // Set to 1 beforehand so that an opening that wrote 0 to the switch would show in the check
  // below.
  texOpaqueOnly = 1;
  gfx_OpenScreen(2);
  const Calls want = {
      "grAlphaBlendFunction 1 5 0 0",
      "grAlphaCombine 3 8 0 1 0",
      "grAlphaControlsITRGBLighting 0",
      "grAlphaTestFunction 6",
      "grAlphaTestReferenceValue 16",
      "grChromakeyMode 0",
      "grChromakeyValue 0",
      "grColorCombine 5 1 0 1 0",
      "ps2draw_SetConstantColor 4294967295",
  };
  Calls got = glide_Log();
  // The texture-memory bounds come first; the defaults close the opening.
  ASSERT_GE(got.size(), want.size());
  // Keeps just the last want.size() calls. The ASSERT above must come first: with a shorter log,
  // end() minus that size would lie before begin().
  got.erase(got.begin(), got.end() - static_cast<long>(want.size()));
  EXPECT_EQ(got, want);
  EXPECT_EQ(rstate_Depth(), 1);
  EXPECT_EQ(texOpaqueOnly, 1) << "the unfiltered alpha combine leaves the opaque-only switch";
  texOpaqueOnly = 0;
}

TEST(BoatRenderState, SettersIssueOnlyChangesAndPopsRestore)
{
  // Each row runs on a fresh screen at depth 1, then compares the whole log, in order, and the
  // depth left behind. An empty call list means that nothing may be issued.
  const struct
  {
    const char* what;
    void (*run)();
    Calls calls;
    int depth;
  } cases[] = {
      {"push, nothing, pop",
       []
       {
         rstate_Push();
         rstate_Pop(1);
       },
       {},
       1},
      {"constant colour then the pop's default",
       []
       {
         rstate_Push();
         // The repeated colour adds no second log entry: 0x80FF0000 appears once, as 2164195328,
         // and the pop then issues the default 0xFFFFFFFF.
         rstate_SetConstantColor(0x80FF0000u);
         rstate_SetConstantColor(0x80FF0000u);
         rstate_Pop(1);
       },
       {"ps2draw_SetConstantColor 2164195328", "ps2draw_SetConstantColor 4294967295"},
       1},
      {"reference 0x110 is 16 in its low byte", [] { rstate_SetAlphaTestRef(0x110); }, {}, 1},
      {"reference 250 then back to 16 by a pop",
       []
       {
         rstate_Push();
         rstate_SetAlphaTestRef(250);
         rstate_Pop(1);
       },
       {"grAlphaTestReferenceValue 250", "grAlphaTestReferenceValue 16"},
       1},
      {"pop 5 at depth 2 restores level 0",
       []
       {
         // One push makes the depth 2, so a pop of 5 asks for more levels than exist; it ends at
         // depth 0 with level 0's values. The restoring calls come in the order of the defaults
         // list in the opening test.
         rstate_Push();
         rstate_SetColorCombine(1, 0, 0, 0, 0);
         rstate_SetChromakeyMode(1);
         rstate_SetAlphaControlsITRGBLighting(1);
         rstate_Pop(5);
       },
       {"grColorCombine 1 0 0 0 0", "grChromakeyMode 1", "grAlphaControlsITRGBLighting 1",
        "grAlphaControlsITRGBLighting 0", "grChromakeyMode 0", "grColorCombine 5 1 0 1 0"},
       0},
      {"a combine differing in its last argument only",
       [] { rstate_SetColorCombine(5, 1, 0, 1, 1); },
       {"grColorCombine 5 1 0 1 1"},
       1},
      {"reset issues only what differs",
       []
       {
         rstate_SetConstantColor(0x12345678u);
         rstate_SetAlphaCombine(1, 0, 0, 0, 0);
         // Drops the two setter calls, so the expected list holds what the reset issues and
         // nothing else.
         glide_Log().clear();
         rstate_Reset();
       },
       {"grAlphaCombine 3 8 0 1 0", "ps2draw_SetConstantColor 4294967295"},
       1},
  };
  LogOff off;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Started anew for each row, because a row may leave another depth behind; the pop of 5 ends
    // at 0.
    Start();
    c.run();
    EXPECT_EQ(glide_Log(), c.calls);
    EXPECT_EQ(rstate_Depth(), c.depth);
  }
}

TEST(BoatRenderState, AlphaCombineZeroDrivesTheOpaqueOnlySwitch)
{
  LogOff off;
  Start();
  rstate_Push();
  rstate_SetAlphaCombine(GR_COMBINE_FUNCTION_ZERO, 0, 0, 0, 0);
  EXPECT_EQ(texOpaqueOnly, 1);
  // 7 is a value the combine code does not write in this test, so finding it again proves that the
  // repeated call did not touch the switch.
  texOpaqueOnly = 7;
  rstate_SetAlphaCombine(GR_COMBINE_FUNCTION_ZERO, 0, 0, 0, 0);
  EXPECT_EQ(texOpaqueOnly, 7) << "an unchanged combine touches nothing";
  // The pop brings back combine function 3, which is not zero, and that change is what sets the
  // switch from 7 to 0.
  rstate_Pop(1);
  EXPECT_EQ(texOpaqueOnly, 0);
  EXPECT_EQ(glide_Log(), (Calls{"grAlphaCombine 0 0 0 0 0", "grAlphaCombine 3 8 0 1 0"}));
}

TEST(BoatRenderState, TexturesAndClampsComeBackWithTheirLevel)
{
  LogOff off;
  Start(); // level 0 holds no texture
  TmuTexture* a = MakeTexture("TRSA");
  TmuTexture* b = MakeTexture("TRSB");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  tex_Bind(a);
  tex_SetClamp(a, 0, 1);
  // The new level is captured with a bound and clamped 0, 1; binding b and clamping it 1, 1
  // afterwards is what the pop has to undo.
  rstate_Push();
  tex_Bind(b);
  tex_SetClamp(b, 1, 1);
  rstate_Pop(1);
  EXPECT_EQ(tex_GetBound(), a);
  // Started at -1 so that an output left unwritten fails the checks.
  int s = -1, t = -1;
  tex_GetClamp(a, &s, &t);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(t, 1);
  // A level captured with nothing bound leaves the bound texture alone.
  rstate_Pop(1);
  EXPECT_EQ(rstate_Depth(), 0);
  EXPECT_EQ(tex_GetBound(), a);
}

TEST(BoatRenderStateDeathTest, APushPastTheTenthLevelStops)
{
  // In this style the child process runs the test again from its start, so it fills the stack
  // itself before it reaches the fatal push.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Start();
  glide_LogOn(false);
  for (int d = rstate_Depth(); d < RSTATE_STACK_DEPTH; ++d)
    rstate_Push();
  EXPECT_EQ(rstate_Depth(), RSTATE_STACK_DEPTH);
  EXPECT_DEATH(rstate_Push(), "Render-state stack full: more than 10 levels");
  // The fatal push happened in the child, so this process still has a full stack and must empty
  // it.
  rstate_Pop(RSTATE_STACK_DEPTH);
}

TEST(BoatRenderState, DrawPictureBlitsUnderItsOwnCombines)
{
  LogOff off;
  Start();
  // A colour other than the default makes both changes visible: the picture is drawn under
  // 0xFFFFFFFF, and 0x80112233 (2148606515) comes back as the last call.
  rstate_SetConstantColor(0x80112233u);
  glide_Log().clear();
  static uint32_t* pic = nullptr;
  const uint32_t w = 4, h = 2;
  // Five header words, then one word per pixel: (5 + 4 x 2) x 4 = 52 bytes. The memset clears the
  // header alone, since the loop writes all eight pixels.
  pic = static_cast<uint32_t*>(console::ee::HeapAllocAligned(64, (5 + w * h) * 4));
  std::memset(pic, 0, 5 * 4);
  pic[1] = PICTURE_32BIT;
  pic[2] = w;
  pic[3] = h;
  for (uint32_t i = 0; i < w * h; ++i)
    pic[5 + i] = 0x00A0B0C0u + i;
  gfx_DrawPicture(pic, 100, 50);
  const Calls want = {
      "ps2draw_SetConstantColor 4294967295",
      "grAlphaCombine 3 8 1 1 0",
      "grColorCombine 3 8 1 1 0",
      "grAlphaCombine 3 8 0 1 0",
      "grColorCombine 5 1 0 1 0",
      "ps2draw_SetConstantColor 2148606515",
  };
  Calls got;
  // Leaves out calls whose names start with grDepth or grLfb; rfind with position 0 matches at the
  // start of the string and nowhere else.
  for (const std::string& c : glide_Log())
    if (c.rfind("grDepth", 0) != 0 && c.rfind("grLfb", 0) != 0)
      got.push_back(c);
  EXPECT_EQ(got, want);
  EXPECT_EQ(rstate_Depth(), 1);
  ASSERT_NE(glide_StagingBuffer(), nullptr);
  EXPECT_EQ(glide_PictureThisFrame, 1u);
  console::ee::HeapFree(pic);
  grBufferSwap(1);
  glide_PictureThisFrame = 0;
}

// ---- fog ------------------------------------------------------------------------------------

namespace
{
FogSettings Fog(float r, float g, float b, uint8_t fill)
{
  FogSettings f;
  f.red = r, f.green = g, f.blue = b;
  std::memset(f.table, fill, sizeof f.table);
  return f;
}
} // namespace

TEST(BoatFog, InitAndEnableIssueOnlyChanges)
{
  LogOff off;
  Start();
  EXPECT_EQ(fog_Init(), 1);
  EXPECT_EQ(glide_Log(), (Calls{"grFogMode 0", "grFogTable", "grFogColorValue 16777215"}));
  glide_Log().clear();
  // fog_Enable returns the previous state. 5 is stored as 1, so the call after Enable(1) issues
  // nothing, and the log ends with one mode 2 and one mode 0.
  EXPECT_EQ(fog_Enable(0), 0u);
  EXPECT_TRUE(glide_Log().empty()) << "the current value issues nothing";
  EXPECT_EQ(fog_Enable(1), 0u);
  EXPECT_EQ(fog_Enable(5), 1u);
  EXPECT_EQ(fog_IsEnabled(), 1u);
  EXPECT_EQ(fog_Enable(0), 1u);
  EXPECT_EQ(glide_Log(), (Calls{"grFogMode 2", "grFogMode 0"}));
}

TEST(BoatFog, BlendAndApply)
{
  LogOff off;
  Start();
  fog_Init();
  FogSettings a = Fog(1.0f, 1.0f, 0.9f, 255);
  FogSettings b = Fog(0.0f, 0.0f, 0.0f, 0);
  // Makes entry 3 differ from the rest of the table, so a blend that used one entry for all would
  // show: 17 at 0.5 is 8.5, truncated to 8.
  a.table[3] = 17;
  const struct
  {
    const char* what;
    const FogSettings* a;
    const FogSettings* b;
    int force;
    float t;
    Calls calls;
    uint32_t table0, table3;
    float red;
  } cases[] = {
      // 0.9 x 255 = 229.5: truncated to 0xE5.
      {"t = 0 applies a",
       &a,
       &b,
       0,
       0.0f,
       {"grFogColorValue 16777189", "grFogTable"},
       255,
       17,
       1.0f},
      {"the same again issues nothing", &a, &b, 0, 0.0f, {}, 255, 17, 1.0f},
      {"forced issues both",
       &a,
       &b,
       1,
       0.0f,
       {"grFogTable", "grFogColorValue 16777189"},
       255,
       17,
       1.0f},
      {"t = 1 applies b", &a, &b, 0, 1.0f, {"grFogColorValue 0", "grFogTable"}, 0, 0, 0.0f},
      {"255 and 0 at 0.5 give 127",
       &a,
       &b,
       0,
       0.5f,
       {"grFogColorValue 8355698", "grFogTable"},
       127,
       8,
       0.5f},
  };
  glide_Log().clear();
  // The rows run in sequence on one fog state, so their order matters: "the same again" relies on
  // the row before it. Unforced rows log the colour before the table, the forced one the table
  // first. At 0.5 the colour is 127, 127, 114, that is 0x7F7F72 or 8355698.
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    fog_Blend(c.a, c.b, c.force, c.t);
    EXPECT_EQ(glide_Log(), c.calls);
    EXPECT_EQ(fog_Current().table[0], c.table0);
    EXPECT_EQ(fog_Current().table[3], c.table3);
    EXPECT_EQ(fog_Current().red, c.red);
    glide_Log().clear();
  }
  // Equal tables, different colours: the colours blend and the table is left as it is.
  FogSettings c = Fog(0.0f, 0.5f, 1.0f, 40);
  FogSettings d = Fog(1.0f, 0.5f, 0.0f, 40);
  // Forced, so that c is current whatever the rows above left. At 0.25 the colour is then 63, 127,
  // 191, or 0x3F7FBF = 4161471.
  fog_Apply(&c, 1);
  glide_Log().clear();
  fog_Blend(&c, &d, 0, 0.25f);
  EXPECT_EQ(glide_Log(), (Calls{"grFogColorValue 4161471"}));
  EXPECT_EQ(fog_Current().red, 0.25f);
  // Two equal records apply a itself: nothing changed, nothing issued.
  glide_Log().clear();
  fog_Blend(&c, &c, 0, 0.5f);
  // The first call goes from the blended colour back to c and logs 0x007FFF (32767); this second
  // one finds c current and adds nothing.
  fog_Blend(&c, &c, 0, 0.5f);
  const float r = fog_Current().red;
  EXPECT_EQ(r, 0.0f);
  EXPECT_EQ(glide_Log(), (Calls{"grFogColorValue 32767"}));
}

TEST(BoatFog, ClearedRecordsAndTheStoredWord)
{
  FogSettings f = Fog(0.3f, 0.4f, 0.5f, 9);
  fog_ClearSettings(&f);
  EXPECT_EQ(f.red, 0.0f);
  EXPECT_EQ(f.blue, 0.0f);
  for (uint8_t v : f.table)
    EXPECT_EQ(v, 0);
  *boat_fakes::StoredWord() = 0xC0FFEEu;
  // The load copies the word held by the fake into fog_StoredWord and returns 1.
  EXPECT_EQ(fog_LoadStoredWord(), 1);
  EXPECT_EQ(fog_StoredWord, 0xC0FFEEu);
}
