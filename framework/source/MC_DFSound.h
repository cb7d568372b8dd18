// MC_DFSound.h -- the DirectSound-style sound layer: device, buffers with volume, mask,
// frequency, looping and one notification each, pseudo event handles, and the 12-voice mixer
// into two 16-bit outputs at 48,000 samples per second.
#pragma once

#include <cstdint>

namespace MC
{
constexpr int MIX_RATE = 48000;
constexpr int PLAY_SLOTS = 12;
constexpr int EVENT_HANDLES = 24;
constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 8;
constexpr uint32_t DSBPLAY_LOOPING = 1;
constexpr uint32_t DSBPLAY_WAITING = 2;
constexpr uint32_t DSBSTATUS_PLAYING = 1;
constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr uint32_t DSBPN_OFFSETSTOP = 0xFFFFFFFFu;

struct WAVEFORMATEX
{
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};

struct DSBPOSITIONNOTIFY
{
  uint32_t dwOffset;
  uint32_t hEventNotify;
};

using BufferCallback = void (*)(void* argument);
using MixDoneCallback = void (*)(int argument);

class UNKNOWN
{
public:
  virtual ~UNKNOWN() = default;
};

class DSBUFFERDESC : public UNKNOWN
{
public:
  uint32_t dwSize = sizeof(DSBUFFERDESC);
  uint32_t dwFlags = 0;
  uint32_t dwBufferBytes = 0;
  uint32_t dwReserved = 0;
  WAVEFORMATEX* lpwfxFormat = nullptr;
};

class cDSBUFFERDESC : public DSBUFFERDESC
{
};

class DIRECTSOUNDBUFFER : public UNKNOWN
{
public:
  DIRECTSOUNDBUFFER(const DSBUFFERDESC& desc, int16_t* memory);
  ~DIRECTSOUNDBUFFER() override;
  DIRECTSOUNDBUFFER(const DIRECTSOUNDBUFFER&) = delete;
  DIRECTSOUNDBUFFER& operator=(const DIRECTSOUNDBUFFER&) = delete;

  int GetVolume(int32_t* volume) const;
  int SetVolume(int32_t volume);
  int SetOutputMask(uint32_t mask);
  int SetFrequency(uint32_t hertz);
  int Play(uint32_t reserved, uint32_t priority, uint32_t flags);
  int Stop();
  int GetStatus(uint32_t* status) const;
  int SetCurrentPosition(uint32_t offset);
  int GetCurrentPosition(uint32_t* play, uint32_t* write) const;
  int Lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* len1, void** ptr2,
           uint32_t* len2, uint32_t flags);
  int Unlock(void*, uint32_t, void*, uint32_t) { return 0; }
  int Restore() { return 0; }
  int GetFormat(WAVEFORMATEX* format, uint32_t length, uint32_t* written) const;
  int SetFormat(const WAVEFORMATEX* format);
  int SetNotificationPositions(uint32_t count, const DSBPOSITIONNOTIFY* positions);
  int SetCallback(BufferCallback callback, void* argument);

  // Mixer state, public for the mixer and the sample objects that stream into the buffer.
  WAVEFORMATEX format{};
  int32_t volume = 0;
  int32_t gain = 256;
  int32_t leftGain = 256, rightGain = 256;
  uint32_t playFlags = 0;
  uint32_t outputMask = 3;
  float frequency = 0;
  int16_t* memory = nullptr;
  bool ownsMemory = false;
  bool primary = false;
  uint32_t _bufferSize = 0; // 16-bit words
  uint32_t playCursor = 0;
  uint32_t position = 0; // 24.8
  uint32_t step = 0;     // 24.8
  uint32_t end = 0;
  uint32_t notifyEvent = 0;
  uint32_t notifyFrame = 0;
  uint32_t notifyPosition = 0;
  BufferCallback callback = nullptr;
  void* callbackArgument = nullptr;
  uint32_t status = 0;
};

class DIRECTSOUND : public UNKNOWN
{
public:
  DIRECTSOUND();
  ~DIRECTSOUND() override = default;
  int CreateSoundBuffer(const DSBUFFERDESC& desc, DIRECTSOUNDBUFFER** out, void* outer,
                        int16_t* memory);
  int SetCooperativeLevel(void*, uint32_t) { return 0; }
};

// Linear 8.8 gain of a volume in hundredths of a decibel, clamped to the 16-bit range.
int32_t VolumeToGain(int32_t volume);

int DFSound_Init();
void DFSound_Deinit();
void DFSound_ResetEvents();
// Mixes every playing buffer into exactly count samples of each output.
void DFSound_Mix(int16_t* left, int16_t* right, int count, int stride);
void SetSoundEnabled(bool on);
bool IsSoundEnabled();
void SetPrimaryVolumeLevel(int level);
void SetPrimaryVolume(int32_t volume);
int32_t GetPrimaryVolume();
void SetMixDoneCallback(MixDoneCallback callback);
DIRECTSOUNDBUFFER* CreateSoundBufferFromFormat(const WAVEFORMATEX* format, uint32_t bytes,
                                               int16_t* memory);
int DirectSoundCreate(DIRECTSOUND** device);
int Release(UNKNOWN* object);
DIRECTSOUND* GetDevice();
// Buffers in the play list (null = free slot).
DIRECTSOUNDBUFFER* PlayListSlot(int slot);

uint32_t CreateEvent();
void CloseEvent(uint32_t handle);
void SetEvent(uint32_t handle);
uint32_t WaitForMultipleObjects(uint32_t count, const uint32_t* handles, bool wait_all,
                                uint32_t timeout);

// The layer's trace sink; it discards its texts.
void SoundTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace MC
