// gs_lib.cpp -- the GS and DMA library calls, hardware-register access, and the console's
// device instances wired to the vertical-blank clock and the host backend.
#include "console/ee/gs_lib.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "console/base/lifecycle.h"
#include "console/base/log.h"
#include "console/base/settings.h"
#include "console/ee/dma.h"
#include "console/ee/kernel.h"
#include "console/ee/memory.h"
#include "console/ee/vif.h"
#include "console/host/backend.h"
#include "console/hw/gs.h"

namespace console::ee
{
namespace gs = console::hw::gs;

namespace
{
// The counts when the field CONSOLE_PICTURES_FROM came, or the first after it where the real
// clock merged that field's edge (a program's loading before it draws a frame each field stays
// out of a benchmark's window).
struct PictureWindow
{
  uint64_t from = 0;
  uint64_t at = 0; // the field the window began at
  bool reached = false;
  uint64_t pictures = 0, fields = 0;
};
PictureWindow g_window;

void OnField(uint64_t field, void* context)
{
  auto* g = static_cast<gs::Gs*>(context);
  if (g_window.from > 0 && !g_window.reached && field >= g_window.from)
  {
    g_window.reached = true;
    g_window.at = field;
    g_window.pictures = g->PicturesShown();
    g_window.fields = g->FieldsPresented();
  }
  g->OnVBlank(field);
}

gs::Gs* g_device = nullptr;

// At the frame limit: how many new pictures the program put on screen, for benchmarks.
void ReportPictures()
{
  const int64_t limit = GetSettingInt("CONSOLE_FRAME_LIMIT");
  if (!g_device || limit <= 0 || VBlankCount() < static_cast<uint64_t>(limit))
    return;
  Log("gs: %llu new pictures in %llu fields presented",
      static_cast<unsigned long long>(g_device->PicturesShown()),
      static_cast<unsigned long long>(g_device->FieldsPresented()));
  if (g_window.reached)
    Log("gs: from field %llu: %llu new pictures in %llu fields presented",
        static_cast<unsigned long long>(g_window.at),
        static_cast<unsigned long long>(g_device->PicturesShown() - g_window.pictures),
        static_cast<unsigned long long>(g_device->FieldsPresented() - g_window.fields));
}

void Present(const gs::FrameImage& image, uint64_t field)
{
  host::Frame frame;
  frame.width = image.width;
  frame.height = image.height;
  frame.pixels = image.pixels.data();
  frame.field = field;
  host::PresentFrame(frame);
}

struct TraceFile
{
  std::mutex lock;
  FILE* file = nullptr;
};
TraceFile& Tracer()
{
  static TraceFile t;
  return t;
}

// The 32-bit address of a pointer a program hands in, or 0 when it cannot be one.
uint32_t ProgramAddr(const void* p)
{
  const uintptr_t v = reinterpret_cast<uintptr_t>(p);
  return v > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(v);
}

unsigned TransferBits(int psm)
{
  switch (psm)
  {
  case gs::PSMCT24:
  case gs::PSMZ24:
    return 24;
  case gs::PSMCT16:
  case gs::PSMCT16S:
  case gs::PSMZ16:
  case gs::PSMZ16S:
    return 16;
  case gs::PSMT8:
  case gs::PSMT8H:
    return 8;
  case gs::PSMT4:
  case gs::PSMT4HL:
  case gs::PSMT4HH:
    return 4;
  default:
    return 32;
  }
}

gs::GifTag AdTag(uint32_t nloop, bool eop)
{
  gs::GifTag t;
  t.lo.set_NLOOP(nloop);
  t.lo.set_EOP(eop);
  t.lo.set_FLG(gs::GIF_PACKED);
  t.lo.set_NREG(1);
  t.regs = gs::GIF_REG_AD;
  return t;
}

gs::Smode2Reg g_smode2; // what the last reset chose; display environments carry it

void TraceLine(const std::string& line);
void StartTrace(gs::Gs& g, Dmac* dmac, const std::string& path);
} // namespace

gs::Gs& GsDevice()
{
  static gs::Gs* device = []
  {
    auto* g = new gs::Gs(gs::SharedMemoryFile());
    g->SetVideoMode(IsPal());
    g->SetPresenter(Present);
    const std::string trace = GetSetting("CONSOLE_GS_TRACE");
    if (!trace.empty())
      StartTrace(*g, nullptr, trace);
    const int64_t from = GetSettingInt("CONSOLE_PICTURES_FROM");
    g_window.from = from > 0 ? static_cast<uint64_t>(from) : 0;
    AddFieldHook(OnField, g);
    g_device = g;
    AddShutdownHook(ReportPictures);
    return g;
  }();
  return *device;
}

Vif1& Vif1Unit()
{
  static Vif1* vif = new Vif1(GsDevice());
  return *vif;
}

Dmac& DmaController()
{
  static Dmac* dmac = []
  {
    auto* d = new Dmac(GsDevice(), Vif1Unit());
    TraceFile& t = Tracer();
    std::lock_guard lock(t.lock);
    if (t.file)
      d->SetTrace(TraceLine);
    return d;
  }();
  return *dmac;
}

// ---------------------------------------------------------------------------------------------
// Registers
// ---------------------------------------------------------------------------------------------
void WriteHwReg(uint32_t addr, uint32_t value)
{
  Dmac& dmac = DmaController();
  std::lock_guard lock(dmac.Lock());
  if (addr >= VIF1_STAT && addr < 0x10003E00)
    Vif1Unit().WriteReg(addr, value);
  else
    dmac.WriteReg(addr, value);
}

uint32_t ReadHwReg(uint32_t addr)
{
  PollHardware();
  Dmac& dmac = DmaController();
  std::lock_guard lock(dmac.Lock());
  if (addr >= VIF1_STAT && addr < 0x10003E00)
    return Vif1Unit().ReadReg(addr);
  return dmac.ReadReg(addr);
}

void GsPrivWrite(uint32_t addr, uint64_t value)
{
  GsDevice().WritePriv(addr >= gs::GS_PRIV_BASE ? addr - gs::GS_PRIV_BASE : addr, value);
}

uint64_t GsPrivRead(uint32_t addr)
{
  const uint32_t offset = addr >= gs::GS_PRIV_BASE ? addr - gs::GS_PRIV_BASE : addr;
  if (offset == gs::GS_CSR)
    PollHardware();
  return GsDevice().ReadPriv(offset);
}

// ---------------------------------------------------------------------------------------------
// GS library
// ---------------------------------------------------------------------------------------------
void GsResetGraph(GsInterlace interlace, GsVideoMode mode, GsFieldMode field)
{
  gs::Gs& g = GsDevice();
  g.Reset();
  g.SetVideoMode(mode == GS_PAL);
  g_smode2 = {};
  g_smode2.set_INT(interlace == GS_INTERLACE);
  g_smode2.set_FFMD(field == GS_FRAME);
  g.WritePriv(gs::GS_SMODE2, g_smode2.hex);
  g.WritePriv(gs::GS_PMODE, 0);
}

void GsResetPath()
{
  Dmac& dmac = DmaController();
  std::lock_guard lock(dmac.Lock());
  Vif1Unit().Reset();
  dmac.SetPath3Masked(false);
  gs::Gs& g = GsDevice();
  g.ResetPath(gs::Path::PATH1);
  g.ResetPath(gs::Path::PATH2);
  g.ResetPath(gs::Path::PATH3);
}

void GsSetDefDrawEnv(GsDrawEnv* env, int psm, int w, int h, int ztest, int zpsm, int fbp, int zbp)
{
  gs::FrameReg frame;
  frame.set_FBP(fbp);
  frame.set_FBW((w + 63) / 64);
  frame.set_PSM(psm);
  env->frame1 = {frame.hex, gs::GS_FRAME_1};
  gs::ZbufReg zbuf;
  zbuf.set_ZBP(zbp);
  zbuf.set_PSM(zpsm & 0xF);
  zbuf.set_ZMSK(ztest == GS_ZNOUSE);
  env->zbuf1 = {zbuf.hex, gs::GS_ZBUF_1};
  gs::XyoffsetReg off;
  off.set_OFX((2048 - w / 2) * 16);
  off.set_OFY((2048 - h / 2) * 16);
  env->xyoffset1 = {off.hex, gs::GS_XYOFFSET_1};
  gs::ScissorReg sc;
  sc.set_SCAX1(w - 1);
  sc.set_SCAY1(h - 1);
  env->scissor1 = {sc.hex, gs::GS_SCISSOR_1};
  env->prmodecont = {1, gs::GS_PRMODECONT};
  env->colclamp = {1, gs::GS_COLCLAMP};
  env->dthe = {0, gs::GS_DTHE};
  gs::TestReg test;
  test.set_ZTE(1);
  test.set_ZTST(ztest == GS_ZNOUSE ? GS_ZALWAYS : ztest);
  env->test1 = {test.hex, gs::GS_TEST_1};
}

void GsSetDefDispEnv(GsDispEnv* env, int psm, int w, int h, int fbp)
{
  gs::PmodeReg pmode;
  pmode.set_EN1(1);
  pmode.set_MMOD(1);
  pmode.set_ALP(0xFF);
  env->pmode = pmode.hex;
  env->smode2 = g_smode2.hex;
  gs::DispfbReg fb;
  fb.set_FBP(fbp);
  fb.set_FBW((w + 63) / 64);
  fb.set_PSM(psm);
  env->dispfb = fb.hex;
  const bool pal = GsDevice().IsPal();
  const int lines = pal ? 512 : 448;
  const bool doubled = !(g_smode2.INT() && !g_smode2.FFMD());
  gs::DisplayReg d;
  d.set_DX(pal ? 656 : 636);
  d.set_DY(pal ? 70 : 50);
  const int mag = w > 0 ? 2560 / w : 4;
  d.set_MAGH(mag > 0 ? mag - 1 : 0);
  d.set_DW(w * (mag > 0 ? mag : 1) - 1);
  d.set_DH(std::min(lines, doubled ? 2 * h : h) - 1);
  env->display = d.hex;
  env->bgcolor = 0;
}

void GsSetDefClear(GsClear* clear, int ztest, int x, int y, int w, int h, int r, int g, int b,
                   int a, uint32_t z)
{
  gs::TestReg always;
  always.set_ZTE(1);
  always.set_ZTST(GS_ZALWAYS);
  clear->testa = {always.hex, gs::GS_TEST_1};
  clear->prim = {gs::PRIM_SPRITE, gs::GS_PRIM};
  gs::RgbaqReg c;
  c.set_R(r);
  c.set_G(g);
  c.set_B(b);
  c.set_A(a);
  c.set_Q(0x3F800000);
  clear->rgbaq = {c.hex, gs::GS_RGBAQ};
  gs::XyzReg p0, p1;
  p0.set_X(x * 16);
  p0.set_Y(y * 16);
  p0.set_Z(z);
  p1.set_X((x + w) * 16);
  p1.set_Y((y + h) * 16);
  p1.set_Z(z);
  clear->xyz2a = {p0.hex, gs::GS_XYZ2};
  clear->xyz2b = {p1.hex, gs::GS_XYZ2};
  gs::TestReg back;
  back.set_ZTE(1);
  back.set_ZTST(ztest == GS_ZNOUSE ? GS_ZALWAYS : ztest);
  clear->testb = {back.hex, gs::GS_TEST_1};
}

void GsSetDefDBuff(GsDBuff* db, int psm, int w, int h, int ztest, int zpsm, bool clear)
{
  const bool is16 = psm == gs::PSMCT16 || psm == gs::PSMCT16S;
  const int pages = ((w + 63) / 64) * ((h + (is16 ? 63 : 31)) / (is16 ? 64 : 32));
  for (int i = 0; i < 2; i++)
    GsSetDefDispEnv(&db->disp[i], psm, w, h, i * pages);
  const int nloop = clear ? 14 : 8;
  db->giftag0 = AdTag(nloop, true);
  db->giftag1 = AdTag(nloop, true);
  GsSetDefDrawEnv(&db->draw0, psm, w, h, ztest, zpsm, 0, 2 * pages);
  GsSetDefDrawEnv(&db->draw1, psm, w, h, ztest, zpsm, pages, 2 * pages);
  GsSetDefClear(&db->clear0, ztest, 2048 - w / 2, 2048 - h / 2, w, h, 0, 0, 0, 0, 0);
  GsSetDefClear(&db->clear1, ztest, 2048 - w / 2, 2048 - h / 2, w, h, 0, 0, 0, 0, 0);
}

int GsSwapDBuff(GsDBuff* db, int field)
{
  const int shown = field & 1;
  GsPutDispEnv(&db->disp[shown]);
  GsPutDrawEnv(shown ? &db->giftag0 : &db->giftag1);
  return shown ^ 1;
}

void GsPutDrawEnv(const gs::GifTag* packet)
{
  gs::Gs& g = GsDevice();
  const uint32_t nloop = packet->lo.NLOOP();
  if (nloop > 14 * 2)
    Log("GS library: draw environment packet of %u writes is not one the library builds", nloop);
  if (!g.PathIdle(gs::Path::PATH3))
  {
    Log("GS library: PATH3 is inside a packet; the draw environment is not sent");
    return;
  }
  g.GifWrite(gs::Path::PATH3, packet, 1 + std::min<uint32_t>(nloop, 28));
}

void GsPutDispEnv(const GsDispEnv* env)
{
  gs::Gs& g = GsDevice();
  g.WritePriv(gs::GS_PMODE, env->pmode);
  g.WritePriv(gs::GS_SMODE2, env->smode2);
  g.WritePriv(gs::GS_DISPFB1, env->dispfb);
  g.WritePriv(gs::GS_DISPLAY1, env->display);
  g.WritePriv(gs::GS_BGCOLOR, env->bgcolor);
}

namespace
{
GsVSyncCallback g_vsync_callback = nullptr;
int g_vsync_handler_id = 0;

int VSyncTrampoline(int)
{
  if (g_vsync_callback)
    g_vsync_callback();
  return 1;
}
} // namespace

GsVSyncCallback GsSetVSyncCallback(GsVSyncCallback callback)
{
  const GsVSyncCallback old = g_vsync_callback;
  g_vsync_callback = callback;
  if (callback && !g_vsync_handler_id)
  {
    g_vsync_handler_id = AddIntcHandler(INTC_VBLANK_START, VSyncTrampoline, 0);
    EnableIntc(INTC_VBLANK_START);
  }
  return old;
}

void GsSetDefStoreImage(GsImageTransfer* p, int sbp, int sbw, int spsm, int x, int y, int w, int h)
{
  *p = GsImageTransfer{};
  p->giftag0 = AdTag(4, true);
  gs::BitbltbufReg b;
  b.set_SBP(sbp);
  b.set_SBW(sbw);
  b.set_SPSM(spsm);
  p->bitbltbuf = {b.hex, gs::GS_BITBLTBUF};
  gs::TrxposReg pos;
  pos.set_SSAX(x);
  pos.set_SSAY(y);
  p->trxpos = {pos.hex, gs::GS_TRXPOS};
  gs::TrxregReg r;
  r.set_RRW(w);
  r.set_RRH(h);
  p->trxreg = {r.hex, gs::GS_TRXREG};
  p->trxdir = {1, gs::GS_TRXDIR};
  p->width = static_cast<uint32_t>(w);
  p->height = static_cast<uint32_t>(h);
  p->psm = static_cast<uint32_t>(spsm);
}

bool GsDumpFramePng(const std::string& path)
{
  gs::FrameImage image;
  GsDevice().BuildFrame(image);
  host::Frame frame;
  frame.width = image.width;
  frame.height = image.height;
  frame.pixels = image.pixels.data();
  frame.field = VBlankCount();
  return host::WritePng(path, frame);
}

namespace
{
void TraceLine(const std::string& line)
{
  TraceFile& tf = Tracer();
  std::lock_guard lock(tf.lock);
  if (tf.file)
  {
    std::fputs(line.c_str(), tf.file);
    std::fputc('\n', tf.file);
  }
}

// Opens (or closes) the trace file and points the given devices at it.
void StartTrace(gs::Gs& g, Dmac* dmac, const std::string& path)
{
  TraceFile& t = Tracer();
  bool open;
  {
    std::lock_guard lock(t.lock);
    if (t.file)
      std::fclose(t.file);
    t.file = path.empty() ? nullptr : std::fopen(path.c_str(), "w");
    if (!path.empty() && !t.file)
      Log("GS: cannot write the packet trace to \"%s\"", path.c_str());
    open = t.file != nullptr;
  }
  g.SetTrace(open ? TraceLine : std::function<void(const std::string&)>());
  if (dmac)
    dmac->SetTrace(open ? TraceLine : std::function<void(const std::string&)>());
}
} // namespace

void GsTraceToFile(const std::string& path)
{
  StartTrace(GsDevice(), &DmaController(), path);
}

// ---------------------------------------------------------------------------------------------
// DMA library
// ---------------------------------------------------------------------------------------------
void DmaSendChain(int channel, const void* tag)
{
  const uint32_t base = DmaChannelBase(channel);
  WriteHwReg(base + DN_QWC, 0);
  WriteHwReg(base + DN_TADR, ProgramAddr(tag));
  WriteHwReg(D_STAT, 1u << channel);
  WriteHwReg(base + DN_CHCR, channel == DMA_VIF1 ? 0x145 : 0x105);
}

void DmaSendNormal(int channel, const void* data, uint32_t qwc)
{
  const uint32_t base = DmaChannelBase(channel);
  WriteHwReg(base + DN_MADR, ProgramAddr(data));
  WriteHwReg(base + DN_QWC, qwc);
  WriteHwReg(D_STAT, 1u << channel);
  WriteHwReg(base + DN_CHCR, 0x101);
}

int DmaWait(int channel)
{
  Dmac& dmac = DmaController();
  const uint64_t errors = dmac.Errors();
  dmac.Wait(channel);
  return dmac.Errors() == errors ? 0 : -1;
}

uint64_t RegisterMicroprogram(const void* image, uint32_t bytes,
                              void (*fn)(Vu1& vu, uint32_t pc, void* context), void* context)
{
  std::lock_guard lock(DmaController().Lock());
  return Vif1Unit().RegisterMicroprogram(image, bytes, fn, context);
}
} // namespace console::ee

