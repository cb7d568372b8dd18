// gsound.cpp -- the sound link's start and flow control, the stop-everything sequence, the
// tunes and the MUSIC lamp, the built commands and the viewed car's sounds.
#include "cabinet/game/gsound.h"

#include "board/bus/cab_io.h"
#include "cabinet/coin/coin.h"
#include "cabinet/game/game.h"
#include "cabinet/game/glater.h"
#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/libc/cab_math.h"
#include "cabinet/sound/snd.h"

namespace game
{
namespace
{
constexpr uint32_t LEVEL_WAIT = 0xD000, LEVEL_DOWN = 0xF000;
constexpr int32_t LAMP_MUSIC = 0x10;
constexpr uint16_t SILENCE = 0x8055;
constexpr uint16_t TUNE_START[TUNE_COUNT] = {0x8052, 0x8050, 0x8056, 0x80D8,
                                             0x8054, 0x8058, 0x805A};
constexpr uint16_t TUNE_STOP[TUNE_COUNT] = {0x8053, 0x8051, 0x8057, 0x80D9, 0x8055, 0x8059, 0x805B};

bool s_up = false;

// The viewed car's channels: the road's, the two other surfaces', the wind's.
constexpr int CH_WIND = 3;
constexpr uint16_t CHANNEL_CMD[4] = {0x806F, 0x8070, 0x8071, 0x8072};
constexpr uint16_t CHANNEL_STOP = 0x801B;
constexpr uint16_t ENGINE_CMD[4] = {0x8033, 0x8035, 0x8034, 0x8036};
constexpr int32_t SURFACE_AIR = 6;

struct CarSoundState
{
  int32_t surface = -1; // the surface channel in use (0-2)
  int32_t pitch[4] = {-1, -1, -1, -1}, volume[4] = {0, 0, 0, 0};
  int32_t engine_pitch = -1, engine_volume = -1;
  uint8_t shift = 0, damage = 0;
  int32_t impact_ms = -100000;
  int32_t scrape_ms = -1; // when the scrape started, -1 none
  bool scrape_continued = false;
};
CarSoundState s_car;
// The frame's view for the tick; `s_view_live` until the sounds are stopped.
SoundCar s_view{};
volatile bool s_view_live = false;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
  return v < lo ? lo : v > hi ? hi : v;
}

void Block3(uint16_t a, uint16_t b, uint16_t c)
{
  const uint16_t w[3] = {a, b, c};
  gsnd_block(w, 3);
}

// A channel's pitch and volume, sent when they change; volume 0 stops it.
void Channel(int ch, int32_t pitch, int32_t volume)
{
  if (volume <= 0)
  {
    if (s_car.volume[ch] > 0)
    {
      const uint16_t w[2] = {CHANNEL_STOP, uint16_t((SND_CHANNEL_FIRST + ch) << 7)};
      gsnd_block(w, 2);
    }
    s_car.volume[ch] = 0;
    s_car.pitch[ch] = -1;
    return;
  }
  if (pitch == s_car.pitch[ch] && volume == s_car.volume[ch])
    return;
  s_car.pitch[ch] = pitch;
  s_car.volume[ch] = volume;
  // One block: a command sent from the tick between its words would take the volume.
  const uint16_t w[4] = {CHANNEL_CMD[ch], uint16_t((SND_CHANNEL_FIRST + ch) << 7), uint16_t(pitch),
                         uint16_t(volume)};
  gsnd_block(w, 4);
}

// Pans by the corners hit (bit 0 front right, 1 front left, 2 rear right, 3 rear left):
// the right-hand side to 0x180, the left to 0x80, both the middle.
uint16_t Pan(int mask)
{
  const bool right = mask & 5, left = mask & 10;
  return right && !left ? 0x180 : left && !right ? 0x80 : 0x100;
}

uint32_t Count()
{
  return cab_cp0_r(CAB_CP0_COUNT);
}

// Count cycles in `ms` (Count runs at half the processor's clock).
uint32_t Cycles(uint32_t ms)
{
  const uint32_t hz = CabClockHz() ? CabClockHz() : 100000000u;
  return ms * (hz / 2000);
}

// Waits while the port's fill level is at least `level`, at most `ms`; false when it stayed.
bool WaitBelow(uint32_t level, uint32_t ms)
{
  const uint32_t start = Count();
  while (snd_queue_level() >= level)
  {
    if (Count() - start >= Cycles(ms))
      return false;
    CabIdle();
  }
  return true;
}

void Hold(uint32_t ms)
{
  const uint32_t start = Count();
  while (Count() - start < Cycles(ms))
    CabIdle();
}

// Commands sent at interrupt time (the simulation tick's) never wait for the port: what the
// ring cannot take at once waits here, whole commands in order, for the next send to move on.
// Each entry is its length (bit 15: a block) and its words.
constexpr int PARKED_WORDS = 256;
uint16_t s_parked[PARKED_WORDS];
int s_parked_used = 0;
uint32_t s_parked_dropped = 0;

// Queued when the port is below its wait level and the ring takes the whole command.
bool Put(const uint16_t* words, int n, bool block)
{
  if (snd_queue_level() >= LEVEL_WAIT)
    return false;
  return block ? snd_send_block(words, n) == n : snd_send(words[0]) == 1;
}

// Moves the parked commands that fit into the ring, oldest first; true when none is left.
// Interrupts masked by the caller.
bool MoveParked()
{
  int at = 0;
  while (at < s_parked_used)
  {
    const int n = s_parked[at] & 0x7FFF;
    if (!Put(s_parked + at + 1, n, s_parked[at] & 0x8000))
      break;
    at += n + 1;
  }
  for (int i = at; i < s_parked_used; i++)
    s_parked[i - at] = s_parked[i];
  s_parked_used -= at;
  return s_parked_used == 0;
}

void SendAtInterrupt(const uint16_t* words, int n, bool block)
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  if (!(MoveParked() && Put(words, n, block)))
  {
    if (s_parked_used + n + 1 <= PARKED_WORDS)
    {
      s_parked[s_parked_used] = uint16_t(n | (block ? 0x8000 : 0));
      for (int i = 0; i < n; i++)
        s_parked[s_parked_used + 1 + i] = words[i];
      s_parked_used += n + 1;
    }
    else
      s_parked_dropped++;
  }
  CabIntLevelSet(level);
}

