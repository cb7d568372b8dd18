// gtourney.h -- the tournament set-up: the record `gTourney` kept in battery RAM, its checks
// and defaults, the set-up page of the attract sequence with its buttons, lamps and displays,
// the set-up event (0x10D) and the start messages (0x10E) with their sender.
//
// Serves the attract sequence (tourney_init_page, tourney_show_page, tourney_menu_step), the
// game step (tourney_sender), the link's events (tourney_apply, tourney_start_event), the
// selects and the flow (tournament_mode, tourney_set_member, g_tournament through
// tourney_refresh) and the tools (TourneyRecord, TOURNEY_BRAM, tourney_valid).
#pragma once

#include <cstdint>

namespace game
{
// Stored byte for byte from battery RAM byte offset TOURNEY_BRAM on.
struct TourneyRecord
{
  uint8_t coin_mode; // 0 normal, 1 free play for the tournament's cabinets
  uint8_t join_mode; // 0 Any, 1 Remote, 2 Quick
  uint8_t reserved0[2];
  uint32_t cabinet_mask; // bit n: slot n takes part
  int16_t laps[4];       // 0 the track's own
  int8_t track;          // -1 none: the start message's
  int8_t car;            // -1 any
  int8_t shifter;        // -1 any, 0 manual, 1 automatic
  int8_t drones;         // -1 normal, 0 off, 1 on
  int8_t catch_up;       // -1 normal, 0 off, 1 on
  uint8_t reserved1[3];
  uint32_t marker;
};
static_assert(sizeof(TourneyRecord) == 28, "the stored record is 28 bytes");
constexpr int TOURNEY_BRAM = 0x2100;
constexpr uint32_t TOURNEY_MARKER = 0xDEADBEEF;
constexpr uint32_t LINK_EV_TOURNEY = 0x10D, LINK_EV_TOURNEY_START = 0x10E;
enum : uint8_t
{
  JOIN_ANY = 0,
  JOIN_REMOTE = 1,
  JOIN_QUICK = 2,
};

extern TourneyRecord gTourney;
// The start messages' state: the start track (0-2) the last 0x10E gave, the pending join, and
// the join screen (attract page 19) shown since.
extern uint8_t g_tourney_start_track, g_tourney_pending_join, g_tourney_join_screen;

bool tourney_valid(const TourneyRecord& r);
void tourney_defaults(TourneyRecord& r);
// The stored record into gTourney (nothing else).
void tourney_read();
// The marker set and the record stored, byte by byte.
void tourney_save();
bool tournament_mode(uint32_t slot);
bool tournament_mode();
void tourney_set_member(uint32_t slot, bool on);
// g_tournament from gTourney and the local slot.
void tourney_refresh();

// The set-up event's receipt: fields from the flags word, `count` laps (the tracks beyond
// them 0), logged and saved.
void tourney_apply(uint32_t flags, const int32_t* laps, int count);

// The set-up page's menu.
constexpr int TOURNEY_ROWS = 12;
extern const uint8_t g_tourney_choices[TOURNEY_ROWS];
struct TourneyMenu
{
  bool built; // the page's texts and icons are up
  int8_t row;
  int8_t choice[TOURNEY_ROWS]; // row 1: the cabinet cursor, a slot
  bool member[8];
  int32_t laps[4];
};
extern TourneyMenu g_tourney_menu;
// The record read into the menu; blank or damaged, the defaults saved first ("Init Tourney").
void tourney_load_menu();
// The attract start-up's: cursor on row 0, no page, the menu loaded.
void tourney_init_page();
// Builds the page (when the attract group is loaded) or takes it down.
void tourney_show_page(bool show);
// One frame of the page's buttons (edges); false once Cancel or Save ended the set-up.
bool tourney_menu_step(uint32_t edge);
// The flags word 0x10D carries, from the menu.
uint32_t tourney_flags_word(const TourneyMenu& m);
// Every frame: the start messages TRACK1-3 and JOIN send.
void tourney_sender(uint32_t level, uint32_t edge);
// A received 0x10E (its start track and start value): stored; whether the attract page ends.
bool tourney_start_event(uint32_t track, int32_t start);
} // namespace game
