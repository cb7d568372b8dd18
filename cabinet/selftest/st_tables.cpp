// st_tables.cpp -- the system's option tables: pricing, mech set-up, debug options and the
// game options used when no game supplies its own.
#include "cabinet/selftest/st.h"

// Packs option menus into strings, one option after another: a control byte, a title, then the
// choices, each ended by a null. The control byte places the option's field in a settings word,
// and a star marks the default choice. A field of width w is given 2^w choices, so shorter lists
// are filled up with empty strings; the four nulls here bring twelve coin choices to the sixteen
// of a 4-bit field. Adding or removing a choice means adjusting that padding, or what follows
// would be taken for a choice.
#define COINS_4_12                                                                                 \
  "4 Coins\0"                                                                                      \
  "5 Coins\0"                                                                                      \
  "6 Coins\0"                                                                                      \
  "7 Coins\0"                                                                                      \
  "8 Coins\0"                                                                                      \
  "9 Coins\0"                                                                                      \
  "10 Coins\0"                                                                                     \
  "11 Coins\0"                                                                                     \
  "12 Coins\0"                                                                                     \
  "\0\0\0\0"
// Gives 11 choices and the padding; WORTH puts its starred "1 Coin" in front to make the full 16.
#define COINS_12                                                                                   \
  "2 Coins\0"                                                                                      \
  "3 Coins\0" COINS_4_12
// The same 16 places as in WORTH, but the default is the third choice, 3 Coins. Pieces are kept as
// separate literals because a digit directly after \0 would be read as part of the octal escape.
#define COST_12                                                                                    \
  "1 Coin\0"                                                                                       \
  "2 Coins\0"                                                                                      \
  "*3 Coins\0" COINS_4_12
// The caller supplies the control byte in a literal of its own. Joined to the text, a hex escape
// would swallow the E of "Each", which is a hex digit.
#define WORTH(n) "Each " n " pulse worth:\0*1 Coin\0" COINS_12

// Control bytes: shift << 3 | width.
const char g_st_coin_table[] = "\x01"
                               "Free Play:\0*No\0Yes\0"
                               "\x2C"
                               "Start game cost:\0" COST_12 "\x0C"
                               "Continue game cost:\0" COST_12 "\x4D"
                               "Bonus for quantity buy-in:\0*None\0"
                               "2 coins give 1\0"
                               "3 coins give 1\0"
                               "3 coins give 2\0"
                               "4 coins give 1\0"
                               "4 coins give 2\0"
                               "5 coins give 1\0"
                               "5 coins give 2\0"
                               "5 coins give 3\0"
                               "6 coins give 1\0"
                               "6 coins give 2\0"
                               "6 coins give 3\0"
                               "7 coins give 1\0"
                               "7 coins give 2\0"
                               "7 coins give 3\0"
                               "7 coins give 4\0"
                               "8 coins give 1\0"
                               "8 coins give 2\0"
                               "8 coins give 3\0"
                               "8 coins give 4\0"
                               "9 coins give 1\0"
                               "9 coins give 2\0"
                               "9 coins give 3\0"
                               "9 coins give 4\0"
                               "9 coins give 5\0"
                               "10 coins give 1\0"
                               "10 coins give 2\0"
                               "10 coins give 3\0"
                               "10 coins give 4\0"
                               "10 coins give 5\0"
                               "\0\0";

// 0x0C is shift 1, width 4, so Mech 1 uses bits 1 to 4. The next three and Bill follow at shifts
// 5, 9, 13 and 17, ending at bit 20, and bit 0 holds the coins or pulses choice.
const char g_st_mech_table[] =
    "\x0C" WORTH("Mech 1") "\x2C" WORTH("Mech 2") "\x4C" WORTH("Mech 3") "\x6C" WORTH(
        "Mech 4") "\x8C" WORTH("Bill") "\x01"
                                       "Stats and Counters count:\0*Coins\0Pulses\0";

// 0x11 is shift 2, width 1, which is the flag 4 that sw_debug tests; moving "Debug Switches" means
// changing that test too. Its neighbours sit at bits 4, 5 and 7, after the 2-bit audio level at
// bit 0. In the last option Enabled comes first, so there a 0 means enabled.
const char g_st_debug_table[] = "\x02"
                                "Attract Audio\0Mute\0"
                                "1/3\0*2/3\0Full\0"
                                "\x11"
                                "Debug Switches\0*Disabled\0Enabled\0"
                                "\x21"
                                "Development\0*No\0Yes\0"
                                "\x29"
                                "Audio Panic\0*No\0Yes\0"
                                "\x39"
                                "PM dump WDOG resets\0Enabled\0*Disabled\0";

// Fields needn't follow the order of the list: 0xF1 is bit 30 and 0xE9 bit 29, while 0x3B is shift
// 7, width 3, bits 7 to 9 for eight colors. A new option needs bits no other uses; 18 to 28 are
// free. Tournament Setup, Game Difficulty and Steering Wheel Force carry empty choices to reach
// four.
const char g_st_game_table[] =
    "\x02"
    "Tournament Setup:\0*Off\0On\0\0\0"
    "\xF1"
    "Clear High Scores Now:\0*No\0Yes\0"
    "\xE9"
    "Auto-clear High Scores:\0No\0*Yes\0"
    "\x11"
    "Censor High Score Table:\0No\0*Yes\0"
    "\x1A"
    "Audio in Attract:\0None\0Sound Effects Only\0*Effects and Music\0Music Only\0"
    "\x2A"
    "Game Difficulty:\0Easy\0*Medium\0Hard\0\0"
    "\x3B"
    "Car Color:\0*Red\0Green\0Blue\0Purple\0Yellow\0Cyan\0Black\0Orange\0"
    "\x51"
    "Car Damage:\0Disabled\0*Enabled\0"
    "\x59"
    "Player Car Markers:\0Disabled\0*Enabled\0"
    "\x62"
    "Steering Wheel Force:\0Light\0*Normal\0Hard\0\0"
    "\x71"
    "Language:\0*English\0Japanese\0"
    "\x79"
    "Speed Units:\0*Miles Per Hour (MPH)\0Kilometers per Hour (Km/h)\0"
    "\xF9"
    "Reset Options to Factory Defaults:\0*No\0Yes\0"
    "\x81"
    "Shifter:\0Disabled\0*Enabled\0"
    "\x89"
    "?Cheat Modes:\0*Disabled\0Enabled\0";
