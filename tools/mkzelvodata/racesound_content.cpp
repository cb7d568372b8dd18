// racesound_content.cpp -- the drone engine's bank: an engine note at 22,050 Hz (a 90 Hz
// fundamental with a buzz of odd harmonics and a 4.5 Hz throb), marked looping so that the
// voice repeats it for as long as the engine runs. Deterministic: no random input.
#include "tools/mkzelvodata/racesound_content.h"

#include <cmath>

#include "tools/mksndbank/sndbank_builder.h"

namespace zelvoracesound
{
namespace
{
constexpr uint32_t kRate = 22050;

mksndbank::Pcm EngineNote()
{
  mksndbank::Pcm p;
  p.rate = kRate;
  p.channels = 1;
  // 9,800 samples: 40 periods of 90 Hz (245 samples), 2 of the throb and 350 whole ADPCM blocks
  // of 28, so the loop has neither a seam nor padding.
  const size_t frames = 9800;
  for (size_t i = 0; i < frames; ++i)
  {
    const double t = static_cast<double>(i) / kRate;
    const double w = 2 * M_PI * 90 * t;
    const double buzz =
        std::sin(w) + 0.45 * std::sin(3 * w) + 0.25 * std::sin(5 * w) + 0.12 * std::sin(7 * w);
    const double throb = 0.8 + 0.2 * std::sin(2 * M_PI * 4.5 * t);
    p.samples.push_back(static_cast<int16_t>(std::lround(9000 * throb * buzz)));
  }
  return p;
}
} // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> DroneBankFiles()
{
  const mksndbank::Bank b =
      mksndbank::BuildBank(kDroneBank, {{EngineNote(), mksndbank::kLoops}}, {});
  const std::string base = "ps2data/sound/bnk_" + std::to_string(kDroneBank);
  return {{base + ".sh", b.sh}, {base + ".sb", b.sb}, {base + ".ss", b.ss}};
}
} // namespace zelvoracesound
