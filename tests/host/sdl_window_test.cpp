// sdl_window_test.cpp -- the demo disc booted in a real SDL window (video and audio through SDL)
// on a virtual X display: the input script moves the menu's cursor, the process stops once a
// chosen field is shown, and the window's pixels (xwd) must be that field's headless frame,
// scaled to the window as the backend scales it. Skips where Xvfb or xwd cannot run. And the
// launcher with SDL sound and no window: the process's name and the line for a missing device.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "tests/host/temp_dir.h"

extern char** environ;

namespace
{
namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>; // an empty value unsets the variable

// The field whose frame is compared: the menu is up and its cursor has moved down one item.
// Headless frames are kept from field 1 on, every 30th.
constexpr int SHOT_FIELD = 61, BEFORE_FIELD = 31, EVERY = 30;
constexpr const char* SCRIPT = "40 0 press DOWN\n48 0 release DOWN\n";

std::string ReadText(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts argv with the test's environment changed by `env`, stdout and stderr to `log`; fd
// `keep` (if any) stays open in the child.
pid_t Spawn(const std::vector<std::string>& argv, const Env& env, const fs::path& log,
            int keep = -1)
{
  std::map<std::string, std::string> all;
  for (char** e = environ; *e; e++)
  {
    const char* eq = std::strchr(*e, '=');
    if (eq)
      all[std::string(*e, size_t(eq - *e))] = eq + 1;
  }
  for (const auto& [name, value] : env)
    if (value.empty())
      all.erase(name);
    else
      all[name] = value;
  std::vector<std::string> envText;
  for (const auto& [name, value] : all)
    envText.push_back(name + "=" + value);
  std::vector<char*> envp, args;
  for (std::string& s : envText)
    envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argvCopy = argv;
  for (std::string& s : argvCopy)
    args.push_back(s.data());
  args.push_back(nullptr);
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = fork();
  if (pid == 0)
  {
    setpgid(0, 0);
    if (out >= 0)
    {
      dup2(out, 1);
      dup2(out, 2);
    }
    if (keep >= 0)
      fcntl(keep, F_SETFD, 0);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  if (out >= 0)
    close(out);
  return pid;
}

void Kill(pid_t pid)
{
  if (pid <= 0)
    return;
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  int status;
  waitpid(pid, &status, 0);
}

// An Xvfb server on a display number it picks itself.
class VirtualDisplay
{
public:
  explicit VirtualDisplay(const fs::path& dir) : m_log(dir / "xvfb.log") {}
  ~VirtualDisplay() { Kill(m_pid); }

  // Empty on success, else why the server did not come up.
  std::string Start()
  {
    if (!fs::exists("/usr/bin/Xvfb"))
      return "/usr/bin/Xvfb is not installed";
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
      return "no pipe";
    m_pid = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                   "1024x768x24", "-nolisten", "tcp", "-noreset"},
                  {}, m_log, fds[1]);
    close(fds[1]);
    std::string number;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until)
    {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 200) <= 0)
        continue;
      char c[32];
      const ssize_t n = read(fds[0], c, sizeof c);
      if (n <= 0)
        break; // the server ended
      number.append(c, size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos)
      return "Xvfb did not start: " + ReadText(m_log).substr(0, 400);
    m_name = ":" + number.substr(0, number.find('\n'));
    return "";
  }
  const std::string& Name() const { return m_name; }

private:
  fs::path m_log;
  pid_t m_pid = -1;
  std::string m_name;
};

// Whether SDL opens an audio device here; without one the window run uses SDL's dummy driver,
// so that audio still goes through SDL.
bool HasAudioDevice()
{
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    return false;
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device)
    SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return device != 0;
}

