// ScorvaleSound.cpp -- the board's sound calls: 54 samples, the music pairs, kill lists, fades.
#include <cstdio>
#include <vector>

#include "voruzid/Scorvale_Unit/include/Scorvale_Unit.h"

namespace
{
using MC::SoundCallRecord;

// The records carry the addresses of names and kill lists as plain integers, so those arrays are
// static and outlive the call.
std::vector<SoundCallRecord> BuildTable()
{
  // Indexed directly by call number, hence 75 rows for a highest sample of 74.
  static char names[75][20];
  // All the effect samples except 32. Each kill list ends at its 0.
  static const uint32_t kills1[] = {33, 34, 35, 36, 38, 39, 40, 41, 43, 45, 47, 48, 49,
                                    50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 62, 63,
                                    64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 0};
  static const uint32_t kills31[] = {19, 20, 21, 22, 23, 0};
  static const uint32_t kills37[] = {33, 34, 35, 36, 0};
  static const uint32_t kills42[] = {38, 39, 40, 41, 0};
  std::vector<SoundCallRecord> t;
  auto sample = [&](uint32_t call, uint32_t kind)
  {
    std::snprintf(names[call], sizeof names[call], "scorvale-%u.wav", call);
    t.push_back({call, reinterpret_cast<uintptr_t>(names[call]), kind, 0, 0});
  };
  for (uint32_t c = 32; c <= 74; ++c)
    if (c != 37 && c != 42 && c != 44 && c != 46 && c != 61)
      sample(c, 3);
  for (uint32_t c = 10; c <= 29; ++c)
    if (c != 18 && c != 24 && c != 26 && c != 28)
      sample(c, 19);
  t.push_back({1, reinterpret_cast<uintptr_t>(kills1), 36, 0, 0});
  t.push_back({31, reinterpret_cast<uintptr_t>(kills31), 36, 0, 0});
  t.push_back({37, reinterpret_cast<uintptr_t>(kills37), 36, 0, 0});
  t.push_back({42, reinterpret_cast<uintptr_t>(kills42), 36, 0, 0});
  t.push_back({44, 0, 18, 43, 0});
  t.push_back({28, 0, 20, 27, 0});
  t.push_back({30, 0, 20, 29, 0});
  t.push_back({46, 0, 15, 45, 0});
  t.push_back({61, 0, 15, 60, 0});
  // Here and in the next loop the target is the call less 256: 266-273 aim at music 10-17 and
  // 275-279 at 19-23. Scorvale_Unit::SoundCommand picks one of them from the music it last
  // started.
  for (uint32_t c = 266; c <= 273; ++c)
    t.push_back({c, 0, 21, static_cast<int32_t>(c - 256), 0});
  for (uint32_t c = 275; c <= 279; ++c)
    t.push_back({c, 0, 21, static_cast<int32_t>(c - 256), 0});
  t.push_back({282, 0, 21, 25, 0});
  t.push_back({0, 0, 27, 0, 0});
  t.push_back({MC::SOUND_TABLE_END, 0, 0, 0, 0});
  return t;
}
} // namespace

const MC::SoundCallRecord* ScorvaleSoundTable()
{
  // Built once and never changed afterwards, because callers hold a pointer into the vector's
  // storage.
  static const std::vector<SoundCallRecord> table = BuildTable();
  return table.data();
}

// Runs on the first use of Scorvale_Unit::Sound(), so that is when the shoulder states are
// cleared, not at each Init.
ScorvaleSound::ScorvaleSound()
{
  Scorvale_Unit::s_LastShoulder[0] = Scorvale_Unit::s_LastShoulder[1] = ShoulderState{};
}

void ScorvaleSound::LoadSoundTable()
{
  SetSoundTable(ScorvaleSoundTable());
}
