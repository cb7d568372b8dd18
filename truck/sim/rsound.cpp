// rsound.cpp -- the racer sounds: tyre requests and their voice slots, the bump, the engine's
// cross-faded layers and the nitro.
#include "truck/sim/rsound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "truck/engine/flow.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physics.h"
#include "truck/sim/racer.h"
#include "truck/sim/racer_calls.h"
#include "truck/sim/surface.h"
#include "truck/sim/trucks.h"

// Turns a racer's physics into sound. Its state is laid over the racer record's sound words, and
// the tyre requests come from one pool that the racers share. A frame goes through
// rsound_UpdateRacer: distance sets the detail, the wheels file or release requests in a list
// ordered by precedence, the engine layers are tuned, and the front of the list is given voices.
// Sounds that end come back through callbacks, which empty the slot and return the request to the
// pool. rsound_ModuleInit must run before rsound_InitRacer, and that before a racer's updates.
static_assert(sizeof(RacerSoundState) <= RACER_SOUND_WORDS * sizeof(uint32_t));

namespace
{
constexpr uint32_t LOCAL_VOICES = 0xFFF7FFFC; // voices 2 to 18
constexpr uint32_t OTHER_VOICES = 0xFFF7FFC0; // voices 6 to 18
// Drops the wheel byte from the comparison: keys 0x10503 and 0x10501, wheels 3 and 1 sliding on
// surface 5, match and share one request.
constexpr uint32_t SURFACE_MASK = 0xFFFFFF00; // one request per kind and surface
constexpr int32_t DETAIL_DISTANCE2 = 150000;  // squared feet
constexpr uint32_t PT_BUILTIN_BUMPS = 0x800;
constexpr uint32_t LAYER_FLAGS = 0x20A;
constexpr uint32_t LOCAL_LAYER_FLAGS = 0x10008;
constexpr uint32_t NITRO_FLAGS = 0x5D;
constexpr uint32_t BUMP_FLAGS = 0x11;
constexpr uint32_t GROUP_ENGINES = 0, GROUP_TYRES = 1, GROUP_COLLISION = 2, GROUP_EFFECTS = 6;

// The second value is the smallest compression step that picks the entry. Bump stops at the first
// entry above the step, so the rows must stay in ascending order.
const TSTableEntry BUILTIN_BUMPS[3] = {
    {0x26702C05, 0.001f, 255, 128, 245, 0},
    {0x2C8CB5C2, 0.34f, 255, 128, 245, 0},
    {0x370A4B38, 0.67f, 255, 128, 245, 0},
};

bool s_init = false;
WheelSoundRequest s_pool[RSOUND_REQUESTS];
// Head of a stack threaded through next. It is null until rsound_ModuleReset fills it, and again
// when the 128 requests are in use; rsound_Request then returns 0.
Ptr32<WheelSoundRequest> s_free;
uint16_t s_counter = 0;

bool IsLocal(const RacerRecord* r)
{
  return (r->flags & RACER_LOCAL) != 0;
}

const float* Position(const RacerRecord* r)
{
  return r->truck ? r->truck->orient.pos : nullptr;
}

const TruckSoundCategory* Categories(const RacerRecord* r)
{
  // The categories are used by position: 0 gives the engine layers, 1 holds the nitro as its third
  // entry, 2 holds the bumps.
  const int truck = r->truckType;
  return truck < TRUCKS_COUNT ? trucks_Info[truck].soundCategories.get() : nullptr;
}

// ---- the request lists ----

void Unlink(RacerSoundState* s, WheelSoundRequest* e)
{
  // A missing neighbour means the request stands at that end, so head or tail moves instead. The
  // request must be in this list: one that is not linked has two null neighbours, and unlinking it
  // would empty the list.
  if (e->prev)
    e->prev->next = e->next;
  else
    s->head = e->next;
  if (e->next)
    e->next->prev = e->prev;
  else
    s->tail = e->prev;
  e->next = e->prev = nullptr;
}

void InsertBefore(RacerSoundState* s, WheelSoundRequest* e, WheelSoundRequest* at)
{
  // No place given means the end of the list, which also covers the empty list, where head and
  // tail both become the new request.
  if (at == nullptr)
  {
    e->prev = s->tail, e->next = nullptr;
    if (s->tail)
      s->tail->next = e;
    else
      s->head = e;
    s->tail = e;
    return;
  }
  e->next = at, e->prev = at->prev;
  if (at->prev)
    at->prev->next = e;
  else
    s->head = e;
  at->prev = e;
}

// Wipes the record before pushing it, so no old owner, sound or flag reaches the next user. It
// does not unlink: a record still in a racer's list would tie that list to the free one.
void ToPool(WheelSoundRequest* e)
{
  *e = WheelSoundRequest{};
  e->next = s_free;
  s_free = e;
}

// Off its racer's list and back to the pool.
void Retire(WheelSoundRequest* e)
{
  // rsound_Request sets the owner only after linking, so a record without one has nothing to
  // unlink. Sound and slot are left alone here: a caller must clear them first, or the slot would
  // point at a free record.
  if (RacerRecord* r = e->owner.get())
    Unlink(rsound_State(r), e);
  ToPool(e);
}

void ClearSlot(RacerSoundState* s, WheelSoundRequest* e)
{
  // The slot must really hold this request. During placement the flag is set before the slot
  // number, so a number left at 0 could otherwise empty slot 0 under another request.
  if ((e->flags & WSR_SLOTTED) && e->slot < RSOUND_SLOTS && s->slots[e->slot].get() == e)
    s->slots[e->slot] = nullptr;
  e->flags &= ~WSR_SLOTTED;
}

// Its callback cleared first, so the stop does not hand the request back twice.
void StopRequest(RacerSoundState* s, WheelSoundRequest* e)
{
  if (void* sound = e->sound.get())
  {
    sound_SetCallback(sound, nullptr, nullptr);
    sound_Stop(sound);
  }
  e->sound = nullptr;
  ClearSlot(s, e);
}

uint8_t Byte(float v)
{
  // Toward zero, then held to 0..255 (a NaN plays as 0).
  if (!(v > 0.0f))
    return 0;
  // The upper bound is tested before the cast, because converting a float that the integer cannot
  // hold is undefined. 12.9 gives 12 and 300 gives 255.
  return v >= 255.0f ? 255 : static_cast<uint8_t>(static_cast<int>(v));
}

void Levels(const SurfaceSound& sound, float x, uint8_t* volume, uint8_t* pitch)
{
  // The deltas are read as unsigned bytes, so levels rise with x and fall below the base only when
  // x is negative. Base 100 with delta 80 gives 140 at x 0.5; at x 3 the 340 is held to 255.
  const float dv = static_cast<uint8_t>(sound.deltaVolume);
  const float dp = static_cast<uint8_t>(sound.deltaPitch);
  *volume = Byte(std::trunc(sound.volume + x * dv));
  *pitch = Byte(std::trunc(sound.pitch + x * dp));
}

const SurfaceSound& SoundOf(const SurfaceType* t, int kind)
{
  switch (kind)
  {
  case RSOUND_SLIDE:
    return t->slide;
  case RSOUND_SKID:
    return t->skidSound;
  case RSOUND_PEELOUT:
    return t->peelout;
  default:
    return t->rolling;
  }
}

// Slip beyond the threshold, scaled by the surface and by speed: slip 0.5 over 0.3 with factor 2
// at speed 0.5 gives 0.2. Below the threshold the result is negative, which pulls the levels under
// their base.
float SlideAmount(const SurfaceType* t, const PhysWheel& w, float speed)
{
  return t->slideOoSlideRange * (w.latSlip - t->slideMinSlide) * speed;
}

// Maps slip from the threshold up to 1 onto 0 to 1: with a threshold of 0.2, slip 0.6 gives 0.5.
// The threshold must not be 1, or this divides by zero.
float PeeloutAmount(const SurfaceType* t, float slip)
{
  return (slip - t->peeloutMinPeelout) / (1.0f - t->peeloutMinPeelout);
}

void Ask(RacerRecord* racer, int wheel, int kind, uint32_t base, const SurfaceType* t, float x)
{
  PhysWheel& w = racer->physics->wheels[wheel];
  const SurfaceSound& sound = SoundOf(t, kind);
  WheelSoundRequest q{};
  q.kind = static_cast<uint16_t>(kind);
  // Kind 2 with base 0x0503 makes key 0x20503: a skid on surface 5 by wheel 3.
  q.key = (static_cast<uint32_t>(kind) << 16) | base;
  q.soundId = sound.id;
  Levels(sound, x, &q.volume, &q.pitch);
  q.volumeGroup = GROUP_TYRES;
  q.priority = sound.priority;
  // Points at the wheel's own contact point, so a request that waits for a slot starts where the
  // wheel is by then.
  q.position = w.contactPoint;
  rsound_Request(racer, &q, SURFACE_MASK);
}

// Releases by full key, wheel included. A request shared by several wheels answers only to the
// wheel whose key it carries at the time, so the other wheels' releases pass it by.
void ReleaseKinds(RacerRecord* racer, uint32_t base, std::initializer_list<int> kinds)
{
  for (const int kind : kinds)
    rsound_Release(racer, (static_cast<uint32_t>(kind) << 16) | base, RSOUND_FADE);
}

// Half the distance of displaySuspension below 1: a value of 1 gives 0, and -1 gives 1.
float Compression(const PhysWheel& w)
{
  return 0.5f * (1.0f - w.displaySuspension);
}

void Bump(RacerRecord* racer, float d)
{
  RacerSoundState* s = rsound_State(racer);
  const TruckSoundCategory* c = Categories(racer);
  if (c == nullptr)
    return;
  const TSTableEntry* table = BUILTIN_BUMPS;
  uint32_t count = 3;
  // Without the built-in flag the truck's own third category is used; a category with no entries
  // counts as empty, and the bump stays silent.
  if (!(racer->physics->flags & PT_BUILTIN_BUMPS))
    table = c[2].entries.get(), count = table ? c[2].count : 0;
  const TSTableEntry* chosen = nullptr;
  // Keeps the last entry whose argument is not above the step. With the built-in table a step of
  // 0.5 takes the 0.34 entry, and a step of 0 takes none.
  for (uint32_t i = 0; i < count && !(table[i].argument > d); ++i)
    chosen = &table[i];
  if (chosen == nullptr)
    return;
  if (void* playing = s->bumpSound.get())
  {
    // Starts at 0, so if the call writes nothing the playing bump is kept. A new bump replaces it
    // only once the reported value is above 0.4, which keeps rough ground from restarting the
    // sound each frame.
    float left = 0.0f;
    sound_GetPlayProgress(playing, &left);
    if (!(left > 0.4f))
      return;
    sound_SetCallback(playing, nullptr, nullptr);
    sound_Stop(playing);
    s->bumpSound = nullptr;
  }
  // The spawn defaults are shared by later spawns, so they are reset below whether or not this
  // sound started.
  SoundSpawnDefaults* defaults = sound_GetSpawnDefaults();
  defaults->volumeGroup = GROUP_COLLISION;
  defaults->callback = rsound_BumpCallback, defaults->callbackValue = racer;
  defaults->voiceMask = s->voiceMask;
  if (void* sound = sound_Spawn(chosen->sampleId, chosen->volume, chosen->pitch, chosen->priority,
                                1, Position(racer)))
  {
    sound_SetFlags(sound, sound_GetFlags(sound) | BUMP_FLAGS);
    s->bumpSound = sound;
  }
  sound_ResetSpawnDefaults();
}

// ---- the engine ----

void ForgetLayer(EngineLayer& layer, bool stop)
{
  // With stop false only the pointer is dropped, for the case where the sound engine is off.
  if (void* sound = layer.sound.get(); sound && stop)
  {
    sound_SetCallback(sound, nullptr, nullptr);
    sound_Stop(sound);
  }
  layer.sound = nullptr;
}

// False when the layer cannot start: the engine's failure.
bool StartLayer(RacerRecord* racer, EngineLayer& layer, int volume, int pitch)
{
  // A layer already sounding is left as it is; SetLayer brings its levels up to date afterwards.
  if (layer.sound)
    return true;
  void* sound = sound_Spawn(layer.sampleId, volume, pitch, 255, 0, Position(racer));
  if (sound == nullptr)
  {
    // The flag stays until rsound_InitRacer clears the state, so one failed layer silences further
    // engine updates for this racer. The defaults are reset here because the callers return at
    // once on false.
    rsound_State(racer)->failures |= RSOUND_ENGINE_FAILED;
    sound_ResetSpawnDefaults();
    return false;
  }
  // The callback value is the layer inside the racer's sound block, so that block must stay in
  // place while the sound plays.
  sound_SetCallback(sound, rsound_EngineLayerCallback, &layer);
  sound_SetFlags(sound, sound_GetFlags(sound) | LAYER_FLAGS);
  layer.sound = sound;
  return true;
}

void SetLayer(RacerRecord* racer, EngineLayer& layer, int volume, int pitch)
{
  sound_SetVolume(layer.sound.get(), volume);
  sound_SetPitch(layer.sound.get(), pitch);
  sound_SetPosition(layer.sound.get(), Position(racer));
}
} // namespace

