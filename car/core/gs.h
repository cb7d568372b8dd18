// gs.h -- the GS start-up, the set-up packets that begin a frame, a view and the 2D overlay,
// the frame protocol, the frame-rate modes and the pacing of frames to the vertical blank.
#pragma once

#include <cstdint>

struct Viewport;

struct GsDrawEnv
{
  int32_t width, height;
  int32_t bufferWidth;  // 64-pixel units
  int32_t page0, page1; // display and draw buffers, 8 KB pages
  int32_t frameFormat;
  int32_t depthPage;
  int32_t depthFormat;
};
extern GsDrawEnv g_gsDrawEnv;

extern uint64_t g_vblankTarget;
extern int32_t g_frameRateMode; // 0 30 fps, 1 40, 2 45, 3 any other
extern int32_t g_displayCount;
// The fog colour (red | green << 8 | blue << 16) the VU1 view set-up copied last.
extern uint32_t g_vuFogColor;

void gs_Init();
void gs_InitDrawEnv(int width, int height);
void gs_StartFrameBuffers();
void gs_StartFrame();
void gs_PresentFrame();
void gs_WriteFrameClear();
void gs_WriteFrameSetup();
void gs_WriteViewSetup(const Viewport* view);
void gs_FlipFrame();
void gs_SetFrameRate(int framesPerSecond);
int gs_GetFrameRateMode();
void gs_SyncPath();
int gs_IsHalfHeight();
void gs_UnloadHook();
void gs_RaceDrawHook(int on);
void gs_RaceEndHook();

// The screen coordinate of a layout-screen position relative to a centre, as the GS takes it:
// (scaled value + 2048) x 16.
uint32_t gs_CoordX(int x);
uint32_t gs_CoordY(int y);

// The frame counter and clock rates the frame flip and the frame-rate mode set.
extern int32_t g_frameCounter;
extern int32_t g_ticksPerSecond;
extern float g_secondsPerTick;
