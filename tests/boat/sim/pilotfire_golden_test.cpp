// pilotfire_golden_test.cpp -- the boats with the pilot-flame booster fire (Vuduror, Rivivuzoz,
// Vavizira, Zizav Adado, Der Izuriv) and the Vode Davar,
// drawn whole at the player kind as the front end sets them up (slot 0, no light) from the
// generated assets, with their fire through their effect draws, in each booster state, against
// golden pictures.
#include <gtest/gtest.h>

#include <string>

#include "boat/engine/particle.h"
#include "boat/sim/banshee.h"
#include "boat/sim/boatfire.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/cutthroat.h"
#include "boat/sim/racer.h"
#include "boat/sim/thresher.h"
#include "boat/sim/tidalblade.h"
#include "boat/sim/tinytanic.h"
#include "boat/sim/torpedoes.h"
#include "console/ee/memory.h"
#include "tests/boat/sim/boat_golden_fixture.h"

namespace ee = console::ee;

namespace
{
using namespace boatgolden;

PoolParticle s_particle;

void WriteTextures()
{
  for (const char* name : {"TBBBOATPR10", "TBBBOATPR11"})
    backtest::WriteTexture(name, 8, 8, Grey);
  for (int i = 0; i < BOATFIRE_TEXTURES; ++i)
    backtest::WriteTexture(boatfire_TextureName(i), 8, 8, i < 7 ? Ignition : Fire, true);
  for (int i = 0; i < BOATFIRE_PILOT_TEXTURES; ++i)
    backtest::WriteTexture(boatfire_PilotTextureName(i), 8, 8, Pilot, true);
  for (int i = 0; i < 7; ++i)
    backtest::WriteTexture("TBFENGIFL2" + std::to_string(i), 8, 8, Fire, true);
}

struct BoatCase
{
  int boat;
  const char* stem;
  void (*effects)(PoolParticle*);
  int deployingFrames; // frames run for the deploying picture
  float distance;      // from the eye, so that the whole boat shows
};

// The boat brought to a booster state by its own frames: 1 deploying (the pilot lit where the
// boat has one), 2 deployed and burning, 3 stowing with the fire burning out.
RacerRecord* Boat(const BoatCase& c, int state)
{
  if (!OpenWorld("pilotgolden.r2", WriteTextures))
    return nullptr;
  RacerRecord* r = PlaceRacer(c.distance);
  WorldOb* ob = r->worldOb.get();
  r->controls.throttle = 0.6f; // the Zizav Adado's exhaust flames show
  if (!Load(r,
            [&]
            {
              boattypes_InitAll();
              boatLoadFns[c.boat](BOAT_LOD_PLAYER, 0, r, 0);
            }))
    return nullptr;
  r->pickupSeconds = 5.0f;
  if (state == 1)
    for (int i = 0; i < c.deployingFrames; ++i)
      boatFrameFns[c.boat](ob);
  if (state >= 2)
  {
    r->controls.buttons = 2;
    for (int i = 0; i < 400 && r->physBoat.boosterState != 2; ++i)
      boatFrameFns[c.boat](ob);
    for (int i = 0; i < 12; ++i)
      boatFrameFns[c.boat](ob);
  }
  if (state == 3)
  {
    r->pickupSeconds = 0.0f;
    for (int i = 0; i < 14 && r->physBoat.boosterState != 3; ++i)
      boatFrameFns[c.boat](ob);
    for (int i = 0; i < 3; ++i)
      boatFrameFns[c.boat](ob);
  }
  return r;
}

std::string Picture(const BoatCase& c, RacerRecord* r, const std::string& golden)
{
  return boatgolden::Picture(
      r, boatDrawFns[c.boat],
      [&]
      {
        s_particle = PoolParticle{};
        s_particle.f[4] = 1.0f;
        (&s_particle.flags)[15] = ee::AddrOf(r);
        c.effects(&s_particle);
      },
      golden);
}

const BoatCase kBoats[] = {{0, "vuduror", banshee_DrawEffects, 27, 26.0f},
                           {4, "rivivuzoz", torpedoes_DrawEffects, 30, 34.0f},
                           {7, "vavizira", thresher_DrawEffects, 27, 30.0f},
                           {12, "vode_davar", tinytanic_DrawEffects, 18, 75.0f},
                           {1, "zizav_adado", tidalblade_DrawEffects, 50, 28.0f},
                           {5, "der_izuriv", cutthroat_DrawEffects, 25, 28.0f}};
const char* const kStates[] = {"at_rest", "deploying", "deployed_burning", "stowing_burning_out"};
} // namespace

TEST(PilotFireBoatPictures, EachBoosterState)
{
  for (const BoatCase& c : kBoats)
    for (int state = 0; state < 4; ++state)
    {
      const std::string golden = std::string(c.stem) + "_" + kStates[state];
      SCOPED_TRACE(golden);
      RacerRecord* r = Boat(c, state);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->physBoat.boosterState, state);
      EXPECT_EQ(Picture(c, r, golden), "");
    }
}
