// catalogue_scenery.cpp -- the scenery of classes 5, 6, 7, 9 and 17: material, strip, chain and
// scenery scrollers, fire glows, the finish-line banner, sparkles, texture cyclers, floaters,
// steam and translucent props, the overlay prop and the late-drawn props.
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/math.h"
#include "boat/engine/mstack.h"
#include "boat/engine/orient.h"
#include "boat/engine/rand.h"
#include "boat/engine/steam.h"
#include "boat/sim/catalogue.h"
#include "boat/sim/catalogue_common.h"
#include "boat/sim/dispgroup.h"
#include "boat/sim/game.h"
#include "boat/sim/lava.h"
#include "boat/sim/racer.h"
#include "boat/sim/storm.h"
#include "boat/sim/water.h"

using catalogue::DrawLods;
using catalogue::DrawTinted;
using catalogue::MeshOf;
using catalogue::NewRec;
using catalogue::Rec;
using catalogue::SetRec;

// Sets up and runs the scrolling, glowing, floating and see-through props of several object
// classes. The OnObject functions pick a behaviour by subtype, and the create functions fill a
// record, claim a slot in scroller_State or just set hooks. Props with a record change in their
// own update or draw, while meshes that hold a slot are scrolled together by
// scenery_UpdateScrollers and strip_UpdateAll. The slot resets have to run before a level's
// objects are created, because slots keep raw pointers and are given out only while empty.
ScrollerState scroller_State;
int32_t latescroll_Offset;

namespace
{
// Stands for a frame on which nothing has run yet, so that the first comparison with the frame
// counter differs and the work is done. A 0 would be mistaken for frame 0.
constexpr uint32_t NEVER = 1234567890u;
// Entry i belongs to slot i: a mesh whose only listed material is 80 can take slot 1 and no other.
constexpr uint32_t MATSCROLL_IDS[MATSCROLL_SLOTS] = {79, 80, 81, 89, 90, 91};
constexpr uint32_t STRIP_IDS[STRIP_SLOTS] = {69, 70, 71};

// The null checks let callers pass empty slots and failed material lookups straight in.
void Scroll(Mesh3dObject* mesh, MaterialDesc* material, float du, float dv)
{
  if (mesh && material)
    mesh3d_ScrollTexture(mesh, material, du, dv);
}

// The first empty slot whose material the mesh has takes the object; false when none does.
bool TakeSlot(MaterialSlot* slots, const uint32_t* ids, int n, Mesh3dObject* mesh)
{
  if (!mesh)
    return false;
  for (int i = 0; i < n; ++i)
  {
    // A taken slot is passed over even if this mesh has the same material, so an object with no
    // other listed id gets none. The callers ignore the result, and such an object is still given
    // its draw.
    if (slots[i].mesh)
      continue;
    if (MaterialDesc* m = mesh3d_FindMaterial(mesh, ids[i]))
    {
      slots[i] = {mesh, m};
      return true;
    }
  }
  return false;
}

// One strip-animator step of a shared offset: three 64-wide steps, then back by 192.
void StripStep(MaterialSlot* slots, int n, int32_t* offset)
{
  float du;
  // The offset runs 0, 64, 128, 192, 0. The four shifts, 64 + 64 + 64 - 192, add up to 0, so the
  // texture does not drift however long the level lasts.
  if (*offset < 192)
  {
    *offset += 64;
    du = 64;
  }
  else
  {
    *offset = 0;
    du = -192;
  }
  for (int i = 0; i < n; ++i)
    Scroll(slots[i].mesh, slots[i].material, du, 0);
}

void* LoadTexture(const char* name)
{
  return obsys_LoadTexture(name, 0);
}

// Puts the previous depth mode back, so that later draws are not affected by this one.
void DepthDraw(Mesh3dObject* mesh, int mode)
{
  const int old = gfx_SetDepthMode(mode);
  DrawLods(mesh);
  gfx_SetDepthMode(old);
}
} // namespace

// A slot left over from an earlier level would keep its old mesh pointer and also block TakeSlot
// from giving the place to a new object.
void objclass5_ResetSlots()
{
  for (MaterialSlot& s : scroller_State.matSlots)
    s = {};
  scroller_State.matOffset = 0;
  scroller_State.matLastFrame = NEVER;
}

