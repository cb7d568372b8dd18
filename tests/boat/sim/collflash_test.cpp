// collflash_test.cpp -- the collision flash: its four drawn frames, three slots, flashes out of
// view that still age, nothing drawn after the race start's reset or without the mesh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/ps2draw.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/view.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"
#include "boat/sim/collflash.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/game_standin.h"

namespace
{
Xform g_view;

// The flash mesh in the world file, loaded; the camera at the origin looking along +z.
void Start(bool withMesh = true)
{
  r2test::Reset();
  standins_Log().recordOnly = true;
  boat_game::Reset();
  std::vector<r2build::Entry> entries = {r2test::Data("GBBOTHERHP0", 64)};
  if (withMesh)
    entries.push_back(r2build::MeshEntry("GBFCOLLFLH0", r2build::Mesh{}));
  r2test::WriteR2("flash.r2", entries);
  ASSERT_EQ(r2_Open("flash.r2"), 1);
  obsys_Init();
  physcoll_Startup();
  physcoll_FlashesDrawn = 0;
  xform_Identity(&g_view);
  view_SetXform(&g_view);
  gameloop_FrameCounter = 100;
}

WorldOb* Boat(float z)
{
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  worldob_Init(ob);
  ob->scale = 1.0f;
  orient_Identity(&ob->orient);
  ob->orient.pos[2] = z;
  return ob;
}

int Active()
{
  int n = 0;
  for (const PhysFlash& s : physcoll_Flashes)
    n += s.active;
  return n;
}

// A hit at (1, 2, 3) in the boat's frame.
void Flash(WorldOb* boat)
{
  PhysContact c{};
  c.worldOb = boat;
  c.localPoint[0] = 1.0f;
  c.localPoint[1] = 2.0f;
  c.localPoint[2] = 3.0f;
  physcoll_StartFlash(&c);
}
} // namespace

TEST(BoatCollFlash, FourFramesGrowingThenFreed)
{
  Start();
  testing::internal::CaptureStdout();
  physcoll_Load();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The race start resets after loading: the mesh is still loaded and stays.
  physcoll_Reset();
  ASSERT_NE(physcoll_FlashMesh, nullptr);
  Flash(Boat(100.0f));
  std::vector<float> sizes;
  std::vector<uint32_t> alphas;
  for (int frame = 0; frame < 6; ++frame)
  {
    const uint32_t before = physcoll_FlashesDrawn;
    const float size = physcoll_Flashes[0].size;
    physcoll_Update();
    if (physcoll_FlashesDrawn != before)
    {
      sizes.push_back(size);
      alphas.push_back(ps2draw_SpriteColor >> 24);
    }
    ++gameloop_FrameCounter;
  }
  EXPECT_EQ(sizes, (std::vector<float>{15, 20, 25, 30}));
  EXPECT_EQ(alphas, (std::vector<uint32_t>{255, 255, 255, 102}));
  EXPECT_EQ(Active(), 0);
}

TEST(BoatCollFlash, ThreeSlotsAndFlashesOutOfView)
{
  Start();
  physcoll_Load();
  // Behind the camera, 700 away, in view: all three age; a fourth at once is dropped.
  Flash(Boat(-10.0f));
  Flash(Boat(697.0f)); // 700 with the point's z
  Flash(Boat(50.0f));
  Flash(Boat(60.0f));
  EXPECT_EQ(Active(), 3);
  EXPECT_EQ(physcoll_Flashes[2].owner->orient.pos[2], 50.0f);
  for (int frame = 0; frame < 4; ++frame)
  {
    physcoll_Update();
    ++gameloop_FrameCounter;
  }
  EXPECT_EQ(physcoll_FlashesDrawn, 4u); // only the one in view, four times
  EXPECT_EQ(Active(), 0);
  // Slots free again: a new flash starts.
  Flash(Boat(60.0f));
  EXPECT_EQ(Active(), 1);
  // After a reset nothing is drawn, even from slots that were active.
  physcoll_Reset();
  physcoll_Update();
  EXPECT_EQ(physcoll_FlashesDrawn, 4u);
  EXPECT_EQ(Active(), 0);
}

TEST(BoatCollFlash, MeshDroppedOnceItsObjectIsGone)
{
  Start();
  const ObjectMark mark = obsys_GetMark();
  physcoll_Load();
  ASSERT_NE(physcoll_FlashMesh, nullptr);
  obsys_Release(mark);
  physcoll_Reset();
  EXPECT_EQ(physcoll_FlashMesh, nullptr);
  Flash(Boat(50.0f));
  EXPECT_EQ(Active(), 0);

  // A world file without it: the message, no flash.
  Start(false);
  testing::internal::CaptureStdout();
  physcoll_Load();
  EXPECT_NE(
      testing::internal::GetCapturedStdout().find("physcoll: Could not load 'GBFCOLLFLH0'.\n"),
      std::string::npos);
  Flash(Boat(50.0f));
  physcoll_Update();
  EXPECT_EQ(Active(), 0);
  EXPECT_EQ(physcoll_FlashesDrawn, 0u);
}
