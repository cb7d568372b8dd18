// headless_audio.cpp -- sound to a 48 kHz 16-bit stereo WAV file: the headless audio backend.
//
// The header's sizes are rewritten after every write, so the file is a complete WAV whenever
// the process stops: at exit, when it is replaced by the next program, or when it is killed.
#include "console/host/backend_local.h"

#include "console/base/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace console::host
{
namespace
{
constexpr uint32_t SAMPLE_RATE = 48000;
constexpr uint16_t CHANNELS = 2;
constexpr uint32_t FRAME_BYTES = CHANNELS * sizeof(int16_t);

// The canonical 44-byte PCM WAV header, little-endian like the host (checked below).
struct WavHeader
{
  char riff[4];
  uint32_t riff_size; // file size - 8
  char wave[4];
  char fmt[4];
  uint32_t fmt_size; // 16 for PCM
  uint16_t format;   // 1 = PCM
  uint16_t channels;
  uint32_t sample_rate;
  uint32_t byte_rate;
  uint16_t block_align;
  uint16_t bits;
  char data[4];
  uint32_t data_size; // sample bytes that follow
};
static_assert(sizeof(WavHeader) == 44);
static_assert(offsetof(WavHeader, riff_size) == 4 && offsetof(WavHeader, format) == 20 &&
              offsetof(WavHeader, sample_rate) == 24 && offsetof(WavHeader, data_size) == 40);
static_assert(std::endian::native == std::endian::little);

// Sizes above this would overflow the header's 32-bit fields.
constexpr uint64_t MAX_DATA = 0xFFFFFFFFull - sizeof(WavHeader) - 8;

WavHeader MakeHeader(uint32_t data_size)
{
  WavHeader h;
  std::memcpy(h.riff, "RIFF", 4);
  h.riff_size = data_size + sizeof(WavHeader) - 8;
  std::memcpy(h.wave, "WAVE", 4);
  std::memcpy(h.fmt, "fmt ", 4);
  h.fmt_size = 16;
  h.format = 1;
  h.channels = CHANNELS;
  h.sample_rate = SAMPLE_RATE;
  h.byte_rate = SAMPLE_RATE * FRAME_BYTES;
  h.block_align = FRAME_BYTES;
  h.bits = 16;
  std::memcpy(h.data, "data", 4);
  h.data_size = data_size;
  return h;
}

// Same format, whatever the sizes.
bool SameFormat(WavHeader a, WavHeader b)
{
  a.riff_size = b.riff_size = 0;
  a.data_size = b.data_size = 0;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class HeadlessAudio final : public AudioBackend
{
public:
  HeadlessAudio(const std::string& path, bool append) : m_path(path)
  {
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0)
    {
      Log("audio: cannot write %s: %s", path.c_str(), std::strerror(errno));
      return;
    }
    if (!(append && ContinueFile()))
      m_data = 0;
    // Cut any partial sample frame (or an old file's tail) and write the header now, so even
    // a run without sound leaves a valid, empty WAV.
    if (::ftruncate(m_fd, off_t(sizeof(WavHeader) + m_data)) != 0 || !WriteHeader() ||
        ::lseek(m_fd, 0, SEEK_END) < 0)
      Fail();
  }
  ~HeadlessAudio() override
  {
    if (m_fd >= 0)
      ::close(m_fd);
  }

  void Queue(const int16_t* stereo, size_t frames) override
  {
    if (m_fd < 0 || frames == 0)
      return;
    size_t bytes = frames * FRAME_BYTES;
    if (m_data + bytes > MAX_DATA)
    {
      WarnOnce("audio: %s reached the WAV size limit; later sound is dropped", m_path.c_str());
      bytes = (MAX_DATA - m_data) / FRAME_BYTES * FRAME_BYTES;
    }
    const char* p = reinterpret_cast<const char*>(stereo);
    size_t left = bytes;
    while (left > 0)
    {
      const ssize_t n = ::write(m_fd, p, left);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return Fail();
      p += n;
      left -= size_t(n);
    }
    m_data += bytes;
    if (!WriteHeader())
      Fail();
  }

private:
  // Takes over a WAV this writer left (the previous program of the run): same format, its
  // whole sample frames kept.
  bool ContinueFile()
  {
    WavHeader old;
    struct stat st;
    if (::pread(m_fd, &old, sizeof old, 0) != ssize_t(sizeof old) || ::fstat(m_fd, &st) != 0 ||
        !SameFormat(old, MakeHeader(0)))
      return false;
    const uint64_t in_file = uint64_t(st.st_size) - sizeof(WavHeader);
    m_data = std::min<uint64_t>(old.data_size, in_file) / FRAME_BYTES * FRAME_BYTES;
    return true;
  }

  bool WriteHeader()
  {
    const WavHeader h = MakeHeader(uint32_t(m_data));
    return ::pwrite(m_fd, &h, sizeof h, 0) == ssize_t(sizeof h);
  }

  void Fail()
  {
    Log("audio: writing %s failed: %s; sound is no longer recorded", m_path.c_str(),
        std::strerror(errno));
    ::close(m_fd);
    m_fd = -1;
  }

  std::string m_path;
  int m_fd = -1;
  uint64_t m_data = 0; // sample bytes in the file
};

class NullAudio final : public AudioBackend
{
public:
  void Queue(const int16_t*, size_t) override {}
};
} // namespace

std::unique_ptr<AudioBackend> MakeHeadlessAudio(const std::string& path, bool append)
{
  if (path.empty())
    return std::make_unique<NullAudio>();
  return std::make_unique<HeadlessAudio>(path, append);
}
} // namespace console::host
