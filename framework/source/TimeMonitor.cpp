// TimeMonitor.cpp -- timing marks, the scrolling bar graph and the duration list.
#include "framework/source/TimeMonitor.h"

#include <cstring>

#include "framework/source/fw.h"
#include "framework/source/fwassert.h"

namespace
{
constexpr const char* SOURCE = "framework/source/TimeMonitor";
constexpr uint8_t RANGE_RGB[14][3] = {
    {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {255, 255, 0},   {255, 0, 255},
    {0, 255, 255},   {255, 255, 255}, {255, 128, 128}, {128, 255, 128}, {128, 128, 255},
    {255, 255, 128}, {255, 128, 255}, {128, 255, 255}, {128, 128, 128}};
} // namespace

TimeMonitor::TimeMonitor(int refresh_rate)
    : m_nFrameTime(10000 / (refresh_rate > 0 ? refresh_rate : 60))
{
}

void TimeMonitor::StartFrame()
{
  if (m_bActive && !m_bPaused)
  {
    m_nMarks = 0;
    m_nFrames = 0;
  }
}

void TimeMonitor::Mark(const char* name)
{
  // The table holds 31 named marks and the closing one; further marks are dropped.
  if (!m_bActive || m_bPaused || m_nMarks < 0 || m_nMarks >= MAX_MARKS - 1)
    return;
  m_marks[m_nMarks].name = name;
  m_marks[m_nMarks].time = static_cast<int32_t>(ReadTime());
  m_nMarks++;
}

void TimeMonitor::MarkAfter(const char* name, int amount)
{
  if (!m_bActive || m_bPaused || m_nMarks < 0 || m_nMarks >= MAX_MARKS - 1)
    return;
  m_marks[m_nMarks].name = name;
  m_marks[m_nMarks].time = (m_nMarks > 0 ? m_marks[m_nMarks - 1].time : 0) + amount;
  m_nMarks++;
}

void TimeMonitor::CreateLayers()
{
  Layer* pGraphLayer = m_pGraphLayer;
  FW_CHECK(pGraphLayer == 0, "The graphing layer shouldn't already exist!", SOURCE, 1);
  if (!gFramework)
    return;
  m_pGraphLayer = gFramework->CreateLayer(5, MakeDesc(0, 0, 256, 256), 2000, 1);
  pGraphLayer = m_pGraphLayer;
  FW_CHECK(pGraphLayer != 0, "Graph layer was not created!", SOURCE, 1);
  m_pGraphLayer->m_pszName = "Timing Graph";
  uint8_t* px = m_pGraphLayer->GetBuffer();
  for (int y = 0; y < 256; y++)
    std::memset(px + y * m_pGraphLayer->m_nPitch, 0, 256);
  m_pGraphLayer->m_virtualRect = MakeDesc(0, 0, 288, 256);
  m_pGraphLayer->m_destRect.Move(32, 0);
  uint8_t* pal = m_pGraphLayer->m_pPalette;
  for (int i = 1; i < 128; i++)
  {
    const uint8_t* c = RANGE_RGB[(i - 1) % 14];
    uint8_t* e = pal + 4 * i;
    e[0] = c[0];
    e[1] = c[1];
    e[2] = c[2];
    e[3] = 128;
  }
  for (int i = 128; i < 256; i++)
  {
    std::memcpy(pal + 4 * i, pal + 4 * (i - 128), 4);
    pal[4 * i + 3] = 255;
  }
  if (!m_pDescLayer)
  {
    m_pDescLayer = gFramework->CreateLayer(7, MakeDesc(0, 0, 640, 480), 2001, 1);
    m_pDescLayer->m_pszName = "Timing Descriptions";
    m_pDescLayer->SetTextBufferSize(1024);
    m_pDescLayer->SetTextScale(0.5f);
    m_pDescLayer->m_destRect.Move(-m_pDescLayer->m_destRect.left,
                                  50 - m_pDescLayer->m_destRect.top);
  }
  Layer* pDescLayer = m_pDescLayer;
  FW_CHECK(pDescLayer != 0, "Description layer was not created!", SOURCE, 1);
}

void TimeMonitor::Enable()
{
  if (m_bActive)
    return;
  CreateLayers();
  OpenOutput();
  m_nGraphColumn = 50;
  m_bActive = 1;
  m_bPaused = 0;
  m_nFrames = 0;
  StartFrame();
}

void TimeMonitor::ShowTimings(bool show)
{
  if (show)
    Enable();
  Layer *pGraphLayer = m_pGraphLayer, *pDescLayer = m_pDescLayer;
  FW_CHECK(pGraphLayer && pDescLayer,
           "TimeMonitor::ShowTimings() - Can not hide or show the timings if the layers haven't "
           "been instantiated!",
           SOURCE, 1);
  if (!m_pGraphLayer || !m_pDescLayer)
    return;
  m_pGraphLayer->m_bVisible = show;
  m_pDescLayer->m_bVisible = show;
  if (!show)
    SetPaused(1);
}

void TimeMonitor::ShowGraph(bool show)
{
  if (show)
    Enable();
  if (m_pGraphLayer)
    m_pGraphLayer->m_bVisible = show;
}

void TimeMonitor::ShowDescription(bool show)
{
  if (show)
    Enable();
  if (m_pDescLayer)
    m_pDescLayer->m_bVisible = show;
}

void TimeMonitor::DisplayTimings()
{
  if (!m_bActive || m_bPaused || m_nMarks < 0)
    return;
  Mark("");
  m_nMarks--;
  Layer *pGraphLayer = m_pGraphLayer, *pDescLayer = m_pDescLayer;
  FW_CHECK(pGraphLayer && pDescLayer,
           "TimeMonitor::DisplayTimings() - can not function without valid layers to draw on.",
           SOURCE, 1);
  if (!m_pGraphLayer || !m_pDescLayer)
    return;
  const int total = m_marks[m_nMarks].time;
  bool changed = false;
  for (int i = 0; i < m_nMarks; i++)
    changed |= m_marks[i].name != m_marks[i].prevName;
  if (changed)
  {
    for (int i = 0; i < m_nMarks; i++)
      m_marks[i].prevName = m_marks[i].name;
    WriteHeader();
  }
  Layer* d = m_pDescLayer;
  d->ClearText();
  d->SetTextColour(7);
  d->Printf("\nTotal Time: %d dms\n", total);
  for (int i = m_nMarks - 1; i >= 0; i--)
  {
    d->SetTextColour((i + 1) % Layer::knNUM_OF_RANGES);
    d->Printf("  %s: %d\n", m_marks[i].name, m_marks[i + 1].time - m_marks[i].time);
  }
  uint8_t* px = m_pGraphLayer->GetBuffer();
  const int pitch = m_pGraphLayer->m_nPitch;
  const int col = m_nGraphColumn;
  int prev_h = 0;
  for (int i = 0; i < m_nMarks; i++)
  {
    const int h = static_cast<int>(m_fScale * static_cast<float>(m_marks[i + 1].time));
    for (int row = 235 - prev_h; row >= 236 - h && row >= 1; row--)
      if (row < 256)
        px[row * pitch + col] = static_cast<uint8_t>(i + 1);
    prev_h = h;
  }
  for (int k = 1; k <= 4; k++)
  {
    const int row = 236 - static_cast<int>(static_cast<float>(k * m_nFrameTime) * m_fScale);
    for (int r = row; r > row - 3 && r >= 0 && row >= 0; r--)
      if (r < 256)
        px[r * pitch + col] = static_cast<uint8_t>(128 + k);
  }
  if (static_cast<float>(total) * m_fScale > 235.0f)
    m_fScale *= 0.96f;
  if (++m_nGraphColumn > 255)
  {
    m_nGraphColumn = 50;
    if (static_cast<float>(total) * m_fScale / 0.75f <= 235.0f)
      m_fScale /= 0.96f;
  }
  for (int row = 0; row <= 234; row++)
    px[row * pitch + m_nGraphColumn] = 0;
  m_nOverhead = static_cast<int32_t>(ReadTime()) - total;
  WriteFrameLine();
}
