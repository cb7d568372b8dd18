// bonus_history.cpp -- the bonus viewer's INFO text: the title, a fact sheet of the arcade
// game (a label and a value a line) and its history.
#include "car/portglue/bonus.h"

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
// Holds the text of the INFO page, one string for each row, which bonus_DrawHistory reads by index
// from the viewer's cursor on. The rows stand a fixed distance apart, so long sentences are broken
// by hand, values are lined up with spaces, and an empty string makes a blank row. The number of
// strings has to agree with BONUS_HISTORY_LINES, which also sets the scroll range and the thumb's
// size: too many strings do not compile, and too few leave null pointers at the end.
const char* const bonus_History[BONUS_HISTORY_LINES] = {
    "ZELVO QUILLON",
    "",
    "Maker:        Corvale",
    "Genre:        Boat racing",
    "Players:      1 or 2, linked",
    "Cabinet:      Sit-down twin",
    "Controls:     Wheel, throttle",
    "              and a view button",
    "Board:        Trovelle 3",
    "Tracks:       12, and a hidden one",
    "Boats:        13",
    "Display:      25 inch colour",
    "Sound:        Stereo, 8 speakers",
    "Saves:        Ten best times a track",
    "",
    "Zelvo Quillon put its players in",
    "the seat of a racing boat on open",
    "water. The team set out to make",
    "the waves themselves the rival:",
    "every boat rides a simulated sea",
    "that lifts, rolls and drops it,",
    "so no two laps feel the same.",
    "",
    "The sit-down cabinet rocked with",
    "the boat, and two cabinets could",
    "be linked for head-to-head races.",
    "Operators liked the short first",
    "laps that drew new players in,",
    "and the long hidden courses that",
    "kept the regulars coming back.",
    "",
    "Its tracks run from calm harbour",
    "canals to a storm on the open sea,",
    "with jumps, short cuts and a boat",
    "for every taste, from the nimble",
    "hydrofoil to the heavy cruiser.",
    "",
    "This edition keeps the arcade",
    "rules and adds a memory card for",
    "the best times and the tracks and",
    "boats that were won.",
    "",
};
#else
const char* const bonus_History[BONUS_HISTORY_LINES] = {};
#endif
