// tinytanic.cpp -- the Vode Davar (boat 12): a recorded booster animation, two counter-rotating
// propellers, the nine-state booster fire at one nozzle and a horn at random intervals. Never a
// computer boat.
#include "boat/sim/tinytanic.h"

#include "boat/sim/recordedboat.h"

namespace
{
RecordedBoatAssets s_assets;

const RecordedBoatDesc kDesc = {
    12,
    "VODE DAVAR",
    "NOT ENOUGH MEMORY FOR ALL OF VODE DAVAR!\n",
    "Vode Davar",
    "ERROR: WHY IS VODE DAVAR BEING LOADED AS A DRONE?\n",
    6,
    3,
    {0.0f, 5.0f, -15.0f},
    0,
    "ABBTINYPUP0",
    0,
    2,
    {{-2.327f, -0.734f, -38.247f}, {2.327f, -0.734f, -38.247f}},
    nullptr,
    {"GBFTINY", "GBFTINY", nullptr, nullptr, true},
    {{0.0f, 9.7f, -25.0f}, {0.0f, 0.0f, 0.0f}},
    1,
    tinytanic_DrawEffects,
};
} // namespace

void tinytanic_Load(int kind, int slot, RacerRecord* racer, int wantLight)
{
  recordedboat_Load<TinytanicState>(kDesc, s_assets, kind, slot, racer, wantLight);
}

void tinytanic_Update(WorldOb* ob)
{
  recordedboat_Update<TinytanicState>(kDesc, s_assets, ob);
}

void tinytanic_Draw(WorldOb* ob)
{
  recordedboat_Draw<TinytanicState>(kDesc, s_assets, ob);
}

void tinytanic_DrawEffects(PoolParticle* particle)
{
  recordedboat_DrawEffects<TinytanicState>(kDesc, s_assets, particle);
}

int tinytanic_Init()
{
  s_assets.fire.variant = BOATFIRE_PLAIN;
  recordedboat_Init<TinytanicState>(kDesc, s_assets);
  return 1;
}
