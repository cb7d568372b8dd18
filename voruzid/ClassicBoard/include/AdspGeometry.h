// AdspGeometry.h -- the 3D pipeline's geometry, apart from any one board: the matrix product,
// the transform of a model's vertices and normals, the walk over its groups and polygons with
// the range and back-face tests, shading and fog, the five-plane clip, the projection, the
// polygon records with their edge slopes, image polygons, and the depth list that orders the
// records far to near.
//
// A board's pipeline hands it its memories through an `AdspSink` (the data ROM, the output bank,
// where a record's depth goes, how an image polygon is written) and keeps one `AdspRun` of
// counters per run; the object loop, the culling and the object records stay the board's own.
//
// Model in the data ROM, 16-bit words from the model pointer on: 0 unused, 1 nv, 2 nn, then nv
// vertices (x, y, z) and nn normals (x, y, z, 1.14), then the group table position (the low 16
// bits of a word index in the model's 64K-word page). Group table: {polygon stream position
// (0 ends it), header: colour bits 0-5 (0 skips the group), polygon count bits 6-11 (0 is 1),
// type bits 12-15 (1 image polygons)}. A polygon in its stream: the normal's index, the vertex
// indices, 0xFFFF; indices count the transformed table from 1 (vertices, then normals).
//
// Everything coming from the ROM is bounded: at most ADSP_MAX_ENTRIES vertices and normals are
// transformed, a polygon naming entry 0, an entry past nv + nn or one not transformed is
// dropped, as is one of more than ADSP_MAX_POLYGON_VERTICES vertices; group tables and streams
// end at their page's end, and the walks' reads are bounded (ADSP_MAX_OBJECT_WALK). A clip that
// would need more than the polygon's vertices plus five (only a polygon that is not convex can)
// drops the polygon.
#pragma once

#include <cstdint>

constexpr int ADSP_MAX_POLYGONS = 490; // polygons a run
constexpr int ADSP_MAX_WORDS = 8100;   // output words used + polygons emitted, a run
constexpr int ADSP_BANK_WORDS = 8192;  // the output bank
constexpr int ADSP_MAX_ENTRIES = 2048; // transformed vertices and normals of a model
constexpr int ADSP_MAX_POLYGON_VERTICES = 32;
constexpr int ADSP_CLIP_VERTICES = ADSP_MAX_POLYGON_VERTICES + 5;
constexpr int ADSP_NEAR_Z = 100;
constexpr int ADSP_DEPTH_RECORDS = 544;
constexpr int32_t ADSP_PROJECTION_PAGE = 0x10000; // r(z) at this ROM word + z

struct AdspVertex
{
  int16_t x, y, z;
};
struct AdspPoint
{
  int16_t x, y;
};

// Counters of one run: the next output word (starts at 2), polygons emitted, the overflow flag,
// and the group and stream words the polygon walks have read.
struct AdspRun
{
  int32_t words = 2;
  int32_t polygons = 0;
  bool overflow = false;
  uint32_t walked = 0;
};
// The polygon walks read at most a page of group and stream words an object (a model's tables
// and streams lie in its page) and 16 pages a run.
constexpr uint32_t ADSP_MAX_OBJECT_WALK = 0x10000;
constexpr uint32_t ADSP_MAX_RUN_WALK = 0x100000;

// The view of a run: screen scales (used when the horizontal one is 1 or more), fog factor and
// fog start, the two light vectors (1.14).
struct AdspView
{
  int16_t light1[3], light2[3];
  int16_t scaleX, scaleY;
  int16_t fog;
  int32_t fogStart;
};

// One object as the geometry takes it: the combined rotation (AdspMatrixMultiply), its
// view-space position, the shade bits ORed into its colour words, the model's ROM word index
// and the object's number in the run.
struct AdspObject
{
  int16_t matrix[9];
  int32_t position[3];
  uint16_t shadeBits;
  int32_t model;
  int objectNumber;
};

// The transformed table: entries 1..count (x, y, z); nv + nn as the model gives them.
struct AdspTable
{
  int32_t count;
  int32_t named;
  int32_t entry[ADSP_MAX_ENTRIES + 1][3];
};

