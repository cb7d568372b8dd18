// sw.h -- the switches: two debouncers (the diagnostic word and the player controls) stepped
// once a frame, their events with auto-repeat, and the developer switches.
//
// Serves every operator screen and the game: sw_service, sw_read, sw_level, sw_repeat,
// sw_flush, sw_hook_set, sw_force, sw_debug, sw_diag_level.
#pragma once

#include <cstdint>

// The control word's bits.
enum : uint32_t
{
  SW_VIEW1 = 0x1,
  SW_VIEW2 = 0x2,
  SW_VIEW3 = 0x4,
  SW_MUSIC = 0x8,
  SW_TRACK1 = 0x10,
  SW_TRACK2 = 0x20,
  SW_TRACK3 = 0x40,
  SW_TRACK4 = 0x80,
  SW_GEAR1 = 0x100,
  SW_GEAR2 = 0x200,
  SW_GEAR3 = 0x400,
  SW_GEAR4 = 0x800,
  SW_VOL_UP = 0x1000,
  SW_VOL_DOWN = 0x2000,
  SW_JOIN = 0x8000,
  SW_ABORT = 0x40000,
  SW_TILT = 0x80000,
  SW_TEST = 0x100000,
  SW_REVERSE = 0x200000,
  SW_SERVICE = 0x400000,
};

// The two combined buttons held through the start that unlock the hidden self-test entries.
constexpr uint32_t SW_UNLOCK = SW_VIEW1 | SW_VIEW3;

// One debouncing step of both words (the frame service runs it).
void sw_service();
// The control events in `mask` since they were last read, each reported once; mask 0 gives
// the stable control word instead and clears nothing.
uint32_t sw_read(uint32_t mask);
uint32_t sw_level();
// Held bits of `mask` repeat their event after `delay` frames, then every `period` frames.
void sw_repeat(uint32_t mask, int delay, int period);
// Drops every pending event.
void sw_flush();
// A hook that replaces both raw reads (which: 0 diagnostic, 1 controls), or null.
void sw_hook_set(uint32_t (*hook)(int which));
// Bits the control word reads as held whatever the inputs say.
void sw_force(uint32_t bits);
// The stable diagnostic word.
uint32_t sw_diag_level();
// 0 unless the debug option "Debug Switches" is on; then the stable diagnostic word with the
// bits of `mask` replaced by toggles that flip on each new press.
uint32_t sw_debug(uint32_t mask);
