// Sound index and call table: bytes 0-3 give the index object's size S, the next S bytes are
// the object (any version, count and names) and the rest the track's call file (short or
// long). The manager takes or refuses the index, then every id, past the index and past the
// call table, is played on channels of each behaviour, faded and aged; the driver checks
// every voice number it is given and every name stays within the table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/game/audiodrv.h"
#include "boat/game/audiomgr.h"
#include "boat/sim/game.h"
#include "console/ee/heap.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkzelvodata/soundcontent.h"

namespace
{
std::vector<char> s_names;
bool s_haveNames = false;
bool s_busy[AUDIO_VOICES];

void CheckVoice(int index)
{
  if (index < 0 || index >= AUDIO_VOICES)
    std::abort();
}
} // namespace

int audio_driver_Init(AudioUpdateCallback)
{
  return 1;
}
void audio_driver_PlayVoice(int index, int, int, int, int)
{
  CheckVoice(index);
  s_busy[index] = true;
}
void audio_driver_StopVoice(int index)
{
  CheckVoice(index);
  s_busy[index] = false;
}
int audio_driver_IsVoiceActive(int index)
{
  CheckVoice(index);
  // Voices end by themselves now and then.
  const bool busy = s_busy[index];
  s_busy[index] = false;
  return busy;
}
void audio_driver_SetVoiceVolume(int index, int)
{
  CheckVoice(index);
}
void audio_driver_PlaceVoice(int, float) {}
void audio_driver_SetVoicePan(int index, int)
{
  CheckVoice(index);
}
int audio_driver_SetMasterVolume(int volume)
{
  return volume;
}
void audio_driver_LoadNames(const void* names, uint32_t count)
{
  s_names.assign(static_cast<const char*>(names),
                 static_cast<const char*>(names) + size_t{count} * AUDIO_NAME_BYTES);
  s_haveNames = true;
}
const char* audio_driver_GetName(uint32_t id)
{
  if (!s_haveNames || (size_t{id} + 1) * AUDIO_NAME_BYTES > s_names.size())
    return nullptr;
  return s_names.data() + size_t{id} * AUDIO_NAME_BYTES;
}
void audio_driver_FreeNames()
{
  s_haveNames = false;
  s_names.clear();
}
void audio_driver_ResetBanks() {}
void audio_driver_StopMainEngines() {}
void audio_driver_StopDroneEngines() {}
int sndLookupSound(uint32_t soundId, int* bank, int* sound, float* seconds, int* loops)
{
  if ((soundId >> 16) > 66)
    return 0;
  *bank = static_cast<int>(soundId >> 16);
  *sound = static_cast<int>(soundId & 0xFFFF);
  *seconds = static_cast<float>(soundId % 7) * 0.25f;
  *loops = (soundId & 0xF) == 3;
  return 1;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        const std::vector<uint8_t> index = zelvosound::SoundIndex();
        auto seed = [&](const char* name, const std::vector<uint8_t>& object, size_t calls)
        {
          std::vector<uint8_t> in(4);
          const uint32_t s = static_cast<uint32_t>(object.size());
          std::memcpy(in.data(), &s, 4);
          in.insert(in.end(), object.begin(), object.end());
          const std::vector<uint8_t> table = zelvosound::CallTable(20);
          in.insert(in.end(), table.begin(), table.begin() + static_cast<std::ptrdiff_t>(calls));
          fuzz_seeds::Write(name, in);
        };
        seed("index_and_track20", index, 2048);
        seed("short_calls", index, 100);
        seed("index_cut", std::vector<uint8_t>(index.begin(), index.begin() + 4000), 2048);
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static void* heap = nullptr;
  if (!heap)
  {
    console::ee::InitHeap();
    heap = console::ee::HeapAllocAligned(64, 64 * 1024);
  }
  if (size < 4)
    return 0;
  uint32_t objectSize = 0;
  std::memcpy(&objectSize, data, 4);
  objectSize = static_cast<uint32_t>(std::min<size_t>(objectSize, size - 4));
  // The loader's object is word-aligned.
  std::vector<uint32_t> object((objectSize + 3) / 4 + 1, 0);
  std::memcpy(object.data(), data + 4, objectSize);
  const uint8_t* calls = data + 4 + objectSize;
  const size_t callBytes = size - 4 - objectSize;

  levelheap_Init(heap, 64 * 1024);
  audio_ModuleInit();
  std::memset(s_busy, 0, sizeof(s_busy));
  if (audio_InitFromIndex(object.data(), objectSize))
  {
    audio_SetTrackCalls(calls, static_cast<int32_t>(std::min<size_t>(callBytes, 4096)));
    const int ids = static_cast<int>(std::min<uint32_t>(audio_GetIdCount(), 600)) + 2;
    for (int id = -1; id < ids; ++id)
    {
      const int channel = (id * 7) & 31;
      audio_Call(id, 200, 128, channel, id * 13);
      if (id % 5 == 0)
        audio_CallEx(id, 100, 20, channel, 300, 0.5f);
      if (id % 3 == 0)
        audio_FadeOutHandle(channel, 0.2f);
      if (id % 11 == 0)
        audio_FadeId(id, 40, 0.3f);
      float seconds = 0;
      audio_GetLength(id, &seconds);
      audio_UpdateVoices(0.1f);
      if (audio_GetActiveVoices() < 0 || audio_GetActiveVoices() > AUDIO_VOICES)
        std::abort();
    }
    audio_StopAllVoices();
    if (audio_GetActiveVoices() != 0)
      std::abort();
  }
  audio_Shutdown();
  return 0;
}
