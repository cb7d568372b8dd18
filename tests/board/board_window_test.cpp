// board_window_test.cpp -- the board's picture in a real SDL window on a virtual X display:
// the test image stops itself once retrace 6 is shown, and the window's pixels (an xwd dump)
// must be that retrace's headless PNG, scaled as the window scales it. Skips where Xvfb or
// xwd is missing.
#include <gtest/gtest.h>
#include <png.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/board_run.h"

namespace
{
namespace fs = std::filesystem;

// The retrace at which the windowed run is told to stop. The expected PNG's name spells 000006
// out, so a change here needs that name changed too, and the value must stay above 3, the earlier
// retrace used as the counter-example.
constexpr int SHOT = 6;

// Pixels lie row by row from the top left, w * h of them. At does no range check, so Unlike tests
// its neighbour coordinates before it asks.
struct Picture
{
  int w = 0, h = 0;
  std::vector<uint32_t> rgb; // 0xRRGGBB
  uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(w) + size_t(x)]; }
};

// A file that cannot be opened gives an empty string rather than an error. The callers build on
// that: LoadXwd then fails its size test, Background returns 0 and ProcessState returns 0.
std::string Slurp(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool LoadPng(const fs::path& path, Picture& out)
{
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return false;
  // The format has to be set between the two libpng calls: the first reads the header, the second
  // converts whatever the file holds to the format asked for, here three bytes a pixel without row
  // padding.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
    return false;
  out.w = int(image.width);
  out.h = int(image.height);
  out.rgb.resize(size_t(out.w) * size_t(out.h));
  for (size_t i = 0; i < out.rgb.size(); i++)
    out.rgb[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  return true;
}

// A 32-bit ZPixmap dump: a header of big-endian words, a colour map, then the rows.
bool LoadXwd(const fs::path& path, Picture& out)
{
  const std::string s = Slurp(path);
  auto word = [&s](size_t i)
  {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data() + 4 * i);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  };
  // The size test comes first because word() reads without a check: 100 bytes hold 25 words, and
  // the highest one used is word 19.
  if (s.size() < 100 || word(2) != 2 || word(11) != 32)
    return false;
  const uint32_t header = word(0), width = word(4), height = word(5), msb = word(7);
  const uint32_t line = word(12), red = word(14), green = word(15), blue = word(16);
  // The pixels follow the header, whose stated size also covers the window's name, and the colour
  // map at 12 bytes an entry.
  const size_t data = header + size_t(word(19)) * 12;
  if (s.size() < data + size_t(line) * height)
    return false;
  out.w = int(width);
  out.h = int(height);
  out.rgb.resize(size_t(width) * height);
  // Moves a channel down by its mask's trailing zeros: with the mask 0x00FF00, 0x123456 gives
  // 0x34.
  auto channel = [](uint32_t v, uint32_t mask) { return (v & mask) >> __builtin_ctz(mask) & 0xFF; };
  for (uint32_t y = 0; y < height; y++)
    for (uint32_t x = 0; x < width; x++)
    {
      // Rows are stepped by the dump's own bytes per line, not width * 4, since a row may be
      // padded.
      const auto* p = reinterpret_cast<const unsigned char*>(s.data() + data + y * line + x * 4);
      // The header is big-endian, but the pixels are in the byte order that header word 7 names.
      const uint32_t v = msb ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | p[2] << 8 | p[3]
                             : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | p[1] << 8 | p[0];
      out.rgb[size_t(y) * width + x] =
          channel(v, red) << 16 | channel(v, green) << 8 | channel(v, blue);
    }
  return true;
}

// Window pixels unlike the frame's pixel under them (or a neighbour's, for the scaler's
// rounding), the frame centred with its aspect kept and black around it.
long Unlike(const Picture& window, const Picture& frame)
{
  // The smaller ratio makes the whole frame fit. A 512x384 frame in a 1280x1024 window scales by
  // 2.5 to 1280x960, which leaves black bars 32 rows high above and below.
  const double scale = std::min(double(window.w) / frame.w, double(window.h) / frame.h);
  const int w = int(frame.w * scale), h = int(frame.h * scale);
  const int x0 = (window.w - w) / 2, y0 = (window.h - h) / 2;
  long bad = 0;
  for (int y = 0; y < window.h; y++)
    for (int x = 0; x < window.w; x++)
    {
      const uint32_t v = window.At(x, y);
      if (x < x0 || x >= x0 + w || y < y0 || y >= y0 + h)
      {
        bad += v != 0;
        continue;
      }
      // Maps the centre of the window pixel back to the frame. At scale 2.5, window columns 0 and
      // 1 give frame column 0 (0.2 and 0.6), and column 2 gives column 1.
      const int fx = int((x - x0 + 0.5) / scale), fy = int((y - y0 + 0.5) / scale);
      bool seen = false;
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
        {
          const int ax = fx + dx, ay = fy + dy;
          // The colour must match exactly one of up to nine frame pixels; the range test keeps the
          // search inside the frame at its edges.
          seen =
              seen || (ax >= 0 && ay >= 0 && ax < frame.w && ay < frame.h && frame.At(ax, ay) == v);
        }
      bad += !seen;
    }
  return bad;
}

// Runs `command` in the background; its process id.
pid_t Background(const std::string& command, const fs::path& log)
{
  const fs::path pid = log.string() + ".pid";
  // The shell returns at once and leaves the program running, no longer this process's child, so
  // it cannot be waited for. The callers' "exec" makes the recorded id that of the program itself,
  // which the later kill calls need.
  if (std::system(
          ("(" + command + ") >" + log.string() + " 2>&1 & echo $! >" + pid.string()).c_str()) != 0)
    return -1;
  return pid_t(std::atol(Slurp(pid).c_str()));
}

bool WaitFor(const std::function<bool()>& done, int seconds)
{
  // The condition is tested before the clock, so it is tried at least once, and the steady clock
  // keeps the limit unaffected by changes of the system time.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done())
  {
    if (std::chrono::steady_clock::now() > until)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

char ProcessState(pid_t pid)
{
  const std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
  // The name in parentheses may itself hold spaces or parentheses, so the search is for the last
  // one. In "12 (a) b) T 1" the state letter T stands two characters after it. 0 means the process
  // is gone.
  const size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() ? 0 : stat[paren + 2];
}

TEST(BoardWindow, ShowsTheRetraceTheHeadlessRunWrites)
{
  if (!fs::exists("/usr/bin/Xvfb") || !fs::exists("/usr/bin/xwd"))
    GTEST_SKIP() << "Xvfb or xwd is not installed: the SDL window is not tested";
  const fs::path dir = fs::temp_directory_path() / ("board-window-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // A display number nobody holds (a lock or socket left by another server).
  int number = 200 + getpid() % 700;
  while (fs::exists("/tmp/.X" + std::to_string(number) + "-lock") ||
         fs::exists("/tmp/.X11-unix/X" + std::to_string(number)))
    number++;
  const std::string display = ":" + std::to_string(number);
  const pid_t xvfb = Background(
      "exec /usr/bin/Xvfb " + display + " -screen 0 1280x1024x24 -nolisten tcp", dir / "xvfb.log");
  ASSERT_GT(xvfb, 0);
  // The server's socket appears once it can be connected to; without it the test is skipped, not
  // failed.
  if (!WaitFor([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(number)); }, 10))
  {
    kill(xvfb, SIGTERM);
    GTEST_SKIP() << "no virtual display: " << Slurp(dir / "xvfb.log").substr(0, 300);
  }

  // Nearest scaling keeps the frame's exact colours in the window, which Unlike compares for
  // equality. The variables removed with -u would otherwise be inherited from the test's own
  // environment.
  const pid_t run = Background(
      "exec env -u BOARD_RAM_FD -u BOARD_BRAM_FD -u BOARD_TRACE DISPLAY=" + display +
          " CONSOLE_CLOCK=virtual CONSOLE_VIDEO=sdl CONSOLE_AUDIO=headless CONSOLE_WAV= "
          "SDL_RENDER_SCALE_QUALITY=nearest CONSOLE_STOP_AT_FIELD=" +
          std::to_string(SHOT) +
          " CONSOLE_FRAME_LIMIT=600 TESTIMAGE_CASE=glide " BOARD_BIN " " BOARD_TEST_IMAGE,
      dir / "window.log");
  ASSERT_GT(run, 0);
  // 'T' is a process stopped by a signal. Its window stays on the display with the picture frozen,
  // so xwd can read it without a race.
  const bool stopped = WaitFor([&] { return ProcessState(run) == 'T'; }, 120);
  const fs::path dump = dir / "window.xwd";
  const int xwd = stopped ? std::system(("/usr/bin/xwd -silent -nobdrs -display " + display +
                                         " -name console -out " + dump.string())
                                            .c_str())
                          : -1;
  // A stopped process would not act on SIGTERM until continued, so this one gets SIGKILL. Both are
  // ended before the first assertion that could leave the test.
  kill(run, SIGKILL);
  // Ended so that it removes its lock and socket.
  kill(xvfb, SIGTERM);
  const std::string log = Slurp(dir / "window.log");
  ASSERT_TRUE(stopped) << log;
  ASSERT_EQ(xwd, 0) << log;
  EXPECT_EQ(log.find("headless"), std::string::npos) << "the window fell back:\n" << log;

  const auto r =
      boardrun::Start({BOARD_TEST_IMAGE, "", "", SHOT + 1,
                       "TESTIMAGE_CASE=glide CONSOLE_SCREENSHOTS=" + (dir / "frames").string() +
                           " CONSOLE_SCREENSHOT_EVERY=1"});
  EXPECT_EQ(r.status, 0) << r.out;
  Picture frame, shown;
  ASSERT_TRUE(LoadPng(dir / "frames/01-board_test_image-000006.png", frame)) << r.out;
  ASSERT_TRUE(LoadXwd(dump, shown));
  ASSERT_GE(shown.w, 512);
  const long total = long(shown.w) * shown.h, bad = Unlike(shown, frame);
  // Less than 0.1% may differ: for 1280x1024 pixels, fewer than 1310. Against retrace 3 more than
  // 1% must differ, which shows that the tolerance does not hide movement.
  EXPECT_LT(bad, total / 1000) << bad << " of " << total << " window pixels differ";
  // The comparison tells retraces apart: the box has moved since retrace 3.
  Picture earlier;
  ASSERT_TRUE(LoadPng(dir / "frames/01-board_test_image-000003.png", earlier));
  EXPECT_GT(Unlike(shown, earlier), total / 100);
  // A failure returns before the directory is removed, so the logs, the dump and the frames stay
  // as well.
  if (HasFailure())
  {
    // Kept for a look: the window as it was shown.
    std::vector<uint8_t> rgb;
    for (uint32_t v : shown.rgb)
      rgb.insert(rgb.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(shown.w);
    image.height = uint32_t(shown.h);
    image.format = PNG_FORMAT_RGB;
    const fs::path keep = fs::temp_directory_path() / "board_window_shown.png";
    png_image_write_to_file(&image, keep.c_str(), 0, rgb.data(), 0, nullptr);
    ADD_FAILURE() << "the window as shown: " << keep.string();
    return;
  }
  fs::remove_all(dir);
}
} // namespace
