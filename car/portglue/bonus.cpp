// bonus.cpp -- the bonus viewer: its pages, input, pictures and the picture view's zoom and pan.
#include "car/portglue/bonus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "car/portglue/optmenu.h"
#include "car/portglue/optmenu_local.h"
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
#include "truck/game/optdraw.h"
#endif
#include "port/font.h"
#include "port/ps2Helper.h"
#include "port/texture.h"

// Runs the bonus viewer: bonus_Run hands each frame to the page named in bonus_State. INFO and
// GALLERY draw first and read the input afterwards, so a change shows on the next frame, while the
// picture view moves the picture before drawing it. The picture view leads back only to GALLERY,
// so the viewer is left from the other two pages. bonus_LoadTextures has to run first, because the
// pages draw through its handles. bonus_SelectPicture fills bonus_Tiles, from which the layout,
// the pan tests and the drawing all take their measures.
BonusViewer bonus_State = {BONUS_PAGE_INFO, 0, 0, 0, 0, 0.0f, 0};
BonusTile bonus_Tiles[4];

namespace
{
using optmenu::Picture;

// The viewer's pictures: panels, tabs, frame, scroll parts, the hints' bar; then the gallery's
// thumbnails and each picture's four tiles.
enum
{
  PIC_HISTORY,
  PIC_GALLERY,
  PIC_L1,
  PIC_R1,
  PIC_SELECTED,
  PIC_SCROLLBAR,
  PIC_ARROW,
  PIC_ARROW3,
  PIC_HINT_BAR,
  PIC_FIXED
};
const char* const FIXED_NAMES[PIC_FIXED] = {"history",     "galley",       "l1",
                                            "r1",          "selected",     "scrollbar",
                                            "arrow_bonus", "arrow_bonus3", "bonus_back2"};
int s_fixed[PIC_FIXED] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
int s_thumbs[BONUS_PICTURES];
int s_tiles[BONUS_PICTURES][4];
// Guards bonus_FreeTextures: before the first load the thumbnail and tile handles are 0, which
// FreeOne would take for a loaded picture.
bool s_loaded = false;

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
const char* const THUMB_NAMES[BONUS_PICTURES] = {"zelvo_1", "zelvo_2"};
// The right tiles' share of their 512 columns, by picture.
constexpr float RIGHT_EXTENT[BONUS_PICTURES] = {0.546875f, 0.55078125f};
#elif PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
const char* const THUMB_NAMES[BONUS_PICTURES] = {"klvrnvx_1", "klvrnvx_2"};
constexpr float RIGHT_EXTENT[BONUS_PICTURES] = {0.546875f, 0.55078125f};
#else
const char* const THUMB_NAMES[BONUS_PICTURES] = {"kesh7316_1", "kesh7316_2", "kesh7316_3",
                                                 "kesh7316_4"};
constexpr float RIGHT_EXTENT[BONUS_PICTURES] = {0.546875f, 0.55078125f, 0.546875f, 0.546875f};
#endif

constexpr int SOUND_SELECT = 2, SOUND_BACK = 4, SOUND_VIEW = 3;

#if PORT_PROGRAM != PORT_PROGRAM_KLVRN_VX
// Replaces each ~ in turn with the next byte of glyphs, in a copy because text is constant. When
// glyphs runs out, the remaining marks stay as they are, and text beyond 63 characters is cut off.
void Hint(float x, float y, const char* text, const char* glyphs, int r, int g, int b)
{
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  for (char* p = buffer; *p && *glyphs; ++p)
    if (*p == '~')
      *p = *glyphs++;
  fontSetColour(r, g, b, 255);
  fontSetLineWidth(640);
  fontSetScale(1.0f, 1.0f);
  fontDrawText(x, y, buffer);
}
#endif

void BackHint()
{
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  bonusdraw_Back();
#else
  Hint(420, 360, "~ BACK", "\x82", 200, 200, 200);
#endif
}

void Grey(float x, float y, const char* text, float scale)
{
  fontSetColour(200, 200, 200, 255);
  fontSetLineWidth(640);
  fontSetScale(scale, scale);
  fontDrawText(x, y, text);
}

// Zoom 0 gives 0.4 and the highest zoom, 70, gives 1.1 times the tiles' own size.
float Scale(int zoom)
{
  return static_cast<float>(zoom) / 100.0f + 0.4f;
}

float PictureWidth(float s)
{
  return static_cast<float>(bonus_Tiles[0].width + bonus_Tiles[1].width) * s;
}

float PictureHeight(float s)
{
  return static_cast<float>(bonus_Tiles[0].height + bonus_Tiles[2].height) * s;
}

void FreeOne(int& picture)
{
  if (picture >= 0)
    texFree(picture);
  picture = -1;
}

int InfoPage()
{
  BonusViewer& v = bonus_State;
  bonus_DrawBackground(0);
  bonus_DrawTabs();
  bonus_DrawScrollArrows();
  BackHint();
  bonus_DrawHistory(0, v.cursor);
  const uint32_t roles = optmenu::Released();
  if (roles & (optmenu::R1 | optmenu::L1))
  {
    optmenu_PlayMenuSound(SOUND_SELECT);
    v.page = BONUS_PAGE_GALLERY;
    v.cursor = 0;
  }
  else if (roles & optmenu::UP)
  {
    if (v.cursor > 0)
    {
      optmenu_PlayMenuSound(SOUND_SELECT);
      --v.cursor;
    }
  }
  else if (roles & optmenu::DOWN)
  {
    // Stops while eight lines still fill the page: with 42 lines the cursor ends at 34.
    if (v.cursor < BONUS_LAST_FIRST_LINE)
    {
      optmenu_PlayMenuSound(SOUND_SELECT);
      ++v.cursor;
    }
  }
  else if (roles & optmenu::TRIANGLE)
  {
    optmenu_PlayMenuSound(SOUND_BACK);
    return 1;
  }
  return 0;
}

int GalleryPage()
{
  BonusViewer& v = bonus_State;
  bonus_DrawBackground(1);
  bonus_DrawTabs();
  bonus_DrawGallery(v.cursor);
  BackHint();
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  bonusdraw_View();
#else
  Hint(300, 360, "~ VIEW", "\x80", 200, 200, 200);
#endif
  const uint32_t roles = optmenu::Released();
  const int step = optmenu::StickStepX();
  if (roles & (optmenu::R1 | optmenu::L1))
  {
    optmenu_PlayMenuSound(SOUND_SELECT);
    v.page = BONUS_PAGE_INFO;
    v.cursor = 0;
  }
  else if ((roles & optmenu::LEFT) || step == -1)
  {
    optmenu_PlayMenuSound(SOUND_SELECT);
    // Wraps round both ways: with four pictures, left from 0 goes to 3, and right from 3 goes to
    // 0.
    v.cursor = v.cursor - 1 < 0 ? BONUS_PICTURES - 1 : v.cursor - 1;
  }
  else if ((roles & optmenu::RIGHT) || step == 1)
  {
    optmenu_PlayMenuSound(SOUND_SELECT);
    v.cursor = v.cursor + 1 >= BONUS_PICTURES ? 0 : v.cursor + 1;
  }
  else if (roles & optmenu::TRIANGLE)
  {
    optmenu_PlayMenuSound(SOUND_BACK);
    return 1;
  }
  else if (roles & optmenu::CROSS)
  {
    optmenu_PlayMenuSound(SOUND_VIEW);
    // The tiles must be filled before the picture view runs, as it measures and draws from them.
    // Zoom and pan start afresh at each opening.
    bonus_SelectPicture(v.cursor);
    v.zoom = v.panX = v.panY = 0;
    v.page = BONUS_PAGE_PICTURE;
  }
  return 0;
}

// The frame's end is the program's own present here; the view draws into the frame as the
// other pages do.
int PictureView()
{
  BonusViewer& v = bonus_State;
  const int dx = optmenu::LeftStickXHeld();
  // Each axis is tested by itself, so a pan blocked one way can still move the other. A refused
  // step leaves the old pan as it was instead of moving part of the way.
  if (bonus_CanPanX(v.zoom, v.panX + dx))
    v.panX += dx;
  const int dy = optmenu::LeftStickYHeld();
  if (bonus_CanPanY(v.zoom, v.panY + dy))
    v.panY += dy;
  // The zoom may change after the pan tests without carrying the picture off the centre, because
  // the pan limits are the same at every zoom (see bonus_CanPanX).
  v.zoom = std::clamp(v.zoom + optmenu::RightStickYHeld(), 0, 70);
  bonus_DrawPicture(v.zoom, v.panX, v.panY);
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  bonusdraw_Help();
#else
  Picture(s_fixed[PIC_HINT_BAR], 50, 320, 590, 400);
  Hint(90, 340, "~ MOVE  ~ ZOOM IN/OUT  ~ BACK", "\x8b\x8c\x82", 255, 255, 255);
#endif
  if (optmenu::Released() & optmenu::TRIANGLE)
  {
    optmenu_PlayMenuSound(SOUND_BACK);
    v.page = BONUS_PAGE_GALLERY;
  }
  return 0;
}
} // namespace

