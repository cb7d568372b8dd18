// torpedoes.cpp -- the Rivivuzoz (boat 4): a recorded booster animation, two counter-rotating
// propellers and the booster fire with a pilot flame. Its messages call it by its older names.
#include "boat/sim/torpedoes.h"

#include "boat/sim/recordedboat.h"

namespace
{
RecordedBoatAssets s_assets;

const RecordedBoatDesc kDesc = {
    4,
    "DAMN",
    "NOT ENOUGH MEMORY FOR ALL OF DAMN!\n",
    "Vozi",
    nullptr,
    5,
    15,
    {0.0f, 5.0f, -15.0f},
    0,
    "ABBDAMNPUP0",
    15,
    2,
    {{-3.747f, -1.24f, -16.4f}, {3.747f, -1.24f, -16.4f}},
    nullptr,
    {"GBFDAMN", "GBFDAMN", "GBFDAMNFLP1", nullptr, true},
    {{-3.94f, 1.75f, -19.15f}, {3.94f, 1.75f, -19.15f}},
    2,
    torpedoes_DrawEffects,
};
} // namespace

void torpedoes_Load(int kind, int slot, RacerRecord* racer, int wantLight)
{
  recordedboat_Load<TorpedoesState>(kDesc, s_assets, kind, slot, racer, wantLight);
}

void torpedoes_Update(WorldOb* ob)
{
  recordedboat_Update<TorpedoesState>(kDesc, s_assets, ob);
}

void torpedoes_Draw(WorldOb* ob)
{
  recordedboat_Draw<TorpedoesState>(kDesc, s_assets, ob);
}

void torpedoes_DrawEffects(PoolParticle* particle)
{
  recordedboat_DrawEffects<TorpedoesState>(kDesc, s_assets, particle);
}

int torpedoes_Init()
{
  s_assets.fire.variant = BOATFIRE_PLAIN;
  recordedboat_Init<TorpedoesState>(kDesc, s_assets);
  return 1;
}
