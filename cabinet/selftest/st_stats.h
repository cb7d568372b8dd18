// st_stats.h -- the bookkeeping the operator reads: play and idle time by frames, the games
// and their times, and the screens of counters, system errors and histograms.
//
// Serves the main menu and the game's accounting: stat_players, stat_game_end, stat_hist_add,
// stat_hist_bin, stat_screens, stat_screen_entry, stat_reset.
#pragma once

#include <cstdint>

struct StMenu;

// The counters of the statistics page.
enum : int
{
  STAT_COIN1 = 2,
  STAT_IDLE_MINS = 8,
  STAT_PLAY_MINS = 9,
  STAT_NEW_GAMES = 10,
  STAT_EARNED_GAMES = 12,
  STAT_TOTAL_GAMES = 13,
  STAT_GAME_MINS = 14, // 14 + kind: minutes of new, continued and earned games
  STAT_BRAM_ERRORS = 18,
};
constexpr int STAT_POSITIONS = 2;
constexpr uint32_t STAT_MINUTE = 3600, STAT_CHECK = 14400; // frames

// The set of positions playing changed (bit i: position i plays).
void stat_players(uint32_t mask);
// A game at `position` ended: kind 0 new, 1 continued, 2 earned (larger counts as 2).
void stat_game_end(int position, int kind);
// The bin of histogram h that `value` falls in.
int stat_hist_bin(int h, uint32_t value);
void stat_hist_add(int h, uint32_t value);
// The statistics page, the error page, then the histogram menu.
void stat_screens(bool allow_clear);
// The main menu's entry.
int stat_screen_entry(const StMenu* entry);
// Forgets the accumulators (a new run of the records).
void stat_reset();