struct Image
{
  int width = 0, height = 0;
  std::vector<uint32_t> rgb; // 0x00BBGGRR, as the frames are
  uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

uint32_t Be32(const std::string& s, size_t at)
{
  const auto* p = reinterpret_cast<const unsigned char*>(s.data() + at);
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A true-colour ZPixmap window dump of xwd.
bool ReadXwd(const fs::path& path, Image& out, std::string& why)
{
  const std::string s = ReadText(path);
  if (s.size() < 100)
  {
    why = "short file";
    return false;
  }
  auto field = [&](int i) { return Be32(s, size_t(i) * 4); };
  const uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5);
  const uint32_t byteOrder = field(7), bpp = field(11), bytesPerLine = field(12);
  const uint32_t masks[3] = {field(14), field(15), field(16)};
  const uint32_t colours = field(19);
  const size_t data = size_t(headerSize) + size_t(colours) * 12;
  if (format != 2 || bpp != 32 || s.size() < data + size_t(bytesPerLine) * height)
  {
    why = "not a 32-bit ZPixmap dump (format " + std::to_string(format) + ", " +
          std::to_string(bpp) + " bits)";
    return false;
  }
  out.width = int(width);
  out.height = int(height);
  out.rgb.assign(size_t(width) * height, 0);
  for (uint32_t y = 0; y < height; y++)
    for (uint32_t x = 0; x < width; x++)
    {
      const auto* p =
          reinterpret_cast<const unsigned char*>(s.data() + data + y * bytesPerLine + x * 4);
      const uint32_t v =
          byteOrder == 0
              ? (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0])
              : (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
      uint32_t rgb = 0;
      for (int c = 0; c < 3; c++)
      {
        const int shift = masks[c] ? __builtin_ctz(masks[c]) : 0;
        rgb |= ((v & masks[c]) >> shift & 0xFF) << (8 * c);
      }
      out.rgb[size_t(y) * width + x] = rgb;
    }
  return true;
}

bool ReadFrame(const fs::path& png, Image& out)
{
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> pixels;
  if (!gstest::ReadPng(png.string(), w, h, pixels))
    return false;
  out.width = int(w);
  out.height = int(h);
  out.rgb.resize(pixels.size());
  for (size_t i = 0; i < pixels.size(); i++)
    out.rgb[i] = pixels[i] & 0xFFFFFF;
  return true;
}

// Window pixels that are not what the frame puts there: inside the scaled frame, the frame's
// pixel under the window pixel's centre (or one of its neighbours, for the renderer's rounding
// at the cells' edges); around it, black.
int64_t Mismatches(const Image& window, const Image& frame)
{
  const double scale =
      std::min(double(window.width) / frame.width, double(window.height) / frame.height);
  const int w = int(frame.width * scale), h = int(frame.height * scale);
  const int x0 = (window.width - w) / 2, y0 = (window.height - h) / 2;
  int64_t bad = 0;
  for (int y = 0; y < window.height; y++)
    for (int x = 0; x < window.width; x++)
    {
      const uint32_t v = window.At(x, y);
      if (x < x0 || x >= x0 + w || y < y0 || y >= y0 + h)
      {
        bad += v != 0;
        continue;
      }
      const int sx = int((x - x0 + 0.5) / scale), sy = int((y - y0 + 0.5) / scale);
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; dy++)
        for (int dx = -1; dx <= 1 && !found; dx++)
        {
          const int fx = sx + dx, fy = sy + dy;
          found =
              fx >= 0 && fy >= 0 && fx < frame.width && fy < frame.height && frame.At(fx, fy) == v;
        }
      bad += !found;
    }
  return bad;
}

Image SwapRedBlue(Image image)
{
  for (uint32_t& v : image.rgb)
    v = (v & 0x00FF00) | (v & 0xFF) << 16 | (v >> 16 & 0xFF);
  return image;
}

// What both runs share: the virtual clock, the script, fresh cards and graphics memory.
Env BootEnv(const TempDir& dir)
{
  return {{"CONSOLE_CLOCK", "virtual"},
          {"CONSOLE_INPUT_SCRIPT", dir.Path("script.txt")},
          {"CONSOLE_MEMCARD_DIR", dir.Path("cards")},
          {"CONSOLE_GS_FILE", ""},
          {"CONSOLE_WAV", ""},
          {"CONSOLE_WAV_CONTINUE", ""},
          {"CONSOLE_SCREENSHOTS", ""}};
}

