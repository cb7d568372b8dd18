// Adsp.h -- the 3D-pipeline DSP: its memories as the 68010 sees them (Coprocessors.h), the start
// trigger and bank choice, the parameter block and object records in its data RAM, the walk
// over the objects, the output in the current program-RAM bank and its hand-over to the
// graphics processor's RAM. The culling, the object order and the nearest objects are the
// pipeline services at the end of this header; the geometry they hand each object to is
// AdspGeometry.h.
//
// Data RAM words (little-endian 16-bit; 32-bit values high word first): 2393 + 8 r the six
// nearest-object records, 2560 + 25 (n - 1) object record n, 7959/7960, 8164-8166, 8169-8174
// three 32-bit values, 8175-8177 vector B, 8178-8180 vector A, 8181-8189 the view matrix
// (0x4000 = 1.0), 8190, and 8191 the start and status word.
//
// Output (current bank, word indices): 0 the index e of the end of the drawing order, 1 the
// index k of the end of the polygon data, 2 .. k - 1 polygon records, k = -1, k + 1 .. e - 1 the
// drawing order (each polygon's word index minus 1), e = -1.
#pragma once

#include <cstdint>

#include "voruzid/ClassicBoard/include/AdspGeometry.h"

constexpr int ADSP_WORDS = 8192;
constexpr int ADSP_FIRST_RECORD_WORD = 2560;
constexpr int ADSP_RECORD_WORDS = 25;
// The last object record whose 25 words fit in data RAM.
constexpr int ADSP_LAST_RECORD = (ADSP_WORDS - ADSP_FIRST_RECORD_WORD) / ADSP_RECORD_WORDS;
constexpr int ADSP_STATUS_WORD = 8191;
constexpr int ADSP_MAX_ORDER = 490;

struct AdspPipeline
{
  int bank; // the current program-RAM bank: 1 or 2
  uint16_t status;
  AdspRun run; // the output's word counter, polygons and overflow flag
  int32_t romIndex;
  int32_t objectCount;
  int32_t scanCount;
  int32_t firstRecord; // first record in drawing order, 0 = none
  int32_t currentRecord;
  int32_t polygonEnd; // k of the last run
  int32_t orderEnd;   // e of the last run
  // The current object, for the per-object work.
  int32_t r0;           // radius
  uint16_t colourGroup; // shade bits
  int32_t depthBias;
  int32_t header[2]; // level-of-detail and far distances
  int32_t model;
  int32_t page;
  uint16_t flags;
  int16_t objectMatrix[9];
  int16_t combined[9];
  int32_t groupTable;
  int32_t worldPosition[3];
  int32_t viewPosition[3];
  // The parameters, as loaded from data RAM.
  int16_t words8164[3];  // screen scales, fog factor
  int32_t value7959;     // fog start
  int32_t values8169[3]; // the viewer's world position
  int16_t vectorB[3];    // light 1
  int16_t vectorA[3];    // light 2
  int16_t matrix[9];     // view rotation
  int16_t word8190;
  // The six records in their host order: words +0, +1, +3, +2, +5, +4, +7, +6.
  uint16_t records[6][8];
};
extern AdspPipeline g_adsp;

// The current program-RAM bank (16 KB).
uint8_t* AdspCurrentBank();

void AdspStart();
void AdspReset();
void AdspResetView();
void AdspLoadParameters();
void AdspStoreResults();
void AdspRunObjectList();
void AdspScanObjects();
// The run after the scan: the walk along the drawing order from the first record (at most the
// scan's count of records, only records that fit), the output's terminators and ends.
void AdspWalkObjects();
int AdspProcessObject();
void AdspCopyOutputToGsp();
// GSP RAM words at the host port's address, 0x10 apart; the address advances past them. Words
// whose address lies outside GSP RAM are dropped.
void GspHostCopy(const uint16_t* words, int count);

// Word access for the per-object work (word indices).
int16_t AdspDataRead(int i);
void AdspDataWrite(int i, int value);
int16_t AdspRomRead(int i);
void AdspOutputWrite(int i, int value);
float AdspFixedToFloat(int v);

// ---- pipeline services ---------------------------------------------------------------------
// The depth list of the polygon records, and the six nearest objects reset to (32767, 0xFFFF).
extern AdspDepthList g_adspDepth;
void AdspResetSortList();
void AdspResetBounds();
// An enabled record (its flags word's index), its header values, world position and bias loaded:
// distance and detail, view position, the near and side tests; a visible one is linked far to
// near through word 24, and one with flags bit 15 goes to the nearest objects.
void AdspCullObject(int flagsWordIndex);
// Links object n (from 1) before the first listed one of smaller z; 2 when it went last.
int AdspLinkObjectByDepth(int objectNumber, int32_t z);
void AdspComputeObjectDepth(int recordIndex, const int32_t position[3]);
void AdspRecordNearObject(int64_t distance, int recordIndex, const int32_t position[3]);
// The per-object work on the current object through AdspGeometry, with this board's memories.
void AdspMatrixMultiply();
void AdspTransformVertices();
void AdspTransformAndClip();
void AdspEmitObjectOrder();
