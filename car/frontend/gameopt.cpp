// gameopt.cpp -- the game options' defaults (see gameopt.h).
#include "car/frontend/gameopt.h"

#include "car/visuals/msg.h"

namespace
{
// -1 marks the language, which defaults to the current one.
constexpr int8_t DEFAULTS[GAME_OPTION_COUNT] = {1,  1, 1,  1, 1, 1, 1,  1, 1,  0, 1,  1, 10, 10,
                                                18, 0, -1, 1, 1, 0, 0,  3, 5,  1, 2,  0, 2,  0,
                                                0,  0, 0,  0, 0, 0, 69, 5, 30, 0, 10, 8, 0};
} // namespace

int8_t OptionValues[GAME_OPTION_COUNT] = {1,  1, 1, 1, 1, 1, 1,  1, 1,  0, 1,  1, 10, 10,
                                          18, 0, 0, 1, 1, 0, 0,  3, 5,  1, 2,  0, 2,  0,
                                          0,  0, 0, 0, 0, 0, 69, 5, 30, 0, 10, 8, 0};

int gameopt_Default(int n)
{
  if (n < 0 || n >= GAME_OPTION_COUNT)
    return 0;
  return n == OPT_LANGUAGE ? g_language : DEFAULTS[n];
}
