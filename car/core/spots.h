// spots.h -- the attract demo's trackside camera spots of tracks 0-5. The game's shots and the
// track tool, which lays the generated roads past them, read the same tables.
#pragma once

#include <cstdint>

#include "car/core/math.h"

// Holds constant tables of fixed camera positions, one list per track, built at compile time. The
// macros write the entries, List pairs a table with its length, and g_tracksideSpots gathers the
// lists by track number. Readers walk a list from the front until the end height or the length
// stops them, so the order of the entries matters.
struct TracksideSpot
{
  uint32_t zoom; // low byte 1: the camera pulls in toward the car
  Vec3 position;
};
// The attract demo's camera spots of tracks 0-5, each list ended by a spot at y -999.
struct TracksideSpotList
{
  // Points at a constexpr table with static storage, so the list owns nothing and never needs
  // freeing.
  const TracksideSpot* spots;
  int count; // the table's length, the end spot included
};
// Compared exactly, which works because the tables store this same constant. A real spot must not
// use this height; the lowest one listed is -47.
inline constexpr float TRACKSIDE_SPOT_END = -999.0f;

namespace trackside_detail
{
// Z sets zoom to 1 and S sets it to 0. The nested braces follow the member order of TracksideSpot,
// so reordering that struct would break the tables. The whole-number arguments are constants a
// float holds exactly, so the braces accept them without a cast.
#define Z(x, y, z)                                                                                 \
  {                                                                                                \
    1,                                                                                             \
    {                                                                                              \
      x, y, z                                                                                      \
    }                                                                                              \
  }
#define S(x, y, z)                                                                                 \
  {                                                                                                \
    0,                                                                                             \
    {                                                                                              \
      x, y, z                                                                                      \
    }                                                                                              \
  }
// Where spots overlap, the earlier one wins. A point at x 2940, z 300 is 142 from (2946, 158) and
// 170 from (2924, 469), both within the 200 that camera_PlaceTrackside allows; the first is used,
// and with it the zoom.
inline constexpr TracksideSpot TRACKSIDE_TRACK0[] = {
    Z(1490, 560, 1920),         S(828, 533, 1780),  Z(1080, 547, 1120), Z(1994, 574, 1173),
    Z(2629, 598, 1217),         S(3704, 582, 1219), Z(4380, 518, 1156), Z(4907, 521, 1147),
    S(5200, 549, 384),          Z(4668, 580, -149), Z(4312, 580, -452), S(3049, 631, -958),
    S(2935, 714, -308),         Z(2946, 758, 158),  S(2924, 716, 469),  Z(2915, 641, 1694),
    S(0, TRACKSIDE_SPOT_END, 0)};
// The spots at (-1179, -5868) and (-1042, -5844) are about 139 apart, so between them their order
// decides which height is used.
inline constexpr TracksideSpot TRACKSIDE_TRACK1[] = {
    Z(2418, 210, -2761),  S(1696, 160, -2652), S(-1231, 95, -2252),  Z(-1801, -47, -3039),
    Z(-1692, -32, -5132), S(-1179, 24, -5868), S(-1042, -24, -5844), S(957, 92, -7121),
    S(3297, 101, -5942),  S(3475, 116, -4589), S(3397, 167, -2971),  S(0, TRACKSIDE_SPOT_END, 0)};
inline constexpr TracksideSpot TRACKSIDE_TRACK2[] = {
    Z(-240, 215, 1376),  S(762, 234, 2411),  S(2152, 191, 2496),         S(3103, 204, 2538),
    Z(4153, 216, 2441),  Z(4167, 240, 874),  S(2702, 433, 281),          S(2812, 557, -408),
    Z(1899, 575, -1295), S(784, 416, -2596), S(225, 370, -2822),         Z(26, 457, -1965),
    S(-70, 324, -330),   S(-42, 235, 474),   S(0, TRACKSIDE_SPOT_END, 0)};
inline constexpr TracksideSpot TRACKSIDE_TRACK3[] = {
    S(5540, 28, 273),    Z(5474, 240, -473),  Z(5474, 190, -1069), Z(6249, 205, -1048),
    Z(6244, 192, -1611), Z(5495, 273, -1573), Z(4632, 207, -1564), Z(3964, 71, -1395),
    S(3981, 128, -3232), S(7562, 9, -1700),   S(6597, 6, -592),    S(0, TRACKSIDE_SPOT_END, 0)};
inline constexpr TracksideSpot TRACKSIDE_TRACK4[] = {
    S(510, 35, 1891),   Z(1829, 20, 1500),  Z(2042, -2, 955),           S(1413, 14, 880),
    Z(2306, 240, 30),   Z(2977, 207, -335), Z(2629, 36, 828),           S(3178, 310, -127),
    Z(1260, 45, -1815), Z(733, 15, -1920),  Z(93, 15, -2194),           Z(-417, 13, -2133),
    Z(-400, 13, -1364), Z(-977, 14, -950),  S(-685, 8, -510),           S(-606, 15, 227),
    Z(-894, 15, 1128),  Z(-122, 75, 1982),  S(0, TRACKSIDE_SPOT_END, 0)};
// The longest table, with 20 spots and the end entry. Lengths differ between tracks, which is why
// a count travels with each pointer.
inline constexpr TracksideSpot TRACKSIDE_TRACK5[] = {
    S(-299, 136, 5750),         S(-339, 130, 3352),  Z(-777, 114, 1495),   S(85, 138, 1010),
    S(102, 138, -74),           S(-1138, 219, -511), S(-1134, 376, -1538), S(-1158, 188, -2991),
    S(-1376, 195, -3559),       S(-41, 178, -3554),  Z(1255, 241, -3066),  Z(1850, 192, -3022),
    S(1836, 290, -1488),        S(2629, 425, -1096), S(2927, 477, -439),   S(2882, 371, 524),
    Z(2509, 255, 1143),         Z(1817, 211, 1336),  S(1172, 117, 1416),   Z(358, 118, 2127),
    S(0, TRACKSIDE_SPOT_END, 0)};
#undef Z
#undef S

// N is deduced from the array, so adding a spot updates the count without another edit. It
// includes the end entry: track 0 has 16 spots and a count of 17.
template <int N> constexpr TracksideSpotList List(const TracksideSpot (&spots)[N])
{
  return {spots, N};
}
} // namespace trackside_detail

// Indexed directly by track number, so the caller must check for 0 to 5 first, as
// camera_PlaceTrackside does.
inline constexpr TracksideSpotList g_tracksideSpots[6] = {
    trackside_detail::List(trackside_detail::TRACKSIDE_TRACK0),
    trackside_detail::List(trackside_detail::TRACKSIDE_TRACK1),
    trackside_detail::List(trackside_detail::TRACKSIDE_TRACK2),
    trackside_detail::List(trackside_detail::TRACKSIDE_TRACK3),
    trackside_detail::List(trackside_detail::TRACKSIDE_TRACK4),
    trackside_detail::List(trackside_detail::TRACKSIDE_TRACK5)};
