// car.h -- the vehicle dynamics every car of a race runs: the four class blocks, tire records,
// the torque maps, set-up, placing and the step (controls, crash checks, drivetrain, road
// contact, loads, tires, drag, forces, integration, steering feedback, outputs). Feet,
// slugs, seconds and radians; x forward, y right, z down.
#pragma once

#include <cstdint>

#include "cabinet/sim/carstate.h"
#include "cabinet/sim/recover.h"
#include "cabinet/sim/road.h"

namespace sim
{
constexpr int CAR_COUNT = 8;
constexpr float GRAVITY = 32.2f;
// The input layer's crash setting (the crash limit in 100 lb). A car released from its
// recovery 2 ft above the path lands with up to some 22,000 lb of filtered force at speed:
// a lower limit crashes it again on every landing.
constexpr int32_t CRASH_SETTING = 400;

struct Tire // 100 bytes, the same in the class block and the car state
{
  float radius, lat_stiffness, lat_damping, a, mu;
  float a_used, mu_used;
  float inv_inertia;
  float static_load;
  // Derived from a, mu and the static load.
  float slip_limit, a_n, b2, c3, b2x2, c3x3, k, k2, k3, constant;
  float deflection; // the lateral relaxation state
  float spin;       // rad/s
  float torque;     // the applied drive and brake torque
  float fx, fy;
  uint8_t state; // TIRE_GRIP and on
  uint8_t pad[3];
};
static_assert(sizeof(Tire) == 100);

enum : uint8_t
{
  TIRE_GRIP = 10,
  TIRE_SPIN = 20,
  TIRE_SLIDE = 30,
  TIRE_AIR = 40,
};

struct CarClass
{
  const char* name;
  float mass;
  float inertia[3];
  float spring[4];
  float anti_roll[2];
  float bump[4], rebound[4];
  float steer_ratio, feedback_strength;
  int16_t feedback_limit[3]; // friction, centring at speed, centring at rest
  float drag_coeff, drag_const;
  Tire tire[4];
  float mount[4][3];
  float brake_balance;
  float engine_inertia, final_drive, clutch_capacity, unused;
  uint8_t rear_mean, split_by_load;
  float torque_scale[3]; // first, second, other gears
  float torque_scale2;
  float gear_ratio[6]; // by gear + 1: reverse, neutral, 1-4
  const int16_t (*map[2])[12];
  int16_t map_step, gears;
  float up_shift, down_shift;
};

// The class by index: taken modulo 4, a negative index as 0.
const CarClass& car_class(int index);
extern const int16_t TORQUE_MAP[10][12];
extern const int16_t TORQUE_MAP_LOOSE[10][12];

// The inputs of one step, as the input layer (or a drone) leaves them.
struct Controls
{
  int32_t steer;              // -4096..4096: a full lock
  int32_t gas, brake, clutch; // 0..4096
  int32_t gear;               // -1 reverse, 0 neutral, 1-4
  bool automatic;
  int32_t mode;      // 1 the engine drives, 2 the limiter
  int32_t idle_hold; // the input layer's idle-hold word
  int32_t crash_setting;
};

struct Car
{
  GroundCar g; // orientation, velocities, contact and corner points, wheels, corner forces
  int32_t number, model, class_index;
  bool present, collide, driven_here, human;
  bool finished, stopping, demo; // the brake applied gradually; the attract demo's pedals
  // Position: a coarse and a fine part per axis.
  float coarse[3], fine[3], pos[3];
  int16_t orient16[3][3];
  float quat[4]; // w, x, y, z
  float accel[3], force[3], moment[3];
  float gravity_world[3], gravity_body[3];
  float mount[4][3];
  float wheel_frame[4][3][3];
  int16_t wheel_frame16[4][3][3];
  float wheel_vel[4][3]; // the mount point's velocity in the wheel frame
  float rest[4];
  float wheel_force[4][3]; // body frame
  float brake_torque[4];
  float max_brake[4];
  Tire tire[4];
  // Set-up copies.
  float inv_mass, inv_inertia[3];
  float drag_coeff, drag_const;
  float steer_lock, feedback_gain, feedback_scale;
  float brake_temp[2], sound_base[3], crash_base;
  float radius;
  // Controls taken at the step's start.
  Controls in;
  float steer, throttle, brake, clutch;
  int32_t gear;
  bool automatic;
  // Drivetrain.
  float engine_speed, engine_torque, clutch_torque, ratio;
  float last_shift;
  float engine_sound[3];
  // Outputs.
  float speed, mph, rpm;
  int32_t launch;
  bool crashed;
  int32_t crash_level;
  float crash_limit, crash_filter;
  int32_t road_level, road_feel;
  float dt, inv_dt, time, time_airborne, fudge, base_fudge;
  uint32_t last_step_ms;
  float g_max, g_min;
  int16_t feedback_torque, feedback_friction, feedback_centring;
  // The start: where placing puts the car.
  float start_pos[3], start_off[3], start_quat[4];
  // Car-to-car collision.
  uint32_t damage;
  Recovery rec;
  float coll_moment[3];
  Snapshot snap; // what this cabinet last sent of it
};

// Set-up from the car's class (the start fields and flags kept).
void car_setup(Car& car, int class_index);
// Set-up, placing at the start, a ground search, one integration and the outputs.
void car_init(Car& car, const Road& road);
// One step of dt (car.dt, car.inv_dt set by the caller) with car.in.
void car_step(Car& car, const Road& road);

// Pieces of the step, for the tables that check them.
float brake_scale(float wheel_speed);
int32_t torque_lookup(Car& car, const int16_t map[10][12], float engine_speed, float throttle);
void integrate_position(Car& car, const float step[3]);

// A vector through an orientation whose rows are the body's axes in world space: body to
// world (M v) and world to body (w M).
void ToWorld(const float m[3][3], const float v[3], float out[3]);
void ToBody(const float m[3][3], const float w[3], float out[3]);

// A rotation matrix's quaternion (w, x, y, z) and back.
void mat_to_quat(const float m[3][3], float q[4]);
void quat_to_mat(const float q[4], float m[3][3]);

// The input layer's idle-hold word: set while the engine turns below 1000 rpm, so that it
// idles and a car at rest starts.
int32_t idle_hold(const Car& car);

// The step time from the game milliseconds since the car's last step.
float step_time(Car& car, uint32_t now_ms, float catch_up);

// The cars of the race, the local one first of the drones' round robin.
extern Car g_cars[CAR_COUNT];

// The developer switches held this frame (the game's second input word). While the first is
// held no car pushes another and every car here steps with a catch-up factor of 1.
constexpr uint32_t DEBUG_NO_COLLISION = 0x4000000;
extern uint32_t g_debug_switches;
} // namespace sim
