// game.h -- the game-wide flags of the main loop and the GAME module: blink phases and the
// power-on start.
#pragma once

#include <cstdint>

extern int Game_bPauseMenu;
extern int Game_bPaused;
extern int Game_bControllerRemoved;
extern int Game_nBlink;
// Blink phases of 60, 30, 20 and 15 ticks: bit 7 a square wave, the low bits the phase.
extern uint8_t Game_aBlink[4];

// The port's textures main loads at start-up (texture-table indices, -1 when not loaded).
enum PortTexture
{
  PORT_TEX_WHITE,
  PORT_TEX_PANEL,  // "pgtex"
  PORT_TEX_PAD1,   // "padklvrn_vx1"
  PORT_TEX_PAD2,   // "padklvrn_vx2"
  PORT_TEX_SELECT, // "PAUSESELECT"
  PORT_TEX_BACK,   // "PAUSE_BACK0"
  PORT_TEX_BAR,    // "opbar"
  PORT_TEXTURES,
};
extern int Game_aPortTextures[PORT_TEXTURES];

// Rigid-body rest threshold, the drawing colour, the attract cycle's word; 1.
int game_ModuleInit();
void game_ModuleReset();
void game_UpdateBlink(int ticks);
// The power-on start: the attract cycle at its "PRESS START BUTTON" page.
void game_Start(int argument);
