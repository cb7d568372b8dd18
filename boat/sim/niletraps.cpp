// niletraps.cpp -- stampers, drop blocks, gates and sarcophagi of the temple course.
#include "boat/sim/niletraps.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/mtx3.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/rand.h"
#include "boat/engine/worldob.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/finale.h"
#include "boat/sim/game.h"
#include "boat/sim/nileslab.h"
#include "boat/sim/path.h"
#include "boat/sim/racer.h"

NileAudio nile_Audio{audio_AddSpeaker, audio_FreeSpeaker};
Stamper* nile_Stampers[6];
DropBlockSet nile_DropBlocks[3];
NileGate nile_Gates[2];
SarcophagusTable sarcophagus_Table;

namespace
{
constexpr float GATE_OPEN = 23660.0f;
constexpr float SECONDS_PER_TICK = 1.0f / 60.0f;
float s_pivot[4][3] = {{0, 0, 0}, {0, 0, 65}, {30, 0, 0}, {-30, 0, 0}};
float s_lookAheadScale = 128.0f * SECONDS_PER_TICK;

bool IsHuman(const WorldOb* crosser)
{
  const RacerRecord* r =
      crosser ? reinterpret_cast<const RacerRecord*>(crosser->racer.get()) : nullptr;
  return r && (r->flags & RACER_FLAG_HUMAN);
}

void SetActive(WorldOb* ob, bool on)
{
  if (!ob)
    return;
  if (on)
    ob->flags &= ~WORLDOB_FROZEN;
  else
    ob->flags |= WORLDOB_FROZEN;
}

void SetShown(WorldOb* ob, bool on)
{
  if (on)
    ob->flags &= ~WORLDOB_HIDDEN;
  else
    ob->flags |= WORLDOB_HIDDEN;
}

void MoveY(WorldOb* ob, float y)
{
  ob->orient.pos[1] = y;
  worldob_UpdateBounds(ob, 1);
}

// Squared horizontal distance from the viewed human racer's boat, or -1 when there is none.
float ViewedDistanceSq(const WorldOb* ob)
{
  const WorldOb* boat = nile_ViewedBoat();
  if (!boat)
    return -1.0f;
  const float dx = boat->orient.pos[0] - ob->orient.pos[0];
  const float dz = boat->orient.pos[2] - ob->orient.pos[2];
  return dx * dx + dz * dz;
}

// Falls with gravity-like growth and a 1 % drag; true on reaching the bottom this frame.
bool Fall(float& speed, float& y, float bottom)
{
  speed = (speed - 1.28f) * 0.99f;
  y += speed;
  if (y > bottom)
    return false;
  y = bottom;
  return true;
}

void ArmStamper(int slot, int delay)
{
  Stamper* s = nile_Stampers[slot];
  if (!s || !(s->ob->flags & WORLDOB_FROZEN))
    return;
  s->delay = delay;
  s->counter = 0;
  s->state = 0;
  SetActive(s->ob, true);
}

int StamperSlot(int subtype)
{
  switch (subtype)
  {
  case 1:
    return 0;
  case 2:
    return 1;
  case 3:
    return 2;
  case 10:
    return 3;
  case 11:
    return 4;
  case 12:
    return 5;
  default:
    return -1;
  }
}

// ---- poses: nine rotation words (rows are the body's axes in world space), then the position
struct Pose
{
  float rot[9];
  float pos[3];
};

void PoseFrom(Pose& p, const float* words)
{
  std::memcpy(p.rot, words, sizeof(p.rot));
  std::memcpy(p.pos, words + 9, sizeof(p.pos));
}

// p = p x M for a local transform M (rotation m, then translation t, both in p's frame).
void PoseMul(Pose& p, const float* m, const float* t)
{
  float r[9];
  mtx3_Mul(r, p.rot, m);
  for (int i = 0; i < 3; ++i)
    p.pos[i] += t[0] * p.rot[i] + t[1] * p.rot[3 + i] + t[2] * p.rot[6 + i];
  std::memcpy(p.rot, r, sizeof(r));
}

void PoseTranslate(Pose& p, float x, float y, float z)
{
  static const float I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float t[3] = {x, y, z};
  PoseMul(p, I, t);
}

void PoseRotX(Pose& p, int32_t a)
{
  float m[9];
  const float t[3] = {0, 0, 0};
  PoseMul(p, mtx3_RotationX(m, a), t);
}

void PoseRotY(Pose& p, int32_t a)
{
  float m[9];
  const float t[3] = {0, 0, 0};
  PoseMul(p, mtx3_RotationY(m, a), t);
}

void PoseApply(WorldOb* ob, const Pose& p)
{
  float words[12];
  std::memcpy(words, p.rot, sizeof(p.rot));
  std::memcpy(words + 9, p.pos, sizeof(p.pos));
  orient_FromMtxPos(&ob->orient, words);
  worldob_UpdateBounds(ob, 1);
}

void Knock(WorldOb* ob)
{
  nile_AddSpeaker(ob->orient.pos, 483, 7, 1.0f, 500.0f, 0.4f);
}

void AssignSarcophagi(int slot)
{
  SarcophagusTable& t = sarcophagus_Table;
  SarcophagusEntry* pool[SARCOPHAGUS_MAX];
  int n = 0;
  for (int i = 0; i < t.count; ++i)
    if (t.entries[i].racer < 0)
      pool[n++] = &t.entries[i];
  if (n == 0)
    return;
  int call = 0;
  for (int k = 0; k < 4 * n; ++k)
  {
    int a = static_cast<int>(static_cast<float>(n) * race_SyncRandom(7, call++));
    int b = static_cast<int>(static_cast<float>(n) * race_SyncRandom(7, call++));
    a = a > n - 1 ? n - 1 : a;
    b = b > n - 1 ? n - 1 : b;
    SarcophagusEntry* x = pool[a];
    pool[a] = pool[b];
    pool[b] = x;
  }
  const int humans = humanCount > 0 ? static_cast<int>(humanCount) : 1;
  int m = t.count / humans;
  m = m < n ? m : n;
  m = m < 8 ? m : 8;
  for (int i = 0; i < m; ++i)
    pool[i]->racer = slot;
}

void NearCheck(Sarcophagus* s, uint32_t u)
{
  if (s->armed || s->state != 0 || s->mode == 0 || !s->entry || s->entry->racer < 0)
    return;
  const int slot = s->entry->racer;
  if (!sarcophagus_Table.racer[slot].on)
    return;
  const RacerRecord& r = racer_Table[slot];
  if (!r.physBoat.path.sector || r.physBoat.speedMph == 0.0f)
    return;
  const uint32_t d = (16384u - u) & 0xFFFFu;
  const float reach = 500.0f + 1.4666667f * r.physBoat.speedMph *
                                   (1.5f + static_cast<float>(d) / 65536.0f * s_lookAheadScale);
  if (std::fabs(s->distanceToGo - r.physBoat.path.distanceToGo) < reach)
    s->armed = 1;
}
} // namespace

