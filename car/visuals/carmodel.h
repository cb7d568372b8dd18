// carmodel.h -- car model assembly: the model-id table resolved by name at track load, the cars'
// instance trees in 52 slots (racers 0-5 in a race; preview group x 13 + car type in the car
// selection), their paint, the refreshes for wrecks and camera modes, and the effect slots each
// racer hands its per-frame effects.
//
// Main thread only, from the track loader, the race set-up and the front end's screens.
#pragma once

#include <cstdint>

#include "car/core/res.h"
#include "car/sim/carstate.h"

constexpr int MODEL_ID_COUNT = 701;
constexpr int CAR_MODEL_SLOTS = 52;
constexpr int CAR_PART_COUNT = 9;
constexpr int RIM_COUNT = 48;
constexpr int FX_PICTURE_COUNT = 19;
constexpr int PAINT_SUFFIX_COUNT = 12;
// The hulk: a refresh with this car type shows the wrecked body.
constexpr int CAR_TYPE_HULK = 13;

// Entries of g_modelIds the effects name.
enum : int
{
  MODEL_ENTRY_WHEEL = 468,
  MODEL_ENTRY_SPARK = 506,
  MODEL_ENTRY_SMOKE = 507, // 8 frames
  MODEL_ENTRY_FIRE = 515,
  MODEL_ENTRY_SPLASH = 516, // 8 frames
  MODEL_ENTRY_THRUSTER = 524,
  MODEL_ENTRY_POLICE_BAR = 527,
  MODEL_ENTRY_HEADLIGHT_F = 528,
  MODEL_ENTRY_HEADLIGHT_S = 529,
  MODEL_ENTRY_WEAPON = 530,
  MODEL_ENTRY_WING = 538, // left, right, left flame, right flame; 4 a style
  MODEL_ENTRY_CONE = 550, // the mine with either hidden mine option on
};
// The car parts, model entry slot x 9 + part.
enum : int
{
  PART_FRAME,
  PART_HOOD,
  PART_SHEEN,
  PART_BRAKE,
  PART_HULK,
  PART_DAMAGE,
  PART_HOODSHEEN,
  PART_BRAKE2,
  PART_TRIM,
};
// Entries of g_fxPictureIds.
enum : int
{
  FX_PICTURE_SPARK = 0, // 8 frames
  FX_PICTURE_SHADOW = 8,
  FX_PICTURE_SHEEN = 11,
  FX_PICTURE_SHEEN_BURN = 12,
};
constexpr uint16_t MODEL_ID_NONE = 0xFFFF;

// One car's instance tree; every field an instance index, -1 when the part is absent.
struct CarModelSlot
{
  int32_t body; // "FRAME1", or "HULK1" when wrecked
  int32_t brake;
  int32_t trim;
  int32_t trackPart[4]; // headlights on tracks 3 and 5
  int32_t extra;        // the police bar (car type 3), a thruster flame (car type 2)
  int32_t flame2, flame3;
  int32_t hood;
  int32_t sheen;
  int32_t mount;
  int32_t wheel[4];
  int32_t spark[5];
};

extern uint16_t g_modelIds[MODEL_ID_COUNT];
extern PictureRecord* g_rimPictures[RIM_COUNT];
extern uint16_t g_fxPictureIds[FX_PICTURE_COUNT];
extern CarModelSlot g_carModelSlots[CAR_MODEL_SLOTS];
extern uint8_t g_texturesLinked[CAR_MODEL_SLOTS];

// Track load, after the effect attachments are reset: entries 469-700 over every loaded data set
// (a missing name stores MODEL_ID_NONE), the headlights' size 100, then the track's objects.
void carmodel_ResolveWeaponModels();
// Track load and the car selection's set-up. loadAll: every slot emptied; in a race the nine
// part models of the race's slots from their set-up entries, each in its slot's own data set.
// Always the rim pictures, the wheel model and the effect pictures.
void carmodel_ResolveModels(int loadAll);
// The nine part models of one preview slot in one data set.
void carmodel_FindPartModels(int16_t slot, int16_t carType, int16_t dataSet);

// Assembles slot `slot`'s instance tree, visible in the views of viewMask; race: every part
// with a transform of its own and the race's parts (sparks, brake lights and trim of the track,
// paint). A slot whose body cannot be made holds nothing.
void carmodel_Build(int slot, int viewMask, int race);
// One part: -1 when the model is MODEL_ID_NONE or the instance or transform tables are full.
int32_t carmodel_AddPart(uint16_t modelId, int viewMask, int32_t parent, uint32_t flags, int slot,
                         int previewTransform, int ownTransform);
// Links car type t's paintable pictures of the slot's data set to their paint-job textures.
void carmodel_LinkTextures(int slot, int carType, int paint);
void carmodel_SetTint(int slot, const uint8_t* tint);
// Preview only: -1 hides the sheen layer, 0-10 shows "SHEEN<n>" in the group's view.
void carmodel_SetSheen(int carType, int group, int sheen);
// Re-selects the racer's models: the hulk for car type 13 (wreck bit set), the car's own body
// otherwise (wreck bit cleared as the player's car-select option says); the hood in hood view,
// the wheels hidden from inside the car.
void carmodel_Refresh(int racer, int carType, int full);
// Race set-up: every racer in the race built and its effect slots installed.
void carmodel_BuildRaceCars();
void carmodel_AttachEffects(int racer);
// The body and its subtree hidden, the racer's effects shut down: one racer (the end of the
// attract demo race) or every racer (track unload).
void carmodel_FreeCar(int racer);
void carmodel_FreeAll();

// Race field set-up (race_BuildField): every effect slot of racer slot `slot` without callback
// and without instance.
void carmodel_ClearPartSlots(int slot);

// The names the lookups use, for the content tool too. Entries 468-700 have fixed names (550:
// the cone); part p of car type t is carmodel_CarPrefix(t) + carmodel_PartSuffix(p).
const char* carmodel_EntryName(int entry);
const char* carmodel_PartSuffix(int part);
const char* carmodel_CarPrefix(int carType);
const char* carmodel_FxPictureName(int index);
void carmodel_RimName(int index, char* out, int size);
struct CarPaintables
{
  const char* const* names;
  int count;
};
CarPaintables carmodel_Paintables(int carType);
// Paint 0-11's texture suffix for car type t; null outside.
const char* carmodel_PaintSuffix(int carType, int paint);
int carmodel_DefaultRim(int carType);
