// gfog.h -- the track's fog through the graphics library's 64-entry fog table: linear between
// a near and a far distance, exponential with a density, or flat; the frame's choice.
//
// Serves the game step (fog_frame) and the fog volumes to come (fog_exp); the table builders
// are open for the tests.
#pragma once

#include <cstdint>

namespace game
{
constexpr int FOG_ENTRIES = 64;
// Entry i at the library's w of i: 0 up to `near`, rising to density x 255 at `far`, density
// x 255 beyond (near = far: the density straight after near).
void fog_table_linear(float near, float far, float density, uint8_t out[FOG_ENTRIES]);
// 255 x (1 - E_i) / (1 - E_63), E_i = exp(-density x w_i) (an exponent below -50 is 0), the
// ratio kept in 0..1, the entry at most `maximum`; density 0 clears the table.
void fog_table_exp(float density, int32_t maximum, uint8_t out[FOG_ENTRIES]);
// Sent to the library with the colour, fog on; the linear one only when a value changed.
void fog_linear(float near, float far, float density, uint32_t colour);
void fog_exp(float density, int32_t maximum, uint32_t colour);
void fog_flat(int32_t value, uint32_t colour);
// A fog volume's exponential density at `clearance` (the squared distance beyond its reach)
// from a volume of `radius`: the full density inside, none from three times its square.
float fog_volume_density(float clearance, float radius);
// In the race and attract states: the nearest fog volume's exponential fog while it reaches
// the viewed car, else the track's linear fog.
void fog_frame();
} // namespace game
