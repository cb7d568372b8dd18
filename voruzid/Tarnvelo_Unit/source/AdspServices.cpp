// AdspServices.cpp -- the pipeline's per-object work and drawing order as they stand until the
// transform, clipping and depth sort join: records are linked in scan order, and each record
// walked emits one fixed polygon record through the output at the shared output index.
#include <algorithm>

#include "voruzid/Tarnvelo_Unit/include/Adsp.h"

namespace
{
int s_lastLinked = 0;
int s_polygons[ADSP_MAX_ORDER];
int s_polygonCount = 0;
} // namespace

void AdspResetSortList()
{
  s_lastLinked = 0;
  s_polygonCount = 0;
}

void AdspResetBounds()
{
  for (auto& record : g_adsp.records)
  {
    record[0] = 32767;
    record[1] = 0xFFFF;
  }
}

void AdspSortInsert(int flagsWordIndex)
{
  const int base = flagsWordIndex - 17;
  const int n = (base - ADSP_FIRST_RECORD_WORD) / ADSP_RECORD_WORDS + 1;
  AdspDataWrite(base + 24, 0);
  if (s_lastLinked == 0)
    g_adsp.firstRecord = n;
  else
    AdspDataWrite(ADSP_FIRST_RECORD_WORD + ADSP_RECORD_WORDS * (s_lastLinked - 1) + 24, n);
  s_lastLinked = n;
}

void AdspMatrixMultiply() {}
void AdspTransformVertices() {}

// A 41 x 25 rectangle: eight to a row, six rows, from (24, 140) of the display lists' frame.
void AdspTransformAndClip()
{
  AdspPipeline& p = g_adsp;
  const int place = p.objectCount % 48;
  const int x = 24 + 60 * (place % 8), y = 140 + 36 * (place / 8);
  const int start = p.outputIndex;
  const int words[] = {p.colourGroup | (p.currentRecord & 0xFF), x, x + 40, y, 0, 0, 0, 0, 25,
                       0xFFFF, 0xFFFF, 0xFFFF};
  for (int w : words)
    AdspOutputWrite(p.outputIndex++, w);
  if (s_polygonCount < ADSP_MAX_ORDER)
    s_polygons[s_polygonCount++] = start;
}

void AdspEmitObjectOrder()
{
  AdspPipeline& p = g_adsp;
  for (int i = 0; i < s_polygonCount; i++)
    AdspOutputWrite(p.outputIndex++, s_polygons[i] - 1);
  AdspOutputWrite(p.outputIndex, -1);
  p.orderEnd = p.outputIndex;
}