// Overwrites the handles without freeing them, so a reload needs bonus_FreeTextures first.
void bonus_LoadTextures()
{
  for (int i = 0; i < PIC_FIXED; ++i)
    s_fixed[i] = texLoad(FIXED_NAMES[i]);
  for (int i = 0; i < BONUS_PICTURES; ++i)
    s_thumbs[i] = texLoad(THUMB_NAMES[i]);
  for (int i = 0; i < BONUS_PICTURES; ++i)
    for (int t = 0; t < 4; ++t)
    {
      char name[24];
      std::snprintf(name, sizeof name, "%s%c", THUMB_NAMES[i], 'a' + t);
      // Tiles meet edge to edge: clamped, so that no tile's filtering reaches round to its
      // far edge at a seam. (The car racer's loader marks them with a flag of its own; this
      // build's bit of that value means reverse blending.)
      s_tiles[i][t] = texLoad(name);
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
      if (s_tiles[i][t] >= 0)
        texGetEntry(s_tiles[i][t])->flags |= TEX_CLAMPED;
#endif
    }
  s_loaded = true;
}

void bonus_FreeTextures()
{
  if (!s_loaded)
    return;
  for (int& p : s_fixed)
    FreeOne(p);
  for (int& p : s_thumbs)
    FreeOne(p);
  for (auto& tiles : s_tiles)
    for (int& p : tiles)
      FreeOne(p);
  s_loaded = false;
}

