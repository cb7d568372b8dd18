// headless_video.cpp -- frames to PNG files (libpng): the headless video backend and WritePng.
#include "console/host/backend_local.h"

#include "console/base/log.h"

#include <png.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace console::host
{
namespace
{
static_assert(std::endian::native == std::endian::little,
              "frames are 0xAABBGGRR words read as R, G, B, A bytes");

bool IsEmpty(const Frame& frame)
{
  return frame.width == 0 || frame.height == 0 || !frame.pixels;
}

// Encodes rows straight from the frame: libpng drops the alpha byte of each pixel (filler),
// so no converted copy is made. Kept free of C++ objects because libpng reports errors by
// longjmp.
bool EncodePng(std::FILE* file, const Frame& frame)
{
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png)))
  {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  // Frames are written often (every Nth field and before every program switch): favour speed.
  // Level 1 with the Up filter measured fastest on drawn frames and on noise alike.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (uint32_t y = 0; y < frame.height; ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(frame.pixels + size_t(y) * frame.width));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

class HeadlessVideo final : public VideoBackend
{
public:
  HeadlessVideo(const std::string& folder, int64_t every, const std::string& prefix)
      : m_folder(folder), m_every(every > 0 ? uint64_t(every) : 1), m_prefix(prefix)
  {
    std::error_code ec;
    if (!m_folder.empty() && !std::filesystem::create_directories(m_folder, ec) && ec)
      Log("video: cannot make screenshot folder %s: %s", m_folder.c_str(), ec.message().c_str());
  }
  ~HeadlessVideo() override { Flush(); }

  bool Present(const Frame& frame) override
  {
    // An empty frame withdraws the last one before its buffer goes: keep it as last.png now.
    if (IsEmpty(frame))
    {
      Flush();
      m_last = Frame{};
      return true;
    }
    m_last = frame;
    m_last_written = false;
    if (m_folder.empty() || m_presented++ % m_every != 0)
      return true;
    char field[24];
    std::snprintf(field, sizeof field, "-%06llu.png", static_cast<unsigned long long>(frame.field));
    WritePng(m_folder + "/" + m_prefix + field, frame);
    return true;
  }

  void Flush() override
  {
    if (m_folder.empty() || IsEmpty(m_last) || m_last_written)
      return;
    WritePng(m_folder + "/last.png", m_last);
    m_last_written = true;
  }

private:
  std::string m_folder;
  uint64_t m_every;
  std::string m_prefix;
  uint64_t m_presented = 0;
  Frame m_last;
  bool m_last_written = false;
};
} // namespace

bool WritePng(const std::string& path, const Frame& frame)
{
  if (IsEmpty(frame))
  {
    Log("png: %s: empty frame not written", path.c_str());
    return false;
  }
  // Written under a temporary name and renamed, so a reader never sees half a file.
  const std::string temp = path + ".part";
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (!file)
  {
    Log("png: cannot write %s: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  const bool encoded = EncodePng(file, frame);
  const bool closed = std::fclose(file) == 0;
  if (!encoded || !closed || std::rename(temp.c_str(), path.c_str()) != 0)
  {
    Log("png: cannot write %s: %s", path.c_str(), encoded ? std::strerror(errno) : "encoder error");
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

std::unique_ptr<VideoBackend> MakeHeadlessVideo(const std::string& folder, int64_t every,
                                                const std::string& prefix)
{
  return std::make_unique<HeadlessVideo>(folder, every, prefix);
}
} // namespace console::host
