// pot.cpp -- the converter's sampler, the filter and travel, the calibration, the readings, the
// prompts, the power-up wheel check and the force latch.
#include "cabinet/pots/pot.h"

#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/video/txt.h"

namespace
{
// Samples eight analog controls on a timer and turns the results into filtered values, travel
// limits and scaled readings. The timer routine feeds one channel at a time to pot_filter, which
// also widens the limits seen. Readings go through pot_raw, which restarts the sampler if it has
// lapsed; pot_linear and pot_squared scale them against the stored calibration or, failing that,
// the limits seen. Calibration lives in the ee counters, so ee_init has to run first for pot_init
// to find it.
constexpr uint32_t CONVERTER = 0xB4000000, LATCHES = 0xB6000034;
constexpr uint32_t SAMPLE_US = 1000;
constexpr int CAL_LOW = 0x3C, CAL_TRAVEL = 0x40;
// A pedal has covered its travel once it has moved this far.
constexpr int FULL_TRAVEL = 160;
constexpr int WHEEL_MOVES = 192;
// Frames the sampler keeps running after the last reading.
constexpr uint32_t KEEP_FRAMES = 2;

constexpr PotInfo INFO[POT_CHANNELS] = {
    {"Brake", 0x0D, 24, 28, 0x01}, {"Gas", 0x0C, 24, 30, 0x01},   {"Clutch", 0x0E, 24, 32, 0xC0},
    {"Wheel", 0x0F, 24, 34, 0x41}, {"Pot 0", 0x08, 24, 36, 0x21}, {"Pot 1", 0x09, 24, 37, 0x21},
    {"Pot 2", 0x0A, 24, 38, 0x21}, {"Pot 3", 0x0B, 24, 39, 0x21},
};

PotState s_pots[POT_CHANNELS];
CabTimer s_timer;
int s_selected = 0;
bool s_running = false;
uint32_t s_last_read = 0;
bool s_sampled[POT_CHANNELS];

uint32_t Frames()
{
  return CabVideoTimingGet()->frames;
}

// Restarts its own timer while pot_raw has been called within the last two frames. The unsigned
// difference stays right when the frame counter wraps.
void Expired(uint32_t)
{
  pot_sample();
  if (Frames() - s_last_read <= KEEP_FRAMES)
  {
    s_timer.delta = SAMPLE_US;
    CabTimerStart(&s_timer);
  }
  else
    s_running = false;
}

void StartSampler()
{
  s_running = true;
  s_timer.action.routine = Expired;
  s_timer.delta = SAMPLE_US;
  CabTimerStart(&s_timer);
}

bool Calibrated(const PotState& p)
{
  return p.cal_travel != 0;
}

bool Moved(const PotState& p)
{
  return p.high > p.low && p.high - p.low >= 4;
}

// The low end and travel a reading is taken against; false while nothing is known.
bool Travel(int ch, int* low, int* travel)
{
  const PotState& p = s_pots[ch];
  if (Calibrated(p) && !(INFO[ch].flags & POT_OPTIONAL))
  {
    *low = p.cal_low;
    *travel = p.cal_travel;
    return true;
  }
  if (!Moved(p))
    return false;
  *low = p.low;
  *travel = p.high - p.low;
  return true;
}

void StoreCalibration(int ch)
{
  PotState& p = s_pots[ch];
  // Optional channels have to stop here: channel 4 would store its low at 0x3C + 4 = 0x40, the
  // brake's travel counter.
  if ((INFO[ch].flags & POT_OPTIONAL) || !Moved(p))
    return;
  p.cal_low = p.low;
  p.cal_travel = uint16_t(p.high - p.low);
  ee_set(CAL_LOW + ch, p.cal_low);
  ee_set(CAL_TRAVEL + ch, p.cal_travel);
}

bool Abort()
{
  return sw_read(SW_ABORT) != 0;
}

// Waits `frames` frames; true when ABORT came first.
bool WaitOrAbort(int frames)
{
  for (int f = 0; f < frames; f++)
  {
    CabFrameWait(0);
    // Called for its side effect: it keeps the sampler running during the wait.
    pot_raw(POT_WHEEL);
    if (Abort())
      return true;
  }
  return false;
}
} // namespace

