// gcarvis.cpp -- the cars' part models, scene objects, models by view and damage, and their
// places each frame.
#include "cabinet/game/gcarvis.h"

#include "cabinet/engine/elib.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcamera.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/geffect.h"
#include "cabinet/game/glater.h"
#include "cabinet/game/gload.h"
#include "cabinet/game/gworld.h"
#include "cabinet/libc/cab_math.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/sim/car.h"

namespace game
{
namespace
{
const char* const PART_NAMES[CAR_PARTS] = {
    "FRAME1", "WHEEL0", "WBLUR0",  "BRAKES1", "D0_WD1", "D0_WF1", "D0_WP1", "D0_WB1",
    "H0_L",   "H0_R",   "H1_L",    "H1_R",    "H2_L",   "H2_R",   "D0_FR1", "D1_FR1",
    "D2_FR1", "D0_FL1", "D1_FL1",  "D2_FL1",  "D0_RR1", "D1_RR1", "D2_RR1", "D0_RL1",
    "D1_RL1", "D2_RL1", "D0_TOP1", "D1_TOP1", "D2_TOP1"};
constexpr int32_t CARS = 8;
// Only the damage word's low 22 bits count without the Car Damage option: no panel levels.
constexpr uint32_t UNDAMAGED = 0x3FFFFF;
// The body's height over the road and each wheel's place about the body (x right, z ahead).
constexpr float RIDE = 2.5f, WHEEL_X = 3.1f, WHEEL_Y = -1.5f;
constexpr float WHEEL_SIDE[4] = {1, -1, 1, -1}, WHEEL_END[4] = {1, 1, -1, -1};
// A player's own panels are drawn see-through, so that the view through them stays open.
constexpr int32_t OWN_PANEL_ALPHA = 80;
// A wheel turning faster than this shows its blurred model; a brake pressed, the lights.
constexpr float BLUR_SPIN = 30.0f; // rad/s, some 20 mph
constexpr float BRAKE_LIT = 0.05f;
// The race view's root list, as the track's.
constexpr uint32_t RACE_LIST = 1;

CarScene s_car[CARS];
int32_t s_view[CARS];
int32_t s_cars = 0;
bool s_built = false;
uint32_t s_generation = 0;

void Clear(CarScene& s)
{
  s.body = s.brakes = s.hood_r = -1;
  for (int i = 0; i < 4; i++)
    s.wheel[i] = s.hub[i] = -1;
  for (int p = 0; p < 5; p++)
  {
    s.panel[p] = -1;
    s.panel_entry[p] = -1;
  }
  s.body_entry = -1;
}

bool DriverView(int32_t car)
{
  const uint8_t mode = camera_mode_used(g_camera.mode);
  return car == g_viewed_car && (mode == CAM_INCAR || mode == CAM_BUMPER);
}

// The car's damage word, as its simulation (here or, through the car states, elsewhere) marks it.
uint32_t Damage(int32_t car)
{
  return car >= 0 && car < sim::CAR_COUNT ? sim::g_cars[car].damage : 0;
}

void Show(int16_t object, bool shown)
{
  if (object < 0)
    return;
  if (shown)
    eng::obj_show(object, 1);
  else
    eng::obj_hide(object, 1);
}

bool OnGrid()
{
  return g_state == PREPLAY || g_state == PREPLAY2;
}

// The body's slot: in the driver's views the hood by the front's damage (not on the grid),
// in the others the brake lights.
void BodySlot(EffectSlot& slot, int run)
{
  if (!run)
  {
    slot.handler = nullptr;
    return;
  }
  const int32_t c = slot.car;
  CarScene& s = s_car[c];
  if (s_view[c] == VIEW_WRECK)
    return;
  if (!DriverView(c))
  {
    Show(s.brakes, sim::g_cars[c].brake >= BRAKE_LIT);
    return;
  }
  if (OnGrid())
    return;
  const int32_t hood = CAR_PARTS * c + PART_HOOD + 2 * damage_level(Damage(c), 1, g_options.damage);
  if (hood != s.body_entry)
  {
    object_show_model(s.body, hood);
    s.body_entry = hood;
  }
}

// A wheel's slot: its blurred model while it spins fast, where the parts are shown; the slot's
// frame remembers which is shown (-1 not yet).
void WheelSlot(EffectSlot& slot, int run)
{
  if (!run)
  {
    slot.handler = nullptr;
    return;
  }
  const int32_t c = slot.car;
  if (DriverView(c) || s_view[c] == VIEW_WRECK)
  {
    slot.frame = -1; // hidden: shown afresh when the parts come back
    return;
  }
  const float spin = sim::g_cars[c].tire[slot.part].spin;
  const int16_t blur = (spin < 0 ? -spin : spin) >= BLUR_SPIN;
  if (blur != slot.frame)
  {
    object_show_model(s_car[c].wheel[slot.part], CAR_PARTS * c + (blur ? PART_WBLUR : PART_WHEEL));
    slot.frame = blur;
  }
}

// A panel's slot: its model by its damage level (not on the grid).
void PanelSlot(EffectSlot& slot, int run)
{
  if (!run)
  {
    slot.handler = nullptr;
    return;
  }
  if (OnGrid())
    return;
  const int32_t c = slot.car;
  CarScene& s = s_car[c];
  const int p = slot.part;
  const int32_t entry = damage_model_entry(c, p, damage_level(Damage(c), p, g_options.damage));
  if (entry != s.panel_entry[p])
  {
    object_show_model(s.panel[p], entry);
    s.panel_entry[p] = entry;
  }
}
} // namespace

int32_t model_handle(int32_t entry)
{
  return entry >= 0 && entry < MODEL_HANDLES ? g_model_handles[entry] : -1;
}

void object_show_model(int16_t object, int32_t entry)
{
  const int32_t h = model_handle(entry);
  if (object < 0 || h < 0 || eng::obj(object)->model == h)
    return;
  eng::obj(object)->model = h;
  eng::obj_changed(object) = 1;
}

const char* car_part_name(int32_t p)
{
  return p >= 0 && p < CAR_PARTS ? PART_NAMES[p] : "";
}

int32_t car_slots_present()
{
  int32_t cars = 0;
  while (cars < CAR_SLOTS && g_car_slots[cars].kind)
    cars++;
  return cars;
}

void car_handles_load(bool load)
{
  const int32_t cars = load ? car_slots_present() : 0;
  char name[eng::NAME_BYTES + 1];
  for (int32_t c = 0; c < CARS; c++)
    for (int32_t p = 0; p < CAR_PARTS; p++)
    {
      const int lib = c < cars && c < CAR_SLOTS ? g_car_lib[c] : -1;
      libc::snprintf(name, sizeof name, "TEMP%s", PART_NAMES[p]);
      g_model_handles[CAR_PARTS * c + p] = lib >= 0 ? eng::MBOX_FindObject(name, lib, lib, 0) : -1;
    }
}

CarModels car_models_choose(int32_t car, int32_t view, uint32_t damage, bool damage_on,
                            bool driver_view)
{
  CarModels m{};
  const uint32_t word = damage_on ? damage : damage & UNDAMAGED;
  const int32_t base = CAR_PARTS * car;
  if (view == VIEW_WRECK)
    m.body = MODEL_WORLD_FIRST; // "HULKL1"
  else if (driver_view)
    m.body = base + PART_HOOD + 2 * damage_level(word, 1, damage_on);
  else
    m.body = base + PART_FRAME;
  for (int32_t i = 0; i < 4; i++)
    m.hub[i] = base + PART_WHEEL_PARTS + i;
  for (int32_t p = 0; p < 5; p++)
    m.panel[p] = damage_model_entry(car, p, damage_level(word, p, damage_on));
  m.parts_hidden = view == VIEW_WRECK || driver_view;
  return m;
}

void car_objects_build()
{
  car_objects_remove();
  const int32_t cars = car_slots_present();
  s_cars = cars < CARS ? cars : CARS;
  for (CarScene& s : s_car)
    Clear(s);
  for (int32_t c = 0; c < s_cars; c++)
  {
    CarScene& s = s_car[c];
    const int32_t base = CAR_PARTS * c;
    s.body = eng::obj_create(model_handle(base + PART_FRAME), nullptr, nullptr, -1, RACE_LIST);
    if (s.body < 0)
      continue;
    s.body_entry = base + PART_FRAME;
    s.brakes = eng::obj_create(model_handle(base + PART_BRAKES), nullptr, nullptr, s.body, 0);
    s.hood_r = eng::obj_create(model_handle(base + PART_HOOD + 1), nullptr, nullptr, s.body, 0);
    // The wheels' places from the frame's size: its half length less two feet ahead and behind.
    const eng::ModelRecord* rec = eng::model_record(model_handle(base + PART_FRAME));
    const float r2 = rec ? rec->radius * rec->radius : 0;
    const float half = r2 > 11.25f ? float(libc::sqrt(double(r2 - 11.25f))) : 5.5f;
    for (int i = 0; i < 4; i++)
    {
      const float at[3] = {WHEEL_SIDE[i] * WHEEL_X, WHEEL_Y, WHEEL_END[i] * (half - 2)};
      s.wheel[i] = eng::obj_create(model_handle(base + PART_WHEEL), at, nullptr, s.body, 0);
      s.hub[i] =
          eng::obj_create(model_handle(base + PART_WHEEL_PARTS + i), nullptr, nullptr, s.body, 0);
    }
    for (int p = 0; p < 5; p++)
    {
      s.panel_entry[p] = damage_model_entry(c, p, 0);
      s.panel[p] = eng::obj_create(model_handle(s.panel_entry[p]), nullptr, nullptr, s.body, 0);
      if (s.panel[p] >= 0 && c == LOCAL_CAR && !g_demo)
        eng::obj_set_alpha(s.panel[p], OWN_PANEL_ALPHA);
    }
    s_view[c] = -1;
    car_models_show(c, 0, true);
  }
  s_built = true;
  s_generation = eng::obj_generation();
  effects_build(s_cars);
  for (int32_t c = 0; c < s_cars; c++)
    if (s_car[c].body >= 0)
    {
      effect_slot_install(c, SLOT_BODY, BodySlot, 4);
      for (uint8_t i = 0; i < 4; i++)
        effect_slot_install(c, SLOT_WHEELS + i, WheelSlot, i);
      for (uint8_t p = 0; p < 5; p++)
        effect_slot_install(c, SLOT_PANELS + p, PanelSlot, p);
    }
  car_visuals_frame();
}

void car_objects_remove()
{
  effects_remove();
  if (s_built && s_generation == eng::obj_generation())
    for (int32_t c = s_cars - 1; c >= 0; c--)
      if (s_car[c].body >= 0)
        eng::obj_remove(s_car[c].body);
  s_built = false;
  s_cars = 0;
  for (CarScene& s : s_car)
    Clear(s);
}

void car_models_show(int32_t car, int32_t view, bool full)
{
  if (car < 0 || car >= s_cars || s_car[car].body < 0)
    return;
  CarScene& s = s_car[car];
  const CarModels m = car_models_choose(car, view, Damage(car), g_options.damage,
                                        view != VIEW_WRECK && DriverView(car));
  object_show_model(s.body, m.body);
  s.body_entry = m.body;
  eng::obj_show(s.body, 2);
  Show(s.brakes, false);
  Show(s.hood_r, false);
  for (int i = 0; i < 4; i++)
  {
    Show(s.wheel[i], !m.parts_hidden);
    Show(s.hub[i], !m.parts_hidden);
  }
  for (int p = 0; p < 5; p++)
    Show(s.panel[p], !m.parts_hidden);
  if (full)
    effects_hide(car);
  s_view[car] = view;
}

void car_visuals_frame()
{
  if (!s_built || s_generation != eng::obj_generation())
    return;
  for (int32_t c = 0; c < s_cars; c++)
  {
    CarScene& s = s_car[c];
    if (s.body < 0)
      continue;
    float pos[3], f[3];
    race_car_where(c, pos, f);
    const float rows[3][3] = {{f[2], 0, -f[0]}, {0, 1, 0}, {f[0], 0, f[2]}};
    const float at[3] = {pos[0], pos[1] + RIDE, pos[2]};
    eng::obj_set(s.body, at, rows);
    // The hood in the driver's views, the body in the others.
    const bool driver = DriverView(c);
    const bool shown_driver = s.body_entry == CAR_PARTS * c + PART_HOOD + 0 ||
                              s.body_entry == CAR_PARTS * c + PART_HOOD + 2 ||
                              s.body_entry == CAR_PARTS * c + PART_HOOD + 4;
    if (driver != shown_driver && s_view[c] != VIEW_WRECK)
      car_models_show(c, s_view[c] < 0 ? 0 : s_view[c], false);
    // The wheels, brake lights, panels and hood are kept by the car's part slots.
  }
}

const CarScene& car_scene(int32_t car)
{
  static CarScene none = []
  {
    CarScene s{};
    Clear(s);
    return s;
  }();
  return car >= 0 && car < CARS ? s_car[car] : none;
}
} // namespace game