// Strip floaters and chain scrollers are cleared together, as strip_UpdateAll drives both.
void objclass7_ResetSlots()
{
  for (MaterialSlot& s : scroller_State.stripSlots)
    s = {};
  for (ChainSlot& s : scroller_State.chainSlots)
    s = {};
  scroller_State.stripOffset = 0;
  scroller_State.stripLastFrame = NEVER;
  scroller_State.chainCounter = 0;
  scroller_State.chainLastFrame = NEVER;
}

// ---- class 5 ------------------------------------------------------------------------------------

int matscroll_Create(WorldOb* ob, int instance)
{
  (void)instance;
  TakeSlot(scroller_State.matSlots, MATSCROLL_IDS, MATSCROLL_SLOTS, MeshOf(ob));
  ob->draw = matscroll_Draw;
  return 0;
}

// Serves two classes: the strip floaters of class 7 are drawn at 0.9, the scrollers of class 5 at
// 0.7.
void matscroll_Draw(WorldOb* ob)
{
  DrawTinted(MeshOf(ob), 1, 1, 1, ob->obClass == 7 ? 0.9f : 0.7f);
}

// Fourteen values are listed and the language fills the other ten with 0, so a glow swells, fades
// and then stays dark: counter 5 gives 0.95, while 14 to 23 give 0, for which DrawGlow draws
// nothing. The remainder keeps any counter inside the table.
float fireglow_Table(uint32_t counter)
{
  static constexpr float TABLE[24] = {0.1f,  0.35f, 0.6f, 0.85f, 0.9f,  0.95f, 0.9f,
                                      0.85f, 0.7f,  0.6f, 0.35f, 0.25f, 0.1f,  0.05f};
  return TABLE[counter % 24];
}

int fireglow_Create(WorldOb* ob, int instance)
{
  auto* rec = NewRec<FireGlowRecord>();
  if (!rec)
    return 0;
  Mesh3dObject* mesh = MeshOf(ob);
  rec->material = mesh ? mesh3d_FindMaterial(mesh, 7) : nullptr;
  rec->glow = catalogue_LoadMesh("G_FGLOWFIHA");
  const auto i = static_cast<uint32_t>(instance);
  // The three glows start at different points of the 24-step cycle, and the instance shifts the
  // whole set so that neighbouring fires do not pulse in step.
  rec->counter[0] = i % 24;
  rec->counter[1] = (i + 12) % 24;
  rec->counter[2] = (i + 6) % 24;
  SetRec(ob, rec);
  ob->update = fireglow_Update;
  ob->draw = fireglow_Draw;
  return 0;
}

void fireglow_Update(WorldOb* ob)
{
  auto* rec = Rec<FireGlowRecord>(ob);
  const uint32_t frame = gameloop_FrameCounter;
  if (rec->material)
  {
    // The scroll gains 4 on odd frames, so it reaches 1024 after 256 of them, about 512 frames.
    // The shift back waits for a frame that is 7 modulo 8 and subtracts 1024 instead of clearing,
    // so any excess stays counted and the accumulator keeps matching the mesh.
    if (frame % 8 == 7 && rec->accumulator >= 1024)
    {
      rec->accumulator -= 1024;
      Scroll(MeshOf(ob), rec->material, -1024, 0);
    }
    if (frame & 1)
    {
      rec->accumulator += 4;
      Scroll(MeshOf(ob), rec->material, 4, 0);
    }
  }
  for (uint32_t& c : rec->counter)
    c = (c + 1) % 24;
}

void fireglow_Draw(WorldOb* ob)
{
  auto* rec = Rec<FireGlowRecord>(ob);
  DrawLods(MeshOf(ob));
  uint32_t saved[9];
  mesh3d_SaveColorState(saved);
  for (int k = 0; k < 3; ++k)
    catalogue::DrawGlow(rec->glow, catalogue_FireGlowOffset(k), 1, 1, 1,
                        fireglow_Table(rec->counter[k]));
  mesh3d_RestoreColorState(saved);
}

