// ghiscore.cpp -- the high-score tables, the decision after a race and the name entry.
#include "cabinet/game/ghiscore.h"

#include "cabinet/engine/emsg.h"
#include "cabinet/engine/enumber.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/gload.h"
#include "cabinet/game/gsound.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/nvram/ee.h"

namespace game
{
// The tables in memory are the working copy: hiscore_load fills them from the battery RAM, and
// hiscore_insert and hiscore_clear write each change back. Every table is kept in ascending order
// of time, which hiscore_rank relies on. A race passes through hiscore_offer, which either stores
// the time at once or leaves it in g_name_entry, where name_entry_step finishes the job.
HiScores g_hiscores;
NameEntry g_name_entry;

const char g_hs_charset[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?.{}";

const char* const g_hs_default_names[HS_DEFAULT_NAMES] = {
    "ACE",     "BLAZER",  "CHROME", "DASHER",   "EDGE",     "FLASH",   "GEARBOX", "HOTROD",
    "IGNITER", "JETSTAR", "KICKER", "LEADFOOT", "MAVERICK", "NITRO",   "OCTANE",  "PISTON",
    "QUICK",   "REDLINE", "SLIDER", "TURBO",    "UPSHIFT",  "VROOM",   "WHEELS",  "XHAUST",
    "YELLOW",  "ZOOM",    "APEX",   "BURNOUT",  "CLUTCH",   "DRIFTER", "ENGINE",  "FINISH"};

const char* const g_hs_censored[HS_CENSORED] = {
    "FUCK",  "SHIT",  "CUNT", "DICK",    "COCK",  "PISS",  "TWAT",
    "WANK",  "ARSE",  "CRAP", "SLUT",    "WHORE", "BITCH", "BASTARD",
    "PRICK", "PUSSY", "TITS", "BOLLOCK", "DAMN",  "FAG",   "NAZI"};

namespace
{
constexpr int32_t NAME_ENTRY_EXTEND_MS = 15000;
constexpr int32_t REPEAT_LEAST_MS = 50;
// Both the ceilings at which CountUp stops and the thresholds hiscore_load tests, so a counter
// that has reached its ceiling meets the test.
constexpr int32_t GAMES_CAP = 2000, MISSES_CAP = 200;
constexpr uint32_t AUTO_CLEAR = 1u << 29; // record 23: the clearing after 2000 / 200 games
constexpr int REC_GAME_OPTIONS = 23;

uint32_t Address(int32_t track, int32_t byte)
{
  // Each stored byte takes a 32-bit word of its own: 100 entries x 16 bytes x 4 = 6400 = 0x1900,
  // exactly the stride, so the tables lie end to end.
  return HS_BRAM_BASE + uint32_t(track) * HS_BRAM_STRIDE + 4 * uint32_t(byte);
}

// The font's characters besides the letters and digits.
bool InFont(char c)
{
  // "{" and "}" are missing here although the name entry offers them: they are commands and never
  // become part of a name.
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '!' || c == '?' ||
         c == '.' || c == '-' || c == '\'';
}

// A filler carries the slowest time a table may hold, so adding it at the end never breaks the
// order. The entry starts zeroed and at most eight characters are copied, which leaves the name
// ended.
HsEntry Default()
{
  HsEntry e{};
  e.time = HS_DEFAULT_MS;
  libc::strncpy(e.name, g_hs_default_names[eng::random_int(HS_DEFAULT_NAMES)], HS_NAME - 1);
  e.flags = uint8_t(0); // the local slot: this cabinet alone is slot 0
  return e;
}

void WriteTable(int32_t track)
{
  for (int32_t i = 0; i < HS_ENTRIES; i++)
  {
    uint8_t b[HS_ENTRY_BYTES];
    hs_pack(g_hiscores.table[track][i], b);
    for (int32_t k = 0; k < HS_ENTRY_BYTES; k++)
    {
      // The unlock is written again before each byte, not once for the table.
      cab_io_w32(CAB_BRAM_UNLOCK, 0);
      cab_io_w8(Address(track, i * HS_ENTRY_BYTES + k), b[k]);
    }
  }
}

// The top ten into the EEPROM's sorted table of the track: the name's first four characters
// as the key, the time's text as the data.
void WriteTopTen(int32_t track)
{
  // Goes from the tenth entry up to the best, so the best time is inserted last.
  for (int32_t i = 9; i >= 0; i--)
  {
    const HsEntry& e = g_hiscores.table[track][i];
    EeTableEntry t{};
    // The first character lands in the highest byte: "ACE" gives 0x41434500, the name's end
    // filling the rest.
    for (int k = 0; k < 4; k++)
      t.key = t.key << 8 | uint8_t(e.name[k]);
    race_time_text(int32_t(e.time), reinterpret_cast<char*>(t.data), sizeof t.data, 'h');
    ee_table_insert(track, &t, 0);
  }
}

void Remove(int32_t track, int32_t at)
{
  HsEntry* t = g_hiscores.table[track];
  // Closes the gap: removing entry 97 moves the two after it up, and a filler takes the freed last
  // place.
  libc::memmove(t + at, t + at + 1, sizeof(HsEntry) * size_t(HS_ENTRIES - 1 - at));
  t[HS_ENTRIES - 1] = Default();
}

void Censor(char name[HS_NAME])
{
  if (g_options.censor)
    hs_censor(name);
}

// Stops at the cap, so the count never runs past it; a negative reading is left as it is.
void CountUp(int rec, int32_t cap)
{
  const int32_t v = ee_get(rec);
  if (v >= 0 && v < cap)
    ee_set(rec, uint32_t(v + 1));
}

// The attract music starts again after the decision.
void MusicRestart()
{
  gsnd_play(0x805C);
  // 0 means no restart is due, so the lowest bit is set to keep a clock of 0 from reading as none.
  // The cost is at most 1 ms.
  g_hiscores.music_restart_ms = game_clock() | 1;
}

// Checks `word` at `start`: its first letter (repeated), blanks skipped, then its letters in
// order, each possibly repeated. The end of the match, or -1.
int32_t MatchAt(const char* name, int32_t n, int32_t start, const char* word)
{
  const int32_t wn = int32_t(libc::strlen(word));
  if (name[start] != word[0])
    return -1;
  int32_t k = 0, pos = start + 1;
  while (k < wn - 1 && pos < n)
  {
    const char c = name[pos];
    if (c == ' ')
      pos++;
    else if (c == word[k + 1])
    {
      k++;
      pos++;
    }
    else if (c == word[k])
      pos++;
    else
      return -1;
  }
  return k == wn - 1 ? pos : -1;
}
} // namespace

// The time goes highest byte first, whatever the processor's order: 83450 ms is stored as 00 01 45
// FA. The nine name bytes fill 4 to 12. hs_unpack must mirror any change here, and stored tables
// depend on the layout.
void hs_pack(const HsEntry& e, uint8_t out[HS_ENTRY_BYTES])
{
  for (int i = 0; i < 4; i++)
    out[i] = uint8_t(e.time >> (24 - 8 * i));
  libc::memcpy(out + 4, e.name, HS_NAME);
  out[13] = e.transmission;
  out[14] = e.car;
  out[15] = e.flags;
}

HsEntry hs_unpack(const uint8_t in[HS_ENTRY_BYTES])
{
  HsEntry e{};
  for (int i = 0; i < 4; i++)
    e.time = e.time << 8 | in[i];
  libc::memcpy(e.name, in + 4, HS_NAME);
  e.transmission = in[13];
  e.car = in[14];
  e.flags = in[15];
  return e;
}

bool hs_clean(char name[HS_NAME])
{
  // A stored name need not end: nothing reads past its ninth byte.
  name[HS_NAME - 1] = 0;
  bool bad = false;
  for (int32_t i = 0; i < HS_NAME - 1 && name[i]; i++)
    if (!InFont(name[i]))
    {
      eng::msgf(4, "Bad character '%c' (0x%02lx) in str[%ld] detected",
                name[i] >= ' ' && name[i] < 0x7F ? name[i] : '?', long(uint8_t(name[i])), long(i));
      name[i] = ' ';
      bad = true;
    }
  return bad;
}

// Words are found inside longer names too: "PARSER" becomes "P!!!!R". The length stays the same,
// so `n` holds throughout.
bool hs_censor(char name[HS_NAME])
{
  name[HS_NAME - 1] = 0;
  const int32_t n = int32_t(libc::strlen(name));
  bool any = false;
  for (bool again = true; again;)
  {
    again = false;
    for (const char* word : g_hs_censored)
      for (int32_t s = 0; s < n; s++)
      {
        const int32_t end = MatchAt(name, n, s, word);
        if (end < 0)
          continue;
        for (int32_t i = s; i < end; i++)
          name[i] = '!';
        // Another round follows each hit. The rounds come to an end because "!" occurs in no word,
        // so each hit leaves fewer letters to match.
        any = again = true;
      }
  }
  return any;
}

void hiscore_clear()
{
  for (int32_t t = 0; t < HS_TRACKS; t++)
  {
    for (HsEntry& e : g_hiscores.table[t])
      e = Default();
    WriteTable(t);
    WriteTopTen(t);
  }
  libc::memset(g_hiscores.fresh, 0, sizeof g_hiscores.fresh);
  g_hiscores.last_track = 0;
  g_hiscores.last_rank = HS_NO_RANK;
  g_hiscores.page_track = -1;
  // With both counters back at 0, the auto-clear rule in hiscore_load does not fire again at the
  // next start.
  ee_set(REC_HS_MISSES, 0);
  ee_set(REC_HS_GAMES, 0);
}

void hiscore_load()
{
  g_hiscores.last_track = 0;
  g_hiscores.last_rank = HS_NO_RANK;
  g_hiscores.last_time = 0;
  g_hiscores.page_track = -1;
  g_hiscores.music_restart_ms = 0;
  g_name_entry = NameEntry{};
  const int32_t options = ee_get(REC_GAME_OPTIONS);
  // Negative readings are rejected before the bit test, since the cast would make them look like
  // set flags. All three conditions must hold: the option bit, 2000 games and 200 misses.
  if (options >= 0 && uint32_t(options) & AUTO_CLEAR && ee_get(REC_HS_GAMES) >= GAMES_CAP &&
      ee_get(REC_HS_MISSES) >= MISSES_CAP)
  {
    hiscore_clear();
    return;
  }
  for (int32_t t = 0; t < HS_TRACKS; t++)
  {
    HsEntry* table = g_hiscores.table[t];
    for (int32_t i = 0; i < HS_ENTRIES; i++)
    {
      uint8_t b[HS_ENTRY_BYTES];
      for (int32_t k = 0; k < HS_ENTRY_BYTES; k++)
        b[k] = cab_io_r8(Address(t, i * HS_ENTRY_BYTES + k));
      table[i] = hs_unpack(b);
    }
    // Times out of range go first, so that one damaged low time does not take the good
    // entries before it; then each entry above its next goes, and what moves up is held
    // against the kept entry before it too: the table stays in order for the rank.
    bool changed = false;
    // `n` counts 100 checks while `i` moves only past a kept entry, because Remove pulls the next
    // one into the same place. The fillers added at the end are in range, so they pass.
    for (int32_t i = 0, n = 0; n < HS_ENTRIES; n++)
    {
      const uint32_t time = table[i].time;
      if (time >= HS_LEAST_MS && time <= HS_DEFAULT_MS)
        i++;
      else
      {
        Remove(t, i);
        changed = true;
      }
    }
    for (int32_t i = 0; i < HS_ENTRIES;)
    {
      if (i == HS_ENTRIES - 1 || table[i].time <= table[i + 1].time)
      {
        // hs_clean stands first so that it runs even when `changed` is already true; the other way
        // round the short circuit would skip it.
        changed = hs_clean(table[i].name) || changed;
        i++;
        continue;
      }
      Remove(t, i);
      changed = true;
      // The entry pulled up may be faster than the one before it. With 70000, 95000, 99000, 80000,
      // removing 99000 puts 80000 after 95000, and only the step back catches that; 70000 and
      // 80000 remain.
      if (i > 0)
        i--;
    }
    for (HsEntry& e : g_hiscores.table[t])
      if (g_options.censor && hs_censor(e.name))
        changed = true;
    // An intact table is not written again at every start.
    if (changed)
      WriteTable(t);
  }
  libc::memset(g_hiscores.fresh, 0, sizeof g_hiscores.fresh);
}

// A tie ranks ahead of the older entry: among 70000, 75000 and 80000, a time of 75000 gets rank 1
// and 75001 rank 2. -1 also means that all 100 entries are faster.
int32_t hiscore_rank(uint32_t time, int32_t track)
{
  if (time == 0 || track < 0 || track >= HS_TRACKS)
    return -1;
  for (int32_t i = 0; i < HS_ENTRIES; i++)
    if (g_hiscores.table[track][i].time >= time)
      return i;
  return -1;
}

bool hiscore_insert(const char* name, uint32_t time, int32_t track, uint8_t transmission,
                    uint8_t car, uint8_t flags, uint32_t how)
{
  const int32_t rank = hiscore_rank(time, track);
  if (rank < 0)
    return false;
  HsEntry e{};
  e.time = time;
  libc::strncpy(e.name, name ? name : "", HS_NAME - 1);
  e.transmission = transmission;
  e.car = car;
  e.flags = flags;
  HsEntry* table = g_hiscores.table[track];
  // Entries before `rank` are faster, so an identical one can only stand from here on.
  for (int32_t i = rank; i < HS_ENTRIES; i++)
    if (table[i].time == time && table[i].car == car && table[i].transmission == transmission &&
        table[i].flags == flags && libc::strncmp(table[i].name, e.name, HS_NAME - 1) == 0)
      return false;
  hs_clean(e.name);
  Censor(e.name);
  // Everything from `rank` moves down one and the last entry drops out. At rank 99 nothing moves
  // and the last is simply overwritten. The `fresh` marks must shift alike, or they would point at
  // other entries.
  libc::memmove(table + rank + 1, table + rank, sizeof(HsEntry) * size_t(HS_ENTRIES - 1 - rank));
  uint8_t* fresh = g_hiscores.fresh[track];
  libc::memmove(fresh + rank + 1, fresh + rank, size_t(HS_ENTRIES - 1 - rank));
  table[rank] = e;
  fresh[rank] = how & HS_NO_MARK ? 0 : 1;
  // Keeps the highlight on its entry as that moves down. From 99 it becomes 100, which is
  // HS_NO_RANK, just as the entry leaves the table.
  if (g_hiscores.last_track == track && g_hiscores.last_rank >= rank &&
      g_hiscores.last_rank < HS_NO_RANK)
    g_hiscores.last_rank++;
  WriteTable(track);
  WriteTopTen(track);
  return true;
}

// Only a finished race (result 1) outside the demo gets past the first checks. A valid time then
// goes one of three ways: the top ten opens the name entry, ranks 10 to 99 are stored at once, and
// slower ones are only remembered in last_time.
void hiscore_offer(int32_t track)
{
  g_name_entry.pending = false;
  const bool real = !g_demo;
  if (real)
    g_hiscores.page_track = track & 3;
  const RaceCar& me = g_cars[LOCAL_CAR];
  if (me.result != 1 || !real || track < 0 || track >= HS_TRACKS)
    return;
  const int32_t laps = tournament_laps(track);
  // Quick tournaments and those with a lap count other than the operator's stop here: their times
  // enter no table and the games counter is not raised.
  if (g_tournament.on &&
      (g_tournament.quick || (laps > 0 && laps != g_options.operator_laps[track])))
  {
    gsnd_play(0x8000);
    MusicRestart();
    return;
  }
  gsnd_play(0x8000);
  CountUp(REC_HS_GAMES, GAMES_CAP);
  const uint32_t time = me.finish_ms;
  g_hiscores.last_time = time;
  // A time of ten minutes or more counts as a game but not as a miss, and reaches no table.
  if (time == 0 || time >= HS_DEFAULT_MS)
  {
    MusicRestart();
    return;
  }
  const int32_t rank = hiscore_rank(time, track);
  g_hiscores.last_track = track;
  const uint8_t car = uint8_t(g_car_slots[LOCAL_CAR].model & 0xF);
  // Nothing is stored yet: the time, car and transmission wait in g_name_entry until
  // name_entry_step inserts them with the name.
  if (rank >= 0 && rank < 10)
  {
    NameEntry& n = g_name_entry;
    n = NameEntry{};
    n.pending = true;
    n.track = track;
    n.time = time;
    n.car = car;
    // The model was masked to four bits, so the upper half of the flags, the cabinet's slot, is 0.
    n.flags = car;
    n.transmission = g_local_transmission;
    g_hiscores.last_rank = HS_NO_RANK;
    g_hiscores.page_track = -1;
    gsnd_play(0x8042);
    return;
  }
  if (rank < 0)
    g_hiscores.last_rank = HS_NO_RANK;
  else
  {
    // No name is asked for below the top ten, so a fixed one goes in; the right column of a page
    // shows only rank and time. The highlight is set after the insertion, which could otherwise
    // push it on to rank + 1.
    hiscore_insert("GIZMO", time, track, g_local_transmission, car, car);
    g_hiscores.last_rank = rank;
  }
  MusicRestart();
  CountUp(REC_HS_MISSES, MISSES_CAP);
}

// Resets only the typing state; the track, time and car that hiscore_offer left must survive for
// the insertion. Reaching this page also ends the run of misses.
void name_entry_start()
{
  NameEntry& n = g_name_entry;
  libc::memset(n.name, 0, sizeof n.name);
  n.length = 0;
  n.cursor = 12;
  n.first = 8;
  n.last = 16;
  n.detent = 5;
  n.repeat_ms = n.repeat_at = 0;
  n.extend_left = 6;
  ee_set(REC_HS_MISSES, 0);
}

// The wheel moves the cursor first, then the window follows, and only then is a press applied to
// the character under the cursor. The caller runs this once a frame until it returns true.
bool name_entry_step(const NameInput& in)
{
  NameEntry& n = g_name_entry;
  bool repeating = false;
  if (n.length >= HS_NAME - 1)
  {
    // Full: only "{" and "}" can be chosen.
    n.cursor = HS_CHARSET - 2 + (in.detent2 > 0 ? 1 : 0);
    n.repeat_at = 0;
    const int32_t d = in.detent13 - 1;
    // Still tracked while full, so that after a deletion the cursor does not jump by all the wheel
    // has turned meanwhile.
    n.detent = d < 0 ? 0 : d > 10 ? 10 : d;
  }
  else
  {
    // The 13 detents 0 to 12 become 0 to 10, the two outermost on each side falling together as
    // the running zones.
    int32_t d = in.detent13 - 1;
    d = d < 0 ? 0 : d > 10 ? 10 : d;
    if (d == 0 || d == 10)
    {
      // At an end the cursor runs on, faster the farther the wheel is turned.
      const int32_t dir = d == 0 ? -1 : 1;
      const int32_t w = in.wheel;
      // 315.07693 is 4096 / 13, one detent's width, so the interval is half a second for each
      // detent still left to the stop: 630 units away gives 999 ms. Close to the stop the minimum
      // of 50 ms holds.
      int32_t ms = int32_t(float(2048 - dir * w) / 315.07693f * 1000 * 0.5f);
      ms = ms < REPEAT_LEAST_MS ? REPEAT_LEAST_MS : ms;
      if (n.detent != d)
      {
        // Adds every detent crossed since the last frame, so a fast turn from 7 to 10 moves three
        // characters before the run begins.
        n.cursor += d - n.detent;
        n.repeat_at = in.now + ms;
      }
      else if (n.repeat_at == 0 || in.now >= n.repeat_at)
      {
        n.cursor += dir;
        n.repeat_at = in.now + ms;
      }
      n.repeat_ms = ms;
      repeating = true;
    }
    else
    {
      // The first detent out of an end is spent: the cursor stays where the run left it,
      // so the characters at either end can be chosen.
      if (n.detent != 0 && n.detent != 10)
        n.cursor += d - n.detent;
      n.repeat_at = 0;
    }
    n.detent = d;
    n.cursor = n.cursor < 0 ? 0 : n.cursor > HS_CHARSET - 1 ? HS_CHARSET - 1 : n.cursor;
  }
  // The window of nine follows a character a frame.
  if (n.cursor < n.first)
  {
    n.first--;
    n.last--;
  }
  else if (n.cursor > n.last)
  {
    n.first++;
    n.last++;
  }
  // Presses are ignored while the cursor runs, as the character under it is changing. The page's
  // timer running out is obeyed even then.
  const bool pick = ((in.select || in.abort) && !repeating) || in.nearly_done;
  if (!pick)
    return false;
  const char c = g_hs_charset[n.cursor];
  // Timing out or aborting keeps the name typed so far; the character under the cursor is not
  // added.
  if (c == '}' || in.nearly_done || in.abort)
  {
    n.pending = false;
    g_hiscores.page_track = n.track;
    timer_set(0);
    // The insertion must come before the name is wiped, and the highlight after it: a new entry
    // goes ahead of equal times, so hiscore_rank then finds this one.
    hiscore_insert(n.name, n.time, n.track, n.transmission, n.car, n.flags);
    g_hiscores.last_track = n.track;
    g_hiscores.last_rank = hiscore_rank(n.time, n.track);
    libc::memset(n.name, 0, sizeof n.name);
    n.length = 0;
    return true;
  }
  if (c == '{')
  {
    if (n.length > 0)
      n.name[--n.length] = 0;
  }
  else if (n.length < HS_NAME - 1)
  {
    n.name[n.length++] = c;
    // Each of the first six characters sets the timer afresh. Deleting gives none of these back,
    // so retyping cannot hold the page open for ever.
    if (n.extend_left > 0)
    {
      n.extend_left--;
      timer_set(NAME_ENTRY_EXTEND_MS);
    }
  }
  return false;
}

int race_time_text(int32_t ms, char* out, size_t size, char form)
{
  if (!out || size == 0)
    return 0;
  const uint32_t t = ms < 0 ? 0u : uint32_t(ms);
  // Everything is cut off, not rounded: 83456 ms gives 1 minute, 23 seconds and 45 hundredths,
  // "1:23.45" in form 'h'.
  const uint32_t cs = t / 10 % 100, s = t / 1000 % 60, m = t / 60000;
  int n = 0;
  switch (form)
  {
  case 'f':
    n = t >= 6000000 ? libc::snprintf(out, size, "99:59.99")
                     : libc::snprintf(out, size, "%02lu:%02lu.%02lu", (unsigned long)m,
                                      (unsigned long)s, (unsigned long)cs);
    break;
  case 'h':
    // The default time of 600000 ms falls here, so filler entries read "9:99.99".
    n = t >= 600000 ? libc::snprintf(out, size, "9:99.99")
                    : libc::snprintf(out, size, "%lu:%02lu.%02lu", (unsigned long)m,
                                     (unsigned long)s, (unsigned long)cs);
    break;
  case 'c':
    n = libc::snprintf(out, size, "%03lu", (unsigned long)(t / 1000 > 999 ? 999 : t / 1000));
    break;
  default:
    n = libc::snprintf(out, size, "%lu:%02lu", (unsigned long)(m % 10), (unsigned long)s);
    break;
  }
  // snprintf returns the length the whole text would have had; a cut text is reported by what fits
  // before the closing zero.
  return n < int(size) ? n : int(size) - 1;
}

// `out` needs room for five digits with 'h' and three otherwise. 83456 ms gives 1 2 3 4 5 with 'h'
// and 0 8 3 with 'c'. Unlike the text form, the minutes wrap to 0 at ten.
int race_time_digits(int32_t ms, uint8_t* out, char form)
{
  const uint32_t t = ms < 0 ? 0u : uint32_t(ms);
  const uint32_t m = t / 60000 % 10, s = t / 1000 % 60;
  if (form == 'c')
  {
    const uint32_t c = t / 1000 > 999 ? 999 : t / 1000;
    out[0] = uint8_t(c / 100);
    out[1] = uint8_t(c / 10 % 10);
    out[2] = uint8_t(c % 10);
    return 3;
  }
  out[0] = uint8_t(m);
  out[1] = uint8_t(s / 10);
  out[2] = uint8_t(s % 10);
  if (form != 'h')
    return 3;
  out[3] = uint8_t(t / 100 % 10);
  out[4] = uint8_t(t / 10 % 10);
  return 5;
}

void hiscore_rows(int32_t track, HsPage& out)
{
  out = HsPage{};
  track &= 3;
  const HsEntry* table = g_hiscores.table[track];
  const bool here = g_hiscores.last_track == track;
  // On another track's page -1 matches no rank, so nothing is highlighted.
  const int32_t hl = here ? g_hiscores.last_rank : -1;
  auto look = [&](int32_t rank) {
    return uint8_t(rank == hl ? 2 : g_hiscores.fresh[track][rank] ? 1 : 0);
  };
  for (int32_t i = 0; i < 10; i++)
  {
    char time[12];
    race_time_text(int32_t(table[i].time), time, sizeof time, 'h');
    char name[HS_NAME];
    libc::memcpy(name, table[i].name, HS_NAME);
    // Ends the copy, so the formatting below cannot run past the name.
    name[HS_NAME - 1] = 0;
    libc::snprintf(out.left[i].text, sizeof out.left[i].text, "%-8s %s", name, time);
    out.left[i].rank = i;
    out.left[i].look = look(i);
  }
  // The right column: ranks 11 to 19, or a window from four above the highlighted one; a
  // time that did not qualify shows below the last rank.
  int32_t from = 10;
  if (here && hl == HS_NO_RANK)
    from = HS_ENTRIES - 8;
  else if (here && hl >= 19)
    from = hl - 4 > HS_ENTRIES - 9 ? HS_ENTRIES - 9 : hl - 4;
  for (int32_t j = 0; j < 9; j++)
  {
    HsRow& r = out.right[j];
    const int32_t rank = from + j;
    char time[12];
    // Must leave before `table` and `fresh` are read, since index 100 is beyond both.
    if (rank >= HS_ENTRIES)
    {
      race_time_text(int32_t(g_hiscores.last_time), time, sizeof time, 'h');
      libc::snprintf(r.text, sizeof r.text, "?? %s", time);
      r.rank = HS_NO_RANK;
      r.look = 2;
      continue;
    }
    race_time_text(int32_t(table[rank].time), time, sizeof time, 'h');
    libc::snprintf(r.text, sizeof r.text, "%2ld %s", long(rank + 1), time);
    r.rank = rank;
    r.look = look(rank);
  }
}
} // namespace game
