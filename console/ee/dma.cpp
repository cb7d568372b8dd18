// dma.cpp -- the DMA controller: register file, chain walker and normal transfers.
#include "console/ee/dma.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/base/fuzz_mark.h"
#include "console/base/log.h"
#include "console/ee/memory.h"
#include "console/ee/vif.h"
#include "console/hw/gs.h"

#if defined(__SANITIZE_ADDRESS__)
#define CONSOLE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CONSOLE_ASAN 1
#endif
#endif
#ifndef CONSOLE_ASAN
#define CONSOLE_ASAN 0
#endif

namespace console::ee
{
namespace
{
// A chain that has not ended after this many tags is taken to loop.
constexpr uint32_t MAX_CHAIN_TAGS = 1u << 20;

// What decides a chain's next tag: memory does not change while a chain runs (its data goes to
// devices), so a chain that comes back to the same state goes round for ever.
struct ChainState
{
  uint32_t tadr, asp, asr0, asr1;
  bool operator==(const ChainState&) const = default;
};

// The controller reads memory as the bus does, across object bounds the program's compiler
// knows nothing of (a static buffer's neighbours are memory like any other): copied without
// the address sanitizer's object checks. Translate has already checked the range.
// Eight bytes a step: byte by byte, under the other sanitizers' checks, the copy cost more than
// the receivers' work on what it copied.
FUZZ_NO_HOOKS __attribute__((no_sanitize("address"))) void BusCopy(uint8_t* dst, const uint8_t* src,
                                                                   size_t n)
{
  size_t i = 0;
  for (; i + 8 <= n; i += 8)
  {
    uint64_t word;
    __builtin_memcpy(&word, src + i, 8);
    __builtin_memcpy(dst + i, &word, 8);
  }
  for (; i < n; i++)
    dst[i] = src[i];
}

const char* const CHANNEL_NAMES[DMA_CHANNELS] = {"VIF0", "VIF1", "GIF",  "fromIPU", "toIPU",
                                                 "SIF0", "SIF1", "SIF2", "fromSPR", "toSPR"};
} // namespace

uint32_t DmaChannelBase(int channel)
{
  static const uint32_t bases[DMA_CHANNELS] = {D0_BASE, D1_BASE, D2_BASE, D3_BASE, D4_BASE,
                                               D5_BASE, D6_BASE, D7_BASE, D8_BASE, D9_BASE};
  return channel >= 0 && channel < DMA_CHANNELS ? bases[channel] : 0;
}

Dmac::Dmac(hw::gs::Gs& gs, Vif1& vif1) : m_gs(gs), m_vif1(vif1)
{
  m_vif1.SetDmac(this);
}

void Dmac::Reset()
{
  std::lock_guard lock(m_lock);
  for (Channel& c : m_ch)
    c = Channel{};
  m_stat = {};
  m_ctrl = 1;
  m_pcr = m_sqwc = m_rbsr = m_rbor = m_stadr = 0;
  m_path3_masked = false;
  m_path3_held.clear();
}

void Dmac::Fail(int ch, const char* fmt, ...)
{
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  m_vif1.DrainPipe(); // after what the GS reports of the data before
  Log("DMA %s: %s; the channel is stopped", CHANNEL_NAMES[ch], buf);
  m_stat.set_BEIS(1);
  m_errors++;
}

void Dmac::WriteReg(uint32_t addr, uint32_t value)
{
  std::lock_guard lock(m_lock);
  for (int ch = 0; ch < DMA_CHANNELS; ch++)
  {
    const uint32_t base = DmaChannelBase(ch);
    if (addr < base || addr >= base + 0x100)
      continue;
    Channel& c = m_ch[ch];
    switch (addr - base)
    {
    case DN_CHCR:
    {
      const bool was_busy = c.chcr.STR();
      c.chcr.hex = value;
      if (!was_busy && c.chcr.STR())
        Start(ch);
      return;
    }
    case DN_MADR:
      c.madr = value;
      return;
    case DN_QWC:
      c.qwc = value & 0xFFFF;
      return;
    case DN_TADR:
      c.tadr = value;
      return;
    case DN_ASR0:
      c.asr[0] = value;
      return;
    case DN_ASR1:
      c.asr[1] = value;
      return;
    case DN_SADR:
      c.sadr = value;
      return;
    default:
      break;
    }
  }
  switch (addr)
  {
  case D_CTRL:
    m_ctrl = value;
    return;
  case D_STAT:
  {
    // Status bits clear on 1, mask bits toggle on 1.
    const uint64_t status = value & 0x0000E3FF, masks = value & 0x63FF0000;
    m_stat.hex = (m_stat.hex & ~status) ^ masks;
    return;
  }
  case D_PCR:
    m_pcr = value;
    return;
  case D_SQWC:
    m_sqwc = value;
    return;
  case D_RBSR:
    m_rbsr = value;
    return;
  case D_RBOR:
    m_rbor = value;
    return;
  case D_STADR:
    m_stadr = value;
    return;
  case D_ENABLEW:
    m_enable = value;
    return;
  default:
    Log("DMA: write of 0x%08x to unknown register 0x%08x ignored", value, addr);
  }
}

uint32_t Dmac::ReadReg(uint32_t addr)
{
  std::lock_guard lock(m_lock);
  // A status read is how programs wait: let deferred transfers finish.
  if (m_deferred)
    RunPending();
  for (int ch = 0; ch < DMA_CHANNELS; ch++)
  {
    const uint32_t base = DmaChannelBase(ch);
    if (addr < base || addr >= base + 0x100)
      continue;
    const Channel& c = m_ch[ch];
    switch (addr - base)
    {
    case DN_CHCR:
      return static_cast<uint32_t>(c.chcr.hex);
    case DN_MADR:
      return c.madr;
    case DN_QWC:
      return c.qwc;
    case DN_TADR:
      return c.tadr;
    case DN_ASR0:
      return c.asr[0];
    case DN_ASR1:
      return c.asr[1];
    case DN_SADR:
      return c.sadr;
    default:
      break;
    }
  }
  switch (addr)
  {
  case D_CTRL:
    return m_ctrl;
  case D_STAT:
    return static_cast<uint32_t>(m_stat.hex);
  case D_PCR:
    return m_pcr;
  case D_SQWC:
    return m_sqwc;
  case D_RBSR:
    return m_rbsr;
  case D_RBOR:
    return m_rbor;
  case D_STADR:
    return m_stadr;
  case D_ENABLER:
    return m_enable;
  default:
    Log("DMA: read of unknown register 0x%08x gives 0", addr);
    return 0;
  }
}

void Dmac::SetDeferred(bool deferred)
{
  std::lock_guard lock(m_lock);
  m_deferred = deferred;
  if (!deferred)
    RunPending();
}

void Dmac::RunPending()
{
  std::lock_guard lock(m_lock);
  for (int ch = 0; ch < DMA_CHANNELS; ch++)
    if (m_ch[ch].pending)
      Run(ch);
}

bool Dmac::Busy(int channel)
{
  std::lock_guard lock(m_lock);
  return channel >= 0 && channel < DMA_CHANNELS && m_ch[channel].chcr.STR();
}

void Dmac::Wait(int channel)
{
  std::lock_guard lock(m_lock);
  if (channel >= 0 && channel < DMA_CHANNELS && m_ch[channel].pending)
    Run(channel);
}

void Dmac::SetTrace(std::function<void(const std::string&)> sink)
{
  std::lock_guard lock(m_lock);
  m_trace = std::move(sink);
}

void Dmac::SetIpuSink(std::function<void(const void*, size_t)> sink)
{
  std::lock_guard lock(m_lock);
  m_ipu_sink = std::move(sink);
}

void Dmac::SetPath3Masked(bool masked)
{
  std::lock_guard lock(m_lock);
  m_path3_masked = masked;
  if (!masked && !m_path3_held.empty())
  {
    std::vector<uint8_t> held;
    held.swap(m_path3_held);
    m_gs.GifWrite(hw::gs::Path::PATH3, held.data(), held.size() / 16);
  }
}

void Dmac::Start(int ch)
{
  if (ch != DMA_VIF1 && ch != DMA_GIF && ch != DMA_TO_IPU)
  {
    WarnOnce("DMA: channel %s is not simulated; its transfers end at once", CHANNEL_NAMES[ch]);
    m_ch[ch].chcr.set_STR(0);
    return;
  }
  m_ch[ch].pending = true;
  if (!m_deferred)
    Run(ch);
}

void Dmac::Run(int ch)
{
  // The triangles of a whole transfer wait in one batch and are drawn in bands at its end.
  struct Hold
  {
    hw::gs::Gs& gs;
    explicit Hold(hw::gs::Gs& g) : gs(g) { gs.HoldTriangles(); }
    ~Hold() { gs.ReleaseTriangles(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
  } hold(m_gs);
  Channel& c = m_ch[ch];
  c.pending = false;
  if (!c.chcr.DIR() && ch != DMA_TO_IPU)
    WarnOnce("DMA %s: transfers towards memory are not simulated", CHANNEL_NAMES[ch]);
  // VIF1's GIF traffic goes to the GS on the pipe's thread while the chain runs, and the GS has
  // taken all of it before the batch is released. Not while tracing: the DMA lines and the GS's
  // share one trace, in order.
  struct Pipe
  {
    Vif1& vif1;
    const bool open;
    ~Pipe()
    {
      if (open)
        vif1.ClosePipe();
    }
  } pipe{m_vif1, ch == DMA_VIF1 && !m_trace && m_vif1.OpenPipe()};
  switch (c.chcr.MOD())
  {
  case 0: // normal
    if (m_trace)
    {
      char line[96];
      std::snprintf(line, sizeof line, "dma %s normal 0x%08x qwc=%u", CHANNEL_NAMES[ch], c.madr,
                    c.qwc);
      m_trace(line);
    }
    if (Transfer(ch, c.madr, c.qwc))
    {
      c.madr += c.qwc * 16;
      c.qwc = 0;
    }
    break;
  case 1:
    RunChain(ch); // an error has been reported and flagged; the channel stops either way
    break;
  default:
    Fail(ch, "transfer mode %u is not one this console uses", c.chcr.MOD());
    break;
  }
  c.chcr.set_STR(0);
  m_stat.set_CIS(m_stat.CIS() | (1u << ch));
}

bool Dmac::RunChain(int ch)
{
  Channel& c = m_ch[ch];
  // Data already described by MADR/QWC goes before the first tag.
  if (c.qwc)
  {
    if (!Transfer(ch, c.madr, c.qwc))
      return false;
    c.qwc = 0;
  }
  // A loop is found within a few rounds of it (Brent's method: the state is kept at each power
  // of two steps and compared with the ones after), not after a million tags of its data.
  auto state = [&c]
  {
    const uint32_t asp = c.chcr.ASP();
    return ChainState{c.tadr, asp, asp >= 1 ? c.asr[0] : 0, asp >= 2 ? c.asr[1] : 0};
  };
  ChainState kept = state();
  uint32_t power = 1, since = 0;
  for (uint32_t tags = 0;; tags++)
  {
    if (tags >= MAX_CHAIN_TAGS)
    {
      Fail(ch, "chain still running after %u tags (a loop?), last tag at 0x%08x", tags, c.tadr);
      return false;
    }
    const void* tp = TranslateDma(c.tadr, 16);
    if (!tp || (c.tadr & 15))
    {
      Fail(ch, "tag address 0x%08x is %s", c.tadr, tp ? "not quadword aligned" : "outside memory");
      return false;
    }
    uint64_t raw[2];
    BusCopy(reinterpret_cast<uint8_t*>(raw), static_cast<const uint8_t*>(tp), 16);
    const DmaTag tag{raw[0]};
    c.chcr.set_TAG(raw[0] >> 16);
    if (m_trace)
    {
      static const char* const ids[] = {"refe", "cnt", "next", "ref", "refs", "call", "ret", "end"};
      char line[160];
      std::snprintf(line, sizeof line, "dma %s tag at 0x%08x: %s qwc=%u addr=0x%08x%s hi=0x%016llx",
                    CHANNEL_NAMES[ch], c.tadr, ids[tag.ID()], tag.QWC(),
                    static_cast<uint32_t>(tag.ADDR()), tag.IRQ() ? " irq" : "",
                    static_cast<unsigned long long>(raw[1]));
      m_trace(line);
    }
    const uint32_t qwc = tag.QWC();
    const uint32_t addr = static_cast<uint32_t>(tag.ADDR()) | (tag.SPR() ? DMA_SPR_FLAG : 0);
    const uint32_t after_tag = c.tadr + 16;
    if (ch == DMA_VIF1 && c.chcr.TTE())
    {
      uint32_t words[2];
      std::memcpy(words, &raw[1], 8);
      m_vif1.FeedTag(words);
    }
    bool end = false;
    uint32_t data_addr = after_tag;
    switch (tag.ID())
    {
    case TAG_REFE:
      data_addr = addr;
      end = true;
      c.tadr = after_tag;
      break;
    case TAG_CNT:
      c.tadr = after_tag + qwc * 16;
      break;
    case TAG_NEXT:
      c.tadr = addr;
      break;
    case TAG_REF:
    case TAG_REFS:
      data_addr = addr;
      c.tadr = after_tag;
      break;
    case TAG_CALL:
      if (c.chcr.ASP() >= 2)
      {
        Fail(ch, "call tag at 0x%08x nests deeper than two levels", c.tadr);
        return false;
      }
      c.asr[c.chcr.ASP()] = after_tag + qwc * 16;
      c.chcr.set_ASP(c.chcr.ASP() + 1);
      c.tadr = addr;
      break;
    case TAG_RET:
      if (c.chcr.ASP() > 0)
      {
        c.chcr.set_ASP(c.chcr.ASP() - 1);
        c.tadr = c.asr[c.chcr.ASP()];
      }
      else
        end = true;
      break;
    default: // TAG_END
      end = true;
      break;
    }
    if (qwc && !Transfer(ch, data_addr, qwc))
      return false;
    c.madr = data_addr + qwc * 16;
    if (end || (tag.IRQ() && c.chcr.TIE()))
      return true;
    const ChainState now = state();
    if (now == kept)
    {
      Fail(ch, "chain loops: the tag at 0x%08x comes round again every %u tags", c.tadr, since + 1);
      return false;
    }
    if (++since == power)
      kept = now, power *= 2, since = 0;
  }
}

bool Dmac::Transfer(int ch, uint32_t addr, uint32_t qwc)
{
  if (qwc == 0)
    return true;
  const void* p = TranslateDma(addr, qwc * 16);
  if (!p)
  {
    Fail(ch, "%u quadwords at 0x%08x lie outside memory", qwc, addr);
    return false;
  }
  if (addr & 15)
  {
    Fail(ch, "data address 0x%08x is not quadword aligned", addr);
    return false;
  }
#if CONSOLE_ASAN
  m_scratch.resize(static_cast<size_t>(qwc) * 16);
  BusCopy(m_scratch.data(), static_cast<const uint8_t*>(p), m_scratch.size());
  Deliver(ch, m_scratch.data(), qwc);
#else
  // Without object checks there is nothing to step around: the receivers read memory in place
  // (a copy of a full-screen texture costs more than its upload).
  Deliver(ch, static_cast<const uint8_t*>(p), qwc);
#endif
  return true;
}

void Dmac::Deliver(int ch, const uint8_t* data, size_t qwc)
{
  switch (ch)
  {
  case DMA_VIF1:
    m_vif1.Feed(reinterpret_cast<const uint32_t*>(data), qwc * 4);
    break;
  case DMA_GIF:
    if (m_path3_masked)
      m_path3_held.insert(m_path3_held.end(), data, data + qwc * 16);
    else
      m_gs.GifWrite(hw::gs::Path::PATH3, data, qwc);
    break;
  case DMA_TO_IPU:
    if (m_ipu_sink)
      m_ipu_sink(data, qwc);
    else
      WarnOnce("DMA toIPU: no IPU is attached; the data is dropped");
    break;
  default:
    break;
  }
}
} // namespace console::ee
