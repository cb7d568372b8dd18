// carsnd_test.cpp -- a car's engine, tyre, horn and bogging loops and a player's surface and
// contact sounds over the real sound system (starts posted and read back, no port): the
// profiles' pitch and volume curves with their factors, the computer cars' grid cap, starts
// that would leak, hostile profile bytes, the horn's 0.1 s, the knocks' masks, pans and
// volumes, the bump swallow, gravel and the track objects' pan.
#include <gtest/gtest.h>

#include <cmath>

#include "car/core/clock.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/sim/cartype.h"
#include "car/sound/carsnd.h"
#include "car/sound/raceaudio.h"
#include "tests/support/car/sound_asks.h"

namespace
{
// SetUp binds this bit to action 10 of player 0, so a test holds the horn down by putting the same
// bit in pressed.
constexpr uint32_t HORN_BUTTON = 0x800;

// The newest live instance of a cue in [first, last], null for none.
const sndint::SoundInstance* Newest(int first, int last)
{
  // Both lists are walked, since a started sound may be in either one. Released instances are
  // skipped, and handles are compared as unsigned so that one with its top bit set still ranks as
  // the larger.
  const sndint::SoundInstance* best = nullptr;
  for (const auto* list : {&sndint::g_snd.waiting, &sndint::g_snd.voiced})
    for (const sndint::SoundInstance* i = list->head; i; i = i->next)
      if (i->state != sndint::INST_RELEASED && i->cue >= first && i->cue <= last &&
          (!best || static_cast<uint32_t>(i->handle) > static_cast<uint32_t>(best->handle)))
        best = i;
  return best;
}

int Count(int cue)
{
  int n = 0;
  for (int c : soundasks::LiveCues())
    n += c == cue;
  return n;
}

// The sounds, cars, clock and mode are globals shared by all the tests, so the fixture rebuilds
// them before each one. Slot 0 is the human car, driven by player 0's controls; the other slots
// are computer cars.
class CarSounds : public ::testing::Test
{
protected:
  void SetUp() override
  {
    soundasks::StartWithoutBanks();
    soundasks::Reset();
    sndint::sound_InitPools(5, 64, 1.0f, 200.0f, 1);
    g_gameMode = MODE_RACING;
    g_gameType = 0;
    g_numPlayers = 1;
    g_timerElapsed = 10.0f;
    raceaudio_EnableSounds(1);
    for (int s = 0; s < CAR_SLOTS; ++s)
    {
      g_carSoundsActive[s] = 0;
      // Cleared after the pools are set up anew, so no force, bump or launch state from an earlier
      // test reaches the next update.
      g_cars[s] = CarState{};
      g_cars[s].slot = static_cast<int16_t>(s);
      g_cars[s].driverKind = s == 0 ? CAR_DRIVER_HUMAN : CAR_DRIVER_COMPUTER;
      g_cars[s].engineTorque = 700.0f; // torque factor 1.0
    }
    g_playerControls[0] = PlayerControl{};
    g_playerControls[0].car = 0;
    g_playerControls[0].port = 0;
    g_playerControls[0].actions[10] = HORN_BUTTON;
    g_hornChoice[0] = 0;
  }
  void TearDown() override
  {
    for (int s = 0; s < CAR_SLOTS; ++s)
      raceaudio_StopCarSounds(s);
    g_gameMode = 0;
  }
  // The time is an absolute clock reading, not a step: Run(0, 10.1f) after Run(0, 10.0f) lets 0.1
  // s pass.
  static void Run(int slot, float seconds)
  {
    g_timerElapsed = seconds;
    raceaudio_UpdateCar(slot);
  }
};

TEST_F(CarSounds, EngineLayersFollowRpmByProfile)
{
  struct Case
  {
    int profile, layer, rpm;
    float pitch, volume; // volume before the player factor
  };
  // The first row traced: 1 + (3750 / 2900 - 1) * 0.725 = 1.2125. Rows for profile 1 sit on both
  // sides of the 3000 rpm point, 2999 / 4000 = 0.74975 and 3000 / 4000 = 0.75, to catch a wrong
  // segment choice.
  const Case cases[] = {
      {0, 0, 3750, 1.2125f, 0.9f}, // the worked middle of the first segment
      {0, 1, 3750, 0.75f, 0.625f},
      {1, 0, 2999, 0.74975f, 1.0f}, // equal first points: flat up to 3000
      {1, 0, 3000, 0.75f, 1.0f},    // then the third segment
      {1, 0, 4500, 1.125f, 0.5f},
      {6, 0, 0, 0.0f, 1.0f},    // a negative pitch is clamped
      {2, 0, 9000, 2.0f, 0.0f}, // past base + span the pitch stays at 2
      {5, 1, 500, 0.1f, 1.0f},  // below the first point
      {7, 1, 5000, 1.2f, 1.0f}, // at the third point
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message()
                 << "profile " << c.profile << " layer " << c.layer << " at " << c.rpm);
    // The human car's profile comes from driveLevel and is taken at the start, so each case starts
    // the car anew and stops it afterwards.
    g_cars[0].driveLevel = static_cast<uint8_t>(c.profile);
    g_cars[0].displayRpm = static_cast<int16_t>(c.rpm);
    raceaudio_StartCarSounds(0);
    Run(0, 10.0f);
    const CarSoundSlot& s = g_carEngineSounds[0].layer[c.layer];
    ASSERT_NE(s.handle, SOUND_NONE);
    EXPECT_NEAR(s.pitch, c.pitch, 1e-4f);
    // 0.75 is the factor for a single player, so the first row expects 0.9 * 0.75 = 0.675.
    EXPECT_NEAR(s.volume, c.volume * 0.75f, 1e-4f);
    raceaudio_StopCarSounds(0);
  }
}