void nile_PoseMul(float* pose, const float* m, const float* t)
{
  Pose p;
  PoseFrom(p, pose);
  PoseMul(p, m, t);
  std::memcpy(pose, p.rot, sizeof(p.rot));
  std::memcpy(pose + 9, p.pos, sizeof(p.pos));
}

uint32_t nile_AddSpeaker(const float* pos, int sound, int mode, float volume, float range,
                         float level)
{
  return nile_Audio.addSpeaker ? nile_Audio.addSpeaker(pos, sound, mode, volume, range, level) : 0;
}

void nile_FreeSpeaker(uint32_t* speaker)
{
  // The speakers may not have been had: freeing nothing is allowed.
  if (*speaker && nile_Audio.freeSpeaker)
    nile_Audio.freeSpeaker(*speaker);
  *speaker = 0;
}

WorldOb* nile_ViewedBoat()
{
  const int slot = race_State.viewedHuman;
  if (slot < 0 || slot >= RACER_COUNT)
    return nullptr;
  return racer_Table[slot].worldOb.get();
}

// ---- stampers ---------------------------------------------------------------------------------

int nile_CreateStamper(WorldOb* ob, int)
{
  const int slot = StamperSlot(ob->obSubtype);
  auto* s = static_cast<Stamper*>(level_AllocClear(sizeof(Stamper)));
  if (slot < 0 || !s)
    return 0;
  s->top = ob->orient.pos[1];
  s->bottom = s->top - 260.0f;
  s->y = s->top;
  s->ob = ob;
  ob->flags |= WORLDOB_FROZEN | WORLDOB_HIDDEN;
  ob->racer = reinterpret_cast<RacerRecord*>(s);
  ob->update = nile_UpdateStamper;
  nile_Stampers[slot] = s;
  return 0;
}

