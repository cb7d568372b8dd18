// gs.h -- the GS stand-in: GIF packet unpacking on three paths, drawing registers and the
// rasteriser, host<->local transfers, privileged registers and the read circuits that turn
// the display buffers into the frame the host shows.
//
// The device is an object so that tests make fresh ones; programs use the one process-wide
// instance that console/ee wires to the clock and the host backend. Every public call takes
// the device's lock: the vertical-blank hook and a loading thread share it with the main thread.
// Errors in what a program sends (bad packets, transfers past their end) are reported through
// console::Log and never crash the host.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "console/hw/gs_memory.h"
#include "console/hw/gs_regs.h"

namespace console::hw::gs
{
class RowPool;
struct TransferRect;

// The GIF's three inputs: VU1 (XGKICK), VIF1 (DIRECT/DIRECTHL) and the GIF DMA channel.
enum class Path : uint8_t
{
  PATH1 = 0,
  PATH2 = 1,
  PATH3 = 2,
};

// A frame the read circuits produced: 0xAABBGGRR words, row-major.
struct FrameImage
{
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;
};

// One vertex as the drawing kick takes it: window coordinates 12.4 (XYOFFSET subtracted).
struct Vertex
{
  int32_t x, y;
  uint32_t z;
  uint8_t r, g, b, a;
  uint8_t fog;
  float s, t, q;
  uint32_t u, v; // 10.4
};

// One drawing context (registers with _1/_2 forms).
struct Context
{
  Tex0Reg tex0;
  Tex1Reg tex1;
  ClampReg clamp;
  XyoffsetReg xyoffset;
  ScissorReg scissor;
  AlphaReg alpha;
  TestReg test;
  FbaReg fba;
  FrameReg frame;
  ZbufReg zbuf;
};

class Gs
{
public:
  explicit Gs(const std::string& memory_file = "");
  ~Gs();
  Gs(const Gs&) = delete;
  Gs& operator=(const Gs&) = delete;

  // Writers through this reference may change what the read circuits show.
  GsMemory& Memory()
  {
    m_picture_stale = true;
    m_memory_lends++;
    return m_mem;
  }
  std::recursive_mutex& Lock() { return m_lock; }

  // --- GIF -----------------------------------------------------------------------------------
  // Feeds qwc quadwords to a path. Packets may span calls; a path keeps its place until its
  // packet ends. `what` names the source in error messages.
  void GifWrite(Path path, const void* data, size_t qwc);
  // Feeds up to qwc quadwords and stops where the path's packet ends (an XGKICK); returns the
  // quadwords taken.
  size_t GifKick(Path path, const void* data, size_t qwc);
  // While held (calls nest), triangles stay in their batch across GIF writes, so that a DMA
  // chain's packets are drawn as one batch in bands; the last release draws them. Every call
  // that reads or writes graphics memory still draws the batch first.
  void HoldTriangles();
  void ReleaseTriangles();
  // True when the path is between packets.
  bool PathIdle(Path path) const;
  // Drops a path's unfinished packet (the library's path reset).
  void ResetPath(Path path);
  // Writes one drawing register as an A+D write would.
  void WriteReg(uint8_t addr, uint64_t value);

  // --- Local-to-host transfer ---------------------------------------------------------------
  // Reads up to qwc quadwords of the transfer TRXDIR 1 started; returns the number read (the
  // rest of dst is left alone when the transfer ends first). A pixel split across two reads
  // continues in the next one.
  size_t ReadTransfer(void* dst, size_t qwc);

  // --- Privileged registers -----------------------------------------------------------------
  void WritePriv(uint32_t offset, uint64_t value);
  uint64_t ReadPriv(uint32_t offset);
  // The whole GS to its power-on state, except local memory (which survives by design).
  void Reset();

  // --- Read circuits ------------------------------------------------------------------------
  // The video standard picks the frame size: 640 x 448 (NTSC) or 640 x 512 (PAL).
  void SetVideoMode(bool pal);
  bool IsPal() const { return m_pal; }
  // Starts a vertical blank: CSR field and VSINT, then the read circuits present the frame.
  void OnVBlank(uint64_t field);
  // The frame the read circuits show now (both circuits merged as PMODE says).
  void BuildFrame(FrameImage& out);
  // Receives every frame OnVBlank builds (the process-wide instance shows it on the host).
  void SetPresenter(std::function<void(const FrameImage&, uint64_t field)> presenter);

  // Worker threads for large fills and frames (default: the host's cores, at most 8). Results
  // are the same for any count.
  void SetDrawThreads(unsigned threads);
  // Textured sprites go through the general pixel pipeline when off (tests compare the two).
  void SetFastSprites(bool on) { m_fast_sprites = on; }
  // Host-to-local and local-to-host image data go pixel by pixel through the address functions
  // when off.
  void SetFastTransfers(bool on) { m_fast_transfers = on; }
  // The read circuits mix and fetch a pixel at a time when off.
  void SetFastFrame(bool on)
  {
    m_fast_frame = on;
    m_picture_stale = true;
  }
  // Triangles go through the general pixel pipeline, one at a time, when off; when on they wait
  // in a batch that the row workers draw in bands (see docs/gs.md).
  void SetFastTriangles(bool on);
  // The fast triangle rows use AVX2 where the processor has it; off, the SSE2 rows (tests
  // compare both with the general pipeline).
  void SetAvx2Triangles(bool on);

