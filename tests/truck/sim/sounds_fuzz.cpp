// sounds_fuzz.cpp -- fuzz target over a truck's sounds object: the input is truck 0's game-tag
// records as sim_fuzz.h builds them. Its sound categories are read from it (twice: the second
// finds them present); headers, entries, categories and indexes of any value may neither write
// outside the categories and their entries nor read outside the object. Then the racer sounds
// play them: a local racer's engine layers over the engine's whole range, its nitro on and off
// and bumps of every size, over the sound engine's stand-in.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/truck/sound_standin.h"
#include "tests/truck/sim/sim_fuzz.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physics.h"
#include "truck/sim/racer.h"
#include "truck/sim/rsound.h"
#include "truck/sim/trucks.h"

namespace
{
RacerRecord s_racer;
PhysTruck s_physics;
WorldOb s_ob;

// Ninety frames of the local racer's sounds on what was read.
void Play(const uint8_t* data, size_t size)
{
  s_racer = RacerRecord{};
  s_physics = PhysTruck{};
  s_ob = WorldOb{};
  s_racer.flags = RACER_LOCAL | RACER_RACING;
  s_racer.physics = &s_physics;
  s_racer.truck = &s_ob;
  truck_support::SoundReset();
  rsound_ModuleInit();
  rsound_InitRacer(&s_racer, 0);
  for (int f = 0; f < 90; ++f)
  {
    const uint8_t b = size > 0 ? data[static_cast<size_t>(f) % size] : 0;
    s_physics.enginePitch = static_cast<float>(f) / 45.0f;
    s_physics.engineVolume = static_cast<float>(b) / 255.0f;
    s_physics.flags = (b & 1) ? 0x800 : 0;
    for (PhysWheel& w : s_physics.wheels)
      w.displaySuspension = 1.0f - static_cast<float>(b >> 1) / 64.0f;
    rsound_NitroControl(&s_racer, (f / 20) % 2 ? 0x10 : 0);
    rsound_UpdateRacer(&s_racer);
    truck_support::SoundUpdate();
  }
  truck_support::SoundReset();
}

std::string Upper(const char* name)
{
  std::string s = name;
  for (char& c : s)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return s;
}

void WriteSeeds()
{
  // The table's fields by number: 0 WHAT, 1 CATEGORY, 2 FLAGS, 3 NUMBER, 4 SAMPLE_ID,
  // 5 ARGUMENT, 6 VOLUME, 7 PITCH, 8 PRIORITY, 9 PAN. A header of category 0 with two entries,
  // its entries 0 and 5 (out of range), then a category 9 header.
  const uint8_t items[] = {0, 1, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 3, 2, 0, 0, 0, 0, 1, 0, 2, 0,
                           0, 0, 1, 3, 0, 0, 0, 0, 1, 4, 7, 0, 1, 0, 0, 1, 0, 2, 0, 0, 0, 1, 3, 5,
                           0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 1, 9, 0, 0, 0, 1, 3, 1, 0, 0, 0};
  fuzz_seeds::Write("header_entries_bad_index", items, sizeof(items));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 8192)
    return 0;
  truckworld::Entry e;
  e.name = Upper(trucks_Info[0].soundsFile);
  e.data = sim_fuzz::Stream(data, size, trucks_GametagFields());
  sim_fuzz::Open({e});
  trucks_ModuleReset();
  trucks_LoadSounds(0);
  trucks_LoadSounds(0);
  if (const TruckSoundCategory* c = trucks_Info[0].soundCategories.get())
    for (int slot = 0; slot < TRUCK_SOUND_SLOTS; ++slot)
      if (const TSTableEntry* entries = c[slot].entries.get())
        for (uint32_t i = 0; i < c[slot].count; ++i)
          (void)entries[i].sampleId;
  Play(data, size);
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
  return 0;
}
