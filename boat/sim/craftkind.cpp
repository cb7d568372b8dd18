// craftkind.cpp -- the eight ambient craft kinds: light bars, sirens, voice calls, hit sounds,
// flags and the coast guard's horn.
#include "boat/sim/craftkind.h"

#include <cstdio>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/rand.h"
#include "boat/engine/util.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"
#include "boat/sim/game.h"
#include "boat/sim/physcraft.h"
#include "boat/sim/racer.h"

namespace
{
// Voice calls here share this one handle, so one call plays at a time and a hit can cut it off.
constexpr int VOICE_HANDLE = 9;
// Counted in updates. It is also the wait before another try when a voice call finds the handle
// busy or fails to start.
constexpr uint32_t HOLD_AFTER_HIT = 75;
constexpr uint32_t SIREN_HOLD = 90;
constexpr uint32_t HORN_START = 40;
constexpr float CALL_RANGE = 200.0f;

struct LightSpec
{
  float pos[3];
  float rgb[3];
  // Added to the craft's instance number at set-up, so lights of one bar run through the same
  // flash pattern out of step. Offsets 0 and 12 put two lights half a cycle apart.
  uint8_t offset;
};

// A light bar: the phases it uses, each light's place, colour and phase offset, the bar's
// origin and the glow's scale.
struct LightBar
{
  int lights;
  LightSpec light[4];
  float origin[3];
  float glowScale;
};

// The sounds of being hit and of being knocked off (kind and sound of each).
struct HitSounds
{
  int hitKind, hitSound;
  int knockKind, knockSound;
};

// The rows of kSpecs are read by CraftKindId, so their order must follow that enum and
// craftkind_Table.
struct KindSpec
{
  LightBar bar;
  bool drawsLights;
  int siren;
  HitSounds hits;
  int calls[4];
  const char* flagStem; // 10 characters, the frame suffix appended; null without flags
  const char* flagMessage;
};

constexpr float RGB_RED[3] = {1, 0, 0};
constexpr float RGB_BLUE[3] = {0, 0, 1};
constexpr float RGB_WHITE[3] = {1, 1, 1};

constexpr LightSpec Light(float x, float y, float z, const float* rgb, uint8_t offset)
{
  return {{x, y, z}, {rgb[0], rgb[1], rgb[2]}, offset};
}

// Two red and two blue lights across the roof (the J kind's too).
constexpr LightBar kRoofBar = {
    4,
    {Light(-5, 22.7f, -2.5f, RGB_RED, 0), Light(-1.6f, 22.7f, -2.5f, RGB_RED, 4),
     Light(1.6f, 22.7f, -2.5f, RGB_BLUE, 15), Light(5, 22.7f, -2.5f, RGB_BLUE, 12)},
    {0, 22.7f, -2.5f},
    0.3f};
// What every kind with a light bar hears when hit or knocked off.
constexpr HitSounds kBarHits = {2, 416, 3, 417};

const KindSpec kSpecs[CRAFT_KINDS] = {
    // P
    {kRoofBar, true, 50, kBarHits, {408, 51, 52, 407}, nullptr, nullptr},
    // V
    {{2,
      {Light(-3.8f, 23.3f, -2.4f, RGB_BLUE, 0), Light(3.8f, 23.3f, -2.4f, RGB_BLUE, 12)},
      {0, 23.3f, -2.4f},
      0.3f},
     true,
     54,
     kBarHits,
     {55, 56, 409, 410},
     nullptr,
     nullptr},
    // G
    {{4,
      {Light(-12.8f, 27.9f, 4.3f, RGB_BLUE, 0), Light(-7.9f, 27.9f, 6.3f, RGB_WHITE, 4),
       Light(7.9f, 27.9f, 6.3f, RGB_WHITE, 15), Light(12.8f, 27.9f, 4.3f, RGB_BLUE, 12)},
      {0, 27.9f, 5.3f},
      0.4f},
     true,
     50,
     kBarHits,
     {429, 430, 432, 0},
     nullptr,
     nullptr},
    // R
    {{2,
      {Light(-6.7f, 28.5f, -16.4f, RGB_BLUE, 0), Light(6.7f, 28.5f, -16.4f, RGB_BLUE, 12)},
      {0, 28.5f, -16.4f},
      0.3f},
     true,
     54,
     kBarHits,
     {434, 435, 436, 0},
     "GRXCOPBFGH",
     "NOT ENOUGH MEMORY FOR ALL OF GREEK FLAGS!\n"},
    // C
    {{3,
      {Light(-6.8f, 24.2f, 10.3f, RGB_WHITE, 0), Light(0, 24.8f, 18, RGB_BLUE, 6),
       Light(6.8f, 24.2f, 10.3f, RGB_WHITE, 12)},
      {0, 24.2f, 10.3f},
      0.4f},
     true,
     54,
     kBarHits,
     {425, 426, 427, 428},
     nullptr,
     nullptr},
    // Y
    {{1, {Light(0, 55, 7, RGB_BLUE, 0)}, {0, 55, 7}, 0.4f},
     true,
     448,
     kBarHits,
     {444, 445, 446, 447},
     "GYXRESCFGH",
     "NOT ENOUGH MEMORY FOR ALL OF COAST GUARD FLAGS!\n"},
    // A
    {{0, {}, {0, 0, 0}, 0.0f},
     false,
     420,
     {4, 421, 5, 422},
     {423, 424, 423, 424},
     "GAXCHASFGH",
     "NOT ENOUGH MEMORY FOR ALL OF PIRATE FLAGS!\n"},
    // J: the roof bar, built and stepped but never drawn.
    {kRoofBar, false, 441, {6, 442, 7, 443}, {438, 439, 440, 0}, nullptr, nullptr},
};

// Module state per kind: the light bar's origin and each light's transform (its position and
// the glow scale, which shrinks the glow but not its offset).
struct KindXforms
{
  Xform origin;
  Xform light[4];
};
KindXforms s_xforms[CRAFT_KINDS];

// Fills the kind's row of s_xforms from its spec. It has to run before DrawLights uses that row.
// The product applies the scale first and the translation second, so the light keeps its full
// distance from the craft's origin.
int BuildXforms(int kind)
{
  const KindSpec& k = kSpecs[kind];
  KindXforms& x = s_xforms[kind];
  xform_TranslationVec(&x.origin, k.bar.origin);
  for (int i = 0; i < k.bar.lights; ++i)
  {
    Xform t, s;
    xform_TranslationVec(&t, k.bar.light[i].pos);
    xform_UniformScale(&s, k.bar.glowScale);
    xform_Mul(&x.light[i], &t, &s);
  }
  return 1;
}

CraftKindState* StateOf(Physicscraft* c)
{
  return static_cast<CraftKindState*>(c->kindState.get());
}

// One character per flag frame: frame 0 gives '1', frame 9 gives 'A' and frame 15 gives 'G'.
const char kFrameSuffix[] = "123456789ABCDEFG";

// Allocates the state and loads the meshes the kind needs. If the allocation fails, kindState
// stays null, and EscortStart, Update and Draw all return at once for that craft.
void Setup(Physicscraft* c, int instance, int kind)
{
  auto* s = static_cast<CraftKindState*>(level_AllocClear(sizeof(CraftKindState)));
  c->kindState = s;
  if (!s)
    return;
  const KindSpec& k = kSpecs[kind];
  if (kind != CRAFT_A)
    s->glow = static_cast<Mesh3dObject*>(obsys_Load("G_FGLOWRDHA"));
  // The sum may pass 23: instance 10 with offset 15 starts at 25. craftkind_FlashAlpha reads that
  // as 1, and the first step in Update brings it back to 0.
  for (int i = 0; i < k.bar.lights; ++i)
    s->phase[i] = static_cast<uint8_t>(instance + k.bar.light[i].offset);
  if (kind == CRAFT_G)
  {
    s->flash = static_cast<Mesh3dObject*>(obsys_Load("GGFCOPBFLH0"));
    s->hornTimer = HORN_START;
  }
  if (k.flagStem)
  {
    // Ten stem characters, the suffix and the terminator fill the 12 bytes exactly. The copy puts
    // its terminator at index 10, where the suffix then replaces it, so a longer stem would not
    // fit.
    char names[16][12];
    void* loaded[16] = {};
    ObsysLoadPair pairs[17];
    for (int f = 0; f < 16; ++f)
    {
      util_StrCpy(names[f], k.flagStem);
      names[f][10] = kFrameSuffix[f];
      names[f][11] = 0;
      pairs[f] = {&loaded[f], names[f]};
    }
    // The null pair ends the list, which is why there are 17 pairs for 16 frames.
    pairs[16] = {nullptr, nullptr};
    obsys_LoadList(pairs, 1);
    // A missing frame is not fatal: the message is printed, the null stays in flagMesh and Draw
    // skips that frame.
    bool all = true;
    for (int f = 0; f < 16; ++f)
    {
      s->flagMesh[f] = static_cast<Mesh3dObject*>(loaded[f]);
      all = all && loaded[f];
    }
    if (!all)
      std::printf("%s", k.flagMessage);
  }
  if (kind == CRAFT_V || kind == CRAFT_A)
    s->callIndex = rand_Next();
}

// Resets the state for a new escort. It clears the siren and horn flags without freeing their
// speakers, so it relies on the non-escort branch of Update having released them after the
// previous escort.
void EscortStart(Physicscraft* c)
{
  CraftKindState* s = StateOf(c);
  if (!s)
    return;
  s->sirenOn = s->sirenHold = s->voiceHold = 0;
  s->callIndex = (c->kind == CRAFT_V || c->kind == CRAFT_A) ? rand_Next() : 0;
  if (c->kind == CRAFT_G)
  {
    s->callsDone = s->hornOn = s->hornCycles = 0;
    s->hornTimer = HORN_START;
  }
  // Kind A makes no voice calls until it has been hit or knocked off; Update then sets this flag.
  if (c->kind == CRAFT_A)
    s->voiceEnabled = 0;
}

void EscortEnd(Physicscraft*) {}

// A speaker that could not be had is 0 and is never freed.
void FreeSpeaker(uint32_t* handle)
{
  if (*handle)
    audio_FreeSpeaker(*handle);
  *handle = 0;
}

void StopSiren(CraftKindState* s)
{
  if (s->sirenOn)
    FreeSpeaker(&s->siren);
  s->sirenOn = 0;
}

// Cuts off a running voice call, holds further calls back and plays the hit. The sound id serves
// just to test whether that sound is still playing, so quick repeated hits do not pile up; hitKind
// selects what is played.
void HitSound(Physicscraft* c, CraftKindState* s, int hitKind, int sound)
{
  audio_StopHandle(VOICE_HANDLE);
  s->voiceHold = HOLD_AFTER_HIT;
  if (!audio_IsIdPlaying(sound))
    audio_PlayObjectHit(c->worldOb.get(), hitKind);
}

// True when the craft's target is the local player and that player has between 0 and 200 more to
// go than the craft. With 1000 left for the craft, a player at 1150 qualifies, while one at 1250
// or 950 does not. The slot test comes first because localSlot indexes the table.
bool PlayerJustBehind(const Physicscraft* c)
{
  if (localSlot >= RACER_COUNT)
    return false;
  const PhysBoat* player = &racer_Table[localSlot].physBoat;
  if (physcraft_Target(c) != player)
    return false;
  const float gap = player->path.distanceToGo - c->physBoat.path.distanceToGo;
  return gap > 0.0f && gap < CALL_RANGE;
}

// Tries the next call in the kind's list. The index moves on only after a call has started, so a
// failed call is tried again later. Success sets no voice hold: a later update that finds the
// handle still busy does that.
void VoiceCall(Physicscraft* c, CraftKindState* s, const KindSpec& k)
{
  if (!PlayerJustBehind(c) || s->voiceHold)
    return;
  if (audio_IsHandlePlaying(VOICE_HANDLE))
  {
    s->voiceHold = HOLD_AFTER_HIT;
    return;
  }
  // G has three calls, so it wraps at 3 and never reads its fourth entry, which is 0.
  const uint32_t index = c->kind == CRAFT_G ? s->callIndex % 3 : (s->callIndex & 3);
  if (!audio_Call(k.calls[index], 255, 0, VOICE_HANDLE, 95))
  {
    s->voiceHold = HOLD_AFTER_HIT;
    return;
  }
  // G's third call ends its series: the index stays at 2 and Update runs the horn instead.
  if (c->kind == CRAFT_G && s->callIndex == 2)
    s->callsDone = 1;
  else
    s->callIndex += 1;
  // A's siren gives way to its voice. Update does not count this hold down for A, so the siren
  // stays silent until the state is reset by the escort ending or starting anew.
  if (c->kind == CRAFT_A)
  {
    s->sirenHold = SIREN_HOLD;
    StopSiren(s);
  }
}

// Called once per update after G's calls are done. The horn sounds for 35 updates and rests for
// 45, or for 60 after every fourth blast. The timer is loaded and decremented in the same call, so
// a load of 35 brings the next change 35 calls later.
void Horn(Physicscraft* c, CraftKindState* s)
{
  if (s->hornTimer == 0)
  {
    if (!s->hornOn)
    {
      s->horn = audio_AddSpeaker(c->worldOb->orient.pos, 433, 0, 1.0f, 1500.0f, 0);
      // Set even when no speaker was had; FreeSpeaker then ignores the 0 handle and the rhythm
      // carries on.
      s->hornOn = 1;
      s->hornTimer = 35;
    }
    else
    {
      FreeSpeaker(&s->horn);
      s->hornOn = 0;
      s->hornCycles += 1;
      s->hornTimer = s->hornCycles % 4 == 0 ? 60 : 45;
    }
  }
  if (s->hornTimer)
    s->hornTimer -= 1;
}

void Update(Physicscraft* c)
{
  CraftKindState* s = StateOf(c);
  if (!s)
    return;
  const int kind = c->kind;
  const KindSpec& k = kSpecs[kind];
  WorldOb* ob = c->worldOb.get();
  if (k.flagStem)
    s->flagFrame = s->flagFrame >= 15 ? 0 : s->flagFrame + 1;
  if (c->chaseState == PHYSCRAFT_ESCORTING)
  {
    // The glows are drawn only while escorting, so the flag is set here and cleared in the other
    // branch.
    ob->flags |= WORLDOB_SORTED_PASS;
    for (int i = 0; i < k.bar.lights; ++i)
      s->phase[i] = s->phase[i] >= 23 ? 0 : static_cast<uint8_t>(s->phase[i] + 1);
    // Tested before the hits below and the countdown, so a hold of 90 set in this update lets the
    // siren start again 90 updates later. sirenOn is set whatever handle comes back, which avoids
    // asking for a speaker on every update.
    if (!s->sirenOn && !s->sirenHold)
    {
      s->siren = audio_AddSpeaker(ob->orient.pos, k.siren, 0, 1.0f, 1000.0f, 0);
      s->sirenOn = 1;
    }
    if (c->hitFlags & PHYSCRAFT_KNOCKED_OFF)
    {
      s->sirenHold = SIREN_HOLD;
      StopSiren(s);
      if (kind == CRAFT_A)
        s->voiceEnabled = 1;
      HitSound(c, s, k.hits.knockKind, k.hits.knockSound);
      // Clearing the flag makes each event sound once. Both flags may be set in one update, and
      // then both are handled.
      c->hitFlags &= ~PHYSCRAFT_KNOCKED_OFF;
    }
    if (c->hitFlags & PHYSCRAFT_HIT)
    {
      HitSound(c, s, k.hits.hitKind, k.hits.hitSound);
      c->hitFlags &= ~PHYSCRAFT_HIT;
      if (kind == CRAFT_A)
      {
        s->voiceEnabled = 1;
        s->sirenHold = SIREN_HOLD;
        StopSiren(s);
      }
    }
    // G calls until its three are done, A only once provoked, and the others whenever VoiceCall's
    // own tests pass.
    const bool mayCall = kind == CRAFT_G   ? !s->callsDone
                         : kind == CRAFT_A ? s->voiceEnabled != 0
                                           : true;
    if (mayCall)
      VoiceCall(c, s, k);
    if (kind == CRAFT_G && s->callsDone)
      Horn(c, s);
    if (kind != CRAFT_A && s->sirenHold)
      s->sirenHold -= 1;
    if (s->voiceHold)
      s->voiceHold -= 1;
    return;
  }
  ob->flags &= ~WORLDOB_SORTED_PASS;
  // Outside an escort the holds are dropped and the looping speakers released on every update;
  // repeating this is harmless because the on flags guard the frees. Hits still sound below.
  s->sirenHold = s->voiceHold = 0;
  StopSiren(s);
  if (kind == CRAFT_G)
  {
    if (s->hornOn)
      FreeSpeaker(&s->horn);
    s->hornOn = 0;
  }
  if (c->hitFlags & PHYSCRAFT_KNOCKED_OFF)
  {
    HitSound(c, s, k.hits.knockKind, k.hits.knockSound);
    c->hitFlags &= ~PHYSCRAFT_KNOCKED_OFF;
  }
  if (c->hitFlags & PHYSCRAFT_HIT)
  {
    HitSound(c, s, k.hits.hitKind, k.hits.hitSound);
    c->hitFlags &= ~PHYSCRAFT_HIT;
  }
}

float ViewDepth(const float* p)
{
  float out[3];
  xform_Apply(out, mstack_ViewTop, p);
  return out[2];
}

// Draws the bar as glows that face the viewer, with the craft's transform expected on top of the
// matrix stack. Colour state, light range and depth mode are saved first and put back at the end,
// since later meshes would otherwise inherit them.
void DrawLights(Physicscraft* c, CraftKindState* s, const KindSpec& k)
{
  const int kind = c->kind;
  uint32_t colorState[sizeof(Mesh3dColorState) / 4];
  mesh3d_SaveColorState(colorState);
  const uint32_t lightRange = mesh3d_GetLightRange();
  mesh3d_NextLightRange();
  int order[4] = {0, 1, 2, 3};
  const int n = k.bar.lights;
  // The table lists lights from one side of the craft to the other, so comparing the two end
  // lights settles the order. If the first has the smaller view depth the list is reversed, for
  // example to 3, 2, 1, 0.
  if (n > 1 && ViewDepth(k.bar.light[0].pos) < ViewDepth(k.bar.light[n - 1].pos))
    for (int i = 0; i < n; ++i)
      order[i] = n - 1 - i;
  const int depthMode = gfx_SetDepthMode(2);
  Xform bx, by, billboard;
  // The billboard is worked out once at the bar's origin and shared by its lights. The Y turn is
  // computed with the X turn already on the stack, so the pushes must keep this order; both come
  // off before any light is drawn.
  mstack_Push(&s_xforms[kind].origin);
  xform_BillboardX(&bx);
  mstack_Push(&bx);
  xform_BillboardY(&by);
  xform_Mul(&billboard, &bx, &by);
  mstack_PopN(2);
  mesh3d_SetAlpha(1.0f);
  for (int i = 0; i < n; ++i)
  {
    const int l = order[i];
    const float alpha = craftkind_FlashAlpha(s->phase[l]);
    if (!(alpha > 0.0f))
      continue;
    mesh3d_SetAlpha(alpha);
    mesh3d_SetColor(k.bar.light[l].rgb[0], k.bar.light[l].rgb[1], k.bar.light[l].rgb[2], 1.0f);
    // The light's place goes on before the billboard, so each glow turns about its own centre.
    mstack_Push(&s_xforms[kind].light[l]);
    mstack_Push(&billboard);
    mesh3d_DrawObject(s->glow.get(), 15, 1);
    mstack_PopN(2);
  }
  gfx_SetDepthMode(depthMode);
  mesh3d_SetLightRange(lightRange);
  mesh3d_RestoreColorState(colorState);
}

void Draw(Physicscraft* c)
{
  CraftKindState* s = StateOf(c);
  if (!s)
    return;
  const KindSpec& k = kSpecs[c->kind];
  const bool escorting = c->chaseState == PHYSCRAFT_ESCORTING;
  if (escorting && k.drawsLights && s->glow)
    DrawLights(c, s, k);
  // The lamp blinks with the frame counter: two frames lit, then two dark.
  if (c->kind == CRAFT_G && escorting && s->hornOn && s->flash && (gameloop_FrameCounter & 3) < 2)
    mesh3d_DrawObject(s->flash.get(), 15, 1);
  if (k.flagStem)
  {
    // Flags are drawn in any chase state, but only at the nearest level of detail. Starting from
    // -1 means an unset level draws none.
    int level = -1;
    mesh3d_SelectLOD(static_cast<Mesh3dObject*>(c->worldOb->mesh.get()), &level);
    if (level == 0 && s->flagFrame < 16 && s->flagMesh[s->flagFrame])
      mesh3d_DrawObject(s->flagMesh[s->flagFrame].get(), 15, 1);
  }
}
} // namespace

