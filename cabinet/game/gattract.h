// gattract.h -- the attract sequence: twenty pages with their durations, the cycle counter
// and its skips, MUSIC held and released, the attract audio timers, the movies, the demo races
// behind the table and advisory pages, the name-entry and table pages, the credit message and
// the results screen.
//
// Serves the game flow (attract_start, attract_step, results_show, results_hide) and the
// loads (attract_page, screens_credit_reset, logo_hide); the helpers are open for the tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace game
{
constexpr int ATTRACT_PAGES = 20;
constexpr int32_t PAGE_NAME_ENTRY = 0, PAGE_MOVIE4 = 11, PAGE_TOURNAMENT = 17, PAGE_LOGO = 18,
                  PAGE_JOIN = 19;
// Seconds by page.
extern const int16_t g_page_seconds[ATTRACT_PAGES];
// The five movies (1-5): the first frame's texture and the frame count.
struct Movie
{
  const char* first;
  int32_t frames;
};
extern const Movie g_movies[6];
constexpr int32_t MOVIE_FRAME_MS = 44;
constexpr float GAME_VERSION = 1.00f;

struct Attract
{
  int32_t page, shown; // -1 none
  uint8_t cycle;
  int32_t music_press_ms; // MUSIC's press (0 not held)
  int32_t music_restart_ms, music_since_ms;
  bool movie_sound;
  int32_t movie_sound_ms;
  int32_t attract_tune;
  // The movie on show: its number, frame (-1 before the first), the last frame's time.
  int32_t movie, frame, frame_ms;
  bool loop;
  bool demo, displays; // a demo race runs; with the race displays
  bool advance;        // another cabinet's game start: the page moves on at once
};
extern Attract g_attract;

// Start-up: page 11 for 8 s, nothing shown, the cycle counter at 4.
void attract_start();
// The page after `page` with the cycle counter (a wrap counts a pass) and the skips: 7, 9 and
// 12 only on every fifth pass, 11 when a random value below the clock (ms) is above 900,000,
// 15 in tournament mode.
int32_t attract_next_page(int32_t page, uint8_t& cycle, int32_t clock_ms, bool tournament);
// One frame's page sequencing on MUSIC (its level and edge) and the state timer: the page in
// `a` moved on; the state timer's new duration in ms, or -1 to leave it.
int32_t attract_sequence(Attract& a, int32_t now, uint32_t level, uint32_t edge, bool timer_done,
                         bool tournament);
// The table page of `track` (pages 1, 3, 5, 6).
int32_t attract_table_page(int32_t track);
// The movie's step: false once a movie that does not loop has shown its last frame.
bool movie_step(int32_t now);

// The credit message's elements (0 the word, 1 the credits digit, 2-6 the partial coins,
// separator and cost): shown or not and the digit (10 the separator).
struct CreditElements
{
  bool shown[7];
  int8_t digit[7];
  bool free_play;
};
CreditElements credit_elements(int32_t credits, int32_t partial, int32_t cost);
// "CREDITS 2 1/3", "FREEPLAY", ...: the elements as one text.
int credit_text(const CreditElements& e, char* out, size_t size);
// The texts' blinking: (clock >> 1) & 0xFF, inverted while clock bit 9 is set.
uint8_t credit_blink(int32_t clock_ms);

// The colour name of a car slot ("????" past them).
const char* car_colour_name(int32_t slot);
// The winner among the human cars (first place), or -1.
int32_t race_winner();
// The logo screen: form 1 (the game's start) back to library level 1, form 2 (the race's
// load) to level 2, then the letters before their backdrop, animated by the loading hook
// until logo_hide; false when the release failed.
bool logo_show(int form);
bool logo_shown();
} // namespace game
