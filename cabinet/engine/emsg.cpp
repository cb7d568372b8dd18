// emsg.cpp -- the message ring, notes and the fatal stops.
#include "cabinet/engine/emsg.h"

#include "board/bus/cab_io.h"
#include "board/glide/glide.h"
#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/video/txt.h"

namespace eng
{
namespace
{
char s_ring[MSG_LINES][MSG_LINE_BYTES];
bool s_fresh[MSG_LINES];
// Starts on the last slot, so the first stored line lands in slot 0.
int s_newest = MSG_LINES - 1;
bool s_quiet = false;
bool s_seen = false;
MsgSink s_sink = nullptr;

constexpr int ROW_NEWEST = 46;
constexpr int LINE_CHARS = MSG_LINE_BYTES - 1;

void Prefix(int cls, char* out, size_t size)
{
  static const char* const PREFIX[8] = {
      "GENERIC ERR: ", "MBOX T-OUT: ", "ANIM ERR: ", "MATH ERR: ", "", "MBOX ERR: ", "", ""};
  if (cls >= 0 && cls < 8)
    libc::snprintf(out, size, "%s", PREFIX[cls]);
  else
    libc::snprintf(out, size, "UNKNOWN ERR %d: ", cls);
}

void Redraw()
{
  for (int i = 0; i < MSG_LINES; i++)
  {
    // Adding MSG_LINES keeps the left side of % from going negative: with the newest in slot 1, i
    // = 3 gives (1 - 3 + 6) % 6 = slot 4, drawn at row 43.
    const int k = (s_newest - i + MSG_LINES) % MSG_LINES;
    txt_erase(0, ROW_NEWEST - i, TXT_COLUMNS);
    txt_print(0, ROW_NEWEST - i, s_ring[k], s_fresh[k] ? MSG_FRESH_COLOUR : MSG_OLD_COLOUR);
  }
}

// The prefixed text, at most 128 characters.
void Format(int cls, const char* text, char* out)
{
  char prefix[24];
  Prefix(cls, prefix, sizeof prefix);
  // The buffer behind out must hold 129 bytes. The prefix counts towards the 128 characters, so a
  // long text loses its end.
  libc::snprintf(out, 129, "%s%s", prefix, text);
}

void Store(int cls, const char* text)
{
  // Set before the quiet test, so msg_seen also reports messages that quiet kept out of the ring
  // and away from the sink.
  s_seen = true;
  if (s_quiet)
    return;
  char line[129];
  Format(cls, text, line);
  for (bool& f : s_fresh)
    f = false;
  // 64 characters a ring line; a longer text goes on in the next.
  const char* p = line;
  // The body runs before the test, so an empty line still takes one slot. A 70-character line
  // fills one slot with 64 and the next with 6; the 128-character limit means two slots at most.
  do
  {
    s_newest = (s_newest + 1) % MSG_LINES;
    libc::strncpy(s_ring[s_newest], p, LINE_CHARS);
    s_ring[s_newest][LINE_CHARS] = 0;
    s_fresh[s_newest] = true;
    p += libc::strlen(s_ring[s_newest]);
  } while (*p);
  // A class 6 line still enters the ring and reaches the sink; it appears in the old colour when a
  // later message of another class redraws the rows.
  if (cls != 6)
    Redraw();
  // The sink gets the whole prefixed line in one call, not the 64-character pieces.
  if (s_sink)
    s_sink(line);
}

// Draws and swaps buffers itself because the callers stop afterwards and no later frame would show
// the text. Quiet is lifted first, or Store would return without drawing.
void Show(int cls, const char* text)
{
  s_quiet = false;
  Store(cls, text);
  txt_draw(TXT_DRAW_FIFO_WAIT);
  grBufferSwap(1);
}

[[noreturn]] void Stop(bool feed)
{
  for (;;)
  {
    CabDelay(500); // one 1000 us tick
    if (feed)
      cab_io_w32(CAB_WATCHDOG, 1);
    CabIdle();
  }
}
} // namespace

void msg(int cls, const char* text)
{
  Store(cls, text);
}

void msgf(int cls, const char* fmt, ...)
{
  char text[129];
  va_list args;
  va_start(args, fmt);
  libc::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  Store(cls, text);
}

void note(const char* fmt, ...)
{
  // A note leaves the seen flag, the ring and the sink alone, so the next Redraw overwrites it.
  if (s_quiet)
    return;
  char text[129];
  va_list args;
  va_start(args, fmt);
  libc::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  text[LINE_CHARS] = 0;
  txt_erase(0, ROW_NEWEST, TXT_COLUMNS);
  txt_print(0, ROW_NEWEST, text, MSG_FRESH_COLOUR);
}

void fatal(int cls, const char* text)
{
  s_quiet = false;
  for (int i = 0; i < 30; i++)
    CabDelay(500); // one 1000 us tick
  Show(cls, text);
  Stop(true);
}

void fatalf(int cls, const char* fmt, ...)
{
  char text[129];
  va_list args;
  va_start(args, fmt);
  libc::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  fatal(cls, text);
}

// Goes round Store and writes the text layer directly: the ring, the sink and the seen flag do not
// learn of this text, and quiet does not hold it back.
void fatal_halt(const char* fmt, ...)
{
  char text[129];
  va_list args;
  va_start(args, fmt);
  libc::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  text[LINE_CHARS] = 0;
  txt_erase(0, ROW_NEWEST, TXT_COLUMNS);
  txt_print(0, ROW_NEWEST, text, MSG_FRESH_COLOUR);
  txt_draw(TXT_DRAW_FIFO_WAIT);
  grBufferSwap(1);
  Stop(false);
}

void msg_quiet(bool quiet)
{
  s_quiet = quiet;
}
bool msg_seen()
{
  return s_seen;
}
void msg_seen_clear()
{
  s_seen = false;
}
void msg_reset()
{
  // Only the ring is emptied: rows already on the text layer, the quiet and seen flags and the
  // sink stay as they were.
  for (int k = 0; k < MSG_LINES; k++)
  {
    s_ring[k][0] = 0;
    s_fresh[k] = false;
  }
  s_newest = MSG_LINES - 1;
}
const char* msg_line(int k)
{
  return s_ring[k];
}
bool msg_fresh(int k)
{
  return s_fresh[k];
}
int msg_newest()
{
  return s_newest;
}
void msg_set_sink(MsgSink sink)
{
  s_sink = sink;
}

namespace
{
bool s_text_shown = false;

// The caller keeps ownership of args and ends it. Row and column change places here because
// txt_print takes the column first.
int PrintV(int row, int column, uint32_t colour, const char* fmt, va_list args)
{
  char text[256];
  libc::vsnprintf(text, sizeof text, fmt, args);
  return txt_print(column, row, text, colour);
}
} // namespace

int text_printf(int row, int column, uint32_t colour, const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  const int r = PrintV(row, column, colour, fmt, args);
  va_end(args);
  return r;
}

int text_printf_shown(int row, int column, uint32_t colour, const char* fmt, ...)
{
  s_text_shown = true;
  va_list args;
  va_start(args, fmt);
  const int r = PrintV(row, column, colour, fmt, args);
  va_end(args);
  return r;
}

void text_clear_rows(int first_row, int last_row, int first_column, int last_column)
{
  // Both ends are inclusive: columns 10 to 19 erase 10 cells, and a last row above the first
  // erases nothing.
  for (int row = first_row; row <= last_row; row++)
    txt_erase(first_column, row, last_column - first_column + 1);
}

bool text_clear_shown()
{
  if (!s_text_shown)
    return false;
  // Lowered as the layer is cleared, so a second call returns false until text_printf_shown runs
  // again. The clear also takes text from text_printf and the message rows.
  s_text_shown = false;
  txt_clear();
  return true;
}
} // namespace eng