void nile_OnStamperTripwire(WorldOb* crosser, int argument, int)
{
  if (!IsHuman(crosser))
    return;
  if (argument >= 0 && argument <= 2)
    ArmStamper(argument, 1);
  else if (argument == 3)
  {
    ArmStamper(3, 1);
    ArmStamper(4, 8);
    ArmStamper(5, 16);
  }
}

void nile_UpdateStamper(WorldOb* ob)
{
  auto* s = reinterpret_cast<Stamper*>(ob->racer.get());
  switch (s->state)
  {
  case 0:
    if (++s->counter < s->delay)
      return;
    s->state = 1;
    s->speed = -1.28f;
    s->y = s->top + 1.28f;
    SetShown(ob, true);
    s->landed = 0;
    nile_FreeSpeaker(&s->sound);
    s->sound = nile_AddSpeaker(ob->orient.pos, 481, 5, 1.0f, 600.0f, 0.25f);
    break;
  case 1:
    if (Fall(s->speed, s->y, s->bottom))
    {
      if (s->speed < -1.0f)
      {
        if (!s->landed)
        {
          const float d2 = ViewedDistanceSq(ob);
          if (d2 >= 0.0f && d2 < 562500.0f)
          {
            RacerRecord& r = racer_Table[race_State.viewedHuman];
            chasecam_PostShake(&r.physBoat.viewState, 4.0f * (rand_Float() - 0.5f), 25.0f);
          }
          nile_FreeSpeaker(&s->sound);
          nile_AddSpeaker(ob->orient.pos, 482, 7, 1.0f, 1000.0f, 0.7f);
        }
        s->speed = -0.4f * s->speed;
        s->landed = 1;
      }
      else
      {
        s->speed = 0.0f;
        s->state = 2;
        s->counter = 0;
      }
    }
    break;
  case 2:
    if (++s->counter < 41)
      return;
    s->state = 3;
    s->counter = 0;
    nile_FreeSpeaker(&s->sound);
    s->sound = nile_AddSpeaker(ob->orient.pos, 481, 5, 1.0f, 600.0f, 0.25f);
    return;
  case 3:
    s->y += 2.1666667f;
    if (s->y >= s->top)
    {
      s->y = s->top;
      s->state = 0;
      s->counter = 0;
      ob->flags |= WORLDOB_FROZEN | WORLDOB_HIDDEN;
      nile_FreeSpeaker(&s->sound);
    }
    break;
  default:
    return;
  }
  MoveY(ob, s->y);
}

// ---- drop blocks and gates --------------------------------------------------------------------

int nile_CreateGatePart(WorldOb* ob, int)
{
  const int st = ob->obSubtype;
  if (st >= 40 && st <= 48)
  {
    DropBlockSet& d = nile_DropBlocks[(st - 40) % 3];
    ob->racer = reinterpret_cast<RacerRecord*>(&d);
    if (st <= 42)
    {
      const uint32_t sound = d.sound;
      WorldOb* trigger = d.trigger;
      WorldOb* landing = d.landing;
      d = DropBlockSet{};
      d.sound = sound;
      d.trigger = trigger;
      d.landing = landing;
      d.bottom = -1115.0f;
      d.top = d.y = -990.0f;
      d.delay = 5;
      d.block = ob;
      ob->orient.pos[1] = -990.0f;
      ob->update = nile_UpdateDropBlock;
      ob->flags |= WORLDOB_FROZEN;
    }
    else if (st <= 45)
    {
      d.trigger = ob;
      ob->flags = (ob->flags | WORLDOB_HIDDEN) & ~WORLDOB_FROZEN;
    }
    else
    {
      d.landing = ob;
      ob->flags |= WORLDOB_HIDDEN | WORLDOB_FROZEN;
    }
    return 0;
  }
  if (st == 60 || st == 61)
  {
    NileGate& g = nile_Gates[st == 61 ? 0 : 1];
    g.trigger = 0;
    g.speed = 0.0f;
    g.angle = 0.0f;
    g.state = 0;
    g.counter = 0;
    g.gate = ob;
    ob->racer = reinterpret_cast<RacerRecord*>(&g);
    orient_SetRotationY(&ob->orient, 0);
    ob->flags &= ~(WORLDOB_HIDDEN | WORLDOB_FROZEN);
    ob->update = nile_UpdateGate;
    return 0;
  }
  if (st == 62 || st == 63)
  {
    NileGate& g = nile_Gates[st == 62 ? 0 : 1];
    g.partner = ob;
    ob->racer = reinterpret_cast<RacerRecord*>(&g);
    ob->flags = (ob->flags | WORLDOB_HIDDEN) & ~WORLDOB_FROZEN;
  }
  return 0;
}