  // Bounds the work after each Reset (and after this call): at most `primitives` primitives
  // drawn (later vertex kicks still move the queue but draw nothing) and `pixels` pixels moved
  // by local-to-local transfers (a transfer that does not fit what is left moves nothing). 0:
  // no limit, the default for both. A damaged stream can kick tens of thousands of
  // screen-sized primitives or copy 4095 x 4095 rectangles: fuzzing bounds its work so.
  void SetWorkLimit(uint64_t primitives, uint64_t pixels)
  {
    m_primitive_limit = m_primitives_left = primitives;
    m_copy_limit = m_copy_left = pixels;
  }

  // --- Trace --------------------------------------------------------------------------------
  // Every GIF tag, register write, primitive and transfer as one text line; nullptr stops.
  void SetTrace(std::function<void(const std::string&)> sink);

  // --- Inspection (tests, tools) --------------------------------------------------------------
  const Context& Ctx(int i) const { return m_ctx[i & 1]; }
  // Pixels primitives covered inside the scissor since construction.
  uint64_t PixelsDrawn() const { return m_pixels_drawn; }
  // Vertical blanks that found the displayed picture changed (a draw, transfer or display
  // setting that reaches what the read circuits show), so built a new frame: the pictures a
  // program put on screen. The other blanks present the previous frame again.
  uint64_t PicturesShown() const { return m_pictures_shown; }
  uint64_t FieldsPresented() const { return m_fields_presented; }

private:
  struct PathState
  {
    GifTag tag;
    uint32_t loops_left = 0; // loops of the current tag still to come
    uint32_t reg = 0;        // next descriptor within the loop
    bool in_packet = false;  // a tag with EOP clear was seen: the packet goes on
    bool in_tag = false;     // inside the data of `tag`
  };