// Counts the laps left after the current one and holds the result to the four textures. With 3
// laps, 0 done gives 2 and 2 done gives 0; all 3 done gives -1, held at 0. With 6 laps and 0 done,
// 5 is held at 3.
int banner_TextureIndex(int laps, int lapsDone)
{
  const int n = laps - lapsDone - 1;
  return n < 0 ? 0 : n > 3 ? 3 : n;
}

int banner_Create(WorldOb* ob, int instance)
{
  (void)instance;
  Mesh3dObject* mesh = MeshOf(ob);
  MaterialDesc* material = mesh ? mesh3d_FindMaterial(mesh, 4321) : nullptr;
  // With no material to swap textures on, the object is left with the draw it had.
  if (!material)
  {
    std::printf("Could not find the finish line's material\n");
    return 0;
  }
  auto* rec = NewRec<BannerRecord>();
  if (!rec)
    return 0;
  rec->material = material;
  char name[12] = "T_TFINI__10";
  for (int k = 0; k < 4; ++k)
  {
    name[10] = static_cast<char>('0' + k);
    rec->textures[k] = console::ee::AddrOf(LoadTexture(name));
  }
  SetRec(ob, rec);
  ob->draw = banner_Draw;
  return 0;
}

void banner_Draw(WorldOb* ob)
{
  auto* rec = Rec<BannerRecord>(ob);
  const int viewed = race_State.viewedHuman;
  // An index outside the racer table, such as a negative one, counts as 0 laps done instead of
  // reading past the array.
  const int done =
      viewed >= 0 && viewed < RACER_COUNT ? racer_Table[viewed].physBoat.path.lapsDone : 0;
  const int n = banner_TextureIndex(race_State.laps, done);
  // A zero entry leaves the texture that the material already has.
  if (rec->textures[n])
    rec->material->texture = rec->textures[n];
  DrawLods(MeshOf(ob));
}

int sparkle_Create(WorldOb* ob, int instance)
{
  static constexpr float RATES[4] = {3.5f, 2.5f, 1.5f, 2.0f};
  static constexpr int32_t SPIN_STEPS[4] = {4, 1, 15, 21};
  const int k = ob->obSubtype - 50;
  if (k < 0 || k > 3)
    return 0;
  auto* rec = NewRec<SparkleRecord>();
  if (!rec)
    return 2;
  rec->rate = RATES[k];
  rec->spin = (instance + SPIN_STEPS[k]) * 2500;
  // The fourth kind turns toward the camera in its own draw, through billboardX, and goes on the
  // sparkle list; the others rely on the face-camera and sorted-pass flags. Every kind starts
  // hidden, which is the waiting state of sparkle_Update.
  if (k == 3)
  {
    rec->tintFlag = 1;
    rec->billboardX = 1;
    ob->flags |= WORLDOB_HIDDEN | WORLDOB_NO_INTEGRATE | WORLDOB_FROZEN;
    sparkle_AddToList(ob);
  }
  else
    ob->flags |= WORLDOB_HIDDEN | WORLDOB_NO_INTEGRATE | WORLDOB_FACE_CAMERA | WORLDOB_SORTED_PASS;
  SetRec(ob, rec);
  ob->update = sparkle_Update;
  ob->draw = sparkle_Draw;
  return 0;
}

void sparkle_Update(WorldOb* ob)
{
  auto* rec = Rec<SparkleRecord>(ob);
  if (!(ob->flags & WORLDOB_HIDDEN))
  {
    rec->spin += 5000;
    if (rec->rising)
    {
      ob->scale += rec->step;
      rec->alpha += 0.25f;
      if (rec->alpha >= 1.0f)
      {
        rec->alpha = 1.0f;
        rec->rising = 0;
      }
    }
    else
    {
      ob->scale -= rec->step;
      rec->alpha -= 0.25f;
      if (rec->alpha <= 0.05f)
        ob->flags |= WORLDOB_HIDDEN;
    }
    return;
  }
  if (!(gameloop_FrameCounter & 1))
    return;
  const float r = rand_Float();
  if (r >= 0.045f)
    return;
  // Dividing the winning draw by its limit spreads it over 0 to 1 again, so one random number also
  // picks size and tint. A draw of 0.027 gives f = 0.6; at rate 2 the step is 0.25 * 1.25 =
  // 0.3125, the peak scale 1.3 and, for the tinted kind, the tint 2.
  const float f = r / 0.045f;
  ob->scale = 0.05f;
  rec->alpha = 0.05f;
  rec->rising = 1;
  rec->spin += 5000;
  rec->step = 0.25f * (0.05f + f * rec->rate);
  rec->tint = !rec->tintFlag ? 0 : f < 0.3f ? 0 : f < 0.5f ? 1 : f < 0.75f ? 2 : 3;
  ob->flags &= ~WORLDOB_HIDDEN;
}

