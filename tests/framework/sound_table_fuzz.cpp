// sound_table_fuzz.cpp -- arbitrary sound-call tables and call sequences: every action with any
// numbers, slots, ranges and cycles, mixed and updated, stays inside the interpreter's tables.
#include "framework/source/MC_Sound.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
bool Loader(const std::string&, bool, MC::WAVEFORMATEX& format, std::vector<int16_t>& samples)
{
  format = {1, 1, 24000, 48000, 2, 16, 0};
  samples.assign(1200, 3000);
  return true;
}

class FuzzSound final : public MC::Sound65
{
public:
  void LoadSoundTable() override {}
};

const char KILLS[] = {5, 6, 7, char(200), 0};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool s_init = []
  {
    MC::SetSampleLoader(Loader);
    MC::DFSound_ResetEvents();
    MC::DFSound_Init();
    return true;
  }();
  (void)s_init;
  // Records of 8 bytes: call (u16), action, param (i16), file selector, file value, priority.
  std::vector<MC::SoundCallRecord> table;
  size_t i = 0;
  for (; i + 8 <= size && table.size() < 64; i += 8)
  {
    const uint8_t* p = data + i;
    uint16_t call;
    int16_t param;
    std::memcpy(&call, p, 2);
    std::memcpy(&param, p + 3, 2);
    uintptr_t file = 0;
    switch (p[5] % 4)
    {
    case 1:
      file = reinterpret_cast<uintptr_t>("fuzz.wav");
      break;
    case 2:
      file = p[6] * 3u; // a second call number
      break;
    case 3:
      file = reinterpret_cast<uintptr_t>(KILLS);
      break;
    default:
      break;
    }
    // Actions that read file as a name get a name or nothing.
    using namespace MC;
    const uint32_t action = p[2] % (SC_ACTION_COUNT + 3);
    const bool number = action == SC_RANDOM || action == SC_FADE_DELAY || action == SC_KILL_TWO;
    if ((action <= SC_MUSIC_LOOP || action == SC_MUSIC_ONCE || action >= SC_SLOT_LOOP) &&
        action != SC_RANDOM && action != SC_FADE_DELAY && action != SC_KILL_LIST && p[5] % 4 != 1)
      file = 0;
    if (action == SC_KILL_LIST && file != reinterpret_cast<uintptr_t>(KILLS))
      file = 0;
    if (number && (p[5] % 4 == 1 || p[5] % 4 == 3))
      file = p[6];
    table.push_back({call % 600u, file, action, param, int8_t(p[7])});
  }
  table.push_back({MC::SOUND_TABLE_END, 0, 0, 0, 0});
  FuzzSound sound;
  sound.SetSoundTable(table.data());
  int16_t left[64], right[64];
  for (; i + 2 <= size; i += 2)
  {
    const int n = (data[i] | (data[i + 1] << 8)) % 700 - 50;
    sound.SoundCall(n);
    if (n % 5 == 0)
      sound.SetVolume(n, n % 20);
    sound.Update();
    MC::DFSound_Mix(left, right, 37, 1);
  }
  sound.StopAllSounds();
  MC::Sound65::ReleaseAllSamples();
  return 0;
}
