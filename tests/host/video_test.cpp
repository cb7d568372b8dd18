// video_test.cpp -- headless video: PNG frames every Nth field, last.png, WritePng round trips;
// the SDL window on its own thread (SDL's dummy driver).
#include "console/base/lifecycle.h"
#include "console/base/settings.h"
#include "console/host/backend.h"
#include "tests/host/temp_dir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

using namespace console::host;

namespace
{
struct Image
{
  uint32_t width = 0, height = 0;
  uint32_t format = 0;
  std::vector<uint8_t> rgb;
};

// Reads a PNG with libpng, as RGB bytes.
bool ReadPng(const std::string& path, Image& out)
{
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return false;
  out.width = image.width;
  out.height = image.height;
  out.format = image.format;
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

std::vector<uint32_t> Pattern(uint32_t width, uint32_t height, uint32_t seed)
{
  std::mt19937 rng(seed);
  std::vector<uint32_t> pixels(size_t(width) * height);
  for (uint32_t& p : pixels)
    p = rng();
  return pixels;
}

// The PNG at `path` shows `pixels` (colour only; alpha is not kept).
void ExpectPngIs(const std::string& path, uint32_t width, uint32_t height,
                 const std::vector<uint32_t>& pixels)
{
  Image image;
  ASSERT_TRUE(ReadPng(path, image)) << path;
  ASSERT_EQ(image.width, width);
  ASSERT_EQ(image.height, height);
  EXPECT_EQ(image.format, uint32_t(PNG_FORMAT_RGB)) << "8-bit RGB without alpha";
  size_t mismatches = 0;
  for (size_t i = 0; i < pixels.size(); ++i)
  {
    const uint32_t p = pixels[i];
    const uint8_t* rgb = &image.rgb[i * 3];
    if (rgb[0] != (p & 0xFF) || rgb[1] != ((p >> 8) & 0xFF) || rgb[2] != ((p >> 16) & 0xFF))
      ++mismatches;
  }
  EXPECT_EQ(mismatches, 0u) << path;
}

class HeadlessVideo : public ::testing::Test
{
protected:
  void SetUp() override
  {
    console::SetSetting("CONSOLE_VIDEO", "headless");
    console::SetSetting("CONSOLE_SCREENSHOTS", m_dir.Path("shots"));
    console::SetSetting("CONSOLE_SCREENSHOT_EVERY", "3");
  }
  void TearDown() override { ShutdownBackends(); }

  std::vector<std::string> Files() const
  {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_dir.Path("shots")))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir m_dir;
};
} // namespace

TEST(WritePng, RoundTripsColourOfAnySize)
{
  TempDir dir;
  const struct
  {
    uint32_t width, height;
  } sizes[] = {{1, 1}, {3, 2}, {2, 7}, {640, 448}};
  for (const auto& size : sizes)
  {
    const std::vector<uint32_t> pixels = Pattern(size.width, size.height, size.width);
    const Frame frame{size.width, size.height, pixels.data(), 0};
    const std::string path = dir.Path(std::to_string(size.width) + ".png");
    ASSERT_TRUE(WritePng(path, frame));
    ExpectPngIs(path, size.width, size.height, pixels);
  }
}

TEST(WritePng, FailsCleanlyOnBadPathOrEmptyFrame)
{
  TempDir dir;
  const std::vector<uint32_t> pixels = Pattern(4, 4, 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WritePng(dir.Path("missing/folder/x.png"), Frame{4, 4, pixels.data(), 0}));
  EXPECT_FALSE(WritePng(dir.Path("empty.png"), Frame{0, 4, pixels.data(), 0}));
  EXPECT_FALSE(WritePng(dir.Path("null.png"), Frame{4, 4, nullptr, 0}));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("missing/folder/x.png"), std::string::npos) << log;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no partial files left behind";
}

TEST_F(HeadlessVideo, WritesEveryNthFrameNamedByProgramAndFieldAndLastAtShutdown)
{
  std::vector<std::vector<uint32_t>> frames;
  for (uint32_t i = 0; i < 8; ++i)
    frames.push_back(Pattern(64, 48, 100 + i));
  for (uint32_t i = 0; i < 8; ++i)
    PresentFrame(Frame{64, 48, frames[i].data(), 10 + i});
  EXPECT_FALSE(IsWindowed());

  // The 1st, 4th and 7th frames presented, named by the program's place in the run, its name
  // and the fields.
  EXPECT_EQ(Files(), (std::vector<std::string>{"01-host_video_test-000010.png",
                                               "01-host_video_test-000013.png",
                                               "01-host_video_test-000016.png"}));
  ExpectPngIs(m_dir.Path("shots/01-host_video_test-000010.png"), 64, 48, frames[0]);
  ExpectPngIs(m_dir.Path("shots/01-host_video_test-000013.png"), 64, 48, frames[3]);
  ExpectPngIs(m_dir.Path("shots/01-host_video_test-000016.png"), 64, 48, frames[6]);

  ShutdownBackends();
  ExpectPngIs(m_dir.Path("shots/last.png"), 64, 48, frames[7]);
}

