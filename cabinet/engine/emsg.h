// emsg.h -- the engine's message line: a ring of six 64-character lines shown at rows 46 up
// to 41 of the text layer (the newest at 46, the newest message's lines highlighted), the
// error classes' prefixes, notes, the fatal stops, and formatted text on the text layer.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace eng
{
constexpr int MSG_LINES = 6, MSG_LINE_BYTES = 65;
constexpr uint32_t MSG_FRESH_COLOUR = 0x1000, MSG_OLD_COLOUR = 0x800;

// The classes: 0 "GENERIC ERR: ", 1 "MBOX T-OUT: ", 2 "ANIM ERR: ", 3 "MATH ERR: ", 4 none,
// 5 "MBOX ERR: ", 6 and 7 none (6 is not shown); any other "UNKNOWN ERR %d: ".
void msg(int cls, const char* text);
void msgf(int cls, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// One line at row 46 in the highlight colour, unless quiet; never in the ring.
void note(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Shows the message and stops, feeding the watchdog, until the operator resets the machine.
[[noreturn]] void fatal(int cls, const char* text);
[[noreturn]] void fatalf(int cls, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Shows the line at row 46 and halts without feeding the watchdog (library and memory
// failures).
[[noreturn]] void fatal_halt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

void msg_quiet(bool quiet);
bool msg_seen();
void msg_seen_clear();
// The ring emptied.
void msg_reset();
// Ring line k (0..5), its fresh flag, and the index of the newest.
const char* msg_line(int k);
bool msg_fresh(int k);
int msg_newest();
// Where each message also goes (the disk's error log), or none.
using MsgSink = void (*)(const char* line);
void msg_set_sink(MsgSink sink);

// Formatted text (at most 255 characters) on the text layer at a row and column in a colour;
// the second form also marks the layer as showing text, which text_clear_shown clears later.
int text_printf(int row, int column, uint32_t colour, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
int text_printf_shown(int row, int column, uint32_t colour, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
// Rows first..last, columns first..last, blank.
void text_clear_rows(int first_row, int last_row, int first_column, int last_column);
// The whole layer cleared when text was marked as shown: whether it was.
bool text_clear_shown();
} // namespace eng
