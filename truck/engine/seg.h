// seg.h -- crossing tests of ground-plane segments; points are (x, z) float pairs.
#pragma once

// 1 when a-b and c-d cross. A cross product of -0.0 counts as negative, so segments sharing an
// end point (+0.0) with the other end on the positive side do not cross.
int seg_Crosses(const float* a, const float* b, const float* c, const float* d);

enum SegMeet
{
  SEG_MEET = 0,
  SEG_APART = 1,
  SEG_PARALLEL = 2 // parallel and overlapping
};

// The tolerant test: p3-p4 counts 1% longer beyond p4 and comparisons within 0.0001 do not
// reject. On SEG_MEET with out given, the meeting point (with its half-unit rounding term).
int seg_Intersect(const float* p1, const float* p2, const float* p3, const float* p4, float* out);

// 1 when |a - b| < eps.
int float_NearlyEqual(float a, float b, float eps);
