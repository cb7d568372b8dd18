// ps2disp.h -- the boat racer's display back end on the GS: graphics-memory layout of the two
// frame buffers and the depth buffer, the paced present, the clears of the next frame, the
// view strips of split-screen drawing, the keep-frame picture paste, the depth probe around
// the sun for the lens flare, and the host screenshots of development runs. Main thread only.
// The engine's frame present calls it through the entries of boat/engine/flow.h.
#pragma once

#include <cstdint>

// The buffer layout for a W x H screen, in the GS's units (2048-word pages, 64-pixel widths).
struct Ps2DispLayout
{
  int32_t fbw;    // ceil(W / 64)
  int32_t pages;  // pages of one full-height buffer: fbw x ceil(H / 32)
  int32_t frame0; // page 0
  int32_t frame1; // pages / 2
  int32_t depth;  // pages / 2 + pages
};
Ps2DispLayout ps2disp_ComputeLayout(int width, int height);

// Start-up (the console start-up, between the serial driver and the pad modules): output off,
// GS reset for GSettings' region, graphics memory cleared, layout, loading effect, 2D surfaces,
// the packet buffers and the first frame's packet with its clear, the screenshot key
// combination. Returns 1.
int ps2disp_Init();
// The refresh rate the loading-screen content times its pictures by (50 or 60; 60 at first).
void disp_SetRefreshRate(float hertz);
float disp_RefreshRate();
// Stores the layout and register images for W x H and programs both display circuits.
void ps2disp_SetupBuffers(int width, int height);
// Once per frame after the frame's packet is closed: path sync, depth probe, frame counter and
// buffer index, pacing (after the first present every frame lasts at least two fields), the
// screen-size bands, a requested screenshot when running from the host.
void ps2disp_Present();
// Queued into the current packet: the whole screen to black and depth 0, or only depth 0 (the
// last frame's picture stays).
void ps2disp_ClearScreen();
void ps2disp_ClearDepth();
// Drawing into rows top .. top + height - 1, the strip's centre the drawing origin.
void ps2disp_SetViewStrip(int height, int top);
// Copies a full-screen 32-bit picture into the draw buffer in bands of 128 rows.
void ps2disp_PastePicture(const uint32_t* pixels);
// The 16 x 16 depth block around the probe point: the flag is 1 when ten or more of its 64
// samples hold nothing drawn.
void ps2disp_ProbeDepth();
// The probe's block corner for a point relative to the screen centre (y up), kept inside.
void ps2disp_ProbeCorner(int probeX, int probeY, int width, int height, int* x, int* y);
// Waits for the drawing paths (before mesh memory is released).
void ps2disp_SyncPath();
void ps2disp_RequestScreenshot();
// Writes the draw surface as "host0:image%03d.raw" (640 x 448, R G B) at the next free number.
void ps2disp_SaveScreenshot();

// State for the start-up and tests.
uint32_t ps2disp_FrameCounter();
int ps2disp_BufferIndex();
uint64_t ps2disp_VBlankTarget();
int ps2disp_ExtraFields();
uint32_t ps2disp_ScreenshotNumber();
int ps2disp_ScreenshotRequested();
const Ps2DispLayout& ps2disp_Layout();