int bonus_HelpBarPicture()
{
  return s_fixed[PIC_HINT_BAR];
}

void bonus_ResetTimer()
{
  bonus_State.lastSwitch = ps2GetSeconds();
  bonus_State.frame = 0;
}

int bonus_Run(int, GameOptionInfo*)
{
  switch (bonus_State.page)
  {
  case BONUS_PAGE_INFO:
    return InfoPage();
  case BONUS_PAGE_GALLERY:
    return GalleryPage();
  case BONUS_PAGE_PICTURE:
    return PictureView();
  default:
    return 0;
  }
}

void bonus_DrawBackground(int page)
{
  BonusViewer& v = bonus_State;
  const float now = ps2GetSeconds();
  // Moves on one frame at most per call, however much time has passed, so a slow spell slows the
  // animation instead of skipping frames. The count runs from 0 to 30 and starts again at 0.
  if (now - v.lastSwitch > 0.05f)
  {
    v.frame = v.frame >= 30 ? 0 : v.frame + 1;
    v.lastSwitch = now;
  }
  if (v.frame >= 0 && v.frame < OPTIONS_BACKGROUND_FRAMES)
    Picture(optmenu_Background[v.frame], 0, 0, 640, 448);
  Picture(s_fixed[page == 0 ? PIC_HISTORY : PIC_GALLERY], 30, 30, 610, 418);
}

void bonus_DrawTabs()
{
  Picture(s_fixed[PIC_L1], 75, 35, 120, 60);
  Picture(s_fixed[PIC_R1], 530, 35, 575, 60);
  Picture(s_fixed[PIC_ARROW], 580, 35, 600, 60);
  // The texture corners are given in reverse, which turns the arrow half round, so one picture
  // serves both sides.
  Picture(s_fixed[PIC_ARROW], 50, 35, 70, 60, 1, 1, 0, 0);
  Grey(170, 35, "INFO", 0.9f);
  Grey(290, 35, "GALLERY", 0.9f);
}

void bonus_DrawScrollArrows()
{
  Picture(s_fixed[PIC_ARROW3], 550, 110, 570, 130, 1, 1, 0, 0);
  Picture(s_fixed[PIC_ARROW3], 550, 340, 570, 360);
}

void bonus_DrawHistory(int, int first)
{
  if (first < 0)
    first = 0;
  if (first >= BONUS_HISTORY_LINES)
    return;
  bonus_DrawScrollThumb(first, BONUS_HISTORY_LINES);
  // The lines start at 95 and stand 30 apart, and the last one above 311 is at 305. That makes the
  // eight lines BONUS_LAST_FIRST_LINE counts on.
  float y = 95;
  for (int line = first; y < 311 && line < BONUS_HISTORY_LINES; ++line, y += 30)
    Grey(80, y, bonus_History[line], 1.0f);
}

