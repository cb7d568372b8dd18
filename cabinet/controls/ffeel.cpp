// ffeel.cpp -- the inputs' calibration and values, the wheel's filters and detents, the force.
#include "cabinet/controls/ffeel.h"

#include "cabinet/nvram/ee.h"
#include "cabinet/pots/pot.h"

namespace ctl
{
Controls g_ctl;

namespace
{
constexpr uint32_t HOLD_MS = 1000; // the stored calibration used unchanged
constexpr uint32_t LEARN_MS = 126; // then the pedals learn this often
constexpr int EE_LOW = 0x3C, EE_TRAVEL = 0x40;
constexpr int32_t BAND = 20; // the wheel's hysteresis

// Converter channel less 0x0C: gas 0x0C, brake 0x0D, clutch 0x0E, wheel 0x0F.
constexpr int RAW_OF[4] = {1, 0, 2, 3};

int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
  return v < lo ? lo : v > hi ? hi : v;
}

// By force feel (row) and option (column).
constexpr int32_t STRENGTH[3][3] = {{55, 60, 90}, {60, 80, 95}, {65, 95, 100}};
} // namespace

int raw_index(int input)
{
  return RAW_OF[input & 3];
}

void ctl_start(Controls& c, uint32_t now_ms)
{
  c = Controls{};
  c.start_ms = c.learnt_ms = now_ms;
  c.gain = -16;
  c.limit = 32;
  c.damping = 4;
  c.strength = 100;
  for (int i = 0; i < 4; i++)
  {
    // The records hold the low end and the travel (the controls test writes them).
    const int32_t low = ee_get(EE_LOW + i), travel = ee_get(EE_TRAVEL + i);
    Calibration& k = c.cal[i];
    if (travel <= 0 || low < 0 || low + travel > 255)
      k.min = 0, k.max = 255;
    else
      k.min = low, k.max = low + travel;
    k.range = k.max - k.min;
    k.filt_min = k.min << 3;
    k.filt_max = k.max << 3;
  }
}

void ctl_read(Controls& c, const uint8_t raw[4], uint32_t now_ms)
{
  for (int i = 0; i < 4; i++)
    c.raw[i] = raw[i];
  if (now_ms - c.start_ms >= HOLD_MS && now_ms - c.learnt_ms >= LEARN_MS)
  {
    c.learnt_ms = now_ms;
    for (int i = 0; i < 3; i++)
    {
      Calibration& k = c.cal[i];
      const int32_t v = raw[RAW_OF[i]];
      const int32_t lo = v <= k.min + 0x20 ? v : k.min;
      k.filt_min = k.filt_min - k.filt_min / 8 + lo;
      k.min = k.filt_min >> 3;
      const int32_t hi = v >= k.max - 0x20 ? v : k.max;
      k.filt_max = k.filt_max - k.filt_max / 8 + hi;
      k.max = k.filt_max >> 3;
    }
    for (Calibration& k : c.cal)
    {
      if (k.max <= k.min)
        k.min = k.max - 1;
      k.range = k.max - k.min;
    }
  }
  for (int i = 0; i < 4; i++)
  {
    const Calibration& k = c.cal[i];
    int32_t v = raw[RAW_OF[i]];
    if (v <= k.min + 2)
      v = k.min;
    else if (v >= k.max - 2)
      v = k.max;
    const int32_t range = k.range > 0 ? k.range : 1;
    const int32_t n = (Clamp(v, k.min, k.max) - k.min) * 4096 / range;
    if (i == IN_WHEEL)
    {
      c.value[i] = int16_t(Clamp(n - 2048, -2048, 2047));
      c.fvalue[i] = float(c.value[i]) / 2048.0f;
    }
    else
    {
      c.value[i] = int16_t(n);
      c.fvalue[i] = float(n) / 4096.0f;
    }
  }
}

