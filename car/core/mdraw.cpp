// mdraw.cpp -- model drawing and the deferred draw lists (see mdraw.h).
#include "car/core/mdraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "car/core/obj.h"
#include "car/core/race.h"
#include "car/core/res.h"
#include "car/core/tex.h"
#include "car/core/vu1.h"

// Collects one view's meshes and later sends them as model packets. rend_DrawModel takes one
// matrix for the whole model and sorts its meshes: those without any material go out at once,
// textures with draw flags go to a transparent list, and the rest go to a bucket. Entries keep
// pointers to their matrix and a copy of the current tint, so tint, sort key and g_lightMatrix
// must be set before a model is queued. Opaque entries pass through a small stage that must be
// flushed before rend_DrawBucketList. Transparent entries stay queued until rend_ResetDrawLists.
float g_drawDepthKey = 0.0f;
int32_t g_trackSetDraw = 0;
MdrawRefusals g_mdrawRefused;
float g_viewUVCentre[2];

namespace
{
using console::ee::Ptr32;

Matrix44 s_matrices[MDRAW_MATRICES];
int s_matrixCount = 0;

BucketEntry s_entries[MDRAW_BUCKET_ENTRIES]; // main memory behind the stage
BucketEntry s_stage[2][MDRAW_STAGE];         // the scratchpad's two halves
int s_entryCount = 0;                        // entries copied to main memory
int s_stageCount = 0, s_stageHalf = 0;
Ptr32<BucketEntry> s_heads[MDRAW_BUCKETS];
// Low above high marks an empty range, so the draw loop then runs zero times.
int s_lowBucket = MDRAW_BUCKETS, s_highBucket = -1;

TransparentEntry s_transparent[MDRAW_TRANSPARENT];
int s_transparentCount = 0;
// Object nodes match the entry array in size, so the check on s_transparentCount covers them too;
// track nodes need their own check.
SortNode s_trackNodes[MDRAW_TRACK_NODES], s_objectNodes[MDRAW_TRANSPARENT];
int s_trackNodeCount = 0, s_objectNodeCount = 0;
SortNode* s_trackHead = nullptr;
SortNode* s_objectHead = nullptr;

// Drawing a queued list overwrites this with each entry's tint, so set it again before queueing
// more.
uint32_t s_tint = 0;
// Limits already told this view (one warning each).
uint32_t s_told = 0;

// Counts each refusal but prints once per bit, until rend_ResetDrawLists clears s_told.
void Refuse(int32_t& counter, uint32_t bit, const char* limit)
{
  counter++;
  if (!(s_told & bit))
  {
    s_told |= bit;
    std::printf("mdraw: %s in one view: further draws refused\n", limit);
  }
}

TexRecord* TextureOf(const void* material)
{
  return material
             ? static_cast<TexRecord*>(static_cast<const PictureRecord*>(material)->texture.get())
             : nullptr;
}

void LoadScroll(const TexRecord* t)
{
  const PictureRecord* owner = t ? t->owner.get() : nullptr;
  g_texScroll[0] = owner ? owner->scrollU : 0.0f;
  g_texScroll[1] = owner ? owner->scrollV : 0.0f;
}

// Both limits are tested before a count moves, so a refused draw uses up no entry or node. The
// texture is dereferenced and must not be null.
void QueueTransparent(bool track, Matrix44* matrix, TexRecord* texture, uint32_t word, int mode)
{
  if (s_transparentCount >= MDRAW_TRANSPARENT)
  {
    Refuse(g_mdrawRefused.transparent, 1u << 3, "5000 transparent entries");
    return;
  }
  if (track && s_trackNodeCount >= MDRAW_TRACK_NODES)
  {
    Refuse(g_mdrawRefused.trackNodes, 1u << 4, "1000 track-set nodes");
    return;
  }
  TransparentEntry& e = s_transparent[s_transparentCount++];
  e = {};
  e.texture = texture;
  e.matrix = matrix;
  e.tint = s_tint;
  if (mode == MDRAW_VIEWDEP)
  {
    e.word = word | PKT_VIEWDEP;
    // The rows and centre are copied because the globals may hold other values by the time the
    // list is drawn.
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 3; ++c)
        e.rows[r][c] = g_viewUVRows[r][c];
    e.centre[0] = g_viewUVCentre[0];
    e.centre[1] = g_viewUVCentre[1];
  }
  else
    e.word = word | PKT_CLIPPED; // transparent meshes are always clipped
  // Higher keys draw first, and a later test replaces an earlier result. At depth 50, TEXD_LIGHT
  // gives 100050 (early), TEXF_SORT1 gives -98950 (late) and TEXF_SORT20 gives 550.
  float key = g_drawDepthKey;
  if (texture->drawFlags & TEXD_LIGHT)
    key = 100000.0f + g_drawDepthKey;
  if (texture->flags & TEXF_SORT1)
    key = g_drawDepthKey - 99000.0f;
  if (texture->flags & TEXF_SORT20)
    key = g_drawDepthKey + 500.0f;
  SortNode* node = track ? &s_trackNodes[s_trackNodeCount++] : &s_objectNodes[s_objectNodeCount++];
  node->entry = &e;
  node->key = key;
  node->next = nullptr;
}

