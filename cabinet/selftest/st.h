// st.h -- the self-test: the list menu, the option editor over option tables, the field
// editor, the environment list, the help lines, the defaults, the start routine and its main
// menu, and the debug flags.
//
// Serves the operator screens and the game's option reads: st_menu, st_options,
// st_option_check, st_option_step, st_option_defaults, st_option_text, st_setup_text,
// st_fields, st_field_key, st_getenv, st_help, st_title, st_defaults, st_start, st_debug_flags,
// st_not_built, st_wait_reverse, st_abort_confirm, st_force_step, st_hold.
#pragma once

#include <cstdint>

// A list menu's entry; the first is the title, whose routine is the refresh routine (called
// with null when the screen is drawn, with the current entry every frame; a non-zero answer
// leaves the menu with it). Labels: '?' debug only, '\n' a blank row before it; in the title
// "\v" and c sets the first entry row to c - 45. A null label ends the menu.
struct StMenu
{
  const char* label;
  int (*routine)(const StMenu* entry);
};

enum : int
{
  ST_MENU_BIG_TITLE = 1,  // the title in the big font
  ST_MENU_NO_REVERSE = 4, // REVERSE does not leave
};

// Returns the refresh routine's answer, or -1 when REVERSE left the menu.
int st_menu(const StMenu* entries, int entry_size, int first_row, int flags);

// Option tables: entries of a control byte (shift << 3 | width 1-7), the label (a leading '?'
// debug only) and 2^width choices ('*' first marks the factory default, an empty one is
// skipped), ended by a zero byte.
// 0 when the table is sound, else -1 "Zero-bit option", -2 "Option over-runs U32", -3 "Two
// options modify same bits", -4 "Menu not terminated", -5 "No bits modified by menu".
int st_option_check(const char* table);
const char* st_option_error(int code);
// The value with entry `entry`'s field stepped by `dir` (+1 or -1) past empty choices.
uint32_t st_option_step(const char* table, uint32_t value, int entry, int dir);
// Each field set to the choice marked '*'.
uint32_t st_option_defaults(const char* table);
// Entry `entry`'s label and its choice for `value` (null past the table).
const char* st_option_label(const char* table, int entry);
const char* st_option_text(const char* table, uint32_t value, int entry);
// The game set-up's text of a table: `label`, then each entry's choice for `value` as one
// digit (0-9, then A-V), or '-' without a table; cut to fit `size` with its NUL.
void st_setup_text(const char* table, uint32_t value, const char* label, char* out, int size);
// The cabinet's game set-up as the two texts it announces on the link.
void st_setup_texts(char options[16], char difficulty[16]);
// Edits `value` on rows top_row-bottom_row; `key` (or null) runs every frame with the value
// being edited. Returns the edited value, or the one given when the table is unsound or the
// operator restored it.
uint32_t st_options(const char* table, uint32_t value, int top_row, int bottom_row,
                    void (*key)(uint32_t value));

// The field editor's field; a null label ends a list.
struct StField
{
  const char* label;
  uint32_t value;
  int16_t column, row;
  uint8_t format; // digits in bits 0-4; 0x40 signed, 0x80 hexadecimal, 0x20 packed BCD
  uint8_t digit;  // the digit being edited, 1 the units; 0 none
};
enum : uint8_t
{
  ST_FIELD_SIGNED = 0x40,
  ST_FIELD_HEX = 0x80,
  ST_FIELD_BCD = 0x20,
};
using StFieldChange = void (*)(StField* field, int index, void* arg);
// One key event on the field list; `current` is the field edited. Returns SW_REVERSE or
// SW_ABORT when the edit ends, else 0.
uint32_t st_field_key(StField* fields, int* current, uint32_t events, StFieldChange change,
                      void* arg);
// Runs the editor until REVERSE (0x200000) or ABORT (0x40000), which it returns.
uint32_t st_fields(StField* fields, StFieldChange change, void* arg);

// The environment: the game may link its own list (CAB_ENV_LINK), else the system's.
struct StEnv
{
  const char* name;
  const void* value;
  const StEnv* next;
};
constexpr uint32_t ST_ENV_MAGIC = 0xFEEBF00D;
#define CAB_ENV_LINK(head)                                                                         \
  __attribute__((section("cabgame"), used))                                                        \
  const CabGameLink g_cab_env_link = {ST_ENV_MAGIC, reinterpret_cast<const CabGameInfo*>(&(head))}
// The node named `name` after `start` (null: from the list's head).
const StEnv* st_getenv(const char* name, const StEnv* start);

// The two-line help at the bottom: one row when both fit in 61 columns. Returns the row above
// it.
int st_help(int row, const char* line1, const char* line2, uint32_t colour);
// A screen's title in the big font, centred on row 2.
void st_title(const char* label);
// A screen that comes in a later build: its title and "NOT IN THIS BUILD" until REVERSE.
int st_not_built(const StMenu* entry);
// Shows `text` until REVERSE.
int st_wait_reverse(const char* text);
// The confirmation of a screen that destroys: ABORT let go (the press that chose the screen),
// then pressed and held through a countdown of `seconds` (`show` draws the seconds left each
// frame). False when REVERSE came first or ABORT was let go.
bool st_abort_confirm(int seconds, void (*show)(int seconds_left));

// The controls test's wheel force sweep: while held, one step a pass from 0 up to 0x7F, down
// to -0x80 and back; released, 0. Returns the force.
struct StForceSweep
{
  int8_t force, step;
};
int st_force_step(StForceSweep* sweep, bool held);
// Counts passes a switch is held (0 when released): true once it reaches `passes`.
bool st_hold(int* count, bool held, int passes);

// Writes the option counters from their tables' defaults, saying so.
void st_defaults();
// The debug flags: counter 1 without its two low bits, 0x10 when unlocked at start, 0x80 while
// "PM dump WDOG resets" is disabled.
uint32_t st_debug_flags();
bool st_debug_mode();

// The system's tables.
extern const char g_st_coin_table[];
extern const char g_st_mech_table[];
extern const char g_st_debug_table[];
extern const char g_st_game_table[];
extern const StMenu g_st_main_menu[];
