// speakers_test.cpp -- the speaker pool and its choice of three, audibility and volumes, object
// sounds and collision sounds over the real audio manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "boat/game/audio.h"
#include "boat/sim/game.h"
#include "tests/boat/game/racesound_fixture.h"

namespace
{
using rs_test::On;
using rs_test::RaceSound;

Speaker* Add(float x, float z, int id, int flags = SPEAKER_FIXED, float range = 1000.0f,
             float y = 0.0f, float volume = 1.0f, float pan = 0.0f)
{
  const float p[3] = {x, y, z};
  return audio_SpeakerFromHandle(audio_AddSpeaker(p, id, flags, volume, range, pan));
}

int SlotOf(const Speaker* sp)
{
  for (int k = 0; k < SPEAKER_SLOTS; ++k)
    if (audio_Speakers.slots[k] == sp)
      return k;
  return -1;
}

int s_released = 0;
void CountRelease(Speaker*)
{
  ++s_released;
}

using Speakers = RaceSound;

TEST_F(Speakers, TheThreeNearestSoundInPoolOrder)
{
  Speaker* a = Add(0, 100, 160);
  Speaker* b = Add(0, 200, 161);
  Speaker* c = Add(0, 300, 162);
  Speaker* d = Add(0, -50, 165);
  audio_UpdateSpeakers();
  EXPECT_EQ(SlotOf(c), -1); // the one at 300 gave way to the one at 50
  Speaker* expected[3] = {a, b, d};
  std::sort(expected, expected + 3);
  for (int k = 0; k < 3; ++k)
  {
    EXPECT_EQ(audio_Speakers.slots[k], expected[k]) << k;
    EXPECT_EQ(On(SPEAKER_FIRST_CHANNEL + k),
              std::vector<int>{static_cast<int>(expected[k]->gameId)});
  }
  // The volumes fall linearly with the distance: 255 / 1000 x (1000 - d).
  EXPECT_EQ(rs_test::VolumeOn(SPEAKER_FIRST_CHANNEL + SlotOf(a)), 229);
  EXPECT_EQ(rs_test::VolumeOn(SPEAKER_FIRST_CHANNEL + SlotOf(b)), 204);
  EXPECT_EQ(rs_test::VolumeOn(SPEAKER_FIRST_CHANNEL + SlotOf(d)), 242);
  // The listener moves next to c: c takes over the farthest's channel once it is heard.
  rs_test::Listen(0, 0, 290, 0, 1);
  audio_UpdateSpeakers();
  EXPECT_GE(SlotOf(a), 0);
  EXPECT_GE(SlotOf(b), 0);
  EXPECT_GE(SlotOf(d), 0); // still holding its slot: replaced candidates keep their channel
  EXPECT_EQ(SlotOf(c), -1);
}

TEST_F(Speakers, EachSoundsOnTheSideItLiesOnAndFollowsTheListenersTurn)
{
  // Facing +z, the view's right (up x facing) is +x. Ahead, right, left; then the listener turns
  // to face +x, which puts the first speaker on the left, the second ahead and the third behind.
  rs_test::Listen(0, 0, 0, 0, 1);
  Speaker* ahead = Add(0, 300, 160);
  Speaker* right = Add(300, 0, 161);
  Speaker* left = Add(-300, 0, 162);
  audio_UpdateSpeakers();
  auto place = [](const Speaker* sp)
  { return rs_test::PlaceOn(SPEAKER_FIRST_CHANNEL + SlotOf(sp)); };
  EXPECT_FLOAT_EQ(place(ahead), 0.5f);
  EXPECT_FLOAT_EQ(place(right), 0.9f);
  EXPECT_FLOAT_EQ(place(left), 0.1f);
  rs_test::Listen(0, 0, 0, 1, 0);
  audio_UpdateSpeakers();
  EXPECT_FLOAT_EQ(place(ahead), 0.1f);
  EXPECT_NEAR(place(right), 0.5f, 1e-6f);
  EXPECT_NEAR(place(left), 0.5f, 1e-6f);
}

TEST_F(Speakers, AudibilityAndVolumeByKind)
{
  struct Case
  {
    const char* what;
    float x, y, z;
    int flags;
    bool audible;
    int volume;
  };
  // Listener at the origin looking along +z; range 1000 (650 for the vertical ones).
  const Case cases[] = {
      {"ahead", 0, 0, 500, SPEAKER_FIXED, true, 127},
      {"edge", 0, 0, 1000, SPEAKER_FIXED, false, 0},
      {"directional ahead", 0, 0, 500, SPEAKER_FIXED | SPEAKER_DIRECTIONAL, true, 127},
      // Behind (dot -1): heard within sqrt(0.45) x 1000, falling in squared distance.
      {"directional behind 600", 0, 0, -600, SPEAKER_FIXED | SPEAKER_DIRECTIONAL, true, 51},
      {"directional behind 670", 0, 0, -670, SPEAKER_FIXED | SPEAKER_DIRECTIONAL, true, 0},
      {"directional behind 672", 0, 0, -672, SPEAKER_FIXED | SPEAKER_DIRECTIONAL, false, 0},
      {"non-directional behind 672", 0, 0, -672, SPEAKER_FIXED, true, 83},
      // Beside (dot 0): the whole range, in squared distance.
      {"directional beside 500", 500, 0, 0, SPEAKER_FIXED | SPEAKER_DIRECTIONAL, true, 191},
      {"directional at the listener", 0, 0, 0, SPEAKER_FIXED | SPEAKER_DIRECTIONAL, true, 255},
      {"vertical 300 below", 0, -300, 325, SPEAKER_FIXED | SPEAKER_VERTICAL, true, 100},
      {"vertical 700 below", 0, -700, 0, SPEAKER_FIXED | SPEAKER_VERTICAL, false, 0},
  };
  for (const Case& c : cases)
  {
    const float range = (c.flags & SPEAKER_VERTICAL) ? 650.0f : 1000.0f;
    Speaker* sp = Add(c.x, c.z, 160, c.flags, range, c.y);
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(audio_IsSpeakerAudible(sp), c.audible ? 1 : 0) << c.what;
    if (c.audible)
    {
      // Within one of the exact figure: the float sums may land either side of an integer.
      EXPECT_NEAR(audio_SpeakerVolume(sp), c.volume, 1) << c.what;
    }
    audio_FreeSpeakerRecord(sp);
  }
}

TEST_F(Speakers, CreationClampsAndRefusals)
{
  const float p[3] = {1, 2, 3};
  Speaker* sp = audio_SpeakerFromHandle(audio_AddSpeaker(p, 160, 0, 0.1f, 0.5f, -1.0f));
  ASSERT_NE(sp, nullptr);
  EXPECT_FLOAT_EQ(sp->volume, 51.0f);
  EXPECT_EQ(sp->pan, 0u);
  EXPECT_EQ(sp->range, 1.0f);
  EXPECT_EQ(sp->looping, 1u);
  EXPECT_EQ(sp->followed, p); // not fixed: follows the caller's position
  EXPECT_EQ(sp->distance2, SPEAKER_FAR_DISTANCE2);
  sp = audio_SpeakerFromHandle(audio_AddSpeaker(p, 411, SPEAKER_FIXED, 2.0f, 300.0f, 2.0f));
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->volume, 255.0f);
  EXPECT_EQ(sp->pan, 255u);
  EXPECT_EQ(sp->looping, 0u);
  EXPECT_EQ(sp->followed, nullptr);
  EXPECT_EQ(audio_AddSpeaker(nullptr, 160, 0, 1, 100, 0), 0u);
  EXPECT_EQ(audio_AddSpeaker(p, 600, 0, 1, 100, 0), 0u); // not in the index
  EXPECT_EQ(audio_AddSpeaker(p, -1, 0, 1, 100, 0), 0u);
  for (int i = 2; i < SPEAKER_COUNT; ++i)
    ASSERT_NE(audio_AddSpeaker(p, 160, 0, 1, 100, 0), 0u);
  testing::internal::CaptureStdout();
  EXPECT_EQ(audio_AddSpeaker(p, 160, 0, 1, 100, 0), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "AUDIO_SPKR: NO FREE SPEAKERS, INCREASE THE AMOUNT AVAILABLE!\n");
}

