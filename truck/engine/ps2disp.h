// ps2disp.h -- the truck racer's GS frame: screen and buffer set-up, the registers and clear
// that open each frame's packet with the fog transitions, the flip on every second vertical
// blank, the sun's depth probe, developer screenshots and the hand-overs to the loading screen.
#pragma once

#include <cstdint>

struct Ps2DispState
{
  int width, height;
  int fbw;       // buffer width in 64-pixel units
  int pages;     // ceil(width / 64) x ceil(height / 32)
  int drawPage;  // the 32-bit draw surface
  int depthPage; // PSMZ24
  uint32_t frameCounter;
  int field;
  uint64_t vblankTarget;
  int interval;
  int sunVisible;
  int sunX, sunY; // the sky's probe, screen pixels with y from the bottom
  int shotRequested;
  uint32_t shotNumber;
};
extern Ps2DispState ps2disp_State;

void ps2disp_Init();
void ps2disp_SetBuffers(int width, int height);
void ps2disp_SetDrawEnv(int height, int top);
void ps2disp_FrameStart();
void ps2disp_Flip();
void ps2disp_SunProbe();
// The depth buffer back to its cleared value, the picture kept: what was drawn so far lies under
// everything after it and hides nothing from the sun's probe.
void ps2disp_ClearDepth();
void ps2disp_DrawFade();
void ps2disp_SaveScreenshot();
void ps2disp_RequestScreenshot();
void ps2disp_ForgetBoundTexture();
void ps2disp_SyncPath();
// The Glide-style layer's end of frame: close the packet, flip, send, begin the next, open it.
void ps2disp_EndFrame();
// Uploads the current projection to the microprogram (the frame start does it every frame).
void ps2disp_UploadProjection();

void loadEffectBeginLoading();
void loadEffectBeginBoot();
