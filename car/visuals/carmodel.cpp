// carmodel.cpp -- car model assembly: the model-id table and the cars' instance trees.
#include "car/visuals/carmodel.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "car/core/flow.h"
#include "car/core/mode.h"
#include "car/core/model.h"
#include "car/core/race.h"
#include "car/sim/racer.h"

uint16_t g_modelIds[MODEL_ID_COUNT];
PictureRecord* g_rimPictures[RIM_COUNT];
uint16_t g_fxPictureIds[FX_PICTURE_COUNT];
CarModelSlot g_carModelSlots[CAR_MODEL_SLOTS];
uint8_t g_texturesLinked[CAR_MODEL_SLOTS];

namespace
{
constexpr int ALL_SETS = RES_SLOT_COUNT - 1;

uint16_t Resolve(const char* name, int firstSet, int lastSet)
{
  const int id = model_FindByName(name, firstSet, lastSet);
  return id < 0 ? MODEL_ID_NONE : static_cast<uint16_t>(id);
}

void EmptySlot(CarModelSlot& s)
{
  std::memset(&s, 0xFF, sizeof s); // every piece -1: absent
}

// The nine part models of slot s from car type t in data set `set` (-1: none, all missing).
void ResolveParts(int slot, int carType, int set)
{
  const char* prefix = carmodel_CarPrefix(carType);
  for (int p = 0; p < CAR_PART_COUNT; ++p)
  {
    uint16_t& id = g_modelIds[slot * CAR_PART_COUNT + p];
    id = MODEL_ID_NONE;
    if (!prefix || set < 0)
      continue;
    char name[RES_NAME_SIZE + 8];
    std::snprintf(name, sizeof name, "%s%s", prefix, carmodel_PartSuffix(p));
    id = Resolve(name, set, set);
  }
}
} // namespace

void carmodel_ResolveWeaponModels()
{
  const bool mines = g_hiddenMineOption1 || g_hiddenMineOption2;
  for (int e = MODEL_ENTRY_WHEEL + 1; e < MODEL_ID_COUNT; ++e)
  {
    const char* name = e == MODEL_ENTRY_CONE && mines ? "MINEG1" : carmodel_EntryName(e);
    g_modelIds[e] = Resolve(name, 0, ALL_SETS);
  }
  for (int e : {MODEL_ENTRY_HEADLIGHT_F, MODEL_ENTRY_HEADLIGHT_S})
    if (ModelRecord* m = g_modelIds[e] != MODEL_ID_NONE ? model_Get(g_modelIds[e]) : nullptr)
      m->radius = 100.0f;
  tobj_Load();
}

void carmodel_ResolveModels(int loadAll)
{
  if (loadAll)
  {
    for (CarModelSlot& s : g_carModelSlots)
      EmptySlot(s);
    if (g_gameMode & MODE_CARSEL)
    {
      carview_ResetPartRecords();
      for (int e = 0; e < CAR_MODEL_SLOTS * CAR_PART_COUNT; ++e)
        g_modelIds[e] = 0;
    }
    else
    {
      // The race uses set-up entries 0-5; the other race slots hold no car.
      for (int slot = 0; slot < CAR_TYPES; ++slot)
      {
        const bool entry = slot < RACE_SLOTS;
        ResolveParts(slot, entry ? g_raceSetup[slot].carType : -1,
                     entry ? g_carSlotDataSet[slot] : -1);
        g_texturesLinked[slot] = 0;
      }
    }
  }
  // A missing rim takes the first picture record of data set 0.
  for (int r = 0; r < RIM_COUNT; ++r)
  {
    char name[RES_NAME_SIZE + 1];
    carmodel_RimName(r, name, sizeof name);
    g_rimPictures[r] = model_FindPicture(name, nullptr, 0, ALL_SETS);
    if (!g_rimPictures[r])
      g_rimPictures[r] = model_GetPicture(0);
  }
  g_modelIds[MODEL_ENTRY_WHEEL] = Resolve(carmodel_EntryName(MODEL_ENTRY_WHEEL), 0, ALL_SETS);
  for (int k = 0; k < FX_PICTURE_COUNT; ++k)
    model_FindPicture(carmodel_FxPictureName(k), &g_fxPictureIds[k], 0, ALL_SETS);
}

void carmodel_FindPartModels(int16_t slot, int16_t carType, int16_t dataSet)
{
  if (slot >= 0 && slot < CAR_MODEL_SLOTS)
    ResolveParts(slot, carType, dataSet);
}

void carmodel_ClearPartSlots(int slot)
{
  if (slot < 0 || slot >= CAR_SLOTS)
    return;
  for (EffectAttachment& e : g_carRacers[slot].effectSlots)
  {
    e.update = nullptr;
    e.inst = -1;
  }
}
