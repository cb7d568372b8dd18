// gcredit.cpp -- the credit watcher, the continue window and the start action.
#include "cabinet/game/gcredit.h"

#include "cabinet/coin/coin.h"
#include "cabinet/game/game.h"
#include "cabinet/game/glater.h"
#include "cabinet/game/glink.h"
#include "cabinet/game/glinkrace.h"
#include "cabinet/game/gsound.h"
#include "cabinet/game/gtourney.h"

namespace game
{
Credits g_credits{};

namespace
{
constexpr uint32_t START_EDGES = 0x240007; // VIEW1-3, ABORT, REVERSE
constexpr uint32_t COIN_GAP_MS = 500;
} // namespace

void credit_watch()
{
  Credits& c = g_credits;
  const int pulses = coin_new_pulses();
  if (pulses > 0)
    c.pending_sounds = uint8_t(c.pending_sounds + pulses);
  const int32_t now = game_clock();
  if (c.pending_sounds && uint32_t(now - c.last_sound_ms) > COIN_GAP_MS)
  {
    c.pending_sounds--;
    c.last_sound_ms = now;
    gsnd_play(0x8090);
  }
  const int32_t word = continue_open() ? coin_cont_credits() : coin_credits();
  if (word == c.word)
    return;
  const uint16_t before = c.credits;
  c.word = word;
  c.credits = uint16_t(uint32_t(word) >> 16);
  c.partial = uint8_t(word >> 8);
  c.cost = uint8_t(word);
  if (c.credits > before)
    gsnd_play(0x8091);
  // The other cabinets hold their track selects open for a player about to start here.
  const LinkPair coin[1] = {{1, int32_t(link_own_slot())}};
  link_send_event(LINK_EV_COIN, 1, coin);
}

bool continue_open()
{
  return g_continues_offered && !g_tournament.on &&
         (g_credits.after_game || g_state == TRKSEL || g_state == CARSEL);
}

bool continue_affordable()
{
  return continue_open() && coin_enough(coin_cont_cost()) != 0;
}

bool start_possible()
{
  return (g_tournament.on && gTourney.coin_mode) || g_credits.free_pending ||
         continue_affordable() || coin_enough(coin_start_cost()) != 0;
}

bool start_action(bool gas)
{
  Credits& c = g_credits;
  // A tournament that starts from one cabinet waits for its start message (or the join page).
  const bool message = g_tournament.on && gTourney.join_mode != JOIN_ANY;
  if (!start_possible())
    return false;
  if (message && !g_tourney_pending_join && !g_tourney_join_screen)
    return false;
  if (c.free_pending)
  {
    c.continued = 0;
    c.free_used = 1;
    c.free_pending = 0;
    return true;
  }
  if (!gas && !g_tournament.quick && !(g_buttons.edge & START_EDGES))
    return false;
  c.free_used = c.free_pending = c.continued = 0;
  if (g_tournament.on && gTourney.coin_mode)
    return true;
  if (continue_affordable())
  {
    coin_spend(coin_cont_cost());
    c.continued = 1;
    return true;
  }
  coin_take_start(1);
  return true;
}
} // namespace game
