// TimeMonitor.h -- where each frame's time goes: named marks, a scrolling bar graph and a list
// of durations on two layers, and one text line per frame for the timing file.
#pragma once

#include <cstdint>

class Layer;

struct TimingMark
{
  const char* name;     // compared by address
  const char* prevName; // the name at this index in the previous frame
  int32_t time;         // units of about 0.1 ms since the frame start
};

class TimeMonitor
{
public:
  static constexpr int MAX_MARKS = 32; // 31 named marks and the closing one

  explicit TimeMonitor(int refresh_rate);
  virtual ~TimeMonitor() = default;
  virtual void StartFrame();
  virtual void StopCounters() {}
  virtual void OpenOutput() = 0;
  virtual uint32_t ReadTime() = 0;
  virtual void WriteHeader() {}
  virtual void WriteFrameLine() {}

  void Mark(const char* name);
  void MarkAfter(const char* name, int amount);
  void DisplayTimings();
  void ShowTimings(bool show);
  void ShowGraph(bool show);
  void ShowDescription(bool show);
  void SetPaused(int paused) { m_bPaused = paused; }
  void Enable();

  TimingMark m_marks[MAX_MARKS] = {};
  int32_t m_bActive = 0;
  int32_t m_bPaused = 1;
  int32_t m_nMarks = -1;
  int32_t m_nGraphColumn = 0;
  int32_t m_nOverhead = -1;
  int32_t m_nFrames = 0;
  Layer* m_pGraphLayer = nullptr;
  Layer* m_pDescLayer = nullptr;
  float m_fScale = 1.0f;
  int32_t m_nFrameTime = 166;

protected:
  void CreateLayers();
};
