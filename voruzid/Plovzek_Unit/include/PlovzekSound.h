// PlovzekSound.h -- the tube racer's sound-call player: the framework's interpreter with the
// game's table of 96 calls, each sample "plovzek-N.wav" for call N.
#pragma once

#include "framework/source/MC_Sound.h"

constexpr int PLOVZEK_SOUND_CALLS = 96;

class Plovzek_Sound : public MC::Sound65
{
public:
  ~Plovzek_Sound() override = default;
  void LoadSoundTable() override;
};

// The table handed to the interpreter, ended by MC::SOUND_TABLE_END.
extern const MC::SoundCallRecord g_plovzekSoundTable[PLOVZEK_SOUND_CALLS + 1];
// The program's one player, built on first use (the interpreter's channels are another file's
// statics, so it is not built before them) and destroyed at exit.
Plovzek_Sound& PlovzekSoundInstance();
