// missbehave_golden_test.cpp -- the Rizi Dovuzu of the player kind drawn whole (hull, fins, fan,
// mast, propeller, and its fire through the effects draw) from the generated craft assets, in
// each booster state, against golden pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/particle.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/r2.h"
#include "boat/engine/render_standins.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"
#include "boat/sim/boats.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/missbehave.h"
#include "boat/sim/racer.h"
#include "console/ee/memory.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tools/mkboatassets/boatassets_builder.h"

namespace ee = console::ee;

namespace
{
PoolParticle s_particle;

// The pictures of the textures the boat binds (the back end reads them from the host root).
uint32_t Grey(uint32_t x, uint32_t y)
{
  return ((x + y) & 1) ? 0xFFB0B0B0u : 0xFF808080u;
}
uint32_t Ignition(uint32_t x, uint32_t y)
{
  return ((x ^ y) & 2) ? 0xC040E0FFu : 0xA020A0FFu;
}
uint32_t Fire(uint32_t x, uint32_t y)
{
  return ((x + 2 * y) & 3) ? 0xC02080FFu : 0x901040E0u;
}

void WriteTextures()
{
  for (const char* name : {"TBBBOATPR10", "TBBBOATPR11", "TBFMISSBO11", "TBFMISSBO12"})
    backtest::WriteTexture(name, 8, 8, Grey);
  for (int i = 0; i < MISSBEHAVE_FIRE_TEXTURES; ++i)
    backtest::WriteTexture(missbehave_FireTextureName(i), 8, 8, i < 7 ? Ignition : Fire, true);
}

// The boat loaded at the player kind and brought to a booster state by its own frames.
RacerRecord* Boat(int boosterState)
{
  meshtest::Start();
  WriteTextures();
  std::string error;
  if (!meshtest::WriteWorld("golden.r2", boatassets::Entries(), &error))
  {
    ADD_FAILURE() << error;
    return nullptr;
  }
  file_Init();
  r2_Init();
  if (r2_Open("golden.r2") != 1)
  {
    ADD_FAILURE() << "golden.r2 does not open";
    return nullptr;
  }
  obsys_Init();
  boats_Init();
  RacerRecord* r = &racer_Table[0];
  *r = RacerRecord{};
  WorldOb* ob = &boats_Slots[0];
  worldob_Init(ob);
  ob->racer = r;
  r->worldOb = ob;
  r->tachometer = 3000.0f;
  // Seen from behind and to the left, a little above.
  orient_SetEuler(&ob->orient, 0x1800, 0x0600, 0);
  ob->orient.pos[0] = 0.0f;
  ob->orient.pos[1] = -4.0f;
  ob->orient.pos[2] = 22.0f;
  testing::internal::CaptureStdout();
  missbehave_Init();
  missbehave_Load(BOAT_LOD_PLAYER, 0, r, 1);
  const std::string said = testing::internal::GetCapturedStdout();
  if (r->loadStatus != 3)
  {
    ADD_FAILURE() << "load status " << r->loadStatus << ": " << said;
    return nullptr;
  }
  auto* s = static_cast<MissBehaveState*>(r->boatState.get());
  // State 1 half way up; 2 deployed and burning; 3 stowing half way with the fire burning out.
  r->pickupSeconds = 5.0f;
  if (boosterState >= 1)
    for (int i = 0; i < 21; ++i)
      missbehave_BoosterStep(r, s), missbehave_FireStep(r, s);
  if (boosterState >= 2)
  {
    r->controls.buttons = 2;
    for (int i = 0; i < 40; ++i)
      missbehave_BoosterStep(r, s), missbehave_FireStep(r, s);
  }
  if (boosterState >= 3)
  {
    r->pickupSeconds = 0.0f;
    for (int i = 0; i < 3; ++i)
      missbehave_BoosterStep(r, s), missbehave_FireStep(r, s);
  }
  return r;
}

std::string Picture(RacerRecord* r, const std::string& golden)
{
  vu1_LoadMicrocode();
  meshtest::FrontView();
  mesh3d_ResetLightRange();
  WorldOb* ob = r->worldOb.get();
  Xform boat;
  orient_ToXform(&boat, &ob->orient);
  mstack_Push(&boat);
  missbehave_Draw(ob);
  mstack_Pop();
  s_particle = missbehave_FireTemplate;
  (&s_particle.flags)[MISSBEHAVE_OWNER_WORD] = ee::AddrOf(r);
  missbehave_DrawEffects(&s_particle);
  ps2mesh_FlushStaging();
  ps2mesh_FlushOpaque();
  ps2mesh_FlushTranslucent();
  grBufferSwap(1);
  uint32_t w, h;
  const std::vector<uint32_t> frame = backtest::Frame(&w, &h);
  return backtest::MatchGolden(golden, w, h, frame);
}
} // namespace

TEST(RiziDovuzuPicture, EachBoosterState)
{
  const struct
  {
    int state;
    const char* golden;
    int fireState;
  } cases[] = {{0, "rizi_dovuzu_at_rest", -1},
               {1, "rizi_dovuzu_deploying", -1},
               {2, "rizi_dovuzu_deployed_burning", 7},
               {3, "rizi_dovuzu_stowing_burning_out", 8}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.golden);
    RacerRecord* r = Boat(c.state);
    ASSERT_NE(r, nullptr);
    auto* s = static_cast<MissBehaveState*>(r->boatState.get());
    EXPECT_EQ(s->boosterState, c.state);
    if (c.fireState >= 0)
    {
      EXPECT_EQ(s->fireState, c.fireState);
      EXPECT_EQ(s->fireOn, 1);
    }
    EXPECT_EQ(Picture(r, c.golden), "");
  }
}
