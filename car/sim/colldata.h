// colldata.h -- the track's collision file, used where it lies in its loaded data set: flat
// polygons in 16-bit fixed point, a quadtree over the ground plane listing each cell's polygons,
// a closed chain of cross-sections for smooth and tube surfaces, and the rest poses of moving
// objects' polygons. Little-endian, but for the packed point and leaf lists (big-endian).
#pragma once

#include <cstdint>

#include "car/core/math.h"

struct CollHeader
{
  uint16_t sectionCount;
  uint16_t nodeCount;
  uint16_t polygonCount;
  uint16_t pointCount;
  uint16_t poseCount;
  uint16_t pointListBytes;
  uint8_t reserved[4];
};

// One cross-section of the chain; section i's successor is i + 1, the last one's is 0.
struct CollSection
{
  Vec3 origin;
  Matrix33 frame;     // rows lateral, up, forward
  Vec3 lateral;       // smooth: the lateral axis
  Vec3 forwardLeft;   // smooth: forward at the left edge
  Vec3 forwardRight;  // smooth: forward at the right edge
  float width;        // smooth: width; tube: with halfBand, radius + halfBand + 2.5
  float length;       // smooth: length on the centre line; tube: the flat band's half-width
  float startSlope;   // smooth: start edge z = x * slope; tube: offset added to local x
  float endSlope;     // smooth: end edge z = length + x * slope; tube: the section's length
  float leftEdge[2];  // smooth: left edge x = [0] + z * [1]
  float rightEdge[2]; // smooth: right edge x = [0] + z * [1]
  float tangent[2];   // smooth: the profile's vertical tangent at the left and right edge
  float unused[2];
};

struct CollNode
{
  int16_t parent; // -1 for the root
  uint8_t unused;
  uint8_t quadrants; // bit q: quadrant q is a child node; bit 4 + q: bit 16 of its leaf offset
  int16_t xmin, xmax, zmin, zmax;
  uint16_t word[4]; // child index, or the low 16 bits of the leaf-list offset
};

struct CollPolygon
{
  uint16_t flags;   // COLL_* below
  uint16_t surface; // bits 0-3 the point count; bits 4 and 5 special surfaces
  int16_t frame[9]; // rows x, y (the front normal), z; x 1/16384
  uint16_t pointList;
};

// A coordinate is (whole * 32 + fraction) / 32.
struct CollPoint
{
  int16_t x, y, z;
  uint16_t fractions; // bits 10-14 x, 5-9 y, 0-4 z
};

struct CollObjectPose
{
  uint16_t objectId;
  uint16_t polygon;
  int16_t frame[9]; // the rest frame
  uint16_t originPoint;
  CollPoint origin; // the rest origin
};

static_assert(sizeof(CollHeader) == 16 && sizeof(CollSection) == 132 && sizeof(CollNode) == 20 &&
              sizeof(CollPolygon) == 24 && sizeof(CollPoint) == 8 && sizeof(CollObjectPose) == 32);

constexpr uint16_t COLL_CLASS = 0x000F;
constexpr uint16_t COLL_IGNORED = 15;
constexpr uint16_t COLL_SMOOTH = 0x1000;
constexpr uint16_t COLL_TUBE = 0x2000;
constexpr uint16_t COLL_VISITED = 0x4000;
constexpr int COLL_MAX_POINTS = 15;
constexpr int COLL_CELL_MAX = 36;
constexpr uint16_t COLL_NO_PREFERRED = 0xFFFF;

// Classes 5 (ledges) and 6 (panes) bound the car's body but carry no wheel; 15 is ignored.
inline bool coll_IsLedgeOrPane(const CollPolygon* p)
{
  const int cls = p->flags & COLL_CLASS;
  return cls == 5 || cls == 6;
}
inline bool coll_CarriesWheels(const CollPolygon* p)
{
  return !coll_IsLedgeOrPane(p) && (p->flags & COLL_CLASS) != COLL_IGNORED;
}

// The loaded file (the track loader writes them) and the tables mapped from it.
extern void* g_collisionData;
extern uint32_t g_collisionBytes;
extern CollHeader* g_collHeader;
extern CollSection* g_collSections;
extern CollNode* g_collNodes;
extern CollPolygon* g_collPolygons;
extern CollPoint* g_collPoints;
extern CollObjectPose* g_collPoses;
extern uint8_t* g_collPointLists;
extern uint8_t* g_collLeafLists;
extern uint32_t g_collLeafBytes;
extern uint16_t g_collPoseCount;

// Why a file cannot be used (its counts against its length, node links, point and leaf lists,
// section and point indices, the 15-point and 36-polygon limits), or null when it can.
const char* coll_CheckData(const uint8_t* file, uint32_t size);
// Maps g_collisionData when it passes the check; otherwise says so once and maps nothing, so
// that every query finds an empty world.
void coll_MapData();
// Forgets the mapping (the file's set is gone).
void coll_Unmap();

float coll_DecodeCoord(int16_t whole, int fraction);
void coll_DecodePoint(const CollPoint* p, Vec3* out);
// Encodes with truncation toward zero, or with rounding to nearest.
void coll_EncodePoint(const Vec3* v, CollPoint* out, bool round);
void coll_DecodeFrame(const int16_t* frame, Matrix33* out);

// The quadrant of a node's rectangle that holds (x, z), and that quadrant's rectangle.
int coll_Quadrant(const CollNode* node, int x, int z);
void coll_CellRect(const CollNode* node, int q, int* x0, int* x1, int* z0, int* z1);
CollNode* coll_FindLeaf(CollNode* node, int16_t x, int16_t z, int* quadrant);
CollNode* coll_FindCell(CollNode* hint, int16_t x, int16_t z, int* quadrant);
// A cell's polygon indices into out[0..36), in the reverse of their stored order, the preferred
// one (when listed) first; returns how many.
int coll_CellCandidates(const CollNode* node, int q, uint16_t preferred, uint16_t* out);
// A polygon's points (point 0 the world origin, the rest local x and z), frame and section
// index; returns the point count.
int coll_DecodePolygon(const CollPolygon* poly, Vec3* points, Matrix33* frame, uint16_t* section);

void coll_DisableObjectPolygons(uint16_t objectId);
void coll_ResetObjectPolygons(uint16_t objectId);
void coll_RotateObjectPolygons(uint16_t objectId, const Vec3* pivot, const Matrix33* first,
                               const Matrix33* second);
void coll_TranslateObjectPoints(uint16_t objectId, const Vec3* offset);
