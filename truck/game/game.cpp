// game.cpp -- the GAME module: the blink phases every flashing item reads and the power-on
// start.
#include "truck/game/game.h"

#include "engine/mesh3d.h"
#include "truck/engine/rbody.h"
#include "truck/game/later.h"

// Holds the game-wide pause and blink state and steps the blink phases from one tick counter that
// runs 0-59. game_ModuleReset puts the counter and phases back to zero together, which keeps them
// in step.
int Game_bPauseMenu = 0;
int Game_bPaused = 0;
int Game_bControllerRemoved = 0;
int Game_nBlink = 0;
uint8_t Game_aBlink[4] = {};
int Game_aPortTextures[PORT_TEXTURES] = {-1, -1, -1, -1, -1, -1, -1};

namespace
{
constexpr float REST_THRESHOLD = 0.0833f;
constexpr int ATTRACT_PRESS_START = 14;
} // namespace

int game_ModuleInit()
{
  rbody_SetRestThreshold(REST_THRESHOLD);
  mesh3d_SetColor(0.0f, 0.0f, 0.0f, 0.0f);
  attract_ClearWord();
  return 1;
}

void game_ModuleReset()
{
  Game_nBlink = 0;
  for (uint8_t& b : Game_aBlink)
    b = 0;
}

void game_UpdateBlink(int ticks)
{
  Game_nBlink += ticks;
  // Subtracting keeps the remainder: 59 plus 2 ticks leaves 1. It wraps once per call, so ticks
  // must not exceed 60.
  if (Game_nBlink >= 60)
  {
    Game_nBlink -= 60;
    Game_aBlink[0] ^= 0x81;
  }
  static const float RATES[3] = {1.0f / 30.0f, 1.0f / 20.0f, 1.0f / 15.0f};
  for (int i = 0; i < 3; ++i)
  {
    uint8_t& b = Game_aBlink[i + 1];
    const uint8_t low = static_cast<uint8_t>(static_cast<int>(Game_nBlink * RATES[i]) & 0x7F);
    const bool changed = low != (b & 0x7F);
    b = static_cast<uint8_t>((b & 0x80) | low);
    // Bit 7 flips when the low bits change: at 1/20, counts 19 and 21 give 0 and 1.
    if (changed)
      b ^= 0x80;
  }
}

void game_Start(int)
{
  attract_Cycle(ATTRACT_PRESS_START, 0);
}
