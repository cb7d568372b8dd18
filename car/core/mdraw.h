// mdraw.h -- model drawing and the deferred draw lists of one view: opaque meshes in 900
// buckets by texture, transparent meshes in two depth-sorted lists (the track's own scenery and
// everything else), the per-view table of model matrices they point to, and the tint and
// sort-key registers. Main thread only.
#pragma once

#include <cstdint>

#include "car/core/xform.h"
#include "console/ee/memory.h"

struct ObjectRecord;
struct PictureRecord;
struct TexRecord;

constexpr int MDRAW_MATRICES = 700, MDRAW_BUCKETS = 900, MDRAW_BUCKET_ENTRIES = 10000,
              MDRAW_TRANSPARENT = 5000, MDRAW_TRACK_NODES = 1000, MDRAW_STAGE = 128;
// The mode of a transparent entry that carries the view-dependent texture state.
constexpr int MDRAW_VIEWDEP = 88;

struct BucketEntry
{
  console::ee::Ptr32<TexRecord> texture;
  uint32_t word;
  console::ee::Ptr32<Matrix44> matrix;
  uint32_t tint;
  console::ee::Ptr32<BucketEntry> next;
};
static_assert(sizeof(BucketEntry) == 20);

struct TransparentEntry
{
  console::ee::Ptr32<TexRecord> texture;
  uint32_t word;
  console::ee::Ptr32<Matrix44> matrix;
  uint32_t tint;
  float rows[2][3];
  float centre[2];
};
static_assert(sizeof(TransparentEntry) == 48);

struct SortNode
{
  console::ee::Ptr32<TransparentEntry> entry;
  float key;
  console::ee::Ptr32<SortNode> next;
};
static_assert(sizeof(SortNode) == 12);

extern float g_drawDepthKey;
extern int32_t g_trackSetDraw;
// What a view refused at the queues' limits (counted; one warning a view names each limit).
struct MdrawRefusals
{
  int32_t matrices, bucketEntries, buckets, transparent, trackNodes;
};
extern MdrawRefusals g_mdrawRefused;

void mdraw_Init();
// Next record of the view's model-matrix table holding the lighting matrix; null (counted)
// past 700.
Matrix44* mdraw_NextMatrix();
void rend_DrawModel(ObjectRecord* object, PictureRecord* overridePicture, int clipDecision);
void rend_QueueByTexture(Matrix44* matrix, TexRecord* texture, uint32_t packetWord,
                         int clipDecision);
void rend_QueueTrackTransparent(Matrix44* matrix, TexRecord* texture, uint32_t packetWord,
                                int mode);
void rend_QueueObjectTransparent(Matrix44* matrix, TexRecord* texture, uint32_t packetWord,
                                 int mode);
void rend_FlushBucketStage();
void rend_DrawBucketList();
void rend_DrawTrackList();
void rend_DrawObjectList();
void rend_ResetDrawLists();
void rend_SetDrawTint(uint32_t word);
void rend_GetDrawTint(uint32_t* out);
void rend_SetSortKey(float key);
// The view-dependent texture state queued with an entry: rows (three components each) and the
// texture-coordinate centre.
extern float g_viewUVCentre[2];
