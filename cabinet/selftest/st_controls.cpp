// st_controls.cpp -- the controls test: every switch, coin input and lamp live, the analog
// controls with their limits, and the wheel's force sweep.
#include "cabinet/coin/coin.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/pots/pot.h"
#include "cabinet/selftest/st.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/video/cab_font.h"
#include "cabinet/video/txt.h"

// Draws a fixed layout once, then loops a pass per frame wait: it reads the switch levels, redraws
// the marks that changed, and drives the coin meter, lamps and wheel from those same levels. The
// sweep and hold counters carry state from pass to pass. Holding REVERSE ends the loop, after
// which the outputs are put back to rest and the pot limits saved.
int st_controls_test(const StMenu* entry);

namespace
{
constexpr uint32_t METER = 0xB600001C, MISC = 0xB6000004;
constexpr uint32_t MARK = 0x1000, NAME = TXT_LIGHT;
constexpr int PROMPT_COLUMN = 34;

struct Switch
{
  const char* name;
  uint32_t bit;
  uint8_t column, row;
};
constexpr Switch SWITCHES[] = {
    {"ABORT", SW_ABORT, 54, 24},
    {"VIEW1", SW_VIEW1, 4, 24},
    {"VIEW2", SW_VIEW2, 10, 24},
    {"VIEW3", SW_VIEW3, 16, 24},
    {"MUSIC", SW_MUSIC, 10, 21},
    {"TRACK1", SW_TRACK1, 13, 16},
    {"TRACK2", SW_TRACK2, 20, 16},
    {"TRACK3", SW_TRACK3, 27, 16},
    {"TRACK4", SW_TRACK4, 34, 16},
    {"JOIN", SW_JOIN, 41, 16},
    {"REVERSE", SW_REVERSE, 54, 39},
    {" 1", SW_GEAR1, 53, 33},
    {" 2", SW_GEAR2, 53, 36},
    {" 3", SW_GEAR3, 55, 33},
    {" 4", SW_GEAR4, 55, 36},
    {"TILT", SW_TILT, 4, 29},
    {"SERVICE CREDIT", SW_SERVICE, 4, 41},
    {"VOL DOWN", SW_VOL_DOWN, 4, 38},
    {"VOL UP", SW_VOL_UP, 4, 35},
    {"TEST MODE", SW_TEST, 4, 32},
};
constexpr Switch COINS[] = {
    {" 1", 0x01, 10, 12}, {" 2", 0x02, 13, 12},   {" 3", 0x04, 16, 12},
    {" 4", 0x08, 19, 12}, {"BILL", 0x80, 22, 12},
};
constexpr struct
{
  uint32_t button, lamp;
} LAMPS[] = {{SW_VIEW1, 0x80}, {SW_VIEW2, 0x40},  {SW_VIEW3, 0x20}, {SW_MUSIC, 0x10},
             {SW_ABORT, 0x08}, {SW_GEAR1, 0x100}, {SW_GEAR3, 0x200}};
constexpr struct
{
  uint32_t addr;
  const char* name;
} REGISTERS[] = {
    {0xB6000008, "INPUTS"}, {0xB600000C, "EXTEND"}, {0xB6000004, "MISC"}, {0xB6000000, "DIAG"}};

void Mark(const Switch& s, bool on)
{
  txt_put(s.column, s.row, on ? CAB_GLYPH_ON : CAB_GLYPH_OFF, MARK);
  txt_print(s.column - 1, s.row - 1, s.name, NAME);
}

// A bar of `value` (0-255) over 16 cells.
void Bar(int column, int row, int value)
{
  // Scales to 128 pixels, eight a cell. A value of 100 gives 50: six full blocks, a partial glyph
  // for the 2 left over, and ten erased cells, which clear what a longer bar left behind.
  int px = value * 16 * 8 / 256;
  for (int c = 0; c < 16; c++, px -= 8)
  {
    if (px >= 8)
      txt_put(column + c, row, CAB_GLYPH_BLOCK, TXT_GREEN);
    else if (px > 0)
      txt_put(column + c, row, uint32_t(CAB_GLYPH_BAR + px), TXT_GREEN);
    else
      txt_erase(column + c, row, 1);
  }
}

void Analog(bool unlocked)
{
  for (int ch = 0; ch < POT_CHANNELS; ch++)
  {
    const PotInfo* info = pot_info(ch);
    if ((info->flags & POT_OPTIONAL) && !unlocked)
      continue;
    const int v = pot_raw(ch);
    txt_print(info->column, info->row, info->name, NAME);
    txt_hex(info->column + 8, info->row, uint32_t(v), 2, 0, TXT_LIGHT);
    Bar(info->column + 11, info->row, v);
  }
}

void Setup(bool unlocked)
{
  txt_clear();
  st_title("CONTROLS TEST");
  if (unlocked)
  {
    txt_print(3, 4, "ADDRESS    NAME     RAW DATA", TXT_CYAN);
    txt_print(3, 5, "-------- ---------  --------", TXT_CYAN);
    for (int i = 0; i < 4; i++)
    {
      txt_hex(3, 6 + i, REGISTERS[i].addr, 8, 0, TXT_LIGHT);
      txt_print(12, 6 + i, REGISTERS[i].name, TXT_LIGHT);
    }
  }
  txt_print(3, 11, "COINS", TXT_CYAN);
  // Each call returns the row above the text it drew, so feeding it to the next stacks the prompts
  // upwards from the bottom.
  int row = st_help(TXT_ROWS - 2, "To return to menu,", "Press and hold REVERSE", TXT_CYAN);
  row = st_help(row, "To activate coin counter,", "press TILT switch", TXT_CYAN);
  row = st_help(row, "To reset limits,", "Press and hold TEST", TXT_CYAN);
  st_help(row, "To test wheel force,", "Press ABORT", TXT_CYAN);
  txt_print(3, 15, "OPTIONAL", TXT_CYAN);
  txt_print(28, 23, "FORCE TEST", TXT_LIGHT);
  txt_print(28, 25, "SET FORCE", 0x1000);
}
} // namespace

