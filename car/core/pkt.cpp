// pkt.cpp -- the two packet buffers and the set-up packet writer.
#include "car/core/pkt.h"

#include <cstdio>
#include <cstring>

#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/services.h"
#include "car/core/tex.h"
#include "console/base/lifecycle.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "port/ps2LoadEffect.h"

namespace ee = console::ee;

ee::Ptr32<uint8_t> g_pktBuffers[2];
int32_t g_pktState[2] = {PKT_FREE, PKT_FREE};
int32_t g_pktCurrent = 0;
ee::Ptr32<uint8_t> g_pktBase;
uint64_t g_pktUsed = 0;

namespace
{
// Where a refused reservation writes: as large as a buffer, never sent.
alignas(16) uint8_t s_sink[PKT_BUFFER_BYTES];
bool s_dropped = false;
// The loading threads started when the last frame was opened.
uint32_t s_loadStarts = 0;
bool s_flipped = false;
int s_continued = 0;
bool s_continuing = false;

// The highest count of quadwords a frame's packets may use: the last one is the end tag's.
constexpr uint64_t PKT_DRAW_QWC = PKT_BUFFER_QWC - 1;

void Drop(const char* what, uint64_t count)
{
  if (!s_dropped)
    std::printf("pkt: %s of %llu quadwords does not fit (%llu of %u used): the rest of this "
                "frame is dropped\n",
                what, static_cast<unsigned long long>(count),
                static_cast<unsigned long long>(g_pktUsed), PKT_BUFFER_QWC);
  s_dropped = true;
}

void Store(void* at, uint64_t lo, uint64_t hi)
{
  std::memcpy(at, &lo, 8);
  std::memcpy(static_cast<uint8_t*>(at) + 8, &hi, 8);
}
} // namespace

void pkt_AllocBuffers()
{
  for (auto& buffer : g_pktBuffers)
  {
    if (buffer)
      continue;
    buffer = static_cast<uint8_t*>(heap_Alloc(nullptr, static_cast<int>(PKT_BUFFER_BYTES)));
    if (!buffer)
      console::StopProgram("pkt: no block of %u bytes for a packet buffer", PKT_BUFFER_BYTES);
  }
  g_pktState[0] = g_pktState[1] = PKT_FREE;
  g_pktCurrent = 0;
  g_pktBase = g_pktBuffers[0];
}

namespace
{
// The buffer's part of pkt_Open: a frame that goes on in the other buffer takes it this way too.
void OpenBuffer()
{
  g_pktUsed = 0;
  // The loading thread draws on the GS by itself: what the last frames sent may be gone.
  const uint32_t starts = loadEffectStartCount();
  if (starts != s_loadStarts || !loadscr_IsIdle())
    tex_ForgetUploads();
  s_loadStarts = starts;
  loadEffectLock(nullptr);
  int chosen = -1;
  for (int i = 0; i < 2 && chosen < 0; ++i)
    if (g_pktState[i] == PKT_FREE)
      chosen = i;
  for (int i = 0; i < 2 && chosen < 0; ++i)
    if (g_pktState[i] == PKT_CLOSED)
      chosen = i;
  if (chosen >= 0)
    g_pktCurrent = chosen;
  if (g_pktState[g_pktCurrent] == PKT_CLOSED)
    tex_ReleaseDeferred(g_pktCurrent); // its unsent frame is overwritten
  g_pktState[g_pktCurrent] = PKT_FILLING;
  loadEffectUnlock(nullptr);
  g_pktBase = g_pktBuffers[g_pktCurrent];
}
} // namespace

void pkt_Open()
{
  s_dropped = false;
  s_flipped = false;
  s_continued = 0;
  OpenBuffer();
}

void pkt_Ensure(uint64_t count)
{
  // While the loading screen draws, a part sent now would be dropped and the rest drawn over
  // no clear: such a frame stays in its one buffer.
  if (s_dropped || s_continuing || !g_pktBase || g_pktState[g_pktCurrent] != PKT_FILLING ||
      g_pktUsed == 0 || count > PKT_DRAW_QWC || count + g_pktUsed <= PKT_DRAW_QWC ||
      !loadscr_IsIdle())
    return;
  s_continuing = true;
  pkt_Close();
  // This frame's clear is in what goes now: the previous frame is shown before it.
  if (!s_flipped)
    gs_FlipFrame();
  else
    gs_SyncPath();
  s_flipped = true;
  pkt_Kick();
  OpenBuffer();
  s_continued++;
  s_continuing = false;
}

bool pkt_FrameFlipped()
{
  return s_flipped;
}

int pkt_FrameContinued()
{
  return s_continued;
}