TEST_F(Speakers, StaleAndForeignHandlesFreeNothing)
{
  const uint32_t h =
      audio_AddSpeaker(audio_Speakers.pool[0].position, 160, SPEAKER_FIXED, 1, 100, 0);
  const uint32_t other =
      audio_AddSpeaker(audio_Speakers.pool[0].position, 161, SPEAKER_FIXED, 1, 100, 0);
  ASSERT_NE(h, 0u);
  audio_FreeSpeaker(h);
  EXPECT_EQ(audio_Speakers.usedList.count, 1u);
  audio_FreeSpeaker(h); // freed already
  audio_FreeSpeaker(0);
  audio_FreeSpeaker(other + 4); // inside a speaker
  audio_FreeSpeaker(console::ee::AddrOf(&audio_Speakers.freeList));
  EXPECT_EQ(audio_Speakers.usedList.count, 1u);
  EXPECT_EQ(audio_Speakers.freeList.count, static_cast<uint32_t>(SPEAKER_COUNT - 1));
}

TEST_F(Speakers, OneShotTakesALoopingSlotButALoopingOneNeverDoes)
{
  Speaker* loop[3] = {Add(0, 400, 160), Add(0, 500, 161), Add(0, 600, 162)};
  audio_UpdateSpeakers();
  for (Speaker* sp : loop)
    ASSERT_GE(SlotOf(sp), 0);
  // A nearer looping speaker is a candidate but gets no channel.
  Speaker* near = Add(0, 100, 165);
  audio_UpdateSpeakers();
  EXPECT_EQ(SlotOf(near), -1);
  EXPECT_TRUE(near->inUse);
  // A one-shot takes the first slot whose speaker loops; its release runs once its sound ends.
  Speaker* shot = Add(0, 50, 411, SPEAKER_FIXED | SPEAKER_ONE_SHOT);
  shot->release = CountRelease;
  s_released = 0;
  audio_UpdateSpeakers();
  EXPECT_EQ(audio_Speakers.slots[0], shot);
  EXPECT_EQ(On(SPEAKER_FIRST_CHANNEL), std::vector<int>{411});
  rs_test::End(SPEAKER_FIRST_CHANNEL);
  audio_UpdateSpeakers();
  EXPECT_EQ(s_released, 1);
  EXPECT_FALSE(shot->inUse);
  // The freed channel goes to the nearest candidate without one.
  EXPECT_EQ(audio_Speakers.slots[0], near);
  EXPECT_EQ(On(SPEAKER_FIRST_CHANNEL), std::vector<int>{165});
}

