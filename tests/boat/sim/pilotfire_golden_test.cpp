// pilotfire_golden_test.cpp -- the boats with the pilot-flame booster fire (Vuduror, Rivivuzoz,
// Vavizira, Zizav Adado, Der Izuriv) and the Vode Davar,
// drawn whole at the player kind as the front end sets them up (slot 0, no light) from the
// generated assets, with their fire through their effect draws, in each booster state, against
// golden pictures.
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
#include "boat/sim/banshee.h"
#include "boat/sim/boatfire.h"
#include "boat/sim/boats.h"
#include "boat/sim/cutthroat.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/racer.h"
#include "boat/sim/thresher.h"
#include "boat/sim/tidalblade.h"
#include "boat/sim/tinytanic.h"
#include "boat/sim/torpedoes.h"
#include "console/ee/memory.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tools/mkboatassets/boatassets_builder.h"

namespace ee = console::ee;

namespace
{
PoolParticle s_particle;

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
uint32_t Pilot(uint32_t x, uint32_t y)
{
  return ((x + y) & 2) ? 0xC0FF6020u : 0xA0C04010u;
}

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
  meshtest::Start();
  WriteTextures();
  std::string error;
  if (!meshtest::WriteWorld("pilotgolden.r2", boatassets::Entries(), &error))
  {
    ADD_FAILURE() << error;
    return nullptr;
  }
  file_Init();
  r2_Init();
  if (r2_Open("pilotgolden.r2") != 1)
  {
    ADD_FAILURE() << "pilotgolden.r2 does not open";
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
  r->controls.throttle = 0.6f; // the Zizav Adado's exhaust flames show
  orient_SetEuler(&ob->orient, 0x1800, 0x0600, 0);
  ob->orient.pos[0] = 0.0f;
  ob->orient.pos[1] = -4.0f;
  ob->orient.pos[2] = c.distance;
  testing::internal::CaptureStdout();
  boattypes_InitAll();
  boatLoadFns[c.boat](BOAT_LOD_PLAYER, 0, r, 0);
  const std::string said = testing::internal::GetCapturedStdout();
  if (r->loadStatus != 3)
  {
    ADD_FAILURE() << "load status " << r->loadStatus << ": " << said;
    return nullptr;
  }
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
  vu1_LoadMicrocode();
  meshtest::FrontView();
  mesh3d_ResetLightRange();
  WorldOb* ob = r->worldOb.get();
  Xform boat;
  orient_ToXform(&boat, &ob->orient);
  mstack_Push(&boat);
  boatDrawFns[c.boat](ob);
  mstack_Pop();
  s_particle = PoolParticle{};
  s_particle.f[4] = 1.0f;
  (&s_particle.flags)[15] = ee::AddrOf(r);
  c.effects(&s_particle);
  ps2mesh_FlushStaging();
  ps2mesh_FlushOpaque();
  ps2mesh_FlushTranslucent();
  grBufferSwap(1);
  uint32_t w, h;
  const std::vector<uint32_t> frame = backtest::Frame(&w, &h);
  return backtest::MatchGolden(golden, w, h, frame);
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
