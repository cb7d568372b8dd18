// SoundManager -- the off-road program's sound calls: the board's sound hardware is not
// emulated; the master's sound commands become calls of the framework's sound-call interpreter,
// whose samples ("20" + the call number in two hexadecimal digits + ".wav") come from the
// game's archive.
#pragma once

#include <cstdint>

#include "framework/source/MC_Sound.h"

class SoundManager final : public MC::Sound65
{
public:
  static constexpr int kRecords = 54;

  // Hands the table to the interpreter (which preloads its samples).
  void LoadSoundTable() override;
  // A sound word from the master: bits 0-6 choose the call.
  void PlayCommand(uint16_t word) { SoundCall(word & 0x7F); }

  // The table, ended by the end record.
  static const MC::SoundCallRecord s_Table[kRecords + 1];
};

// The program's one sound object, made before the framework starts.
extern SoundManager g_KelvrinSound;
