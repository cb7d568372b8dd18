// sound_test.cpp -- the viewed car's sounds as words on the sound port: the engine with its
// tuning, the tyres by surface and the wind, impacts, gear clunks and damage. The link is
// started on the board's processor, then interrupts are masked so that the words stay in the
// transmit ring to be read.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cabinet/game/game.h"
#include "cabinet/game/gpace.h"
#include "cabinet/game/gsound.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/libc/cab_math.h"
#include "cabinet/sound/snd.h"
#include "tests/arcade/kernel/cab_fixture.h"
#include "tests/arcade/kernel/cab_start.h"

namespace
{
using namespace game;
using Words = std::vector<uint16_t>;

class CarSounds : public CabKernel
{
protected:
  void SetUp() override
  {
    CabKernel::SetUp();
    CabVecSet(CAB_VEC_FRAME_WAIT, CabFrameByCount);
    InterruptsOn();
    // The start's reset: its hello lets the port go.
    ASSERT_NE(snd_reset(1), -1);
    gsnd_start();
    ASSERT_TRUE(gsnd_link_up());
    CabIntLevelSet(CAB_LEVEL_OFF);
    g_demo = 0;
    g_out_of_time = 0;
    g_engine_selector = 0;
    engine_sound_reset();
    car_sounds_stop();
    Take();
  }

