// MC_CSound.h -- one playable sample of the sound-call interpreter: its buffer, attenuation,
// output side, rate, play state and generation, and its end notification.
#pragma once

#include "framework/source/MC_DFSound.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MC
{
// Fetches a sample by path: 16-bit samples and their format. raw: headerless mono PCM at
// 7,120 Hz. False when the entry is missing or unusable. The default (and what null restores)
// reads the entry of the game's resource archive.
using SampleLoader = bool (*)(const std::string& path, bool raw, WAVEFORMATEX& format,
                              std::vector<int16_t>& samples);
void SetSampleLoader(SampleLoader loader);

// Where streamed files come from: the game's resource archive (the default, and what null
// restores), or a test's memory.
struct StreamSource
{
  int (*open)(const char* path); // handle, negative on failure
  bool (*info)(int handle, int* channels, int* rate, int* bits);
  int (*size)(int handle);                                    // bytes of samples
  int (*readAsync)(int handle, void* destination, int bytes); // bytes started, 0 at the end
  bool (*isReadDone)(int handle);
  void (*rewind)(int handle);
  void (*close)(int handle);
};
void SetStreamSource(const StreamSource* source);

constexpr uint32_t STREAM_RING = 0x10000;
constexpr uint32_t STREAM_HALF = 0x8000;

class CSound
{
public:
  CSound() = default;
  ~CSound();
  CSound(const CSound&) = delete;
  CSound& operator=(const CSound&) = delete;

  bool LoadRaw(const std::string& path);
  bool LoadWav(const std::string& path);
  // Streams the file through a 64 KB ring refilled half by half while the buffer plays it;
  // without a stream source the whole file is loaded and played.
  bool Stream(const std::string& path, bool looped);
  bool IsStreaming() const { return m_bStreaming; }
  bool HasBuffer() const { return m_buffer != nullptr; }
  void Rewind();
  bool Play();
  bool PlayLooping();
  bool PlayOnceFromStart();
  bool PlayLoopFromStart();
  void Stop();
  bool IsPlaying() const;
  void Pause();
  void Resume();
  void SetVolume(int attenuation);
  int GetVolume() const;
  void SetChannelMask(uint32_t mask);
  void SetFrequency(uint32_t hertz);
  bool MakeNotifier();
  void Release();

  static void SetPlayLock(bool on) { s_playLock = on; }

  int m_nCall = -1;
  int m_nPlayState = 0; // 0 stopped, 1 started, 2 paused once, 3 paused looping
  uint32_t m_nGeneration = 0;
  uint32_t m_hEvent = 0;
  uint32_t m_nBufferBytes = 0;
  DIRECTSOUNDBUFFER* m_buffer = nullptr;

private:
  bool Load(const std::string& path, bool raw);
  static void Refill(void* self);
  void RefillStep();
  void ReadChunk(uint32_t offset, uint32_t bytes);
  void WriteToBuffer(uint32_t bytes);
  void FinishStream();

  // Streaming.
  const StreamSource* m_source = nullptr;
  int m_hFile = -1;
  std::vector<uint8_t> m_ring;
  bool m_bStreaming = false, m_bLoopStream = false, m_bStopped = false;
  bool m_bReadPending = false, m_bEndOfFile = false;
  int m_nNextHalf = 1;
  uint32_t m_nWriteCursor = 0, m_nRingRead = 0;
  int64_t m_nBytesRead = 0, m_nContentBytes = 0;
  int m_nLastRead = 0;
  // A looped stream's short read at the end of the file: the rest of the chunk is read from the
  // start only once that tail read is done, so the loop joins without a gap.
  bool m_bRewindAfterRead = false;
  bool m_bDraining = false; // a one-shot stream plays its last half before it ends
  uint32_t m_nRewindOffset = 0, m_nRewindBytes = 0;

  std::vector<int16_t> m_samples;
  uint32_t m_channelMask = 3;
  static bool s_playLock;
};
} // namespace MC