void nile_OnTriggerCollision(RacerRecord*, WorldOb* ob)
{
  void* r = ob->racer.get();
  WorldOb* main = nullptr;
  for (DropBlockSet& d : nile_DropBlocks)
    if (r == &d)
      main = d.block;
  for (NileGate& g : nile_Gates)
    if (r == &g)
      main = g.gate;
  if (!r || (!main && r != &nile_Gates[0] && r != &nile_Gates[1]))
    return;
  if (main && (main->flags & WORLDOB_FROZEN))
    SetActive(main, true);
  else
    nile_Gates[0].trigger = nile_Gates[1].trigger = 1;
  SetActive(ob, false);
}

void nile_UpdateDropBlock(WorldOb* ob)
{
  auto* d = reinterpret_cast<DropBlockSet*>(ob->racer.get());
  switch (d->state)
  {
  case 0:
    if (++d->counter < d->delay)
      return;
    d->state = 1;
    d->speed = -1.28f;
    d->y = d->top + 1.28f;
    SetShown(ob, true);
    d->landed = 0;
    nile_FreeSpeaker(&d->sound);
    d->sound = nile_AddSpeaker(ob->orient.pos, 481, 5, 1.0f, 300.0f, 0.25f);
    break;
  case 1:
    if (Fall(d->speed, d->y, d->bottom))
    {
      if (d->speed < -1.0f)
      {
        if (!d->landed)
        {
          nile_FreeSpeaker(&d->sound);
          nile_AddSpeaker(ob->orient.pos, 482, 7, 1.0f, 500.0f, 0.7f);
          SetActive(d->landing, true);
        }
        d->speed = -0.4f * d->speed;
        d->landed = 1;
      }
      else
      {
        d->speed = 0.0f;
        d->state = 2;
        d->counter = 0;
      }
    }
    break;
  default:
    return;
  }
  MoveY(ob, d->y);
}

void nile_UpdateGate(WorldOb* ob)
{
  auto* g = reinterpret_cast<NileGate*>(ob->racer.get());
  const bool gate60 = g == &nile_Gates[1];
  const float f = g->angle / GATE_OPEN;
  switch (g->state)
  {
  case 0:
    if (!g->trigger)
      return;
    g->state = 1;
    g->speed = 175.0f;
    g->angle = 175.0f;
    nile_AddSpeaker(ob->orient.pos, 502, 7, 1.0f, 1500.0f, 1.0f);
    break;
  case 1:
    g->speed = std::fmin(g->speed * 1.15f, 850.0f);
    g->angle += g->speed;
    if (g->angle / GATE_OPEN >= 0.2f && gate60)
      SetActive(g->partner, false);
    if (g->angle / GATE_OPEN >= 0.85f)
      g->state = 2;
    break;
  case 2:
    g->speed = std::fmax(g->speed * 0.9f, 100.0f);
    g->angle += g->speed;
    if (g->angle / GATE_OPEN > 1.0f)
    {
      g->state = 3;
      g->counter = 0;
      nile_AddSpeaker(ob->orient.pos, 503, 7, 1.0f, 1500.0f, 1.0f);
    }
    break;
  case 3:
  {
    static const float SETTLE[4] = {0.985f, 1.01f, 0.9925f, 1.0025f};
    g->angle = GATE_OPEN * SETTLE[g->counter];
    if (++g->counter >= 4)
    {
      g->state = 4;
      g->counter = 0;
      g->angle = GATE_OPEN;
    }
    break;
  }
  case 4:
    if (++g->counter >= 41)
    {
      g->state = 5;
      nile_AddSpeaker(ob->orient.pos, 502, 7, 1.0f, 1500.0f, 1.0f);
    }
    return;
  case 5:
    g->angle -= 591.5f;
    if (g->angle / GATE_OPEN <= 0.2f && gate60)
      SetActive(g->partner, true);
    if (g->angle < 0.0f)
    {
      g->angle = 0.0f;
      g->trigger = 0;
      g->state = 0;
      if (!gate60)
        SetActive(g->partner, true);
      nile_AddSpeaker(ob->orient.pos, 503, 7, 1.0f, 1500.0f, 1.0f);
    }
    break;
  default:
    return;
  }
  (void)f;
  const auto a = static_cast<int32_t>(g->angle);
  orient_SetRotationY(&ob->orient, gate60 ? a : -a);
  worldob_UpdateBounds(ob, 1);
}

