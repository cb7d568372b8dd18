// PlovzekAdsp.cpp -- the tube racer's 3D pipeline: start modes, view, object loop, culling,
// models, emission through the polygon board's geometry, the depth list and the output.
#include "voruzid/Plovzek_Unit/include/PlovzekAdsp.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "console/base/fuzz_mark.h"
#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"
#include "voruzid/ClassicBoard/include/Adsp.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"

// Runs one pass of the 3D pipeline inside the 68010's start write: it takes the view and object
// records from data memory, culls and projects each object, and leaves polygons and a depth order
// in the output bank. PlovzekAdspStart picks between doing nothing, a reset and a drawing pass by
// the mode word. The steps hand their values on through the global state rather than arguments, so
// the view must be read before the object loop, and culling must precede processing. The shared
// geometry calls back through the sink, which feeds the ROM, the output and the depth list.
PlovzekAdspState g_plovzekAdsp;

namespace
{
// The first four depth records are fixed sentinels, two at each end; polygons take records from
// FIRST_NODE up. Keys grow along the far links.
constexpr int FAR0 = 0, FAR1 = 1, NEAR2 = 2, NEAR3 = 3, FIRST_NODE = 4;

// Sums go through unsigned and back so that an overflow wraps at 32 bits instead of being
// undefined.
uint32_t U(int32_t v)
{
  return static_cast<uint32_t>(v);
}
int32_t Wrap(uint32_t v)
{
  return static_cast<int32_t>(v);
}
uint16_t Word(int i)
{
  return static_cast<uint16_t>(AdspDataRead(i));
}
int32_t Data32(int i)
{
  // High word first: words 0x0001 and 0x8000 give 0x00018000, which is 98304.
  return Wrap(static_cast<uint32_t>(Word(i)) << 16 | Word(i + 1));
}

// The board's memories for the geometry: the data ROM by its own bounds, the bank being written,
// the depth list by the object's offset, image polygons through this pipeline's emission.
class TubeSink final : public AdspSink
{
public:
  int16_t Rom(uint32_t index) override { return PlovzekAdspRomWord(index); }
  void Out(int32_t index, int value) override { AdspOutputWrite(index, value); }
  void Depth(int objectNumber, int32_t recordIndex, int32_t z) override
  {
    PlovzekAdspWalkObjects(objectNumber, recordIndex, z);
  }
  void Image(AdspRun&, uint16_t word, const AdspPoint* points, int n, int32_t z,
             int objectNumber) override
  {
    PlovzekAdspEmitPolygon(word, points, n, z, objectNumber);
  }
};
TubeSink s_sink;
AdspTable s_table;

void WriteIdentity()
{
  PlovzekAdspState& a = g_plovzekAdsp;
  for (int i = 0; i < 9; i++)
    a.matrix[i] = i % 4 == 0 ? 0x4000 : 0;
}
} // namespace

FUZZ_NO_HOOKS int16_t PlovzekAdspRomWord(int64_t index)
{
  // An index outside the ROM reads as 0, so a wild model position yields zeros rather than a stray
  // read.
  if (index < 0 || index >= PLOVZEK_ADSP_ROM_WORDS)
    return 0;
  const uint8_t* p = PlovzekAdspDataRom() + 2 * index;
  return static_cast<int16_t>(p[0] | p[1] << 8);
}

void PlovzekAdspStart()
{
  // Counted and noted before the mode is looked at, so a start that draws nothing shows up here
  // too.
  g_plovzek.adspStarts++;
  g_plovzek.adspRunBank = g_adsp.bank;
  g_plovzek.adspRunBusy = g_plovzek.adspBusy;
  const uint16_t mode = g_adspPort.h;
  if (mode & 0x01)
    return;
  if (mode & 0x10)
  {
    PlovzekAdspRun();
    return;
  }
  // Only a zero run word lets a drawing pass begin. Both a reset and a finished pass leave 0xFFFF
  // there, so it has to be cleared again before the next one.
  if (Word(PLOVZEK_ADSP_RUN_WORD) != 0)
    return;
  PlovzekAdspReadView();
  PlovzekAdspState& a = g_plovzekAdsp;
  a.objects = 0;
  a.otherCounter = 0;
  // Must follow the view read, which loads this field with the zero just tested;
  // PlovzekAdspRestore then writes 0xFFFF to data memory.
  a.runWord = 0xFFFF;
  PlovzekAdspObjectLoop();
  PlovzekAdspRestore();
}

