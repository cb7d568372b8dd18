// boatstartup_test.cpp -- the start-up table alone sets every boat type's fixed transforms
// (nozzles, stacks, hinges, roof lights, pipes): no boat type's own start-up is called here, and
// every boat of the player kind, through a booster run with its fire, draws no part and no effect
// through a transform that collapses it. The only test of its program, so that nothing has run a
// boat's start-up before it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/particle.h"
#include "boat/engine/ps2mesh.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/sector.h"
#include "boat/engine/view.h"
#include "boat/engine/worldob.h"
#include "boat/sim/boats.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/game.h"
#include "boat/sim/missbehave.h"
#include "boat/sim/racer.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkboattrack/boattrack_builder.h"

namespace
{
// The 3 x 3 part's determinant of an object block's model matrix (0 for a collapsed part).
float Determinant(const Ps2ObjectBlock& b)
{
  const float(*m)[4] = b.model;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

const Ps2ObjectBlock* FirstBlock()
{
  ps2mesh_ResetBuffers();
  ps2mesh_BeginObject(0);
  const Ps2ObjectBlock* first = ps2mesh_CurrentBlock();
  ps2mesh_ResetBuffers();
  return first;
}

// Blocks handed over since `before` (the current block then; null: none yet).
std::vector<const Ps2ObjectBlock*> BlocksSince(const Ps2ObjectBlock* first,
                                               const Ps2ObjectBlock* before)
{
  std::vector<const Ps2ObjectBlock*> out;
  const Ps2ObjectBlock* now = ps2mesh_CurrentBlock();
  if (!now)
    return out;
  for (const Ps2ObjectBlock* b = before ? before + 1 : first; b <= now; ++b)
    out.push_back(b);
  return out;
}

// A fresh engine and world, then the start-up table, the loop course and the view: the boat is
// put side on in front of it, so that nothing is culled.
void StartWorld()
{
  static bool written = false;
  r2test::Reset(16u << 20);
  standins_Log().recordOnly = true;
  boat_game::Reset();
  if (!written)
    r2test::WriteR2("startup.r2", boatassets::Entries());
  written = true;
  ASSERT_EQ(r2_Open("startup.r2"), 1);
  obsys_Init();
  testing::internal::CaptureStdout();
  const int ok = boat_game::RunStartup() & boattypes_InitAll();
  sector_Init();
  sector_LoadCache(boat_fakes::PlaceTrack(boattrack::TrackEntry(boattrack::LoopCourse())), 0);
  particle_Reset();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(ok, 1);
  hudRacePhase = 4;
  StateMgrMode = 5;
  gfx_FullScreenClip();
  gfx_SetProjection(16384, 2000.0f);
  view_InitCounters();
  mesh3d_Init();
  Xform eye;
  xform_Identity(&eye);
  view_SetXform(&eye);
  ps2view_SetCamera(&eye);
  ps2view_Load();
}
} // namespace

TEST(BoatStartup, TheStartUpTableSetsEveryBoatsFixedTransforms)
{
  for (int b = 0; b < BOAT_TYPES; ++b)
  {
    SCOPED_TRACE(boatNames[b]);
    StartWorld();
    RacerRecord& r = racer_Table[0];
    r = RacerRecord{};
    r.boat = static_cast<uint16_t>(b);
    WorldOb* ob = &boats_Slots[0];
    worldob_Init(ob);
    ob->racer = &r;
    r.worldOb = ob;
    r.boatXform = &ob->orient.rot[6];
    racerCount = 1;
    racerList[0] = &r;
    orient_SetEuler(&ob->orient, 0x1800, 0x0600, 0);
    ob->orient.pos[0] = 0.0f;
    ob->orient.pos[1] = -4.0f;
    ob->orient.pos[2] = 26.0f;
    ob->tws.x = ob->orient.pos[0];
    ob->tws.z = ob->orient.pos[2];
    ob->tws.radius = 10.0f;
    testing::internal::CaptureStdout();
    boatLoadFns[b](BOAT_LOD_PLAYER, 0, &r, 1);
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(r.loadStatus, 3) << said;
    r.pickupSeconds = 8.0f;
    r.tachometer = 5000.0f;
    r.controls.throttle = r.controls.throttleRaw = 0.8f;
    const Ps2ObjectBlock* first = FirstBlock();
    ASSERT_NE(first, nullptr);
    int drawn = 0, collapsed = 0, fired = 0;
    // Deploying, deployed and firing with the button held, then stowing once the seconds are
    // gone; each frame the boat's draw and the draws of the particles its update let out (its
    // fire, glows and puffs).
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 420; ++frame)
    {
      const int32_t top = particle_HighTop;
      r.controls.buttons = frame < 300 ? 2u : 0u;
      r.physBoat.boostRequest = frame < 300 ? 1 : 0;
      if (frame == 300)
        r.pickupSeconds = 0.0f;
      boatFrameFns[b](ob);
      fired += r.physBoat.boosterState == 2;
      ps2mesh_ResetBuffers();
      Xform at;
      orient_ToXform(&at, &ob->orient);
      mstack_Push(&at);
      boatDrawFns[b](ob);
      mstack_Pop();
      for (int32_t i = particle_HighTop + 1; i <= top; ++i)
        if (particle_Pool[i].draw)
          particle_Pool[i].draw.get()(&particle_Pool[i]);
      for (const Ps2ObjectBlock* blk : BlocksSince(first, nullptr))
      {
        ++drawn;
        if (!(std::fabs(Determinant(*blk)) > 1e-9f))
          ++collapsed;
      }
      ps2mesh_ResetBuffers();
      particle_UpdateAll();
      ++gameloop_FrameCounter;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out.substr(0, 400);
    EXPECT_GT(fired, 60);
    EXPECT_GE(drawn, 420);
    EXPECT_EQ(collapsed, 0);
  }
}
