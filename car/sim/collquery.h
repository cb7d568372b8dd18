// collquery.h -- the world queries over the mapped collision data: the first polygon a segment
// hits (with a margin around outlines), the camera's clip against walls, the ground under a
// point, the two per-polygon tests and the smooth and tube surface frames.
#pragma once

#include <cstdint>

#include "car/core/math.h"
#include "car/sim/colldata.h"

// The cell coordinate of a world coordinate: its floor, cut to 16 bits.
int16_t coll_CellCoord(float v);

CollPolygon* coll_QuerySegment(const Vec3* start, Vec3* end, Matrix33* frame, float radius,
                               int smooth, int skippedClass);
int coll_CameraClip(Vec3* eye, const Vec3* focus);
CollPolygon* coll_FindGround(Vec3* point, Vec3* ground, Matrix33* frame);
// 1 inside the outline, -1 outside but within the margin of the first failing edge, 0 no
// contact.
int coll_TestPolygonSegment(const CollPolygon* poly, const Vec3* start, const Vec3* end, Vec3* hit,
                            Vec3* offset, Matrix33* frame, float marginSquared, int strict,
                            uint16_t* section);
int coll_TestPolygonBelow(const CollPolygon* poly, const Vec3* point, const Vec3* second,
                          Vec3* local, float* ceiling, uint16_t* section, Matrix33* frame,
                          float floorHeight);
void coll_SmoothSurfaceFrame(int section, const Vec3* point, Vec3* out, Matrix33* frame);
void coll_TubeSurfaceFrame(int section, const Vec3* point, Vec3* out, Matrix33* frame,
                           float threshold);
