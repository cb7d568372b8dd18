// gtourney.cpp -- the tournament set-up (docs/cabinet.md, "The tournament").
#include "cabinet/game/gtourney.h"

#include "cabinet/coin/coin.h"
#include "cabinet/debug/dbg.h"
#include "cabinet/engine/eblit.h"
#include "cabinet/engine/elib.h"
#include "cabinet/game/game.h"
#include "cabinet/game/glater.h"
#include "cabinet/game/glink.h"
#include "cabinet/game/glinkev.h"
#include "cabinet/game/gload.h"
#include "cabinet/game/gscreen.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/nvram/ee.h"

namespace game
{
// Until the record is read: the defaults, no forced choice.
TourneyRecord gTourney = {0, 0, {0, 0}, 0, {0, 0, 0, 0}, -1, -1, -1, -1, -1, {0, 0, 0}, 0};
// The start track is stored for each start event; the pending join is raised only when this
// cabinet plays in the tournament and is waiting in attract.
uint8_t g_tourney_start_track = 0, g_tourney_pending_join = 0, g_tourney_join_screen = 0;
// How many choices each row has, indexed like TourneyMenu::choice. VIEW3 and the right lamp stop
// at count - 1, so a count must match the texts in PrintRows (the car row's 9 are Any plus eight
// cars).
const uint8_t g_tourney_choices[TOURNEY_ROWS] = {2, 8, 3, 4, 9, 3, 5, 5, 5, 3, 3, 3};
TourneyMenu g_tourney_menu = {};

namespace
{
constexpr int REC_GAME = 23;
constexpr uint32_t TOURNEY_SETUP_BITS = 0x3;
// These index the menu's choices, g_tourney_choices and ROWS alike, so a row that moves must move
// in all three.
constexpr int ROW_CABINETS = 1, ROW_JOIN = 2, ROW_TRACK = 3, ROW_CAR = 4, ROW_SHIFTER = 5,
              ROW_LAPS = 6, ROW_DRONES = 9, ROW_CATCHUP = 10, ROW_EXIT = 11;
// The menu's "Remote" choice; it travels as 7 in the flags word and is kept as -1 in the record.
constexpr int TRACK_REMOTE = 3;
// The menu limit has to agree with tourney_valid, which refuses laps of 31 and up.
constexpr int MENU_LAPS_MAX = 30, EVENT_LAPS_MAX = 99;
// Negative, so they can't be mistaken for a choice index, which starts at 0.
constexpr int32_t LABEL = -1, DIGIT_LEFT = -2, DIGIT_RIGHT = -3;
constexpr int32_t BLINK_BIT = 0x100;
constexpr uint8_t DIMMED = 0xA0;
// Two icons for each of the eight slots, then eight cars.
constexpr int ICONS = 24;
enum : int32_t
{
  LAMP_ABORT = 0x08,
  LAMP_UP = 0x10,
  LAMP_RIGHT = 0x20,
  LAMP_DOWN = 0x40,
  LAMP_LEFT = 0x80,
};

struct Sender
{
  // Set by the first JOIN or track press; until then a change of track is not sent.
  bool armed;
  int32_t last_track;
} s_sender;

// An entry is null when its texture or blit could not be had; the others are held until the page
// is hidden.
eng::Blit* s_icons[ICONS] = {};
char s_digit[3][2];  // the lap digits' shown characters
bool s_page = false; // the page is up (its handle)

// The mask keeps the result within 0-7 whatever the link reports, so it can index the member array
// and be shifted by.
uint32_t Local()
{
  return uint32_t(link_own_slot()) & 7;
}

// Each record byte takes a 32-bit word of battery RAM, hence the factor 4.
uint32_t Address(int i)
{
  return CAB_BRAM_BASE + 4 * uint32_t(TOURNEY_BRAM + i);
}

int Clamp(int v, int lo, int hi)
{
  return v < lo ? lo : v > hi ? hi : v;
}

// A 2-bit field: 3 (and 2) mean none.
int8_t Field2(uint32_t flags, int shift)
{
  const uint32_t v = flags >> shift & 3;
  // The sender packs a choice as (choice - 1) & 3, so "Norm" or "Any" (0) arrives as 3 and becomes
  // -1 here, while choices 1 and 2 arrive as 0 and 1.
  return v > 1 ? int8_t(-1) : int8_t(v);
}

bool Live(uint32_t slot)
{
  // The range test comes first because it guards the shift; a negative slot cast to unsigned fails
  // it too.
  return slot < 8 && (g_link.live_mask >> slot & 1);
}

void Lamps()
{
  const TourneyMenu& m = g_tourney_menu;
  const int row = m.row;
  const int choice = m.choice[row];
  // A lamp is switched off by passing the complement of its bit.
  auto lamp = [](int32_t bits, bool on) { lamp_set(on ? bits : ~bits); };
  lamp(LAMP_DOWN, row < ROW_EXIT);
  lamp(LAMP_UP, row > 0);
  lamp(LAMP_LEFT, choice > 0);
  lamp(LAMP_RIGHT, choice < g_tourney_choices[row] - 1);
  // ABORT is lit on the rows where tourney_menu_step gives it something to do.
  lamp(LAMP_ABORT,
       row == ROW_CABINETS || (row >= ROW_LAPS && row < ROW_LAPS + 3) || row == ROW_EXIT);
}

// The track's laps as the operator set them, for "Norm".
int NormalLaps(int t)
{
  return g_options.operator_laps[t & 3];
}

void LapStep(int t, int choice)
{
  int32_t& laps = g_tourney_menu.laps[t];
  // Zero laps stand for the operator's number, so that number is filled in before stepping. With 4
  // operator laps, "+5" from 0 gives 9, and "-5" from 4 gives -1, clamped to 1.
  if (laps == 0)
    laps = NormalLaps(t);
  static const int8_t STEP[5] = {0, -5, -1, 1, 5};
  if (choice <= 0)
    laps = NormalLaps(t);
  else
    laps = Clamp(laps + STEP[choice > 4 ? 4 : choice], 1, MENU_LAPS_MAX);
}

void SendSetup()
{
  const TourneyMenu& m = g_tourney_menu;
  // The three lap counts share key 19, so their order alone tells the tracks apart.
  const LinkPair pairs[5] = {{1, int32_t(Local())},
                             {18, int32_t(tourney_flags_word(m))},
                             {19, m.laps[0]},
                             {19, m.laps[1]},
                             {19, m.laps[2]}};
  link_send_event(LINK_EV_TOURNEY, 5, pairs);
  // The sender's own copy: a cabinet does not hear its own events.
  const int32_t laps[3] = {m.laps[0], m.laps[1], m.laps[2]};
  tourney_apply(tourney_flags_word(m), laps, 3);
}

// The set-up ends: the option goes off (and stays off after a restart).
void EndSetup()
{
  g_options.tournament_setup = 0;
  const uint32_t g = uint32_t(ee_get(REC_GAME));
  // The record's other bits are kept; only the set-up bits are cleared.
  ee_set(REC_GAME, g & ~TOURNEY_SETUP_BITS);
}

void SendStart(uint32_t track, int32_t start)
{
  // A start of 1 asks waiting cabinets to join now; 0 just passes on the track.
  const LinkPair pairs[3] = {{1, int32_t(Local())}, {2, int32_t(track)}, {11, start}};
  link_send_event(LINK_EV_TOURNEY_START, 3, pairs);
  // As every other cabinet takes it: the cabinet that starts may play in the tournament too.
  if (tourney_start_event(track, start))
    timer_set(0);
}

// The displays. Every text's parameter is its row; its value the choice it stands for, or
// LABEL, or a lap digit.
int32_t FontSheet(const char* name)
{
  // The cursor is opened merely to learn the font's texture; -1 makes SetSheet leave the blit as
  // it is.
  eng::TextCursor c{};
  return eng::text_open(&c, name, 0, 0) ? c.texture : -1;
}

void SetSheet(eng::Blit* b, const char* font)
{
  const int32_t sheet = FontSheet(font);
  if (sheet >= 0 && sheet != b->texture)
  {
    // The four sheets lay their glyphs out alike: only the texture changes.
    b->texture = sheet;
    eng::UpdateBlit(b);
  }
}

bool Blinked()
{
  return (game_clock() & BLINK_BIT) != 0;
}

// Runs as the callback of each text on the page and derives its look afresh from the menu, so the
// key handling never has to touch the blits.
int TextStep(eng::Blit* b)
{
  const TourneyMenu& m = g_tourney_menu;
  const int row = int(b->spare[1]);
  const int32_t value = b->spare[0];
  // The row indexes the menu's arrays below, so a stray one is left alone.
  if (row < 0 || row >= TOURNEY_ROWS)
    return 1;
  const bool cursor = row == m.row;
  bool visible = true;
  if (value == LABEL)
  {
    SetSheet(b, cursor ? "FONT1YEL" : "FONT1");
    visible = !(cursor && Blinked());
  }
  else if (value == DIGIT_LEFT || value == DIGIT_RIGHT)
  {
    const int t = row - ROW_LAPS;
    const int32_t laps = m.laps[t] ? m.laps[t] : NormalLaps(t);
    char c;
    // Below 10 the left blit shows the digit and the right one is hidden: 7 gives '7' and nothing,
    // 12 gives '1' and '2'.
    if (laps < 10)
      c = value == DIGIT_LEFT ? char('0' + laps) : 0;
    else
      c = char('0' + (value == DIGIT_LEFT ? laps / 10 % 10 : laps % 10));
    visible = c != 0 && !(cursor && Blinked());
    SetSheet(b, "FONT1RED");
    char& shown = s_digit[t][value == DIGIT_LEFT ? 0 : 1];
    // The glyph is replaced only when it changes. A hidden digit keeps its old character, so
    // s_digit still tells what the blit holds when it reappears.
    if (c && c != shown)
    {
      eng::TextCursor red{};
      if (eng::text_open(&red, "FONT1RED", 0, 0))
        eng::RenameFontBlitChar(&red, b, c);
      shown = c;
    }
  }
  else
  {
    // The value is the choice's index in its row, so the selected text is the one equal to the
    // menu's choice.
    const bool lit = value == m.choice[row];
    const bool laps = row >= ROW_LAPS && row < ROW_LAPS + 3;
    SetSheet(b, !lit ? "FONT1" : laps ? "FONT1YEL" : "FONT1RED");
    visible = !(lit && cursor && Blinked());
  }
  if (bool(b->visible) != visible)
    eng::BlitVisible(b, visible);
  return 1;
}

// Icons: spare[0] the kind (0 glow, 1 cabinet, 2 car), spare[1] the slot or car.
int IconStep(eng::Blit* b)
{
  const TourneyMenu& m = g_tourney_menu;
  const int n = int(b->spare[1]);
  // On the cabinets row the choice is a slot number, so the icon under the cursor blinks together
  // with its glow.
  const bool blink = m.row == ROW_CABINETS && m.choice[ROW_CABINETS] == n && Blinked();
  bool visible = true;
  switch (b->spare[0])
  {
  case 0:
    visible = Live(uint32_t(n)) && m.member[n & 7] && !blink;
    break;
  case 1:
    visible = Live(uint32_t(n)) && !blink;
    break;
  default:
  {
    const int car = m.choice[ROW_CAR];
    // Choice 0 is "Any" and leaves all cars bright; otherwise every car but the chosen one is
    // dimmed.
    const uint8_t t = car == n || car == 0 ? 0 : DIMMED;
    if (b->transparency != t)
      eng::BlitTransparency(b, t);
    break;
  }
  }
  if (bool(b->visible) != visible)
    eng::BlitVisible(b, visible);
  return 1;
}

eng::Blit* Icon(const char* name, int x, int y, int32_t kind, int32_t n)
{
  int32_t tex = 0;
  if (!eng::MBOX_FindTexture(name, 0, -1, 0, &tex))
    return nullptr;
  eng::Blit* b = eng::NewBlit(tex, x, y);
  if (!b)
    return nullptr;
  b->spare[0] = kind;
  b->spare[1] = n;
  b->callback = IconStep;
  return b;
}

void BuildIcons()
{
  int k = 0;
  for (int n = 0; n < 8; n++)
  {
    s_icons[k++] = Icon("CARICONGLOW", 155 + 30 * n, 29, 0, n);
    eng::Blit* icon = Icon("CARICON", 160 + 30 * n, 33, 1, n);
    // Image n of the icon strip stands for slot n.
    if (icon)
    {
      eng::SelectBlit(icon, n, 8, icon->info ? int(icon->info->height) : 16);
      eng::UpdateBlit(icon);
    }
    s_icons[k++] = icon;
  }
  for (int n = 1; n <= 8; n++)
  {
    char name[12];
    libc::snprintf(name, sizeof name, "HSICON%d", n);
    s_icons[k++] = Icon(name, 225 + 35 * (n - 1), 130, 2, n);
  }
}

void Print(int x, int y, const char* text, int32_t value, int row)
{
  screen_print(x, y, text, value, TextStep, row);
}

void PrintRows()
{
  struct Choice
  {
    int16_t x;
    const char* text;
  };
  struct Row
  {
    const char* label;
    int16_t y;
    Choice choices[5];
  };
  // The order of the choices is their meaning: the column index is what the menu stores and what
  // tourney_flags_word packs. A null text ends a row early, and the cabinets and car rows have
  // none here because icons and the loop below fill them.
  static const Row ROWS[TOURNEY_ROWS] = {
      {"Coin Mode:", 6, {{160, "Norm"}, {270, "Free"}}},
      {"Cabinets:", 34, {}},
      {"Join In:", 80, {{160, "Any"}, {240, "Remote"}, {360, "Quick"}}},
      {"Track:", 108, {{160, "T1"}, {220, "T2"}, {280, "T3"}, {340, "Remote"}}},
      {"Car:", 141, {}},
      {"Shifter:", 187, {{160, "Any"}, {250, "Manual"}, {380, "Auto"}}},
      {"T1 Laps:", 215, {{210, "Norm"}, {290, "-5"}, {340, "-1"}, {390, "+1"}, {440, "+5"}}},
      {"T2 Laps:", 243, {{210, "Norm"}, {290, "-5"}, {340, "-1"}, {390, "+1"}, {440, "+5"}}},
      {"T3 Laps:", 271, {{210, "Norm"}, {290, "-5"}, {340, "-1"}, {390, "+1"}, {440, "+5"}}},
      {"Drones:", 299, {{160, "Norm"}, {250, "Off"}, {320, "On"}}},
      {"Catchup:", 327, {{160, "Norm"}, {250, "Off"}, {320, "On"}}},
      {"Exit:", 355, {{160, "Cancel"}, {280, "Restore"}, {410, "Save"}}},
  };
  for (int r = 0; r < TOURNEY_ROWS; r++)
  {
    const Row& row = ROWS[r];
    Print(10, row.y, row.label, LABEL, r);
    for (int c = 0; c < 5 && row.choices[c].text; c++)
      Print(row.choices[c].x, r == ROW_CAR ? 159 : row.y, row.choices[c].text, c, r);
    if (r >= ROW_LAPS && r < ROW_LAPS + 3)
    {
      // Placeholders the displays turn into the digits.
      Print(160, row.y, "0", DIGIT_LEFT, r);
      Print(178, row.y, "0", DIGIT_RIGHT, r);
    }
  }
  Print(160, 159, "Any", 0, ROW_CAR);
  for (int n = 1; n <= 8; n++)
  {
    const char digit[2] = {char('0' + n), 0};
    Print(225 + 35 * (n - 1), 159, digit, n, ROW_CAR);
  }
}
} // namespace

bool tourney_valid(const TourneyRecord& r)
{
  // The marker is written by tourney_save, so a record that was never saved is refused here.
  if (r.marker != TOURNEY_MARKER || r.join_mode >= 3 || r.cabinet_mask >= 0x100)
    return false;
  for (int t = 0; t < 4; t++)
    if (uint16_t(r.laps[t]) >= 31)
      return false;
  // Adding 1 and comparing unsigned accepts -1 (none) and refuses anything lower: for the track,
  // -1 gives 0 and 3 gives 4, both accepted, while 4 gives 5 and -2 gives 255, both refused.
  return uint8_t(r.track + 1) < 5 && uint8_t(r.car + 1) < 9 && uint8_t(r.shifter + 1) < 3 &&
         uint8_t(r.drones + 1) < 3 && uint8_t(r.catch_up + 1) < 3;
}

void tourney_defaults(TourneyRecord& r)
{
  // The marker stays 0, so these defaults pass tourney_valid only after tourney_save.
  r = TourneyRecord{};
  r.track = r.car = r.shifter = r.drones = r.catch_up = -1;
}

void tourney_read()
{
  uint8_t bytes[sizeof(TourneyRecord)];
  for (int i = 0; i < int(sizeof bytes); i++)
    bytes[i] = cab_io_r8(Address(i));
  // The bytes are taken over unchecked; tourney_load_menu is where they are validated and, if need
  // be, replaced. The struct's memory layout is thus the stored layout.
  libc::memcpy(&gTourney, bytes, sizeof bytes);
  tourney_refresh();
}

void tourney_save()
{
  gTourney.marker = TOURNEY_MARKER;
  uint8_t bytes[sizeof(TourneyRecord)];
  libc::memcpy(bytes, &gTourney, sizeof bytes);
  for (int i = 0; i < int(sizeof bytes); i++)
  {
    // The unlock is repeated ahead of each byte written.
    cab_io_w32(CAB_BRAM_UNLOCK, 0);
    cab_io_w8(Address(i), bytes[i]);
  }
  for (int t = 0; t < 4; t++)
    dbg_log("Save: gTourney.Laps %ld", long(gTourney.laps[t]));
  tourney_refresh();
}

bool tournament_mode(uint32_t slot)
{
  return slot < 8 && (gTourney.cabinet_mask >> slot & 1);
}

bool tournament_mode()
{
  return tournament_mode(Local());
}

// Changes the mask in memory and the state derived from it; battery RAM keeps the old mask until
// the next tourney_save.
void tourney_set_member(uint32_t slot, bool on)
{
  if (slot >= 8)
    return;
  gTourney.cabinet_mask =
      on ? gTourney.cabinet_mask | 1u << slot : gTourney.cabinet_mask & ~(1u << slot);
  tourney_refresh();
}

void tourney_refresh()
{
  // g_tournament is a copy worked out from gTourney for this cabinet's slot, so whoever changes
  // the record has to call this afterwards.
  g_tournament.on = tournament_mode();
  g_tournament.quick = g_tournament.on && gTourney.join_mode == JOIN_QUICK;
  for (int t = 0; t < 4; t++)
    g_tournament.laps[t] = gTourney.laps[t];
}

void tourney_apply(uint32_t flags, const int32_t* laps, int count)
{
  TourneyRecord& r = gTourney;
  r.coin_mode = uint8_t(flags & 1);
  // Bit 0 is the coin mode, 1-2 the join mode, 3-5 the track, 6-9 the car, 10-11 the shifter,
  // 12-13 the drones, 14-15 catch-up and 16-23 the cabinets. tourney_flags_word packs the same
  // layout, so the two must change together.
  r.join_mode = uint8_t(flags >> 1 & 3);
  // Out of range is none: the record's own checks take tracks 0-3 and cars 0-7 only.
  const uint32_t track = flags >> 3 & 7, car = flags >> 6 & 15;
  r.track = track > 3 ? int8_t(-1) : int8_t(track);
  r.cabinet_mask = flags >> 16 & 0xFF;
  r.car = car > 7 ? int8_t(-1) : int8_t(car);
  r.shifter = Field2(flags, 10);
  r.drones = Field2(flags, 12);
  r.catch_up = Field2(flags, 14);
  // The two-bit field can hold 3, which tourney_valid would refuse along with the rest of the
  // record.
  if (r.join_mode > JOIN_QUICK)
    r.join_mode = JOIN_ANY;
  for (int t = 0; t < 4; t++)
  {
    // Tracks beyond the given count get 0, the operator's laps; SendSetup passes three, so the
    // fourth entry is always cleared by it.
    const int32_t got = t < count ? laps[t] : 0;
    // The record keeps at most 30 (more would fail its check and reset the whole set-up).
    r.laps[t] = int16_t(Clamp(Clamp(got, 0, EVENT_LAPS_MAX), 0, MENU_LAPS_MAX));
    dbg_log("Parse: TourneyLaps%d %ld laps %ld", t, long(g_tourney_menu.laps[t]), long(got));
  }
  tourney_save();
}

// Also serves "Restore": it fills the menu again from battery RAM, which drops any edits not yet
// saved.
void tourney_load_menu()
{
  tourney_read();
  if (!tourney_valid(gTourney))
  {
    dbg_log("Init Tourney");
    tourney_defaults(gTourney);
    tourney_save();
  }
  TourneyMenu& m = g_tourney_menu;
  const TourneyRecord& r = gTourney;
  m.choice[0] = int8_t(r.coin_mode);
  // This row's choice is a cursor over the slots, not a setting; who takes part is in m.member.
  m.choice[ROW_CABINETS] = int8_t(Local());
  m.choice[ROW_JOIN] = int8_t(r.join_mode);
  m.choice[ROW_TRACK] = int8_t(r.track < 0 ? TRACK_REMOTE : r.track);
  m.choice[ROW_CAR] = int8_t(r.car + 1);
  m.choice[ROW_SHIFTER] = int8_t(r.shifter + 1);
  // Stored laps put the cursor on "+1", none put it on "Norm".
  for (int t = 0; t < 3; t++)
    m.choice[ROW_LAPS + t] = int8_t(r.laps[t] > 0 ? 3 : 0);
  m.choice[ROW_DRONES] = int8_t(r.drones + 1);
  m.choice[ROW_CATCHUP] = int8_t(r.catch_up + 1);
  m.choice[ROW_EXIT] = 0;
  for (int n = 0; n < 8; n++)
    m.member[n] = r.cabinet_mask >> n & 1;
  for (int t = 0; t < 4; t++)
    m.laps[t] = r.laps[t];
}

void tourney_init_page()
{
  g_tourney_menu.row = 0;
  s_page = false;
  tourney_load_menu();
}

void tourney_show_page(bool show)
{
  if (show && !s_page)
  {
    // If the group is not there yet the page stays marked as down, so a later call tries again.
    if (!ensure_group(GROUP_ATTRACT))
      return;
    BuildIcons();
    // Must match the "0" placeholders PrintRows prints, or TextStep would skip a glyph change that
    // is needed.
    libc::memset(s_digit, '0', sizeof s_digit);
    screen_font(1, true);
    tourney_load_menu();
    PrintRows();
    s_page = true;
    g_tourney_menu.built = true;
    Lamps();
  }
  else if (!show && s_page)
  {
    screen_remove_all();
    // The icons were made directly with NewBlit, so they are removed one by one here and cleared
    // against a second removal.
    for (eng::Blit*& b : s_icons)
      if (b)
      {
        eng::RemoveBlit(b);
        b = nullptr;
      }
    s_page = false;
    g_tourney_menu.built = false;
    lamp_set(~(LAMP_ABORT | LAMP_UP | LAMP_RIGHT | LAMP_DOWN | LAMP_LEFT));
  }
}

bool tourney_menu_step(uint32_t edge)
{
  TourneyMenu& m = g_tourney_menu;
  if (edge & BTN_VIEW2 && m.row < ROW_EXIT)
    m.row++;
  if (edge & BTN_MUSIC && m.row > 0)
    m.row--;
  // Taken after the row has moved, so a sideways press in the same step acts on the new row.
  int8_t& c = m.choice[m.row];
  if (edge & BTN_VIEW1)
  {
    if (m.row == ROW_CABINETS)
    {
      // The nearest live slot below; none: the cursor stays.
      for (int n = c - 1; n >= 0; n--)
        if (Live(uint32_t(n)))
        {
          c = int8_t(n);
          break;
        }
    }
    else if (c > 0)
      c--;
  }
  if (edge & BTN_VIEW3)
  {
    if (m.row == ROW_CABINETS)
    {
      // Slots that are not live are skipped; with none above, the cursor stays.
      for (int n = c + 1; n < 8; n++)
        if (Live(uint32_t(n)))
        {
          c = int8_t(n);
          break;
        }
    }
    else if (c < g_tourney_choices[m.row] - 1)
      c++;
  }
  bool ended = false;
  if (edge & BTN_ABORT)
  {
    if (m.row == ROW_CABINETS)
      m.member[c & 7] = !m.member[c & 7];
    else if (m.row >= ROW_LAPS && m.row < ROW_LAPS + 3)
      LapStep(m.row - ROW_LAPS, c);
    else if (m.row == ROW_EXIT)
    {
      // "Restore" keeps the set-up open and, through the reload, puts this row back on "Cancel".
      // "Cancel" and "Save" both end the set-up, but only "Save" sends it and stores it.
      if (c == 1)
        tourney_load_menu();
      else
      {
        if (c == 2)
          SendSetup();
        EndSetup();
        ended = true;
      }
    }
  }
  if (s_page && (edge & (BTN_VIEW1 | BTN_VIEW2 | BTN_VIEW3 | BTN_MUSIC | BTN_ABORT)))
    Lamps();
  return !ended;
}

// Packs the menu for tourney_apply. Free coins, join 2, T2, any car, manual shifter, normal
// drones, catch-up on and cabinets 0 and 2 give 1 + 4 + 8 + 0x3C0 + 0 + 0x3000 + 0x4000 + 0x50000
// = 0x573CD.
uint32_t tourney_flags_word(const TourneyMenu& m)
{
  uint32_t w = uint32_t(m.choice[0] & 1);
  w |= uint32_t(m.choice[ROW_JOIN] & 3) << 1;
  const int track = m.choice[ROW_TRACK];
  w |= uint32_t(track >= 0 && track < TRACK_REMOTE ? track : 7) << 3;
  // "Any" becomes 15, which the receiving side reads as none; car 8 becomes 7.
  w |= uint32_t((m.choice[ROW_CAR] - 1) & 15) << 6;
  w |= uint32_t((m.choice[ROW_SHIFTER] - 1) & 3) << 10;
  w |= uint32_t((m.choice[ROW_DRONES] - 1) & 3) << 12;
  w |= uint32_t((m.choice[ROW_CATCHUP] - 1) & 3) << 14;
  for (int n = 0; n < 8; n++)
    if (m.member[n])
      w |= 1u << (16 + n);
  return w;
}

void tourney_sender(uint32_t level, uint32_t edge)
{
  tourney_refresh();
  // The highest track button held wins, and none held means track 0, so letting go of track 3
  // counts as a change back to 0.
  const int32_t track = level & (BTN_TRACK1 << 2) ? 2 : level & (BTN_TRACK1 << 1) ? 1 : 0;
  const uint32_t buttons = BTN_JOIN | BTN_TRACK1 | BTN_TRACK1 << 1 | BTN_TRACK1 << 2;
  // Arming comes before the comparison below, so the very press that arms is already sent.
  if (edge & buttons)
    s_sender.armed = true;
  // With join mode "Any" this branch is not taken and g_join_abort is left set.
  if (gTourney.join_mode != JOIN_ANY && ((edge & BTN_JOIN) || g_join_abort))
  {
    g_join_abort = 0;
    dbg_log("Sending JOIN NOW");
    SendStart(uint32_t(track), 1);
  }
  else if (s_sender.armed && track != s_sender.last_track)
  {
    dbg_log("Sending Tourney mode setup");
    SendStart(uint32_t(track), 0);
  }
  // Kept up to date even while unarmed, so an earlier change is not sent late.
  s_sender.last_track = track;
}

bool tourney_start_event(uint32_t track, int32_t start)
{
  g_tourney_start_track = uint8_t(track & 3);
  // The result tells SendStart whether to run the attract timer out; a cabinet outside the
  // tournament or not in attract just remembers the track.
  const bool waiting = tournament_mode() && g_state == ATTRACT;
  if (waiting && start)
    g_tourney_pending_join = 1;
  return waiting;
}
} // namespace game