RacerSoundState* rsound_State(RacerRecord* racer)
{
  return reinterpret_cast<RacerSoundState*>(racer->sound);
}

const RacerSoundState* rsound_State(const RacerRecord* racer)
{
  return reinterpret_cast<const RacerSoundState*>(racer->sound);
}

int rsound_ModuleInit()
{
  s_init = false;
  if (sound_IsEnabled())
  {
    // The pool is filled before the module is marked on. With the sound engine off the result is
    // still 1, but rsound_InitRacer then returns 0 and requests are refused.
    rsound_ModuleReset();
    s_init = true;
  }
  return 1;
}

void rsound_ModuleReset()
{
  s_free = nullptr;
  // Pushed from last to first, so the first request handed out is s_pool[0]. Racers' lists are not
  // touched: any that still hold requests must be set up again with rsound_InitRacer.
  for (int i = RSOUND_REQUESTS - 1; i >= 0; --i)
    ToPool(&s_pool[i]);
  s_counter = 0;
}

int rsound_FreeRequests()
{
  int n = 0;
  for (WheelSoundRequest* e = s_free.get(); e; e = e->next.get())
    ++n;
  return n;
}

uint32_t rsound_RoutingMask(const RacerRecord* racer)
{
  const uint32_t mask = rsound_State(racer)->voiceMask;
  // A mask of 0 means the state has not been set up; the other racers' voices are used then.
  return mask != 0 ? mask : OTHER_VOICES;
}

