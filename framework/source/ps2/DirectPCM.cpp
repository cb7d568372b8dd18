// DirectPCM.cpp -- mixing ahead, packing blocks and refilling the sound chip's cyclic buffer.
#include "framework/source/ps2/DirectPCM.h"

#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/ee/sdr.h"
#include "console/ee/sif.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
namespace sdr = console::ee::sdr;
constexpr uint32_t CORE0_INPUT_VOLUME_LEFT = 0x0F80;
constexpr uint32_t CORE0_INPUT_VOLUME_RIGHT = 0x1080;
constexpr uint32_t BLOCK_LOOP = 0x13;
constexpr uint32_t BLOCK_STOP = 2;

class ConsoleTransport final : public PcmTransport
{
public:
  bool Allocate(uint32_t bytes) override
  {
    void* p = sceSifAllocIopHeap(bytes);
    if (!p)
      return false;
    m_base = uint32_t(reinterpret_cast<uintptr_t>(p));
    m_size = bytes;
    static const uint8_t zeros[2048] = {};
    for (uint32_t done = 0; done < bytes; done += sizeof zeros)
      console::ee::IopWrite(m_base + done, zeros, std::min<uint32_t>(sizeof zeros, bytes - done));
    return true;
  }
  void Free() override
  {
    if (m_base)
      sceSifFreeIopHeap(reinterpret_cast<void*>(uintptr_t(m_base)));
    m_base = 0;
  }
  uint32_t ReadOffset() override
  {
    const uint32_t address = uint32_t(sdr::Remote(sdr::REMOTE_BLOCK_TRANS_STATUS, 0)) & 0xFFFFFF;
    return address >= m_base && address < m_base + m_size ? address - m_base : 0;
  }
  void Write(uint32_t offset, const uint8_t* data, uint32_t bytes) override
  {
    console::ee::IopWrite(m_base + offset, data, bytes);
  }
  void Start(uint32_t size, uint32_t resume) override
  {
    sdr::Remote(sdr::REMOTE_SET_PARAM, CORE0_INPUT_VOLUME_LEFT, 0x3FFF);
    sdr::Remote(sdr::REMOTE_SET_PARAM, CORE0_INPUT_VOLUME_RIGHT, 0x3FFF);
    sdr::Remote(sdr::REMOTE_BLOCK_TRANS, 0, BLOCK_LOOP, m_base, size, m_base + resume);
  }
  uint32_t Stop() override
  {
    sdr::Remote(sdr::REMOTE_SET_PARAM, CORE0_INPUT_VOLUME_LEFT, 0);
    sdr::Remote(sdr::REMOTE_SET_PARAM, CORE0_INPUT_VOLUME_RIGHT, 0);
    const uint32_t address =
        uint32_t(sdr::Remote(sdr::REMOTE_BLOCK_TRANS, 0, BLOCK_STOP)) & 0xFFFFFF;
    return address >= m_base && address < m_base + m_size ? address - m_base : 0;
  }

private:
  uint32_t m_base = 0;
  uint32_t m_size = 0;
};
} // namespace

PcmTransport& ConsolePcmTransport()
{
  static ConsoleTransport s_transport;
  return s_transport;
}

bool DIRECT_PCM::Init(uint32_t cyclic_size, uint32_t ring_size)
{
  if (!m_io.Allocate(cyclic_size))
  {
    std::printf("DIRECT_PCM::Init, Unable to allocate IOP memory for cyclic buffer");
    console::ee::StopProgram("no I/O-processor memory for the sound buffer (%u bytes)",
                             cyclic_size);
  }
  m_cyclic = cyclic_size;
  if (m_ring)
    console::ee::HeapFree(m_ring);
  m_ring = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, ring_size));
  if (!m_ring)
  {
    std::printf("DIRECT_PCM::Init, Out of memory");
    console::ee::StopProgram("no memory for the sound ring (%u bytes)", ring_size);
  }
  std::memset(m_ring, 0, ring_size);
  m_ring_size = ring_size;
  std::memset(m_left, 0, sizeof m_left);
  std::memset(m_right, 0, sizeof m_right);
  m_running = false;
  return true;
}

