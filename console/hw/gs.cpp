// gs.cpp -- the GS stand-in: GIF unpacking, register writes, transfers, privileged registers,
// read circuits and the packet trace. The rasteriser is in gs_draw.cpp.
#include "console/hw/gs.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/base/fuzz_mark.h"
#include "console/base/log.h"
#include "console/base/settings.h"
#include "console/hw/gs_pool.h"
#include "console/hw/gs_row16.h"
#include "console/hw/gs_transfer.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace console::hw::gs
{
// ---------------------------------------------------------------------------------------------
// Names and formatting
// ---------------------------------------------------------------------------------------------
const char* RegName(uint8_t addr)
{
  switch (addr)
  {
  case GS_PRIM:
    return "PRIM";
  case GS_RGBAQ:
    return "RGBAQ";
  case GS_ST:
    return "ST";
  case GS_UV:
    return "UV";
  case GS_XYZF2:
    return "XYZF2";
  case GS_XYZ2:
    return "XYZ2";
  case GS_TEX0_1:
    return "TEX0_1";
  case GS_TEX0_2:
    return "TEX0_2";
  case GS_CLAMP_1:
    return "CLAMP_1";
  case GS_CLAMP_2:
    return "CLAMP_2";
  case GS_FOG:
    return "FOG";
  case GS_XYZF3:
    return "XYZF3";
  case GS_XYZ3:
    return "XYZ3";
  case GS_TEX1_1:
    return "TEX1_1";
  case GS_TEX1_2:
    return "TEX1_2";
  case GS_TEX2_1:
    return "TEX2_1";
  case GS_TEX2_2:
    return "TEX2_2";
  case GS_XYOFFSET_1:
    return "XYOFFSET_1";
  case GS_XYOFFSET_2:
    return "XYOFFSET_2";
  case GS_PRMODECONT:
    return "PRMODECONT";
  case GS_PRMODE:
    return "PRMODE";
  case GS_TEXCLUT:
    return "TEXCLUT";
  case GS_SCANMSK:
    return "SCANMSK";
  case GS_MIPTBP1_1:
    return "MIPTBP1_1";
  case GS_MIPTBP1_2:
    return "MIPTBP1_2";
  case GS_MIPTBP2_1:
    return "MIPTBP2_1";
  case GS_MIPTBP2_2:
    return "MIPTBP2_2";
  case GS_TEXA:
    return "TEXA";
  case GS_FOGCOL:
    return "FOGCOL";
  case GS_TEXFLUSH:
    return "TEXFLUSH";
  case GS_SCISSOR_1:
    return "SCISSOR_1";
  case GS_SCISSOR_2:
    return "SCISSOR_2";
  case GS_ALPHA_1:
    return "ALPHA_1";
  case GS_ALPHA_2:
    return "ALPHA_2";
  case GS_DIMX:
    return "DIMX";
  case GS_DTHE:
    return "DTHE";
  case GS_COLCLAMP:
    return "COLCLAMP";
  case GS_TEST_1:
    return "TEST_1";
  case GS_TEST_2:
    return "TEST_2";
  case GS_PABE:
    return "PABE";
  case GS_FBA_1:
    return "FBA_1";
  case GS_FBA_2:
    return "FBA_2";
  case GS_FRAME_1:
    return "FRAME_1";
  case GS_FRAME_2:
    return "FRAME_2";
  case GS_ZBUF_1:
    return "ZBUF_1";
  case GS_ZBUF_2:
    return "ZBUF_2";
  case GS_BITBLTBUF:
    return "BITBLTBUF";
  case GS_TRXPOS:
    return "TRXPOS";
  case GS_TRXREG:
    return "TRXREG";
  case GS_TRXDIR:
    return "TRXDIR";
  case GS_HWREG:
    return "HWREG";
  case GS_SIGNAL:
    return "SIGNAL";
  case GS_FINISH:
    return "FINISH";
  case GS_LABEL:
    return "LABEL";
  default:
    return nullptr;
  }
}

const char* PsmName(uint32_t psm)
{
  switch (psm)
  {
  case PSMCT32:
    return "PSMCT32";
  case PSMCT24:
    return "PSMCT24";
  case PSMCT16:
    return "PSMCT16";
  case PSMCT16S:
    return "PSMCT16S";
  case PSMT8:
    return "PSMT8";
  case PSMT4:
    return "PSMT4";
  case PSMT8H:
    return "PSMT8H";
  case PSMT4HL:
    return "PSMT4HL";
  case PSMT4HH:
    return "PSMT4HH";
  case PSMZ32:
    return "PSMZ32";
  case PSMZ24:
    return "PSMZ24";
  case PSMZ16:
    return "PSMZ16";
  case PSMZ16S:
    return "PSMZ16S";
  default:
    return nullptr;
  }
}

std::string FormatFields(const char* name, uint64_t hex, const FieldInfo* fields, size_t count)
{
  std::string s = name;
  char buf[64];
  for (size_t i = 0; i < count; i++)
  {
    const uint64_t v = (hex >> fields[i].start) & ((uint64_t{1} << fields[i].bits) - 1);
    std::snprintf(buf, sizeof buf, v < 10 ? " %s=%" PRIu64 : " %s=0x%" PRIx64, fields[i].name, v);
    s += buf;
  }
  return s;
}

std::string Format(const GifTag& tag)
{
  static const char* const flg[] = {"PACKED", "REGLIST", "IMAGE", "IMAGE"};
  static const char* const reg[] = {"PRIM",   "RGBAQ",  "ST",      "UV",      "XYZF2", "XYZ2",
                                    "TEX0_1", "TEX0_2", "CLAMP_1", "CLAMP_2", "FOG",   "(0xb)",
                                    "XYZF3",  "XYZ3",   "A+D",     "NOP"};
  char buf[160];
  std::snprintf(buf, sizeof buf,
                "GIFTAG NLOOP=%u EOP=%u PRE=%u PRIM=0x%x %s NREG=%u REGS=", tag.lo.NLOOP(),
                tag.lo.EOP(), tag.lo.PRE(), tag.lo.PRIM(), flg[tag.lo.FLG()], tag.Nreg());
  std::string s = buf;
  if (tag.lo.FLG() < GIF_IMAGE)
    for (unsigned i = 0; i < tag.Nreg(); i++)
      s += std::string(i ? "," : "") + reg[tag.Reg(i)];
  return s;
}

namespace
{
std::string FormatRegAs(uint8_t addr, uint64_t value);
} // namespace

std::string FormatReg(uint8_t addr, uint64_t value)
{
  // The register's mnemonic in place of its type name.
  const std::string s = FormatRegAs(addr, value);
  const char* name = RegName(addr);
  const size_t space = s.find(' ');
  return name && space != std::string::npos ? name + s.substr(space) : s;
}

namespace
{
std::string FormatRegAs(uint8_t addr, uint64_t value)
{
  switch (addr)
  {
  case GS_PRIM:
    return Format(PrimReg{value});
  case GS_RGBAQ:
    return Format(RgbaqReg{value});
  case GS_ST:
    return Format(StReg{value});
  case GS_UV:
    return Format(UvReg{value});
  case GS_XYZF2:
  case GS_XYZF3:
    return Format(XyzfReg{value});
  case GS_XYZ2:
  case GS_XYZ3:
    return Format(XyzReg{value});
  case GS_TEX0_1:
  case GS_TEX0_2:
    return Format(Tex0Reg{value});
  case GS_CLAMP_1:
  case GS_CLAMP_2:
    return Format(ClampReg{value});
  case GS_FOG:
    return Format(FogReg{value});
  case GS_TEX1_1:
  case GS_TEX1_2:
    return Format(Tex1Reg{value});
  case GS_TEX2_1:
  case GS_TEX2_2:
    return Format(Tex2Reg{value});
  case GS_XYOFFSET_1:
  case GS_XYOFFSET_2:
    return Format(XyoffsetReg{value});
  case GS_PRMODECONT:
    return Format(PrmodecontReg{value});
  case GS_PRMODE:
    return Format(PrmodeReg{value});
  case GS_TEXCLUT:
    return Format(TexclutReg{value});
  case GS_TEXA:
    return Format(TexaReg{value});
  case GS_FOGCOL:
    return Format(FogcolReg{value});
  case GS_SCISSOR_1:
  case GS_SCISSOR_2:
    return Format(ScissorReg{value});
  case GS_ALPHA_1:
  case GS_ALPHA_2:
    return Format(AlphaReg{value});
  case GS_DIMX:
    return Format(DimxReg{value});
  case GS_DTHE:
    return Format(DtheReg{value});
  case GS_COLCLAMP:
    return Format(ColclampReg{value});
  case GS_TEST_1:
  case GS_TEST_2:
    return Format(TestReg{value});
  case GS_PABE:
    return Format(PabeReg{value});
  case GS_FBA_1:
  case GS_FBA_2:
    return Format(FbaReg{value});
  case GS_FRAME_1:
  case GS_FRAME_2:
    return Format(FrameReg{value});
  case GS_ZBUF_1:
  case GS_ZBUF_2:
    return Format(ZbufReg{value});
  case GS_BITBLTBUF:
    return Format(BitbltbufReg{value});
  case GS_TRXPOS:
    return Format(TrxposReg{value});
  case GS_TRXREG:
    return Format(TrxregReg{value});
  case GS_TRXDIR:
    return Format(TrxdirReg{value});
  case GS_SIGNAL:
    return Format(SignalReg{value});
  case GS_LABEL:
    return Format(LabelReg{value});
  default:
  {
    char buf[64];
    const char* name = RegName(addr);
    std::snprintf(buf, sizeof buf, "%s 0x%016" PRIx64, name ? name : "(unused)", value);
    return buf;
  }
  }
}
} // namespace

namespace
{
struct PageSpan
{
  uint32_t first, end;
};

// The 8 KB pages an area of a buffer lies in: bw 64-pixel units wide (or x_end pixels, when
// the area reaches further), `rows` rows from `page` on, in page rows of the storage mode's
// page height. Areas that wrap at 2048 pixels are given as reaching past the end of memory.
PageSpan BufferPages(uint32_t page, uint32_t bw, uint32_t psm, uint32_t x_end, uint32_t rows)
{
  if (x_end > 2048 || rows > 2048)
    return {0, ~0u};
  const PsmInfo info = GetPsmInfo(psm);
  const uint32_t pw = info.page_w, ph = info.page_h;
  const uint32_t per_row = std::max({1u, (bw * 64 + pw - 1) / pw, (x_end + pw - 1) / pw});
  return {page, page + per_row * ((rows + ph - 1) / ph)};
}

// The same for a buffer at a block address (transfers): one that starts inside a page takes
// the next page as well, except for an area inside the buffer's first page (a palette, say),
// which reaches only as far as the highest block it covers.
PageSpan BlockAreaPages(uint32_t bp, uint32_t bw, uint32_t psm, uint32_t x_end, uint32_t rows)
{
  PageSpan span = BufferPages(bp / 32, bw, psm, x_end, rows);
  if (bp % 32 == 0 || span.end > 512 + 512)
    return span;
  const PsmInfo info = GetPsmInfo(psm);
  if (x_end > info.page_w || rows > info.page_h)
  {
    span.end++;
    return span;
  }
  // Blocks are at least 8 x 8 pixels and aligned, so a pixel every 8 meets every block.
  const SwizzleTables& sw = Swizzle();
  uint32_t top = 0;
  for (uint32_t y = 0; y < rows; y += 8)
    for (uint32_t x = 0; x < x_end; x += 8)
    {
      uint32_t offset; // in pixels of the layout
      switch (psm)
      {
      case PSMZ32:
      case PSMZ24:
        offset = sw.z32[y][x];
        break;
      case PSMCT16:
        offset = sw.ct16[y][x];
        break;
      case PSMCT16S:
        offset = sw.ct16s[y][x];
        break;
      case PSMZ16:
        offset = sw.z16[y][x];
        break;
      case PSMZ16S:
        offset = sw.z16s[y][x];
        break;
      case PSMT8:
        offset = sw.t8[y][x];
        break;
      case PSMT4:
        offset = sw.t4[y][x];
        break;
      default:
        offset = sw.ct32[y][x];
        break;
      }
      top = std::max(top, offset * info.bpp / 8 / BLOCK_BYTES);
    }
  return {bp / 32, (bp + top + 1 + 31) / 32};
}
} // namespace

void Gs::StampPages(uint32_t first, uint32_t end)
{
  if (end - first >= 512)
    std::fill(std::begin(m_page_written), std::end(m_page_written), m_write_epoch);
  else
    for (uint32_t p = first; p < end; p++)
      m_page_written[p & 511] = m_write_epoch;
}

void Gs::NoteWrite(uint32_t first, uint32_t end)
{
  StampPages(first, end);
  NoteShown(first, end);
}

void Gs::NoteShown(uint32_t first, uint32_t end)
{
  if (m_picture_stale.load(std::memory_order_relaxed))
    return;
  // Local memory is 512 pages; a span past its end goes on from page 0.
  if (end > 512)
  {
    NoteShown(0, std::min(end - 512, 512u));
    end = 512;
  }
  const bool on[2] = {m_pmode.EN1() != 0, m_pmode.EN2() != 0};
  for (int i = 0; i < 2; i++)
  {
    if (!on[i])
      continue;
    const DispfbReg& fb = m_dispfb[i];
    const DisplayReg& d = m_display[i];
    const PageSpan shown =
        BufferPages(fb.FBP(), fb.FBW(), fb.PSM(), fb.DBX() + (d.DW() + 1) / (d.MAGH() + 1),
                    fb.DBY() + d.DH() + 1);
    if ((first < shown.end && shown.first < end) || (shown.end > 512 && first < shown.end - 512))
    {
      m_picture_stale = true;
      return;
    }
  }
}

// A primitive writes its context's frame buffer (unless every bit is masked) and its depth
// buffer (unless masked), at most down to the scissor's last row. The answer holds until a
// register it reads changes (m_draw_note_gen) or the context does.
void Gs::NoteDrawWrite()
{
  const bool ac = m_prmodecont.AC();
  const int ctx = static_cast<int>(ac ? m_prim.CTXT() : m_prmode.CTXT());
  if (m_draw_stamp_gen != m_draw_note_gen || m_draw_stamp_ctx != ctx ||
      m_draw_stamp_epoch != m_write_epoch)
  {
    // Only the page rows and columns the scissor reaches: a layer redrawn in bands leaves the
    // rest of its buffer unstamped.
    const Context& c = m_ctx[ctx];
    const ScissorReg& sc = c.scissor;
    auto stamp = [&](uint32_t page, uint32_t psm)
    {
      const PsmInfo info = GetPsmInfo(psm);
      if (!info.valid)
      {
        StampPages(0, 512);
        return;
      }
      // Page rows are as many pages apart as the buffer's width takes (half its 64-pixel units
      // for 8-bit pixels).
      const uint32_t bw = (c.frame.FBW() * 64 + info.page_w - 1) / info.page_w;
      const uint32_t c0 = std::min(sc.SCAX0(), sc.SCAX1()) / info.page_w,
                     c1 = std::max(sc.SCAX0(), sc.SCAX1()) / info.page_w;
      const uint32_t r0 = std::min(sc.SCAY0(), sc.SCAY1()) / info.page_h,
                     r1 = std::max(sc.SCAY0(), sc.SCAY1()) / info.page_h;
      for (uint32_t r = r0; r <= r1; r++)
        StampPages(page + r * bw + c0, page + r * bw + c1 + 1);
    };
    if (c.frame.FBMSK() != 0xFFFFFFFFu)
      stamp(c.frame.FBP(), c.frame.PSM());
    if (!c.zbuf.ZMSK())
      stamp(c.zbuf.ZBP(), c.zbuf.PSM() | 0x30);
    m_draw_stamp_gen = m_draw_note_gen;
    m_draw_stamp_ctx = ctx;
    m_draw_stamp_epoch = m_write_epoch;
  }
  if (m_picture_stale.load(std::memory_order_relaxed))
    return;
  if (m_draw_note_seen == m_draw_note_gen && m_draw_note_ctx == ctx)
  {
    if (m_draw_note_meets)
      m_picture_stale = true;
    return;
  }
  const Context& c = m_ctx[ctx];
  const uint32_t x_end = c.scissor.SCAX1() + 1, rows = c.scissor.SCAY1() + 1;
  if (c.frame.FBMSK() != 0xFFFFFFFFu)
  {
    const PageSpan span = BufferPages(c.frame.FBP(), c.frame.FBW(), c.frame.PSM(), x_end, rows);
    NoteShown(span.first, span.end);
  }
  if (!c.zbuf.ZMSK())
  {
    const PageSpan span =
        BufferPages(c.zbuf.ZBP(), c.frame.FBW(), c.zbuf.PSM() | 0x30, x_end, rows);
    NoteShown(span.first, span.end);
  }
  m_draw_note_seen = m_draw_note_gen;
  m_draw_note_ctx = ctx;
  m_draw_note_meets = m_picture_stale.load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------
// Device
// ---------------------------------------------------------------------------------------------
Gs::Gs(const std::string& memory_file) : m_mem(memory_file)
{
  Reset();
}

Gs::~Gs() = default;

void Gs::SetDrawThreads(unsigned threads)
{
  std::lock_guard lock(m_lock);
  FlushTriangles();
  m_pool = std::make_unique<RowPool>(std::clamp(threads, 1u, 64u));
}

RowPool& Gs::Pool()
{
  // A count asked for is kept (tests, benchmarks, CONSOLE_GS_THREADS); the default adapts to
  // how busy drawing is.
  if (!m_pool)
  {
    if (const int64_t threads = console::GetSettingInt("CONSOLE_GS_THREADS"); threads > 0)
      m_pool = std::make_unique<RowPool>(static_cast<unsigned>(std::min<int64_t>(threads, 64)));
    else
      m_pool =
          std::make_unique<RowPool>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u), true);
  }
  return *m_pool;
}

