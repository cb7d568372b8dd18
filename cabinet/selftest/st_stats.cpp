// st_stats.cpp -- play and idle time, the games' counters and times, and the operator's
// statistics, system errors and histogram screens.
#include "cabinet/selftest/st_stats.h"

#include "cabinet/kernel/cab_video.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/selftest/st.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/video/cab_font.h"
#include "cabinet/video/txt.h"

namespace
{
// Turns elapsed frames and finished games into stored counters and histograms, and draws the pages
// where an operator reads and clears them. stat_players and stat_game_end first credit the frames
// since the last call to the positions that were playing, all held in s_acc; whole minutes then
// move to the ee counters and the remainder waits in memory. A change of players must be reported
// as it happens, since the old mask is applied to everything up to the call. stat_screens shows
// the pages in turn, and they read the stored values when they draw.
constexpr uint32_t HELP = TXT_CYAN, LABEL = TXT_LIGHT, VALUE = TXT_GREEN, WARN = 0x1000;
// The statistics list starts below the row of its EEPROM warning.
constexpr int FIRST_ROW = 8, STATS_ROW = 14, LIST_COLUMN = 2;
constexpr int CLEAR_SECONDS = 5;

struct Counter
{
  int n;
  const char* label;
};

// The page shows its rows in this order, not by number. The list also decides what a clear resets,
// so counters 14 to 16, the minutes per kind of game, keep their values.
constexpr Counter STATS[] = {
    {2, "Coin1 Coins"},  {3, "Coin2 Coins"},     {4, "Coin3 Coins"}, {5, "Coin4 Coins"},
    {6, "Bill value"},   {7, "Aux Coins"},       {8, "Idle Mins"},   {9, "Play Mins"},
    {17, "Mirror Mode"}, {10, "New Games"},      {11, "Cont Games"}, {12, "Earned Games"},
    {13, "Total Games"}, {18, "BRAM read errs"},
};

// Numbers 25 to 59 appear once each, with 35 and 43 out of sequence; the screen follows the list.
constexpr Counter ERRORS[] = {
    {25, "WATCH DOG RESETS"},     {26, "WRITE TO RO MEM"},       {27, "READ FROM N.E. MEM"},
    {28, "WRITE TO N.E. MEM"},    {29, "ADDR ALIGN ON RD"},      {30, "ADDR ALIGN ON WR"},
    {31, "BUS ERR ON I FETCH"},   {32, "BUS ERR ON D FETCH"},    {33, "SYSCALLS"},
    {34, "BREAKPOINTS"},          {36, "COPROC UNUSABLE"},       {37, "ARITHMETIC OVERFLOW"},
    {38, "TRAP EXCEPTIONS"},      {39, "RESERVED INSTRUCTIONS"}, {40, "F. POINT EXCEPTIONS"},
    {41, "UNDEFINED EXECPTIONS"}, {42, "OVERFLOW CHECKS"},       {44, "RANGE CHECKS"},
    {45, "UNHANDLED INTERRUPTS"}, {46, "MULTIPLY OVERFLOWS"},    {35, "ILLEGAL INSTRUCTION"},
    {43, "DIVIDE BY ZERO"},       {47, "DATA FROM CH31 LOST"},   {48, "MURL RESETS"},
    {49, "LINK CHECKSUM ERRORS"}, {50, "ANY DISK I/O ERROR"},    {51, "DISK: ADDR MARK NF"},
    {52, "DISK: TRACK 0 NF"},     {53, "DISK: COMMAND ABORT"},   {54, "DISK: SECTOR ID NF"},
    {55, "DISK: UNCORR DATA"},    {56, "DISK: DVC TIMEOUT"},     {57, "DISK: WRITE FAULTS"},
    {58, "DISK: CORRECTABLE"},    {59, "FSYS: USED ALT FILE"},
};
static_assert(sizeof ERRORS / sizeof ERRORS[0] == 35);

// Frames since the last call, per playing position, per idle (0) or play (1) time, and per
// kind of game.
struct Accounting
{
  bool started;
  // mask is the set that has been playing since `last`, not the set about to play.
  uint32_t last, last_check, mask;
  bool force_check;
  uint32_t position[STAT_POSITIONS];
  // The index doubles as an offset from STAT_IDLE_MINS in Check, so idle must stay 0 and play 1.
  uint32_t time[2];
  uint32_t game[3];
};
Accounting s_acc;

uint32_t Now()
{
  return CabVideoTimingGet()->frames;
}

int Players(uint32_t mask)
{
  int n = 0;
  for (int i = 0; i < STAT_POSITIONS; i++)
    n += (mask >> i) & 1;
  return n;
}

// Adds the frames since the last call to whoever was playing through them.
void Accumulate()
{
  const uint32_t now = Now();
  if (!s_acc.started)
  {
    s_acc.started = true;
    s_acc.last = s_acc.last_check = now;
    return;
  }
  // Unsigned subtraction survives a wrap of the frame counter: from 0xFFFFFFF0 to 0x10 gives 32
  // frames.
  const uint32_t frames = now - s_acc.last;
  s_acc.last = now;
  // Positions are credited separately but play time only once: 600 frames with mask 3 add 600 to
  // each position and 600 to time[1].
  for (int i = 0; i < STAT_POSITIONS; i++)
    if (s_acc.mask & (1u << i))
      s_acc.position[i] += frames;
  s_acc.time[Players(s_acc.mask) ? 1 : 0] += frames;
}

// Every whole minute an accumulator holds moves to its counter: a check four minutes apart
// would otherwise keep one of the four.
void Check()
{
  const uint32_t now = Now();
  // Without force_check, a pass needs STAT_CHECK frames, four minutes, since the previous one.
  if (!s_acc.force_check && now - s_acc.last_check < STAT_CHECK)
    return;
  s_acc.force_check = false;
  s_acc.last_check = now;
  for (int i = 0; i < 2; i++)
    if (s_acc.time[i] > STAT_MINUTE)
    {
      // 15000 frames add 4 minutes here and leave 600 for a later pass.
      ee_add(STAT_IDLE_MINS + i, int32_t(s_acc.time[i] / STAT_MINUTE));
      s_acc.time[i] %= STAT_MINUTE;
    }
}

// A negative reading counts as 0, so the callers' casts to unsigned can't turn it into a huge
// number.
int32_t Get(int n)
{
  const int32_t v = ee_get(n);
  return v < 0 ? 0 : v;
}

int LongestLabel(const Counter* list, int n)
{
  int w = 0;
  for (int i = 0; i < n; i++)
  {
    const int l = int(libc::strlen(list[i].label));
    w = l > w ? l : w;
  }
  return w;
}

// The label padded to `width`, ": " and the value in 11 columns.
void CounterRow(int row, const Counter& c, int width)
{
  char text[48];
  libc::snprintf(text, sizeof text, "%-*s: ", width, c.label);
  const int at = txt_print(LIST_COLUMN, row, text, LABEL);
  txt_dec(LIST_COLUMN + at, row, Get(c.n), 11, 1, VALUE);
}

void Page(const char* title)
{
  txt_clear();
  st_title(title);
}

// The clear combination's help under the page's own; true when the page may be cleared.
void ClearHelp(const char* line1, const char* line2, bool allow_clear)
{
  const int row = st_help(TXT_ROWS - 2, line1, line2, HELP);
  if (allow_clear)
    st_help(row, "To clear these counters,", "Hold ABORT and press REVERSE", HELP);
}

// Waits for REVERSE: true when ABORT was held with it (and clearing is allowed).
bool ClearAsked(bool allow_clear)
{
  for (;;)
  {
    CabFrameWait(0);
    // This read uses up the REVERSE event, while mask 0 gives the held state, so ABORT must still
    // be down at this moment.
    if (sw_read(SW_REVERSE))
      return allow_clear && (sw_read(0) & SW_ABORT);
  }
}

void StatsPage(bool allow_clear)
{
  const int n = int(sizeof STATS / sizeof STATS[0]);
  // A clear zeroes the counters and goes round again to redraw the page; any other REVERSE leaves
  // it.
  for (;;)
  {
    Page("STATISTICS");
    const int width = LongestLabel(STATS, n);
    for (int i = 0; i < n; i++)
      CounterRow(STATS_ROW + i, STATS[i], width);
    if (Get(STAT_BRAM_ERRORS) > 75)
      txt_print(27, 12, "EEPROM ERROR", WARN);
    int row = STATS_ROW + n + 1;
    char text[64];
    // 90 minutes of play and 30 idle give 9000 / 120, shown as 75; with no time recorded the
    // divisor would be 0, so 0 is shown.
    const uint64_t play = uint64_t(Get(STAT_PLAY_MINS)), idle = uint64_t(Get(STAT_IDLE_MINS));
    libc::snprintf(text, sizeof text, "Percentage Play: %lu",
                   (unsigned long)(play + idle ? play * 100 / (play + idle) : 0));
    txt_print(LIST_COLUMN, row++, text, LABEL);
    uint64_t coins = 0;
    // Covers counters 2 to 7, so the bill value and the aux coins are part of the total.
    for (int c = STAT_COIN1; c < STAT_COIN1 + 6; c++)
      coins += uint64_t(Get(c));
    libc::snprintf(text, sizeof text, "Total Coins : %lu", (unsigned long)coins);
    txt_print(LIST_COLUMN, row++, text, LABEL);
    if (coins)
    {
      // 90 minutes over 40 coins is 5400 / 40 = 135 seconds, printed as 2:15.
      const uint64_t seconds = play * 60 / coins;
      libc::snprintf(text, sizeof text, "AVG TIME/COIN : %lu:%02lu", (unsigned long)(seconds / 60),
                     (unsigned long)(seconds % 60));
      txt_print(LIST_COLUMN, row++, text, LABEL);
    }
    const uint64_t total = uint64_t(Get(STAT_TOTAL_GAMES));
    if (total)
    {
      libc::snprintf(text, sizeof text, "Earned Ratio   : %lu%%",
                     (unsigned long)(uint64_t(Get(STAT_EARNED_GAMES)) * 100 / total));
      txt_print(LIST_COLUMN, row++, text, LABEL);
    }
    ClearHelp("For more stats,", "Press REVERSE", allow_clear);
    if (!ClearAsked(allow_clear))
      return;
    for (int i = 0; i < n; i++)
      ee_set(STATS[i].n, 0);
  }
}

void ErrorPage(bool allow_clear)
{
  const int n = int(sizeof ERRORS / sizeof ERRORS[0]);
  for (;;)
  {
    Page("SYSTEM ERRORS");
    // The width comes from the whole list, not just the rows shown, so the values keep their
    // column whichever errors have occurred.
    const int width = LongestLabel(ERRORS, n);
    int row = FIRST_ROW;
    for (int i = 0; i < n; i++)
      if (Get(ERRORS[i].n))
        CounterRow(row++, ERRORS[i], width);
    ClearHelp("For histograms,", "Press REVERSE", allow_clear);
    if (!ClearAsked(allow_clear))
      return;
    // Resets the hidden counters too, including a negative one that Get reported as 0.
    for (int i = 0; i < n; i++)
      ee_set(ERRORS[i].n, 0);
  }
}

// The title's text up to its first tab, and the label of named bin `bin` (null without one).
int TitleLength(const char* title)
{
  int n = 0;
  while (title[n] && title[n] != '\t')
    n++;
  return n;
}

// Each bin name follows a tab: in "A\tB\tC" bin 0 is B and bin 1 is C. The result points into the
// title and runs on past the name, so it must be printed with *length, which isn't written when
// the result is null.
const char* BinLabel(const char* title, int bin, int* length)
{
  const char* p = title;
  for (int i = 0; i <= bin; i++)
  {
    while (*p && *p != '\t')
      p++;
    if (!*p)
      return nullptr;
    p++;
  }
  *length = TitleLength(p);
  return p;
}

// Has to agree with stat_hist_bin. With first 10, step 5 and 4 bins the texts are 0-9, 10-14,
// 15-19 and 20+. A step of 0 means named bins, shown by label or else by a number counted from 1.
void BinRange(const EeHistDesc& d, int bin, char* out, int size)
{
  int length = 0;
  if (!d.step)
  {
    const char* label = BinLabel(d.title, bin, &length);
    if (label)
      libc::snprintf(out, size_t(size), "%.*s", length, label);
    else
      libc::snprintf(out, size_t(size), "%2d", bin + 1);
    return;
  }
  const uint32_t low = bin ? d.first + uint32_t(bin - 1) * d.step : 0;
  if (bin == d.bins - 1)
    libc::snprintf(out, size_t(size), "%3lu+", (unsigned long)low);
  else
    libc::snprintf(out, size_t(size), "%3lu-%-3lu", (unsigned long)low,
                   (unsigned long)((bin ? low + d.step : d.first) - 1));
}

// A bar of `eighths` eighth-cells from `column`.
void Bar(int column, int row, uint32_t eighths)
{
  // 21 eighths draw two full blocks and then the partial glyph for 5; a multiple of 8 needs no
  // partial cell.
  for (; eighths >= 8; eighths -= 8)
    txt_put(column++, row, CAB_GLYPH_BLOCK, VALUE);
  if (eighths)
    txt_put(column, row, CAB_GLYPH_BAR + eighths, VALUE);
}

constexpr int RANGE_COLUMN = 3, COUNT_COLUMN = 12, PERCENT_COLUMN = 18, BAR_COLUMN = 24;
// The fullest bin gets 36 cells, columns 24 to 59.
constexpr uint32_t BAR_EIGHTHS = 36 * 8;

void HistogramPage(int h)
{
  const EeHistDesc* d = ee_hist_desc(h);
  char title[64];
  libc::snprintf(title, sizeof title, "%.*s", TitleLength(d->title), d->title);
  txt_clear();
  txt_print(-1, 3, title, TXT_YELLOW);
  uint32_t total = 0, largest = 0;
  // A separate first pass, because every row's percentage needs the total and its bar needs the
  // largest count.
  for (int b = 0; b < d->bins; b++)
  {
    const uint32_t c = uint32_t(ee_hist_get(h, b));
    total += c;
    largest = c > largest ? c : largest;
  }
  // No counts: empty bars and 0%, rather than a division by nothing.
  int median = -1;
  uint32_t running = 0;
  for (int b = 0; b < d->bins; b++)
  {
    const int row = 6 + b;
    const uint32_t c = uint32_t(ee_hist_get(h, b));
    char range[16], percent[8];
    BinRange(*d, b, range, sizeof range);
    txt_print(RANGE_COLUMN, row, range, LABEL);
    txt_dec(COUNT_COLUMN, row, int32_t(c), 5, 1, VALUE);
    libc::snprintf(percent, sizeof percent, "%3lu%%", (unsigned long)(total ? c * 100 / total : 0));
    txt_print(PERCENT_COLUMN, row, percent, VALUE);
    // Scales to the largest count and rounds to the nearest eighth: 4 out of a largest 7 is
    // 164.57, and (2304 + 7) / 14 gives 165, or 20 blocks and 5 eighths.
    if (largest)
      Bar(BAR_COLUMN, row, (c * BAR_EIGHTHS * 2 + largest) / (largest * 2));
    running += c;
    // The median is the first bin whose running count passes half the total: counts 3, 4, 3 reach
    // 7 of 10 in bin 1. Exactly half isn't enough, so 5 and 5 also give bin 1.
    if (median < 0 && total && running * 2 > total)
      median = b;
  }
  const int row = 6 + d->bins + 1;
  char range[16] = "-";
  if (median >= 0)
    BinRange(*d, median, range, sizeof range);
  txt_print(RANGE_COLUMN, row, "MEDIAN:", LABEL);
  txt_print(COUNT_COLUMN, row, range, VALUE);
  txt_print(RANGE_COLUMN, row + 1, "TOTAL:", LABEL);
  txt_dec(COUNT_COLUMN, row + 1, int32_t(total), 5, 3, VALUE);
  st_help(TXT_ROWS - 2, "To return to menu,", "Press REVERSE", HELP);
  while (!sw_read(SW_REVERSE))
    CabFrameWait(0);
}

// A histogram menu entry: the menu's own and the histogram it shows.
struct HistEntry
{
  // Must stay the first member, since ShowHistogram casts a pointer to it back to the whole entry.
  StMenu menu;
  int h;
};
// The menu entries point at these copies, which leave out the bin names that follow the title's
// first tab.
char s_titles[EE_HISTOGRAMS][48];

int ShowHistogram(const StMenu* entry)
{
  HistogramPage(reinterpret_cast<const HistEntry*>(entry)->h);
  return 0;
}

bool AllClear()
{
  for (int h = 0; h < EE_HISTOGRAMS; h++)
    for (int b = 0; b < ee_hist_desc(h)->bins; b++)
      if (ee_hist_get(h, b))
        return false;
  return true;
}

void ShowMindTime(int seconds)
{
  txt_print(22, 22, "YOU HAVE", TXT_LIGHT);
  txt_dec(31, 22, seconds, 1, 3, TXT_RED);
  txt_print(-1, 23, "SECONDS TO CHANGE YOUR MIND", TXT_LIGHT);
}

int ClearAll(const StMenu*)
{
  txt_print(-1, 20, "Press and hold ABORT", TXT_YELLOW);
  st_help(TXT_ROWS - 2, "To return to menu,", "Press REVERSE", HELP);
  if (!st_abort_confirm(CLEAR_SECONDS, ShowMindTime))
    return 0;
  // Wipes the prompt and the countdown that ShowMindTime drew on rows 22 and 23.
  for (int row = 20; row <= 23; row++)
    txt_erase(0, row, TXT_COLUMNS);
  txt_print(-1, 20, "CLEARING ALL", TXT_RED);
  txt_print(-1, 21, "HISTOGRAMS", TXT_RED);
  for (int h = 0; h < EE_HISTOGRAMS; h++)
    ee_hist_clear(h);
  // Reads every bin back, so a clear that didn't take effect is reported.
  if (!AllClear())
    txt_print(-1, 23, "BOTCHED", TXT_RED);
  // ABORT is also the menu's select button, so its release is awaited before going back there.
  while (sw_read(0) & SW_ABORT)
    CabFrameWait(0);
  CabFrameWait(59);
  return 0;
}

// The menu's help in place of st_menu's.
int HistogramHelp(const StMenu* entry)
{
  // Draws only when called with null; for an entry it does nothing and returns 0.
  if (entry)
    return 0;
  for (int row = TXT_ROWS - 5; row < TXT_ROWS - 1; row++)
    txt_erase(1, row, TXT_COLUMNS - 2);
  int row = st_help(TXT_ROWS - 2, "To show Histogram,", "Press ABORT", HELP);
  row = st_help(row, "To select Histogram,", "Use MUSIC and VIEW BUTTONS", HELP);
  st_help(row, "For more histograms", "Press REVERSE", HELP);
  return 0;
}

void HistogramMenu()
{
  // The three extra entries are the title, the clear command and the null entry closing the list.
  HistEntry menu[EE_HISTOGRAMS + 3] = {};
  menu[0] = {{"HISTOGRAMS", HistogramHelp}, -1};
  for (int h = 0; h < EE_HISTOGRAMS; h++)
  {
    const EeHistDesc* d = ee_hist_desc(h);
    libc::snprintf(s_titles[h], sizeof s_titles[h], "%.*s", TitleLength(d->title), d->title);
    menu[1 + h] = {{s_titles[h], ShowHistogram}, h};
  }
  menu[1 + EE_HISTOGRAMS] = {{"\nCLEAR ALL HISTOGRAMS", ClearAll}, -1};
  menu[2 + EE_HISTOGRAMS] = {{nullptr, nullptr}, -1};
  // The entry size is passed because each StMenu sits inside a larger HistEntry.
  st_menu(&menu[0].menu, sizeof(HistEntry), 10, ST_MENU_BIG_TITLE);
}
} // namespace

