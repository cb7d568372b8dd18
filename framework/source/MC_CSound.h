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
// 7,120 Hz. False when the entry is missing or unusable.
using SampleLoader = bool (*)(const std::string& path, bool raw, WAVEFORMATEX& format,
                              std::vector<int16_t>& samples);
void SetSampleLoader(SampleLoader loader);

class CSound
{
public:
  CSound() = default;
  ~CSound();
  CSound(const CSound&) = delete;
  CSound& operator=(const CSound&) = delete;

  bool LoadRaw(const std::string& path);
  bool LoadWav(const std::string& path);
  // Plays the whole file (looped or once) from its start at full volume.
  bool Stream(const std::string& path, bool looped);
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

  std::vector<int16_t> m_samples;
  uint32_t m_channelMask = 3;
  static bool s_playLock;
};
} // namespace MC