void Gs::Reset()
{
  std::lock_guard lock(m_lock);
  FlushTriangles();
  m_state_gen++;
  m_draw_note_gen++;
  for (PathState& p : m_paths)
    p = PathState{};
  for (Context& c : m_ctx)
    c = Context{};
  m_prim = {};
  m_prmode = {};
  m_prmodecont.hex = 1;
  m_rgbaq.hex = uint64_t{0x3F800000} << 32; // Q = 1.0
  m_st = {};
  m_uv = {};
  m_fog.hex = uint64_t{0xFF} << 56;
  m_packed_q = 1.0f;
  m_texa = {};
  m_fogcol = {};
  m_dimx = {};
  m_dthe = {};
  m_colclamp.hex = 1;
  m_pabe = {};
  m_texclut = {};
  m_bitbltbuf = {};
  m_trxpos = {};
  m_trxreg = {};
  m_trxdir.hex = 3;
  m_xfer = Transfer{};
  m_queue_count = 0;
  m_primitives_left = m_primitive_limit;
  m_copy_left = m_copy_limit;
  m_cbp0 = m_cbp1 = ~0u;
  m_pmode = {};
  m_smode2 = {};
  m_dispfb[0] = m_dispfb[1] = {};
  m_display[0] = m_display[1] = {};
  m_bgcolor = {};
  m_csr = {};
  m_csr.set_ID(0x55);
  m_csr.set_REV(0x1B);
  m_csr.set_FIFO(1); // empty
  m_imr.hex = 0x7F00;
  m_busdir = {};
  m_siglblid = {};
  m_picture_stale = true;
}

void Gs::SetTrace(std::function<void(const std::string&)> sink)
{
  std::lock_guard lock(m_lock);
  m_trace = std::move(sink);
}

void Gs::Trace(const std::string& line)
{
  if (m_trace)
    m_trace(line);
}

void Gs::TraceF(const char* fmt, ...)
{
  if (!m_trace)
    return;
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  m_trace(buf);
}

void Gs::SetPresenter(std::function<void(const FrameImage&, uint64_t)> presenter)
{
  std::lock_guard lock(m_lock);
  m_presenter = std::move(presenter);
}

void Gs::SetVideoMode(bool pal)
{
  std::lock_guard lock(m_lock);
  m_pal = pal;
  m_picture_stale = true;
}

// ---------------------------------------------------------------------------------------------
// GIF
// ---------------------------------------------------------------------------------------------
void Gs::GifWrite(Path path, const void* data, size_t qwc)
{
  std::lock_guard lock(m_lock);
  GifFeed(path, static_cast<const uint8_t*>(data), qwc, false);
  if (m_triangle_holds == 0)
    FlushTriangles();
}

size_t Gs::GifKick(Path path, const void* data, size_t qwc)
{
  std::lock_guard lock(m_lock);
  const size_t taken = GifFeed(path, static_cast<const uint8_t*>(data), qwc, true);
  if (m_triangle_holds == 0)
    FlushTriangles();
  return taken;
}

void Gs::HoldTriangles()
{
  std::lock_guard lock(m_lock);
  m_triangle_holds++;
}

void Gs::ReleaseTriangles()
{
  std::lock_guard lock(m_lock);
  if (m_triangle_holds > 0 && --m_triangle_holds == 0)
    FlushTriangles();
}

size_t Gs::GifFeed(Path path, const uint8_t* p, size_t qwc, bool to_end)
{
  PathState& ps = m_paths[static_cast<int>(path)];
  size_t i = 0;
  while (i < qwc)
  {
    if (to_end && i > 0 && !ps.in_tag && !ps.in_packet)
      break;
    if (ps.in_tag && ps.tag.lo.FLG() >= GIF_IMAGE && m_xfer.active && m_xfer.dir == 0)
    {
      // Image data in one piece, up to the quadword that completes the transfer (what follows
      // goes a quadword at a time, so data past the end is reported as before).
      const uint64_t pixels = uint64_t{m_xfer.h - m_xfer.y} * m_xfer.w - m_xfer.x;
      const uint64_t bits = pixels * TransferBits(m_bitbltbuf.DPSM()) - m_xfer.pending_bits;
      const size_t n =
          static_cast<size_t>(std::min<uint64_t>({ps.loops_left, qwc - i, (bits + 127) / 128}));
      if (n > 1)
      {
        ImageWrite(p + i * 16, n * 16);
        i += n;
        ps.loops_left -= static_cast<uint32_t>(n);
        if (ps.loops_left == 0)
          ps.in_tag = false;
        continue;
      }
    }
    if (ps.in_tag && ps.tag.lo.FLG() == GIF_PACKED)
    {
      // Packed data a run at a time, as GifQword takes it.
      const unsigned nreg = ps.tag.Nreg();
      for (; i < qwc && ps.in_tag; i++)
      {
        uint64_t q[2];
        std::memcpy(q, p + i * 16, 16);
        PackedWrite(ps.tag.Reg(ps.reg), q);
        if (++ps.reg == nreg)
        {
          ps.reg = 0;
          if (--ps.loops_left == 0)
            ps.in_tag = false;
        }
      }
      continue;
    }
    uint64_t q[2];
    std::memcpy(q, p + i * 16, 16);
    GifQword(path, ps, q);
    i++;
  }
  return i;
}

bool Gs::PathIdle(Path path) const
{
  const PathState& ps = m_paths[static_cast<int>(path)];
  return !ps.in_tag && !ps.in_packet;
}

void Gs::ResetPath(Path path)
{
  std::lock_guard lock(m_lock);
  m_paths[static_cast<int>(path)] = PathState{};
}

