// rsound_test.cpp -- the racer sounds over the sound engine's stand-in: one tyre sound for all
// four wheels, fades and revival, a surface change, the four nearest racers and the fifth, the
// skid's thresholds, levels held to a byte; the engine's layers and their link, the bump by the
// suspension's rise, the nitro's release, and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/sound_standin.h"
#include "tests/support/truck/truck_log.h"
#include "truck/engine/flow.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physics.h"
#include "truck/sim/racecam.h"
#include "truck/sim/racer.h"
#include "truck/sim/racer_calls.h"
#include "truck/sim/rsound.h"
#include "truck/sim/surface.h"
#include "truck/sim/trucks.h"

namespace
{
using truck_support::LiveSounds;
using truck_support::SoundView;

// Each id is a surface's base plus the offset SetSurface gives the sound: 1 rolling, 2 slide, 3
// skid, 4 peel-out. With base 0x100, surface 1's skid is 0x103. The ids here and the bases passed
// in SetUp must change together.
constexpr uint32_t ROLL = 0x101, SLIDE = 0x102, SKID = 0x103, PEEL = 0x104; // surface 1
constexpr uint32_t SKID2 = 0x203;                                           // surface 2
constexpr uint32_t LAYER[4] = {0x900, 0x901, 0x902, 0x903};
constexpr uint32_t NITRO = 0x910, BUMP_LOW = 0x920, BUMP_HIGH = 0x921;

constexpr int RACERS = 6;
RacerRecord s_racers[RACERS];
PhysTruck s_physics[RACERS];
WorldOb s_obs[RACERS];
TSTableEntry s_entries[3][4];
TruckSoundCategory s_categories[TRUCK_SOUND_SLOTS];

// The fixed 100 and 20 are the base pitch and the pitch's delta, so an amount of 0.9 plays at
// pitch 100 + 18. The volume's delta is 16 bits wide and may exceed what is left of a byte, which
// the peel-out's 255 relies on.
void SetSound(SurfaceSound* s, uint32_t id, int volume, int priority, int deltaVolume)
{
  *s = SurfaceSound{id, static_cast<uint8_t>(volume),      100, static_cast<uint8_t>(priority),
                    0,  static_cast<int16_t>(deltaVolume), 20};
}

void SetSurface(int n, uint32_t base)
{
  SurfaceType* t = surface_GetType(n);
  *t = SurfaceType{};
  SetSound(&t->rolling, base + 1, 60, 10, 40);
  SetSound(&t->slide, base + 2, 80, 30, 100);
  SetSound(&t->skidSound, base + 3, 100, 50, 100);
  SetSound(&t->peelout, base + 4, 10, 60, 255);
  // A skid's amount is also measured from the slide's minimum: lateral slip 0.5 at speed 0.5 gives
  // 3 x (0.5 - 0.1) x 0.5 = 0.6.
  t->slideMinSlide = 0.1f, t->slideMinSpeed = 0.05f, t->slideOoSlideRange = 2.0f;
  // 0.3 is the slip at which a skid may start, not the zero of its amount, so a skid begins at an
  // audible step and can go on below 0.3.
  t->skidMinSlide = 0.3f, t->skidMinSpeed = 0.1f, t->skidOoSkidRange = 3.0f;
  t->peeloutMinPeelout = 0.5f;
}

// The result points into a static copy of the live list that the next call replaces. Use it before
// calling again, and copy out a value that must be compared later.
const SoundView* Live(uint32_t id)
{
  static std::vector<SoundView> live;
  live = LiveSounds();
  for (const SoundView& v : live)
    if (v.id == id)
      return &v;
  return nullptr;
}

// Taking the journal empties it, so this counts the spawns since the last take. It also discards
// the records of other ids, so two ids cannot be counted from one frame by two calls.
int Spawns(uint32_t id)
{
  int n = 0;
  for (const auto& r : truck_support::TakeSoundJournal())
    n += r.id == id ? 1 : 0;
  return n;
}

// The whole text must match, arguments included: a fade over another number of frames does not
// count as this call.
bool Called(const std::vector<std::string>& calls, const std::string& call)
{
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

class TruckRsound : public ::testing::Test
{
protected:
  void SetUp() override
  {
    truck_support::Racers() = truck_support::RacerStandins{};
    // Sound is switched on before rsound_ModuleInit, because a module started with sound off
    // refuses its racers: rsound_InitRacer then returns 0.
    truck_support::SetSoundEnabled(true);
    truck_support::SoundReset();
    sound_ResetSpawnDefaults();
    SetSurface(1, 0x100);
    SetSurface(2, 0x200);
    // The truck's engine layers, its nitro (the third entry) and its bump table.
    for (int i = 0; i < 4; ++i)
      s_entries[0][i] = {LAYER[i], 0.0f, static_cast<uint8_t>(90 + 10 * i), 64, 5, 64};
    for (int i = 0; i < 3; ++i)
      s_entries[1][i] = {NITRO, 0.0f, 200, 64, 5, 64};
    // The second value is the rise an entry answers to: 0.1 reaches the low bump, 0.3 the high
    // one, and 0.01 neither.
    s_entries[2][0] = {BUMP_LOW, 0.05f, 70, 64, 5, 64};
    s_entries[2][1] = {BUMP_HIGH, 0.2f, 127, 64, 5, 64};
    s_categories[0] = {4, 0, s_entries[0]};
    // The nitro is the third entry of this category, so the count must be at least 3 for it to
    // sound.
    s_categories[1] = {3, 0, s_entries[1]};
    s_categories[2] = {2, 0, s_entries[2]};
    s_categories[3] = {0, 0, nullptr};
    trucks_Info[0].soundCategories = s_categories;
    ASSERT_EQ(rsound_ModuleInit(), 1);
    truck_support::Racers().race.clear();
    for (int k = 0; k < RACERS; ++k)
    {
      s_racers[k] = RacerRecord{};
      s_physics[k] = PhysTruck{};
      s_obs[k] = WorldOb{};
      RacerRecord& r = s_racers[k];
      // Racer 0 is the one local racer, which gives it detail 2, two wheel slots and the nitro;
      // the tests use the others for the remote rules.
      r.flags = RACER_RACING | (k == 0 ? RACER_LOCAL : 0);
      r.truckType = 0;
      r.slot = static_cast<uint8_t>(k);
      r.physics = &s_physics[k];
      r.truck = &s_obs[k];
      // The spacing along one axis makes a racer's index its rank by distance from the origin.
      s_obs[k].orient.pos[0] = 10.0f * static_cast<float>(k);
      s_physics[k].speedFraction = 0.5f;
      s_physics[k].enginePitch = 0.3f;
      s_physics[k].engineVolume = 0.8f;
      for (PhysWheel& w : s_physics[k].wheels)
        w.displaySuspension = 1.0f; // at full extension: no compression
      ASSERT_EQ(rsound_InitRacer(&r, 0), 1);
      // The race list matters to the choice of detail: a remote racer missing from it gets detail
      // 0 however near it is.
      truck_support::Racers().race.push_back(&r);
    }
    *sound_GetListener() = SoundListener{};
    // Calls and log lines made by the set-up are dropped, so a test sees just its own.
    truck_support::TakeSoundCalls();
    truck_support::TakeDebugLog();
  }
  void TearDown() override
  {
    // The truck table outlives the test and points into this file's arrays, so the pointer is
    // taken back.
    trucks_Info[0].soundCategories = nullptr;
    truck_support::SoundReset();
  }

  static PhysWheel& Wheel(int k, int w) { return s_physics[k].wheels[w]; }
  // The flags are overwritten, not added to: a WHEEL_LOCKED bit must be set after this call. The
  // surface's number and its pointer are set together so that they agree.
  static void OnGround(int k, int w, int surface, float latSlip, float longSlip = 0.0f)
  {
    PhysWheel& wheel = Wheel(k, w);
    wheel.flags = WHEEL_CONTACT;
    wheel.surfaceNumber = surface;
    wheel.surface = surface_GetType(surface);
    wheel.latSlip = latSlip, wheel.longSlip = longSlip;
  }
  // Contact alone is lost; the slips and the surface keep their last values, so a sound that fades
  // does so for want of contact.
  static void InAir(int k, int w) { Wheel(k, w).flags = 0; }
  // A frame of the racer and then of the sound engine.
  static void Frame(int k = 0)
  {
    rsound_UpdateRacer(&s_racers[k]);
    truck_support::SoundUpdate();
  }
};

TEST_F(TruckRsound, FourSkiddingWheelsMakeOneSoundAtTheLoudestWheelsValues)
{
  // The largest slip is at wheel 2, neither first nor last, so taking the first or the last
  // wheel's values would fail.
  const float slips[4] = {0.4f, 0.5f, 0.7f, 0.6f};
  for (int w = 0; w < 4; ++w)
    OnGround(0, w, 1, slips[w]);
  Frame();
  EXPECT_EQ(Spawns(SKID), 1);
  const SoundView* skid = Live(SKID);
  ASSERT_NE(skid, nullptr);
  // Wheel 2's: 3 x (0.7 - 0.1) x 0.5 = 0.9 of the delta over the base.
  EXPECT_EQ(skid->volume, 100 + 90);
  EXPECT_EQ(skid->pitch, 100 + 18);
  EXPECT_EQ(skid->volumeGroup, 1u);
  // The mask compares the upper half of the key, the sound's kind. The lower half holds the
  // surface and the wheel: 0x20102 is a skid on surface 1 by wheel 2.
  const WheelSoundRequest* e = rsound_FindRequest(&s_racers[0], 0x20000, 0xFFFF0000);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->key, 0x20102u) << "the loudest wheel's key";
  EXPECT_NE(Live(ROLL), nullptr) << "the local racer's second slot rolls";
  // Four wheels rolling and skidding cost two requests, one for each kind and not one for each
  // wheel.
  EXPECT_EQ(rsound_FreeRequests(), RSOUND_REQUESTS - 2);
  Frame();
  EXPECT_EQ(Spawns(SKID), 0) << "asked again, the same sound plays on";
}

TEST_F(TruckRsound, AWheelInTheAirFadesItsSoundsAndLandingInTimeRevivesThem)
{
  OnGround(0, 0, 1, 0.5f);
  Frame();
  ASSERT_NE(Live(SKID), nullptr);
  truck_support::TakeSoundJournal();
  InAir(0, 0);
  Frame();
  EXPECT_TRUE(Called(truck_support::TakeSoundCalls(),
                     "sound_FadeVolume " + std::to_string(SKID) + " 0 15"));
  // With the frame above, this is six of the fade's 15 frames, so the sound is still there to be
  // revived.
  for (int f = 0; f < 5; ++f)
    Frame();
  ASSERT_NE(Live(SKID), nullptr);
  EXPECT_LT(Live(SKID)->volume, 160) << "fading";
  OnGround(0, 0, 1, 0.5f);
  Frame();
  EXPECT_EQ(Spawns(SKID), 0) << "revived, not spawned again";
  // Twenty frames outlast the 15 of the fade: had it been left running, the sound would have ended
  // by now. The level returns to 100 + 0.6 x 100 = 160.
  for (int f = 0; f < 20; ++f)
    Frame();
  ASSERT_NE(Live(SKID), nullptr) << "the fade came off";
  EXPECT_EQ(Live(SKID)->volume, 160);
  // Out of the ground for the whole fade: gone, the requests back in the pool.
  InAir(0, 0);
  for (int f = 0; f < RSOUND_FADE; ++f)
    Frame();
  EXPECT_EQ(Live(SKID), nullptr);
  EXPECT_EQ(Live(ROLL), nullptr);
  EXPECT_EQ(rsound_FreeRequests(), RSOUND_REQUESTS);
  EXPECT_EQ(rsound_State(&s_racers[0])->slots[0].get(), nullptr);
}

TEST_F(TruckRsound, CrossingToAnotherSurfaceFadesTheOldAndStartsTheNewInOneFrame)
{
  OnGround(0, 0, 1, 0.5f);
  Frame();
  truck_support::TakeSoundCalls();
  truck_support::TakeSoundJournal();
  OnGround(0, 0, 2, 0.5f);
  Frame();
  // The calls are taken once and kept, since taking them empties the record. The surface is part
  // of a request's key, so the same wheel on surface 2 is a new request and not a revival.
  const std::vector<std::string> calls = truck_support::TakeSoundCalls();
  EXPECT_TRUE(Called(calls, "sound_FadeVolume " + std::to_string(SKID) + " 0 15"));
  EXPECT_EQ(Spawns(SKID2), 1);
  EXPECT_NE(Live(SKID2), nullptr);
}

TEST_F(TruckRsound, TheFourNearestRacersSoundAndTheFifthIsSilent)
{
  // The listener at racer 0's place: racers 1-5 are its nearest, 10 ft apart.
  for (int k = 0; k < RACERS; ++k)
    OnGround(k, 0, 1, 0.5f);
  // Racer 0 is moved far off so that it does not take one of the four near places; racers 1 to 5
  // then stand at 10 to 50 ft.
  s_obs[0].orient.pos[0] = -1000.0f;
  for (int k = 1; k < RACERS; ++k)
    Frame(k);
  for (int k = 1; k < RACERS; ++k)
  {
    const RacerSoundState* s = rsound_State(&s_racers[k]);
    EXPECT_EQ(s->detail, k <= 4 ? 1 : 0) << k;
    EXPECT_EQ(s->wheelSlots, k <= 4 ? 1 : 0) << k;
    EXPECT_EQ(s->slots[0] && s->slots[0]->sound, k <= 4) << k;
  }
  // Far off, the nearest still has no voice; a racer race control does not list has none.
  s_obs[1].orient.pos[0] = 400.0f;
  rsound_SelectDetail(&s_racers[1]);
  EXPECT_EQ(rsound_State(&s_racers[1])->detail, 0);
  // Racer 2 is still 20 ft away, so its silence comes from the empty list and not from distance.
  truck_support::Racers().race.clear();
  rsound_SelectDetail(&s_racers[2]);
  EXPECT_EQ(rsound_State(&s_racers[2])->detail, 0);
  // Racer 0 is both 1000 ft off and unlisted here, and neither takes its detail from it.
  rsound_SelectDetail(&s_racers[0]);
  EXPECT_EQ(rsound_State(&s_racers[0])->detail, 2) << "the local racer, always";
  EXPECT_EQ(rsound_State(&s_racers[0])->wheelSlots, 2);
}

TEST_F(TruckRsound, TheSkidStartsAtItsThresholdsAndCarriesOnDownToTheSlides)
{
  struct Case
  {
    float latSlip, longSlip, speed;
    // The request flag puts a skid request for this wheel and surface in the pool first, which is
    // how the code knows a skid as going on.
    bool locked, request;
    // With 1 the starting minimum applies unless such a request exists; with 0 it is passed over.
    // Slip 0.2 gives 3 x (0.2 - 0.1) x 0.5 = 0.15 with the request or with 0, and nothing
    // otherwise.
    int continuing;
    float skid;
  } cases[] = {
      {0.35f, 0.0f, 0.5f, false, false, 1, 0.375f}, // above the skid's minimum
      {0.35f, 0.0f, 0.05f, false, false, 1, 0.0f},  // too slow for either
      {0.2f, 0.0f, 0.5f, false, false, 1, 0.0f},    // a slide only: no skid yet
      {0.2f, 0.0f, 0.5f, false, true, 1, 0.15f},    // a skid going on carries on
      {0.2f, 0.0f, 0.5f, false, false, 0, 0.15f},   // the slot's recompute: always
      {0.05f, 0.0f, 0.5f, false, true, 1, 0.0f},    // below the slide's minimum
      {0.0f, 0.0f, 0.5f, true, false, 1, 0.5f},     // a locked wheel: the speed
      {0.0f, -0.4f, 0.5f, false, false, 1, 0.2f},   // braking slip
  };
  for (const Case& c : cases)
  {
    OnGround(0, 0, 1, c.latSlip, c.longSlip);
    // The lock is added after OnGround, which would clear it.
    Wheel(0, 0).flags |= c.locked ? WHEEL_LOCKED : 0;
    s_physics[0].speedFraction = c.speed;
    WheelSoundRequest q{};
    // The key must be the one rsound_SkidAmount looks for: kind 2, surface part 0x100, wheel 0.
    // Another key would leave the skid looking new.
    q.kind = RSOUND_SKID, q.key = 0x20100, q.volume = 1;
    if (c.request)
    {
      ASSERT_GT(rsound_Request(&s_racers[0], &q, 0xFFFFFFFF), 0);
    }
    EXPECT_NEAR(rsound_SkidAmount(&s_racers[0], 0, 0x100, c.continuing), c.skid, 1e-5f)
        << c.latSlip << " " << c.speed;
    // The release runs after each case, so that a request made for one does not make the next look
    // like a skid going on.
    rsound_Release(&s_racers[0], 0x20100, 0);
  }
  // Through the frames: started above 0.3, it sounds on at 0.2 and fades below 0.1.
  s_physics[0].speedFraction = 0.5f;
  OnGround(0, 0, 1, 0.35f);
  Frame();
  ASSERT_NE(Live(SKID), nullptr);
  OnGround(0, 0, 1, 0.2f);
  Frame();
  // 100 + 0.15 x 100. The slip is also above the slide's minimum, yet the skid going on keeps the
  // slide from sounding.
  EXPECT_EQ(Live(SKID)->volume, 115);
  EXPECT_EQ(Live(SLIDE), nullptr);
  truck_support::TakeSoundCalls();
  OnGround(0, 0, 1, 0.05f);
  Frame();
  EXPECT_TRUE(Called(truck_support::TakeSoundCalls(),
                     "sound_FadeVolume " + std::to_string(SKID) + " 0 15"));
}

TEST_F(TruckRsound, LevelsBelowZeroPlayAsZeroAndAbove255As255)
{
  // The peel-out: 10 + 255 x (slip - 0.5) / 0.5.
  OnGround(0, 0, 1, 0.0f, 0.75f);
  Frame();
  ASSERT_NE(Live(PEEL), nullptr);
  EXPECT_EQ(Live(PEEL)->volume, 137);
  struct Case
  {
    float slip;
    int volume;
  } cases[] = {{1.0f, 255}, {2.0f, 255}, {0.25f, 0}, {0.5f, 10}, {-0.6f, 61}};
  for (const Case& c : cases)
  {
    Wheel(0, 0).longSlip = c.slip;
    // The slots are recomputed alone, without deciding anew which sounds the wheel asks for. That
    // lets slip 0.25, below the starting minimum, reach the level: 10 - 127.5 is held to 0. Slip
    // 1.0 gives 265, held to 255, and -0.6 counts by its size: 10 + 51 = 61.
    rsound_UpdateTyreSlots(&s_racers[0]);
    EXPECT_EQ(Live(PEEL)->volume, c.volume) << c.slip;
  }
}

TEST_F(TruckRsound, TheEngineLayersCrossFadeInPairsOverTheEngineSpeed)
{
  struct Case
  {
    int racer;
    float engine;
    // The values fit layers 0.4 wide that start 0.2 apart, each running its pitch from 0 to 255.
    // At 0.3, layer 0 is three quarters through (191) and layer 1 one quarter (63).
    int pitch[4]; // -1: silent
    int master;   // the linked pair's upper layer, -1 none
    // How far the engine is through the two layers' overlap, on a scale of 255: 0.3 is halfway
    // from 0.2 to 0.4, so 127.5.
    float link;
  } cases[] = {
      {0, 0.3f, {191, 63, -1, -1}, 1, 127.5f}, {0, 0.1f, {63, -1, -1, -1}, -1, 0.0f},
      {0, 0.5f, {-1, 191, 63, -1}, 2, 127.5f}, {0, 0.9f, {-1, -1, -1, 191}, -1, 0.0f},
      {1, 0.3f, {-1, 63, -1, -1}, -1, 0.0f}, // one layer: the band's, alone
  };
  for (const Case& c : cases)
  {
    s_physics[c.racer].enginePitch = c.engine;
    rsound_UpdateRacer(&s_racers[c.racer]);
    // The local racer plays at its full engine volume, 0.8, and the remote one at three quarters
    // of it. Layer 1 is thus 80 for racer 0 and 60 for racer 1.
    const float load = c.racer == 0 ? 0.8f : 0.6f;
    for (int i = 0; i < 4; ++i)
    {
      const SoundView* v = Live(LAYER[i]);
      if (c.pitch[i] < 0)
      {
        EXPECT_EQ(v, nullptr) << c.engine << " layer " << i;
        continue;
      }
      ASSERT_NE(v, nullptr) << c.engine << " layer " << i;
      EXPECT_EQ(v->pitch, c.pitch[i]) << c.engine << " layer " << i;
      EXPECT_EQ(v->volume, static_cast<int>(load * static_cast<float>(90 + 10 * i)));
      EXPECT_EQ(v->volumeGroup, 0u);
      EXPECT_EQ(v->flags & 0x20A, 0x20Au);
      EXPECT_EQ(v->master, i == c.master);
      if (i == c.master)
      {
        EXPECT_NEAR(v->linkValue, c.link, 1e-3f);
      }
      else if (c.master < 0)
      {
        EXPECT_EQ(v->state & SOUND_LINKED, 0u) << "a lone layer is unlinked";
      }
    }
    EXPECT_EQ(Live(LAYER[0]) && (Live(LAYER[0])->flags & 0x10008) == 0x10008, c.pitch[0] >= 0)
        << "the local racer's own layers keep their voices";
    // The sounds and the racer's state are both started over, so the next case finds no layer left
    // from this one.
    truck_support::SoundReset();
    rsound_InitRacer(&s_racers[c.racer], 0);
  }
  // Detail 0 stops the layers.
  s_physics[0].enginePitch = 0.3f;
  rsound_UpdateRacer(&s_racers[0]);
  ASSERT_NE(Live(LAYER[1]), nullptr);
  rsound_SetDetail(&s_racers[0], 0);
  // The engine's step is called by itself, so that it works on the detail forced above.
  rsound_UpdateEngine(&s_racers[0]);
  EXPECT_TRUE(LiveSounds().empty());
}

TEST_F(TruckRsound, ALayerThatCannotStartSilencesTheEngineForGood)
{
  // A sample id of 0 makes the second layer fail while the first can still start. The state is
  // then set up again over the changed table.
  s_entries[0][1].sampleId = 0;
  rsound_InitRacer(&s_racers[0], 0);
  rsound_UpdateRacer(&s_racers[0]);
  EXPECT_EQ(rsound_State(&s_racers[0])->failures & RSOUND_ENGINE_FAILED, RSOUND_ENGINE_FAILED);
  ASSERT_NE(Live(LAYER[0]), nullptr) << "the layer before it started";
  const int pitch = Live(LAYER[0])->pitch;
  // An engine still being updated would take layer 0 down to pitch 63 at this speed.
  s_physics[0].enginePitch = 0.1f;
  rsound_UpdateRacer(&s_racers[0]);
  EXPECT_EQ(Live(LAYER[0])->pitch, pitch) << "no longer updated";
}

TEST_F(TruckRsound, TheBumpPlaysTheEntryTheSuspensionsRiseReaches)
{
  struct Case
  {
    bool builtin;
    float rise;
    uint32_t id; // 0: none
  } cases[] = {
      {true, 0.5f, 0x2C8CB5C2}, {true, 0.0005f, 0},       {true, 0.8f, 0x370A4B38},
      {false, 0.1f, BUMP_LOW},  {false, 0.3f, BUMP_HIGH}, {false, 0.01f, 0},
  };
  for (const Case& c : cases)
  {
    truck_support::SoundReset();
    rsound_InitRacer(&s_racers[0], 0);
    // The flag selects the built-in bumps in place of the truck's own table, which is why the same
    // rise gives different ids.
    s_physics[0].flags = c.builtin ? 0x800 : 0;
    for (PhysWheel& w : s_physics[0].wheels)
      w.displaySuspension = 1.0f;
    // This update at full extension gives the next one a position to measure the rise from;
    // whatever it spawned is dropped.
    rsound_UpdateWheels(&s_racers[0]);
    truck_support::TakeSoundJournal();
    // The displayed suspension spans twice the rise: a rise of 0.3 takes it from 1.0 to 0.4. One
    // wheel is enough to set off the bump.
    Wheel(0, 2).displaySuspension = 1.0f - 2.0f * c.rise;
    rsound_UpdateWheels(&s_racers[0]);
    const auto journal = truck_support::TakeSoundJournal();
    if (c.id == 0)
    {
      EXPECT_TRUE(journal.empty()) << c.rise;
      continue;
    }
    ASSERT_EQ(journal.size(), 1u) << c.rise;
    EXPECT_EQ(journal[0].id, c.id) << c.rise;
    EXPECT_EQ(journal[0].loops, 1);
    EXPECT_TRUE(journal[0].positioned);
    EXPECT_EQ(rsound_State(&s_racers[0])->bumpSound.get() != nullptr, true);
    EXPECT_EQ(Live(c.id)->volumeGroup, 2u);
  }
  // Struck again early on, the bump is replaced; near its end it plays on.
  const auto strike = []
  {
    // The wheel is extended again first, or a second strike would find no rise. The drop to 0 is
    // then a rise of 0.5. No sound update runs here, so a strike uses up none of the playing
    // bump's time.
    Wheel(0, 2).displaySuspension = 1.0f;
    rsound_UpdateWheels(&s_racers[0]);
    Wheel(0, 2).displaySuspension = 0.0f;
    rsound_UpdateWheels(&s_racers[0]);
    return truck_support::TakeSoundJournal().size();
  };
  truck_support::SoundReset();
  rsound_InitRacer(&s_racers[0], 0);
  s_physics[0].flags = 0x800;
  EXPECT_EQ(strike(), 1u);
  EXPECT_EQ(strike(), 1u) << "1.5 s left: replaced";
  EXPECT_EQ(LiveSounds().size(), 1u);
  // Five frames are left on the bump, which puts it under the 0.4 s limit for being replaced.
  for (int f = 0; f < truck_support::SOUND_ONESHOT_FRAMES - 5; ++f)
    truck_support::SoundUpdate();
  EXPECT_EQ(strike(), 0u) << "under 0.4 s left: it plays on";
  for (int f = 0; f < 5; ++f)
    truck_support::SoundUpdate();
  EXPECT_EQ(rsound_State(&s_racers[0])->bumpSound.get(), nullptr) << "ended and forgotten";
}

TEST_F(TruckRsound, TheNitroFadesByTenAFrameOnReleaseAndOnlyTheLocalRacerHasOne)
{
  RacerRecord* r = &s_racers[0];
  EXPECT_EQ(rsound_NitroControl(r, 0x10), 0);
  ASSERT_NE(Live(NITRO), nullptr);
  EXPECT_EQ(Live(NITRO)->volume, 200);
  EXPECT_EQ(Live(NITRO)->flags, 0x5Du);
  EXPECT_EQ(Live(NITRO)->volumeGroup, 6u);
  EXPECT_EQ(rsound_State(r)->nitroState, RSOUND_NITRO_PLAYING);
  truck_support::SoundUpdate();
  EXPECT_EQ(Live(NITRO)->volume, 200) << "held while the boost is on";
  rsound_NitroControl(r, 0);
  EXPECT_EQ(rsound_State(r)->nitroState, RSOUND_NITRO_RELEASING);
  int updates = 0;
  // The limit of 100 keeps a nitro that never ends from hanging the test. From 200 in steps of 10,
  // twenty updates reach zero and the twenty-first ends the sound.
  while (Live(NITRO) && updates < 100)
    truck_support::SoundUpdate(), ++updates;
  EXPECT_EQ(updates, 21);
  EXPECT_EQ(rsound_State(r)->nitroSound.get(), nullptr);
  // Boosting again from the release starts it afresh.
  rsound_NitroControl(r, 0x08);
  EXPECT_NE(Live(NITRO), nullptr);
  EXPECT_EQ(rsound_State(r)->nitroState, RSOUND_NITRO_PLAYING);

  truck_support::SoundReset();
  EXPECT_EQ(rsound_NitroControl(&s_racers[1], 0x18), 0);
  EXPECT_EQ(Live(NITRO), nullptr) << "another racer's boost is silent";
  // A category of two entries has no third: no nitro, but the boost is recorded.
  s_categories[1].count = 2;
  // The state must leave PLAYING first, or the boost below would not count as a new start.
  rsound_StopNitro(r);
  rsound_NitroControl(r, 0x10);
  EXPECT_EQ(Live(NITRO), nullptr);
  EXPECT_EQ(rsound_State(r)->nitroState, RSOUND_NITRO_PLAYING);
  // A refused sound says so on the diagnostic output.
  s_categories[1].count = 3;
  // The boost above was recorded as playing although nothing sounded, so it needs stopping as
  // well.
  rsound_StopNitro(r);
  truck_support::Racers().soundRefused = true;
  rsound_NitroControl(r, 0x10);
  EXPECT_NE(truck_support::TakeDebugLog().find("Racer nitro sound failed on truck 0\n"),
            std::string::npos);
  // A truck with no categories at all is an error, -1, unlike a racer whose boost is merely
  // silent, which returns 0.
  trucks_Info[0].soundCategories = nullptr;
  EXPECT_EQ(rsound_NitroControl(r, 0x10), -1);
}

TEST_F(TruckRsound, ThePoolRunsOutQuietlyAndTheModuleStaysOffWithoutSound)
{
  WheelSoundRequest q{};
  // A key of all ones asks for a number to be given. A real key would be found again on the second
  // request, and the pool would never fill.
  q.kind = RSOUND_SLIDE, q.key = 0xFFFFFFFF, q.volume = 1;
  int made = 0;
  for (int i = 0; i < RSOUND_REQUESTS + 5; ++i)
    made += rsound_Request(&s_racers[0], &q, 0xFFFFFFFF) > 0 ? 1 : 0;
  EXPECT_EQ(made, RSOUND_REQUESTS) << "unkeyed requests are numbered apart";
  EXPECT_EQ(rsound_Request(&s_racers[0], &q, 0xFFFFFFFF), 0);
  // Numbering starts at 0 below the kind in the upper half, so the last request that fitted has
  // the pool's size less one.
  EXPECT_NE(rsound_FindRequest(&s_racers[0], 0x10000 + RSOUND_REQUESTS - 1, 0xFFFFFFFF), nullptr);
  truck_support::SetSoundEnabled(false);
  // The module must be started again to take notice of the switch. After that its calls do nothing
  // and return 0.
  rsound_ModuleInit();
  EXPECT_EQ(rsound_InitRacer(&s_racers[0], 0), 0);
  EXPECT_EQ(rsound_NitroControl(&s_racers[0], 0x10), 0);
  truck_support::SetSoundEnabled(true);
}
} // namespace
