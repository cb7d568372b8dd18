// standins_audio.h -- STAND-IN of the audio manager and the sound driver for the tests of the
// state manager and the simulation: every call is recorded as a line and plays nothing; the
// answers come from knobs. The program links the real modules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boat/game/audio.h"

// Every entry of boat/game/audio.h and the bank clearing of audiomgr.h, recorded; the simulation's
// sounds (speakers, object hits, engines, collision sounds, announcer) of boat/sim/game.h likewise.

namespace standin_audio
{
// Clears the log and the knobs.
void Reset();
// The calls so far, one line each ("audio_Call 353 225 0 5 110", "audio_LoadBank 22").
std::vector<std::string>& Log();
// Records into another log from now on (null: its own again), so that a test harness keeps one
// log of every game-flow call.
void SetLog(std::vector<std::string>* log);
// What audio_Call answers (default 1) and what audio_LoadBank of a bank answers (default 1).
void SetCallResult(int result);
void SetBankResult(int bankIndex, int result);
// How many more speakers audio_AddSpeaker gives out (Reset: 1000), and the one game sound
// audio_IsIdPlaying reports as playing (Reset: none).
void SetFreeSpeakers(int count);
void SetPlayingId(int id);
} // namespace standin_audio
