// MC_CSound.cpp -- sample channels over the sound layer's buffers.
#include "framework/source/MC_CSound.h"

#include <algorithm>
#include <cstring>

#include "framework/source/resfile.h"

namespace MC
{
// Loads 16-bit samples whole or streams them through a ring, and drives one sound buffer to play,
// pause, stop and report on them. A load swaps in a new buffer only after the data has passed its
// checks. A stream opens its file, requests the first half of the ring and starts the buffer
// looping; from then on the buffer's callback copies finished reads in, requests the half that is
// not being played and ends the stream. Play and PlayLooping, and so Resume, refuse to start while
// the play lock shared by all channels is set, but the lock does not stop a sound already running.
bool CSound::s_playLock = false;

namespace
{
// Raw entries are 16-bit mono at this rate whatever the directory says.
constexpr int RAW_RATE = 7120;

// A whole sample from the game's archive: every byte of the entry is sample data, its format
// the directory's three numbers (a raw entry's is fixed).
bool LoadFromArchive(const std::string& path, bool raw, WAVEFORMATEX& format,
                     std::vector<int16_t>& samples)
{
  const int h = ResFileOpen(path.c_str());
  if (h < 0)
    return false;
  int channels = 1, rate = RAW_RATE, bits = 16;
  // A raw entry skips the directory query, so it keeps the mono, 7120 Hz, 16-bit defaults set
  // above.
  bool ok = raw || ResFileGetInfo(h, &channels, &rate, &bits) != 0;
  const int size = ResFileSize(h);
  ok = ok && bits == 16 && channels >= 1 && channels <= 2 && rate > 0 && size >= 2;
  // After a failed check the vector stays empty and the read is skipped, but control still reaches
  // the one ResFileClose below, so the handle is closed on every path.
  std::vector<uint8_t> bytes(ok ? size_t(size) : 0);
  ok = ok && ResFileRead(h, bytes.data(), size) == size;
  ResFileClose(h);
  if (!ok)
    return false;
  // Little-endian 16-bit samples; an odd last byte is not a sample.
  samples.resize(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); i++)
    samples[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
  // Bytes per sample frame: stereo gives 4, so at 22050 Hz the format's byte rate is 88200.
  const uint16_t block = uint16_t(channels * 2);
  format = {1, uint16_t(channels), uint32_t(rate), uint32_t(rate) * block, block, 16, 0};
  return true;
}

// Streams read the game's archive with its asynchronous reads.
const StreamSource ARCHIVE_SOURCE = {
    [](const char* path) { return ResFileOpen(path); },
    [](int h, int* channels, int* rate, int* bits)
    { return ResFileGetInfo(h, channels, rate, bits) != 0; },
    [](int h) { return ResFileSize(h); },
    [](int h, void* destination, int bytes)
    {
      const int started = ResFileReadAsync(h, destination, bytes);
      return started > 0 ? started : 0; // a refused read ends the stream
    },
    [](int h) { return ResFileIsReadDone(h) != 0; },
    [](int h) { ResFileSeek(h, 0, 1); }, // mode 1: from the entry's start
    [](int h) { ResFileClose(h); },
};

SampleLoader s_loader = LoadFromArchive;
const StreamSource* s_source = &ARCHIVE_SOURCE;
} // namespace

void SetSampleLoader(SampleLoader loader)
{
  s_loader = loader ? loader : LoadFromArchive;
}

void SetStreamSource(const StreamSource* source)
{
  s_source = source ? source : &ARCHIVE_SOURCE;
}

CSound::~CSound()
{
  Release();
}

void CSound::Release()
{
  // The buffer goes before m_samples is cleared, because it was created from that vector's memory.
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
  // Fetching and checking come before Release, so a missing or unusable entry leaves the present
  // sample playable.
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
  // The mask is kept in m_channelMask, so a side chosen before loading carries over to each new
  // buffer.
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
  if (!s_source)
  {
    if (!m_buffer && !Load(path, false))
      return false;
    return looped ? PlayLoopFromStart() : PlayOnceFromStart();
  }
  m_bLoopStream = looped;
  SoundTrace("Streaming %s %s\n", path.c_str(), looped ? "Looped" : "Once");
  m_bStopped = false;
  // A handle belongs to the source that opened it, and s_source may have been changed since, so
  // the old file is closed through m_source before that is replaced.
  if (m_hFile >= 0 && m_source)
    m_source->close(m_hFile);
  m_source = s_source;
  m_hFile = m_source->open(path.c_str());
  int channels = 0, rate = 0, bits = 0;
  if (m_hFile < 0 || !m_source->info(m_hFile, &channels, &rate, &bits) || bits != 16 ||
      channels < 1 || channels > 2)
  {
    if (m_hFile >= 0)
      m_source->close(m_hFile);
    m_hFile = -1;
    return false;
  }
  m_nContentBytes = m_source->size(m_hFile);
  m_nBytesRead = 0;
  WAVEFORMATEX format{1, uint16_t(channels), uint32_t(rate), uint32_t(channels * rate * 2), 2, 16,
                      0};
  m_ring.assign(STREAM_RING, 0);
  // A ring buffer left by an earlier stream is reused when the channel count matches. A different
  // rate needs no new buffer, since SetFrequency sets it below.
  if (!m_buffer || m_nBufferBytes != STREAM_RING || m_buffer->format.nChannels != channels)
  {
    Release();
    m_ring.assign(STREAM_RING, 0);
    m_nBufferBytes = STREAM_RING;
    m_buffer = CreateSoundBufferFromFormat(&format, STREAM_RING, nullptr);
    if (!m_buffer)
      return false;
    m_buffer->SetOutputMask(m_channelMask);
  }
  m_buffer->SetFrequency(uint32_t(rate));
  m_bStreaming = true;
  // Half 0 is requested a few lines down, so half 1 is the next one due.
  m_nNextHalf = 1;
  m_nWriteCursor = m_nRingRead = 0;
  m_bRewindAfterRead = false;
  m_bDraining = false;
  Rewind();
  ReadChunk(0, STREAM_HALF);
  m_bReadPending = true;
  m_bEndOfFile = false;
  if (s_playLock)
    return false;
  m_nPlayState = 1;
  // Even a one-shot stream plays looping, because the buffer has to wrap around the ring;
  // FinishStream or the draining step ends it.
  m_buffer->Play(0, 0, DSBPLAY_LOOPING | DSBPLAY_WAITING);
  m_buffer->SetCallback(&CSound::Refill, this);
  return true;
}

void CSound::ReadChunk(uint32_t offset, uint32_t bytes)
{
  // The count returned is what was started, not what has arrived; RefillStep waits for isReadDone
  // before using the data. If 0x8000 bytes are asked for and 0x3000 remain, a one-shot stream
  // zeroes the last 0x5000, which the running read does not touch, while a looped one notes offset
  // + 0x3000 and 0x5000 for a second read.
  m_nLastRead = m_source->readAsync(m_hFile, m_ring.data() + offset, int(bytes));
  if (m_nLastRead >= int(bytes))
    return;
  if (!m_bLoopStream)
  {
    // Past the end of the file the half is silence, not what the ring held before.
    const uint32_t got = uint32_t(m_nLastRead > 0 ? m_nLastRead : 0);
    std::memset(m_ring.data() + offset + got, 0, bytes - got);
    m_bEndOfFile = true;
    return;
  }
  // Looped: let the tail read finish, then fill the rest of the chunk from the start.
  m_bRewindAfterRead = true;
  m_nRewindOffset = offset + uint32_t(m_nLastRead > 0 ? m_nLastRead : 0);
  m_nRewindBytes = bytes - uint32_t(m_nLastRead > 0 ? m_nLastRead : 0);
}

void CSound::WriteToBuffer(uint32_t bytes)
{
  uint8_t* memory = reinterpret_cast<uint8_t*>(m_buffer->memory);
  for (uint32_t done = 0; done < bytes;)
  {
    // A run stops at the end of the request or where either cursor wraps. Both cursors start at 0
    // and advance together, so after each half they stand at 0x8000 or 0, which FinishStream
    // relies on.
    const uint32_t run =
        std::min({bytes - done, STREAM_RING - m_nRingRead, STREAM_RING - m_nWriteCursor});
    std::memcpy(memory + m_nWriteCursor, m_ring.data() + m_nRingRead, run);
    m_nRingRead = (m_nRingRead + run) % STREAM_RING;
    m_nWriteCursor = (m_nWriteCursor + run) % STREAM_RING;
    done += run;
  }
}

void CSound::Refill(void* self)
{
  static_cast<CSound*>(self)->RefillStep();
}

void CSound::FinishStream()
{
  if (m_hFile >= 0)
    m_source->close(m_hFile);
  m_hFile = -1;
  // m_bStreaming stays set here so that the callback keeps reaching the draining branch of
  // RefillStep. With the cursor at 0 the last data is in the second half, and a single pass to the
  // buffer's end plays it.
  if (!m_bStopped && m_nWriteCursor == STREAM_HALF)
  {
    // The last data went into the first half while the second plays: keep looping into it,
    // then end there (a once-play from here would end the buffer before it).
    m_bDraining = true;
    return;
  }
  m_buffer->Stop();
  if (!m_bStopped)
  {
    m_nPlayState = 1;
    m_buffer->Play(0, 0, 0);
  }
  m_bStreaming = false;
}

void CSound::RefillStep()
{
  if (!m_bStreaming)
    return;
  if (m_bDraining)
  {
    uint32_t cursor = 0;
    m_buffer->GetCurrentPosition(&cursor, nullptr);
    // Past 0x7FFF the older second half is still sounding. Once the position is back in the first
    // half, the second is silenced and the looping flag dropped, so the old data is not heard
    // again.
    if (cursor > 0x7FFF)
      return;
    std::memset(reinterpret_cast<uint8_t*>(m_buffer->memory) + STREAM_HALF, 0, STREAM_HALF);
    m_buffer->playFlags = 0;
    m_bDraining = false;
    m_bStreaming = false;
    return;
  }
  if (m_bStopped || (!m_bLoopStream && m_nBytesRead >= m_nContentBytes))
    return FinishStream();
  if (m_bReadPending)
  {
    if (!m_source->isReadDone(m_hFile))
      return;
    m_nBytesRead += m_nLastRead;
    // The tail has arrived, so the file may now be repositioned. m_bReadPending stays set, and the
    // half is copied only after the second read is done; a file shorter than the remaining space
    // goes through here repeatedly until the chunk is full.
    if (m_bRewindAfterRead)
    {
      m_bRewindAfterRead = false;
      m_source->rewind(m_hFile);
      m_nBytesRead = 0;
      const uint32_t offset = m_nRewindOffset, bytes = m_nRewindBytes;
      ReadChunk(offset, bytes);
      if (m_nLastRead <= 0)
      {
        // An empty file cannot loop.
        m_bRewindAfterRead = false;
        m_bLoopStream = false;
        m_bEndOfFile = true;
      }
      return;
    }
    WriteToBuffer(STREAM_HALF);
    m_buffer->playFlags &= ~DSBPLAY_WAITING;
    m_bReadPending = false;
  }
  // The short last read was copied just above, so nothing more has to be fetched.
  if (!m_bLoopStream && m_bEndOfFile)
    return FinishStream();
  uint32_t cursor = 0;
  m_buffer->GetCurrentPosition(&cursor, nullptr);
  // Requests are made only for the half not being played: the first once the position passes
  // 0x7FFF, the second once it is back at or below it. m_nNextHalf keeps the same half from being
  // requested twice.
  if (m_nNextHalf == 0 && cursor > 0x7FFF)
  {
    ReadChunk(0, STREAM_HALF);
    m_nNextHalf = 1;
    m_bReadPending = true;
  }
  else if (m_nNextHalf == 1 && cursor <= 0x7FFF)
  {
    ReadChunk(STREAM_HALF, STREAM_HALF);
    m_bReadPending = true;
    m_nNextHalf = 0;
  }
}

void CSound::Rewind()
{
  if (!m_buffer)
    return;
  // The count goes up with each restart, so a caller that remembered the old number can tell that
  // the sample has been restarted since.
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
  // Starting from the beginning resets the attenuation, so a quieter level must be set after this
  // call.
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
  m_bDraining = false;
  if (m_bStreaming)
  {
    // Clearing m_bStreaming turns any later callback into a no-op, so the closed handle is not
    // used again.
    m_bStopped = true;
    if (m_hFile >= 0)
      m_source->close(m_hFile);
    m_hFile = -1;
    m_bStreaming = false;
  }
  m_nPlayState = 0;
  if (m_buffer)
    m_buffer->Stop();
}

bool CSound::IsPlaying() const
{
  if (!m_buffer)
    return false;
  // The buffer is asked because m_nPlayState stays 1 after a one-shot sample has run out.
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
  // The looping flag overrides state 2, so a stream, even a one-shot one, resumes looping around
  // its ring. A plain one-shot that has already ended stays at 1, and Resume leaves it alone.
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
  // One step is 100 hundredths of a decibel: 7 gives -700, and 25 or more gives the minimum.
  if (m_buffer)
    m_buffer->SetVolume(attenuation >= 25 ? DSBVOLUME_MIN : -100 * attenuation);
}

int CSound::GetVolume() const
{
  if (!m_buffer)
    return 0;
  // The inverse of SetVolume: -700 gives 7, and the minimum of -10000 gives 100, which is cut to
  // 25.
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
  // The event is set 2000 bytes before the end, so a 10000-byte buffer signals at 8000, about 0.14
  // seconds early for a raw sample at its own rate. A buffer under 2000 bytes has no such point
  // and signals when it stops.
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
