// road.h -- the track's road data ("roaddat.rom", kept in place where the game loaded it) and
// the ground search: for each wheel the road polygon under it, its contact offset, ground
// frame and suspension compression, and for each body corner its contact force. Axes: x
// forward, y right, z down; the file's integer positions are in 1/40 ft.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim
{
constexpr size_t ROAD_HEADER = 64;

struct RoadNode // 36 bytes
{
  int32_t parent; // -1 at the top
  int32_t ymin, ymax, xmin, xmax;
  int32_t child[4]; // > 0 a node, 0 an empty leaf, -k polygon list entry k
};

enum : uint16_t
{
  POLY_SURFACE = 0x000F,
  POLY_CODE = 0x00F0,
  POLY_BOOST = 0x0F00,
  POLY_CURVED = 0x1000,
};

struct RoadPoly // 28 bytes
{
  uint16_t flags;
  uint16_t code_a, code_b;
  int16_t frame[3][3]; // 1/16384: columns 0 and 1 the plane, column 2 the normal into the road
  int32_t vlist;       // entry in the vertex-list table
};

struct RoadVertex // 12 bytes
{
  int32_t x, y, z;
};

struct RoadSection // 164 bytes
{
  float origin[3];
  float frame[3][3];
  float lateral[3];
  float dir_neg[3], dir_pos[3];
  float width, length;
  float start_slope, end_slope;
  float neg_edge, neg_edge_d;
  float pos_edge, pos_edge_d;
  float slope_neg, slope_pos;
  uint8_t spare[8];
  int32_t path_pos[3];
  int16_t path_frame[3][3];
  int16_t path_value;
};

static_assert(sizeof(RoadNode) == 36 && sizeof(RoadPoly) == 28 && sizeof(RoadVertex) == 12 &&
              sizeof(RoadSection) == 164);

// The surface types the simulation tells apart.
enum : int32_t
{
  SURF_LOOSE = 1,
  SURF_WALL = 5, // not drivable
  SURF_NO_CONTACT = 6,
};

struct Road
{
  const RoadNode* nodes;
  const RoadPoly* polys;
  const RoadVertex* verts;
  const RoadSection* sections;
  const uint16_t* plist;
  const uint16_t* vlist;
  int32_t node_count, poly_count, vert_count, section_count, plist_count, vlist_count;
  uint16_t path_start, path_end, path_loop;
};

// Locates the tables of a loaded file (4-byte aligned, kept while the road is in use) and
// checks every count and index against its table. On a refusal `why` names what is wrong and
// the road is left empty, so that every search finds no road.
bool road_prepare(Road& road, const void* data, size_t size, const char** why);
// The road of the running race (set by road_use, empty before).
const Road& road_current();
void road_use(const Road& road);

// A wheel's contact with the road, kept from step to step.
struct WheelContact
{
  int32_t node; // the tree node at which the last search ended
  int32_t surface;
  uint16_t code, boost, road_a, road_b;
  float offset[3]; // the contact point in the ground frame: z the depth below the surface
  float ground[3][3];
  int16_t ground16[3][3];
  float compression; // clamped to -3..3
  float carried;     // the stored compression when positive, else 0
  float neg_c;       // -compression before the clamp
  float rate;        // ft/s, -40..40
};

// What one car's ground search reads and writes.
struct GroundCar
{
  float orient[3][3]; // body to world: world = M v
  float velocity[3];  // body frame
  float angular[3];   // body frame
  float mass, weight, dt, inv_dt;
  float contact[4][3]; // the wheels' contact points (world)
  float corner[4][3];  // the body corners (world)
  float corner_off[4][3];
  WheelContact wheel[4];
  float corner_force[4][3]; // body frame
  float collision_force[3];
};

// Sets every wheel's contact and every corner's force (the collision force is cleared).
void road_ground(const Road& road, GroundCar& car);

// The tree search for one point (1/40 ft) from `node`: the leaf's node, or -1 with no road.
int32_t road_find_cell(const Road& road, const int32_t p[3], int32_t node);
// The winning polygon of a cell for the point and its integer depth, -1 when none.
int32_t road_choose(const Road& road, int32_t node, const int32_t p[3], int32_t* depth);

// The section among first..last whose origin is nearest to pos across the ground (x and y),
// the first of equals; -1 when the range holds none.
int32_t road_nearest_section(const Road& road, const float pos[3], int32_t first, int32_t last);

// The body corners by car model 0-7, and the bounding radius they give.
struct CornerModel
{
  float front, rear, half_width, height;
};
const CornerModel& corner_model(int model);
void corner_offsets(int model, float out[4][3]);
float bounding_radius(int model);
} // namespace sim