TEST(SdlWindow, ShowsTheFrameTheHeadlessPathWrites)
{
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  if (!fs::exists("/usr/bin/xwd"))
    GTEST_SKIP() << "/usr/bin/xwd is not installed (package x11-apps; scripts/deps.sh)";
  VirtualDisplay display(dir.path());
  if (const std::string why = display.Start(); !why.empty())
    GTEST_SKIP() << "no virtual display, the SDL window is not tested: " << why;
  std::ofstream(dir.Path("script.txt")) << SCRIPT;
  const std::vector<std::string> boot = {CONSOLE_BIN, "boot", std::string(DISCS_DIR) + "/demo"};

  // The window run: stops itself once the field is shown, and is dumped from the X server.
  Env window = BootEnv(dir);
  window["DISPLAY"] = display.Name();
  window["CONSOLE_VIDEO"] = "sdl";
  window["CONSOLE_AUDIO"] = "sdl";
  window["CONSOLE_STOP_AT_FIELD"] = std::to_string(SHOT_FIELD);
  window["CONSOLE_FRAME_LIMIT"] = std::to_string(SHOT_FIELD + 60);
  // Nearest-neighbour scaling, so that every window pixel is one of the frame's.
  window["SDL_RENDER_SCALE_QUALITY"] = "nearest";
  if (!HasAudioDevice())
    window["SDL_AUDIODRIVER"] = "dummy";
  const fs::path windowLog = dir.Path("window.log");
  const pid_t pid = Spawn(boot, window, windowLog);
  ASSERT_GT(pid, 0);
  int status = 0;
  pid_t done = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while ((done = waitpid(pid, &status, WNOHANG | WUNTRACED)) == 0 &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (done != pid || !WIFSTOPPED(status))
  {
    Kill(pid);
    FAIL() << "the window run did not stop at field " << SHOT_FIELD << ":\n" << ReadText(windowLog);
  }
  const fs::path dump = dir.Path("window.xwd");
  const std::string xwd = "/usr/bin/xwd -silent -nobdrs -display " + display.Name() +
                          " -name console -out " + dump.string() + " 2>&1";
  const int xwdStatus = std::system(xwd.c_str());
  Kill(pid);
  const std::string log = ReadText(windowLog);
  ASSERT_EQ(xwdStatus, 0) << xwd << "\n" << log;
  // Video and audio went through SDL: no fallback to headless.
  EXPECT_EQ(log.find("headless"), std::string::npos) << log;
  EXPECT_EQ(log.find("no SDL audio device"), std::string::npos) << log;
  EXPECT_NE(log.find("video: field " + std::to_string(SHOT_FIELD) + " shown"), std::string::npos)
      << log;

  // The headless run of the same disc and script: the frames of the field and of one before
  // the cursor moved.
  Env headless = BootEnv(dir);
  headless["CONSOLE_VIDEO"] = "headless";
  headless["CONSOLE_AUDIO"] = "headless";
  headless["CONSOLE_SCREENSHOTS"] = dir.Path("frames");
  headless["CONSOLE_SCREENSHOT_EVERY"] = std::to_string(EVERY);
  headless["CONSOLE_FRAME_LIMIT"] = std::to_string(SHOT_FIELD);
  const pid_t hpid = Spawn(boot, headless, dir.Path("headless.log"));
  ASSERT_GT(hpid, 0);
  ASSERT_EQ(waitpid(hpid, &status, 0), hpid);
  char name[32];
  std::snprintf(name, sizeof name, "frames/01-hub-%06d.png", SHOT_FIELD);
  Image frame, before, shown;
  ASSERT_TRUE(ReadFrame(dir.Path(name), frame)) << ReadText(dir.Path("headless.log"));
  std::snprintf(name, sizeof name, "frames/01-hub-%06d.png", BEFORE_FIELD);
  ASSERT_TRUE(ReadFrame(dir.Path(name), before));
  std::string why;
  ASSERT_TRUE(ReadXwd(dump, shown, why)) << why;
  // The frame fills the window as far as its aspect allows (960 x 720 opens at 1.5 times).
  ASSERT_GE(shown.width, 640);
  ASSERT_GE(shown.height, 448);
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 448);

  const int64_t total = int64_t(shown.width) * shown.height;
  const int64_t bad = Mismatches(shown, frame);
  // The comparison sees a wrong channel order and a frame of another field.
  const int64_t swapped = Mismatches(shown, SwapRedBlue(frame));
  const int64_t earlier = Mismatches(shown, before);
  std::printf("window pixels of %lld that differ from the field's frame: %lld; with red and blue "
              "swapped: %lld; from the frame before the cursor moved: %lld\n",
              static_cast<long long>(total), static_cast<long long>(bad),
              static_cast<long long>(swapped), static_cast<long long>(earlier));
  EXPECT_LT(bad, total / 1000);
  EXPECT_GT(swapped, total / 10);
  EXPECT_GT(earlier, total / 100);
  if (HasFailure())
  {
    std::vector<uint32_t> opaque = shown.rgb;
    for (uint32_t& v : opaque)
      v |= 0xFF000000u;
    const fs::path keep = fs::path(::testing::TempDir()) / "sdl_window_shown.png";
    gstest::WritePng(keep.string(), uint32_t(shown.width), uint32_t(shown.height), opaque);
    ADD_FAILURE() << "the window as shown: " << keep.string();
  }
}