TEST_F(CarSounds, ProfilesWithoutASecondLayerStartOnlyOne)
{
  for (int profile : {4, 6})
  {
    g_cars[0].driveLevel = static_cast<uint8_t>(profile);
    g_cars[0].carType = 2; // the rumble is still looked after
    g_cars[0].throttle = 1.0f;
    g_cars[0].displayRpm = 4000;
    raceaudio_StartCarSounds(0);
    Run(0, 10.0f);
    EXPECT_NE(g_carEngineSounds[0].layer[0].handle, SOUND_NONE);
    EXPECT_EQ(g_carEngineSounds[0].layer[1].handle, SOUND_NONE);
    // Cue 83 is the rumble's loop: exactly one while the car runs, and none after the stop, even
    // though the second layer never started.
    EXPECT_EQ(Count(83), 1);
    EXPECT_GT(g_carEngineSounds[0].rumble.volume, 0.0f);
    raceaudio_StopCarSounds(0);
    EXPECT_EQ(Count(83), 0);
  }
}

TEST_F(CarSounds, PlayerFactorByPlayersAndGhostRace)
{
  struct Case
  {
    int type, players;
    float factor;
  };
  // One player gives 0.75 and four give 0.6, but game type 2 keeps 0.75 with three players. At
  // 3750 rpm the layer's own volume is 0.9, so four players hear 0.54.
  for (const Case& c : {Case{0, 1, 0.75f}, Case{0, 4, 0.6f}, Case{2, 3, 0.75f}})
  {
    g_gameType = c.type;
    g_numPlayers = static_cast<int8_t>(c.players);
    g_cars[0].displayRpm = 3750;
    raceaudio_StartCarSounds(0);
    Run(0, 10.0f);
    EXPECT_NEAR(g_carEngineSounds[0].layer[0].volume, 0.9f * c.factor, 1e-5f) << c.players;
    raceaudio_StopCarSounds(0);
  }
}

TEST_F(CarSounds, ComputerEnginesFollowAtMost890RpmBeforeTheStart)
{
  g_gameMode = MODE_RACE_COUNTDOWN;
  g_cars[4].displayRpm = 6000;
  raceaudio_StartCarSounds(4); // profile 4 & 3 = 0
  Run(4, 10.0f);
  // The car reports 6000 rpm but is heard at 890: 1 + (0.3069 - 1) * 0.725 = 0.4975. Once the race
  // runs, the same 6000 gives 1.775.
  const float capped = 1.0f + (890.0f / 2900.0f - 1.0f) * (2900.0f / 4000.0f);
  EXPECT_NEAR(g_carEngineSounds[4].layer[0].pitch, capped, 1e-5f);
  g_gameMode = MODE_RACING;
  Run(4, 10.1f);
  EXPECT_FLOAT_EQ(g_carEngineSounds[4].layer[0].pitch, 1.0f + (6000.0f / 2900.0f - 1.0f) * 0.725f);
  EXPECT_EQ(g_carEngineSounds[4].rev.handle, SOUND_NONE);
}

