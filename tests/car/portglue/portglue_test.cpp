// portglue_test.cpp -- the port glue of the boat racer's build: pad queries and the
// controller-removed screen on pads driven by an input script, the screen's wording, the
// screen-size bands, the launch request and the title prompt's blink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "car/frontend/pause.h"
#include "car/portglue/launch.h"
#include "car/portglue/loadscr.h"
#include "car/portglue/optmenu.h"
#include "car/portglue/padq.h"
#include "car/portglue/screensize.h"
#include "car/portglue/titleprompt.h"
#include "console/ee/kernel.h"
#include "port/font.h"
#include "port/ps2Helper.h"
#include "port/ps2pad.h"
#include "port/sprite.h"
#include "tests/support/scripted_pads.h"

namespace
{
namespace ee = console::ee;

// One recorded text draw. The font setters below only store their values, so each entry carries
// the scale and alpha that were in force when its text was drawn.
struct Line
{
  float x, y, scale;
  int alpha;
  std::string text; // glyph 127 as "(R)", 128 as "(X)", 0x83 as "(S)"
};
// Text and shape records grow until a test clears them, so a test that counts entries clears them
// just before the draw it looks at.
std::vector<Line> g_lines;
std::vector<std::string> g_shapes;
float g_scale = 1;
int g_alpha = 255;
// Stands in for the game's pause flag: pause_SetPaused writes it and pause_IsPaused reads it back,
// so a screen that saves and restores the flag can be checked by its final value.
int g_paused = 0;
// Not cleared anywhere, so it holds the pause calls of the whole script in order.
std::vector<std::string> g_calls;
} // namespace

void fontSetColour(int, int, int, int alpha)
{
  g_alpha = alpha;
}
void fontSetLineWidth(int) {}
void fontSetScale(float x, float)
{
  g_scale = x;
}
void fontDrawText(float x, float y, const char* text)
{
  std::string shown;
  for (const char* p = text; *p; ++p)
  {
    // Without the cast a signed char would hold 0x80 and 0x83 as negative numbers, and neither
    // comparison would match.
    const auto c = static_cast<unsigned char>(*p);
    shown += c == 0x7f ? "(R)" : c == 0x80 ? "(X)" : c == 0x83 ? "(S)" : std::string(1, *p);
  }
  g_lines.push_back({x, y, g_scale, g_alpha, shown});
}
void sprDrawTexSprite(int texture, const SprVertex* from, const SprVertex* to)
{
  // Corners are cut to whole pixels, so the expected strings need no float formatting.
  g_shapes.push_back("tex " + std::to_string(texture) + " " + std::to_string(int(from->x)) + "," +
                     std::to_string(int(from->y)) + "-" + std::to_string(int(to->x)) + "," +
                     std::to_string(int(to->y)));
}
void sprDrawRect(const SprVertex* from, const SprVertex* to)
{
  g_shapes.push_back("rect " + std::to_string(int(from->x)) + "," + std::to_string(int(from->y)) +
                     "-" + std::to_string(int(to->x)) + "," + std::to_string(int(to->y)) + " a " +
                     std::to_string(int(from->a)));
}

// The game side of the boat racer's build.
int pause_IsPaused()
{
  return g_paused;
}
void pause_SetPaused(int paused)
{
  g_paused = paused;
}
void pause_OnPause(int pausing)
{
  g_calls.push_back("OnPause " + std::to_string(pausing));
}
void pause_RestoreAllow()
{
  g_calls.push_back("RestoreAllow");
}
void loadscr_Content(int, const void*) {}
void llSetMode(int) {}
void* mem_Alloc(uint32_t)
{
  return nullptr;
}