void PlovzekAdspRun()
{
  PlovzekAdspReset();
  PlovzekAdspResetDepthList();
  AdspResetBounds();
  PlovzekAdspRestore();
}

void PlovzekAdspReadView()
{
  PlovzekAdspState& a = g_plovzekAdsp;
  a.fogStart = Data32(0x1F17);
  for (int i = 0; i < 3; i++)
  {
    a.screen[i] = AdspDataRead(0x1FE4 + i);
    a.viewPosition[i] = Data32(0x1FE9 + 2 * i);
    a.vectors[0][i] = AdspDataRead(0x1FEF + i);
    a.vectors[1][i] = AdspDataRead(0x1FF2 + i);
  }
  for (int i = 0; i < 9; i++)
    a.matrix[i] = AdspDataRead(0x1FF5 + i);
  a.word1FFE = AdspDataRead(0x1FFE);
  a.runWord = Word(PLOVZEK_ADSP_RUN_WORD);
  for (int b = 0; b < 6; b++)
    for (int w = 0; w < 8; w++)
      a.saved[b][w] = Word(PLOVZEK_ADSP_SAVED_BLOCKS + 8 * b + w);
}

// Puts back the run word and the six saved blocks. After a reset the blocks come from whatever the
// last view read left in the state, as the reset does not load them.
void PlovzekAdspRestore()
{
  const PlovzekAdspState& a = g_plovzekAdsp;
  AdspDataWrite(PLOVZEK_ADSP_RUN_WORD, a.runWord);
  for (int b = 0; b < 6; b++)
    for (int w = 0; w < 8; w++)
      AdspDataWrite(PLOVZEK_ADSP_SAVED_BLOCKS + 8 * b + w, a.saved[b][w]);
}

void PlovzekAdspReset()
{
  PlovzekAdspState& a = g_plovzekAdsp;
  WriteIdentity();
  for (auto& v : a.vectors)
  {
    v[0] = v[1] = 0;
    v[2] = -16383;
  }
  a.runWord = 0xFFFF;
  AdspDataWrite(PLOVZEK_ADSP_RUN_WORD, 0xFFFF);
  for (int i = 0; i < 3; i++)
  {
    AdspDataWrite(0x1FEF + i, a.vectors[0][i]);
    AdspDataWrite(0x1FF2 + i, a.vectors[1][i]);
  }
  for (int i = 0; i < 9; i++)
    AdspDataWrite(0x1FF5 + i, a.matrix[i]);
  a.run = AdspRun{};
  a.run.words = 0;
  // Both banks hold an empty result.
  for (int bank = 0; bank < 2; bank++)
  {
    uint8_t* out = BoardAdspProgramRam(bank);
    // Word 0 holds 3, the index of the closing 0xFFFF, as after a drawing pass. Words are stored
    // low byte first.
    const uint16_t empty[4] = {3, 2, 0, 0xFFFF};
    for (int i = 0; i < 4; i++)
    {
      out[2 * i] = static_cast<uint8_t>(empty[i]);
      out[2 * i + 1] = static_cast<uint8_t>(empty[i] >> 8);
    }
  }
  g_adsp.bank = 1;
  g_plovzek.adspBankFlag = 0;
}

void PlovzekAdspResetDepthList()
{
  PlovzekAdspState& a = g_plovzekAdsp;
  AdspResetDepthList(a.depth);
  // The sentinels make a ring: the far end's far side is the near end.
  a.depth.r[FAR0].farLink = NEAR3;
  a.depth.r[NEAR3].nearLink = FAR0;
  a.nodes = FIRST_NODE;
  // No polygon yet, so the first insertion starts its walk from the near sentinel's far link.
  a.lastInserted = -1;
}