void Gs::GifQword(Path path, PathState& ps, const uint64_t* q)
{
  if (!ps.in_tag)
  {
    ps.tag.lo.hex = q[0];
    ps.tag.regs = q[1];
    ps.loops_left = ps.tag.lo.NLOOP();
    ps.reg = 0;
    ps.in_tag = ps.loops_left != 0;
    ps.in_packet = !ps.tag.lo.EOP();
    if (m_trace)
      TraceF("p%d %s", static_cast<int>(path) + 1, Format(ps.tag).c_str());
    if (ps.tag.lo.PRE() && ps.tag.lo.FLG() < GIF_IMAGE)
      SetPrim(ps.tag.lo.PRIM());
    return;
  }
  const unsigned nreg = ps.tag.Nreg();
  switch (ps.tag.lo.FLG())
  {
  case GIF_PACKED:
    PackedWrite(ps.tag.Reg(ps.reg), q);
    if (++ps.reg == nreg)
    {
      ps.reg = 0;
      ps.loops_left--;
    }
    break;
  case GIF_REGLIST:
    for (int half = 0; half < 2 && ps.loops_left; half++)
    {
      const unsigned desc = ps.tag.Reg(ps.reg);
      if (desc < GIF_REG_AD && desc != GIF_REG_RESERVED)
        WriteRegLocked(static_cast<uint8_t>(desc), q[half]);
      if (++ps.reg == nreg)
      {
        ps.reg = 0;
        ps.loops_left--;
      }
    }
    break;
  default: // IMAGE (3 works as 2)
    ImageWrite(reinterpret_cast<const uint8_t*>(q), 16);
    ps.loops_left--;
    break;
  }
  if (ps.loops_left == 0)
    ps.in_tag = false;
}

void Gs::PackedWrite(unsigned reg, const uint64_t* q)
{
  const uint64_t lo = q[0], hi = q[1];
  switch (reg)
  {
  case GIF_REG_PRIM:
    WriteRegLocked(GS_PRIM, lo & 0x7FF);
    break;
  case GIF_REG_RGBAQ:
  {
    RgbaqReg c;
    c.set_R(lo & 0xFF);
    c.set_G((lo >> 32) & 0xFF);
    c.set_B(hi & 0xFF);
    c.set_A((hi >> 32) & 0xFF);
    uint32_t qbits;
    std::memcpy(&qbits, &m_packed_q, 4);
    c.set_Q(qbits);
    if (m_trace)
      WriteRegLocked(GS_RGBAQ, c.hex);
    else
      m_rgbaq = c; // vertex data: what WriteRegLocked does, without its look-ups
    break;
  }
  case GIF_REG_ST:
  {
    const uint32_t qbits = static_cast<uint32_t>(hi);
    std::memcpy(&m_packed_q, &qbits, 4);
    if (m_trace)
      WriteRegLocked(GS_ST, lo);
    else
      m_st.hex = lo;
    break;
  }
  case GIF_REG_UV:
    if (m_trace)
      WriteRegLocked(GS_UV, (lo & 0x3FFF) | (((lo >> 32) & 0x3FFF) << 16));
    else
      m_uv.hex = (lo & 0x3FFF) | (((lo >> 32) & 0x3FFF) << 16);
    break;
  case GIF_REG_XYZF2:
  case GIF_REG_XYZF3:
  {
    if (!m_trace)
    {
      const bool kick = reg == GIF_REG_XYZF2 && !((hi >> 47) & 1);
      VertexKick(lo & 0xFFFF, (lo >> 32) & 0xFFFF, (hi >> 4) & 0xFFFFFF, kick, true,
                 static_cast<uint8_t>(hi >> 36));
      break;
    }
    XyzfReg v;
    v.set_X(lo & 0xFFFF);
    v.set_Y((lo >> 32) & 0xFFFF);
    v.set_Z((hi >> 4) & 0xFFFFFF);
    v.set_F((hi >> 36) & 0xFF);
    const bool adc = (hi >> 47) & 1;
    WriteRegLocked(reg == GIF_REG_XYZF3 || adc ? GS_XYZF3 : GS_XYZF2, v.hex);
    break;
  }
  case GIF_REG_XYZ2:
  case GIF_REG_XYZ3:
  {
    if (!m_trace)
    {
      const bool kick = reg == GIF_REG_XYZ2 && !((hi >> 47) & 1);
      VertexKick(lo & 0xFFFF, (lo >> 32) & 0xFFFF, static_cast<uint32_t>(hi), kick, false, 0);
      break;
    }
    XyzReg v;
    v.set_X(lo & 0xFFFF);
    v.set_Y((lo >> 32) & 0xFFFF);
    v.set_Z(hi & 0xFFFFFFFF);
    const bool adc = (hi >> 47) & 1;
    WriteRegLocked(reg == GIF_REG_XYZ3 || adc ? GS_XYZ3 : GS_XYZ2, v.hex);
    break;
  }
  case GIF_REG_FOG:
    WriteRegLocked(GS_FOG, ((hi >> 36) & 0xFF) << 56);
    break;
  case GIF_REG_AD:
    WriteRegLocked(static_cast<uint8_t>(hi & 0xFF), lo);
    break;
  case GIF_REG_NOP:
    break;
  case GIF_REG_RESERVED:
    if (m_errors_logged++ < 20)
      Log("GS: GIF tag uses the unused register descriptor 0xb; its data is ignored");
    break;
  default: // TEX0_1, TEX0_2, CLAMP_1, CLAMP_2 take the low 64 bits as they are
    WriteRegLocked(static_cast<uint8_t>(reg), lo);
    break;
  }
}

void Gs::WriteReg(uint8_t addr, uint64_t value)
{
  std::lock_guard lock(m_lock);
  WriteRegLocked(addr, value);
  FlushTriangles();
}

void Gs::SetPrim(uint64_t value)
{
  m_prim.hex = value & 0x7FF;
  m_queue_count = 0;
  m_strip_parity = 0;
}

void Gs::WriteRegLocked(uint8_t addr, uint64_t value)
{
  if (m_trace && addr != GS_HWREG)
    Trace("  " + FormatReg(addr, value));
  const int ctx = addr & 1; // for the _1/_2 pairs at even/odd addresses
  // Vertex data leaves the primitive set-up as it is.
  if (addr != GS_RGBAQ && addr != GS_ST && addr != GS_UV && addr != GS_XYZF2 && addr != GS_XYZ2 &&
      addr != GS_XYZF3 && addr != GS_XYZ3 && addr != GS_FOG)
    m_state_gen++;
  switch (addr)
  {
  case GS_PRIM:
    SetPrim(value);
    break;
  case GS_RGBAQ:
    m_rgbaq.hex = value;
    break;
  case GS_ST:
    m_st.hex = value;
    break;
  case GS_UV:
    m_uv.hex = value;
    break;
  case GS_XYZF2:
  case GS_XYZF3:
  {
    const XyzfReg v{value};
    VertexKick(v.X(), v.Y(), v.Z(), addr == GS_XYZF2, true, static_cast<uint8_t>(v.F()));
    break;
  }
  case GS_XYZ2:
  case GS_XYZ3:
  {
    const XyzReg v{value};
    VertexKick(v.X(), v.Y(), v.Z(), addr == GS_XYZ2, false, 0);
    break;
  }
  case GS_TEX0_1:
  case GS_TEX0_2:
    m_ctx[addr - GS_TEX0_1].tex0.hex = value;
    LoadClut(m_ctx[addr - GS_TEX0_1].tex0);
    break;
  case GS_TEX2_1:
  case GS_TEX2_2:
  {
    // TEX2 replaces the format and CLUT fields of TEX0 only.
    constexpr uint64_t mask = (uint64_t{0x3F} << 20) | (~uint64_t{0} << 37);
    Tex0Reg& t = m_ctx[addr - GS_TEX2_1].tex0;
    t.hex = (t.hex & ~mask) | (value & mask);
    LoadClut(t);
    break;
  }
  case GS_CLAMP_1:
  case GS_CLAMP_2:
    m_ctx[addr - GS_CLAMP_1].clamp.hex = value;
    break;
  case GS_FOG:
    m_fog.hex = value;
    break;
  case GS_TEX1_1:
  case GS_TEX1_2:
    m_ctx[addr - GS_TEX1_1].tex1.hex = value;
    break;
  case GS_XYOFFSET_1:
  case GS_XYOFFSET_2:
    m_ctx[addr - GS_XYOFFSET_1].xyoffset.hex = value;
    break;
  case GS_PRMODECONT:
    m_prmodecont.hex = value;
    m_draw_note_gen++;
    break;
  case GS_PRMODE:
    m_prmode.hex = value;
    m_draw_note_gen++;
    break;
  case GS_TEXCLUT:
    m_texclut.hex = value;
    break;
  case GS_TEXA:
    m_texa.hex = value;
    break;
  case GS_FOGCOL:
    m_fogcol.hex = value;
    break;
  case GS_TEXFLUSH: // textures are read straight from local memory: nothing is cached
    break;
  case GS_SCISSOR_1:
  case GS_SCISSOR_2:
    m_ctx[addr - GS_SCISSOR_1].scissor.hex = value;
    m_draw_note_gen++;
    break;
  case GS_ALPHA_1:
  case GS_ALPHA_2:
    m_ctx[addr - GS_ALPHA_1].alpha.hex = value;
    break;
  case GS_DIMX:
    m_dimx.hex = value;
    break;
  case GS_DTHE:
    m_dthe.hex = value;
    break;
  case GS_COLCLAMP:
    m_colclamp.hex = value;
    break;
  case GS_TEST_1:
  case GS_TEST_2:
    m_ctx[ctx ? 0 : 1].test.hex = value; // TEST_1 is at an odd address
    break;
  case GS_PABE:
    m_pabe.hex = value;
    break;
  case GS_FBA_1:
  case GS_FBA_2:
    m_ctx[addr - GS_FBA_1].fba.hex = value;
    break;
  case GS_FRAME_1:
  case GS_FRAME_2:
    m_ctx[addr - GS_FRAME_1].frame.hex = value;
    m_draw_note_gen++;
    break;
  case GS_ZBUF_1:
  case GS_ZBUF_2:
    m_ctx[addr - GS_ZBUF_1].zbuf.hex = value;
    m_draw_note_gen++;
    break;
  case GS_BITBLTBUF:
    m_bitbltbuf.hex = value;
    break;
  case GS_TRXPOS:
    m_trxpos.hex = value;
    break;
  case GS_TRXREG:
    m_trxreg.hex = value;
    break;
  case GS_TRXDIR:
    m_trxdir.hex = value;
    StartTransfer();
    break;
  case GS_HWREG:
    ImageWrite(reinterpret_cast<const uint8_t*>(&value), 8);
    break;
  case GS_SIGNAL:
  {
    const SignalReg s{value};
    m_siglblid.set_SIGID((m_siglblid.SIGID() & ~s.IDMSK()) | (s.ID() & s.IDMSK()));
    m_csr.set_SIGNAL(1);
    break;
  }
  case GS_FINISH: // drawing is synchronous: everything before it is finished
    m_csr.set_FINISH(1);
    break;
  case GS_LABEL:
  {
    const LabelReg l{value};
    m_siglblid.set_LBLID((m_siglblid.LBLID() & ~l.IDMSK()) | (l.ID() & l.IDMSK()));
    break;
  }
  case GS_SCANMSK:
  case GS_MIPTBP1_1:
  case GS_MIPTBP1_2:
  case GS_MIPTBP2_1:
  case GS_MIPTBP2_2:
    if (value)
      WarnOnce("GS: SCANMSK and mipmap levels are not drawn (register 0x%02x written)", addr);
    break;
  default:
    WarnOnce("GS: write to unused drawing register 0x%02x", addr);
    break;
  }
}

