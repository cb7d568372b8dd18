// gcarvis.h -- the cars on screen: each car's part models from its library ("TEMP" + the
// part's name), its scene objects (the body with its brake-light and hood companions, the
// four wheels with their hubs, the four side panels and the top), the models shown by the view
// and the damage, and the places the race gives the cars each frame.
//
// Serves the race load (car_handles_load, car_objects_build), the library releases
// (car_objects_remove) and the frame step (car_visuals_frame).
#pragma once

#include <cstdint>

namespace game
{
constexpr int CAR_PARTS = 29;
enum CarPart : int32_t
{
  PART_FRAME = 0,
  PART_WHEEL = 1,
  PART_WBLUR = 2,
  PART_BRAKES = 3,
  PART_WHEEL_PARTS = 4, // "D0_WD1" .. "D0_WB1", wheel order
  PART_HOOD = 8,        // "H0_L", "H0_R", "H1_L" .. "H2_R": level d's left at 8 + 2d
  PART_PANELS = 14,     // "D0_FR1" .. "D2_TOP1": panel p at level l is 14 + 3p + l
};
constexpr int32_t VIEW_WRECK = 8;
// Part p's name ("FRAME1" .. "D2_TOP1"), "" past them.
const char* car_part_name(int32_t p);
// The race's cars: the car slots filled, in order.
int32_t car_slots_present();
// The present cars' part handles from their libraries (with `load`); -1 elsewhere.
void car_handles_load(bool load);
// The model-handle table's entry `entry` (-1 outside it), and an object shown with it (nothing
// for no object or no model; marked changed only when the model changes).
int32_t model_handle(int32_t entry);
void object_show_model(int16_t object, int32_t entry);

// What car `car` shows for view `view` (VIEW_WRECK the wreck) with damage word `damage`:
// handle-table entries for the body, each wheel's hub and each panel (0-3 the sides, 4 the
// top), and whether the wheels, hubs and panels are hidden (the wreck, or the viewed car in
// the driver's and bumper views, where only the body (the hood) stays).
struct CarModels
{
  int32_t body;
  int32_t hub[4];
  int32_t panel[5];
  bool parts_hidden;
};
CarModels car_models_choose(int32_t car, int32_t view, uint32_t damage, bool damage_on,
                            bool driver_view);

// Every present car's scene objects made from its handles, then its models shown; none for a
// car whose library has no frame.
void car_objects_build();
// Removed (before their libraries go); nothing when none are built or the scene was emptied.
void car_objects_remove();
// Car `car`'s models shown for `view`; with `full` the effect objects hidden too.
void car_models_show(int32_t car, int32_t view, bool full);
// Each frame: each car where the race puts it, its panels following its damage word (not
// while the race is still on the grid), its hood or body following the camera.
void car_visuals_frame();

// What the frame step shows of car c, for the tests: its body's and panels' current
// handle-table entries and scene objects (-1 none).
struct CarScene
{
  int16_t body, brakes, hood_r, wheel[4], hub[4], panel[5];
  int32_t body_entry, panel_entry[5];
};
const CarScene& car_scene(int32_t car);
} // namespace game
