// carmodel.cpp -- car model assembly: the model-id table and the cars' instance trees.
#include "car/visuals/carmodel.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "car/core/flow.h"
#include "car/core/mode.h"
#include "car/core/model.h"
#include "car/core/race.h"
#include "car/core/tex.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/visuals/carfx.h"
#include "car/visuals/shadow.h"
#include "car/visuals/wheelfx.h"

// Turns model and picture names into ids, builds a car's instances as children of its body, and
// later swaps, tints or hides those parts. Control runs from the resolvers, which fill the id and
// picture tables, to the builder, which reads them and records instance indices per slot, and then
// to the effect set-up, which hands those indices to the racer's effect slots. Refreshing, tinting
// and freeing work through the recorded indices, where -1 means an absent part. Names must
// therefore be resolved before a car is built, and a car built before its effects are attached.
uint16_t g_modelIds[MODEL_ID_COUNT];
PictureRecord* g_rimPictures[RIM_COUNT];
uint16_t g_fxPictureIds[FX_PICTURE_COUNT];
CarModelSlot g_carModelSlots[CAR_MODEL_SLOTS];
uint8_t g_texturesLinked[CAR_MODEL_SLOTS];

namespace
{
// Last data set number; the searches take an inclusive first and last set, so 0 to ALL_SETS covers
// the whole range.
constexpr int ALL_SETS = RES_SLOT_COUNT - 1;

// Folds a negative search result into MODEL_ID_NONE, the one value carmodel_AddPart and SetModel
// test for.
uint16_t Resolve(const char* name, int firstSet, int lastSet)
{
  const int id = model_FindByName(name, firstSet, lastSet);
  return id < 0 ? MODEL_ID_NONE : static_cast<uint16_t>(id);
}

// Only forgets the indices; the instances they named are neither hidden nor released.
void EmptySlot(CarModelSlot& s)
{
  std::memset(&s, 0xFF, sizeof s); // every part -1: absent
}

// The nine part models of slot s from car type t in data set `set` (-1: none, all missing).
void ResolveParts(int slot, int carType, int set)
{
  const char* prefix = carmodel_CarPrefix(carType);
  for (int p = 0; p < CAR_PART_COUNT; ++p)
  {
    uint16_t& id = g_modelIds[slot * CAR_PART_COUNT + p];
    // Cleared before the test below, so a slot that loses its car keeps no ids from the previous
    // one.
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
  // The wheel entry is left out because carmodel_ResolveModels fills it.
  for (int e = MODEL_ENTRY_WHEEL + 1; e < MODEL_ID_COUNT; ++e)
  {
    // With a mine option on, entry 550 resolves to the mine model instead of "CONE1G1", so
    // whatever uses that entry changes along with it.
    const char* name = e == MODEL_ENTRY_CONE && mines ? "MINEG1" : carmodel_EntryName(e);
    g_modelIds[e] = Resolve(name, 0, ALL_SETS);
  }
  for (int e : {MODEL_ENTRY_HEADLIGHT_F, MODEL_ENTRY_HEADLIGHT_S})
    if (ModelRecord* m = g_modelIds[e] != MODEL_ID_NONE ? model_Get(g_modelIds[e]) : nullptr)
      m->radius = 100.0f;
  tobj_Load();
}

// Without loadAll the slots and car part ids stay as they are, and only the rims, the wheel model
// and the effect pictures are looked up again.
void carmodel_ResolveModels(int loadAll)
{
  // The shadow packets' pointers start cleared, once a program run.
  static bool s_firstRun = true;
  if (s_firstRun)
  {
    fx_ClearShadowPackets();
    s_firstRun = false;
  }
  if (loadAll)
  {
    for (CarModelSlot& s : g_carModelSlots)
      EmptySlot(s);
    if (g_gameMode & MODE_CARSEL)
    {
      carview_ResetPartRecords();
      // Zero is not MODEL_ID_NONE, so carmodel_AddPart would accept it as a model.
      // carmodel_FindPartModels has to fill a preview slot before that slot is built.
      for (int e = 0; e < CAR_MODEL_SLOTS * CAR_PART_COUNT; ++e)
        g_modelIds[e] = 0;
    }
    else
    {
      // The race uses set-up entries 0-5; the other race slots hold no car.
      for (int slot = 0; slot < CAR_TYPES; ++slot)
      {
        // The test also guards the two reads below, since g_raceSetup is indexed by race slot.
        // Type -1 has no prefix, so slots from RACE_SLOTS up to 12 get nine MODEL_ID_NONE entries.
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
    // The first half of the table holds the blurred rims and the second half the sharp ones, as
    // carmodel_RimName orders them.
    g_rimPictures[r] = model_FindPicture(name, nullptr, 0, ALL_SETS);
    if (!g_rimPictures[r])
      g_rimPictures[r] = model_GetPicture(0);
  }
  g_modelIds[MODEL_ENTRY_WHEEL] = Resolve(carmodel_EntryName(MODEL_ENTRY_WHEEL), 0, ALL_SETS);
  for (int k = 0; k < FX_PICTURE_COUNT; ++k)
    model_FindPicture(carmodel_FxPictureName(k), &g_fxPictureIds[k], 0, ALL_SETS);
}

// Changes ids only; instances already built keep their models. An unknown car type or a negative
// data set leaves all nine entries at MODEL_ID_NONE.
void carmodel_FindPartModels(int16_t slot, int16_t carType, int16_t dataSet)
{
  if (slot >= 0 && slot < CAR_MODEL_SLOTS)
    ResolveParts(slot, carType, dataSet);
}

// Bounded by CAR_SLOTS, not CAR_MODEL_SLOTS, because effect slots belong to racers and preview
// cars have none. Instances are dropped without being hidden.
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

// ---- assembly ----------------------------------------------------------------------------------

namespace
{
// The hood, brake, trim, sheen and police masks already contain 0x80, so the bit carmodel_AddPart
// adds for a shared transform changes only masks without it, such as the body's and the wheels'.
constexpr uint32_t FLAGS_BODY = 0x2018, FLAGS_HOOD = 0x2080, FLAGS_BRAKE = 0x80, FLAGS_TRIM = 0x84,
                   FLAGS_SHEEN = 0x286080, FLAGS_WHEEL = 0x2000, FLAGS_POLICE = 0x2080,
                   FLAGS_SPARK = 0xF00, FLAGS_PREVIEW = 0x40004, FLAGS_SHARED_TRANSFORM = 0x80;
constexpr uint8_t WHITE[4] = {255, 255, 255, 255};

// The transform parts share when they have none of their own (the preview's hood, sheen...).
Transform s_identity = {{{1, 0, 0, 0, 1, 0, 0, 0, 1}}, {0, 0, 0}};

// Decides in carmodel_Build between PART_BRAKE2 with a trim part and the plain PART_BRAKE.
bool TrackWithHeadlights()
{
  return g_trackIndex == 3 || g_trackIndex == 5;
}

// Slots keep 32-bit indices while the instance calls take 16 bits; -1 survives the narrowing, so a
// body can pass it as "no parent".
int16_t Index(int32_t part)
{
  return static_cast<int16_t>(part);
}

// Sets the picture on all four detail levels, so the part does not change its look with the level
// drawn.
void SetColour(int32_t part, PictureRecord* picture)
{
  if (part < 0)
    return;
  for (int lod = 0; lod < 4; ++lod)
    inst_SetLodPicture(Index(part), picture, lod);
}

void HideAlone(int32_t part)
{
  // Mask 15 has the four view bits set.
  if (part >= 0)
    inst_HideInViews(Index(part), 1, 15);
}

// A missing model leaves the present one in place, so a car without a hulk model keeps showing its
// body when wrecked. An equal id is skipped.
void SetModel(int32_t part, uint16_t modelId)
{
  if (part >= 0 && modelId != MODEL_ID_NONE && g_instances[part].modelId != modelId)
    inst_SetModel(Index(part), modelId);
}

// The result is an offset into the sharp half of g_rimPictures: type 4 gives 20, so callers read
// entry 24 + 20 = 44, "RIM21".
int RimOf(int carType)
{
  return carmodel_DefaultRim(carType);
}
} // namespace

// The transform comes from one of three places: a newly allocated one, the preview array, or the
// shared s_identity. The model is checked first, so a missing part uses up no transform.
int32_t carmodel_AddPart(uint16_t modelId, int viewMask, int32_t parent, uint32_t flags, int slot,
                         int previewTransform, int ownTransform)
{
  // A missing model creates nothing; nor does a full instance table.
  if (modelId == MODEL_ID_NONE)
    return -1;
  Transform* t = nullptr;
  if (ownTransform)
  {
    t = inst_AllocTransform();
    if (!t)
      return -1;
    *t = s_identity;
  }
  else if (previewTransform < 0 || !g_carPreviewTransforms)
  {
    // This is one object for every part that lands here, so it has to stay the identity.
    t = &s_identity;
    flags |= FLAGS_SHARED_TRANSFORM;
  }
  else
    t = &g_carPreviewTransforms[(slot / CAR_TYPES) * 12 + previewTransform];
  return inst_CreateInViews(modelId, t, viewMask, Index(parent), flags);
}

// The body comes first because the other parts are its children and need its index. On an early
// return after EmptySlot the slot reads as wholly absent, which the other methods here tolerate.
void carmodel_Build(int slot, int viewMask, int race)
{
  if (slot < 0 || slot >= CAR_MODEL_SLOTS)
    return;
  CarModelSlot& m = g_carModelSlots[slot];
  EmptySlot(m);
  const int b = slot * CAR_PART_COUNT;
  const uint32_t preview = race ? 0 : FLAGS_PREVIEW;
  // Preview slots encode the type: slot 29 is group 2, type 3.
  const int carType = race ? (slot < RACE_SLOTS ? g_raceSetup[slot].carType : 0) : slot % CAR_TYPES;
  // Passes race as ownTransform, so race parts get their own transforms and preview parts use the
  // preview array or the shared one. The police bar and the sparks bypass this helper and do not
  // get the preview flags.
  const auto add = [&](uint16_t id, int32_t parent, uint32_t flags, int previewTransform)
  { return carmodel_AddPart(id, viewMask, parent, flags | preview, slot, previewTransform, race); };
  // 1-2. Body and hood.
  m.body = add(g_modelIds[b + PART_FRAME], -1, FLAGS_BODY, 0);
  if (m.body < 0)
    return; // nothing to hang the other parts on
  m.hood = add(g_modelIds[b + PART_HOOD], m.body, FLAGS_HOOD, -1);
  // 3. The police bar, hidden until the body's effects show it.
  const bool police =
      race ? carType == 3 && slot < RACE_SLOTS && g_raceSetup[slot].paint == 5 : carType == 3;
  // In a race the bar needs paint 5, which for car type 3 is the "_PLC" suffix. In the preview the
  // type alone is enough.
  if (police)
  {
    // Looked up by name rather than through MODEL_ENTRY_POLICE_BAR, so it does not depend on
    // carmodel_ResolveWeaponModels having run.
    m.extra = carmodel_AddPart(Resolve("CAR4_PLCCAR", 0, ALL_SETS), viewMask, m.body, FLAGS_POLICE,
                               slot, -1, race);
    HideAlone(m.extra);
  }
  // 4. Brake lights and trim.
  if (race && TrackWithHeadlights())
  {
    m.brake = add(g_modelIds[b + PART_BRAKE2], m.body, FLAGS_BRAKE, -1);
    m.trim = add(g_modelIds[b + PART_TRIM], m.body, FLAGS_TRIM, -1);
    if (m.trim >= 0)
      inst_ShowInViews(Index(m.trim), 0, 15);
  }
  else
    m.brake = add(g_modelIds[b + PART_BRAKE], m.body, FLAGS_BRAKE, -1);
  // 5. Sheen.
  m.sheen = add(g_modelIds[b + PART_SHEEN], m.body, FLAGS_SHEEN, -1);
  if (m.sheen >= 0)
  {
    SetColour(m.sheen, model_GetPicture(g_fxPictureIds[FX_PICTURE_SHEEN]));
    g_instances[m.sheen].reserved1 = 1.01f;
    inst_SetTint(Index(m.sheen), WHITE);
    inst_SetTint2(Index(m.sheen), WHITE);
  }
  // 6. Wheels with the car type's rim (a race's first refresh puts the car's own).
  int humans = 0;
  for (int s = 0; s < RACE_SLOTS; ++s)
    humans += g_raceSetup[s].presence && g_raceSetup[s].kind == RACE_KIND_HUMAN;
  // The extra bits are set only in a race with at least two human players.
  const uint32_t wheelFlags = FLAGS_WHEEL | (race && humans > 1 ? 5u : 0u);
  for (int w = 0; w < 4; ++w)
  {
    m.wheel[w] = add(g_modelIds[MODEL_ENTRY_WHEEL], m.body, wheelFlags, 3 + w);
    SetColour(m.wheel[w], g_rimPictures[RIM_COUNT / 2 + RimOf(carType)]);
  }
  // 7. Sparks, hidden in all four views.
  if (race)
    for (int32_t& spark : m.spark)
      spark = carmodel_AddPart(g_modelIds[MODEL_ENTRY_SPARK], viewMask, m.body, FLAGS_SPARK, slot,
                               -1, 1);
  // 8. The racer's looks and paint.
  if (race && slot < CAR_SLOTS)
  {
    CarRacer& r = g_carRacers[slot];
    r.tint = r.tintPrevious = 0xffff;
    r.sheenFade = 255;
    // carmodel_FreeCar and carmodel_Refresh work with this copy, so it has to follow m.body.
    r.bodyInstance = m.body;
    // Reads the paint from g_cars, while the police bar above is decided by the set-up entry's
    // paint.
    carmodel_LinkTextures(slot, carType, g_cars[slot].paint);
  }
  // 9. White tint.
  for (int32_t part : {m.body, m.hood, m.wheel[0], m.wheel[1], m.wheel[2], m.wheel[3], m.extra})
    if (part >= 0)
      inst_SetTint(Index(part), WHITE);
}

// A texture name is the picture name plus the paint suffix: "C4_ROOF01" in paint 1 becomes
// "C4_ROOF01_RED".
void carmodel_LinkTextures(int slot, int carType, int paint)
{
  if (slot < 0 || slot >= CAR_MODEL_SLOTS)
    return;
  const CarPaintables list = carmodel_Paintables(carType);
  const char* suffix = carmodel_PaintSuffix(carType, paint);
  const int set = g_carSlotDataSet[slot];
  if (!list.names || !suffix || set < 0)
    return;
  for (int k = 0; k < list.count; ++k)
  {
    PictureRecord* picture = model_FindPicture(list.names[k], nullptr, set, set + 1);
    if (!picture)
      continue;
    char texture[RES_NAME_SIZE + 8];
    std::snprintf(texture, sizeof texture, "%s%s", list.names[k], suffix);
    tex_LinkPart(picture, texture);
  }
  // Set even when some pictures were not found; it stays unchanged if the method returned early.
  g_texturesLinked[slot] = 1;
}

void carmodel_SetTint(int slot, const uint8_t* tint)
{
  if (slot < 0 || slot >= CAR_MODEL_SLOTS || !tint)
    return;
  const CarModelSlot& m = g_carModelSlots[slot];
  for (int32_t part : {m.body, m.hood, m.wheel[0], m.wheel[1], m.wheel[2], m.wheel[3]})
    if (part >= 0)
      inst_SetTint(Index(part), tint);
}

// Example: group 2 and type 3 address slot 29 and show the layer in view mask 1 << 2 = 4.
void carmodel_SetSheen(int carType, int group, int sheen)
{
  const int slot = group * CAR_TYPES + carType;
  // The car type needs its own check because a bad one can still give a valid slot: group 1 with
  // type -1 would reach slot 12, a car of group 0.
  if (sheen < -1 || sheen > 10 || slot < 0 || slot >= CAR_MODEL_SLOTS || carType < 0 ||
      carType >= CAR_TYPES)
    return;
  const int32_t layer = g_carModelSlots[slot].sheen;
  if (layer < 0)
    return;
  if (sheen < 0)
  {
    inst_HideInViews(Index(layer), 1, 15);
    return;
  }
  char name[RES_NAME_SIZE];
  std::snprintf(name, sizeof name, "SHEEN%d", sheen);
  SetColour(layer, model_FindPicture(name, nullptr, 0, ALL_SETS));
  // Hidden in all views first, so that the next call leaves the layer visible in the group's view
  // alone.
  inst_HideInViews(Index(layer), 1, 15);
  inst_ShowInViews(Index(layer), 0, 1 << (group & 3));
}

// The carType argument matters only as hulk or not; the frame model comes from the racer's own
// slot whatever other value is passed.
void carmodel_Refresh(int racer, int carType, int full)
{
  if (racer < 0 || racer >= CAR_SLOTS)
    return;
  CarRacer& r = g_carRacers[racer];
  CarState& car = g_cars[racer];
  const CarModelSlot& m = g_carModelSlots[racer];
  // 1. Back from a wreck: the bits the player's car-select option does not keep.
  if (full && carType != CAR_TYPE_HULK && (r.effectFlags & 0x10))
  {
    const bool human = car.driverKind == CAR_DRIVER_HUMAN;
    const int option = human && racer < 4 ? g_carSelectOption[racer] : 0;
    // For a human, option 2 clears 0x60 and keeps 0x10, and option 1 clears nothing. In the
    // remaining cases, computer drivers included, 0x10 is cleared.
    const uint32_t clear = human && option == 2 ? 0x60u : human && option == 1 ? 0u : 0x10u;
    r.effectFlags &= ~clear;
    // The racer and the car each hold these flags, and both copies change together here and in the
    // hulk case below.
    car.effectFlags &= ~clear;
  }
  // 2. Models.
  const int b = racer * CAR_PART_COUNT;
  SetModel(m.body, g_modelIds[b + (carType == CAR_TYPE_HULK ? PART_HULK : PART_FRAME)]);
  r.bodyInstance = m.body;
  SetModel(m.hood, g_modelIds[b + PART_HOOD]);
  // Taken from the car, since the argument may be CAR_TYPE_HULK, which has no rim of its own.
  const int type = car.carType < CAR_TYPES ? car.carType : 0;
  for (int32_t w : m.wheel)
  {
    SetModel(w, g_modelIds[MODEL_ENTRY_WHEEL]);
    SetColour(w, g_rimPictures[RIM_COUNT / 2 + RimOf(type)]);
  }
  // 3-4. Everything shown, the hood only in hood view.
  if (m.body >= 0)
    inst_ShowInViews(Index(m.body), 1, 15);
  if (r.cameraMode != 1)
    HideAlone(m.hood);
  if (!full)
    return;
  // 5.
  for (int32_t s : m.spark)
    HideAlone(s);
  if (carType == CAR_TYPE_HULK || r.cameraMode < 2)
    for (int32_t w : m.wheel)
      HideAlone(w);
  if (carType == CAR_TYPE_HULK)
  {
    HideAlone(m.hood);
    r.effectFlags |= 0x10;
    car.effectFlags |= 0x10;
  }
}

// Shadows go in on a second pass, after each car in use has its instances and effect slots.
void carmodel_BuildRaceCars()
{
  for (int s = 0; s < RACE_SLOTS; ++s)
    if (g_cars[s].inUse)
    {
      carmodel_Build(s, 15, 1);
      carmodel_AttachEffects(s);
    }
  for (int s = 0; s < RACE_SLOTS; ++s)
    if (g_cars[s].inUse)
      fx_InstallShadow(s);
}

// Expects carmodel_Build to have filled the slot. The wings must be attached before the loop
// below, which reads their slots 17 and 18.
void carmodel_AttachEffects(int racer)
{
  if (racer < 0 || racer >= CAR_SLOTS)
    return;
  CarRacer& r = g_carRacers[racer];
  const CarModelSlot& m = g_carModelSlots[racer];
  fx_AttachBody(racer);
  fx_InstallSparks(racer);
  fx_AttachWing(racer, 0);
  fx_AttachWing(racer, 1);
  // 2. The wing flames, children of the wings.
  for (int side = 0; side < 2; ++side)
  {
    EffectAttachment& e = r.effectSlots[19 + side];
    const EffectAttachment& wing = r.effectSlots[17 + side];
    // Cleared before the wing test, so a racer without wings is not left with an old flame
    // callback in slots 19 and 20.
    e.update = nullptr;
    if (!wing.update || wing.inst < 0)
      continue; // no wing: game types 2 and 6, computer cars
    const int32_t flame =
        carmodel_AddPart(g_modelIds[MODEL_ENTRY_WING + 2 + side], 15, wing.inst, 0, racer, -1, 1);
    if (flame < 0)
      continue;
    e.update = fx_WingFlameUpdate;
    e.ownerIndex = static_cast<int16_t>(racer);
    e.owner.side = side;
    e.inst = static_cast<int16_t>(flame);
    const Vec3 at{0.0f, 0.55f, 0.0f};
    // Moves the flame relative to its parent wing and passes its present orientation back
    // unchanged.
    inst_SetTransform(e.inst, &at, &inst_GetTransform(e.inst)->orientation);
    HideAlone(flame);
  }
  // 5. Brake lights, dark until the car brakes.
  EffectAttachment& brake = r.effectSlots[0];
  brake.update = fx_BrakeLights;
  brake.ownerIndex = static_cast<int16_t>(racer);
  HideAlone(m.brake);
  // 6. Wheels.
  for (int w = 0; w < 4; ++w)
  {
    EffectAttachment& e = r.effectSlots[7 + w];
    e.update = fx_WheelUpdate;
    e.ownerIndex = static_cast<int16_t>(racer);
    e.owner.angle = 0.0f;
    // The callback's state carries the wheel number, 0 to 3, matching the order of m.wheel.
    e.state = static_cast<uint16_t>(w);
    e.timer = g_raceTime;
    e.inst = Index(m.wheel[w]);
  }
}

// Hides and shuts down but clears no indices, so the model slot still names the car's instances
// afterwards.
void carmodel_FreeCar(int racer)
{
  if (racer < 0 || racer >= CAR_SLOTS)
    return;
  CarRacer& r = g_carRacers[racer];
  if (r.bodyInstance >= 0)
    inst_HideInViews(Index(r.bodyInstance), 2, 15);
  fx_FreeCarEffects(racer);
}

void carmodel_FreeAll()
{
  for (int s = 0; s < RACE_SLOTS; ++s)
    if (g_cars[s].inUse)
      carmodel_FreeCar(s);
}
