// bonus.h -- the options menu's bonus viewer: INFO, a scrolling fact sheet and history of the
// arcade game, and GALLERY, its pictures, each opened full size as four tiles, zoomed with the
// right stick and moved with the left. The menu calls bonus_Run once a frame while its bonus
// page is open.
#pragma once

#include <cstdint>

#include "port/port_program.h"

struct GameOptionInfo;

// Pages of the viewer.
constexpr int32_t BONUS_PAGE_INFO = 0, BONUS_PAGE_GALLERY = 1, BONUS_PAGE_PICTURE = 2;

// The viewer's state; nothing resets it when the viewer is left, so a visit resumes.
struct BonusViewer
{
  int32_t page;   // BONUS_PAGE_*
  int32_t cursor; // INFO: the first history line shown; GALLERY: the selected picture
  int32_t zoom;   // 0-70
  int32_t panX, panY;
  float lastSwitch; // clock of the last background frame switch
  int32_t frame;    // background frame 0-30
};
extern BonusViewer bonus_State;

// One tile of the picture view: its size in the full picture, the texture coordinates' extents,
// its picture and where it is shown.
struct BonusTile
{
  int32_t width, height;
  float u, v;
  int picture;
  float x, y, shownWidth, shownHeight;
};
// The shown picture's tiles: top-left, top-right, bottom-left, bottom-right.
extern BonusTile bonus_Tiles[4];

// This program's gallery and history text.
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
constexpr int BONUS_PICTURES = 2;
constexpr int BONUS_HISTORY_LINES = 42;
#elif PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
constexpr int BONUS_PICTURES = 2;
constexpr int BONUS_HISTORY_LINES = 39;
#else
constexpr int BONUS_PICTURES = 4;
constexpr int BONUS_HISTORY_LINES = 33;
#endif
// The largest first line of INFO: its last screen shows the last eight lines.
constexpr int BONUS_LAST_FIRST_LINE = BONUS_HISTORY_LINES - 8;
extern const char* const bonus_History[BONUS_HISTORY_LINES];

// One frame of the viewer: 1 when the player leaves it, else 0. The game index is passed on to
// the history, which does not use it.
int bonus_Run(int game, GameOptionInfo* options);
// Loads and frees the viewer's pictures (with the options menu's).
void bonus_LoadTextures();
void bonus_FreeTextures();
// Background timer := now, frame 0 (the options menu's reset).
void bonus_ResetTimer();
// The picture view's hint bar (-1 until loaded).
int bonus_HelpBarPicture();

// Drawing steps of a frame.
void bonus_DrawBackground(int page);
void bonus_DrawTabs();
void bonus_DrawScrollArrows();
void bonus_DrawHistory(int game, int first);
void bonus_DrawScrollThumb(int first, int count);
void bonus_DrawGallery(int selection);
// Fills the tile records of picture 0-BONUS_PICTURES-1 and lays them out at zoom 0.
void bonus_SelectPicture(int picture);
void bonus_LayoutZoom(int zoom);
void bonus_DrawPicture(int zoom, int x, int y);
// Whether a pan step to x (or y) keeps the picture over the screen's centre.
bool bonus_CanPanX(int zoom, int x);
bool bonus_CanPanY(int zoom, int y);
