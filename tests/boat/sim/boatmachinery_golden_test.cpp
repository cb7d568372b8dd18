// boatmachinery_golden_test.cpp -- the Hovercraft, Corvale, Dov Erezov, Zazazevav, Dor Eze and
// RE Ravi of the player kind, set up as the boat menu does (slot 0, no light) from the generated
// craft assets, drawn whole with their effects in each booster state against golden pictures.
#include <gtest/gtest.h>

#include <string>

#include "boat/engine/flow.h"
#include "boat/engine/particle.h"
#include "boat/engine/rand.h"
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
#include "tests/boat/sim/boat_golden_fixture.h"

namespace ee = console::ee;

namespace
{
using namespace boatgolden;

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
  int deploying;       // frames into the deploy for the deploying picture
  int stowing;         // frames into the stow for the stowing picture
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
  if (!OpenWorld("mgolden.r2", WriteTextures))
    return nullptr;
  rand_Seed();
  gameloop_FrameCounter = 100;
  RacerRecord* r = PlaceRacer(26.0f);
  r->boat = static_cast<uint16_t>(k.boat);
  WorldOb* ob = r->worldOb.get();
  r->boatXform = &ob->orient.rot[6];
  hovercraft_Init();
  corvale_Init();
  radhazard_Init();
  razorback_Init();
  seadog_Init();
  mpboat_Init();
  if (!Load(r, [&] { boatLoadFns[k.boat](BOAT_LOD_PLAYER, 0, r, 0); }))
    return nullptr;
  auto step = [&](int frames)
  {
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
  return boatgolden::Picture(
      r, boatDrawFns[k.boat],
      [&]
      {
        if (k.restingEffects || r->physBoat.boosterState != 0)
        {
          PoolParticle p = *k.templ;
          (&p.flags)[MISSBEHAVE_OWNER_WORD] = ee::AddrOf(r);
          k.effects(&p);
        }
      },
      golden);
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