// The frame's send: waits while the port is nearly full (the parked commands go first); one
// that stays full for a second downs the link.
void Send(const uint16_t* words, int n, bool block)
{
  if (!s_up)
    return;
  if (g_cab_exc.nesting > 0)
  {
    SendAtInterrupt(words, n, block);
    return;
  }
  const uint32_t start = Count();
  for (;;)
  {
    // The check and the queueing masked, so that a tick's commands cannot fill the ring
    // between them.
    const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
    const bool sent = MoveParked() && Put(words, n, block);
    CabIntLevelSet(level);
    if (sent)
      return;
    if (Count() - start >= Cycles(1000))
      break;
    CabIdle();
  }
  if (snd_queue_level() > LEVEL_DOWN)
  {
    s_up = false;
    return;
  }
  // Slow but moving: sent when the ring has room.
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  if (MoveParked())
    block ? snd_send_block(words, n) : snd_send(words[0]);
  CabIntLevelSet(level);
}
} // namespace

bool gsnd_link_up()
{
  return s_up;
}

void gsnd_start()
{
  s_parked_used = 0;
  s_up = true;
  for (int i = 0; i < 100; i++)
    gsnd_send(0x8002);
  if (!WaitBelow(1, 1000))
    s_up = false;
}

void gsnd_send(uint16_t word)
{
  Send(&word, 1, false);
}

void gsnd_block(const uint16_t* words, int n)
{
  if (n < 1 || n > PARKED_WORDS - 1 || !(words[0] & 0x8000))
    return;
  Send(words, n, true);
}

uint32_t gsnd_parked_dropped()
{
  return s_parked_dropped;
}

void gsnd_play(uint16_t command)
{
  if (!s_up)
    return;
  if (command != 0x8000 || g_cab_exc.nesting > 0)
  {
    gsnd_send(command);
    return;
  }
  WaitBelow(1, 500);
  car_sounds_stop();
  // Everything stops: what the tick left waiting would only start again after it.
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  s_parked_used = 0;
  CabIntLevelSet(level);
  snd_send(0x8000);
  WaitBelow(1, 500);
  Hold(100);
}