// ---------------------------------------------------------------------------------------------
// The platform's names
// ---------------------------------------------------------------------------------------------
using namespace console::ee;
namespace gs = console::hw::gs;

int sceGsSyncV(int mode)
{
  (void)mode;
  WaitVBlankStart();
  return static_cast<int>(gs::CsrReg{GsDevice().ReadPriv(gs::GS_CSR)}.FIELD());
}

int sceGsSyncPath(int mode, uint16_t timeout)
{
  (void)timeout; // transfers finish when started: a busy unit will not become idle by waiting
  Dmac& dmac = DmaController();
  std::lock_guard lock(dmac.Lock());
  if (mode == 0)
    dmac.RunPending();
  gs::Gs& g = GsDevice();
  int busy = 0;
  if (dmac.Busy(DMA_VIF1))
    busy |= 1;
  if (dmac.Busy(DMA_GIF))
    busy |= 2;
  if (!Vif1Unit().Idle())
    busy |= 4;
  if (!g.PathIdle(gs::Path::PATH1) || !g.PathIdle(gs::Path::PATH2) || !g.PathIdle(gs::Path::PATH3))
    busy |= 8;
  return busy;
}

int sceGsSetDefLoadImage(GsImageTransfer* p, short dbp, short dbw, short dpsm, short x, short y,
                         short w, short h)
{
  *p = GsImageTransfer{};
  gs::GifTag tag;
  tag.lo.set_NLOOP(4);
  tag.lo.set_FLG(gs::GIF_PACKED);
  tag.lo.set_NREG(1);
  tag.regs = gs::GIF_REG_AD;
  p->giftag0 = tag;
  gs::BitbltbufReg b;
  b.set_DBP(static_cast<uint16_t>(dbp));
  b.set_DBW(static_cast<uint16_t>(dbw));
  b.set_DPSM(static_cast<uint16_t>(dpsm));
  p->bitbltbuf = {b.hex, gs::GS_BITBLTBUF};
  gs::TrxposReg pos;
  pos.set_DSAX(static_cast<uint16_t>(x));
  pos.set_DSAY(static_cast<uint16_t>(y));
  p->trxpos = {pos.hex, gs::GS_TRXPOS};
  gs::TrxregReg r;
  r.set_RRW(static_cast<uint16_t>(w));
  r.set_RRH(static_cast<uint16_t>(h));
  p->trxreg = {r.hex, gs::GS_TRXREG};
  p->trxdir = {0, gs::GS_TRXDIR};
  p->giftag1.lo.set_FLG(gs::GIF_IMAGE);
  p->giftag1.lo.set_EOP(1);
  p->width = static_cast<uint16_t>(w);
  p->height = static_cast<uint16_t>(h);
  p->psm = static_cast<uint16_t>(dpsm);
  return 0;
}

