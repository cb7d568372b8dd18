// screens.cpp -- the front-end screens' return path and their animated background.
#include "car/frontend/screens.h"

#include "car/core/clock.h"
#include "car/core/inst.h"
#include "car/core/mode.h"
#include "car/core/model.h"
#include "car/core/res.h"
#include "car/core/view.h"
#include "car/visuals/sprite.h"

namespace
{
constexpr float RATE = 0.2f;
// The quads lie at the far distance, so that everything else is drawn over them.
constexpr float FAR = 16777000.0f;
constexpr uint16_t QUAD_FLAGS = 0x1210;
constexpr uint8_t QUAD_COLOUR[4] = {0x00, 0x00, 0xc0, 0xff};

constexpr BgQuad Quad(float a, float b, float c, float d)
{
  return {a, b, c, d, RATE, RATE, {0, 0, 0, 0}, {0, 0, 0, 0}};
}

// The background's picture, kept only for its group: the quads show the scrolling copy.
int BgCallback(SpriteNode*)
{
  return 1;
}
constexpr int16_t SCREEN_W = 640, SCREEN_H = 448;
const SpriteDesc BG_DESC[] = {
    {"BACKGROUND", 0, 0, SCREEN_W, SCREEN_H, 16, 463, 0, 639, 0, 0, 255, BgCallback, 0, nullptr}};
// The race-setup screen takes the picture's lower band.
const SpriteDesc BG_DESC_RACESETUP[] = {
    {"BACKGROUND", 0, 0, SCREEN_W, SCREEN_H, 560, 1007, 0, 639, 0, 0, 255, BgCallback, 0, nullptr}};

int ViewRow()
{
  const int views = g_numViews < 1 ? 1 : g_numViews > 4 ? 4 : g_numViews;
  return views - 1;
}
} // namespace

// One view: four quarters around the centre; two views: a left and a right half each; three
// or four: one quad a view.
BgQuad BgQuadTable[4][4] = {
    {Quad(-1, 0, -1, 0), Quad(1, 0, -1, 0), Quad(1, 0, 1, 0), Quad(-1, 0, 1, 0)},
    {Quad(-2, 0, -1, 1), Quad(2, 0, -1, 1), Quad(2, 0, 1, -1), Quad(-2, 0, 1, -1)},
    {Quad(-1, 1, -1, 1), Quad(1, -1, -1, 1), Quad(1, -1, 1, -1), Quad(-1, 1, 1, -1)},
    {Quad(-1, 1, -1, 1), Quad(1, -1, -1, 1), Quad(1, -1, 1, -1), Quad(-1, 1, 1, -1)},
};
const uint8_t BgQuadViewMask[4][4] = {{1, 1, 1, 1}, {2, 2, 1, 1}, {4, 8, 2, 1}, {4, 8, 2, 1}};
int32_t BgResumeFlag[4] = {};
Label* BgQuadLabel[4] = {};
SpriteNode* BgGroup = nullptr;

void menubg_Create()
{
  const int row = ViewRow();
  uint16_t pictureId = 0;
  PictureRecord* picture =
      model_FindPicture("BACKGROUND_SFX", &pictureId, 0, g_displaySetLimit - 1);
  for (int q = 0; q < 4; q++)
  {
    if (BgQuadLabel[q])
      continue;
    const BgQuad& quad = BgQuadTable[row][q];
    const float corner[4][2] = {
        {quad.b, quad.d}, {quad.a, quad.d}, {quad.a, quad.c}, {quad.b, quad.c}};
    float positions[12];
    for (int k = 0; k < 4; k++)
    {
      positions[3 * k] = corner[k][0] * FAR;
      positions[3 * k + 1] = corner[k][1] * FAR;
      positions[3 * k + 2] = FAR;
    }
    Label* label = label_Create(4, positions, pictureId, QUAD_COLOUR,
                                static_cast<uint16_t>(BgQuadViewMask[row][q] | QUAD_FLAGS),
                                picture != nullptr);
    BgQuadLabel[q] = label;
    if (!label)
      continue;
    label_Show(label);
    if (BgResumeFlag[row] == 1)
      for (int k = 0; k < 4; k++)
      {
        label->vertices[k].u = quad.u[k];
        label->vertices[k].v = quad.v[k];
      }
  }
  if (!BgGroup)
  {
    BgGroup = ui_CreateGroup(0, 0, (g_gameMode & MODE_RACESETUP) ? BG_DESC_RACESETUP : BG_DESC, 1);
    if (BgGroup)
    {
      BgGroup->hidden = 1;
      ui_SyncSprite(BgGroup);
    }
  }
}

void menubg_Animate()
{
  const int row = ViewRow();
  const float dt = g_frameSeconds;
  for (int q = 0; q < 4; q++)
  {
    Label* label = BgQuadLabel[q];
    if (!label)
      continue;
    BgQuad& quad = BgQuadTable[row][q];
    int wu = 0, wv = 0;
    for (int k = 0; k < 4; k++)
    {
      LabelVertex& v = label->vertices[k];
      v.u += quad.su * dt;
      v.v += quad.sv * dt;
      wu += (v.u <= -1.0f) - (v.u >= 1.0f);
      wv += (v.v <= -1.0f) - (v.v >= 1.0f);
    }
    // Only a quad wholly past a texture edge wraps, so that its texture never stretches.
    const float du = wu == -4 ? -1.0f : wu == 4 ? 1.0f : 0.0f;
    const float dv = wv == -4 ? -1.0f : wv == 4 ? 1.0f : 0.0f;
    for (int k = 0; k < 4; k++)
    {
      LabelVertex& v = label->vertices[k];
      v.u += du;
      v.v += dv;
      quad.u[k] = v.u;
      quad.v[k] = v.v;
    }
    BgResumeFlag[row] = 1;
  }
}

void menubg_Free()
{
  if (BgGroup)
  {
    ui_DestroyGroup(BgGroup);
    BgGroup = nullptr;
  }
  for (Label*& label : BgQuadLabel)
    if (label)
    {
      label_Free(label);
      label = nullptr;
    }
}

uint32_t screen_ReturnNext(uint32_t own, uint32_t mark)
{
  switch (own)
  {
  case MODE_INTRO:
    return MODE_TITLE;
  case MODE_TITLE:
    return MODE_PROFILES;
  case MODE_PROFILES:
    return MODE_MAINMENU;
  case MODE_MAINMENU:
    return mark == MODE_SERIES ? MODE_SERIES : MODE_RACESETUP;
  case MODE_SERIES:
    return MODE_RACESETUP;
  case MODE_RACESETUP:
    return MODE_CARSEL;
  case MODE_CARSEL:
    return MODE_RACE_REQUESTED;
  default:
    return 0;
  }
}

bool screen_Enter(uint32_t own)
{
  if (g_gameModeMark == own)
  {
    g_gameModeMark = MODE_STARTUP;
    return true;
  }
  if (g_gameModeMark == MODE_STARTUP)
    return true;
  // A screen off the path runs as usual rather than leave the player on a blank frame.
  const uint32_t next = screen_ReturnNext(own, g_gameModeMark);
  if (!next)
    return true;
  mode_Request(next);
  return false;
}