// ---- sarcophagi -------------------------------------------------------------------------------

int sarcophagus_Create(WorldOb* ob, int instance)
{
  auto* s = static_cast<Sarcophagus*>(level_AllocClear(sizeof(Sarcophagus)));
  if (!s)
    return 0;
  s->ob = ob;
  Pose b;
  std::memcpy(b.rot, ob->orient.rot, sizeof(b.rot));
  std::memcpy(b.pos, ob->orient.pos, sizeof(b.pos));
  for (int i = 0; i < 4; ++i)
  {
    Pose p = b;
    PoseTranslate(p, s_pivot[i][0], s_pivot[i][1], s_pivot[i][2]);
    std::memcpy(s->pose[i], p.rot, sizeof(p.rot));
    std::memcpy(s->pose[i] + 9, p.pos, sizeof(p.pos));
  }
  const auto n = static_cast<uint32_t>(instance);
  s->phase = n * n * static_cast<uint32_t>(-78921974);
  s->mode = ob->obSubtype == 25 ? 2 : ob->obSubtype == 26 ? 1 : 0;
  s->maxFall = s->mode == 2 ? 17000 : 10000;
  if (race_State.looped && s->mode)
  {
    s->mode = 0;
    std::printf("WARNING: Falling sarcophagi are not supported on looped tracks.\n");
  }
  else if (s->mode)
  {
    PathSector* ps = nullptr;
    if (path_FindSector(&ps, ob->orient.pos[0], ob->orient.pos[2], nullptr) && ps)
    {
      const float exitD = ps->exit->distanceToEnd;
      const float entryD = ps->entry->distanceToEnd;
      const float frac = pathsector_GetFraction(ps, ob->orient.pos[0], ob->orient.pos[2]);
      s->distanceToGo = exitD + (entryD - exitD) * (1.0f - frac);
    }
    else
    {
      s->mode = 0;
      std::printf("WARNING: Sarcophagus is not in a pathsector. Will not fall!!\n");
    }
  }
  SarcophagusTable& t = sarcophagus_Table;
  if (s->mode && t.count < SARCOPHAGUS_MAX)
  {
    t.entries[t.count] = {s, -1};
    s->entry = &t.entries[t.count++];
  }
  ob->racer = reinterpret_cast<RacerRecord*>(s);
  ob->update = sarcophagus_Update;
  return 0;
}

void sarcophagus_OnTripwire(WorldOb* crosser, int argument, int forward)
{
  if (!IsHuman(crosser))
    return;
  const RacerRecord* r = reinterpret_cast<const RacerRecord*>(crosser->racer.get());
  const int slot = r->slot;
  if (slot < 0 || slot >= 4)
    return;
  SarcophagusTable& t = sarcophagus_Table;
  const bool on = (argument == 0) == (forward != 0);
  if (on == (t.racer[slot].on != 0))
    return;
  t.racer[slot].on = on;
  if (!on)
  {
    --t.armedRacers;
    return;
  }
  ++t.armedRacers;
  if (!t.racer[slot].assigned)
  {
    t.racer[slot].assigned = 1;
    AssignSarcophagi(slot);
  }
}