  void Trace(const std::string& line);
  void TraceF(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void GifQword(Path path, PathState& ps, const uint64_t* q);
  size_t GifFeed(Path path, const uint8_t* p, size_t qwc, bool to_end);
  void PackedWrite(unsigned reg, const uint64_t* q);
  void WriteRegLocked(uint8_t addr, uint64_t value);
  void SetPrim(uint64_t value);
  void VertexKick(uint32_t xyz_x, uint32_t xyz_y, uint32_t z, bool draw, bool has_fog, uint8_t fog);
  void LoadClut(const Tex0Reg& tex0);

  // Transfers.
  void StartTransfer();
  bool UploadKeepsBatch(uint32_t w, uint32_t h);
  void ImageWrite(const uint8_t* data, size_t bytes);
  size_t ImageSpans(const TransferRect& rect, const uint8_t* data, size_t bytes);
  void LocalToLocal();
  size_t ReadTransferLocked(uint8_t* dst, size_t bytes);

  // Marks the picture stale when pages [first, end) of local memory meet a buffer that an
  // enabled read circuit shows.
  void NoteWrite(uint32_t first, uint32_t end);
  void NoteShown(uint32_t first, uint32_t end);
  void StampPages(uint32_t first, uint32_t end);
  void NoteDrawWrite();

  // Rasteriser (gs_draw.cpp).
  void DrawPrimitive(const Vertex* v);
  void DrawSprite(const Vertex& a, const Vertex& b);
  void DrawTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
  void DrawLine(const Vertex& a, const Vertex& b);
  void DrawPoint(const Vertex& a);
  // Draws the triangles waiting in the batch; called before anything else reads or writes
  // graphics memory and before every public call returns.
  void FlushTriangles();
  // Host-to-local data is about to write bytes [lo, hi) of local memory: the waiting triangles
  // that read any of it keep reading what is there now. False when the batch must be drawn
  // first (the data lands in its frame or depth buffer, or it keeps too much already).
  bool KeepBatchTextures(uint64_t lo, uint64_t hi);

  GsMemory m_mem;
  std::recursive_mutex m_lock;
  std::function<void(const std::string&)> m_trace;
  std::function<void(const FrameImage&, uint64_t)> m_presenter;
  FrameImage m_frames[2];
  std::vector<uint32_t> m_frame_xs[2];
  std::vector<std::vector<uint32_t>> m_frame_rows; // read-circuit scratch rows, two per band
  // The buffer rows the read circuits fetched last time and which pieces of m_frames they
  // built from, so a frame is rebuilt only where what it shows changed (gs.cpp).
  struct FrameCache;
  struct FrameCacheDeleter
  {
    void operator()(FrameCache* c) const;
  };
  // One per buffer of a double-buffered display; m_frame_built_by[k] names the cache (its id)
  // whose marks say what m_frames[k] holds, 0 for none.
  std::unique_ptr<FrameCache, FrameCacheDeleter> m_frame_caches[2];
  uint64_t m_frame_built_by[2] = {0, 0};
  uint64_t m_frame_cache_count = 0, m_frame_builds = 0;
  // cached: the index of the m_frames entry `out` is, or -1 for another frame.
  void BuildFrameLocked(FrameImage& out, int cached);
  std::unique_ptr<RowPool> m_pool; // bands of large fills and of frames
  RowPool& Pool();
  unsigned m_frame_index = 0;
  bool m_pal = false;

  PathState m_paths[3];

  // Drawing state.
  Context m_ctx[2];
  PrimReg m_prim;
  PrmodeReg m_prmode;
  PrmodecontReg m_prmodecont;
  RgbaqReg m_rgbaq;
  StReg m_st;
  UvReg m_uv;
  FogReg m_fog;
  float m_packed_q = 1.0f;
  TexaReg m_texa;
  FogcolReg m_fogcol;
  DimxReg m_dimx;
  DtheReg m_dthe;
  ColclampReg m_colclamp;
  PabeReg m_pabe;
  TexclutReg m_texclut;
  BitbltbufReg m_bitbltbuf;
  TrxposReg m_trxpos;
  TrxregReg m_trxreg;
  TrxdirReg m_trxdir;
  Vertex m_queue[3];
  int m_queue_count = 0;
  int m_strip_parity = 0;
  uint32_t m_clut[512] = {}; // raw CLUT entries (16-bit ones in the low half)
  uint32_t m_cbp0 = ~0u, m_cbp1 = ~0u;
  uint64_t m_pixels_drawn = 0;
  uint64_t m_triangles_drawn = 0;
  uint64_t m_work_at_field = 0; // pixels and triangles' work when the last field ended
  uint64_t m_primitive_limit = 0, m_primitives_left = 0; // SetWorkLimit
  uint64_t m_copy_limit = 0, m_copy_left = 0;
  std::atomic<bool> m_picture_stale{true}; // the read circuits' picture may have changed
  // NoteDrawWrite's last answer (whether a primitive's buffers meet a shown one), kept while
  // no frame, depth, scissor, primitive-mode or display register moves m_draw_note_gen.
  uint64_t m_draw_note_gen = 1, m_draw_note_seen = 0;
  int m_draw_note_ctx = -1;
  bool m_draw_note_meets = false;
  // Per page of local memory, the value of m_write_epoch when it was last written (drawn,
  // uploaded or copied into), so a frame build fetches only the buffer rows written since its
  // cache's last one. The epoch moves at every frame build; drawing stamps its pages once per
  // epoch and register state (m_draw_stamp_*). Memory() hands out writes no stamp sees: each
  // cache fetches every row at its first build after a call (m_memory_lends moved).
  uint64_t m_page_written[512] = {};
  uint64_t m_write_epoch = 1;
  uint64_t m_draw_stamp_gen = 0, m_draw_stamp_epoch = 0;
  int m_draw_stamp_ctx = -1;
  std::atomic<uint64_t> m_memory_lends{0};
  uint64_t m_pictures_shown = 0;
  uint64_t m_fields_presented = 0;
  bool m_fast_sprites = true;
  bool m_fast_transfers = true;
  bool m_fast_frame = true;
  bool m_fast_triangles = true;
  unsigned m_triangle_holds = 0;
  bool m_avx2_triangles = true;
  // Triangles waiting to be drawn (gs_draw.cpp), and a count that moves with every register
  // write that can change how a primitive draws, so the batch shares one set-up between them.
  struct TriangleBatch;
  struct TriangleBatchDeleter
  {
    void operator()(TriangleBatch* b) const;
  };
  std::unique_ptr<TriangleBatch, TriangleBatchDeleter> m_batch;
  uint64_t m_state_gen = 0;
  uint32_t m_errors_logged = 0; // repeated packet errors are reported a bounded number of times

  // Host<->local transfer in progress.
  struct Transfer
  {
    bool active = false;
    uint32_t dir = 3;
    uint32_t x = 0, y = 0; // next pixel, relative to the rectangle
    uint32_t w = 0, h = 0;
    uint64_t pending = 0; // bits of a pixel split across a write or a read
    unsigned pending_bits = 0;
  } m_xfer;

  // Privileged registers.
  PmodeReg m_pmode;
  Smode2Reg m_smode2;
  DispfbReg m_dispfb[2];
  DisplayReg m_display[2];
  BgcolorReg m_bgcolor;
  CsrReg m_csr;
  ImrReg m_imr;
  BusdirReg m_busdir;
  SiglblidReg m_siglblid;
  uint64_t m_smode1 = 0, m_extbuf = 0, m_extdata = 0, m_extwrite = 0, m_srfsh = 0;
  uint64_t m_synch1 = 0, m_synch2 = 0, m_syncv = 0;
};
} // namespace console::hw::gs
