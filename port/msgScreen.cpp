// msgScreen.cpp -- the notices' texts, positions and scales, and their box.
#include "port/msgScreen.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "port/font.h"
#include "port/ps2Helper.h"
#include "port/ps2pad.h"
#include "port/sprite.h"

namespace
{
int s_boxTexture = -1;

struct Line
{
  float x, y;
  const char* text;
};

// The line buffer the special glyphs are put into.
char s_line[256];

void Draw(const Line& line)
{
  msgScreenPrepareLine(line.text, s_line);
  fontDrawText(line.x, line.y, s_line);
}

void DrawLines(float scale, std::initializer_list<Line> lines)
{
  fontSetScale(scale, scale);
  for (const Line& line : lines)
    Draw(line);
}

void Box()
{
  SprVertex from{60, 60, 1.0f, 255, 255, 255, 255, 0.0f, 1.0f};
  SprVertex to{580, 388, 1.0f, 255, 255, 255, 255, 1.0f, 0.0f};
  sprDrawTexSprite(s_boxTexture, &from, &to);
  fontSetColour(240, 240, 240, 255);
  fontSetLineWidth(640);
  fontSetScale(1.0f, 1.0f);
}

void BlackScreen()
{
  SprVertex from{0, 0, 1.0f, 0, 0, 0, 255, 0, 0};
  SprVertex to{640, 448, 1.0f, 0, 0, 0, 255, 0, 0};
  sprDrawRect(&from, &to);
}

bool StartsWith(const char* text, const char* prefix)
{
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Notices 8 and 10: the analog controller missing, naming port 1-A or port 1.
void AnalogMissing(bool pal, bool multitapPort, float ntscScale)
{
  if (pal)
    DrawLines(0.93f, {{100, 130, "The analog controller (DUALSHOCK?2) is "},
                      {95, 160, "not detected. Please attach the analog "},
                      {95, 190, "controller (DUALSHOCK?2) to controller "},
                      {95, 220,
                       multitapPort ? "port 1-A and press ~ to continue."
                                    : "port 1 and press ~ to continue."}});
  else
    DrawLines(ntscScale, {{95, 130, "The DUALSHOCK~2 analog controller is not"},
                          {95, 160, "detected. Please insert a DUALSHOCK~2"},
                          {95, 190,
                           multitapPort ? "analog controller to controller port 1-A,"
                                        : "analog controller to controller port 1,"},
                          {95, 220, "and press ~ to continue."}});
}
} // namespace

void msgScreenSetBoxTexture(int textureIndex)
{
  s_boxTexture = textureIndex;
}

void msgScreenPrepareLine(const char* text, char* out)
{
  std::snprintf(out, 256, "%s", text);
  for (char* p = out; *p; p++)
  {
    if ((StartsWith(p, "DUALSHOCK") || StartsWith(p, "PlayStation")))
    {
      char* mark = p + (*p == 'D' ? 9 : 11);
      if (*mark == '?' || *mark == '@' || *mark == '~')
        *mark = static_cast<char>(FONT_GLYPH_TRADEMARK);
    }
    if ((StartsWith(p, "press ~") || StartsWith(p, "Press ~")))
      p[6] = static_cast<char>(FONT_GLYPH_CROSS);
  }
  if (!std::strcmp(out, "X CONTINUE") || !std::strcmp(out, "X ACCEPT") ||
      !std::strcmp(out, "X TRY AGAIN"))
    out[0] = static_cast<char>(FONT_GLYPH_CROSS);
}

void msgScreenRun(int id)
{
  const bool pal = GSettings.bPal != 0;
  const bool mt = g_padMultitapConnected != 0;
  if (id == MSG_CONTROLLER_REMOVED || id == MSG_PAD_DIAGNOSTICS)
    BlackScreen();
  Box();
  switch (id)
  {
  case MSG_ANALOG_MISSING:
    if (pal)
      DrawLines(0.93f, {{100, 130, "The analog controller (DUALSHOCK?2) is"},
                        {95, 160, "not detected. Please attach the analog "},
                        {95, 190, "controller (DUALSHOCK?2) to controller "},
                        {95, 220, "port 1 and press ~ to continue."}});
    else
      DrawLines(0.93f, {{100, 130, "The DUALSHOCK~2 analog controller is not"},
                        {95, 160, "detected. Please insert a DUALSHOCK~2"},
                        {95, 190, "analog controller to controller port 1,"},
                        {95, 220, "and press ~ to continue."}});
    break;
  case MSG_NO_CARD_AUTOSAVE:
    DrawLines(0.9f, {{90, 120, "No memory card (8MB)(for PlayStation?2)"},
                     {90, 150,
                      mt ? "inserted in MEMORY CARD slot 1-A. Corvale"
                         : "inserted in MEMORY CARD slot 1. Corvale"}});
    DrawLines(0.88f, {{90, 180, "Arcade Trovelle 3 uses an Autosave feature"},
                      {90, 210, "and requires (196)KB of free space to save"},
                      {90, 240, "all game data. Insertion of a memory card"},
                      {90, 270, "(8MB)(for PlayStation?2) beyond this point"},
                      {90, 300, "may cause data to be overwritten."},
                      {400, 353, "X CONTINUE"}});
    break;
  case MSG_CARD_UNFORMATTED:
    DrawLines(1.0f, {{120, 130, "Your memory card (8MB)(for"},
                     {100, 160, "PlayStation@2) in MEMORY CARD"},
                     {100, 190, mt ? "slot 1-A is unformatted." : "slot 1 is unformatted."},
                     {400, 350, "X ACCEPT"}});
    break;
  case MSG_FORMATTING:
    DrawLines(1.0f, {{120, 130, "Formatting memory card (8MB)"},
                     {120, 160, "(for PlayStation@2) in MEMORY"},
                     {120, 190, mt ? "CARD slot 1-A." : "CARD slot 1."},
                     {120, 250, " Please wait..."}});
    break;
  case MSG_FORMATTED:
    DrawLines(1.0f,
              {{120, 130, "Your memory card (8MB)(for"},
               {100, 160, "PlayStation@2) in MEMORY CARD"},
               {100, 190,
                mt ? "slot 1-A is formatted successfully." : "slot 1 is formatted successfully."},
               {400, 350, "X CONTINUE"}});
    break;
  case MSG_NO_SPACE:
    if (pal)
      DrawLines(0.95f, {{90, 120, "Insufficient free space on memory card"},
                        {90, 150, "(8MB)(for PlayStation?2) in MEMORY"},
                        {90, 180,
                         mt ? "CARD slot 1-A. Insert a memory card "
                            : "CARD slot 1. Insert a memory card "},
                        {90, 210, "(8MB)(for PlayStation?2) with at least"},
                        {90, 240, "(196)KB of free space, or create some "},
                        {90, 270, "space using the console's internal browser."},
                        {90, 300, "Press ~ to continue without saving."}});
    else
      DrawLines(0.95f, {{90, 120, "Insufficient free space on memory card"},
                        {90, 150, "(8MB)(for PlayStation?2) in MEMORY"},
                        {90, 180,
                         mt ? "CARD slot 1-A. Corvale Arcade Trovelle3 "
                            : "CARD slot 1. Corvale Arcade Trovelle3 "},
                        {90, 210, "requires (196)KB of free space to save"},
                        {90, 240, "all game data. Press ~ to continue"},
                        {90, 270, "without saving."},
                        {400, 350, "X CONTINUE"}});
    break;
  case MSG_LOADING:
    DrawLines(1.0f, {{120, 52, "AUTO-LOAD"},
                     {110, 130, "Loading scores and settings, do"},
                     {110, 160, "not remove memory card "},
                     {110, 190, "(8MB)(for PlayStation?2), controller,"},
                     {110, 220, "or reset/switch off console."}});
    break;
  case MSG_ANALOG_MISSING_MULTITAP:
    AnalogMissing(pal, true, 0.93f);
    break;
  case MSG_NO_CONTROLLER:
    DrawLines(0.95f, {{100, 130, "Please insert a controller into controller"},
                      {100, 160, "port 1, and press ~ to continue."}});
    break;
  case MSG_CONTROLLER_REMOVED:
    Draw({100, 53, "CONTROLLER REMOVED"});
    AnalogMissing(pal, mt, 0.95f);
    break;
  case MSG_PAD_DIAGNOSTICS:
  {
    char state[64], connect[64];
    std::snprintf(state, sizeof(state), "The PadState is : %d", padGetLastState());
    std::snprintf(connect, sizeof(connect), "The connect: %d", g_padPorts[0].removed);
    DrawLines(0.95f, {{95, 130, state}, {95, 160, connect}});
    break;
  }
  case MSG_LOAD_FAILED:
    DrawLines(1.0f, {{100, 53, "AUTO-LOAD"},
                     {95, 150, "Load failed! Check memory card"},
                     {95, 170, "(8MB)(for PlayStation~2) in"},
                     {95, 190, mt ? "MEMORY CARD slot 1-A and" : "MEMORY CARD slot 1 and"},
                     {95, 210, "press ~ to try again."},
                     {400, 350, "X TRY AGAIN"}});
    break;
  default:
    break;
  }
}