void DIRECT_PCM::Play()
{
  m_ring_write = m_ring_fill = m_io_write = m_resume = 0;
  m_pending = 0;
  Start();
}

void DIRECT_PCM::Start()
{
  if (m_running)
    return;
  m_io.Start(m_cyclic & ~(BLOCK - 1), m_resume);
  m_running = true;
}

void DIRECT_PCM::Stop()
{
  m_io.Stop();
  m_running = false;
}

void DIRECT_PCM::Pause()
{
  if (!m_running)
    return;
  m_resume = m_io.Stop();
  m_running = false;
}

void DIRECT_PCM::Shutdown()
{
  console::ee::HeapFree(m_ring);
  m_ring = nullptr;
  m_ring_size = 0;
  m_io.Free();
  m_running = false;
}

void DIRECT_PCM::Produce(uint32_t bytes)
{
  const int wanted = int(bytes / 4);
  if (m_pending < wanted && m_fill)
  {
    const int m = std::min(wanted - m_pending, MIX_SAMPLES - m_pending);
    if (m > 0)
    {
      m_fill(m_left + m_pending, m_right + m_pending, m, 1);
      m_pending += m;
    }
  }
  const int blocks = std::min(m_pending / 256, MAX_BLOCKS);
  if (blocks == 0)
    return;
  const uint32_t packed_bytes = uint32_t(blocks) * BLOCK;
  const uint32_t ring_size = m_ring_size;
  if (ring_size - m_ring_fill < packed_bytes)
    return;
  uint8_t packed[MAX_BLOCKS * BLOCK];
  for (int b = 0; b < blocks; b++)
  {
    std::memcpy(packed + b * BLOCK, m_left + 256 * b, 512);
    std::memcpy(packed + b * BLOCK + 512, m_right + 256 * b, 512);
  }
  for (uint32_t done = 0; done < packed_bytes;)
  {
    const uint32_t run = std::min(packed_bytes - done, ring_size - m_ring_write);
    std::memcpy(m_ring + m_ring_write, packed + done, run);
    m_ring_write = (m_ring_write + run) % ring_size;
    done += run;
  }
  m_ring_fill += packed_bytes;
  const int used = blocks * 256;
  std::memmove(m_left, m_left + used, sizeof(int16_t) * size_t(m_pending - used));
  std::memmove(m_right, m_right + used, sizeof(int16_t) * size_t(m_pending - used));
  m_pending -= used;
}

uint32_t DIRECT_PCM::Update()
{
  if (!m_running || m_cyclic < BLOCK || !m_ring)
    return 0;
  const uint32_t read = m_io.ReadOffset() % m_cyclic;
  const uint32_t free_bytes =
      ((read + 2 * m_cyclic - m_io_write - BLOCK) % m_cyclic) & ~(BLOCK - 1);
  Produce(free_bytes);
  const uint32_t ring_whole = m_ring_fill & ~(BLOCK - 1);
  if (free_bytes < BLOCK || ring_whole < BLOCK)
    return 0;
  const uint32_t bytes = std::min(free_bytes, ring_whole);
  const uint32_t ring_size = m_ring_size;
  uint32_t ring_read = (m_ring_write + ring_size - m_ring_fill) % ring_size;
  uint32_t io = m_io_write;
  for (uint32_t done = 0; done < bytes;)
  {
    const uint32_t run = std::min({bytes - done, ring_size - ring_read, m_cyclic - io});
    m_io.Write(io, m_ring + ring_read, run);
    ring_read = (ring_read + run) % ring_size;
    io = (io + run) % m_cyclic;
    done += run;
  }
  m_io_write = io;
  m_ring_fill -= bytes;
  return bytes;
}

namespace
{
DIRECT_PCM* s_current = nullptr;
}

void DirectPCM_SetCurrent(DIRECT_PCM* pcm)
{
  s_current = pcm;
}

void DirectPCM_Stop()
{
  if (s_current)
    s_current->Stop();
}

void DirectPCM_Play()
{
  if (s_current)
    s_current->Play();
}