TEST_F(CarSounds, GridRevsStopOnceTheRaceRuns)
{
  g_gameMode = MODE_RACE_COUNTDOWN;
  g_timerSecondsLeft = 3;
  raceaudio_StartCarSounds(5);
  // One chance in five per layer and tick: in 200 ticks a rev has started.
  for (int t = 0; t < 200 && g_carEngineSounds[5].rev.handle == SOUND_NONE; ++t)
    Run(5, 10.0f + 0.01f * float(t));
  ASSERT_NE(g_carEngineSounds[5].rev.handle, SOUND_NONE);
  const sndint::SoundInstance* rev = Newest(80, 82);
  ASSERT_NE(rev, nullptr);
  g_gameMode = MODE_RACING;
  Run(5, 20.0f);
  EXPECT_EQ(g_carEngineSounds[5].rev.handle, SOUND_NONE);
  // SetUp does not reset the countdown seconds, so they are put back here for the tests that
  // follow.
  g_timerSecondsLeft = 0;
}

TEST_F(CarSounds, StartsAndStopsHoldTheirLoopsSoundly)
{
  g_cars[0].driveLevel = 200; // a hostile profile byte plays profile 0
  raceaudio_StartCarSounds(0);
  EXPECT_EQ(g_carEngineSounds[0].profile, &ENGINE_SOUND_PROFILES[0]);
  // The count after one start is the yardstick: a second start that dropped its old handles
  // without stopping them would leave more live cues.
  const size_t once = soundasks::LiveCues().size();
  raceaudio_StartCarSounds(0); // a second start does not leak the first loops
  EXPECT_EQ(soundasks::LiveCues().size(), once);
  raceaudio_StopCarSounds(0);
  EXPECT_TRUE(soundasks::LiveCues().empty());
  EXPECT_EQ(g_carSoundsActive[0], 0);

  g_cars[1].crashed = 1; // a wreck gets nothing until a later start
  raceaudio_StartCarSounds(1);
  EXPECT_EQ(g_carSoundsActive[1], 0);
  // Nothing turns the sounds on again in this test; the next SetUp does.
  raceaudio_EnableSounds(0);
  raceaudio_StartCarSounds(2);
  EXPECT_EQ(g_carSoundsActive[2], 0);
  EXPECT_TRUE(soundasks::LiveCues().empty());
}

TEST_F(CarSounds, TheHornSoundsOncePerTenthOfASecondAndAfterTheClockGoesBack)
{
  g_hornChoice[0] = 12; // out of range: horn 0
  raceaudio_StartCarSounds(0);
  // The button stays pressed for the whole test, so only the clock, the horn choice and the effect
  // flags decide whether a horn starts.
  g_playerControls[0].pressed = HORN_BUTTON;
  Run(0, 10.0f);
  EXPECT_EQ(Count(10), 1);
  // Stopped by hand so that a count of 1 later can only mean a new start, not the first horn still
  // ringing.
  sound_Stop(g_playerCarSounds[0].horn);
  Run(0, 10.05f);
  EXPECT_EQ(Count(10), 0) << "within 0.1 s";
  Run(0, 2.0f); // the clock set back
  EXPECT_EQ(Count(10), 1);
  // The horn's cue is 10 plus the choice, so choice 3 is looked for as cue 13 and cannot be
  // confused with the earlier cue 10.
  g_hornChoice[0] = 3;
  g_cars[0].effectFlags = 0x10; // a wrecked look holds the horn
  Run(0, 3.0f);
  EXPECT_EQ(Count(13), 0);
  g_cars[0].effectFlags = 0;
  Run(0, 4.0f);
  EXPECT_EQ(Count(13), 1);
}

TEST_F(CarSounds, BoggingLoopsFromOneAndStopsAtThree)
{
  raceaudio_StartCarSounds(0);
  // State 1 asks for the loop, and the update answers by starting cue 55 and moving to 2, which
  // keeps it from starting again on the next tick. State 3 stops it and returns to 0.
  g_cars[0].launchState = 1;
  Run(0, 10.0f);
  EXPECT_EQ(g_cars[0].launchState, 2);
  EXPECT_EQ(Count(55), 1);
  Run(0, 10.1f);
  EXPECT_EQ(Count(55), 1);
  g_cars[0].launchState = 3;
  Run(0, 10.2f);
  EXPECT_EQ(g_cars[0].launchState, 0);
  EXPECT_EQ(Count(55), 0);
}

