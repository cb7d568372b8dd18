// launcher_layers_test.cpp -- the menu's still layers kept as pictures (drawn once per item, then
// copied in, or put back only where the last frame drew, with the banner's rectangle drawn again
// or copied in as kept for its colour) and only what changed presented give the very pixels of
// the layers drawn one by one and presented whole: the whole 32-bit draw buffer and the 16-bit
// display after every frame of a walk through the items with the preview playing, long enough on
// one item for the banner's colours to come round, an extras frame and a release of the kept
// layers between (layers_probe.cpp).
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
  std::string hash, shown;
};

std::vector<Frame> Frames(const std::string& out)
{
  std::vector<Frame> frames;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
  {
    int frame = 0, item = 0;
    char hash[17] = {}, shown[17] = {};
    if (std::sscanf(line.c_str(), "layers: frame %d item %d hash %16s shown %16s", &frame, &item,
                    hash, shown) == 4)
      frames.push_back({item, hash, shown});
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
    EXPECT_EQ(a[i].shown, b[i].shown) << "frame " << i << " on screen, item " << a[i].item;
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
