// sdl_audio.cpp -- sound through an SDL2 audio device queue at 48 kHz stereo.
//
// The queue is bounded: when the producer runs ahead of the device (a virtual clock, a stall),
// samples past the bound are dropped so that latency stays low instead of growing.
#include "console/host/backend_local.h"

#include "console/base/log.h"

#include <SDL.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace console::host
{
namespace
{
constexpr int SAMPLE_RATE = 48000;
constexpr uint32_t FRAME_BYTES = 4;
// About 85 ms of sound: five fields' worth, above the device's own buffer.
constexpr uint32_t MAX_QUEUED_BYTES = 4096 * FRAME_BYTES;

class SdlAudio final : public AudioBackend
{
public:
  explicit SdlAudio(SDL_AudioDeviceID device) : m_device(device) {}
  ~SdlAudio() override
  {
    SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void Queue(const int16_t* stereo, size_t frames) override
  {
    const uint32_t queued = SDL_GetQueuedAudioSize(m_device);
    const uint32_t room = queued < MAX_QUEUED_BYTES ? MAX_QUEUED_BYTES - queued : 0;
    const uint32_t bytes =
        uint32_t(std::min<size_t>(frames * FRAME_BYTES, room)) / FRAME_BYTES * FRAME_BYTES;
    if (bytes && SDL_QueueAudio(m_device, stereo, bytes) != 0)
      WarnOnce("audio: queueing sound failed: %s", SDL_GetError());
    if (!m_playing && bytes)
    {
      SDL_PauseAudioDevice(m_device, 0);
      m_playing = true;
    }
  }

private:
  SDL_AudioDeviceID m_device;
  bool m_playing = false;
};
// The sound library SDL loads writes its own errors to stderr, several lines for a machine
// without a sound card. While a device is looked for, stderr goes to a memory file; afterwards
// the library's lines are folded into one summary and anything else written meanwhile (other
// threads) goes on to stderr as it was.
class LibraryMessages
{
public:
  LibraryMessages()
  {
    std::fflush(stderr);
    m_file = memfd_create("console-audio-messages", MFD_CLOEXEC);
    m_saved = m_file < 0 ? -1 : dup(STDERR_FILENO);
    if (m_saved >= 0 && dup2(m_file, STDERR_FILENO) < 0)
    {
      close(m_saved);
      m_saved = -1;
    }
  }
  ~LibraryMessages() { Restore(); }
  LibraryMessages(const LibraryMessages&) = delete;
  LibraryMessages& operator=(const LibraryMessages&) = delete;

  // Puts stderr back; returns the library's messages, first and last, in one clause ("" when
  // it printed none).
  std::string Restore()
  {
    if (m_saved < 0)
    {
      if (m_file >= 0)
        close(m_file);
      m_file = -1;
      return "";
    }
    std::fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
    m_saved = -1;
    std::string text, others;
    char buffer[4096];
    ssize_t n;
    for (off_t at = 0; (n = pread(m_file, buffer, sizeof buffer, at)) > 0; at += n)
      text.append(buffer, size_t(n));
    close(m_file);
    m_file = -1;
    std::string first, last;
    int count = 0;
    for (size_t start = 0; start < text.size();)
    {
      size_t end = text.find('\n', start);
      end = end == std::string::npos ? text.size() : end + 1;
      const std::string line = text.substr(start, end - start);
      start = end;
      if (line.rfind("ALSA lib ", 0) != 0)
      {
        others += line;
        continue;
      }
      // "ALSA lib FILE:LINE:(function) message": the message alone.
      const size_t paren = line.find(") ");
      std::string message = paren == std::string::npos ? line.substr(9) : line.substr(paren + 2);
      while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
      (count++ ? last : first) = message;
    }
    if (!others.empty())
      (void)!write(STDERR_FILENO, others.data(), others.size());
    if (count == 0)
      return "";
    std::string summary = "the sound library: " + first;
    if (count > 1)
      summary += count > 2 ? " ... " + last : ", " + last;
    return summary;
  }

private:
  int m_file = -1;
  int m_saved = -1;
};

void OpenDevice(SDL_AudioDeviceID& device, std::string& why)
{
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
  {
    why = SDL_GetError();
    return;
  }
  SDL_AudioSpec want{};
  want.freq = SAMPLE_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts if the device differs, the producer always gives 48 kHz.
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0)
  {
    why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}
} // namespace

std::unique_ptr<AudioBackend> MakeSdlAudio(std::string& why)
{
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_AudioDeviceID device = 0;
  LibraryMessages messages;
  OpenDevice(device, why);
  const std::string said = messages.Restore();
  if (device == 0)
  {
    if (!said.empty())
      why += "; " + said;
    return nullptr;
  }
  if (!said.empty())
    Log("audio: %s", said.c_str());
  return std::make_unique<SdlAudio>(device);
}
} // namespace console::host
