// hudflash.cpp -- the victory flashes: 24 glowing sprites popping up on a ring round the winning
// boat, growing and fading, whose summed brightness lightens the next frame's scene.
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/rand.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"
#include "boat/game/hud.h"
#include "boat/game/audio.h"
#include "boat/game/race.h"
#include "boat/game/racesound.h"
#include "boat/sim/flare.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"

// Keeps 24 world objects around a boat and shows them as short glows at random moments.
// hud_InitFlashes must succeed before hud_StartFlashes places and adds them; from then on the
// engine calls each object's update and draw hooks. Updates start, grow, shrink and hide a flash,
// while draws add its brightness to a shared accumulator. The first update of a new frame moves
// that sum into level, which hud_GetFlashLevel returns. hud_StopFlashes just sets a flag, and each
// flash retires itself at a later update.
HudFlashState hud_FlashState;
HudFlash hud_Flashes[HUD_FLASHES];
WorldOb hud_FlashObs[HUD_FLASHES];

namespace
{
constexpr uint32_t FLASH_FLAGS = WORLDOB_HIDDEN | WORLDOB_NO_INTEGRATE | WORLDOB_SORTED_PASS;
constexpr int MAX_STARTS = 3;
constexpr float RING = 45.0f;

// The ring's points round the boat (x, z), in ring radii; the twelfth repeats the second.
constexpr float kRing[HUD_FLASHES][2] = {
    {0, 1},  {0.2f, 0.8f},   {0.4f, 0.6f},   {0.5f, 0.5f},   {0.6f, 0.4f},   {0.8f, 0.2f},
    {1, 0},  {0.8f, -0.25f}, {0.6f, -0.5f},  {0.5f, -0.5f},  {0.4f, -0.75f}, {0.2f, 0.8f},
    {0, -1}, {-0.2f, -0.8f}, {-0.4f, -0.6f}, {-0.5f, -0.5f}, {-0.6f, -0.4f}, {-0.8f, -0.2f},
    {-1, 0}, {-0.8f, 0.2f},  {-0.6f, 0.4f},  {-0.5f, 0.5f},  {-0.4f, 0.6f},  {-0.2f, 0.8f}};

// Pushed by hud_DrawFlash in place of the matrix it pops.
Xform s_identity;

// The flash record of one of the 24 objects (the owner word of the boats is a racer record, so
// the record is found by the object's place instead).
HudFlash* RecordOf(const WorldOb* ob)
{
  // The object's position in hud_FlashObs is also its record's index; an object from elsewhere
  // gives null, and the hooks then do nothing.
  const ptrdiff_t i = ob - hud_FlashObs;
  return i >= 0 && i < HUD_FLASHES ? &hud_Flashes[i] : nullptr;
}

void Start(WorldOb* ob, HudFlash& f, float r)
{
  HudFlashState& st = hud_FlashState;
  ++st.startedThisFrame;
  ob->flags &= ~WORLDOB_HIDDEN;
  f.scale = 1.0f;
  f.growing = 1;
  f.angle = static_cast<uint16_t>(f.angle + 2345);
  // A start needs r below 0.0425, so r * 23.529411 runs from 0 to 1 and the peak scale from 2.5 to
  // 11.5. Growth lasts three updates, hence the division: r = 0 gives 0.5 per update and a peak of
  // 2.5.
  f.growth = (r * 23.529411f * 9.0f + 2.5f - 1.0f) / 3.0f;
  f.alpha = 0.05f;
  int k = static_cast<int>(rand_Below(HUD_FLASHES));
  if (k == st.ringIndex)
    k = 0;
  ob->orient.pos[0] = st.centre[0] + RING * kRing[k][0];
  ob->orient.pos[2] = st.centre[1] + RING * kRing[k][1];
  worldob_UpdateBounds(ob, 0);
}
} // namespace

void hud_InitFlashes()
{
  HudFlashState& st = hud_FlashState;
  // Cleared first, so a failed mesh load leaves the flashes off and hud_StartFlashes returns
  // early.
  st.initialised = 0;
  void* mesh = obsys_Load("G_FGLOWSLHA");
  if (!mesh)
    return;
  for (int i = 0; i < HUD_FLASHES; ++i)
  {
    WorldOb* ob = &hud_FlashObs[i];
    worldob_InitWithMesh(ob, mesh);
    ob->flags |= FLASH_FLAGS;
    ob->update = hud_UpdateFlash;
    ob->draw = hud_DrawFlash;
    HudFlash& f = hud_Flashes[i];
    f = HudFlash{};
    // Staggered ages keep the flashes from all becoming ready on the same frame.
    f.age = static_cast<uint8_t>(i % 16);
    f.angle = static_cast<uint16_t>(i * 3456);
    f.scale = 1.0f;
  }
  st.startedThisFrame = 0;
  st.lastFrame = 0;
  st.level = st.accumulator = 0.0f;
  st.ringIndex = 0;
  xform_Identity(&s_identity);
  st.box[0] = gfx_Projection.halfWidth + 65.0f;
  st.box[1] = gfx_Projection.halfHeight + 75.0f;
  st.initialised = 1;
}