int rsound_InitRacer(RacerRecord* racer, int truck)
{
  if (!s_init)
    return 0;
  // Overwrites the state without stopping sounds or returning requests, so it is meant for a racer
  // that holds none.
  RacerSoundState* s = rsound_State(racer);
  *s = RacerSoundState{};
  s->wheelSlots = 1;
  const TruckSoundCategory* c =
      truck >= 0 && truck < TRUCKS_COUNT ? trucks_Info[truck].soundCategories.get() : nullptr;
  for (int i = 0; i < RSOUND_LAYERS; ++i)
  {
    EngineLayer& layer = s->layers[i];
    layer.owner = racer;
    // Layers beyond the category's count keep sample 0 and volume 0.
    if (c && c[0].entries && static_cast<uint32_t>(i) < c[0].count)
      layer.sampleId = c[0].entries[i].sampleId, layer.volume = c[0].entries[i].volume;
  }
  s->voiceMask = IsLocal(racer) ? LOCAL_VOICES : OTHER_VOICES;
  // -1 means no surface yet, so the first contact is not taken for a change of surface and
  // releases nothing.
  if (PhysTruck* t = racer->physics.get())
    for (PhysWheel& w : t->wheels)
      w.soundSurface = -1;
  return 1;
}

void rsound_UpdateRacer(RacerRecord* racer)
{
  if (!s_init || !sound_IsEnabled())
    return;
  // The order matters: detail sets how many slots and layers the later steps may use, and the
  // wheels must file their requests before the slots are handed out.
  rsound_SelectDetail(racer);
  rsound_UpdateWheels(racer);
  rsound_UpdateEngine(racer);
  rsound_UpdateTyreSlots(racer);
}