// The demo disc's launcher with sound through SDL and no window: stopped at a field, its
// process must carry the console's name (the launcher's executable is HUB.ELF), and without a
// sound device the sound library's own errors must come as one clause of the console's line.
TEST(SdlAudio, ProcessKeepsTheConsolesNameAndAMissingDeviceIsOneLine)
{
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  std::ofstream(dir.Path("script.txt")) << "";
  Env env = BootEnv(dir);
  env["CONSOLE_VIDEO"] = "headless";
  env["CONSOLE_AUDIO"] = "sdl";
  env["CONSOLE_STOP_AT_FIELD"] = "30";
  env["CONSOLE_FRAME_LIMIT"] = "90";
  env["SDL_AUDIODRIVER"] = "";
  const bool device = HasAudioDevice();
  const fs::path logPath = dir.Path("run.log");
  const pid_t pid = Spawn({CONSOLE_BIN, "boot", std::string(DISCS_DIR) + "/demo"}, env, logPath);
  ASSERT_GT(pid, 0);
  int status = 0;
  pid_t done = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while ((done = waitpid(pid, &status, WNOHANG | WUNTRACED)) == 0 &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::string comm = ReadText("/proc/" + std::to_string(pid) + "/comm");
  const std::string cmdline = ReadText("/proc/" + std::to_string(pid) + "/cmdline");
  Kill(pid);
  const std::string log = ReadText(logPath);
  ASSERT_EQ(done, pid) << log;
  ASSERT_TRUE(WIFSTOPPED(status)) << log;
  EXPECT_EQ(comm, "console\n");
  EXPECT_EQ(cmdline.rfind("cdrom0:\\HUB.ELF;1", 0), 0u) << cmdline;
  EXPECT_EQ(log.find("ALSA lib"), std::string::npos) << log;
  if (device)
    return;
  size_t lines = 0;
  for (size_t at = log.find("audio:"); at != std::string::npos; at = log.find("audio:", at + 1))
    lines++;
  EXPECT_EQ(lines, 1u) << log;
  EXPECT_NE(log.find("console: audio: no SDL audio device ("), std::string::npos) << log;
}
} // namespace
