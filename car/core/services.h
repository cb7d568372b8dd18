// services.h -- what the core calls in the car racer's modules that car_core does not hold
// (port glue, textures, object sets, instances, sprites, messages, pads, front end). The program
// links them; the core's tests link recorders (tests/support/car).
#pragma once

#include <cstdint>

// Asks the I/O processor to load a whole file of the disk image into its read cache.
void diPreloadFile(const char* path);

// The texture manager, object sets (obj.h; the resource sets' tests record them), instance
// tables, sprites, messages, GS path, pads and the front end: what the resource sets call around
// loading and unloading a set.
struct ObjectRecord;
void tex_LoadSet(int slot, const char* baseName);
void tex_FreeSet(int slot);
int obj_LoadSet(int slot, const char* baseName, int fileIndex); // 1 loaded, 0 a file missing
void obj_FreeSet(int slot);
ObjectRecord* obj_Link(const char* name, void* owner);
void obj_CheckLinked();
void obj_ResolveMaterials();
void obj_Inflate(ObjectRecord* object);
void obj_InflateRound(ObjectRecord* object);
void inst_ResetTablesForRace();
void ui_ResetSprites();
void msg_Init();
void res_MarkSpecialTextures(void* picture);
void gs_SyncPath();
void padRead();
int input_ScanPorts();
void game_FreePadPrompt();
int pak_SizeToKB(int bytes);
void mode_Request(uint32_t mode);
void input_SetPortInMenus(int port, int on);
void input_SetPortFlag(int port, int on);

// The frame presentation's neighbours: the port glue's vertical-blank count and loading-screen
// query, the screen-size presentation that shows a frame, the pause overlay, the camera debug
// print, the 2D layer's and the text system's frame hooks.
extern uint64_t g_vblankCount;
int loadscr_IsIdle();
void screensize_Present(int wait);
void pause_DrawOverlay();
void cam_DebugPrint();
void draw2d_BeginFrame();
void draw2d_EndFrame();
void font_ResetState();
// The race set-up's track index and the front end's game type (0-6), read by the texture rules.
extern int32_t g_trackIndex;
extern int32_t g_gameType;
// The 2D layer the element passes draw through (it sends to rend_TexturedRect and
// rend_FillRect).
struct PictureRecord;
void draw2d_SetClip(int x0, int y0, int x1, int y1);
void draw2d_SetAlpha(int alpha);
void draw2d_SetDepthLayer(int layer);
void draw2d_SetState(int bits);
void draw2d_ClearState(int bits);
void draw2d_SetColor(const uint8_t* colour);
void draw2d_TexturedRect(PictureRecord* picture, int x0, int y0, int x1, int y1, int u, int v);
void draw2d_FillRect(int x0, int y0, int x1, int y1, const uint8_t* colour);