void rsound_SelectDetail(RacerRecord* racer)
{
  if (IsLocal(racer))
  {
    rsound_SetDetail(racer, 2);
    rsound_SetWheelSlots(racer, 2);
    return;
  }
  // A racer race control cannot place has no known distance: silent.
  int32_t distance2 = 0;
  const int place = race_GetCameraRank(racer, &distance2);
  // Near means a rank of 0 to 3 and less than about 387 feet away, the square root of 150000. A
  // negative rank fails the test whatever the distance.
  const bool near = place >= 0 && place <= 3 && distance2 < DETAIL_DISTANCE2;
  rsound_SetDetail(racer, near ? 1 : 0);
  rsound_SetWheelSlots(racer, near ? 1 : 0);
}

int rsound_SetDetail(RacerRecord* racer, int level)
{
  RacerSoundState* s = rsound_State(racer);
  const int previous = s->detail;
  if (level >= 0 && level <= 2)
    s->detail = static_cast<uint16_t>(level);
  return previous;
}

int rsound_SetWheelSlots(RacerRecord* racer, int count)
{
  RacerSoundState* s = rsound_State(racer);
  const int previous = s->wheelSlots;
  if (count < 0)
    return previous;
  count = std::min(count, RSOUND_SLOTS);
  if (count > previous)
    for (int i = previous; i < count; ++i)
      s->slots[i] = nullptr;
  else
    for (int i = count; i < previous; ++i)
    {
      if (WheelSoundRequest* e = s->slots[i].get())
      {
        void* sound = e->sound.get();
        if (sound)
          sound_Stop(sound); // its callback hands the request back
        // If the callback already retired the request, the slot is empty and the record is back in
        // the pool; retiring it a second time would corrupt both lists.
        if (s->slots[i].get() == e)
        {
          // A sound that did not call back: the request goes all the same.
          e->sound = nullptr;
          ClearSlot(s, e);
          Retire(e);
        }
      }
      s->slots[i] = nullptr;
    }
  s->wheelSlots = static_cast<uint16_t>(count);
  return previous;
}

void rsound_UpdateWheels(RacerRecord* racer)
{
  if (!(racer->flags & RACER_RACING))
    return;
  RacerSoundState* s = rsound_State(racer);
  PhysTruck* t = racer->physics.get();
  const float speed = t->speedFraction;
  float bump = 0.0f;
  for (int w = 0; w < 4; ++w)
  {
    PhysWheel& wheel = t->wheels[w];
    const float compression = Compression(wheel);
    // Keeps the largest rise among the four wheels since the last frame. Starting from 0 ignores
    // wheels that extend, and one step per frame means at most one bump sound.
    bump = std::max(bump, compression - s->prevCompression[w]);
    s->prevCompression[w] = compression;
    if (!(wheel.flags & (WHEEL_CONTACT | WHEEL_SECONDARY)))
    {
      // Off the ground, the kinds are released under the surface last touched, because the key
      // contains it. The -1 set afterwards keeps the release from repeating in the air.
      if (wheel.soundSurface != -1)
        ReleaseKinds(racer, (static_cast<uint32_t>(wheel.soundSurface & 0xFF) << 8) | w,
                     {3, 2, 1, 0});
      wheel.soundSurface = -1;
      continue;
    }
    const int n = wheel.surfaceNumber;
    bool changed = false;
    // The old surface's requests must go before soundSurface is overwritten, or their keys could
    // no longer be built.
    if (n != wheel.soundSurface && wheel.soundSurface != -1)
    {
      ReleaseKinds(racer, (static_cast<uint32_t>(wheel.soundSurface & 0xFF) << 8) | w,
                   {3, 2, 1, 0});
      changed = true;
    }
    wheel.soundSurface = n;
    const SurfaceType* type = surface_GetType(n);
    if (type == nullptr || (type->flags & SURF_WALL_SILENT))
      continue;
    // Surface 5 under wheel 2 gives 0x0502. Only the low byte of the surface number enters the
    // key.
    const uint32_t b = (static_cast<uint32_t>(n & 0xFF) << 8) | static_cast<uint32_t>(w);
    const auto release = [&](std::initializer_list<int> kinds)
    {
      // On the frame the surface changes the old keys were just released, so the releases for the
      // new surface are skipped.
      if (!changed)
        ReleaseKinds(racer, b, kinds);
    };
    if (IsLocal(racer))
    {
      if (type->rolling.id != 0 && speed > 0.02f)
        Ask(racer, w, RSOUND_ROLLING, b, type, speed);
      else if (type->rolling.id != 0)
        release({0});
    }
    float skid = 0.0f;
    // One of peel-out, skid and slide is asked for per wheel, tested in that order, and the branch
    // taken releases the kinds it replaces. Rolling is handled apart and may sound with any of
    // them.
    if (wheel.longSlip > type->peeloutMinPeelout && type->peelout.id != 0)
    {
      release({2, 1});
      Ask(racer, w, RSOUND_PEELOUT, b, type, PeeloutAmount(type, wheel.longSlip));
    }
    else if ((skid = rsound_SkidAmount(racer, w, b, 1)) != 0.0f && type->skidSound.id != 0)
    {
      release({3, 1});
      Ask(racer, w, RSOUND_SKID, b, type, skid);
    }
    else if (wheel.latSlip > type->slideMinSlide && speed > type->slideMinSpeed &&
             type->slide.id != 0)
    {
      // A skid request of this wheel would normally have kept rsound_SkidAmount above 0 and taken
      // the branch before, so only the peel-out is left to release.
      release({3});
      Ask(racer, w, RSOUND_SLIDE, b, type, SlideAmount(type, wheel, speed));
    }
    else
      release({3, 2, 1});
  }
  Bump(racer, bump);
}

