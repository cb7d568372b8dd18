// st_sound.cpp -- the self-test's sound screens: the reset with its status, and the volume
// screen, which sets the game volume and the attract fraction with bars while the self-test
// music plays.
#include "cabinet/selftest/st_sound.h"

#include "cabinet/kernel/cab_video.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/selftest/st.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/sound/snd.h"
#include "cabinet/video/cab_font.h"
#include "cabinet/video/txt.h"

namespace
{
constexpr uint32_t HELP = 0x8800, ERROR = 0x9000, FAULT = 0x1000, NOTE = 0x1C00;
constexpr uint16_t SELFTEST_TUNE = 0x8003, STOP_ALL = 0x8000;
constexpr uint32_t TUNE_FRAME_WORD = 0x411A, TUNE_VOLUME = 30;
constexpr int BAR_COLUMN = 16, BAR_SEGMENTS = 32, NUMBER_COLUMN = 25;
constexpr uint32_t BIG_NUMBER = 0x9C03;
constexpr uint8_t BLINK_RESTART = 0xF0;
const char* const RESETTING = "Resetting sounds, Please wait";
const char* const RETRYING = "RE-TRYING SOUND RESET";
const char* const NOT_RESPONDING = "SOUND PROCESSOR NOT RESPONDING";

void WaitReverse()
{
  while (!sw_read(SW_REVERSE))
    CabFrameWait(0);
}

const StMusic* Music()
{
  const StEnv* env = st_getenv("SELFTEST MUSIC", nullptr);
  return env ? static_cast<const StMusic*>(env->value) : nullptr;
}

// The volume screen's state: the values being edited and the ones found on entry.
struct Volume
{
  uint32_t game, attract, fraction;
  uint32_t saved_game, saved_attract, saved_fraction;
  int selected; // 0 the game volume, 1 the attract fraction
  uint8_t blink;
};

// Three rows of 32 blocks from `top`; segment i lit at 8 x i and up.
void Bar(int top, uint32_t value, int number_row)
{
  if (value > 255)
    value = 255;
  if (number_row >= 0)
    txt_dec(NUMBER_COLUMN, number_row, int32_t(value), 3, 0, BIG_NUMBER);
  for (int i = 0; i < BAR_SEGMENTS; i++)
  {
    const uint32_t t = 8u * uint32_t(i);
    const uint32_t colour = value < t ? 0 : t <= 129 ? 0x800 : t <= 191 ? 0x1800 : 0x1000;
    for (int row = top; row < top + 3; row++)
      txt_put(BAR_COLUMN + i, row, CAB_GLYPH_BLOCK, colour);
  }
}

void Draw(const Volume& v)
{
  const bool numbers = st_debug_mode();
  Bar(10, v.game, numbers ? 8 : -1);
  static const char* const FRACTIONS[4] = {"MUTE", "1/3", "2/3", "FULL"};
  txt_erase(16, 17, 4);
  txt_print(16, 17, FRACTIONS[v.fraction], 0);
  Bar(14, v.attract, numbers ? 19 : -1);
}

// Every 16th frame: the selected label alternates lit and dark, the other stays dark.
void Blink(Volume& v)
{
  if ((v.blink & 15) == 0)
  {
    const uint32_t lit = (v.blink & 16) ? NOTE : 0;
    txt_print(-1, 9, "GAME", v.selected == 0 ? lit : 0);
    txt_print(-1, 17, "ATTRACT", v.selected != 0 ? lit : 0);
  }
  v.blink--;
}

// A send of what changed: 1, or negative when a send failed.
int Apply(const Volume& v)
{
  const uint16_t attract_cmd = snd_cmd(SND_CMD_ATTRACT);
  if (!attract_cmd || v.selected == 0)
  {
    if (snd_set_volume(int32_t(v.selected == 0 ? v.game : v.attract)) < 0)
      return -1;
    const uint16_t on = snd_cmd(v.selected == 0 ? SND_CMD_GAME_ON : SND_CMD_ATTRACT_ON);
    return !on || snd_send(on) == 1 ? 1 : -1;
  }
  const uint16_t block[2] = {attract_cmd, uint16_t(v.attract)};
  if (snd_send_block(block, 2) != 2)
    return -1;
  const uint16_t on = snd_cmd(SND_CMD_ATTRACT_ON);
  return !on || snd_send(on) == 1 ? 1 : -1;
}

// One frame's events: 1 after a change, 0 without one, negative on a failed send.
int Step(Volume& v, uint32_t events)
{
  bool changed = false;
  if (events & SW_ABORT)
  {
    v.game = v.saved_game;
    v.fraction = v.saved_fraction;
    v.attract = v.saved_attract;
    v.selected = 0;
    changed = true;
  }
  if (events & (SW_MUSIC | SW_VIEW2))
  {
    v.selected = (events & SW_VIEW2) ? 1 : 0;
    v.blink = BLINK_RESTART;
  }
  const int dir = (events & SW_VIEW3 ? 1 : 0) - (events & SW_VIEW1 ? 1 : 0);
  if (dir && v.selected == 0)
  {
    const int32_t g = int32_t(v.game) + 8 * dir;
    v.game = uint32_t(g < 0 ? 0 : g > 255 ? 255 : g);
    changed = true;
  }
  else if (dir)
  {
    const int32_t f = int32_t(v.fraction) + dir;
    v.fraction = uint32_t(f < 0 ? 0 : f > 3 ? 3 : f);
    changed = true;
  }
  if (!changed)
    return 0;
  // The attract volume never stays above the game volume it is a fraction of.
  v.attract = v.game * v.fraction / 3;
  v.blink = BLINK_RESTART;
  return Apply(v);
}

int Leave(const Volume& v, const StMusic* music)
{
  ee_set(0, v.game);
  ee_set(1, (uint32_t(ee_get(1)) & ~3u) | v.fraction);
  // The menus repeat VIEW2 and MUSIC alone.
  sw_repeat(SW_VIEW2 | SW_MUSIC, 30, 15);
  if (music)
  {
    if (music->stop)
      music->stop(music->stop_arg);
    return 0;
  }
  snd_send(STOP_ALL);
  CabFrameWait(0);
  snd_reset(-1);
  return 0;
}
} // namespace

