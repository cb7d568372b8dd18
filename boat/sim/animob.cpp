// animob.cpp -- spinners and the start frame of the animated objects.
#include "boat/sim/animob.h"

#include "boat/engine/sim.h"

#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/rand.h"

namespace
{
// rows of r = rows of a x b
void Mul3(float* r, const float* a, const float* b)
{
  // Inputs are read while r is being written, so r must not overlap a or b.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
}
} // namespace

uint32_t spinner_Speed(int variant)
{
  // Steps per update in 65536ths of a turn: variant 1 needs about 30 updates for a full turn,
  // variant 4 about 601. Other variants give 0, which adds no turn.
  static constexpr uint32_t SPEEDS[4] = {2184, 436, 218, 109};
  return variant >= 1 && variant <= 4 ? SPEEDS[variant - 1] : 0;
}

bool spinner_AxisRotation(float* rot, uint32_t code, int32_t angle)
{
  // (x, y, z) angles of the three-angle rotation for each code
  int32_t x = 0, y = 0, z = 0;
  // The cases, not bit tests, decide the axes: code 5 turns about y and z, code 6 about x and z.
  // Codes 0 and 7 return false and leave rot unwritten.
  switch (code)
  {
  case 1:
    x = angle;
    break;
  case 2:
    y = angle;
    break;
  case 4:
    z = angle;
    break;
  case 3:
    x = angle;
    y = angle;
    break;
  case 5:
    y = angle;
    z = angle;
    break;
  case 6:
    x = angle;
    z = angle;
    break;
  default:
    return false;
  }
  Orient o{};
  orient_SetEuler(&o, y, x, z);
  std::memcpy(rot, o.rot, sizeof(o.rot));
  return true;
}

void spinner_Create(uint32_t flags, WorldOb* ob, int variant, int instance)
{
  auto* s = static_cast<Spinner*>(level_AllocClear(sizeof(Spinner)));
  if (!s)
    return;
  s->speed = spinner_Speed(variant);
  // Each instance starts one step further on, so copies of one object do not turn in unison:
  // instance 3 of variant 1 starts at 6552. Unsigned wrap is harmless because the angle is cut to
  // 16 bits when used.
  s->angle = s->speed * static_cast<uint32_t>(instance);
  s->flags = flags;
  // The placed rotation is kept because the update overwrites the object's matrix.
  std::memcpy(s->base, ob->orient.rot, sizeof(s->base));
  // The racer field carries the spinner record, so only callbacks that cast it back to Spinner may
  // be installed on this object.
  ob->racer = reinterpret_cast<RacerRecord*>(s);
  ob->update = spinner_Update;
}

void spinner_Update(WorldOb* ob)
{
  auto* s = reinterpret_cast<Spinner*>(ob->racer.get());
  if (!s)
    return;
  float spin[9];
  if (s->flags & SPINNER_OWN_AXIS)
  {
    s->angle += s->speed;
    if (!spinner_AxisRotation(spin, s->flags & 7, static_cast<int32_t>(s->angle & 0xFFFF)))
      return;
    // The matrix is rebuilt from the kept base each time, so rounding errors do not pile up. Spin
    // on the left turns the object about its own axes.
    Mul3(ob->orient.rot, spin, s->base);
  }
  else if (s->flags & SPINNER_WORLD_AXIS)
  {
    s->angle += s->speed;
    // The world-axis code sits in bits 3 to 5: flags 0x90 give 0x10 / 8 = 2, a turn about y.
    if (!spinner_AxisRotation(spin, (s->flags & 0x38) / 8, static_cast<int32_t>(s->angle & 0xFFFF)))
      return;
    // The factors are swapped against the case above, so the spin applies after the placement,
    // about the world's axes.
    Mul3(ob->orient.rot, s->base, spin);
  }
  else
    return;
  // The rotation has changed, so the bounds must be brought up to date with it.
  worldob_UpdateBounds(ob, 0);
}

int spinner_OnObject(WorldOb* ob, int instance)
{
  // The first three entries hold axis codes 1, 2, 4 in the low three bits; the last three hold the
  // same codes shifted up by three.
  static constexpr uint32_t GROUP_FLAGS[6] = {0x41, 0x42, 0x44, 0x88, 0x90, 0xA0};
  const int sub = ob->obSubtype;
  int group = -1, variant = 0;
  if (sub >= 1 && sub <= 18)
  {
    // Subtypes 1 to 18 run through three speeds per group: subtype 8 gives group 2 and variant 2,
    // so flags 0x44 and speed 436. Subtypes 19 to 24 are the same six groups at the slowest speed.
    group = (sub - 1) / 3;
    variant = (sub - 1) % 3 + 1;
  }
  else if (sub >= 19 && sub <= 24)
  {
    group = sub - 19;
    variant = 4;
  }
  if (group >= 0)
    spinner_Create(GROUP_FLAGS[group], ob, variant, instance);
  return 0;
}

