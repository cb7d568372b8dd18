// AdspCull.cpp -- the board's 3D pipeline between its object records and the geometry: culling
// by distance, level of detail and view, the far-to-near object list in the records' word 24,
// the six nearest objects, and the per-object steps that hand a record to AdspGeometry with this
// board's memories and depth list.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "console/base/fuzz_mark.h"
#include "voruzid/ClassicBoard/include/Adsp.h"
#include "voruzid/ClassicBoard/include/AdspGeometry.h"

// Decides which objects are worth drawing and feeds them to the geometry code. AdspCullObject
// tests one record, links it into the object list if it is visible, and may offer it to the table
// of near objects. The drawing steps share g_adsp and the static vertex table, so for each object
// AdspMatrixMultiply must run first, then AdspTransformVertices, then AdspTransformAndClip: each
// reads what the one before it left. Their polygons collect in g_adspDepth, which
// AdspEmitObjectOrder turns into the order list, so that step belongs after the last object.
AdspDepthList g_adspDepth;

namespace
{
int32_t Wrap(uint32_t v)
{
  return static_cast<int32_t>(v);
}
uint32_t U(int32_t v)
{
  return static_cast<uint32_t>(v);
}
int RecordBase(int n)
{
  return ADSP_FIRST_RECORD_WORD + ADSP_RECORD_WORDS * (n - 1);
}
int32_t Data32(int i)
{
  return Wrap(static_cast<uint32_t>(static_cast<uint16_t>(AdspDataRead(i))) << 16 |
              static_cast<uint16_t>(AdspDataRead(i + 1)));
}
void PutData32(int i, int32_t v)
{
  AdspDataWrite(i, static_cast<int>(U(v) >> 16));
  AdspDataWrite(i + 1, v & 0xFFFF);
}
int64_t Abs64(int32_t v)
{
  return std::llabs(static_cast<int64_t>(v));
}

// The data ROM, the current output bank and the depth list with the object's bias.
class BoardSink final : public AdspSink
{
public:
  int16_t Rom(uint32_t index) override { return AdspRomRead(static_cast<int>(index & 0x1FFFF)); }
  void Out(int32_t index, int value) override { AdspOutputWrite(index, value); }
  void Depth(int objectNumber, int32_t recordIndex, int32_t z) override
  {
    AdspInsertDepthSorted(g_adspDepth, objectNumber, recordIndex, Wrap(U(g_adsp.depthBias) + U(z)));
  }
};
BoardSink s_sink;
AdspTable s_table;
} // namespace

void AdspResetSortList()
{
  AdspResetDepthList(g_adspDepth);
}

void AdspResetBounds()
{
  for (auto& record : g_adsp.records)
  {
    // The largest distance a signed word holds marks an empty row, so nearer objects sort ahead of
    // it.
    record[0] = 32767;
    record[1] = 0xFFFF;
  }
}

// ---- culling -------------------------------------------------------------------------------
void AdspCullObject(int flagsWordIndex)
{
  AdspPipeline& p = g_adsp;
  const int base = flagsWordIndex - 17;
  const int n = (base - ADSP_FIRST_RECORD_WORD) / ADSP_RECORD_WORDS + 1;
  uint16_t flags = static_cast<uint16_t>(AdspDataRead(flagsWordIndex));
  int32_t d[3];
  for (int i = 0; i < 3; i++)
    d[i] = Wrap(U(p.worldPosition[i]) - U(p.values8169[i]));
  // A sum of absolute differences, not a true length; it is 64-bit because three 32-bit magnitudes
  // can exceed int32.
  const int64_t m = Abs64(d[0]) + Abs64(d[1]) + Abs64(d[2]);
  // Too far and without bit 0x0002, only bit 0 is cleared: the record's position words and link
  // keep their old contents.
  if (m > p.header[1] && !(flags & 0x0002))
  {
    AdspDataWrite(flagsWordIndex, flags & 0xFFFE);
    return;
  }
  flags &= static_cast<uint16_t>(~0x2000);
  if (!(flags & 0x0004) && m > p.header[0])
    flags |= 0x2000;
  int32_t v[3];
  // The shift is one more than the matrix's 14 fraction bits, so view space is at half scale: a
  // difference of 1000 against 16384 gives 500.
  for (int i = 0; i < 3; i++)
  {
    const int64_t sum = static_cast<int64_t>(d[0]) * p.matrix[i] +
                        static_cast<int64_t>(d[1]) * p.matrix[3 + i] +
                        static_cast<int64_t>(d[2]) * p.matrix[6 + i];
    v[i] = Wrap(static_cast<uint32_t>(static_cast<uint64_t>(sum >> 15)));
  }
  // The side planes |c| = z/2 are slanted, so a sphere of radius r needs about 1.118 r of slack
  // along the axis, which 9/8 covers. With r 180 and z 800, x 600 passes (600 - 202 <= 400) and x
  // 610 fails.
  const int64_t r = p.r0, r9 = 9 * r / 8, h = v[2] / 2;
  bool visible = v[2] + r >= ADSP_NEAR_Z;
  for (int i = 0; i < 2 && visible; i++)
    visible = v[i] < 0 ? -(v[i] + r9) <= h : v[i] - r9 <= h;
  flags = static_cast<uint16_t>((flags & 0xFFFE) | (visible ? 1 : 0));
  AdspDataWrite(flagsWordIndex, flags);
  // From here on z is the sphere's far edge plus the bias, and that value is stored, sorted and
  // measured.
  v[2] = Wrap(U(v[2]) + U(p.r0) + U(p.depthBias));
  for (int i = 0; i < 3; i++)
    PutData32(base + 18 + 2 * i, v[i]);
  // Cleared first so that a culled record carries no stale link; a visible one gets its real link
  // next.
  AdspDataWrite(base + 24, 0);
  if (visible)
    AdspLinkObjectByDepth(n, v[2]);
  if (flags & 0x8000)
    AdspComputeObjectDepth(n - 1, v);
}

