// dma.h -- the main processor's DMA controller: channel registers, source chains (refe, cnt,
// next, ref, refs, call, ret, end, with tag transfer to VIF1) and normal transfers, for the
// VIF1, GIF and to-IPU channels; completion status in D_STAT.
//
// A transfer runs synchronously when its channel is started (CHCR.STR written 1), unless the
// controller is in deferred mode (tests): then it runs at RunPending, at a wait, or when a
// program reads the channel's status. Bad tags and addresses outside memory stop the channel
// with a message (console::Log) and the bus-error flag in D_STAT; they never crash the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "console/hw/gs_regs.h"

namespace console::hw::gs
{
class Gs;
}

namespace console::ee
{
class Vif1;

enum DmaChannel : int
{
  DMA_VIF0 = 0,
  DMA_VIF1 = 1,
  DMA_GIF = 2,
  DMA_FROM_IPU = 3,
  DMA_TO_IPU = 4,
  DMA_SIF0 = 5,
  DMA_SIF1 = 6,
  DMA_SIF2 = 7,
  DMA_FROM_SPR = 8,
  DMA_TO_SPR = 9,
  DMA_CHANNELS = 10,
};

// Register addresses as programs know them.
enum DmaRegAddr : uint32_t
{
  D0_BASE = 0x10008000,
  D1_BASE = 0x10009000,
  D2_BASE = 0x1000A000,
  D3_BASE = 0x1000B000,
  D4_BASE = 0x1000B400,
  D5_BASE = 0x1000C000,
  D6_BASE = 0x1000C400,
  D7_BASE = 0x1000C800,
  D8_BASE = 0x1000D000,
  D9_BASE = 0x1000D400,
  // Offsets inside a channel's block.
  DN_CHCR = 0x00,
  DN_MADR = 0x10,
  DN_QWC = 0x20,
  DN_TADR = 0x30,
  DN_ASR0 = 0x40,
  DN_ASR1 = 0x50,
  DN_SADR = 0x80,
  D_CTRL = 0x1000E000,
  D_STAT = 0x1000E010,
  D_PCR = 0x1000E020,
  D_SQWC = 0x1000E030,
  D_RBSR = 0x1000E040,
  D_RBOR = 0x1000E050,
  D_STADR = 0x1000E060,
  D_ENABLER = 0x1000F520,
  D_ENABLEW = 0x1000F590,
};

// CHCR: direction (1 from memory), mode (0 normal, 1 chain, 2 interleave), call stack
// pointer, tag transfer, tag interrupt enable, start/busy, upper half of the last tag.
// clang-format off
#define EE_CHCR_FIELDS(FLD)                                                                        \
  FLD(DIR, 0, 1) FLD(MOD, 2, 2) FLD(ASP, 4, 2) FLD(TTE, 6, 1) FLD(TIE, 7, 1) FLD(STR, 8, 1)        \
  FLD(TAG, 16, 16)
// clang-format on
GS_REGISTER(ChcrReg, EE_CHCR_FIELDS);
// D_STAT: channel interrupt status (write 1 clears), stall, MFIFO, bus error, and masks
// (write 1 toggles).
// clang-format off
#define EE_DSTAT_FIELDS(FLD)                                                                       \
  FLD(CIS, 0, 10) FLD(SIS, 13, 1) FLD(MEIS, 14, 1) FLD(BEIS, 15, 1) FLD(CIM, 16, 10)               \
  FLD(SIM, 29, 1) FLD(MEIM, 30, 1)
// clang-format on
GS_REGISTER(DstatReg, EE_DSTAT_FIELDS);
// A source-chain tag's low 64 bits: count, priority control, id, interrupt, address and
// scratchpad flag. The high 64 bits carry VIF codes when tag transfer is on.
// clang-format off
#define EE_DMATAG_FIELDS(FLD)                                                                      \
  FLD(QWC, 0, 16) FLD(PCE, 26, 2) FLD(ID, 28, 3) FLD(IRQ, 31, 1) FLD(ADDR, 32, 31)                 \
  FLD(SPR, 63, 1)
// clang-format on
GS_REGISTER(DmaTag, EE_DMATAG_FIELDS);

enum DmaTagId : uint32_t
{
  TAG_REFE = 0,
  TAG_CNT = 1,
  TAG_NEXT = 2,
  TAG_REF = 3,
  TAG_REFS = 4,
  TAG_CALL = 5,
  TAG_RET = 6,
  TAG_END = 7,
};

class Dmac
{
public:
  Dmac(hw::gs::Gs& gs, Vif1& vif1);
  Dmac(const Dmac&) = delete;
  Dmac& operator=(const Dmac&) = delete;

  // Register access at the addresses above; unknown addresses are reported and ignored.
  void WriteReg(uint32_t addr, uint32_t value);
  uint32_t ReadReg(uint32_t addr);
  // Every channel stopped, registers cleared (the DMA library's reset).
  void Reset();

  // Deferred mode: started channels wait for RunPending (or a wait / status read).
  void SetDeferred(bool deferred);
  void RunPending();
  bool Busy(int channel);
  // Waits until the channel is idle (runs it when deferred).
  void Wait(int channel);

  // Where to-IPU data goes (the IPU stand-in); without one it is dropped with a warning.
  void SetIpuSink(std::function<void(const void* data, size_t qwc)> sink);
  // PATH3 masking from VIF1 MSKPATH3: GIF-channel data is held while masked.
  void SetPath3Masked(bool masked);

  // Every tag and transfer as one text line (the packet trace); nullptr stops.
  void SetTrace(std::function<void(const std::string&)> sink);

  // The lock VIF1 shares with the controller (register access from programs takes it too).
  std::recursive_mutex& Lock() { return m_lock; }

  // Transfers stopped by an error since construction (for tests).
  uint64_t Errors() const { return m_errors; }

private:
  struct Channel
  {
    ChcrReg chcr;
    uint32_t madr = 0, qwc = 0, tadr = 0, asr[2] = {0, 0}, sadr = 0;
    bool pending = false;
  };

  void Start(int ch);
  void Run(int ch);
  bool RunChain(int ch);
  bool Transfer(int ch, uint32_t addr, uint32_t qwc);
  void Deliver(int ch, const uint8_t* data, size_t qwc);
  void Fail(int ch, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

  hw::gs::Gs& m_gs;
  Vif1& m_vif1;
  std::recursive_mutex m_lock;
  Channel m_ch[DMA_CHANNELS];
  DstatReg m_stat;
  uint32_t m_ctrl = 1, m_pcr = 0, m_sqwc = 0, m_rbsr = 0, m_rbor = 0, m_stadr = 0;
  uint32_t m_enable = 0;
  bool m_deferred = false;
  bool m_path3_masked = false;
  std::vector<uint8_t> m_path3_held;
  std::vector<uint8_t> m_scratch; // one transfer's data as read from memory
  std::function<void(const void*, size_t)> m_ipu_sink;
  std::function<void(const std::string&)> m_trace;
  uint64_t m_errors = 0;
};

// Channel register block base of a channel.
uint32_t DmaChannelBase(int channel);
} // namespace console::ee