void hud_StartFlashes(RacerRecord* racer)
{
  HudFlashState& st = hud_FlashState;
  const WorldOb* boat = racer ? racer->worldOb.get() : nullptr;
  if (!st.initialised || !boat)
    return;
  st.centre[0] = boat->orient.pos[0];
  st.centre[1] = boat->orient.pos[2];
  // Heights are spread from 25 below the water surface to 10 above it. Start later changes x and z
  // but keeps this height.
  const float base = water_GetHeight(nullptr, st.centre[0], st.centre[1]) - 25.0f;
  for (WorldOb& ob : hud_FlashObs)
  {
    ob.orient.pos[0] = st.centre[0];
    ob.orient.pos[1] = base + 35.0f * rand_Float();
    ob.orient.pos[2] = st.centre[1];
    worldob_Add(&ob);
  }
  st.startedThisFrame = 0;
  st.level = st.accumulator = 0.0f;
  audio_CallEx(470, 200, 0, 16, 111, 0.65f);
}

void hud_StopFlashes()
{
  for (HudFlash& f : hud_Flashes)
    f.stopped = 1;
}

void hud_UpdateFlash(WorldOb* ob)
{
  HudFlash* rec = RecordOf(ob);
  if (!rec)
    return;
  HudFlash& f = *rec;
  HudFlashState& st = hud_FlashState;
  // All the objects share this state, so the first one updated in a frame does the changeover for
  // the rest; level therefore holds the brightness of the previous frame's draws.
  if (gameloop_FrameCounter != st.lastFrame)
  {
    st.lastFrame = gameloop_FrameCounter;
    st.startedThisFrame = 0;
    st.level = st.accumulator;
    st.accumulator = 0.0f;
  }
  if (!(ob->flags & WORLDOB_HIDDEN))
  {
    f.angle = static_cast<uint16_t>(f.angle + 2345);
    if (f.growing)
    {
      f.scale += f.growth;
      // From 0.05, three steps reach the cap of 1. Fading then takes two steps, 0.67 and 0.33, the
      // second falling under the 0.5 limit that hides the flash.
      f.alpha += 1.0f / 3.0f;
      if (f.alpha >= 1.0f)
      {
        f.alpha = 1.0f;
        f.growing = 0;
      }
    }
    else
    {
      f.scale *= 0.66f;
      f.alpha -= 1.0f / 3.0f;
      if (f.alpha <= 0.5f)
      {
        ob->flags |= WORLDOB_HIDDEN;
        f.age = 0;
        // A visible flash finishes its fade before it is frozen, so stopping causes no sudden
        // disappearance.
        if (f.stopped)
        {
          ob->flags |= WORLDOB_FROZEN;
          st.level = 0.0f;
        }
      }
    }
    return;
  }
  if (f.stopped)
  {
    ob->flags |= WORLDOB_FROZEN;
    st.level = 0.0f;
    return;
  }
  // Counts hidden updates. Ages 17 to 26 each allow one random try, with at most three starts per
  // frame; after 26 the wait begins again.
  ++f.age;
  if (st.startedThisFrame < MAX_STARTS && f.age > 16)
  {
    const float r = rand_Float();
    if (r < 0.0425f)
      Start(ob, f, r);
  }
  if (f.age == 26)
    f.age = 0;
}

void hud_DrawFlash(WorldOb* ob)
{
  const HudFlash* rec = RecordOf(ob);
  if (!rec)
    return;
  const float view[3] = {mstack_ViewTop->trans[0], mstack_ViewTop->trans[1],
                         mstack_ViewTop->trans[2]};
  // Too near or behind the viewer. This return must stay ahead of the pop, or the matrix stack
  // would be left one short.
  if (view[2] < 1.0f)
    return;
  // The position was copied out above, so the object's matrix can go; the push at the end restores
  // the depth the caller expects.
  mstack_Pop();
  float screen[2];
  gfx_WorldToScreen(screen, view);
  // Sprites are placed from the screen's centre.
  const float x = screen[0] + gfx_Projection.screenOffsetX;
  const float y = screen[1] + gfx_Projection.screenOffsetY;
  HudFlashState& st = hud_FlashState;
  // The box is larger than the screen by 65 and 75, so a glow centred just outside still shows.
  // Flashes beyond it add no light.
  if (x > -st.box[0] && x < st.box[0] && y > -st.box[1] && y < st.box[1])
  {
    const int depth = gfx_SetDepthMode(0);
    mesh3d_SetSpriteColor(1, 1, 1, rec->alpha, 1);
    mesh3d_DrawSprite(static_cast<Mesh3dObject*>(ob->mesh.get()), rec->angle, x, y, view[2],
                      rec->scale);
    // A flash at full alpha adds 0.28, so two give 0.56 and a third would reach 0.84 but is held
    // at 0.7.
    st.accumulator += 0.28f * rec->alpha * rec->alpha;
    if (st.accumulator > 0.7f)
      st.accumulator = 0.7f;
    gfx_SetDepthMode(depth);
  }
  mstack_Push(&s_identity);
}

float hud_GetFlashLevel()
{
  return hud_FlashState.level;
}
