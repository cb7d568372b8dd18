// EEPROM -- the off-road board's serial EEPROM of 64 words, clocked bit by bit by the master
// through port 0xC9 (data in bit 4, clock bit 5, chip select bit 6) and read back on port 0xD1
// bit 0. Commands are a start bit, a 2-bit opcode and a 6-bit address, most significant bit
// first; a write takes 16 data bits after them. The contents live only in memory.
#pragma once

#include <cstdint>

class EEPROM
{
public:
  static constexpr uint32_t kWords = 64;
  static constexpr uint32_t kRead = 6;
  static constexpr uint32_t kWrite = 5;
  static constexpr uint32_t kErase = 7;

  EEPROM();

  // The initial contents, word 9 = 0xFEFF and the four operator-setting words; serial state
  // reset (chip select inactive).
  void Init(uint16_t word14, uint16_t word57, uint16_t word58, uint16_t word59);
  // The master's port 0xC9 value: data input, then clock, then chip select (active high).
  void WritePort(uint8_t value);
  // A rising edge processes one bit.
  void SetClock(uint32_t level);
  // Set while chip select is inactive; setting it drops the command in progress.
  void SetReset(uint32_t flag);
  void ClockEdge();
  // The data output line: the bit shifted out while reading, 1 otherwise.
  uint8_t DataOut() const { return m_bReading ? m_nDataOut : 1; }

  uint16_t m_Contents[kWords];
  uint8_t m_WriteBit;
  uint8_t m_nDataOut;
  uint32_t m_bReset;
  uint32_t m_bReading;
  uint32_t m_nClock;
  uint16_t m_nShift;
  uint32_t m_nBitCount;
  uint32_t m_Command;
  uint32_t m_nAddress;
  uint32_t m_nData;
  // A bit stream that is legal for the chip but not a write (a write-all) is reported once.
  bool m_bReportedNotWrite;
};