void Gs::VertexKick(uint32_t xyz_x, uint32_t xyz_y, uint32_t z, bool draw, bool has_fog,
                    uint8_t fog)
{
  const bool ac = m_prmodecont.AC();
  const int ctx = ac ? m_prim.CTXT() : m_prmode.CTXT();
  const XyoffsetReg& off = m_ctx[ctx].xyoffset;
  Vertex& v = m_queue[m_queue_count];
  v.x = static_cast<int32_t>(xyz_x) - static_cast<int32_t>(off.OFX());
  v.y = static_cast<int32_t>(xyz_y) - static_cast<int32_t>(off.OFY());
  v.z = z;
  v.r = static_cast<uint8_t>(m_rgbaq.R());
  v.g = static_cast<uint8_t>(m_rgbaq.G());
  v.b = static_cast<uint8_t>(m_rgbaq.B());
  v.a = static_cast<uint8_t>(m_rgbaq.A());
  v.q = AsFloat(m_rgbaq.Q());
  v.s = AsFloat(m_st.S());
  v.t = AsFloat(m_st.T());
  v.u = m_uv.U();
  v.v = m_uv.V();
  v.fog = has_fog ? fog : static_cast<uint8_t>(m_fog.F());
  m_queue_count++;

  int needed = 0;
  switch (m_prim.PRIM())
  {
  case PRIM_POINT:
    needed = 1;
    break;
  case PRIM_LINE:
  case PRIM_LINE_STRIP:
  case PRIM_SPRITE:
    needed = 2;
    break;
  case PRIM_TRIANGLE:
  case PRIM_TRIANGLE_STRIP:
  case PRIM_TRIANGLE_FAN:
    needed = 3;
    break;
  default:
    WarnOnce("GS: primitive kind 7 is undefined; its vertices are dropped");
    m_queue_count = 0;
    return;
  }
  if (m_queue_count < needed)
    return;
  if (draw && m_primitive_limit != 0)
  {
    if (m_primitives_left == 0)
      draw = false;
    else
      m_primitives_left--;
  }
  if (draw)
  {
    NoteDrawWrite();
    DrawPrimitive(m_queue);
  }
  switch (m_prim.PRIM())
  {
  case PRIM_LINE_STRIP:
    m_queue[0] = m_queue[1];
    m_queue_count = 1;
    break;
  case PRIM_TRIANGLE_STRIP:
    m_queue[0] = m_queue[1];
    m_queue[1] = m_queue[2];
    m_queue_count = 2;
    break;
  case PRIM_TRIANGLE_FAN:
    m_queue[1] = m_queue[2];
    m_queue_count = 2;
    break;
  default:
    m_queue_count = 0;
    break;
  }
}

void Gs::LoadClut(const Tex0Reg& t)
{
  const uint32_t psm = t.PSM();
  const bool indexed =
      psm == PSMT8 || psm == PSMT4 || psm == PSMT8H || psm == PSMT4HL || psm == PSMT4HH;
  if (!indexed)
    return;
  const uint32_t cbp = t.CBP();
  switch (t.CLD())
  {
  case 0:
    return;
  case 1:
    break;
  case 2:
    m_cbp0 = cbp;
    break;
  case 3:
    m_cbp1 = cbp;
    break;
  case 4:
    if (cbp == m_cbp0)
      return;
    m_cbp0 = cbp;
    break;
  case 5:
    if (cbp == m_cbp1)
      return;
    m_cbp1 = cbp;
    break;
  default:
    WarnOnce("GS: CLUT load control %u is undefined; no CLUT is loaded", t.CLD());
    return;
  }
  // The load reads memory waiting triangles may draw, and the general pipeline reads the CLUT
  // as it draws; a TEX0 write that loads nothing leaves the batch waiting.
  FlushTriangles();
  const uint32_t cpsm = t.CPSM();
  if (cpsm != PSMCT32 && cpsm != PSMCT16 && cpsm != PSMCT16S)
  {
    WarnOnce("GS: CLUT storage mode 0x%x is not a CLUT format; no CLUT is loaded", cpsm);
    return;
  }
  const bool eight = psm == PSMT8 || psm == PSMT8H;
  const uint32_t count = eight ? 256 : 16;
  const uint32_t first = eight ? 0 : (t.CSA() & (cpsm == PSMCT32 ? 15 : 31)) * 16;
  if (!t.CSM())
  {
    // The CLUT is one block (16 x 16 or 8 x 2 entries, a 16-bit block's top half): inside its
    // first page, so each entry is the block's base plus its swizzle offset.
    const SwizzleTables& sw = Swizzle();
    const uint16_t(*table16)[64] = cpsm == PSMCT16 ? sw.ct16 : sw.ct16s;
    for (uint32_t i = 0; i < count; i++)
    {
      const uint32_t x = eight ? (i & 7) | ((i & 0x10) >> 1) : i & 7;
      const uint32_t y = eight ? ((i & 8) >> 3) | ((i & 0xE0) >> 4) : i >> 3;
      m_clut[(first + i) & 511] = cpsm == PSMCT32
                                      ? m_mem.Words()[(cbp * 64 + sw.ct32[y][x]) & 0xFFFFF]
                                      : m_mem.Halves()[(cbp * 128 + table16[y][x]) & 0x1FFFFF];
    }
    if (m_trace)
      TraceF("  CLUT load %u entries from block 0x%x (%s)", count, cbp, PsmName(cpsm));
    return;
  }
  for (uint32_t i = 0; i < count; i++)
  {
    uint32_t x, y, bw = 1;
    if (t.CSM())
    {
      // Linear CLUT: one row at the TEXCLUT offset.
      x = m_texclut.COU() * 16 + i;
      y = m_texclut.COV();
      bw = m_texclut.CBW();
    }
    else if (eight)
    {
      // 16 x 16 entries in 8 x 2 strips: index bit 3 selects the line, bit 4 the half.
      x = (i & 7) | ((i & 0x10) >> 1);
      y = ((i & 8) >> 3) | ((i & 0xE0) >> 4);
    }
    else
    {
      x = i & 7;
      y = i >> 3;
    }
    m_clut[(first + i) & 511] = m_mem.ReadPixel(cpsm, x, y, cbp, bw);
  }
  if (m_trace)
    TraceF("  CLUT load %u entries from block 0x%x (%s)", count, cbp, PsmName(cpsm));
}

// ---------------------------------------------------------------------------------------------
// Transfers
// ---------------------------------------------------------------------------------------------
// Whether waiting triangles may stay in their batch while host-to-local data lands: only when
// it misses their frame and depth and the textures it overwrites can be kept for them.
bool Gs::UploadKeepsBatch(uint32_t w, uint32_t h)
{
  const uint32_t psm = m_bitbltbuf.DPSM();
  if (!GetPsmInfo(psm).valid)
    return false;
  const PageSpan span = BlockAreaPages(m_bitbltbuf.DBP(), m_bitbltbuf.DBW(), psm,
                                       m_trxpos.DSAX() + w, m_trxpos.DSAY() + h);
  // Areas that wrap at 2048 pixels or past the end of memory could land anywhere.
  if (span.end > LOCAL_MEMORY_SIZE / PAGE_BYTES)
    return false;
  return KeepBatchTextures(uint64_t{span.first} * PAGE_BYTES, uint64_t{span.end} * PAGE_BYTES);
}

void Gs::StartTransfer()
{
  if (m_trxdir.XDIR() != 0 || !UploadKeepsBatch(m_trxreg.RRW(), m_trxreg.RRH()))
    FlushTriangles();
  m_xfer = Transfer{};
  m_xfer.dir = m_trxdir.XDIR();
  m_xfer.w = m_trxreg.RRW();
  m_xfer.h = m_trxreg.RRH();
  if (m_trace)
    TraceF("  transfer dir=%u %ux%u src=0x%x/%u/%s (%u,%u) dst=0x%x/%u/%s (%u,%u)", m_xfer.dir,
           m_xfer.w, m_xfer.h, m_bitbltbuf.SBP(), m_bitbltbuf.SBW(),
           PsmName(m_bitbltbuf.SPSM()) ? PsmName(m_bitbltbuf.SPSM()) : "?", m_trxpos.SSAX(),
           m_trxpos.SSAY(), m_bitbltbuf.DBP(), m_bitbltbuf.DBW(),
           PsmName(m_bitbltbuf.DPSM()) ? PsmName(m_bitbltbuf.DPSM()) : "?", m_trxpos.DSAX(),
           m_trxpos.DSAY());
  if (m_xfer.dir == 3 || m_xfer.w == 0 || m_xfer.h == 0)
    return;
  const uint32_t psm = m_xfer.dir == 1 ? m_bitbltbuf.SPSM() : m_bitbltbuf.DPSM();
  if (!GetPsmInfo(psm).valid)
  {
    Log("GS: transfer with unknown storage mode 0x%x ignored", psm);
    return;
  }
  if (m_xfer.dir == 2)
  {
    LocalToLocal();
    return;
  }
  m_xfer.active = true;
}

void Gs::ImageWrite(const uint8_t* data, size_t bytes)
{
  // Triangles may have joined the batch since the transfer started.
  if (!m_xfer.active || m_xfer.dir != 0 || !UploadKeepsBatch(m_xfer.w, m_xfer.h))
    FlushTriangles();
  if (!m_xfer.active || m_xfer.dir != 0)
  {
    WarnOnce("GS: image data arrived with no host-to-local transfer set up; it is dropped");
    return;
  }
  const uint32_t psm = m_bitbltbuf.DPSM(), bp = m_bitbltbuf.DBP(), bw = m_bitbltbuf.DBW();
  const uint32_t dx = m_trxpos.DSAX(), dy = m_trxpos.DSAY();
  const unsigned bits = TransferBits(psm);
  const TransferRect rect{psm, bp, bw, dx, dy, m_xfer.w, m_xfer.h};
  {
    const PageSpan span = BlockAreaPages(bp, bw, psm, dx + m_xfer.w, dy + m_xfer.h);
    NoteWrite(span.first, span.end);
  }
  const bool spans = m_fast_transfers && CanTransferSpans(rect);
  size_t i = 0;
  while (i < bytes && m_xfer.active)
  {
    if (spans && m_xfer.pending_bits == 0)
    {
      // Whole pixels from a byte boundary: the rest of the current row, or whole rows.
      const size_t n = ImageSpans(rect, data + i, bytes - i);
      i += n;
      if (n)
        continue;
    }
    m_xfer.pending |= uint64_t{data[i++]} << m_xfer.pending_bits;
    m_xfer.pending_bits += 8;
    while (m_xfer.pending_bits >= bits && m_xfer.active)
    {
      const uint32_t v = static_cast<uint32_t>(m_xfer.pending & ((uint64_t{1} << bits) - 1));
      m_xfer.pending >>= bits;
      m_xfer.pending_bits -= bits;
      m_mem.WritePixel(psm, (dx + m_xfer.x) & 2047, (dy + m_xfer.y) & 2047, bp, bw, v);
      if (++m_xfer.x == m_xfer.w)
      {
        m_xfer.x = 0;
        if (++m_xfer.y == m_xfer.h)
          m_xfer.active = false;
      }
    }
  }
  if (i < bytes)
  {
    // Padding up to the quadword is normal; more than that is data past the rectangle.
    if (bytes - i >= 16 && m_errors_logged++ < 20)
      Log("GS: %zu bytes of image data past the end of a %ux%u transfer ignored", bytes - i,
          m_xfer.w, m_xfer.h);
  }
}

