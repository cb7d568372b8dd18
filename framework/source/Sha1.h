// Sha1.h -- the SHA-1 message digest: reset, input of byte runs, 20-byte result.
#pragma once

#include <cstddef>
#include <cstdint>

class Sha1
{
public:
  static constexpr int DIGEST_SIZE = 20;

  Sha1() { Reset(); }
  void Reset();
  void Input(const void* data, size_t length);
  // Pads the message and writes the five state words big-endian. Reset before reusing.
  void Result(uint8_t digest[DIGEST_SIZE]);

private:
  void Block(const uint8_t* block);

  uint32_t m_state[5];
  uint64_t m_length; // bytes input so far
  uint8_t m_buffer[64];
  size_t m_fill;
};
