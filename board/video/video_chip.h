// video_chip.h -- the video chip: its frame memory (two colour buffers and the depth buffer),
// texture memory, its register file (the pixel pipeline's and each texture unit's), triangles
// (board/video/raster.h), the fast clear, the buffer swaps and the scan-out, which hands the
// shown buffer to the host at every retrace through the gamma tables.
//
// The image writes the chip's registers through cab_io.h (the graphics library does too), so
// the library's state and a direct write meet in the same words.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "board/bus/board.h"
#include "board/bus/mmio.h"
#include "board/video/chip_regs.h"
#include "board/video/draw_pool.h"
#include "board/video/raster.h"

namespace board
{
// 16-bit pixels: red 10-14, green 5-9, blue 0-4.
constexpr uint16_t Rgb555(uint32_t r, uint32_t g, uint32_t b)
{
  return uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

class VideoChip final : public Device
{
public:
  explicit VideoChip(Board& board);
  ~VideoChip() override;
  VideoChip(const VideoChip&) = delete;
  VideoChip& operator=(const VideoChip&) = delete;

  // The chip's registers beyond the timing table, and the frame buffer's window. Offsets from
  // the chip's base.
  bool Read(uint32_t offset, uint32_t& value) override;
  bool Write(uint32_t offset, uint32_t value, uint32_t lanes) override;
  // The command FIFO's side of a register or texture-memory write (what the library's drawing
  // calls send): the same effect as Write, without a bus access. Most of a triangle's words are
  // its set-up's: named, read by the triangle command alone, for the pipeline and the two units
  // at most. They are only kept, here.
  void FifoWrite(uint32_t offset, uint32_t value)
  {
    const uint32_t reg = offset & 0x3FF, select = offset & ~0x3FFu;
    if (reg >= CHIP_VERTEX_AX && reg < CHIP_TRIANGLE && select != 0 &&
        !(select & ~(SELECT_PIPELINE | SELECT_UNIT0 | SELECT_UNIT1)) && m_running &&
        m_swaps.empty())
    {
      if (select & SELECT_PIPELINE)
        m_regs[reg >> 2] = value;
      if (select & SELECT_UNIT0)
        m_tmu[0][reg >> 2] = value;
      if (select & SELECT_UNIT1)
        m_tmu[1][reg >> 2] = value;
      return;
    }
    FifoWriteOther(offset, value);
  }

  // Bits of the status word: busy and the shown buffer.
  uint32_t StatusBits();
  // The swap waiting for its retrace and those held behind it.
  uint32_t SwapsPending() const { return uint32_t(m_swaps.size()) + m_held_swaps; }
  // Commands sent after a swap that waits for its retrace: held, in order, until it is done.
  size_t Held() const { return m_held.size(); }
  // Board control bit 3: cleared, the chip is held in reset (registers, swaps and the shown
  // buffer back to their reset state).
  void SetRunning(bool on);
  // At every retrace: a due swap, then the shown buffer to the host.
  void OnRetrace(uint64_t retrace);

  // The buffers' pixels (0 and 1 the colour buffers, 2 the depth buffer), FB_WIDTH a line,
  // with every triangle sent so far drawn.
  uint16_t* Buffer(int n)
  {
    Flush();
    return m_buffers[size_t(n)].data();
  }
  // Texture memory: unit 0's 4 MB, then unit 1's.
  const uint8_t* Texels() const { return m_texels.data(); }
  // Triangles wait in a queue and are drawn in bands of lines on this many threads
  // (BOARD_VIDEO_THREADS; 1 draws on the caller's). The pixels are the same whatever the count.
  void SetDrawThreads(int threads);
  int DrawThreads() const { return m_pool->Threads(); }
  // Draws the triangles waiting for the threads.
  void Flush();
  // Triangles drawn and dropped (a coordinate not finite or outside the guard band) since reset.
  uint64_t Triangles() const { return m_triangles; }
  uint64_t Dropped() const { return m_dropped; }
  int Shown() const { return m_shown; }
  // The buffer drawing goes to: the one not shown, or while a swap waits for its retrace, the
  // shown one, which is the back buffer once the swap is done (its picture kept meanwhile).
  int Back() const { return m_ahead ? m_shown : m_shown ^ 1; }
  // The presented picture of the last retrace, 0xAABBGGRR.
  const std::vector<uint32_t>& Presented() const { return m_frame; }
  // The shown buffer through the gamma tables, as scan-out does (kept as it is while a swap
  // waits).
  void ScanOut();

private:
  uint32_t& Reg(uint32_t offset) { return m_regs[(offset & (CHIP_REGS_END - 1)) >> 2 & 0xFF]; }
  void FastFill();
  void Swap(uint32_t value);
  void DoSwap();
  // A write that comes while a swap waits; false when it is to be done now.
  bool Hold(bool fifo, uint32_t offset, uint32_t value, uint32_t lanes);
  // The held commands done in order up to the next swap that waits.
  void Release();
  static bool IsSwapWrite(uint32_t offset);
  void ResetState();
  void WriteReg(uint32_t offset, uint32_t value, uint32_t lanes);
  void FifoWriteOther(uint32_t offset, uint32_t value);
  void DrawTriangle();
  const RasterState& State();
  RasterMemory Memory()
  {
    return {m_buffers[size_t(Back())].data(), m_buffers[2].data(), m_texels.data()};
  }
  void SetGammaEntry(uint32_t value);
  void Present(uint64_t retrace);

  struct PendingSwap
  {
    uint32_t interval;
  };

  Board& m_board;
  std::array<uint32_t, 256> m_regs{};                       // the pixel pipeline's
  std::array<std::array<uint32_t, 256>, TEX_UNITS> m_tmu{}; // each texture unit's
  std::vector<uint8_t> m_texels;
  RasterState m_state;
  bool m_state_dirty = true;
  // Triangles waiting for the drawing threads, each with the state it was sent in.
  std::unique_ptr<DrawPool> m_pool;
  std::vector<Triangle> m_queue;
  std::vector<uint32_t> m_queue_state; // the index in m_queued_states of each
  uint64_t m_queued_pixels = 0;        // the queued triangles' areas
  std::vector<RasterState> m_queued_states;
  bool m_state_queued = false; // m_state is the last of m_queued_states
  uint64_t m_triangles = 0, m_dropped = 0;
  uint32_t m_odd_format = ~0u; // the last undrawn texture format traced
  std::array<std::vector<uint16_t>, 3> m_buffers;
  std::deque<PendingSwap> m_swaps; // the one waiting for its retrace
  // The commands sent after it, as they came (the FIFO's or the bus's), and the swaps among
  // them.
  struct HeldWrite
  {
    uint32_t offset, value, lanes;
    bool fifo;
  };
  std::vector<HeldWrite> m_held, m_releasing;
  uint32_t m_held_swaps = 0;
  // Drawing goes to the buffer the pending swap makes the back one; the picture presented
  // until then is the one made when the swap was sent.
  bool m_ahead = false;
  // The registers as last written, held writes too: what a read gives while any are held
  // (the library reads a register to change some of its bits).
  std::array<uint32_t, 256> m_sent_regs{};
  std::array<std::array<uint32_t, 256>, TEX_UNITS> m_sent_tmu{};
  uint32_t m_since_swap = 0; // retraces since the last swap took effect
  uint64_t m_busy_until = 0; // board time the current drawing ends
  int m_shown = 0;
  bool m_running = true;
  std::array<std::array<uint8_t, GAMMA_ENTRIES>, 3> m_gamma_table{}; // as written
  std::array<std::array<uint8_t, 256>, 3> m_gamma{};                 // per 8-bit input
  std::vector<uint32_t> m_frame;
  bool m_presenting = false;
  uint64_t m_png_every = 0; // 0: no PNGs kept
  uint64_t m_presented = 0;
};
} // namespace board
