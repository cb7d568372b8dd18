// boatmachinery_golden_test.cpp -- the Hovercraft, Corvale, Dov Erezov, Zazazevav, Dor Eze and
// RE Ravi of the player kind, set up as the boat menu does (slot 0, no light) from the generated
// craft assets, drawn whole with their effects in each booster state against golden pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/particle.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/r2.h"
#include "boat/engine/rand.h"
#include "boat/engine/render_standins.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"
#include "boat/sim/boats.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/corvale.h"
#include "boat/sim/hovercraft.h"
#include "boat/sim/missbehave.h"
#include "boat/sim/mpboat.h"
#include "boat/sim/racer.h"
#include "boat/sim/radhazard.h"
#include "boat/sim/razorback.h"
#include "boat/sim/seadog.h"
#include "console/ee/memory.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tools/mkboatassets/boatassets_builder.h"

namespace ee = console::ee;

namespace
{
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
uint32_t Glow(uint32_t x, uint32_t y)
{
  return ((x + y) & 2) ? 0xC0FF9040u : 0x80FF6020u;
}

void WriteTextures()
{
  for (const char* name : {"TBBBOATPR10", "TBBBOATPR11", "TBFMISSBO11", "TBFMISSBO12"})
    backtest::WriteTexture(name, 8, 8, Grey);
  for (int i = 0; i < MISSBEHAVE_FIRE_TEXTURES; ++i)
    backtest::WriteTexture(missbehave_FireTextureName(i), 8, 8, i < 7 ? Ignition : Fire, true);
  for (int i = 0; i < RADHAZARD_FIRE_TEXTURES; ++i)
    backtest::WriteTexture(radhazard_FireTextureName(i), 8, 8, i < 6 ? Ignition : Fire, true);
  for (int i = 0; i < 7; ++i)
    backtest::WriteTexture("TBFENGIFL2" + std::to_string(i), 8, 8, Fire, true);
  for (int i = 0; i < 5; ++i)
    backtest::WriteTexture("TBBEXHABU5" + std::to_string(i), 8, 8, Ignition, true);
  for (int i = 1; i <= 4; ++i)
    backtest::WriteTexture("TBFRADHEL2" + std::to_string(i), 8, 8, Glow, true);
  for (const char* name : {"TBFRADHIF2A", "TBFRADHIF2B"})
    backtest::WriteTexture(name, 8, 8, Glow, true);
}

struct Kind
{
  int boat;
  const char* golden;
  PoolParticle* templ;
  PoolDraw effects;
  int deploying; // frames into the deploy for the deploying picture
  int stowing;   // frames into the stow for the stowing picture
  bool restingEffects; // its particle goes out at rest too
};

const Kind kBoats[] = {
    {11, "hovercraft", &hovercraft_FireTemplate, hovercraft_DrawEffects, 12, 3, true},
    {8, "corvale", &corvale_FireTemplate, corvale_DrawEffects, 15, 3, true},
    {2, "dov_erezov", &radhazard_FireTemplate, radhazard_DrawEffects, 15, 3, false},
    {6, "zazazevav", &razorback_FireTemplate, razorback_DrawEffects, 50, 30, true},
    {9, "dor_eze", &seadog_FireTemplate, seadog_DrawEffects, 25, 3, true},
    {10, "re_ravi", &mpboat_FireTemplate, mpboat_DrawEffects, 21, 3, true},
};

// The boat at the player kind, brought to a booster state by its own frames.
RacerRecord* Boat(const Kind& k, int boosterState)
{
  meshtest::Start();
  WriteTextures();
  std::string error;
  static const std::vector<r2build::Entry> entries = boatassets::Entries();
  if (!meshtest::WriteWorld("mgolden.r2", entries, &error))
  {
    ADD_FAILURE() << error;
    return nullptr;
  }
  file_Init();
  r2_Init();
  if (r2_Open("mgolden.r2") != 1)
  {
    ADD_FAILURE() << "the world does not open";
    return nullptr;
  }
  obsys_Init();
  boats_Init();
  rand_Seed();
  gameloop_FrameCounter = 100;
  RacerRecord* r = &racer_Table[0];
  *r = RacerRecord{};
  r->boat = static_cast<uint16_t>(k.boat);
  WorldOb* ob = &boats_Slots[0];
  worldob_Init(ob);
  ob->racer = r;
  r->worldOb = ob;
  r->boatXform = &ob->orient.rot[6];
  r->tachometer = 3000.0f;
  // Seen from behind and to the left, a little above.
  orient_SetEuler(&ob->orient, 0x1800, 0x0600, 0);
  ob->orient.pos[0] = 0.0f;
  ob->orient.pos[1] = -4.0f;
  ob->orient.pos[2] = 26.0f;
  hovercraft_Init();
  corvale_Init();
  radhazard_Init();
  razorback_Init();
  seadog_Init();
  mpboat_Init();
  testing::internal::CaptureStdout();
  boatLoadFns[k.boat](BOAT_LOD_PLAYER, 0, r, 0);
  const std::string said = testing::internal::GetCapturedStdout();
  if (r->loadStatus != 3)
  {
    ADD_FAILURE() << "load status " << r->loadStatus << ": " << said;
    return nullptr;
  }
  auto step = [&](int frames) {
    for (int i = 0; i < frames; ++i)
    {
      boatFrameFns[k.boat](ob);
      ++gameloop_FrameCounter;
    }
  };
  r->pickupSeconds = 5.0f;
  r->controls.throttle = 0.5f;
  r->controls.throttleRaw = 0.5f;
  if (boosterState == 1)
    step(k.deploying);
  if (boosterState >= 2)
  {
    step(200);
    r->controls.buttons = 2;
    r->physBoat.boostRequest = 1;
    step(12);
  }
  if (boosterState == 3)
  {
    r->pickupSeconds = 0.0f;
    step(k.stowing);
  }
  return r;
}

std::string Picture(const Kind& k, RacerRecord* r, const std::string& golden)
{
  vu1_LoadMicrocode();
  meshtest::FrontView();
  mesh3d_ResetLightRange();
  WorldOb* ob = r->worldOb.get();
  Xform boat;
  orient_ToXform(&boat, &ob->orient);
  mstack_Push(&boat);
  boatDrawFns[k.boat](ob);
  mstack_Pop();
  if (k.restingEffects || r->physBoat.boosterState != 0)
  {
    PoolParticle p = *k.templ;
    (&p.flags)[MISSBEHAVE_OWNER_WORD] = ee::AddrOf(r);
    k.effects(&p);
  }
  ps2mesh_FlushStaging();
  ps2mesh_FlushOpaque();
  ps2mesh_FlushTranslucent();
  grBufferSwap(1);
  uint32_t w, h;
  const std::vector<uint32_t> frame = backtest::Frame(&w, &h);
  return backtest::MatchGolden(golden, w, h, frame);
}
} // namespace

TEST(BoatMachineryPicture, EachBoatInEachBoosterState)
{
  const char* const states[4] = {"at_rest", "deploying", "deployed_firing", "stowing"};
  for (const Kind& k : kBoats)
    for (int state = 0; state < 4; ++state)
    {
      const std::string golden = std::string(k.golden) + "_" + states[state];
      SCOPED_TRACE(golden);
      RacerRecord* r = Boat(k, state);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->physBoat.boosterState, state);
      EXPECT_EQ(Picture(k, r, golden), "");
    }
}
