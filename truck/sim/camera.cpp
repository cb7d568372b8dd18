// camera.cpp -- the CAMERA module (camera.h).
#include "truck/sim/camera.h"
#include "truck/sim/sky.h"
#include "truck/sim/surface.h"

#include <cmath>
#include <cstring>

#include "port/ps2Helper.h"
#include "port/texture.h"
#include "truck/engine/actsys.h"
#include "truck/engine/fog.h"
#include "truck/engine/gfx.h"
#include "truck/engine/glide.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/sector.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xlucent.h"
#include "truck/sim/physics.h"
#include "truck/sim/racer.h"
#include "truck/sim/racer_calls.h"

// The default record follows the local racer's truck at once (camera_Update anchors it).
CameraModule camera_State{.defaultRecord = {.upGoal = {0.0f, 1.0f, 0.0f},
                                            .targetRateXZ = 1.0f,
                                            .eyeRateXZ = 1.0f,
                                            .targetRateY = 1.0f,
                                            .eyeRateY = 1.0f,
                                            .upRate = 1.0f}};
View camera_View{};

namespace
{
CameraModule& S = camera_State;

// The offset is added along the world axes and does not turn with whatever the anchor belongs to.
// Without an anchor it is a fixed world point.
void Goal(const float* anchor, const float* offset, float out[3])
{
  for (int i = 0; i < 3; ++i)
    out[i] = anchor ? anchor[i] + offset[i] : offset[i];
}

// Each call closes a fixed share of the remaining gap, with no time step, so the rates are per
// call. At 0.25 a gap of 100 shrinks to 75, then 56.25; at 1 the goal is reached at once.
void Approach(float p[3], const float goal[3], float rateXZ, float rateY)
{
  p[0] += (goal[0] - p[0]) * rateXZ;
  p[2] += (goal[2] - p[2]) * rateXZ;
  p[1] += (goal[1] - p[1]) * rateY;
}

float Length(const float v[3])
{
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void Activate(Sector* hint, const float* p, uint16_t mode)
{
  if (Sector* s = sector_Find(hint, p[0], p[2]))
    actsys_ActivateSector(s, mode);
}
} // namespace

// The eye rates are copied here and camera_Update moves the eye by the copies, so editing them in
// a record that is already current does nothing until it is set again. The target and up rates are
// read from the record itself. Null makes camera_Update return early.
CameraRecord* camera_SetCurrent(CameraRecord* record)
{
  CameraRecord* previous = S.current;
  S.current = record;
  if (record != nullptr)
  {
    S.rateXZ = record->eyeRateXZ;
    S.rateY = record->eyeRateY;
  }
  return previous;
}

// Goals, previous eye and velocity are set together so the next update sees no jump. That update
// works out new goals from the current record, so the snapped place holds only as far as the
// record's rates and goals let it.
void camera_Snap(const float* eye, const float* target)
{
  for (int i = 0; i < 3; ++i)
  {
    S.eye[i] = S.eyeGoal[i] = S.previousEye[i] = eye[i];
    S.target[i] = S.targetGoal[i] = target[i];
    S.eyeVelocity[i] = 0.0f;
  }
}

// Needs a current record. It runs before camera_Update refreshes eyeVelocity, so the sweep uses
// the movement of the update before. A hit without a polygon counts as a miss and clears the run
// of hit frames.
void camera_ProbeEye()
{
  CameraRecord* r = S.current;
  worldcoll_ClearHits();
  const bool hit = worldcoll_SweepSphere(S.previousEye, S.eyeVelocity, nullptr, S.probeRadius);
  const CollHit* nearest = worldcoll_Nearest;
  if (hit && nearest != nullptr && nearest->polygon)
  {
    const CollPolygon* poly = nearest->polygon.get();
    S.probePolygon = poly;
    const float pen = nearest->penetration;
    S.probeRatio = std::fabs(pen / S.probeRadius);
    float push = pen;
    // Shallow contact is softened so the push grows smoothly to its full size at the threshold.
    // With radius 12 and threshold 0.5, a penetration of 3 gives ratio 0.25, t 0.5 and a push of
    // 0.75; from 6 up the push is practically the whole penetration.
    if (S.probeRatio <= S.probeThreshold)
    {
      const float t = std::fmin(S.probeRatio / (S.probeThreshold + 0.00001f), 1.0f);
      push = pen * t * t;
    }
    for (int i = 0; i < 3; ++i)
      S.eye[i] -= push * poly->n[i];
    ++r->hitFrames;
  }
  else
    r->hitFrames = 0;
  S.hitFrames = r->hitFrames;
}

void camera_Update()
{
  CameraRecord* r = S.current;
  if (r == nullptr)
    return;
  // Refreshed on every update, even while another record is current, so the default record follows
  // the present local truck when it is switched back in.
  if (const RacerRecord* local = racer_State.local.get())
    S.defaultRecord.targetAnchor = S.defaultRecord.eyeAnchor = local->truck->orient.pos;
  Goal(r->eyeAnchor, r->eyeOffset, S.eyeGoal);
  Goal(r->targetAnchor, r->targetOffset, S.targetGoal);
  Approach(S.eye, S.eyeGoal, S.rateXZ, S.rateY);
  // The probe must come after the approach and before the movement is measured: it corrects the
  // new eye, and speed and velocity then include the correction.
  if ((r->flags & CAMERA_PROBE) && !race_IsDemo())
    camera_ProbeEye();
  float moved[3];
  for (int i = 0; i < 3; ++i)
    moved[i] = S.eye[i] - S.previousEye[i];
  // Distance per update, not per second.
  S.speed = Length(moved);
  for (int i = 0; i < 3; ++i)
  {
    S.eyeVelocity[i] = moved[i];
    S.previousEye[i] = S.eye[i];
  }
  Approach(S.target, S.targetGoal, r->targetRateXZ, r->targetRateY);
  for (int i = 0; i < 3; ++i)
    S.up[i] += (r->upGoal[i] - S.up[i]) * r->upRate;
  // Easing between two directions shortens the vector, so it is brought back to unit length; a
  // zero vector is left alone to avoid dividing by zero.
  const float upLength = Length(S.up);
  if (upLength > 0.0f)
    for (float& u : S.up)
      u /= upLength;
  // The shake goes into copies, so it never feeds back into the smoothing or the measured speed.
  // Eye and target get the same offset, which shifts the view without turning it.
  float eye[3] = {S.eye[0], S.eye[1], S.eye[2]};
  float target[3] = {S.target[0], S.target[1], S.target[2]};
  if (S.shaking)
    for (int i = 0; i < 3; ++i)
    {
      eye[i] += S.shakeAmplitude * S.shakeDirection[i];
      target[i] += S.shakeAmplitude * S.shakeDirection[i];
    }
  view_SetLookAt(&camera_View, eye[0], eye[1], eye[2], target[0], target[1], target[2]);
  view_BuildLookAt(&camera_View.xform, camera_View.eye, camera_View.target, S.up);
  view_SetXform(&camera_View);
  // Must be read before r->distance is overwritten below; both distances leave the shake out.
  S.previousDistance = r->distance;
  float d[3];
  for (int i = 0; i < 3; ++i)
    d[i] = S.eye[i] - S.target[i];
  r->distance = Length(d);
  // The camera's sector, or the last one found while the eye is outside the world; an eye
  // that starts outside it (a shot from beside the road) takes the target's until it enters.
  if (Sector* s = sector_Find(S.viewSector, S.eye[0], S.eye[2]))
    S.viewSector = s;
  else if (S.viewSector == nullptr)
    S.viewSector = sector_Find(nullptr, S.target[0], S.target[2]);
  if (race_TrackNumber() < 0)
    return;
  if (S.viewSector != nullptr)
    actsys_ActivateSector(S.viewSector, 1);
  for (int k = 0; const RacerRecord* racer = race_GetRacer(k); ++k)
  {
    if (!racer->truck)
      continue;
    // A racer without RACER_HUMAN gets mode 4 even if RACER_LOCAL is set; a human gets 1 when
    // local and 2 otherwise.
    const uint16_t mode = !(racer->flags & RACER_HUMAN) ? 4 : (racer->flags & RACER_LOCAL) ? 1 : 2;
    Activate(S.viewSector, racer->truck->orient.pos, mode);
  }
}

void camera_DrawScene()
{
  ps2draw_ResetBatches();
  ps2draw_ResetDeferred();
  worldob_UpdateAttachedLights();
  const int skyFogged = sector_UpdateFog(S.viewSector, S.eye[0], S.eye[2]);
  // Fog is off for the sky pass. The world gets the earlier fog state back only if
  // sector_UpdateFog returned nonzero, and fog is left off at the end.
  const int wasOn = fog_Enable(0);
  const int remembered = skyFogged ? wasOn : 0;
  const int track = race_TrackNumber();
  if (track >= 0)
  {
    // A new track's first pass is the packet-build pass: the clippers draw nothing and the
    // animations do not step while the sky pass builds their packets.
    camera_BuildPass = track != S.lastSkyTrack ? 1 : 0;
    sky_ClearScreen();
    camera_BuildPass = 0;
    S.lastSkyTrack = camera_TrackNumber = track;
  }
  fog_Enable(remembered);
  if (S.viewSector != nullptr)
    sector_RenderWorld(S.viewSector);
  fog_Enable(0);
}

void camera_FadeTo(int level, int frames)
{
  CameraFade& f = S.fade;
  // The step is applied once per camera_DrawFade call: from 0 to 255 in 30 frames it is 8.5. Its
  // sign decides which bound is the goal, and the other bound stays at the end of the range.
  f.step = (static_cast<float>(level) - f.level) / static_cast<float>(frames != 0 ? frames : 1);
  if (f.step <= 0.0f)
    f.lower = static_cast<float>(level), f.upper = 255.0f;
  else
    f.lower = 0.0f, f.upper = static_cast<float>(level);
  f.active = 1;
}

// A fade of 0 frames is taken as one, as camera_FadeTo takes it, rather than dividing by zero.
void camera_FadeOut(int frames)
{
  CameraFade& f = S.fade;
  f.lower = 0.0f, f.upper = 255.0f;
  // Starts from the present level, so a fade that interrupts another does not jump: from 55 in 20
  // frames the step is 10.
  f.step = (255.0f - f.level) / static_cast<float>(frames > 0 ? frames : 1);
  f.active = 1;
}

void camera_FadeIn(int frames)
{
  CameraFade& f = S.fade;
  f.lower = 0.0f, f.upper = 255.0f;
  f.step = -f.level / static_cast<float>(frames > 0 ? frames : 1);
  f.active = 1;
}

int camera_GetFadeLevel()
{
  return static_cast<int>(S.fade.level);
}

// Cancels a running fade. The level is stored unclamped and drawn from its low 8 bits, so callers
// must keep it within 0 to 255; only the returned value is clamped.
int camera_SetFadeLevel(int level)
{
  const int previous = static_cast<int>(S.fade.level);
  S.fade.level = static_cast<float>(level);
  S.fade.step = 0.0f;
  S.fade.active = level != 0 ? 1 : 0;
  return previous < 0 ? 0 : previous > 255 ? 255 : previous;
}

// The old colour comes back as blue, green, red, the reverse of the parameters, so a caller
// restoring it passes previous[2], previous[1], previous[0].
void camera_SetFadeColor(uint8_t* previous, int red, int green, int blue)
{
  CameraFade& f = S.fade;
  if (previous != nullptr)
  {
    previous[0] = f.blue;
    previous[1] = f.green;
    previous[2] = f.red;
  }
  f.red = static_cast<uint8_t>(red);
  f.green = static_cast<uint8_t>(green);
  f.blue = static_cast<uint8_t>(blue);
}

// Advances the fade as well as drawing it, so a second call in a frame would double its speed. The
// overlays are drawn whether or not a fade is active.
void camera_DrawFade()
{
  CameraFade& f = S.fade;
  if (f.active && f.step != 0.0f)
  {
    f.level += f.step;
    // Passing the bound pins the level and zeroes the step but leaves active set, so a finished
    // fade-out keeps covering the screen.
    if (f.step < 0.0f && f.level < f.lower)
      f.level = f.lower, f.step = 0.0f;
    else if (f.step > 0.0f && f.level > f.upper)
      f.level = f.upper, f.step = 0.0f;
  }
  if (f.active && f.level > 0.0f)
  {
    // The constant colour's alpha is the level's low 8 bits; the fill's corners carry it.
    const float alpha = static_cast<float>(static_cast<int>(f.level) & 0xFF);
    for (GrVertex& v : gfx_FillVertices)
    {
      v.r = f.red, v.g = f.green, v.b = f.blue;
      v.a = alpha;
      v.z = 0.0f, v.ooz = 0.0f, v.oow = 1.0f;
    }
    // The triangle path samples the bound picture and blends only a translucent one: the
    // white picture, marked translucent for the fill, stands in for the constant combine.
    TextureEntry* white = ps2draw_WhiteEntry;
    // The entry is shared, so its flags are put back after the fill; otherwise later users of the
    // white picture would find it marked translucent.
    const uint16_t whiteFlags = white != nullptr ? white->flags : 0;
    if (ps2draw_WhiteTexture != nullptr)
      tex_Bind(ps2draw_WhiteTexture);
    if (white != nullptr)
      white->flags = static_cast<uint16_t>(whiteFlags | TEX_TRANSLUCENT);
    const int depth = gfx_SetDepthMode(0);
    // Falls back to 640 by 448 when no size is set. The fill's edges are inclusive, hence 639 and
    // 447.
    const int w = GSettings.width > 0 ? GSettings.width : 640;
    const int h = GSettings.height > 0 ? GSettings.height : 448;
    gfx_FillRect(0, w - 1, 0, h - 1);
    gfx_SetDepthMode(depth);
    if (white != nullptr)
      white->flags = whiteFlags;
  }
  camera_DrawOverlays();
}

// Takes from a fixed pool of ten and returns null once all are in use. New overlays go to the
// tail, so they draw in the order they were added.
CameraOverlay* camera_NewOverlay(CameraOverlayCallback callback)
{
  CameraOverlay* o = S.freeList;
  if (o == nullptr)
    return nullptr;
  S.freeList = o->next;
  o->draw = callback;
  o->next = nullptr;
  CameraOverlay** tail = &S.activeList;
  while (*tail != nullptr)
    tail = &(*tail)->next;
  *tail = o;
  return o;
}

// An overlay that is not on the active list changes nothing, so removing one twice cannot put it
// on the free list twice.
void camera_RemoveOverlay(CameraOverlay* overlay)
{
  if (overlay == nullptr)
    return;
  for (CameraOverlay** p = &S.activeList; *p != nullptr; p = &(*p)->next)
    if (*p == overlay)
    {
      *p = overlay->next;
      overlay->next = S.freeList;
      S.freeList = overlay;
      return;
    }
}

void camera_DrawOverlays()
{
  for (CameraOverlay* o = S.activeList; o != nullptr;)
  {
    // Removal points next into the free list, so reading it after the callback would lead the walk
    // there.
    CameraOverlay* next = o->next; // a callback may remove itself
    if (o->draw != nullptr)
      o->draw();
    o = next;
  }
}

void camera_LoadSurfaceFlags()
{
  for (int n = 0; n < 40; ++n)
  {
    const SurfaceType* t = surface_GetType(n);
    S.surfaceFlags[n] = t != nullptr && !(t->flags & SURF_WALL_SILENT) ? 1u : 0u;
  }
}

void camera_StartShake(float amplitude, const float* direction)
{
  // The direction is used at its given length: amplitude 2 with (0, 0.5, 0) lifts the view by 1.
  // The offset stays constant until another call changes it.
  S.shakeAmplitude = amplitude;
  for (int i = 0; i < 3; ++i)
    S.shakeDirection[i] = direction[i];
  S.shaking = 1;
}

void camera_StopShake()
{
  S.shaking = 0;
  S.shakeAmplitude = 0.0f;
}

int camera_ModuleInit()
{
  // The save must come before the reset, which copies savedDefault back over the default record
  // and would otherwise load zeros.
  S.savedDefault = S.defaultRecord;
  camera_ModuleReset();
  return 1;
}

void camera_ModuleReset()
{
  S.defaultRecord = S.savedDefault;
  S.fade = CameraFade{0.0f, 0.0f, 0.0f, 255.0f, 0, 0, 0, 0};
  S.rateXZ = S.rateY = 1.0f;
  S.current = nullptr;
  for (int i = 0; i < 3; ++i)
    S.eye[i] = S.previousEye[i] = S.eyeVelocity[i] = S.target[i] = S.eyeGoal[i] = S.targetGoal[i] =
        0.0f;
  S.up[0] = 0.0f, S.up[1] = 1.0f, S.up[2] = 0.0f;
  S.speed = 0.0f;
  S.activeList = nullptr;
  S.freeList = nullptr;
  // Linked from the last to the first so that overlays[0] is handed out first. A reset returns
  // every overlay to the pool, so pointers from before it must not be kept.
  for (int i = 9; i >= 0; --i)
  {
    S.overlays[i] = CameraOverlay{nullptr, S.freeList};
    S.freeList = &S.overlays[i];
  }
  S.viewSector = nullptr;
  S.probeRadius = 12.0f;
  S.probeThreshold = 0.5f;
  S.probePolygon = nullptr;
  S.probeRatio = 0.0f;
  S.hitFrames = 0;
  S.shaking = 0;
  S.shakeAmplitude = 0.0f;
  S.lastSkyTrack = -100;
  camera_BuildPass = 0;
  // Comes after the default record is restored, because it copies that record's eye rates into the
  // module.
  camera_SetCurrent(&S.defaultRecord);
}
