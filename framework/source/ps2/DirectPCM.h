// DirectPCM.h -- the mixer's path to the speakers: a cyclic buffer in I/O-processor memory that
// the sound chip plays through its sound-data input, refilled once a frame from a main-memory
// ring of packed blocks (256 left samples, then the same 256 right samples).
#pragma once

#include <cstdint>

// The sound chip's side: where it reads, and copies into its cyclic buffer.
class PcmTransport
{
public:
  virtual ~PcmTransport() = default;
  virtual bool Allocate(uint32_t bytes) = 0; // the cyclic buffer
  virtual void Free() = 0;
  virtual uint32_t ReadOffset() = 0; // bytes into the cyclic buffer
  virtual void Write(uint32_t offset, const uint8_t* data, uint32_t bytes) = 0;
  virtual void Start(uint32_t size, uint32_t resume_offset) = 0;
  // Stops the transfer; returns where it stood.
  virtual uint32_t Stop() = 0;
};

// The console's: the remote sound library's block transfer on core 0 and SIF copies.
PcmTransport& ConsolePcmTransport();

using PcmFill = void (*)(int16_t* left, int16_t* right, int count, int stride);

class DIRECT_PCM
{
public:
  static constexpr uint32_t BLOCK = 1024;
  static constexpr int MIX_SAMPLES = 3072;
  static constexpr int MAX_BLOCKS = 5;

  DIRECT_PCM(PcmTransport& transport, PcmFill fill) : m_io(transport), m_fill(fill) {}
  bool Init(uint32_t cyclic_size, uint32_t ring_size);
  void Play();
  void Start();
  void Stop();
  void Pause();
  void Shutdown();
  // One frame: returns the bytes copied into the cyclic buffer.
  uint32_t Update();

  int Pending() const { return m_pending; }
  uint32_t RingFill() const { return m_ring_fill; }
  uint32_t WriteOffset() const { return m_io_write; }
  bool Running() const { return m_running; }

private:
  void Produce(uint32_t bytes);

  PcmTransport& m_io;
  PcmFill m_fill;
  uint32_t m_cyclic = 0;
  uint32_t m_io_write = 0;
  uint32_t m_resume = 0;
  uint8_t* m_ring = nullptr; // in main memory: the SIF copies take it from there
  uint32_t m_ring_size = 0;
  uint32_t m_ring_write = 0;
  uint32_t m_ring_fill = 0;
  int16_t m_left[MIX_SAMPLES] = {};
  int16_t m_right[MIX_SAMPLES] = {};
  int m_pending = 0;
  bool m_running = false;
};

// The output the frame loop's DirectPCM_Stop and DirectPCM_Play act on (declared in fw.h).
void DirectPCM_SetCurrent(DIRECT_PCM* pcm);
void DirectPCM_Stop();
void DirectPCM_Play();