int sceGsExecLoadImage(GsImageTransfer* p, const void* src)
{
  const uint64_t bits = uint64_t{p->width} * p->height * TransferBits(static_cast<int>(p->psm));
  const uint32_t qwc = static_cast<uint32_t>((bits / 8 + 15) / 16);
  const uintptr_t a = reinterpret_cast<uintptr_t>(src);
  const uint8_t* data =
      a <= 0xFFFFFFFFu ? static_cast<const uint8_t*>(Translate(static_cast<uint32_t>(a), qwc * 16))
                       : nullptr;
  if (!data)
  {
    console::Log("GS library: load-image source %p (%u quadwords) is outside main memory", src,
                 qwc);
    return -1;
  }
  gs::Gs& g = GsDevice();
  std::lock_guard lock(g.Lock());
  if (!g.PathIdle(gs::Path::PATH3))
  {
    console::Log("GS library: PATH3 is inside a packet; the load-image is not sent");
    return -1;
  }
  g.GifWrite(gs::Path::PATH3, &p->giftag0, 5);
  for (uint32_t done = 0; done < qwc;)
  {
    const uint32_t n = std::min<uint32_t>(qwc - done, 0x7FFF);
    gs::GifTag tag;
    tag.lo.set_FLG(gs::GIF_IMAGE);
    tag.lo.set_NLOOP(n);
    tag.lo.set_EOP(done + n == qwc);
    g.GifWrite(gs::Path::PATH3, &tag, 1);
    g.GifWrite(gs::Path::PATH3, data + static_cast<size_t>(done) * 16, n);
    done += n;
  }
  return 0;
}

int sceGsExecStoreImage(GsImageTransfer* p, void* dst)
{
  const uint64_t bits = uint64_t{p->width} * p->height * TransferBits(static_cast<int>(p->psm));
  const uint32_t qwc = static_cast<uint32_t>((bits / 8 + 15) / 16);
  const uintptr_t a = reinterpret_cast<uintptr_t>(dst);
  uint8_t* data = a <= 0xFFFFFFFFu
                      ? static_cast<uint8_t*>(Translate(static_cast<uint32_t>(a), qwc * 16))
                      : nullptr;
  if (!data)
  {
    console::Log("GS library: store-image destination %p (%u quadwords) is outside main memory",
                 dst, qwc);
    return -1;
  }
  gs::Gs& g = GsDevice();
  std::lock_guard lock(g.Lock());
  g.GifWrite(gs::Path::PATH3, &p->giftag0, 5);
  g.ReadTransfer(data, qwc);
  return 0;
}

int sceDmaReset(int mode)
{
  (void)mode; // the controller stays enabled: nothing here turns it off
  DmaController().Reset();
  return 0;
}
