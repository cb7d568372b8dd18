// gfx.h -- 2D tests over (x, y) pairs that both 3D racers run.
#pragma once

// Non-zero when the point is on the same side of every edge of the convex polygon.
int gfx_PointInPolygon2D(int n, const float* points, float px, float py);
// 0 the segments p1-p2 and p3-p4 intersect (the meeting point into meet when it is given), 1
// they do not, 2 parallel within 1e-15 and overlapping in range.
int gfx_SegmentsIntersect2D(const float* p1, const float* p2, const float* p3, const float* p4,
                            float* meet = nullptr);