// The lists are farthest first with equal keys in their order of arrival, as inserting each
// entry by a walk from the head leaves them; 5,000 such walks cost milliseconds a view, so the
// same order is built once, when a list is drawn. A NaN key stops every later walk at the head:
// it opens a new run there, so the runs go newest first, each sorted, each after its NaN.
SortNode* LinkByKey(SortNode* nodes, int count)
{
  static SortNode* order[MDRAW_TRANSPARENT];
  int out = 0;
  int end = count;
  // Walks backwards, with i = -1 closing the last run. Keys 5, 9, NaN, 3, 7 come out as 7, 3, NaN,
  // 9, 5.
  for (int i = count - 1; i >= -1; --i)
  {
    if (i >= 0 && !std::isnan(nodes[i].key))
      continue;
    const int from = out;
    for (int j = i + 1; j < end; ++j)
      order[out++] = &nodes[j];
    // Runs hold no NaN, which would break the strict ordering the sort requires; stability keeps
    // equal keys in arrival order.
    std::stable_sort(order + from, order + out,
                     [](const SortNode* a, const SortNode* b) { return a->key > b->key; });
    if (i >= 0)
      order[out++] = &nodes[i];
    end = i;
  }
  for (int k = 0; k + 1 < out; ++k)
    order[k]->next = order[k + 1];
  if (out > 0)
    order[out - 1]->next = nullptr;
  return out > 0 ? order[0] : nullptr;
}

void DrawList(SortNode* head)
{
  for (SortNode* n = head; n; n = n->next.get())
  {
    const TransparentEntry& e = *n->entry;
    TexRecord* t = e.texture.get();
    LoadScroll(t);
    tex_Use(t);
    // This replaces the scroll LoadScroll has just set with the stored centre. Entries hold three
    // components a row, so the fourth is zeroed.
    if (e.word & PKT_VIEWDEP)
    {
      g_texScroll[0] = e.centre[0];
      g_texScroll[1] = e.centre[1];
      for (int r = 0; r < 2; ++r)
      {
        for (int c = 0; c < 3; ++c)
          g_viewUVRows[r][c] = e.rows[r][c];
        g_viewUVRows[r][3] = 0.0f;
      }
    }
    s_tint = e.tint;
    rend_SendModelPacket(e.word, e.matrix.get(), (t->drawFlags & TEXD_EYE) ? 1 : 0,
                         (t->drawFlags & TEXD_LIGHT) ? 1.5f : 1.0f);
  }
}
} // namespace

void mdraw_Init()
{
  for (auto& h : s_heads)
    h = nullptr;
  s_matrixCount = s_entryCount = s_stageCount = s_stageHalf = 0;
  s_lowBucket = MDRAW_BUCKETS;
  s_highBucket = -1;
  rend_ResetDrawLists();
  g_mdrawRefused = {};
}

// Copies g_lightMatrix as it stands now. Queued entries point at the slot, so it must not be
// reused before they are drawn.
Matrix44* mdraw_NextMatrix()
{
  if (s_matrixCount >= MDRAW_MATRICES)
  {
    Refuse(g_mdrawRefused.matrices, 1u << 0, "700 model matrices");
    return nullptr;
  }
  Matrix44* m = &s_matrices[s_matrixCount++];
  *m = g_lightMatrix;
  return m;
}

void rend_DrawModel(ObjectRecord* object, PictureRecord* overridePicture, int clip)
{
  if (!object)
    return;
  Matrix44* m = mdraw_NextMatrix();
  if (!m)
    return;
  TexRecord* override =
      overridePicture ? static_cast<TexRecord*>(overridePicture->texture.get()) : nullptr;
  for (int i = 0; i < object->meshCount; ++i)
  {
    const uint32_t p = object->meshes[i];
    if (!p)
      continue;
    const void* material = object->materials[i].get();
    // An override applies even to meshes without a material. With neither, the mesh is sent
    // immediately, ahead of everything queued.
    if (overridePicture || material)
    {
      TexRecord* t = overridePicture ? override : TextureOf(material);
      if (!t)
        continue; // a picture without a texture draws nothing
      // The clip argument doubles as the transparent mode: MDRAW_VIEWDEP selects view-dependent
      // state there, while the opaque path only tests for a negative value.
      if (tex_DrawFlags(t))
      {
        if (g_trackSetDraw)
          rend_QueueTrackTransparent(m, t, p, clip);
        else
          rend_QueueObjectTransparent(m, t, p, clip);
      }
      else
        rend_QueueByTexture(m, t, p, clip);
    }
    else
      rend_SendModelPacket(p | PKT_CLIPPED, m, 0, 1.0f);
  }
  const Ptr32<uint32_t> layer = g_trackBackward ? object->backwardLayer : object->forwardLayer;
  if (!layer)
    return;
  for (int i = 0; i < object->meshCount; ++i)
  {
    const uint32_t q = layer[i];
    if (!q)
      continue;
    // The mesh's own texture decides transparency here, even under an override, and transparent
    // layer meshes go to the track list whatever g_trackSetDraw says.
    TexRecord* own = TextureOf(object->materials[i].get());
    if (own && tex_DrawFlags(own))
      rend_QueueTrackTransparent(m, own, q, clip);
    else if (TexRecord* t = overridePicture ? override : own)
      rend_QueueByTexture(m, t, q, clip);
  }
}

