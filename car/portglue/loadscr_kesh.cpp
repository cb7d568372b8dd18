// loadscr_kesh.cpp -- the car racer's two loading pages: the start-up page (8) over the launch
// picture and the in-game page (1) over the last frame drawn, each with the studio logo blinking
// in its corner, drawn by the loading-screen thread and presented when a blank has passed.
#include <cstdint>

#include "car/portglue/loadscr.h"
#include "car/portglue/screensize.h"
#include "port/d2d_main.h"
#include "port/d2d_mem.h"
#include "port/di_rpc_ee.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"

namespace
{
D2dSurface s_pagePicture, s_logoPicture, s_extraPicture;
int s_logoX = 0, s_logoY = 0;
uint32_t s_pageStart = 0; // blank count at the page's set-up
uint32_t s_lastFrame = 0; // blank count of the last presented page frame

constexpr int BLINK_FIELDS = 60;
constexpr int LOGO_MARGIN = 30;

// One frame of the page (the loading thread, under the effect's lock).
void DrawPage(int page)
{
  const D2dSurface* drawn = d2dGetDrawSurface();
  const D2dDrawParams opaque{128, 128, 128, 128, 1, 0, 0, 0};
  const D2dDrawParams black{0, 0, 0, 128, 0, 0, 0, 1};
  d2dDrawSprite(drawn, 0, 0, drawn->width, drawn->height, nullptr, 0, 0, 0, 0, &black);
  const float w = page == LOADSCR_BOOT ? GSettings.width : s_pagePicture.width;
  const float h = page == LOADSCR_BOOT ? GSettings.height : s_pagePicture.height;
  d2dDrawSprite(drawn, 0, 0, w, h, &s_pagePicture, 0, 0, s_pagePicture.width, s_pagePicture.height,
                &opaque);
  const uint32_t now = loadEffectFrame();
  const int t = static_cast<int>((now - s_pageStart) % BLINK_FIELDS);
  const float alpha = static_cast<float>(t < 30 ? t : BLINK_FIELDS - t) / 30.0f;
  d2dDrawAlpha(&s_logoPicture, static_cast<float>(s_logoX), static_cast<float>(s_logoY),
               s_logoPicture.width, s_logoPicture.height, alpha);
  if (now != s_lastFrame)
  {
    screensize_Present(0);
    s_lastFrame = now;
  }
}
} // namespace

void loadscr_Content(int page, const void*)
{
  loadEffectSetCommand(page);
  loadEffectSetMode(LOADEFFECT_NONE, nullptr);
  loadEffectSetContentHook(DrawPage);
  s_lastFrame = loadEffectFrame();
  d2dResetVram();
  d2dAllocSurface(&s_pagePicture, d2dScreenWidth(), d2dScreenHeight(), 16, 0);
  bool loaded;
  if (page == LOADSCR_BOOT)
  {
    d2dDraw(&s_pagePicture, d2dGetDisplaySurface(), 0, 0, d2dGetDisplaySurface()->width,
            d2dGetDisplaySurface()->height);
    loadEffectLoadPicture("ps2data\\kesh_launch.x16", &s_pagePicture, 0, 1);
    loadEffectLoadPicture("ps2data\\vxlogo00.x16", &s_logoPicture, 0, 1);
    // Only the last load decides, though the page never draws that picture.
    loaded = loadEffectLoadPicture("ps2data\\pressstart.x16", &s_extraPicture, 0, 1) != 0;
  }
  else
  {
    d2dDraw(&s_pagePicture, d2dGetDrawSurface(), 0, 0, d2dGetDrawSurface()->width,
            d2dGetDrawSurface()->height);
    loaded =
        (diIsImageOpen() ? loadEffectLoadPicture("ps2data\\vxlogo00.x16", &s_logoPicture, 0, 1)
                         : loadEffectLoadPicture("cddata\\vxlogo00.x16", &s_logoPicture, 0)) != 0;
  }
  if (!loaded)
  {
    loadEffectSetCommand(0);
    return;
  }
  s_logoX = d2dScreenWidth() - s_logoPicture.width - LOGO_MARGIN;
  s_logoY = d2dScreenHeight() - s_logoPicture.height - LOGO_MARGIN;
  s_pageStart = loadEffectFrame();
}
