// video_timing.cpp -- retraces, the line counter and the chip's timing registers.
#include "board/devices/video_timing.h"

#include "board/devices/board_regs.h"
#include "board/devices/sysctl.h"
#include "board/sound/sound_proc.h"
#include "board/video/video_chip.h"

namespace board
{
namespace
{
constexpr uint64_t NS_PER_SECOND = 1000000000;
} // namespace

VideoTiming::VideoTiming(Board& board)
    : m_board(board), m_table(board, "video chip"), m_window(*this)
{
  m_table.AddReadOnly(VIDEO_STATUS, "status", [this] { return Status(); });
  m_table.AddReadOnly(
      VIDEO_LINE, "line counter",
      [this]
      {
        const uint64_t now = m_board.Now();
        // The next line starts at the next multiple of the line time.
        const uint64_t n = now * LINES_PER_FRAME * FRAMES_PER_SECOND / NS_PER_SECOND + 1;
        m_board.HintChangeAt(n * NS_PER_SECOND / (LINES_PER_FRAME * FRAMES_PER_SECOND));
        return LineAt(now);
      });
  m_table.AddReadOnly(VIDEO_RETRACES, "retrace count",
                      [this] { return uint32_t(m_retraces) & 0xFFFFFF; });
  m_table.AddReadOnly(VIDEO_FRAME_LINES, "frame lines",
                      [] { return FRAME_START_LINE << 16 | LINES_PER_FRAME; });
  m_table.AddReadOnly(VIDEO_SWAPS, "swaps pending",
                      [this] { return m_board.chip().SwapsPending() << 28; });
  board.AddWindow(GRAPHICS_WINDOW, 0x01000000, &m_window);
  board.Schedule(RetraceTime(1), [this] { Retrace(); });
}

uint64_t VideoTiming::RetraceTime(uint64_t n)
{
  // Rounded up, so the line counter reads the frame-start line at the retrace.
  return (n * NS_PER_SECOND + FRAMES_PER_SECOND - 1) / FRAMES_PER_SECOND;
}

uint32_t VideoTiming::LineAt(uint64_t t)
{
  // Lines since the last retrace, which comes at the frame-start line.
  const uint64_t since = t * LINES_PER_FRAME * FRAMES_PER_SECOND / NS_PER_SECOND;
  return uint32_t((since + FRAME_START_LINE) % LINES_PER_FRAME);
}

uint32_t VideoTiming::Status()
{
  const uint64_t now = m_board.Now();
  const uint32_t line = LineAt(now);
  const bool blank = line >= VISIBLE_LINES;
  // The bit changes at the next retrace (set) or at the end of the blank (clear).
  const uint64_t frame = now * FRAMES_PER_SECOND / NS_PER_SECOND;
  m_board.HintChangeAt(blank ? RetraceTime(frame) + (LINES_PER_FRAME - VISIBLE_LINES) *
                                                        NS_PER_SECOND /
                                                        (LINES_PER_FRAME * FRAMES_PER_SECOND)
                             : RetraceTime(frame + 1));
  return STATUS_FIFO_IDLE | (blank ? STATUS_VBLANK : 0) | m_board.chip().StatusBits();
}

void VideoTiming::Retrace()
{
  m_retraces++;
  m_board.Schedule(RetraceTime(m_retraces + 1), [this] { Retrace(); });
  m_board.regs().SetVsync();
  m_board.OnRetrace();
  m_board.chip().OnRetrace(m_board.Retraces());
  m_board.sound().OnRetrace();
}

bool VideoTiming::Window::Read(uint32_t addr, uint32_t& value)
{
  if (!m_video.m_board.sysctl().GraphicsDecoded())
    return false;
  return m_video.m_table.Find(addr) ? m_video.m_table.Read(addr, value)
                                    : m_video.m_board.chip().Read(addr - GRAPHICS_WINDOW, value);
}

bool VideoTiming::Window::Write(uint32_t addr, uint32_t value, uint32_t lanes)
{
  if (!m_video.m_board.sysctl().GraphicsDecoded())
    return false;
  return m_video.m_table.Find(addr)
             ? m_video.m_table.Write(addr, value, lanes)
             : m_video.m_board.chip().Write(addr - GRAPHICS_WINDOW, value, lanes);
}
} // namespace board
