// speakers_objects.cpp -- object sounds: speakers that follow world objects, from a table of
// templates chosen by the object's type number, and the objects' hit sounds.
#include <cstdio>

#include "boat/engine/worldob.h"
#include "boat/game/speakers.h"
#include "boat/sim/game.h"

// {enabled, flags, id, volume, pan, range}
const ObjectSoundTemplate audio_ObjectSoundTemplates[OBJECT_SOUND_TEMPLATES] = {
    {1, 0, 196, 1.0f, 0.5f, 300.0f},   {0, 0, 197, 0.5f, 0.15f, 250.0f},
    {1, 6, 200, 1.0f, 0.15f, 2500.0f}, {1, 4, 46, 1.0f, 0.5f, 1300.0f},
    {1, 0, 181, 0.5f, 0.5f, 750.0f},   {1, 0, 187, 1.0f, 0.35f, 1000.0f},
    {1, 2, 411, 1.0f, 0.0f, 350.0f},   {1, 2, 412, 1.0f, 0.0f, 350.0f},
    {1, 2, 413, 1.0f, 0.0f, 350.0f},   {1, 2, 414, 1.0f, 0.0f, 350.0f},
    {1, 2, 416, 1.0f, 0.0f, 350.0f},   {1, 2, 417, 1.0f, 0.0f, 350.0f},
    {1, 4, 160, 0.75f, 0.0f, 500.0f},  {0, 0, 166, 0.75f, 0.1f, 300.0f},
    {1, 0, 162, 1.0f, 0.1f, 1350.0f},  {1, 2, 419, 1.0f, 0.0f, 850.0f},
    {1, 2, 421, 1.0f, 0.0f, 350.0f},   {1, 2, 422, 1.0f, 0.0f, 350.0f},
    {1, 5, 44, 1.0f, 0.0f, 500.0f},    {1, 2, 442, 1.0f, 0.0f, 350.0f},
    {1, 2, 443, 1.0f, 0.0f, 350.0f},   {1, 4, 460, 1.0f, 0.5f, 1300.0f},
    {1, 0, 464, 0.75f, 0.1f, 200.0f},  {1, 0, 484, 1.0f, 0.1f, 1750.0f},
};

namespace
{
ObjectSound s_records[OBJECT_SOUND_RECORDS];
List s_free, s_used;
uint32_t s_hitTurn; // kind 0's turn through templates 7, 8 and 9

// p is only compared with the addresses of the pool's records and never dereferenced, so null or a
// pointer to something else gives null. A non-null owner is what marks a record as in use.
ObjectSound* RecordOf(void* p)
{
  // Only a record of the pool that is in use: the pointer comes from a world object's word.
  for (ObjectSound& r : s_records)
    if (&r == p)
      return r.owner ? &r : nullptr;
  return nullptr;
}

// Leaves the list link alone, so it can be run on a record whichever list holds it.
void Empty(ObjectSound* r)
{
  r->count = 0;
  r->owner = nullptr;
  for (int i = 0; i < OBJECT_SOUND_PLACES; ++i)
  {
    r->gameIds[i] = -1;
    r->speakers[i] = nullptr;
  }
}

void GiveBack(ObjectSound* r)
{
  // This must come before Empty, which clears the owner. The object's word is cleared only if it
  // still names this record, so a newer record is not cut off.
  if (r->owner && r->owner->sounds.get() == r)
    r->owner->sounds = nullptr;
  Empty(r);
  list_Remove(&s_used, r);
  list_AddTail(&s_free, r);
}
} // namespace

void audio_InitObjectSounds()
{
  list_Init(&s_free, offsetof(ObjectSound, link));
  list_Init(&s_used, offsetof(ObjectSound, link));
  for (ObjectSound& r : s_records)
  {
    r.link = ListLink{};
    Empty(&r);
  }
  list_AddBlock(&s_free, s_records, sizeof(ObjectSound), OBJECT_SOUND_RECORDS);
  // The turn is advanced before it is used, so the first kind 0 hit after this plays template 8,
  // not 7.
  s_hitTurn = 0;
}

uint32_t audio_FreeObjectSoundCount()
{
  return s_free.count;
}

// The result is an index into the template table, and an index is no promise of a sound: types 1
// and 3 give templates 1 and 13, whose enabled word is 0, and audio_AddObjectSound refuses those.
int audio_ObjectSoundTemplateOf(uint32_t type)
{
  switch (type)
  {
  case 1:
    return 1;
  case 3:
    return 13;
  case 8:
  case 9:
  case 10:
    return 12;
  case 11:
  case 23:
    return 4;
  case 53:
    return 2;
  case 74:
  case 75:
    return 21;
  case 78:
    return 0;
  case 101:
    return 5;
  case 103:
    return 18;
  case 104:
    return 14;
  case 116:
    return 22;
  case 117:
    return 23;
  default:
    // Types 66 to 73 share template 3: 70 gives 3, while 76 gives -1.
    return type >= 66 && type <= 73 ? 3 : -1;
  }
}

