// loadeffect_picture_test.cpp -- the boat racer's picture loader: from the disk image (packed or
// stored) when asked and an image is open, else the whole-file load; a missing file, or one
// shorter than its header's byte count, loads nothing.
#include "port/ps2LoadEffect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "port/d2d_main.h"
#include "port/d2d_mem.h"
#include "port/di_rpc_ee.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#include "tests/port/rpc/fake_server.h"

void llSetMode(int) {}
void* mem_Alloc(uint32_t size)
{
  return console::ee::HeapAllocAligned(64, size);
}

namespace
{
namespace ee = console::ee;
using fake_server::Bytes;

// A w x h ".x16" picture of one grey; bytes overrides the header's pixel byte count.
Bytes Picture(int w, int h, uint32_t bytes = 0)
{
  Bytes out(64 + static_cast<size_t>(w * h * 2));
  out[0] = static_cast<uint8_t>(w);
  out[1] = static_cast<uint8_t>(w >> 8);
  out[2] = static_cast<uint8_t>(h);
  out[3] = static_cast<uint8_t>(h >> 8);
  const uint32_t count = bytes ? bytes : static_cast<uint32_t>(w * h * 2);
  std::memcpy(out.data() + 4, &count, 4);
  for (size_t i = 64; i + 1 < out.size(); i += 2)
    out[i] = 0x10, out[i + 1] = 0x42;
  return out;
}

TEST(LoadEffectPicture, FromTheDiskImageWhenAskedAndOpen)
{
  fake_server::Start();
  eeRpcInit(0);
  diInit();
  fake_server::AddFile("ps2data\\loading\\logo.x16", Picture(96, 40), true);
  fake_server::AddFile("ps2data\\loading\\plain.x16", Picture(32, 16), false);
  fake_server::AddFile("ps2data\\loading\\short.x16", Picture(32, 16, 32 * 16 * 2 + 200), false);
  ASSERT_GE(diOpenImage("host0:LOADER.IMG"), 0);
  ASSERT_TRUE(diIsImageOpen());
  ee::GsResetGraph(ee::GS_INTERLACE, ee::GS_NTSC, ee::GS_FIELD);
  d2dInitScreen(0);
  d2dInitBuffers16();

  D2dSurface logo{}, plain{}, shortPicture{}, missing{}, notFromImage{};
  EXPECT_EQ(loadEffectLoadPicture("ps2data\\loading\\logo.x16", &logo, 1, 1), 1);
  EXPECT_EQ(logo.width, 96);
  EXPECT_EQ(logo.height, 40);
  EXPECT_EQ(loadEffectLoadPicture("ps2data\\loading\\plain.x16", &plain, 0, 1), 1);
  EXPECT_EQ(plain.width, 32);
  EXPECT_EQ(loadEffectLoadPicture("ps2data\\loading\\short.x16", &shortPicture, 0, 1), 0);
  EXPECT_EQ(loadEffectLoadPicture("ps2data\\loading\\none.x16", &missing, 0, 1), 0);
  // Not from the image: the plain file on the host, which is not there.
  EXPECT_EQ(loadEffectLoadPicture("ps2data\\loading\\logo.x16", &notFromImage, 0, 0), 0);
}
} // namespace
