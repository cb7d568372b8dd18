// inst.h -- the display-object tables the game fills and the renderer reads once a frame:
// 3D instances in trees (600) and their transforms (300), 2D elements (200) and labels (200).
#pragma once

#include <cstdint>

#include "car/core/math.h"
#include "console/ee/memory.h"

// Declares fixed-size global tables and the calls that hand out, change and release their entries.
// Instances and 2D elements are addressed by index, labels and transforms by pointer into their
// table. A slot's own fields say whether it is free: model 0xFFFF for an instance, state 2 for a
// 2D element, vertex count 0 for a label. The counts and high-water marks are globals beside the
// tables.
struct PictureRecord;

struct Transform
{
  Matrix33 orientation;
  Vec3 position;
};

struct LightSet; // owned by the caller

// firstChild leads down a level and nextSibling runs along it, both as indices into g_instances.
// No field holds the parent, so moving or removing a node also concerns the links of the nodes
// that refer to it.
struct Instance
{
  uint32_t flags;
  uint32_t reserved0;
  console::ee::Ptr32<Transform> transform;
  float scale;
  float reserved1;
  float axis[3];
  float uvOffset[2];
  uint16_t modelId; // 0xFFFF: free
  int16_t firstChild;
  int16_t nextSibling;
  int16_t lightCount;
  console::ee::Ptr32<LightSet> lights;
  console::ee::Ptr32<PictureRecord> lodPicture[4];
  uint32_t reserved2[3];
  uint32_t tint;
  uint32_t tint2;
  uint32_t reserved3[2];
};
// Holds only with four-byte pointers: 40 bytes up to modelId, 8 of 16-bit fields, 20 of pointers
// and 28 from reserved2 on.
static_assert(sizeof(Instance) == 96);

struct Sprite2D
{
  uint32_t palette;
  // The word alone does not show which of the two it holds, so find out how the entry was set up
  // before following it.
  uint32_t picture; // a picture record, or a callback's code address
  uint16_t pictureId;
  int16_t x, y;
  uint16_t blend;
  int16_t width, height;
  uint8_t alpha;
  uint8_t state; // 0 shown, 1 hidden, 2 free
  uint16_t flags;
  int16_t srcTop, srcLeft, srcBottom, srcRight;
};
static_assert(sizeof(Sprite2D) == 32);

struct LabelVertex
{
  float x, y, z;
  float u, v;
  uint8_t c[4];
};

// There is room for four vertices, so vertexCount must not exceed 4.
struct Label
{
  int16_t vertexCount; // 0: free
  uint16_t flags;
  uint16_t pictureId;
  int16_t value;
  LabelVertex vertices[4];
};
static_assert(sizeof(Label) == 8 + 4 * 24);

constexpr int INST_MAX = 600, TRANSFORM_MAX = 300, SPRITE_MAX = 200, LABEL_MAX = 200;
// Compare it with the unsigned modelId: 0xFFFF promotes to 65535, so a test against plain -1 would
// not match.
constexpr uint16_t MODEL_FREE = 0xFFFF;

extern Instance g_instances[INST_MAX];
extern Transform g_transformPool[TRANSFORM_MAX];
extern Sprite2D g_sprites[SPRITE_MAX];
extern Label g_labels[LABEL_MAX];
extern int32_t g_instanceCount, g_spriteCount, g_labelCount, g_transformCount;
extern int32_t g_instanceHighWater, g_spriteHighWater, g_labelHighWater, g_transformHighWater;
extern int16_t g_rootInstance;

// Past 600 instances or 299 transforms between resets these answer -1 or null (one warning a
// reset).
int16_t inst_Add(uint16_t modelId, Transform* transform, int16_t parent, uint32_t flags);
void inst_Destroy(int16_t index);
void inst_DestroyWithChildren(int16_t index, int withChildren);
void inst_DestroyTree(int16_t index, int withChildren, int withSiblings);
void inst_SetParent(int16_t index, int16_t newParent);
int16_t inst_FindParent(int16_t index);
int16_t inst_FindByModelName(const char* name);
void inst_SetFlags(int16_t index, uint32_t word);
uint32_t inst_GetFlags(int16_t index);
void inst_SetModel(int16_t index, uint16_t modelId);
// Position comes before orientation here, the reverse of the field order in Transform.
void inst_SetTransform(int16_t index, const Vec3* position, const Matrix33* orientation);
Transform* inst_GetTransform(int16_t index);
Transform* inst_AllocTransform();
void inst_SetLodPicture(int16_t index, PictureRecord* picture, int lod);
void inst_SetTint(int16_t index, const uint8_t* bytes);
void inst_SetTint2(int16_t index, const uint8_t* bytes);
uint32_t* inst_GetTintPtr(int16_t index);
void inst_SetLights(int16_t index, int16_t count, LightSet* lights);
void inst_OnAreaNode();
void inst_ResetTables();
void inst_ResetTablesForRace();

int sprite_Create(uint16_t pictureId, PictureRecord* picture, uint32_t palette, int x, int y,
                  int width, int height);
void sprite_SetPicture(int index, uint16_t pictureId, PictureRecord* picture, uint32_t palette,
                       int x, int y, int width, int height);
// The arguments run top, bottom, left, right, while Sprite2D stores top, left, bottom, right;
// mixing them up compiles without complaint.
void sprite_SetSourceRect(int index, int top, int bottom, int left, int right);
void sprite_SetLook(int index, int hidden, int alpha, int blend);
void sprite_EnableFill(int index);
void sprite_MoveToBack(int index);
void sprite_SetCallback(int index, int on);
void sprite_SetFlipX(int index, int on);
void sprite_Free(int index);

// positions: three floats an entry; colour: four bytes red, green, blue, alpha.
Label* label_Create(int vertexCount, const float* positions, uint16_t pictureId,
                    const uint8_t* colour, uint16_t flags, int usePicture);
void label_Update(Label* label, int vertexCount, const float* positions, uint16_t pictureId,
                  const uint8_t* colour, uint16_t flags, int usePicture);
void label_Free(Label* label);
void label_SetFlags(Label* label, uint16_t bits);
void label_ClearFlags(Label* label, uint16_t bits);
void label_Show(Label* label);
void label_Hide(Label* label);
void label_SetValue(Label* label, int16_t value);
