// course.h -- the centre line a generated track's road, paths and areas are laid along: a closed
// chain of stations, one at each collision segment's start. Tracks 6-18 keep a flat ring round
// the origin; the race tracks 0-5 run past their trackside camera spots in the spots' order,
// each spot beside the road and above it, over hills no steeper than the cars climb.
#pragma once

#include <array>
#include <vector>

namespace cartrack
{
using P3 = std::array<float, 3>;

struct Station
{
  P3 centre;   // on the road's surface
  P3 lateral;  // level and unit: the right of the driving direction (outward on the ring)
  P3 forward;  // level and unit
  float curve; // the centre line's turn per foot there, either sign
};

// The ring's radius (tracks 6-18).
float RingRadius(int track);
// Track t's stations (cached; the tool is single-threaded).
const std::vector<Station>& TrackCourse(int track);
// Whether track t's road is the flat ring.
bool CourseIsRing(int track);
// The centre line's point at fraction f of the way round (in the stations' order), moved
// lateral feet to its right and up feet above the road.
P3 CourseAt(int track, float f, float lateral, float up = 0);
// The driving direction at fraction f.
P3 CourseForward(int track, float f);
// The centre line's turn per foot at fraction f.
float CourseCurve(int track, float f);
// The centre line's length.
float CourseLength(int track);
// Lateral feet from the centre line to trackside spot s of track t (0-5), at the station
// nearest it horizontally, and the spot's height above the road there.
void CourseSpotClearance(int track, int s, float* lateral, float* height);
} // namespace cartrack