float rsound_SkidAmount(RacerRecord* racer, int wheel, uint32_t key, int continuing)
{
  const PhysTruck* t = racer->physics.get();
  const PhysWheel& w = t->wheels[wheel & 3];
  const SurfaceType* type = w.surface.get();
  if (type == nullptr)
    return 0.0f;
  const float speed = t->speedFraction;
  // The strongest of three causes counts: a locked wheel gives the speed itself, braking slip
  // gives slip times speed (-0.5 at speed 0.6 gives 0.3), and sideways slip gives its scaled
  // excess.
  float s = 0.0f;
  if ((w.flags & WHEEL_LOCKED) && speed > 0.02f)
    s = speed;
  if (w.longSlip < -0.1f)
    s = std::max(s, -w.longSlip * speed);
  if (w.latSlip > type->skidMinSlide && speed > type->skidMinSpeed)
    s = std::max(s, type->skidOoSkidRange * (w.latSlip - type->slideMinSlide) * speed);
  if (s == 0.0f)
  {
    // A skid that is already sounding is carried on by the slide thresholds, so it does not
    // flicker when slip hovers about the skid threshold. With continuing 0 the lookup is skipped,
    // for a caller that already holds the request.
    if (continuing && rsound_FindRequest(racer, key | 0x20000, 0xFFFFFFFF) == nullptr)
      return 0.0f;
    if (w.latSlip > type->slideMinSlide && speed > type->slideMinSpeed)
      s = type->skidOoSkidRange * (w.latSlip - type->slideMinSlide) * speed;
  }
  return s;
}

int32_t rsound_Request(RacerRecord* racer, const WheelSoundRequest* request, uint32_t mask)
{
  // A record is taken before any merge is tried, so with an empty pool even a request that could
  // merge is refused.
  if (!s_init || !s_free)
    return 0;
  RacerSoundState* s = rsound_State(racer);
  WheelSoundRequest* q = s_free.get();
  s_free = q->next;
  *q = WheelSoundRequest{};
  q->kind = request->kind, q->flags = request->flags, q->key = request->key;
  q->soundId = request->soundId, q->volume = request->volume, q->pitch = request->pitch;
  q->slot = request->slot, q->volumeGroup = request->volumeGroup;
  q->priority = request->priority, q->position = request->position;
  for (WheelSoundRequest* e = s->head.get(); e; e = e->next.get())
  {
    if ((e->key & mask) != (q->key & mask))
      continue;
    if (e->flags & WSR_FADING)
    {
      // Revived: the fade comes off and the new values take over.
      e->flags &= ~WSR_FADING;
      e->fade = 0;
      if (void* sound = e->sound.get())
        while (SoundModifier* m = sound_FindModifier(sound, 0))
          sound_SetModifier(sound, m, 0);
      // With the old volume at 0, any audible new request wins the comparison below and sets
      // volume, pitch and key.
      e->volume = 0;
    }
    // The louder request takes over the key too, so a shared sound follows the wheel that drives
    // it hardest.
    if (q->volume > e->volume)
      e->volume = q->volume, e->pitch = q->pitch, e->key = q->key;
    ToPool(q);
    return -1;
  }
  WheelSoundRequest* at = s->head.get();
  // Walks past requests of higher or equal standing: priority first, then volume. A newcomer equal
  // in both goes behind the older one.
  while (at &&
         !(at->priority < q->priority || (at->priority == q->priority && at->volume < q->volume)))
    at = at->next.get();
  InsertBefore(s, q, at);
  // The all-ones key asks for a generated one: kind 2 with the counter at 7 becomes 0x20007.
  if (q->key == 0xFFFFFFFFu)
    q->key = (static_cast<uint32_t>(q->kind) << 16) + s_counter++;
  q->fade = 0, q->sound = nullptr, q->owner = racer;
  return static_cast<int32_t>(q->key);
}

