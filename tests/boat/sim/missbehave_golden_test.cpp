// missbehave_golden_test.cpp -- the Rizi Dovuzu of the player kind drawn whole (hull, fins, fan,
// mast, propeller, and its fire through the effects draw) from the generated craft assets, in
// each booster state, against golden pictures.
#include <gtest/gtest.h>

#include <string>

#include "boat/engine/particle.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/missbehave.h"
#include "boat/sim/racer.h"
#include "console/ee/memory.h"
#include "tests/boat/sim/boat_golden_fixture.h"

namespace ee = console::ee;

namespace
{
using namespace boatgolden;

PoolParticle s_particle;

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
  if (!OpenWorld("golden.r2", WriteTextures))
    return nullptr;
  RacerRecord* r = PlaceRacer(22.0f);
  if (!Load(r,
            [&]
            {
              missbehave_Init();
              missbehave_Load(BOAT_LOD_PLAYER, 0, r, 1);
            }))
    return nullptr;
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
  return boatgolden::Picture(
      r, missbehave_Draw,
      [&]
      {
        s_particle = missbehave_FireTemplate;
        (&s_particle.flags)[MISSBEHAVE_OWNER_WORD] = ee::AddrOf(r);
        missbehave_DrawEffects(&s_particle);
      },
      golden);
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