TEST_F(HeadlessVideo, LaterProgramsOfARunTakeTheNextNumbers)
{
  // Two programs of the run showed frames before this one; its frames do not overwrite theirs.
  console::SetSetting("CONSOLE_RUN_PROGRAMS", "2");
  const std::vector<uint32_t> pixels = Pattern(8, 8, 5);
  PresentFrame(Frame{8, 8, pixels.data(), 1});
  EXPECT_EQ(Files(), (std::vector<std::string>{"03-host_video_test-000001.png"}));
  EXPECT_EQ(console::GetSetting("CONSOLE_RUN_PROGRAMS"), "3") << "passed on to the next program";
  // The end of the run: a new run counts from 1 again.
  ShutdownBackends();
  EXPECT_EQ(console::GetSettingInt("CONSOLE_RUN_PROGRAMS"), 0);
  PresentFrame(Frame{8, 8, pixels.data(), 2});
  EXPECT_TRUE(std::filesystem::exists(m_dir.Path("shots/01-host_video_test-000002.png")));
  ShutdownBackends(); // before the frame's buffer goes
}

TEST_F(HeadlessVideo, FlushWritesLastFrameAndKeepsRunning)
{
  const std::vector<uint32_t> a = Pattern(16, 16, 1), b = Pattern(32, 8, 2);
  PresentFrame(Frame{16, 16, a.data(), 0});
  FlushBackends();
  ExpectPngIs(m_dir.Path("shots/last.png"), 16, 16, a);

  PresentFrame(Frame{32, 8, b.data(), 1});
  ShutdownBackends();
  ExpectPngIs(m_dir.Path("shots/last.png"), 32, 8, b);
}

TEST_F(HeadlessVideo, ShutdownHooksWriteLastFrame)
{
  // The frame limit and program loading run the hooks and then end the process at once.
  const std::vector<uint32_t> pixels = Pattern(16, 16, 9);
  PresentFrame(Frame{16, 16, pixels.data(), 0});
  console::RunShutdownHooks();
  ExpectPngIs(m_dir.Path("shots/last.png"), 16, 16, pixels);
}

TEST_F(HeadlessVideo, EmptyFrameWithdrawsTheBufferAfterKeepingIt)
{
  std::vector<uint32_t> pixels = Pattern(8, 8, 3);
  const std::vector<uint32_t> shown = pixels;
  PresentFrame(Frame{8, 8, pixels.data(), 5});
  PresentFrame(Frame{});
  pixels.assign(pixels.size(), 0); // the presenter reuses its buffer
  ShutdownBackends();
  ExpectPngIs(m_dir.Path("shots/last.png"), 8, 8, shown);
}

TEST_F(HeadlessVideo, NoFolderNoFiles)
{
  console::SetSetting("CONSOLE_SCREENSHOTS", "");
  const std::vector<uint32_t> pixels = Pattern(8, 8, 4);
  for (uint64_t field = 0; field < 10; ++field)
    PresentFrame(Frame{8, 8, pixels.data(), field});
  ShutdownBackends();
  EXPECT_FALSE(std::filesystem::exists(m_dir.Path("shots")));
}

TEST(SdlVideo, FramesAndHostEventsGoThroughTheWindowsOwnThread)
{
  // SDL's dummy driver, asked for by name, gives a window that shows nothing: the SDL path
  // without a display.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  console::SetSetting("CONSOLE_VIDEO", "sdl");
  console::SetSetting("CONSOLE_AUDIO", "headless");
  console::SetSetting("CONSOLE_SCREENSHOTS", "");
  const std::vector<uint32_t> pixels = Pattern(64, 48, 7);
  // Frames come from the console's interrupt thread, never the window's.
  std::thread(
      [&]
      {
        for (uint64_t field = 1; field <= 3; ++field)
          PresentFrame(Frame{64, 48, pixels.data(), field});
        SDL_TLSCleanup();
      })
      .join();
  if (!IsWindowed())
  {
    ShutdownBackends();
    unsetenv("SDL_VIDEODRIVER");
    GTEST_SKIP() << "SDL's dummy driver opens no window here";
  }
  // A window close reaches the input state though nobody presents or pumps on this thread.
  SDL_Event close{};
  close.type = SDL_QUIT;
  SDL_PushEvent(&close);
  bool quit = false;
  for (int i = 0; i < 200 && !quit; ++i)
  {
    quit = PollInput(4).quit;
    if (!quit)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(quit);
  ShutdownBackends();
  unsetenv("SDL_VIDEODRIVER");
  console::SetSetting("CONSOLE_VIDEO", "headless");
}
