// MC_CSound.cpp -- sample channels over the sound layer's buffers.
#include "framework/source/MC_CSound.h"

namespace MC
{
bool CSound::s_playLock = false;

namespace
{
SampleLoader s_loader = nullptr;
}

void SetSampleLoader(SampleLoader loader)
{
  s_loader = loader;
}

CSound::~CSound()
{
  Release();
}

void CSound::Release()
{
  if (m_buffer)
  {
    m_buffer->Stop();
    MC::Release(m_buffer);
    m_buffer = nullptr;
  }
  if (m_hEvent)
  {
    CloseEvent(m_hEvent);
    m_hEvent = 0;
  }
  m_samples.clear();
}

bool CSound::Load(const std::string& path, bool raw)
{
  WAVEFORMATEX format{};
  std::vector<int16_t> samples;
  if (!s_loader || !s_loader(path, raw, format, samples) || samples.empty())
    return false;
  if (format.wBitsPerSample != 16 || format.nChannels < 1 || format.nChannels > 2)
    return false;
  Release();
  m_samples = std::move(samples);
  m_nBufferBytes = uint32_t(m_samples.size() * 2);
  m_buffer = CreateSoundBufferFromFormat(&format, m_nBufferBytes, m_samples.data());
  if (!m_buffer)
    return false;
  m_buffer->SetFrequency(format.nSamplesPerSec);
  m_buffer->SetOutputMask(m_channelMask);
  return true;
}

bool CSound::LoadRaw(const std::string& path)
{
  return Load(path, true);
}
bool CSound::LoadWav(const std::string& path)
{
  return Load(path, false);
}

bool CSound::Stream(const std::string& path, bool looped)
{
  if (!m_buffer && !Load(path, false))
    return false;
  return looped ? PlayLoopFromStart() : PlayOnceFromStart();
}

void CSound::Rewind()
{
  if (!m_buffer)
    return;
  m_nGeneration++;
  m_buffer->SetCurrentPosition(0);
}

bool CSound::Play()
{
  if (s_playLock || !m_buffer)
    return false;
  m_nPlayState = 1;
  return m_buffer->Play(0, 0, 0) == 0;
}

bool CSound::PlayLooping()
{
  if (s_playLock || !m_buffer)
    return false;
  m_nPlayState = 1;
  return m_buffer->Play(0, 0, DSBPLAY_LOOPING) == 0;
}

bool CSound::PlayOnceFromStart()
{
  if (!m_buffer)
    return false;
  Rewind();
  SetVolume(0);
  return Play();
}

bool CSound::PlayLoopFromStart()
{
  if (!m_buffer)
    return false;
  Rewind();
  SetVolume(0);
  return PlayLooping();
}

void CSound::Stop()
{
  m_nPlayState = 0;
  if (m_buffer)
    m_buffer->Stop();
}

bool CSound::IsPlaying() const
{
  if (!m_buffer)
    return false;
  uint32_t status = 0;
  m_buffer->GetStatus(&status);
  return (status & DSBSTATUS_PLAYING) != 0;
}

void CSound::Pause()
{
  if (!m_buffer || m_nPlayState != 1)
    return;
  uint32_t status = 0;
  m_buffer->GetStatus(&status);
  if (status & DSBSTATUS_PLAYING)
    m_nPlayState = 2;
  if (m_buffer->playFlags & DSBPLAY_LOOPING)
    m_nPlayState = 3;
  m_buffer->Stop();
}

void CSound::Resume()
{
  if (m_nPlayState == 2)
    Play();
  else if (m_nPlayState == 3)
    PlayLooping();
}

void CSound::SetVolume(int attenuation)
{
  if (m_buffer)
    m_buffer->SetVolume(attenuation >= 25 ? DSBVOLUME_MIN : -100 * attenuation);
}

int CSound::GetVolume() const
{
  if (!m_buffer)
    return 0;
  const int steps = -(m_buffer->volume / 100);
  return steps < 0 ? 0 : steps > 25 ? 25 : steps;
}

void CSound::SetChannelMask(uint32_t mask)
{
  m_channelMask = mask;
  if (m_buffer)
    m_buffer->SetOutputMask(mask);
}

void CSound::SetFrequency(uint32_t hertz)
{
  if (m_buffer)
    m_buffer->SetFrequency(hertz);
}

bool CSound::MakeNotifier()
{
  SoundTrace("MakeNotifier::");
  if (!m_buffer)
    return false;
  if (m_hEvent)
  {
    SoundTrace("Already made\n");
    return true;
  }
  m_hEvent = CreateEvent();
  if (!m_hEvent)
    return false;
  DSBPOSITIONNOTIFY position{DSBPN_OFFSETSTOP, m_hEvent};
  if (m_nBufferBytes < 2000)
    SoundTrace("OFFSETSTOP\n");
  else
  {
    position.dwOffset = m_nBufferBytes - 2000;
    SoundTrace("Offset to buffer %d\n", int(position.dwOffset));
  }
  return m_buffer->SetNotificationPositions(1, &position) == 0;
}
} // namespace MC
