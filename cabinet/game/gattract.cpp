// gattract.cpp -- the attract sequence, its pages and the results screen. The pages' titles
// are screen texts (font blits); the credit message and the results still draw on the text
// layer until their blit sets are built; the movies show their frames on one blit.
#include "cabinet/game/gattract.h"

#include "cabinet/controls/ffeel.h"
#include "cabinet/engine/eblit.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/enumber.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcamera.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/gcredit.h"
#include "cabinet/game/ghiscore.h"
#include "cabinet/game/glater.h"
#include "cabinet/game/gload.h"
#include "cabinet/game/gscreen.h"
#include "cabinet/game/gsound.h"
#include "cabinet/game/glinkev.h"
#include "cabinet/game/gstats.h"
#include "cabinet/game/gtourney.h"
#include "cabinet/game/gworld.h"
#include "cabinet/coin/coin.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/libc/cab_math.h"
#include "cabinet/video/txt.h"

namespace game
{
// Runs the screens shown between races, and the logo and results screens. attract_step is called
// once a frame: it picks a page from the timer, the buttons and pending events, swaps pages
// through HidePage and ShowPage, then steps the page's movie or demo race. g_attract holds the
// state, with page as the wanted page and shown as the one on screen, -1 for none. attract_start
// has to set that state up first, and a true return from attract_step means that a start was taken
// and the attract screens are gone.
const int16_t g_page_seconds[ATTRACT_PAGES] = {20, 20, 10, 20, 20, 20, 20, 8,   6,   3,
                                               35, 10, 5,  8,  6,  8,  35, 999, 999, 15};
// Entry 0 is empty because movie number 0 stands for no movie; each other entry gives the first
// frame's texture and the frame count.
const Movie g_movies[6] = {{nullptr, 0},    {"BELMARK01", 76}, {"BUG0001", 74},
                           {"CON0001", 74}, {"WOMAN01", 60},   {"LOGO0001", 120}};
Attract g_attract;

namespace
{
constexpr int32_t MUSIC_HOLD_MS = 1000, MUSIC_JUMP_MS = 2000, STATS_HOLD_MS = 1000;
constexpr int32_t PAGE_CREDITS = 7;
constexpr int32_t RESTART_AFTER_MS = 3000, MUSIC_TURN_MS = 23000, MOVIE_SOUND_MS = 6000;
constexpr int32_t START_MS = 8000;
constexpr int32_t NAME_ENTRY_MS = 20000;
constexpr uint32_t LAMPS_3_TO_9 = 0x3F8;
constexpr uint32_t LAMP_LEADER = 0x200;
constexpr int ROW_TOP = 4, ROW_BOTTOM = 20, ROW_CREDITS = 19;
eng::Blit* s_movie_blit = nullptr;
bool s_free_game_shown = false;

void Clear()
{
  eng::text_clear_rows(ROW_TOP, ROW_BOTTOM, 0, TXT_COLUMNS - 1);
}

// Text as wide as the screen or wider starts at column 0.
void Centre(int row, uint16_t colour, const char* text)
{
  const int n = int(libc::strlen(text));
  eng::text_printf(row, n < TXT_COLUMNS ? (TXT_COLUMNS - n) / 2 : 0, colour, "%s", text);
}

// A page's line of text centred across the screen with its top at `y`, in font 1 (white) or
// 5 (yellow).
void Title(int y, int font, const char* text)
{
  if (screen_font(font, false))
    screen_print(SCREEN_CENTRE, y, text, 0, nullptr, 0);
}

// Gives the index into g_movies, or 0 for a page without a movie, which ShowPage uses as its test.
int32_t MovieOf(int32_t page)
{
  switch (page)
  {
  case 2:
    return 1;
  case 4:
    return 5;
  case 8:
    return 2;
  case 11:
    return 4;
  case 14:
    return 3;
  default:
    return 0;
  }
}

// Pages whose demo race attract_step moves on each frame. A page that calls DemoShow must be
// listed here or its race stands still; name entry is the exception, as its branch calls DemoStep
// itself.
bool DemoPage(int32_t page)
{
  switch (page)
  {
  case 1:
  case 3:
  case 5:
  case 6:
  case 10:
  case 13:
  case 15:
  case 16:
    return true;
  default:
    return false;
  }
}

// The reverse of attract_table_page; -1 marks a page without a best-times table. The two must
// change together.
int32_t TableTrack(int32_t page)
{
  return page == 1 ? 0 : page == 3 ? 1 : page == 5 ? 2 : page == 6 ? 3 : -1;
}

// Frame `frame`'s texture: the first frame's name with its number moved on.
void FrameName(const Movie& m, int32_t frame, char* out, size_t size)
{
  // Counts the digits at the end of the name and prints the new number at the same width,
  // zero-filled. BELMARK01 has two, so frame 0 gives BELMARK01 and frame 9 gives BELMARK10;
  // LOGO0001 has four, so frame 61 gives LOGO0062.
  const int n = int(libc::strlen(m.first));
  int digits = 0;
  while (digits < n && m.first[n - 1 - digits] >= '0' && m.first[n - 1 - digits] <= '9')
    digits++;
  libc::snprintf(out, size, "%.*s%0*ld", n - digits, m.first, digits, long(frame + 1));
}

// The demo race behind a page: every car a drone, the race displays on pages 10 and 16.
void DemoShow(int32_t track, bool displays)
{
  // A demo already running is kept, so DemoHide has to come before a demo on another track. A
  // negative track picks one at random.
  Attract& a = g_attract;
  if (a.demo)
    return;
  // Set before the load and cleared again if the load is given up, so the flag does not outlast a
  // race that never came.
  g_demo = 1;
  for (int i = 0; i < CAR_SLOTS; i++)
    g_car_slots[i] = CarSlot{CAR_DRONE, int8_t(eng::random_int(8)), 0};
  a.displays = displays;
  if (!load_race(track < 0 ? eng::random_int(4) : track & 3, displays, true))
  {
    // Given up (a start or a join during the load): the page stays without its race.
    g_demo = 0;
    return;
  }
  a.demo = true;
  race_release();
  CameraCar car;
  race_viewed_car(car);
  camera_start(car);
}

void DemoStep()
{
  // Does nothing when the load was given up, so callers need not check. The race moves first, so
  // that the camera follows the car's new position.
  if (!g_attract.demo)
    return;
  race_step();
  CameraCar car;
  race_viewed_car(car);
  camera_step(car);
}

void DemoHide()
{
  Attract& a = g_attract;
  if (!a.demo)
    return;
  race_end();
  // Its track goes with its page.
  race_world_remove();
  a.demo = a.displays = false;
  g_demo = 0;
  camera_default();
}

// Redrawn each frame on three rows: the tournament line, the prompt and the credit count. The rows
// are cleared first because the texts differ in length.
void CreditMessage()
{
  char text[32];
  credit_text(credit_elements(g_credits.credits, g_credits.partial, g_credits.cost), text,
              sizeof text);
  eng::text_clear_rows(ROW_CREDITS - 1, ROW_CREDITS + 1, 0, TXT_COLUMNS - 1);
  // A tournament's cabinets wait for the start message; free play there shows no figures.
  if (g_tournament.on)
    Centre(ROW_CREDITS - 1, TXT_YELLOW, "TOURNAMENT");
  Centre(ROW_CREDITS, TXT_LIGHT,
         g_tournament.on    ? "JOIN NOW"
         : start_possible() ? "PRESS START"
                            : "INSERT COINS");
  if (!(g_tournament.on && gTourney.coin_mode))
    Centre(ROW_CREDITS + 1, TXT_LIGHT, text);
}

// A game forms on the link, or a tournament's start message came (Quick: and a start is
// possible): the join page instead of the next.
bool JoinDue()
{
  if (g_link.forming)
    return true;
  // Without a tournament, with join mode JOIN_ANY or with no start message pending there is
  // nothing to join.
  if (!g_tournament.on || gTourney.join_mode == JOIN_ANY || !g_tourney_pending_join)
    return false;
  return gTourney.join_mode != JOIN_QUICK || start_possible();
}

// The high-score pages' set: the banner across the top and the frame down both sides (23
// blits), with the track's badge on the table pages (24).
constexpr int XLNT_BLITS = 24, XLNT_SIDE = 11;
eng::Blit* s_xlnt[XLNT_BLITS] = {};

// Shared by the high-score and results sets. Returns null when the texture is not found or no blit
// is to be had, so the arrays may hold nulls and their users test for them.
eng::Blit* XlntBlit(const char* name, int x, int y, int w, int h)
{
  int32_t tex = 0;
  if (!eng::MBOX_FindTexture(name, 0, -1, 0, &tex))
    return nullptr;
  eng::Blit* b = eng::NewBlit(tex, x, y);
  if (b)
  {
    b->w = int16_t(w);
    b->h = int16_t(h);
    eng::UpdateBlit(b);
  }
  return b;
}

// Overwrites the handles without removing old blits, so XlntHide must have run since the last
// call. A negative table leaves out the badge, as name entry does.
void XlntShow(int32_t table)
{
  s_xlnt[0] = XlntBlit("XLNTDRIVER1", 128, 0, 256, 32);
  // k 0 to 10 is the left side at x 0 and k 11 to 21 the right side at x 496. Each piece is 30
  // high from y 32 down: k 12 is the second on the right, at y 62, and the last of a side ends at
  // y 362.
  for (int k = 0; k < 2 * XLNT_SIDE; k++)
    s_xlnt[1 + k] =
        XlntBlit("XLNTDRIVER2", k < XLNT_SIDE ? 0 : 496, 32 + 30 * (k % XLNT_SIDE), 16, 30);
  if (table >= 0 && (s_xlnt[23] = XlntBlit("XLNTTRACKS", 448, 0, 32, 32)) != nullptr)
  {
    // The badge's size is set again after the selection, and UpdateBlit then takes it over.
    eng::SelectBlit(s_xlnt[23], int(table & 3), 4, s_xlnt[23]->info->height);
    s_xlnt[23]->w = s_xlnt[23]->h = 32;
    eng::UpdateBlit(s_xlnt[23]);
  }
}

void XlntHide()
{
  for (eng::Blit*& b : s_xlnt)
  {
    if (b)
      eng::RemoveBlit(b);
    b = nullptr;
  }
}

// The results' set: the banner, a chequered flag either side of the time and a rule above
// and below the winner's line and the time (5 blits).
constexpr int GAMEOVER_BLITS = 5;
eng::Blit* s_gameover[GAMEOVER_BLITS] = {};

void GameOverShow()
{
  s_gameover[0] = XlntBlit("GAMEOVER", 128, 8, 256, 32);
  s_gameover[1] = XlntBlit("GAMEOVER2", 64, 64, 32, 32);
  s_gameover[2] = XlntBlit("GAMEOVER2", 416, 64, 32, 32);
  s_gameover[3] = XlntBlit("GAMEOVER3", 128, 42, 256, 4);
  s_gameover[4] = XlntBlit("GAMEOVER3", 128, 108, 256, 4);
}

void GameOverHide()
{
  for (eng::Blit*& b : s_gameover)
  {
    if (b)
      eng::RemoveBlit(b);
    b = nullptr;
  }
}

// The results' place figure "M8F%02ld", kept to the viewed car's place.
eng::Blit* s_place_blit = nullptr;
constexpr int16_t PLACE_W = 20, PLACE_H = 32;

// Runs as the blit's callback and once by hand from results_show. Place counts from 0, so 1 is
// added and the figure is held within 1 to 8. The texture and the size are touched just when they
// differ, so an unchanged place costs a comparison.
int PlaceFigure(eng::Blit* b)
{
  char name[eng::NAME_BYTES + 2];
  const int32_t place = g_cars[g_viewed_car].place + 1;
  libc::snprintf(name, sizeof name, "M8F%02ld", long(place < 1 ? 1 : place > 8 ? 8 : place));
  char have[eng::NAME_BYTES + 1] = "";
  eng::texture_name(b->texture, have);
  if (libc::strcmp(have, name) != 0)
    eng::ChangeBlitTexture(b, name, -1);
  if (b->w != PLACE_W || b->h != PLACE_H)
  {
    b->w = PLACE_W;
    b->h = PLACE_H;
    eng::UpdateBlit(b);
  }
  return 1;
}

void TableRows(int32_t track)
{
  HsPage page;
  hiscore_rows(track, page);
  // Bit 9 of the clock turns over every 512 ms, which sets the flashing of rows with look 2.
  const bool flash = game_clock() >> 9 & 1;
  auto colour = [flash](const HsRow& r) {
    return r.look == 2 ? (flash ? TXT_RED : TXT_LIGHT) : r.look == 1 ? TXT_YELLOW : TXT_LIGHT;
  };
  for (int i = 0; i < 10; i++)
    eng::text_printf(6 + i, 2, colour(page.left[i]), "%2ld %s", long(i + 1), page.left[i].text);
  for (int j = 0; j < 9; j++)
    eng::text_printf(6 + j, 34, colour(page.right[j]), "%s", page.right[j].text);
}

void NameEntryRows()
{
  const NameEntry& n = g_name_entry;
  // Draws the visible window of the character set two columns apart from column 20, with the
  // cursor's letter in red. The bound on HS_CHARSET keeps a window that runs past the end from
  // reading beyond the set.
  for (int32_t i = n.first; i <= n.last && i < HS_CHARSET; i++)
    eng::text_printf(10, 20 + 2 * (i - n.first), i == n.cursor ? TXT_RED : TXT_LIGHT, "%c",
                     g_hs_charset[i]);
  eng::text_printf(12, 24, TXT_YELLOW, "%-8s", n.name);
}

// Builds a page from nothing, so HidePage must have cleared the last one. The branches set titles,
// blits, a movie or a demo race, and shown is set at the end. A demo load in here can be given up,
// which is why attract_step looks at the abort flags after calling it.
void ShowPage(int32_t page)
{
  Attract& a = g_attract;
  eng::text_clear_rows(ROW_CREDITS, ROW_CREDITS + 1, 0, TXT_COLUMNS - 1);
  lamp_set(~LAMPS_3_TO_9);
  Clear();
  char line[48];
  const int32_t table = TableTrack(page);
  if (page == PAGE_NAME_ENTRY)
  {
    DemoShow(g_name_entry.track, false);
    XlntShow(-1);
    name_entry_start();
    ctl::gas_disarm(ctl::g_ctl);
    race_time_text(int32_t(g_name_entry.time), line, sizeof line, 'h');
    Title(48, 5, "ENTER YOUR NAME");
    Title(66, 1, line);
  }
  else if (table >= 0)
  {
    DemoShow(table, false);
    XlntShow(table);
    libc::snprintf(line, sizeof line, "TRACK %ld BEST TIMES", long(table + 1));
    Title(32, 5, line);
    if (!g_tournament.on && g_continues_offered && g_credits.after_game && g_credits.cost)
      Title(136, 5, "CONTINUE");
  }
  else if (const int32_t movie = MovieOf(page))
  {
    // The movie's frames with a black backdrop, streamed after the attract group.
    char lib[24];
    libc::snprintf(lib, sizeof lib, "MOVIES/MOVIE%ld", long(movie));
    if (lib_level(6))
      stream_library(lib, false, false);
    a.movie = movie;
    // With no frame shown yet, the next movie_step moves to frame 0 without waiting for the frame
    // time.
    a.frame = -1;
    a.frame_ms = game_clock();
    a.loop = page == 8 || page == 14;
    int32_t tex = 0;
    // A missing first frame leaves no blit; movie_step still counts the frames, so the page ends
    // on time.
    s_movie_blit = eng::MBOX_FindTexture(g_movies[movie].first, 0, -1, 0, &tex)
                       ? eng::NewBlit(tex, 0, 0)
                       : nullptr;
    if (s_movie_blit)
    {
      s_movie_blit->w = 512;
      s_movie_blit->h = 384;
      eng::UpdateBlit(s_movie_blit);
    }
    if (movie == 5 && g_options.attract_effects)
      gsnd_play(0x80D3);
  }
  else if (page == 7)
    Title(64, 5, "CREDITS");
  else if (page == 9)
    Title(80, 5, "GRAPHICS BY OUR CHIP MAKER");
  else if (page == 12)
    Title(80, 5, "THE TEAM");
  else if (page == PAGE_LOGO)
    Title(80, 5, "RACE");
  else if (page == PAGE_JOIN)
  {
    Title(80, 1, "JOINING");
    g_tourney_join_screen = 1;
  }
  else if (page == PAGE_TOURNAMENT)
    tourney_show_page(true);
  if (page == 10 || page == 16)
    DemoShow(-1, true);
  if (page == 13 || page == 15)
  {
    // The advisory and "WINRACE" screens with the demo race behind them.
    DemoShow(-1, false);
    Title(48, 5, page == 13 ? "ADVISORY" : "WINRACE");
    libc::snprintf(line, sizeof line, "Version %3.2f", double(GAME_VERSION));
    Title(128, 1, line);
    if (page == 13 && g_debug.level)
      Title(144, 1, __DATE__ " " __TIME__);
  }
  a.shown = page;
}

// Takes down what ShowPage put up and does nothing when no page is shown, so it can be called
// twice.
void HidePage()
{
  Attract& a = g_attract;
  if (a.shown < 0)
    return;
  if (s_movie_blit)
  {
    eng::RemoveBlit(s_movie_blit);
    s_movie_blit = nullptr;
  }
  if (a.movie)
  {
    // The sound's start is put 10 seconds ahead. Audio lets it go once 6 seconds have passed since
    // that time, so it ends about 16 seconds after the page is left.
    if (a.movie_sound)
      a.movie_sound_ms = game_clock() + 10000;
    a.movie = 0;
  }
  if (a.shown == PAGE_NAME_ENTRY)
  {
    gsnd_play(0x805E);
    // The lowest bit is forced on because 0 means that no restart is waiting; the cost is at most
    // 1 ms. The other music times are set the same way.
    a.music_restart_ms = game_clock() | 1;
  }
  if (TableTrack(a.shown) >= 0)
    g_credits.after_game = 0; // the continue window closes with its page
  if (a.shown == PAGE_TOURNAMENT)
    tourney_show_page(false);
  if (a.shown == PAGE_JOIN)
    g_tourney_join_screen = 0;
  DemoHide();
  Clear();
  eng::text_clear_rows(ROW_CREDITS, ROW_CREDITS + 1, 0, TXT_COLUMNS - 1);
  screen_remove_all();
  XlntHide();
  a.shown = -1;
}

// A chain of clock times drives the music: a restart request waits 3 seconds and sends two sounds,
// then 23 seconds later the attract tune starts if the option is on. Each stage clears its own
// time, so it fires once.
void Audio(int32_t now)
{
  Attract& a = g_attract;
  if (g_hiscores.music_restart_ms)
  {
    a.music_restart_ms = g_hiscores.music_restart_ms;
    g_hiscores.music_restart_ms = 0;
  }
  if (a.music_restart_ms && now - a.music_restart_ms > RESTART_AFTER_MS)
  {
    gsnd_play(0x8043);
    gsnd_play(0x805C);
    a.music_restart_ms = 0;
    a.music_since_ms = now | 1;
  }
  if (a.music_since_ms && now - a.music_since_ms > MUSIC_TURN_MS && g_options.attract_music)
  {
    gsnd_play(g_demo ? 0x805D : 0x8000);
    a.music_since_ms = 0;
    gsnd_play(0x8001);
    // The attract tunes follow the race's in numbering: with TUNE_COUNT 7, attract tune 2 starts
    // as 2 + 7 + 1 = 10.
    tune_start(a.attract_tune + TUNE_COUNT + 1);
  }
  // The second test catches a time so far ahead of the clock that it cannot be a real one; the 10
  // seconds HidePage adds stay well below it.
  if (a.movie_sound &&
      (now - a.movie_sound_ms > MOVIE_SOUND_MS || a.movie_sound_ms - now > 0x7FFFFFFF / 2))
  {
    a.movie_sound = false;
    if (g_options.attract_music && !a.music_restart_ms && !a.music_since_ms)
    {
      gsnd_play(0x8000);
      a.attract_tune = (a.attract_tune + 1) % TUNE_COUNT;
    }
  }
}
} // namespace

// Wipes the state and leaves shown at -1, so the first attract_step shows the movie page, here for
// 8 seconds. Cycle 4 skips pages 7, 9 and 12; the next wrap makes it 5, and they appear.
void attract_start()
{
  Attract& a = g_attract;
  a = Attract{};
  a.page = PAGE_MOVIE4;
  a.shown = -1;
  a.cycle = 4;
  timer_set(START_MS);
  g_name_entry.pending = false;
  ctl::gas_disarm(ctl::g_ctl);
  g_demo = 0;
  g_start_abort = g_join_abort = 0;
  tourney_init_page();
}

int32_t attract_page()
{
  return g_attract.page;
}

void screens_credit_reset()
{
  eng::text_clear_rows(ROW_CREDITS, ROW_CREDITS + 1, 0, TXT_COLUMNS - 1);
}

namespace
{
// The logo screen: four letters before a black backdrop, flying at the camera while a load
// runs (its hook turns and moves them between the load's chunks).
constexpr int LOGO_LETTERS = 4;
constexpr float LOGO_DEPTH = 75.0f, LOGO_BACK_DEPTH = 150.0f, LOGO_SPACING = 12.0f;
constexpr float PI = 3.14159265f;
int16_t s_logo[LOGO_LETTERS] = {-1, -1, -1, -1};
int16_t s_logo_back = -1;
// The object generation the handles were made in. A differing generation means they no longer
// belong to the logo.
uint32_t s_logo_generation = 0;
int32_t s_logo_start = 0, s_logo_last = 0;
float s_logo_turn[LOGO_LETTERS] = {};
// The camera as it was when the logo was shown, so the letters keep their course even if the view
// changes during the load.
float s_logo_cam_p[3], s_logo_cam_m[3][3];

// The point `right` across and `depth` ahead of the camera the screen was shown with.
void LogoPoint(float right, float depth, float out[3])
{
  for (int k = 0; k < 3; k++)
    out[k] = s_logo_cam_p[k] + s_logo_cam_m[0][k] * right + s_logo_cam_m[2][k] * depth;
}

// Letter i turned -pi/2 about the camera's x, then by its own turn about the camera's y.
void LogoPlace(int i, float depth)
{
  const float c = float(libc::cos(double(s_logo_turn[i]))),
              sn = float(libc::sin(double(s_logo_turn[i])));
  // Rows in the camera's axes: Ry(turn) x Rx(-pi/2).
  const float local[3][3] = {{c, -sn, 0}, {0, 0, 1}, {sn, c, 0}};
  float m[3][3], p[3];
  for (int r = 0; r < 3; r++)
    for (int k = 0; k < 3; k++)
      m[r][k] = local[r][0] * s_logo_cam_m[0][k] + local[r][1] * s_logo_cam_m[1][k] +
                local[r][2] * s_logo_cam_m[2][k];
  // The letters sit evenly about the middle: with a spacing of 12 they stand at -18, -6, 6 and 18.
  LogoPoint((float(i) - 1.5f) * LOGO_SPACING, depth, p);
  eng::obj_set(s_logo[i], p, m);
}

bool LogoLive()
{
  return s_logo_back >= 0 && s_logo_generation == eng::obj_generation();
}

// Called by the loader through g_loading_hook. Both movements come from the clock, not from the
// number of calls, so uneven chunks do not change the speed.
int32_t LogoHook(int32_t)
{
  if (!LogoLive())
    return 0;
  const int32_t now = game_clock();
  const float step = float(now - s_logo_last) / 1000.0f;
  // The letters come nearer by 30 units a second: from 75 they are at 45 after one second and
  // reach the camera's plane after 2.5.
  const float depth = LOGO_DEPTH - float(now - s_logo_start) / 1000.0f * 30.0f;
  s_logo_last = now;
  for (int i = 0; i < LOGO_LETTERS; i++)
  {
    s_logo_turn[i] += step * 10.0f;
    if (s_logo[i] >= 0)
      LogoPlace(i, depth);
  }
  return 0;
}
} // namespace

// Any earlier logo is removed first. The library level has to be in before the objects are looked
// up by name; if that fails, no logo is shown and the result is false.
bool logo_show(int form)
{
  logo_hide();
  if (!lib_level(form == 1 ? 1 : 2))
    return false;
  const eng::View& v = eng::view(0);
  for (int k = 0; k < 3; k++)
  {
    s_logo_cam_p[k] = v.cam_p[k];
    for (int j = 0; j < 3; j++)
      s_logo_cam_m[j][k] = v.cam_m[j][k];
  }
  // The backdrop faces the camera behind the letters.
  float p[3];
  LogoPoint(0, LOGO_BACK_DEPTH, p);
  s_logo_back = eng::obj_create(eng::MBOX_FindObject("LOGOBACK", 0, -1, 1), p, s_logo_cam_m, -1, 1);
  s_logo_generation = eng::obj_generation();
  static const char* const NAMES[LOGO_LETTERS] = {"LOGOK", "LOGOE", "LOGOS", "LOGOH"};
  for (int i = 0; i < LOGO_LETTERS; i++)
  {
    s_logo[i] = eng::obj_create(eng::MBOX_FindObject(NAMES[i], 0, -1, 1), nullptr, nullptr, -1, 1);
    // The starting turns are 45 degrees apart, so the letters spin out of step.
    s_logo_turn[i] = float(i) * PI / 4;
    if (s_logo[i] >= 0)
      LogoPlace(i, LOGO_DEPTH);
  }
  s_logo_start = s_logo_last = game_clock();
  g_loading_hook = LogoHook;
  return true;
}

bool logo_shown()
{
  return LogoLive();
}

void logo_hide()
{
  // Objects are removed just when the handles are still live; after a change of generation the
  // same numbers could name other objects, so they are simply dropped.
  if (LogoLive())
  {
    for (int16_t& o : s_logo)
      if (o >= 0)
        eng::obj_remove(o);
    if (s_logo_back >= 0)
      eng::obj_remove(s_logo_back);
  }
  for (int16_t& o : s_logo)
    o = -1;
  s_logo_back = -1;
  // Another module's hook is left in place.
  if (g_loading_hook == LogoHook)
    g_loading_hook = nullptr;
}

int32_t attract_table_page(int32_t track)
{
  static const int32_t pages[4] = {1, 3, 5, 6};
  return pages[track & 3];
}

// Steps to the next page, going from 16 back to 1 and counting a cycle there. Pages 7, 9 and 12
// appear when the cycle divides by five, page 11 depends on a random draw, and page 15 is left out
// in a tournament. The loop ends because page 1 is never skipped.
int32_t attract_next_page(int32_t page, uint8_t& cycle, int32_t clock_ms, bool tournament)
{
  for (;;)
  {
    page++;
    if (page > 16)
    {
      page = 1;
      cycle++;
    }
    if ((page == 7 || page == 9 || page == 12) && cycle % 5 != 0)
      continue;
    if (page == 11 && eng::random_float(float(clock_ms)) > 900000.0f)
      continue;
    if (page == 15 && tournament)
      continue;
    return page;
  }
}

// Sets a.page and returns its duration in ms, or -1 to leave both page and timer alone.
int32_t attract_sequence(Attract& a, int32_t now, uint32_t level, uint32_t edge, bool timer_done,
                         bool tournament)
{
  // MUSIC held keeps the page; let go after two seconds it jumps to movie 4.
  if (edge & BTN_MUSIC)
    a.music_press_ms = now | 1;
  if (!tournament && a.music_press_ms)
  {
    // Re-arming the timer with one second each frame keeps it from running out while the button is
    // down.
    if (level & BTN_MUSIC)
      return MUSIC_HOLD_MS;
    const bool jump = now - a.music_press_ms > MUSIC_JUMP_MS;
    a.music_press_ms = 0;
    if (jump)
    {
      a.page = PAGE_MOVIE4;
      // Cycle 0 divides by five, so pages 7, 9 and 12 are not skipped on the way on from here.
      a.cycle = 0;
      return g_page_seconds[PAGE_MOVIE4] * 1000;
    }
  }
  if (!timer_done && a.page != PAGE_NAME_ENTRY)
    return -1;
  a.page = attract_next_page(a.page, a.cycle, now, tournament);
  return g_page_seconds[a.page] * 1000;
}

// Returns false when a movie that does not loop has run out, and true otherwise, also with no
// movie. At most one frame is advanced per call, so a slow game plays the movie longer instead of
// dropping frames.
bool movie_step(int32_t now)
{
  Attract& a = g_attract;
  if (!a.movie)
    return true;
  const Movie& m = g_movies[a.movie];
  if (a.frame >= 0 && now - a.frame_ms <= MOVIE_FRAME_MS)
    return true;
  a.frame_ms = now;
  a.frame++;
  if (a.frame >= m.frames)
  {
    if (!a.loop)
      return false;
    a.frame = 0;
  }
  if (a.movie == 5 && a.frame == 62 && g_options.attract_effects)
  {
    gsnd_play(0x8040);
    a.movie_sound = true;
    a.movie_sound_ms = now;
  }
  if (s_movie_blit)
  {
    char name[24];
    FrameName(m, a.frame, name, sizeof name);
    eng::ChangeBlitTexture(s_movie_blit, name, 0);
  }
  return true;
}

// The cases are tried in order of priority: name entry, tournament set-up, statistics viewer, then
// the normal sequence. The first three return early, so no start is taken and no credit message
// drawn under them.
bool attract_step()
{
  Attract& a = g_attract;
  const int32_t now = game_clock();
  // The wheel pulled to its centre outside name entry.
  if (!g_name_entry.pending)
    ctl::motor_output(ctl::g_ctl, ctl::centring_spring(ctl::g_ctl, 0, 5, 11, 20));
  if (g_join_abort)
    return false;
  Audio(now);
  if (g_name_entry.pending)
  {
    if (a.shown != PAGE_NAME_ENTRY)
    {
      HidePage();
      a.page = PAGE_NAME_ENTRY;
      timer_set(NAME_ENTRY_MS);
      ShowPage(PAGE_NAME_ENTRY);
    }
    NameInput in{};
    in.detent13 = ctl::detent_index_plain(ctl::g_ctl, 13, 1);
    in.detent2 = ctl::detent_index_plain(ctl::g_ctl, 2, 1);
    in.wheel = ctl::g_ctl.o;
    in.select = ctl::gas_press(ctl::g_ctl);
    in.abort = g_buttons.edge & BTN_ABORT;
    in.nearly_done = timer_nearly_done();
    in.now = now;
    if (!name_entry_step(in))
      NameEntryRows();
    DemoStep();
    return false;
  }
  // After a race (or a name entry) the raced track's table comes next, at once.
  if (g_hiscores.page_track >= 0)
  {
    // One page before the table, since attract_next_page adds one: track 3 has page 6, so 5 is
    // stored. The table pages are never skipped, and the zero timer makes the step happen at once.
    a.page = attract_table_page(g_hiscores.page_track) - 1;
    g_hiscores.page_track = -1;
    timer_set(0);
  }
  // The tournament's set-up holds its page while the option is on; leaving it shows page 4.
  if (g_options.tournament_setup)
  {
    if (a.shown != PAGE_TOURNAMENT)
    {
      HidePage();
      a.page = PAGE_TOURNAMENT;
      timer_set(g_page_seconds[PAGE_TOURNAMENT] * 1000);
      ShowPage(PAGE_TOURNAMENT);
    }
    // Built once the attract group is in.
    tourney_show_page(true);
    if (!tourney_menu_step(g_buttons.edge))
    {
      HidePage();
      a.page = 4;
      ShowPage(a.page);
      timer_set(g_page_seconds[a.page] * 1000);
    }
    return false;
  }
  // The statistics viewer keeps page 7 with its timer while open; nothing else runs under it.
  if (gstats_view_step())
  {
    if (a.shown >= 0)
      HidePage();
    a.page = PAGE_CREDITS;
    a.music_press_ms = 0;
    timer_set(STATS_HOLD_MS);
    gstats_view_draw();
    return false;
  }
  // The page may change when its time is up, when an advance was asked for, or when name entry has
  // just finished. The request is cleared here, so it counts once.
  const bool due = timer_nearly_done() || a.advance || a.page == PAGE_NAME_ENTRY;
  a.advance = false;
  const bool held = !g_tournament.on && (g_buttons.level & BTN_MUSIC);
  if (due && !held && JoinDue())
  {
    a.page = PAGE_JOIN;
    g_tourney_pending_join = 0;
    timer_set(g_page_seconds[PAGE_JOIN] * 1000);
  }
  else
  {
    const int32_t duration =
        attract_sequence(a, now, g_buttons.level, g_buttons.edge, due, g_tournament.on);
    if (duration >= 0)
      timer_set(duration);
  }
  if (a.page != a.shown)
  {
    HidePage();
    ShowPage(a.page);
  }
  // Tested again because the page's load above may have been given up for a join.
  if (g_join_abort)
  {
    HidePage();
    a.page = 2;
  }
  // A start given during a load arrives through g_start_abort, since the gas press itself is over
  // by now. Sounds, page and pending joins are cleared before the logo goes up, so nothing of the
  // attract screens stays behind it.
  if (g_start_abort || start_action(ctl::gas_press(ctl::g_ctl)))
  {
    a.movie_sound = false;
    gsnd_play(0x8000);
    gsnd_play(0x8002);
    HidePage();
    g_start_abort = 0;
    g_name_entry.pending = false;
    g_tourney_pending_join = g_tourney_join_screen = 0;
    a.music_restart_ms = a.music_since_ms = 0;
    g_viewed_car = LOCAL_CAR;
    g_demo = 0;
    // The logo's start: back to the base libraries with the language's.
    logo_show(1);
    a.page = a.shown = -1;
    return true;
  }
  if (TableTrack(a.page) >= 0)
    TableRows(TableTrack(a.page));
  if (DemoPage(a.page))
    DemoStep();
  // A finished movie cuts its page short by leaving 2 ms on the timer, and the normal sequence
  // then moves on.
  if (a.movie && !movie_step(now) && !g_join_abort)
    timer_set(2);
  CreditMessage();
  return false;
}

// Works out which parts of the credit line show. Element 1 is the whole credits, capped at 9, and
// 2 to 6 are the fraction, where digit 10 stands for the slash. The fraction is hidden in free
// play and when there are whole credits with nothing over: 2 credits show alone, but 0 credits at
// cost 4 show 0/4.
CreditElements credit_elements(int32_t credits, int32_t partial, int32_t cost)
{
  CreditElements e{};
  e.free_play = cost == 0;
  e.shown[0] = true;
  e.shown[1] = !e.free_play && credits > 0;
  e.digit[1] = int8_t(credits > 9 ? 9 : credits);
  const bool fraction = !e.free_play && !(partial == 0 && credits > 0);
  if (cost < 10)
  {
    e.digit[2] = int8_t(partial % 10);
    e.digit[3] = 10;
    e.digit[4] = int8_t(cost % 10);
    for (int k = 2; k <= 4; k++)
      e.shown[k] = fraction;
  }
  else
  {
    // A cost of two digits takes five places: partial 3 of 12 gives 3/12, with the leading tens
    // digit hidden below 10.
    e.digit[2] = int8_t(partial / 10 % 10);
    e.digit[3] = int8_t(partial % 10);
    e.digit[4] = 10;
    e.digit[5] = int8_t(cost / 10 % 10);
    e.digit[6] = int8_t(cost % 10);
    for (int k = 3; k <= 6; k++)
      e.shown[k] = fraction;
    e.shown[2] = fraction && partial >= 10;
  }
  return e;
}

// Turns the elements into text, with one space before the fraction: 2 credits and 3 of 12 give
// "CREDITS 2 3/12". The result is the length written, at most size - 1 when the text was cut.
int credit_text(const CreditElements& e, char* out, size_t size)
{
  int n = libc::snprintf(out, size, "%s", e.free_play ? "FREEPLAY" : "CREDITS");
  auto put = [&](const char* s)
  {
    if (n >= 0 && size_t(n) < size)
      n += libc::snprintf(out + n, size - size_t(n), "%s", s);
  };
  if (e.shown[1])
  {
    const char d[3] = {' ', char('0' + e.digit[1]), 0};
    put(d);
  }
  bool space = true;
  for (int k = 2; k <= 6; k++)
  {
    if (!e.shown[k])
      continue;
    if (space)
      put(" ");
    space = false;
    const char d[2] = {e.digit[k] == 10 ? '/' : char('0' + e.digit[k]), 0};
    put(d);
  }
  return n < int(size) ? n : int(size) - 1;
}

// A triangle wave of 1024 ms: it rises from 0 to 255 in the first half and falls back in the
// second. At 100 ms it is 50, at 612 ms it is 205.
uint8_t credit_blink(int32_t clock_ms)
{
  const uint8_t v = uint8_t(uint32_t(clock_ms) >> 1 & 0xFF);
  return clock_ms & 0x200 ? uint8_t(~v) : v;
}

const char* car_colour_name(int32_t slot)
{
  static const char* const names[9] = {"RED",  "GREEN", "BLUE",   "PURPLE", "YELLOW",
                                       "TEAL", "BLACK", "ORANGE", "WHITE"};
  return slot >= 0 && slot < 9 ? names[slot] : "????";
}

// The best-placed human, passing over drones, or -1 when no human drove. On equal places the lower
// slot wins.
int32_t race_winner()
{
  int32_t best = -1;
  for (int32_t c = 0; c < g_race_car_count && c < CAR_SLOTS; c++)
    if (g_car_slots[c].kind == CAR_HUMAN && (best < 0 || g_cars[c].place < g_cars[best].place))
      best = c;
  return best;
}

void results_show()
{
  Clear();
  screen_remove_all();
  GameOverHide();
  GameOverShow();
  const RaceCar& me = g_cars[g_viewed_car];
  const int32_t ms = g_cars[LOCAL_CAR].result == 1 ? int32_t(me.finish_ms) : timer_elapsed();
  char line[48];
  race_time_text(ms, line, sizeof line, 'h');
  Centre(10, TXT_LIGHT, line);
  // The place's figure beside the time.
  if (!s_place_blit)
  {
    // The blit is made once and kept until results_hide. Its callback is also run here, so the
    // figure has its place and size from the first frame.
    int32_t tex = 0;
    if (eng::MBOX_FindTexture("M8F01", 0, -1, 0, &tex) &&
        (s_place_blit = eng::NewBlit(tex, 120, 72)))
    {
      s_place_blit->callback = PlaceFigure;
      PlaceFigure(s_place_blit);
    }
  }
  if (g_tournament.on)
    Title(329, 1, "TOURNAMENT");
  const int32_t winner = race_winner();
  if (winner >= 0 && screen_font(5, false))
  {
    libc::snprintf(line, sizeof line, "%s car wins!", car_colour_name(winner));
    screen_scale(1.5f);
    screen_print(SCREEN_CENTRE, 55, line, 0, nullptr, 0);
  }
  // The free game: the winner is this cabinet, which had not played a free game.
  s_free_game_shown = false;
  if (g_options.free_game && winner >= 0 && winner == link_own_slot() && !g_tournament.on &&
      !g_credits.free_used)
  {
    Centre(17, TXT_YELLOW, "FREE GAME");
    // Marks the free game as owed; the free_used test above keeps it from being given again once
    // used.
    g_credits.free_pending = 1;
    s_free_game_shown = true;
  }
  if (g_cars[LOCAL_CAR].place == 0 && !g_tournament.on && g_cars[LOCAL_CAR].result == 0)
    lamp_set(LAMP_LEADER);
  else
    lamp_set(~LAMP_LEADER);
}

// Undoes results_show. The place blit's handle is set to null so that the next results screen
// makes a new one.
void results_hide()
{
  Clear();
  screen_remove_all();
  GameOverHide();
  if (s_place_blit)
    eng::RemoveBlit(s_place_blit);
  s_place_blit = nullptr;
  lamp_set(~LAMP_LEADER);
}
} // namespace game
