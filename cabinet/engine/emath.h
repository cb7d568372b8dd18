// emath.h -- the 3D engine's maths: float vectors, 3 x 3 matrices (row-major, the rows the
// object's axes), frames (a matrix then a position), Euler angles and quaternions, the Q14
// vector form, the change between the engine's and the simulation's axis orders, and the
// integer helpers beside the fixed-point ones (cabinet/fixmath). Angles are radians.
#pragma once

#include <cstdint>

namespace eng
{
using Vec = float[3];
using Mat = float[3][3];
struct Frame
{
  float m[3][3];
  float p[3];
};
struct Quat
{
  float w, x, y, z;
};

float dot(const Vec a, const Vec b);
float dot_row1(const Vec v, const Mat m);
float dot_row2(const Vec v, const Mat m);
// Row vector times matrix: out[i] = sum over j of v[j] m[j][i]; the frame form adds p.
void vec_mat(const Vec v, const Mat m, Vec out);
void vec_frame(const Vec v, const Frame& f, Vec out);
// out = a b (out may be either).
void mat_mul(const Mat a, const Mat b, Mat out);
// The frame a within b: a's matrix times b's, a's position through b.
void frame_mul(const Frame& a, const Frame& b, Frame& out);
void mat_copy(const Mat from, Mat to);
void mat_identity(Mat m);

// Turns the matrix about its own axis by `angle`; nothing for |angle| <= 0.001.
void mat_rot_x(Mat m, float angle);
void mat_rot_y(Mat m, float angle);
void mat_rot_z(Mat m, float angle);
// From the identity: turned about y, then x, then z (each left out when 0).
void mat_euler(Mat m, float x, float y, float z);
// The same turn as mat_euler, as a quaternion (angles within 1e-7 of 0 taken as 0).
Quat quat_euler(float x, float y, float z);

// Scaled by 1 / the fast length (the distance estimate's); a length <= 0 scales by 1.
void normalise_fast(Vec v);
// Components not finite or of magnitude <= 0.001 left out of the length; a squared length
// not finite or <= 1e-10 leaves the vector as it is.
void normalise_safe(Vec v);
// Rows 0 and 2 normalised safely, row 1 = row 2 x row 0.
void orthonormalise(Mat m);
// NaN or infinity: 0; clamped to -1e6..1e6; magnitudes below 0.0001: 0.
float sanitise(float x);
float triple(const Vec a, const Vec b, const Vec c);
void cross(const Vec a, const Vec b, Vec out);

// The Q14 form: unit length 16384.
int32_t q14_length(const int16_t v[3]);
void q14_normalise(int16_t v[3]);
void q14_cross(const int16_t a[3], const int16_t b[3], int16_t out[3]);

// The heading (atan2 of x and z) and pitch (atan2 of y and the horizontal length's
// estimate) of a vector.
void heading_pitch(const Vec v, float& heading, float& pitch);

// The axis orders: forward (x, y, z) -> (y, -z, x), backward (x, y, z) -> (z, x, -y).
void axes_fwd(Vec v);
void axes_fwd(const Vec v, Vec out);
void axes_back(Vec v);
void axes_back(const Vec v, Vec out);
// The same change on the rows and the columns of a matrix.
void axes_fwd_mat(const Mat m, Mat out);
void axes_back_mat(const Mat m, Mat out);

int32_t mul14_sum(int16_t a, int16_t b, int16_t c, int16_t d); // ((a b + c d) 4) >> 16
int32_t scale14(int16_t a, int32_t b);                         // (a / 16384) b in float
int32_t idiv(int32_t a, int32_t b);                            // 0 for b 0
uint32_t udiv16(uint32_t a, uint16_t b);                       // 0 for b 0
void copy_m16(const int16_t from[3][3], int16_t to[3][3]);
void copy_m32(const int32_t from[3][3], int32_t to[3][3]);
uint32_t swap_halves(uint32_t w);
} // namespace eng
