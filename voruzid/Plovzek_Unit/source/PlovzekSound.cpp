// PlovzekSound.cpp -- the tube racer's sound-call table: the reset and the priority call, two
// looped effects, the music calls, the one-shot effects and the stops of looped and music calls.
#include "voruzid/Plovzek_Unit/include/PlovzekSound.h"

#include <cstdint>

using namespace MC;

namespace
{
uintptr_t F(const char* name)
{
  return reinterpret_cast<uintptr_t>(name);
}
} // namespace

// One record of call n with its sample, or a stop of call `of`.
// clang-format off
#define LOOP(n) {n, F("plovzek-" #n ".wav"), SC_PLAY_LOOP, 0, 0}
#define MUSIC(n) {n, F("plovzek-" #n ".wav"), SC_MUSIC_ONCE, 0, 0}
#define ONCE(n) {n, F("plovzek-" #n ".wav"), SC_PLAY_ONCE_WAV, 0, 0}
#define KILL(n, of) {n, 0, SC_KILL, of, 0}

// Call order ascending, except that 27 stands between 17 and 18.
const SoundCallRecord g_plovzekSoundTable[PLOVZEK_SOUND_CALLS + 1] = {
    {0, 0, SC_RESET, 0, 0},
    {1, 0, SC_HIGH_PRIORITY, 0, 0},
    LOOP(10), KILL(11, 10), LOOP(12), MUSIC(13), KILL(14, 12), MUSIC(15), MUSIC(16), MUSIC(17),
    MUSIC(27), MUSIC(18), KILL(19, 18), MUSIC(20), KILL(21, 20), MUSIC(22), ONCE(23), MUSIC(24),
    KILL(25, 24), ONCE(26), MUSIC(28), MUSIC(29), KILL(33, 29), ONCE(36), ONCE(37), MUSIC(38),
    KILL(39, 38), MUSIC(40), KILL(41, 40), ONCE(42), ONCE(43), ONCE(44), MUSIC(45), KILL(46, 45),
    ONCE(47), ONCE(48), MUSIC(49), ONCE(50), ONCE(51), ONCE(52), ONCE(53), KILL(54, 53),
    ONCE(55), ONCE(56), ONCE(57), ONCE(58), ONCE(59), ONCE(60), ONCE(61), ONCE(62), ONCE(63),
    ONCE(64), ONCE(65), ONCE(66), ONCE(67), ONCE(68), ONCE(69), ONCE(70), ONCE(71), ONCE(72),
    ONCE(73), ONCE(74), ONCE(75), ONCE(76), ONCE(77), ONCE(78), ONCE(79), ONCE(80), ONCE(81),
    ONCE(82), ONCE(83), ONCE(84), ONCE(85), ONCE(86), ONCE(87), ONCE(88), ONCE(89), ONCE(90),
    ONCE(91), ONCE(92), ONCE(93), ONCE(94), ONCE(95), ONCE(96), ONCE(97), ONCE(98), ONCE(99),
    ONCE(100), ONCE(101), KILL(102, 101), ONCE(103), ONCE(104), ONCE(105), ONCE(106), ONCE(107),
    ONCE(108),
    {SOUND_TABLE_END, 0, 0, 0, 0},
};
// clang-format on

#undef LOOP
#undef MUSIC
#undef ONCE
#undef KILL

Plovzek_Sound& PlovzekSoundInstance()
{
  static Plovzek_Sound s_sound;
  return s_sound;
}

void Plovzek_Sound::LoadSoundTable()
{
  SetSoundTable(g_plovzekSoundTable);
}