size_t Gs::ImageSpans(const TransferRect& rect, const uint8_t* data, size_t bytes)
{
  const unsigned bits = TransferBits(rect.psm);
  const uint64_t row_bits = uint64_t{rect.w} * bits;
  if (m_xfer.x == 0 && row_bits % 8 == 0 && bytes >= row_bits / 8)
  {
    const uint32_t rows =
        static_cast<uint32_t>(std::min<uint64_t>(rect.h - m_xfer.y, bytes / (row_bits / 8)));
    WriteRows(m_mem, rect, m_xfer.y, rows, data, &Pool());
    if ((m_xfer.y += rows) == rect.h)
      m_xfer.active = false;
    return static_cast<size_t>(rows * (row_bits / 8));
  }
  // Part of a row; 4-bit pixels in pairs, so the span ends on a byte.
  uint32_t n =
      static_cast<uint32_t>(std::min<uint64_t>(rect.w - m_xfer.x, uint64_t{bytes} * 8 / bits));
  if (bits == 4)
    n &= ~1u;
  if (n == 0)
    return 0;
  WriteSpan(m_mem, rect, m_xfer.y, m_xfer.x, n, data);
  if ((m_xfer.x += n) == rect.w)
  {
    m_xfer.x = 0;
    if (++m_xfer.y == rect.h)
      m_xfer.active = false;
  }
  return uint64_t{n} * bits / 8;
}

void Gs::LocalToLocal()
{
  if (m_copy_limit != 0)
  {
    const uint64_t pixels = uint64_t{m_xfer.w} * m_xfer.h;
    if (pixels > m_copy_left)
    {
      m_copy_left = 0;
      return;
    }
    m_copy_left -= pixels;
  }
  const uint32_t spsm = m_bitbltbuf.SPSM(), dpsm = m_bitbltbuf.DPSM();
  {
    const PageSpan span = BlockAreaPages(m_bitbltbuf.DBP(), m_bitbltbuf.DBW(), dpsm,
                                         m_trxpos.DSAX() + m_xfer.w, m_trxpos.DSAY() + m_xfer.h);
    NoteWrite(span.first, span.end);
  }
  if (TransferBits(spsm) != TransferBits(dpsm))
    WarnOnce("GS: local-to-local transfer between formats of different sizes");
  const uint32_t w = m_xfer.w, h = m_xfer.h;
  CopyRect(m_mem,
           {spsm, m_bitbltbuf.SBP(), m_bitbltbuf.SBW(), m_trxpos.SSAX(), m_trxpos.SSAY(), w, h},
           {dpsm, m_bitbltbuf.DBP(), m_bitbltbuf.DBW(), m_trxpos.DSAX(), m_trxpos.DSAY(), w, h});
}

size_t Gs::ReadTransfer(void* dst, size_t qwc)
{
  std::lock_guard lock(m_lock);
  FlushTriangles();
  if (!m_xfer.active || m_xfer.dir != 1)
  {
    Log("GS: local-to-host read with no such transfer set up");
    return 0;
  }
  return ReadTransferLocked(static_cast<uint8_t*>(dst), qwc * 16) / 16;
}

FUZZ_NO_HOOKS size_t Gs::ReadTransferLocked(uint8_t* dst, size_t bytes)
{
  const uint32_t psm = m_bitbltbuf.SPSM(), bp = m_bitbltbuf.SBP(), bw = m_bitbltbuf.SBW();
  const uint32_t sx = m_trxpos.SSAX(), sy = m_trxpos.SSAY();
  const unsigned bits = TransferBits(psm);
  const TransferRect rect{psm, bp, bw, sx, sy, m_xfer.w, m_xfer.h};
  const bool spans = m_fast_transfers && CanTransferSpans(rect);
  // Bits of a pixel that did not fit the previous read wait in the transfer.
  uint64_t& acc = m_xfer.pending;
  unsigned& acc_bits = m_xfer.pending_bits;
  size_t out = 0;
  while (out < bytes)
  {
    if (!m_xfer.active)
    {
      if (acc_bits == 0 && (out & 15) == 0)
        break;
      // The last quadword is padded with zeros.
      dst[out++] = static_cast<uint8_t>(acc);
      acc >>= 8;
      acc_bits = acc_bits >= 8 ? acc_bits - 8 : 0;
      continue;
    }
    if (spans && acc_bits == 0)
    {
      // Whole pixels from a byte boundary, up to the end of the row.
      uint32_t n = static_cast<uint32_t>(
          std::min<uint64_t>(m_xfer.w - m_xfer.x, uint64_t{bytes - out} * 8 / bits));
      if (bits == 4)
        n &= ~1u;
      if (n)
      {
        ReadSpan(m_mem, rect, m_xfer.y, m_xfer.x, n, dst + out);
        out += uint64_t{n} * bits / 8;
        if ((m_xfer.x += n) == m_xfer.w)
        {
          m_xfer.x = 0;
          if (++m_xfer.y == m_xfer.h)
            m_xfer.active = false;
        }
        continue;
      }
    }
    const uint32_t v = m_mem.ReadPixel(psm, (sx + m_xfer.x) & 2047, (sy + m_xfer.y) & 2047, bp, bw);
    acc |= uint64_t{v & static_cast<uint32_t>((uint64_t{1} << bits) - 1)} << acc_bits;
    acc_bits += bits;
    if (++m_xfer.x == m_xfer.w)
    {
      m_xfer.x = 0;
      if (++m_xfer.y == m_xfer.h)
        m_xfer.active = false;
    }
    while (acc_bits >= 8 && out < bytes)
    {
      dst[out++] = static_cast<uint8_t>(acc);
      acc >>= 8;
      acc_bits -= 8;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Privileged registers
// ---------------------------------------------------------------------------------------------
void Gs::WritePriv(uint32_t offset, uint64_t value)
{
  std::lock_guard lock(m_lock);
  if (offset != GS_CSR && offset != GS_IMR && offset != GS_SIGLBLID && offset != GS_BUSDIR)
    m_picture_stale = true;
  m_draw_note_gen++; // what the circuits show
  if (m_trace)
    TraceF("priv 0x%04x = 0x%016" PRIx64, offset, value);
  switch (offset)
  {
  case GS_PMODE:
    m_pmode.hex = value;
    break;
  case GS_SMODE1:
    m_smode1 = value;
    break;
  case GS_SMODE2:
    m_smode2.hex = value;
    break;
  case GS_SRFSH:
    m_srfsh = value;
    break;
  case GS_SYNCH1:
    m_synch1 = value;
    break;
  case GS_SYNCH2:
    m_synch2 = value;
    break;
  case GS_SYNCV:
    m_syncv = value;
    break;
  case GS_DISPFB1:
    m_dispfb[0].hex = value;
    break;
  case GS_DISPLAY1:
    m_display[0].hex = value;
    break;
  case GS_DISPFB2:
    m_dispfb[1].hex = value;
    break;
  case GS_DISPLAY2:
    m_display[1].hex = value;
    break;
  case GS_EXTBUF:
    m_extbuf = value;
    break;
  case GS_EXTDATA:
    m_extdata = value;
    break;
  case GS_EXTWRITE:
    m_extwrite = value;
    if (value & 1)
      WarnOnce("GS: the feedback write circuit is not simulated");
    break;
  case GS_BGCOLOR:
    m_bgcolor.hex = value;
    break;
  case GS_CSR:
  {
    const CsrReg w{value};
    if (w.RESET())
    {
      const uint64_t field = m_csr.FIELD();
      Reset();
      m_csr.set_FIELD(field);
      break;
    }
    // Event bits are cleared by writing 1.
    m_csr.hex &= ~(value & 0x1F);
    break;
  }
  case GS_IMR:
    m_imr.hex = value;
    break;
  case GS_BUSDIR:
    m_busdir.hex = value;
    break;
  case GS_SIGLBLID:
    m_siglblid.hex = value;
    break;
  default:
    Log("GS: write to unknown privileged register offset 0x%04x ignored", offset);
    break;
  }
}

uint64_t Gs::ReadPriv(uint32_t offset)
{
  std::lock_guard lock(m_lock);
  switch (offset)
  {
  case GS_CSR:
    return m_csr.hex;
  case GS_SIGLBLID:
    return m_siglblid.hex;
  case GS_IMR:
    return m_imr.hex;
  case GS_BUSDIR:
    return m_busdir.hex;
  default:
    // The other privileged registers are write-only on the console.
    WarnOnce("GS: read of write-only privileged register offset 0x%04x gives 0", offset);
    return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Read circuits
// ---------------------------------------------------------------------------------------------
namespace
{
// Where the screen starts in DISPLAY coordinates (video clocks, lines): the values the GS
// library's reset programs, so its display fills the frame exactly.
constexpr uint32_t NTSC_DX = 636, NTSC_DY = 50;
constexpr uint32_t PAL_DX = 656, PAL_DY = 70;
constexpr uint32_t CLOCKS_PER_PIXEL = 4; // 2560 clocks across 640 pixels

// RGB to three 16-bit lanes of a 64-bit word, and back.
inline uint64_t Spread(uint32_t v)
{
  const uint64_t x = v;
  return (x & 0xFF) | ((x & 0xFF00) << 8) | ((x & 0xFF0000) << 16);
}
inline uint32_t Pack(uint64_t x)
{
  return static_cast<uint32_t>((x & 0xFF) | ((x >> 8) & 0xFF00) | ((x >> 16) & 0xFF0000));
}

// Circuit 1's pixel over what lies below with alpha a (0-255), opaque.
inline uint32_t Mix(uint32_t top, uint32_t below, uint32_t a)
{
  if (a == 255)
    return top | 0xFF000000u;
  // Three channels at once in 16-bit lanes: (t a + b (255 - a) + 127) / 255.
  const uint64_t n = Spread(top) * a + Spread(below) * (255 - a) + 0x007F007F007Full;
  const uint64_t q = (n + ((n >> 8) & 0x00FF00FF00FF00FFull) + 0x0001000100010001ull) >> 8;
  return Pack(q) | 0xFF000000u;
}

#if defined(__x86_64__) || defined(__i386__)
// MixSpan's four-pixel steps as eight-pixel steps; returns the first pixel not done.
__attribute__((target("avx2"))) uint32_t MixSpanAvx2(const uint32_t* top, const uint32_t* below,
                                                     uint32_t bg, bool fixed_alpha, uint32_t a_top,
                                                     uint32_t* out, uint32_t n)
{
  const __m256i zero = _mm256_setzero_si256();
  const __m256i bias = _mm256_set1_epi16(127), one = _mm256_set1_epi16(1),
                full = _mm256_set1_epi16(255);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i fixed = _mm256_set1_epi16(static_cast<short>(a_top));
  const __m256i bgv = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(bg)), zero);
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8)
  {
    // Unpacking within 128-bit lanes and packing back keeps the pixel order.
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i));
    __m256i blo = bgv, bhi = bgv;
    if (below)
    {
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + i));
      blo = _mm256_unpacklo_epi8(b, zero);
      bhi = _mm256_unpackhi_epi8(b, zero);
    }
    __m256i half[2] = {_mm256_unpacklo_epi8(t, zero), _mm256_unpackhi_epi8(t, zero)};
    const __m256i below_half[2] = {blo, bhi};
    for (int h = 0; h < 2; h++)
    {
      const __m256i c = half[h];
      __m256i a = fixed;
      if (!fixed_alpha)
        a = _mm256_shufflehi_epi16(
            _mm256_shufflelo_epi16(_mm256_min_epi16(_mm256_slli_epi16(c, 1), full), 0xFF), 0xFF);
      const __m256i v = _mm256_add_epi16(
          _mm256_add_epi16(_mm256_mullo_epi16(c, a),
                           _mm256_mullo_epi16(below_half[h], _mm256_sub_epi16(full, a))),
          bias);
      half[h] =
          _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(v, _mm256_srli_epi16(v, 8)), one), 8);
    }
    const __m256i q = _mm256_packus_epi16(half[0], half[1]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(q, opaque));
  }
  return i;
}

bool HaveAvx2()
{
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}
#endif

// How far along a buffer row (pixels) the frame's fetch asks for lines.
constexpr uint32_t FRAME_AHEAD = 128;

