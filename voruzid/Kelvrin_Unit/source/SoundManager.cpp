// SoundManager.cpp -- the off-road program's sound-call table.
#include "voruzid/Kelvrin_Unit/include/SoundManager.h"

// Maps the program's sound-call codes to the wave files they play and the action taken on each.
// The table is built from string literals whose addresses are stored as integers, and
// LoadSoundTable hands it to the sound layer in one call.
SoundManager g_KelvrinSound;

namespace
{
// A literal has static storage, so its address stays valid for the whole run; the cast back to a
// character pointer is left to whoever reads the record.
uintptr_t Name(const char* text)
{
  return reinterpret_cast<uintptr_t>(text);
}

constexpr uint32_t kOnce = MC::SC_PLAY_ONCE_WAV; // 3
constexpr uint32_t kLoop = MC::SC_PLAY_LOOP;     // 5
constexpr uint32_t kStream = MC::SC_STREAM_ONCE; // 13
constexpr uint32_t kMusic = MC::SC_MUSIC_LOOP;   // 14
// Reset records in the table name no file: their file field is 0.
constexpr uint32_t kReset = MC::SC_RESET;        // 27
} // namespace

// The argument is both pasted into the code and quoted into the file name, so give bare hex digits
// without 0x: 0a yields code 0x0a and "200a.wav", and the letter's case carries into the name.
#define KELVRIN_SOUND(n, action)                                                                   \
  {                                                                                                \
    0x##n, Name("20" #n ".wav"), action, 0, 0                                                      \
  }

// Rows ascend by code with gaps, and the extra slot holds the end mark, so adding a row means
// raising kRecords too.
const MC::SoundCallRecord SoundManager::s_Table[kRecords + 1] = {
    {0x00, 0, kReset, 0, 0},          {0x03, 0, kReset, 0, 0},    KELVRIN_SOUND(04, kOnce),
    KELVRIN_SOUND(0a, kOnce),         KELVRIN_SOUND(0b, kOnce),   KELVRIN_SOUND(0c, kOnce),
    KELVRIN_SOUND(0d, kOnce),         KELVRIN_SOUND(0e, kOnce),   KELVRIN_SOUND(0f, kOnce),
    KELVRIN_SOUND(10, kOnce),         KELVRIN_SOUND(11, kOnce),   KELVRIN_SOUND(12, kOnce),
    KELVRIN_SOUND(13, kOnce),         KELVRIN_SOUND(15, kLoop),   KELVRIN_SOUND(20, kOnce),
    KELVRIN_SOUND(21, kOnce),         KELVRIN_SOUND(22, kOnce),   KELVRIN_SOUND(23, kOnce),
    KELVRIN_SOUND(24, kOnce),         KELVRIN_SOUND(28, kOnce),   KELVRIN_SOUND(29, kOnce),
    KELVRIN_SOUND(2a, kOnce),         KELVRIN_SOUND(2b, kOnce),   KELVRIN_SOUND(2c, kOnce),
    KELVRIN_SOUND(2d, kOnce),         KELVRIN_SOUND(2e, kOnce),   KELVRIN_SOUND(2f, kOnce),
    KELVRIN_SOUND(50, kMusic),        {0x51, 0, kReset, 0, 0},    KELVRIN_SOUND(52, kMusic),
    KELVRIN_SOUND(53, kMusic),        KELVRIN_SOUND(54, kMusic),  KELVRIN_SOUND(55, kStream),
    KELVRIN_SOUND(56, kStream),       KELVRIN_SOUND(57, kStream), KELVRIN_SOUND(58, kStream),
    KELVRIN_SOUND(59, kStream),       KELVRIN_SOUND(5a, kStream), KELVRIN_SOUND(5b, kStream),
    KELVRIN_SOUND(5c, kStream),       KELVRIN_SOUND(5d, kStream), KELVRIN_SOUND(5e, kMusic),
    KELVRIN_SOUND(5f, kStream),       KELVRIN_SOUND(60, kStream), KELVRIN_SOUND(61, kMusic),
    KELVRIN_SOUND(63, kMusic),        KELVRIN_SOUND(64, kMusic),  KELVRIN_SOUND(65, kStream),
    KELVRIN_SOUND(66, kStream),       KELVRIN_SOUND(67, kStream), KELVRIN_SOUND(68, kStream),
    KELVRIN_SOUND(69, kStream),       KELVRIN_SOUND(6a, kStream), KELVRIN_SOUND(6b, kStream),
    {MC::SOUND_TABLE_END, 0, 0, 0, 0}};

#undef KELVRIN_SOUND

void SoundManager::LoadSoundTable()
{
  // No count is passed, only the table.
  SetSoundTable(s_Table);
}
