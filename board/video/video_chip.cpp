// video_chip.cpp -- frame memory, the register file, clears, swaps and scan-out.
#include "board/video/video_chip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "board/devices/video_timing.h"
#include "console/base/lifecycle.h"
#include "console/base/settings.h"
#include "console/host/backend.h"

namespace board
{
namespace host = console::host;

namespace
{
// The fast clear and triangles fill one pixel a clock of the chip's 50 MHz; a triangle's
// set-up takes some more.
constexpr uint64_t NS_PER_PIXEL = 20;
constexpr uint64_t NS_PER_TRIANGLE = 200;
// Vertices beyond this many pixels from the origin are outside the set-up's guard band.
constexpr float GUARD_BAND = 2048.0f;
constexpr uint32_t SELECTS_END = 0x4000;
// Triangles that wait at most for the drawing threads.
constexpr size_t QUEUE_LIMIT = 4096;
// Below this many pixels (about 0.3 ms of drawing) a flush does not wake the drawing threads.
constexpr uint64_t THREADED_PIXELS = 16384;
// Swaps the chip holds; the pending count has three bits.
constexpr size_t MAX_SWAPS = 7;

struct NamedReg
{
  uint32_t offset;
  uint32_t words;
  const char* name;
};
constexpr NamedReg NAMED_REGS[] = {
    {CHIP_VERTEX_AX, 6, "vertices"},
    {CHIP_START_R, PARAMS, "start values"},
    {CHIP_D_DX, PARAMS, "x steps"},
    {CHIP_D_DY, PARAMS, "y steps"},
    {CHIP_TRIANGLE, 1, "triangle"},
    {CHIP_COLOR_PATH, 1, "colour path"},
    {CHIP_FOG_MODE, 1, "fog mode"},
    {CHIP_ALPHA_MODE, 1, "alpha mode"},
    {CHIP_FBZ_MODE, 1, "depth and buffer mode"},
    {CHIP_LFB_MODE, 1, "frame-buffer write mode"},
    {CHIP_CLIP_X, 1, "clip x"},
    {CHIP_CLIP_Y, 1, "clip y"},
    {CHIP_FAST_FILL, 1, "fast fill"},
    {CHIP_SWAP, 1, "buffer swap"},
    {CHIP_FOG_COLOR, 1, "fog colour"},
    {CHIP_ZA_COLOR, 1, "depth and alpha"},
    {CHIP_CHROMA_KEY, 1, "chroma key"},
    {CHIP_COLOR0, 1, "constant colour"},
    {CHIP_COLOR1, 1, "clear colour"},
    {CHIP_FOG_TABLE, 32, "fog table"},
    {CHIP_GAMMA, 1, "gamma table"},
    {CHIP_TEXTURE_MODE, 1, "texture mode"},
    {CHIP_TEXTURE_LOD, 1, "texture detail level"},
    {CHIP_TEXTURE_DETAIL, 1, "texture detail"},
    {CHIP_TEXTURE_BASE, 1, "texture base address"},
    {CHIP_NCC_TABLE0, 12, "colour table 0"},
    {CHIP_NCC_TABLE1, 12, "colour table 1"},
};

// Whether a register has a name, for every write: from a table of the 256 words.
bool Known(uint32_t offset)
{
  static const std::array<bool, 256> known = []
  {
    std::array<bool, 256> k{};
    for (const NamedReg& r : NAMED_REGS)
      for (uint32_t w = 0; w < r.words; ++w)
        k[(r.offset >> 2) + w] = true;
    return k;
  }();
  return known[(offset & 0x3FF) >> 2];
}

const char* RegName(uint32_t offset)
{
  for (const NamedReg& r : NAMED_REGS)
    if (offset >= r.offset && offset < r.offset + r.words * 4)
      return r.name;
  return nullptr;
}

uint8_t Expand5(uint32_t c)
{
  return uint8_t(c << 3 | c >> 2);
}

// The chip whose picture is older than its frame memory: scan-out is skipped on retraces that
// show nothing, so the picture is brought up to date before the host writes its last frame.
VideoChip* s_stale = nullptr;

void ScanOutStale()
{
  if (s_stale)
    s_stale->ScanOut();
}
} // namespace

VideoChip::VideoChip(Board& board) : m_board(board)
{
  for (auto& b : m_buffers)
    b.assign(size_t(FB_WIDTH) * FB_LINES, 0);
  m_texels.assign(TEXTURE_BYTES, 0);
  m_frame.assign(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT, 0xFF000000);
  ResetState();
  const int64_t threads = console::GetSettingInt("BOARD_VIDEO_THREADS");
  SetDrawThreads(threads > 0 ? int(threads)
                             : int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
}

void VideoChip::SetDrawThreads(int threads)
{
  Flush();
  threads = std::max(threads, 1);
  if (!m_pool || m_pool->Threads() != threads)
    m_pool = std::make_unique<DrawPool>(threads);
}

void VideoChip::Flush()
{
  if (m_queue.empty())
    return;
  const RasterMemory mem = Memory();
  // Bands of the screen's lines, one a thread (a worker run late leaves its band to the others);
  // the last takes the lines below the screen too. Too few pixels to pay for waking the workers
  // are drawn on the caller's thread alone.
  const int threads = m_pool->Threads();
  const int bands = threads == 1 || m_queued_pixels < THREADED_PIXELS ? 1 : threads;
  m_pool->Run(bands,
              [&](int band)
              {
                const uint32_t from = SCREEN_HEIGHT * uint32_t(band) / uint32_t(bands);
                const uint32_t to = band == bands - 1
                                        ? FB_LINES
                                        : SCREEN_HEIGHT * uint32_t(band + 1) / uint32_t(bands);
                // Each run of triangles in one state has that state decoded once.
                for (size_t first = 0; first < m_queue.size();)
                {
                  size_t end = first + 1;
                  while (end < m_queue.size() && m_queue_state[end] == m_queue_state[first])
                    end++;
                  board::DrawTriangles(&m_queue[first], end - first,
                                       m_queued_states[m_queue_state[first]], mem, from, to);
                  first = end;
                }
              });
  m_queue.clear();
  m_queue_state.clear();
  m_queued_pixels = 0;
  m_queued_states.clear();
  m_state_queued = false;
}

VideoChip::~VideoChip()
{
  Flush();
  if (s_stale == this)
    ScanOut();
  // The host keeps a pointer to the picture: it writes it out and forgets it.
  if (m_presenting)
    host::PresentFrame({});
}

void VideoChip::ResetState()
{
  Flush();
  m_regs.fill(0);
  for (auto& unit : m_tmu)
    unit.fill(0);
  m_state_dirty = true;
  Reg(CHIP_CLIP_X) = SCREEN_WIDTH;
  Reg(CHIP_CLIP_Y) = SCREEN_HEIGHT;
  Reg(CHIP_FBZ_MODE) = FBZ_RGB_WRITES | FBZ_DEPTH_WRITES;
  m_swaps.clear();
  m_held.clear();
  m_held_swaps = 0;
  m_ahead = false;
  m_since_swap = 0;
  m_busy_until = 0;
  m_shown = 0;
  for (size_t ch = 0; ch < 3; ++ch)
  {
    for (uint32_t i = 0; i < GAMMA_ENTRIES; ++i)
      m_gamma_table[ch][i] = uint8_t(std::min(255u, i * 8));
    for (uint32_t v = 0; v < 256; ++v)
      m_gamma[ch][v] = uint8_t(v);
  }
}

void VideoChip::SetRunning(bool on)
{
  if (m_running && !on)
  {
    ResetState();
    m_board.Trace(TRACE_VIDEO, "chip reset");
  }
  m_running = on;
}

uint32_t VideoChip::StatusBits()
{
  const uint64_t now = m_board.Now();
  const bool drawing = now < m_busy_until;
  if (drawing)
    m_board.HintChangeAt(m_busy_until);
  return (drawing || !m_swaps.empty() ? STATUS_BUSY : 0) | (m_shown ? STATUS_SHOWN_BUFFER : 0);
}

bool VideoChip::IsSwapWrite(uint32_t offset)
{
  const uint32_t select = offset & (SELECTS_END - SELECT_PIPELINE);
  return offset < SELECTS_END && (offset & 0x3FF) == CHIP_SWAP &&
         (!select || select & SELECT_PIPELINE);
}

bool VideoChip::Hold(bool fifo, uint32_t offset, uint32_t value, uint32_t lanes)
{
  if (m_swaps.empty())
    return false;
  const bool swap = IsSwapWrite(offset);
  // Drawing ahead into the next back buffer, only a second swap has to wait.
  if (m_ahead && m_held.empty() && !swap)
    return false;
  if (swap && SwapsPending() >= MAX_SWAPS)
  {
    // The pending count cannot show an eighth: the oldest stops waiting.
    m_board.Trace(TRACE_VIDEO, "eighth swap pending: the oldest is done now");
    Flush();
    m_swaps.pop_front();
    DoSwap();
    Release();
    if (m_swaps.empty())
      return false;
  }
  if (m_held.empty())
  {
    m_sent_regs = m_regs;
    m_sent_tmu = m_tmu;
  }
  if (offset < SELECTS_END)
  {
    const uint32_t i = (offset & 0x3FF) >> 2;
    uint32_t select = offset & (SELECTS_END - SELECT_PIPELINE);
    if (!select)
      select = SELECT_PIPELINE | SELECT_UNIT0 | SELECT_UNIT1;
    if (select & SELECT_PIPELINE)
      m_sent_regs[i] = MergeLanes(m_sent_regs[i], value, lanes);
    for (uint32_t n = 0; n < TEX_UNITS; ++n)
      if (select & (SELECT_UNIT0 << n))
        m_sent_tmu[n][i] = MergeLanes(m_sent_tmu[n][i], value, lanes);
  }
  m_held.push_back({offset, value, lanes, fifo});
  m_held_swaps += swap;
  return true;
}

void VideoChip::Release()
{
  m_releasing.clear();
  m_releasing.swap(m_held);
  m_held_swaps = 0;
  size_t i = 0;
  for (; i < m_releasing.size(); ++i)
  {
    const HeldWrite& w = m_releasing[i];
    if (!m_swaps.empty() && (!m_ahead || IsSwapWrite(w.offset)))
      break;
    if (w.fifo)
      FifoWrite(w.offset, w.value);
    else
      Write(w.offset, w.value, w.lanes);
  }
  // Behind the next swap that waits, the rest wait again.
  for (; i < m_releasing.size(); ++i)
  {
    m_held.push_back(m_releasing[i]);
    m_held_swaps += IsSwapWrite(m_releasing[i].offset);
  }
}

bool VideoChip::Read(uint32_t offset, uint32_t& value)
{
  if (offset >= CHIP_LFB && offset < CHIP_TEXTURE)
  {
    // Two pixels a word of the buffer the write mode's bits 6-7 name, with what the
    // triangles before drew in it.
    Flush();
    const uint32_t index = (offset - CHIP_LFB) >> 1 & ~1u;
    const uint32_t select = Reg(CHIP_LFB_MODE) >> LFB_READ_SHIFT & 3;
    if (select == 3 || index >= FB_WIDTH * FB_LINES)
    {
      m_board.Trace(TRACE_VIDEO, "frame-buffer read at 0x%06x of buffer %u gives 0", offset,
                    select);
      value = 0;
      return true;
    }
    const uint16_t* pixels = Buffer(select == 0 ? m_shown : select == 1 ? Back() : 2);
    value = uint32_t(pixels[index]) | uint32_t(pixels[index + 1]) << 16;
    return true;
  }
  if (offset >= CHIP_REGS_END)
  {
    m_board.Trace(TRACE_VIDEO, "read of texture memory's write window at 0x%06x gives 0", offset);
    value = 0;
    return true;
  }
  const uint32_t reg = offset & 0x3FF, select = offset & (SELECTS_END - SELECT_PIPELINE);
  const bool held = !m_held.empty();
  if (offset >= SELECTS_END)
    value = 0;
  else if (select & SELECT_PIPELINE || !(select & (SELECT_UNIT0 | SELECT_UNIT1)))
    value = (held ? m_sent_regs : m_regs)[reg >> 2];
  else
    value = (held ? m_sent_tmu : m_tmu)[select & SELECT_UNIT0 ? 0 : 1][reg >> 2];
  if (offset >= SELECTS_END || !RegName(reg))
    m_board.Trace(TRACE_VIDEO, "read of unknown register 0x%03x gives 0x%08x", offset, value);
  return true;
}

bool VideoChip::Write(uint32_t offset, uint32_t value, uint32_t lanes)
{
  if (!m_running)
  {
    m_board.Trace(TRACE_VIDEO, "write of 0x%08x at 0x%06x while the chip is in reset", value,
                  offset);
    return true;
  }
  // Drawing sent after a swap that waits goes to the buffer that is the back one once it is
  // done, as the chip's FIFO holds it.
  if (Hold(false, offset, value, lanes))
    return true;
  if (offset >= CHIP_TEXTURE)
  {
    // Texture memory, little-endian words, after the triangles that read it before.
    Flush();
    const uint32_t at = offset - CHIP_TEXTURE;
    for (uint32_t b = 0; b < 4; ++b)
      if (lanes >> (8 * b) & 0xFF && at + b < TEXTURE_BYTES)
        m_texels[at + b] = uint8_t(value >> (8 * b));
    return true;
  }
  if (offset >= CHIP_LFB)
  {
    // 16-bit pixels into the back buffer, two a word.
    const uint32_t index = (offset - CHIP_LFB) >> 1;
    if (index >= FB_WIDTH * FB_LINES)
    {
      m_board.Trace(TRACE_VIDEO, "frame-buffer write at 0x%06x is past the buffer", offset);
      return true;
    }
    uint16_t* pixels = Buffer(Back()); // the triangles before it drawn
    if (lanes & 0x0000FFFF)
      pixels[index] = uint16_t(MergeLanes(pixels[index], value, lanes & 0xFFFF));
    if ((lanes & 0xFFFF0000) && index + 1 < FB_WIDTH * FB_LINES)
      pixels[index + 1] =
          uint16_t(MergeLanes(pixels[index + 1], value >> 16, (lanes >> 16) & 0xFFFF));
    return true;
  }
  if (offset >= SELECTS_END)
  {
    m_board.Trace(TRACE_VIDEO, "write of 0x%08x to unknown register 0x%06x ignored", value, offset);
    return true;
  }
  WriteReg(offset, value, lanes);
  return true;
}

void VideoChip::FifoWriteOther(uint32_t offset, uint32_t value)
{
  if (!m_running || offset >= CHIP_TEXTURE + TEXTURE_BYTES)
  {
    Write(offset, value, 0xFFFFFFFF); // traced there
    return;
  }
  if (Hold(true, offset, value, 0xFFFFFFFF))
    return;
  if (offset >= CHIP_TEXTURE)
  {
    Flush();
    const uint32_t at = offset - CHIP_TEXTURE;
    std::memcpy(&m_texels[at & ~3u], &value, 4);
    return;
  }
  if (offset >= SELECTS_END)
  {
    Write(offset, value, 0xFFFFFFFF);
    return;
  }
  WriteReg(offset, value, 0xFFFFFFFF);
}

void VideoChip::WriteReg(uint32_t offset, uint32_t value, uint32_t lanes)
{
  const uint32_t reg = offset & 0x3FF;
  uint32_t select = offset & (SELECTS_END - SELECT_PIPELINE);
  if (select & SELECT_UNIT2)
    m_board.Trace(TRACE_VIDEO, "write of 0x%08x for a third texture unit at 0x%04x: none is there",
                  value, offset);
  if (!select)
    select = SELECT_PIPELINE | SELECT_UNIT0 | SELECT_UNIT1;
  if (!Known(reg))
    m_board.Trace(TRACE_VIDEO, "write of 0x%08x to unknown register 0x%03x kept", value, offset);
  if (reg > CHIP_TRIANGLE)
    m_state_dirty = true; // the set-up's registers are read at the triangle command alone
  for (uint32_t n = 0; n < TEX_UNITS; ++n)
    if (select & (SELECT_UNIT0 << n))
      m_tmu[n][reg >> 2] = MergeLanes(m_tmu[n][reg >> 2], value, lanes);
  if (!(select & SELECT_PIPELINE))
    return;
  uint32_t& word = m_regs[reg >> 2];
  word = MergeLanes(word, value, lanes);
  switch (reg)
  {
  case CHIP_FAST_FILL:
    FastFill();
    break;
  case CHIP_SWAP:
    Flush(); // the back buffer is whole before it may be shown
    Swap(word);
    break;
  case CHIP_LFB_MODE:
    Flush(); // a lock writes the buffer directly
    break;
  case CHIP_GAMMA:
    SetGammaEntry(word);
    break;
  case CHIP_TRIANGLE:
    DrawTriangle();
    break;
  default:
    break;
  }
}

const RasterState& VideoChip::State()
{
  if (!m_state_dirty)
    return m_state;
  m_state_dirty = false;
  m_state_queued = false;
  RasterState& st = m_state;
  st.color_path = Reg(CHIP_COLOR_PATH);
  st.fog_mode = Reg(CHIP_FOG_MODE);
  st.alpha_mode = Reg(CHIP_ALPHA_MODE);
  st.fbz_mode = Reg(CHIP_FBZ_MODE);
  st.clip_x = Reg(CHIP_CLIP_X);
  st.clip_y = Reg(CHIP_CLIP_Y);
  st.fog_color = Reg(CHIP_FOG_COLOR);
  st.za_color = Reg(CHIP_ZA_COLOR);
  st.color0 = Reg(CHIP_COLOR0);
  st.color1 = Reg(CHIP_COLOR1);
  // Two entries a word, each its value in bits 8-15 over its step to the next.
  for (uint32_t i = 0; i < 64; ++i)
    st.fog[i] = uint8_t(Reg(CHIP_FOG_TABLE + 4 * (i / 2)) >> (16 * (i & 1) + 8));
  for (uint32_t n = 0; n < TEX_UNITS; ++n)
  {
    const auto& r = m_tmu[n];
    TexUnitState& u = st.tmu[n];
    u.mode = r[CHIP_TEXTURE_MODE >> 2];
    u.lod = r[CHIP_TEXTURE_LOD >> 2];
    u.detail = r[CHIP_TEXTURE_DETAIL >> 2];
    u.base = r[CHIP_TEXTURE_BASE >> 2];
    for (uint32_t k = 0; k < 2; ++k)
    {
      const uint32_t* t = &r[(k ? CHIP_NCC_TABLE1 : CHIP_NCC_TABLE0) >> 2];
      TexUnitState::Ncc& ncc = u.ncc[k];
      // Words 0-3 the 16 intensities, a byte each; 4-7 and 8-11 the offsets, 9-bit signed
      // red, green and blue from bit 18 down.
      for (uint32_t i = 0; i < 16; ++i)
        ncc.y[i] = int16_t(t[i / 4] >> (8 * (i % 4)) & 0xFF);
      auto offset = [](uint32_t w, int shift) { return int16_t(int32_t(w << (23 - shift)) >> 23); };
      for (uint32_t i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
        {
          ncc.i[i][size_t(c)] = offset(t[4 + i], 18 - 9 * c);
          ncc.q[i][size_t(c)] = offset(t[8 + i], 18 - 9 * c);
        }
    }
  }
  return m_state;
}

void VideoChip::DrawTriangle()
{
  auto f = [](const std::array<uint32_t, 256>& regs, uint32_t reg)
  {
    float v;
    std::memcpy(&v, &regs[reg >> 2], sizeof v);
    return v;
  };
  auto plane = [&](const std::array<uint32_t, 256>& regs, uint32_t param)
  {
    return Plane{f(regs, CHIP_START_R + 4 * param), f(regs, CHIP_D_DX + 4 * param),
                 f(regs, CHIP_D_DY + 4 * param)};
  };
  Triangle tri;
  for (int i = 0; i < 3; ++i)
  {
    const float x = f(m_regs, CHIP_VERTEX_AX + 8 * uint32_t(i));
    const float y = f(m_regs, CHIP_VERTEX_AX + 8 * uint32_t(i) + 4);
    if (!(std::fabs(x) < GUARD_BAND) || !(std::fabs(y) < GUARD_BAND))
    {
      m_dropped++;
      m_board.Trace(TRACE_VIDEO,
                    "triangle dropped: vertex %d at (%g, %g) is outside the guard band", i,
                    double(x), double(y));
      return;
    }
    // Rounded half away from zero, as lround would: in doubles the half is added exactly.
    auto sixteenths = [](float v) { return int32_t(double(v) * 16 + (v < 0 ? -0.5 : 0.5)); };
    tri.x[i] = sixteenths(x);
    tri.y[i] = sixteenths(y);
    if (i == 0)
    {
      tri.ax = x;
      tri.ay = y;
    }
  }
  tri.r = plane(m_regs, PARAM_R);
  tri.g = plane(m_regs, PARAM_G);
  tri.b = plane(m_regs, PARAM_B);
  tri.z = plane(m_regs, PARAM_Z);
  tri.a = plane(m_regs, PARAM_A);
  tri.w = plane(m_regs, PARAM_W);
  for (uint32_t n = 0; n < TEX_UNITS; ++n)
  {
    tri.s[n] = plane(m_tmu[n], PARAM_S);
    tri.t[n] = plane(m_tmu[n], PARAM_T);
    tri.tw[n] = plane(m_tmu[n], PARAM_W);
  }
  m_triangles++;
  const RasterState& state = State();
  const uint32_t odd = UndrawnFormat(state);
  if (odd != ~0u && odd != m_odd_format)
    m_board.Trace(TRACE_VIDEO, "texture format %u is not drawn: a flat colour instead", odd);
  m_odd_format = odd;
  if (!m_state_queued)
  {
    m_queued_states.push_back(state);
    m_state_queued = true;
  }
  m_queue.push_back(tri);
  m_queued_pixels += TrianglePixels(tri);
  m_queue_state.push_back(uint32_t(m_queued_states.size() - 1));
  if (m_queue.size() >= QUEUE_LIMIT)
    Flush();
  // Counted from the board time last read: a reading of the host's clock a triangle would cost
  // more than the set-up, and the status read that sees the busy bit reads the clock itself.
  const uint64_t now = m_board.LastNow();
  m_busy_until = std::max(m_busy_until, now) + TrianglePixels(tri) * NS_PER_PIXEL + NS_PER_TRIANGLE;
}

void VideoChip::FastFill()
{
  Flush();
  const uint32_t fbz = Reg(CHIP_FBZ_MODE);
  const uint32_t x0 = std::min(Reg(CHIP_CLIP_X) >> 16 & 0x3FF, FB_WIDTH);
  const uint32_t x1 = std::min(Reg(CHIP_CLIP_X) & 0x3FF, FB_WIDTH);
  const uint32_t y0 = std::min(Reg(CHIP_CLIP_Y) >> 16 & 0x3FF, FB_LINES);
  const uint32_t y1 = std::min(Reg(CHIP_CLIP_Y) & 0x3FF, FB_LINES);
  if (x0 >= x1 || y0 >= y1)
    return;
  const uint32_t c = Reg(CHIP_COLOR1);
  const uint16_t colour = Rgb555(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF);
  const uint16_t depth = uint16_t(Reg(CHIP_ZA_COLOR));
  for (uint32_t y = y0; y < y1; ++y)
  {
    const size_t line = size_t(y) * FB_WIDTH;
    if (fbz & FBZ_RGB_WRITES)
      std::fill_n(Buffer(Back()) + line + x0, x1 - x0, colour);
    if (fbz & FBZ_DEPTH_WRITES)
      std::fill_n(Buffer(2) + line + x0, x1 - x0, depth);
  }
  const uint64_t now = m_board.Now();
  m_busy_until = std::max(m_busy_until, now) + uint64_t(x1 - x0) * (y1 - y0) * NS_PER_PIXEL;
}

void VideoChip::Swap(uint32_t value)
{
  // A swap behind another was held until that one was done (Hold).
  if (!(value & SWAP_WAIT_RETRACE))
  {
    DoSwap();
    return;
  }
  m_swaps.push_back({std::max(value >> 1 & 0xFF, 1u)});
  // What comes after it is drawn at once into the shown buffer, the back one once the swap is
  // done: its picture is made now and presented at every retrace until then, as the chip
  // would show it while it holds the drawing.
  if (s_stale == this || !m_presenting)
    ScanOut();
  m_ahead = true;
}

void VideoChip::DoSwap()
{
  m_shown ^= 1;
  m_since_swap = 0;
  m_ahead = false;
}

void VideoChip::SetGammaEntry(uint32_t value)
{
  const uint32_t index = value >> 24 & 0x3F;
  if (index >= GAMMA_ENTRIES)
  {
    m_board.Trace(TRACE_VIDEO, "gamma entry %u ignored", index);
    return;
  }
  for (int ch = 0; ch < 3; ++ch)
    m_gamma_table[size_t(ch)][index] = uint8_t(value >> (16 - 8 * ch));
  // Entry i is the output for input 8 i (the last for 255); between entries the output is
  // interpolated, as the chip's colour table does.
  for (size_t ch = 0; ch < 3; ++ch)
    for (uint32_t v = 0; v < 256; ++v)
    {
      const uint32_t lo = v >> 3, from = lo * 8, span = std::min(255u, from + 8) - from;
      const int a = m_gamma_table[ch][lo], b = m_gamma_table[ch][lo + 1];
      m_gamma[ch][v] = uint8_t(a + (b - a) * int(v - from) / int(span));
    }
}

void VideoChip::OnRetrace(uint64_t retrace)
{
  if (m_since_swap < 0xFFFF)
    m_since_swap++;
  if (!m_swaps.empty() && m_since_swap >= m_swaps.front().interval)
  {
    Flush(); // into the buffer that was the back one when they were sent
    m_swaps.pop_front();
    DoSwap();
    Present(retrace);
    // Then what waited for it, which may draw ahead into the buffer just presented.
    Release();
    return;
  }
  Present(retrace);
}

void VideoChip::Present(uint64_t retrace)
{
  if (!m_presenting)
  {
    host::InitBackends();
    // After the backends' own hook, so it runs before theirs (newest first).
    console::AddShutdownHook(ScanOutStale);
    m_presenting = true;
    const std::string folder = console::GetSetting("CONSOLE_SCREENSHOTS");
    const int64_t every = console::GetSettingInt("CONSOLE_SCREENSHOT_EVERY");
    m_png_every = folder.empty() ? 0 : uint64_t(every > 0 ? every : 1);
  }
  // A picture goes out when someone sees it: the window, a PNG due, or the last frame. While
  // a swap waits, the one made when it was sent.
  const bool png_due = m_png_every && m_presented % m_png_every == 0;
  m_presented++;
  if (!m_ahead && (host::IsWindowed() || png_due))
    ScanOut();
  else if (!m_ahead)
    s_stale = this;
  host::PresentFrame({SCREEN_WIDTH, SCREEN_HEIGHT, m_frame.data(), retrace});
}

void VideoChip::ScanOut()
{
  // Drawn into ahead of a waiting swap, the shown buffer is not what is seen.
  if (m_ahead)
    return;
  Flush();
  if (s_stale == this)
    s_stale = nullptr;
  const bool lower_left = Reg(CHIP_FBZ_MODE) & FBZ_LOWER_LEFT;
  const uint16_t* shown = Buffer(m_shown);
  const auto& red = m_gamma[0];
  const auto& green = m_gamma[1];
  const auto& blue = m_gamma[2];
  for (uint32_t row = 0; row < SCREEN_HEIGHT; ++row)
  {
    const uint32_t line = lower_left ? SCREEN_HEIGHT - 1 - row : row;
    const uint16_t* src = shown + size_t(line) * FB_WIDTH;
    uint32_t* dst = m_frame.data() + size_t(row) * SCREEN_WIDTH;
    for (uint32_t x = 0; x < SCREEN_WIDTH; ++x)
    {
      const uint32_t p = src[x];
      dst[x] = 0xFF000000u | uint32_t(blue[Expand5(p & 31)]) << 16 |
               uint32_t(green[Expand5(p >> 5 & 31)]) << 8 | red[Expand5(p >> 10 & 31)];
    }
  }
}
} // namespace board