// Inserts before the first record with a smaller z, so equal depths keep their arrival order:
// between 900 and 500, a 700 goes in the middle. Returns 2 when the object becomes the last one,
// otherwise 1.
int AdspLinkObjectByDepth(int objectNumber, int32_t z)
{
  AdspPipeline& p = g_adsp;
  int previous = 0, at = p.firstRecord;
  // The list holds only this run's records, at most one per record that fits.
  for (int step = 0; step < ADSP_LAST_RECORD && at >= 1 && at <= ADSP_LAST_RECORD; step++)
  {
    const int32_t az = Data32(RecordBase(at) + 22);
    if (Wrap(U(az) - U(z)) < 0)
      break;
    previous = at;
    at = AdspDataRead(RecordBase(at) + 24);
  }
  const bool last = !(at >= 1 && at <= ADSP_LAST_RECORD);
  AdspDataWrite(RecordBase(objectNumber) + 24, last ? 0 : at);
  if (previous == 0)
    p.firstRecord = objectNumber;
  else
    AdspDataWrite(RecordBase(previous) + 24, objectNumber);
  return last ? 2 : 1;
}

void AdspComputeObjectDepth(int recordIndex, const int32_t position[3])
{
  const int64_t m = Abs64(position[0]) + Abs64(position[1]) + Abs64(position[2]);
  AdspRecordNearObject(m, recordIndex, position);
}

void AdspRecordNearObject(int64_t m, int recordIndex, const int32_t position[3])
{
  auto& r = g_adsp.records;
  const auto distance = [&](int i) { return static_cast<int16_t>(r[i][0]); };
  if (m > 0xFFFF || m > distance(4))
    return;
  // Rows farther than m move down one and the last falls out: with 100, 200, 300, 400, 500 in rows
  // 0 to 4, m 250 shifts three rows and lands in row 2.
  int i = 4;
  for (; i >= 0 && distance(i) > m; i--)
    std::copy(std::begin(r[i]), std::end(r[i]), std::begin(r[i + 1]));
  uint16_t* rec = r[i + 1];
  rec[0] = static_cast<uint16_t>(m);
  rec[1] = static_cast<uint16_t>(recordIndex);
  for (int c = 0; c < 3; c++)
  {
    // Low word first here, the opposite of PutData32.
    rec[2 + 2 * c] = static_cast<uint16_t>(U(position[c]));
    rec[3 + 2 * c] = static_cast<uint16_t>(U(position[c]) >> 16);
  }
}

// ---- the per-object steps ------------------------------------------------------------------
namespace
{
AdspObject CurrentObject()
{
  const AdspPipeline& p = g_adsp;
  AdspObject o{};
  std::copy(std::begin(p.combined), std::end(p.combined), std::begin(o.matrix));
  std::copy(std::begin(p.viewPosition), std::end(p.viewPosition), std::begin(o.position));
  o.shadeBits = p.colourGroup;
  o.model = p.romIndex;
  o.objectNumber = p.objectCount;
  return o;
}
} // namespace

void AdspMatrixMultiply()
{
  AdspMatrixMultiply(g_adsp.objectMatrix, g_adsp.matrix, g_adsp.combined);
}

FUZZ_NO_HOOKS void AdspTransformVertices()
{
  g_adsp.groupTable = AdspTransformVertices(s_sink, CurrentObject(), s_table);
}

void AdspTransformAndClip()
{
  const AdspPipeline& p = g_adsp;
  AdspView view{};
  std::copy(std::begin(p.vectorB), std::end(p.vectorB), std::begin(view.light1));
  std::copy(std::begin(p.vectorA), std::end(p.vectorA), std::begin(view.light2));
  view.scaleX = p.words8164[0];
  view.scaleY = p.words8164[1];
  view.fog = p.words8164[2];
  view.fogStart = p.value7959;
  AdspTransformAndClip(s_sink, g_adsp.run, view, CurrentObject(), s_table, p.groupTable);
}

void AdspEmitObjectOrder()
{
  g_adsp.orderEnd = AdspEmitObjectOrder(s_sink, g_adsp.run, g_adspDepth);
}
