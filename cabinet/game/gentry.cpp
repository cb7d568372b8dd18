// gentry.cpp -- the game's block: its entry and its two option tables.
#include "cabinet/game/game.h"
#include "cabinet/kernel/cab_exc.h"

namespace
{
const CabGameInfo s_info = {.entry = game::CabGameMain,
                            .options = game::g_game_options_table,
                            .version = "RACE",
                            .options2 = game::g_race_options_table};
} // namespace

CAB_GAME_LINK(s_info);