// Two pulses fill entries 0 to 11 and the second half is dark. A light 12 phases away therefore
// flashes twice while the first one is off.
const float craftkind_FlashPattern[24] = {0.4f, 0.8f, 0.8f, 0.8f, 0.4f, 0, 0, 0.4f,
                                          0.8f, 0.8f, 0.8f, 0.4f, 0,    0, 0, 0,
                                          0,    0,    0,    0,    0,    0, 0, 0};

float craftkind_FlashAlpha(uint32_t phase)
{
  return craftkind_FlashPattern[phase % 24];
}

// craftkind_Find returns the row number as the kind, so a row moved here must move in kSpecs and
// the enum as well.
const CraftKind craftkind_Table[CRAFT_KINDS] = {
    {"GPXCOPBHUH0", Setup, EscortStart, EscortEnd, Update, Draw},
    {"GVXCOPBHUH0", Setup, EscortStart, EscortEnd, Update, Draw},
    {"GGXCOPBHUH0", Setup, EscortStart, EscortEnd, Update, Draw},
    {"GRXCOPBHUH0", Setup, EscortStart, EscortEnd, Update, Draw},
    {"GCXCOPBHUH0", Setup, EscortStart, EscortEnd, Update, Draw},
    {"GYXRESCHUH0", Setup, EscortStart, EscortEnd, Update, Draw},
    {"GAXCHASHUH0", Setup, EscortStart, EscortEnd, Update, Draw},
    {"GJXJUCRHUH0", Setup, EscortStart, EscortEnd, Update, Draw},
};

int craftkind_Find(const char* meshName)
{
  for (int k = 0; k < CRAFT_KINDS; ++k)
    if (util_StrICmp(meshName, craftkind_Table[k].hullName) == 0)
      return k;
  return -1;
}

int craftkind_StartupP()
{
  return BuildXforms(CRAFT_P);
}
int craftkind_StartupV()
{
  return BuildXforms(CRAFT_V);
}
int craftkind_StartupG()
{
  return BuildXforms(CRAFT_G);
}
int craftkind_StartupR()
{
  return BuildXforms(CRAFT_R);
}
int craftkind_StartupC()
{
  return BuildXforms(CRAFT_C);
}
int craftkind_StartupY()
{
  return BuildXforms(CRAFT_Y);
}
// A has no lights, so there are no transforms to build.
int craftkind_StartupA()
{
  return 1;
}
int craftkind_StartupJ()
{
  return BuildXforms(CRAFT_J);
}