void gsnd_tune(int form, int32_t number)
{
  const int32_t index = number > 7 ? number - 8 : number;
  // The table holds seven tunes and silence: an index past it plays nothing.
  if (index < 0 || index > 7)
    return;
  if (form == 2)
  {
    if (index < TUNE_COUNT)
    {
      gsnd_play(TUNE_START[index]);
      lamp_set(LAMP_MUSIC);
    }
    else
    {
      gsnd_play(SILENCE);
      lamp_set(~LAMP_MUSIC);
    }
  }
  else if (form == 3)
  {
    gsnd_play(TUNE_STOP[index < TUNE_COUNT ? index : 0]);
    lamp_set(~LAMP_MUSIC);
  }
}

void gsnd_positioned(float x, float z, int32_t volume, uint16_t p1, uint16_t p2)
{
  const int32_t sx = int32_t(x * 0.3f), sz = int32_t(z * 0.3f);
  // Parameters are 15 bits: a word with bit 15 set would be a command.
  const uint16_t w[7] = {0x8019,
                         uint16_t((sx >> 7) & 0x7FFF),
                         uint16_t((sz >> 7) & 0x7FFF),
                         uint16_t((sx & 0x7F) << 8 | (sz & 0x7F)),
                         uint16_t((volume * 447 / 120) & 0x7FFF),
                         uint16_t(p1 & 0x7FFF),
                         uint16_t(p2 & 0x7FFF)};
  gsnd_block(w, 7);
}

void gsnd_car_voice(int32_t channel, const VoiceCar& car)
{
  // Every engine the table names is 0x8031 unshifted; an index past it takes the first.
  constexpr uint16_t VOICE_CMD[4] = {0x8031, 0x8031, 0x8031, 0x8031};
  constexpr int VOICE_SHIFT[4] = {0, 0, 0, 0};
  const int e = car.engine_index >= 0 && car.engine_index < 4 ? car.engine_index : 0;
  const int32_t rpm = int32_t(car.rpm < 0 ? -car.rpm : car.rpm) >> VOICE_SHIFT[e];
  // A negative load (0xFFFF among them) sends 0: a 15-bit word has no sign.
  const int32_t load = int32_t(car.load);
  const int32_t x = int32_t(int32_t(car.pos[0] * 128) * 3 / 10);
  const int32_t z = int32_t(int32_t(car.pos[2] * 128) * 3 / 10);
  // Which way it travels, as a fraction of a turn in 15 bits; a car at rest, none (0).
  const bool still = car.velocity[0] == 0 && car.velocity[2] == 0;
  double turn = still ? 0
                      : libc::atan2(double(car.velocity[0]), double(car.velocity[2])) /
                            (2 * 3.14159265358979);
  if (turn < 0)
    turn += 1;
  const uint16_t w[9] = {VOICE_CMD[e],
                         uint16_t(rpm & 0x7FFF),
                         uint16_t(load < 0 ? 0 : load & 0x7FFF),
                         uint16_t((channel << 7 | 0x50) & 0x7FFF),
                         uint16_t((x >> 7) & 0x7FFF),
                         uint16_t((z >> 7) & 0x7FFF),
                         uint16_t((x << 8 | (z & 0x7F)) & 0x7F7F),
                         uint16_t(int32_t(car.speed * 447 / 120) & 0x7FFF),
                         uint16_t(int32_t(turn * 32768) & 0x7FFF)};
  gsnd_block(w, 9);
}

void gsnd_channel_stop(int32_t channel)
{
  const uint16_t w[2] = {CHANNEL_STOP, uint16_t((channel << 7) & 0x7FFF)};
  gsnd_block(w, 2);
}

void gsnd_effect(uint16_t command, uint16_t a, uint16_t b, uint16_t c)
{
  if (command < 0x8023 || command > 0x8026)
    return;
  const uint16_t w[4] = {command, uint16_t(a & 0x7FFF), uint16_t(b & 0x7FFF), uint16_t(c & 0x7FFF)};
  gsnd_block(w, 4);
}

EngineTune g_engine_tune = {1, 0, 1, 0};
int16_t g_engine_selector = 0;

