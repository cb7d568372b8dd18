// TarnveloSound.cpp -- the game's sound-call table: the reset, eight music calls and their stops,
// 35 effects and the stops of those from call 100 on.
#include "voruzid/Tarnvelo_Unit/include/TarnveloSound.h"

#include <cstdint>

using namespace MC;

namespace
{
uintptr_t F(const char* name)
{
  return reinterpret_cast<uintptr_t>(name);
}
} // namespace

const SoundCallRecord g_tarnveloSoundTable[TARNVELO_SOUND_CALLS + 1] = {
    {0, 0, SC_RESET, 0, 0},
    {16, F("tarn-music0.wav"), SC_PLAY_LOOP, 0, 0},
    {24, F("tarn-music8.wav"), SC_MUSIC_ONCE, 0, 0},
    {25, F("tarn-music9.wav"), SC_MUSIC_ONCE, 0, 0},
    {26, F("tarn-music10.wav"), SC_MUSIC_ONCE, 0, 0},
    {29, F("tarn-music13.wav"), SC_MUSIC_ONCE, 0, 0},
    {30, F("tarn-music14.wav"), SC_MUSIC_ONCE, 0, 0},
    {31, F("tarn-music15.wav"), SC_MUSIC_ONCE, 0, 0},
    {32, F("tarn-music16.wav"), SC_MUSIC_ONCE, 0, 0},
    {48, F("tarn-sfx48.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {65, F("tarn-sfx65.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {80, F("tarn-sfx80.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {81, F("tarn-sfx81.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {83, F("tarn-sfx83.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {86, F("tarn-sfx86.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {87, F("tarn-sfx87.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {89, F("tarn-sfx89.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {100, F("tarn-sfx100.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {102, F("tarn-sfx102.wav"), SC_PLAY_LOOP, 0, 0},
    {103, F("tarn-sfx103.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {116, F("tarn-sfx116.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {118, F("tarn-sfx118.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {129, F("tarn-sfx129.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {130, F("tarn-sfx130.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {131, F("tarn-sfx131.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {132, F("tarn-sfx132.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {133, F("tarn-sfx133.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {134, F("tarn-sfx134.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {135, F("tarn-sfx135.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {138, F("tarn-sfx138.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {139, F("tarn-sfx139.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {144, F("tarn-sfx144.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {145, F("tarn-sfx145.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {146, F("tarn-sfx146.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {147, F("tarn-sfx147.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {151, F("tarn-sfx151.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {178, F("tarn-sfx178.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {179, F("tarn-sfx179.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {181, F("tarn-sfx181.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {182, F("tarn-sfx182.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {240, F("tarn-sfx240.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {243, F("tarn-sfx243.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {244, F("tarn-sfx244.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {252, F("tarn-sfx252.wav"), SC_PLAY_ONCE_WAV, 0, 0},
    {272, 0, SC_MUSIC_STOP, 0, 0},
    {280, 0, SC_MUSIC_STOP, 8, 0},
    {281, 0, SC_MUSIC_STOP, 9, 0},
    {282, 0, SC_MUSIC_STOP, 10, 0},
    {285, 0, SC_MUSIC_STOP, 13, 0},
    {286, 0, SC_MUSIC_STOP, 14, 0},
    {287, 0, SC_MUSIC_STOP, 15, 0},
    {288, 0, SC_MUSIC_STOP, 16, 0},
    {356, 0, SC_KILL, 100, 0},
    {358, 0, SC_KILL, 102, 0},
    {359, 0, SC_KILL, 103, 0},
    {372, 0, SC_KILL, 116, 0},
    {374, 0, SC_KILL, 118, 0},
    {385, 0, SC_KILL, 129, 0},
    {386, 0, SC_KILL, 130, 0},
    {387, 0, SC_KILL, 131, 0},
    {388, 0, SC_KILL, 132, 0},
    {389, 0, SC_KILL, 133, 0},
    {390, 0, SC_KILL, 134, 0},
    {391, 0, SC_KILL, 135, 0},
    {394, 0, SC_KILL, 138, 0},
    {395, 0, SC_KILL, 139, 0},
    {400, 0, SC_KILL, 144, 0},
    {401, 0, SC_KILL, 145, 0},
    {402, 0, SC_KILL, 146, 0},
    {403, 0, SC_KILL, 147, 0},
    {407, 0, SC_KILL, 151, 0},
    {434, 0, SC_KILL, 178, 0},
    {435, 0, SC_KILL, 179, 0},
    {437, 0, SC_KILL, 181, 0},
    {438, 0, SC_KILL, 182, 0},
    {496, 0, SC_KILL, 240, 0},
    {499, 0, SC_KILL, 243, 0},
    {500, 0, SC_KILL, 244, 0},
    {508, 0, SC_KILL, 252, 0},
    {SOUND_TABLE_END, 0, 0, 0, 0},
};

TarnveloSound& TarnveloSoundInstance()
{
  static TarnveloSound s_sound;
  return s_sound;
}

void TarnveloSound::LoadSoundTable()
{
  SetSoundTable(g_tarnveloSoundTable);
}