int animob_StartFrame(int instance, int frameCount)
{
  // With fewer than two frames there is no range to spread over, and step below would be zero for
  // a single frame.
  if (frameCount < 2)
    return 1;
  // Odd and even instances spread differently, and the 64-bit type keeps the product from
  // overflowing.
  int64_t f = (instance & 1) ? 2 * static_cast<int64_t>(instance) + 1
                             : 4 * static_cast<int64_t>(instance) + 2;
  const int64_t step = frameCount - 1;
  // Takes off whole loops of frameCount - 1 so the result lands in 1..frameCount - 1, never on
  // frame 0. Instance 2 with 10 frames gives 10, then 10 - 9 = 1.
  if (f >= frameCount)
    f -= ((f - frameCount) / step + 1) * step;
  return static_cast<int>(f);
}

int flipbook_Count(int subtype)
{
  switch (subtype)
  {
  case 20:
    return 30;
  case 21:
    return 45;
  case 22:
    return 60;
  default:
    return 0;
  }
}

uint16_t flipbook_StartCounter(int instance, int count)
{
  if (count <= 0)
    return 0;
  // Instance 5 of a 30-mesh book starts at 35 % 30 = 5, which is mesh 2, since the counter runs at
  // two per mesh.
  return static_cast<uint16_t>(static_cast<uint16_t>(7 * instance) % count);
}

int flipbook_Create(WorldOb* ob, int instance)
{
  auto* fb = static_cast<FlipBook*>(level_AllocClear(sizeof(FlipBook)));
  if (!fb)
    return 0;
  char name[64] = {};
  // Characters 7 and 8 of the mesh's name are the two-digit picture number, so a shorter name
  // cannot be a flip-book's.
  if (!ob->mesh.get() || !obsys_GetName(ob->mesh.get(), name) || std::strlen(name) < 9)
    return 1;
  const int count = flipbook_Count(ob->obSubtype);
  if (count == 0)
    return 1;
  for (int k = 0; k < count; ++k)
  {
    // Picture 27 puts '2' and '7' here; the largest count, 60, still fits two digits.
    name[7] = static_cast<char>('0' + k / 10);
    name[8] = static_cast<char>('0' + k % 10);
    auto* mesh = static_cast<Mesh3dObject*>(obsys_Load(name));
    if (!mesh)
      return 1;
    fb->meshes[k] = mesh;
  }
  fb->counter = flipbook_StartCounter(instance, count);
  fb->count = static_cast<uint16_t>(count);
  // The record and draw callback are attached only once all the pictures are loaded, so a partly
  // filled book is never drawn.
  ob->racer = reinterpret_cast<RacerRecord*>(fb);
  ob->draw = flipbook_Draw;
  return 0;
}

void flipbook_Draw(WorldOb* ob)
{
  auto* fb = reinterpret_cast<FlipBook*>(ob->racer.get());
  if (!fb || fb->count == 0)
    return;
  // Each picture stays for two draws. The counter moves on in the draw itself, so the book stands
  // still while the object is not drawn.
  const int k = fb->counter / 2;
  if (k < fb->count && fb->meshes[k].get())
    mesh3d_DrawObjectLODs(fb->meshes[k].get(), 15, 1);
  if (++fb->counter >= 2 * fb->count)
    fb->counter = 0;
}

