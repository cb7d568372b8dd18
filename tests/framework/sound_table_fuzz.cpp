// sound_table_fuzz.cpp -- arbitrary sound-call tables and call sequences: every action with any
// numbers, slots, ranges and cycles, mixed and updated, stays inside the interpreter's tables.
#include "framework/source/MC_Sound.h"

#include <cstring>
#include <vector>

#include "tests/support/fuzz_seeds.h"

namespace
{
bool Loader(const std::string&, bool, MC::WAVEFORMATEX& format, std::vector<int16_t>& samples)
{
  // Copied, not filled: a fill loop here runs a coverage hook a sample for every load.
  static const std::vector<int16_t> s_samples(1200, 3000);
  format = {1, 1, 24000, 48000, 2, 16, 0};
  samples = s_samples;
  return true;
}

class FuzzSound final : public MC::Sound65
{
public:
  void LoadSoundTable() override {}
};

const char KILLS[] = {5, 6, 7, char(200), 0};

// A record as the target reads it; `file`: 0 none, 1 the sample's name, 2 call `value` * 3,
// 3 the kill list.
void Record(std::vector<uint8_t>& v, uint16_t call, uint8_t action, int16_t param, uint8_t file = 0,
            uint8_t value = 0, int8_t priority = 0)
{
  v.push_back(static_cast<uint8_t>(call));
  v.push_back(static_cast<uint8_t>(call >> 8));
  v.push_back(action);
  v.push_back(static_cast<uint8_t>(param));
  v.push_back(static_cast<uint8_t>(static_cast<uint16_t>(param) >> 8));
  v.push_back(file);
  v.push_back(value);
  v.push_back(static_cast<uint8_t>(priority));
}

void WriteSeeds()
{
  using namespace MC;
  std::vector<uint8_t> v;
  Record(v, 1, SC_PLAY_ONCE, 0, 1, 0, 5);
  Record(v, 2, SC_PLAY_LOOP, 0, 1, 0, 2);
  Record(v, 3, SC_ALIAS, 0, 2, 2); // call 6
  Record(v, 6, SC_PLAY_ONCE_LEFT, 0, 1);
  Record(v, 9, SC_CHAIN, 0, 2, 1); // call 3
  Record(v, 12, SC_RANDOM, 0, 1, 4);
  Record(v, 15, SC_KILL, 2);
  Record(v, 18, SC_KILL_LIST, 0, 3);
  Record(v, 21, SC_MUSIC_LOOP, 0, 1);
  Record(v, 24, SC_MUSIC_FADE, 30);
  Record(v, 27, SC_FADE, 20, 0, 0, 1);
  Record(v, 30, SC_SLOT_LOOP, 1, 1);
  Record(v, 33, SC_TALK, 0, 1, 0, 9);
  Record(v, 36, SC_SET_PRIORITY, 3);
  Record(v, 39, SC_KILL_TWO, 1, 1, 2);
  Record(v, SHIFT_CALL_BASE, SC_SHIFT_ON, 40);
  Record(v, 42, SC_PLAY_ONCE_RAW, 0, 1);
  Record(v, 45, SC_RESET, 0);
  // The table is full at 64 records; the calls follow.
  for (uint16_t call = 500; v.size() < 64 * 8; call++)
    Record(v, call, SC_NONE, 0);
  // Calls as the target reads them: the number plus 50.
  for (int call :
       {1, 2, 3, 6, 9, 12, 21, 30, 33, 42, 192, 15, 18, 24, 27, 36, 39, 2, 1, 45, 650, -50, 1})
  {
    const int n = call + 50;
    v.push_back(static_cast<uint8_t>(n));
    v.push_back(static_cast<uint8_t>(n >> 8));
  }
  fuzz_seeds::Write("table_and_calls", v);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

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
