// carstate.h -- a car's state for the other cabinets: when a snapshot is due, the 180-byte
// car-state packet it is packed into, and the check of a received one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim
{
struct Car;

constexpr size_t CARSTATE_BYTES = 180;
constexpr uint16_t CARSTATE_NODE = 0x45;
constexpr uint32_t SNAPSHOT_MAX_MS = 201;       // a car sends at least this often
constexpr uint32_t SNAPSHOT_COUNTDOWN_MS = 125; // and not more often in the countdown
constexpr float SNAPSHOT_DRIFT2 = 0.0625f;      // (0.25 ft)^2 off its dead-reckoned place

// What this cabinet last sent for a car, and its counts.
struct Snapshot
{
  bool sent_once;
  uint32_t sent_ms;
  float pos[3], vel[3], fudge;
  uint32_t sent, skipped;
};

// Due: not resetting, and 201 ms since the last, or its dead-reckoned place 0.25 ft off.
bool snapshot_due(const Car& car, const Snapshot& last, uint32_t now_ms);
// The packet from the car's state (the first 16 bytes, the link layer's, left 0).
void carstate_pack(const Car& car, uint32_t now_ms, uint8_t out[CARSTATE_BYTES]);

// A received packet's fields.
struct CarState
{
  uint16_t node, number;
  float pos[3], vel[3], quat[4];
  int16_t torque;
  uint16_t rpm;
  uint32_t status, packed;
  float steer, tire_v[4], compression[4];
  uint32_t time_ms;
  float fudge, shadow_h[4], shadow_v[4], acc[3], angv[3];
  uint8_t checkpoint;
  int8_t lap, path_lap;
};

// Copies and checks every value: 0, or -2 at the first out of range, with "Bad %s[%ld] caught
// (%8.3g)" in `why` (its field's name, index and value).
int carstate_check(const uint8_t in[CARSTATE_BYTES], CarState& out, char* why, size_t why_size);

// After the step of a car this cabinet simulates: takes the snapshot when due and hands the
// packet to `send` (none in a solo race); in the countdown a car that sent within 125 ms is
// skipped.
void snapshot_after_step(const Car& car, Snapshot& last, uint32_t now_ms, bool countdown,
                         void (*send)(const uint8_t* packet, size_t n));
} // namespace sim