void PlovzekAdspObjectLoop()
{
  PlovzekAdspState& a = g_plovzekAdsp;
  a.run = AdspRun{};
  a.secondCounter = 3;
  a.objects = 0;
  PlovzekAdspResetDepthList();
  AdspResetBounds();
  for (int k = 0; k < PLOVZEK_ADSP_MAX_RECORDS; k++)
  {
    const int base = PLOVZEK_ADSP_FIRST_RECORD + PLOVZEK_ADSP_RECORD_WORDS * k;
    AdspDataWrite(0x1FE3, 0);
    if (Word(base) == 0xFFFF)
      break;
    a.nearModel = Word(base) & 0xFFF;
    a.farModel = Word(base + 1) & 0xFFF;
    for (int i = 0; i < 9; i++)
      a.objectMatrix[i] = AdspDataRead(base + 2 + i);
    for (int i = 0; i < 3; i++)
      a.position[i] = Data32(base + 11 + 2 * i);
    a.farLimit = Data32(base + 17);
    a.nearLimit = Data32(base + 19);
    a.radius = AdspDataRead(base + 21);
    a.depthOffset = AdspDataRead(base + 22);
    a.flags = Word(base + 23);
    a.drawn = true;
    a.extra = (a.flags & 0x8000) != 0;
    a.far = false;
    PlovzekAdspCullObject();
    // Needs the view position the cull has just worked out. Beyond the far limit that position is
    // not computed, which is why the cull clears this request there; an object dropped by the
    // later tests still gets its depth.
    if (a.extra)
      AdspComputeObjectDepth(k, a.view);
    // Bit 0 hands the cull's verdict back in the record: flags 0x8100 become 0x8101 when drawn. It
    // is written before processing, so an overflow does not lose it.
    AdspDataWrite(base + 23, (a.flags & 0xFFFE) | (a.drawn ? 1 : 0));
    // An overflow ends the loop, yet the polygons gathered so far are still closed and ordered
    // below.
    if (a.drawn && PlovzekAdspProcessObject() == -1)
      break;
  }
  AdspOutputWrite(a.run.words, 0xFFFF);
  const int32_t polygonEnd = a.run.words++;
  // Word 0: the index of the order's -1, so the words the 68010 hands on end with it.
  AdspOutputWrite(0, AdspEmitObjectOrder(s_sink, a.run, a.depth));
  AdspOutputWrite(1, polygonEnd);
}

void PlovzekAdspCullObject()
{
  PlovzekAdspState& a = g_plovzekAdsp;
  int32_t d[3];
  for (int i = 0; i < 3; i++)
    d[i] = Wrap(U(a.position[i]) - U(a.viewPosition[i]));
  // Distance is the sum of the three axis offsets, in 64 bits so it cannot overflow: offsets 300,
  // -400 and 1200 give 1900. An object exactly at a limit still counts as inside it.
  const int64_t m = std::llabs(d[0]) + std::llabs(d[1]) + std::llabs(d[2]);
  if (m > a.farLimit)
  {
    a.drawn = false;
    a.extra = false;
    return;
  }
  a.far = a.nearLimit < m;
  for (int i = 0; i < 3; i++)
  {
    // Offset times matrix column, shifted down by 15: with the reset matrix's 0x4000 diagonal, an
    // offset of 1000 becomes 500.
    const int64_t sum = static_cast<int64_t>(d[0]) * a.matrix[i] +
                        static_cast<int64_t>(d[1]) * a.matrix[i + 3] +
                        static_cast<int64_t>(d[2]) * a.matrix[i + 6];
    a.view[i] = Wrap(static_cast<uint32_t>(static_cast<uint64_t>(sum >> 15)));
  }
  const int64_t r = a.radius, z = a.view[2];
  if (z + r < ADSP_NEAR_Z)
  {
    a.drawn = false;
    return;
  }
  for (int i = 0; i < 2; i++)
  {
    const int64_t v = a.view[i];
    // How far the sphere's inner edge lies off the axis, on either side. With radius 120, a view x
    // of 900 or -900 gives 780: dropped at z 1500 (limit 750), kept at z 1600 (limit 800).
    const int64_t outside = v >= 0 ? v - r : -(v + r);
    if (outside > z / 2)
    {
      a.drawn = false;
      return;
    }
  }
}

