// audio.h -- the audio manager's and the sound driver's entries that the game flow calls. The
// program links the manager (audiomgr.cpp) and the driver (audiodrv.cpp); the state manager's
// and the simulation's own tests link the recording stand-in (standins_audio.cpp) instead.
#pragma once

#include "boat/sim/game.h"

// Start-up table entry of the manager (bookkeeping only) and its empty shut-down.
int audio_ModuleInit();
void audio_ModuleShutdown();
// The start-up table's entries of the race sounds and the 3D speakers. 1.
int audio_RaceModuleInit();
int audio_SpeakerModuleInit();
// The manager's start (1: the audio system is on) and end.
int audio_Init();
int audio_Shutdown();
// The frame loop's hook (no work: the driver's update runs the bookkeeping).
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
// Loads a sound bank by index (1 always).
int audio_LoadBank(int bankIndex);
int audio_SetMasterVolume(int level);
int audio_SetOutputLevels(float a, float b);

// The sound driver: the per-frame update (also the state manager's flush around a mode change)
// and the music stream's voice released.
void audio_driver_Update();
void audio_driver_StopStreamVoice();