void rsound_Release(RacerRecord* racer, uint32_t key, int fade)
{
  RacerSoundState* s = rsound_State(racer);
  WheelSoundRequest* e = s->head.get();
  while (e && e->key != key)
    e = e->next.get();
  if (e == nullptr)
    return;
  if (fade <= 0)
  {
    StopRequest(s, e);
    Retire(e);
    return;
  }
  void* sound = e->sound.get();
  // No sound means the request never got a voice, so there is nothing to fade.
  if (sound == nullptr)
  {
    Retire(e);
    return;
  }
  // A repeated release leaves the running fade alone; otherwise a wheel releasing each frame would
  // keep restarting it.
  if (e->flags & WSR_FADING)
    return;
  e->flags |= WSR_FADING;
  // The request keeps its slot while rsound_UpdateTyreSlots counts this down, which lets
  // rsound_Request revive it before the fade ends.
  e->fade = static_cast<int16_t>(fade);
  if (sound_FadeVolume(sound, 0, fade))
    if (SoundModifier* m = sound_FindModifier(sound, 0))
      m->flags |= 1;
}

WheelSoundRequest* rsound_FindRequest(RacerRecord* racer, uint32_t key, uint32_t mask)
{
  for (WheelSoundRequest* e = rsound_State(racer)->head.get(); e; e = e->next.get())
    if ((e->key & mask) == (key & mask))
      return e;
  return nullptr;
}

int rsound_WheelCallback(void* sound)
{
  if (!(sound_GetState(sound) & SOUND_FINISHED))
    return 0;
  auto* e = static_cast<WheelSoundRequest*>(sound_GetCallbackValue(sound));
  // The request must still own this sound: its record may have been recycled for another one
  // since.
  if (e == nullptr || e->sound.get() != sound)
    return 0;
  // The slot is cleared before the request is retired, because retiring wipes the slot number and
  // the owner needed to find it.
  e->sound = nullptr;
  if (RacerRecord* r = e->owner.get())
    ClearSlot(rsound_State(r), e);
  Retire(e);
  return 0;
}

void rsound_UpdateTyreSlots(RacerRecord* racer)
{
  RacerSoundState* s = rsound_State(racer);
  PhysTruck* t = racer->physics.get();
  const float speed = t->speedFraction;
  const int count = std::min<int>(s->wheelSlots, RSOUND_SLOTS);
  sound_GetSpawnDefaults()->voiceMask = s->voiceMask;
  WheelSoundRequest* candidates[RSOUND_SLOTS];
  int n = 0;
  {
    WheelSoundRequest* e = s->head.get();
    // Looks at as many list entries as there are slots. The list is in order of precedence, so
    // with two slots the third request waits until one ahead of it leaves.
    for (int i = 0; i < count && e; ++i, e = e->next.get())
      if (!(e->flags & WSR_SLOTTED))
        candidates[n++] = e;
  }
  for (int c = 0; c < n; ++c)
  {
    WheelSoundRequest* q = candidates[c];
    int slot = -1;
    for (int i = 0; i < count && slot < 0; ++i)
    {
      const WheelSoundRequest* o = s->slots[i].get();
      // A slot is taken if empty or held by a lower priority; equal priority does not evict. The
      // placed flag protects a request that got its slot earlier in this same update.
      if (o == nullptr || (o->priority < q->priority && !(o->flags & WSR_PLACED)))
        slot = i;
    }
    if (slot < 0)
      continue;
    if (WheelSoundRequest* o = s->slots[slot].get())
    {
      if (void* sound = o->sound.get())
        sound_Stop(sound); // its callback ends the occupant
      if (s->slots[slot].get() == o)
      {
        o->sound = nullptr;
        ClearSlot(s, o);
        Retire(o);
      }
    }
    sound_GetSpawnDefaults()->volumeGroup = q->volumeGroup;
    q->flags |= WSR_SLOTTED | WSR_PLACED;
    void* sound = sound_Spawn(q->soundId, q->volume, q->pitch, static_cast<int>(q->priority), 0,
                              q->position.get());
    if (sound == nullptr)
    {
      // The request was not yet stored in a slot, so it can be dropped whole; the wheel may ask
      // again on the next frame.
      Retire(q);
      continue;
    }
    sound_SetCallback(sound, rsound_WheelCallback, q);
    q->sound = sound;
    q->slot = static_cast<uint16_t>(slot);
    s->slots[slot] = q;
  }
  for (int i = 0; i < count; ++i)
  {
    WheelSoundRequest* e = s->slots[i].get();
    if (e == nullptr)
      continue;
    if (e->flags & WSR_FADING)
    {
      // A release with 15 frames ends here on the fifteenth update. Until then the levels are left
      // to the fade and are not recomputed.
      if (--e->fade <= 0)
      {
        StopRequest(s, e);
        Retire(e);
      }
      continue;
    }
    // The low key bits name the wheel, and a merge may have changed them since the sound started,
    // so levels and position come from the wheel that now leads.
    const PhysWheel& w = t->wheels[e->key & 3];
    if (const SurfaceType* type = w.surface.get())
    {
      float x = speed;
      switch (e->kind)
      {
      case RSOUND_SLIDE:
        x = SlideAmount(type, w, speed);
        break;
      case RSOUND_SKID:
        // Passes 0 for continuing, since the request being updated is itself the skid that the
        // lookup would find.
        x = rsound_SkidAmount(racer, static_cast<int>(e->key & 3), e->key & 0xFFFF, 0);
        break;
      case RSOUND_PEELOUT:
        x = PeeloutAmount(type, std::fabs(w.longSlip));
        break;
      default:
        break;
      }
      Levels(SoundOf(type, e->kind), x, &e->volume, &e->pitch);
    }
    if (void* sound = e->sound.get())
    {
      sound_SetVolume(sound, e->volume);
      sound_SetPitch(sound, e->pitch);
      sound_SetPosition(sound, w.contactPoint);
    }
    // Cleared at the end of the update, so from the next frame a higher priority may take the
    // slot.
    e->flags &= ~WSR_PLACED;
  }
  sound_ResetSpawnDefaults();
}

