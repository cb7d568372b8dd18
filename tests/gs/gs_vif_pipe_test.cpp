// gs_vif_pipe_test.cpp -- a VIF1 chain whose GIF traffic goes to the GS on the pipe's thread
// draws byte for byte what the same chain draws with the GS called in line.
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

#include "console/base/log.h"
#include "console/ee/dma.h"
#include "console/ee/memory.h"
#include "console/ee/vif.h"
#include "console/ee/vif_pipe.h"
#include "console/hw/gs.h"

namespace
{
namespace gs = console::hw::gs;
using namespace console::ee;

constexpr uint32_t code(uint32_t cmd, uint32_t num, uint32_t imm)
{
  return (cmd << 24) | (num << 16) | imm;
}

uint64_t DmaTagWord(uint32_t id, uint32_t qwc)
{
  DmaTag t;
  t.set_ID(id);
  t.set_QWC(qwc);
  return t.hex;
}

uint64_t GifTagWord(uint32_t nloop, bool eop, uint32_t flg, uint32_t nreg)
{
  gs::GifTag t;
  t.lo.set_NLOOP(nloop);
  t.lo.set_EOP(eop);
  t.lo.set_FLG(flg);
  t.lo.set_NREG(nreg);
  return t.lo.hex;
}

uint64_t FloatBits(float f)
{
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The test microprogram: pc 0 sends the packet at TOP; pc 8 writes a register-list triangle
// across the end of data memory and sends it; pc 16 clears data memory and sends from 0, where
// no packet ever ends.
void Program(Vu1& vu, uint32_t pc, void* context)
{
  auto& rng = *static_cast<std::mt19937*>(context);
  if (pc == 0)
    vu.XgKick(vu.Top());
  else if (pc == 8)
  {
    const uint32_t at = VU1_MEM_QWORDS - 3;
    gs::GifTag t;
    t.lo.hex = GifTagWord(3, true, gs::GIF_REGLIST, 3);
    t.regs = gs::GS_RGBAQ | uint64_t{gs::GS_RGBAQ} << 4 |
             uint64_t{gs::GS_XYZ2} << 8; // RGBAQ twice, then XYZ2
    std::memcpy(vu.Qword(at), &t, 16);
    for (uint32_t k = 0; k < 3; ++k)
    {
      const uint64_t rgba = 0x80000000u | (rng() & 0xFFFFFF),
                     xyz = uint64_t{(rng() % 2048) << 16 | (rng() % 1536)} |
                           uint64_t{rng() & 0xFFFFFF} << 32;
      const uint64_t words[3] = {rgba, rgba, xyz};
      for (uint32_t r = 0; r < 3; ++r)
      {
        const uint32_t half = k * 3 + r; // register-list entries go two to a quadword
        std::memcpy(reinterpret_cast<uint8_t*>(vu.Qword(at + 1 + half / 2)) + (half % 2) * 8,
                    &words[r], 8);
      }
    }
    vu.XgKick(at);
  }
  else if (pc == 16)
  {
    std::memset(vu.Qword(0), 0, VU1_MEM_QWORDS * 16);
    vu.XgKick(0);
  }
}

// The chain: microprogram upload, double buffer set-up, then rounds of a texture upload by
// DIRECT and packets of textured, depth-tested, sometimes blended triangles sent by the
// microprogram (one round long enough to go to the row workers in parts), register-list
// triangles across the end of data memory, and at the end a send that finds no end of packet.
struct Chain
{
  std::vector<uint64_t> q; // quadwords as two words
  void Q(uint64_t lo, uint64_t hi) { q.push_back(lo), q.push_back(hi); }
  size_t Size() const { return q.size() / 2; }
  void Patch(size_t at, uint64_t lo) { q[at * 2] = lo; }
};

Chain MakeChain(std::mt19937& rng)
{
  Chain c;
  const uint8_t image[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
  uint64_t im[2];
  std::memcpy(im, image, 16);
  c.Q(DmaTagWord(TAG_CNT, 1), uint64_t{code(VIF_MPG, 2, 0)} << 32);
  c.Q(im[0], im[1]);
  c.Q(DmaTagWord(TAG_CNT, 0), code(VIF_BASE, 0, 20) | uint64_t{code(VIF_OFFSET, 0, 400)} << 32);
  for (int round = 0; round < 6; ++round)
  {
    // DIRECT: a 32 x 32 texture at block 2048 (the slot every round reuses).
    const uint32_t texels = 32 * 32 / 4; // quadwords
    const size_t tag = c.Size();
    c.Q(0, uint64_t{code(VIF_DIRECT, 0, 6 + texels)} << 32);
    c.Q(GifTagWord(4, true, gs::GIF_PACKED, 1), gs::GIF_REG_AD);
    c.Q(uint64_t{2048} << 32 | uint64_t{1} << 48, gs::GS_BITBLTBUF);
    c.Q(0, gs::GS_TRXPOS);
    c.Q(32 | uint64_t{32} << 32, gs::GS_TRXREG);
    c.Q(0, gs::GS_TRXDIR);
    c.Q(GifTagWord(texels, true, gs::GIF_IMAGE, 0), 0);
    for (uint32_t k = 0; k < texels; ++k)
      c.Q(uint64_t{rng()} << 32 | rng(), uint64_t{rng()} << 32 | rng());
    c.Patch(tag, DmaTagWord(TAG_CNT, static_cast<uint32_t>(c.Size() - tag - 1)));
    const int packets = round == 2 ? 70 : 10;
    for (int p = 0; p < packets; ++p)
    {
      const uint32_t tris = 18;
      const uint32_t header = 9, qwc = 1 + header + 1 + tris * 9;
      c.Q(DmaTagWord(TAG_CNT, qwc + 1),
          code(VIF_STCYCL, 0, 0x0404) | uint64_t{code(VIF_UNPACK | 0x0C, qwc, 0x8000)} << 32);
      c.Q(GifTagWord(header, false, gs::GIF_PACKED, 1), gs::GIF_REG_AD);
      const bool blend = rng() % 3 == 0;
      c.Q(0 | uint64_t{2} << 16, gs::GS_FRAME_1); // 128 pixels wide, 32-bit
      c.Q(20 | uint64_t{0} << 24, gs::GS_ZBUF_1);
      c.Q(uint64_t{1} << 16 | uint64_t{2} << 17, gs::GS_TEST_1); // depth test GEQUAL
      c.Q(uint64_t{127} << 16 | uint64_t{95} << 48, gs::GS_SCISSOR_1);
      c.Q(0, gs::GS_XYOFFSET_1);
      c.Q(2048 | uint64_t{1} << 14 | uint64_t{5} << 26 | uint64_t{5} << 30 | uint64_t{1} << 34,
          gs::GS_TEX0_1);
      c.Q(rng() % 2 ? 0x60 : 0, gs::GS_TEX1_1);
      c.Q(0 | 1 << 2 | 0 << 4 | 1 << 6, gs::GS_ALPHA_1);
      c.Q(3 | 1 << 3 | 1 << 4 | (blend ? 1 << 6 : 0), gs::GS_PRIM);
      c.Q(GifTagWord(tris * 3, true, gs::GIF_PACKED, 3),
          gs::GIF_REG_ST | gs::GIF_REG_RGBAQ << 4 | gs::GIF_REG_XYZF2 << 8);
      for (uint32_t t = 0; t < tris; ++t)
      {
        const int cx = static_cast<int>(rng() % 160) - 16, cy = static_cast<int>(rng() % 128) - 16;
        for (int v = 0; v < 3; ++v)
        {
          const float s = static_cast<float>(rng() % 1000) / 1000.0f,
                      tt = static_cast<float>(rng() % 1000) / 1000.0f;
          const float qv = 0.5f + static_cast<float>(rng() % 100) / 100.0f;
          c.Q(FloatBits(s * qv) | FloatBits(tt * qv) << 32, FloatBits(qv));
          c.Q((0x40 + rng() % 0x40) | uint64_t{rng() % 0x80} << 32,
              (rng() % 0x80) | uint64_t{rng() % 0x80} << 32);
          const int x =
              std::max(0, cx + static_cast<int>(rng() % 24)) * 16 + static_cast<int>(rng() % 16);
          const int y =
              std::max(0, cy + static_cast<int>(rng() % 24)) * 16 + static_cast<int>(rng() % 16);
          c.Q(static_cast<uint64_t>(x) | static_cast<uint64_t>(y) << 32,
              uint64_t{rng() & 0xFFFFFF} << 4);
        }
      }
      c.Q(code(VIF_MSCAL, 0, p % 7 == 3 ? 8 : 0), code(VIF_NOP, 0, 0));
    }
  }
  c.Q(DmaTagWord(TAG_END, 0), code(VIF_MSCAL, 0, 16) | uint64_t{code(VIF_NOP, 0, 0)} << 32);
  return c;
}

struct Result
{
  std::vector<uint8_t> memory;
  uint64_t pixels;
  bool idle;
  unsigned long messages;
};

Result RunChain(const Chain& chain, PipeUse use, unsigned threads)
{
  InitMemory();
  const uint32_t base = RAM_BASE + 0x100000;
  std::memcpy(HostPtr<uint8_t>(base), chain.q.data(), chain.q.size() * 8);
  auto g = std::make_unique<gs::Gs>();
  g->SetDrawThreads(threads);
  std::mt19937 seed(3);
  for (size_t i = 0; i < gs::LOCAL_MEMORY_SIZE; i += 4)
  {
    const uint32_t w = seed();
    std::memcpy(g->Memory().Bytes() + i, &w, 4);
  }
  Vif1 vif(*g);
  vif.SetPipeUse(use);
  EXPECT_EQ(vif.OpenPipe(), use == PipeUse::ALWAYS);
  vif.ClosePipe();
  Dmac dmac(*g, vif);
  const uint8_t image[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
  std::mt19937 program_rng(11);
  vif.RegisterMicroprogram(image, sizeof image, Program, &program_rng);
  console::SetLogQuiet(true);
  const unsigned long before = console::QuietLogCount();
  dmac.WriteReg(DmaChannelBase(DMA_VIF1) + DN_QWC, 0);
  dmac.WriteReg(DmaChannelBase(DMA_VIF1) + DN_TADR, base);
  dmac.WriteReg(DmaChannelBase(DMA_VIF1) + DN_CHCR, 0x145);
  const unsigned long messages = console::QuietLogCount() - before;
  console::SetLogQuiet(false);
  EXPECT_EQ(dmac.Errors(), 0u);
  EXPECT_TRUE(vif.Idle());
  return {std::vector<uint8_t>(g->Memory().Bytes(), g->Memory().Bytes() + gs::LOCAL_MEMORY_SIZE),
          g->PixelsDrawn(), g->PathIdle(gs::Path::PATH1), messages};
}

TEST(Vif1Pipe, ChainThroughThePipeDrawsWhatItDrawsInLine)
{
  std::mt19937 rng(2024);
  const Chain chain = MakeChain(rng);
  const Result inline1 = RunChain(chain, PipeUse::NEVER, 1);
  EXPECT_GT(inline1.pixels, 20000u);
  EXPECT_TRUE(inline1.idle);
  EXPECT_GE(inline1.messages, 1u); // the send that found no end of packet
  for (const unsigned threads : {1u, 4u})
    for (const PipeUse use : {PipeUse::NEVER, PipeUse::ALWAYS})
    {
      const Result r = RunChain(chain, use, threads);
      size_t differing = 0, first = 0;
      for (size_t i = 0; i < r.memory.size(); i++)
        if (r.memory[i] != inline1.memory[i] && differing++ == 0)
          first = i;
      const bool piped = use == PipeUse::ALWAYS;
      EXPECT_EQ(differing, 0u) << threads << " threads, pipe " << piped
                               << ": first difference at byte 0x" << std::hex << first;
      EXPECT_EQ(r.pixels, inline1.pixels) << threads << " threads, pipe " << piped;
      EXPECT_EQ(r.idle, inline1.idle);
      EXPECT_EQ(r.messages, inline1.messages) << threads << " threads, pipe " << piped;
    }
}
// A transfer three times the pipe's ring: DIRECT uploads of 480 KB each, which the GS stores
// slower than VIF1 copies them, so the giver waits for room and the ring wraps.
TEST(Vif1Pipe, ATransferLongerThanTheRingLandsAsItDoesInLine)
{
  std::mt19937 rng(77);
  Chain c;
  const uint32_t w = 512, h = 240, texels = w * h / 4; // 32-bit: quadwords
  for (int round = 0; round < 24; ++round)
  {
    const size_t tag = c.Size();
    c.Q(0, uint64_t{code(VIF_DIRECT, 0, 6 + texels)} << 32);
    c.Q(GifTagWord(4, true, gs::GIF_PACKED, 1), gs::GIF_REG_AD);
    const uint64_t dbp = round % 2 ? 4096 : 0;
    c.Q(dbp << 32 | uint64_t{w / 64} << 48, gs::GS_BITBLTBUF);
    c.Q(0, gs::GS_TRXPOS);
    c.Q(w | uint64_t{h} << 32, gs::GS_TRXREG);
    c.Q(0, gs::GS_TRXDIR);
    c.Q(GifTagWord(texels, true, gs::GIF_IMAGE, 0), 0);
    for (uint32_t k = 0; k < texels; ++k)
      c.Q(uint64_t{rng()} << 32 | rng(), uint64_t{rng()} << 32 | rng());
    c.Patch(tag, DmaTagWord(TAG_CNT, static_cast<uint32_t>(c.Size() - tag - 1)));
  }
  c.Q(DmaTagWord(TAG_END, 0), 0);
  const Result inline1 = RunChain(c, PipeUse::NEVER, 1);
  const Result piped = RunChain(c, PipeUse::ALWAYS, 1);
  EXPECT_TRUE(piped.memory == inline1.memory);
  EXPECT_EQ(piped.messages, 0u);
  EXPECT_EQ(inline1.messages, 0u);
}
} // namespace