int32_t snd_reset_show(int mode)
{
  txt_print(2, 4, RESETTING, NOTE);
  for (;;)
  {
    const int32_t r = snd_reset(mode);
    if (r > 0)
    {
      txt_erase(2, 4, 30);
      txt_erase_text(2, 6, NOT_RESPONDING, FAULT);
      return r;
    }
    if (r == 0)
    {
      snd_reset(-1);
      return 0;
    }
    txt_erase(2, 4, 30);
    txt_print(2, 4, RETRYING, NOTE);
    txt_print(2, 6, NOT_RESPONDING, FAULT);
  }
}

int vol_screen(const StMenu* entry)
{
  // 1.
  const int32_t reset = snd_reset_show(1);
  if (reset <= 0)
    return reset == 0 ? -1 : reset;
  // The reset's messages share row 4 with the big title.
  st_title(entry ? entry->label : "ADJUST VOLUME");
  // 2.
  const int32_t g = snd_set_volume(-1);
  if (g < 0)
  {
    txt_print(-1, 6, "ERROR SETTING VOLUME LEVEL", ERROR);
    WaitReverse();
    return -1;
  }
  // 3.
  Volume v{};
  v.blink = BLINK_RESTART;
  v.game = v.saved_game = uint32_t(g);
  v.fraction = v.saved_fraction = uint32_t(ee_get(1)) & 3;
  v.attract = v.saved_attract = v.game * v.fraction / 3;
  // 4.
  if (st_debug_mode())
    txt_print(11, 8, "VOLUME:_", 0x8803);
  else
    txt_print(15, 13, "0  1  2  3  4  5  6  7  8  9 10 11", 0);
  int row = st_help(TXT_ROWS - 2, "To SAVE setting and exit,", "Press REVERSE", HELP);
  row = st_help(row, "To RESTORE old Setting,", "Press ABORT", HELP);
  st_help(row, "To ADJUST volume,", "Use MUSIC and VIEW BUTTONS", HELP);
  // 5.
  const StMusic* music = Music();
  if (music && music->start)
    music->start(music->arg, TUNE_VOLUME);
  else if (!music)
    snd_send(SELFTEST_TUNE);
  // 6.
  sw_repeat(SW_VIEW1 | SW_VIEW2 | SW_VIEW3 | SW_MUSIC, 30, 15);
  sw_flush();
  for (bool first = true;; first = false)
  {
    CabFrameWait(0);
    if (music && music->frame)
      music->frame(TUNE_FRAME_WORD);
    const uint32_t e = sw_read(SW_REVERSE | SW_ABORT | SW_VIEW1 | SW_VIEW2 | SW_VIEW3 | SW_MUSIC);
    if (e & SW_REVERSE)
      return Leave(v, music);
    const int r = Step(v, e);
    if (r < 0)
    {
      txt_print(-1, 6, "ERROR SETTING VOLUME LEVEL", ERROR);
      return Leave(v, music);
    }
    // 7, 8.
    Blink(v);
    if (r > 0 || first)
      Draw(v);
  }
}
