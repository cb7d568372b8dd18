// model.h -- models and pictures by name and by id (data-set slot << 10 | record index), and
// the instance helpers over them: creation in views, hiding and showing, world position.
#pragma once

#include <cstdint>

#include "car/core/inst.h"
#include "car/core/res.h"

constexpr const char* MODEL_NULL_NAME = "AAANULLOBJ";

int model_FindByName(const char* name, int firstSlot, int lastSlot, int ignored = 0);
PictureRecord* model_FindPicture(const char* name, uint16_t* idOut, int firstSlot, int lastSlot,
                                 int ignored = 0);
float model_GetSize(int modelId);
int model_SetLodPicture(int modelId, int lod, uint16_t pictureId);
int model_ComparePictureNames(const void* key, const void* record);
int model_CompareModelNames(const void* key, const void* record);
// The records behind an id; null when its slot or index lies outside the loaded sets.
ModelRecord* model_Get(int modelId);
PictureRecord* model_GetPicture(int pictureId);

int16_t inst_Create(uint16_t modelId, Transform* transform, int16_t parent, uint32_t flags);
int16_t inst_CreateInViews(uint16_t modelId, Transform* transform, int viewMask, int16_t parent,
                           uint32_t flags);
void inst_ShowInViews(int16_t index, int mode, int viewMask);
void inst_HideInViews(int16_t index, int mode, int viewMask);
void inst_GetWorldPos(Vec3* out, int16_t index);
