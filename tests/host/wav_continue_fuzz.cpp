// wav_continue_fuzz.cpp -- the headless audio's take-over of a WAV the previous program of a run
// left: any file there is continued or replaced, and what is written after a few fields is a
// WAV whose header counts exactly the whole sample frames that follow it.
#include "console/host/backend_local.h"
#include "tests/support/fuzz_target.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::string path =
      (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm")
                                           : std::filesystem::temp_directory_path().string()) +
      "/wav-continue-fuzz-" + std::to_string(getpid()) + ".wav";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  {
    auto audio = console::host::MakeHeadlessAudio(path, true);
    const std::vector<int16_t> field(2 * 801, 0x1234);
    for (int i = 0; i < 3; ++i)
      audio->Queue(field.data(), field.size() / 2);
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(path);
  uint32_t riff = 0, count = 0;
  if (file.size() < 44 || std::memcmp(file.data(), "RIFF", 4) != 0)
    std::abort();
  std::memcpy(&riff, file.data() + 4, 4);
  std::memcpy(&count, file.data() + 40, 4);
  if (count != file.size() - 44 || riff != file.size() - 8 || count % 4 != 0 || count < 3 * 801 * 4)
    std::abort();
  return 0;
}