TEST_F(CarSounds, TyresSquealOnRoadWheelsOnly)
{
  raceaudio_StartCarSounds(0);
  g_cars[0].wheelContactType[2] = CAR_OFF_GROUND;
  g_cars[0].wheelEffectLevel[2] = 1.0f; // in the air: not heard
  g_cars[0].wheelEffectLevel[0] = 1.0f;
  Run(0, 10.0f);
  EXPECT_NEAR(g_carTyreSounds[0].volume, 0.56f, 1e-5f);
  EXPECT_NEAR(g_carTyreSounds[0].pitch, 1.4f, 1e-5f);
  // With no wheel slipping the loop is let go altogether, not just turned down to zero volume.
  g_cars[0].wheelEffectLevel[0] = 0.0f;
  Run(0, 10.1f);
  EXPECT_EQ(g_carTyreSounds[0].handle, SOUND_NONE);
  EXPECT_EQ(Count(79), 0);
}

// One wheel knock at peak strength, sounded 0.1 s after it.
const sndint::SoundInstance* Knock(float t, int wheels, float strength)
{
  // Bit w of the mask loads wheel w; the others are cleared so that no force from an earlier knock
  // joins in.
  for (int w = 0; w < 4; ++w)
    g_cars[0].cornerForce[w] = wheels & (1 << w) ? Vec3{0, strength, 0} : Vec3{};
  g_timerElapsed = t;
  raceaudio_UpdateCar(0);
  for (Vec3& v : g_cars[0].cornerForce)
    v = {};
  // The first update only records the peak. The forces are gone by the second, 0.15 s on, which is
  // past the 0.1 s wait and so plays the knock.
  g_timerElapsed = t + 0.15f;
  raceaudio_UpdateCar(0);
  return Newest(64, 76);
}

TEST_F(CarSounds, WheelKnocksArePannedByTheirWheelsAndScaledByTheirPeak)
{
  struct Case
  {
    int wheels;
    float strength;
    float volume, pan, elevation;
  };
  // Strength / 100 is held between 150 and 235, then scaled by 0.65 / 256: 20000 gives 200, 9000
  // is raised to 150 and 30000 is cut to 235. Wheels 0 and 2 point different ways, so together
  // they are centred.
  const Case cases[] = {
      {1 << 2, 20000.0f, 200.0f / 256 * 0.65f, 1.0f, 0.0f},
      {1 << 3, 15000.0f, 150.0f / 256 * 0.65f, -1.0f, 0.0f},
      {1 << 0, 9000.0f, 150.0f / 256 * 0.65f, 0.0f, 1.0f},
      {1 << 1, 30000.0f, 235.0f / 256 * 0.65f, 0.0f, -1.0f},
      {(1 << 0) | (1 << 2), 23500.0f, 235.0f / 256 * 0.65f, 0.0f, 0.0f},
  };
  float t = 10.0f;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.wheels);
    raceaudio_StartCarSounds(0);
    const sndint::SoundInstance* k = Knock(t, c.wheels, c.strength);
    ASSERT_NE(k, nullptr);
    EXPECT_NEAR(k->volume, c.volume, 1e-4f);
    EXPECT_EQ(k->pan, c.pan);
    EXPECT_EQ(k->elevation, c.elevation);
    raceaudio_StopCarSounds(0);
    // Stopping the car does not cover the knock, a one-shot. Left alive, it could be returned by
    // Newest in place of the next one, or break the final check for null.
    sound_Stop(k->handle);
    t += 2.0f;
  }
  raceaudio_StartCarSounds(0);
  EXPECT_EQ(Knock(t, 1, 5000.0f), nullptr) << "the threshold must be exceeded";
}

TEST_F(CarSounds, ABodyKnockWaitsForTheWheelKnocksTick)
{
  raceaudio_StartCarSounds(0);
  g_cars[0].cornerForce[2] = {0, 20000, 0};
  g_cars[0].externalForce = {-300000, 0, 0};
  Run(0, 10.0f);
  g_cars[0].cornerForce[2] = {};
  g_cars[0].externalForce = {};
  // Both knocks are due by now, but one tick plays only the wheel's; the body's follows on the
  // next update.
  Run(0, 10.15f);
  const sndint::SoundInstance* wheel = Newest(64, 76);
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->pan, 1.0f);
  // The handle is copied because the instance may be released or reused by the next update.
  const SoundHandle first = wheel->handle;
  Run(0, 10.2f);
  const sndint::SoundInstance* body = Newest(64, 76);
  ASSERT_NE(body, nullptr);
  EXPECT_NE(body->handle, first);
  EXPECT_EQ(body->elevation, 1.0f); // mask 1: the negative first component
  // The body's knock reaches the same ceiling of 235 but without the wheels' 0.65.
  EXPECT_NEAR(body->volume, 235.0f / 256, 1e-4f);
}

