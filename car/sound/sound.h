// sound.h -- the car racer's sound system: cues played as handles, voiced by priority, placed
// by listeners and emitters, mixed onto the port server's voices; master volumes with fades,
// sequences of cues and the menu sounds. Main thread only.
#pragma once

#include <cstdint>

using SoundHandle = int32_t;
constexpr SoundHandle SOUND_NONE = -1;
constexpr float SOUND_KEEP = -2.0f; // a parameter left as it is
constexpr int SOUND_CUES = 311;

// Set from "-nosound" before sound_Init: every posting operation then answers at once.
extern uint8_t g_soundOff;

// Start-up: the game passes 64 voices, configuration 1, 5 listeners, 64 emitters, distance
// unit 1.0, maximum distance 200.0 and flag 1. Loads the nine banks (not with sound off).
void sound_Init(int voices, int config, int listeners, int emitters, float unit, float maxDistance,
                int flag);
// Positioned sounds, sequences, the priority pass, then volumes, voices and the port's frame.
// At least once per frame.
void sound_Update();
void sound_Shutdown();
// What the update passes to the reverb (1 on; 2 or 0 off): the game's condition, read once per
// update; 0 without a source.
using ReverbReader = int (*)();
void sound_SetReverbSource(ReverbReader reader);

// Starting operations: the new sound's handle, or -1 when none could be started. Exclusive
// mode 0 none, 1 replace a voiced sound of the same cue, tag and kind, 2 keep it.
SoundHandle sound_Play(int cue, int tag, int mode, int priority);
SoundHandle sound_PlayEx(int cue, int tag, int mode, int priority, float volume, float pan,
                         float elevation);
void sound_Stop(SoundHandle handle);
void sound_Stop3D(SoundHandle handle);
// SOUND_KEEP leaves a value; posts nothing when nothing changes.
void sound_SetParams(SoundHandle handle, float volume, float pan, float elevation, float pitch);
void sound_SetVolume(SoundHandle handle, float volume);
void sound_SetPitch(SoundHandle handle, float pitch);
bool sound_IsPlaying(SoundHandle handle);
void sound_StopAll();
void sound_StopAllSounds();
void sound_ResumeAll();
void sound_PlayMusic(int stream, int loop);
void sound_StopMusic();
void sound_SetMusicVolume(float level, float seconds);
void sound_SetEffectsVolume(float level, float seconds);
void sound_SetMonoMode(int mono);

// Positioned sounds. A listener is an index, -1 none.
int sound_AddListener(const float* position, const float* first, const float* second,
                      const float* third);
void sound_SetListener(int listener, const float* position, const float* first, const float* second,
                       const float* third);
void sound_FreeListener(int listener);
// The second vector and distance are accepted and not used.
SoundHandle sound_Play3D(const float* position, const float* unusedVector, float maxDistance,
                         float unusedDistance, float nearVolume, float farVolume, int cue, int tag,
                         int mode, int priority);
void sound_SetEmitter(SoundHandle handle, const float* position, float nearVolume,
                      float pitchFactor);

// The sound clock and its helpers.
float sound_Now();
float sound_TimeSince(float start, float duration);
bool sound_TimeExpired(float start, float duration);
// Up to four cues played in turn (more are ignored); the sequence's handle, -1 when no record
// is free, 1 with sound off.
int32_t sound_PlaySequence(int priority, float timeout, int mode, int tag, int count, ...);

// The mode switch's bank hooks: every bank stays loaded from start-up.
namespace sndint
{
struct SoundBankRecord;
}
void sound_ReleaseModeBanks();
void sound_LoadModeBank(sndint::SoundBankRecord* bank, int keep);
// The flow's request by bank name (the kesh probe prints it).
void voicerpc_LoadBanksForMode(const char* bank, int flag);

// Menu sounds (tag 0, exclusive mode 1, priority 0).
void uisnd_PlayCursor();
void uisnd_PlayLeftRight(uint32_t mask);
void uisnd_PlayButton(uint32_t mask);
void uisnd_PlayCodeButton(uint32_t mask);