// ---- the engine, the nitro and the bump ----

void rsound_UpdateEngine(RacerRecord* racer)
{
  RacerSoundState* s = rsound_State(racer);
  if (!sound_IsEnabled())
  {
    for (EngineLayer& layer : s->layers)
      ForgetLayer(layer, false);
    return;
  }
  if (s->failures & RSOUND_ENGINE_FAILED)
    return;
  const PhysTruck* t = racer->physics.get();
  // An enginePitch of 1 gives 255. Below 204 the range splits into bands of 51, in which
  // neighbouring layers cross-fade.
  const float r = std::min(255.0f * t->enginePitch, 511.0f);
  const bool local = IsLocal(racer);
  const bool own = local && !race_IsDemo();
  const float load = local ? t->engineVolume : t->engineVolume * 0.75f;
  SoundSpawnDefaults* defaults = sound_GetSpawnDefaults();
  defaults->volumeGroup = GROUP_ENGINES;
  // Adds voices 0 and 1, which LOCAL_VOICES leaves out, so the player's engine has them to itself
  // among this racer's sounds.
  defaults->voiceMask = s->voiceMask | (own ? 3u : 0u);
  if (s->detail == 0)
  {
    for (EngineLayer& layer : s->layers)
      ForgetLayer(layer, true);
    sound_ResetSpawnDefaults();
    return;
  }
  float pitch[RSOUND_LAYERS];
  bool has[RSOUND_LAYERS] = {};
  int zone = 0;
  const auto set = [&](int i, float p)
  {
    pitch[i] = p;
    has[i] = true;
  };
  // Two layers sound in the middle bands. At r 80 layer 1 has pitch 72.5 and layer 0 has 200; at r
  // 102 layer 1 reaches 127.5, where the next band picks it up, so the pitch does not jump.
  if (r <= 51.0f)
    set(0, 2.5f * r);
  else if (r <= 102.0f)
    set(1, 2.5f * (r - 51.0f)), set(0, 127.5f + pitch[1]), zone = 1;
  else if (r <= 153.0f)
    set(2, 2.5f * (r - 102.0f)), set(1, 127.5f + pitch[2]), zone = 2;
  else if (r <= 204.0f)
    set(3, 2.5f * (r - 153.0f)), set(2, 127.5f + pitch[3]), zone = 3;
  else if (r < 256.0f)
    set(3, 127.5f + 2.5f * (r - 204.0f));
  else
    set(3, r);
  const auto volumeOf = [&](int i)
  { return static_cast<int>(load * static_cast<float>(s->layers[i].volume)); };
  if (s->detail == 2)
  {
    for (int i = 0; i < RSOUND_LAYERS; ++i)
    {
      EngineLayer& layer = s->layers[i];
      if (!has[i])
        ForgetLayer(layer, true);
      else if (!StartLayer(racer, layer, volumeOf(i), static_cast<int>(pitch[i])))
        return;
    }
    if (zone > 0)
    {
      EngineLayer& master = s->layers[zone];
      EngineLayer& slave = s->layers[zone - 1];
      // The link value runs from 0 to 255 across the band as the upper layer's pitch runs from 0
      // to 127.5.
      sound_Link(master.sound.get(), slave.sound.get(), 2.0f * pitch[zone]);
      SetLayer(racer, master, volumeOf(zone), static_cast<int>(pitch[zone]));
      SetLayer(racer, slave, volumeOf(zone - 1), static_cast<int>(pitch[zone - 1]));
    }
    else
    {
      // Outside the cross-fade bands one layer sounds: 0 up to r 51, or 3 above 204. A link left
      // from a cross-fade is cleared.
      const int i = has[0] ? 0 : 3;
      SetLayer(racer, s->layers[i], volumeOf(i), static_cast<int>(pitch[i]));
      sound_ClearLink(s->layers[i].sound.get());
    }
  }
  else
  {
    // One layer: the band's, at its own pitch.
    const int band = r <= 51.0f ? 0 : r <= 102.0f ? 1 : r <= 153.0f ? 2 : 3;
    for (int i = 0; i < RSOUND_LAYERS; ++i)
      if (i != band)
        ForgetLayer(s->layers[i], true);
    EngineLayer& layer = s->layers[band];
    // The band limits match those used above, so pitch[band] has been set in every case.
    const int p = static_cast<int>(pitch[band]);
    if (!StartLayer(racer, layer, volumeOf(band), p))
      return;
    SetLayer(racer, layer, volumeOf(band), p);
    sound_ClearLink(layer.sound.get());
  }
  if (own)
    for (EngineLayer& layer : s->layers)
      if (void* sound = layer.sound.get())
      {
        const uint32_t flags = sound_GetFlags(sound);
        if ((flags & LOCAL_LAYER_FLAGS) != LOCAL_LAYER_FLAGS)
          sound_SetFlags(sound, flags | LOCAL_LAYER_FLAGS);
      }
  sound_ResetSpawnDefaults();
}

