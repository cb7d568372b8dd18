// backend_local.h -- the backend interfaces behind backend.h and the factories that make them.
//
// backend.cpp picks one video, one audio and one input backend at start-up and routes every
// call of backend.h to them; headless and SDL are peers here, chosen at run time.
#pragma once

#include "console/host/backend.h"

#include <functional>
#include <memory>
#include <string>

namespace console::host
{
class InputQueue;

class VideoBackend
{
public:
  virtual ~VideoBackend() = default;
  // Shows a frame; must be cheap, it runs every vertical blank. False when the backend can no
  // longer show frames (the window could not be made); backend.cpp then goes headless.
  virtual bool Present(const Frame& frame) = 0;
  // Brings files up to date (headless: last.png).
  virtual void Flush() {}
  virtual bool IsWindowed() const { return false; }
  // True on the thread that may pump host window events.
  virtual bool OnEventThread() const { return false; }
  // A backend whose window runs on a thread of its own calls `pump` there to turn host events
  // into input (OnEventThread is then false for every caller).
  virtual void SetEventPump(std::function<void()> /*pump*/) {}
  // Returns once the frame last presented is on the display (a window's thread has drawn it),
  // or after some seconds.
  virtual void WaitShown() {}
};

class AudioBackend
{
public:
  virtual ~AudioBackend() = default;
  virtual void Queue(const int16_t* stereo, size_t frames) = 0;
  virtual void Flush() {}
};

class InputBackend
{
public:
  virtual ~InputBackend() = default;
  // Turns pending host events (keys, controllers, window close) into queue events. Called on
  // the video backend's event thread only.
  virtual void Pump(InputQueue& queue) = 0;
  virtual void SetRumble(int port, int slot, bool small_motor, uint8_t large_motor) = 0;
};

// Headless: PNG frames in `folder` (none when empty), every `every`-th frame presented, named
// `prefix`-FIELD.png, and last.png when flushed or closed.
std::unique_ptr<VideoBackend> MakeHeadlessVideo(const std::string& folder, int64_t every,
                                                const std::string& prefix);
// Headless: a 48 kHz 16-bit stereo WAV file at `path` (sound discarded when empty). With
// `append`, a WAV of that format already there is continued instead of replaced.
std::unique_ptr<AudioBackend> MakeHeadlessAudio(const std::string& path, bool append);

// SDL: a window, opened at the first frame; nullptr with the reason in `why` when SDL has no
// display.
std::unique_ptr<VideoBackend> MakeSdlVideo(std::string& why);
// SDL: an audio device queue; nullptr with the reason in `why` when none opens.
std::unique_ptr<AudioBackend> MakeSdlAudio(std::string& why);
// SDL: keyboard, game controllers (hot-plugged onto ports 0 and 1) and window close.
std::unique_ptr<InputBackend> MakeSdlInput();
// Ends SDL altogether once no SDL backend is left (frees what its subsystems keep).
void QuitSdl();
// Input from the script and the queue only; rumble goes nowhere.
std::unique_ptr<InputBackend> MakeNullInput();
} // namespace console::host