void sparkle_Draw(WorldOb* ob)
{
  static constexpr float TINTS[4][3] = {
      {1, 1, 1}, {1, 0.9098f, 0.6235f}, {1, 0.9176f, 0.4509f}, {1, 0.7607f, 0.3608f}};
  auto* rec = Rec<SparkleRecord>(ob);
  const float* c = TINTS[rec->tint & 3];
  uint32_t saved[9];
  mesh3d_SaveColorState(saved);
  mesh3d_SetColor(c[0], c[1], c[2], 1.0f);
  mesh3d_SetAlpha(rec->alpha);
  Xform xf;
  int pushed = 0;
  // Stays -1 unless the billboard kind swaps the depth mode, so the mode is put back only when it
  // was changed. The count of pushes serves the same end for the matrix stack, which gets one or
  // two entries.
  int depth = -1;
  if (rec->billboardX)
  {
    depth = gfx_SetDepthMode(0);
    mstack_Push(xform_BillboardX(&xf));
    ++pushed;
  }
  mstack_Push(xform_RotationZ(&xf, rec->spin));
  ++pushed;
  if (Mesh3dObject* mesh = MeshOf(ob))
    mesh3d_DrawObject(mesh, 15, 1);
  mstack_PopN(pushed);
  if (depth >= 0)
    gfx_SetDepthMode(depth);
  mesh3d_RestoreColorState(saved);
}

int scenery_OnObject(WorldOb* ob, int instance)
{
  switch (ob->obSubtype)
  {
  case 20:
    return matscroll_Create(ob, instance);
  case 21:
    return fireglow_Create(ob, instance);
  case 22:
    return banner_Create(ob, instance);
  case 50:
  case 51:
  case 52:
  case 53:
    return sparkle_Create(ob, instance);
  case 41:
  case 42:
  case 43:
  case 44:
    return arc_Create(ob, instance);
  default:
    return ob->obSubtype >= 60 && ob->obSubtype <= 74 ? lantern_Create(ob, instance) : 0;
  }
}

// ---- class 6 ------------------------------------------------------------------------------------

namespace
{
// Shared by the fire cyclers: each create loads the same ten names into it and accepts the object
// only when all ten are there, so firecycler_Draw needs no check on an entry.
uint32_t s_fire[10];
} // namespace

int firecycler_Create(WorldOb* ob, int instance)
{
  char name[12] = "T_FFIRE_A20";
  for (int k = 0; k < 10; ++k)
  {
    name[10] = static_cast<char>('0' + k);
    void* t = LoadTexture(name);
    if (!t)
      return 0;
    s_fire[k] = console::ee::AddrOf(t);
  }
  Mesh3dObject* mesh = MeshOf(ob);
  // firecycler_Draw writes to the first material without a check, so an object that lacks one must
  // not get that draw.
  if (!mesh || mesh->materialCount == 0)
    return 0;
  auto* rec = NewRec<CyclerRecord>();
  if (!rec)
    return 0;
  rec->lastFrame = NEVER;
  rec->index = (2 * instance) % 10;
  SetRec(ob, rec);
  ob->draw = firecycler_Draw;
  return 0;
}

void firecycler_Draw(WorldOb* ob)
{
  auto* rec = Rec<CyclerRecord>(ob);
  Mesh3dObject* mesh = MeshOf(ob);
  // Steps once per frame even if the object is drawn several times in it; without the check each
  // extra draw would speed the fire up.
  if (rec->lastFrame != gameloop_FrameCounter)
  {
    rec->lastFrame = gameloop_FrameCounter;
    rec->index = (rec->index + 1) % 10;
    console::ee::HostPtr<MaterialDesc>(mesh->materials)->texture = s_fire[rec->index];
  }
  DrawLods(mesh);
}