int rsound_EngineLayerCallback(void* sound)
{
  auto* layer = static_cast<EngineLayer*>(sound_GetCallbackValue(sound));
  if (layer == nullptr)
    return 0;
  const uint32_t state = sound_GetState(sound);
  if (state & SOUND_FINISHED)
  {
    // The layer may have started a newer sound since, and that pointer must stay.
    if (layer->sound.get() == sound)
      layer->sound = nullptr;
  }
  else if ((state & SOUND_WAITING) && !(state & SOUND_STARTING) && layer->owner &&
           IsLocal(layer->owner.get()))
    debug_Print("RSOUND Warning: Local racer engine sound put to sleep\n");
  return 0;
}

int rsound_NitroControl(RacerRecord* racer, uint32_t flags)
{
  if (!s_init)
    return 0;
  if (Categories(racer) == nullptr)
    return -1;
  RacerSoundState* s = rsound_State(racer);
  // Either bit of 0x18 counts as boost on.
  const bool on = (flags & 0x18) != 0;
  switch (s->nitroState)
  {
  case RSOUND_NITRO_IDLE:
    if (on)
    {
      rsound_StartNitro(racer);
      // Set after the start, even if no sound came of it, so a failed start is not tried again
      // each frame while the boost stays on.
      s->nitroState = RSOUND_NITRO_PLAYING;
    }
    break;
  case RSOUND_NITRO_PLAYING:
    if (!on)
      s->nitroState = RSOUND_NITRO_RELEASING;
    break;
  case RSOUND_NITRO_RELEASING:
    if (on)
    {
      // A boost that returns during the fade restarts the sound from its beginning at full volume.
      rsound_StopNitro(racer);
      rsound_StartNitro(racer);
      s->nitroState = RSOUND_NITRO_PLAYING;
    }
    break;
  default:
    break;
  }
  return 0;
}

void rsound_StartNitro(RacerRecord* racer)
{
  if (!IsLocal(racer))
    return;
  RacerSoundState* s = rsound_State(racer);
  if (void* old = s->nitroSound.get())
  {
    sound_SetCallback(old, nullptr, nullptr);
    sound_Stop(old);
    s->nitroSound = nullptr;
  }
  // The nitro is the category's third entry: a shorter category has none.
  const TruckSoundCategory* c = Categories(racer);
  if (c == nullptr || !c[1].entries || c[1].count < 3)
    return;
  const TSTableEntry& e = c[1].entries[2];
  SoundDesc d{};
  d.id = e.sampleId;
  d.flags = NITRO_FLAGS;
  d.voiceMask = s->voiceMask;
  d.callback = rsound_NitroCallback, d.callbackValue = racer;
  d.priority = e.priority, d.pitch = e.pitch, d.volume = e.volume;
  d.volumeGroup = GROUP_EFFECTS, d.categoryMask = 1;
  d.loops = 0, d.dopplerScale = 8, d.waitFactor = 1.0f;
  if (const float* p = Position(racer))
    std::memcpy(d.position, p, sizeof(d.position));
  s->nitroSound = sound_Play(&d, 1);
  if (!s->nitroSound)
  {
    debug_Print("Racer nitro sound failed on truck %d\n", racer->truckType);
    rsound_StopNitro(racer);
  }
}

void rsound_StopNitro(RacerRecord* racer)
{
  RacerSoundState* s = rsound_State(racer);
  if (void* sound = s->nitroSound.get())
  {
    sound_SetCallback(sound, nullptr, nullptr);
    sound_Stop(sound);
  }
  s->nitroSound = nullptr;
  s->nitroState = RSOUND_NITRO_IDLE;
}

int rsound_NitroCallback(void* sound)
{
  auto* racer = static_cast<RacerRecord*>(sound_GetCallbackValue(sound));
  if (racer == nullptr)
    return -1;
  RacerSoundState* s = rsound_State(racer);
  if (s->nitroSound.get() != sound)
    return -1;
  sound_SetPosition(sound, Position(racer));
  if (sound_GetState(sound) & SOUND_FINISHED)
  {
    s->nitroState = RSOUND_NITRO_IDLE;
    s->nitroSound = nullptr;
    return 0;
  }
  // Each callback takes 10 off the volume: from 25 it goes to 15, then 5, and the third call lets
  // the sound go. The state stays at releasing, from which the next boost starts afresh.
  if (s->nitroState == RSOUND_NITRO_RELEASING)
  {
    const int volume = sound_GetVolume(sound) - 10;
    if (volume < 0)
    {
      sound_SetCallback(sound, nullptr, nullptr);
      s->nitroSound = nullptr;
      return -1;
    }
    sound_SetVolume(sound, volume);
  }
  return 0;
}

int rsound_BumpCallback(void* sound)
{
  auto* racer = static_cast<RacerRecord*>(sound_GetCallbackValue(sound));
  if (racer == nullptr)
    return 0;
  // The bump follows the truck until it ends; the pointer is cleared only if it still names this
  // sound.
  sound_SetPosition(sound, Position(racer));
  if (sound_GetState(sound) & SOUND_FINISHED)
  {
    RacerSoundState* s = rsound_State(racer);
    if (s->bumpSound.get() == sound)
      s->bumpSound = nullptr;
  }
  return 0;
}
