// board_av_bench.cpp -- what a retrace's picture and sound cost the board on the real clock:
// the shown buffer handed to the host with no PNG due (goal: under 50 us), and a retrace's mix
// of 24 busy voices (goal: under 0.2 ms).
#include <benchmark/benchmark.h>

#include "board/bus/board.h"
#include "board/bus/cab_io.h"
#include "board/glide/glide.h"
#include "board/sound/sound_proc.h"
#include "board/video/video_chip.h"
#include "console/base/settings.h"
#include "tests/support/board_fresh.h"
#include "tests/support/board_sound.h"

namespace
{
void Fresh()
{
  console::SetSetting("CONSOLE_SCREENSHOTS", "");
  boardfresh::Make("real", [] {});
}

void BM_PresentRetrace(benchmark::State& state)
{
  Fresh();
  grSstOpen(GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_LOWER_LEFT,
            GR_SMOOTHING_ENABLE, 2);
  grBufferClear(0x00203060, 0, 0xFFFF);
  grBufferSwap(0);
  board::VideoChip& chip = board::Current().chip();
  uint64_t n = 0;
  for (auto _ : state)
    chip.OnRetrace(++n);
  grGlideShutdown();
  board::SetCurrent(nullptr);
}
BENCHMARK(BM_PresentRetrace);

void BM_MixRetrace24Voices(benchmark::State& state)
{
  Fresh();
  board::SoundProcessor& sound = board::Current().sound();
  if (boardsound::Boot() != 0)
  {
    state.SkipWithError("the sound processor did not boot");
    return;
  }
  // A race's voices: the tune, four engines, four tyre and wind channels, effects.
  auto send = [&sound](std::initializer_list<uint16_t> words)
  {
    for (uint16_t w : words)
      sound.Take(w);
  };
  send({0x8050});
  for (uint16_t e = 0x8033; e <= 0x8036; e++)
    send({e, uint16_t(1000 + (e & 7) * 700), 0x00A0});
  for (uint16_t c = 0x806F; c <= 0x8072; c++)
    send({c, uint16_t((c & 3) << 7), 0x0200, 0x0080});
  std::vector<int16_t> out(2 * board::SND_FRAMES_PER_RETRACE);
  uint16_t effect = 0x8084;
  for (auto _ : state)
  {
    while (sound.BusyVoices() < board::SND_VOICES)
      send({effect = uint16_t(effect == 0x80CF ? 0x8084 : effect + 1), 0x0100, 0x0080});
    sound.Mix(out.data(), board::SND_FRAMES_PER_RETRACE);
    benchmark::DoNotOptimize(out.data());
  }
  board::SetCurrent(nullptr);
}
BENCHMARK(BM_MixRetrace24Voices);
} // namespace