bool animob_KindSetup(int kind, uint32_t* flags, float* pauseMin, float* pauseRange, float* pause)
{
  struct Kind
  {
    uint32_t flags;
    float pauseMin, pauseRange, pause;
  };
  static constexpr Kind KINDS[16] = {
      {0, 0, 0, 0},
      {ANIMOB_HAS_ANIM | ANIMOB_ANIMATING, 0, 0, 0},
      {ANIMOB_TWO_MESHES | ANIMOB_HAS_ANIM | ANIMOB_ANIMATING, 1, 1, 1},
      {ANIMOB_TWO_MESHES | ANIMOB_HAS_ANIM | ANIMOB_ANIMATING, 2, 2, 2},
      {ANIMOB_TWO_MESHES | ANIMOB_HAS_ANIM | ANIMOB_ANIMATING, 4, 4, 4},
      {ANIMOB_TWO_MESHES | ANIMOB_HAS_ANIM | ANIMOB_ANIMATING, 5, 5, 5},
      {ANIMOB_TWO_MESHES | ANIMOB_HAS_ANIM | ANIMOB_ANIMATING, 10, 5, 10},
      {0, 0, 0, 0},
      {0, 0, 0, 0},
      {0, 0, 0, 0},
      {ANIMOB_HAS_ANIM | ANIMOB_ANIMATING | ANIMOB_MOVES, 0, 0, 0},
      {ANIMOB_HAS_ANIM | ANIMOB_ANIMATING | ANIMOB_TURNS, 0, 0, 0},
      {ANIMOB_HAS_ANIM | ANIMOB_ANIMATING | ANIMOB_MOVES | ANIMOB_TURNS, 0, 0, 0},
      {ANIMOB_MOVES, 0, 0, 0},
      {ANIMOB_TURNS, 0, 0, 0},
      {ANIMOB_MOVES | ANIMOB_TURNS, 0, 0, 0},
  };
  // Kinds 0 and 7 to 9 have no flags and are refused like numbers outside the table, with the
  // outputs left untouched.
  if (kind < 0 || kind >= 16 || KINDS[kind].flags == 0)
    return false;
  *flags = KINDS[kind].flags;
  *pauseMin = KINDS[kind].pauseMin;
  *pauseRange = KINDS[kind].pauseRange;
  *pause = KINDS[kind].pause;
  return true;
}

int animob_LoadMeshes(Mesh3dObject* mesh, AnimatedOb* rec)
{
  char name[64] = {};
  if (!mesh || !rec || !obsys_GetName(mesh, name) || std::strlen(name) < 11)
    return 0;
  // The name is cut to 11 characters, of which the last picks the variant. From XGATE000000 come
  // meshes ending in 0 (still) and 1 (animated), the pose animation AGATE000000 and the motion
  // track AGATE000001.
  name[11] = 0;
  if (rec->flags & ANIMOB_TWO_MESHES)
  {
    name[10] = '0';
    rec->stillMesh = static_cast<Mesh3dObject*>(obsys_Load(name));
    name[10] = '1';
    rec->animMesh = static_cast<Mesh3dObject*>(obsys_Load(name));
    if (!rec->stillMesh || !rec->animMesh)
      return 0;
  }
  else if (rec->flags & ANIMOB_HAS_ANIM)
    rec->animMesh = mesh;
  else
    rec->stillMesh = mesh;
  char anim[64];
  std::memcpy(anim, name, sizeof(anim));
  anim[0] = 'A';
  if (rec->flags & ANIMOB_HAS_ANIM)
  {
    anim[10] = '0';
    if (!anim_Load(anim, &rec->anim))
      return 0;
  }
  if (rec->flags & (ANIMOB_MOVES | ANIMOB_TURNS))
  {
    anim[10] = '1';
    // Only the tables the kind uses are built; a missing one later reads as null in animob_Update.
    if (!anim_LoadTrack(anim, &rec->track, (rec->flags & ANIMOB_MOVES) ? 1 : 0,
                        (rec->flags & ANIMOB_TURNS) ? 1 : 0))
      return 0;
  }
  return 1;
}

int animob_Init(AnimatedOb* rec, Mesh3dObject* mesh, int kind, int instance, uint32_t yaw,
                const float* position)
{
  uint32_t flags = 0;
  float pauseMin = 0, pauseRange = 0, pause = 0;
  // An unknown kind counts as success with nothing set up, even when the record or mesh is null.
  if (!animob_KindSetup(kind, &flags, &pauseMin, &pauseRange, &pause))
    return 1;
  if (!rec || !mesh)
    return 0;
  // The flags must be in place before animob_LoadMeshes, which chooses what to load by them.
  rec->flags = flags;
  rec->pauseMin = pauseMin;
  rec->pauseRange = pauseRange;
  rec->pause = pause;
  rec->pauseTime = 0;
  if (!animob_LoadMeshes(mesh, rec))
    return 0;
  if (kind == 1)
  {
    const AnimObject* a = rec->anim.anim.get();
    // Copies of the looping kind start at different frames; the other kinds keep frame 1 from
    // anim_Load.
    rec->anim.frame = animob_StartFrame(instance, a ? a->frameCount : 0);
  }
  if (kind == 1 || kind >= 10)
  {
    rec->yaw = yaw;
    if (position)
      std::memcpy(rec->base, position, sizeof(rec->base));
  }
  return 1;
}