TEST_F(Speakers, UnheardSpeakers)
{
  Speaker* loop = Add(0, 100, 160);
  Speaker* shot = Add(0, 100, 411, SPEAKER_FIXED | SPEAKER_ONE_SHOT);
  shot->release = CountRelease;
  s_released = 0;
  audio_UpdateSpeakers();
  const int k = SlotOf(loop);
  ASSERT_GE(k, 0);
  const int volume = rs_test::VolumeOn(SPEAKER_FIRST_CHANNEL + k);
  rs_test::Listen(0, 0, 5000, 0, 1);
  audio_UpdateSpeakers();
  // The one-shot is released and freed; the looping one gives up its slot but its sound goes
  // on at the last volume.
  EXPECT_EQ(s_released, 1);
  EXPECT_FALSE(shot->inUse);
  EXPECT_EQ(SlotOf(loop), -1);
  EXPECT_EQ(On(SPEAKER_FIRST_CHANNEL + k), std::vector<int>{160});
  EXPECT_EQ(rs_test::VolumeOn(SPEAKER_FIRST_CHANNEL + k), volume);
  // Without a listener nothing is updated.
  audio_FreeAllSpeakers();
  Speaker* idle = Add(0, 0, 160);
  audio_UpdateSpeakers();
  EXPECT_EQ(SlotOf(idle), -1);
  EXPECT_EQ(idle->distance2, SPEAKER_FAR_DISTANCE2);
}

TEST_F(Speakers, FreeAllRunsTheCallbacksFreeDoesNot)
{
  s_released = 0;
  Speaker* a = Add(0, 100, 160);
  Speaker* b = Add(0, 200, 161);
  a->release = CountRelease;
  b->release = CountRelease;
  audio_UpdateSpeakers();
  audio_FreeSpeakerRecord(a);
  EXPECT_EQ(s_released, 0);
  EXPECT_TRUE(On(SPEAKER_FIRST_CHANNEL + 0).empty() || On(SPEAKER_FIRST_CHANNEL + 1).empty());
  audio_FreeAllSpeakers();
  EXPECT_EQ(s_released, 1);
  EXPECT_EQ(audio_Speakers.usedList.count, 0u);
  EXPECT_EQ(audio_Speakers.listenerPosition, nullptr);
  for (Speaker* slot : audio_Speakers.slots)
    EXPECT_EQ(slot, nullptr);
}

