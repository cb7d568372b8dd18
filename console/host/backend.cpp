// backend.cpp -- picks the video, audio and input backends at start-up and routes the calls of
// backend.h to them: InitBackends, ShutdownBackends, FlushBackends, IsWindowed, PresentFrame,
// QueueAudio, PollInput, SetRumble.
#include "console/host/backend.h"

#include "console/base/lifecycle.h"
#include "console/base/log.h"
#include "console/base/settings.h"
#include "console/host/backend_local.h"
#include "console/host/input_queue.h"

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace console::host
{
namespace
{
// Names the WAV file the previous program of this run wrote, so the next one continues it.
constexpr const char* WAV_CONTINUE = "CONSOLE_WAV_CONTINUE";
// How many programs of this run opened the backends: the next one is number + 1.
constexpr const char* RUN_PROGRAMS = "CONSOLE_RUN_PROGRAMS";
// "N PATH": the input script at PATH has given its sections before N to earlier programs.
constexpr const char* SCRIPT_NEXT = "CONSOLE_SCRIPT_NEXT";

struct Backends
{
  // Timed, so the exit-time shutdown cannot hang on a thread that stopped inside a call.
  std::timed_mutex mutex;
  bool open = false;
  bool used_sdl = false;
  bool flush_hooked = false; // FlushOnShutdown is in the shutdown hook list
  // Set by the exit-time shutdown: the interrupt thread may still mix a field or present a
  // frame after it, and reopening then would start the WAV and frames afresh.
  bool exited = false;
  std::unique_ptr<VideoBackend> video;
  std::unique_ptr<AudioBackend> audio;
  std::unique_ptr<InputBackend> input;
  InputQueue queue;
  std::string frame_prefix; // "NN-program": this program's place in the run and its name
};

// Never destroyed: the exit-time shutdown may run after other static objects are gone.
Backends& TheBackends()
{
  static Backends* s_backends = new Backends;
  return *s_backends;
}

bool HasDisplay()
{
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (!GetEnvironment(name).empty())
      return true;
  return false;
}

// This program's name as the disc gives it: "cdrom0:\\HUB.ELF;1" and "/x/hub" are "hub".
std::string ProgramName()
{
  std::string name = program_invocation_name ? program_invocation_name : "";
  if (const size_t cut = name.find_last_of(":\\/"); cut != std::string::npos)
    name.erase(0, cut + 1);
  name = name.substr(0, name.find_first_of(";."));
  for (char& c : name)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return name.empty() ? "program" : name;
}

// Counts this program into the run and gives its frame-name prefix.
std::string TakeFramePrefix()
{
  const int64_t number = std::max<int64_t>(GetSettingInt(RUN_PROGRAMS), 0) + 1;
  SetSetting(RUN_PROGRAMS, std::to_string(number));
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%02lld-", static_cast<long long>(number));
  return prefix + ProgramName();
}

// Queues this program's section of the input script and notes how far the run has come.
void LoadScriptSection(InputQueue& queue, const std::string& script)
{
  size_t section = 0;
  const std::string next = GetSetting(SCRIPT_NEXT);
  if (const size_t space = next.find(' ');
      space != std::string::npos && next.compare(space + 1, std::string::npos, script) == 0)
    section = std::strtoull(next.c_str(), nullptr, 10);
  queue.LoadScriptFile(script, ProgramName(), section);
  SetSetting(SCRIPT_NEXT, std::to_string(section) + " " + script);
}

std::unique_ptr<VideoBackend> HeadlessVideoFromSettings(const Backends& b)
{
  return MakeHeadlessVideo(GetSetting("CONSOLE_SCREENSHOTS"),
                           GetSettingInt("CONSOLE_SCREENSHOT_EVERY"), b.frame_prefix);
}

std::string HeadlessWhere()
{
  const std::string folder = GetSetting("CONSOLE_SCREENSHOTS");
  return folder.empty() ? "frames are not kept (set CONSOLE_SCREENSHOTS for PNG frames)"
                        : "PNG frames to " + folder;
}

void OpenVideo(Backends& b)
{
  const std::string choice = GetSetting("CONSOLE_VIDEO");
  if (choice == "auto" && !HasDisplay())
  {
    Log("video: no display (DISPLAY and WAYLAND_DISPLAY unset); headless, %s",
        HeadlessWhere().c_str());
  }
  else if (choice == "sdl" || choice == "auto")
  {
    b.used_sdl = true;
    std::string why;
    if ((b.video = MakeSdlVideo(why)))
      return;
    Log("video: no SDL window (%s); headless, %s", why.c_str(), HeadlessWhere().c_str());
  }
  else if (choice != "headless")
  {
    Log("video: unknown CONSOLE_VIDEO \"%s\" (sdl, headless, auto); headless", choice.c_str());
  }
  b.video = HeadlessVideoFromSettings(b);
}

void OpenAudio(Backends& b)
{
  const std::string choice = GetSetting("CONSOLE_AUDIO");
  if (choice == "sdl" || (choice == "auto" && b.video->IsWindowed()))
  {
    b.used_sdl = true;
    std::string why;
    if ((b.audio = MakeSdlAudio(why)))
      return;
    Log("audio: no SDL audio device (%s); headless", why.c_str());
  }
  else if (choice != "headless" && choice != "auto")
  {
    Log("audio: unknown CONSOLE_AUDIO \"%s\" (sdl, headless, auto); headless", choice.c_str());
  }
  const std::string wav = GetSetting("CONSOLE_WAV");
  b.audio = MakeHeadlessAudio(wav, !wav.empty() && wav == GetSetting(WAV_CONTINUE));
  if (!wav.empty())
    SetSetting(WAV_CONTINUE, wav);
}

// The shutdown hooks run before the process is replaced by the next program and at the frame
// limit, where the process ends without exit handlers: files are completed then, and the WAV
// is left for the next program to continue.
void FlushOnShutdown()
{
  {
    Backends& b = TheBackends();
    std::lock_guard lock(b.mutex);
    b.flush_hooked = false; // the hook list runs once
  }
  FlushBackends();
}

// Takes the lock within two seconds. The deadline is on the system clock: a steady-clock
// wait is pthread_mutex_clocklock, which ThreadSanitizer's runtime does not see, so it would
// take the lock as never held and report its unlock and every access it guards.
bool LockWithin2s(std::unique_lock<std::timed_mutex>& lock)
{
  return lock.try_lock_until(std::chrono::system_clock::now() + std::chrono::seconds(2));
}

void ShutdownAtExit()
{
  Backends& b = TheBackends();
  {
    std::unique_lock lock(b.mutex, std::defer_lock);
    if (LockWithin2s(lock))
      b.exited = true;
  }
  ShutdownBackends();
}

// Opens the backends unless the process is exiting; returns whether they are open.
bool OpenLocked(Backends& b)
{
  if (b.open || b.exited)
    return b.open;
  static bool s_atexit_registered = false;
  if (!s_atexit_registered)
  {
    std::atexit(ShutdownAtExit);
    s_atexit_registered = true;
  }
  if (!b.flush_hooked)
  {
    AddShutdownHook(FlushOnShutdown);
    b.flush_hooked = true;
  }
  b.frame_prefix = TakeFramePrefix();
  OpenVideo(b);
  OpenAudio(b);
  b.input = b.video->IsWindowed() ? MakeSdlInput() : MakeNullInput();
  // The window's thread pumps; it only tries the lock, so a shutdown holding it while it ends
  // that thread cannot wait on it.
  b.video->SetEventPump(
      [&b]
      {
        std::unique_lock lock(b.mutex, std::try_to_lock);
        if (lock.owns_lock() && b.open && b.input)
          b.input->Pump(b.queue);
      });
  b.queue = InputQueue{};
  if (const std::string script = GetSetting("CONSOLE_INPUT_SCRIPT"); !script.empty())
    LoadScriptSection(b.queue, script);
  b.open = true;
  return true;
}

// The backends, opened when needed, with the lock held for the caller. After the exit-time
// shutdown they stay closed and the calls do nothing.
class Locked
{
public:
  Locked() : m_backends(TheBackends()), m_lock(m_backends.mutex)
  {
    m_open = OpenLocked(m_backends);
  }
  bool Open() const { return m_open; }
  Backends* operator->() { return &m_backends; }
  Backends& operator*() { return m_backends; }

private:
  Backends& m_backends;
  std::lock_guard<std::timed_mutex> m_lock;
  bool m_open = false;
};
} // namespace

void InitBackends()
{
  Locked b;
}

void ShutdownBackends()
{
  Backends& b = TheBackends();
  std::unique_lock lock(b.mutex, std::defer_lock);
  if (!LockWithin2s(lock))
  {
    Log("backends busy at shutdown; files are left as last written");
    return;
  }
  if (!b.open)
    return;
  b.video.reset(); // headless: writes last.png
  b.audio.reset();
  b.input.reset();
  if (b.used_sdl)
    QuitSdl();
  b.used_sdl = false;
  // The run is over: a later run starts a new WAV, counts its programs and reads its script
  // from the start.
  ClearSetting(WAV_CONTINUE);
  ClearSetting(RUN_PROGRAMS);
  ClearSetting(SCRIPT_NEXT);
  b.open = false;
}

void FlushBackends()
{
  Backends& b = TheBackends();
  std::lock_guard lock(b.mutex);
  if (!b.open)
    return; // nothing to finish; opening now would start the files afresh
  b.video->Flush();
  b.audio->Flush();
}

bool IsWindowed()
{
  Locked b;
  return b.Open() && b->video->IsWindowed();
}

void PresentFrame(const Frame& frame)
{
  Locked b;
  if (!b.Open())
    return;
  if (!b->video->Present(frame))
  {
    Log("video: the window cannot be shown; headless from here, %s", HeadlessWhere().c_str());
    b->video = HeadlessVideoFromSettings(*b);
    b->input = MakeNullInput();
    b->video->Present(frame);
  }
  if (b->video->OnEventThread())
    b->input->Pump(b->queue);
  // A test of the window takes its screenshot while the process stands still on this frame.
  static const int64_t s_stop_at = GetSettingInt("CONSOLE_STOP_AT_FIELD");
  if (s_stop_at > 0 && frame.pixels && frame.field == uint64_t(s_stop_at))
  {
    b->video->WaitShown();
    Log("video: field %lld shown; stopped", static_cast<long long>(s_stop_at));
    raise(SIGSTOP);
  }
}

void QueueAudio(const int16_t* stereo, size_t frames)
{
  Locked b;
  if (b.Open())
    b->audio->Queue(stereo, frames);
}

const InputState& PollInput(uint64_t field)
{
  Locked b;
  if (b.Open() && b->video->OnEventThread())
    b->input->Pump(b->queue);
  return b->queue.Apply(field);
}

void SetRumble(int port, int slot, bool small_motor, uint8_t large_motor)
{
  if (port < 0 || port >= MAX_PORTS || slot < 0 || slot >= MAX_SLOTS)
    return;
  Locked b;
  if (b.Open())
    b->input->SetRumble(port, slot, small_motor, large_motor);
}
} // namespace console::host
