// dbg.cpp -- the developers' text-layer overlays: the logs, the fixed printer, the memory
// read-out, the frame profiler, the collision and catch-up flags and the frame rate.
#include "cabinet/debug/dbg.h"

#include <cstdarg>

#include "cabinet/controls/ffeel.h"
#include "cabinet/engine/eblit.h"
#include "cabinet/engine/edraw.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gsound.h"
#include "cabinet/game/gworld.h"
#include "cabinet/kernel/cab_act.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/video/txt.h"

namespace game
{
DbgLog g_dbg_log = {1, DBG_LOG_FIRST, DBG_LOG_OTHER};
DbgLog g_dbg_error = {1, DBG_LOG_FIRST, DBG_ERROR_COLOUR};

namespace
{
constexpr int LINE_BYTES = 256;
constexpr float FRAME_MS = 16.667f;
constexpr int PAGE_STEP_FRAMES = 31;
constexpr int32_t ARROWS_MODEL = 239; // "MGUVARROWS" in the model-handle table
constexpr uint32_t C_MEM = 0x1C00, C_FIXED = 0x1800, C_MBOX = 0x9000, C_MODL = 0x8800,
                   C_GAME = 0x8400, C_XCEP = 0x8000, C_BRIGHT = 0x9C00, C_DIM = 0x9800;

struct Profiler
{
  int page;
  int32_t frames; // since the switch was last let go
  int scale;
};
Profiler s_prof = {0, 100, 0};

// The time bars: the frame markers and the four values' bars, built in a race.
constexpr int BARS = 8, BAR_X = 6, BAR_WIDTH = 500, MARKER_Y = 352, VALUE_Y = 360;
struct Bars
{
  bool built;
  eng::Blit* marker[BARS];
  eng::Blit* value[BARS];
};
Bars s_bars;
DbgTune s_tune;

void ClearRow(int row)
{
  txt_erase(0, row, TXT_COLUMNS);
}

// One numbered line of `log`, wrapping after `last` back to its first row; the plain log
// takes the other colour each wrap.
void Line(DbgLog& log, int last, bool toggle, const char* fmt, va_list args)
{
  char format[LINE_BYTES], line[LINE_BYTES];
  log.counter++;
  libc::snprintf(format, sizeof format, "%4d) %s", int(log.counter), fmt);
  libc::vsnprintf(line, sizeof line, format, args);
  ClearRow(log.row);
  txt_print(1, log.row, line, log.colour);
  if (++log.row > last)
  {
    log.row = DBG_LOG_FIRST;
    if (toggle)
      log.colour = log.colour == DBG_LOG_COLOUR ? DBG_LOG_OTHER : DBG_LOG_COLOUR;
  }
}

float Clamp(float v, float lo, float hi)
{
  return v < lo ? lo : v > hi ? hi : v;
}

float Ms(float cycles)
{
  const uint32_t hz = CabClockHz() ? CabClockHz() : 100000000u;
  return cycles * 2000.0f / float(hz);
}

void Memory()
{
  dbg_print(42, 1, C_MEM, "MemFree :%ldK     ", long(eng::arena_free_bytes() / 1024));
  // The texture memory: 8 MB over both units, less what is placed; the holes left where a
  // texture would have crossed a 2 MB line.
  const uint32_t used = eng::tex_next(0) + eng::tex_next(1);
  const uint32_t total = 8u << 20;
  dbg_print(43, 1, C_MEM, "TexFree :%ldK     ", long((used < total ? total - used : 0) / 1024));
  dbg_print(44, 1, C_MEM, "TexHoles:%ldK     ", long(eng::tex_waste() / 1024));
}

void BarsHide()
{
  if (s_bars.built)
    for (int k = 0; k < BARS; k++)
    {
      if (s_bars.marker[k])
        eng::BlitVisible(s_bars.marker[k], false);
      if (s_bars.value[k])
        eng::BlitVisible(s_bars.value[k], false);
    }
  s_prof.scale = 0;
}

void BarsRemove()
{
  if (s_bars.built)
    for (int k = 0; k < BARS; k++)
    {
      if (s_bars.marker[k])
        eng::RemoveBlit(s_bars.marker[k]);
      if (s_bars.value[k])
        eng::RemoveBlit(s_bars.value[k]);
    }
  s_bars = Bars{};
}

void BarsBuild()
{
  int32_t marker = 0, chart = 0;
  const eng::TexDesc* chart_info = eng::MBOX_FindTexture("COLORTEX", 0, -1, 0, &chart);
  if (!eng::MBOX_FindTexture("TIMEBAR", 0, -1, 0, &marker) || !chart_info)
    return;
  // The chart read as 4 x 4 cells of the texture, whatever its size.
  const int cell_w = chart_info->width / 4 > 0 ? chart_info->width / 4 : 1;
  const int cell_h = chart_info->height / 4 > 0 ? chart_info->height / 4 : 1;
  s_bars = Bars{};
  for (int k = 0; k < BARS; k++)
  {
    s_bars.marker[k] = eng::NewBlit(marker, BAR_X, MARKER_Y);
    s_bars.value[k] = eng::NewBlit(chart, BAR_X, VALUE_Y);
    if (s_bars.marker[k])
      eng::BlitVisible(s_bars.marker[k], false);
    if (s_bars.value[k])
      eng::BlitVisible(s_bars.value[k], false);
    // Value bars 0-3 in the chart's colours 12-15: its cell at column c & 3, row (c & 12) / 4,
    // the cell's middle texel.
    if (eng::Blit* b = s_bars.value[k]; b && k < 4)
    {
      const int c = 12 + k;
      const int x = (c & 3) * cell_w + cell_w / 2, y = ((c & 12) >> 2) * cell_h + cell_h / 2;
      b->left = int16_t(x);
      b->right = int16_t(x + 1);
      b->top = int16_t(y);
      b->bottom = int16_t(y + 1);
      b->h = 8;
      eng::UpdateBlit(b);
    }
  }
  s_bars.built = true;
}

void BarsLayOut(const float values[4])
{
  const int before = s_prof.scale;
  s_prof.scale = dbg_bar_scale(s_prof.scale, values[0] + values[1] + values[2] + values[3]);
  const int n = s_prof.scale;
  if (n != before)
  {
    ClearRow(46);
    for (int k = 0; k < BARS; k++)
    {
      eng::Blit* b = s_bars.marker[k];
      if (!b)
        continue;
      eng::BlitVisible(b, k < n);
      if (k >= n)
        continue;
      b->x = int16_t(BAR_X + k * BAR_WIDTH / n);
      b->w = int16_t(BAR_WIDTH / n - 1);
      b->h = 8;
      eng::UpdateBlit(b);
      dbg_print(46, (BAR_X + (k + 1) * BAR_WIDTH / n) / 8 - 1, C_DIM, "%ld", long(60 / (k + 1)));
    }
  }
  int x = BAR_X;
  for (int k = 0; k < 4; k++)
  {
    eng::Blit* b = s_bars.value[k];
    if (!b)
      continue;
    const int w = int(values[k] * float(BAR_WIDTH) / (float(n) * FRAME_MS));
    b->x = int16_t(x);
    b->w = int16_t(w > 0 ? w : 1);
    eng::UpdateBlit(b);
    eng::BlitVisible(b, true);
    x += w;
  }
}

void ProfileShow()
{
  const eng::FrameStats& f = eng::frame_stats();
  const float render = Ms(f.draw_time);
  const DbgTimes t =
      dbg_profile_split(Ms(float(g_profile.step_cycles)), render, Ms(float(g_profile.sim[1])),
                        Ms(float(g_profile.sim[2])), Ms(float(g_profile.counter)));
  if (g_state == PLAYGAME && !s_bars.built)
    BarsBuild();
  if (s_bars.built)
  {
    const float values[4] = {t.mbox, t.modl, t.game, t.xcep};
    BarsLayOut(values);
  }
  switch (s_prof.page)
  {
  case 1:
  {
    const float v[4] = {t.mbox, t.modl, t.game, t.xcep};
    const char* const names[4] = {"MBOX", "MODL", "GAME", "XCEP"};
    const uint32_t colours[4] = {C_MBOX, C_MODL, C_GAME, C_XCEP};
    for (int k = 0; k < 4; k++)
    {
      dbg_print(40 + k, 1, colours[k], "%s:%0.1f ", names[k], double(v[k]));
      dbg_print(40 + k, 11, colours[k], "(%0.1f%%) ", double(t.share[k]));
    }
    break;
  }
  case 2:
    for (int row = 36; row <= 44; row++)
      ClearRow(row);
    dbg_print(36, 1, C_BRIGHT, "NumObjects:%ld", long(f.drawn));
    dbg_print(37, 1, C_DIM, "NumVisObjs:%ld", long(f.visible));
    dbg_print(38, 1, C_BRIGHT, "SimpleObjs:%ld", long(f.siblings));
    dbg_print(40, 1, C_DIM, "TotalNumPolys:%ld", long(f.direct + f.clipped + f.triangles));
    dbg_print(41, 1, C_BRIGHT, "SimplePolys  :%ld", long(f.direct));
    dbg_print(42, 1, C_BRIGHT, "ClipPolysIN  :%ld", long(f.triangles));
    dbg_print(43, 1, C_BRIGHT, "ClipPolysCLIP:%ld", long(f.clipped));
    break;
  case 3:
  {
    for (int row = 40; row <= 44; row++)
      ClearRow(row);
    const float total = Clamp(render, 0.1f, 99.9f) * t.render_share;
    float part[4] = {Ms(f.xfm), Ms(f.clip), Ms(f.tri), Ms(f.texs)};
    float sum = 0;
    for (float& p : part)
    {
      p = Clamp(p, 0, 99.9f) * t.render_share;
      sum += p;
    }
    const float times[5] = {part[0], part[1], part[2], part[3], total - sum};
    const char* const names[5] = {"XFRM", "CLIP", "DRAW", "TEXT", "OVHD"};
    dbg_print(40, 1, C_BRIGHT, "TotalMBTime:%0.1f ", double(total));
    for (int k = 0; k < 5; k++)
    {
      dbg_print(40, 20 + 8 * k, C_BRIGHT, "%s", names[k]);
      dbg_print(41, 20 + 8 * k, C_BRIGHT, "%0.1f ", double(times[k]));
      dbg_print(42, 20 + 8 * k, C_BRIGHT, "(%0.1f%%) ",
                double(total > 0 ? times[k] * 100 / total : 0));
    }
    dbg_print(41, 14, C_BRIGHT, "ms");
    dbg_print(42, 14, C_BRIGHT, "pcnt");
    break;
  }
  default:
    break;
  }
}

void TuneShow()
{
  static const char* const LABELS[4] = {
      "RPM Bias   :", "RPM Scale  :", "TorqueBias :", "TorqueScale:"};
  const EngineTune& e = g_engine_tune;
  const float values[4] = {e.pitch_offset, e.pitch_gain, e.volume_offset, e.volume_gain};
  for (int k = 0; k < 4; k++)
  {
    dbg_print(40 + k, 20, C_MBOX, "%s", LABELS[k]);
    dbg_print(40 + k, 32, k == s_tune.item ? C_DIM : C_MBOX, k & 1 ? "%0.4f  " : "%0.1f  ",
              double(values[k]));
  }
  int32_t pitch = 0, volume = 0;
  engine_sound_last(&pitch, &volume);
  dbg_print(40, 44, C_MBOX, "CurRPM:");
  dbg_print(40, 51, C_DIM, "%ld      ", long(pitch));
  dbg_print(42, 44, C_MBOX, "CurTOR:");
  dbg_print(42, 51, C_DIM, "%ld      ", long(volume));
}

void FrameRate()
{
  const float delta = frame_delta();
  const int rate = delta < 0.0101f ? 99 : int(1.0f / delta);
  dbg_print(46, 1, rate >= 30 ? C_BRIGHT : C_DIM, "%2d", rate > 99 ? 99 : rate);
}
} // namespace

void dbg_log(const char* fmt, ...)
{
  if (!(g_debug.level & DBG_LOG))
    return;
  va_list args;
  va_start(args, fmt);
  Line(g_dbg_log, DBG_LOG_LAST, true, fmt, args);
  va_end(args);
}

void dbg_error(const char* fmt, ...)
{
  if (!(g_debug.level & DBG_FIXED))
    return;
  va_list args;
  va_start(args, fmt);
  Line(g_dbg_error, DBG_ERROR_LAST, false, fmt, args);
  va_end(args);
}

void dbg_log_clear()
{
  for (int row = 0; row <= 46; row++)
    ClearRow(row);
  g_dbg_log.row = DBG_LOG_FIRST;
  g_dbg_log.counter = 1;
}

void dbg_fixed(int row, int column, const char* fmt, ...)
{
  const bool held = g_debug.level & DBG_FIXED, let_go = g_debug.trail & DBG_FIXED;
  if (!held && !let_go)
    return;
  char line[LINE_BYTES];
  va_list args;
  va_start(args, fmt);
  libc::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  if (held)
    txt_print(column, row, line, C_FIXED);
  else
    txt_erase_text(column, row, line, C_FIXED);
}

void dbg_print(int row, int column, uint32_t colour, const char* fmt, ...)
{
  char line[LINE_BYTES];
  va_list args;
  va_start(args, fmt);
  libc::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  txt_print(column, row, line, colour);
}

DbgTimes dbg_profile_split(float step, float render, float tick_game, float tick_render, float xcep)
{
  DbgTimes t{};
  t.mbox = Clamp(render - tick_render, 0.1f, 99.9f);
  t.game = Clamp(step - render - tick_game, 0.1f, 99.9f);
  t.modl = Clamp(tick_game + tick_render, 0.1f, 99.9f);
  t.xcep = Clamp(xcep, 0.1f, 99.9f);
  // The three together within 1 to 100 ms, kept in their proportions.
  float sum = t.mbox + t.modl + t.game;
  const float bounded = Clamp(sum, 1, 100);
  if (bounded != sum)
  {
    const float k = bounded / sum;
    t.mbox *= k;
    t.modl *= k;
    t.game *= k;
    sum = bounded;
  }
  // The exceptions interrupted all three: each gives up its share of them.
  t.mbox -= t.xcep * t.mbox / sum;
  t.modl -= t.xcep * t.modl / sum;
  t.game -= t.xcep * t.game / sum;
  const float all = t.mbox + t.modl + t.game + t.xcep;
  const float v[4] = {t.mbox, t.modl, t.game, t.xcep};
  for (int k = 0; k < 4; k++)
    t.share[k] = all > 0 ? v[k] * 100 / all : 0;
  t.render_share = render > 0 ? t.mbox / render : 0;
  return t;
}

int dbg_bar_scale(int scale, float sum)
{
  if (sum <= float(scale) * FRAME_MS)
    return scale;
  const int n = int(sum / FRAME_MS) + 1;
  const int want = n < 2 ? 2 : n > 8 ? 8 : n;
  return want > scale ? want : scale;
}

void dbg_tune_step(DbgTune& t, EngineTune& e, uint32_t level, uint32_t edge, int32_t now)
{
  if (edge & BTN_MUSIC)
    t.item = (t.item + 3) % 4;
  if (edge & BTN_VIEW2)
    t.item = (t.item + 1) % 4;
  const uint32_t keys = BTN_VIEW1 | BTN_VIEW3;
  if (!(level & keys))
    return;
  const float direction = level & BTN_VIEW1 ? -1.0f : 1.0f;
  float rate;
  if (edge & keys)
  {
    t.press_ms = now;
    rate = 1;
  }
  else
  {
    const int32_t held = now - t.press_ms;
    rate = held < 250 ? 0.0f : held <= 2000 ? 1.0f : 10.0f;
  }
  float* const values[4] = {&e.pitch_offset, &e.pitch_gain, &e.volume_offset, &e.volume_gain};
  const bool gain = t.item & 1;
  float& v = *values[t.item & 3];
  v += direction * rate * (gain ? 0.001f : 10.0f);
  v = gain ? Clamp(v, 0, 10) : Clamp(v, -10000, 10000);
}

void dbg_start()
{
  s_prof = Profiler{0, 100, 0};
  s_bars = Bars{};
  s_tune = DbgTune{};
  g_dbg_log = {1, DBG_LOG_FIRST, DBG_LOG_OTHER};
  g_dbg_error = {1, DBG_LOG_FIRST, DBG_ERROR_COLOUR};
}

void dbg_diagnostics()
{
  const ctl::Controls& c = ctl::g_ctl;
  dbg_fixed(0, 1, "WHEEL:%5d  O:%5d", int(c.value[3]), int(c.o));
  dbg_fixed(1, 1, "GAS:%4d BRAKE:%4d CLUTCH:%4d", int(c.value[0]), int(c.value[1]),
            int(c.value[2]));
  dbg_fixed(2, 1, "SW:%08lX DBG:%08lX", static_cast<unsigned long>(g_buttons.level),
            static_cast<unsigned long>(g_debug.level));
  dbg_fixed(3, 1, "LINK: ALONE  STATE:%-9s", game_state_name(g_state));
  if (g_debug.trail & DBG_LOG)
    dbg_log_clear();
}

void dbg_overlays()
{
  const uint32_t held = g_debug.level, pressed = g_debug.edge, let_go = g_debug.trail;
  // The world's axes where the race is about to be let go.
  if ((held & DBG_PROFILE) && g_state == PREPLAY2)
    eng::obj_create(g_model_handles[ARROWS_MODEL], nullptr, nullptr, -1, 0);
  if (held & DBG_PROFILE)
    Memory();
  if (held & DBG_LOG)
  {
    dbg_tune_step(s_tune, g_engine_tune, g_buttons.level, g_buttons.edge, game_clock());
    TuneShow();
  }
  // The bars go with the race.
  if (g_state == ENDGAME)
  {
    BarsRemove();
    s_prof.scale = 0;
    ClearRow(46);
  }
  if (pressed & DBG_PROFILE)
  {
    s_prof.page = s_prof.frames < PAGE_STEP_FRAMES ? (s_prof.page + 1) % 4 : 0;
    s_prof.frames = 0;
  }
  if (held & DBG_PROFILE)
    ProfileShow();
  else if (let_go & DBG_PROFILE)
  {
    for (int row = 40; row <= 44; row++)
      ClearRow(row);
    ClearRow(46);
    BarsHide();
  }
  else
    s_prof.frames++;
  if (held & DBG_FLAGS)
  {
    dbg_print(40, 1, C_DIM, "COLLISION:OFF ");
    dbg_print(41, 1, C_DIM, "CATCHUP:FULL ");
  }
  else if (let_go & DBG_FLAGS)
  {
    ClearRow(40);
    ClearRow(41);
  }
  if (held & DBG_RATE)
    FrameRate();
  else if (let_go & DBG_RATE)
    txt_erase(1, 46, 2);
}

int dbg_profile_page()
{
  return s_prof.page;
}

int dbg_profile_scale()
{
  return s_prof.scale;
}
} // namespace game