// ---- object sounds

using ObjectSounds = RaceSound;

TEST_F(ObjectSounds, TemplatesByTypeNumber)
{
  struct Case
  {
    uint32_t type;
    int includeOneShot;
    int id; // -1: none attached
  };
  const Case cases[] = {
      {78, 0, 196}, {1, 1, -1},    {53, 0, -1},  {53, 1, 200}, {66, 0, 46},
      {73, 0, 46},  {74, 0, 460},  {11, 0, 181}, {9, 0, 160},  {103, 0, 44},
      {3, 0, -1},   {117, 0, 484}, {200, 1, -1}, {0, 1, -1},
  };
  for (const Case& c : cases)
  {
    rs_test::Thing& t = rs_test::MakeThing(0, c.type);
    audio_AttachObjectSound(&t.ob, c.includeOneShot);
    const auto* r = static_cast<const ObjectSound*>(t.ob.sounds.get());
    if (c.id < 0)
    {
      EXPECT_EQ(r, nullptr) << c.type;
      continue;
    }
    ASSERT_NE(r, nullptr) << c.type;
    EXPECT_EQ(r->count, 1u);
    EXPECT_EQ(r->gameIds[0], c.id);
    const bool fixed = r->speakers[0]->flags & SPEAKER_FIXED;
    EXPECT_EQ(r->speakers[0]->followed, fixed ? nullptr : t.ob.orient.pos) << c.type;
    audio_RemoveObjectSounds(t.ob.sounds.get());
    EXPECT_EQ(t.ob.sounds.get(), nullptr);
  }
  EXPECT_EQ(audio_FreeObjectSoundCount(), static_cast<uint32_t>(OBJECT_SOUND_RECORDS));
  EXPECT_EQ(audio_Speakers.usedList.count, 0u);
}

TEST_F(ObjectSounds, ThreeAtMostAndTheLastFreedReturnsTheRecord)
{
  rs_test::Thing& t = rs_test::MakeThing(0, 78);
  EXPECT_EQ(audio_AddObjectSound(0, &t.ob), 1);
  EXPECT_EQ(audio_AddObjectSound(4, &t.ob), 1);
  EXPECT_EQ(audio_AddObjectSound(5, &t.ob), 1);
  EXPECT_EQ(audio_AddObjectSound(14, &t.ob), 0);
  auto* r = static_cast<ObjectSound*>(t.ob.sounds.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->count, 3u);
  // A freed place is refilled without losing the speakers after it.
  Speaker* second = r->speakers[1];
  Speaker* third = r->speakers[2];
  second->release(second);
  audio_FreeSpeakerRecord(second);
  EXPECT_EQ(r->count, 2u);
  EXPECT_EQ(audio_AddObjectSound(14, &t.ob), 1);
  EXPECT_EQ(r->speakers[2], third);
  EXPECT_EQ(r->gameIds[1], 162);
  // Freed by the speaker update (out of hearing, one-shot) or all at once: the last one
  // returns the record and clears the object's pointer.
  audio_FreeAllSpeakers();
  EXPECT_EQ(t.ob.sounds.get(), nullptr);
  EXPECT_EQ(audio_FreeObjectSoundCount(), static_cast<uint32_t>(OBJECT_SOUND_RECORDS));
  // A disabled or unknown template leaves no record behind.
  EXPECT_EQ(audio_AddObjectSound(1, &t.ob), 0);
  EXPECT_EQ(audio_AddObjectSound(24, &t.ob), 0);
  EXPECT_EQ(t.ob.sounds.get(), nullptr);
  EXPECT_EQ(audio_FreeObjectSoundCount(), static_cast<uint32_t>(OBJECT_SOUND_RECORDS));
}

