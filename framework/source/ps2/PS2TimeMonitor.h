// PS2TimeMonitor.h -- the console time monitor: timer 1 as its clock, the text line per frame
// and the timing file on the development host.
#pragma once

#include <cstdint>

#include "framework/source/TimeMonitor.h"

class PS2TimeMonitor final : public TimeMonitor
{
public:
  static constexpr int TEXT_BYTES = 16024;

  explicit PS2TimeMonitor(int refresh_rate);
  void StartFrame() override;
  void StopCounters() override {}
  void OpenOutput() override;
  uint32_t ReadTime() override;
  void WriteHeader() override;
  void WriteFrameLine() override;

  char m_text[TEXT_BYTES] = {};
  int32_t m_nFile = -1;
  const char* m_pszFileName = "host0:/tmp/ps2timing.txt";
  int32_t m_nWrite = 0; // write position in m_text

private:
  uint32_t m_frameStart = 0;
  void Append(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Echo(int from);
};