#if defined(__x86_64__) || defined(__i386__)
// The 32-bit fetch's eight-pixel steps: frame pixels [ox, h) of one buffer row (its swizzle row
// `rt`, page row base `base`, `odd` for the second row of its column pair), from an ox whose
// buffer x starts a column's line. Each step takes the row's eight pixels out of the line it
// shares with the other row of the pair, compares them with what `rgba` held and marks the
// pieces that changed. Returns the first pixel not done.
__attribute__((target("avx2"))) uint32_t
FetchRow32Avx2(const uint32_t* words, uint32_t base, const uint16_t* rt, uint32_t sx0, uint32_t ox,
               uint32_t h, bool odd, uint32_t alpha_or, bool all, uint32_t* rgba, uint32_t* changed,
               uint32_t gen, uint32_t piece)
{
  const __m256i or8 = _mm256_set1_epi32(static_cast<int>(alpha_or));
  for (; ox + 8 <= h; ox += 8)
  {
    const uint32_t sx = sx0 + ox;
    if (ox + FRAME_AHEAD < h)
    {
      const uint32_t ax = sx + FRAME_AHEAD;
      _mm_prefetch(reinterpret_cast<const char*>(
                       words + ((base + (ax >> 6) * 2048 + rt[ax & 63]) & 0xFFFFF)),
                   _MM_HINT_T0);
    }
    // The line's words: the even row's pixel pairs at 0, 4, 8 and 12, the odd row's at 2, 6,
    // 10 and 14.
    const uint32_t* line = words + ((base + (sx >> 6) * 2048 + rt[sx & 63]) & 0xFFFFF) - 2 * odd;
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 8));
    // Pairs 0, 2, 1, 3 of the row, then in order.
    const __m256i pairs = odd ? _mm256_unpackhi_epi64(a, b) : _mm256_unpacklo_epi64(a, b);
    const __m256i v = _mm256_or_si256(_mm256_permute4x64_epi64(pairs, 0xD8), or8);
    __m256i* was = reinterpret_cast<__m256i*>(rgba + ox);
    if (all || _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_loadu_si256(was))) != -1)
    {
      _mm256_storeu_si256(was, v);
      changed[ox / piece] = gen;
      changed[(ox + 7) / piece] = gen;
    }
  }
  return ox;
}
#endif

// Mix over n pixels, below from `below` or, when null, the background colour.
void MixSpan(const uint32_t* top, const uint32_t* below, uint32_t bg, bool fixed_alpha,
             uint32_t a_top, uint32_t* out, uint32_t n)
{
  uint32_t i = 0;
  // The usual output, one opaque circuit: its colours as they are.
  if (fixed_alpha && a_top == 255)
  {
    for (; i < n; i++)
      out[i] = top[i] | 0xFF000000u;
    return;
  }
#if defined(__x86_64__) || defined(__i386__)
  if (HaveAvx2())
    i = MixSpanAvx2(top, below, bg, fixed_alpha, a_top, out, n);
#endif
#ifdef __SSE2__
  // The same integers as Mix (a = 255 gives the top colour exactly), four pixels per step.
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = _mm_set1_epi16(127), one = _mm_set1_epi16(1), full = _mm_set1_epi16(255);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i fixed = _mm_set1_epi16(static_cast<short>(a_top));
  const __m128i bgv = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(bg)), zero);
  // Two pixels in 16-bit lanes.
  auto mix2 = [&](__m128i t, __m128i b)
  {
    __m128i a = fixed;
    if (!fixed_alpha)
    {
      const __m128i doubled = _mm_min_epi16(_mm_slli_epi16(t, 1), full);
      a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(doubled, 0xFF), 0xFF);
    }
    const __m128i v = _mm_add_epi16(
        _mm_add_epi16(_mm_mullo_epi16(t, a), _mm_mullo_epi16(b, _mm_sub_epi16(full, a))), bias);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), one), 8);
  };
  for (; i + 4 <= n; i += 4)
  {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
    __m128i blo = bgv, bhi = bgv;
    if (below)
    {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + i));
      blo = _mm_unpacklo_epi8(b, zero);
      bhi = _mm_unpackhi_epi8(b, zero);
    }
    const __m128i q = _mm_packus_epi16(mix2(_mm_unpacklo_epi8(t, zero), blo),
                                       mix2(_mm_unpackhi_epi8(t, zero), bhi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(q, opaque));
  }
  for (; i + 2 <= n; i += 2)
  {
    const __m128i t =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + i)), zero);
    const __m128i b =
        below
            ? _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(below + i)), zero)
            : bgv;
    const __m128i q = mix2(t, b);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                     _mm_or_si128(_mm_packus_epi16(q, q), opaque));
  }
#endif
  for (; i < n; i++)
    out[i] = Mix(top[i], below ? below[i] : bg,
                 fixed_alpha ? a_top : std::min<uint32_t>(255, (top[i] >> 24) * 2));
}

#ifdef __SSE2__
// Four 16-bit pixels (one per 32-bit lane) as RGBA, as ToRgba gives them.
inline __m128i Rgba16(__m128i x)
{
  return _mm_or_si128(Rgb16(x), _mm_slli_epi32(_mm_and_si128(x, _mm_set1_epi32(0x8000)), 16));
}

// The 16 pixels of Row16Load's registers as RGBA.
inline void Row16Rgba(__m128i a, __m128i b, uint32_t* out)
{
  Row16Put(a, b, out, Rgba16);
}

inline void Row16Group(const uint16_t* h, uint32_t* out)
{
  Row16Expand(h, out, Rgba16);
}
#endif

// Asks for the cache lines of buffer row sy + 4 over columns [x0, x1). A line holds a column's
// two rows, `step` pixels of each, so an even row asks for both; the swizzled order of a row's
// lines defeats the hardware's prefetch, and a frame built just after the picture was drawn
// finds little of it in cache.
template <typename T, size_t ROWS>
void FetchRowsAhead(const T* mem, uint32_t wrap, const uint16_t (&table)[ROWS][64],
                    uint32_t row_mask, unsigned page_shift, uint32_t page_units, uint32_t base0,
                    uint32_t bw, uint32_t sy, uint32_t x0, uint32_t x1, uint32_t step)
{
  if (sy & 1)
    return;
  const uint32_t ny = (sy + 4) & 2047;
  const uint16_t* rt = table[ny & row_mask];
  const uint32_t base = base0 + (ny >> page_shift) * bw * page_units;
  for (uint32_t x = x0 & ~(step - 1); x < x1; x += step)
    __builtin_prefetch(mem + ((base + (x >> 6) * page_units + rt[x & 63]) & wrap));
}

uint32_t ToRgba(uint32_t psm, uint32_t raw)
{
  switch (psm)
  {
  case PSMCT32:
    return raw;
  case PSMCT24:
    return raw | 0x80000000u;
  default: // 16-bit
  {
    const uint32_t r = (raw & 0x1F) << 3, g = ((raw >> 5) & 0x1F) << 3,
                   b = ((raw >> 10) & 0x1F) << 3;
    return r | (g << 8) | (b << 16) | ((raw & 0x8000) ? 0x80000000u : 0);
  }
  }
}
} // namespace

// Frame pixels per piece of a frame row that is kept, copied or rebuilt as a whole.
constexpr uint32_t FRAME_PIECE = 64;

struct Gs::FrameCache
{
  // One buffer row one or both circuits read, as last fetched.
  struct Source
  {
    uint32_t circuit = 0, sy = 0;  // the circuit whose layout it is read with, and its row
    bool fresh = true;             // never fetched: every pixel counts as changed
    std::vector<uint32_t> changed; // per piece: the build that last found it changed
  };
  // Per source, one after the other (a frame's fetch streams through them in order): 16-bit
  // buffers' halfwords as loaded and every row as RGBA, both at frame x.
  std::vector<uint16_t> raw16;
  std::vector<uint32_t> rgba;
  uint16_t* Raw16(size_t source) { return raw16.data() + source * width; }
  uint32_t* Rgba(size_t source) { return rgba.data() + source * width; }
  uint32_t width = 0;
  std::vector<uint64_t> key; // every setting that decides what a frame pixel shows
  uint64_t id = 0;           // which cache this is, for m_frame_built_by
  uint64_t used = 0;         // the build that last used it, to replace the older of two
  uint32_t gen = 0;          // builds made from this cache
  uint64_t epoch = 0;        // m_write_epoch of its last build: pages stamped since changed
  uint64_t lends = ~0ull;    // m_memory_lends at its last build
  uint32_t pieces = 0;       // per frame row
  std::vector<Source> sources;
  std::vector<int> slot[2];       // per frame row and circuit: its source, or -1 when off there
  std::vector<uint32_t> built[2]; // per frame row and piece of m_frames[k]: its build, 0 none
};

void Gs::FrameCacheDeleter::operator()(FrameCache* c) const
{
  delete c;
}

FUZZ_NO_HOOKS void Gs::BuildFrame(FrameImage& out)
{
  std::lock_guard lock(m_lock);
  BuildFrameLocked(out, -1);
}