void pot_init(int test_mode)
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  CabTimerCancel(&s_timer);
  s_selected = 0;
  cab_io_w32(CONVERTER, INFO[0].channel);
  for (int ch = 0; ch < POT_CHANNELS; ch++)
  {
    s_pots[ch] = PotState{};
    s_pots[ch].low = 0xFFFF;
    s_pots[ch].flags = INFO[ch].flags;
    s_sampled[ch] = false;
  }
  if (!test_mode)
    for (int ch = 0; ch < POT_CHANNELS; ch++)
      if (!(INFO[ch].flags & POT_OPTIONAL))
      {
        const int32_t low = ee_get(CAL_LOW + ch), travel = ee_get(CAL_TRAVEL + ch);
        // A pair with no travel or one running past the converter's 8-bit range is ignored, and
        // readings then use the travel seen.
        if (low >= 0 && travel > 0 && low + travel <= 0xFF)
        {
          s_pots[ch].cal_low = uint16_t(low);
          s_pots[ch].cal_travel = uint16_t(travel);
        }
      }
  s_last_read = Frames();
  StartSampler();
  CabIntLevelSet(level);
  if (!test_mode && (cab_io_r32(CAB_DIAG) & 1))
    pot_wheel_check();
}

void pot_sample()
{
  // The result belongs to the channel selected last time, so it is read before the next is
  // selected. Each channel gets every eighth sample.
  const uint32_t value = cab_io_r32(CONVERTER) & 0xFF;
  const int ch = s_selected;
  s_selected = (s_selected + 1) % POT_CHANNELS;
  cab_io_w32(CONVERTER, INFO[s_selected].channel);
  pot_filter(ch, value);
}

// A change of one from the last accepted value is ignored. Inside the known travel, a value within
// 4 of the filtered one is averaged, rounding up: 100 and 103 give 102. A larger step is taken at
// once.
void pot_filter(int ch, uint32_t value)
{
  PotState& p = s_pots[ch];
  const int v = int(value);
  if (!s_sampled[ch])
  {
    s_sampled[ch] = true;
    p.raw = p.filtered = uint16_t(v);
  }
  else if (v > p.raw + 1 || v < p.raw - 1)
  {
    p.raw = uint16_t(v);
    if (v < p.low || v > p.high)
      p.filtered = uint16_t(v); // still exploring its travel
    else if (v - p.filtered <= 4 && p.filtered - v <= 4)
      p.filtered = uint16_t((v + p.filtered + 1) / 2);
    else
      p.filtered = uint16_t(v);
  }
  if (p.filtered < p.low)
    p.low = p.filtered;
  if (p.filtered > p.high)
    p.high = p.filtered;
}

int pot_raw(int ch)
{
  if (ch < 0 || ch >= POT_CHANNELS)
    return 0;
  s_last_read = Frames();
  if (!s_running)
    StartSampler();
  return s_pots[ch].filtered;
}

int pot_linear(int ch, int dead, int scale, int flags)
{
  const int value = pot_raw(ch);
  int low, travel;
  if (!Travel(ch, &low, &travel) || travel < dead)
    return 0;
  int v, span;
  if (flags & POT_FROM_LOW)
  {
    v = value - low;
    span = travel;
  }
  else
  {
    v = value - (low + travel / 2);
    span = travel / 2;
  }
  const bool negative = v < 0;
  int m = (negative ? -v : v) - dead;
  if (m < 0)
    m = 0;
  span -= dead;
  if (span <= 0)
    return 0;
  if (m > span)
    m = span;
  // Measured from the centre with low 20, travel 200, dead 10 and scale 128, a value of 70 is 50
  // below 120: 40 * 128 / 90 = 56, returned as -56.
  const int result = m * 128 / span * scale / 128;
  return negative ? -result : result;
}