void engine_sound_last(int32_t* pitch, int32_t* volume)
{
  *pitch = s_car.engine_pitch;
  *volume = s_car.engine_volume;
}

void engine_sound_reset()
{
  g_engine_tune = {1, 0, 1, 0};
  // A new race's engine: the last race's view is not the tick's any more.
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  s_view_live = false;
  s_car.engine_pitch = s_car.engine_volume = 0;
  CabIntLevelSet(level);
  if (g_demo)
    return;
  Block3(ENGINE_CMD[g_engine_selector & 3], 0, 0);
}

int32_t tyre_channel_in_use()
{
  return s_car.surface;
}

void car_sounds_stop()
{
  // Masked: the tick's update must not send between the stops or renew what they clear.
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  s_view_live = false;
  for (int ch = 0; ch < 4; ch++)
    if (s_car.volume[ch] > 0)
    {
      const uint16_t w[2] = {CHANNEL_STOP, uint16_t((SND_CHANNEL_FIRST + ch) << 7)};
      if (s_up)
        snd_send_block(w, 2);
    }
  const int32_t impact = s_car.impact_ms;
  s_car = CarSoundState{};
  s_car.impact_ms = impact;
  CabIntLevelSet(level);
}

void car_sounds_view(const SoundCar& car)
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  SoundCar next = car;
  if (s_view_live)
  {
    for (int c = 0; c < 4; c++)
      if (s_view.corner_force[c] > next.corner_force[c])
        next.corner_force[c] = s_view.corner_force[c];
    if (s_view.body_force > next.body_force)
    {
      next.body_force = s_view.body_force;
      next.body_side = s_view.body_side;
      next.body_ahead = s_view.body_ahead;
    }
    // A clunk no update has heard yet waits for one, unless another shift came since.
    if ((s_view.shift_state == 1 || s_view.shift_state == 3) &&
        (next.shift_state == 2 || next.shift_state == 0))
      next.shift_state = s_view.shift_state;
  }
  s_view = next;
  s_view_live = true;
  CabIntLevelSet(level);
}

void car_sounds_tick()
{
  if (!s_view_live)
    return;
  // Its impacts taken: the next update hears only the frames that come after.
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  const SoundCar car = s_view;
  for (float& f : s_view.corner_force)
    f = 0;
  s_view.body_force = 0;
  if (s_view.shift_state == 1 || s_view.shift_state == 3)
    s_view.shift_state = s_view.shift_state == 1 ? 2 : 0;
  CabIntLevelSet(level);
  car_sounds_update(car);
  // A clunk heard leaves the gear settled, so that the next shift is heard as well.
  if (s_car.shift == 1 || s_car.shift == 3)
    s_car.shift = s_car.shift == 1 ? 2 : 0;
}

