// gs_malformed_test.cpp -- broken packets, chains and VIF streams give a clear error and leave
// the devices usable; DMA chains, VIF1 codes and microprograms do what programs rely on.
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "console/ee/dma.h"
#include "console/ee/memory.h"
#include "console/ee/vif.h"
#include "tests/gs/gs_test_util.h"

namespace
{
using namespace gstest;
using namespace console::ee;

uint64_t Tag(uint32_t id, uint32_t qwc, uint32_t addr = 0)
{
  DmaTag t;
  t.set_ID(id);
  t.set_QWC(qwc);
  t.set_ADDR(addr);
  return t.hex;
}

// Main memory with a chain area, and fresh devices.
struct Rig
{
  std::unique_ptr<gs::Gs> g = std::make_unique<gs::Gs>();
  std::unique_ptr<Vif1> vif = std::make_unique<Vif1>(*g);
  std::unique_ptr<Dmac> dmac = std::make_unique<Dmac>(*g, *vif);
  uint64_t* mem;
  uint32_t base;
  Rig()
  {
    InitMemory();
    base = RAM_BASE + 0x100000;
    mem = HostPtr<uint64_t>(base);
    std::memset(mem, 0, 0x10000);
  }
  uint32_t At(int qw) const { return base + qw * 16; }
  void Q(int qw, uint64_t lo, uint64_t hi)
  {
    mem[qw * 2] = lo;
    mem[qw * 2 + 1] = hi;
  }
  void Kick(int ch, uint32_t tadr, uint32_t chcr = 0x145)
  {
    dmac->WriteReg(DmaChannelBase(ch) + DN_QWC, 0);
    dmac->WriteReg(DmaChannelBase(ch) + DN_TADR, tadr);
    dmac->WriteReg(DmaChannelBase(ch) + DN_CHCR, chcr);
  }
};

gs::GifTag AdTag(uint32_t nloop)
{
  gs::GifTag t;
  t.lo.set_NLOOP(nloop);
  t.lo.set_EOP(1);
  t.lo.set_NREG(1);
  t.regs = gs::GIF_REG_AD;
  return t;
}

TEST(GifMalformed, NloopPastTheDataLeavesThePathBusyUntilReset)
{
  gs::Gs g;
  const gs::GifTag tag = AdTag(10);
  uint64_t q[6] = {tag.lo.hex, tag.regs, 0x1234, gs::GS_FOGCOL, 0, 0};
  g.GifWrite(gs::Path::PATH3, q, 3);
  EXPECT_FALSE(g.PathIdle(gs::Path::PATH3));
  g.ResetPath(gs::Path::PATH3);
  EXPECT_TRUE(g.PathIdle(gs::Path::PATH3));
}

TEST(GifMalformed, WorkPastTheLimitIsDroppedUntilReset)
{
  // Three 40-pixel sprites a packet (the scissor 10 x 10, each sprite 10 x 4 inside it).
  const auto sprites = [](gs::Gs& g)
  {
    AdPacket p;
    gs::ScissorReg sc;
    sc.set_SCAX1(9);
    sc.set_SCAY1(9);
    p.Ad(gs::GS_SCISSOR_1, sc.hex)
        .Ad(gs::GS_FRAME_1, uint64_t{1} << 16)
        .Ad(gs::GS_PRIM, gs::PRIM_SPRITE);
    for (int i = 0; i < 3; i++)
      p.Ad(gs::GS_XYZ2, 0).Ad(gs::GS_XYZ2, (100 * 16) | (4 * 16 << 16));
    p.Send(g);
  };
  gs::Gs g;
  sprites(g);
  EXPECT_EQ(g.PixelsDrawn(), 120u);
  g.SetWorkLimit(2, 0);
  sprites(g);
  EXPECT_EQ(g.PixelsDrawn(), 200u);
  sprites(g); // the limit is spent until the next reset
  EXPECT_EQ(g.PixelsDrawn(), 200u);
  g.Reset();
  sprites(g);
  EXPECT_EQ(g.PixelsDrawn(), 280u);
  g.SetWorkLimit(0, 0);
  sprites(g);
  EXPECT_EQ(g.PixelsDrawn(), 400u);

  // A 4 x 4 local copy of the pixel at (0, 0) to (x, 0), with 20 pixels to move: the second
  // copy does not fit and moves nothing.
  const auto copy = [](gs::Gs& dev, uint32_t x)
  {
    AdPacket p;
    gs::BitbltbufReg b;
    b.set_SBW(1);
    b.set_DBW(1);
    gs::TrxposReg pos;
    pos.set_DSAX(x);
    gs::TrxregReg r;
    r.set_RRW(4);
    r.set_RRH(4);
    p.Ad(gs::GS_BITBLTBUF, b.hex)
        .Ad(gs::GS_TRXPOS, pos.hex)
        .Ad(gs::GS_TRXREG, r.hex)
        .Ad(gs::GS_TRXDIR, 2);
    p.Send(dev);
  };
  gs::Gs c;
  c.Memory().WritePixel(gs::PSMCT32, 0, 0, 0, 1, 0x11223344);
  c.SetWorkLimit(0, 20);
  copy(c, 16);
  copy(c, 32);
  EXPECT_EQ(c.Memory().ReadPixel(gs::PSMCT32, 16, 0, 0, 1), 0x11223344u);
  EXPECT_EQ(c.Memory().ReadPixel(gs::PSMCT32, 32, 0, 0, 1), 0u);
  c.Reset();
  copy(c, 48);
  EXPECT_EQ(c.Memory().ReadPixel(gs::PSMCT32, 48, 0, 0, 1), 0x11223344u);
}

TEST(GifMalformed, UnusedDescriptorsAndRegistersAreIgnored)
{
  gs::Gs g;
  gs::GifTag tag;
  tag.lo.set_NLOOP(1);
  tag.lo.set_EOP(1);
  tag.lo.set_NREG(2);
  tag.regs = 0xFFFFFFFFFFFFF0Bull; // 0xB (unused), A+D; descriptors past NREG are garbage
  uint64_t q[6] = {tag.lo.hex, tag.regs, 1, 2, 0x99, 0x7E /* unused register */};
  g.GifWrite(gs::Path::PATH3, q, 3);
  EXPECT_TRUE(g.PathIdle(gs::Path::PATH3));
  // The path still works.
  uint64_t ok[4] = {AdTag(1).lo.hex, AdTag(1).regs, 0x00FFFFFF, gs::GS_FOGCOL};
  g.GifWrite(gs::Path::PATH3, ok, 2);
  EXPECT_TRUE(g.PathIdle(gs::Path::PATH3));
}

TEST(GifMalformed, ImageDataPastTheTransferIsDropped)
{
  gs::Gs g;
  std::vector<uint32_t> px(64, 0xAABBCCDD);
  // An 4 x 4 transfer fed 64 pixels: the first 16 land, nothing else is touched.
  Upload(g, 0, 1, gs::PSMCT32, 0, 0, 4, 4, px.data(), px.size() * 4);
  EXPECT_EQ(g.Memory().ReadPixel(gs::PSMCT32, 3, 3, 0, 1), 0xAABBCCDDu);
  EXPECT_EQ(g.Memory().ReadPixel(gs::PSMCT32, 4, 0, 0, 1), 0u);
}

TEST(DmaChain, CntRefCallRetEndDeliverInOrder)
{
  Rig r;
  // Texture data referenced by a ref tag: an A+D packet setting FOGCOL.
  const gs::GifTag t = AdTag(1);
  r.Q(40, t.lo.hex, t.regs);
  r.Q(41, 0x112233, gs::GS_FOGCOL);
  // Subroutine at 50: a cnt-free ret with one A+D packet setting TEXA.
  r.Q(50, Tag(TAG_RET, 2), 0);
  r.Q(51, t.lo.hex, t.regs);
  r.Q(52, 0x80, gs::GS_TEXA);
  // Chain: ref 40 (2 qw), call 50, end.
  r.Q(0, Tag(TAG_REF, 2, r.At(40)), 0);
  r.Q(1, Tag(TAG_CALL, 0, r.At(50)), 0);
  r.Q(2, Tag(TAG_END, 0), 0);
  std::vector<std::string> trace;
  r.g->SetTrace([&](const std::string& l) { trace.push_back(l); });
  r.Kick(DMA_GIF, r.At(0), 0x105);
  EXPECT_EQ(r.dmac->Errors(), 0u);
  EXPECT_FALSE(r.dmac->Busy(DMA_GIF));
  ASSERT_EQ(trace.size(), 4u);
  EXPECT_NE(trace[1].find("FOGCOL"), std::string::npos);
  EXPECT_NE(trace[3].find("TEXA"), std::string::npos);
  EXPECT_EQ(r.dmac->ReadReg(D_STAT) & (1u << DMA_GIF), 1u << DMA_GIF);
}

TEST(DmaChain, MalformedChainsStopWithAnError)
{
  struct Bad
  {
    const char* what;
    void (*build)(Rig&);
  } cases[] = {
      {"tag outside memory", [](Rig& r) { r.Q(0, Tag(TAG_NEXT, 0, 0x0F000000), 0); }},
      {"ref data outside memory", [](Rig& r) { r.Q(0, Tag(TAG_REF, 4, 0x0FFFFFF0), 0); }},
      {"cnt running off the end of memory",
       [](Rig& r)
       {
         r.Q(0, Tag(TAG_NEXT, 0, RAM_BASE + RamSize() - 16), 0);
         HostPtr<uint64_t>(RAM_BASE + RamSize() - 16)[0] = Tag(TAG_CNT, 100);
         HostPtr<uint64_t>(RAM_BASE + RamSize() - 16)[1] = 0;
       }},
      {"chain loop",
       [](Rig& r)
       {
         r.Q(0, Tag(TAG_NEXT, 0, r.At(1)), 0);
         r.Q(1, Tag(TAG_NEXT, 0, r.At(0)), 0);
       }},
      {"loop of data after a few tags",
       [](Rig& r)
       {
         r.Q(0, Tag(TAG_CNT, 1), 0);
         r.Q(2, Tag(TAG_CNT, 2), 0);
         r.Q(5, Tag(TAG_NEXT, 3, r.At(2)), 0);
       }},
      {"loop through a call and its return",
       [](Rig& r)
       {
         r.Q(0, Tag(TAG_CALL, 0, r.At(10)), 0);
         r.Q(1, Tag(TAG_NEXT, 0, r.At(0)), 0);
         r.Q(10, Tag(TAG_CNT, 1), 0);
         r.Q(12, Tag(TAG_RET, 0), 0);
       }},
      {"call nesting", [](Rig& r) { r.Q(0, Tag(TAG_CALL, 0, r.At(0)), 0); }},
      {"misaligned tag", [](Rig& r) { r.Q(0, Tag(TAG_NEXT, 0, r.At(1) + 4), 0); }},
  };
  for (const Bad& b : cases)
  {
    Rig r;
    b.build(r);
    uint32_t tags = 0;
    r.dmac->SetTrace([&tags](const std::string&) { tags++; });
    r.Kick(DMA_VIF1, r.At(0));
    r.dmac->SetTrace(nullptr);
    EXPECT_LT(tags, 64u) << b.what; // a loop is stopped within a few rounds
    EXPECT_EQ(r.dmac->Errors(), 1u) << b.what;
    EXPECT_FALSE(r.dmac->Busy(DMA_VIF1)) << b.what;
    EXPECT_TRUE(r.dmac->ReadReg(D_STAT) & (1u << 15)) << b.what; // bus error flag
    // The controller works again afterwards.
    r.Q(60, Tag(TAG_END, 0), 0);
    r.Kick(DMA_VIF1, r.At(60));
    EXPECT_EQ(r.dmac->Errors(), 1u) << b.what;
  }
}

TEST(DmaChain, DeferredModeRunsAtWait)
{
  Rig r;
  r.dmac->SetDeferred(true);
  const gs::GifTag t = AdTag(1);
  r.Q(0, Tag(TAG_END, 2), 0);
  r.Q(1, t.lo.hex, t.regs);
  r.Q(2, 5, gs::GS_COLCLAMP);
  std::vector<std::string> trace;
  r.g->SetTrace([&](const std::string& l) { trace.push_back(l); });
  r.Kick(DMA_GIF, r.At(0), 0x105);
  EXPECT_TRUE(r.dmac->Busy(DMA_GIF));
  EXPECT_TRUE(trace.empty());
  r.dmac->Wait(DMA_GIF);
  EXPECT_FALSE(r.dmac->Busy(DMA_GIF));
  EXPECT_EQ(trace.size(), 2u);
}

void TestProgram(Vu1& vu, uint32_t pc, void* context)
{
  auto* calls = static_cast<std::vector<std::pair<uint32_t, uint32_t>>*>(context);
  calls->push_back({pc, vu.Top()});
  // Kick the GIF packet the data put at TOP.
  vu.XgKick(vu.Top());
  vu.next_pc = pc + 100;
}

void CountA(Vu1&, uint32_t, void* context)
{
  ++static_cast<int*>(context)[0];
}

void CountB(Vu1&, uint32_t, void* context)
{
  ++static_cast<int*>(context)[1];
}

TEST(Vif1, EachUploadSelectsItsProgramAgain)
{
  Rig r;
  const uint32_t a[2] = {0x11111111, 0x22222222}, b[2] = {0x33333333, 0x44444444};
  int calls[2] = {0, 0};
  r.vif->RegisterMicroprogram(a, sizeof a, CountA, calls);
  r.vif->RegisterMicroprogram(b, sizeof b, CountB, calls);
  const auto code = [](uint32_t cmd, uint32_t num, uint32_t imm)
  { return (cmd << 24) | (num << 16) | imm; };
  const uint32_t* images[] = {a, b, a};
  const int want[][2] = {{2, 0}, {2, 2}, {4, 2}};
  for (int i = 0; i < 3; ++i)
  {
    // MPG of one instruction pair at 0 (its data on a 64-bit boundary), then MSCAL twice.
    const uint32_t words[] = {code(VIF_NOP, 0, 0), code(VIF_MPG, 1, 0),   images[i][0],
                              images[i][1],        code(VIF_MSCAL, 0, 0), code(VIF_MSCAL, 0, 0)};
    r.vif->Feed(words, 6);
    EXPECT_EQ(calls[0], want[i][0]) << i;
    EXPECT_EQ(calls[1], want[i][1]) << i;
  }
}

TEST(Vif1, TagCodesUnpackDoubleBufferAndMicroprogram)
{
  Rig r;
  const uint8_t image[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::vector<std::pair<uint32_t, uint32_t>> calls;
  r.vif->RegisterMicroprogram(image, sizeof image, TestProgram, &calls);
  const gs::GifTag t = AdTag(1);
  const auto code = [](uint32_t cmd, uint32_t num, uint32_t imm)
  { return (cmd << 24) | (num << 16) | imm; };
  // 0: cnt 2 with MPG of 2 instructions (the image) in the tag's codes' data.
  r.Q(0, Tag(TAG_CNT, 1), uint64_t{code(VIF_MPG, 2, 0)} << 32);
  std::memcpy(&r.mem[2], image, 16);
  // 2: cnt with BASE 100 / OFFSET 200 codes, then UNPACK V4-32 of 2 qw to TOPS-relative 0,
  //    MSCAL 8.
  r.Q(2, Tag(TAG_CNT, 4), code(VIF_BASE, 0, 100) | (uint64_t{code(VIF_OFFSET, 0, 200)} << 32));
  r.Q(3, code(VIF_STCYCL, 0, 0x0404),
      code(VIF_NOP, 0, 0) | (uint64_t{code(VIF_UNPACK | 0x0C, 2, 0x8000)} << 32));
  r.Q(4, t.lo.hex, t.regs);
  r.Q(5, 0x42, gs::GS_FOGCOL);
  r.Q(6, code(VIF_MSCAL, 0, 8), code(VIF_NOP, 0, 0));
  // 7: DIRECT of one A+D packet (2 qw) through PATH2, then end.
  r.Q(7, Tag(TAG_END, 2), uint64_t{code(VIF_DIRECT, 0, 2)} << 32);
  r.Q(8, t.lo.hex, t.regs);
  r.Q(9, 0x43, gs::GS_FOGCOL);
  std::vector<std::string> trace;
  r.g->SetTrace([&](const std::string& l) { trace.push_back(l); });
  r.Kick(DMA_VIF1, r.At(0));
  EXPECT_EQ(r.dmac->Errors(), 0u);
  EXPECT_TRUE(r.vif->Idle());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, 8u);
  EXPECT_EQ(calls[0].second, 100u); // TOP = BASE after OFFSET
  EXPECT_EQ(r.vif->Tops(), 300u);   // TOPS toggled to BASE + OFFSET
  EXPECT_EQ(r.vif->vu().Qword(101)[0], 0x42u);
  ASSERT_EQ(trace.size(), 4u);
  EXPECT_EQ(trace[0].rfind("p1 ", 0), 0u) << trace[0];
  EXPECT_EQ(trace[2].rfind("p2 ", 0), 0u) << trace[2];
}

// XGKICK sends one packet: it runs past the end of data memory to address 0 and stops at its
// end, leaving the next packet in memory unsent.
TEST(Vif1, XgKickSendsOnePacketAcrossTheEndOfDataMemory)
{
  gs::Gs g;
  Vif1 vif(g);
  Vu1& vu = vif.vu();
  auto put = [&](uint32_t addr, uint64_t lo, uint64_t hi)
  {
    std::memcpy(vu.Qword(addr), &lo, 8);
    std::memcpy(vu.Qword(addr) + 2, &hi, 8);
  };
  const gs::GifTag two = AdTag(2), one = AdTag(1);
  put(VU1_MEM_QWORDS - 2, two.lo.hex, two.regs);
  put(VU1_MEM_QWORDS - 1, 0x21, gs::GS_FOGCOL);
  put(0, 0x22, gs::GS_FOGCOL);
  put(1, one.lo.hex, one.regs); // the next packet
  put(2, 0x99, gs::GS_FOGCOL);
  std::vector<std::string> trace;
  g.SetTrace([&](const std::string& l) { trace.push_back(l); });
  vu.XgKick(VU1_MEM_QWORDS - 2);
  EXPECT_TRUE(g.PathIdle(gs::Path::PATH1));
  ASSERT_EQ(trace.size(), 3u);
  EXPECT_NE(trace[2].find("22"), std::string::npos) << trace[2];
  vu.XgKick(1);
  ASSERT_EQ(trace.size(), 5u);
  EXPECT_NE(trace[4].find("99"), std::string::npos) << trace[4];
}

TEST(Vif1, UnknownCodeStopsUntilReset)
{
  Rig r;
  const uint32_t bad[2] = {0x08000000, 0}; // command 0x08 does not exist
  r.vif->Feed(bad, 2);
  EXPECT_FALSE(r.vif->Idle());
  EXPECT_EQ(r.vif->Errors(), 1u);
  r.vif->WriteReg(VIF1_FBRST, 1);
  EXPECT_TRUE(r.vif->Idle());
}

// V4-32 data fed a word at a time and in one piece land alike, under every MODE (offset and
// difference add the row register), skipping write and a TOPS-relative address.
TEST(Vif1, WholeVectorUnpacksMatchWordAtATime)
{
  const auto code = [](uint32_t cmd, uint32_t num, uint32_t imm)
  { return (cmd << 24) | (num << 16) | imm; };
  for (uint32_t mode = 0; mode < 3; ++mode)
    for (uint32_t cycle : {0x0101u, 0x0102u, 0x0404u})
    {
      std::vector<uint32_t> stream = {code(VIF_STROW, 0, 0),
                                      10,
                                      20,
                                      30,
                                      40,
                                      code(VIF_STMOD, 0, mode),
                                      code(VIF_STCYCL, 0, cycle),
                                      code(VIF_BASE, 0, 500),
                                      code(VIF_NOP, 0, 0),
                                      code(VIF_UNPACK | 0x0C, 5, 1020 | 0x8000)};
      for (uint32_t k = 0; k < 20; ++k)
        stream.push_back(k * 7 + 1);
      gs::Gs g1, g2;
      Vif1 whole(g1), words(g2);
      whole.Feed(stream.data(), stream.size());
      for (uint32_t w : stream)
        words.Feed(&w, 1);
      EXPECT_TRUE(whole.Idle());
      EXPECT_TRUE(words.Idle());
      EXPECT_EQ(std::memcmp(whole.vu().Qword(0), words.vu().Qword(0), VU1_MEM_QWORDS * 16), 0)
          << "mode " << mode << " cycle 0x" << std::hex << cycle;
      EXPECT_NE(std::memcmp(whole.vu().Qword(0), Vif1(g1).vu().Qword(0), VU1_MEM_QWORDS * 16), 0);
    }
}

TEST(Vif1, UnpackFormatsAndFillingWrite)
{
  gs::Gs g;
  Vif1 vif(g);
  const auto code = [](uint32_t cmd, uint32_t num, uint32_t imm)
  { return (cmd << 24) | (num << 16) | imm; };
  // V3-16 signed, 2 vectors at 10; S-8 unsigned, 1 vector at 20; V4-5 at 30.
  const uint32_t stream[] = {code(VIF_STCYCL, 0, 0x0101), code(VIF_UNPACK | 0x09, 2, 10),
                             0x0002FFFF, 0x00050003, 0x00000004,
                             code(VIF_UNPACK | 0x02, 1, 20 | 0x4000), 0x000000F0,
                             code(VIF_UNPACK | 0x0F, 1, 30), 0x0000801F,
                             // Filling write: CL 1, WL 2, row register fills the odd slot.
                             code(VIF_STROW, 0, 0), 7, 7, 7, 7, code(VIF_STCYCL, 0, 0x0201),
                             code(VIF_UNPACK | 0x0C, 2, 40), 1, 2, 3, 4};
  vif.Feed(stream, sizeof stream / 4);
  EXPECT_TRUE(vif.Idle());
  EXPECT_EQ(static_cast<int32_t>(vif.vu().Qword(10)[0]), -1);
  EXPECT_EQ(vif.vu().Qword(10)[1], 2u);
  EXPECT_EQ(vif.vu().Qword(11)[0], 5u);
  EXPECT_EQ(vif.vu().Qword(11)[1], 4u);
  EXPECT_EQ(vif.vu().Qword(20)[3], 0xF0u);
  EXPECT_EQ(vif.vu().Qword(30)[0], 0xF8u);
  EXPECT_EQ(vif.vu().Qword(30)[3], 0x80u);
  EXPECT_EQ(vif.vu().Qword(40)[2], 3u);
  EXPECT_EQ(vif.vu().Qword(41)[0], 7u);
}
} // namespace
