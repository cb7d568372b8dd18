// thresher.cpp -- the Vavizira (boat 7): a recorded booster animation, a stern thruster that turns
// with the steering while deployed and carries the fire nozzles, two counter-rotating propellers
// and the booster fire with a pilot flame.
#include "boat/sim/thresher.h"

#include "boat/sim/recordedboat.h"

namespace
{
RecordedBoatAssets s_assets;

const RecordedBoatDesc kDesc = {
    7,
    "VAVIZIRA",
    "NOT ENOUGH MEMORY FOR ALL OF VAVIZIRA!\n",
    "Vavizira",
    nullptr,
    7,
    15,
    {0.0f, 6.0f, -10.5f},
    2,
    "ABBTHREPUP0",
    5,
    2,
    {{-3.8f, -2.55f, -15.4f}, {3.8f, -2.55f, -15.4f}},
    "GBBTHREENP0",
    {"GBFTHRE", "GBBTHRE", "GBBTHREFLP1", nullptr, false},
    {{-3.577f, 5.344f, -1.712f}, {3.577f, 5.344f, -1.712f}},
    2,
    thresher_DrawEffects,
};
} // namespace

void thresher_Load(int kind, int slot, RacerRecord* racer, int wantLight)
{
  recordedboat_Load<ThresherState>(kDesc, s_assets, kind, slot, racer, wantLight);
}

void thresher_Update(WorldOb* ob)
{
  recordedboat_Update<ThresherState>(kDesc, s_assets, ob);
}

void thresher_Draw(WorldOb* ob)
{
  recordedboat_Draw<ThresherState>(kDesc, s_assets, ob);
}

void thresher_DrawEffects(PoolParticle* particle)
{
  recordedboat_DrawEffects<ThresherState>(kDesc, s_assets, particle);
}

int thresher_Init()
{
  s_assets.fire.variant = BOATFIRE_THRUSTER;
  recordedboat_Init<ThresherState>(kDesc, s_assets);
  return 1;
}