int pot_squared(int ch, int dead, int gain)
{
  const int v = pot_linear(ch, dead, 128, 0);
  // Full deflection squared is 128 * 128 = 1 << 14, so the shift makes gain the largest output;
  // 0x2000 rounds, and the sign lost in squaring is put back below.
  const int s = (v * v * gain + 0x2000) >> 14;
  return v < 0 ? -s : s;
}

void pot_save()
{
  for (int ch = 0; ch < POT_CHANNELS; ch++)
    StoreCalibration(ch);
}

void pot_limits_reset()
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  for (PotState& p : s_pots)
  {
    // Inverted limits make the channel's next sample set both ends.
    p.low = 0xFFFF;
    p.high = 0;
  }
  CabIntLevelSet(level);
}

const PotInfo* pot_info(int ch)
{
  return ch >= 0 && ch < POT_CHANNELS ? &INFO[ch] : nullptr;
}

const PotState* pot_state(int ch)
{
  return ch >= 0 && ch < POT_CHANNELS ? &s_pots[ch] : nullptr;
}

int pot_prompts(int column, int clutch_row)
{
  const struct
  {
    int ch, row;
    const char* text;
  } prompts[] = {{POT_GAS, 9, "PRESS GAS TO CALIBRATE"},
                 {POT_BRAKE, 12, "PRESS BRAKE TO CALIBRATE"},
                 {POT_CLUTCH, clutch_row, "PRESS CLUTCH TO CALIBRATE"}};
  int left = 0;
  for (const auto& p : prompts)
  {
    pot_raw(p.ch);
    const PotState& s = s_pots[p.ch];
    const bool covered = s.high >= s.low && s.high - s.low >= FULL_TRAVEL;
    if (covered)
    {
      // The prompt on screen doubles as the not-yet-stored mark: once it is erased, later calls do
      // not store the calibration again.
      if (txt_shown(column < 0 ? 32 : column, p.row))
      {
        txt_erase_text(column, p.row, p.text, TXT_YELLOW);
        StoreCalibration(p.ch);
      }
    }
    else
    {
      txt_print(column, p.row, p.text, TXT_YELLOW);
      left++;
    }
  }
  return left;
}

int pot_wheel_check()
{
  sw_flush();
  txt_print(-1, 3, "PRESS ABORT TO SKIP TESTS", TXT_YELLOW);
  txt_print(-1, 24, "TESTING STEERING WHEEL", TXT_LIGHT);
  int result = 0;
  // As signed bytes 0x18 is +24 and the later 0xE8 is -24, an equal push each way.
  wheel_force_out(0x18);
  if (!WaitOrAbort(180))
  {
    const int right = pot_raw(POT_WHEEL);
    wheel_force_out(0xE8);
    if (!WaitOrAbort(180))
    {
      const int left = pot_raw(POT_WHEEL);
      wheel_force_out(0);
      if (right - left >= WHEEL_MOVES || left - right >= WHEEL_MOVES)
        StoreCalibration(POT_WHEEL);
      else
      {
        txt_erase(0, 24, TXT_COLUMNS);
        txt_print(-1, 21, "STEERING WHEEL NOT RESPONDING", TXT_RED);
        txt_print(-1, 24, "PRESS ABORT TO CONTINUE", TXT_YELLOW);
        while (!Abort())
          CabFrameWait(0);
        result = -1;
      }
    }
  }
  // An abort during either wait arrives here with the force still on.
  wheel_force_out(0);
  txt_erase(0, 3, TXT_COLUMNS);
  txt_erase(0, 21, TXT_COLUMNS);
  txt_erase(0, 24, TXT_COLUMNS);
  return result;
}

void wheel_force_out(int force)
{
  // Both writes carry the same byte, the second with bit 11 set; the interrupt hold keeps another
  // caller's pair from mixing in.
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  const uint32_t word = uint32_t(force) & 0xFF;
  cab_io_w32(LATCHES, word);
  cab_io_w32(LATCHES, word | 0x800);
  CabIntLevelSet(level);
}