void sarcophagus_Update(WorldOb* ob)
{
  if (sarcophagus_Table.armedRacers == 0)
    return;
  auto* s = reinterpret_cast<Sarcophagus*>(ob->racer.get());
  ++s->frames;
  Pose p;
  if (s->state == 0)
  {
    const uint32_t u = (static_cast<uint32_t>(s->frames) + s->phase) * 512u;
    const float sinU = math_Sin(static_cast<int32_t>(u));
    const auto tilt = static_cast<int32_t>(1000.0f + 3000.0f * sinU);
    const int32_t grew = tilt - s->angle;
    if (s->frames > 1 && ((tilt < 0) != (s->angle < 0)))
      Knock(ob);
    s->angle = tilt;
    if (tilt >= 0)
    {
      PoseFrom(p, s->pose[0]);
      PoseRotX(p, -tilt);
    }
    else
    {
      PoseFrom(p, s->pose[1]);
      PoseRotX(p, -tilt);
      PoseTranslate(p, 0.0f, 0.0f, -65.0f);
    }
    if (s->armed && s->mode && grew > 0 && sinU > 0.9f)
    {
      s->state = 1;
      s->fallSpeed = grew;
      s->wobble = s->wobbleSpeed = 0;
      s->bounces = 0;
    }
    NearCheck(s, u);
  }
  else if (s->state == 1)
  {
    if (s->bounces < 2)
    {
      s->angle += s->fallSpeed;
      s->fallSpeed += 40;
      if (s->angle > s->maxFall)
      {
        s->angle = s->maxFall;
        s->fallSpeed = -(s->fallSpeed >> 3);
        if (++s->bounces == 1)
        {
          s->wobbleSpeed = 800;
          nile_AddSpeaker(ob->orient.pos, 230, 7, 1.0f, 1200.0f, 0.5f);
        }
      }
    }
    if (s->bounces >= 1)
    {
      const int32_t before = s->wobble;
      s->wobble += s->wobbleSpeed;
      s->wobbleSpeed += s->wobble < 0 ? 60 : -60;
      if ((before < 0) != (s->wobble < 0))
      {
        s->wobbleSpeed >>= 1;
        Knock(ob);
        if (std::abs(s->wobbleSpeed) < 41 && s->bounces >= 2)
        {
          s->wobble = 0;
          s->state = 2;
        }
      }
    }
    if (s->wobble == 0)
    {
      PoseFrom(p, s->pose[0]);
      PoseRotX(p, -s->angle);
    }
    else
    {
      const bool pos = s->wobble > 0;
      PoseFrom(p, s->pose[pos ? 2 : 3]);
      PoseRotX(p, -s->angle);
      PoseRotY(p, s->wobble);
      PoseTranslate(p, pos ? -30.0f : 30.0f, 0.0f, 0.0f);
    }
  }
  else
    return;
  PoseApply(ob, p);
}

// ---- dispatch and resets ----------------------------------------------------------------------

int nile_OnObject(WorldOb* ob, int instance)
{
  const int st = ob->obSubtype;
  if ((st >= 1 && st <= 3) || (st >= 10 && st <= 12))
    return nile_CreateStamper(ob, instance);
  if (st == 20)
    return nile_CreateSlab(ob, instance);
  if (st >= 25 && st <= 27)
    return sarcophagus_Create(ob, instance);
  if (st == 30)
    return nile_CreateLight(ob, instance);
  if (st == 35)
    return nile_CreateFollower(ob, instance);
  if ((st >= 40 && st <= 48) || (st >= 60 && st <= 63))
    return nile_CreateGatePart(ob, instance);
  return 0;
}

void nile_Reset()
{
  std::memset(nile_Stampers, 0, sizeof(nile_Stampers));
  for (DropBlockSet& d : nile_DropBlocks)
    d = DropBlockSet{};
  for (NileGate& g : nile_Gates)
    g = NileGate{};
  nileslab_Reset();
}

int nile_Init()
{
  nile_Reset();
  return 1;
}

void sarcophagus_Reset()
{
  sarcophagus_Table = SarcophagusTable{};
}

int sarcophagus_Init()
{
  const float pivots[4][3] = {{0, 0, 0}, {0, 0, 65}, {30, 0, 0}, {-30, 0, 0}};
  std::memcpy(s_pivot, pivots, sizeof(s_pivot));
  s_lookAheadScale = 128.0f * SECONDS_PER_TICK;
  sarcophagus_Reset();
  return 1;
}

void objclass16_ResetA()
{
  nile_Reset();
}

void objclass16_ResetB()
{
  sarcophagus_Reset();
}

void objclass16_ResetC()
{
  finale_ResetAll();
}
