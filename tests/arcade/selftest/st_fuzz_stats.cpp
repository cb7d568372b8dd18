// st_fuzz_stats.cpp -- any values the records can hold through the operator's statistics
// screens: the counters and histogram bins come from the input (after a flag byte), then a
// scripted operator pages through the statistics and error pages, opens every histogram and
// may clear each kind. Every screen must end on its button, and what was cleared must read 0.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/arcade/kernel/cab_fuzz_board.h"
#include "tests/arcade/kernel/cab_start.h"
#include "tests/support/fuzz_seeds.h"

#include "cabinet/nvram/ee.h"
#include "cabinet/selftest/st_stats.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/video/txt.h"

namespace
{
enum : uint8_t
{
  CLEAR_STATS = 1,
  CLEAR_ERRORS = 2,
  CLEAR_HISTOGRAMS = 4,
};
constexpr int HIST_BINS = 20; // the most any histogram has
constexpr size_t INPUT_BYTES = 1 + EE_COUNTERS * 4 + EE_HISTOGRAMS * HIST_BINS;
constexpr uint32_t MAX_FRAMES = 3000;

// A press: `bits` held for `hold` frames (two make it stable), then nothing for `gap` frames
// (the next screen is waiting by then).
struct Press
{
  uint32_t bits;
  uint32_t hold, gap;
};
std::vector<Press> s_script;
size_t s_step;
uint32_t s_in_step, s_frames;

uint32_t Operator(int which)
{
  if (which != 1)
    return 0;
  if (++s_frames > MAX_FRAMES)
    __builtin_trap(); // a screen did not end on its button
  // Past the script, REVERSE again and again leaves whatever is up.
  const Press p = s_step < s_script.size() ? s_script[s_step] : Press{SW_REVERSE, 2, 3};
  const uint32_t at = s_in_step++;
  if (s_in_step >= p.hold + p.gap)
  {
    s_in_step = 0;
    s_step++;
  }
  return at < p.hold ? p.bits : 0;
}

void FrameWithSwitches(int n)
{
  CabFrameByCount(n);
  sw_service();
}

void Script(uint8_t flags)
{
  // Nothing held first: the last input may have left a button down, and a press held across
  // makes no event.
  s_script = {{0, 0, 3}};
  // The statistics page, then the error page: cleared (the page comes again) or left.
  for (uint8_t clear : {CLEAR_STATS, CLEAR_ERRORS})
  {
    if (flags & clear)
      s_script.push_back({SW_ABORT | SW_REVERSE, 2, 3});
    s_script.push_back({SW_REVERSE, 2, 3});
  }
  // The histogram menu starts on the first histogram: open each, back, down.
  for (int h = 0; h < EE_HISTOGRAMS; h++)
  {
    s_script.push_back({SW_ABORT, 2, 3});
    s_script.push_back({SW_REVERSE, 2, 3});
    s_script.push_back({SW_VIEW2, 2, 3});
  }
  // "CLEAR ALL HISTOGRAMS": in, ABORT held through the countdown, the pause after.
  if (flags & CLEAR_HISTOGRAMS)
  {
    s_script.push_back({SW_ABORT, 2, 3});
    s_script.push_back({SW_ABORT, 6 * 60, 90});
  }
  s_script.push_back({SW_REVERSE, 2, 3});
  s_step = 0;
  s_in_step = s_frames = 0;
}

uint32_t Get32(const uint8_t* p)
{
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Seeds()
{
  std::vector<uint8_t> v(INPUT_BYTES, 0);
  fuzz_seeds::Write("zero", v);
  // Play 30, idle 90, coins, games, an error counter, a histogram with a median.
  auto counter = [&v](int n, uint32_t value)
  {
    for (int i = 0; i < 4; i++)
      v[size_t(1 + n * 4 + i)] = uint8_t(value >> (8 * i));
  };
  counter(STAT_PLAY_MINS, 30);
  counter(STAT_IDLE_MINS, 90);
  counter(STAT_COIN1, 7);
  counter(STAT_TOTAL_GAMES, 9);
  counter(STAT_EARNED_GAMES, 2);
  counter(STAT_BRAM_ERRORS, 76);
  counter(25, 3);
  const size_t bins = 1 + EE_COUNTERS * 4;
  v[bins + 1] = 10;
  v[bins + 19] = 255;
  v[bins + 3 * HIST_BINS + 11] = 1;
  fuzz_seeds::Write("some", v);
  v[0] = CLEAR_STATS | CLEAR_ERRORS | CLEAR_HISTOGRAMS;
  fuzz_seeds::Write("cleared", v);
  // The largest values a counter holds.
  for (int n = 0; n < EE_COUNTERS; n++)
    counter(n, 0xFFFFFFFF);
  v[0] = 0;
  fuzz_seeds::Write("full", v);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::vector<uint8_t> in(INPUT_BYTES, 0);
  if (size > 0) // an empty input may come with no buffer at all
    std::memcpy(in.data(), data, size < INPUT_BYTES ? size : INPUT_BYTES);
  // One board for every input: the screens keep nothing of the board's between runs.
  static uint8_t* s_bram = []
  {
    uint8_t* bram = CabFuzzBoard();
    CabStartKernel();
    CabVecSet(CAB_VEC_FRAME_WAIT, FrameWithSwitches);
    CabIntLevelSet(CAB_LEVEL_ON);
    return bram;
  }();
  // Records with the defaults written, so that no input waits for the defaults' screen.
  static const std::vector<uint8_t> s_records = []
  {
    std::memset(s_bram, 0, board::BRAM_LANES);
    ee_init();
    ee_finish();
    return std::vector<uint8_t>(s_bram, s_bram + board::BRAM_LANES);
  }();
  std::memcpy(s_bram, s_records.data(), s_records.size());
  if (ee_init() != 1)
    __builtin_trap();
  for (int n = 0; n < EE_COUNTERS; n++)
    ee_set(n, Get32(&in[size_t(1 + n * 4)]));
  for (int h = 0; h < EE_HISTOGRAMS; h++)
    for (int b = 0; b < ee_hist_desc(h)->bins; b++)
      ee_hist_set(h, b, in[size_t(1 + EE_COUNTERS * 4 + h * HIST_BINS + b)]);
  const uint8_t flags = in[0];
  txt_clear();
  sw_flush();
  Script(flags);
  sw_hook_set(Operator);
  stat_screens(true);
  sw_hook_set(nullptr);
  if ((flags & CLEAR_STATS) && (ee_get(STAT_TOTAL_GAMES) || ee_get(STAT_COIN1)))
    __builtin_trap();
  if ((flags & CLEAR_ERRORS) && ee_get(25))
    __builtin_trap();
  for (int h = 0; (flags & CLEAR_HISTOGRAMS) && h < EE_HISTOGRAMS; h++)
    for (int b = 0; b < ee_hist_desc(h)->bins; b++)
      if (ee_hist_get(h, b))
        __builtin_trap();
  cab_cp0_w(CAB_CP0_STATUS, CAB_SR_BOOT);
  return 0;
}