void rend_QueueByTexture(Matrix44* matrix, TexRecord* texture, uint32_t word, int clip)
{
  const int b = texture ? texture->slot : -1;
  if (b < 0 || b >= MDRAW_BUCKETS)
  {
    Refuse(g_mdrawRefused.buckets, 1u << 1, "buckets 0-899");
    return;
  }
  if (s_entryCount + s_stageCount >= MDRAW_BUCKET_ENTRIES)
  {
    Refuse(g_mdrawRefused.bucketEntries, 1u << 2, "10000 bucket entries");
    return;
  }
  BucketEntry& e = s_stage[s_stageHalf][s_stageCount];
  e.texture = texture;
  e.word = word | (clip < 0 ? PKT_CLIPPED : 0);
  e.matrix = matrix;
  e.tint = s_tint;
  // Pushing at the head means a bucket draws in reverse: A, B, C queued come out C, B, A.
  e.next = s_heads[b];
  if (b < s_lowBucket)
    s_lowBucket = b;
  if (b > s_highBucket)
    s_highBucket = b;
  // The head is the entry's final address, not its stage slot. With 256 copied and 3 staged it is
  // s_entries[259], which becomes valid only once the stage is flushed.
  s_heads[b] = &s_entries[s_entryCount + s_stageCount];
  if (++s_stageCount == MDRAW_STAGE)
  {
    rend_FlushBucketStage();
    s_stageHalf ^= 1;
  }
}

void rend_QueueTrackTransparent(Matrix44* matrix, TexRecord* texture, uint32_t word, int mode)
{
  QueueTransparent(true, matrix, texture, word, mode);
}

void rend_QueueObjectTransparent(Matrix44* matrix, TexRecord* texture, uint32_t word, int mode)
{
  QueueTransparent(false, matrix, texture, word, mode);
}

void rend_FlushBucketStage()
{
  std::memcpy(static_cast<void*>(&s_entries[s_entryCount]), s_stage[s_stageHalf],
              sizeof(BucketEntry) * static_cast<size_t>(s_stageCount));
  s_entryCount += s_stageCount;
  s_stageCount = 0;
}

// Does not flush the stage itself, so call rend_FlushBucketStage first. Scroll and texture are set
// once per bucket, from its first entry.
void rend_DrawBucketList()
{
  for (int b = s_lowBucket; b <= s_highBucket; ++b)
  {
    BucketEntry* e = s_heads[b].get();
    if (!e)
      continue;
    TexRecord* t = e->texture.get();
    LoadScroll(t);
    tex_Use(t);
    const int eye = (t->drawFlags & TEXD_EYE) ? 1 : 0;
    for (; e; e = e->next.get())
    {
      s_tint = e->tint;
      rend_SendModelPacket(e->word, e->matrix.get(), eye, 1.0f);
    }
  }
  // Transparent entries may still point into the matrix table. Its contents last until
  // mdraw_NextMatrix hands the slots out again, so draw those lists before queueing further
  // models.
  s_matrixCount = s_entryCount = s_stageCount = s_stageHalf = 0;
  s_lowBucket = MDRAW_BUCKETS;
  s_highBucket = -1;
  for (auto& h : s_heads)
    h = nullptr;
}

void rend_DrawTrackList()
{
  s_trackHead = LinkByKey(s_trackNodes, s_trackNodeCount);
  DrawList(s_trackHead);
}

void rend_DrawObjectList()
{
  s_objectHead = LinkByKey(s_objectNodes, s_objectNodeCount);
  DrawList(s_objectHead);
}

// Leaves g_mdrawRefused alone, so the counters add up across views until mdraw_Init.
void rend_ResetDrawLists()
{
  s_transparentCount = s_trackNodeCount = s_objectNodeCount = 0;
  s_trackHead = s_objectHead = nullptr;
  s_told = 0;
}

void rend_SetDrawTint(uint32_t word)
{
  s_tint = word;
}

void rend_GetDrawTint(uint32_t* out)
{
  *out = s_tint;
}

void rend_SetSortKey(float key)
{
  g_drawDepthKey = key;
}
