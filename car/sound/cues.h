// cues.h -- which sample each cue plays and which cues loop, as constant tables that the game
// and the content tool (which writes the banks those samples live in) share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace cues
{
constexpr int COUNT = 311;
constexpr int BANKS = 9;
constexpr int32_t NONE = -1;
constexpr int32_t FALLBACK_LOOP = 9;      // bank 0's sample for a looping cue without one
constexpr int32_t FALLBACK_ONE_SHOT = 10; // and for a one-shot

constexpr int32_t Id(int bank, int sample)
{
  return (bank << 16) | sample;
}

struct Run
{
  int firstCue, lastCue, bank, firstSample;
};
constexpr Run RUNS[] = {
    {0, 8, 0, 0},     {9, 19, 0, 11},    {20, 20, 1, 0},    {21, 21, 1, 2},   {22, 22, 1, 4},
    {23, 23, 1, 6},   {24, 32, 1, 8},    {33, 47, 2, 0},    {48, 50, 3, 0},   {52, 52, 3, 3},
    {53, 54, 4, 0},   {56, 90, 4, 2},    {92, 92, 4, 37},   {93, 98, 5, 0},   {122, 124, 5, 6},
    {135, 137, 5, 9}, {139, 141, 5, 12}, {143, 151, 5, 16}, {152, 153, 6, 0},
};

constexpr std::array<int32_t, COUNT> MakeCueTable()
{
  std::array<int32_t, COUNT> t{};
  for (int32_t& v : t)
    v = NONE;
  for (const Run& r : RUNS)
    for (int c = r.firstCue; c <= r.lastCue; ++c)
      t[static_cast<std::size_t>(c)] = Id(r.bank, r.firstSample + c - r.firstCue);
  return t;
}
constexpr std::array<int32_t, COUNT> CUE_TABLE = MakeCueTable();

constexpr int LOOPING[] = {53,  55,  63,  77,  79,  83,  85,  91,  92,  122, 140,
                           145, 152, 155, 157, 159, 162, 165, 177, 183, 184, 187,
                           193, 214, 220, 221, 227, 242, 244, 264, 293, 294, 309};
constexpr std::array<uint8_t, COUNT> MakeLoopFlags()
{
  std::array<uint8_t, COUNT> f{};
  for (int c = 33; c <= 47; ++c)
    f[static_cast<std::size_t>(c)] = 1;
  for (int c = 271; c <= 277; ++c)
    f[static_cast<std::size_t>(c)] = 1;
  for (int c : LOOPING)
    f[static_cast<std::size_t>(c)] = 1;
  return f;
}
constexpr std::array<uint8_t, COUNT> LOOP_FLAGS = MakeLoopFlags();

struct Bank
{
  const char* name;
  int firstCue, lastCue;
};
constexpr Bank BANK_TABLE[BANKS] = {
    {"common.kat", 0, 19},    {"battle.kat", 20, 32},     {"engines.kat", 33, 47},
    {"front.kat", 48, 52},    {"gamecommon.kat", 53, 92}, {"race.kat", 93, 151},
    {"track3.kat", 152, 153}, {"unused1.kat", 154, 243},  {"unused2.kat", 244, 310},
};
} // namespace cues
