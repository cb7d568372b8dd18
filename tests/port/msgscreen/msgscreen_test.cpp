// msgscreen_test.cpp -- the notices' exact texts, positions, scales and special glyphs in their
// NTSC, PAL and multitap variants, drawn through a recording font and sprite layer.
#include "port/msgScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/font.h"
#include "port/ps2Helper.h"
#include "port/ps2pad.h"
#include "port/sprite.h"

namespace
{
struct Drawn
{
  float x, y, scale;
  std::string text; // glyph 127 as "(R)", glyph 128 as "(X)"
};
std::vector<Drawn> g_lines;
std::vector<std::string> g_sprites;
float g_scale = 0;
} // namespace

// The font and sprite layer as the notices see them.
void fontSetColour(int, int, int, int) {}
void fontSetLineWidth(int) {}
void fontSetScale(float x, float)
{
  g_scale = x;
}
void fontDrawText(float x, float y, const char* text)
{
  std::string shown;
  for (const char* p = text; *p; p++)
  {
    const auto c = static_cast<unsigned char>(*p);
    shown += c == FONT_GLYPH_TRADEMARK ? "(R)" : c == FONT_GLYPH_CROSS ? "(X)" : std::string(1, *p);
  }
  g_lines.push_back({x, y, g_scale, shown});
}
void sprDrawTexSprite(int, const SprVertex* from, const SprVertex* to)
{
  g_sprites.push_back("box " + std::to_string(static_cast<int>(from->x)) + "," +
                      std::to_string(static_cast<int>(to->y)) + " v " +
                      std::to_string(static_cast<int>(from->t)) +
                      std::to_string(static_cast<int>(to->t)));
}
void sprDrawRect(const SprVertex* from, const SprVertex* to)
{
  g_sprites.push_back("black " + std::to_string(static_cast<int>(to->x)) + "x" +
                      std::to_string(static_cast<int>(to->y)) + " a " +
                      std::to_string(static_cast<int>(from->a)));
}

