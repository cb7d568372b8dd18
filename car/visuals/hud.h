// hud.h -- the race HUD: its sprite groups built per race from the descriptor tables, the
// per-player lap-time state, the HUD coins' spin, and the displays the element nodes run.
#pragma once

#include <cstdint>

struct SpriteNode;

constexpr int HUD_PLAYERS = 4;

struct HudState
{
  SpriteNode* splitFrame; // between the views with two or three; survives hud_Free
  SpriteNode* elements;   // the per-view instruments and read-outs
  uint8_t built;
  float lapShowTimer[HUD_PLAYERS]; // seconds the lap time still shows
  float lapTime[HUD_PLAYERS];      // the last completed lap
  float lastSplit[HUD_PLAYERS];    // race time at the last completed lap
  float coinAngle;                 // radians; grows by pi a second while the race runs
};
extern HudState g_hud;
// The remaining-time display's next beep mark and, per view, when its car last drove the
// right way; both keep their values from race to race.
extern int32_t g_hudTimeLimitBeep;
extern float g_hudRightWaySince[HUD_PLAYERS];

// Once a race (the race flow calls it every frame; nothing happens while built).
void hud_Build();
// Once a published frame, after the cameras are placed.
void hud_Update();
// In the renderer's 2D pass.
void hud_DrawText();
void hud_Free();
void hud_FreeSplitFrame();
void hud_ShowLapTime(int player, float splitTime);
// Sets the node's hidden flag, refreshing its element only on a change; answers the flag.
int8_t hud_SetHidden(SpriteNode* node, int hidden);
