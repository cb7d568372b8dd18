// launcher_layers_test.cpp -- the menu's still layers kept as pictures (drawn once per item, then
// copied in with the banner's rectangle drawn again, or copied in as kept for its colour) give
// the very pixels of the layers drawn one by one: the whole 32-bit draw buffer after every frame
// of a walk through the items, long enough on one item for the banner's colours to come round,
// an extras frame and a release of the kept layers between (layers_probe.cpp).
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/boot_run.h"

namespace
{
struct Frame
{
  int item;
  std::string hash;
};

std::vector<Frame> Frames(const std::string& out)
{
  std::vector<Frame> frames;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
  {
    int frame = 0, item = 0;
    char hash[17] = {};
    if (std::sscanf(line.c_str(), "layers: frame %d item %d hash %16s", &frame, &item, hash) == 3)
      frames.push_back({item, hash});
  }
  return frames;
}

TEST(LauncherLayers, KeptLayersGiveThePixelsOfLayersDrawnOneByOne)
{
  auto run = [](const std::string& args)
  { return bootrun::Run({.disc = "hublayers", .args = args, .frames = 3000}).out; };
  auto kept = std::async(std::launch::async, run, "");
  const std::string oneByOne = run("one-by-one");
  const std::string cached = kept.get();
  const std::vector<Frame> a = Frames(cached), b = Frames(oneByOne);
  ASSERT_EQ(a.size(), 79u) << cached;
  ASSERT_EQ(b.size(), a.size()) << oneByOne;
  std::set<std::string> distinct;
  for (size_t i = 0; i < a.size(); i++)
  {
    EXPECT_EQ(a[i].item, b[i].item);
    EXPECT_EQ(a[i].hash, b[i].hash) << "frame " << i << ", item " << a[i].item;
    distinct.insert(a[i].hash);
    // The banner's colour moves every frame, the same item or not.
    if (i > 0)
    {
      EXPECT_NE(a[i].hash, a[i - 1].hash) << "frame " << i;
    }
  }
  EXPECT_EQ(distinct.size(), a.size());
}
} // namespace