void scroller6_Draw(WorldOb* ob)
{
  Mesh3dObject* mesh = MeshOf(ob);
  if (mesh)
    Scroll(mesh, mesh3d_FindMaterial(mesh, 0), 0, 4);
  DrawLods(mesh);
}

// Only one object is remembered for the tripwire, so a later create takes the place of an earlier
// one.
int switchscroll_Create(WorldOb* ob, int instance)
{
  (void)instance;
  scroller_State.switchable = ob;
  ob->draw = switchscroll_Draw;
  return 0;
}

void switchscroll_Draw(WorldOb* ob)
{
  Mesh3dObject* mesh = MeshOf(ob);
  MaterialDesc* m = mesh ? mesh3d_FindMaterial(mesh, 0) : nullptr;
  if (scroller_State.switchCounter < 512)
  {
    Scroll(mesh, m, 0, -0.1f);
    ++scroller_State.switchCounter;
  }
  else
  {
    Scroll(mesh, m, 0, 255);
    scroller_State.switchCounter = 0;
  }
  DrawLods(mesh);
}

// A forward crossing hides the object and a backward one shows it again. Before any object has
// registered, a crossing does nothing.
void switchscroll_OnTripwire(WorldOb* crosser, int argument, int forward)
{
  (void)crosser;
  (void)argument;
  if (WorldOb* ob = scroller_State.switchable)
  {
    if (forward)
      ob->flags |= WORLDOB_HIDDEN;
    else
      ob->flags &= ~WORLDOB_HIDDEN;
  }
}

int cycler_OnObject(WorldOb* ob, int instance)
{
  switch (ob->obSubtype)
  {
  case 1:
    return firecycler_Create(ob, instance);
  case 10:
    ob->draw = scroller6_Draw;
    return 0;
  case 11:
    return lava_Create(ob, instance);
  case 12:
    return switchscroll_Create(ob, instance);
  case 20:
  case 21:
  case 22:
  case 23:
    return syncglow_Create(ob, instance);
  default:
    return 0;
  }
}

// ---- class 7 ------------------------------------------------------------------------------------

void floater_Update(WorldOb* ob)
{
  ob->orient.pos[1] = water_GetHeight(nullptr, ob->orient.pos[0], ob->orient.pos[2]);
  worldob_UpdateBounds(ob, 0);
}

int stripfloat_Create(WorldOb* ob, int instance)
{
  (void)instance;
  TakeSlot(scroller_State.stripSlots, STRIP_IDS, STRIP_SLOTS, MeshOf(ob));
  ob->update = floater_Update;
  ob->draw = matscroll_Draw;
  return 0;
}

int chainscroll_Create(WorldOb* ob, int instance)
{
  (void)instance;
  // Set before the mesh and slot checks, so the object is drawn translucent even when nothing of
  // it will scroll.
  ob->draw = translucent_Draw;
  Mesh3dObject* mesh = MeshOf(ob);
  if (!mesh)
    return 0;
  for (int k = 0; k < CHAIN_SLOTS; ++k)
  {
    ChainSlot& slot = scroller_State.chainSlots[k];
    // Slot k takes material k + 1 and nothing else. Only the first free slot that fits is used,
    // even if the mesh also has the material of a later one.
    if (slot.mesh[0] || !mesh3d_FindMaterial(mesh, static_cast<uint32_t>(k + 1)))
      continue;
    Mesh3dObject* m = mesh;
    // Follows the mesh's next links for at most three meshes and stops at the first without the
    // material. Entries not reached stay null, which Scroll ignores.
    for (int i = 0; i < 3 && m; ++i)
    {
      MaterialDesc* mat = mesh3d_FindMaterial(m, static_cast<uint32_t>(k + 1));
      if (!mat)
        break;
      slot.mesh[i] = m;
      slot.material[i] = mat;
      m = console::ee::HostPtr<Mesh3dObject>(m->next);
    }
    return 0;
  }
  return 0;
}