FUZZ_NO_HOOKS void Gs::BuildFrameLocked(FrameImage& out, int cached)
{
  FlushTriangles();
  // Writes from here on are after this build's fetch.
  const uint64_t epoch = ++m_write_epoch;
  const uint64_t lends = m_memory_lends.load();
  const uint32_t width = 640, height = m_pal ? 512 : 448;
  const uint32_t dx0 = m_pal ? PAL_DX : NTSC_DX, dy0 = m_pal ? PAL_DY : NTSC_DY;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<size_t>(width) * height);
  const uint32_t bg = m_bgcolor.R() | (m_bgcolor.G() << 8) | (m_bgcolor.B() << 16);
  // Field mode reads every other buffer line per field, so the buffer has as many lines as the
  // frame; frame mode and progressive output read each line in both fields: lines double.
  const uint32_t line_div = (m_smode2.INT() && !m_smode2.FFMD()) ? 1 : 2;

  struct Circuit
  {
    bool on;
    uint32_t psm, bp, bw, dbx, dby, x0, y0, x1, y1, magh, magv;
  } c[2];
  for (int i = 0; i < 2; i++)
  {
    const DispfbReg& fb = m_dispfb[i];
    const DisplayReg& d = m_display[i];
    c[i].on = i == 0 ? m_pmode.EN1() : m_pmode.EN2();
    c[i].psm = fb.PSM();
    if (c[i].psm != PSMCT32 && c[i].psm != PSMCT24 && c[i].psm != PSMCT16 && c[i].psm != PSMCT16S)
    {
      if (c[i].on)
        WarnOnce("GS: read circuit shows storage mode 0x%x as black", c[i].psm);
      c[i].on = false;
    }
    c[i].bp = fb.FBP() * 32;
    c[i].bw = fb.FBW();
    c[i].dbx = fb.DBX();
    c[i].dby = fb.DBY();
    c[i].x0 = d.DX();
    c[i].x1 = d.DX() + d.DW() + 1;
    c[i].y0 = d.DY();
    c[i].y1 = d.DY() + d.DH() + 1;
    c[i].magh = d.MAGH() + 1;
    c[i].magv = (d.MAGV() + 1) * line_div;
  }
  const uint32_t alp = m_pmode.ALP();
  const bool fixed_alpha = m_pmode.MMOD();
  const bool below_bg = m_pmode.SLBG();
  const SwizzleTables& sw = Swizzle();
  const uint32_t* words = m_mem.Words();
  const uint16_t* halves = m_mem.Halves();

  // Source x of each output pixel per circuit, and the output columns each circuit covers.
  std::vector<uint32_t>* xs = m_frame_xs;
  uint32_t lo[2], hi[2];
  for (int i = 0; i < 2; i++)
  {
    xs[i].resize(width);
    lo[i] = width;
    hi[i] = 0;
    for (uint32_t ox = 0; ox < width; ox++)
    {
      const uint32_t clock = dx0 + ox * CLOCKS_PER_PIXEL;
      if (clock >= c[i].x0 && clock < c[i].x1)
      {
        xs[i][ox] = ((clock - c[i].x0) / c[i].magh + c[i].dbx) & 2047;
        lo[i] = std::min(lo[i], ox);
        hi[i] = ox + 1;
      }
    }
  }
  // Circuits whose buffer x steps by one per frame pixel without wrapping.
  bool step1[2];
  for (int i = 0; i < 2; i++)
  {
    step1[i] = lo[i] < hi[i];
    for (uint32_t ox = lo[i]; ox < hi[i] && step1[i]; ox++)
      step1[i] = xs[i][ox] == xs[i][lo[i]] + (ox - lo[i]);
  }
  const uint32_t a_top = std::min<uint32_t>(alp, 255);
  // When both circuits read the same buffer the same way (one shifted a line, say), a row
  // fetched for one serves the other on the next line.
  const bool same_layout = c[0].psm == c[1].psm && c[0].bp == c[1].bp && c[0].bw == c[1].bw &&
                           c[0].dbx == c[1].dbx && c[0].magh == c[1].magh && c[0].x0 == c[1].x0 &&
                           c[0].x1 == c[1].x1;
  RowPool& pool = Pool();
  // Circuits that read one buffer pixel per frame pixel keep what they fetched: a row's pieces
  // whose buffer pixels are what they were come from the frame that holds them already.
  bool keep = m_fast_frame;
  for (int i = 0; i < 2; i++)
    keep = keep && (!c[i].on || lo[i] >= hi[i] || step1[i]);
  if (!keep)
  {
    for (auto& fc : m_frame_caches)
      fc.reset();
  }
  else
  {
    std::vector<uint64_t> key = {width, height, dx0, dy0, line_div, bg, alp, fixed_alpha, below_bg};
    for (const Circuit& k : c)
      key.insert(key.end(),
                 {k.on, k.psm, k.bp, k.bw, k.dbx, k.dby, k.x0, k.x1, k.y0, k.y1, k.magh, k.magv});
    // A double-buffered display shows two buffers in turn: each keeps a cache of its own, so
    // neither is fetched and mixed whole again because the other was shown in between.
    std::unique_ptr<FrameCache, FrameCacheDeleter>* slot = nullptr;
    for (auto& fc : m_frame_caches)
      if (fc && fc->key == key && fc->gen != ~0u)
        slot = &fc;
    if (!slot)
    {
      slot = &m_frame_caches[0];
      for (auto& fc : m_frame_caches)
        if (!fc || fc->used < (*slot)->used)
        {
          slot = &fc;
          if (!fc)
            break;
        }
      auto fc = std::unique_ptr<FrameCache, FrameCacheDeleter>(new FrameCache);
      fc->id = ++m_frame_cache_count;
      fc->key = std::move(key);
      fc->pieces = (width + FRAME_PIECE - 1) / FRAME_PIECE;
      std::vector<int> index[2];
      for (int i = 0; i < 2; i++)
      {
        fc->slot[i].assign(height, -1);
        // The second circuit shares the first one's rows when it reads the buffer the same way.
        const int owner = i == 1 && same_layout && c[0].on ? 0 : i;
        if (index[owner].empty())
          index[owner].assign(2048, -1);
        for (uint32_t oy = 0; oy < height && c[i].on && lo[i] < hi[i]; oy++)
        {
          const uint32_t line = dy0 + oy;
          if (line < c[i].y0 || line >= c[i].y1)
            continue;
          const uint32_t sy = ((line - c[i].y0) / c[i].magv + c[i].dby) & 2047;
          int& at = index[owner][sy];
          if (at < 0)
          {
            at = static_cast<int>(fc->sources.size());
            FrameCache::Source src;
            src.circuit = static_cast<uint32_t>(owner);
            src.sy = sy;
            src.changed.assign(fc->pieces, 0);
            fc->sources.push_back(std::move(src));
          }
          fc->slot[i][oy] = at;
        }
      }
      for (auto& b : fc->built)
        b.assign(static_cast<size_t>(height) * fc->pieces, 0);
      fc->width = width;
      fc->rgba.assign(fc->sources.size() * width, 0);
      bool any16 = false;
      for (const FrameCache::Source& src : fc->sources)
        any16 = any16 || (c[src.circuit].psm != PSMCT32 && c[src.circuit].psm != PSMCT24);
      if (any16)
        fc->raw16.assign(fc->sources.size() * width, 0);
      *slot = std::move(fc);
    }
    FrameCache& fc = **slot;
    fc.used = ++m_frame_builds;
    const uint32_t gen = ++fc.gen;
    const uint64_t since = fc.lends == lends ? fc.epoch : 0;
    fc.epoch = epoch;
    fc.lends = lends;
    // Whether no page of a buffer row's span was written since this cache last fetched it.
    auto unwritten = [&](const Circuit& k, uint32_t sy, uint32_t xa, uint32_t xb) FUZZ_NO_HOOKS
    {
      const uint32_t page =
          k.bp / 32 + (sy / (k.psm == PSMCT32 || k.psm == PSMCT24 ? 32 : 64)) * k.bw;
      for (uint32_t px = xa / 64; px <= (xb - 1) / 64; px++)
        if (m_page_written[(page + px) & 511] >= since)
          return false;
      return true;
    };
    // Each source row once: the pieces whose pixels differ from the last fetch are marked.
    pool.Run(
        0, static_cast<int>(fc.sources.size()),
        [&](int s0, int s1, unsigned) FUZZ_NO_HOOKS
        {
          for (int si = s0; si < s1; si++)
          {
            FrameCache::Source& src = fc.sources[static_cast<size_t>(si)];
            const Circuit& k = c[src.circuit];
            const uint32_t sy = src.sy, l = lo[src.circuit], h = hi[src.circuit];
            const uint32_t sx0 = xs[src.circuit][l] - l;
            const bool all = src.fresh;
            if (!all && unwritten(k, sy, sx0 + l, sx0 + h))
              continue;
            src.fresh = false;
            uint32_t* rgba = fc.Rgba(static_cast<size_t>(si));
            auto mark = [&](uint32_t a, uint32_t b)
            {
              for (uint32_t p = a / FRAME_PIECE; p <= (b - 1) / FRAME_PIECE; p++)
                src.changed[p] = gen;
            };
            uint32_t ox = l;
            if (k.psm == PSMCT32 || k.psm == PSMCT24)
            {
              const uint16_t* rt = sw.ct32[sy & 31];
              const uint32_t base = k.bp * 64 + (sy >> 5) * k.bw * 2048;
              const uint32_t alpha_or = k.psm == PSMCT24 ? 0x80000000u : 0;
              FetchRowsAhead(words, 0xFFFFF, sw.ct32, 31, 5, 2048, k.bp * 64, k.bw, sy, sx0 + l,
                             sx0 + h, 8);
              auto one = [&](uint32_t at) FUZZ_NO_HOOKS
              {
                const uint32_t sx = sx0 + at;
                const uint32_t v =
                    words[(base + (sx >> 6) * 2048 + rt[sx & 63]) & 0xFFFFF] | alpha_or;
                if (all || rgba[at] != v)
                {
                  rgba[at] = v;
                  mark(at, at + 1);
                }
              };
#ifdef __SSE2__
              // As the full fetch: four pixels from two 16-byte pieces of their column.
              for (; ox < h && ((sx0 + ox) & 3); ox++)
                one(ox);
              const uint32_t odd = sy & 1;
              const __m128i or4 = _mm_set1_epi32(static_cast<int>(alpha_or));
              const bool avx2 = HaveAvx2();
              for (; ox + 4 <= h; ox += 4)
              {
                if (avx2 && !((sx0 + ox) & 7))
                {
                  ox = FetchRow32Avx2(words, base, rt, sx0, ox, h, odd, alpha_or, all, rgba,
                                      src.changed.data(), gen, FRAME_PIECE);
                  if (ox + 4 > h)
                    break;
                }
                const uint32_t sx = sx0 + ox;
                // The line FRAME_AHEAD pixels on as well: rows ahead alone leave the loads
                // waiting on a frame that was drawn just before.
                if (!(sx & 7) && ox + FRAME_AHEAD < h)
                {
                  const uint32_t ax = sx + FRAME_AHEAD;
                  _mm_prefetch(reinterpret_cast<const char*>(
                                   words + ((base + (ax >> 6) * 2048 + rt[ax & 63]) & 0xFFFFF)),
                               _MM_HINT_T0);
                }
                const uint32_t* p =
                    words + ((base + (sx >> 6) * 2048 + rt[sx & 63]) & 0xFFFFF) - 2 * odd;
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
                const __m128i v =
                    _mm_or_si128(odd ? _mm_unpackhi_epi64(a, b) : _mm_unpacklo_epi64(a, b), or4);
                __m128i* was = reinterpret_cast<__m128i*>(rgba + ox);
                if (all || _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_loadu_si128(was))) != 0xFFFF)
                {
                  _mm_storeu_si128(was, v);
                  mark(ox, ox + 4);
                }
              }
#endif
              for (; ox < h; ox++)
                one(ox);
            }
            else
            {
              const auto& table = k.psm == PSMCT16 ? sw.ct16 : sw.ct16s;
              const uint16_t* rt = table[sy & 63];
              const uint32_t base = k.bp * 128 + (sy >> 6) * k.bw * 4096;
              uint16_t* raw = fc.Raw16(static_cast<size_t>(si));
              FetchRowsAhead(halves, 0x1FFFFF, table, 63, 6, 4096, k.bp * 128, k.bw, sy, sx0 + l,
                             sx0 + h, 16);
#ifdef __SSE2__
              // The next row's copy is fetched while this one is compared.
              if (si + 1 < s1)
                for (uint32_t off = 0; off < width; off += 32)
                  _mm_prefetch(reinterpret_cast<const char*>(raw + width + off), _MM_HINT_T0);
#endif
              auto one = [&](uint32_t at) FUZZ_NO_HOOKS
              {
                const uint32_t sx = sx0 + at;
                const uint16_t v = halves[(base + (sx >> 6) * 4096 + rt[sx & 63]) & 0x1FFFFF];
                if (all || raw[at] != v)
                {
                  raw[at] = v;
                  rgba[at] = ToRgba(k.psm, v);
                  mark(at, at + 1);
                }
              };
#ifdef __SSE2__
              // A 16-bit block's row at a time, compared as loaded.
              for (; ox < h && ((sx0 + ox) & 15); ox++)
                one(ox);
              for (; ox + 16 <= h; ox += 16)
              {
                const uint32_t sx = sx0 + ox;
                __m128i a, b;
                Row16Load(halves + ((base + (sx >> 6) * 4096 + rt[sx & 63]) & 0x1FFFFF), a, b);
                __m128i* was = reinterpret_cast<__m128i*>(raw + ox);
                const __m128i same = _mm_and_si128(_mm_cmpeq_epi8(a, _mm_loadu_si128(was)),
                                                   _mm_cmpeq_epi8(b, _mm_loadu_si128(was + 1)));
                if (all || _mm_movemask_epi8(same) != 0xFFFF)
                {
                  _mm_storeu_si128(was, a);
                  _mm_storeu_si128(was + 1, b);
                  Row16Rgba(a, b, rgba + ox);
                  mark(ox, ox + 16);
                }
              }
#endif
              for (; ox < h; ox++)
                one(ox);
            }
          }
        });
    // Each frame row: a piece is kept when the frame holds it as of its sources' last change,
    // copied from the other presented frame when that one does, and mixed again otherwise.
    // A presented frame's marks hold only while this cache built it last.
    if (cached >= 0 && m_frame_built_by[cached] != fc.id)
    {
      std::fill(fc.built[cached].begin(), fc.built[cached].end(), 0u);
      m_frame_built_by[cached] = fc.id;
    }
    uint32_t* target = cached >= 0 ? fc.built[cached].data() : nullptr;
    struct Holder
    {
      const uint32_t* built;
      const FrameImage* frame;
    } holders[2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    for (int k = 0; k < 2; k++)
      if (k != cached && m_frame_built_by[k] == fc.id &&
          m_frames[k].pixels.size() == out.pixels.size() && &m_frames[k] != &out)
        holders[k] = {fc.built[k].data(), &m_frames[k]};
    pool.Run(0, static_cast<int>(height),
             [&](int y0, int y1, unsigned) FUZZ_NO_HOOKS
             {
               for (uint32_t oy = static_cast<uint32_t>(y0); oy < static_cast<uint32_t>(y1); oy++)
               {
                 uint32_t* row = &out.pixels[static_cast<size_t>(oy) * width];
                 const int s1 = fc.slot[0][oy], s2 = fc.slot[1][oy];
                 const bool active0 = s1 >= 0, use2 = !below_bg && s2 >= 0;
                 const FrameCache::Source* src1 =
                     active0 ? &fc.sources[static_cast<size_t>(s1)] : nullptr;
                 const FrameCache::Source* src2 =
                     use2 ? &fc.sources[static_cast<size_t>(s2)] : nullptr;
                 const uint32_t* r1 = src1 ? fc.Rgba(static_cast<size_t>(s1)) : nullptr;
                 const uint32_t* r2 = src2 ? fc.Rgba(static_cast<size_t>(s2)) : nullptr;
                 auto below = [&](uint32_t ox) FUZZ_NO_HOOKS
                 { return ((use2 && ox >= lo[1] && ox < hi[1]) ? r2[ox] : bg) | 0xFF000000u; };
                 for (uint32_t p = 0; p < fc.pieces; p++)
                 {
                   const size_t at = static_cast<size_t>(oy) * fc.pieces + p;
                   const uint32_t need =
                       std::max(src1 ? src1->changed[p] : 0u, src2 ? src2->changed[p] : 0u);
                   if (target && target[at] != 0 && target[at] >= need)
                     continue;
                   if (target)
                     target[at] = gen;
                   const uint32_t a = p * FRAME_PIECE, b = std::min(a + FRAME_PIECE, width);
                   bool copied = false;
                   for (const Holder& hd : holders)
                     if (!copied && hd.built && hd.built[at] != 0 && hd.built[at] >= need)
                     {
                       std::memcpy(row + a, &hd.frame->pixels[static_cast<size_t>(oy) * width + a],
                                   (b - a) * sizeof(uint32_t));
                       copied = true;
                     }
                   if (copied)
                     continue;
                   uint32_t ox = a;
                   if (active0)
                   {
                     for (; ox < std::min(b, lo[0]); ox++)
                       row[ox] = below(ox);
                     const uint32_t e = std::min(b, hi[0]);
                     if (ox < e)
                     {
                       if (use2)
                       {
                         const uint32_t b0 = std::clamp(lo[1], ox, e),
                                        b1 = std::clamp(hi[1], b0, e);
                         MixSpan(r1 + ox, nullptr, bg, fixed_alpha, a_top, row + ox, b0 - ox);
                         MixSpan(r1 + b0, r2 + b0, bg, fixed_alpha, a_top, row + b0, b1 - b0);
                         MixSpan(r1 + b1, nullptr, bg, fixed_alpha, a_top, row + b1, e - b1);
                       }
                       else
                         MixSpan(r1 + ox, nullptr, bg, fixed_alpha, a_top, row + ox, e - ox);
                       ox = e;
                     }
                   }
                   for (; ox < b; ox++)
                     row[ox] = below(ox);
                 }
               }
             });
    return;
  }
  m_frame_rows.resize(pool.Bands() * 2);
  for (auto& r : m_frame_rows)
    r.resize(width);
  pool.Run(
      0, static_cast<int>(height),
      [&](int band_y0, int band_y1, unsigned band) FUZZ_NO_HOOKS
      {
        uint32_t* buf[2] = {m_frame_rows[band * 2].data(), m_frame_rows[band * 2 + 1].data()};
        uint32_t last_sy[2] = {~0u, ~0u};
        for (uint32_t oy = static_cast<uint32_t>(band_y0); oy < static_cast<uint32_t>(band_y1);
             oy++)
        {
          uint32_t* row = &out.pixels[static_cast<size_t>(oy) * width];
          const uint32_t line = dy0 + oy;
          bool active[2];
          for (int i = 0; i < 2; i++)
          {
            const Circuit& k = c[i];
            active[i] = k.on && line >= k.y0 && line < k.y1 && lo[i] < hi[i];
            if (!active[i])
              continue;
            // One row of the circuit's picture, as RGBA.
            const uint32_t sy = ((line - k.y0) / k.magv + k.dby) & 2047;
            if (last_sy[i] == sy)
              continue;
            if (same_layout && last_sy[i ^ 1] == sy)
            {
              std::swap(buf[0], buf[1]);
              std::swap(last_sy[0], last_sy[1]);
              continue;
            }
            last_sy[i] = sy;
            uint32_t* dst = buf[i];
            const uint32_t* xi = xs[i].data();
            if (k.psm == PSMCT32 || k.psm == PSMCT24)
            {
              const uint16_t* rt = sw.ct32[sy & 31];
              const uint32_t base = k.bp * 64 + (sy >> 5) * k.bw * 2048;
              const uint32_t alpha_or = k.psm == PSMCT24 ? 0x80000000u : 0;
              uint32_t ox = lo[i];
              if (m_fast_frame && step1[i])
              {
                // One buffer pixel per frame pixel: an even pixel and the next are adjacent words.
                if (xi[ox] & 1)
                {
                  dst[ox] =
                      words[(base + (xi[ox] >> 6) * 2048 + rt[xi[ox] & 63]) & 0xFFFFF] | alpha_or;
                  ox++;
                }
                const uint64_t or2 = alpha_or * 0x100000001ull;
#ifdef __SSE2__
                // Four pixels from a multiple of four: their two pairs are the even (or, on odd
                // rows, odd) 64-bit halves of two adjacent 16-byte pieces of their column.
                for (; ox < hi[i] && (xi[ox] & 3); ox += 1)
                  dst[ox] =
                      words[(base + (xi[ox] >> 6) * 2048 + rt[xi[ox] & 63]) & 0xFFFFF] | alpha_or;
                const uint32_t end4 = hi[i] >= 4 ? hi[i] - 3 : 0;
                const uint32_t odd = sy & 1;
                const __m128i or4 = _mm_set1_epi32(static_cast<int>(alpha_or));
                const uint32_t sx0 = xi[lo[i]] - lo[i];
                for (; ox < end4; ox += 4)
                {
                  const uint32_t sx = sx0 + ox;
                  const uint32_t* p =
                      words + ((base + (sx >> 6) * 2048 + rt[sx & 63]) & 0xFFFFF) - 2 * odd;
                  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
                  const __m128i v = odd ? _mm_unpackhi_epi64(a, b) : _mm_unpacklo_epi64(a, b);
                  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + ox), _mm_or_si128(v, or4));
                }
#endif
                for (; ox + 2 <= hi[i]; ox += 2)
                {
                  const uint32_t sx = xi[ox];
                  uint64_t pair;
                  std::memcpy(&pair, words + ((base + (sx >> 6) * 2048 + rt[sx & 63]) & 0xFFFFF),
                              8);
                  pair |= or2;
                  std::memcpy(dst + ox, &pair, 8);
                }
              }
              for (; ox < hi[i]; ox++)
              {
                const uint32_t sx = xi[ox];
                dst[ox] = words[(base + (sx >> 6) * 2048 + rt[sx & 63]) & 0xFFFFF] | alpha_or;
              }
            }
            else
            {
              const uint16_t* rt = (k.psm == PSMCT16 ? sw.ct16 : sw.ct16s)[sy & 63];
              const uint32_t base = k.bp * 128 + (sy >> 6) * k.bw * 4096;
              uint32_t ox = lo[i];
#ifdef __SSE2__
              if (m_fast_frame && step1[i])
              {
                for (; ox < hi[i] && (xi[ox] & 15); ox++)
                  dst[ox] = ToRgba(
                      k.psm, halves[(base + (xi[ox] >> 6) * 4096 + rt[xi[ox] & 63]) & 0x1FFFFF]);
                for (; ox + 16 <= hi[i]; ox += 16)
                  Row16Group(halves + ((base + (xi[ox] >> 6) * 4096 + rt[xi[ox] & 63]) & 0x1FFFFF),
                             dst + ox);
              }
#endif
              for (; ox < hi[i]; ox++)
              {
                const uint32_t sx = xi[ox];
                dst[ox] = ToRgba(k.psm, halves[(base + (sx >> 6) * 4096 + rt[sx & 63]) & 0x1FFFFF]);
              }
            }
          }
          const uint32_t* r1 = buf[0];
          const uint32_t* r2 = buf[1];
          const bool use2 = !below_bg && active[1];
          uint32_t ox = 0;
          if (m_fast_frame && active[0])
          {
            // Outside circuit 1 the row is what lies below it; inside, spans over circuit 2 or the
            // background, mixed several pixels at a time.
            for (; ox < lo[0]; ox++)
              row[ox] = ((use2 && ox >= lo[1] && ox < hi[1]) ? r2[ox] : bg) | 0xFF000000u;
            if (use2)
            {
              const uint32_t b0 = std::clamp(lo[1], lo[0], hi[0]),
                             b1 = std::clamp(hi[1], b0, hi[0]);
              MixSpan(r1 + ox, nullptr, bg, fixed_alpha, a_top, row + ox, b0 - ox);
              MixSpan(r1 + b0, r2 + b0, bg, fixed_alpha, a_top, row + b0, b1 - b0);
              MixSpan(r1 + b1, nullptr, bg, fixed_alpha, a_top, row + b1, hi[0] - b1);
            }
            else
              MixSpan(r1 + ox, nullptr, bg, fixed_alpha, a_top, row + ox, hi[0] - ox);
            ox = hi[0];
          }
          for (; ox < width; ox++)
          {
            const uint32_t below = (use2 && ox >= lo[1] && ox < hi[1]) ? r2[ox] : bg;
            if (!active[0] || ox < lo[0] || ox >= hi[0])
            {
              row[ox] = below | 0xFF000000u;
              continue;
            }
            row[ox] = Mix(r1[ox], below,
                          fixed_alpha ? a_top : std::min<uint32_t>(255, (r1[ox] >> 24) * 2));
          }
        }
      });
}

