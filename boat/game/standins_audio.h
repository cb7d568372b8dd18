// standins_audio.h -- STAND-IN of the audio manager and the sound driver until they are built:
// every call is recorded as a line and plays nothing; the answers come from knobs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boat/sim/game.h"

// Start-up table entries: the manager's bookkeeping, the race sounds and the 3D speakers. 1.
int audio_ModuleInit();
void audio_ModuleShutdown();
int audio_RaceModuleInit();
int audio_SpeakerModuleInit();
// The manager's start (1: the audio system is on) and end.
int audio_Init();
int audio_Shutdown();
// The frame loop's hook.
int audio_Update();
// Plays a game id on a channel; 1 when a voice was given to it.
int audio_Call(int id, int volume, int pan, int channel, int priority);
int audio_CallEx(int id, int volume, int pan, int channel, int priority, float fadeInSeconds);
// audio_IsIdPlaying, audio_IsHandlePlaying, audio_StopId, audio_StopHandle and the two
// parameter setters of each: boat/sim/game.h.
int audio_FadeOutId(int id, float seconds);
int audio_FadeOutHandle(int channel, float seconds);
int audio_FadeId(int id, int target, float seconds);
// Every voice stopped and every bank forgotten / every voice stopped, banks kept.
int audio_StopAll();
int audio_StopAllVoices();
// Loads a sound bank by index (1 always, as the manager answers).
int audio_LoadBank(int bankIndex);
int audio_SetMasterVolume(int level);
int audio_SetOutputLevels(float a, float b);

// The simulation's sounds (speakers, object hits, engines, collision sounds, announcer) are
// declared in boat/sim/game.h; recorded like the rest.

// The sound driver: the per-frame update (also the state manager's flush around a mode change)
// and the music stream's voice released.
void audio_driver_Update();
void audio_driver_StopStreamVoice();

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
