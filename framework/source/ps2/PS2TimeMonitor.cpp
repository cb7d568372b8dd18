// PS2TimeMonitor.cpp -- timing lines buffered and written to the host file, the buffer kept
// within its size whether or not the file is open.
#include "framework/source/ps2/PS2TimeMonitor.h"

#include <cstdarg>
#include <cstdio>

#include "console/ee/fileio.h"
#include "console/ee/kernel.h"
#include "framework/source/layer.h"

namespace ee = console::ee;

namespace
{
// Timer 1 counts the 147.456 MHz bus clock / 256 in 16 bits; one unit is 15000 bus cycles.
constexpr uint64_t BUS_HZ = 147456000;
constexpr int FLUSH_BYTES = 7000;
} // namespace

PS2TimeMonitor::PS2TimeMonitor(int refresh_rate) : TimeMonitor(refresh_rate) {}

void PS2TimeMonitor::StartFrame()
{
  TimeMonitor::StartFrame();
  m_frameStart = static_cast<uint32_t>(ee::ConsoleTimeMicros());
}

uint32_t PS2TimeMonitor::ReadTime()
{
  const uint64_t micros = static_cast<uint32_t>(ee::ConsoleTimeMicros()) - m_frameStart;
  const uint32_t count = static_cast<uint32_t>((micros * BUS_HZ / 1000000 / 256) & 0xFFFF);
  return count * 256 / 15000;
}

void PS2TimeMonitor::OpenOutput()
{
  if (m_nFile < 0)
  {
    m_nFile = ee::FioOpen(m_pszFileName, ee::FIO_WRONLY | ee::FIO_CREAT | ee::FIO_TRUNC);
    if (m_nFile >= 0)
      std::printf("Timing output going to %s\n", m_pszFileName);
    else
      std::printf("WARNING: could not write to %s, error %d\n", m_pszFileName, m_nFile);
  }
  if (m_pDescLayer)
    m_pDescLayer->m_bVisible = 0;
}

void PS2TimeMonitor::Append(const char* format, ...)
{
  va_list ap;
  va_start(ap, format);
  const int room = TEXT_BYTES - m_nWrite;
  const int n = std::vsnprintf(m_text + m_nWrite, static_cast<size_t>(room), format, ap);
  va_end(ap);
  if (n > 0)
    m_nWrite += n < room ? n : room - 1;
}

void PS2TimeMonitor::Echo(int from)
{
  std::printf("%s", m_text + from);
}

void PS2TimeMonitor::WriteHeader()
{
  m_nWrite = 0;
  m_text[0] = 0;
  Append("EMinst\ttotal");
  for (int i = 0; i < m_nMarks; i++)
    Append("\t%s", m_marks[i].name);
  Append("\toverhead\n");
  Echo(0);
}

void PS2TimeMonitor::WriteFrameLine()
{
  if (!m_pGraphLayer)
    return;
  // A line is at most a few hundred bytes: start again at the buffer's start when it might not
  // fit, writing out what is buffered first when the file is open.
  if (m_nWrite > TEXT_BYTES - 1024)
  {
    if (m_nFile >= 0)
      ee::FioWrite(m_nFile, m_text, m_nWrite);
    m_nWrite = 0;
  }
  const int from = m_nWrite;
  const int total = m_marks[m_nMarks].time;
  Append("%d %d (%f)\t%c %d", m_nFrames, 0, 0.0, total > 169 ? '!' : '.', total);
  for (int i = 0; i < m_nMarks; i++)
    Append("\t%d", m_marks[i + 1].time - m_marks[i].time);
  Append("\t%d\n", m_nOverhead);
  Echo(from);
  if (m_nFile >= 0)
  {
    if (m_nWrite > FLUSH_BYTES)
    {
      ee::FioWrite(m_nFile, m_text, m_nWrite);
      m_nWrite = 0;
    }
  }
  else
    m_nWrite = 0;
}
