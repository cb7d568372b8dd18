// gfx.h -- the frame clock every animated thing reads, the transforms between world, view and
// screen for the current camera, the depth-bias and depth-mode state in front of the Glide-style
// layer, the rectangle fill, triangle drawers with the per-frame area budget, 2D point tests,
// the frame-buffer circles, the screen clip window and the moving-window sum.
#pragma once

#include <cstdint>

struct GrVertex;

struct FrameClock
{
  uint32_t frameCounter;
  float frameCounterF;
  float frameDelta;
  uint32_t framesThisStep;
  uint32_t tickRate;
  float tickRateF;
  float frameSeconds;
  float framesPerSecond;
  uint32_t framesPerSecondInt;
};
extern FrameClock gameloop_Clock;
// The game flow's pause flag and the frames counted while it is set.
extern int gameloop_Paused;
extern uint32_t gameloop_PausedFrames;

void gameloop_AdvanceFrame(uint32_t n, uint32_t lag);
void gameloop_ResetFrameCounter(uint32_t value);
void gameloop_ResetFrameTiming();
void gameloop_SetTickRate(uint32_t n);

void gfx_WorldToView(float out[3], const float p[3]);
void gfx_ViewToWorld(float out[3], const float p[3]);
void gfx_WorldToScreen(float out[2], const float v[3]);

// The triangle area a frame may draw through gfx_DrawTriangleBudgeted (0.0 at start).
extern float gfx_AreaBudget;
extern float gfx_AreaUsed;
void gfx_FillRect(int x0, int x1, int y0, int y1);
int gfx_CheckVertex(const GrVertex* v);
void gfx_DrawTriangleList(GrVertex* list, int n);
int gfx_DrawTriangleBudgeted(GrVertex* a, GrVertex* b, GrVertex* c);
void gfx_ResetTriangleArea();
float math_TriangleArea2D(const float a[2], const float b[2], const float c[2]);
// The fill's corner vertices: the caller's colour set-up writes their colour.
extern GrVertex gfx_FillVertices[4];

int gfx_GetDepthBias();
int gfx_SetDepthBias(int level);
int gfx_AddDepthBias(int d);
int gfx_GetDepthMode();
int gfx_SetDepthMode(int mode);
int gfx_Init();

int gfx_PointInTriangle2D(const float t[6], float x, float y);
int gfx_PointInQuad2D(const float q[8], float x, float y);
int gfx_PointInConvexPolygon(const float p[2], int n, const float (*poly)[2], float margin);

void lfb_DrawCircle(int r, int cx, int cy, uint16_t colour);
void lfb_DrawCircle3D(const float p[3], uint16_t colour, float radius);
void lfb_Begin();
void lfb_End();

// The clip window, screen pixels, both ends inclusive.
struct ClipWindow
{
  int32_t xMin, xMax, yMin, yMax;
};
extern ClipWindow gfx_Clip;
void gfx_SetClipWindow(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax);
void gfx_FullScreenClip();

struct MovingSum
{
  uint32_t full;
  uint32_t size;
  uint32_t index;
  float* values;
  float sum;
};
void movingsum_Add(MovingSum* m, float v);
