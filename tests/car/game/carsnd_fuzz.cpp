// carsnd_fuzz.cpp -- fuzz target over the car sounds: the input is a run of ticks, each
// writing hostile car-record bytes (driver kinds, engine types, car types, rpm, torque, slips,
// surface types, contact vectors, bump levels, launch states) and horn choices into the six
// cars, with the game mode, player count and clock, then starting, updating or stopping cars.
// Every handle a car holds is live or -1, and once every car is stopped no car sound is left.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "car/core/clock.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/sim/cartype.h"
#include "car/sound/carsnd.h"
#include "car/sound/raceaudio.h"
#include "tests/support/car/sound_asks.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
struct Reader
{
  const uint8_t* data;
  size_t size, at;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  float Float()
  {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
      bits = bits << 8 | Byte();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  int16_t Short() { return static_cast<int16_t>(Byte() << 8 | Byte()); }
};

void Check(bool ok, const char* what)
{
  if (ok)
    return;
  std::fprintf(stderr, "carsnd_fuzz: %s\n", what);
  std::abort();
}

bool Held(SoundHandle h)
{
  return h == SOUND_NONE || sndint::FindInstance(h) != nullptr;
}

void WriteCar(Reader& in, CarState& car)
{
  car.driverKind = in.Byte() % 3;
  car.driveLevel = in.Byte();
  car.carType = in.Byte();
  car.displayRpm = in.Short();
  car.engineTorque = in.Float();
  car.throttle = in.Float();
  car.speedometer = in.Short();
  car.speed = in.Float();
  car.crashed = in.Byte() & 1;
  car.bumpLevel = in.Byte() & 3;
  car.bumpWheels = in.Byte();
  car.launchState = in.Byte() & 3;
  car.effectFlags = in.Byte();
  for (int w = 0; w < 4; ++w)
  {
    car.wheelContactType[w] = in.Byte() % 10;
    car.wheelEffectLevel[w] = in.Float();
    car.cornerForce[w] = {in.Float(), in.Float(), in.Float()};
  }
  car.externalForce = {in.Float(), in.Float(), in.Float()};
  car.position = {in.Float(), in.Float(), in.Float()};
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      []
      {
        // A start, a few updates with rising rpm and a knock, a stop.
        std::vector<uint8_t> in = {0x00, 1, 1};
        for (int tick = 0; tick < 6; ++tick)
        {
          in.insert(in.end(), {uint8_t(tick == 0   ? 0
                                       : tick == 5 ? 2
                                                   : 1),
                               uint8_t(tick),
                               0x40,
                               0x00,
                               0x00,
                               2,
                               4,
                               0,
                               2,
                               0x10,
                               0x00,
                               0x44,
                               0x2f,
                               0,
                               0,
                               0x3f,
                               0x80,
                               0,
                               0,
                               0,
                               0x40,
                               0x42,
                               0xc8,
                               0,
                               0,
                               0,
                               1,
                               2,
                               1,
                               0});
          in.resize(in.size() + 80, uint8_t(tick * 7));
        }
        fuzz_seeds::Write("race", in);
      });
  soundasks::StartWithoutBanks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Reader in{data, size, 0};
  soundasks::Reset();
  sndint::sound_InitPools(5, 64, 1.0f, 200.0f, 1);
  const uint8_t flags = in.Byte();
  g_gameType = flags & 7;
  g_numPlayers = static_cast<int8_t>(in.Byte() % 5);
  raceaudio_EnableSounds(in.Byte() & 1);
  for (int s = 0; s < CAR_SLOTS; ++s)
  {
    g_carSoundsActive[s] = 0;
    g_cars[s] = CarState{};
    CarEngineSounds& e = g_carEngineSounds[s];
    for (CarSoundSlot* held : {&e.layer[0], &e.layer[1], &e.rumble, &e.rev, &g_carTyreSounds[s]})
      carsnd_ResetSlot(held);
  }
  for (int p = 0; p < 4; ++p)
  {
    g_playerControls[p] = PlayerControl{};
    g_playerControls[p].car = static_cast<uint8_t>(p);
    g_playerControls[p].actions[10] = 0x800;
    g_raceSetup[p].kind = RACE_KIND_HUMAN;
  }
  for (int tick = 0; tick < 64 && in.at < in.size; ++tick)
  {
    const uint8_t op = in.Byte();
    const int slot = in.Byte() % CAR_SLOTS;
    g_gameMode = op & 0x10 ? MODE_RACING : MODE_RACE_COUNTDOWN;
    g_timerElapsed = in.Float();
    g_timerSecondsLeft = static_cast<int16_t>(in.Byte() % 4);
    g_hornChoice[slot & 3] = in.Byte();
    g_playerControls[slot & 3].pressed = in.Byte() << 4;
    WriteCar(in, g_cars[slot]);
    switch (op & 3)
    {
    case 0:
      raceaudio_StartCarSounds(slot);
      break;
    case 1:
    case 3:
      raceaudio_UpdateCar(slot);
      break;
    default:
      raceaudio_StopCarSounds(slot);
      break;
    }
    if (op & 0x20)
    {
      const Vec3 at = {in.Float(), in.Float(), in.Float()};
      raceaudio_PlayCarContact(in.Byte() & 1 ? 59 : 61, slot, &at, 2);
    }
    // The loops' handles stay live while held; a rev is a one-shot asked whether it still plays.
    for (int s = 0; s < CAR_SLOTS; ++s)
    {
      const CarEngineSounds& e = g_carEngineSounds[s];
      Check(Held(e.layer[0].handle) && Held(e.layer[1].handle) && Held(e.rumble.handle) &&
                Held(g_carTyreSounds[s].handle),
            "a car holds a stale handle");
    }
  }
  for (int s = 0; s < CAR_SLOTS; ++s)
  {
    raceaudio_StopCarSounds(s);
    Check(!g_carSoundsActive[s], "a stopped car is still active");
  }
  // One-shots may still ring out; no car's loop may outlive its stop.
  for (const auto* list : {&sndint::g_snd.waiting, &sndint::g_snd.voiced})
    for (const sndint::SoundInstance* i = list->head; i; i = i->next)
      Check(i->state == sndint::INST_RELEASED || !i->looping || i->tag >= CAR_SLOTS,
            "a car's loop outlived its stop");
  return 0;
}
