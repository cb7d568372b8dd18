// TarnveloSound.h -- the polygon driving game's sound-call player: the framework's interpreter
// with the game's table of 79 calls.
#pragma once

#include "framework/source/MC_Sound.h"

constexpr int TARNVELO_SOUND_CALLS = 79;

class TarnveloSound : public MC::Sound65
{
public:
  ~TarnveloSound() override = default;
  void LoadSoundTable() override;
};

// The table handed to the interpreter, ended by MC::SOUND_TABLE_END.
extern const MC::SoundCallRecord g_tarnveloSoundTable[TARNVELO_SOUND_CALLS + 1];
// The program's one player, built on first use (the interpreter's channels live in another
// file's statics, so it is not built before they are) and destroyed at exit.
TarnveloSound& TarnveloSoundInstance();