void audio_AttachObjectSound(WorldOb* ob, int includeOneShot)
{
  if (!ob)
    return;
  const int t = audio_ObjectSoundTemplateOf(ob->collisionId);
  if (t < 0)
    return;
  // Among the templates reachable by type only number 2 (type 53, flags 6) has the one-shot bit,
  // so this holds back that type alone.
  if (!includeOneShot && (audio_ObjectSoundTemplates[t].flags & SPEAKER_ONE_SHOT))
    return;
  audio_AddObjectSound(t, ob);
}

// Up to three sounds of one object share a record, which is taken from the pool at the first
// sound. Each refusal returns 0 and leaves the object's record as it was before the call.
int audio_AddObjectSound(int templateIndex, WorldOb* ob)
{
  if (!ob || templateIndex < 0 || templateIndex >= OBJECT_SOUND_TEMPLATES)
    return 0;
  const ObjectSoundTemplate& t = audio_ObjectSoundTemplates[templateIndex];
  if (!t.enabled)
    return 0;
  ObjectSound* r = RecordOf(ob->sounds.get());
  const bool fresh = r == nullptr;
  if (fresh)
  {
    if (s_free.count == 0)
    {
      std::printf("AUDIO_MGR: NO FREE OB SOUNDS, INCREASE THE AMOUNT AVAILABLE!\n");
      return 0;
    }
    r = static_cast<ObjectSound*>(list_RemoveTail(&s_free));
    list_AddTail(&s_used, r);
    Empty(r);
    // Owner and object word are set as a pair: RecordOf needs the owner to accept the record, and
    // GiveBack needs both to undo the link.
    r->owner = ob;
    ob->sounds = r;
  }
  if (r->count >= OBJECT_SOUND_PLACES)
    return 0;
  Speaker* sp = audio_SpeakerFromHandle(audio_AddSpeaker(ob->orient.pos, static_cast<int>(t.gameId),
                                                         static_cast<int>(t.flags), t.volume,
                                                         t.range, t.pan));
  if (!sp)
  {
    // A record taken just now would hold no sound and never be released, so it goes back. An older
    // one still serves its other speakers and stays.
    if (fresh)
      GiveBack(r);
    return 0;
  }
  // Ties the speaker back to its record, so that when the speaker update frees it, for instance at
  // the end of a one-shot, its place is cleared.
  sp->release = audio_OnObjectSpeakerFreed;
  sp->releaseArg = r;
  // The first empty place: after a removal the places are no longer packed, and the count's
  // place may still hold a speaker.
  int place = 0;
  // The loop stays inside the array because count is below 3 and equals the number of filled
  // places. With places 0 and 2 filled, count is 2 and the new speaker goes to place 1.
  while (r->speakers[place])
    ++place;
  r->gameIds[place] = static_cast<int32_t>(t.gameId);
  r->speakers[place] = sp;
  ++r->count;
  return 1;
}

void audio_OnObjectSpeakerFreed(Speaker* sp)
{
  auto* r = static_cast<ObjectSound*>(sp->releaseArg);
  // A record already given back has no owner, so a late call for one of its speakers ends here.
  if (!r || !RecordOf(r))
    return;
  for (int i = 0; i < OBJECT_SOUND_PLACES; ++i)
    if (r->speakers[i] == sp)
    {
      r->speakers[i] = nullptr;
      r->gameIds[i] = -1;
      // The last speaker gone returns the record, which empties it, so the loop must not go on
      // with it.
      if (--r->count == 0)
        GiveBack(r);
      return;
    }
}

void audio_RemoveObjectSounds(void* record)
{
  ObjectSound* r = RecordOf(record);
  if (!r)
    return;
  // Works from a copy, because each release below clears a place and the last one hands the whole
  // record back to the pool.
  Speaker* speakers[OBJECT_SOUND_PLACES];
  for (int i = 0; i < OBJECT_SOUND_PLACES; ++i)
    speakers[i] = r->speakers[i];
  for (Speaker* sp : speakers)
    if (sp)
    {
      audio_FreeSpeakerRecord(sp);
      // Called by hand to keep the record's count in step. It reads releaseArg, so that field has
      // to outlive the freeing of the speaker.
      audio_OnObjectSpeakerFreed(sp);
    }
}

void audio_PlayObjectHit(WorldOb* ob, int kind)
{
  // Indexed by kind; the -1 of kind 0 is always replaced below. The templates reached from here
  // are all one-shot.
  static constexpr int kTemplates[8] = {-1, 15, 10, 11, 16, 17, 19, 20};
  if (!ob || kind < 0 || kind >= 8)
    return;
  int t = kTemplates[kind];
  if (kind == 0)
  {
    // Runs 8, 9, 7, 8 and so on, and moves on even when the sound is then held back.
    s_hitTurn = (s_hitTurn + 1) % 3;
    t = 7 + static_cast<int>(s_hitTurn);
  }
  // The test is by sound id, not by object: while one object's hit sounds, the same hit on another
  // object is dropped.
  if (!audio_IsIdPlaying(static_cast<int>(audio_ObjectSoundTemplates[t].gameId)))
    audio_AddObjectSound(t, ob);
}
