// speakers_coll.cpp -- collision sounds: the boat physics' contacts (game collision records)
// turned into scrapes and impacts on channel 4 and into one-shot speakers at the boat.
//
// What the contacts carry, in the game collision record: the boat is its racer physics
// (racerSub), silenced by PHYS_CTRL_SILENT; the world object is the collision record's owner,
// marked as this machine's player's by its racer's RACER_FLAG_LOCAL; the hull contact's sound
// id is its identifier's word 8 (-1 none), its material the identifier's id and its flag bit 3
// the identifier's instance bit 3.
#include <cstdint>

#include "boat/engine/gamecoll.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"
#include "boat/game/speakers.h"
#include "boat/sim/game.h"
#include "boat/sim/racer.h"

CollisionSoundState audio_CollisionSounds;

namespace
{
CollisionSoundState& C = audio_CollisionSounds;

constexpr int SCRAPE_CHANNEL = 4;
constexpr int SCRAPE_PRIORITY = 119;
constexpr uint32_t SCRAPE_SILENT_FRAMES = 4;

bool Silent(const GameColl* gc)
{
  const auto* boat = gc ? static_cast<const PhysBoat*>(gc->racerSub.get()) : nullptr;
  return boat && (boat->controlFlags & PHYS_CTRL_SILENT);
}

WorldOb* ObjectOf(const GameColl* gc)
{
  return gc && gc->world ? gc->world->owner.get() : nullptr;
}

bool LocalPlayers(const WorldOb* ob)
{
  return ob && ob->racer && (ob->racer->flags & RACER_FLAG_LOCAL);
}

int Volume(float strength)
{
  // Strengths above 1 (or a NaN) would hand the manager volumes outside 0..255.
  if (!(strength > 0.0f))
    return 0;
  return strength >= 1.0f ? 255 : static_cast<int>(255.0f * strength);
}

// Surface class of a material; -1 none.
int SurfaceClass(int material)
{
  switch (material)
  {
  case 0:
  case 11:
  case 21:
    return 11;
  case 1:
  case 2:
  case 3:
  case 4:
    return 4;
  case 10:
  case 20:
    return 10;
  case 12:
  case 22:
    return 12;
  case 13:
  case 23:
    return 13;
  case 14:
  case 24:
    return 14;
  default:
    return -1;
  }
}

int ScrapeId(int cls)
{
  switch (cls)
  {
  case 11:
    return 1;
  case 14:
    return 2;
  case 10:
    return 3;
  case 13:
    return 4;
  default:
    return 5; // 12 and 4
  }
}

int ImpactId(int cls)
{
  switch (cls)
  {
  case 13:
    return 10;
  case 11:
  case 12:
    return 6;
  case 10:
    return 8;
  default:
    return 12; // 14 and 4
  }
}

void OneShotAt(const GameColl* gc, int id, float volume, float range, float pan)
{
  if (const WorldOb* ob = ObjectOf(gc))
    audio_AddSpeaker(ob->orient.pos, id, SPEAKER_FIXED | SPEAKER_ONE_SHOT, volume, range, pan);
}
} // namespace

void audio_SetCollisionSounds(int on)
{
  C.on = on ? 1 : 0;
}

void audio_StopScrape()
{
  if (C.scrapePlaying)
    audio_StopId(C.scrapeId);
  C.scrapePlaying = 0;
}

void audio_UpdateScrape()
{
  if (!C.scrapePlaying)
    return;
  if (gameloop_FrameCounter - C.scrapeFrame > SCRAPE_SILENT_FRAMES)
    audio_StopScrape();
  else
    audio_SetIdParamB(C.scrapeId, Volume(C.scrapeStrength));
}

void audio_BoatHitObject(const GameColl* contact, int material, int scraping, float strength)
{
  if (Silent(contact) || !C.on)
    return;
  if (const WorldOb* ob = ObjectOf(contact); ob && !LocalPlayers(ob))
    return;
  const int cls = SurfaceClass(material);
  if (cls < 0)
    return;
  if (scraping)
  {
    const int id = ScrapeId(cls);
    if (!(C.scrapePlaying && C.scrapeId == id))
    {
      if (C.scrapePlaying)
        audio_StopId(C.scrapeId);
      C.scrapeId = id;
      C.scrapePlaying =
          audio_Call(id, Volume(strength), 0, SCRAPE_CHANNEL, SCRAPE_PRIORITY) ? 1 : 0;
    }
    C.scrapeStrength = strength;
    C.scrapeFrame = gameloop_FrameCounter;
    return;
  }
  const int id = ImpactId(cls);
  audio_StopScrape();
  audio_StopId(id);
  audio_Call(id, Volume(strength), 200, SCRAPE_CHANNEL, SCRAPE_PRIORITY);
}

void audio_HullHit(const GameColl* a, const GameColl* b, float strength)
{
  if (Silent(a))
    return;
  int id = 27;
  if (strength == -1.0f)
    id = 47;
  else if (strength >= 0.66f)
    id = 29;
  else if (strength >= 0.33f)
    id = 28;
  if (audio_IsIdPlaying(id))
    return;
  const float pan = LocalPlayers(ObjectOf(a)) || LocalPlayers(ObjectOf(b)) ? 0.5f : 0.0f;
  OneShotAt(a, id, 1.0f, 200.0f, pan);
}

void audio_BoatHitBoat(const GameColl* contact, const GameColl* hull, float strength)
{
  if (Silent(contact))
    return;
  const int32_t hullId = hull ? hull->ident.param8 : -1;
  if (hullId != -1 || strength == -1.0f)
  {
    int id = 47;
    float volume = 1.0f, range = 200.0f, pan = 0.0f;
    if (strength != -1.0f)
    {
      id = hullId;
      volume = (hull->ident.instanceBits & 0x8) ? 1.0f : strength;
    }
    if (const WorldOb* ob = ObjectOf(contact))
    {
      if (id == 504)
      {
        volume = 1.0f;
        range = 500.0f;
        pan = 0.1f;
      }
      else if (LocalPlayers(ob))
      {
        if (id == 249)
        {
          range = 400.0f;
          pan = 0.2f;
        }
        else if (id == 405 || id == 411)
        {
          range = 400.0f;
          pan = 0.1f;
        }
        else
          pan = 0.5f;
      }
    }
    if (id == 405 || !audio_IsIdPlaying(id))
      OneShotAt(contact, id, volume, range, pan);
  }
  // A hull contact on an object that is no racer: the object's own hit sound.
  WorldOb* hit = ObjectOf(hull);
  if (hit && !hit->racer)
  {
    const uint32_t m = hull->ident.id;
    const bool kind1 = m == 34 || m == 35 || m == 42 || m == 45 || m == 46;
    audio_PlayObjectHit(hit, kind1 ? 1 : 0);
  }
}