int PlovzekAdspProcessObject()
{
  PlovzekAdspState& a = g_plovzekAdsp;
  const int model = a.far ? a.farModel : a.nearModel;
  const uint16_t w = static_cast<uint16_t>(PlovzekAdspRomWord(model));
  // Directory word: the top two bits are the kind, the rest the model's position in fours. 0x4040
  // gives kind 1 and ROM word 256.
  a.kind = w >> 14;
  a.model = (w & 0x3FFF) * 4;
  AdspObject o{};
  AdspMatrixMultiply(a.objectMatrix, a.matrix, o.matrix);
  std::copy(std::begin(a.view), std::end(a.view), std::begin(o.position));
  o.shadeBits = a.flags & 0x0F00;
  o.model = a.model;
  // Numbers count the objects processed so far, not the records, so culled records leave no gaps.
  o.objectNumber = a.objects;
  AdspView view{};
  std::copy(std::begin(a.vectors[0]), std::end(a.vectors[0]), std::begin(view.light1));
  std::copy(std::begin(a.vectors[1]), std::end(a.vectors[1]), std::begin(view.light2));
  view.scaleX = a.screen[0];
  view.scaleY = a.screen[1];
  view.fog = a.screen[2];
  view.fogStart = a.fogStart;
  const int32_t groups = AdspTransformVertices(s_sink, o, s_table);
  AdspTransformAndClip(s_sink, a.run, view, o, s_table, groups);
  if (a.run.overflow)
    return -1;
  a.objects++;
  return 0;
}

void PlovzekAdspEmitPolygon(uint16_t word, const AdspPoint* points, int n, int32_t z,
                            int objectNumber)
{
  PlovzekAdspState& a = g_plovzekAdsp;
  const int32_t polygons = a.run.polygons;
  AdspEmitImagePolygon(s_sink, a.run, word, points, n, z, objectNumber);
  // Only a polygon that was really emitted raises the polygon count and so this counter; four
  // points add 11.
  if (a.run.polygons != polygons)
    a.secondCounter += 2 * n + 3;
}

void PlovzekAdspWalkObjects(int objectNumber, int32_t position, int32_t depth)
{
  PlovzekAdspState& a = g_plovzekAdsp;
  AdspDepthRecord* r = a.depth.r;
  if (a.nodes >= PLOVZEK_DEPTH_NODES)
    return;
  // While the first object is processed the count is still 0, so its polygons all take the fixed
  // key and ignore their depth.
  const int32_t key = a.objects > 0 ? Wrap(U(a.depthOffset) + U(depth)) : PLOVZEK_FIRST_OBJECT_KEY;
  const uint16_t n = static_cast<uint16_t>(a.nodes++);
  r[n] = {key, 0, 0, static_cast<uint16_t>(objectNumber), static_cast<uint16_t>(position)};
  // The new key is compared as if 16 nearer. Among keys 100, 110 and 130, a new 120 compares as
  // 104 and lands between 100 and 110, so the list is not strictly sorted.
  const int32_t t = Wrap(U(key) - 16u);
  uint16_t at =
      a.lastInserted >= FIRST_NODE ? static_cast<uint16_t>(a.lastInserted) : r[NEAR2].farLink;
  uint16_t farSide, nearSide;
  if (r[at].key < t)
  {
    for (int step = 0; step < PLOVZEK_DEPTH_NODES && at != FAR1 && r[at].key < t; step++)
      at = r[at].farLink;
    farSide = at;
    nearSide = r[at].nearLink;
  }
  else
  {
    for (int step = 0; step < PLOVZEK_DEPTH_NODES && at != NEAR2 && r[at].key >= t; step++)
      at = r[at].nearLink;
    nearSide = at;
    farSide = r[at].farLink;
  }
  r[n].farLink = farSide;
  r[n].nearLink = nearSide;
  r[farSide].nearLink = n;
  r[nearSide].farLink = n;
  a.lastInserted = n;
}