// Subtype 21 is drawn at 0.6; the chain scrollers, subtype 3, share this draw and get 0.9.
void translucent_Draw(WorldOb* ob)
{
  DrawTinted(MeshOf(ob), 1, 1, 1, ob->obSubtype == 21 ? 0.6f : 0.9f);
}

void scroller7_Update(WorldOb* ob)
{
  Mesh3dObject* mesh = MeshOf(ob);
  if (mesh)
    Scroll(mesh, mesh3d_FindMaterial(mesh, 0), 0, 10);
}

int steamprop_Create(WorldOb* ob, int instance)
{
  Mesh3dObject* mesh = MeshOf(ob);
  if (!mesh)
    return 0;
  auto* rec = NewRec<SteamPropRecord>();
  if (!rec)
    return 0;
  // Done before the steam is created, so that a failure here leaves no steam running without its
  // prop.
  if (!animob_Init(&rec->anim, mesh, 10, 0, static_cast<uint32_t>(orient_GetYaw(&ob->orient)),
                   ob->orient.pos))
    return 0;
  SteamRecord steam{};
  steam.group = static_cast<uint8_t>(instance);
  steam.type = 6;
  steam.flags = 9;
  std::memcpy(steam.position, ob->orient.pos, sizeof(steam.position));
  steam.direction[1] = 1.0f;
  steam.width = 20;
  steam.height = 30;
  steam.rate = 0.18f;
  steam.brightnessLow = 0.75f;
  steam.brightnessHigh = 1.0f;
  steam.scaleFactor = 1.015f;
  steam.alphaFactor = 0.91f;
  steam.velocityFactor = 0.96f;
  steam.spinDegrees = 250;
  rec->slot = steam_Create(&steam);
  rec->alpha = 1.0f;
  SetRec(ob, rec);
  ob->update = steamprop_Update;
  ob->draw = steamprop_Draw;
  return 0;
}

void steamprop_Update(WorldOb* ob)
{
  auto* rec = Rec<SteamPropRecord>(ob);
  animob_Update(&rec->anim, ob);
  const AnimObject* a = rec->anim.anim.anim.get();
  const int frames = a ? a->frameCount : 0;
  const int f = rec->anim.anim.frame;
  // Fades the prop in and out with its clip. At one frame per update, alpha starts at 0.1, grows
  // to about 0.71 by frame 15 and jumps to 1 at frame 16; over the last 15 frames it falls to
  // about 0.09. The fade-out is tested before the fade-in, so it wins where the two overlap in a
  // clip of 30 frames or fewer. The steam follows the object only while alpha is 1.
  if (f == 1)
    rec->alpha = 0.1f;
  else if (f >= frames - 15)
    rec->alpha *= 0.85f;
  else if (f <= 15)
    rec->alpha *= 1.15f;
  else
  {
    rec->alpha = 1.0f;
    if (rec->slot >= 0)
      steam_SetPosition(ob->orient.pos, rec->slot);
  }
}

void steamprop_Draw(WorldOb* ob)
{
  auto* rec = Rec<SteamPropRecord>(ob);
  // The exact comparison works because the middle of the clip assigns 1.0f instead of approaching
  // it by multiplication.
  if (rec->alpha == 1.0f)
  {
    anim_DrawObject(&rec->anim);
    return;
  }
  uint32_t saved[9];
  mesh3d_SaveColorState(saved);
  mesh3d_SetAlpha(rec->alpha);
  anim_DrawObject(&rec->anim);
  mesh3d_RestoreColorState(saved);
}

int floater_OnObject(WorldOb* ob, int instance)
{
  switch (ob->obSubtype)
  {
  case 1:
    ob->update = floater_Update;
    return 0;
  case 2:
    return stripfloat_Create(ob, instance);
  case 3:
    return chainscroll_Create(ob, instance);
  case 10:
    ob->update = scroller7_Update;
    return 0;
  case 20:
    return steamprop_Create(ob, instance);
  case 21:
    ob->draw = translucent_Draw;
    return 0;
  default:
    return 0;
  }
}