TEST_F(CarSounds, BumpsAreSwallowedWithinASixthOfASecondAndSilentInTheCountdown)
{
  raceaudio_StartCarSounds(0);
  g_cars[0].bumpLevel = 2;
  Run(0, 10.0f);
  EXPECT_EQ(Count(58), 1);
  // 0.1 s after the last bump is inside the sixth of a second, about 0.167 s. The level is still
  // noted as heard, so the swallowed bump does not sound late.
  g_cars[0].bumpLevel = 3;
  Run(0, 10.1f);
  EXPECT_EQ(Count(56), 0) << "swallowed";
  EXPECT_EQ(g_cars[0].bumpLevelHeard, 3);
  g_cars[0].bumpLevel = 0;
  Run(0, 10.3f);
  g_gameMode = MODE_RACE_COUNTDOWN;
  g_cars[0].bumpLevel = 1;
  Run(0, 10.4f);
  EXPECT_EQ(Count(60), 0);
  EXPECT_EQ(g_cars[0].bumpLevelHeard, 1);
  g_gameMode = MODE_RACING;
  // Cues run 60, 58, 56 for levels 1, 2, 3. The rise from 1, noted silently in the countdown, to 3
  // is what sounds here.
  g_cars[0].bumpLevel = 3;
  Run(0, 11.0f);
  EXPECT_EQ(Count(56), 1);
}

TEST_F(CarSounds, GravelUnderFourWheelsAtSpeedIsFullyLoud)
{
  raceaudio_StartCarSounds(0);
  for (uint16_t& type : g_cars[0].wheelContactType)
    type = 1;
  g_cars[0].speedometer = 80 * 4;
  Run(0, 10.0f);
  EXPECT_NEAR(g_playerCarSounds[0].gravel.volume, 0.7f, 1e-5f);
  EXPECT_NEAR(g_playerCarSounds[0].gravel.pitch, 0.75f, 1e-5f);
  g_cars[0].speedometer = 0; // at rest on gravel the loop goes on
  Run(0, 10.1f);
  EXPECT_EQ(Count(63), 1);
  // A change of surface ends the old loop and starts the new one in the same update: cue 63 for
  // type 1, cue 92 for type 2.
  for (uint16_t& type : g_cars[0].wheelContactType)
    type = 2;
  g_cars[0].speedometer = 80 * 4;
  Run(0, 10.2f);
  EXPECT_EQ(Count(63), 0);
  EXPECT_EQ(Count(92), 1);
}

TEST_F(CarSounds, TrackObjectsArePannedWithinAboutAQuarterOfAQuadrant)
{
  g_raceSetup[0].kind = RACE_KIND_HUMAN;
  g_raceSetup[1].kind = RACE_KIND_COMPUTER;
  // With no rotation the world's x and z offsets are the car's own, so the expected pans can be
  // read straight from the positions.
  g_cars[0].orientation = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  g_cars[0].position = {100, 0, 100};
  struct Case
  {
    Vec3 at;
    float pan, elevation;
  };
  // An offset of (-10, 2) is about 11 degrees off the axis and still pans fully, while (8, 8) lies
  // at 45 degrees and is centred. In the last row the flat distance is 0.71; the height of 5 does
  // not count.
  const Case cases[] = {
      {{110, 0, 100}, 1.0f, 0.0f}, {{90, 0, 102}, -1.0f, 0.0f},       {{100, 0, 110}, 0.0f, 1.0f},
      {{108, 0, 108}, 0.0f, 0.0f}, {{100.5f, 5, 100.5f}, 0.0f, 0.0f}, // closer than 1: centred
  };
  for (const Case& c : cases)
  {
    const SoundHandle h = raceaudio_PlayCarContact(61, 0, &c.at, 2);
    const sndint::SoundInstance* i = sndint::FindInstance(h);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->pan, c.pan) << c.at.x << "," << c.at.z;
    EXPECT_EQ(i->elevation, c.elevation) << c.at.x << "," << c.at.z;
  }
  const Vec3 side = {110, 0, 100};
  // Cue 59 at the same spot stays centred, so the pan depends on the cue as well as the place.
  // Slot 1, set up as a computer's, gets no contact sound at all.
  EXPECT_EQ(sndint::FindInstance(raceaudio_PlayCarContact(59, 0, &side, 2))->pan, 0.0f);
  EXPECT_EQ(raceaudio_PlayCarContact(61, 1, &side, 2), SOUND_NONE);
}
} // namespace
