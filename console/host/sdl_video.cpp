// sdl_video.cpp -- frames in an SDL2 window, scaled to fit with their aspect kept.
//
// Presenting never waits for the display's refresh: the console's own clock paces the frames.
// The window has a thread of its own, which makes it, shows the latest frame and pumps host
// events: frames are presented from the console's interrupt thread, and a host display that
// is slow to draw (a loaded machine, software GL) must not hold the console's clock up, or
// the clock falls behind its vertical blanks for good and nothing else it schedules runs.
#include "console/host/backend_local.h"

#include "console/base/log.h"
#include "console/base/settings.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace console::host
{
namespace
{
// The window's size without CONSOLE_WINDOW_SCALE; a scale of N makes it N times 640 x 480.
constexpr int WINDOW_WIDTH = 960;
constexpr int WINDOW_HEIGHT = 720;
constexpr int64_t MAX_WINDOW_SCALE = 8;

class SdlVideo final : public VideoBackend
{
public:
  ~SdlVideo() override
  {
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
      m_thread.join();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Runs on the console's interrupt thread: hands the frame over and returns.
  bool Present(const Frame& frame) override
  {
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable())
    {
      m_thread = std::thread([this] { Run(); });
      m_wake.wait(lock, [this] { return m_state != WindowState::Opening; });
    }
    if (m_state == WindowState::Failed)
      return false;
    if (frame.width == 0 || frame.height == 0 || !frame.pixels)
      return true;
    m_pixels.assign(frame.pixels, frame.pixels + size_t(frame.width) * frame.height);
    m_width = frame.width;
    m_height = frame.height;
    m_fresh = true;
    lock.unlock();
    m_wake.notify_all();
    return true;
  }

  bool IsWindowed() const override { return true; }
  void WaitShown() override
  {
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::seconds(10),
                    [this] { return (!m_fresh && !m_showing) || m_state != WindowState::Open; });
  }
  void SetEventPump(std::function<void()> pump) override
  {
    std::lock_guard lock(m_mutex);
    m_pump = std::move(pump);
  }

private:
  enum class WindowState
  {
    Opening,
    Open,
    Failed,
  };

  // The window's thread: makes the window, shows the latest frame, pumps host events.
  void Run()
  {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    const bool open = OpenWindow(window, renderer);
    {
      std::lock_guard lock(m_mutex);
      m_state = open ? WindowState::Open : WindowState::Failed;
    }
    m_wake.notify_all();
    if (!open)
    {
      SDL_TLSCleanup();
      return;
    }
    SDL_Texture* texture = nullptr;
    uint32_t texture_width = 0, texture_height = 0;
    std::vector<uint32_t> pixels;
    for (;;)
    {
      std::function<void()> pump;
      uint32_t width = 0, height = 0;
      {
        std::unique_lock lock(m_mutex);
        // Events are looked at while no frame comes too (a paused program, a long load).
        m_wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_fresh || m_stop; });
        if (m_stop)
          break;
        if (m_fresh)
        {
          pixels.swap(m_pixels);
          width = m_width;
          height = m_height;
          m_fresh = false;
          m_showing = true;
        }
        pump = m_pump;
      }
      if (width)
      {
        Show(renderer, texture, texture_width, texture_height, pixels.data(), width, height);
        {
          std::lock_guard lock(m_mutex);
          m_showing = false;
        }
        m_wake.notify_all();
      }
      if (pump)
        pump();
    }
    if (texture)
      SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_TLSCleanup(); // SDL frees a thread's own data only for threads it made
  }

  static void Show(SDL_Renderer* renderer, SDL_Texture*& texture, uint32_t& texture_width,
                   uint32_t& texture_height, const uint32_t* pixels, uint32_t width,
                   uint32_t height)
  {
    if (!texture || width != texture_width || height != texture_height)
    {
      if (texture)
        SDL_DestroyTexture(texture);
      // ABGR8888 is the packed word 0xAABBGGRR: the frame's own layout, uploaded as it is.
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                  int(width), int(height));
      if (!texture)
      {
        WarnOnce("video: no %ux%u texture: %s", width, height, SDL_GetError());
        return;
      }
      texture_width = width;
      texture_height = height;
    }
    SDL_UpdateTexture(texture, nullptr, pixels, int(width * 4));

    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
    const double scale = std::min(double(out_w) / width, double(out_h) / height);
    SDL_Rect dest;
    dest.w = std::max(1, int(width * scale));
    dest.h = std::max(1, int(height * scale));
    dest.x = (out_w - dest.w) / 2;
    dest.y = (out_h - dest.h) / 2;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &dest);
    SDL_RenderPresent(renderer);
  }

  static bool OpenWindow(SDL_Window*& window, SDL_Renderer*& renderer)
  {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    int width = WINDOW_WIDTH, height = WINDOW_HEIGHT;
    if (const int64_t scale = GetSettingInt("CONSOLE_WINDOW_SCALE"); scale > 0)
    {
      const int64_t n = std::min(scale, MAX_WINDOW_SCALE);
      width = int(640 * n);
      height = int(480 * n);
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (GetSettingBool("CONSOLE_FULLSCREEN"))
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow("console", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                              height, flags);
    if (window)
      renderer = SDL_CreateRenderer(window, -1, 0); // no PRESENTVSYNC
    if (!renderer)
    {
      Log("video: cannot open a window: %s", SDL_GetError());
      if (window)
        SDL_DestroyWindow(window);
      window = nullptr;
      return false;
    }
    return true;
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::thread m_thread;
  WindowState m_state = WindowState::Opening;
  bool m_stop = false;
  bool m_fresh = false;   // m_pixels holds a frame the window has not shown
  bool m_showing = false; // the window's thread is drawing the frame it took
  std::vector<uint32_t> m_pixels;
  uint32_t m_width = 0, m_height = 0;
  std::function<void()> m_pump;
};
} // namespace

std::unique_ptr<VideoBackend> MakeSdlVideo(std::string& why)
{
  // Ctrl-C should end the process, not become a window-close event the program may ignore.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
  {
    why = SDL_GetError();
    return nullptr;
  }
  // Without a display SDL settles on a driver that shows nothing; that is no window. Asked for
  // by name (SDL_VIDEODRIVER), it is kept.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string asked = GetEnvironment("SDL_VIDEODRIVER");
  if (driver && asked.empty() &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
  {
    why = std::string("no display, only SDL's ") + driver + " driver";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  return std::make_unique<SdlVideo>();
}

void QuitSdl()
{
  SDL_Quit();
}
} // namespace console::host