int16_t wheel_step(Controls& c)
{
  c.prev_w = c.w;
  c.w = c.value[IN_WHEEL];
  c.vel_acc = int16_t((c.vel_acc + (c.w - c.prev_w) * 200) >> 1);
  c.filt_vel = c.filt_vel - c.filt_vel / 8 + c.vel_acc;
  c.prev_o = c.o;
  const int32_t d = c.w - c.o;
  if (d > BAND)
    c.o = int16_t(c.w - BAND);
  else if (d < -BAND)
    c.o = int16_t(c.w + BAND);
  else if (d > 0)
    c.o++;
  else if (d < 0)
    c.o--;
  c.out_vel = int16_t((c.o - c.prev_o) * 3 >> 1);
  return c.o;
}

int detent_index_plain(const Controls& c, int n, int k)
{
  const int32_t span = 0x800 / (k > 0 ? k : 1);
  int32_t half = 2 * span / (2 * (n > 0 ? n : 1));
  if (half < 1)
    half = 1;
  return Clamp((c.o + span) / half, 0, 2 * n - 1) >> 1;
}

int detent_index(Controls& c, int n, int k)
{
  const int32_t span = 0x800 / (k > 0 ? k : 1);
  int32_t half = 2 * span / (2 * (n > 0 ? n : 1));
  if (half < 1)
    half = 1;
  const int32_t h = Clamp((c.o + span) / half, 0, 2 * n - 1);
  if (h - c.detent_half >= 2 || c.detent_half - h >= 2)
    c.detent_half = h;
  return Clamp(c.detent_half, 0, 2 * n - 1) >> 1;
}

int32_t centring_spring(const Controls& c, int32_t target, int shift, int damping_shift,
                        int32_t limit)
{
  const int32_t f = ((target - c.o) >> shift) + (-c.filt_vel >> damping_shift);
  return Clamp(f, -limit, limit);
}

int32_t detent_feel(Controls& c, int n, int32_t strength, int shift)
{
  const int d = detent_index(c, n, 1);
  if (d != c.detent_last)
  {
    c.detent_last = d;
    c.settle = 0;
  }
  if (c.settle < 2)
  {
    c.settle++;
    return Clamp(-c.filt_vel >> (shift + 1), -40, 40);
  }
  const int32_t span = 0x800, width = 2 * span / n;
  const int32_t middle = -span + width * d + width / 2;
  return centring_spring(c, middle, shift, 11, strength);
}

int32_t force_strength(int option, int feel)
{
  const int column = option < 0 ? 0 : option > FORCE_HARD ? FORCE_HARD : option;
  const int row = feel < 0 ? 0 : feel > FEEL_FULL ? FEEL_FULL : feel;
  return STRENGTH[row][column];
}

int32_t race_force(Controls& c, int option, int feel)
{
  c.road_filt = c.road_filt - (c.road_filt >> 3) + c.road_force;
  const int32_t steering = Clamp(Clamp(c.road_filt >> 3, -0x200, 0x200), -360, 360);
  int32_t d = (c.o + c.filt_vel / 16 - c.centre) * c.gain / 16;
  if (d > c.limit || d < -c.limit)
  {
    // The centre follows so that the term stays at the limit.
    const int32_t at = d > 0 ? c.limit : -c.limit;
    if (c.gain != 0)
      c.centre = int16_t(c.o + c.filt_vel / 16 - at * 16 / c.gain);
    d = at;
  }
  const int32_t f = steering + d - c.out_vel * c.damping;
  const int32_t s = force_strength(option, feel);
  c.strength = s;
  const int32_t top = s * 127 / 100;
  return Clamp(((f >> 2) * s) / 100, -top, top);
}

void motor_output(Controls& c, int32_t force)
{
  c.force = int16_t(Clamp(force, -127, 127));
  c.heat += c.force < 0 ? -c.force : c.force;
  c.heat -= c.heat / 16384;
  wheel_force_out(c.force);
}

void gas_disarm(Controls& c)
{
  c.armed = false;
}

bool gas_press(Controls& c)
{
  if (!c.armed)
  {
    // Armed without the latch: a pedal held through the change must be let go first.
    c.armed = true;
    c.latch = false;
    return false;
  }
  if (c.value[IN_GAS] < 0x111)
    c.latch = true;
  else if (c.value[IN_GAS] > 0xAAA && c.latch)
  {
    c.latch = false;
    return true;
  }
  return false;
}
} // namespace ctl
