// audiodrv.h -- the boat sound driver's entries that the audio manager calls.
#pragma once

#include <cstdint>

// The manager's voice bookkeeping, called from the driver's update with the seconds elapsed.
using AudioUpdateCallback = void (*)(float seconds);

int audio_driver_Init(AudioUpdateCallback callback);
void audio_driver_PlayVoice(int index, int bank, int sound, int volume, int pan);
void audio_driver_StopVoice(int index);
int audio_driver_IsVoiceActive(int index);
void audio_driver_SetVoiceVolume(int index, int volume);
void audio_driver_SetVoicePan(int index, int pan);
int audio_driver_SetMasterVolume(int volume);
// The names (32 bytes each, count of them) are copied; GetName is null without a table.
void audio_driver_LoadNames(const void* names, uint32_t count);
const char* audio_driver_GetName(uint32_t id);
void audio_driver_FreeNames();
void audio_driver_ResetBanks();
void audio_driver_StopMainEngines();
void audio_driver_StopDroneEngines();

// The boat build's sound-client lookup: bank and sound of a port sound id, its length in
// seconds (the parts' sum for a multi-part sound) and whether it loops. 0 when not loaded.
int sndLookupSound(uint32_t soundId, int* bank, int* sound, float* seconds, int* loops);
