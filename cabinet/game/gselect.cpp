// gselect.cpp -- the track, car and transmission select. Linked cabinets announce each
// choice and agree through the link's rounds (glinkrace.cpp); a cabinet alone on the link has
// decided with everyone at once and is its own sim manager, so its race starts as soon as its
// car is locked.
#include "cabinet/coin/coin.h"
#include "cabinet/controls/ffeel.h"
#include "cabinet/engine/eblit.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcamera.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/glater.h"
#include "cabinet/game/glinkev.h"
#include "cabinet/game/glinkrace.h"
#include "cabinet/game/gscreen.h"
#include "cabinet/game/gload.h"
#include "cabinet/game/gselect.h"
#include "cabinet/game/gsound.h"
#include "cabinet/game/gtourney.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/libc/cab_math.h"

namespace game
{
Select g_select = {};

namespace
{
constexpr int32_t START_MS = 20000, TRACK_MS = 16000, CAR_MS = 16000, CHOSEN_EXTRA_MS = 11000;
constexpr int32_t LEAST_MS = 1000, CAR_LEAST_MS = 334, ANNOUNCE_MS = 1000;
constexpr int32_t QUICK_TRACK_MS = 5000, FORCED_SHIFTER_MS = 500, ANNOUNCE_EVERY_MS = 5000;
constexpr uint32_t DEBUG_ALTERNATE = 0x8000000;
// Lamps by number: bit n is lamp n.
constexpr int32_t LAMP_START = 0x10;

int32_t Remaining(const SelectInput& in)
{
  return g_timer_duration - (in.now - g_timer_start);
}

void SetTimer(const SelectInput& in, int32_t ms)
{
  g_timer_duration = ms;
  g_timer_start = in.now;
}

bool NearlyDone(const SelectInput& in)
{
  return Remaining(in) < 501;
}

void Off(int32_t bits)
{
  lamp_set(~bits);
}

// The lamp lit on odd quarter-seconds of the clock.
void Blink(int32_t bits, int32_t now)
{
  lamp_set(now >> 8 & 1 ? bits : ~bits);
}

// A tournament's forced setting (negative: the player's).
int8_t Forced(int8_t setting)
{
  return g_tournament.on ? setting : int8_t(-1);
}

// A tournament's track: its own, or the start message's.
int16_t TourneyTrack()
{
  return int16_t(gTourney.track >= 0 ? gTourney.track & 3 : g_tourney_start_track & 3);
}

// The other cabinets on this track that are choosing it or have locked it: each one more
// or fewer is heard. Every 5 s, when all the others that locked a track locked the same one,
// that track is announced.
void JoinedSounds(const SelectInput& in)
{
  Select& s = g_select;
  const uint32_t local = uint32_t(link_own_slot()) & 7;
  uint8_t count = 0;
  int32_t locked = -1;
  bool same = true;
  for (uint32_t i = 0; i < 8; i++)
  {
    const LinkSlot& o = g_link_slots[i];
    if (i == local || !(g_link.live_mask >> i & 1))
      continue;
    if (o.track == s.track && (o.flags & (SLOT_B | SLOT_T)))
      count++;
    if (o.flags & SLOT_T)
    {
      same = same && (locked < 0 || locked == o.track);
      locked = o.track;
    }
  }
  for (int j = s.joined + 1; j <= count; j++)
    gsnd_play(uint16_t(0x80C2 + j));
  for (int j = s.joined; j > count; j--)
    gsnd_play(uint16_t(0x80D1 - j));
  s.joined = count;
  if (in.now - s.announce_ms >= ANNOUNCE_EVERY_MS)
  {
    s.announce_ms = in.now;
    if (locked >= 0 && same)
      gsnd_play(uint16_t(0x80DC + (locked & 3)));
  }
}

bool Alternate(const SelectInput& in)
{
  return (in.debug_level & DEBUG_ALTERNATE) && (in.level & BTN_VIEW1);
}

void EnterCarSelect(const SelectInput& in)
{
  Select& s = g_select;
  game_state_set(CARSEL);
  SetTimer(in, CAR_MS);
  s.panel = false;
  s.room = true;
  s.waiting = true;
  s.car_phase = 0;
  s.car_ms = in.now;
  s.announced = false;
  link_rounds_clear();
  ctl::gas_disarm(ctl::g_ctl);
}

void ChooseCar(const SelectInput& in)
{
  Select& s = g_select;
  s.chosen = 1;
  Off(0xF8);
  SetTimer(in, Remaining(in) + CHOSEN_EXTRA_MS);
  static const uint16_t CAR_SOUND[4] = {0x80B7, 0x80B9, 0x80BB, 0x8099};
  gsnd_play(CAR_SOUND[s.car & 3]);
  if ((s.car & 3) == 3)
  {
    gsnd_play(0x8097);
    gsnd_play(0x808D);
  }
  else
    gsnd_play(0x804B);
  s.flags = uint8_t(s.flags & ~(SLOT_D | SLOT_X));
  if (s.drones == 1)
    s.flags |= SLOT_D;
  else if (s.drones == 2)
    s.flags |= SLOT_X;
  s.flags = uint8_t(s.catch_up ? s.flags | SLOT_K : s.flags & ~SLOT_K);
  s.trans_ms = in.now;
}

// After the car: the transmission, then the lock and the race's start.
bool Transmission(const SelectInput& in)
{
  Select& s = g_select;
  if (!s.locked)
  {
    bool confirm = in.gas || (in.edge & BTN_ABORT) || Remaining(in) < LEAST_MS || !in.shifter ||
                   NearlyDone(in);
    const int8_t shifter = Forced(gTourney.shifter);
    if (shifter >= 0 && in.now - s.car_ms >= CAR_LEAST_MS)
    {
      s.transmission = int16_t(shifter == 0 && in.shifter ? 0 : 1);
      SetTimer(in, FORCED_SHIFTER_MS);
      confirm = true;
    }
    if (!confirm)
    {
      s.transmission = int16_t(in.wheel2 == 0 ? 1 : 0);
      return false;
    }
    if (!in.shifter)
      s.transmission = 1;
    g_local_transmission = uint8_t(s.transmission);
    s.locked = 1;
    s.flags |= SLOT_C;
    s.lock_ms = in.now;
    Off(0xF8);
    gsnd_play(0x808A);
    link_select_car_lock();
    g_link.race_phase = 0;
    s.car_phase = 1;
  }
  if (s.car_phase == 1 && (NearlyDone(in) || link_cars_locked()))
  {
    s.car_phase = s.solo ? 3 : 2;
    if (s.car_phase == 2)
      link_rounds_clear();
  }
  if (s.car_phase == 2 && !link_car_round(in.now))
    return false;
  if (s.car_phase != 3 || !link_grid_step(in.now))
    return false;
  // The race start has come (from the sim manager, or dealt here).
  game_state_set(PREPLAY);
  g_link.race_phase = 2;
  s.waiting = false;
  s.room = false;
  return true;
}
} // namespace

void select_start(int32_t now)
{
  gsnd_play(0x80D3);
  game_state_set(TRKSEL);
  lib_level(3);
  Select& s = g_select;
  s = Select{};
  s.car = -1;
  s.track = -1;
  s.first = true;
  select_camera_reset();
  g_timer_duration = START_MS;
  g_timer_start = now;
  gsnd_play(0x8046);
  Off(0x1F0);
}

int32_t track_select_frame(const SelectInput& in)
{
  Select& s = g_select;
  if (s.first)
  {
    s.first = false;
    s.transmission = 1;
    s.car = -1;
    s.drones = Forced(gTourney.drones) >= 0 ? uint8_t(gTourney.drones) : 1;
    s.catch_up = Forced(gTourney.catch_up) >= 0 ? uint8_t(gTourney.catch_up) : 1;
    s.force_feel = ctl::FEEL_MORE;
    SetTimer(in, g_tournament.quick ? QUICK_TRACK_MS : TRACK_MS);
    s.start_ms = s.announce_ms = in.now;
    s.solo = (in.level & BTN_REVERSE) != 0;
    s.alternate = Alternate(in);
    s.track = g_tournament.on ? TourneyTrack() : int16_t(in.wheel4);
    s.picture = int16_t(s.track + (s.alternate ? 4 : 0));
    s.flags = uint8_t(SLOT_START_FLAGS | (s.solo ? SLOT_S : 0));
    ctl::gas_disarm(ctl::g_ctl);
    link_reset();
    link_rounds_clear();
    link_select_announce(LINK_EV_PLAY);
  }
  if (!s.track_locked)
  {
    const bool wait =
        in.now - s.start_ms < LEAST_MS ||
        (!g_tournament.on && !in.gas && !(in.edge & BTN_ABORT) && Remaining(in) >= LEAST_MS);
    // REVERSE at any time before the lock makes it solo; the lock keeps it.
    const bool solo = s.solo || (in.level & BTN_REVERSE);
    const int16_t alternate = s.alternate || Alternate(in);
    if (wait)
    {
      s.panel = true;
      if (alternate != s.alternate)
        gsnd_play(0x808B);
      // A tournament's track is its own.
      const int16_t track = g_tournament.on ? s.track : int16_t(in.wheel4);
      const bool changed = track != s.track || solo != bool(s.solo);
      if (changed)
      {
        s.flags = uint8_t(solo ? s.flags | SLOT_S : s.flags & ~SLOT_S);
        gsnd_play(0x808B);
      }
      s.alternate = alternate;
      s.solo = solo;
      s.track = track;
      s.picture = int16_t(s.track + (s.alternate ? 4 : 0));
      if (changed)
        link_select_announce(LINK_EV_JOIN);
      JoinedSounds(in);
      return -1;
    }
    // The lock.
    s.lock_ms = in.now;
    s.solo = solo;
    s.alternate = alternate;
    s.picture = int16_t(s.track + (s.alternate ? 4 : 0));
    s.flags = uint8_t(s.solo ? s.flags | SLOT_T | SLOT_S : (s.flags & ~SLOT_S) | SLOT_T);
    gsnd_play(0x808B);
    s.track_locked = 1;
    link_select_track_lock(Remaining(in));
  }
  s.panel = true;
  if (s.solo)
  {
    EnterCarSelect(in);
    return s.track;
  }
  if (s.track_phase == 0)
  {
    s.track_phase = 1;
    Off(0x108);
  }
  Blink(LAMP_START, in.now);
  s.waiting = true;
  if (s.track_phase == 1)
  {
    // Every other cabinet has decided: the wait is cut short.
    if ((g_link.decided || link_everyone_decided()) && Remaining(in) > LEAST_MS)
      SetTimer(in, LEAST_MS);
    // MUSIC hurries the others: their timers are cut to this one's less a second.
    if ((in.edge & BTN_MUSIC) && Remaining(in) > LEAST_MS)
      link_select_track_lock(Remaining(in) - LEAST_MS);
    if (!g_tournament.on && (in.level & BTN_REVERSE) && (in.gas || (in.edge & BTN_ABORT)))
    {
      s.solo = 1;
      s.flags |= SLOT_S;
      link_select_track_lock(Remaining(in));
    }
    if (!NearlyDone(in))
      return -1;
    s.track_phase = 2;
    g_link_race.round_ms = in.now;
  }
  // The track's agreement rounds.
  if (s.solo)
    s.track_phase = 3;
  else if (!link_track_round(in.now))
    return -1;
  Off(LAMP_START);
  EnterCarSelect(in);
  return s.track;
}

bool car_select_frame(const SelectInput& in)
{
  Select& s = g_select;
  if (s.chosen)
    return Transmission(in);
  if (!s.announced && in.now - s.car_ms >= ANNOUNCE_MS)
  {
    s.announced = true;
    gsnd_play(uint16_t(0x80E5 + s.alternate * 4 + s.track));
  }
  const int8_t forced = Forced(gTourney.car);
  if (forced >= 0)
  {
    s.car = int16_t(forced & 3);
    s.shown = int16_t(forced & 7);
  }
  if (in.now - s.car_ms >= CAR_LEAST_MS &&
      (forced >= 0 || in.gas || (in.edge & BTN_ABORT) || NearlyDone(in)))
  {
    ChooseCar(in);
    return false;
  }
  if (forced >= 0)
    return false;
  s.car = int16_t(in.wheel4 & 3);
  s.shown = int16_t(s.car + (in.level & BTN_VIEW1 ? 4 : 0));
  if ((in.edge | in.trail) & BTN_VIEW1)
    gsnd_play(0x80B5);
  const bool options_forced = Forced(gTourney.drones) >= 0 || Forced(gTourney.catch_up) >= 0;
  if ((in.level & BTN_MUSIC) && !options_forced)
  {
    lamp_set(LAMP_START);
    Blink(0xE0, in.now);
    // Only on and off: the third setting is a tournament's.
    if (in.edge & BTN_VIEW2)
      s.drones = s.drones == 1 ? 0 : 1;
    if (in.edge & BTN_VIEW3)
      s.force_feel = uint8_t((s.force_feel + 1) % 3);
  }
  else
    Off(0xF0);
  return false;
}

// The blits: each element's callback picks its texture from the select's state each frame.
namespace
{
struct Element
{
  int16_t x, y; // the middle of its top edge
  bool room;    // the car select's, else the track panel's
  // The texture's name, or false to hide the element.
  bool (*name)(char* out, size_t size);
};

bool Japanese()
{
  return g_options.language == 1;
}

bool Frame(char* out, size_t size)
{
  libc::snprintf(out, size, "PANEL01");
  return true;
}
bool Picture(char* out, size_t size)
{
  libc::snprintf(out, size, "TRKPIC%02ld", long(g_select.picture + 1));
  return true;
}
bool Number(char* out, size_t size)
{
  libc::snprintf(out, size, "TRKNUMBER%ld", long(g_select.picture + 1));
  return true;
}
// The wheel's place in nine steps over its travel.
bool Wheel(char* out, size_t size)
{
  const int32_t step = (int32_t(ctl::g_ctl.o) + 2048) * 9 / 4096;
  libc::snprintf(out, size, "SWHEEL%02ld", long(step < 0 ? 0 : step > 8 ? 8 : step));
  return true;
}
// Turn and press in turn while the track is open; nothing once it is locked.
bool Prompt(char* out, size_t size)
{
  if (g_select.track_locked)
    return false;
  libc::snprintf(out, size, game_clock() >> 10 & 1 ? "PRESSSELECT" : "TURNCHOOSE");
  return true;
}
bool Level(char* out, size_t size)
{
  libc::snprintf(out, size, "CARLEVEL%02ld", long(g_select.shown + 1));
  return true;
}
bool Grade(char* out, size_t size)
{
  libc::snprintf(out, size, "GRAD%02ld", long(g_select.shown + 1));
  return true;
}
bool Drones(char* out, size_t size)
{
  static const char* const NAMES[3] = {"NODRONES", "DRONES", "ALLDRONES"};
  libc::snprintf(out, size, "%s", NAMES[g_select.drones % 3]);
  return true;
}
bool Feel(char* out, size_t size)
{
  static const char* const NAMES[3] = {"FEEDREG", "FEEDMORE", "FEEDFULL"};
  libc::snprintf(out, size, "%s", NAMES[g_select.force_feel % 3]);
  return true;
}
bool Gearbox(char* out, size_t size)
{
  if (!g_select.chosen)
    return false;
  libc::snprintf(out, size, g_select.transmission ? "AUTOTRANS" : "MANUAL");
  return true;
}

const Element ELEMENTS[] = {
    {256, 16, false, Frame},   {256, 64, false, Picture}, {256, 144, false, Number},
    {256, 200, false, Wheel},  {256, 248, false, Prompt}, {256, 40, true, Level},
    {256, 120, true, Grade},   {96, 320, true, Drones},   {256, 320, true, Feel},
    {416, 320, true, Gearbox},
};
constexpr int ELEMENT_COUNT = int(sizeof ELEMENTS / sizeof ELEMENTS[0]);
eng::Blit* s_blits[ELEMENT_COUNT] = {};
bool s_waiting_shown = false;

// Japanese textures are the English name with "J" in front, where there is one.
int32_t Find(const char* name)
{
  int32_t tex = -1;
  if (Japanese())
  {
    char j[eng::NAME_BYTES + 2];
    libc::snprintf(j, sizeof j, "J%s", name);
    if (eng::MBOX_FindTexture(j, 0, -1, 1, &tex))
      return tex;
  }
  return eng::MBOX_FindTexture(name, 0, -1, 1, &tex) ? tex : -1;
}

int ElementStep(eng::Blit* blit)
{
  const int32_t e = blit->spare[1];
  char name[eng::NAME_BYTES + 2];
  const int32_t tex =
      e >= 0 && e < ELEMENT_COUNT && ELEMENTS[e].name(name, sizeof name) ? Find(name) : -1;
  if (tex < 0)
  {
    eng::BlitVisible(blit, false);
    return 1;
  }
  // spare[0]: the texture it was sized for (-1 on creation). A hidden blit keeps its texture:
  // -1 in an instance ends the instance list.
  if (tex != blit->spare[0])
  {
    blit->spare[0] = tex;
    // Each texture at its own size, centred on the element.
    eng::ChangeBlitTexture(blit, nullptr, tex);
    if (blit->info)
    {
      blit->w = int16_t(blit->info->width);
      blit->h = int16_t(blit->info->height);
    }
    blit->x = int16_t(ELEMENTS[e].x - blit->w / 2);
    eng::UpdateBlit(blit);
  }
  eng::BlitVisible(blit, true);
  return 1;
}

void Waiting(bool shown)
{
  if (shown == s_waiting_shown)
    return;
  s_waiting_shown = shown;
  if (!shown)
  {
    screen_remove_all();
    return;
  }
  screen_font(1, false);
  if (g_tournament.on)
    screen_print(SCREEN_CENTRE, 276, "TOURNAMENT", 0, nullptr, 0);
  if (!Japanese())
  {
    screen_print(SCREEN_CENTRE, 296, "WAITING FOR OTHERS", 0, nullptr, 0);
    screen_print(SCREEN_CENTRE, 312, "TO JOIN", 0, nullptr, 0);
  }
}
} // namespace

void select_displays()
{
  const Select& s = g_select;
  for (int e = 0; e < ELEMENT_COUNT; e++)
  {
    const bool wanted = ELEMENTS[e].room ? s.room : s.panel;
    eng::Blit*& b = s_blits[e];
    if (!wanted)
    {
      if (b)
        eng::RemoveBlit(b);
      b = nullptr;
      continue;
    }
    if (b)
      continue;
    char name[eng::NAME_BYTES + 2];
    const int32_t tex = ELEMENTS[e].name(name, sizeof name) ? Find(name) : -1;
    // An element shown later (the gearbox, the prompt) starts on the frame's texture.
    const int32_t first = tex >= 0 ? tex : Find("PANEL01");
    if (first < 0)
      continue; // the select's library is not loaded
    b = eng::NewBlit(first, ELEMENTS[e].x, ELEMENTS[e].y);
    if (!b)
      continue;
    b->spare[1] = e;
    b->callback = ElementStep;
    ElementStep(b);
  }
  Waiting(s.waiting && !s.solo && (s.room ? s.locked : s.track_locked));
}

// The select room: a floor, the screen the track panel is seen on, and the turntable under
// the car select's camera with four pads, the highlighted one lit, a cage on the fourth, the
// posts and the level sign, and the shown four of the eight cars, each turning.
namespace
{
constexpr int PADS = 4;
constexpr float PI = 3.14159265f;
constexpr float ROOM_STEPS = 24; // the turntable's steps of pi
constexpr float PAD_RADIUS = 14, CAR_SPIN = 0.03f;
constexpr float ROTOR[3] = {0.58f, -14.0f, 0.53f}; // under the car select's camera
constexpr float FACING = -2.61f;                   // the camera's side of the turntable, about y
struct Room
{
  bool built;
  int16_t floor, screen, back, door, rotor, posts, level, cage;
  int16_t pad[PADS], car[PADS];
  int32_t pad_model, pad_lit_model;
  float angle, spin;
};
Room s_room = {};

void Turn(float a, float m[3][3])
{
  const float c = float(libc::cos(a)), s = float(libc::sin(a));
  const float r[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      m[i][j] = r[i][j];
}

int16_t Put(const char* name, float x, float y, float z)
{
  const float p[3] = {x, y, z};
  return eng::obj_create(eng::MBOX_FindObject(name, 0, -1, 0), p, nullptr, -1, 1);
}

// The car model `n` (0-7) of the select's car libraries.
int32_t CarModel(int32_t n)
{
  return eng::MBOX_FindObject("BODY", g_car_lib[n & 7], g_car_lib[n & 7], 0);
}

void RoomBuild()
{
  Room& r = s_room;
  r = Room{};
  r.floor = Put("CSELROOM", ROTOR[0], ROTOR[1] - 1.5f, ROTOR[2]);
  r.back = Put("CSELSCR_BAK", 23, 10.5f, 33);
  r.screen = Put("CSELSCREEN", 22.5f, 10.5f, 32);
  r.door = Put("CSELDOOR", -30, ROTOR[1] + 6, 30);
  r.rotor = Put("CSELROTOR", ROTOR[0], ROTOR[1], ROTOR[2]);
  r.posts = Put("CSELPOSTS", ROTOR[0], ROTOR[1] + 4, ROTOR[2]);
  r.level = Put("CSELCARLEVE", ROTOR[0], ROTOR[1] + 8.5f, ROTOR[2]);
  r.pad_model = eng::MBOX_FindObject("CSELPAD", 0, -1, 0);
  r.pad_lit_model = eng::MBOX_FindObject("CSELPAD1", 0, -1, 0);
  for (int k = 0; k < PADS; k++)
  {
    r.pad[k] = eng::obj_create(r.pad_model, ROTOR, nullptr, -1, 1);
    r.car[k] = eng::obj_create(CarModel(k), ROTOR, nullptr, -1, 1);
  }
  r.cage = Put("CSELCAGE", ROTOR[0], ROTOR[1], ROTOR[2]);
  r.angle = FACING;
  r.built = true;
}

void RoomRemove()
{
  Room& r = s_room;
  if (!r.built)
    return;
  const int16_t all[] = {r.floor, r.screen, r.back, r.door, r.rotor, r.posts, r.level, r.cage};
  for (int16_t o : all)
    if (o >= 0)
      eng::obj_remove(o);
  for (int k = 0; k < PADS; k++)
  {
    if (r.pad[k] >= 0)
      eng::obj_remove(r.pad[k]);
    if (r.car[k] >= 0)
      eng::obj_remove(r.car[k]);
  }
  r.built = false;
}

void RoomStep()
{
  Room& r = s_room;
  if (!r.built)
    return;
  const Select& s = g_select;
  const int32_t car = s.car < 0 ? 0 : s.car & 3;
  // The turntable turns the chosen pad to the camera, a step of pi / ROOM_STEPS a frame.
  const float target = FACING - float(car) * PI / 2, step = PI / ROOM_STEPS;
  const float d = target - r.angle;
  r.angle = d > step ? r.angle + step : d < -step ? r.angle - step : target;
  r.spin += CAR_SPIN;
  float m[3][3];
  Turn(r.angle, m);
  if (r.rotor >= 0)
    eng::obj_set(r.rotor, ROTOR, m);
  const int32_t set = s.shown >= 4 ? 4 : 0;
  for (int k = 0; k < PADS; k++)
  {
    const float a = r.angle + float(k) * PI / 2;
    const float pad[3] = {ROTOR[0] + PAD_RADIUS * float(libc::cos(a)), ROTOR[1] + 0.75f,
                          ROTOR[2] + PAD_RADIUS * float(libc::sin(a))};
    if (r.pad[k] >= 0)
    {
      eng::obj(r.pad[k])->model = k == car ? r.pad_lit_model : r.pad_model;
      eng::obj_set(r.pad[k], pad, m);
    }
    if (r.car[k] >= 0)
    {
      float spin[3][3];
      Turn(r.spin + float(k), spin);
      eng::obj(r.car[k])->model = CarModel(set + k);
      const float on[3] = {pad[0], pad[1] + 2.5f, pad[2]};
      eng::obj_set(r.car[k], on, spin);
    }
    if (k == PADS - 1 && r.cage >= 0)
    {
      const float over[3] = {pad[0], pad[1] + 3, pad[2]};
      eng::obj_set(r.cage, over, m);
    }
  }
}
} // namespace

namespace
{
SelectInput Input()
{
  SelectInput in{};
  in.now = game_clock();
  in.wheel4 = ctl::detent_index(ctl::g_ctl, 4, 1);
  in.wheel2 = ctl::detent_index_plain(ctl::g_ctl, 2, 1);
  in.gas = ctl::gas_press(ctl::g_ctl);
  in.level = g_buttons.level;
  in.edge = g_buttons.edge;
  in.trail = g_buttons.trail;
  in.debug_level = g_debug.level;
  in.shifter = g_options.shifter;
  return in;
}

// Detents while a choice is open: four for the track and the car, two for the gearbox.
void Feel()
{
  const Select& s = g_select;
  int32_t force = 0;
  if (g_state == TRKSEL || !s.chosen)
    force = ctl::detent_feel(ctl::g_ctl, 4, 30, 4);
  else if (!s.locked)
    force = ctl::detent_feel(ctl::g_ctl, 2, 45, 4);
  ctl::motor_output(ctl::g_ctl, force);
}
} // namespace

int32_t track_select_step()
{
  if (!s_room.built)
    RoomBuild();
  Feel();
  const int32_t t = track_select_frame(Input());
  RoomStep();
  select_displays();
  return t;
}

bool car_select_step()
{
  Feel();
  const bool done = car_select_frame(Input());
  RoomStep();
  select_displays();
  // The race's world replaces the room.
  if (done)
    RoomRemove();
  return done;
}

bool select_reverse()
{
  return g_select.solo;
}

bool select_alternate()
{
  return g_select.alternate;
}
} // namespace game
