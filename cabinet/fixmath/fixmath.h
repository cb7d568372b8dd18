// fixmath.h -- integer angles and fixed-point helpers for the game's geometry and the race
// simulation: table-driven sine, arcsine and arctangent, Q14 and Q30 multiplies, the integer
// square root, rotations of Q14 and Q30 matrices about one axis and vector products.
//
// A short angle is 16 bits a turn (0x4000 a quarter), a long angle 32 bits (0x40000000).
// Q14: int16 with 1.0 = 16384. Q30: int32 with 1.0 = 2^30. Matrices are 3 x 3, row-major.
#pragma once

#include <cstdint>

namespace fx
{
// The tables, built from their formulas on first use (fx_tables_init builds them at once).
// sine[i] = round(16384 sin(i x 90 degrees / 256)); asine[i] = the short angle of
// asin(-1 + 2i / 256); atan[i] = round(0x2000 (4 / pi) atan(i / 256)).
void tables_init();
const int16_t* sine_table();
const int16_t* asine_table();
const uint16_t* atan_table();

int32_t mul14(int16_t a, int16_t b);             // (a b 4) >> 16
int32_t mul30(int32_t a, int32_t b);             // a b / 1.074e9 in float, truncated
int32_t muldiv(int32_t a, int32_t b, int32_t c); // a b / c in float, truncated; 0 for c 0
uint32_t isqrt(uint32_t n);                      // truncated square root

int16_t sin16(uint16_t angle);
int16_t cos16(uint16_t angle);
void sincos16(uint16_t angle, int16_t& s, int16_t& c);
int16_t sin32(uint32_t angle);
int16_t cos32(uint32_t angle);
// The arcsine table read as the sine table is by a long value (index bits 22-29, the low 22
// bits between two entries), negated.
int16_t acos32(uint32_t value);

uint16_t atan_ratio(uint32_t ratio);          // 0..0x8000 for 0..1; bit 15 gives 0x2000
uint16_t atan2u(uint16_t x, uint16_t y);      // first quadrant; 0 for (0, 0)
uint16_t atan2s(int16_t x, int16_t y);        // the quadrant from the signs
uint32_t atan2u_long(uint16_t x, uint16_t y); // atan2u << 16
// The ratio in bits 23-30 (index) and 16-22 (between two entries) of a 32-bit value, as a
// long angle; a negative value gives 0x20000000.
uint32_t atan_ratio_long(int32_t ratio);

using Mat14 = int16_t[3][3];
using Mat30 = int32_t[3][3];
// Rotation about one axis by its sine and cosine (Q14 or Q30), each row's two elements of
// the other axes mixed.
void rot14_x(Mat14 m, int16_t s, int16_t c);
void rot14_y(Mat14 m, int16_t s, int16_t c);
void rot14_z(Mat14 m, int16_t s, int16_t c);
void rot30_x(Mat30 m, int32_t s, int32_t c);
void rot30_y(Mat30 m, int32_t s, int32_t c);
void rot30_z(Mat30 m, int32_t s, int32_t c);
void widen14(const Mat14 in, Mat30 out); // each element << 16
// Row vector times matrix: out[i] = sum over j of v[j] m[j][i].
void vec30_mat(const int32_t v[3], const Mat30 m, int32_t out[3]);
// out[i] = v . (row i of m).
void vecf_mat(const float v[3], const float m[3][3], float out[3]);
void bytecopy(const void* from, void* to, uint32_t count);
} // namespace fx