void Gs::OnVBlank(uint64_t field)
{
  FrameImage* frame;
  std::function<void(const FrameImage&, uint64_t)> presenter;
  {
    std::lock_guard lock(m_lock);
    const uint64_t odd = m_smode2.INT() ? (field & 1) : 0;
    m_csr.set_FIELD(odd);
    m_csr.set_NFIELD(odd ^ 1);
    m_csr.set_VSINT(1);
    if (m_pool)
    {
      const uint64_t work = m_pixels_drawn + RowPool::TRIANGLE_WORK * m_triangles_drawn;
      m_pool->EndField(work - m_work_at_field);
      m_work_at_field = work;
    }
    if (!m_presenter)
      return;
    m_fields_presented++;
    if (m_picture_stale.exchange(false))
    {
      // The backend keeps the frame until the next one: alternate two buffers.
      frame = &m_frames[m_frame_index];
      BuildFrameLocked(*frame, static_cast<int>(m_frame_index));
      m_frame_index ^= 1;
      m_pictures_shown++;
    }
    else
    {
      // Nothing the circuits read has changed: the last frame again, unbuilt.
      frame = &m_frames[m_frame_index ^ 1];
    }
    presenter = m_presenter;
  }
  presenter(*frame, field);
}
} // namespace console::hw::gs