// ---- class 9, subtype 15 ------------------------------------------------------------------------

int overlay_Create(WorldOb* ob, int instance)
{
  (void)instance;
  ob->draw = overlay_Draw;
  return 0;
}

void overlay_Draw(WorldOb* ob)
{
  DepthDraw(MeshOf(ob), 0);
}

// ---- class 17 -----------------------------------------------------------------------------------

int latespinner_Create(WorldOb* ob, int instance)
{
  (void)instance;
  auto* rec = NewRec<LateSpinnerRecord>();
  if (!rec)
    return 0;
  // Keeps the placed rotation, as latespinner_Update overwrites the one in the object.
  std::memcpy(rec->base, ob->orient.rot, sizeof(rec->base));
  SetRec(ob, rec);
  ob->update = latespinner_Update;
  ob->draw = depth2_Draw;
  ob->flags |= WORLDOB_KEEP_OFF_TRACK;
  latedraw_Add(ob);
  return 0;
}

void latespinner_Update(WorldOb* ob)
{
  auto* rec = Rec<LateSpinnerRecord>(ob);
  rec->angle += 218;
  Orient turn;
  orient_SetRotationY(&turn, rec->angle);
  // Builds the rotation as the turn times the saved base on each update. Multiplying the current
  // rotation instead would let rounding errors pile up and slowly distort the mesh.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      ob->orient.rot[3 * i + j] = turn.rot[3 * i] * rec->base[j] +
                                  turn.rot[3 * i + 1] * rec->base[3 + j] +
                                  turn.rot[3 * i + 2] * rec->base[6 + j];
  worldob_UpdateBounds(ob, 0);
}

void depth2_Draw(WorldOb* ob)
{
  DepthDraw(MeshOf(ob), 2);
}

int neon_Create(WorldOb* ob, int instance)
{
  (void)instance;
  Mesh3dObject* mesh = MeshOf(ob);
  if (!mesh || mesh->materialCount == 0)
    return 0;
  uint32_t textures[4];
  char name[12] = "MZTNEONLT1_";
  // All four textures must load before the record is made, so neon_Update can step through them
  // without checks.
  for (int k = 0; k < 4; ++k)
  {
    name[10] = static_cast<char>('0' + k);
    void* t = LoadTexture(name);
    if (!t)
      return 0;
    textures[k] = console::ee::AddrOf(t);
  }
  auto* rec = NewRec<NeonRecord>();
  if (!rec)
    return 0;
  rec->material = console::ee::HostPtr<MaterialDesc>(mesh->materials);
  std::memcpy(rec->textures, textures, sizeof(textures));
  rec->material->texture = textures[0];
  SetRec(ob, rec);
  ob->update = neon_Update;
  return 0;
}

void neon_Update(WorldOb* ob)
{
  auto* rec = Rec<NeonRecord>(ob);
  // The first three textures are held for 15 updates and the last for 25, so a full cycle takes
  // 70.
  if (++rec->frames < (rec->index == 3 ? 25 : 15))
    return;
  rec->frames = 0;
  rec->index = (rec->index + 1) % 4;
  rec->material->texture = rec->textures[rec->index];
}

int latescroll_Create(WorldOb* ob, int instance)
{
  (void)instance;
  Mesh3dObject* mesh = MeshOf(ob);
  if (!mesh)
    return 0;
  auto* rec = NewRec<LateScrollerRecord>();
  if (!rec)
    return 0;
  // A failed start is remembered, not fatal: the object still scrolls, and latescroll_Draw falls
  // back to the plain mesh.
  rec->animOk = animob_Init(&rec->anim, mesh, 15, 0,
                            static_cast<uint32_t>(orient_GetYaw(&ob->orient)), ob->orient.pos);
  rec->mesh[0] = mesh;
  rec->material[0] = mesh3d_FindMaterial(mesh, 99);
  // The next mesh in the chain is scrolled along with the first; if it or its material is missing,
  // the null entries make Scroll skip it.
  rec->mesh[1] = console::ee::HostPtr<Mesh3dObject>(mesh->next);
  rec->material[1] = rec->mesh[1] ? mesh3d_FindMaterial(rec->mesh[1], 99) : nullptr;
  SetRec(ob, rec);
  ob->update = latescroll_Update;
  ob->draw = latescroll_Draw;
  ob->flags |= WORLDOB_KEEP_OFF_TRACK;
  latedraw_Add(ob);
  return 0;
}