void* pkt_Reserve(uint64_t count)
{
  if (count <= PKT_DRAW_QWC - PKT_TAIL_QWC && count + g_pktUsed > PKT_DRAW_QWC - PKT_TAIL_QWC)
    pkt_Ensure(count + PKT_TAIL_QWC);
  if (!s_dropped && g_pktBase && count <= PKT_DRAW_QWC - g_pktUsed)
  {
    uint8_t* at = g_pktBase.get() + 16 * g_pktUsed;
    g_pktUsed += count;
    return at;
  }
  Drop("a reservation", count);
  return s_sink;
}

bool pkt_FrameDropped()
{
  return s_dropped;
}

void pkt_Close()
{
  if (!g_pktBase)
    return;
  // The end tag's quadword is never handed out, so it is always there.
  Store(g_pktBase.get() + 16 * g_pktUsed, PKT_TAG_END, 0);
  g_pktUsed++;
  loadEffectLock(nullptr);
  if (g_pktState[g_pktCurrent] != PKT_FILLING)
    console::StopProgram("pkt: closing buffer %d in state %d", g_pktCurrent,
                         g_pktState[g_pktCurrent]);
  g_pktState[g_pktCurrent] = PKT_CLOSED;
  loadEffectUnlock(nullptr);
}

void pkt_Kick()
{
  for (int i = 0; i < 2; ++i)
    if (g_pktState[i] == PKT_SENT)
    {
      g_pktState[i] = PKT_FREE;
      tex_ReleaseDeferred(i);
    }
  int closed = -1;
  for (int i = 0; i < 2 && closed < 0; ++i)
    if (g_pktState[i] == PKT_CLOSED)
      closed = i;
  if (closed < 0)
    return;
  if (loadscr_IsIdle())
  {
    ee::WriteHwReg(ee::D1_BASE + ee::DN_QWC, 0);
    ee::WriteHwReg(ee::D1_BASE + ee::DN_TADR, ee::DmaAddr(g_pktBuffers[closed].addr()));
    ee::WriteHwReg(ee::D_STAT, 2);
    FlushCache(0);
    ee::WriteHwReg(ee::D1_BASE + ee::DN_CHCR, 0x145);
  }
  else
    tex_ForgetUploads(); // what the dropped frame would have sent is not on the GS
  // While the loading screen draws, a finished frame is dropped.
  g_pktState[closed] = PKT_SENT;
}

int pkt_CurrentIndex()
{
  return g_pktCurrent;
}

GsPacket::GsPacket(uint32_t vif0)
    : m_vif0(vif0), m_start((pkt_Ensure(PKT_PACKET_ROOM_QWC), g_pktUsed)), m_qw(1), m_adTag(-1),
      m_overflow(false)
{
  BeginAd();
}

uint64_t* GsPacket::Slot()
{
  const uint64_t index = m_start + m_qw;
  if (m_overflow || s_dropped || !g_pktBase || index >= PKT_DRAW_QWC)
  {
    m_overflow = true;
    return nullptr;
  }
  return reinterpret_cast<uint64_t*>(g_pktBase.get() + 16 * index);
}

void GsPacket::CloseAd()
{
  if (m_adTag < 0)
    return;
  const uint64_t loops = m_qw - static_cast<uint64_t>(m_adTag) - 1;
  if (loops == 0)
    m_qw--; // an empty tag is taken back
  else if (!m_overflow)
    Store(g_pktBase.get() + 16 * (m_start + static_cast<uint64_t>(m_adTag)),
          loops | uint64_t{1} << 15 | uint64_t{1} << 60, 0xE);
  m_adTag = -1;
}

void GsPacket::BeginAd()
{
  CloseAd();
  m_adTag = static_cast<int64_t>(m_qw);
  Slot();
  m_qw++;
}

void GsPacket::Ad(uint32_t reg, uint64_t value)
{
  if (uint64_t* q = Slot())
    Store(q, value, reg);
  m_qw++;
}

void GsPacket::Tag(uint64_t lo, uint64_t hi)
{
  CloseAd();
  Quad(lo, hi);
}

void GsPacket::Quad(uint64_t lo, uint64_t hi)
{
  if (uint64_t* q = Slot())
    Store(q, lo, hi);
  m_qw++;
}

bool GsPacket::Close()
{
  CloseAd();
  const uint64_t after = m_qw - 1;
  if (after == 0)
    return true; // an empty packet is taken back
  if (m_overflow || s_dropped || m_start + m_qw > PKT_DRAW_QWC)
  {
    Drop("a set-up packet", m_qw);
    return false;
  }
  Store(g_pktBase.get() + 16 * m_start, after | PKT_TAG_CNT,
        uint64_t{m_vif0} | uint64_t{0x51000000 + static_cast<uint32_t>(after)} << 32);
  g_pktUsed = m_start + m_qw;
  return true;
}