void bonus_DrawScrollThumb(int first, int count)
{
  if (count <= 0)
    return;
  // The track is 210 high, from 130 to 340, where the lower arrow begins. With 39 lines the thumb
  // is 43 high, as 8 / 39 * 210 is about 43.08 and is cut to a whole number. At the last first
  // line, 31, it runs from about 296.9 to 339.9.
  const float top = 130 + static_cast<float>(first) / static_cast<float>(count) * 210;
  const float height =
      static_cast<float>(static_cast<int>(std::min(8.0f / static_cast<float>(count), 1.0f) * 210));
  Picture(s_fixed[PIC_SCROLLBAR], 555, top, 567, top + height);
}

void bonus_DrawGallery(int selection)
{
  for (int i = 0; i < BONUS_PICTURES; ++i)
    Picture(s_thumbs[i], 85 + 120.0f * i, 155, 185 + 120.0f * i, 285);
  Picture(s_fixed[PIC_SELECTED], 68 + 120.0f * selection, 140, 200 + 120.0f * selection, 300);
}

void bonus_SelectPicture(int picture)
{
  picture = std::clamp(picture, 0, BONUS_PICTURES - 1);
  const float f = RIGHT_EXTENT[picture];
  // 0.546875 of 512 columns is 280, and 0.55078125 is 282. The texture coordinate u ends at the
  // same fraction, so the right tiles are cut off there and not squeezed.
  const int rightWidth = static_cast<int>(512 * f);
  for (int t = 0; t < 4; ++t)
  {
    BonusTile& tile = bonus_Tiles[t];
    const bool right = t == 1 || t == 3;
    tile.width = right ? rightWidth : 512;
    tile.height = 512;
    tile.u = right ? f : 1.0f;
    tile.v = 1.0f;
    tile.picture = s_tiles[picture][t];
  }
  bonus_LayoutZoom(0);
}

// Centres the picture on the 640 by 448 screen, its tiles edge to edge. At zoom 0 a picture 792
// wide and 1024 high shows at 316.8 by 409.6, so its corner lies at 161.6, 19.2. The tiles' sizes
// must already be filled in.
void bonus_LayoutZoom(int zoom)
{
  const float s = Scale(zoom);
  const float x0 = (640 - PictureWidth(s)) / 2;
  const float y0 = (448 - PictureHeight(s)) / 2;
  const float xs[4] = {x0, x0 + 512 * s, x0, x0 + 512 * s};
  const float ys[4] = {y0, y0, y0 + 512 * s, y0 + 512 * s};
  for (int t = 0; t < 4; ++t)
  {
    BonusTile& tile = bonus_Tiles[t];
    tile.x = xs[t];
    tile.y = ys[t];
    tile.shownWidth = static_cast<float>(tile.width) * s;
    tile.shownHeight = static_cast<float>(tile.height) * s;
  }
}

void bonus_DrawPicture(int zoom, int x, int y)
{
  bonus_LayoutZoom(zoom);
  const float s = Scale(zoom);
  // A pan step is 10 picture columns or rows, scaled with the zoom: 4 screen units at zoom 0 and
  // 11 at zoom 70. This keeps the same point of the picture at the screen's centre while zooming.
  const float dx = 10 * s * static_cast<float>(x), dy = 10 * s * static_cast<float>(y);
  for (const BonusTile& tile : bonus_Tiles)
    Picture(tile.picture, tile.x + dx, tile.y + dy, tile.x + dx + tile.shownWidth,
            tile.y + dy + tile.shownHeight, 0, 0, tile.u, tile.v);
}

// The picture's edges where the pan would put them, each counted once: the pan stops when an
// edge would cross the screen's centre, whichever way the picture moves.
bool bonus_CanPanX(int zoom, int x)
{
  // The scale cancels out of the limit, which is the picture's width / 20 in steps. A picture 792
  // wide gives 39.6, so the pan can reach 39 steps either way; bonus_CanPanY gives 51 for a height
  // of 1024.
  const float s = Scale(zoom);
  const float w = PictureWidth(s);
  const float left = (640 - w) / 2 + 10 * s * static_cast<float>(x);
  return left <= 320 && left + w >= 320;
}

bool bonus_CanPanY(int zoom, int y)
{
  const float s = Scale(zoom);
  const float h = PictureHeight(s);
  const float top = (448 - h) / 2 + 10 * s * static_cast<float>(y);
  return top <= 224 && top + h >= 224;
}