TEST_F(ObjectSounds, RecordPoolRunsOut)
{
  static WorldOb obs[OBJECT_SOUND_RECORDS + 1];
  for (WorldOb& ob : obs)
    ob = WorldOb{};
  for (int i = 0; i < OBJECT_SOUND_RECORDS; ++i)
    ASSERT_EQ(audio_AddObjectSound(0, &obs[i]), 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(audio_AddObjectSound(0, &obs[OBJECT_SOUND_RECORDS]), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "AUDIO_MGR: NO FREE OB SOUNDS, INCREASE THE AMOUNT AVAILABLE!\n");
  // Speakers run out before records do: a new record goes back when no speaker is free.
  audio_FreeAllSpeakers();
  const float p[3] = {0, 0, 0};
  testing::internal::CaptureStdout();
  while (audio_AddSpeaker(p, 160, SPEAKER_FIXED, 1, 10, 0))
  {
  }
  EXPECT_EQ(audio_AddObjectSound(0, &obs[0]), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(obs[0].sounds.get(), nullptr);
  EXPECT_EQ(audio_FreeObjectSoundCount(), static_cast<uint32_t>(OBJECT_SOUND_RECORDS));
}

TEST_F(ObjectSounds, HitSoundsByKind)
{
  rs_test::Thing& t = rs_test::MakeThing(0, 25);
  auto LastId = [&]()
  {
    const auto* r = static_cast<const ObjectSound*>(t.ob.sounds.get());
    int id = -1;
    for (int i = 0; r && i < OBJECT_SOUND_PLACES; ++i)
      if (r->speakers[i])
        id = r->gameIds[i];
    return id;
  };
  // Kind 0 turns through three sounds, the turn moving on before each.
  const int turn[4] = {413, 414, 412, 413};
  for (int id : turn)
  {
    audio_PlayObjectHit(&t.ob, 0);
    EXPECT_EQ(LastId(), id);
    audio_RemoveObjectSounds(t.ob.sounds.get());
  }
  const int byKind[8] = {-1, 419, 416, 417, 421, 422, 442, 443};
  for (int kind = 1; kind < 8; ++kind)
  {
    audio_PlayObjectHit(&t.ob, kind);
    EXPECT_EQ(LastId(), byKind[kind]) << kind;
    audio_RemoveObjectSounds(t.ob.sounds.get());
  }
  audio_PlayObjectHit(&t.ob, 8);
  audio_PlayObjectHit(&t.ob, -1);
  audio_PlayObjectHit(nullptr, 1);
  EXPECT_EQ(t.ob.sounds.get(), nullptr);
  // Not while its sound plays.
  audio_Call(419, 255, 0, 20, 100);
  audio_PlayObjectHit(&t.ob, 1);
  EXPECT_EQ(t.ob.sounds.get(), nullptr);
}

// ---- collision sounds

using CollisionSounds = RaceSound;

const Speaker* NewestSpeaker()
{
  if (!audio_Speakers.usedList.tail)
    return nullptr;
  const Speaker* last = nullptr;
  for (auto* sp = static_cast<const Speaker*>(list_First(&audio_Speakers.usedList)); sp;
       sp = static_cast<const Speaker*>(list_Next(&audio_Speakers.usedList, sp)))
    last = sp;
  return last;
}

TEST_F(CollisionSounds, HullHitIdsByStrength)
{
  struct Case
  {
    float strength;
    int id;
  };
  const Case cases[] = {{0.66f, 29}, {0.659f, 28}, {0.33f, 28}, {0.329f, 27},
                        {0.0f, 27},  {1.0f, 29},   {-1.0f, 47}};
  rs_test::Boat& a = rs_test::MakeBoat(0, false);
  rs_test::Boat& b = rs_test::MakeBoat(1, false);
  for (const Case& c : cases)
  {
    audio_FreeAllSpeakers();
    audio_HullHit(&a.game, &b.game, c.strength);
    const Speaker* sp = NewestSpeaker();
    ASSERT_NE(sp, nullptr) << c.strength;
    EXPECT_EQ(sp->gameId, static_cast<uint32_t>(c.id)) << c.strength;
    EXPECT_EQ(sp->flags, SPEAKER_FIXED | SPEAKER_ONE_SHOT);
    EXPECT_EQ(sp->range, 200.0f);
    EXPECT_EQ(sp->pan, 0u);
    EXPECT_EQ(sp->position[0], a.ob.orient.pos[0]);
  }
  // This machine's player's boat in the contact: pan 0.5.
  audio_FreeAllSpeakers();
  rs_test::Boat& mine = rs_test::MakeBoat(2, true);
  audio_HullHit(&a.game, &mine.game, 0.5f);
  ASSERT_NE(NewestSpeaker(), nullptr);
  EXPECT_EQ(NewestSpeaker()->pan, 127u);
  // Silenced boat, or the id already playing: nothing.
  audio_FreeAllSpeakers();
  a.racer->physBoat.controlFlags = PHYS_CTRL_SILENT;
  audio_HullHit(&a.game, &b.game, 0.5f);
  EXPECT_EQ(NewestSpeaker(), nullptr);
  a.racer->physBoat.controlFlags = 0;
  audio_Call(28, 255, 0, 20, 100);
  audio_HullHit(&a.game, &b.game, 0.5f);
  EXPECT_EQ(NewestSpeaker(), nullptr);
}

TEST_F(CollisionSounds, ScrapesAndImpactsByMaterial)
{
  struct Case
  {
    int material, scraping, id; // -1: nothing
    int pan;
  };
  const Case cases[] = {
      {0, 1, 1, 0},    {21, 1, 1, 0},    {14, 1, 2, 0},    {20, 1, 3, 0},   {23, 1, 4, 0},
      {2, 1, 5, 0},    {12, 1, 5, 0},    {13, 0, 10, 200}, {21, 0, 6, 200}, {22, 0, 6, 200},
      {10, 0, 8, 200}, {24, 0, 12, 200}, {3, 0, 12, 200},  {5, 1, -1, 0},   {30, 0, -1, 0},
  };
  rs_test::Boat& me = rs_test::MakeBoat(0, true);
  audio_SetCollisionSounds(1);
  for (const Case& c : cases)
  {
    audio_StopScrape();
    audio_StopHandle(4);
    audio_BoatHitObject(&me.game, c.material, c.scraping, 0.5f);
    if (c.id < 0)
    {
      EXPECT_TRUE(On(4).empty()) << c.material;
      continue;
    }
    EXPECT_EQ(On(4), std::vector<int>{c.id}) << c.material;
    EXPECT_EQ(rs_test::VolumeOn(4), 127) << c.material;
  }
  // Off, or another machine's boat, or a silenced one: nothing.
  audio_StopHandle(4);
  audio_SetCollisionSounds(0);
  audio_BoatHitObject(&me.game, 0, 1, 1.0f);
  audio_SetCollisionSounds(1);
  rs_test::Boat& other = rs_test::MakeBoat(1, false);
  audio_BoatHitObject(&other.game, 0, 1, 1.0f);
  me.racer->physBoat.controlFlags = PHYS_CTRL_SILENT;
  audio_BoatHitObject(&me.game, 0, 1, 1.0f);
  EXPECT_TRUE(On(4).empty());
}

TEST_F(CollisionSounds, AScrapeLastsWhileReported)
{
  rs_test::Boat& me = rs_test::MakeBoat(0, true);
  audio_SetCollisionSounds(1);
  audio_BoatHitObject(&me.game, 0, 1, 0.5f);
  ASSERT_EQ(On(4), std::vector<int>{1});
  // The same scrape again: only the strength; the race update sets the volume from it.
  rs_test::Frame();
  audio_BoatHitObject(&me.game, 11, 1, 0.25f);
  EXPECT_EQ(rs_test::VolumeOn(4), 127);
  rs_test::Frame();
  EXPECT_EQ(rs_test::VolumeOn(4), 63);
  // Another scrape replaces it.
  audio_BoatHitObject(&me.game, 14, 1, 1.0f);
  EXPECT_EQ(On(4), std::vector<int>{2});
  // Four frames without a report keep it, the fifth stops it.
  for (int i = 0; i < 4; ++i)
    rs_test::Frame();
  EXPECT_EQ(On(4), std::vector<int>{2});
  rs_test::Frame();
  EXPECT_TRUE(On(4).empty());
  EXPECT_EQ(audio_CollisionSounds.scrapePlaying, 0u);
  // An impact stops a scrape; the finish announcement switches collision sounds off.
  audio_BoatHitObject(&me.game, 0, 1, 0.5f);
  audio_BoatHitObject(&me.game, 13, 0, 1.0f);
  EXPECT_EQ(On(4), std::vector<int>{10});
  EXPECT_EQ(rs_test::VolumeOn(4), 255);
  audio_BoatHitObject(&me.game, 0, 1, 0.5f);
  audio_AnnounceFinish(1, 0);
  EXPECT_EQ(On(4), std::vector<int>{10});
  audio_StopHandle(4);
  audio_BoatHitObject(&me.game, 0, 1, 0.5f);
  EXPECT_TRUE(On(4).empty());
}

TEST_F(CollisionSounds, BoatAgainstBoatOrObject)
{
  rs_test::Boat& me = rs_test::MakeBoat(0, true);
  rs_test::Boat& other = rs_test::MakeBoat(1, false);
  struct Case
  {
    int hullId; // the hull contact's sound id
    uint32_t hullBits;
    bool local;
    float strength;
    int id;
    float volume, range;
    uint32_t pan;
  };
  const Case cases[] = {
      {-1, 0, true, -1.0f, 47, 255, 200, 127},    {249, 0, true, 0.5f, 249, 127.5f, 400, 51},
      {249, 0, false, 0.5f, 249, 127.5f, 200, 0}, {249, 8, false, 0.5f, 249, 255, 200, 0},
      {405, 0, true, 0.5f, 405, 127.5f, 400, 25}, {411, 0, true, 0.5f, 411, 127.5f, 400, 25},
      {504, 0, false, 0.5f, 504, 255, 500, 25},   {28, 0, true, 0.5f, 28, 127.5f, 200, 127},
  };
  for (const Case& c : cases)
  {
    audio_FreeAllSpeakers();
    rs_test::Boat& contact = c.local ? me : other;
    rs_test::Boat& hull = c.local ? other : me;
    hull.game.ident.param8 = c.hullId;
    hull.game.ident.instanceBits = c.hullBits;
    audio_BoatHitBoat(&contact.game, &hull.game, c.strength);
    const Speaker* sp = NewestSpeaker();
    ASSERT_NE(sp, nullptr) << c.hullId;
    EXPECT_EQ(sp->gameId, static_cast<uint32_t>(c.id));
    EXPECT_FLOAT_EQ(sp->volume, c.volume) << c.hullId;
    EXPECT_EQ(sp->range, c.range) << c.hullId;
    EXPECT_EQ(sp->pan, c.pan) << c.hullId;
    EXPECT_EQ(sp->position[0], contact.ob.orient.pos[0]);
  }
  // No sound id and an ordinary strength: no speaker. Id 405 plays even while it plays.
  audio_FreeAllSpeakers();
  me.game.ident.param8 = -1;
  other.game.ident.param8 = -1;
  audio_BoatHitBoat(&me.game, &other.game, 1.0f);
  EXPECT_EQ(NewestSpeaker(), nullptr);
  other.game.ident.param8 = 405;
  audio_Call(405, 255, 0, 20, 100);
  audio_BoatHitBoat(&me.game, &other.game, 0.5f);
  EXPECT_NE(NewestSpeaker(), nullptr);
  audio_FreeAllSpeakers();
  other.game.ident.param8 = 249;
  audio_Call(249, 255, 0, 20, 100);
  audio_BoatHitBoat(&me.game, &other.game, 0.5f);
  EXPECT_EQ(NewestSpeaker(), nullptr);
}

TEST_F(CollisionSounds, HullOnAnObjectPlaysItsHitSound)
{
  rs_test::Boat& me = rs_test::MakeBoat(0, true);
  struct Case
  {
    uint32_t material;
    int id; // kind 1 -> 419; kind 0's turn starts at 413
  };
  const Case cases[] = {{34, 419}, {35, 419}, {42, 419}, {45, 419}, {46, 419}, {25, 413}};
  for (const Case& c : cases)
  {
    audio_FreeAllSpeakers();
    audio_InitObjectSounds();
    rs_test::Thing& t = rs_test::MakeThing(0, c.material);
    t.game.ident.param8 = -1;
    audio_BoatHitBoat(&me.game, &t.game, 1.0f);
    const auto* r = static_cast<const ObjectSound*>(t.ob.sounds.get());
    ASSERT_NE(r, nullptr) << c.material;
    EXPECT_EQ(r->gameIds[0], c.id) << c.material;
  }
}
} // namespace
