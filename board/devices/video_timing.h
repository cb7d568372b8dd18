// video_timing.h -- the video chip's timing as the image sees it: the status word's vertical
// blank, the line counter, the retrace count and the frame-start line; and the retrace itself
// (60 a second), which raises the vertical-sync interrupt and moves the board's frame work.
#pragma once

#include <cstdint>

#include "board/bus/board.h"
#include "board/bus/mmio.h"

namespace board
{
enum VideoReg : uint32_t
{
  VIDEO_STATUS = 0x08000000,      // bit 6 in vertical blank; FIFO free in 12-27
  VIDEO_LINE = 0x08000204,        // the line being scanned, 11 bits
  VIDEO_RETRACES = 0x08000208,    // retraces since reset, 24 bits
  VIDEO_FRAME_LINES = 0x0800020C, // frame-start line << 16 | lines per frame
  VIDEO_SWAPS = 0x08000400,       // buffer swaps pending in bits 28-30
};

constexpr uint32_t STATUS_VBLANK = 0x40;
constexpr uint32_t STATUS_FIFO_IDLE = 0xFFFFu << 12;
constexpr uint32_t LINES_PER_FRAME = 416;
constexpr uint32_t VISIBLE_LINES = 384; // the blank is lines 384-415; the retrace starts it
constexpr uint32_t FRAME_START_LINE = VISIBLE_LINES;
constexpr uint32_t FRAMES_PER_SECOND = 60;

class VideoTiming
{
public:
  explicit VideoTiming(Board& board);

  // Board time of retrace n (n = 0 at reset).
  static uint64_t RetraceTime(uint64_t n);
  // The line counter at board time t, and whether that line is in the vertical blank.
  static uint32_t LineAt(uint64_t t);
  uint32_t Status();
  uint64_t Retraces() const { return m_retraces; }
  // The chip's table, for the later parts of the chip to add their registers to.
  RegisterTable& table() { return m_table; }

private:
  // The window answers only while the PCI set-up puts the chip there.
  class Window final : public Device
  {
  public:
    explicit Window(VideoTiming& v) : m_video(v) {}
    bool Read(uint32_t addr, uint32_t& value) override;
    bool Write(uint32_t addr, uint32_t value, uint32_t lanes) override;

  private:
    VideoTiming& m_video;
  };

  void Retrace();

  Board& m_board;
  RegisterTable m_table;
  Window m_window;
  uint64_t m_retraces = 0;
};
} // namespace board
