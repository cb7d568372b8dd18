// sdl_audio.cpp -- sound through an SDL2 audio device queue at 48 kHz stereo.
//
// The queue is bounded: when the producer runs ahead of the device (a virtual clock, a stall),
// samples past the bound are dropped so that latency stays low instead of growing.
#include "console/host/backend_local.h"

#include "console/base/log.h"

#include <SDL.h>

#include <algorithm>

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
} // namespace

std::unique_ptr<AudioBackend> MakeSdlAudio(std::string& why)
{
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
  {
    why = SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = SAMPLE_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts if the device differs, the producer always gives 48 kHz.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0)
  {
    why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::make_unique<SdlAudio>(device);
}
} // namespace console::host