namespace
{
std::vector<Drawn> Show(int id, bool pal, bool multitap)
{
  GSettings.bPal = pal ? 1 : 0;
  g_padMultitapConnected = multitap ? 1 : 0;
  g_lines.clear();
  g_sprites.clear();
  msgScreenRun(id);
  return g_lines;
}

void Expect(int id, bool pal, bool multitap, const std::vector<Drawn>& want)
{
  const std::vector<Drawn> got = Show(id, pal, multitap);
  ASSERT_EQ(got.size(), want.size()) << "notice " << id;
  for (size_t i = 0; i < want.size(); i++)
  {
    EXPECT_EQ(got[i].text, want[i].text) << "notice " << id << " line " << i;
    EXPECT_FLOAT_EQ(got[i].x, want[i].x) << got[i].text;
    EXPECT_FLOAT_EQ(got[i].y, want[i].y) << got[i].text;
    EXPECT_FLOAT_EQ(got[i].scale, want[i].scale) << got[i].text;
  }
}

TEST(MsgScreen, ControllerRemovedNtscWithoutMultitap)
{
  Expect(MSG_CONTROLLER_REMOVED, false, false,
         {{100, 53, 1.0f, "CONTROLLER REMOVED"},
          {95, 130, 0.95f, "The DUALSHOCK(R)2 analog controller is not"},
          {95, 160, 0.95f, "detected. Please insert a DUALSHOCK(R)2"},
          {95, 190, 0.95f, "analog controller to controller port 1,"},
          {95, 220, 0.95f, "and press (X) to continue."}});
  // Black screen first, then the box with v from 1 at the top to 0 at the bottom.
  ASSERT_EQ(g_sprites.size(), 2u);
  EXPECT_EQ(g_sprites[0], "black 640x448 a 255");
  EXPECT_EQ(g_sprites[1], "box 60,388 v 10");
}

TEST(MsgScreen, VariantsByVideoModeAndMultitap)
{
  Expect(MSG_CONTROLLER_REMOVED, true, true,
         {{100, 53, 1.0f, "CONTROLLER REMOVED"},
          {100, 130, 0.93f, "The analog controller (DUALSHOCK(R)2) is "},
          {95, 160, 0.93f, "not detected. Please attach the analog "},
          {95, 190, 0.93f, "controller (DUALSHOCK(R)2) to controller "},
          {95, 220, 0.93f, "port 1-A and press (X) to continue."}});
  Expect(MSG_ANALOG_MISSING, false, false,
         {{100, 130, 0.93f, "The DUALSHOCK(R)2 analog controller is not"},
          {95, 160, 0.93f, "detected. Please insert a DUALSHOCK(R)2"},
          {95, 190, 0.93f, "analog controller to controller port 1,"},
          {95, 220, 0.93f, "and press (X) to continue."}});
  Expect(MSG_ANALOG_MISSING, true, false,
         {{100, 130, 0.93f, "The analog controller (DUALSHOCK(R)2) is"},
          {95, 160, 0.93f, "not detected. Please attach the analog "},
          {95, 190, 0.93f, "controller (DUALSHOCK(R)2) to controller "},
          {95, 220, 0.93f, "port 1 and press (X) to continue."}});
  Expect(MSG_ANALOG_MISSING_MULTITAP, false, false,
         {{95, 130, 0.93f, "The DUALSHOCK(R)2 analog controller is not"},
          {95, 160, 0.93f, "detected. Please insert a DUALSHOCK(R)2"},
          {95, 190, 0.93f, "analog controller to controller port 1-A,"},
          {95, 220, 0.93f, "and press (X) to continue."}});
  Expect(MSG_NO_CARD_AUTOSAVE, false, true,
         {{90, 120, 0.9f, "No memory card (8MB)(for PlayStation(R)2)"},
          {90, 150, 0.9f, "inserted in MEMORY CARD slot 1-A. Corvale"},
          {90, 180, 0.88f, "Arcade Trovelle 3 uses an Autosave feature"},
          {90, 210, 0.88f, "and requires (196)KB of free space to save"},
          {90, 240, 0.88f, "all game data. Insertion of a memory card"},
          {90, 270, 0.88f, "(8MB)(for PlayStation(R)2) beyond this point"},
          {90, 300, 0.88f, "may cause data to be overwritten."},
          {400, 353, 0.88f, "(X) CONTINUE"}});
  Expect(MSG_CARD_UNFORMATTED, false, false,
         {{120, 130, 1.0f, "Your memory card (8MB)(for"},
          {100, 160, 1.0f, "PlayStation(R)2) in MEMORY CARD"},
          {100, 190, 1.0f, "slot 1 is unformatted."},
          {400, 350, 1.0f, "(X) ACCEPT"}});
  Expect(MSG_FORMATTING, false, true,
         {{120, 130, 1.0f, "Formatting memory card (8MB)"},
          {120, 160, 1.0f, "(for PlayStation(R)2) in MEMORY"},
          {120, 190, 1.0f, "CARD slot 1-A."},
          {120, 250, 1.0f, " Please wait..."}});
  Expect(MSG_FORMATTED, false, false,
         {{120, 130, 1.0f, "Your memory card (8MB)(for"},
          {100, 160, 1.0f, "PlayStation(R)2) in MEMORY CARD"},
          {100, 190, 1.0f, "slot 1 is formatted successfully."},
          {400, 350, 1.0f, "(X) CONTINUE"}});
  Expect(MSG_NO_SPACE, true, false,
         {{90, 120, 0.95f, "Insufficient free space on memory card"},
          {90, 150, 0.95f, "(8MB)(for PlayStation(R)2) in MEMORY"},
          {90, 180, 0.95f, "CARD slot 1. Insert a memory card "},
          {90, 210, 0.95f, "(8MB)(for PlayStation(R)2) with at least"},
          {90, 240, 0.95f, "(196)KB of free space, or create some "},
          {90, 270, 0.95f, "space using the console's internal browser."},
          {90, 300, 0.95f, "Press (X) to continue without saving."}});
  Expect(MSG_NO_SPACE, false, true,
         {{90, 120, 0.95f, "Insufficient free space on memory card"},
          {90, 150, 0.95f, "(8MB)(for PlayStation(R)2) in MEMORY"},
          {90, 180, 0.95f, "CARD slot 1-A. Corvale Arcade Trovelle3 "},
          {90, 210, 0.95f, "requires (196)KB of free space to save"},
          {90, 240, 0.95f, "all game data. Press (X) to continue"},
          {90, 270, 0.95f, "without saving."},
          {400, 350, 0.95f, "(X) CONTINUE"}});
  Expect(MSG_LOADING, false, false,
         {{120, 52, 1.0f, "AUTO-LOAD"},
          {110, 130, 1.0f, "Loading scores and settings, do"},
          {110, 160, 1.0f, "not remove memory card "},
          {110, 190, 1.0f, "(8MB)(for PlayStation(R)2), controller,"},
          {110, 220, 1.0f, "or reset/switch off console."}});
  Expect(MSG_NO_CONTROLLER, false, false,
         {{100, 130, 0.95f, "Please insert a controller into controller"},
          {100, 160, 0.95f, "port 1, and press (X) to continue."}});
  Expect(MSG_LOAD_FAILED, false, true,
         {{100, 53, 1.0f, "AUTO-LOAD"},
          {95, 150, 1.0f, "Load failed! Check memory card"},
          {95, 170, 1.0f, "(8MB)(for PlayStation(R)2) in"},
          {95, 190, 1.0f, "MEMORY CARD slot 1-A and"},
          {95, 210, 1.0f, "press (X) to try again."},
          {400, 350, 1.0f, "(X) TRY AGAIN"}});
}

TEST(MsgScreen, DiagnosticsAndBoxOnly)
{
  g_padPorts[0].removed = 1;
  Expect(MSG_PAD_DIAGNOSTICS, false, false,
         {{95, 130, 0.95f, "The PadState is : 0"}, {95, 160, 0.95f, "The connect: 1"}});
  for (int id : {0, 13, 99, -1})
  {
    EXPECT_TRUE(Show(id, false, false).empty()) << id;
    ASSERT_EQ(g_sprites.size(), 1u) << id;
  }
}
} // namespace
