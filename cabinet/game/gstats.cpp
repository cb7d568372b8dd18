// gstats.cpp -- the game's statistics: recording by game state, the block in battery RAM, the
// viewer and its pages.
#include "cabinet/game/gstats.h"

#include <cstdarg>

#include "board/bus/cab_io.h"
#include "cabinet/clock/clock.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/gcredit.h"
#include "cabinet/game/ghiscore.h"
#include "cabinet/game/gload.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/selftest/st_stats.h"
#include "cabinet/video/txt.h"

namespace game
{
// The working copy of the statistics block. gstats_start fills it from battery RAM, GameOver,
// NameEntryTime and Attract add to it, and each of them calls gstats_write straight after, so the
// battery copy follows every change. The viewer reads only this copy.
GsBlock g_gstats;

namespace
{
// The renewal period is also the amount of play time added at each renewal. The chord gap serves
// twice: as the least time MUSIC must be held alone, and then as the longest wait for each later
// button.
constexpr int32_t ATTRACT_RENEW_MS = 10000, CHORD_GAP_MS = 1000;
// A recorded game goes ARMED, TRACK, CAR, TRANS, RACING, OVER, IDLE, and attract arms it again.
// The values do not follow that order, so compare them only for equality. RACING waits for the
// first PLAYGAME frame; OVER covers the race itself until GAMEOVER.
constexpr int16_t PH_IDLE = 0, PH_ARMED = 1, PH_TRACK = 2, PH_CAR = 0x7B, PH_TRANS = 7,
                  PH_RACING = 3, PH_OVER = 5;
constexpr uint32_t CHORD = BTN_VIEW1 | BTN_VIEW2 | BTN_VIEW3 | BTN_MUSIC;
constexpr int PAGE_FIRST_ROW = 1; // the viewer's text starts here

// The game being recorded, held only in RAM: nothing of it reaches the block until GameOver, so a
// game abandoned before that leaves no trace there. The two entry fields outlive the game, because
// the name entry comes after it.
struct Recording
{
  int16_t phase;
  int32_t attract_ms;       // the attract mark's last renewal
  int32_t start_ms;         // the current phase's start
  int32_t ms[GS_DURATIONS]; // the closed phases' durations
  int32_t track, car;
  bool automatic, finished, hiscore, linked;
  uint32_t aborts;
  bool reset_seen;               // the car's ABORT reset, counted on its edge
  int32_t entry_ms, entry_track; // a name entry under way (-1 none)
};
Recording s_rec;

// Group 0 is the common statistics with pages 0 to 3; groups from 1 up are the tracks, with pages
// 0 and 1. Clearing drawn is how a page change asks for one redraw.
struct Viewer
{
  bool active;
  int group, page;
  GsChord chord;
  bool drawn;
};
Viewer s_view;

// Rounds to the nearest second: 1499 ms gives 1, 1500 ms gives 2. Zero and negative times give 0,
// and the 64-bit sum keeps the added 500 from overflowing.
uint32_t Seconds(int32_t ms)
{
  return ms > 0 ? uint32_t((int64_t(ms) + 500) / 1000) : 0;
}

// Rounds down, so a column of shares can add up to less than 100: three equal rows show 33 each.
// An empty table gives 0 instead of dividing by zero.
uint32_t Share(uint64_t count, uint64_t total)
{
  return total ? uint32_t(count * 100 / total) : 0;
}

// With no games the divisor becomes 1, so an unplayed track shows 0.0.
double Average(uint64_t sum, uint64_t games)
{
  return double(sum) / double(games ? games : 1);
}

// Two decimal digits in one byte: 0x23 gives 23, while 0x1A has a digit above 9 and gives -1,
// which the caller must treat as no value.
int Bcd(uint8_t b)
{
  const int hi = b >> 4, lo = b & 0xF;
  return hi > 9 || lo > 9 ? -1 : hi * 10 + lo;
}

void ClockNow(int* hour, int* weekday)
{
  ClockRecord r{};
  if (clock_read(&r) != 0)
  {
    // No clock: the last buckets, as for any value outside them.
    *hour = GS_HOURS - 1;
    *weekday = GS_DAYS - 1;
    return;
  }
  gstats_clock_slot(r, hour, weekday);
}

// Ends one phase and starts the next at the same clock reading, so no time falls between them.
// With a start of 1000 and a clock of 9500, it stores 8500 and the next phase starts at 9500.
void Close(int which)
{
  const int32_t now = game_clock();
  s_rec.ms[which] = now - s_rec.start_ms;
  s_rec.start_ms = now;
}

void GameStart()
{
  stat_players(1);
  const Recording kept = s_rec;
  s_rec = Recording{};
  // The attract mark and the name entry fields do not belong to the new game, so they survive the
  // reset. The entry fields would otherwise become 0, which reads as an entry under way on the
  // first track, not as none.
  s_rec.attract_ms = kept.attract_ms;
  s_rec.entry_ms = kept.entry_ms;
  s_rec.entry_track = kept.entry_track;
  s_rec.start_ms = game_clock();
  s_rec.phase = PH_TRACK;
}

bool Linked()
{
  for (int i = 0; i < CAR_SLOTS; i++)
    if (i != LOCAL_CAR && g_car_slots[i].kind == CAR_HUMAN)
      return true;
  return false;
}

// Turns the finished recording into a GsGame, adds it to the block and saves it. The race duration
// must be settled before the copy into g.ms, and the PH_IDLE at the end keeps the later GAMEOVER
// frames from counting the same game again.
void GameOver()
{
  const RaceCar& me = g_cars[LOCAL_CAR];
  // A free game counts as kind 2 even when it was also continued.
  const int kind = g_credits.free_used ? 2 : g_credits.continued ? 1 : 0;
  stat_game_end(0, kind);
  s_rec.finished = me.result == 1 && me.finish_ms > 0;
  // A finished race's time is its own; an unfinished one ran until now.
  if (s_rec.finished)
    s_rec.ms[GS_RACE] = int32_t(me.finish_ms);
  else
    Close(GS_RACE);
  s_rec.hiscore = s_rec.finished && me.finish_ms < HS_DEFAULT_MS &&
                  hiscore_rank(me.finish_ms, game_track()) >= 0;
  s_rec.linked = Linked();
  GsGame g{};
  g.track = s_rec.track;
  g.car = s_rec.car;
  g.automatic = s_rec.automatic;
  g.finished = s_rec.finished;
  g.hiscore = s_rec.hiscore;
  g.linked = s_rec.linked;
  g.aborts = s_rec.aborts;
  // The record's times are unsigned, so a negative duration would turn into a huge one; it goes in
  // as 0.
  for (int k = 0; k < GS_DURATIONS; k++)
    g.ms[k] = s_rec.ms[k] > 0 ? uint32_t(s_rec.ms[k]) : 0;
  // The clock is read at the end of the game, so a race that runs across the hour counts in the
  // hour it ended.
  ClockNow(&g.hour, &g.weekday);
  // This build offers no drone, force or catch-up choice: every game runs with the defaults.
  g.drones = 0;
  g.force = 0;
  g.catchup = true;
  gstats_record(g_gstats, g);
  gstats_write();
  // The operator's selection histograms.
  stat_hist_add(3, uint32_t(s_rec.car));
  stat_hist_add(4, uint32_t(game_track()));
  // A table time may bring a name entry in the attract that follows.
  s_rec.entry_track = s_rec.hiscore ? s_rec.track : -1;
  s_rec.phase = PH_IDLE;
}

// The name entry after a race runs in attract: its time goes to the raced track's record.
void NameEntryTime(int32_t now)
{
  // Timing starts on the first attract frame that sees the entry pending and ends on the first
  // that sees it gone. This is the only source of the GS_HISCORE seconds: that duration is still 0
  // when GameOver records the game.
  if (g_name_entry.pending && s_rec.entry_track >= 0 && s_rec.entry_ms < 0)
    s_rec.entry_ms = now;
  else if (!g_name_entry.pending && s_rec.entry_ms >= 0)
  {
    if (s_rec.entry_track >= 0)
    {
      g_gstats.track[s_rec.entry_track].seconds[GS_HISCORE] += Seconds(now - s_rec.entry_ms);
      gstats_write();
    }
    // Both go back to none, so one table time brings at most one timed entry.
    s_rec.entry_ms = -1;
    s_rec.entry_track = -1;
  }
}

void Attract(int32_t now)
{
  // An abandoned game is dropped; recording arms again for the next start.
  if (s_rec.phase != PH_ARMED)
  {
    s_rec.phase = PH_ARMED;
    stat_players(0);
    s_rec.attract_ms = now;
  }
  NameEntryTime(now);
  // Each renewal adds a fixed 10 seconds and restarts the mark from now, which also limits these
  // writes to battery RAM to one in 10 seconds. An attract shorter than that adds nothing.
  if (now - s_rec.attract_ms >= ATTRACT_RENEW_MS)
  {
    s_rec.attract_ms = now;
    stat_players(0);
    g_gstats.play_seconds += ATTRACT_RENEW_MS / 1000;
    gstats_write();
  }
}

// Page text helpers.
struct Rows
{
  // The caller's array, filled from the top; n is the number of rows used and the index of the
  // next one. Rows past the page's end are dropped and long text is cut at the row's size.
  char (*rows)[GS_ROW_BYTES];
  int n;
  void Add(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
  {
    if (n >= GS_PAGE_ROWS)
      return;
    va_list args;
    va_start(args, fmt);
    libc::vsnprintf(rows[n], GS_ROW_BYTES, fmt, args);
    va_end(args);
    n++;
  }
  // Appends to the last row.
  void More(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
  {
    if (n == 0)
      return;
    char* row = rows[n - 1];
    // Add leaves each row ended by a zero within its size, so used stays below GS_ROW_BYTES and
    // the space left cannot wrap round.
    const size_t used = libc::strlen(row);
    va_list args;
    va_start(args, fmt);
    libc::vsnprintf(row + used, GS_ROW_BYTES - used, fmt, args);
    va_end(args);
  }
};

uint64_t TrackGames(const GsBlock& b, int t)
{
  return b.track[t].games;
}

uint64_t AllGames(const GsBlock& b)
{
  uint64_t n = 0;
  for (int t = 0; t < GS_TRACKS; t++)
    n += TrackGames(b, t);
  return n;
}

// Buckets are 15 seconds wide: bucket 9 runs from 135 to 150 seconds and prints 2:15-2:30. The
// last one also holds every longer race, whatever its label says.
void BucketRange(Rows& r, int bucket)
{
  const int lo = bucket * 15, hi = lo + 15;
  r.Add("%01d:%02d-%01d:%02d", lo / 60, lo % 60, hi / 60, hi % 60);
}

void CommonHistogram(const GsBlock& b, Rows& r)
{
  r.Add("ALL TRACKS - HISTOGRAM");
  r.Add("  TIME     TRACK1 TRACK2 TRACK3  TOTAL SHARE");
  // The grand total needs its own pass first, because each row prints its share of it. The other
  // histogram pages work the same way.
  uint64_t all = 0;
  for (int t = 0; t < GS_TRACKS; t++)
    for (int k = 0; k < GS_BUCKETS; k++)
      for (int c = 0; c < GS_CARS; c++)
        all += b.track[t].race_time[k][c];
  for (int k = 0; k < GS_BUCKETS; k++)
  {
    BucketRange(r, k);
    uint64_t total = 0;
    for (int t = 0; t < GS_TRACKS; t++)
    {
      uint64_t n = 0;
      for (int c = 0; c < GS_CARS; c++)
        n += b.track[t].race_time[k][c];
      total += n;
      r.More(" %6lu", static_cast<unsigned long>(n));
    }
    r.More(" %6lu  %3d%%", static_cast<unsigned long>(total), int(Share(total, all)));
  }
}

void TimeByDay(const GsBlock& b, Rows& r)
{
  static const char* const DAYS[GS_DAYS] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
  r.Add("TIMExDAY HISTOGRAM");
  r.Add("   HOURS     ");
  for (const char* d : DAYS)
    r.More("  %s", d);
  r.More(" SHARE");
  uint64_t all = 0;
  for (int h = 0; h < GS_HOURS; h++)
    for (int d = 0; d < GS_DAYS; d++)
      all += b.when[h][d];
  // The last hour's row and the last day's column also hold the games whose clock could not be
  // read.
  for (int h = 0; h < GS_HOURS; h++)
  {
    r.Add("%02d:%02d-%02d:%02d", h, 0, h + 1, 0);
    uint64_t row = 0;
    for (int d = 0; d < GS_DAYS; d++)
    {
      row += b.when[h][d];
      r.More(" %4lu", static_cast<unsigned long>(b.when[h][d]));
    }
    r.More("  %3d%%", int(Share(row, all)));
  }
}

// One row of the select stats: the total and each track's value.
template <typename F> void CountRow(Rows& r, const char* label, F value)
{
  // The values are kept because the total is printed ahead of them; each is stored and added in
  // the same statement.
  uint64_t v[GS_TRACKS], total = 0;
  for (int t = 0; t < GS_TRACKS; t++)
    total += v[t] = value(t);
  r.Add("%-24s%6ld", label, long(total));
  for (int t = 0; t < GS_TRACKS; t++)
    r.More(" %6ld", long(v[t]));
}

template <typename F> void AverageRow(Rows& r, const GsBlock& b, const char* label, F sum)
{
  // The total column divides all seconds by all games; it is not the mean of the track columns.
  // One game of 60 s on one track and three games totalling 300 s on another show 60.0 and 100.0,
  // with a total of 90.0.
  uint64_t s[GS_TRACKS], total = 0;
  for (int t = 0; t < GS_TRACKS; t++)
    total += s[t] = sum(t);
  r.Add("%-24s%6.1f", label, Average(total, AllGames(b)));
  for (int t = 0; t < GS_TRACKS; t++)
    r.More(" %6.1f", Average(s[t], TrackGames(b, t)));
}

void SelectStats(const GsBlock& b, Rows& r)
{
  r.Add("COMMON - SELECT STATS");
  r.Add("%-24s%6s %6s %6s %6s", "", "TOTAL", "TRACK1", "TRACK2", "TRACK3");
  const GsTrack* tr = b.track;
  CountRow(r, "Total Games Played", [&](int t) { return uint64_t(tr[t].games); });
  // Every track's time summed; the total is all play counted, attract included.
  r.Add("%-24s%6ld", "Total Minutes Played", long(b.play_seconds / 60));
  for (int t = 0; t < GS_TRACKS; t++)
  {
    uint64_t s = 0;
    for (int k = 0; k < GS_DURATIONS; k++)
      s += tr[t].seconds[k];
    r.More(" %6ld", long(s / 60));
  }
  CountRow(r, "Race Finishes", [&](int t) { return uint64_t(tr[t].finishes); });
  CountRow(r, "Hi Scores Enter", [&](int t) { return uint64_t(tr[t].hiscores); });
  CountRow(r, "Linked Games", [&](int t) { return uint64_t(tr[t].linked); });
  for (int c = 0; c < GS_CARS; c++)
  {
    char label[24];
    libc::snprintf(label, sizeof label, "Car Select: Car%d", c + 1);
    CountRow(r, label, [&](int t) { return uint64_t(tr[t].cars[c]); });
  }
  CountRow(r, "Trans. Select: Auto", [&](int t) { return uint64_t(tr[t].automatic); });
  CountRow(r, "Trans. Select: Manual",
           [&](int t)
           {
             // Manual games are not counted on their own but are what remains after the automatic
             // ones. The cap keeps the unsigned difference from wrapping: 5 automatic out of 3
             // games would show 0.
             return uint64_t(tr[t].games) -
                    (tr[t].automatic < tr[t].games ? tr[t].automatic : tr[t].games);
           });
  // The labels are matched to the options by index, so they must keep the order of the GS_ option
  // constants.
  static const char* const OPTIONS[GS_CATCHUP_ON + 1] = {
      "Drone Option: On",   "Drone Option: Off",  "Drone Option: Other", "Force Option: Regular",
      "Force Option: More", "Force Option: Full", "Ketchup Option: On"};
  for (int o = 0; o <= GS_CATCHUP_ON; o++)
    CountRow(r, OPTIONS[o], [&](int t) { return uint64_t(tr[t].options[o]); });
  CountRow(r, "Ketchup Option: Off",
           [&](int t)
           {
             const uint32_t on = tr[t].options[GS_CATCHUP_ON];
             return uint64_t(tr[t].games) - (on < tr[t].games ? on : tr[t].games);
           });
  static const char* const AVERAGES[GS_DURATIONS] = {
      "Avg. Track Select (sec)", "Avg. Car   Select (sec)", "Avg. Trans Select (sec)",
      "Avg. Race Time    (sec)", "Avg. HiScore Time (sec)"};
  for (int k = 0; k < GS_DURATIONS; k++)
    AverageRow(r, b, AVERAGES[k], [&](int t) { return uint64_t(tr[t].seconds[k]); });
  AverageRow(r, b, "Avg. Total Time   (sec)",
             [&](int t)
             {
               uint64_t s = 0;
               for (int k = 0; k < GS_DURATIONS; k++)
                 s += tr[t].seconds[k];
               return s;
             });
  AverageRow(r, b, "Fatal Crashes Per Game", [&](int t) { return uint64_t(tr[t].crashes); });
  AverageRow(r, b, "Aborts Per Game", [&](int t) { return uint64_t(tr[t].aborts); });
}

void OptionStats(const GsBlock& b, Rows& r)
{
  r.Add("SELECT OPTION STATS");
  const uint64_t all = AllGames(b);
  auto row = [&](const char* label, uint64_t n)
  { r.Add("%-12s%5ld(%ld%%)", label, long(n), long(Share(n, all))); };
  // Adds one field over all tracks; the field is picked by the function passed in.
  auto sum = [&](auto field)
  {
    uint64_t n = 0;
    for (int t = 0; t < GS_TRACKS; t++)
      n += field(b.track[t]);
    return n;
  };
  row("#Games", all);
  for (int t = 0; t < GS_TRACKS; t++)
  {
    char label[12];
    libc::snprintf(label, sizeof label, "#Track%d", t + 1);
    row(label, TrackGames(b, t));
  }
  const uint64_t linked = sum([](const GsTrack& t) { return t.linked; });
  row("#Linked", linked);
  row("#Solo", all - (linked < all ? linked : all));
  for (int c = 0; c < GS_CARS; c++)
  {
    char label[12];
    libc::snprintf(label, sizeof label, "#Car%d", c + 1);
    row(label, sum([c](const GsTrack& t) { return t.cars[c]; }));
  }
  // The option with a null label gets no row on this page, though SelectStats and TrackNumbers do
  // show it.
  static const char* const OPTIONS[GS_OPTIONS] = {
      "#DronesOn", "#DronesOff", nullptr, "#ForceReg", "#ForceMore", "#ForceFull", "#CatchupOn"};
  for (int o = 0; o < GS_OPTIONS; o++)
    if (OPTIONS[o])
      row(OPTIONS[o], sum([o](const GsTrack& t) { return t.options[o]; }));
  const uint64_t catchup = sum([](const GsTrack& t) { return t.options[GS_CATCHUP_ON]; });
  row("#CatchupOff", all - (catchup < all ? catchup : all));
  const uint64_t automatic = sum([](const GsTrack& t) { return t.automatic; });
  row("#Auto", automatic);
  row("#Manual", all - (automatic < all ? automatic : all));
}

// Here the shares are of this track's games alone, and the columns are cars instead of tracks.
void TrackHistogram(const GsTrack& t, int number, Rows& r)
{
  r.Add("TRACK %ld - HISTOGRAM", long(number));
  r.Add("  TIME     ");
  for (int c = 0; c < GS_CARS; c++)
    r.More("  CAR%d", c + 1);
  r.More(" SHARE");
  uint64_t all = 0;
  for (int k = 0; k < GS_BUCKETS; k++)
    for (int c = 0; c < GS_CARS; c++)
      all += t.race_time[k][c];
  for (int k = 0; k < GS_BUCKETS; k++)
  {
    BucketRange(r, k);
    uint64_t row = 0;
    for (int c = 0; c < GS_CARS; c++)
    {
      row += t.race_time[k][c];
      r.More(" %5lu", static_cast<unsigned long>(t.race_time[k][c]));
    }
    r.More("  %3d%%", int(Share(row, all)));
  }
}

// The day and hour shown are the slots a game ending now would be counted in, numbered from 0, so
// DAY:0 is the first day of the TIMExDAY page.
void TrackNumbers(const GsTrack& t, int number, int hour, int weekday, Rows& r)
{
  r.Add("TRACK %ld NUMBERS", long(number));
  r.Add("DAY:%d  HOUR:%d", weekday, hour);
  auto row = [&](const char* label, uint32_t v)
  { r.Add("%-24s%10lu", label, static_cast<unsigned long>(v)); };
  row("Games", t.games);
  static const char* const DURATIONS[GS_DURATIONS] = {"Track Select (sec)", "Car Select (sec)",
                                                      "Trans Select (sec)", "Race Time (sec)",
                                                      "HiScore Time (sec)"};
  for (int k = 0; k < GS_DURATIONS; k++)
    row(DURATIONS[k], t.seconds[k]);
  row("Race Finishes", t.finishes);
  row("Hi Scores Enter", t.hiscores);
  row("Linked Games", t.linked);
  row("Automatic", t.automatic);
  row("Fatal Crashes", t.crashes);
  row("Aborts", t.aborts);
  for (int c = 0; c < GS_CARS; c++)
  {
    char label[16];
    libc::snprintf(label, sizeof label, "Car%d", c + 1);
    row(label, t.cars[c]);
  }
  static const char* const OPTIONS[GS_OPTIONS] = {"Drones On",     "Drones Off", "Drones Other",
                                                  "Force Regular", "Force More", "Force Full",
                                                  "Catchup On"};
  for (int o = 0; o < GS_OPTIONS; o++)
    row(OPTIONS[o], t.options[o]);
}

void Draw()
{
  char rows[GS_PAGE_ROWS][GS_ROW_BYTES];
  int hour = 0, weekday = 0;
  // Only a track's second page prints the clock, so it is read for that page alone. It is read
  // once per drawing and the page then stands still until another is chosen.
  if (s_view.group > 0 && s_view.page == 1)
    ClockNow(&hour, &weekday);
  const int n = gstats_page_text(g_gstats, s_view.group, s_view.page, hour, weekday, rows);
  eng::text_clear_rows(0, TXT_ROWS - 1, 0, TXT_COLUMNS - 1);
  // The first three rows are the title and the two help lines that gstats_page_text puts on every
  // page.
  for (int i = 0; i < n; i++)
    txt_print(0, PAGE_FIRST_ROW + i, rows[i], i < 3 ? TXT_YELLOW : TXT_LIGHT);
  s_view.drawn = true;
}

void ViewClose()
{
  // This clears the chord's progress too, so opening the viewer again takes the whole chord from
  // the start.
  s_view = Viewer{};
  eng::text_clear_rows(0, TXT_ROWS - 1, 0, TXT_COLUMNS - 1);
}

} // namespace

// Steps through MUSIC, then VIEW1, VIEW2 and VIEW3, each added while the earlier ones stay held,
// and returns true once on the last. For example MUSIC at 0 ms, VIEW1 at 1200, VIEW2 at 1500 and
// VIEW3 at 1800 succeeds; VIEW1 at 800 is too early and starts over. Two buttons added between two
// calls also start over.
bool gstats_chord(GsChord& c, uint32_t held, int32_t now)
{
  const uint32_t steps[4] = {BTN_MUSIC, BTN_MUSIC | BTN_VIEW1, BTN_MUSIC | BTN_VIEW1 | BTN_VIEW2,
                             CHORD};
  held &= CHORD;
  // Step 1 is left out because it has a least time, not a longest one. step_ms moves only when a
  // step is gained, so holding the buttons still does not extend the wait.
  if (c.step >= 2 && now - c.step_ms > CHORD_GAP_MS)
    c.step = 0;
  switch (c.step)
  {
  case 0:
    if (held == BTN_MUSIC)
    {
      c.step = 1;
      c.step_ms = now;
    }
    return false;
  case 1:
    if (held == steps[1] && now - c.step_ms > CHORD_GAP_MS)
    {
      c.step = 2;
      c.step_ms = now;
    }
    else if (held != steps[0])
      c.step = 0;
    return false;
  default:
    if (held == steps[c.step])
    {
      c.step_ms = now;
      if (++c.step == 4)
      {
        c = GsChord{};
        return true;
      }
    }
    else if (held != steps[c.step - 1])
      c.step = 0;
    return false;
  }
}

// Handles the block as 32-bit words and stores each with its high byte first, whatever the
// processor's own order: 0x11223344 becomes 11 22 33 44. gstats_unpack must stay its exact
// inverse, or saved counts come back scrambled.
void gstats_pack(const GsBlock& b, uint8_t out[GS_BLOCK_BYTES])
{
  uint32_t words[GS_BLOCK_BYTES / 4];
  libc::memcpy(words, &b, sizeof words);
  for (int i = 0; i < GS_BLOCK_BYTES / 4; i++)
    for (int k = 0; k < 4; k++)
      out[4 * i + k] = uint8_t(words[i] >> (24 - 8 * k));
}

void gstats_unpack(const uint8_t in[GS_BLOCK_BYTES], GsBlock& b)
{
  uint32_t words[GS_BLOCK_BYTES / 4];
  for (int i = 0; i < GS_BLOCK_BYTES / 4; i++)
    words[i] = uint32_t(in[4 * i]) << 24 | uint32_t(in[4 * i + 1]) << 16 |
               uint32_t(in[4 * i + 2]) << 8 | in[4 * i + 3];
  libc::memcpy(&b, words, sizeof words);
}

void gstats_write()
{
  uint8_t bytes[GS_BLOCK_BYTES];
  gstats_pack(g_gstats, bytes);
  // Each byte has its own 32-bit slot, so byte 5 sits 20 bytes above the base. The unlock is
  // written before every byte, not once for the block, so the two writes must stay paired in this
  // order.
  for (int i = 0; i < GS_BLOCK_BYTES; i++)
  {
    cab_io_w32(CAB_BRAM_UNLOCK, 0);
    cab_io_w8(GS_BRAM_BASE + 4u * uint32_t(i), bytes[i]);
  }
}

void gstats_read()
{
  uint8_t bytes[GS_BLOCK_BYTES];
  for (int i = 0; i < GS_BLOCK_BYTES; i++)
    bytes[i] = cab_io_r8(GS_BRAM_BASE + 4u * uint32_t(i));
  gstats_unpack(bytes, g_gstats);
}

// The race is rounded to the second before it is sorted: 14,499 ms falls in bucket 0 and 14,500 ms
// in bucket 1. Anything beyond the table goes to the last bucket.
int gstats_bucket(uint32_t race_ms)
{
  const uint32_t bucket = uint32_t((uint64_t(race_ms) + 500) / 15000);
  return bucket < GS_BUCKETS ? int(bucket) : GS_BUCKETS - 1;
}

// Byte 2 is the hour as two decimal digits, and the low digit of byte 3 is the weekday counted
// from 1, so a 1 there gives slot 0. A value that is not valid goes to the last slot.
void gstats_clock_slot(const ClockRecord& r, int* hour, int* weekday)
{
  const int h = Bcd(r.bytes[2]);
  *hour = h >= 0 && h < GS_HOURS ? h : GS_HOURS - 1;
  const int d = (r.bytes[3] & 0xF) - 1;
  *weekday = d >= 0 && d < GS_DAYS ? d : GS_DAYS - 1;
}

// Changes only the block it is given; saving is the caller's part. Values out of range are moved
// to a valid slot, not dropped, so every game lands in one hour, one car and one time bucket. A
// race of 130,300 ms adds 130 seconds and counts in bucket 8, 2:00-2:15.
void gstats_record(GsBlock& b, const GsGame& g)
{
  // Of a game's phases only the race adds to the play time; the select times go to the track's
  // seconds alone.
  b.play_seconds += uint32_t((uint64_t(g.ms[GS_RACE]) + 500) / 1000);
  const int hour = g.hour >= 0 && g.hour < GS_HOURS ? g.hour : GS_HOURS - 1;
  const int day = g.weekday >= 0 && g.weekday < GS_DAYS ? g.weekday : GS_DAYS - 1;
  b.when[hour][day]++;
  const int track = g.track < 0 ? 0 : g.track >= GS_TRACKS ? GS_TRACKS - 1 : g.track;
  const int car = g.car < 0 ? 0 : g.car >= GS_CARS ? GS_CARS - 1 : g.car;
  GsTrack& t = b.track[track];
  t.games++;
  for (int k = 0; k < GS_DURATIONS; k++)
    t.seconds[k] += uint32_t((uint64_t(g.ms[k]) + 500) / 1000);
  t.finishes += g.finished;
  t.hiscores += g.hiscore;
  t.linked += g.linked;
  t.automatic += g.automatic;
  t.aborts += g.aborts;
  t.cars[car]++;
  const int drones = g.drones < 0 || g.drones > 2 ? 0 : g.drones;
  const int force = g.force < 0 || g.force > 2 ? 0 : g.force;
  t.options[GS_DRONES_ON + drones]++;
  t.options[GS_FORCE_REGULAR + force]++;
  t.options[GS_CATCHUP_ON] += g.catchup;
  t.race_time[gstats_bucket(g.ms[GS_RACE])][car]++;
}

void gstats_start()
{
  // A zero setting empties the block at start. The cleared block has to be written before the read
  // below, which would otherwise bring the old counts back.
  if (ee_get(STAT_NEW_GAMES) == 0)
  {
    g_gstats = GsBlock{};
    gstats_write();
  }
  gstats_read();
  s_rec = Recording{};
  // Zero would mean an entry on the first track, so none has to be set explicitly after the reset.
  s_rec.entry_ms = s_rec.entry_track = -1;
  s_view = Viewer{};
  stat_players(0);
  s_rec.attract_ms = game_clock();
  s_rec.phase = PH_ARMED;
}

// Ends the car select and starts the transmission select. The phase test makes a second call do
// nothing, so the hook can call it again in PREPLAY in case the select has not; the transmission
// time is then close to zero.
void gstats_car_chosen()
{
  if (s_rec.phase != PH_CAR)
    return;
  Close(GS_CAR_SELECT);
  s_rec.car = g_car_slots[LOCAL_CAR].model;
  s_rec.phase = PH_TRANS;
}

int16_t gstats_phase()
{
  return s_rec.phase;
}

// Follows g_state and moves the recording on when state and phase match, so repeated frames in one
// state do not repeat a step. A race that skips the selects, such as one sent from GAMEOVER back
// to PREPLAY, finds PH_IDLE and is not recorded.
void gstats_state_hook()
{
  const int32_t now = game_clock();
  // The viewer belongs to attract; once a game starts, its text must not stay over the select
  // screens.
  if (g_state != ATTRACT && s_view.active)
    ViewClose();
  switch (g_state)
  {
  case ATTRACT:
    Attract(now);
    break;
  case TRKSEL:
    // A start with no armed phase (an abandoned game before it) starts afresh.
    if (s_rec.phase != PH_TRACK)
      GameStart();
    break;
  case CARSEL:
    if (s_rec.phase == PH_TRACK)
    {
      // game_state_step stores the chosen track in the same step that enters CARSEL, so it is
      // final by now.
      s_rec.track = game_track() > GS_TRACKS - 1 ? GS_TRACKS - 1 : game_track();
      Close(GS_TRACK_SELECT);
      s_rec.phase = PH_CAR;
    }
    break;
  case PREPLAY:
    gstats_car_chosen();
    if (s_rec.phase == PH_TRANS)
    {
      s_rec.automatic = g_local_transmission == 1;
      Close(GS_TRANS_SELECT);
      s_rec.phase = PH_RACING;
    }
    break;
  case PLAYGAME:
    if (s_rec.phase == PH_RACING)
    {
      // The race is timed from its first frame, which leaves the loading and the countdown out of
      // every duration.
      s_rec.start_ms = now;
      s_rec.phase = PH_OVER;
    }
    else if (s_rec.phase == PH_OVER)
    {
      const bool reset = g_cars[LOCAL_CAR].reset;
      s_rec.aborts += reset && !s_rec.reset_seen;
      s_rec.reset_seen = reset;
    }
    break;
  case GAMEOVER:
    if (s_rec.phase == PH_OVER)
      GameOver();
    break;
  default:
    break;
  }
}

bool gstats_viewing()
{
  return s_view.active;
}

bool gstats_view_step()
{
  const int32_t now = game_clock();
  Viewer& v = s_view;
  const uint32_t held = g_buttons.level & CHORD, pressed = g_buttons.edge;
  // While MUSIC is held, the VIEW presses are removed even with the viewer closed, so that
  // building up the chord does not also set off their usual actions. MUSIC's own press is left for
  // others until the viewer opens.
  const bool music_held = g_buttons.level & BTN_MUSIC;
  if (!v.active)
  {
    if (gstats_chord(v.chord, held, now))
    {
      v.active = true;
      v.group = v.page = 0;
      v.drawn = false;
    }
  }
  else if (pressed & BTN_ABORT)
  {
    ViewClose();
    // The press that closes the viewer is used up here, so nothing later in the frame acts on it.
    g_buttons.edge &= ~BTN_ABORT;
  }
  else
  {
    const int before_group = v.group, before_page = v.page;
    if (pressed & BTN_MUSIC)
    {
      // Within the common pages MUSIC steps 0, 1, 2, 3 and back to 0; from a track's page it
      // returns to common page 0.
      v.page = v.group == 0 ? (v.page + 1) % 4 : 0;
      v.group = 0;
    }
    else
      for (int t = 1; t <= GS_TRACKS; t++)
        if (pressed & (BTN_VIEW1 << (t - 1)))
        {
          // The shown track's own button switches between its two pages, and another track's
          // button opens that track's first page. From track 2 page 0, VIEW2 gives page 1 and
          // VIEW3 then gives track 3 page 0. With several pressed at once the lowest track wins.
          v.page = v.group == t ? v.page ^ 1 : 0;
          v.group = t;
          break;
        }
    if (v.group != before_group || v.page != before_page)
      v.drawn = false;
  }
  // Presses only: the levels stay, for the next frame's edges.
  if (v.active || music_held)
    g_buttons.edge &= ~(v.active ? CHORD : CHORD & ~BTN_MUSIC);
  return v.active;
}

void gstats_view_draw()
{
  if (s_view.active && !s_view.drawn)
    Draw();
}

// Builds the text from its arguments alone, without touching the screen or the clock, and returns
// the number of rows filled. A group outside the tracks gives the common pages, and the page
// number is masked, so common page 5 shows page 1.
int gstats_page_text(const GsBlock& b, int group, int page, int hour, int weekday,
                     char rows[GS_PAGE_ROWS][GS_ROW_BYTES])
{
  Rows r{rows, 0};
  r.Add("GAME STATISTICS");
  r.Add("MUSIC BUTTON CYCLES COMMON STATS, VIEW BUTTONS CYCLE TRACK STATS");
  r.Add("PRESS ABORT TO EXIT");
  if (group <= 0 || group > GS_TRACKS)
    switch (page & 3)
    {
    case 0:
      CommonHistogram(b, r);
      break;
    case 1:
      TimeByDay(b, r);
      break;
    case 2:
      SelectStats(b, r);
      break;
    default:
      OptionStats(b, r);
      break;
    }
  else if ((page & 1) == 0)
    TrackHistogram(b.track[group - 1], group, r);
  else
    TrackNumbers(b.track[group - 1], group, hour, weekday, r);
  return r.n;
}
} // namespace game
