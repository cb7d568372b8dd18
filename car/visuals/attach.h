// attach.h -- effect attachments: small records with a per-frame callback for the short-lived
// effects of a race (a track object's animation, an explosion's burst), 100 in a pool the track
// owns, and the same layout for the 22 effect slots every racer holds.
//
// Main thread only. The pool is rebuilt at each track load (fx_InitAttachments), run once a
// displayed frame from the end-of-frame step (fx_RunAttachments) and emptied when a race ends
// (fx_ReleaseAllAttachments).
#pragma once

#include <cstdint>

struct EffectAttachment;

// Mode 1 runs one frame; mode 0 shuts down: the callback hides what it shows and gives its record
// up (a pool record is released, a racer's slot has its callback cleared). The pool passes only 1.
using AttachmentUpdateFn = void (*)(EffectAttachment* record, int16_t mode);

// What the owner keeps in its one word: a record of its own, a spin angle, a side or wing bits.
union AttachmentOwner
{
  void* object;  // the owning record (a track object)
  float angle;   // a wheel's accumulated spin, radians
  int32_t side;  // a wing flame's side: 0 left, 1 right
  uint32_t wing; // a wing's bits, WING_*
};

constexpr int ATTACHMENT_POOL_SIZE = 100;
// Every racer's effect slots (CarRacer::effectSlots); their owners are the car's effects.
constexpr int EFFECT_SLOT_COUNT = 22;

struct EffectAttachment
{
  EffectAttachment* next; // on the free or the active list; null at the end
  uint16_t state;         // the owner's state or counter
  int16_t inst;           // the instance showing the effect, -1 none; the pool only hides it
  int16_t ownerIndex;
  AttachmentOwner owner;
  float timer; // the owner's rate or time value
  AttachmentUpdateFn update;
  // A pool record on the free list: a second release is refused rather than linking it twice.
  uint8_t isFree;
};

extern EffectAttachment g_attachmentPool[ATTACHMENT_POOL_SIZE];
extern EffectAttachment* g_attachmentFree;
extern EffectAttachment* g_attachmentActive;

// Track load (before the car models are resolved): all 100 records free in array order, every
// instance -1, the active list empty.
void fx_InitAttachments();
// The head of the free list, cleared (the caller fills it, then activates it); null when the pool
// is empty: the caller does without the effect.
EffectAttachment* fx_AllocAttachment();
// Onto the head of the active list: first run in the next frame when taken during the walk.
void fx_ActivateAttachment(EffectAttachment* record);
// Once a displayed frame: every active record's callback with mode 1 (a callback may release its
// own record), then the skid marks' step.
void fx_RunAttachments();
// Hides the record's instance, clears its callback, takes it off the active list when unlink is
// non-zero and frees it. A record already free is left alone with a warning.
void fx_ReleaseAttachment(EffectAttachment* record, int unlink);
// Race end: every active record released, then the skid marks reset.
void fx_ReleaseAllAttachments();
