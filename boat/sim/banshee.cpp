// banshee.cpp -- the Vuduror (boat 0): a recorded booster animation, two rudder fins turned by the
// steering, one propeller and the booster fire with a pilot flame.
#include "boat/sim/banshee.h"

#include "boat/sim/recordedboat.h"

namespace
{
RecordedBoatAssets s_assets;

const RecordedBoatDesc kDesc = {
    0,
    "VUDUROR",
    "NOT ENOUGH MEMORY FOR ALL OF VUDUROR!\n",
    "Vuduror",
    nullptr,
    7,
    15,
    {0.0f, 5.0f, -15.0f},
    0,
    "ABBBANSPUP0",
    5,
    1,
    {{0.0f, -0.641f, -11.426f}, {0.0f, 0.0f, 0.0f}},
    "GBBBANSFIP0",
    {"GBFBANS", "GBBBANS", "GBBBANSFLP4", nullptr, true},
    {{-2.584f, 3.593f, -8.834f}, {2.584f, 3.593f, -8.834f}},
    2,
    banshee_DrawEffects,
};
} // namespace

void banshee_Load(int kind, int slot, RacerRecord* racer, int wantLight)
{
  recordedboat_Load<BansheeState>(kDesc, s_assets, kind, slot, racer, wantLight);
}

void banshee_Update(WorldOb* ob)
{
  recordedboat_Update<BansheeState>(kDesc, s_assets, ob);
}

void banshee_Draw(WorldOb* ob)
{
  recordedboat_Draw<BansheeState>(kDesc, s_assets, ob);
}

void banshee_DrawEffects(PoolParticle* particle)
{
  recordedboat_DrawEffects<BansheeState>(kDesc, s_assets, particle);
}

int banshee_Init()
{
  s_assets.fire.variant = BOATFIRE_PLAIN;
  recordedboat_Init<BansheeState>(kDesc, s_assets);
  // The fins' hinges: placed, tilted out about Z and raked about X.
  const float at[2][3] = {{-4.476f, 2.771f, -8.949f}, {4.476f, 2.771f, -8.949f}};
  for (int i = 0; i < 2; ++i)
  {
    Xform t, z, x, tz;
    xform_Translation(&t, at[i][0], at[i][1], at[i][2]);
    xform_RotationZ(&z, i == 0 ? 5186 : -5186);
    xform_RotationX(&x, -6276);
    xform_Mul(&tz, &t, &z);
    xform_Mul(&s_assets.partXforms[i], &tz, &x);
  }
  return 1;
}