// A board's memories and depth list. Rom and Out take word indices; Out writes the low 16 bits.
// Depth receives each emitted record (its object, the record's word index, its max z). Image
// writes an image polygon's record; the default is AdspEmitImagePolygon.
class AdspSink
{
public:
  virtual ~AdspSink() = default;
  virtual int16_t Rom(uint32_t index) = 0;
  virtual void Out(int32_t index, int value) = 0;
  virtual void Depth(int objectNumber, int32_t recordIndex, int32_t z) = 0;
  virtual void Image(AdspRun& run, uint16_t word, const AdspPoint* points, int n, int32_t z,
                     int objectNumber);
};

// M = V^T O in 1.14: M[3i + j] = (O[j] V[i] + O[3 + j] V[3 + i] + O[6 + j] V[6 + i]) >> 14.
void AdspMatrixMultiply(const int16_t objectRotation[9], const int16_t viewRotation[9],
                        int16_t m[9]);
// Fills the table from the model; returns the group table's ROM word index.
int32_t AdspTransformVertices(AdspSink& sink, const AdspObject& object, AdspTable& table);
// Walks the groups from the group table and emits the object's polygons; stops at an overflow.
void AdspTransformAndClip(AdspSink& sink, AdspRun& run, const AdspView& view,
                          const AdspObject& object, const AdspTable& table, int32_t groupTable);

// The colour word of a flat or shaded polygon of colour value v with its normal (1.14).
uint16_t AdspShadePolygon(const AdspView& view, int v, const int16_t normal[3], int32_t maxZ);
int32_t AdspApplyFog(const AdspView& view, int32_t s, int32_t maxZ);
// Clips n vertices against the near plane and the four sides; the result (0 when nothing is
// left, or when the clip would overflow the buffers) is in `out`. `image`: the image polygons'
// rule (any vertex nearer than 200 drops it, no planes).
int AdspClipPolygon(const AdspVertex* in, int n, AdspVertex* out, bool image);
bool AdspCheckImageDepth(const AdspVertex* v, int n);
void AdspProject(AdspSink& sink, const AdspView& view, const AdspVertex* v, int n,
                 AdspPoint* screen);
// A scan record for the GSP's polygon fill (screen points clamped to 0..511).
void AdspEmitPolygon(AdspSink& sink, AdspRun& run, uint16_t word, const AdspPoint* points, int n,
                     int32_t maxZ, int objectNumber);
void AdspEmitImagePolygon(AdspSink& sink, AdspRun& run, uint16_t word, const AdspPoint* points,
                          int n, int32_t maxZ, int objectNumber);
// The polygon caps: true (and the flag set) when no record may be emitted; a record of `words`
// words must also leave room for the drawing order before the bank's end.
bool AdspOverflow(AdspRun& run, int words);

// Reciprocals of the edge slopes: 0, then 32768 / i up to 64, 2097152 / i from 65 to 511.
extern const uint16_t g_adspRecip[512];
int32_t AdspSlope(const AdspPoint& a, const AdspPoint& b, int32_t previous);
// The right chain's slope to its successor, the left chain's to its predecessor.
inline int32_t AdspRightSlope(const AdspPoint& r, const AdspPoint& next, int32_t previous)
{
  return AdspSlope(r, next, previous);
}
inline int32_t AdspLeftSlope(const AdspPoint& l, const AdspPoint& next, int32_t previous)
{
  return AdspSlope(l, next, previous);
}

// The depth list: records 0 and 1 far sentinels, 2 and 3 near ones, 4.. free. Keys run from the
// largest (far) to the smallest; a key within 16 of a neighbour's goes on its near side.
struct AdspDepthRecord
{
  int32_t key;
  uint16_t farLink, nearLink;
  uint16_t object, index;
};
struct AdspDepthList
{
  AdspDepthRecord r[ADSP_DEPTH_RECORDS];
  uint16_t freeHead;
};
void AdspResetDepthList(AdspDepthList& list);
void AdspInsertDepthSorted(AdspDepthList& list, int objectNumber, int32_t recordIndex, int32_t key);
// Writes the records' word indices less 1 far to near (at most 490) from run.words on, then
// 0xFFFF; returns the index of that 0xFFFF.
int32_t AdspEmitObjectOrder(AdspSink& sink, AdspRun& run, const AdspDepthList& list);