  // The words queued since the last call.
  static Words Take()
  {
    const SndState* s = snd_state();
    Words w;
    for (uint8_t i = s_read; i != s->tx_write; i = uint8_t((i + 1) & (SND_RING - 1)))
      w.push_back(s->tx[i]);
    s_read = s->tx_write;
    return w;
  }
  static SoundCar Car()
  {
    SoundCar c{};
    c.running = true;
    c.forward = true;
    return c;
  }
  static inline uint8_t s_read = 0;
};

TEST_F(CarSounds, TheEngineGoesOutWhenItChangesAndFallsSilentOutOfTime)
{
  g_engine_tune = {2, 100, 1, 50};
  SoundCar c = Car();
  c.rpm = -1000;
  c.load = 200;
  car_sounds_update(c);
  EXPECT_EQ(Take(), (Words{0x8033, 2100, 250}));
  car_sounds_update(c);
  EXPECT_EQ(Take(), Words{}) << "the same again sends nothing";
  // A negative load takes the offset away; its size goes out. The pitch is capped.
  c.load = -300;
  c.rpm = 40000;
  g_engine_selector = 1;
  car_sounds_update(c);
  EXPECT_EQ(Take(), (Words{0x8035, 0x7FFF, 350}));
  g_out_of_time = 1;
  car_sounds_update(c);
  EXPECT_EQ(Take(), (Words{0x8035, 0, 0}));
  g_out_of_time = 0;
  // Demos have no engine.
  g_demo = 1;
  c.rpm = 500;
  car_sounds_update(c);
  EXPECT_EQ(Take(), Words{});
  g_demo = 0;
}

TEST_F(CarSounds, TyresPlayOnTheirSurfacesChannelAndTheWindInTheAir)
{
  struct Case
  {
    int32_t s0, s2;
    float wheel;
    int32_t slip;
    Words words;
  } cases[] = {
      // Road: twice the wheel speed, the slip >> 8 as volume; the wind at slip >> 10.
      {0, 0, 300, 0x8000, {0x8072, 31 << 7, 0x400, 0x20, 0x806F, 28 << 7, 0x258, 0x80}},
      // The loose surface at the wheel's own speed: the road's channel stopped first.
      {1, 0, 300, 0x8000, {0x801B, 28 << 7, 0x8070, 29 << 7, 0x12C, 0x80}},
      // The third surface starts with its sound; its pitch held to 0x100.
      {0, 2, 10, 0x8000, {0x801B, 29 << 7, 0x8096, 0x8071, 30 << 7, 0x100, 0x80}},
      // Both right-hand wheels in the air: the surface stopped, the wind alone, held at 0x150.
      {6, 6, 10, 0x100000, {0x801B, 30 << 7, 0x8072, 31 << 7, 0x400, 0x150}},
  };
  for (const Case& k : cases)
  {
    SoundCar c = Car();
    c.surface[0] = k.s0;
    c.surface[2] = k.s2;
    c.wheel_speed[0] = k.wheel;
    c.slip = k.slip;
    car_sounds_update(c);
    Words got = Take();
    // The engine's first words are not this case's.
    if (!got.empty() && got[0] == 0x8033)
      got.erase(got.begin(), got.begin() + 3);
    EXPECT_EQ(got, k.words) << k.s0 << " " << k.s2;
  }
  EXPECT_EQ(tyre_channel_in_use(), -1);
}

TEST_F(CarSounds, ImpactsClunksAndDamage)
{
  SoundCar c = Car();
  car_sounds_update(c);
  Take();
  // Two right-hand corners hit: the right's pan, the level held to 150 at least.
  c.corner_force[0] = 3000;
  c.corner_force[2] = 2500;
  c.corner_force[1] = 1000;
  car_sounds_update(c);
  EXPECT_EQ(Take(), (Words{0x8075, 0x180, 150, 0x8082, 0x180, 150}));
  // Within a second: the second impact's sound.
  c.corner_force[1] = 30000;
  car_sounds_update(c);
  EXPECT_EQ(Take(), (Words{0x8077, 0x80, 235, 0x8082, 0x80, 235}));
  c = Car();
  // The body hit from behind on the left.
  c.body_force = 200000;
  c.body_side = -1;
  c.body_ahead = -1;
  car_sounds_update(c);
  EXPECT_EQ(Take(), (Words{0x8077, 0x80, 200, 0x8082, 0x80, 200}));
  c = Car();
  c.shift_state = 1;
  car_sounds_update(c);
  c.shift_state = 3;
  car_sounds_update(c);
  EXPECT_EQ(Take(), (Words{0x8086, 0x8087}));
  c.damage_state = 1;
  car_sounds_update(c);
  c.damage_state = 2;
  car_sounds_update(c);
  c.damage_state = 3;
  car_sounds_update(c);
  EXPECT_EQ(Take(), (Words{0x8078, 0x100, 0xFF, 0x8083, 0x8079, 0x8082, 0x100, 0x8C}));
}

// The frame hands its view over, the tick acts on it (often more than once a frame, at times
// not at all between two frames): each impact is heard once, and nothing after a stop.
TEST_F(CarSounds, TheTickHearsEachFramesImpactOnce)
{
  struct Case
  {
    const char* name;
    const char* steps; // v: a frame with an impact, f: one without, t: a tick, s: the stop
    int impacts;       // impact sounds (0x8075 / 0x8077) heard
    uint16_t level;    // the last one's level
  } cases[] = {
      {"two ticks on one frame", "vtt", 1, 150},
      {"two frames before a tick: the larger", "Vvt", 1, 235},
      {"a quiet frame after the taken one", "vtft", 1, 150},
      {"an impact in each of two frames", "vtvt", 2, 150},
      {"no frame yet", "tt", 0, 0},
      {"stopped before the tick", "vst", 0, 0},
      {"a new frame after the stop", "vsvt", 1, 150},
  };
  for (const Case& k : cases)
  {
    car_sounds_stop();
    Take();
    int impacts = 0;
    uint16_t level = 0;
    for (const char* p = k.steps; *p; p++)
    {
      SoundCar c = Car();
      if (*p == 'v' || *p == 'V')
        c.corner_force[0] = *p == 'V' ? 30000.0f : 3000.0f;
      if (*p == 'v' || *p == 'V' || *p == 'f')
        car_sounds_view(c);
      else if (*p == 't')
        car_sounds_tick();
      else
        car_sounds_stop();
      const Words w = Take();
      for (size_t i = 0; i + 2 < w.size(); i++)
        if (w[i] == 0x8075 || w[i] == 0x8077)
        {
          impacts++;
          level = w[i + 2];
        }
    }
    EXPECT_EQ(impacts, k.impacts) << k.name;
    EXPECT_EQ(level, k.level) << k.name;
  }
}

// A clunk handed over by one tick is heard by the next update even when later ticks hand
// the settled gear over first; an update hears it once.
TEST_F(CarSounds, AGearsClunkWaitsForTheUpdateAndIsHeardOnce)
{
  struct Case
  {
    const char* name;
    const char* steps; // 1 / 3: a view shifting into a gear / neutral, 2 / 0: settled, t: a tick
    Words clunks;
  } cases[] = {
      {"shifted, settled, then the update", "122t", {0x8086}},
      {"heard, settled, heard no more", "1t2t2t", {0x8086}},
      {"two shifts, each its update", "1t1t", {0x8086, 0x8086}},
      {"out to neutral while waiting", "13t", {0x8087}},
      {"into neutral and out again", "3t0t1t", {0x8087, 0x8086}},
  };
  for (const Case& k : cases)
  {
    car_sounds_stop();
    Take();
    Words clunks;
    for (const char* p = k.steps; *p; p++)
    {
      if (*p == 't')
        car_sounds_tick();
      else
      {
        SoundCar c = Car();
        c.shift_state = uint8_t(*p - '0');
        car_sounds_view(c);
      }
      for (uint16_t w : Take())
        if (w == 0x8086 || w == 0x8087)
          clunks.push_back(w);
    }
    EXPECT_EQ(clunks, k.clunks) << k.name;
  }
}

// The tick fills the viewed car's sounds from the simulated car: a shift clunks once, a body
// corner's first touch is an impact and a lasting sideways touch a scrape on its side.
TEST(CarSoundFill, ShiftsTouchesAndSlidesOfTheSimulatedCar)
{
  sim::Car car{};
  car.present = true;
  car.gear = 2;
  for (sim::Tire& t : car.tire)
    t.radius = 1;
  SoundFill last;
  SoundCar s;
  car_sound_fill(car, 0, last, s);
  EXPECT_EQ(s.shift_state, 2) << "no clunk at the first look";
  car.gear = 0;
  car_sound_fill(car, 0, last, s);
  EXPECT_EQ(s.shift_state, 3);
  car_sound_fill(car, 0, last, s);
  EXPECT_EQ(s.shift_state, 0);
  car.gear = 1;
  car_sound_fill(car, 0, last, s);
  EXPECT_EQ(s.shift_state, 1);
  car_sound_fill(car, 5, last, s);
  EXPECT_EQ(s.shift_state, 2) << "another car viewed: no clunk from the change of car";

  // Corner 1 (front left) comes down on a wall, stays on it, then leaves it.
  const float wall[3] = {0, -4000, 100};
  for (int i = 0; i < 3; i++)
    car.g.corner_force[1][i] = wall[i];
  car_sound_fill(car, 5, last, s);
  EXPECT_FLOAT_EQ(s.corner_force[1], std::sqrt(4000.0f * 4000 + 100 * 100));
  EXPECT_FALSE(s.wall_left);
  car.mph = 50;
  car_sound_fill(car, 5, last, s);
  EXPECT_EQ(s.corner_force[1], 0) << "a lasting touch is no new impact";
  EXPECT_TRUE(s.wall_left);
  EXPECT_FALSE(s.wall_right);
  EXPECT_EQ(s.speed, 50);
  // Straight down on the ground (the roof) is no scrape.
  car.g.corner_force[1][1] = 0;
  car.g.corner_force[1][2] = 3000;
  car_sound_fill(car, 5, last, s);
  EXPECT_FALSE(s.wall_left);
  for (float& f : car.g.corner_force[1])
    f = 0;
  car_sound_fill(car, 5, last, s);
  EXPECT_EQ(s.corner_force[1], 0);

  // A rear wheel spinning 10 ft/s faster than it rolls, another sliding 5 ft/s sideways.
  car.tire[2].spin = 10;
  car.wheel_vel[3][1] = -5;
  car.g.wheel[0].surface = 6;
  car.g.velocity[0] = 3;
  car_sound_fill(car, 5, last, s);
  EXPECT_EQ(s.slip, 15 * 2048);
  EXPECT_EQ(s.wheel_speed[2], 10);
  EXPECT_EQ(s.surface[0], 6);
  EXPECT_TRUE(s.forward);
}

TEST_F(CarSounds, APositionedSoundIsScaledAndSplit)
{
  gsnd_positioned(1000, -200, 120, 7, 9);
  // 300 and -60: the high bits in 15 (a negative's too), then both low sevens in one word.
  EXPECT_EQ(Take(), (Words{0x8019, 300 >> 7, 0x7FFF, (300 & 0x7F) << 8 | (-60 & 0x7F), 447, 7, 9}));
}
TEST_F(CarSounds, AnotherCarsVoiceCarriesItsChannelPlaceAndMotion)
{
  struct Case
  {
    float x, z, vx, vz, load;
    int32_t engine;
    Words words;
  } cases[] = {
      // 100.5 and -50.25 ft: 3859 and -1929 in 3/10 of 1/128 ft; the high bits in 15, the
      // low sevens of both in one word. Travelling along +z is direction 0.
      {100.5f,
       -50.25f,
       0,
       88,
       150,
       1,
       {0x8031, 3000, 150, 3 << 7 | 0x50, 30, 0x7FF0, 0x1377, 223, 0}},
      // Along +x a quarter turn; an engine past the table's four takes its first; a
      // negative load (0xFFFF among them) sends 0.
      {0, 0, 88, 0, -1, 9, {0x8031, 3000, 0, 3 << 7 | 0x50, 0, 0, 0, 223, 0x2000}},
      {0, 0, 0, 88, -7, 0, {0x8031, 3000, 0, 3 << 7 | 0x50, 0, 0, 0, 223, 0}},
  };
  for (const Case& k : cases)
  {
    VoiceCar v{};
    v.rpm = -3000; // its size
    v.load = k.load;
    v.pos[0] = k.x;
    v.pos[2] = k.z;
    v.velocity[0] = k.vx;
    v.velocity[2] = k.vz;
    v.speed = 60;
    v.engine_index = k.engine;
    gsnd_car_voice(3, v);
    EXPECT_EQ(Take(), k.words) << k.x << " " << k.vx;
  }
  gsnd_channel_stop(3);
  EXPECT_EQ(Take(), (Words{0x801B, 3 << 7}));
}

// The port at its wait level: 52 words in the ring, nothing draining (masked).
void FillToTheWaitLevel()
{
  for (int i = 0; i < 52; i++)
    ASSERT_EQ(snd_send(0x0001), 1);
}

TEST_F(CarSounds, AtInterruptTimeWhatTheFullPortCannotTakeWaitsInOrderWithoutWaiting)
{
  FillToTheWaitLevel();
  Take();
  VoiceCar v{};
  v.rpm = 800;
  g_cab_exc.nesting = 1; // as the simulation tick's action runs
  const uint32_t start = cab_cp0_r(CAB_CP0_COUNT);
  gsnd_car_voice(3, v);
  gsnd_channel_stop(5);
  const uint32_t waited_us = (cab_cp0_r(CAB_CP0_COUNT) - start) / 50;
  g_cab_exc.nesting = 0;
  EXPECT_LT(waited_us, 100u) << "an interrupt-time send waited for the port";
  EXPECT_TRUE(gsnd_link_up()) << "a full port at interrupt time downed the link";
  EXPECT_EQ(Take(), Words{});
  // The port drains; the frame's next word goes out after what waited, whole and in order.
  InterruptsOn();
  WaitUs(3000);
  CabIntLevelSet(CAB_LEVEL_OFF);
  Take();
  gsnd_send(0x8085);
  const Words w = Take();
  ASSERT_EQ(w.size(), 12u);
  EXPECT_EQ(w[0], 0x8031);
  EXPECT_EQ(w[3], 3 << 7 | 0x50);
  EXPECT_EQ((Words{w[9], w[10], w[11]}), (Words{0x801B, 5 << 7, 0x8085}));
}

TEST_F(CarSounds, AtInterruptTimeAFullWaitListLosesTheNewestAndKeepsTheLink)
{
  FillToTheWaitLevel();
  VoiceCar v{};
  const uint32_t dropped = gsnd_parked_dropped();
  g_cab_exc.nesting = 1;
  // 25 commands of 9 words fill the 256-word list (a length word each); two more are lost.
  for (int i = 0; i < 27; i++)
    gsnd_car_voice(3, v);
  g_cab_exc.nesting = 0;
  EXPECT_EQ(gsnd_parked_dropped() - dropped, 2u);
  EXPECT_TRUE(gsnd_link_up());
  // A stop of everything drops what waited: nothing would start again after it.
  InterruptsOn();
  gsnd_play(0x8000);
  CabIntLevelSet(CAB_LEVEL_OFF);
  Take();
  gsnd_send(0x8085);
  EXPECT_EQ(Take(), Words{0x8085});
}

int s_math_errors = 0;
void CountMathError(const char*, double, libc::MathErr)
{
  s_math_errors++;
}

TEST_F(CarSounds, AVoiceAtRestTravelsDirectionZeroWithoutAMathError)
{
  // A car standing on the grid has no way of travel: no atan2 of a zero vector.
  s_math_errors = 0;
  libc::math_set_hook(CountMathError);
  VoiceCar v{};
  v.rpm = 800;
  gsnd_car_voice(3, v);
  libc::math_set_hook(nullptr);
  EXPECT_EQ(s_math_errors, 0);
  const Words w = Take();
  ASSERT_EQ(w.size(), 9u);
  EXPECT_EQ(w[8], 0);
}

TEST_F(CarSounds, EffectControlsAlwaysSendThreeParameters)
{
  // The processor takes three words after each: a short form's missing ones are 0.
  gsnd_effect(0x8023, 5);
  gsnd_effect(0x8026, 1, 0x8002, 3);
  EXPECT_EQ(Take(), (Words{0x8023, 5, 0, 0, 0x8026, 1, 2, 3}));
  gsnd_effect(0x8027, 1);
  gsnd_effect(0x8022, 1);
  EXPECT_EQ(Take(), Words{});
}
} // namespace
