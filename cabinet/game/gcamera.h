// gcamera.h -- the race cameras: the player's three views with their lamps, the demo's ten
// modes cut at random, the follow placement and the chase view, the zoom cheat, the
// select rooms' keyframe camera and the field-of-view list.
//
// Serves the game flow (camera_default, camera_reset, camera_start, camera_step,
// select_camera_step, fov_step) and its tests (follow_place, camera_basis, zoom_distance).
#pragma once

#include <cstdint>

namespace game
{
// What the cameras read of the viewed car, in the engine's axes (y up).
struct CameraCar
{
  float pos[3];
  float orient[3][3]; // rows: right, up, forward
  float velocity[3];
  float motion2[3];        // the car state's second motion vector (the far chase's)
  float contact[4];        // per wheel, positive on the ground
  float compression[2];    // the front suspensions'
  float force[2][4];       // per axis the four force accumulators, read this frame
  float vertical_velocity; // up positive
  float road_shake;        // the road's shake value
  int32_t reset_state;     // negative while the car runs normally
  int32_t road_point;      // its nearest road path point
};

enum : uint8_t
{
  CAM_INCAR = 1,
  CAM_BUMPER = 2,
  CAM_CHASE = 3,
  CAM_FAR = 4,
  CAM_ORBIT = 5,
  CAM_ROADSIDE = 6,
  CAM_FLYIN = 7,
  CAM_DEMO_CHASE = 8,
  CAM_PATH = 9,
  CAM_DEMO_FRONT = 10,
};

struct Camera
{
  uint8_t mode, last_view;
  float chase_d, chase_h;
  bool zoom_held;
  int32_t zoom_press_ms;
  float zoom_start;
  float pos[3];
  float m[3][3]; // rows: right, up, forward
  float shake[2], shake_v;
  int32_t next_cut_ms;
  float fixed[3];       // mode 6's roadside point, mode 7's start
  int32_t fly_frame;    // mode 7's frames so far
  int32_t path_point;   // mode 9's
  int32_t path_frames;  // mode 9's frames at this point
  float b1, b2;         // the chase view's blends
  int32_t side_hold_ms; // the follow placement's side hold (-1 not running)
  float last_side;
  int32_t last_ms;
  int32_t fov_index;
};
extern Camera g_camera;
// The camera of the demo's last frame, for its credit display.
extern Camera g_demo_camera;

constexpr int FOV_COUNT = 10;
extern const float g_fov_list[FOV_COUNT];

// The camera's mode as it is used: anything but 1-10 is the chase.
uint8_t camera_mode_used(uint8_t mode);
// Mode 3, view 3, the chase distance and height of a race (16, 6) or a demo (30, 18).
void camera_reset();
// The fixed camera of start-up and of the results' end: at the origin, looking along z.
void camera_default();
// At the race load: the reset, then the fly-in from 4 road-path points ahead, 5 above.
void camera_start(const CameraCar& car);
// Each frame of a race or demo: the mode's choice (the demo's cuts or the VIEW buttons and
// their lamps), the zoom, a developer's next car to view, the placement, the camera handed
// to the engine (and kept for a demo's credit display), then the other cars' markers.
void camera_step(const CameraCar& car);

// The follow placement for distance d and height h: the offset from the car, and its
// closeness (1 standing, 0 at 80 and above).
void follow_place(const CameraCar& car, float d, float h, bool mode8, bool use_motion2,
                  float out[3], float* closeness);
// Rows right, up, forward looking along `dir` with `up` (nullptr: straight up) as up.
void camera_basis(const float dir[3], const float* up, float m[3][3]);
// The zoom's chase distance after `held_ms` from a press at distance `start`.
float zoom_distance(int32_t held_ms, float start);

// The select rooms' camera: a move request starts the move to the next station.
void select_camera_reset();
void select_camera_step(bool move_request);
int32_t select_camera_station();

// Debug switch 0x200000 pressed: the next field of view.
void fov_step();
} // namespace game
