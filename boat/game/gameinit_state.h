// gameinit_state.h -- the engine start-up's module state, shared by the table walk and the
// start-up itself (gameinit.cpp, gameinit_table.cpp).
#pragma once

#include <cstdint>

constexpr int GAMEINIT_TEXT_MAX = 500;

struct GameInitState
{
  int32_t engineStarted;
  int32_t startValueA;
  int32_t startValueB;
  int32_t ticksPerFrame;
  char text[GAMEINIT_TEXT_MAX + 1];
};
extern GameInitState gameinit_State;