void latescroll_Update(WorldOb* ob)
{
  auto* rec = Rec<LateScrollerRecord>(ob);
  --latescroll_Offset;
  const bool wrap = latescroll_Offset <= -1280;
  if (wrap)
    latescroll_Offset += 1280;
  for (int i = 0; i < 2; ++i)
  {
    Scroll(rec->mesh[i], rec->material[i], 0, -1);
    if (wrap)
      Scroll(rec->mesh[i], rec->material[i], 0, 1280);
  }
  if (rec->animOk)
    animob_Update(&rec->anim, ob);
}

void latescroll_Draw(WorldOb* ob)
{
  auto* rec = Rec<LateScrollerRecord>(ob);
  if (rec->animOk)
    anim_DrawObject(&rec->anim);
  else
    DrawLods(MeshOf(ob));
}

int latedraw_OnObject(WorldOb* ob, int instance)
{
  switch (ob->obSubtype)
  {
  case 1:
    return latespinner_Create(ob, instance);
  case 2:
    return neon_Create(ob, instance);
  case 3:
    return latescroll_Create(ob, instance);
  case 4:
    ob->draw = depth2_Draw;
    return 0;
  default:
    return 0;
  }
}

// ---- driven by the race flow
// ----------------------------------------------------------------------

void scenery_InitScroller(Mesh3dObject* sceneryMesh)
{
  scroller_State.sceneryMesh = sceneryMesh;
  scroller_State.sceneryMaterial = sceneryMesh ? mesh3d_FindMaterial(sceneryMesh, 1234) : nullptr;
  // Clearing the mesh as well lets scenery_UpdateScrollers test a single pointer. A null mesh ends
  // here too, which turns the scroller off.
  if (!scroller_State.sceneryMaterial)
    scroller_State.sceneryMesh = nullptr;
  scroller_State.sceneryOffset = 0;
}

void scenery_UpdateScrollers()
{
  ScrollerState& s = scroller_State;
  const uint32_t frame = gameloop_FrameCounter;
  if (frame % 4 == 3 && s.sceneryMesh)
  {
    // The test comes before the step, so the offset gets to -2112 after 33 steps. The next step
    // adds 2048, giving -64, and then moves on to -128; mesh and offset shift by the same amounts
    // and stay matched.
    if (s.sceneryOffset < -2048)
    {
      Scroll(s.sceneryMesh, s.sceneryMaterial, 0, 2048);
      s.sceneryOffset += 2048;
    }
    s.sceneryOffset -= 64;
    Scroll(s.sceneryMesh, s.sceneryMaterial, 0, -64);
  }
  // Several calls in one frame step the strips once.
  if (s.matLastFrame != frame)
  {
    s.matLastFrame = frame;
    if (frame % 4 == 3)
      StripStep(s.matSlots, MATSCROLL_SLOTS, &s.matOffset);
  }
}

void strip_UpdateAll()
{
  ScrollerState& s = scroller_State;
  const uint32_t frame = gameloop_FrameCounter;
  if (s.chainLastFrame != frame)
  {
    s.chainLastFrame = frame;
    // Fires on every 13th counted frame. As 13 is odd, successive firings fall on frames of
    // opposite parity when no frame is missed, so the sign alternates: frame 13 shifts by -128 and
    // frame 26 by 128, and the chain textures flip between two positions.
    if (++s.chainCounter >= 13)
    {
      s.chainCounter = 0;
      const float dv = (frame & 1) ? -128.0f : 128.0f;
      for (const ChainSlot& c : s.chainSlots)
        for (int i = 0; i < 3; ++i)
          Scroll(c.mesh[i], c.material[i], 0, dv);
    }
  }
  if (s.stripLastFrame != frame)
  {
    s.stripLastFrame = frame;
    if (frame % 4 == 3)
      StripStep(s.stripSlots, STRIP_SLOTS, &s.stripOffset);
  }
}
