// cab_math.h -- the image's maths library: square root, the circular functions and their
// inverses, exponential, logarithms and powers, in double and float. One source for both
// builds, independent of the rounding mode (the board runs toward zero), with no host call.
//
// An argument outside a function's domain (a square root of a negative, a logarithm of 0)
// is given to the error hook with the function's name, and the function returns 0.
#pragma once

namespace libc
{
enum MathErr : int
{
  MATH_DOMAIN = 1, // outside the domain: sqrt(-1), asin(2), pow(-2, 0.5)
  MATH_SING = 2,   // at a singularity: log(0), pow(0, -1)
};
using MathErrHook = void (*)(const char* function, double arg, MathErr kind);
// The hook argument errors go to (none: they are only answered by 0).
void math_set_hook(MathErrHook hook);

double fabs(double x);
double trunc(double x);
double floor(double x);
double ceil(double x);
double fmod(double x, double y);
double sqrt(double x);
double sin(double x);
double cos(double x);
double tan(double x);
double asin(double x);
double acos(double x);
double atan(double x);
double atan2(double y, double x);
double exp(double x);
double log(double x);
double log10(double x);
double pow(double x, double y);

float fabsf(float x);
float sqrtf(float x);
float sinf(float x);
float cosf(float x);
float tanf(float x);
float asinf(float x);
float acosf(float x);
float atanf(float x);
float atan2f(float y, float x);
float expf(float x);
float logf(float x);
float powf(float x, float y);
float floorf(float x);

constexpr double PI = 3.14159265358979323846;
} // namespace libc