void stat_reset()
{
  // Clearing `started` makes the next Accumulate take a fresh starting frame, so the gap is not
  // counted. The stored counters are untouched.
  s_acc = {};
}

void stat_players(uint32_t mask)
{
  // Must run before the mask changes: going from mask 1 to 3 after 600 frames credits those frames
  // to position 0 alone.
  Accumulate();
  // Play starting from idle forces a check, so the idle minutes gathered so far are stored at
  // once.
  if (!s_acc.mask && mask)
    s_acc.force_check = true;
  s_acc.mask = mask;
  Check();
}

void stat_game_end(int position, int kind)
{
  Accumulate();
  // Clamping keeps both the counter number and the index into s_acc.game within the three kinds.
  if (kind < 0)
    kind = 0;
  if (kind > 2)
    kind = 2;
  ee_add(STAT_TOTAL_GAMES, 1);
  if (position != 1)
    ee_add(STAT_NEW_GAMES + kind, 1);
  // A position out of range still records a game, with a length of 0.
  uint32_t frames = 0;
  if (position >= 0 && position < STAT_POSITIONS)
  {
    frames = s_acc.position[position];
    // Emptied so that the next game at this position starts from nothing.
    s_acc.position[position] = 0;
  }
  s_acc.game[kind] += frames;
  // A remainder of 3000 frames plus a game of 1500 makes 4500: one minute is stored and 900 frames
  // stay.
  if (s_acc.game[kind] >= STAT_MINUTE)
  {
    ee_add(STAT_GAME_MINS + kind, int32_t(s_acc.game[kind] / STAT_MINUTE));
    s_acc.game[kind] %= STAT_MINUTE;
  }
  // Histograms 0 to 2 thus hold game lengths in seconds, one per kind.
  stat_hist_add(kind, frames / 60);
}

int stat_hist_bin(int h, uint32_t value)
{
  const EeHistDesc* d = ee_hist_desc(h);
  if (!d)
    return -1;
  const uint32_t last = d->bins - 1u;
  // Named bins are chosen by number.
  if (!d->step)
    return int(value < last ? value : last);
  // Tested before the subtraction below, which would wrap for a smaller value.
  if (value < d->first)
    return 0;
  // With first 10, step 5 and 4 bins, 10 falls in bin 1 and 17 in bin 2, while 90 works out as 17
  // and is held to bin 3.
  const uint32_t bin = 1 + (value - d->first) / d->step;
  return int(bin < last ? bin : last);
}

void stat_hist_add(int h, uint32_t value)
{
  const int bin = stat_hist_bin(h, value);
  if (bin >= 0)
    ee_hist_add(h, bin, 1);
}

void stat_screens(bool allow_clear)
{
  StatsPage(allow_clear);
  ErrorPage(allow_clear);
  HistogramMenu();
}

int stat_screen_entry(const StMenu*)
{
  stat_screens(true);
  return 0;
}
