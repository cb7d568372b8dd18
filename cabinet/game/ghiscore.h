// ghiscore.h -- the four tracks' tables of the 100 best race times in the battery RAM: their
// record, validation and defaults, the rank and the insertion with the EEPROM's top ten, the
// decision after a race, the name entry on the wheel, the names' cleaning and censor, the
// race time texts and the rows of a table page.
//
// Serves the game flow (hiscore_load, hiscore_clear, hiscore_offer), the attract pages
// (name_entry_*, hiscore_rows) and the HUD (race_time_text).
#pragma once

#include <cstddef>
#include <cstdint>

namespace game
{
constexpr int HS_TRACKS = 4, HS_ENTRIES = 100, HS_NAME = 9, HS_ENTRY_BYTES = 16;
constexpr int HS_DEFAULT_NAMES = 32, HS_CENSORED = 21;
constexpr uint32_t HS_BRAM_BASE = 0xB6102000, HS_BRAM_STRIDE = 0x1900;
constexpr uint32_t HS_LEAST_MS = 60000, HS_DEFAULT_MS = 600000;
constexpr int32_t HS_NO_RANK = 100; // the highlight of a time that did not qualify
// The EEPROM's counters: games since the clearing, games without a top-ten entry.
constexpr int REC_HS_GAMES = 20, REC_HS_MISSES = 19;

// An entry as stored: time big-endian, the name (its byte 8 need not be 0 on the disk),
// transmission, car, flags (bits 4-7 the setting cabinet's slot, bits 0-3 the car shown).
struct HsEntry
{
  uint32_t time;
  char name[HS_NAME];
  uint8_t transmission, car, flags;
};

struct HiScores
{
  HsEntry table[HS_TRACKS][HS_ENTRIES];
  uint8_t fresh[HS_TRACKS][HS_ENTRIES]; // added since the power-up or the clearing
  int32_t last_track, last_rank;        // the highlighted entry (rank HS_NO_RANK none)
  uint32_t last_time;                   // the time that did or did not qualify
  int32_t page_track;                   // the table the attract shows next (-1 none)
  int32_t music_restart_ms;             // when the attract music restarts (0 none)
};
extern HiScores g_hiscores;
extern const char* const g_hs_default_names[HS_DEFAULT_NAMES];
extern const char* const g_hs_censored[HS_CENSORED];
// The name entry's characters in cursor order: "{" deletes, "}" ends.
extern const char g_hs_charset[];
constexpr int HS_CHARSET = 41;

// Entry <-> its 16 bytes.
void hs_pack(const HsEntry& e, uint8_t out[HS_ENTRY_BYTES]);
HsEntry hs_unpack(const uint8_t in[HS_ENTRY_BYTES]);

// Byte 8 set to 0, then every character before the end that the font lacks becomes a
// blank (logged). True when one was replaced.
bool hs_clean(char name[HS_NAME]);
// Every censored word in `name`, its letters repeated or blanks between them, overwritten
// with "!"; true when anything was. Runs whatever the option says.
bool hs_censor(char name[HS_NAME]);

// Every table filled with defaults (names at random), written to the battery RAM; the marks
// and both counters cleared.
void hiscore_clear();
// Start-up: the auto-clear rule, or the tables read back, validated, cleaned and censored.
void hiscore_load();
// The first rank whose time is at least `time`, or -1 (also for 0).
int32_t hiscore_rank(uint32_t time, int32_t track);
enum : uint32_t
{
  HS_NO_MARK = 2, // the entry is not shown as new
};
// Inserts at the time's rank (unless the same entry is there already); writes the table and
// its top ten. False when nothing was inserted.
bool hiscore_insert(const char* name, uint32_t time, int32_t track, uint8_t transmission,
                    uint8_t car, uint8_t flags, uint32_t how = 0);
// The HISCORE state's decision on the race just ended on `track`.
void hiscore_offer(int32_t track);

// Name entry.
struct NameEntry
{
  bool pending;
  char name[HS_NAME];
  int32_t length, cursor, first, last, detent;
  int32_t repeat_ms, repeat_at; // the auto-repeat's interval and next step (0 off)
  int32_t extend_left;          // typed characters that still extend the page's timer
  int32_t track;
  uint32_t time;
  uint8_t transmission, car, flags;
};
extern NameEntry g_name_entry;
// The name-entry page's start: name empty, cursor 12, window 8 to 16, detent 5.
void name_entry_start();
// What the wheel and buttons give a frame of name entry.
struct NameInput
{
  int32_t detent13; // the wheel among 13 detents
  int32_t detent2;  // among 2, with 8 characters typed
  int32_t wheel;    // -2048..2047
  bool select;      // the gas pedal's press
  bool abort;
  bool nearly_done; // the page's timer
  int32_t now;
};
// One frame; true when the entry ended (and was inserted). Extends the page's timer.
bool name_entry_step(const NameInput& in);

// Race time text: 'f' "mm:ss.hh", 'h' "m:ss.hh", 'c' "sss", 's' "m:ss"; negative as 0.
// Returns the length.
int race_time_text(int32_t ms, char* out, size_t size, char form);
// Race time digits for the HUD: 'c' three of seconds (at most 999), 'h' five (minutes mod
// 10, tens, seconds, tenths, hundredths), 's' three (minutes mod 10, tens, seconds).
int race_time_digits(int32_t ms, uint8_t* out, char form);

// A table page's rows: ten on the left (rank 1-10), nine on the right (11-19, or a window
// around a highlighted rank of 20 or more; rank 100 shows "??" with its time).
struct HsRow
{
  int32_t rank; // 0-based; HS_NO_RANK for the time that did not qualify
  char text[24];
  uint8_t look; // 0 plain, 1 new, 2 highlighted
};
struct HsPage
{
  HsRow left[10], right[9];
};
void hiscore_rows(int32_t track, HsPage& out);
} // namespace game
