// sdl_video.cpp -- frames in an SDL2 window, scaled to fit with their aspect kept.
//
// Presenting never waits for the display's refresh: the console's own clock paces the frames.
// The window is made by the thread that presents, which is then the one that pumps events.
#include "console/host/backend_local.h"

#include "console/base/log.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace console::host
{
namespace
{
constexpr int WINDOW_WIDTH = 960;
constexpr int WINDOW_HEIGHT = 720;

class SdlVideo final : public VideoBackend
{
public:
  ~SdlVideo() override
  {
    if (m_texture)
      SDL_DestroyTexture(m_texture);
    if (m_renderer)
      SDL_DestroyRenderer(m_renderer);
    if (m_window)
      SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Present(const Frame& frame) override
  {
    if (!m_window && !OpenWindow())
      return false;
    if (frame.width == 0 || frame.height == 0 || !frame.pixels)
      return true;
    if (!m_texture || frame.width != m_texture_width || frame.height != m_texture_height)
    {
      if (m_texture)
        SDL_DestroyTexture(m_texture);
      // ABGR8888 is the packed word 0xAABBGGRR: the frame's own layout, uploaded as it is.
      m_texture =
          SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                            int(frame.width), int(frame.height));
      if (!m_texture)
      {
        WarnOnce("video: no %ux%u texture: %s", frame.width, frame.height, SDL_GetError());
        return true;
      }
      m_texture_width = frame.width;
      m_texture_height = frame.height;
    }
    SDL_UpdateTexture(m_texture, nullptr, frame.pixels, int(frame.width * 4));

    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(m_renderer, &out_w, &out_h);
    const double scale = std::min(double(out_w) / frame.width, double(out_h) / frame.height);
    SDL_Rect dest;
    dest.w = std::max(1, int(frame.width * scale));
    dest.h = std::max(1, int(frame.height * scale));
    dest.x = (out_w - dest.w) / 2;
    dest.y = (out_h - dest.h) / 2;
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, &dest);
    SDL_RenderPresent(m_renderer);
    return true;
  }

  bool IsWindowed() const override { return true; }
  bool OnEventThread() const override
  {
    return m_window && std::this_thread::get_id() == m_event_thread;
  }

private:
  bool OpenWindow()
  {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    m_window =
        SDL_CreateWindow("console", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WINDOW_WIDTH,
                         WINDOW_HEIGHT, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (m_window)
      m_renderer = SDL_CreateRenderer(m_window, -1, 0); // no PRESENTVSYNC
    if (!m_renderer)
    {
      Log("video: cannot open a window: %s", SDL_GetError());
      return false;
    }
    m_event_thread = std::this_thread::get_id();
    return true;
  }

  SDL_Window* m_window = nullptr;
  SDL_Renderer* m_renderer = nullptr;
  SDL_Texture* m_texture = nullptr;
  uint32_t m_texture_width = 0, m_texture_height = 0;
  std::thread::id m_event_thread;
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
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver && (!asked || !*asked) &&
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