// Letting go resets both fields, so each new press starts from 0 and rises. The step must stay at
// 1 or -1: the turns are found by equality, and turning at 0x7F and -0x80 before the next addition
// keeps the int8_t from wrapping.
int st_force_step(StForceSweep* sweep, bool held)
{
  if (!held)
  {
    sweep->force = 0;
    sweep->step = 1;
    return 0;
  }
  sweep->force = int8_t(sweep->force + sweep->step);
  if (sweep->force == 0x7F)
    sweep->step = -1;
  else if (sweep->force == -0x80)
    sweep->step = 1;
  return sweep->force;
}

// True on the `passes`-th held pass in a row and on every later one, since the count goes on
// growing; a caller that wants a single action clears it. One released pass starts the count
// again.
bool st_hold(int* count, bool held, int passes)
{
  *count = held ? *count + 1 : 0;
  return *count >= passes;
}

int st_controls_test(const StMenu*)
{
  const bool unlocked = st_debug_mode();
  Setup(unlocked);
  wheel_force_out(0);
  StForceSweep sweep = {0, 1};
  // 0x100 lies outside the force's range, so the first comparison always differs and the value is
  // drawn even at 0.
  int shown_force = 0x100, reverse = 0, test = 0;
  // Starting from the complement makes a switch that has not moved look changed on the first pass,
  // which draws its mark without a separate initial loop.
  uint32_t last = ~sw_read(0);
  for (int pass = 0;; pass++)
  {
    CabFrameWait(0);
    if (unlocked)
      for (int i = 0; i < 4; i++)
        txt_hex(23, 6 + i, cab_io_r32(REGISTERS[i].addr), 8, 0, 0x1000);
    const uint32_t closed = coin_composite_of(cab_io_r32(MISC));
    for (const Switch& c : COINS)
      Mark(c, closed & c.bit);
    const uint32_t level = sw_read(0);
    for (const Switch& s : SWITCHES)
      if ((level ^ last) & s.bit)
        Mark(s, level & s.bit);
    last = level;
    // TILT works the coin meter directly: bit 0 is set for as long as the switch is held.
    cab_io_w32(METER, level & SW_TILT ? 0x11 : 0x10);
    for (const auto& l : LAMPS)
      lamp_set(level & l.button ? int32_t(l.lamp) : ~int32_t(l.lamp));
    // ABORT is ignored for the first 30 passes, so a press carried over from the menu does not
    // move the wheel at once.
    if (pass >= 30)
    {
      sw_read(SW_VIEW1 | SW_VIEW2 | SW_VIEW3 | SW_MUSIC);
      const bool held = level & SW_ABORT;
      const int force = st_force_step(&sweep, held);
      wheel_force_out(force);
      if (held)
      {
        txt_hex(39, 25, uint32_t(force) & 0xFF, 2, 0, 0x1000);
        // CCW and CW are printed in different columns; erasing 14 cells from column 28 covers
        // both, so a change of sign leaves no stale label.
        txt_erase(28, 21, 14);
        txt_print(force < 0 ? 28 : 39, 21, force < 0 ? "CCW" : "CW", TXT_YELLOW);
      }
      else
        txt_erase(28, 21, 14);
      if (force != shown_force)
      {
        txt_hex(39, 23, uint32_t(force) & 0xFF, 2, 0, TXT_LIGHT);
        shown_force = force;
      }
    }
    Analog(unlocked);
    // Row 15 holds the track buttons' names here: the clutch's prompt goes below them.
    pot_prompts(PROMPT_COLUMN, 14);
    if (st_hold(&test, level & SW_TEST, 91))
    {
      pot_limits_reset();
      // Clearing the count means a TEST switch kept down resets the limits again only after
      // another 91 passes.
      test = 0;
    }
    if (st_hold(&reverse, level & SW_REVERSE, 60))
      break;
  }
  // The loop can end with ABORT or TILT still held, so the force and the meter bit are cleared
  // explicitly here.
  wheel_force_out(0);
  pot_save();
  lamp_reset();
  cab_io_w32(METER, 0x10);
  sw_flush();
  return 0;
}