void animob_Update(AnimatedOb* rec, WorldOb* ob)
{
  if (!rec)
    return;
  if (rec->flags & ANIMOB_HAS_ANIM)
  {
    if (rec->flags & ANIMOB_ANIMATING)
    {
      // The wrap to frame 1 starts a pause, but only for kinds with a positive pauseMin; the
      // others loop straight on. Each pause draws a new random length.
      if (!anim_NextFrame(&rec->anim) && rec->pauseMin > 0)
      {
        rec->pause = rec->pauseMin + rec->pauseRange * rand_Float();
        rec->flags &= ~ANIMOB_ANIMATING;
        rec->pauseTime = 0;
      }
    }
    else
    {
      rec->pauseTime += gameloop_FrameTime;
      if (!(rec->pauseTime < rec->pause))
      {
        rec->flags |= ANIMOB_ANIMATING;
        rec->pauseTime = 0;
      }
    }
  }
  if (!(rec->flags & (ANIMOB_MOVES | ANIMOB_TURNS)))
    return;
  // The track steps before it is read, so the first update uses frame 2, or frame 1 if the track
  // has only two frames.
  anim_TrackStep(&rec->track);
  if (!ob)
    return;
  bool moved = false;
  const float* p = anim_TrackPosition(&rec->track);
  if ((rec->flags & ANIMOB_MOVES) && p)
  {
    float s, c;
    // The track's offsets are turned by the object's placed yaw and added to its base. At yaw
    // 16384, a quarter turn, an offset of 10 along z moves the object 10 along x.
    math_SinCos(static_cast<int32_t>(rec->yaw & 0xFFFF), &s, &c);
    ob->orient.pos[0] = rec->base[0] + p[0] * c + p[2] * s;
    ob->orient.pos[1] = rec->base[1] + p[1];
    ob->orient.pos[2] = rec->base[2] + p[2] * c - p[0] * s;
    moved = true;
  }
  const int32_t* a = anim_TrackAngles(&rec->track);
  if ((rec->flags & ANIMOB_TURNS) && a)
  {
    // The placed yaw is added to the heading alone; pitch and roll come straight from the track.
    orient_SetEuler(&ob->orient, static_cast<int32_t>(rec->yaw) + a[0], a[1], a[2]);
    moved = true;
  }
  if (moved)
    worldob_UpdateBounds(ob, 0);
}

void animob_UpdateCallback(WorldOb* ob)
{
  animob_Update(reinterpret_cast<AnimatedOb*>(ob->racer.get()), ob);
}

void anim_DrawObject(AnimatedOb* rec)
{
  if (!rec)
    return;
  // While paused, a two-mesh object shows its still mesh. Objects that only move along a track
  // never have this flag and are drawn the same way. Drawing leaves the frame alone; animob_Update
  // advances it.
  if (rec->flags & ANIMOB_ANIMATING)
  {
    if (rec->animMesh)
      anim_DrawFrame(rec->animMesh, &rec->anim, rec->anim.frame);
  }
  else if (rec->stillMesh)
    mesh3d_DrawObjectLODs(rec->stillMesh, 15, 1);
}

void animob_DrawCallback(WorldOb* ob)
{
  anim_DrawObject(reinterpret_cast<AnimatedOb*>(ob->racer.get()));
}

int animob_Create(WorldOb* ob, int instance)
{
  uint32_t flags;
  float a, b, c;
  // A subtype without a kind leaves the object as it was, with its own update and draw.
  if (!animob_KindSetup(ob->obSubtype, &flags, &a, &b, &c))
    return 0;
  auto* rec = static_cast<AnimatedOb*>(level_AllocClear(sizeof(AnimatedOb)));
  if (!rec)
    return 0;
  if (!animob_Init(rec, static_cast<Mesh3dObject*>(ob->mesh.get()), ob->obSubtype, instance,
                   static_cast<uint32_t>(orient_GetYaw(&ob->orient)), ob->orient.pos))
    return 0;
  // Attached last, so the callbacks never meet a record whose meshes or tracks failed to load.
  ob->racer = reinterpret_cast<RacerRecord*>(rec);
  ob->update = animob_UpdateCallback;
  ob->draw = animob_DrawCallback;
  return 0;
}

// Class 12: the animated kinds and the flip-books.
int animob_OnObject(WorldOb* ob, int instance)
{
  // These subtypes lie beyond the kind table, so animob_Create would ignore them.
  if (ob->obSubtype >= 20 && ob->obSubtype <= 22)
    return flipbook_Create(ob, instance);
  return animob_Create(ob, instance);
}