namespace
{
// One field of the scripted pads, as the port screens see it.
struct Field
{
  // Each record starts zeroed. removedPort and ended are filled in only while the screen is
  // showing, so a non-zero removedPort also proves that the screen was up in that field.
  uint64_t field;
  uint32_t released, releasedOff;
  int accept, xHeld, yHeld, rightHeld, stepX, stepY;
  uint32_t mask0, mask1, mask2, mask5, maskOff;
  int removedPort, ended;
};

std::vector<Field> RunScript()
{
  // Each script line gives the field, the port counted from 0 and the action. Script port 0 is
  // therefore the one the screen calls port 1.
  const test_support::ScriptedPads pads("portglue", "20 0 press cross\n"
                                                    "30 0 release cross\n"
                                                    "40 0 stick left 0x00 0x80\n"
                                                    "50 0 stick left 0x80 0x80\n"
                                                    "60 0 stick left 0x80 0x00\n"
                                                    "70 0 stick left 0x80 0x80\n"
                                                    "75 0 stick right 0x80 0x00\n"
                                                    "80 0 stick right 0x80 0x80\n"
                                                    "100 0 unplug\n"
                                                    "120 0 plug\n"
                                                    "140 0 press cross\n"
                                                    "150 0 release cross\n"
                                                    "160 1 plug\n"
                                                    "180 1 unplug\n"
                                                    "190 1 plug\n"
                                                    "200 1 press cross\n"
                                                    "205 1 release cross\n");
  std::vector<Field> fields;
  bool showing = false;
  int count = 1;
  for (int i = 0; i < 230; ++i)
  {
    // The order matters: wait for the next field, refresh the ports, then query, so that all
    // samples in one record describe the same pad state.
    ee::WaitVBlankStart();
    padUpdatePorts();
    Field f{};
    f.field = ee::VBlankCount();
    f.released = padq_Released(0, PADQ_CROSS);
    f.accept = padq_AnyAccept();
    f.xHeld = padq_LeftStickXHeld(0);
    f.yHeld = padq_LeftStickYHeld(0);
    f.rightHeld = padq_RightStickYHeld(0);
    f.stepX = padq_StickStepX(0);
    f.stepY = padq_StickStepY(0);
    // Asks again within the same field with queries off. They must be on again before the masks
    // and the screen are sampled. The OR also catches a stick value of -1, which is non-zero.
    padq_Disable();
    f.releasedOff = padq_Released(0, PADQ_CROSS) | padq_AnyAccept() | padq_LeftStickXHeld(0);
    padq_Enable();
    f.mask0 = padq_PortsMask(0);
    f.mask1 = padq_PortsMask(1);
    f.mask2 = padq_PortsMask(2);
    f.mask5 = padq_PortsMask(5);
    // The port check goes back on before the test that opens the screen; with it off the mask
    // reads 0 and a pulled controller would go unnoticed.
    padq_SetPortCheck(0);
    f.maskOff = padq_PortsMask(2);
    padq_SetPortCheck(1);
    // The title stage's way with the screen: shown while a needed pad is missing, until it ends.
    if (f.field > 170)
      count = 2;
    // (the first fields, while the pad library still looks for the controller, are not watched)
    if (!showing && f.field > 10 && padq_PortsMask(count))
      showing = true;
    if (showing)
    {
      // Called once a field from the field that opens the screen up to and including the one where
      // it returns non-zero.
      f.ended = ctrl_RemovedScreen(count);
      f.removedPort = ctrl_RemovedPort();
      showing = !f.ended;
    }
    fields.push_back(f);
  }
  return fields;
}

const std::vector<Field>& Fields()
{
  // The script runs once, on first use, and later tests read the same records. What it leaves in
  // g_paused and g_calls is shared in the same way.
  static const std::vector<Field> fields = RunScript();
  return fields;
}

const Field& At(uint64_t field)
{
  // Gives the first record at or after the field, so a skipped count does no harm; past the end it
  // gives the last record.
  for (const Field& f : Fields())
    if (f.field >= field)
      return f;
  return Fields().back();
}

// The fields in which pick(f) is non-zero.
template <typename Pick> std::vector<uint64_t> When(Pick pick)
{
  // Records are in field order, so the result is too, and an index such as ended[1] means the
  // second occurrence.
  std::vector<uint64_t> out;
  for (const Field& f : Fields())
    if (pick(f))
      out.push_back(f.field);
  return out;
}

TEST(PadQueries, ButtonsCountOnTheFrameTheyAreLetGoAndNothingWhileDisabled)
{
  const auto released = When([](const Field& f) { return f.released; });
  ASSERT_EQ(released.size(), 2u); // port 1's CROSS at 30 and 150
  // The checks leave a couple of fields for a script event to travel through the pad library to
  // the query.
  EXPECT_GE(released[0], 30u);
  EXPECT_LE(released[0], 32u);
  EXPECT_EQ(When([](const Field& f) { return f.accept; }).size(), 3u); // and port 2's at 205
  EXPECT_TRUE(When([](const Field& f) { return f.releasedOff; }).empty());
}

TEST(PadQueries, StickZonesAndSteps)
{
  EXPECT_EQ(At(45).xHeld, -1);
  EXPECT_EQ(At(55).xHeld, 0);
  // X steps when the stick comes back out of the side zone, Y when it goes into the up zone.
  const auto stepX = When([](const Field& f) { return f.stepX; });
  ASSERT_EQ(stepX.size(), 1u);
  EXPECT_GE(stepX[0], 50u);
  // The step carries the sign of the side the stick left, so it is -1 although the stick is
  // centred again by then.
  EXPECT_EQ(At(stepX[0]).stepX, -1);
  const auto stepY = When([](const Field& f) { return f.stepY; });
  ASSERT_EQ(stepY.size(), 1u);
  EXPECT_GE(stepY[0], 60u);
  EXPECT_LT(stepY[0], 70u);
  // The same upward push steps +1 here but reads -1 as a held direction below.
  EXPECT_EQ(At(stepY[0]).stepY, 1);
  EXPECT_EQ(At(65).yHeld, -1);
  EXPECT_EQ(At(78).rightHeld, 1); // pushed up: the right stick's sign is the other way round
  EXPECT_EQ(At(85).rightHeld, 0);
}

TEST(PadQueries, MissingControllersByCount)
{
  // Before port 2 is plugged: port 2 missing; ports 3 and 4 are never there without a multitap.
  EXPECT_EQ(At(60).mask0, 0u);
  EXPECT_EQ(At(60).mask1, 0u);
  // The bit for port n is 0x10 shifted left by n - 1: port 2 gives 0x20, and ports 2, 3 and 4
  // together give 0x20 + 0x40 + 0x80 = 0xE0. A count of 5 adds no bit beyond port 4.
  EXPECT_EQ(At(60).mask2, 0x20u);
  EXPECT_EQ(At(60).mask5, 0xE0u);
  EXPECT_EQ(At(60).maskOff, 0u);
  EXPECT_EQ(At(110).mask1, 0x10u);
  EXPECT_EQ(At(170).mask2, 0u);
  EXPECT_EQ(At(185).mask2, 0x20u);
  // Port 2 is out at this point, but a count of 1 does not look at it.
  EXPECT_EQ(At(185).mask1, 0u);
}

TEST(RemovedScreen, AsksForTheMissingPortAndEndsWhenCrossIsLetGoOnIt)
{
  const auto ended = When([](const Field& f) { return f.ended; });
  ASSERT_EQ(ended.size(), 2u);
  // Port 1 back at 120, CROSS held from 140: only its release ends the screen.
  EXPECT_GE(ended[0], 150u);
  EXPECT_LE(ended[0], 152u);
  // CROSS is down at 145 and the controller is back, yet a port is still reported, so the press
  // alone has not closed the screen.
  EXPECT_EQ(At(145).removedPort, 1);
  // Two controllers needed and port 2 pulled: it asks for port 2.
  EXPECT_EQ(At(195).removedPort, 2);
  EXPECT_GE(ended[1], 205u);
  EXPECT_LE(ended[1], 207u);
  EXPECT_EQ(g_paused, 0); // restored to what it was before the screen
  // One RestoreAllow for each of the two showings, and no OnPause entry from either.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"RestoreAllow", "RestoreAllow"}));
  EXPECT_EQ(ctrl_removed, 0);
}

TEST(RemovedScreen, WordingByVideoStandardPortAndMultitap)
{
  struct Case
  {
    int pal, multitap, port;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {0,
       0,
       1,
       {"CONTROLLER REMOVED", "The DUALSHOCK(R)2 analog controller is",
        "not detected. Please insert the", "DUALSHOCK(R)2 analog controller to",
        "controller port 1, and press (X) to", "continue."}},
      {1,
       0,
       2,
       {"CONTROLLER REMOVED", "The analog controller (DUALSHOCK(R)2) is",
        "not detected. Please attach the analog", "controller (DUALSHOCK(R)2) to controller",
        "port 2, and press (X) to continue."}},
      {1,
       1,
       1,
       {"CONTROLLER REMOVED", "The analog controller (DUALSHOCK(R)2) is",
        "not detected. Please attach the analog", "controller (DUALSHOCK(R)2) to controller",
        "port 1-A, and press (X) to continue."}},
      {0,
       1,
       2,
       {"CONTROLLER REMOVED", "The DUALSHOCK(R)2 analog controller is",
        "not detected. Please insert the", "DUALSHOCK(R)2 analog controller to",
        "controller port 1-B, and press (X) to", "continue."}},
  };
  for (const Case& c : cases)
  {
    // The video standard and the multitap flag are globals read while drawing, so they are set
    // before the call and put back to 0 after the loop for later tests.
    GSettings.bPal = static_cast<uint8_t>(c.pal);
    g_padMultitapConnected = c.multitap;
    g_lines.clear();
    ctrl_DrawRemovedScreen(c.port);
    // Stops here on a wrong count, since the loop below indexes g_lines by the expected lines.
    ASSERT_EQ(g_lines.size(), c.lines.size()) << c.pal << c.multitap << c.port;
    for (size_t i = 0; i < c.lines.size(); ++i)
    {
      EXPECT_EQ(g_lines[i].text, c.lines[i]);
      EXPECT_FLOAT_EQ(g_lines[i].scale, 0.85f);
    }
    EXPECT_FLOAT_EQ(g_lines[0].x, 120);
    EXPECT_FLOAT_EQ(g_lines[0].y, 45);
    EXPECT_FLOAT_EQ(g_lines[1].y, c.pal ? 140 : 120);
    EXPECT_FLOAT_EQ(g_lines[4].y, c.pal ? 260 : 210);
  }
  GSettings.bPal = 0;
  g_padMultitapConnected = 0;
}

TEST(ScreenSize, BandsFromTheLevel)
{
  struct Case
  {
    int level, x, y;
    size_t bands;
  };
  // The level is held to 0..100 and the vertical border is three quarters of it in whole numbers:
  // 20 gives 15, 150 gives 100 and 75, and 1 gives 0. Level 1 still draws four bands, level 0
  // draws none.
  const Case cases[] = {{20, 20, 15, 4}, {1, 1, 0, 4},      {0, 0, 0, 0},
                        {-30, 0, 0, 0},  {150, 100, 75, 4}, {-150, 0, 0, 0}};
  for (const Case& c : cases)
  {
    fade_SetLevel(c.level);
    EXPECT_EQ(fade_BorderX(), c.x) << c.level;
    EXPECT_EQ(fade_BorderY(), c.y) << c.level;
    g_shapes.clear();
    fade_Draw(0);
    EXPECT_EQ(g_shapes.size(), c.bands) << c.level;
  }
  fade_SetLevel(20);
  g_shapes.clear();
  fade_Draw(0);
  // On a 640 x 448 screen the top and bottom bands span the full width, with the lower one
  // starting at 448 - 15 = 433. The side bands fill only rows 15 to 433, so no corner is drawn
  // twice.
  EXPECT_EQ(g_shapes,
            (std::vector<std::string>{"rect 0,0-640,15 a 255", "rect 0,433-640,448 a 255",
                                      "rect 0,15-20,433 a 255", "rect 620,15-640,433 a 255"}));
  fade_SetLevel(0);
}

TEST(Launch, ArgumentsAndPathFromTheStartUpFlags)
{
  struct Case
  {
    int cd, di, ll;
    const char* file;
    const char* path;
    const char* args[4];
  };
  // The cd flag decides both the path and -hdd: from disc the name is put in upper case behind
  // cdrom0:\, otherwise it stays as given behind host0:. -ll follows ll, -nodi appears when di is
  // 0, and -nologo is in every row.
  const Case cases[] = {
      {1, 1, 1, "hub.elf", "cdrom0:\\HUB.ELF", {"", "-ll", "", "-nologo"}},
      {0, 0, 1, "hub.elf", "host0:hub.elf", {"-hdd", "-ll", "-nodi", "-nologo"}},
      {0, 1, 0, "hub.elf", "host0:hub.elf", {"-hdd", "", "", "-nologo"}},
      {1, 1, 0, "Hub.Elf", "cdrom0:\\HUB.ELF", {"", "", "", "-nologo"}},
  };
  for (const Case& c : cases)
  {
    GSettings.bCd = static_cast<uint8_t>(c.cd);
    GSettings.bDi = static_cast<uint8_t>(c.di);
    GSettings.bLinearLoad = static_cast<uint8_t>(c.ll);
    LaunchRequest r;
    launch_BuildRequest(c.file, &r);
    EXPECT_STREQ(r.path, c.path);
    // Arguments are compared by position, so each switch must stay in its own slot whatever the
    // others are.
    for (int i = 0; i < LAUNCH_ARGS; ++i)
      EXPECT_STREQ(r.args[i], c.args[i]) << c.file << " " << i;
  }
}

TEST(TitlePrompt, InvitationsBlinkByFortiesOnTheBackgroundsSwitches)
{
  (void)Fields(); // the kernel and its clock are up
  // Any recognisable number will do, as the drawing stub only writes it into the shape record
  // checked at the end.
  titleprompt_PadPicture = 7;
  titleprompt_ResetTimer();
  std::vector<int> alphas;
  float last = ps2GetSeconds();
  // Each frame draws; the alpha moves only once more than 0.05 s passed since the last switch.
  for (int i = 0; i < 120 && alphas.size() < 15; ++i)
  {
    ee::WaitVBlankStart();
    const int before = titleprompt_Alpha();
    // Cleared every frame, so after the loop the records hold only the last frame drawn.
    g_lines.clear();
    g_shapes.clear();
    titleprompt_Draw(0);
    if (titleprompt_Alpha() != before)
    {
      EXPECT_GT(ps2GetSeconds() - last, 0.05f);
      last = ps2GetSeconds();
      alphas.push_back(titleprompt_Alpha());
    }
  }
  // From 255 the alpha falls by 40 a switch to 15, where the next step would be -25 and stops at
  // 0. It then climbs to 240, where 280 is held at 255, and turns down again to 215.
  EXPECT_EQ(alphas,
            (std::vector<int>{215, 175, 135, 95, 55, 15, 0, 40, 80, 120, 160, 200, 240, 255, 215}));
  ASSERT_EQ(g_lines.size(), 3u);
  EXPECT_EQ(g_lines[0].text, "Press START button to Play");
  EXPECT_FLOAT_EQ(g_lines[0].x, 162);
  EXPECT_FLOAT_EQ(g_lines[0].y, 300);
  EXPECT_EQ(g_lines[1].text, "Press (S) for Options");
  EXPECT_FLOAT_EQ(g_lines[1].x, 200);
  EXPECT_FLOAT_EQ(g_lines[1].y, 325);
  EXPECT_EQ(g_lines[2].text, "Zelvo Quillon");
  EXPECT_FLOAT_EQ(g_lines[2].x, 90);
  EXPECT_FLOAT_EQ(g_lines[2].y, 20);
  // The blink has just moved to 215 in this frame, so full alpha here shows that the third line
  // does not take part in it.
  EXPECT_EQ(g_lines[2].alpha, 255);
  EXPECT_EQ(g_shapes.back(), "tex 7 120,108-520,308");
}
} // namespace
