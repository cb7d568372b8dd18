// snd_volume.cpp -- the reset with the hello and version exchange, the master and attract
// volume, and the volume buttons with their display: the link's operator and game side.
#include "cabinet/sound/snd.h"

#include "cabinet/kernel/cab_video.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/video/txt.h"

namespace
{
constexpr int HELLO_TRIES = 5;
constexpr int32_t NO_VERSION = 42; // what the reset gives when the version never came
constexpr uint32_t DEFAULT_VOLUME = 160;
constexpr uint32_t HEADING = 0x9C00;
constexpr int IDLE_HIDE = 61, ATTRACT_STEP = 11, GAME_STEP = 6;
constexpr int BAR_COLUMN = 16, BAR_SEGMENTS = 32;
const char* const FRACTIONS[4] = {"MUTE", "1/3", "2/3", "FULL"};

struct Buttons
{
  bool started, shown;
  int idle, repeat;
};
Buttons s_buttons;

uint32_t Fraction()
{
  return uint32_t(ee_get(1)) & 3;
}

void Erase()
{
  txt_erase(16, 43, 33);
  txt_erase(16, 44, 33);
  txt_erase(12, 45, 37);
  txt_erase(16, 46, 33);
}

void Bar(uint32_t value)
{
  for (int i = 0; i < BAR_SEGMENTS; i++)
  {
    const uint32_t t = (255u * uint32_t(i + 1)) / 32;
    uint32_t colour = 0x8000;
    if (value >= t)
      colour |= t < 130 ? 0x800 : t < 192 ? 0x1800 : 0x1000;
    for (int row = 44; row <= 46; row++)
      txt_print(BAR_COLUMN + i, row, "*", colour);
  }
}

// One step of the 32-step scale, within 0-255.
uint32_t Step(uint32_t v, bool up)
{
  const int32_t k = int32_t((v * 32 + 31) / 255);
  const int32_t next = ((up ? k + 1 : k - 1) * 255) / 32;
  return uint32_t(next < 0 ? 0 : next > 255 ? 255 : next);
}
} // namespace

int32_t snd_reset(int mode)
{
  if (mode < 0)
  {
    snd_send(0x8000);
    return 0x10000;
  }
  snd_hw_reset();
  if (mode == 0)
    return 0x10000;
  int32_t word = -1;
  for (int i = 0; i < HELLO_TRIES && word <= 0; i++)
  {
    if (i)
      CabFrameWait(0);
    if (sw_read(SW_REVERSE))
      return 0;
    word = snd_receive();
  }
  if (word != SND_HELLO)
    return -1;
  CabFrameWait(0);
  int32_t version = snd_query(0x8004);
  if (version < 0)
    version = NO_VERSION;
  snd_cmd(SND_CMD_STOP);
  return version << 16;
}

int32_t snd_set_volume(int32_t level)
{
  const uint16_t attract_cmd = snd_cmd(SND_CMD_ATTRACT);
  const uint32_t f = Fraction();
  // Levels beyond the scale (a counter never set) fall back to the default before anything
  // is derived from them, so no parameter leaves the 0-255 range.
  uint32_t base = level >= 0 ? uint32_t(level) : uint32_t(ee_get(0));
  if (base >= 256)
    base = DEFAULT_VOLUME;
  uint32_t volume = base, attract = base * f / 3;
  uint16_t mode_word = 0;
  if (level == -1 && attract_cmd)
    mode_word = snd_cmd(SND_CMD_GAME_ON);
  if (level <= -2)
  {
    volume = attract;
    if (attract_cmd)
    {
      // The attract volume alone; the master stays as it was.
      const uint16_t block[2] = {attract_cmd, uint16_t(attract)};
      if (snd_send_block(block, 2) != 2)
        return -1;
      CabFrameWait(0);
      const uint16_t on = snd_cmd(SND_CMD_ATTRACT_ON);
      return on && snd_send(on) == 1 ? int32_t(volume) : -1;
    }
  }
  const uint16_t master[2] = {snd_cmd(SND_CMD_MASTER), uint16_t(volume)};
  if (snd_send_block(master, 2) != 2)
    return -1;
  if (attract_cmd)
  {
    CabFrameWait(0);
    const uint16_t block[2] = {attract_cmd, uint16_t(attract)};
    if (snd_send_block(block, 2) != 2)
      return -1;
  }
  if (mode_word)
  {
    CabFrameWait(0);
    if (snd_send(mode_word) != 1)
      return -1;
  }
  return int32_t(volume);
}

void snd_volume_buttons(int attract)
{
  Buttons& b = s_buttons;
  // 1.
  if (!b.started)
  {
    sw_repeat(SW_VOL_UP | SW_VOL_DOWN, 15, 15);
    b.started = true;
  }
  // 2.
  const uint32_t held = sw_read(0) & (SW_VOL_UP | SW_VOL_DOWN);
  if (!held)
  {
    if (b.idle < IDLE_HIDE && ++b.idle == IDLE_HIDE && b.shown)
    {
      Erase();
      b.shown = false;
    }
    return;
  }
  // 3. The first press only shows the display.
  b.idle = 0;
  const bool up = held & SW_VOL_UP;
  uint32_t volume = uint32_t(ee_get(0));
  if (volume >= 256)
    volume = DEFAULT_VOLUME;
  uint32_t f = Fraction();
  if (!b.shown)
    b.repeat = 0;
  else if (attract && ++b.repeat % ATTRACT_STEP == 0)
  {
    f = up ? (f < 3 ? f + 1 : 3) : (f > 0 ? f - 1 : 0);
    ee_set(1, (uint32_t(ee_get(1)) & ~3u) | f);
  }
  else if (!attract && ++b.repeat % GAME_STEP == 0)
  {
    volume = Step(volume, up);
    ee_set(0, volume);
  }
  // 4. Row 43 is cleared first: a shorter text would leave the end of the last one.
  txt_erase(16, 43, 33);
  if (attract)
  {
    txt_print(16, 43, "ATTRACT VOLUME ", HEADING);
    txt_print_here(FRACTIONS[f], HEADING);
    Bar(volume * f / 3);
    snd_set_volume(-2);
  }
  else
  {
    txt_print(16, 43, "GAME VOLUME", HEADING);
    Bar(volume);
    snd_set_volume(-1);
  }
  b.shown = true;
}
