// audiomgr.h -- the audio manager's entries beyond those the game flow and the simulation
// call (boat/game/audio.h, boat/sim/game.h), its tables and its inspection.
#pragma once

#include <cstdint>

#include "boat/game/audio.h"

constexpr const char* AUDIO_INDEX_NAME = "I_SGAME_AA0";
constexpr uint32_t AUDIO_INDEX_VERSION = 264;
constexpr int AUDIO_VOICES = 30;
constexpr int AUDIO_CALL_WORDS = 512;
constexpr int AUDIO_BANK_INDICES = 28;
constexpr int AUDIO_MUSIC_BANK = 66;
constexpr uint32_t AUDIO_NAME_BYTES = 32;
// The fade step's fixed share of the whole change per call, whatever the update period.
constexpr float AUDIO_FADE_STEP = 0.00768f;

// Bank index -> sound bank number (-1 none).
extern const int32_t audio_BankTable[AUDIO_BANK_INDICES];

struct SoundIndexEntry
{
  uint16_t bank;
  uint16_t sound; // 0: in no bank
  float seconds;  // -1: loops
};
static_assert(sizeof(SoundIndexEntry) == 8);

// Whether a loaded sound index object of size bytes can be taken: 1 when its version is right
// and its N entries and names lie inside it (count set); 0 for the wrong version, -1 when it
// is too short for its N.
int audio_CheckSoundIndex(const void* object, uint32_t size, uint32_t* count);
// audio_Init over an index already in memory (the loader's object and its size).
int audio_InitFromIndex(const void* object, uint32_t size);
// The call table from a file's bytes: a short read leaves the missing words with no sound.
void audio_SetTrackCalls(const void* data, int32_t bytes);
int audio_LoadTrackCalls(int bankIndex);
int32_t audio_GetCallWord(int gameId);
int audio_GetLength(int gameId, float* seconds);
int audio_ClearBanks(int kind);
// The music request of the last channel-0 play, read by the driver when it starts a stream.
float audio_GetMusicLength();
int audio_GetMusicLoop();
// Places every voice of a channel between left (0) and right (1) (the 3D speakers' channels).
int audio_PlaceHandle(int channel, float place);
// The bookkeeping the driver calls each update.
void audio_UpdateVoices(float seconds);
// Sound index N (0 while off), and the voice table for inspection.
uint32_t audio_GetIdCount();
int audio_GetActiveVoices();

struct VoiceRecord
{
  uint32_t flags;
  uint32_t driverVoice;
  uint32_t gameId;
  uint32_t channel;
  uint32_t limitFlags;
  uint32_t limit;
  uint32_t volume;
  uint32_t pan;
  uint32_t priority;
  float remaining;
  uint32_t volumeTarget;
  float volumeTime;
  float volumeStep;
  float volumeCurrent;
  uint32_t panTarget;
  float panTime;
  float panStep;
  float panCurrent;
};
constexpr uint32_t VOICE_ACTIVE = 1, VOICE_ENDLESS = 2, VOICE_VOLUME_FADE = 4, VOICE_PAN_FADE = 8,
                   VOICE_STOP_AT_END = 16;
const VoiceRecord* audio_GetVoices();
