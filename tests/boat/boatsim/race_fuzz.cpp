// race_fuzz.cpp -- a race started on a damaged world file: the harness's generated world (every
// craft, the loop course) with the input's patches over its directory and its records, then the
// race's start and a few dozen frames with the chase camera. A start the damage makes impossible
// is refused with its reason; one that goes ahead races whatever loaded. Nothing crashes,
// nothing reads or writes outside its blocks (the sanitizers watch).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "boat/engine/r2.h"
#include "console/base/settings.h"
#include "tests/boat/boatsim/race.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
constexpr uint32_t kFrames = 40;
constexpr int kPatches = 24;
constexpr uint32_t kCountAt = 44; // the header's entry count

// Input: a set-up byte (bits 0-2 the racers less one, bit 3 a human, bit 4 the directory zeroed,
// bits 5-6 the camera), then patches of eight bytes: the entry (by its place in the directory),
// what to change (0 a word of its directory entry, 1 a word of its record, 2 a word of its
// record with bits flipped), the word's place and the value.
struct World
{
  std::vector<uint8_t> pristine;
  std::filesystem::path folder;
  int fd = -1;
  uint32_t count = 0;
  // What the last input changed, put back before the next one's patches.
  std::vector<std::pair<uint32_t, uint32_t>> touched;

  uint32_t Word(uint32_t at) const
  {
    uint32_t v = 0;
    if (at + 4 <= pristine.size())
      std::memcpy(&v, &pristine[at], 4);
    return v;
  }
  void Write(uint32_t at, const void* bytes, uint32_t length)
  {
    if (at >= pristine.size())
      return;
    length = std::min<uint32_t>(length, static_cast<uint32_t>(pristine.size()) - at);
    if (::pwrite(fd, bytes, length, at) != static_cast<ssize_t>(length))
      std::abort();
    touched.emplace_back(at, length);
  }
  void Restore()
  {
    for (const auto& [at, length] : touched)
      if (::pwrite(fd, &pristine[at], length, at) != static_cast<ssize_t>(length))
        std::abort();
    touched.clear();
  }
};

World& TheWorld()
{
  static World* world = []
  {
    auto* w = new World;
    std::ifstream in(std::string(BOATSIM_WORLD_DIR) + "/boatsim.r2", std::ios::binary);
    w->pristine.assign(std::istreambuf_iterator<char>(in), {});
    if (w->pristine.size() < R2_DIRECTORY_OFFSET)
    {
      std::fprintf(stderr, "race_fuzz: no world file in %s\n", BOATSIM_WORLD_DIR);
      std::abort();
    }
    w->count = w->Word(kCountAt);
    w->folder =
        std::filesystem::temp_directory_path() / ("boat_race_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(w->folder);
    const std::string path = (w->folder / "boatsim.r2").string();
    w->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (w->fd < 0 || ::pwrite(w->fd, w->pristine.data(), w->pristine.size(), 0) !=
                         static_cast<ssize_t>(w->pristine.size()))
      std::abort();
    console::SetSetting("CONSOLE_HOST_ROOT", w->folder.string());
    std::atexit(
        []
        {
          std::error_code ec;
          std::filesystem::remove_all(TheWorld().folder, ec);
        });
    return w;
  }();
  return *world;
}

void Patch(World& w, const uint8_t* p)
{
  if (w.count == 0)
    return;
  const uint32_t entry = R2_DIRECTORY_OFFSET + (p[0] % w.count) * R2_DIR_ENTRY_SIZE;
  const uint32_t place = static_cast<uint32_t>(p[2] | p[3] << 8);
  uint32_t value;
  std::memcpy(&value, p + 4, 4);
  switch (p[1] % 3)
  {
  case 0:
    w.Write(entry + (place % (R2_DIR_ENTRY_SIZE / 4)) * 4, &value, 4);
    return;
  default:
  {
    const uint32_t offset = w.Word(entry), words = w.Word(entry + 4) / 4;
    if (words == 0)
      return;
    const uint32_t at = offset + (place % words) * 4;
    if (p[1] % 3 == 2)
      value ^= w.Word(at);
    w.Write(at, &value, 4);
    return;
  }
  }
}

// Seeds: the whole world raced by one to eight racers, with and without a human; the directory
// zeroed; one patch of each kind on the first entries.
void WriteSeeds()
{
  for (uint8_t setup : {0, 3, 7, 8 | 3, 16 | 3, 32 | 7})
    fuzz_seeds::Write("setup" + std::to_string(setup), std::vector<uint8_t>{setup});
  for (uint8_t what = 0; what < 3; ++what)
    for (uint8_t entry : {0, 1, 5})
      fuzz_seeds::Write("patch" + std::to_string(what) + "-" + std::to_string(entry),
                        std::vector<uint8_t>{3, entry, what, 1, 0, 0xFF, 0xFF, 0, 0});
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(&WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  World& w = TheWorld();
  w.Restore();
  const uint8_t setup = size > 0 ? data[0] : 0;
  if (setup & 16)
  {
    const std::vector<uint8_t> zeros(size_t(w.count) * R2_DIR_ENTRY_SIZE, 0);
    w.Write(R2_DIRECTORY_OFFSET, zeros.data(), static_cast<uint32_t>(zeros.size()));
  }
  for (size_t at = 1; at + 8 <= size && at < 1 + 8 * kPatches; at += 8)
    Patch(w, data + at);

  boatsim::Options o;
  o.racers = 1 + (setup & 7);
  o.humans = (setup >> 3) & 1;
  o.camera = (setup >> 5) & 3;
  o.countdown = 4;
  o.pilot = o.humans != 0;
  std::string error;
  if (!boatsim::Start(o, &error))
  {
    if (error.empty())
      __builtin_trap(); // a refused start says why
    return 0;
  }
  while (boatsim::FrameCount() < kFrames)
    boatsim::Frame();
  return 0;
}