void car_sounds_update(const SoundCar& car)
{
  const int32_t now = game_clock();
  if (!g_demo)
  {
    // The engine: out of time it falls silent.
    const EngineTune& t = g_engine_tune;
    const float rpm = car.rpm < 0 ? -car.rpm : car.rpm;
    float pitch = rpm * t.pitch_gain + t.pitch_offset;
    float volume = car.load >= 0 ? car.load * t.volume_gain + t.volume_offset
                                 : car.load * t.volume_gain - t.volume_offset;
    pitch = pitch > 0x7FFF ? 0x7FFF : pitch < 0 ? 0 : pitch;
    volume = volume > 0x7FFF ? 0x7FFF : volume < -0x7FFF ? -0x7FFF : volume;
    int32_t p = int32_t(pitch), v = int32_t(volume);
    if (g_out_of_time)
      p = v = 0;
    // A negative load is heard as much as a positive one: its size goes out.
    v = v < 0 ? -v : v;
    if (p != s_car.engine_pitch || v != s_car.engine_volume)
    {
      s_car.engine_pitch = p;
      s_car.engine_volume = v;
      Block3(ENGINE_CMD[g_engine_selector & 3], uint16_t(p & 0x7FFF), uint16_t(v & 0x7FFF));
    }
  }
  if (!car.running)
    return;

  // Gear clunks as the shifter moves into a gear and out of it.
  if (car.shift_state != s_car.shift)
  {
    if (car.shift_state == 1)
      gsnd_play(0x8086);
    else if (car.shift_state == 3)
      gsnd_play(0x8087);
    s_car.shift = car.shift_state;
  }

  // Tyres and wind, by the right-hand wheels' surfaces.
  const int32_t wind = car.slip >> 10 < 0x150 ? car.slip >> 10 : 0x150;
  int32_t surface = 0;
  if (car.surface[0] == SURFACE_AIR && car.surface[2] == SURFACE_AIR)
    surface = -1;
  else if (car.surface[0] == 1 || car.surface[2] == 1)
    surface = 1;
  else if (car.surface[0] == 2 || car.surface[2] == 2)
    surface = 2;
  if (surface != s_car.surface && s_car.surface >= 0)
    Channel(s_car.surface, 0, 0);
  if (surface == -1)
    Channel(CH_WIND, 0x400, wind);
  else
  {
    Channel(CH_WIND, 0x400, car.forward ? wind : 0);
    if (surface == 2 && s_car.surface != 2)
      gsnd_play(0x8096);
    float speed = car.wheel_speed[0] < 0 ? -car.wheel_speed[0] : car.wheel_speed[0];
    if (surface == 0)
      speed *= 2;
    const int32_t pitch = Clamp(int32_t(speed), 0x100, 0x3FF);
    const int32_t volume = car.slip >> 8 < 0x380 ? car.slip >> 8 : 0x380;
    Channel(surface, pitch, volume);
  }
  s_car.surface = surface;

  // Impacts: the corners hit hardest, else the body's side.
  float largest = 0;
  for (float f : car.corner_force)
    largest = f > largest ? f : largest;
  if (largest > 0)
  {
    int mask = 0;
    for (int c = 0; c < 4; c++)
      if (car.corner_force[c] > largest / 2)
        mask |= 1 << c;
    const uint16_t level = uint16_t(Clamp(int32_t(largest * 0.01f), 150, 235));
    const uint16_t pan = Pan(mask);
    Block3(now - s_car.impact_ms < 1000 ? 0x8077 : 0x8075, pan, level);
    Block3(0x8082, pan, level);
    s_car.impact_ms = now;
  }
  else if (car.body_force > 0)
  {
    const int side = car.body_side >= 0 ? 5 : 10, end = car.body_ahead >= 0 ? 3 : 12;
    const uint16_t level = uint16_t(Clamp(int32_t(car.body_force * 0.001f), 180, 235));
    const uint16_t pan = Pan(side & end);
    Block3(now - s_car.impact_ms < 1000 ? 0x8077 : 0x8075, pan, level);
    Block3(0x8082, pan, level);
    s_car.impact_ms = now;
  }

  // Scrapes along a wall.
  const bool scraping = car.speed > 20 && (car.wall_left || car.wall_right);
  const uint16_t scrape_pan = car.wall_left && car.wall_right ? 0x100
                              : car.wall_left                 ? 0x80
                                                              : 0x180;
  if (scraping && s_car.scrape_ms < 0)
  {
    s_car.scrape_ms = now;
    s_car.scrape_continued = false;
    Block3(0x8076, scrape_pan, 0xFF);
  }
  else if (scraping && !s_car.scrape_continued && now - s_car.scrape_ms >= 100)
  {
    s_car.scrape_continued = true;
    Block3(0x807D, scrape_pan, 0xFF);
  }
  else if (!scraping && s_car.scrape_ms >= 0)
  {
    s_car.scrape_ms = -1;
    Block3(0x807D, scrape_pan, 0);
  }

  // Damage as it changes.
  if (car.damage_state != s_car.damage)
  {
    if (car.damage_state == 1)
      Block3(0x8078, 0x100, 0xFF);
    else if (car.damage_state == 2)
      gsnd_play(0x8083);
    else if (car.damage_state == 3)
    {
      gsnd_play(0x8079);
      Block3(0x8082, 0x100, 0x8C);
    }
    s_car.damage = car.damage_state;
  }
}

void tune_start(int32_t tune)
{
  gsnd_tune(2, tune);
}

void tune_stop()
{
  gsnd_tune(3, g_tune);
}
} // namespace game
